// What the modules of the unpacking windows share among themselves only.
#pragma once

#include "package/hosts/win32/win32_host.h"
#include "unpack/unpack.h"

#include <vector>

// Set once by InitUnpackWindows.
struct UnpackWindowsModule {
    HINSTANCE instance;  // the templates' and strings' module
};
extern UnpackWindowsModule unpackModule;

// Registers "TavUnpkg.PkgMeter" for the module; nonzero on success.
BOOL RegisterMeterClass(HINSTANCE instance);
// Whether the meter would show anything else (its percentage, or where its
// bar ends) at `position` than it shows now.
bool MeterWouldChange(HWND meter, LONG position);

// The package library's host for one call of the driver: the Win32 host, with
// the strings of the module and the look's message box. With a job, it is the
// job's host, and each message first shows in the status window the file it
// is about (see ShowOutputPath).
class DriverHost : public Win32Host {
public:
    explicit DriverHost(UnpackJob* job = nullptr);
    int ShowMessage(PkgWindow owner, const PkgMessageInfo& message, const char* text,
                    const char* caption, unsigned style) override;

private:
    UnpackJob* job_;
};

// The driver's internal operations.
bool CreateDestinationDirectory(PkgHost* host, HWND owner, const char* destination);
// The file list (entry 1) in a block that the caller frees with PkgFreeBlock,
// its length in *length; null on failure (the user was told).
void* ReadFileList(UnpackJob* job, uint32_t* length);
bool ExtractFiles(UnpackJob* job, const std::vector<PkgFileItem>& files, const char* destination);
int WriteOutputBlock(void* app, const char* data, unsigned length);
int32_t UnpackProgress(PkgContext* context, uint16_t code, uint16_t v1, uint16_t v2, uint16_t v3,
                       uint16_t v4);
void PumpMessages(UnpackJob* job);
// Brings status line 2 up to the file being written. Each file's path is set
// there only when the window system next shows anything (a pump, a question,
// a message): setting a static's text paints it at once, and under Wine that
// costs as much as writing a small file.
void ShowOutputPath(UnpackJob* job);
// Loads the string through a 512-byte buffer and sets it as the control's
// text; the text stays as it was when the string cannot be loaded.
void SetStatusText(HWND dialog, int control, UINT stringId);
