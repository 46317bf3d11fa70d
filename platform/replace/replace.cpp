/*
 * Names a temporary file in a path's directory, and renames one file over another.
 */
#include "platform/replace/replace.h"

#include "package/package.h"

#include <cstdio>
#include <string>

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

bool PutInPlace(const std::string& from, const std::string& to) {
#ifdef _WIN32
    // MoveFileExA does not replace a read-only file, so that attribute goes first.
    SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_NORMAL);
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

std::string TemporaryPathBeside(const std::string& path) {
    static unsigned counter = 0;
    // The process id keeps processes apart, the counter successive calls within one.
    return PkgDirectoryOf(path) + "/.tavpkg-" + std::to_string(::getpid()) + "-" +
           std::to_string(++counter) + ".tmp";
}
