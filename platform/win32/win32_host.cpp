#include "platform/win32/win32_host.h"

#include "look/look.h"

#include <climits>
#include <cstring>
#include <ctime>

namespace {

HFILE Hfile(PkgFile file) { return HFILE(file); }
PkgFile Result(HFILE h) { return h == HFILE_ERROR ? PKG_FILE_ERROR : PkgFile(h); }

// The root directory of the path's drive, "X:\", or empty without a letter.
std::string RootOf(const char* path) {
    if (path[0] == '\0' || path[1] != ':') return std::string();
    return std::string(1, path[0]) + ":\\";
}

}  // namespace

Win32Host::Win32Host(HINSTANCE strings)
    : strings_(strings ? strings : GetModuleHandleA(nullptr)), showMessage_(LookMessageBox) {}

PkgFile Win32Host::Open(const char* path, unsigned mode) {
    QuietErrorMode quiet;
    return Result(_lopen(path, int(mode)));
}

PkgFile Win32Host::Create(const char* path, unsigned attribute) {
    QuietErrorMode quiet;
    return Result(_lcreat(path, int(attribute)));
}

int Win32Host::Close(PkgFile file) {
    QuietErrorMode quiet;
    return _lclose(Hfile(file)) == HFILE_ERROR ? -1 : 0;
}

int32_t Win32Host::Read(PkgFile file, void* buffer, uint32_t count) {
    QuietErrorMode quiet;
    if (count > INT32_MAX) return -1;
    return int32_t(_hread(Hfile(file), buffer, LONG(count)));
}

// A full disk gives a short count, as MS-DOS's write does, rather than the
// -1 of _hwrite: the package writer tells a full disk from a failure by it.
int32_t Win32Host::Write(PkgFile file, const void* buffer, uint32_t count) {
    QuietErrorMode quiet;
    if (count > INT32_MAX) return -1;
    DWORD written = 0;
    if (WriteFile(HANDLE(intptr_t(file)), buffer, count, &written, nullptr))
        return int32_t(written);
    const DWORD error = GetLastError();
    return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? int32_t(written) : -1;
}

int32_t Win32Host::Seek(PkgFile file, int32_t offset, int origin) {
    QuietErrorMode quiet;
    return int32_t(_llseek(Hfile(file), offset, origin == PKG_SEEK_CUR ? FILE_CURRENT : FILE_BEGIN));
}

// A zero-byte write no longer cuts a file in Win32; SetEndOfFile does.
int Win32Host::Truncate(PkgFile file) {
    QuietErrorMode quiet;
    return SetEndOfFile(HANDLE(intptr_t(file))) ? 0 : -1;
}

int Win32Host::Delete(const char* path) {
    QuietErrorMode quiet;
    OFSTRUCT of;
    return OpenFile(path, &of, OF_DELETE) == HFILE_ERROR ? -1 : 0;
}

bool Win32Host::Exists(const char* path) {
    QuietErrorMode quiet;
    OFSTRUCT of;
    return OpenFile(path, &of, OF_EXIST) != HFILE_ERROR;
}

// Win32 takes the path in the Windows character set; no OEM form is needed.
void Win32Host::ClearReadOnly(const char* path) {
    QuietErrorMode quiet;
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesA(path, attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
}

bool Win32Host::IsRemovable(const char* path) {
    const std::string root = RootOf(path);
    return !root.empty() && GetDriveTypeA(root.c_str()) == DRIVE_REMOVABLE;
}

uint32_t Win32Host::FreeSpace(const char* path) {
    QuietErrorMode quiet;
    const std::string root = RootOf(path);
    DWORD sectorsPerCluster, bytesPerSector, freeClusters, clusters;
    if (root.empty() || !GetDiskFreeSpaceA(root.c_str(), &sectorsPerCluster, &bytesPerSector,
                                           &freeClusters, &clusters))
        return 0;
    const unsigned long long bytes =
        (unsigned long long)freeClusters * sectorsPerCluster * bytesPerSector;
    return bytes > UINT32_MAX ? UINT32_MAX : uint32_t(bytes);
}

// What OpenFile with OF_PARSE does, without its 128-byte buffer (which would
// cut a long path short): the full path of the name, refused when the name
// holds a character that no file name may hold.
bool Win32Host::FullPath(const char* given, std::string* full) {
    if (given[0] == '\0' || std::strpbrk(given, "*?\"<>|") != nullptr) return false;
    for (const char* p = given; *p; ++p)
        if (static_cast<unsigned char>(*p) < 32) return false;
    char buffer[MAX_PATH * 2];
    char* name = nullptr;
    const DWORD n = GetFullPathNameA(given, sizeof buffer, buffer, &name);
    if (n == 0 || n >= sizeof buffer || name == nullptr) return false;
    *full = buffer;
    return true;
}

bool Win32Host::StringText(unsigned id, std::string* text) {
    char buffer[512];
    const int n = LoadStringA(strings_, id, buffer, sizeof buffer);
    if (n <= 0) return false;
    text->assign(buffer, size_t(n));
    return true;
}

int Win32Host::ShowMessage(PkgWindow owner, const PkgMessageInfo& message, const char* text,
                           const char* caption, unsigned style) {
    if (answer_) return answer_(message, text, caption, style);
    return showMessage_(HWND(owner), text, caption, style);
}

void Win32Host::RepaintOwner(PkgWindow owner) { UpdateWindow(HWND(owner)); }

// The clock after the run time has read the time-zone setting.
uint32_t Win32Host::Now() {
    _tzset();
    return uint32_t(std::time(nullptr));
}
