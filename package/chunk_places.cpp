// Finding where an entry's chunks stand: the records of PkgReadEntryChunks,
// the pieces' bytes passed over instead of read.
#include "package/chunk_places.h"

#include "package/internal.h"

namespace {

bool ReadTyped(PkgContext* c, PkgRecord* r, uint32_t size, uint16_t type) {
    if (!PkgReadRecord(c, r, size)) return false;
    return PkgRecordType(*r) == type || PkgReportCorrupt(c);
}

// The piece's bytes from where the reading stands: true with the place of
// the bytes and the reading after them; true with no place when they are not
// on this volume (the next record is the next volume's, as PkgReadData reads
// it); false when the volume cannot be read (said).
bool PassPiece(PkgContext* c, uint32_t length, PkgPiecePlace* place, bool* placed) {
    *placed = false;
    for (;;) {
        const int64_t at = PkgSeek(c, 0, PKG_SEEK_CUR, true);
        if (at == -1) return false;
        // One byte tells whether the piece begins on this volume; the rest is
        // passed over, as skipping does, and a volume cut short inside it is
        // found by the reader of the place.
        uint8_t first;
        const int32_t got = PkgRead(c, &first, 1, false);
        if (got == 1) {
            if (PkgSeek(c, int64_t(length) - 1, PKG_SEEK_CUR, true) == -1) return false;
            *place = PkgPiecePlace{PkgGetVolumeIndex(c) - 1, c->fileHandle, at, length};
            *placed = true;
            return true;
        }
        if (got == -1) {
            if (PkgAskRetry(c, PKG_OP_READ)) continue;
            return false;
        }
        if (c->removable) return PkgNextReadVolume(c);
        if (PkgNextFixedVolume(c)) continue;
        PkgAskRetry(c, PKG_OP_READ);
        return false;
    }
}

// The places of the chunk whose header has just been read.
bool LocateData(PkgContext* c, PkgChunkPlace* chunk) {
    PkgRecord r;
    if (!ReadTyped(c, &r, PKG_LONG_RECORD_SIZE, PKG_REC_DATA_START)) return false;
    // Salvaging, a chunk must be all there, as PkgReadData wants it.
    if (c->salvage && PkgDataLength(r) != chunk->storedLength) return PkgReportCorrupt(c);
    uint32_t sum = 0;
    for (;;) {
        if (!PkgReadRecord(c, &r, PKG_LONG_RECORD_SIZE)) return false;
        const uint16_t type = PkgRecordType(r);
        if (type == PKG_REC_DATA_END) {
            if (c->salvage && sum != chunk->storedLength) return PkgReportCorrupt(c);
            chunk->storedLength = sum;
            return true;
        }
        if (type != PKG_REC_DATA_PIECE) return PkgReportCorrupt(c);
        const uint32_t piece = PkgDataLength(r);
        if (!PkgPieceFits(sum, piece, chunk->storedLength)) return PkgReportCorrupt(c);
        if (piece == 0) continue;
        PkgPiecePlace place;
        bool placed;
        if (!PassPiece(c, piece, &place, &placed)) return false;
        if (!placed) continue;
        chunk->pieces.push_back(place);
        sum += piece;
    }
}

}  // namespace

bool PkgLocateEntryChunks(PkgContext* c, PkgChunkPlaceFn callback, void* app) {
    c->readState = PKG_READ_LOST;
    for (;;) {
        PkgRecord r;
        const PkgNextInEntry next = PkgReadNextChunk(c, &r);
        if (next != PkgNextInEntry::kChunk) return next == PkgNextInEntry::kEnd;
        PkgChunkPlace chunk;
        chunk.storedLength = PkgChunkStoredLength(r);
        chunk.imploded =
            c->currentEntry.compressed != 0 && (PkgChunkFlags(r) & PKG_CHUNK_STORED) == 0;
        if (!LocateData(c, &chunk)) return false;
        if (!callback(app, chunk)) {
            c->readState = PKG_READ_IN_ENTRY;
            return false;
        }
    }
}

PkgHost* PkgSwapHost(PkgContext* c, PkgHost* host) {
    PkgHost* before = c->host;
    c->host = host;
    return before;
}
