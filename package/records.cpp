#include "package/records.h"

#include <cstring>

void PkgPutVolumeHeader(uint8_t* out, const PkgVolumeHeader& h) {
    std::memset(out, 0, PKG_VOLUME_HEADER_SIZE);
    PkgPut16(out + 0, h.headerMark);
    PkgPut32(out + 2, h.signature1);
    PkgPut32(out + 6, h.signature2);
    PkgPut16(out + 10, h.volumeNumber);
    PkgPut16(out + 12, h.headerBlockSize);
    PkgPut32(out + 14, h.timeStamp);
}

PkgVolumeHeader PkgGetVolumeHeader(const uint8_t* in) {
    PkgVolumeHeader h;
    h.headerMark = PkgGet16(in + 0);
    h.signature1 = PkgGet32(in + 2);
    h.signature2 = PkgGet32(in + 6);
    h.volumeNumber = PkgGet16(in + 10);
    h.headerBlockSize = PkgGet16(in + 12);
    h.timeStamp = PkgGet32(in + 14);
    return h;
}

static PkgRecord StartRecord(uint32_t size, uint16_t type) {
    PkgRecord r;
    std::memset(r.bytes, 0, sizeof r.bytes);
    PkgPut32(r.bytes, size);
    PkgPut16(r.bytes + 4, type);
    return r;
}

PkgRecord PkgMakeEntryHeader(const PkgEntryHeader& e) {
    PkgRecord r = StartRecord(PKG_LONG_RECORD_SIZE, PKG_REC_ENTRY_HEADER);
    PkgPut16(r.bytes + 6, e.reserved);
    PkgPut32(r.bytes + 8, e.entryId);
    PkgPut16(r.bytes + 16, e.compressed);
    PkgPut16(r.bytes + 18, e.chunkSize);
    return r;
}

PkgEntryHeader PkgGetEntryHeader(const PkgRecord& r) {
    PkgEntryHeader e;
    e.reserved = PkgGet16(r.bytes + 6);
    e.entryId = PkgGet32(r.bytes + 8);
    e.compressed = PkgGet16(r.bytes + 16);
    e.chunkSize = PkgGet16(r.bytes + 18);
    return e;
}

static PkgRecord EntryRecord(uint16_t type, const PkgEntryHeader& e) {
    PkgRecord r = StartRecord(PKG_SHORT_RECORD_SIZE, type);
    PkgPut16(r.bytes + 6, e.reserved);
    PkgPut32(r.bytes + 8, e.entryId);
    return r;
}

PkgRecord PkgMakeChunkHeader(const PkgEntryHeader& e, uint32_t storedLength, uint16_t flags) {
    PkgRecord r = EntryRecord(PKG_REC_CHUNK_HEADER, e);
    PkgPut32(r.bytes + 16, storedLength);
    PkgPut16(r.bytes + 20, flags);
    return r;
}

PkgRecord PkgMakeEntryEnd(const PkgEntryHeader& e) { return EntryRecord(PKG_REC_ENTRY_END, e); }

PkgRecord PkgMakeDataRecord(uint16_t type, uint32_t length) {
    PkgRecord r = StartRecord(PKG_LONG_RECORD_SIZE, type);
    PkgPut32(r.bytes + 16, length);
    return r;
}

// The file list: n at offset 4, then 28 bytes per file from offset 12 (the
// name at 18 + 28 i, date, time and size behind it).
bool PkgDecodeFileList(const void* list, uint32_t length, std::vector<PkgFileItem>* items) {
    const uint8_t* p = static_cast<const uint8_t*>(list);
    items->clear();
    if (length < 6) return false;
    const uint32_t count = PkgGet16(p + 4);
    if (length < 12 + 28 * count) return false;
    items->reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* f = p + 28 * i;
        PkgFileItem item;
        std::memset(item.name, 0, sizeof item.name);
        for (int k = 0; k < 14 && f[18 + k] != 0; ++k) item.name[k] = char(f[18 + k]);
        item.date = PkgGet16(f + 32);
        item.time = PkgGet16(f + 34);
        item.size = PkgGet32(f + 36);
        items->push_back(item);
    }
    return true;
}

PkgSummary PkgDecodeSummary(const void* block, size_t length) {
    uint8_t first[16] = {};
    if (block != nullptr) std::memcpy(first, block, length < sizeof first ? length : sizeof first);
    return PkgSummary{PkgGet16(first + 10), PkgGet32(first + 12)};
}
