// The raw image a container holds, gathered from its tracks; which
// container a file is.
#include "floppy/containers.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Only the name's characters are lowered, so an ending with a capital letter would never match:
// callers pass it in lower case.
bool EndsWith(const std::string& name, const char* ending) {
    const size_t n = std::strlen(ending);
    // Without this the index below, name.size() - n + i, would wrap for a name shorter than the
    // ending.
    if (name.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(name[name.size() - n + i])) != ending[i])
            return false;
    return true;
}

}  // namespace

// The content decides before the name does. Each comparison is guarded by the length, so a short
// or empty file falls through to its name and then to raw.
ImageContainer ContainerOf(const uint8_t* first, size_t length, const std::string& name) {
    if (length >= 4 && std::memcmp(first, "IMD ", 4) == 0) return ImageContainer::kImageDisk;
    // The signature and the first volume of a set (no other is read).
    if (length >= 12 && (std::memcmp(first, "TD", 2) == 0 || std::memcmp(first, "td", 2) == 0) &&
        first[2] == 0)
        return ImageContainer::kTeledisk;
    // A raw image named as a container is still raw: it begins with a boot
    // sector's jump.
    const bool jump = length >= 3 && ((first[0] == 0xEB && first[2] == 0x90) || first[0] == 0xE9);
    if (!jump && EndsWith(name, ".imd")) return ImageContainer::kImageDisk;
    // A name alone is enough here: a .td0 file whose third byte is 1 fails the signature test
    // above but still goes to DecodeTeledisk, which refuses it with an error instead of it being
    // taken as raw.
    if (!jump && EndsWith(name, ".td0")) return ImageContainer::kTeledisk;
    return ImageContainer::kRaw;
}

const char* ContainerName(ImageContainer container) {
    switch (container) {
    case ImageContainer::kImageDisk: return "ImageDisk";
    case ImageContainer::kTeledisk: return "Teledisk";
    case ImageContainer::kRaw: break;
    }
    return "raw";
}

// Succeeds only for the two containers; a raw image has nothing to decode and ends in the error
// below, so the caller has to handle kRaw itself.
bool DecodeContainer(ImageContainer container, const uint8_t* data, size_t size,
                     const DecodeOptions& options, SectorImage* image, std::string* error) {
    if (size > kLargestContainer) {
        *error = std::to_string(size) + " bytes: more than an image of a floppy";
        return false;
    }
    switch (container) {
    case ImageContainer::kImageDisk: return DecodeImageDisk(data, size, image, error);
    case ImageContainer::kTeledisk: return DecodeTeledisk(data, size, options, image, error);
    case ImageContainer::kRaw: break;
    }
    *error = "no container";
    return false;
}

// ---------------------------------------------------------------------------

void SectorImage::Reset(uint32_t sectorSize, uint32_t sectors) {
    sectorSize_ = sectorSize;
    bytes_.assign(size_t(sectorSize) * sectors, 0);
    // Each sector starts as zeros and marked unreadable, so one that is never put stays told apart
    // from one that really holds zeros.
    unreadable_.assign(sectors, 1);
}

// Neither argument is checked: the sector must lie within the count given to Reset, and the data
// must hold a whole sector.
void SectorImage::Put(uint32_t sector, const uint8_t* data) {
    std::memcpy(SectorBytes(sector), data, sectorSize_);
    unreadable_[sector] = 0;
}

// Counts the bytes from the offset up to the first unreadable sector, the end of the image or the
// count asked for. With 512-byte sectors, offset 700, count 1000 and sector 2 unreadable, it steps
// from 700 to 1024, stops there and gives 324.
uint32_t SectorImage::Readable(uint32_t offset, uint32_t count) const {
    if (offset >= size()) return 0;
    // Clamping the count first keeps offset + count from overflowing.
    const uint32_t end = offset + std::min(count, size() - offset);
    uint32_t at = offset;
    while (at < end && !unreadable_[at / sectorSize_]) at = (at / sectorSize_ + 1) * sectorSize_;
    // The last step lands on a sector boundary, which may be past the end asked for.
    return std::min(at, end) - offset;
}

// All or nothing: when any byte of the range is unreadable, the buffer is left untouched.
bool SectorImage::Read(uint32_t offset, void* buffer, uint32_t count) const {
    if (Readable(offset, count) != count) return false;
    std::memcpy(buffer, bytes_.data() + offset, count);
    return true;
}

uint32_t SectorImage::UnreadableSectors() const {
    return uint32_t(std::count(unreadable_.begin(), unreadable_.end(), 1));
}

// ---------------------------------------------------------------------------

std::string TrackGatherer::Track() const {
    return "track " + std::to_string(cylinder_) + "." + std::to_string(head_);
}

bool TrackGatherer::BeginTrack(unsigned cylinder, unsigned head, unsigned sectors,
                               std::string* error) {
    // Set before the checks, since Track() builds the error messages from them.
    cylinder_ = cylinder;
    head_ = head;
    if (cylinder >= kFloppyCylinders || head >= kFloppyHeads) {
        *error = Track() + ": past a floppy's " + std::to_string(kFloppyCylinders) +
                 " cylinders and " + std::to_string(kFloppyHeads) + " heads";
        return false;
    }
    if (sectors > kFloppyTrackSectors) {
        *error = Track() + " gives " + std::to_string(sectors) + " sectors, more than a floppy's " +
                 std::to_string(kFloppyTrackSectors);
        return false;
    }
    // The index relies on the cylinder and head checks above.
    uint8_t& seen = tracksSeen_[cylinder * kFloppyHeads + head];
    if (seen) {
        *error = Track() + " comes twice";
        return false;
    }
    seen = 1;
    // Sector numbers need to be unique only within a track, so the marks start afresh here.
    std::memset(numbersSeen_, 0, sizeof numbersSeen_);
    left_ = sectors;
    return true;
}

// Uses up one of the track's sectors without recording it. Add goes through here too, so placed
// and skipped sectors share one budget.
bool TrackGatherer::Skip(std::string* error) {
    if (left_ == 0) {
        *error = Track() + ": more sectors than it gives";
        return false;
    }
    --left_;
    return true;
}

bool TrackGatherer::Add(unsigned number, uint32_t size, std::string* error) {
    if (!Skip(error)) return false;
    if (numbersSeen_[number & 0xFF]) {
        *error = Track() + ": its sector map gives sector " + std::to_string(number) + " twice";
        return false;
    }
    numbersSeen_[number & 0xFF] = 1;
    // The first sector added sets the size for the whole image, not just its track.
    if (sectorSize_ == 0) sectorSize_ = size;
    if (size != sectorSize_) {
        *error = Track() + ": sector " + std::to_string(number) + " has " + std::to_string(size) +
                 " bytes, the ones before " + std::to_string(sectorSize_) +
                 " (no FAT floppy's layout)";
        return false;
    }
    // Every sector is counted against a floppy's bytes, so that what is
    // held and laid out stays within them whatever the counts say.
    if (bytes_ + size > kLargestFloppyImage) {
        *error = Track() + ": more sectors than a floppy holds";
        return false;
    }
    bytes_ += size;
    return true;
}

// Only notes where the bytes are; Finish copies them. A pointer in `there` must therefore stay
// valid until then. Held bytes are noted by offset, as held_ may move when it grows.
void TrackGatherer::Place(unsigned number, Sector::Bytes bytes, const uint8_t* there,
                          uint8_t fill) {
    sectors_.push_back({uint8_t(cylinder_), uint8_t(head_), uint8_t(number), bytes, fill, there,
                        uint32_t(held_.size())});
}

bool TrackGatherer::AddSector(unsigned number, uint32_t size, const uint8_t* data,
                              std::string* error) {
    if (!Add(number, size, error)) return false;
    // A sector without data is still recorded, so it widens the layout but stays unreadable.
    Place(number, data != nullptr ? Sector::Bytes::kThere : Sector::Bytes::kNone, data, 0);
    return true;
}

// Keeps its own copy, so the caller may reuse its buffer for the next sector, as DecodeTeledisk
// does.
bool TrackGatherer::AddCopy(unsigned number, uint32_t size, const uint8_t* data,
                            std::string* error) {
    if (!Add(number, size, error)) return false;
    // Must come before the insert: Place takes held_'s present size as the start of this sector's
    // bytes.
    Place(number, Sector::Bytes::kHeld, nullptr, 0);
    held_.insert(held_.end(), data, data + size);
    return true;
}

bool TrackGatherer::AddFilled(unsigned number, uint32_t size, uint8_t fill, std::string* error) {
    if (!Add(number, size, error)) return false;
    Place(number, Sector::Bytes::kFill, nullptr, fill);
    return true;
}

// Lays the sectors out as a full grid of cylinders, heads and sector numbers, whatever order they
// came in. The number range is taken over all tracks, and places no sector fills stay unreadable.
bool TrackGatherer::Finish(SectorImage* image, std::string* error) {
    if (sectors_.empty()) {
        *error = "it holds no sector";
        return false;
    }
    unsigned first = 255, last = 0, cylinders = 0, heads = 0;
    for (const Sector& s : sectors_) {
        first = std::min<unsigned>(first, s.number);
        last = std::max<unsigned>(last, s.number);
        cylinders = std::max<unsigned>(cylinders, s.cylinder + 1u);
        heads = std::max<unsigned>(heads, s.head + 1u);
    }
    const unsigned perTrack = last - first + 1;
    if (perTrack > kFloppyTrackSectors) {
        *error = "its sectors are numbered " + std::to_string(first) + " to " +
                 std::to_string(last) + ", more than a floppy's track holds";
        return false;
    }
    // Add bounds only the sectors given, but the grid also has the gaps: a single sector on a high
    // cylinder lays out every track before it.
    const uint64_t sectors = uint64_t(cylinders) * heads * perTrack;
    if (sectors * sectorSize_ > kLargestFloppyImage) {
        *error = std::to_string(cylinders) + " cylinders, " + std::to_string(heads) +
                 " heads and " + std::to_string(perTrack) + " sectors of " +
                 std::to_string(sectorSize_) + " bytes: more than a floppy holds";
        return false;
    }
    // Reset comes after the last check, so a failure leaves the image as it was.
    image->Reset(sectorSize_, uint32_t(sectors));
    for (const Sector& s : sectors_) {
        // With 2 heads and sectors 1 to 9, cylinder 3, head 1, sector 5 gives (3 * 2 + 1) * 9 + 4
        // = 67.
        const uint32_t k = (s.cylinder * heads + s.head) * perTrack + (s.number - first);
        switch (s.bytes) {
        case Sector::Bytes::kNone: break;
        case Sector::Bytes::kThere: image->Put(k, s.there); break;
        case Sector::Bytes::kHeld: image->Put(k, held_.data() + s.held); break;
        case Sector::Bytes::kFill:
            // Written straight into the image without Put, so the readable mark needs its own
            // call.
            std::memset(image->SectorBytes(k), s.fill, sectorSize_);
            image->MarkReadable(k);
            break;
        }
    }
    return true;
}
