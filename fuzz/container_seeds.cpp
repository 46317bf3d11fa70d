// Makes the first corpus of imd_fuzz or td0_fuzz: a 1.44M FAT12 disk with
// a file on it, written by the tests' writer with every record type and
// sector encoding, interleaved maps, ID maps, a comment, copied and ID-less
// sectors, and both Teledisk compressions, so that mutations start on every
// record and track boundary.
//   container_seeds imd|td0 DIRECTORY
#include "tests/support/container_writer.h"
#include "tests/support/floppy_writer.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: container_seeds imd|td0 DIRECTORY\n");
        return 2;
    }
    const bool imd = std::strcmp(argv[1], "imd") == 0;
    std::string file;
    for (uint32_t x = 1; file.size() < 3000;) file += char((x = x * 1103515245u + 12345u) >> 23);
    const std::string raw = tavtest::FloppyImage("DEMO    PKG", file);
    std::vector<tavtest::ContainerOptions> variants(4);
    variants[1].interleave = 3;
    variants[1].idMaps = true;
    variants[1].comment = "seed";
    variants[1].extraSectors = true;
    // The boot sector, a FAT's, the directory's, a file's and free ones.
    const tavtest::SectorMark marks[] = {
        tavtest::SectorMark::kDeleted, tavtest::SectorMark::kDataError,
        tavtest::SectorMark::kUnavailable, tavtest::SectorMark::kDeletedDataError,
        tavtest::SectorMark::kSkipped};
    const uint32_t marked[] = {0, 2, 19, 34, 2000};
    for (size_t k = 0; k < 5; ++k) variants[2].marks[marked[k]] = marks[k];
    variants[2].advanced = true;
    variants[3].advanced = true;
    variants[3].interleave = 2;
    for (size_t v = 0; v < variants.size(); ++v) {
        const std::string bytes = imd ? tavtest::ImageDiskFile(raw, tavtest::k1440K, variants[v])
                                      : tavtest::TelediskFile(raw, tavtest::k1440K, variants[v]);
        std::ofstream(std::string(argv[2]) + "/seed-" + std::to_string(v), std::ios::binary)
            << bytes;
    }
    return 0;
}
