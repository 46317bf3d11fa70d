// Finding the volumes of packages inside any file: a raw blob, a whole-disk
// dump, a floppy image (by its FAT12 file system, then in its raw sectors
// too). A volume is known by its header's eighteen fixed bytes (header
// mark, signatures, the reserved bytes), then its records are walked as far
// as they keep the grammar, to learn where it ends. The file is outside
// input of any size: it is read in blocks of a fixed size, and nothing is
// allocated by a length that it holds.
#ifndef TAV_CLI_COMMANDS_VOLUME_SCAN_H
#define TAV_CLI_COMMANDS_VOLUME_SCAN_H

#include "floppy/floppy.h"
#include "package/package.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The file being scanned: its size, and its bytes at an offset.
class ScanSource {
public:
    virtual ~ScanSource() = default;
    virtual uint64_t Size() const = 0;
    // Up to `count` bytes at `offset`: the number read, short only at the
    // file's end; -1 when reading failed.
    virtual int64_t ReadAt(uint64_t offset, void* buffer, uint32_t count) = 0;
};

struct FoundVolume {
    uint64_t offset = 0;  // where its header stands in the file
    PkgVolumeHeader header{};
    std::string name;  // its name in the file system that holds it, or ""
    // In a file system: where its bytes lie in the file, in order.
    std::vector<FloppyFile::Run> runs;
    // The bytes from `offset` that hold it, as far as its records go (or,
    // in a file system, its file's size).
    uint64_t length = 0;
    // Where it ends, when that can be known: after its last entry's end
    // record, or the end of its file in a file system.
    bool endKnown = false;
    uint64_t end = 0;
};

// What the scan says besides the volumes: a volume cut short, a header cut
// off by the file's end, volumes that overlap; at the offset it is about.
using ScanNote = std::function<void(uint64_t offset, const std::string& text)>;

// Every volume in the file, in the order of their offsets (those in a file
// system first); false when the file could not be read to its end (what was
// found before stays in *found). `spell` gives the file system's names as
// the system spells them.
bool ScanForVolumes(ScanSource& source, std::vector<FoundVolume>* found, const ScanNote& note,
                    const ImageNameFn& spell = nullptr);

#endif  // TAV_CLI_COMMANDS_VOLUME_SCAN_H
