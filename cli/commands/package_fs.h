// The file system that tavpkg mount serves through FUSE: a package's files,
// flat, read-only, each read at any offset through the random reader.
#ifndef TAV_CLI_PACKAGE_FS_H
#define TAV_CLI_PACKAGE_FS_H

#include "engine/random_read.h"

#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

// One file as the file system shows it.
struct ShownFile {
    std::string name;  // as the system spells it
    uint32_t index;    // in the file list, for the reader
    uint64_t size;
    std::time_t modified;
};

// Mounts the files at the mountpoint, read-only, the file system named
// `name` (the package's), with the user's FUSE options (-o) after ours;
// `ready` runs once the mount stands (false from it ends the run), then the
// requests are served, on several threads, until the file system is
// unmounted or the process told to end (SIGINT, SIGTERM, SIGHUP), when it
// unmounts itself. False when it could not be mounted (said).
bool ServePackage(RandomReader* reader, const std::vector<ShownFile>& files,
                  const std::string& name, const std::string& mountpoint,
                  const std::vector<std::string>& options, const std::function<bool()>& ready);

#endif  // TAV_CLI_PACKAGE_FS_H
