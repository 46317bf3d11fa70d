// Creating a package: volumes with their header and header block, entries
// written chunk by chunk (imploded, or stored where implode does not pay), and
// records and pieces that move to the next disk when one is full.
#include "package/internal.h"
#include "package/write_queue.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Least room a new volume must have on a removable disk.
constexpr uint32_t kLeastVolumeSpace = 512;
// A piece gets at most this many tries to be written.
constexpr int kPieceTries = 3;

// A volume whose header or header block could not be written whole does not
// stay behind.
bool DiscardVolume(PkgContext* c) {
    PkgCloseFile(c, false);
    PkgDeleteFile(c);
    return false;
}

int DriveLetter(const PkgContext* c) { return static_cast<unsigned char>(c->path[0]); }

}  // namespace

PkgContext* PkgCreate(PkgHost* host, PkgWindow owner, const char* path, uint32_t signature1,
                      uint32_t signature2, const void* headerBlock, uint16_t headerBlockSize) {
    PkgContext* c = PkgNewContext(host, owner, path, signature1, signature2, PKG_MODE_CREATE);
    if (c == nullptr) return nullptr;
    c->headerBlockSize = headerBlockSize;

    // An empty header block is no header block: the volumes say size 0.
    if (headerBlockSize > 0) {
        c->headerBlock = static_cast<uint8_t*>(std::calloc(headerBlockSize, 1));
        if (c->headerBlock == nullptr) {
            PkgMessage(host, owner, PKG_IDS_PACKAGE, PKG_IDS_NO_MEMORY, PKG_MB_ICONHAND);
            PkgClose(c);
            return nullptr;
        }
        if (headerBlock != nullptr) std::memcpy(c->headerBlock, headerBlock, headerBlockSize);
    }
    c->timeStamp = c->host->Now();

    if (!PkgCreateVolume(c)) {
        PkgClose(c);
        return nullptr;
    }
    return c;
}

bool PkgCreateVolume(PkgContext* c) {
    for (;;) {
        if (c->host->Exists(c->path) &&
            PkgContextMessage(c, PKG_IDS_OVERWRITE_PACKAGE,
                              PKG_MB_YESNO | PKG_MB_ICONQUESTION | PKG_MB_DEFBUTTON2,
                              c->path) != PKG_IDYES)
            return false;

        c->fileHandle = PkgCreateFile(c, 0, true);
        if (c->fileHandle == PKG_FILE_ERROR) {
            c->fileHandle = PKG_NO_FILE;
            return false;
        }

        if (c->removable && PkgFreeSpace(c) < kLeastVolumeSpace) {
            PkgCloseFile(c, false);
            PkgDeleteFile(c);
            if (PkgContextMessage(c, PKG_IDS_DISK_TOO_FULL, PKG_MB_OKCANCEL | PKG_MB_ICONASTERISK,
                                  DriveLetter(c)) == PKG_IDOK)
                continue;
            return false;
        }

        const uint16_t blockSize = c->headerBlock != nullptr ? c->headerBlockSize : 0;
        uint8_t header[PKG_VOLUME_HEADER_SIZE];
        PkgPutVolumeHeader(header, PkgVolumeHeader{PKG_HEADER_MARK, c->signature1, c->signature2,
                                                   c->volumeNumber, blockSize, c->timeStamp});
        ++c->volumeNumber;

        if (PkgWrite(c, header, sizeof header, true) != int32_t(sizeof header))
            return DiscardVolume(c);
        if (blockSize != 0 && PkgWrite(c, c->headerBlock, blockSize, true) != int32_t(blockSize))
            return DiscardVolume(c);
        return true;
    }
}

namespace {

// An entry's own record, written now or, when chunks are imploded on other
// threads, after what waits before it.
bool WriteInTurn(PkgContext* c, const PkgRecord& record, uint32_t size) {
    return c->writeQueue != nullptr ? c->writeQueue->AddRecord(c, record, size)
                                    : PkgWriteRecord(c, record, size, nullptr);
}

}  // namespace

bool PkgBeginWriteEntry(PkgContext* c, uint32_t entryId, uint16_t compressed) {
    const PkgEntryHeader entry{0, entryId, compressed, PKG_CHUNK_SIZE};
    if (!WriteInTurn(c, PkgMakeEntryHeader(entry), PKG_LONG_RECORD_SIZE)) return false;
    c->currentEntry = entry;
    return true;
}

bool PkgWriteRecord(PkgContext* c, const PkgRecord& record, uint32_t size, int64_t* position) {
    for (;;) {
        int64_t at = 0;
        if (position != nullptr && (at = PkgSeek(c, 0, PKG_SEEK_CUR, true)) == -1) return false;
        const int32_t written = PkgWrite(c, record.bytes, size, false);
        if (written == int32_t(size)) {
            if (position != nullptr) *position = at;
            return true;
        }
        if (c->removable && written == 0) {
            // The disk is full: the whole record goes to the next volume.
            if (!PkgNextDisk(c) || !PkgCreateVolume(c)) return false;
            continue;
        }
        if (!PkgAskRetry(c, PKG_OP_WRITE)) return false;
    }
}

PkgChunkForm PkgFormChunk(PkgImploder* imploder, const PkgEntryHeader& entry, const uint8_t* data,
                          uint32_t n) {
    if (entry.compressed == 0) return PkgChunkForm{PKG_IDS_OK, data, n, 0};
    if (!imploder->Reserve(entry.chunkSize)) return PkgChunkForm{PKG_IDS_NO_MEMORY, data, n, 0};
    const unsigned errorId = imploder->Implode(data, n);
    if (errorId != PKG_IDS_OK) return PkgChunkForm{errorId, data, n, 0};
    // Compared with the chunk size, not the chunk's own length: a short
    // chunk that grows a little stays imploded.
    if (imploder->length() > entry.chunkSize)
        return PkgChunkForm{PKG_IDS_OK, data, n, PKG_CHUNK_STORED};
    return PkgChunkForm{PKG_IDS_OK, imploder->output(), imploder->length(), 0};
}

bool PkgPutChunk(PkgContext* c, const PkgEntryHeader& entry, const PkgChunkForm& form) {
    if (form.errorId != PKG_IDS_OK) {
        PkgContextMessage(c, form.errorId, PKG_MB_ICONHAND);
        return false;
    }
    return PkgWriteRecord(c, PkgMakeChunkHeader(entry, form.length, form.flags),
                          PKG_SHORT_RECORD_SIZE, nullptr) &&
           PkgWriteData(c, form.bytes, form.length);
}

namespace {

// Writes one chunk of the current entry.
bool WriteChunk(PkgContext* c, PkgImploder* imploder, const uint8_t* data, uint32_t n) {
    return PkgPutChunk(c, c->currentEntry, PkgFormChunk(imploder, c->currentEntry, data, n));
}

// The imploder of an entry being written, when its chunks are imploded;
// false after the message when there is no memory for it.
bool ReserveFor(PkgContext* c, PkgImploder* imploder) {
    if (c->currentEntry.compressed == 0 || imploder->Reserve(c->currentEntry.chunkSize))
        return true;
    return PkgReportNoMemory(c);
}

// PkgWriteEntryData with the chunks imploded on the queue's threads.
bool QueueEntryData(PkgContext* c, PkgReadFn callback, void* app) {
    PkgWriteQueue& queue = *c->writeQueue;
    const uint16_t chunkSize = c->currentEntry.chunkSize;
    for (;;) {
        uint8_t* buffer = queue.ChunkBuffer(c, chunkSize);
        if (buffer == nullptr) return false;
        const int got = callback(app, reinterpret_cast<char*>(buffer), chunkSize);
        if (got == 0) return true;
        if (got < 0 || got > int(chunkSize)) return false;
        queue.AddChunk(c->currentEntry, uint32_t(got));
    }
}

struct Memory {
    const uint8_t* bytes;
    uint32_t left;
};

int ReadMemory(void* app, char* buffer, unsigned largest) {
    auto* m = static_cast<Memory*>(app);
    const uint32_t n = m->left < largest ? m->left : largest;
    if (n == 0) return 0;  // an empty entry's bytes may be no pointer at all
    std::memcpy(buffer, m->bytes, n);
    m->bytes += n;
    m->left -= n;
    return int(n);
}

}  // namespace

bool PkgWriteEntryData(PkgContext* c, PkgReadFn callback, void* app) {
    if (c->writeQueue != nullptr) return QueueEntryData(c, callback, app);
    const uint16_t chunkSize = c->currentEntry.chunkSize;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[chunkSize ? chunkSize : 1]);
    if (!buffer) return PkgReportNoMemory(c);
    PkgImploder imploder;
    if (!ReserveFor(c, &imploder)) return false;

    for (;;) {
        const int got = callback(app, reinterpret_cast<char*>(buffer.get()), chunkSize);
        if (got == 0) return true;
        // -1 has been reported by the callback; more than asked for breaks
        // its contract and would not fit the buffer.
        if (got < 0 || got > int(chunkSize)) return false;
        if (!WriteChunk(c, &imploder, buffer.get(), uint32_t(got))) return false;
    }
}

bool PkgWriteData(PkgContext* c, const uint8_t* bytes, uint32_t length) {
    if (!PkgWriteRecord(c, PkgMakeDataRecord(PKG_REC_DATA_START, length), PKG_LONG_RECORD_SIZE,
                        nullptr))
        return false;
    while (length > 0) {
        const int32_t stored = PkgWritePiece(c, bytes, length);
        if (stored == -1) return false;
        bytes += stored;
        length -= uint32_t(stored);
    }
    return PkgWriteRecord(c, PkgMakeDataRecord(PKG_REC_DATA_END, 0), PKG_LONG_RECORD_SIZE, nullptr);
}

int32_t PkgWritePiece(PkgContext* c, const uint8_t* bytes, uint32_t count) {
    for (int tries = 0;; ++tries) {
        int64_t at = 0;
        if (!PkgWriteRecord(c, PkgMakeDataRecord(PKG_REC_DATA_PIECE, count), PKG_LONG_RECORD_SIZE,
                            &at))
            return -1;
        const int32_t written = PkgWrite(c, bytes, count, false);
        if (written == int32_t(count)) return int32_t(count);

        if (!c->removable || tries == kPieceTries - 1) {
            PkgContextMessage(c, PKG_IDS_WRITE, PKG_MB_ICONHAND, c->path);
            return -1;
        }
        // Take back the piece record and whatever of its bytes got written.
        if (PkgSeek(c, at, PKG_SEEK_SET, true) == -1 || PkgTruncate(c, true) == -1) return -1;

        if (written == -1) {
            if (PkgContextMessage(c, PKG_IDS_WRITE_RETRY, PKG_MB_ICONQUESTION | PKG_MB_OKCANCEL,
                                  c->path) != PKG_IDOK)
                return -1;
        } else if (written > 0) {
            count = uint32_t(written);  // the piece ends where the disk did
        } else {
            const uint32_t free = PkgFreeSpace(c);
            if (free > PKG_LONG_RECORD_SIZE) {
                // Record and bytes fill the disk exactly.
                if (free - PKG_LONG_RECORD_SIZE < count) count = free - PKG_LONG_RECORD_SIZE;
            } else if (!PkgNextDisk(c) || !PkgCreateVolume(c)) {
                return -1;
            }
        }
    }
}

bool PkgEndWriteEntry(PkgContext* c) {
    return WriteInTurn(c, PkgMakeEntryEnd(c->currentEntry), PKG_SHORT_RECORD_SIZE);
}

unsigned PkgSetWriteThreads(PkgContext* c, unsigned threads) {
    // What waits is written before the queue that holds it goes.
    if (c->mode == PKG_MODE_CREATE && PkgFlush(c)) {
        delete c->writeQueue;
        c->writeQueue = threads > 1 ? PkgWriteQueue::Start(threads).release() : nullptr;
    }
    return c->writeQueue != nullptr ? c->writeQueue->threads() : 1;
}

bool PkgFlush(PkgContext* c) { return c->writeQueue == nullptr || c->writeQueue->Flush(c); }

bool PkgAddEntry(PkgContext* c, uint32_t entryId, uint16_t compressed, const void* data,
                 uint32_t length) {
    if (!PkgBeginWriteEntry(c, entryId, compressed)) return false;
    if (c->writeQueue != nullptr) {
        // The chunks wait in the queue in copies of their own.
        Memory memory{static_cast<const uint8_t*>(data), length};
        return PkgWriteEntryData(c, ReadMemory, &memory) && PkgEndWriteEntry(c);
    }
    // The chunks are imploded straight from the caller's bytes.
    PkgImploder imploder;
    if (!ReserveFor(c, &imploder)) return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    const uint32_t chunkSize = c->currentEntry.chunkSize;
    for (uint32_t at = 0; at < length; at += chunkSize) {
        const uint32_t n = length - at < chunkSize ? length - at : chunkSize;
        if (!WriteChunk(c, &imploder, bytes + at, n)) return false;
    }
    return PkgEndWriteEntry(c);
}
