// Writing onto the volumes of a package being created: each volume with its
// header and header block, and records and pieces that move to the next disk
// when one is full. Beneath the entries and the write queue, which hand it
// their records and chunks in turn.
#include "package/internal.h"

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
