// The names that create puts into a file list: what MS-DOS can make and
// extracting accepts, one name once in any case, and for a name that does
// not fit, a short name of the MS-DOS kind made for it.
#ifndef TAV_CLI_DOS_NAME_H
#define TAV_CLI_DOS_NAME_H

#include <map>
#include <set>
#include <string>

// MS-DOS names are the same in any case: the name by which two are one.
std::string DosKey(std::string text);

// Why a name (UTF-8, as the system spells it) cannot go into the file list
// as it is, or empty when it can; the text for the list, in code page 1252,
// in *text.
std::string RefusedNameReason(const std::string& utf8, std::string* text);

// Whether a name of the list (code page 1252) is a short name of the MS-DOS
// kind: a base of 1 to 8 characters and, after one dot, an extension of 1 to
// 3, with no space.
bool IsShortName(const std::string& text);

// Makes short names, each unlike every name reserved or made before it, in
// any case: BASE~N.EXT, the base the first six characters before the
// name's last dot and the extension the first three after it, uppercase,
// the characters MS-DOS refuses (or code page 1252 lacks) made '_', spaces,
// leading dots and the base's dots left out; past ~9 the base gives up a
// character for each further digit.
class ShortNamer {
public:
    // A name that goes into the list as it is: no short name is made equal to it.
    void Reserve(const std::string& text) { taken_.insert(DosKey(text)); }
    // The short name (code page 1252) of a name (UTF-8), reserved.
    std::string Make(const std::string& utf8);

private:
    std::set<std::string> taken_;
    // The number to try first for each base and extension, past those taken.
    std::map<std::string, unsigned> next_;
};

#endif  // TAV_CLI_DOS_NAME_H
