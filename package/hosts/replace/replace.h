// Putting a complete file in its place without losing what stood there, on
// both platforms: the new content is written to a temporary file in the same
// directory and put in place only once it is complete. Abandoned, the
// temporary file is removed and whatever stood there stays as it was.
#ifndef TAV_PACKAGE_HOSTS_REPLACE_H
#define TAV_PACKAGE_HOSTS_REPLACE_H

#include <string>

// A name for a temporary file in the directory of `path`, new in each call.
std::string TemporaryPathBeside(const std::string& path);
// Puts the complete file `from` in the place of whatever stood at `to`; a
// read-only attribute of the old file goes with it.
bool PutInPlace(const std::string& from, const std::string& to);
// Puts the complete file `from` at `to` only where nothing stands (false,
// the system's reason being that a file exists, when something does).
bool PutNew(const std::string& from, const std::string& to);

#endif  // TAV_PACKAGE_HOSTS_REPLACE_H
