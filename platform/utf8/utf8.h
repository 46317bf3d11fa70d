// Well-formed UTF-8, as Unicode defines it: the shortest form of a code
// point up to U+10FFFF that is no surrogate. A package's names read as UTF-8
// and the paths of the file system are bytes that need not be, and glibc's
// conversion from UTF-8 takes the old forms beyond U+10FFFF (up to six
// bytes) as characters; what is shown, written or given as JSON must be
// Unicode.
#ifndef TAV_PLATFORM_UTF8_H
#define TAV_PLATFORM_UTF8_H

#include <cstddef>
#include <string>

// The piece of the text that begins at text[at] (at < its size), and its
// length: a well-formed sequence (*wellFormed true; one byte for ASCII), or
// an ill-formed one, the byte there with the continuation bytes after it
// (one character as its writer meant it, for one replacement).
size_t Utf8PieceAt(const std::string& text, size_t at, bool* wellFormed);

// Whether a well-formed piece of `length` bytes at text[at] is a control
// character: C0, DEL or C1 (U+0080 to U+009F, which a terminal may take
// for the start of a command: U+009B is the 8-bit CSI).
bool Utf8IsControl(const std::string& text, size_t at, size_t length);

// The text with each ill-formed piece replaced.
std::string WellFormedUtf8(const std::string& text, const std::string& replacement);

#endif  // TAV_PLATFORM_UTF8_H
