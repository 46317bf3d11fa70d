// The entries of one directory, for create, which takes a directory's own
// files: each entry's name and what it is, sorted by name.
#ifndef TAV_CLI_DIRECTORY_H
#define TAV_CLI_DIRECTORY_H

#include <string>
#include <vector>

struct DirectoryEntry {
    enum Kind { kFile, kDirectory, kLink, kOther };
    std::string name;
    Kind kind;
};

// The entries of `directory` but "." and "..", in the order of their names'
// bytes (as `LC_ALL=C ls` has them); a link is a link, whatever it leads to
// (on Windows: a reparse point). False when the directory cannot be read,
// the system's reason then in LastSystemError().
bool ListDirectory(const std::string& directory, std::vector<DirectoryEntry>* entries);

#endif  // TAV_CLI_DIRECTORY_H
