// Paths and names: the one place that splits a path, says what a plain name
// of the file list is, and how full a simulated disk of a given size is.
#include "package/package.h"

#include <cctype>
#include <cstring>

namespace {

// The system's separators: on Windows both, elsewhere '/' alone (a
// backslash is a character of a name there).
#ifdef _WIN32
constexpr const char* kSeparators = "/\\";
#else
constexpr const char* kSeparators = "/";
#endif

size_t LastSeparator(const std::string& path) { return path.find_last_of(kSeparators); }

// The drive of a path without a separator, "C:NAME" (NAME in the current
// directory of drive C): 2, the length of its "C:"; elsewhere 0.
size_t DriveOnly(const std::string& path) {
#ifdef _WIN32
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])) &&
        LastSeparator(path) == std::string::npos)
        return 2;
#else
    (void)path;
#endif
    return 0;
}

// The digit of COM1-COM9 and LPT1-LPT9: one of 1-9, or a superscript digit,
// which Windows takes for 1, 2 or 3 (COM\xB9 is COM1), spelt in code page
// 1252 (the list's text, and the Windows program's) or in UTF-8 (tavpkg's).
bool IsDeviceDigit(const std::string& digit) {
    if (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') return true;
    for (const char* superscript : {"\xB9", "\xB2", "\xB3"})
        if (digit == superscript || digit == std::string("\xC2") + superscript) return true;
    return false;
}

}  // namespace

// The names that Windows opens as a device in any directory, whatever the
// case and whatever extension follows them; spaces at the end of the name or
// before its extension are dropped first, as Windows drops them ("NUL .TXT"
// is the device too).
bool PkgIsDeviceName(const std::string& name) {
    std::string stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    for (char& c : stem) c = char(std::toupper(static_cast<unsigned char>(c)));
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (stem == device) return true;
    return (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
           IsDeviceDigit(stem.substr(3));
}

std::string PkgDirectoryOf(const std::string& path) {
    const size_t at = LastSeparator(path);
    if (DriveOnly(path) != 0) return path.substr(0, 2) + ".";
    if (at == std::string::npos) return ".";
    return at == 0 ? path.substr(0, 1) : path.substr(0, at);
}

std::string PkgNameOf(const std::string& path) {
    const size_t at = LastSeparator(path);
    return at == std::string::npos ? path.substr(DriveOnly(path)) : path.substr(at + 1);
}

std::string PkgPathInFolder(const std::string& path, const std::string& folder) {
    const size_t at = LastSeparator(path);
    if (DriveOnly(path) != 0) return path.substr(0, 2) + folder + "\\" + path.substr(2);
    if (at == std::string::npos) return "./" + folder + "/" + path;
    return path.substr(0, at + 1) + folder + path[at] + path.substr(at + 1);
}

std::string PkgPathIn(const std::string& directory, const std::string& name) {
    const size_t at = LastSeparator(directory);
    const bool drive = DriveOnly(directory) == 2 && directory.size() == 2;
    if (directory.empty() || drive || (at != std::string::npos && at + 1 == directory.size()))
        return directory + name;
    return directory + (at == std::string::npos ? '/' : directory[at]) + name;
}

bool PkgIsPlainName(const std::string& name) {
    // Windows drops dots and spaces at the end of a name: "A." would be
    // made as A, and ".. " would be the parent directory.
    if (name.empty() || name.back() == '.' || name.back() == ' ') return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || std::strchr(":\\/<>\"|?*", c) != nullptr) return false;
    return !PkgIsDeviceName(name);
}

uint32_t PkgDiskRoom(uint32_t capacity, int64_t used) {
    return used < 0 || uint64_t(used) >= capacity ? 0 : uint32_t(capacity - uint64_t(used));
}
