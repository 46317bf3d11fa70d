// The system's calls under the output files (see output_file.h), one form a
// platform: output_file_posix.cpp, output_file_win32.cpp.
#ifndef TAV_ENGINE_FILE_SYSTEM_H
#define TAV_ENGINE_FILE_SYSTEM_H

#include <cstdint>
#include <ctime>
#include <string>

// Makes the one directory; false when it could not.
bool MakeDirectory(const std::string& path);
// Gives the file its time of last change; false when it could not.
bool SetModified(int file, std::time_t modified);
// False when the file could not be closed (its last bytes may be lost).
bool CloseFile(int file);
// Removes the file, leaving the system's reason for a failure before.
void RemoveKeepingReason(const std::string& path);
// The new content of the existing file at `path` keeps its permission bits,
// but not its being read-only: the owner may write the new file.
void KeepMode(const std::string& path, int file);
// The bytes the file holds.
uint64_t FileLength(int file);

#endif  // TAV_ENGINE_FILE_SYSTEM_H
