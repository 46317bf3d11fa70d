/*
 * Lists a directory through FindFirstFileA on Windows and through opendir and lstat elsewhere,
 * then sorts what either way gathered by name. Both forms of ReadEntries put the system's error
 * back after closing their handle, so that the caller can still ask for the reason. After a
 * failure the list may hold the entries read so far, unsorted.
 */
#include "cli/commands/directory.h"

#include "package/package.h"

#include <algorithm>
#include <cerrno>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace {

bool IsDotOrDotDot(const std::string& name) { return name == "." || name == ".."; }

#ifdef _WIN32

bool ReadEntries(const std::string& directory, std::vector<DirectoryEntry>* entries) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(PkgPathIn(directory, "*").c_str(), &found);
    // Nothing matching the pattern counts as an empty directory, not as a failure.
    if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        const DWORD a = found.dwFileAttributes;
        // The reparse bit is tested first because a link to a directory carries the directory bit
        // as well.
        const DirectoryEntry::Kind kind =
            (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? DirectoryEntry::kLink
            : (a & FILE_ATTRIBUTE_DIRECTORY) != 0   ? DirectoryEntry::kDirectory
            : (a & FILE_ATTRIBUTE_DEVICE) != 0      ? DirectoryEntry::kOther
                                                    : DirectoryEntry::kFile;
        if (!IsDotOrDotDot(found.cFileName)) entries->push_back({found.cFileName, kind});
    } while (FindNextFileA(search, &found));
    const DWORD error = GetLastError();
    FindClose(search);
    SetLastError(error);
    return error == ERROR_NO_MORE_FILES;
}

#else

bool ReadEntries(const std::string& directory, std::vector<DirectoryEntry>* entries) {
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) return false;
    for (;;) {
        // readdir returns null both at the end and on an error; only errno tells them apart, so it
        // is cleared before each call.
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (e == nullptr) break;
        const std::string name = e->d_name;
        if (IsDotOrDotDot(name)) continue;
        struct stat st;
        // The errno that lstat leaves makes the whole listing fail, rather than one entry go
        // missing from it.
        if (::lstat(PkgPathIn(directory, name).c_str(), &st) != 0) break;
        entries->push_back({name, S_ISLNK(st.st_mode)   ? DirectoryEntry::kLink
                                  : S_ISDIR(st.st_mode) ? DirectoryEntry::kDirectory
                                  : S_ISREG(st.st_mode) ? DirectoryEntry::kFile
                                                        : DirectoryEntry::kOther});
    }
    const int error = errno;
    ::closedir(dir);
    errno = error;
    return error == 0;
}

#endif

}  // namespace

bool ListDirectory(const std::string& directory, std::vector<DirectoryEntry>* entries) {
    entries->clear();
    if (!ReadEntries(directory, entries)) return false;
    std::sort(entries->begin(), entries->end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
    return true;
}
