// The platform's own host of the package library: real files and
// directories, drives, the string table and the clock, declared once here
// and made of each platform's calls in a file of its own (posix/ natively,
// win32/ on Windows, which add what only that platform is told). Its
// messages go to the answer the program gives: tavpkg's terminal prompter,
// a caller with nobody to ask PkgUnansweredMessage. Beside it: the string
// table's texts, the texts of a package (code page 1252) as the platform's
// file names and terminal spell them, and the system's words for a failure.
#ifndef TAV_PACKAGE_HOSTS_SYSTEM_HOST_H
#define TAV_PACKAGE_HOSTS_SYSTEM_HOST_H

#include "package/package.h"
#include "platform/read_buffer/read_buffer.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Answers a message of the library: the button chosen.
using MessageAnswer = std::function<int(const PkgMessageInfo& message, const char* text,
                                        const char* caption, unsigned style)>;

class SystemHost : public PkgHost {
public:
    // Without an answer a message is the system's own box on Windows and
    // answered as nobody there answers it natively, where there is none
    // (PkgUnansweredMessage: a request for a disk then ends the reading
    // rather than being asked again).
    explicit SystemHost(MessageAnswer answer = nullptr);
    ~SystemHost() override;
    SystemHost(const SystemHost&) = delete;
    SystemHost& operator=(const SystemHost&) = delete;

    // Answers in place of any box, told what the message is as well.
    void SetAnswerer(MessageAnswer answer) { answer_ = std::move(answer); }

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

protected:
    // What the platform keeps besides, and is told by its own header.
    struct Native;
    Native& native() { return *native_; }

private:
    MessageAnswer answer_;
    std::unique_ptr<Native> native_;
    BufferedReads reads_;  // the volume files opened for reading
};

// The host; without an answer every message is answered as nobody there
// answers it (PkgUnansweredMessage).
std::unique_ptr<PkgHost> MakeSystemHost(MessageAnswer answer = nullptr);

// Formats string-table text `id` with the values that follow, in the
// system's characters.
std::string StringTableText(unsigned id, ...);

// The names of a package in its code page as the system spells them:
// natively UTF-8 (through iconv), on Windows the Windows character set
// (through its own conversion); a byte that is no character of the code
// page becomes '?'.
std::string FromPackageText(const char* text);
std::string ToPackageText(const char* text);
// The code page of the package's names, for the run (before any name is
// converted): 1252 unless told, a number ("437", "850") or a name that the
// system's conversion knows ("CP1251", "ISO-8859-5"); false, and nothing
// changed, for one it does not know. The system's own texts stay 1252.
bool SetPackageCodePage(const std::string& name);

// Whether the system's texts (names converted, the terminal's) are UTF-8:
// natively always; on Windows where the program's code page is (version
// 1903 on, and Wine).
bool SystemTextIsUtf8();

// The system's code of the last failure of a file operation (errno, or
// GetLastError on Windows), and its words ("No such file or directory").
int LastSystemError();
std::string SystemErrorText(int error);

#endif  // TAV_PACKAGE_HOSTS_SYSTEM_HOST_H
