// The Win32 host of the package library: the real file, drive and string
// calls, each file operation under an error mode that keeps the system's own
// critical-error boxes away, and messages through one message-box function:
// the system's MessageBoxA unless the program sets its own (the Windows
// program gives the look's).
#ifndef TAV_PACKAGE_HOSTS_WIN32_HOST_H
#define TAV_PACKAGE_HOSTS_WIN32_HOST_H

#include "package/package.h"
#include "platform/read_buffer/read_buffer.h"

#include <functional>
#include <string>
#include <vector>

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

class Win32Host : public PkgHost {
public:
    // The message box: owner, text, caption, style -> the button pressed.
    using MessageBoxFn = int (*)(HWND owner, const char* text, const char* caption, UINT style);
    // Answers in place of any box (tests, the command line), told what the
    // message is as well.
    using Answerer = std::function<int(const PkgMessageInfo& message, const char* text,
                                       const char* caption, unsigned style)>;

    // Strings come from the string table of `strings` (the program's module
    // when null).
    explicit Win32Host(HINSTANCE strings = nullptr);

    void SetMessageBox(MessageBoxFn show) { showMessage_ = show; }
    void SetAnswerer(Answerer answer) { answer_ = std::move(answer); }

    PkgFile Open(const char* path, unsigned mode) override;
    PkgFile Create(const char* path, unsigned attribute) override;
    int Close(PkgFile file) override;
    int32_t Read(PkgFile file, void* buffer, uint32_t count) override;
    int32_t Write(PkgFile file, const void* buffer, uint32_t count) override;
    int64_t Seek(PkgFile file, int64_t offset, int origin) override;
    int Truncate(PkgFile file) override;
    int Delete(const char* path) override;
    bool Exists(const char* path) override;
    void ClearReadOnly(const char* path) override;
    bool ListFiles(const char* directory, std::vector<std::string>* names) override;
    bool FileSize(const char* path, uint64_t* size) override;
    bool IsRemovable(const char* path) override;
    uint32_t FreeSpace(const char* path) override;
    bool FullPath(const char* given, std::string* full) override;
    bool StringText(unsigned id, std::string* text) override;
    int ShowMessage(PkgWindow owner, const PkgMessageInfo& message, const char* text,
                    const char* caption, unsigned style) override;
    void RepaintOwner(PkgWindow owner) override;
    uint32_t Now() override;

private:
    HINSTANCE strings_;
    MessageBoxFn showMessage_;
    Answerer answer_;
    BufferedReads reads_;  // the volume files opened for reading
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
