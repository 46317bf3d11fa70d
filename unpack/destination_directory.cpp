// Making a missing destination directory after asking, one component after
// another from the first below the drive's root. Win32 takes the path in the
// Windows character set as it is: no OEM form is needed for its calls.
#include "unpack/internal.h"

#include <cstring>

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Where the walk starts: behind a leading separator or the root of a drive
// ("C:\"), else at the start.
size_t WalkStart(const char* path) {
    const char* first = std::strpbrk(path, "\\/");
    if (!first) return 0;
    if (first == path || first[-1] == ':') return static_cast<size_t>(first - path) + 1;
    return 0;
}

// Whether a directory is there. Each step asks for the path from the start,
// so the current directory is not moved into it (a relative destination's
// later steps would otherwise be taken from inside the earlier ones).
bool IsDirectory(const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

bool CreateDestinationDirectory(PkgHost* host, HWND owner, const char* destination) {
    {
        QuietErrorMode quiet;
        if (IsDirectory(destination)) return true;
    }
    if (PkgMessage(host, owner, PKG_IDS_UNPACKAGE, PKG_IDS_CREATE_DIRECTORY,
                   MB_YESNO | MB_ICONQUESTION, destination) != IDYES)
        return false;

    // A destination longer than any path cannot be made: named whole.
    char path[PKG_PATH_SIZE];
    if (std::strlen(destination) >= sizeof path) {
        PkgMessage(host, owner, PKG_IDS_PACKAGE, PKG_IDS_DIRECTORY_ERROR, MB_ICONHAND, destination);
        return false;
    }
    std::strcpy(path, destination);
    for (size_t at = WalkStart(path);; ++at) {
        while (path[at] && !IsSeparator(path[at])) ++at;
        const char cut = path[at];
        path[at] = '\0';
        bool made;
        {
            QuietErrorMode quiet;
            made = IsDirectory(path) || CreateDirectoryA(path, nullptr);
        }
        if (!made) {
            PkgMessage(host, owner, PKG_IDS_PACKAGE, PKG_IDS_DIRECTORY_ERROR, MB_ICONHAND, path);
            return false;
        }
        path[at] = cut;
        if (cut == '\0') return true;
    }
}
