// The platform's own host of the package library (the POSIX host natively,
// the Win32 host on Windows) for a program that answers its messages itself
// (tavpkg by its terminal prompter, a caller with nobody to ask by
// PkgUnansweredMessage); the string table's texts; the texts of a package
// (code page 1252) as the platform's file names and terminal spell them; and
// the system's words for a failure.
#ifndef TAV_PACKAGE_HOSTS_SYSTEM_HOST_H
#define TAV_PACKAGE_HOSTS_SYSTEM_HOST_H

#include "package/package.h"

#include <functional>
#include <memory>
#include <string>

// Answers a message of the library: the button chosen.
using MessageAnswer = std::function<int(const PkgMessageInfo& message, const char* text,
                                        const char* caption, unsigned style)>;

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
