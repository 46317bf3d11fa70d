// The size of the disks a package is cut into, as tavpkg create --disk-size
// and the Python package's create take it.
#ifndef TAV_CLI_DISK_SIZE_H
#define TAV_CLI_DISK_SIZE_H

#include <cstdint>
#include <string>

// The smallest disk a package is cut into.
constexpr uint32_t kSmallestDisk = 1024;

// A named floppy ("1.44M", "1440K", "1440KB", in any case), a number of
// kilobytes ("10K") or a number of bytes.
bool ParseDiskSize(std::string text, uint32_t* bytes);

#endif  // TAV_CLI_DISK_SIZE_H
