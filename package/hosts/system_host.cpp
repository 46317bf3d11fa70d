#include "package/hosts/system_host.h"

#include <cstdarg>
#include <cstdio>

namespace {

int AnswerNobody(const PkgMessageInfo& message, const char*, const char*, unsigned style) {
    return PkgUnansweredMessage(message, style);
}

}  // namespace

std::unique_ptr<PkgHost> MakeSystemHost(MessageAnswer answer) {
    return std::make_unique<SystemHost>(answer ? std::move(answer) : MessageAnswer(AnswerNobody));
}

std::string StringTableText(unsigned id, ...) {
    std::string format;
    // The texts are the system's, whichever host reads the package.
    if (!MakeSystemHost()->StringText(id, &format)) return std::string();
    char text[1024];
    va_list values;
    va_start(values, id);
    if (std::vsnprintf(text, sizeof text, format.c_str(), values) < 0) text[0] = '\0';
    va_end(values);
    return text;
}

#ifdef _WIN32
#include "package/hosts/win32/win32_host.h"

namespace {

unsigned packageCodePage = 1252;

bool UseCodePage(const std::string& name) {
    const unsigned codePage = Win32CodePageOf(name);
    if (codePage == 0) return false;
    packageCodePage = codePage;
    return true;
}

std::string ConvertFromPackage(const char* text) {
    return Win32FromPackageText(text, packageCodePage);
}
std::string ConvertToPackage(const char* text) { return Win32ToPackageText(text, packageCodePage); }

}  // namespace

bool SystemTextIsUtf8() { return GetACP() == CP_UTF8; }

int LastSystemError() { return int(GetLastError()); }

std::string SystemErrorText(int error) {
    char text[256] = "";
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, DWORD(error), 0, text, sizeof text, nullptr);
    std::string out(text, n);
    // The system's text ends in a full stop and a line break.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == '.'))
        out.pop_back();
    // An error the system has no text for is still named.
    return out.empty() ? "system error " + std::to_string(error) : out;
}

#else
#include "package/hosts/posix/posix_host.h"

#include <cerrno>
#include <cstring>

namespace {

std::string packageCodePage = "CP1252";

// iconv names the code pages of MS-DOS and Windows CP437, CP1252...; a name
// of its own ("ISO-8859-5") stands as it is.
bool UseCodePage(const std::string& name) {
    if (name.empty()) return false;
    const std::string iconvName =
        name.find_first_not_of("0123456789") == std::string::npos ? "CP" + name : name;
    if (!PosixKnowsCodePage(iconvName.c_str())) return false;
    packageCodePage = iconvName;
    return true;
}

std::string ConvertFromPackage(const char* text) {
    return PosixFromPackageText(text, packageCodePage.c_str());
}
std::string ConvertToPackage(const char* text) {
    return PosixToPackageText(text, packageCodePage.c_str());
}

}  // namespace

bool SystemTextIsUtf8() { return true; }

int LastSystemError() { return errno; }
std::string SystemErrorText(int error) { return std::strerror(error); }

#endif

// The names of the file list are bytes that end in a zero, whose ASCII part
// (letters, the dot, the characters a name may not hold) means what it says
// in every code page of MS-DOS and Windows: one that spells ASCII otherwise
// (UTF-16, EBCDIC) is no code page of such names.
bool SetPackageCodePage(const std::string& name) {
    const auto before = packageCodePage;
    if (!UseCodePage(name)) return false;
    std::string ascii;
    for (char c = 0x20; c < 0x7F; ++c) ascii += c;
    if (ConvertFromPackage(ascii.c_str()) == ascii && ConvertToPackage(ascii.c_str()) == ascii)
        return true;
    packageCodePage = before;
    return false;
}

namespace {

// Printable ASCII alone, which every code page taken spells as ASCII.
bool IsPrintableAscii(const char* text) {
    for (; *text != '\0'; ++text)
        if (*text < 0x20 || *text > 0x7E) return false;
    return true;
}

}  // namespace

// A name of printable ASCII is the same in the package's code page and in
// ours, and most of the thousands a file list may hold are: they need no
// conversion.
std::string FromPackageText(const char* text) {
    return IsPrintableAscii(text) ? std::string(text) : ConvertFromPackage(text);
}
std::string ToPackageText(const char* text) {
    return IsPrintableAscii(text) ? std::string(text) : ConvertToPackage(text);
}
