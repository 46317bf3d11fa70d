#include "floppy/floppy.h"

#include <algorithm>
#include <cctype>

namespace {

// The fields of the boot sector's BIOS parameter block, named once.
constexpr size_t kBpbJump = 0;                // 3 bytes: EB xx 90 or E9 xx xx
constexpr size_t kBpbBytesPerSector = 11;     // 16 bits
constexpr size_t kBpbSectorsPerCluster = 13;  // 8 bits
constexpr size_t kBpbReservedSectors = 14;    // 16 bits: the boot sector and any after it
constexpr size_t kBpbFatCount = 16;           // 8 bits
constexpr size_t kBpbRootEntries = 17;        // 16 bits
constexpr size_t kBpbTotalSectors16 = 19;     // 16 bits; 0: the 32-bit field holds it
constexpr size_t kBpbMedia = 21;              // 8 bits
constexpr size_t kBpbSectorsPerFat = 22;      // 16 bits
constexpr size_t kBpbTotalSectors32 = 32;     // 32 bits
constexpr size_t kBpbEnd = 36;

// The fields of a directory entry.
constexpr uint32_t kEntrySize = 32;
constexpr size_t kEntryName = 0;  // 8 bytes, then 3 of the extension, blank-padded
constexpr size_t kEntryAttribute = 11;
constexpr size_t kEntryFirstCluster = 26;  // 16 bits
constexpr size_t kEntrySize32 = 28;        // 32 bits
constexpr uint8_t kNameEnd = 0x00;         // first byte: no entry follows
constexpr uint8_t kNameDeleted = 0xE5;     // first byte: a deleted entry
constexpr uint8_t kNameE5 = 0x05;          // first byte: a name that begins with byte E5
constexpr uint8_t kAttributeLabel = 0x08;  // also set in every long-name piece
constexpr uint8_t kAttributeDirectory = 0x10;

// FAT12: fewer clusters than this, and the values of a FAT entry.
constexpr uint32_t kFat12Clusters = 4085;
constexpr uint16_t kFirstDataCluster = 2;
constexpr uint16_t kFreeCluster = 0x000;
constexpr uint16_t kFirstReserved = 0xFF0;  // FF0-FF6 reserved, FF7 bad, FF8-FFF end of chain
constexpr uint16_t kBadCluster = 0xFF7;
constexpr uint16_t kFirstEnd = 0xFF8;

uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool PowerOfTwo(uint32_t n) { return n != 0 && (n & (n - 1)) == 0; }

// The layout the boot sector gives, checked against the image.
struct Layout {
    uint32_t bytesPerSector, sectorsPerCluster, fatStart, fatBytes, rootStart, rootEntries,
        dataStart, clusters;
};

bool ReadLayout(const uint8_t* s, uint64_t imageSize, Layout* l, std::string* error) {
    auto fail = [&](const std::string& why) {
        *error = why;
        return false;
    };
    if (imageSize < kSmallestFloppyImage || imageSize > kLargestFloppyImage)
        return fail(std::to_string(imageSize) + " bytes: a floppy image holds 160 KB to 2.88 MB");
    l->bytesPerSector = Get16(s + kBpbBytesPerSector);
    l->sectorsPerCluster = s[kBpbSectorsPerCluster];
    const uint32_t reserved = Get16(s + kBpbReservedSectors);
    const uint32_t fats = s[kBpbFatCount];
    l->rootEntries = Get16(s + kBpbRootEntries);
    const uint32_t sectorsPerFat = Get16(s + kBpbSectorsPerFat);
    uint32_t total = Get16(s + kBpbTotalSectors16);
    if (total == 0) total = Get32(s + kBpbTotalSectors32);
    const uint8_t media = s[kBpbMedia];
    if (!PowerOfTwo(l->bytesPerSector) || l->bytesPerSector < 128 || l->bytesPerSector > 4096)
        return fail("the boot sector gives " + std::to_string(l->bytesPerSector) +
                    " bytes a sector");
    if (!PowerOfTwo(l->sectorsPerCluster))
        return fail("the boot sector gives " + std::to_string(l->sectorsPerCluster) +
                    " sectors a cluster");
    if (reserved == 0) return fail("the boot sector reserves no sector for itself");
    if (fats == 0 || fats > 4)
        return fail("the boot sector gives " + std::to_string(fats) + " FATs");
    if (sectorsPerFat == 0) return fail("the boot sector gives the FAT no sectors");
    if (l->rootEntries == 0) return fail("the boot sector gives the root directory no entries");
    if (media != 0xF0 && media < 0xF8) return fail("the boot sector's media byte is no floppy's");
    // Every product below stays within 64 bits: each factor is 16 bits or less.
    const uint64_t sector = l->bytesPerSector;
    const uint64_t diskBytes = uint64_t(total) * sector;
    if (diskBytes > kLargestFloppyImage || diskBytes < kBootSectorSize)
        return fail("the boot sector gives the disk " + std::to_string(total) + " sectors");
    const uint64_t rootBytes = uint64_t(l->rootEntries) * kEntrySize;
    const uint64_t rootSectors = (rootBytes + sector - 1) / sector;
    const uint64_t dataSector = reserved + uint64_t(fats) * sectorsPerFat + rootSectors;
    if (dataSector >= total || dataSector * sector > imageSize)
        return fail("the boot sector's FATs and root directory do not fit on the disk");
    l->fatStart = uint32_t(reserved * sector);
    l->fatBytes = uint32_t(sectorsPerFat * sector);
    l->rootStart = uint32_t((reserved + uint64_t(fats) * sectorsPerFat) * sector);
    l->dataStart = uint32_t(dataSector * sector);
    l->clusters = uint32_t((total - dataSector) / l->sectorsPerCluster);
    if (l->clusters == 0) return fail("the boot sector leaves no cluster for files");
    if (l->clusters >= kFat12Clusters)
        return fail(std::to_string(l->clusters) + " clusters: more than FAT12 counts");
    // 12 bits an entry, for the two reserved entries and every cluster.
    if ((uint64_t(l->clusters) + kFirstDataCluster) * 3 > uint64_t(l->fatBytes) * 2)
        return fail("the FAT is too small for the disk's clusters");
    return true;
}

std::string Upper(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// "NAME    EXT" as "NAME.EXT".
std::string EntryName(const uint8_t* e) {
    std::string base(reinterpret_cast<const char*>(e + kEntryName), 8);
    std::string extension(reinterpret_cast<const char*>(e + kEntryName + 8), 3);
    if (static_cast<uint8_t>(base[0]) == kNameE5) base[0] = char(kNameDeleted);
    base.erase(base.find_last_not_of(' ') + 1);
    extension.erase(extension.find_last_not_of(' ') + 1);
    return extension.empty() ? base : base + "." + extension;
}

}  // namespace

bool IsFloppyBootSector(const uint8_t* sector, size_t length, uint64_t imageSize) {
    if (length < kBpbEnd) return false;
    const bool jump =
        (sector[kBpbJump] == 0xEB && sector[kBpbJump + 2] == 0x90) || sector[kBpbJump] == 0xE9;
    Layout layout;
    std::string error;
    return jump && ReadLayout(sector, imageSize, &layout, &error);
}

uint32_t FloppyFile::ImageOffset(uint32_t position, uint32_t* following) const {
    // The last run that starts at or before the position.
    auto run = std::upper_bound(runs.begin(), runs.end(), position,
                                [](uint32_t at, const Run& r) { return at < r.fileOffset; });
    --run;
    const uint32_t into = position - run->fileOffset;
    *following = run->length - into;
    return run->imageOffset + into;
}

bool FloppyImage::Load(uint64_t imageSize, const ImageReadFn& read, std::string* error,
                       const ImageNameFn& spell) {
    uint8_t boot[kBootSectorSize];
    if (imageSize < sizeof boot || !read(0, boot, sizeof boot)) {
        *error = "its boot sector cannot be read";
        return false;
    }
    Layout l;
    if (!ReadLayout(boot, imageSize, &l, error)) return false;
    imageSize_ = imageSize;
    clusterBytes_ = l.bytesPerSector * l.sectorsPerCluster;
    dataStart_ = l.dataStart;
    lastCluster_ = uint16_t(l.clusters + kFirstDataCluster - 1);
    // The layout lies within the image: both reads are bounded by its size.
    fat_.resize(l.fatBytes);
    std::vector<uint8_t> root(size_t(l.rootEntries) * kEntrySize);
    if (!read(l.fatStart, fat_.data(), l.fatBytes) ||
        !read(l.rootStart, root.data(), uint32_t(root.size()))) {
        *error = "its FAT or root directory cannot be read";
        return false;
    }
    root_.clear();
    for (size_t at = 0; at + kEntrySize <= root.size(); at += kEntrySize) {
        const uint8_t* e = root.data() + at;
        if (e[kEntryName] == kNameEnd) break;
        if (e[kEntryName] == kNameDeleted) continue;
        if (e[kEntryAttribute] & (kAttributeLabel | kAttributeDirectory)) continue;
        const std::string name = EntryName(e);
        root_.push_back(
            {spell ? spell(name) : name, Get16(e + kEntryFirstCluster), Get32(e + kEntrySize32)});
    }
    return true;
}

std::vector<std::string> FloppyImage::Names() const {
    std::vector<std::string> names;
    for (const Entry& e : root_) names.push_back(e.name);
    return names;
}

uint16_t FloppyImage::Next(uint16_t cluster) const {
    // Two entries in three bytes; the FAT holds every cluster's (Load checked).
    const size_t at = cluster + cluster / 2u;
    const uint16_t pair = Get16(&fat_[at]);
    return cluster & 1 ? uint16_t(pair >> 4) : uint16_t(pair & 0xFFF);
}

const FloppyImage::Entry* FloppyImage::Lookup(const std::string& name) const {
    const std::string wanted = Upper(name);
    for (const Entry& e : root_)
        if (Upper(e.name) == wanted) return &e;
    return nullptr;
}

bool FloppyImage::Holds(const std::string& name) const { return Lookup(name) != nullptr; }

std::string FloppyImage::Broken(uint16_t cluster, uint32_t k, uint32_t size) const {
    const std::string where = "cluster " + std::to_string(cluster);
    if (k == 0 && cluster < kFirstDataCluster) return "starts at " + where;
    if (cluster >= kFirstEnd)
        return k == 0 ? "starts at the end of a chain"
                      : "ends after " + std::to_string(k) + (k == 1 ? " cluster" : " clusters") +
                            ", short of its " + std::to_string(size) + " bytes";
    if (cluster == kFreeCluster) return "reaches a free cluster";
    if (cluster == kBadCluster) return "reaches a cluster marked bad";
    if (cluster >= kFirstReserved) return "reaches a reserved value, " + where;
    if (cluster < kFirstDataCluster || cluster > lastCluster_)
        return "reaches " + where + ", past the last (" + std::to_string(lastCluster_) + ")";
    return "comes back to " + where + " (a loop)";
}

bool FloppyImage::Find(const std::string& name, FloppyFile* file, std::string* error,
                       uint32_t prefix) const {
    const Entry* entry = Lookup(name);
    if (entry == nullptr) {
        *error = "its root directory holds no file " + name;
        return false;
    }
    file->name = entry->name;
    file->size = entry->size;
    file->runs.clear();
    if (entry->size > uint64_t(lastCluster_ - 1) * clusterBytes_) {
        *error = entry->name + " gives its size as " + std::to_string(entry->size) +
                 " bytes, more than the disk holds";
        return false;
    }
    // Only the clusters that hold the file's bytes (or the prefix wanted)
    // are followed: each is visited once, so a loop ends at the first
    // cluster seen twice, after at most as many steps as there are clusters.
    const uint32_t wanted = std::min(prefix, entry->size);
    const uint32_t needed = uint32_t((uint64_t(wanted) + clusterBytes_ - 1) / clusterBytes_);
    std::vector<uint8_t> seen(size_t(lastCluster_) + 1, 0);
    uint16_t cluster = entry->firstCluster;
    for (uint32_t k = 0; k < needed; ++k, cluster = Next(cluster)) {
        // One comparison keeps out every value that is no cluster of the
        // disk: below 2, past the last, and the marks from FF0 up (the last
        // cluster of FAT12 is below them).
        if (uint16_t(cluster - kFirstDataCluster) > lastCluster_ - kFirstDataCluster ||
            seen[cluster]) {
            *error = "the FAT chain of " + entry->name + " " + Broken(cluster, k, entry->size);
            return false;
        }
        seen[cluster] = 1;
        const uint32_t offset = dataStart_ + uint32_t(cluster - kFirstDataCluster) * clusterBytes_;
        const uint32_t length = std::min(clusterBytes_, entry->size - k * clusterBytes_);
        if (uint64_t(offset) + length > imageSize_) {
            *error = "the FAT chain of " + entry->name + " reaches cluster " +
                     std::to_string(cluster) + ", past the end of the image";
            return false;
        }
        // A cluster right after the one before continues its run.
        if (!file->runs.empty() &&
            file->runs.back().imageOffset + file->runs.back().length == offset)
            file->runs.back().length += length;
        else
            file->runs.push_back({k * clusterBytes_, offset, length});
    }
    if (wanted < entry->size) file->size = wanted;
    return true;
}
