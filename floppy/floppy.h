// Floppy disk images for the package library: raw images of FAT12 floppies
// (160 KB to 2.88 MB) read in place, and the volume file of a package read
// from one through a library host, so that both programs take a disk's
// image for the disk.
//
// The image reader: the boot sector's layout is checked, the files of the
// root directory are found by name, and a file's bytes are mapped to where
// they stand in the image. An image is outside input: every number in it is
// checked against the image's size before it is used, a cluster chain is
// followed at most once round the clusters there are, and nothing past the
// image is ever read.
//
// The library keeps the reader apart from the package format (package.h): it
// is a file system, not the format, and a program or a fuzz target may read
// images without packages. It reaches the system only through a PkgHost.
#ifndef TAV_FLOPPY_FLOPPY_H
#define TAV_FLOPPY_FLOPPY_H

#include "package/package.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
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
    uint32_t dataStart_ = 0;    // the image offset of cluster 2
    uint16_t lastCluster_ = 0;  // the highest cluster number of the disk
    std::vector<uint8_t> fat_;
    std::vector<Entry> root_;
};

// ---------------------------------------------------------------------------
// Containers of floppy images. Besides raw images, ImageDisk (.IMD) and
// Teledisk (.TD0) files keep a disk as its tracks were read: each is decoded
// into the raw image that the FAT reader reads, the sectors in the order of
// cylinder, head and sector number. A sector that was never read, or read
// with a data error, stays unreadable: a file that needs it is damaged, never
// read as zeros. A container is outside input like the image: every count in
// it is checked against a floppy's, and nothing is allocated by a length it
// gives beyond what a floppy holds.

enum class ImageContainer { kRaw, kImageDisk, kTeledisk };

// The most that a floppy's tracks hold: cylinders (with a few past the 80 of
// the disks there were), heads, sectors a track, and the largest sector size
// code (8192 bytes).
constexpr unsigned kFloppyCylinders = 100;
constexpr unsigned kFloppyHeads = 2;
constexpr unsigned kFloppyTrackSectors = 64;
constexpr unsigned kLargestSectorSizeCode = 6;
// The largest container file read: a disk's bytes and its records.
constexpr uint32_t kLargestContainer = kLargestFloppyImage + 1024 * 1024;

// The container a file is in, by its first bytes ("IMD ", or "TD" or "td"
// and a first volume's sequence number), else by its name's ending (.imd,
// .td0) unless it begins as a boot sector does; raw otherwise.
ImageContainer ContainerOf(const uint8_t* first, size_t length, const std::string& name);
// "ImageDisk", "Teledisk", as said in messages.
const char* ContainerName(ImageContainer container);

// The raw image a container holds, and which of its sectors can be read.
class SectorImage {
public:
    uint32_t size() const { return uint32_t(bytes_.size()); }
    uint32_t sectorSize() const { return sectorSize_; }
    // How many of the `count` bytes at `offset` can be read in one piece:
    // up to the first unreadable sector or the image's end.
    uint32_t Readable(uint32_t offset, uint32_t count) const;
    // False when not every byte of them can be read.
    bool Read(uint32_t offset, void* buffer, uint32_t count) const;
    bool SectorReadable(uint32_t sector) const { return !unreadable_[sector]; }
    uint32_t UnreadableSectors() const;

    // For the decoders: an image of `sectors` sectors of `sectorSize`
    // bytes, every one unreadable until it is put.
    void Reset(uint32_t sectorSize, uint32_t sectors);
    void Put(uint32_t sector, const uint8_t* data);
    uint8_t* SectorBytes(uint32_t sector) { return bytes_.data() + size_t(sector) * sectorSize_; }
    void MarkReadable(uint32_t sector) { unreadable_[sector] = 0; }

private:
    std::vector<uint8_t> bytes_;
    std::vector<uint8_t> unreadable_;  // one flag a sector
    uint32_t sectorSize_ = 0;
};

// What decoding takes besides the bytes.
struct DecodeOptions {
    // A checksum that fails is an error, or with salvage a note and the
    // image read all the same.
    bool salvage = false;
    // Where the notes go (null: nowhere).
    std::function<void(const std::string&)> note;
};

// Decodes a container's `size` bytes into *image; false with *error saying
// what is wrong (the image is not named in it).
bool DecodeContainer(ImageContainer container, const uint8_t* data, size_t size,
                     const DecodeOptions& options, SectorImage* image, std::string* error);

// ---------------------------------------------------------------------------
// Volume files inside images. An operand IMAGE:NAME is the file NAME in the
// image's root directory; IMAGE alone the file named like the package, or
// where there is none (as for the first volume) the one package file there.

// What an image volume takes from the program: the system's words for the
// last failure of the host's (null: none are said), and the names of the
// disk as the system spells them (null: as the directory has them).
struct ImageTexts {
    std::function<std::string()> systemError;
    ImageNameFn spell;
    // How an ImageDisk or Teledisk file is decoded: with salvage, one whose
    // checksums fail is read all the same, said through the note (the image
    // named before it).
    DecodeOptions decoding = {};
};

// The image and the name in it that a volume operand means, by what `host`
// finds there; false for a plain file (or for a path where nothing is). A
// file that exists is an image when its boot sector is a FAT12 floppy's, or
// it does not begin as a package's volume and its first bytes are an
// ImageDisk or Teledisk file's, or its name ends in .img, .ima, .vfd, .imd
// or .td0; otherwise a colon before a plain name splits IMAGE:NAME when IMAGE
// is a file that exists (so that a drive letter stays a path's). `name` is
// empty when none is given.
bool SplitImageOperand(PkgHost* host, const std::string& operand, std::string* image,
                       std::string* name);

// One volume file in an image, open for reading through a host.
class ImageVolume {
public:
    // Opens the image (raw, or an ImageDisk or Teledisk file, decoded
    // whole) and finds a file in its root directory: `named`
    // when it is given (IMAGE:NAME), else the one named `packageName`, else
    // the one package file there. False with *error saying why, the image
    // named in it; nothing stays open then.
    bool Open(PkgHost* host, const std::string& image, const std::string& named,
              const std::string& packageName, std::string* error, const ImageTexts& texts = {});
    void Close();
    PkgFile handle() const { return handle_; }
    const std::string& name() const { return file_.name; }

    // As a file's: bytes or -1; the new position or -1.
    int32_t Read(void* buffer, uint32_t count);
    int64_t Seek(int64_t offset, int origin);

private:
    bool ReadImage(uint32_t offset, void* buffer, uint32_t count);
    // Reads the whole container file and decodes it into sectors_.
    bool Decode(ImageContainer container, uint64_t size, const DecodeOptions& options,
                std::string* error);
    // The file of the root directory that begins with a package's volume
    // header, or the one named *.PKG when none does.
    // `packageName` is the name looked for first, for the message.
    bool FindPackage(const FloppyImage& image, const std::string& packageName, std::string* found,
                     std::string* error);

    PkgHost* host_ = nullptr;
    PkgFile handle_ = PKG_NO_FILE;
    FloppyFile file_;
    int64_t position_ = 0;  // in the file
    int64_t imageAt_ = -1;  // where the image handle stands, -1 when unknown
    // A container's raw image, shared by the copies of the volume; null for
    // a raw image, read through the handle.
    std::shared_ptr<const SectorImage> sectors_;
};

// A host that reads floppy images as the disks they are: opening an image
// for reading (IMAGE, or IMAGE:NAME) opens its package file in place, so a
// package whose volumes are images is read as one of volume files, the next
// disks found beside the first by their headers. Everything else is the
// inner host's, which outlives it.
class ImageReadingHost : public PkgForwardingHost {
public:
    explicit ImageReadingHost(PkgHost* inner, ImageTexts texts = {})
        : PkgForwardingHost(inner), texts_(std::move(texts)) {}
    ~ImageReadingHost() override;

    PkgFile Open(const char* path, unsigned mode) override;
    int Close(PkgFile file) override;
    int32_t Read(PkgFile file, void* buffer, uint32_t count) override;
    int64_t Seek(PkgFile file, int64_t offset, int origin) override;
    // The drive of IMAGE:NAME is the image's.
    bool Exists(const char* path) override;
    bool IsRemovable(const char* path) override;
    uint32_t FreeSpace(const char* path) override;
    // IMAGE:NAME is the full path of the image with the name after it.
    bool FullPath(const char* given, std::string* full) override;

private:
    // The file a path is on: the image of IMAGE:NAME, else the path.
    std::string Place(const char* path);

    ImageTexts texts_;
    std::map<PkgFile, ImageVolume> images_;  // the open volume files that are in images
};

#endif  // TAV_FLOPPY_FLOPPY_H
