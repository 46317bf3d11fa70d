// Salvage: going on past damage. Where the records are sound they are
// followed, as a reader that skips entries does; where the stream is lost
// (a record of the wrong type, a piece that does not fit, a volume missing
// or unreadable), it is searched byte by byte for an entry header that can be
// trusted: one that stands whole, as the format lays it out, for an entry
// that is wanted, and followed by a whole entry end of that entry or by a
// whole chunk header of it and the chunk's data start, of its length. Every
// length is bounded by the format before it is used, and the search reads
// through one window of fixed size.
#include "package/internal.h"

#include <cstring>
#include <memory>
#include <new>

void PkgSetSalvage(PkgContext* c, bool salvage) { c->salvage = salvage; }

namespace {

// What a candidate needs: an entry header, the record after it and, after a
// chunk header, the chunk's data start.
constexpr uint32_t kAfterHeader = PKG_LONG_RECORD_SIZE + PKG_SHORT_RECORD_SIZE;
constexpr uint32_t kCandidate = kAfterHeader + PKG_LONG_RECORD_SIZE;
// Read at a time; the last bytes of a window that a candidate may still need
// move to its start.
constexpr uint32_t kWindow = 65536;

enum class Verdict { kNo, kYes, kMore };

// Whether an entry to begin starts at `at`, with `available` bytes of the
// volume there (all that is left of it when `volumeEnds`).
Verdict Candidate(const uint8_t* at, uint32_t available, bool volumeEnds, PkgWantedFn wanted,
                  void* app, PkgEntryHeader* entry) {
    if (available < PKG_LONG_RECORD_SIZE) return volumeEnds ? Verdict::kNo : Verdict::kMore;
    if (!PkgIsWholeRecord(at, PKG_REC_ENTRY_HEADER)) return Verdict::kNo;
    PkgRecord header;
    std::memcpy(header.bytes, at, PKG_LONG_RECORD_SIZE);
    *entry = PkgGetEntryHeader(header);
    if (!wanted(app, entry->entryId)) return Verdict::kNo;
    // What follows a header at a volume's end (a fragment or nothing) is on
    // the next volume: the header is trusted by the records that are there,
    // and reading the entry checks the rest.
    if (available < kCandidate && !volumeEnds) return Verdict::kMore;
    if (available < kAfterHeader) return Verdict::kYes;
    const uint8_t* next = at + PKG_LONG_RECORD_SIZE;
    if (PkgIsWholeRecord(next, PKG_REC_ENTRY_END))
        return PkgRepeatsEntry(next, *entry) ? Verdict::kYes : Verdict::kNo;
    if (!PkgIsWholeRecord(next, PKG_REC_CHUNK_HEADER) || !PkgRepeatsEntry(next, *entry))
        return Verdict::kNo;
    if (available < kCandidate) return Verdict::kYes;
    const uint8_t* start = next + PKG_SHORT_RECORD_SIZE;
    PkgRecord chunk{}, data{};
    std::memcpy(chunk.bytes, next, PKG_SHORT_RECORD_SIZE);
    std::memcpy(data.bytes, start, PKG_LONG_RECORD_SIZE);
    return PkgIsWholeRecord(start, PKG_REC_DATA_START) &&
                   PkgDataLength(data) == PkgChunkStoredLength(chunk)
               ? Verdict::kYes
               : Verdict::kNo;
}

// The entry found is the one being read, its header behind the reading.
bool Begin(PkgContext* c, const PkgEntryHeader& entry, PkgEntryHeader* found) {
    c->currentEntry = entry;
    c->readState = PKG_READ_IN_ENTRY;
    *found = entry;
    return true;
}

// Reads on from `*held` bytes in the window; false when the volume can give
// no more (its end, or a failure not to be retried).
bool Fill(PkgContext* c, uint8_t* window, uint32_t* held) {
    for (;;) {
        const int32_t got = PkgRead(c, window + *held, kWindow - *held, false);
        if (got == -1 && PkgAskRetry(c, PKG_OP_READ)) continue;
        if (got > 0) *held += uint32_t(got);
        return got >= 0 && *held == kWindow;
    }
}

bool Search(PkgContext* c, PkgWantedFn wanted, void* app, PkgEntryHeader* found) {
    std::unique_ptr<uint8_t[]> window(new (std::nothrow) uint8_t[kWindow]);
    if (!window) return PkgReportNoMemory(c);
    // From the start of the record that broke the stream: it may itself be
    // the entry header wanted (an entry whose end is missing, say).
    // Positions in 64 bits: a volume on a hard disk may pass 2 and 4 GiB.
    int64_t at = PkgSeek(c, 0, PKG_SEEK_CUR, true);
    if (at != -1) {
        at -= c->lastRecordSize;
        if (at < 0 || PkgSeek(c, at, PKG_SEEK_SET, true) == -1) at = -1;
    }
    uint32_t held = 0;
    for (;;) {
        if (PkgCallProgress(c, PKG_PROGRESS_WORKING) != 0) return false;
        // A volume whose place is lost is left for the next.
        bool volumeEnds = at == -1 || !Fill(c, window.get(), &held);
        uint32_t o = 0;
        for (; o < held; ++o) {
            PkgEntryHeader entry;
            const Verdict v =
                Candidate(window.get() + o, held - o, volumeEnds, wanted, app, &entry);
            if (v == Verdict::kMore) break;
            if (v == Verdict::kNo) continue;
            const int64_t after = at + o + PKG_LONG_RECORD_SIZE;
            if (PkgSeek(c, after, PKG_SEEK_SET, true) != -1) {
                c->lastRecordSize = PKG_LONG_RECORD_SIZE;
                return Begin(c, entry, found);
            }
            volumeEnds = true;  // a volume that cannot be placed is left too
            break;
        }
        if (volumeEnds) {
            // A later volume taken for a missing one is searched all the same.
            if (!PkgNextReadVolume(c) && c->volumesEnded) return false;
            at = PkgSeek(c, 0, PKG_SEEK_CUR, true);
            held = 0;
            continue;
        }
        std::memmove(window.get(), window.get() + o, held - o);
        at += o;
        held -= o;
    }
}

}  // namespace

bool PkgSalvageNext(PkgContext* c, PkgWantedFn wanted, void* app, PkgEntryHeader* found) {
    if (c->volumesEnded) return false;
    if (c->readState == PKG_READ_IN_ENTRY)
        c->readState = PkgSkipEntryChunks(c) ? PKG_READ_AT_ENTRY : PKG_READ_LOST;
    if (c->readState == PKG_READ_AT_ENTRY) {
        PkgEntryHeader entry;
        c->readState = PKG_READ_LOST;
        if (PkgFindWantedEntry(c, wanted, app, &entry)) return Begin(c, entry, found);
    }
    if (c->volumesEnded) return false;
    return Search(c, wanted, app, found);
}
