// Unpacking: one run of unpacking a package into a directory (the driver),
// the package summary that the destination dialog shows before it, the
// modeless status window with its percentage meter, the overwrite prompt, and
// the module set-up they share. This is the subsystem's one public header.
#pragma once

#include <windows.h>

#include <cstdint>

#include "package/package.h"

// The package summary, read from the package's header block: headerValue
// (offset 10, not interpreted) and requiredKB (offset 12, the space that the
// package's files need).
using PackageSummary = PkgSummary;

// Unpacks every file of the package into the destination directory (both in
// the Windows character set), after asking to create a missing directory and
// before overwriting an existing file; shows the status window with the owner
// disabled, and the final message. True when every file was handled. The
// package library speaks through the Win32 host for the call.
BOOL UnpackPackage(HWND owner, const char* packagePath, const char* destination);

// Reads the package summary for the destination dialog (the owner of every
// message shown): true on success; on failure the user has been told.
BOOL ReadPackageSummary(HWND owner, const char* packagePath, PackageSummary* summary);

// The state of one unpacking run, cleared to zero at its start.
struct UnpackJob {
    HWND ownerWindow;         // started the run; disabled during it
    HWND statusWindow;        // 0 until CreateStatusWindow made it
    FARPROC procInstance;     // Win32 has no procedure instances: always null
    PkgContext* context;      // the open package
    uint32_t totalKB;         // the run's total, every started kilobyte whole
    uint32_t doneKB;          // counted as done so far
    int16_t overwriteAnswer;  // the last AskOverwrite answer; 0 before the first
    char outputPath[128];     // its full path, in the Windows character set
    DWORD pumpedAt;           // GetTickCount when messages were last handled between blocks
    // The status window's meter, Cancel button and status line 2, found once
    // for the run: looked up by id at every block or file, each would cost a
    // walk of the window's children (under Wine a call to its server).
    HWND meter;
    HWND cancelButton;
    HWND pathLine;
    bool pathLineBehind;  // status line 2 does not show outputPath yet
    PkgHost* host;        // the package library's host of the run: its messages
};

// Resources of the unpacking windows (their texts are named PKG_IDS_...
// in resources/strings.inc).
constexpr int UNPACK_STATUS_TEMPLATE = 1047;
constexpr int UNPACK_OVERWRITE_TEMPLATE = 1048;
constexpr int UNPACK_STATUS_LINE1 = 1049;  // the phase
constexpr int UNPACK_STATUS_LINE2 = 1050;  // the current file
constexpr int UNPACK_METER = 1051;
constexpr int UNPACK_OVERWRITE_YES = 1052;
constexpr int UNPACK_OVERWRITE_NO = 1053;
constexpr int UNPACK_OVERWRITE_YES_TO_ALL = 1054;
constexpr int UNPACK_OVERWRITE_NO_TO_ALL = 1055;
constexpr int UNPACK_OVERWRITE_QUESTION = 1056;

// The progress meter: a blue bar over white with the percentage centred.
constexpr char PKG_METER_CLASS[] = "TavUnpkg.PkgMeter";
constexpr UINT PMM_SETRANGE = WM_USER;      // lParam: the value of 100 percent
constexpr UINT PMM_GETRANGE = WM_USER + 1;  // -> the range
constexpr UINT PMM_SETPOS = WM_USER + 2;    // lParam: the amount done
constexpr UINT PMM_GETPOS = WM_USER + 3;    // -> the position
// Window extra bytes of the meter: two signed 32-bit values.
constexpr int PMW_RANGE = 0;
constexpr int PMW_POS = 4;
constexpr int PMW_EXTRA = 8;

// On the status window: the string id of the caption of its own questions;
// and in its DWLP_USER the PkgHost* that asks them (job->host).
constexpr char PKG_DLG_PROP[] = "PkgDlgProp";

// Keeps the instance that the templates and strings come from, and registers
// the meter class; nonzero on success. directProcs changes nothing: Win32
// has no procedure instances, so procedures are always given to the system
// as they are.
BOOL InitUnpackWindows(HINSTANCE instance, BOOL directProcs);

// Creates the status window hidden, owned by job->ownerWindow, into
// job->statusWindow; 1 when it exists. Its abort question goes through
// job->host. When it cannot be made the user is
// told and 0 is returned.
int CreateStatusWindow(UnpackJob* job);

// Asks whether to overwrite the file: the id of the button pressed (1052 to
// 1055), or -1 when the question could not be shown.
int AskOverwrite(HWND owner, LPCSTR fileName);

INT_PTR CALLBACK PKGSTATUSDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK PKGMETERWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK PKGOVERWRITEDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
