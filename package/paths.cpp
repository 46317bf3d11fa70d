// Paths and names: the one place that splits a path, says what a plain name
// of the file list is, and how full a simulated disk of a given size is.
#include "package/package.h"

namespace {

// The system's separators: on Windows both, elsewhere '/' alone (a
// backslash is a character of a name there).
#ifdef _WIN32
constexpr const char* kSeparators = "/\\";
#else
constexpr const char* kSeparators = "/";
#endif

size_t LastSeparator(const std::string& path) { return path.find_last_of(kSeparators); }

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
        if (c < 0x20 || c == 0x7F || c == ':' || c == '\\' || c == '/') return false;
    return true;
}

uint32_t PkgDiskRoom(uint32_t capacity, int64_t used) {
    return used < 0 || uint64_t(used) >= capacity ? 0 : uint32_t(capacity - uint64_t(used));
}
