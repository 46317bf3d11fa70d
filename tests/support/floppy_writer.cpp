/*
 * Builds the image in one zero-filled string: boot sector, two FAT copies, root directory from
 * sector 19 and file data from sector 33, with numbers stored low byte first.
 */
#include "tests/support/floppy_writer.h"

#include <cstdint>

namespace tavtest {

std::string FloppyImage(const char (&name)[12], const std::string& bytes) {
    constexpr uint32_t kSector = 512, kSectors = 2880, kFatSectors = 9, kRootEntries = 224;
    constexpr uint32_t kRootStart = (1 + 2 * kFatSectors) * kSector;
    constexpr uint32_t kDataStart = kRootStart + kRootEntries * 32;
    std::string disk(kSectors * kSector, '\0');
    auto put16 = [&](size_t at, uint32_t v) {
        disk[at] = char(v & 0xFF);
        disk[at + 1] = char(v >> 8 & 0xFF);
    };
    auto put32 = [&](size_t at, uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    disk.replace(0, 11, "\xEB\x3C\x90MSDOS5.0");
    put16(11, kSector);
    disk[13] = 1;  // sectors a cluster
    put16(14, 1);  // reserved sectors: the boot sector
    disk[16] = 2;  // FATs
    put16(17, kRootEntries);
    put16(19, kSectors);
    disk[21] = char(0xF0);
    put16(22, kFatSectors);
    put16(24, 18);  // sectors a track
    put16(26, 2);   // heads
    put16(510, 0xAA55);
    // The FAT: the media entries, then the file's chain, in both copies.
    const uint32_t clusters = uint32_t((bytes.size() + kSector - 1) / kSector);
    // Two 12-bit entries share three bytes, so the neighbour's half of the middle byte must be
    // kept: entry 3 starts at byte 4, in its high nibble.
    auto setFat = [&](uint32_t n, uint32_t v) {
        for (uint32_t copy = 0; copy < 2; ++copy) {
            const size_t at = (1 + copy * kFatSectors) * kSector + n * 3 / 2;
            if (n % 2 == 0) {
                disk[at] = char(v & 0xFF);
                disk[at + 1] = char((disk[at + 1] & 0xF0) | (v >> 8 & 0x0F));
            } else {
                disk[at] = char((disk[at] & 0x0F) | (v << 4 & 0xF0));
                disk[at + 1] = char(v >> 4 & 0xFF);
            }
        }
    };
    setFat(0, 0xFF0);
    setFat(1, 0xFFF);
    // A 1200-byte file takes three clusters: entry 2 holds 3, entry 3 holds 4, and entry 4 holds
    // the end mark 0xFFF.
    for (uint32_t k = 0; k < clusters; ++k) setFat(2 + k, k + 1 == clusters ? 0xFFF : 3 + k);
    disk.replace(kRootStart, 11, name, 11);
    disk[kRootStart + 11] = 0x20;  // archive
    put16(kRootStart + 26, 2);
    put32(kRootStart + 28, uint32_t(bytes.size()));
    // Cluster 2 is the first of the data area, hence the start cluster in the directory entry. The
    // bytes must fit the 2847 sectors here, or the string would grow.
    disk.replace(kDataStart, bytes.size(), bytes);
    return disk;
}

}  // namespace tavtest
