// The package library's operations that stay inside it: one record across
// volume boundaries, finding, skipping and reading chunks, writing records and
// pieces, the kit calls, and the reports that several modules share.
#ifndef TAV_PACKAGE_INTERNAL_H
#define TAV_PACKAGE_INTERNAL_H

#include "package/package.h"
#include "package/records.h"

#include <cstdint>
#include <memory>

// --- Reports (volume.cpp) --------------------------------------------------

// Reports a failed file operation on the context's path. True when the user
// asked to try it again (OK on a removable drive); on another drive the
// message is shown once and the answer is false.
bool PkgAskRetry(PkgContext* context, PkgFileOp op);
// "Unable to allocate global memory." through the context; always false.
bool PkgReportNoMemory(PkgContext* context);
// "File %s is corrupt." with the context's path; always false.
bool PkgReportCorrupt(PkgContext* context);
// Calls the progress callback, if there is one; 0 means go on.
int32_t PkgCallProgress(PkgContext* context, uint16_t code);

// --- Contexts (context.cpp) -----------------------------------------------

// A zero-filled context for the mode with its owner, full path, signatures
// and drive type; null after the message when there is no memory for it or
// the path is not a valid name (or does not fit the path field).
PkgContext* PkgNewContext(PkgHost* host, PkgWindow owner, const char* path, uint32_t signature1,
                          uint32_t signature2, uint16_t mode);
// Closes the volume file open and frees the context with its header block:
// PkgClose, once the write queue's work is written and the queue gone;
// alone, for a context that failed to open or to be created (no queue yet).
void PkgFreeContext(PkgContext* context);

// --- Reading (read.cpp) ----------------------------------------------------

// On a drive where no disk is changed, at the end of a volume: the next
// volume found among the candidates (PkgNextVolumeCandidates), opened and
// validated, its file the context's path from then on. False when none holds
// it (nothing said, the volume open as it was), or when the one that does
// cannot be opened after all (said).
bool PkgNextFixedVolume(PkgContext* context);

// Closes the volume, asks for the next disk and opens the next volume: false
// when none can be had (volumesEnded is then set). Salvaging, false too when
// a later volume was taken for a missing one: it is open at its first record,
// and the stream breaks there.
bool PkgNextReadVolume(PkgContext* context);
bool PkgReadRecord(PkgContext* context, PkgRecord* record, uint32_t size);
bool PkgFindEntry(PkgContext* context, uint32_t entryId, PkgEntryHeader* found);
// The same for the first entry that `wanted` accepts.
bool PkgFindWantedEntry(PkgContext* context, PkgWantedFn wanted, void* app, PkgEntryHeader* found);
// Passes over the rest of the entry being read, up to and with its end.
bool PkgSkipEntryChunks(PkgContext* context);
bool PkgSkipData(PkgContext* context, uint32_t storedLength, PkgRecord* after, bool* held);
// The pieces of one chunk may add up to its stored length at most, and no
// chunk can be longer than a 16-bit length says: anything else is corrupt,
// whether the bytes are read, passed over or located.
inline bool PkgPieceFits(uint32_t sum, uint32_t piece, uint32_t storedLength) {
    return storedLength <= PKG_MAX_CHUNK && piece <= storedLength - sum;
}
// Reads the stored bytes of the chunk whose header has just been read into
// buffer, which holds at least storedLength bytes; the number read or -1.
int32_t PkgReadData(PkgContext* context, uint8_t* buffer, uint32_t storedLength);
// Inside an entry, the record after a chunk (or after the entry header):
// a chunk header (its stored length no longer than a chunk can be), or the
// entry end, which is to be read again by PkgEndEntry (the reading stands
// before it, at a record of the entry); else corrupt (said) or unreadable.
enum class PkgNextInEntry { kChunk, kEnd, kFailed };
PkgNextInEntry PkgReadNextChunk(PkgContext* context, PkgRecord* record);
bool PkgBeginReadEntry(PkgContext* context, uint32_t entryId);
bool PkgEndReadEntry(PkgContext* context);

// --- Creation (create.cpp) -------------------------------------------------

bool PkgCreateVolume(PkgContext* context);
// position: where the record was written, when wanted (may be null).
bool PkgWriteRecord(PkgContext* context, const PkgRecord& record, uint32_t size, int64_t* position);
bool PkgWriteData(PkgContext* context, const uint8_t* bytes, uint32_t length);
int32_t PkgWritePiece(PkgContext* context, const uint8_t* bytes, uint32_t count);
bool PkgBeginWriteEntry(PkgContext* context, uint32_t entryId, uint16_t compressed);
bool PkgEndWriteEntry(PkgContext* context);

class PkgImploder;
// The form a chunk is written in: its bytes imploded, or stored where
// implode does not pay (PKG_CHUNK_STORED), or the message to show instead.
struct PkgChunkForm {
    unsigned errorId;  // PKG_IDS_OK, or why the chunk has no form
    const uint8_t* bytes;
    uint32_t length;
    uint16_t flags;
};
// The form of a chunk of `entry`'s: it touches no context, so that any
// thread may make it. The imploded bytes are the imploder's.
PkgChunkForm PkgFormChunk(PkgImploder* imploder, const PkgEntryHeader& entry, const uint8_t* data,
                          uint32_t length);
// Writes a chunk of `entry` in its form (or shows its message: false).
bool PkgPutChunk(PkgContext* context, const PkgEntryHeader& entry, const PkgChunkForm& form);

// --- The kit calls (kit.cpp) -----------------------------------------------

// One expansion or compression: the input, and the output block. The block
// is the caller's before and after the call, whatever its result (free it
// with PkgFreeBlock): one lent with its capacity is written into and grown
// as needed, so that a caller expanding chunk after chunk keeps one block
// instead of allocating, clearing and freeing one per chunk.
struct PkgKitRequest {
    const uint8_t* input;
    uint32_t inputLength;
    uint8_t* output;  // null, or a malloc'd block of outputCapacity bytes
    uint32_t outputCapacity;
    uint32_t outputLength;  // set on success
};

// Grows a block of package data to `wanted` bytes at least (in steps, up to
// the longest chunk), keeping its contents and zero-filling the new part;
// false, with the block as it was, when memory runs out.
bool PkgGrowBlock(uint8_t** block, uint32_t* capacity, uint32_t wanted);
// Gives the error id (a string number) in *errorId: PKG_IDS_OK on success.
bool PkgExplode(unsigned* errorId, PkgKitRequest* request);

// Compresses an entry's chunks one after another with the codec's
// whole-buffer form, into blocks kept for the entry: its work buffer and an
// output block as long as the longest chunk can become.
class PkgImploder {
public:
    // Makes room for chunks of up to chunkSize bytes; false when memory runs out.
    bool Reserve(uint32_t chunkSize);
    // PKG_IDS_OK with the stream in output(), length() bytes of it; or the
    // message to show.
    unsigned Implode(const uint8_t* input, uint32_t length);
    const uint8_t* output() const { return output_.get(); }
    uint32_t length() const { return length_; }

private:
    std::unique_ptr<char[]> work_;
    std::unique_ptr<uint8_t[]> output_;
    uint32_t capacity_ = 0;
    uint32_t length_ = 0;
};

#endif  // TAV_PACKAGE_INTERNAL_H
