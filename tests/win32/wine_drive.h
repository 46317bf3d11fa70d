// Drives under Wine for the Win32 tests: a letter defined through Wine's mount
// manager, which records the drive's type in HKLM\Software\Wine\Drives and
// links dosdevices\<letter>: to a Unix directory. Defining the letter again
// with another directory changes the disk in the drive.
#ifndef TAV_TESTS_WIN32_WINE_DRIVE_H
#define TAV_TESTS_WIN32_WINE_DRIVE_H

#include <string>

// type: DRIVE_REMOVABLE, DRIVE_FIXED, ...; an empty directory removes the drive.
bool DefineWineDrive(char letter, const std::string& unixDirectory, unsigned type);
// The Windows name of a Unix path (through Wine's Z: drive).
std::string WindowsPathOf(const std::string& unixPath);

#endif  // TAV_TESTS_WIN32_WINE_DRIVE_H
