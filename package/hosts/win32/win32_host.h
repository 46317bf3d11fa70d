// The Win32 calls of the system host (package/hosts/system_host.h): each
// file operation under an error mode that keeps the system's own
// critical-error boxes away, and messages through one message-box function,
// the system's MessageBoxA unless the program sets its own (the Windows
// program gives the look's); and the conversion of a package's texts.
#ifndef TAV_PACKAGE_HOSTS_WIN32_HOST_H
#define TAV_PACKAGE_HOSTS_WIN32_HOST_H

#include "package/hosts/system_host.h"

#include <string>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// Every file operation and every test whether a file exists runs with the
// critical-error and open-file boxes off, so a missing disk gives a result,
// and the mode before it comes back when the scope ends. Win32 keeps an
// error mode per thread too: that one is set, for the process's mode is the
// system's to keep (under Wine each change of it is a call to its server,
// made several times for every block read and written).
class QuietErrorMode {
public:
    QuietErrorMode() {
        SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previous_);
    }
    ~QuietErrorMode() { SetThreadErrorMode(previous_, nullptr); }
    QuietErrorMode(const QuietErrorMode&) = delete;
    QuietErrorMode& operator=(const QuietErrorMode&) = delete;

private:
    DWORD previous_ = 0;
};

// The system host with the program's string table and message box.
class Win32Host : public SystemHost {
public:
    // The message box: owner, text, caption, style -> the button pressed.
    using MessageBoxFn = int (*)(HWND owner, const char* text, const char* caption, UINT style);

    // Strings come from the string table of `strings` (the program's module
    // when null).
    explicit Win32Host(HINSTANCE strings = nullptr);

    // The box shown where no answerer answers (MessageBoxA unless set).
    void SetMessageBox(MessageBoxFn show);
};

// Text of a package in code page `codePage` as the Windows character set
// spells it (the process's ANSI code page: UTF-8 in a program whose manifest
// asks for it, as tavpkg's does), and back, through the system's
// conversion. A byte that is no character of the code page, a character the
// other side lacks, and a C1 control (which a terminal may take for the
// start of a command) become '?'; no character is replaced by a look-alike.
std::string Win32FromPackageText(const char* text, unsigned codePage);
std::string Win32ToPackageText(const char* text, unsigned codePage);
// The number of the code page that Windows converts by the name: "1252",
// "CP850", "IBM437", "windows-1251", "ISO-8859-5", "KOI8-R", "UTF-8"; 0 for
// one it has not.
unsigned Win32CodePageOf(const std::string& name);

#endif  // TAV_PACKAGE_HOSTS_WIN32_HOST_H
