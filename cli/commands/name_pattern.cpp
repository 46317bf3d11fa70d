/*
 * Checks a name in both its package and system spellings, and reports filter patterns left without
 * a match.
 */
#include "cli/commands/name_pattern.h"

#include "cli/terminal/console.h"
#include "package/hosts/system_host.h"

bool IsPlainName(const char* name) {
    const std::string converted = FromPackageText(name);
    // The round trip catches a character lost in conversion, which would come back different.
    return PkgIsPlainName(name) && PkgIsPlainName(converted) &&
           ToPackageText(converted.c_str()) == name;
}

bool SayUnmatched(const NameFilter& filter) {
    const std::vector<std::string> unmatched = filter.Unmatched();
    for (const std::string& pattern : unmatched)
        PrintMessage("no file of the package matches " + Printable(pattern));
    return unmatched.empty();
}
