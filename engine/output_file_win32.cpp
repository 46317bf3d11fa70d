// The output files on Win32 (see output_file.h): handles, made with
// CREATE_NEW, every call under the quiet error mode.
#include "engine/file_system.h"
#include "engine/output_file.h"
#include "package/hosts/win32/win32_host.h"

#include <cerrno>
#include <direct.h>
#include <string>
#include <sys/stat.h>

namespace {

HANDLE HandleOf(int file) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(file)); }

}  // namespace

bool PathExists(const std::string& path) {
    QuietErrorMode quiet;
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    if (GetLastError() != ERROR_FILE_NOT_FOUND) return false;
    // Wine shows a link of the Unix side as what it points at, and a
    // dangling one as nothing; its exclusive create still finds the name
    // taken. Where nothing stands, the file made to ask goes as it closes.
    const HANDLE made = CreateFileA(path.c_str(), DELETE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (made != INVALID_HANDLE_VALUE) {
        CloseHandle(made);
        return false;
    }
    return GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool IsDirectory(const std::string& path, bool) {
    QuietErrorMode quiet;
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeDirectory(const std::string& path) {
    QuietErrorMode quiet;
    return _mkdir(path.c_str()) == 0;
}

void RemoveEmptyDirectory(const std::string& path) {
    QuietErrorMode quiet;
    _rmdir(path.c_str());
}

bool CaseTellsPlacesApart() { return false; }

int CreateNewFile(const std::string& path, bool* taken) {
    QuietErrorMode quiet;
    // _lcreat's access and sharing.
    const HANDLE file =
        CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD error = GetLastError();
    if (taken)
        *taken = file == INVALID_HANDLE_VALUE &&
                 (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS);
    return file == INVALID_HANDLE_VALUE ? -1 : static_cast<int>(reinterpret_cast<intptr_t>(file));
}

long WriteOutput(int file, const char* data, size_t length) {
    QuietErrorMode quiet;
    // The run time's errno says nothing of it.
    errno = 0;
    DWORD written = 0;
    if (!WriteFile(HandleOf(file), data, DWORD(length), &written, nullptr)) return -1;
    return long(written);
}

bool SetModified(int file, std::time_t modified) {
    // Seconds since 1970 in the 100-nanosecond steps since 1601.
    const uint64_t steps = (uint64_t(modified) + 11644473600ull) * 10000000ull;
    FILETIME time = {DWORD(steps), DWORD(steps >> 32)};
    QuietErrorMode quiet;
    return SetFileTime(HandleOf(file), nullptr, &time, &time) != 0;
}

bool CloseFile(int file) {
    QuietErrorMode quiet;
    return CloseHandle(HandleOf(file)) != 0;
}

void RemoveKeepingReason(const std::string& path) {
    QuietErrorMode quiet;
    const DWORD error = GetLastError();
    DeleteFileA(path.c_str());
    SetLastError(error);
}

// A read-only attribute goes with the file replaced (see PutInPlace), and
// Windows keeps no permission bits.
void KeepMode(const std::string&, int) {}

uint64_t FileLength(int file) {
    LARGE_INTEGER size;
    return GetFileSizeEx(HandleOf(file), &size) && size.QuadPart > 0 ? uint64_t(size.QuadPart) : 0;
}
