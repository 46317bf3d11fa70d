// The names of a package's files as tavpkg takes and shows them: the
// patterns of --filter and the lower-case form (platform/name_pattern, which
// the Python module shares), the names that convert both ways, and the
// patterns that took no file, said.
#ifndef TAV_CLI_NAME_PATTERN_H
#define TAV_CLI_NAME_PATTERN_H

#include "platform/name_pattern/name_pattern.h"

// A plain name of the list (code page 1252), plain too as the system spells
// it (a code page may give a byte of a name the meaning of a separator),
// whose every character is one of the package's code page, so that it
// converts both ways: the names that extract writes and mount shows.
bool IsPlainName(const char* name);

// Says each pattern of the filter that took no name; false when there was one.
bool SayUnmatched(const NameFilter& filter);

#endif  // TAV_CLI_NAME_PATTERN_H
