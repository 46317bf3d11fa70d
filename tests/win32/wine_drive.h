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

// A fresh Unix directory of this process's own, /tmp/tavtest-<pid>/<name>,
// removed with all it holds when the program ends: a Windows path under it
// (Z:\tmp\...) is as long wherever the tree is built, and a full path holds
// 127 characters.
std::string ScratchDirectory(const std::string& name);

#endif  // TAV_TESTS_WIN32_WINE_DRIVE_H
