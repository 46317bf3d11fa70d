// Raw images of FAT12 floppy disks (160 KB to 2.88 MB), read in place: the
// boot sector's layout is checked, the files of the root directory are found
// by name, and a file's bytes are mapped to where they stand in the image.
// An image is outside input: every number in it is checked against the
// image's size before it is used, a cluster chain is followed at most once
// round the clusters there are, and nothing past the image is ever read.
#ifndef TAV_CLI_DISK_IMAGE_H
#define TAV_CLI_DISK_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The sizes of floppies there were: a single-sided 5.25" disk to an
// extra-density 3.5" one.
constexpr uint32_t kSmallestFloppyImage = 160 * 1024;
constexpr uint32_t kLargestFloppyImage = 2880 * 1024;
// The boot sector, where the layout of the disk is written.
constexpr uint32_t kBootSectorSize = 512;

// Whether the first bytes of a file of `imageSize` bytes are the boot
// sector of a FAT12 floppy: a jump to the boot code, then a layout that
// FloppyImage accepts. A package's volume never looks like one (it begins
// with its header mark, 1).
bool IsFloppyBootSector(const uint8_t* sector, size_t length, uint64_t imageSize);

// Reads `count` bytes at `offset` of the image; false when they could not be
// read whole.
using ImageReadFn = std::function<bool(uint32_t offset, void* buffer, uint32_t count)>;

// A file of the root directory, as found: its name ("DEMO.PKG"), its size,
// and where its bytes stand in the image.
struct FloppyFile {
    std::string name;
    uint32_t size = 0;
    // Consecutive pieces of the file: each starts at `fileOffset` of the file
    // and lies at `imageOffset` of the image, `length` bytes, in order.
    struct Run {
        uint32_t fileOffset, imageOffset, length;
    };
    std::vector<Run> runs;

    // Where byte `position` (< size) of the file lies in the image, and how
    // many bytes of the file follow it there without a break.
    uint32_t ImageOffset(uint32_t position, uint32_t* following) const;
};

// A name of the directory as the system spells it: its bytes are in the
// code page of the system that wrote the disk.
using ImageNameFn = std::function<std::string(const std::string& name)>;

class FloppyImage {
public:
    // Reads the layout, the first FAT and the root directory of an image of
    // `imageSize` bytes; false with *error saying what is wrong with it.
    // The names are kept, looked up and said as `spell` gives them (as the
    // directory has them when it is null).
    bool Load(uint64_t imageSize, const ImageReadFn& read, std::string* error,
              const ImageNameFn& spell = nullptr);

    // The names of the plain files of the root directory (no directories,
    // volume labels or long-name pieces).
    std::vector<std::string> Names() const;
    // Whether the root directory has a plain file of that name, in any case.
    bool Holds(const std::string& name) const;
    // The file of that name, in any case; false with *error when there is
    // none, or when its cluster chain is damaged (a free, bad or reserved
    // cluster, one past the last, a loop, a chain shorter than the file, or
    // clusters past the end of the image). With `prefix`, only the file's
    // first bytes up to it are found (the file then has that size).
    bool Find(const std::string& name, FloppyFile* file, std::string* error,
              uint32_t prefix = UINT32_MAX) const;

private:
    struct Entry {
        std::string name;
        uint16_t firstCluster;
        uint32_t size;
    };
    uint16_t Next(uint16_t cluster) const;
    // What is wrong with the chain at step k, where `cluster` is no cluster
    // of the disk or one seen before.
    std::string Broken(uint16_t cluster, uint32_t k, uint32_t size) const;
    const Entry* Lookup(const std::string& name) const;

    uint64_t imageSize_ = 0;
    uint32_t clusterBytes_ = 0;
    uint32_t dataStart_ = 0;     // the image offset of cluster 2
    uint16_t lastCluster_ = 0;   // the highest cluster number of the disk
    std::vector<uint8_t> fat_;
    std::vector<Entry> root_;
};

#endif  // TAV_CLI_DISK_IMAGE_H
