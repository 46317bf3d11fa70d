#include "cli/commands/volume_scan.h"

#include "package/records.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace pkg_offset;

// The header's fixed bytes: the mark (1) and both signatures (1992, 0) at
// its start, and its last eight bytes, reserved, zero.
constexpr uint8_t kFixedStart[10] = {1, 0, 0xC8, 7, 0, 0, 0, 0, 0, 0};
constexpr unsigned kReservedAt = 18;
// Where the rarest byte of the fixed start stands: the one searched for.
constexpr unsigned kSearchedAt = 2;
// The file is read in blocks of this size, whatever it is.
constexpr uint32_t kBlock = 1u << 20;

bool IsHeader(const uint8_t* p) {
    if (std::memcmp(p, kFixedStart, sizeof kFixedStart) != 0) return false;
    for (unsigned k = kReservedAt; k < PKG_VOLUME_HEADER_SIZE; ++k)
        if (p[k] != 0) return false;
    return true;
}

std::string At(uint64_t offset) { return std::to_string(offset); }

// Where a volume's records stop keeping the grammar.
struct Walked {
    uint64_t stop = 0;      // after the last whole record (and its piece's bytes)
    bool afterEnd = false;  // the last one was an entry's end
    bool cut = false;       // a piece's bytes run past the file's end
    unsigned records = 0;
};

// What may follow a record of each type (by type; 0: the stream's start,
// where a later volume may begin anywhere in the grammar).
bool MayFollow(uint16_t before, uint16_t type) {
    switch (before) {
    case 0: return type >= PKG_REC_ENTRY_HEADER && type <= PKG_REC_DATA_END;
    case PKG_REC_ENTRY_HEADER:
    case PKG_REC_DATA_END: return type == PKG_REC_CHUNK_HEADER || type == PKG_REC_ENTRY_END;
    case PKG_REC_CHUNK_HEADER: return type == PKG_REC_DATA_START;
    case PKG_REC_DATA_START:
    case PKG_REC_DATA_PIECE: return type == PKG_REC_DATA_PIECE || type == PKG_REC_DATA_END;
    case PKG_REC_ENTRY_END: return type == PKG_REC_ENTRY_HEADER;
    }
    return false;
}

// Walks the records from `at` as far as each is one the grammar allows
// there, with the length field of its type; a piece's bytes are passed over
// unread.
bool WalkRecords(ScanSource& source, uint64_t at, Walked* w) {
    const uint64_t size = source.Size();
    uint16_t before = 0;
    w->stop = at;
    for (;;) {
        uint8_t r[PKG_LONG_RECORD_SIZE];
        const int64_t got = source.ReadAt(at, r, sizeof r);
        if (got < 0) return false;
        if (got < kRecordType + 2) return true;
        const uint16_t type = PkgGet16(r + kRecordType);
        const uint32_t expected = type == PKG_REC_CHUNK_HEADER || type == PKG_REC_ENTRY_END
                                      ? PKG_SHORT_RECORD_SIZE
                                      : PKG_LONG_RECORD_SIZE;
        if (!MayFollow(before, type) || PkgGet32(r + kRecordSize) != expected ||
            uint64_t(got) < expected)
            return true;
        at += expected;
        if (type == PKG_REC_DATA_PIECE) {
            const uint32_t length = PkgGet32(r + kDataLength);
            if (length > PKG_MAX_CHUNK) return true;
            if (at + length > size) {
                w->cut = true;
                w->stop = size;
                return true;
            }
            at += length;
        }
        before = type;
        w->stop = at;
        w->afterEnd = type == PKG_REC_ENTRY_END;
        ++w->records;
    }
}

class Scan {
public:
    Scan(ScanSource& source, std::vector<FoundVolume>* found, const ScanNote& note)
        : source_(source), found_(*found), note_(note) {}

    bool InFileSystem(const ImageNameFn& spell);
    bool Raw();

private:
    bool Take(uint64_t offset, const uint8_t* header);
    bool ReadFile(const FloppyFile& file, uint8_t* out, uint32_t count);

    ScanSource& source_;
    std::vector<FoundVolume>& found_;
    const ScanNote& note_;
    size_t inFileSystem_ = 0;  // the first volumes found, by the file system
};

bool Scan::ReadFile(const FloppyFile& file, uint8_t* out, uint32_t count) {
    for (const FloppyFile::Run& run : file.runs) {
        if (count == 0) break;
        const uint32_t n = std::min(count, run.length);
        if (source_.ReadAt(run.imageOffset, out, n) != int64_t(n)) return false;
        out += n;
        count -= n;
    }
    return count == 0;
}

bool Scan::InFileSystem(const ImageNameFn& spell) {
    const uint64_t size = source_.Size();
    uint8_t boot[kBootSectorSize];
    if (size < kSmallestFloppyImage || size > kLargestFloppyImage ||
        source_.ReadAt(0, boot, sizeof boot) != int64_t(sizeof boot) ||
        !IsFloppyBootSector(boot, sizeof boot, size))
        return true;
    FloppyImage image;
    std::string error;
    const auto read = [this](uint32_t offset, void* buffer, uint32_t count) {
        return source_.ReadAt(offset, buffer, count) == int64_t(count);
    };
    if (!image.Load(size, read, &error, spell)) {
        note_(0, "its floppy file system is not read (" + error + "): its sectors are searched");
        return true;
    }
    for (const std::string& name : image.Names()) {
        FloppyFile file;
        if (!image.Find(name, &file, &error)) {
            note_(0, error);
            continue;
        }
        uint8_t header[PKG_VOLUME_HEADER_SIZE];
        if (file.size < sizeof header || !ReadFile(file, header, sizeof header) ||
            !IsHeader(header))
            continue;
        FoundVolume v;
        v.offset = file.runs.front().imageOffset;
        v.header = PkgGetVolumeHeader(header);
        v.name = name;
        v.runs = file.runs;
        v.endKnown = true;
        v.end = uint64_t(file.runs.back().imageOffset) + file.runs.back().length;
        v.length = v.end - v.offset;
        found_.push_back(v);
    }
    inFileSystem_ = found_.size();
    return true;
}

bool Scan::Take(uint64_t offset, const uint8_t* header) {
    for (size_t k = 0; k < inFileSystem_; ++k)
        if (found_[k].offset == offset) return true;
    FoundVolume v;
    v.offset = offset;
    v.header = PkgGetVolumeHeader(header);
    const uint64_t size = source_.Size();
    const uint64_t stream = offset + PKG_VOLUME_HEADER_SIZE + v.header.headerBlockSize;
    Walked w;
    if (stream > size) {
        note_(offset, "its header block is cut off by the end of the file");
        w.stop = size;
    } else if (!WalkRecords(source_, stream, &w)) {
        return false;
    } else if (w.cut) {
        note_(offset, "the volume is cut off by the end of the file, within a piece of data");
    } else if (w.records == 0) {
        note_(offset, stream == size ? "the volume is cut off by the end of the file after its "
                                       "header: it holds no record"
                                     : "no record follows its header: it holds nothing");
    }
    v.length = w.stop - offset;
    v.endKnown = w.afterEnd && !w.cut;
    v.end = w.stop;
    for (const FoundVolume& other : found_)
        if (other.offset < offset && offset < other.offset + other.length)
            note_(offset, "it lies inside the volume at " + At(other.offset) +
                              ", whose records reach " + At(other.offset + other.length) +
                              ": one of them is damaged, or one is held in the other's data "
                              "(both are reported)");
    found_.push_back(v);
    return true;
}

bool Scan::Raw() {
    const uint64_t size = source_.Size();
    std::vector<uint8_t> buffer(kBlock + PKG_VOLUME_HEADER_SIZE);
    uint64_t base = 0;  // the file offset of buffer[0]
    size_t have = 0;    // the bytes in the buffer
    uint64_t next = 0;  // the offset read next
    for (;;) {
        const int64_t got = next < size ? source_.ReadAt(next, buffer.data() + have, kBlock) : 0;
        if (got < 0) return false;
        have += size_t(got);
        next += uint64_t(got);
        const bool atEnd = got == 0;
        // Headers that begin before `limit` are here whole.
        const size_t limit = have >= PKG_VOLUME_HEADER_SIZE ? have - PKG_VOLUME_HEADER_SIZE + 1 : 0;
        const uint8_t* p = buffer.data();
        for (size_t from = kSearchedAt; from < limit + kSearchedAt;) {
            const void* hit =
                std::memchr(p + from, kFixedStart[kSearchedAt], limit + kSearchedAt - from);
            if (hit == nullptr) break;
            const size_t at = size_t(static_cast<const uint8_t*>(hit) - p) - kSearchedAt;
            if (IsHeader(p + at) && !Take(base + at, p + at)) return false;
            from = at + kSearchedAt + 1;
        }
        if (atEnd) {
            for (size_t at = limit; at + sizeof kFixedStart <= have; ++at)
                if (std::memcmp(p + at, kFixedStart, sizeof kFixedStart) == 0)
                    note_(base + at, "a volume header cut off by the end of the file (" +
                                         std::to_string(have - at) + " of its " +
                                         std::to_string(PKG_VOLUME_HEADER_SIZE) +
                                         " bytes): passed over");
            return true;
        }
        std::memmove(buffer.data(), p + limit, have - limit);
        base += limit;
        have -= limit;
    }
}

}  // namespace

bool ScanForVolumes(ScanSource& source, std::vector<FoundVolume>* found, const ScanNote& note,
                    const ImageNameFn& spell) {
    Scan scan(source, found, note);
    return scan.InFileSystem(spell) && scan.Raw();
}
