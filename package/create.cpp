// Creating a package: its first volume, entries written chunk by chunk
// (imploded, or stored where implode does not pay), on the caller's thread or
// with the chunks imploded on the write queue's, and their records handed to
// the volumes in turn (volume_write.cpp).
#include "package/internal.h"
#include "package/write_queue.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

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
            PkgFreeContext(c);
            return nullptr;
        }
        if (headerBlock != nullptr) std::memcpy(c->headerBlock, headerBlock, headerBlockSize);
    }
    c->timeStamp = c->host->Now();

    if (!PkgCreateVolume(c)) {
        PkgFreeContext(c);
        return nullptr;
    }
    return c;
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
