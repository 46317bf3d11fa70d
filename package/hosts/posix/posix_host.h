// The POSIX host of the package library: real files and directories, with the
// questions and errors of the library handed to a prompter that the program
// supplies (the command-line tool asks on its terminal or answers by policy).
#ifndef TAV_PACKAGE_HOSTS_POSIX_HOST_H
#define TAV_PACKAGE_HOSTS_POSIX_HOST_H

#include "package/package.h"
#include "platform/read_buffer/read_buffer.h"

#include <cstdint>
#include <string>
#include <vector>

// Shows one message of the library and returns the button chosen (PKG_IDOK,
// PKG_IDCANCEL, PKG_IDYES, PKG_IDNO). `message` says what it is, so a
// prompter may answer by its kind; `text` is formatted (paths in it stay as the file
// system spells them, UTF-8); `style` holds the PKG_MB_* bits that say which
// buttons exist and which is the default.
class PosixPrompter {
public:
    virtual ~PosixPrompter() = default;
    virtual int Ask(const PkgMessageInfo& message, const char* text, const char* caption,
                    unsigned style) = 0;
};

struct PosixHostOptions {
    // Treat the package's drive as removable: failed file operations offer
    // Retry, and a package spans "disks" with prompts to change them.
    bool removable = false;
    // When not 0, every disk holds this many bytes: writes to a volume stop
    // there, and the free space is what is left of it (for cutting a package
    // into volumes of a fixed size). 0: the file system's own free space.
    uint32_t diskCapacity = 0;
};

class PosixHost : public PkgHost {
public:
    explicit PosixHost(PosixPrompter* prompter, PosixHostOptions options = {});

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
    PosixPrompter* prompter_;
    PosixHostOptions options_;
    BufferedReads reads_;  // the volume files opened for reading
};

// Text of the package in `codePage` (as iconv names it: "CP1252", the
// system's own texts, unless told) as UTF-8 for the file system and the
// terminal, and back. A byte that is no character of the code page, a
// character it lacks, and a C1 control (which a terminal may take for the
// start of a command) become '?'.
std::string PosixFromPackageText(const char* text, const char* codePage = "CP1252");
std::string PosixToPackageText(const char* utf8, const char* codePage = "CP1252");
// Whether iconv converts both ways between the code page and UTF-8.
bool PosixKnowsCodePage(const char* codePage);

#endif  // TAV_PACKAGE_HOSTS_POSIX_HOST_H
