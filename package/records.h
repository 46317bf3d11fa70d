// The bytes of the package format: little-endian fields, the volume header and
// the six record types, built and taken apart in one place.
#ifndef TAV_PACKAGE_RECORDS_H
#define TAV_PACKAGE_RECORDS_H

#include "package/package.h"

#include <cstdint>

inline uint16_t PkgGet16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t PkgGet32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void PkgPut16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void PkgPut32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Where each field stands: the offsets of the format, every one of them here.
namespace pkg_offset {
// The volume header.
constexpr unsigned kHeaderMark = 0, kSignature1 = 2, kSignature2 = 6, kVolumeNumber = 10,
                   kHeaderBlockSize = 12, kTimeStamp = 14;
// Every record: its size and type; then the entry's reserved word and id.
constexpr unsigned kRecordSize = 0, kRecordType = 4, kReserved = 6, kEntryId = 8;
// Entry header: compressed and chunk size. Chunk header: stored length and
// flags. Data start, piece and end: the length.
constexpr unsigned kCompressed = 16, kChunkSize = 18;
constexpr unsigned kStoredLength = 16, kChunkFlags = 20;
constexpr unsigned kDataLength = 16;
// The header block's summary.
constexpr unsigned kHeaderValue = 10, kRequiredKB = 12, kSummaryEnd = 16;
// The file list: the count, then one item from kFirstItem on for each file,
// its fields at kItemName... from the item's start.
constexpr unsigned kFileCount = 4, kFirstItem = 12, kItemSize = 28;
constexpr unsigned kItemName = 6, kItemNameSize = 14, kItemDate = 20, kItemTime = 22,
                   kItemFileSize = 24;
}  // namespace pkg_offset

// A record as it stands in the stream; long enough for either size.
struct PkgRecord {
    uint8_t bytes[PKG_LONG_RECORD_SIZE];
};

inline uint16_t PkgRecordType(const PkgRecord& r) {
    return PkgGet16(r.bytes + pkg_offset::kRecordType);
}

void PkgPutVolumeHeader(uint8_t* out, const PkgVolumeHeader& header);

PkgRecord PkgMakeEntryHeader(const PkgEntryHeader& entry);
PkgEntryHeader PkgGetEntryHeader(const PkgRecord& record);

// Chunk header (type 3) and entry end (type 4) repeat the entry's reserved
// word and id; an entry end has stored length and flags 0.
PkgRecord PkgMakeChunkHeader(const PkgEntryHeader& entry, uint32_t storedLength, uint16_t flags);
PkgRecord PkgMakeEntryEnd(const PkgEntryHeader& entry);
inline uint32_t PkgChunkStoredLength(const PkgRecord& r) {
    return PkgGet32(r.bytes + pkg_offset::kStoredLength);
}
inline uint16_t PkgChunkFlags(const PkgRecord& r) {
    return PkgGet16(r.bytes + pkg_offset::kChunkFlags);
}

// Data start (total length), data piece (piece length), data end (0).
PkgRecord PkgMakeDataRecord(uint16_t type, uint32_t length);
inline uint32_t PkgDataLength(const PkgRecord& r) {
    return PkgGet32(r.bytes + pkg_offset::kDataLength);
}

// The size a record of the type has (28 or 24); 0 for no type of the format.
uint32_t PkgRecordSizeOf(uint16_t type);
// Whether the bytes are a record of the type as the format lays it out
// whole: its own size in the length field, zero wherever the format puts
// zero, no chunk flag but bit 0, and no length past the longest chunk. A
// reader that has lost its place trusts only such a record; a reader that
// knows its place checks the type alone, so that a package with something
// in its reserved bytes still reads.
bool PkgIsWholeRecord(const uint8_t* bytes, uint16_t type);
// Whether a chunk header or entry end belongs to the entry: the entry's
// reserved word and id repeated.
bool PkgRepeatsEntry(const uint8_t* bytes, const PkgEntryHeader& entry);

#endif  // TAV_PACKAGE_RECORDS_H
