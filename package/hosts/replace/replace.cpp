#include "package/hosts/replace/replace.h"

#include "package/package.h"

#include <cerrno>
#include <cstdio>
#include <string>

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

bool PutInPlace(const std::string& from, const std::string& to) {
#ifdef _WIN32
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    // A read-only file is replaced once it is no longer read-only; a link
    // (a reparse point) is replaced as it stands, and the attributes of
    // what it points at, which may be outside the destination, are left.
    const DWORD attributes = GetFileAttributesA(to.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY) ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    SetFileAttributesA(to.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    SetFileAttributesA(to.c_str(), attributes);
    return false;
#else
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

bool PutNew(const std::string& from, const std::string& to) {
#ifdef _WIN32
    return MoveFileExA(from.c_str(), to.c_str(), 0) != 0;
#else
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
#endif
    // A file system that cannot rename without replacing: nothing stood there
    // a moment ago, as nothing did when the file was begun.
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

std::string TemporaryPathBeside(const std::string& path) {
    static unsigned counter = 0;
    return PkgDirectoryOf(path) + "/.tavpkg-" + std::to_string(::getpid()) + "-" +
           std::to_string(++counter) + ".tmp";
}
