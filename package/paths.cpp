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

// The names that Windows opens as a device in any directory, whatever the
// case and whatever extension follows them: CON, PRN, AUX, NUL, COM1-COM9
// and LPT1-LPT9.
bool IsDeviceName(const std::string& name) {
    std::string stem = name.substr(0, name.find('.'));
    for (char& c : stem) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") return true;
    return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
           stem[3] >= '1' && stem[3] <= '9';
}

}  // namespace

std::string PkgDirectoryOf(const std::string& path) {
    const size_t at = LastSeparator(path);
    if (at == std::string::npos) return ".";
    return at == 0 ? path.substr(0, 1) : path.substr(0, at);
}

std::string PkgNameOf(const std::string& path) {
    const size_t at = LastSeparator(path);
    return at == std::string::npos ? path : path.substr(at + 1);
}

std::string PkgPathInFolder(const std::string& path, const std::string& folder) {
    const size_t at = LastSeparator(path);
    if (at == std::string::npos) return "./" + folder + "/" + path;
    return path.substr(0, at + 1) + folder + path[at] + path.substr(at + 1);
}

bool PkgIsPlainName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || std::strchr(":\\/<>\"|?*", c) != nullptr) return false;
    return !IsDeviceName(name);
}

uint32_t PkgDiskRoom(uint32_t capacity, int64_t used) {
    return used < 0 || uint64_t(used) >= capacity ? 0 : uint32_t(capacity - uint64_t(used));
}
