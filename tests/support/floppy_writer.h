// Floppy images for tests: a disk as a disk imaging program saves it, made
// without the program's own image reader (and without mtools, which a test
// under Wine cannot run).
#ifndef TAV_TESTS_SUPPORT_FLOPPY_WRITER_H
#define TAV_TESTS_SUPPORT_FLOPPY_WRITER_H

#include <string>

namespace tavtest {

// A formatted 1.44 MB FAT12 floppy image holding one file, `name` as the
// directory spells it ("SAMPLE  PKG"), its clusters one after another, as
// after the file was copied to a fresh disk.
std::string FloppyImage(const char (&name)[12], const std::string& bytes);

}  // namespace tavtest

#endif  // TAV_TESTS_SUPPORT_FLOPPY_WRITER_H
