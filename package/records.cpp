/*
 * Translates between the package's stored bytes and the structs the rest of the program uses:
 * volume headers, records, the file list and the summary. Both directions go through the same
 * offset constants, so a field moved in one place moves for reader and writer alike. Records are
 * built on a zeroed buffer and then filled in, and PkgIsWholeRecord relies on that by demanding
 * zeros wherever a type has no field. The plain getters check nothing, so telling good bytes from
 * bad is left to the functions that return bool. Nothing is kept between calls.
 */
#include "package/records.h"

#include <cstring>

using namespace pkg_offset;

// Needs room for PKG_VOLUME_HEADER_SIZE bytes at out; those that no field covers go out as zeros.
void PkgPutVolumeHeader(uint8_t* out, const PkgVolumeHeader& h) {
    std::memset(out, 0, PKG_VOLUME_HEADER_SIZE);
    PkgPut16(out + kHeaderMark, h.headerMark);
    PkgPut32(out + kSignature1, h.signature1);
    PkgPut32(out + kSignature2, h.signature2);
    PkgPut16(out + kVolumeNumber, h.volumeNumber);
    PkgPut16(out + kHeaderBlockSize, h.headerBlockSize);
    PkgPut32(out + kTimeStamp, h.timeStamp);
}

PkgVolumeHeader PkgGetVolumeHeader(const uint8_t* in) {
    PkgVolumeHeader h;
    h.headerMark = PkgGet16(in + kHeaderMark);
    h.signature1 = PkgGet32(in + kSignature1);
    h.signature2 = PkgGet32(in + kSignature2);
    h.volumeNumber = PkgGet16(in + kVolumeNumber);
    h.headerBlockSize = PkgGet16(in + kHeaderBlockSize);
    h.timeStamp = PkgGet32(in + kTimeStamp);
    return h;
}

// A short block leaves *header untouched, but once the length suffices it is filled even when the
// answer is false.
bool PkgIsVolumeHeader(const uint8_t* raw, size_t length, PkgVolumeHeader* header) {
    if (length < PKG_VOLUME_HEADER_SIZE) return false;
    *header = PkgGetVolumeHeader(raw);
    return header->headerMark == PKG_HEADER_MARK && header->signature1 == PKG_SIGNATURE1 &&
           header->signature2 == PKG_SIGNATURE2;
}

static PkgRecord StartRecord(uint32_t size, uint16_t type) {
    PkgRecord r;
    // Clears the whole buffer, not just size bytes, so a short record carries no stray bytes in
    // its tail.
    std::memset(r.bytes, 0, sizeof r.bytes);
    PkgPut32(r.bytes + kRecordSize, size);
    PkgPut16(r.bytes + kRecordType, type);
    return r;
}

// Entry header, chunk header and entry end all carry the entry's reserved word and id, which is
// what PkgRepeatsEntry compares.
static PkgRecord EntryRecord(uint32_t size, uint16_t type, const PkgEntryHeader& e) {
    PkgRecord r = StartRecord(size, type);
    PkgPut16(r.bytes + kReserved, e.reserved);
    PkgPut32(r.bytes + kEntryId, e.entryId);
    return r;
}

PkgRecord PkgMakeEntryHeader(const PkgEntryHeader& e) {
    PkgRecord r = EntryRecord(PKG_LONG_RECORD_SIZE, PKG_REC_ENTRY_HEADER, e);
    PkgPut16(r.bytes + kCompressed, e.compressed);
    PkgPut16(r.bytes + kChunkSize, e.chunkSize);
    return r;
}

PkgEntryHeader PkgGetEntryHeader(const PkgRecord& r) {
    PkgEntryHeader e;
    e.reserved = PkgGet16(r.bytes + kReserved);
    e.entryId = PkgGet32(r.bytes + kEntryId);
    e.compressed = PkgGet16(r.bytes + kCompressed);
    e.chunkSize = PkgGet16(r.bytes + kChunkSize);
    return e;
}

PkgRecord PkgMakeChunkHeader(const PkgEntryHeader& e, uint32_t storedLength, uint16_t flags) {
    PkgRecord r = EntryRecord(PKG_SHORT_RECORD_SIZE, PKG_REC_CHUNK_HEADER, e);
    PkgPut32(r.bytes + kStoredLength, storedLength);
    PkgPut16(r.bytes + kChunkFlags, flags);
    return r;
}

PkgRecord PkgMakeEntryEnd(const PkgEntryHeader& e) {
    return EntryRecord(PKG_SHORT_RECORD_SIZE, PKG_REC_ENTRY_END, e);
}

// A data end must be made with length 0, or PkgIsWholeRecord refuses it.
PkgRecord PkgMakeDataRecord(uint16_t type, uint32_t length) {
    PkgRecord r = StartRecord(PKG_LONG_RECORD_SIZE, type);
    PkgPut32(r.bytes + kDataLength, length);
    return r;
}

// The 0 for an unknown type is how PkgIsWholeRecord knows to refuse it.
uint32_t PkgRecordSizeOf(uint16_t type) {
    switch (type) {
    case PKG_REC_CHUNK_HEADER:
    case PKG_REC_ENTRY_END: return PKG_SHORT_RECORD_SIZE;
    case PKG_REC_ENTRY_HEADER:
    case PKG_REC_DATA_START:
    case PKG_REC_DATA_PIECE:
    case PKG_REC_DATA_END: return PKG_LONG_RECORD_SIZE;
    default: return 0;
    }
}

namespace {

// The range excludes `to`; an empty one passes, as when two fields adjoin.
bool ZeroFrom(const uint8_t* bytes, unsigned from, unsigned to) {
    for (unsigned i = from; i < to; ++i)
        if (bytes[i] != 0) return false;
    return true;
}

}  // namespace

// The type is the one the caller expects, and r must have that type's full size readable.
bool PkgIsWholeRecord(const uint8_t* r, uint16_t type) {
    const uint32_t size = PkgRecordSizeOf(type);
    if (size == 0 || PkgGet32(r + kRecordSize) != size || PkgGet16(r + kRecordType) != type)
        return false;
    switch (type) {
    case PKG_REC_ENTRY_HEADER:
        // The id takes 4 bytes, so the gap starts at kEntryId + 4; a chunk size of 0 is refused.
        return ZeroFrom(r, kEntryId + 4, kCompressed) && PkgGet16(r + kChunkSize) != 0 &&
               ZeroFrom(r, kChunkSize + 2, size);
    case PKG_REC_CHUNK_HEADER:
        // Any flag bit other than PKG_CHUNK_STORED fails the record.
        return ZeroFrom(r, kEntryId + 4, kStoredLength) &&
               PkgGet32(r + kStoredLength) <= PKG_MAX_CHUNK &&
               (PkgGet16(r + kChunkFlags) & ~PKG_CHUNK_STORED) == 0 &&
               ZeroFrom(r, kChunkFlags + 2, size);
    case PKG_REC_ENTRY_END: return ZeroFrom(r, kEntryId + 4, size);
    // Zeros are required from kReserved on, which takes in the length field.
    case PKG_REC_DATA_END: return ZeroFrom(r, kReserved, size);
    default:  // data start and data piece: a length and zeros
        return ZeroFrom(r, kReserved, kDataLength) && PkgGet32(r + kDataLength) <= PKG_MAX_CHUNK &&
               ZeroFrom(r, kDataLength + 4, size);
    }
}

bool PkgRepeatsEntry(const uint8_t* r, const PkgEntryHeader& entry) {
    return PkgGet16(r + kReserved) == entry.reserved && PkgGet32(r + kEntryId) == entry.entryId;
}

static const uint8_t* ItemAt(const uint8_t* list, uint32_t i) {
    return list + kFirstItem + kItemSize * i;
}

bool PkgDecodeFileList(const void* list, uint32_t length, std::vector<PkgFileItem>* items) {
    const uint8_t* p = static_cast<const uint8_t*>(list);
    items->clear();
    // The 2 bytes of the count must be there before it can be used to check the room for the
    // items. Bytes after the last item are accepted, and a count of 0 gives an empty list and
    // true.
    if (length < kFileCount + 2) return false;
    const uint32_t count = PkgGet16(p + kFileCount);
    if (length < kFirstItem + kItemSize * count) return false;
    items->reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* f = ItemAt(p, i);
        PkgFileItem item;
        std::memset(item.name, 0, sizeof item.name);
        // A name filling its field has no closing zero, so the field size ends the loop too. Bytes
        // after a zero are ignored.
        for (unsigned k = 0; k < kItemNameSize && f[kItemName + k] != 0; ++k)
            item.name[k] = char(f[kItemName + k]);
        item.date = PkgGet16(f + kItemDate);
        item.time = PkgGet16(f + kItemTime);
        item.size = PkgGet32(f + kItemFileSize);
        items->push_back(item);
    }
    return true;
}

std::vector<uint8_t> PkgEncodeFileList(const std::vector<PkgFileItem>& items) {
    // The count is stored in 16 bits: 65536 items would be written as 0, so the list stops at
    // 65535 and later items are left out.
    const uint32_t count = items.size() < 65535 ? uint32_t(items.size()) : 65535;
    std::vector<uint8_t> list(kFirstItem + kItemSize * count);
    PkgPut16(&list[kFileCount], uint16_t(count));
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* f = list.data() + kFirstItem + kItemSize * i;
        for (unsigned k = 0; k < kItemNameSize && items[i].name[k] != 0; ++k)
            f[kItemName + k] = uint8_t(items[i].name[k]);
        PkgPut16(f + kItemDate, items[i].date);
        PkgPut16(f + kItemTime, items[i].time);
        PkgPut32(f + kItemFileSize, items[i].size);
    }
    return list;
}

// A null or short block reads as if padded with zeros, so a field beyond its end comes out as 0.
PkgSummary PkgDecodeSummary(const void* block, size_t length) {
    uint8_t first[kSummaryEnd] = {};
    if (block != nullptr) std::memcpy(first, block, length < sizeof first ? length : sizeof first);
    return PkgSummary{PkgGet16(first + kHeaderValue), PkgGet32(first + kRequiredKB)};
}

// The block's present bytes are loaded first so that those outside the two fields survive the
// write back. No more than length bytes are written, so a field beyond a short block is dropped,
// and a null block does nothing.
void PkgEncodeSummary(const PkgSummary& summary, void* block, size_t length) {
    uint8_t first[kSummaryEnd] = {};
    if (block != nullptr) std::memcpy(first, block, length < sizeof first ? length : sizeof first);
    PkgPut16(first + kHeaderValue, summary.headerValue);
    PkgPut32(first + kRequiredKB, summary.requiredKB);
    if (block != nullptr) std::memcpy(block, first, length < sizeof first ? length : sizeof first);
}
