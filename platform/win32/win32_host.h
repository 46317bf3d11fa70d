// The Win32 host of the package library: the real file, drive and string
// calls, each file operation under an error mode that keeps the system's own
// critical-error boxes away, and messages through one message-box function:
// the look's LookMessageBox unless another is set.
#ifndef TAV_PLATFORM_WIN32_HOST_H
#define TAV_PLATFORM_WIN32_HOST_H

#include "package/package.h"

#include <functional>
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
    QuietErrorMode() { SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previous_); }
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
    int32_t Seek(PkgFile file, int32_t offset, int origin) override;
    int Truncate(PkgFile file) override;
    int Delete(const char* path) override;
    bool Exists(const char* path) override;
    void ClearReadOnly(const char* path) override;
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
};

#endif  // TAV_PLATFORM_WIN32_HOST_H
