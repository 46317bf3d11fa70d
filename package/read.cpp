// Reading a package: opening it, finding an entry by reading forward, reading
// and expanding its chunks, and checking its end.
#include "package/internal.h"

#include <cstdlib>
#include <cstring>

namespace {

// A chunk buffer that grows, and never shrinks, to the longest chunk seen.
// Zero-filled, as every block of package data is.
class ChunkBuffer {
public:
    ~ChunkBuffer() { std::free(bytes_); }
    bool Reserve(uint32_t size) { return PkgGrowBlock(&bytes_, &size_, size ? size : 1); }
    uint8_t* data() { return bytes_; }

private:
    uint8_t* bytes_ = nullptr;
    uint32_t size_ = 0;
};

bool ReadTyped(PkgContext* c, PkgRecord* r, uint32_t size, uint16_t type) {
    if (!PkgReadRecord(c, r, size)) return false;
    return PkgRecordType(*r) == type || PkgReportCorrupt(c);
}

int32_t CorruptData(PkgContext* c) {
    PkgReportCorrupt(c);
    return -1;
}

}  // namespace

PkgContext* PkgOpen(PkgHost* host, PkgWindow owner, const char* path, uint32_t signature1,
                    uint32_t signature2) {
    PkgContext* c = PkgNewContext(host, owner, path, signature1, signature2, PKG_MODE_READ);
    if (c == nullptr) return nullptr;
    if (!PkgOpenVolume(c)) {
        PkgFreeContext(c);
        return nullptr;
    }
    return c;
}

bool PkgNextReadVolume(PkgContext* c) {
    if (!PkgNextDisk(c) || !PkgOpenVolume(c)) {
        c->volumesEnded = true;
        return false;
    }
    if (!c->volumeSkipped) return true;
    c->volumeSkipped = false;
    return false;
}

bool PkgReadRecord(PkgContext* c, PkgRecord* record, uint32_t size) {
    for (;;) {
        const int32_t got = PkgRead(c, record->bytes, size, false);
        if (got >= 0 && uint32_t(got) == size) {
            c->lastRecordSize = size;
            return true;
        }
        if (got == -1) {
            if (PkgAskRetry(c, PKG_OP_READ)) continue;
            return false;
        }
        // The volume ends inside the record: drop the fragment and read the
        // whole record from the start of the next volume's stream.
        if (!c->removable) {
            if (PkgNextFixedVolume(c)) continue;
            PkgContextMessage(c, PKG_IDS_READ, PKG_MB_ICONHAND, c->path);
            return false;
        }
        if (!PkgNextReadVolume(c)) return false;
    }
}

static bool IsEntry(void* app, uint32_t entryId) {
    return entryId == *static_cast<const uint32_t*>(app);
}

bool PkgFindEntry(PkgContext* c, uint32_t entryId, PkgEntryHeader* found) {
    return PkgFindWantedEntry(c, IsEntry, &entryId, found);
}

bool PkgFindWantedEntry(PkgContext* c, PkgWantedFn wanted, void* app, PkgEntryHeader* found) {
    for (;;) {
        PkgRecord r;
        if (!ReadTyped(c, &r, PKG_LONG_RECORD_SIZE, PKG_REC_ENTRY_HEADER)) return false;
        const PkgEntryHeader entry = PkgGetEntryHeader(r);
        if (wanted(app, entry.entryId)) {
            *found = entry;
            return true;
        }
        if (!PkgSkipEntryChunks(c)) return false;
    }
}

namespace {

// Reads the record, and in the same read the record of `nextSize` after it
// when the volume holds both (*both then says so): passing over a chunk
// reads four small records, and each read costs more than its bytes. When
// the two are not there whole, the record is read alone, as ever.
bool ReadRecordAndNext(PkgContext* c, PkgRecord* r, uint32_t size, PkgRecord* next,
                       uint32_t nextSize, bool* both) {
    uint8_t bytes[2 * PKG_LONG_RECORD_SIZE];
    const int32_t got = PkgRead(c, bytes, size + nextSize, false);
    *both = got >= 0 && uint32_t(got) == size + nextSize;
    if (*both) {
        std::memcpy(r->bytes, bytes, size);
        std::memcpy(next->bytes, bytes + size, nextSize);
        c->lastRecordSize = nextSize;
        return true;
    }
    if (got > 0 && PkgSeek(c, -got, PKG_SEEK_CUR, true) == -1) return false;
    return PkgReadRecord(c, r, size);
}

// Gives back the record read with the one before it: the reading stands
// after that one, as if it had been read alone.
bool GiveBack(PkgContext* c, uint32_t size, uint32_t nextSize, bool* both) {
    *both = false;
    if (PkgSeek(c, -int32_t(nextSize), PKG_SEEK_CUR, true) == -1) return false;
    c->lastRecordSize = size;
    return true;
}

}  // namespace

bool PkgSkipEntryChunks(PkgContext* c) {
    // Chunk by chunk, letting the application serve its windows (and stop
    // the search) after each.
    PkgRecord r;
    bool held = false;  // r is the record read with the chunk's data end
    for (;;) {
        if (!held && !PkgReadRecord(c, &r, PKG_SHORT_RECORD_SIZE)) return false;
        const uint16_t type = PkgRecordType(r);
        if (type == PKG_REC_ENTRY_END) return true;
        if (type != PKG_REC_CHUNK_HEADER) return PkgReportCorrupt(c);
        if (!PkgSkipData(c, PkgChunkStoredLength(r), &r, &held)) return false;
        if (PkgCallProgress(c, PKG_PROGRESS_WORKING) != 0) return false;
    }
}

bool PkgSkipData(PkgContext* c, uint32_t storedLength, PkgRecord* after, bool* held) {
    // The data start comes with the record after it, a piece or the end;
    // the data's end with the record after it, the next chunk's header or
    // the entry's end, which goes to *after.
    *held = false;
    PkgRecord start, r;
    bool inHand = false;
    if (!ReadRecordAndNext(c, &start, PKG_LONG_RECORD_SIZE, &r, PKG_LONG_RECORD_SIZE, &inHand))
        return false;
    if (PkgRecordType(start) != PKG_REC_DATA_START) {
        if (inHand && !GiveBack(c, PKG_LONG_RECORD_SIZE, PKG_LONG_RECORD_SIZE, &inHand))
            return false;
        return PkgReportCorrupt(c);
    }
    uint32_t sum = 0;
    for (;;) {
        if (!inHand && !PkgReadRecord(c, &r, PKG_LONG_RECORD_SIZE)) return false;
        const uint16_t type = PkgRecordType(r);
        if (type == PKG_REC_DATA_END) return true;
        // Data follows a piece, not a record.
        if (*held && !GiveBack(c, PKG_LONG_RECORD_SIZE, PKG_SHORT_RECORD_SIZE, held)) return false;
        if (type != PKG_REC_DATA_PIECE) return PkgReportCorrupt(c);
        const uint32_t piece = PkgDataLength(r);
        if (!PkgPieceFits(sum, piece, storedLength)) return PkgReportCorrupt(c);
        sum += piece;
        // Moving past a volume's end is found by the next record read.
        if (PkgSeek(c, int32_t(piece), PKG_SEEK_CUR, true) == -1) return false;
        if (!ReadRecordAndNext(c, &r, PKG_LONG_RECORD_SIZE, after, PKG_SHORT_RECORD_SIZE, held))
            return false;
        inHand = true;
    }
}

int32_t PkgReadData(PkgContext* c, uint8_t* buffer, uint32_t storedLength) {
    PkgRecord r;
    if (!ReadTyped(c, &r, PKG_LONG_RECORD_SIZE, PKG_REC_DATA_START)) return -1;
    // Salvaging, a chunk must be all there: a piece lost with a volume cut
    // short would leave bytes of another chunk in its place.
    if (c->salvage && PkgDataLength(r) != storedLength) return CorruptData(c);
    uint32_t sum = 0;
    for (;;) {
        if (!PkgReadRecord(c, &r, PKG_LONG_RECORD_SIZE)) return -1;
        const uint16_t type = PkgRecordType(r);
        if (type == PKG_REC_DATA_END)
            return c->salvage && sum != storedLength ? CorruptData(c) : int32_t(sum);
        if (type != PKG_REC_DATA_PIECE) return CorruptData(c);
        const uint32_t piece = PkgDataLength(r);
        if (!PkgPieceFits(sum, piece, storedLength)) return CorruptData(c);
        // On a fixed drive the end of the volume is looked past first.
        const int32_t got = PkgRead(c, buffer + sum, piece, c->removable);
        if (got >= 0 && uint32_t(got) == piece) {
            sum += piece;
        } else if (got == 0 && c->removable) {
            // The piece's bytes are not on this volume: go on with the next
            // record of the next one.
            if (!PkgNextReadVolume(c)) return -1;
        } else if (got == 0 && PkgNextFixedVolume(c)) {
            continue;
        } else {
            if (!c->removable) PkgAskRetry(c, PKG_OP_READ);
            return -1;
        }
    }
}

void PkgSetChunkPlaceCallback(PkgContext* c, PkgChunkReadPlaceFn callback, void* data) {
    c->chunkPlaceCallback = callback;
    c->chunkPlaceData = data;
}

bool PkgBeginReadEntry(PkgContext* c, uint32_t entryId) {
    c->readState = PKG_READ_LOST;
    if (!PkgFindEntry(c, entryId, &c->currentEntry)) return false;
    c->readState = PKG_READ_IN_ENTRY;
    return true;
}

PkgNextInEntry PkgReadNextChunk(PkgContext* c, PkgRecord* r) {
    if (!PkgReadRecord(c, r, PKG_SHORT_RECORD_SIZE)) return PkgNextInEntry::kFailed;
    const uint16_t type = PkgRecordType(*r);
    if (type == PKG_REC_ENTRY_END) {
        // Step back so that PkgEndEntry reads the entry end again.
        if (PkgSeek(c, -int32_t(PKG_SHORT_RECORD_SIZE), PKG_SEEK_CUR, true) == -1)
            return PkgNextInEntry::kFailed;
        c->readState = PKG_READ_IN_ENTRY;
        return PkgNextInEntry::kEnd;
    }
    if (type != PKG_REC_CHUNK_HEADER || PkgChunkStoredLength(*r) > PKG_MAX_CHUNK) {
        PkgReportCorrupt(c);
        return PkgNextInEntry::kFailed;
    }
    return PkgNextInEntry::kChunk;
}

bool PkgReadEntryChunks(PkgContext* c, PkgChunkFn callback, void* app) {
    ChunkBuffer buffer;
    if (!buffer.Reserve(c->currentEntry.chunkSize)) return PkgReportNoMemory(c);
    // Lost, unless it ends at a record of the entry.
    c->readState = PKG_READ_LOST;
    for (;;) {
        PkgRecord r;
        const PkgNextInEntry next = PkgReadNextChunk(c, &r);
        if (next != PkgNextInEntry::kChunk) return next == PkgNextInEntry::kEnd;
        const uint32_t storedLength = PkgChunkStoredLength(r);
        const uint16_t flags = PkgChunkFlags(r);
        if (c->chunkPlaceCallback != nullptr) {
            const int64_t at = PkgSeek(c, 0, PKG_SEEK_CUR, false);
            if (at >= int64_t(PKG_SHORT_RECORD_SIZE))
                c->chunkPlaceCallback(c->chunkPlaceData, uint16_t(c->volumeNumber - 1),
                                      at - int64_t(PKG_SHORT_RECORD_SIZE), storedLength);
        }
        if (!buffer.Reserve(storedLength)) return PkgReportNoMemory(c);

        const int32_t stored = PkgReadData(c, buffer.data(), storedLength);
        if (stored == -1) return false;
        const bool imploded = c->currentEntry.compressed != 0 && (flags & PKG_CHUNK_STORED) == 0;
        if (callback(app, reinterpret_cast<const char*>(buffer.data()), unsigned(stored),
                     imploded) != stored) {
            // Refused: the reading stands after the chunk, at a record.
            c->readState = PKG_READ_IN_ENTRY;
            return false;
        }
    }
}

namespace {

// The chunk callback of PkgReadEntryData: expands what is imploded, into one
// block kept for the whole entry, and passes the data on.
struct Expanding {
    PkgContext* context;
    PkgDataFn callback;
    void* app;
    PkgChunkBlock block;
    ~Expanding() { PkgFreeBlock(block.bytes); }
};

int ExpandAndPass(void* app, const char* stored, unsigned length, bool imploded) {
    auto* e = static_cast<Expanding*>(app);
    const char* data = stored;
    unsigned n = length;
    if (imploded) {
        const unsigned errorId = PkgExpandChunk(stored, length, &e->block);
        if (errorId != PKG_IDS_OK) {
            PkgContextMessage(e->context, errorId, PKG_MB_ICONHAND);
            return -1;
        }
        data = reinterpret_cast<const char*>(e->block.bytes);
        n = e->block.length;
    }
    return e->callback(e->app, data, n) == int(n) ? int(length) : -1;
}

}  // namespace

bool PkgReadEntryData(PkgContext* c, PkgDataFn callback, void* app) {
    Expanding expanding{c, callback, app, {}};
    return PkgReadEntryChunks(c, ExpandAndPass, &expanding);
}

bool PkgEndReadEntry(PkgContext* c) {
    PkgRecord r;
    c->readState = PKG_READ_LOST;
    if (!ReadTyped(c, &r, PKG_SHORT_RECORD_SIZE, PKG_REC_ENTRY_END)) return false;
    c->readState = PKG_READ_AT_ENTRY;
    return true;
}

namespace {

// The entry block of PkgReadEntry, grown as each chunk arrives.
struct EntryBlock {
    PkgContext* context;
    uint8_t* bytes;
    uint32_t length;
};

int AppendChunk(void* app, const char* data, unsigned length) {
    auto* block = static_cast<EntryBlock*>(app);
    const uint32_t grown = block->length + length;
    // An entry longer than 32 bits of length cannot be held in one block.
    auto* bytes = grown < block->length
                      ? nullptr
                      : static_cast<uint8_t*>(std::realloc(block->bytes, grown ? grown : 1));
    if (bytes == nullptr) {
        PkgReportNoMemory(block->context);
        std::free(block->bytes);
        block->bytes = nullptr;
        return -1;
    }
    std::memcpy(bytes + block->length, data, length);
    block->bytes = bytes;
    block->length = grown;
    return int(length);
}

}  // namespace

void* PkgReadEntry(PkgContext* c, uint32_t entryId, uint32_t* length) {
    EntryBlock block{c, nullptr, 0};
    const bool ok = PkgBeginReadEntry(c, entryId) && PkgReadEntryData(c, AppendChunk, &block) &&
                    PkgEndReadEntry(c);
    if (!ok) {
        std::free(block.bytes);
        return nullptr;
    }
    if (length != nullptr) *length = block.length;
    return block.bytes;
}

void PkgFreeBlock(void* block) { std::free(block); }
