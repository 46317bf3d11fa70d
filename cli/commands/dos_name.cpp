#include "cli/commands/dos_name.h"

#include "package/hosts/system_host.h"
#include "package/package.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// The characters MS-DOS forbids in a file name, besides the dot that ends
// its base and the control characters.
constexpr char kForbidden[] = "\"*+,/:;<=>?[\\]|";

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// One character of a UTF-8 name in code page 1252, or '_' where it has
// none (or the bytes are no character).
char PackageCharacter(const std::string& utf8) {
    const std::string text = ToPackageText(utf8.c_str());
    return text.size() == 1 && FromPackageText(text.c_str()) == utf8 ? text[0] : '_';
}

// The name in code page 1252 as short names are made of it: uppercase,
// without spaces, each character MS-DOS refuses made '_'.
std::string ShortNameCharacters(const std::string& utf8) {
    std::string out;
    for (size_t at = 0; at < utf8.size();) {
        size_t end = at + 1;
        while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) ++end;
        const unsigned char c =
            static_cast<unsigned char>(PackageCharacter(utf8.substr(at, end - at)));
        at = end;
        if (c == ' ') continue;
        out += IsControl(c) || std::strchr(kForbidden, c) != nullptr ? '_' : char(std::toupper(c));
    }
    return out;
}

}  // namespace

std::string DosKey(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The list holds 13 characters; the name must be one that extracting
// accepts and that MS-DOS can make.
std::string RefusedNameReason(const std::string& utf8, std::string* text) {
    *text = ToPackageText(utf8.c_str());
    if (FromPackageText(text->c_str()) != utf8) return "it has a character not in code page 1252";
    if (text->size() > PKG_LONGEST_LIST_NAME)
        return "it is longer than the 13 characters the file list holds";
    for (unsigned char c : *text)
        if (IsControl(c)) return "it holds a control character";
    // CON, CON.TXT, NUL...: MS-DOS opens the device, whatever the extension;
    // CLOCK$ is one of its devices too.
    if (PkgIsDeviceName(*text) || DosKey(text->substr(0, text->find('.'))) == "CLOCK$")
        return "it is the name of an MS-DOS device";
    if (!PkgIsPlainName(*text) || text->find_first_of(kForbidden) != std::string::npos)
        return "it holds a character that MS-DOS forbids in a file name";
    return std::string();
}

bool IsShortName(const std::string& text) {
    const size_t dot = text.find('.');
    const size_t base = dot == std::string::npos ? text.size() : dot;
    const size_t extension = dot == std::string::npos ? 0 : text.size() - dot - 1;
    return base >= 1 && base <= 8 && extension <= 3 &&
           (dot == std::string::npos || extension >= 1) &&
           text.find('.', base + 1) == std::string::npos && text.find(' ') == std::string::npos;
}

std::string ShortNamer::Make(const std::string& utf8) {
    std::string characters = ShortNameCharacters(utf8);
    const size_t lead = characters.find_first_not_of('.');
    characters.erase(0, lead == std::string::npos ? characters.size() : lead);
    const size_t dot = characters.rfind('.');
    std::string base = characters.substr(0, dot);
    const std::string extension =
        dot == std::string::npos ? std::string() : characters.substr(dot + 1, 3);
    base.erase(std::remove(base.begin(), base.end(), '.'), base.end());

    const std::string stem = base.substr(0, 6) + "." + extension;
    unsigned& n = next_.emplace(stem, 1).first->second;
    for (;; ++n) {
        const std::string tail = "~" + std::to_string(n);
        const std::string name =
            base.substr(0, 8 - tail.size()) + tail + (extension.empty() ? "" : "." + extension);
        if (taken_.insert(DosKey(name)).second) return name;
    }
}
