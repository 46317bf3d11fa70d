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

// The names that Windows opens as a device in any directory, whatever the
// case and whatever extension follows them: CON, PRN, AUX, NUL, COM1-COM9
// and LPT1-LPT9; spaces at the end of the name or before its extension are
// dropped first, as Windows drops them ("NUL .TXT" is the device too).
}  // namespace

bool PkgIsDeviceName(const std::string& name) {
    std::string stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    for (char& c : stem) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") return true;
    return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
           stem[3] >= '1' && stem[3] <= '9';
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
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || std::strchr(":\\/<>\"|?*", c) != nullptr) return false;
    return !PkgIsDeviceName(name);
}

uint32_t PkgDiskRoom(uint32_t capacity, int64_t used) {
    return used < 0 || uint64_t(used) >= capacity ? 0 : uint32_t(capacity - uint64_t(used));
}
