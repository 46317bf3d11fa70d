// Names of a package's files as a user picks and writes them: patterns with
// `*` and `?` matched as MS-DOS matches them, without regard to case, and the
// lower-case form of a name. Both work on names as the system spells them
// (UTF-8 natively): a character is a code point, and case is folded for the
// letters of the code pages that packages are written in (Latin, Greek,
// Cyrillic); bytes that are no UTF-8 (names in the Windows character set, as
// the Windows build keeps them) are characters of code page 1252. tavpkg's
// --filter and --lowercase, and the Python module's filter and lowercase,
// are these, so that a script takes the files tavpkg takes.
#ifndef TAV_PLATFORM_NAME_PATTERN_H
#define TAV_PLATFORM_NAME_PATTERN_H

#include <cstdint>
#include <string>
#include <vector>

// The name with every capital letter that has a small one made small.
std::string LowerCaseName(const std::string& name);

// The patterns of --filter: a name is taken when any of them matches it (all
// names when there are none). Remembers which patterns matched a name. In a
// pattern `*` stands for any run of characters (none too), `?` for one
// character; every other character for itself in either case. As on MS-DOS,
// a pattern that ends in ".*" also takes a name without an extension: "*.*"
// takes every name, "README.*" takes README.
class NameFilter {
public:
    explicit NameFilter(std::vector<std::string> patterns);
    bool Takes(const std::string& name);
    bool filtering() const { return !patterns_.empty(); }
    // The patterns that took no name so far, in their order.
    std::vector<std::string> Unmatched() const;

private:
    std::vector<std::string> patterns_;
    std::vector<std::vector<uint32_t>> folded_;  // the patterns, case folded once
    std::vector<bool> matched_;
};

#endif  // TAV_PLATFORM_NAME_PATTERN_H
