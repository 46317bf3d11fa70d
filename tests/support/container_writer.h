// ImageDisk (.IMD) and Teledisk (.TD0) files made from raw floppy images
// for tests and benchmarks, written here as imaging programs write them,
// apart from the floppy library's decoders (whose adaptive code model alone
// the Teledisk compressor shares, as both ends of one code must).
#ifndef TAV_TESTS_SUPPORT_CONTAINER_WRITER_H
#define TAV_TESTS_SUPPORT_CONTAINER_WRITER_H

#include <cstdint>
#include <map>
#include <string>

namespace tavtest {

struct DiskGeometry {
    unsigned cylinders, heads, sectors;
    uint32_t sectorSize = 512;
};
constexpr DiskGeometry k720K{80, 2, 9};
constexpr DiskGeometry k1440K{80, 2, 18};

// What a sector was read as, other than whole.
enum class SectorMark {
    kUnavailable,       // never read (IMD record 00; Teledisk: no data field)
    kDeleted,           // a deleted-data address mark, the data whole
    kDataError,         // read with a data error
    kDeletedDataError,  // both
    kSkipped,           // Teledisk: skipped as free by DOS (IMD: unavailable)
};

struct ContainerOptions {
    // The order of the sectors on a track: each next one `interleave`
    // places on from the one before (1: in order).
    unsigned interleave = 1;
    // Sectors of the raw image (counted from 0) read otherwise than whole.
    std::map<uint32_t, SectorMark> marks;
    // ImageDisk: write the cylinder and head maps too.
    bool idMaps = false;
    // Teledisk: the advanced compression ("td"); a comment block; on each
    // track a copy of its first sector and a sector without an ID field,
    // as Teledisk records them (neither is the disk's), and each sector of
    // one pattern in two entries.
    bool advanced = false;
    std::string comment;
    bool extraSectors = false;
    // Teledisk: a header whose CRC is wrong.
    bool badHeaderCrc = false;
};

// The raw image `raw` of `geometry` as an ImageDisk file: each sector
// whose bytes are all one byte as a compressed record, the others whole.
std::string ImageDiskFile(const std::string& raw, const DiskGeometry& geometry,
                          const ContainerOptions& options = {});
// The same as a Teledisk file: each sector of one two-byte pattern in that
// encoding, one that runs shorten in runs, the others raw.
std::string TelediskFile(const std::string& raw, const DiskGeometry& geometry,
                         const ContainerOptions& options = {});
// Teledisk's advanced compression of `data`: matches found by a hash of
// three bytes, coded with the adaptive code.
std::string CompressAdvanced(const std::string& data);

}  // namespace tavtest

#endif  // TAV_TESTS_SUPPORT_CONTAINER_WRITER_H
