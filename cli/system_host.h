// The platform's own host of the package library under tavpkg (the POSIX
// host natively, the Win32 host on Windows), its messages answered by the
// terminal prompter; and the texts of a package (code page 1252) as the
// platform's file names and terminal spell them.
#ifndef TAV_CLI_SYSTEM_HOST_H
#define TAV_CLI_SYSTEM_HOST_H

#include "package/package.h"

#include <memory>
#include <string>

class TerminalPrompter;

std::unique_ptr<PkgHost> MakeSystemHost(TerminalPrompter* prompter);

// Natively UTF-8, where a byte that is no character of code page 1252 becomes
// '?'; on Windows the texts stay in the Windows character set.
std::string FromPackageText(const char* text);
std::string ToPackageText(const char* text);

// The system's code of the last failure of a file operation (errno, or
// GetLastError on Windows), and its words ("No such file or directory").
int LastSystemError();
std::string SystemErrorText(int error);

#endif  // TAV_CLI_SYSTEM_HOST_H
