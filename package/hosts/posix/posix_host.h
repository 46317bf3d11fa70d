// The POSIX calls of the system host (package/hosts/system_host.h), and what
// only this platform is told: a drive taken for a removable one, disks of a
// given size; and the conversion of a package's texts through iconv.
#ifndef TAV_PACKAGE_HOSTS_POSIX_HOST_H
#define TAV_PACKAGE_HOSTS_POSIX_HOST_H

#include "package/hosts/system_host.h"

#include <cstdint>
#include <string>
#include <vector>

struct PosixHostOptions {
    // Treat the package's drive as removable: failed file operations offer
    // Retry, and a package spans "disks" with prompts to change them.
    bool removable = false;
    // When not 0, every disk holds this many bytes: writes to a volume stop
    // there, and the free space is what is left of it (for cutting a package
    // into volumes of a fixed size). 0: the file system's own free space.
    uint32_t diskCapacity = 0;
};

// The system host told what the POSIX system cannot tell it: which drive is
// removable, and the size of its disks.
class PosixHost : public SystemHost {
public:
    explicit PosixHost(MessageAnswer answer, PosixHostOptions options = {});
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
