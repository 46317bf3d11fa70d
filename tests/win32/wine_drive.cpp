/*
 * Tells Wine's mount manager which Unix directory a drive letter stands for, and gives the tests
 * directories to put in such drives. Paths stay in Unix form, as the mount manager takes them, and
 * go through Z: only for file calls made in this process. Scratch directories share one root named
 * after the process, which is removed when static objects are destroyed.
 */
#include "tests/win32/wine_drive.h"

#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <filesystem>
#include <vector>

namespace {

// Wine's mount manager interface (its include/ddk/mountmgr.h).
constexpr DWORD kMountMgrType = 0x6D;
constexpr DWORD kDefineUnixDrive =
    CTL_CODE(kMountMgrType, 32, METHOD_BUFFERED, FILE_READ_ACCESS | FILE_WRITE_ACCESS);

// The fields come to 32 bytes without padding, 16 of them before the 64-bit one, so a path copied
// behind the record starts at offset 32.
struct MountMgrUnixDrive {
    ULONG size;
    ULONG type;
    ULONG fsType;
    DWORD serial;
    ULONGLONG unixDev;
    WCHAR letter;
    USHORT mountPoint;  // offsets of zero-terminated Unix strings behind the record
    USHORT device;
    USHORT label;
};

}  // namespace

bool DefineWineDrive(char letter, const std::string& unixDirectory, unsigned type) {
    HANDLE manager =
        CreateFileW(L"\\\\.\\MountPointManager", GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (manager == INVALID_HANDLE_VALUE) return false;
    // Zero filling leaves the unset fields and string offsets 0; /tmp/a takes 32 + 6 + 1 bytes.
    std::vector<char> request(sizeof(MountMgrUnixDrive) + unixDirectory.size() + 1, 0);
    auto* drive = reinterpret_cast<MountMgrUnixDrive*>(request.data());
    drive->size = ULONG(request.size());
    drive->type = type;
    // Setting bit 0x20 makes the letter lower case: 'A', 0x41, becomes 'a', 0x61.
    drive->letter = WCHAR(letter | 0x20);
    if (!unixDirectory.empty()) {
        drive->mountPoint = sizeof(MountMgrUnixDrive);
        std::memcpy(request.data() + drive->mountPoint, unixDirectory.c_str(),
                    unixDirectory.size() + 1);
    }
    DWORD returned = 0;
    const BOOL ok = DeviceIoControl(manager, kDefineUnixDrive, request.data(),
                                    DWORD(request.size()), nullptr, 0, &returned, nullptr);
    CloseHandle(manager);
    return ok != FALSE;
}

std::string WindowsPathOf(const std::string& unixPath) {
    std::string path = "Z:" + unixPath;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

namespace {

// The directory of this process's scratch directories, removed at its end.
struct ScratchRoot {
    const std::string unix = "/tmp/tavtest-" + std::to_string(GetCurrentProcessId());
    ~ScratchRoot() {
        // With an error code the removal does not throw for file errors, which would end the
        // program from a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(WindowsPathOf(unix), ignored);
    }
};

}  // namespace

std::string ScratchDirectory(const std::string& name) {
    static ScratchRoot root;
    const std::string unix = root.unix + "/" + name;
    std::error_code ignored;
    std::filesystem::remove_all(WindowsPathOf(unix), ignored);
    std::filesystem::create_directories(WindowsPathOf(unix));
    return unix;
}
