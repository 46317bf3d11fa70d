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

// A record as it stands in the stream; long enough for either size.
struct PkgRecord {
    uint8_t bytes[PKG_LONG_RECORD_SIZE];
};

inline uint16_t PkgRecordType(const PkgRecord& r) { return PkgGet16(r.bytes + 4); }

void PkgPutVolumeHeader(uint8_t* out, const PkgVolumeHeader& header);
PkgVolumeHeader PkgGetVolumeHeader(const uint8_t* in);

PkgRecord PkgMakeEntryHeader(const PkgEntryHeader& entry);
PkgEntryHeader PkgGetEntryHeader(const PkgRecord& record);

// Chunk header (type 3) and entry end (type 4) repeat the entry's reserved
// word and id; an entry end has stored length and flags 0.
PkgRecord PkgMakeChunkHeader(const PkgEntryHeader& entry, uint32_t storedLength, uint16_t flags);
PkgRecord PkgMakeEntryEnd(const PkgEntryHeader& entry);
inline uint32_t PkgChunkStoredLength(const PkgRecord& r) { return PkgGet32(r.bytes + 16); }
inline uint16_t PkgChunkFlags(const PkgRecord& r) { return PkgGet16(r.bytes + 20); }

// Data start (total length), data piece (piece length), data end (0).
PkgRecord PkgMakeDataRecord(uint16_t type, uint32_t length);
inline uint32_t PkgDataLength(const PkgRecord& r) { return PkgGet32(r.bytes + 16); }

#endif  // TAV_PACKAGE_RECORDS_H
