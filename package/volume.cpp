// The file operations on a package's volume file, each reporting a failure in
// the package's own words and offering Retry on a removable drive; the prompt
// for the next disk; opening and validating the next volume of a package
// being read; the two drive queries.
#include "package/internal.h"

#include <cstdlib>

namespace {

struct FailureReport {
    unsigned removableId, removableStyle;
    unsigned fixedId, fixedStyle;
};

// By PkgFileOp. A read or write asks its Retry question with the question
// icon; on a fixed drive those two only inform.
constexpr FailureReport kReports[] = {
    {PKG_IDS_OPEN_RETRY, PKG_MB_ICONHAND | PKG_MB_OKCANCEL, PKG_IDS_OPEN,
     PKG_MB_ICONHAND | PKG_MB_OKCANCEL},
    {PKG_IDS_CREATE_RETRY, PKG_MB_ICONHAND | PKG_MB_OKCANCEL, PKG_IDS_CREATE,
     PKG_MB_ICONHAND | PKG_MB_OKCANCEL},
    {PKG_IDS_CLOSE_RETRY, PKG_MB_ICONHAND | PKG_MB_OKCANCEL, PKG_IDS_CLOSE,
     PKG_MB_ICONHAND | PKG_MB_OKCANCEL},
    {PKG_IDS_READ_RETRY, PKG_MB_ICONQUESTION | PKG_MB_OKCANCEL, PKG_IDS_READ, PKG_MB_ICONHAND},
    {PKG_IDS_WRITE_RETRY, PKG_MB_ICONQUESTION | PKG_MB_OKCANCEL, PKG_IDS_WRITE, PKG_MB_ICONHAND},
    {PKG_IDS_SEEK_RETRY, PKG_MB_ICONHAND | PKG_MB_OKCANCEL, PKG_IDS_SEEK,
     PKG_MB_ICONHAND | PKG_MB_OKCANCEL},
};

// Runs one host operation, repeating it exactly while it fails and the user
// answers OK to its Retry question.
template <typename Op, typename Failed>
auto WithRetry(PkgContext* c, bool retry, PkgFileOp op, Op run, Failed failed) {
    for (;;) {
        auto result = run();
        if (!retry || !failed(result) || !PkgAskRetry(c, op)) return result;
    }
}

bool IsError(int64_t result) { return result == -1; }

// Closes the volume file silently, for the failure paths of validation.
void DropVolume(PkgContext* c) { PkgCloseFile(c, false); }

// Salvage: a later volume of the same package offered for the one wanted
// stands in for it; the ones between are missing.
bool TakesLaterVolume(const PkgContext* c, const PkgVolumeHeader& h) {
    return c->salvage && c->volumeNumber > 0 && h.volumeNumber > c->volumeNumber &&
           h.timeStamp == c->timeStamp;
}

// The volume is open and read up to its first record.
bool VolumeOpened(PkgContext* c) {
    ++c->volumeNumber;
    c->lastRecordSize = 0;
    return true;
}

}  // namespace

bool PkgAskRetry(PkgContext* c, PkgFileOp op) {
    const FailureReport& r = kReports[op];
    if (c->removable)
        return PkgContextMessage(c, r.removableId, r.removableStyle, c->path) == PKG_IDOK;
    PkgContextMessage(c, r.fixedId, r.fixedStyle, c->path);
    return false;
}

bool PkgReportNoMemory(PkgContext* c) {
    PkgContextMessage(c, PKG_IDS_NO_MEMORY, PKG_MB_ICONHAND);
    return false;
}

bool PkgReportCorrupt(PkgContext* c) {
    // A salvaging caller says itself what the damage cost.
    if (!c->salvage) PkgContextMessage(c, PKG_IDS_CORRUPT, PKG_MB_ICONHAND, c->path);
    return false;
}

int32_t PkgCallProgress(PkgContext* c, uint16_t code) {
    return c->progressCallback ? c->progressCallback(c, code, 0, 0, 0, 0) : 0;
}

PkgFile PkgOpenFile(PkgContext* c, unsigned mode, bool retry) {
    return WithRetry(
        c, retry, PKG_OP_OPEN, [&] { return c->host->Open(c->path, mode); }, IsError);
}

PkgFile PkgCreateFile(PkgContext* c, unsigned attribute, bool retry) {
    return WithRetry(
        c, retry, PKG_OP_CREATE,
        [&] {
            c->host->ClearReadOnly(c->path);
            return c->host->Create(c->path, attribute);
        },
        IsError);
}

int PkgCloseFile(PkgContext* c, bool retry) {
    const int result = WithRetry(
        c, retry, PKG_OP_CLOSE, [&] { return c->host->Close(c->fileHandle); }, IsError);
    // Whatever the outcome, the handle is given up, so that closing the
    // context later closes nothing twice.
    c->fileHandle = PKG_NO_FILE;
    return result;
}

int PkgDeleteFile(PkgContext* c) { return c->host->Delete(c->path); }

int32_t PkgRead(PkgContext* c, void* buffer, uint32_t count, bool retry) {
    return WithRetry(
        c, retry, PKG_OP_READ, [&] { return c->host->Read(c->fileHandle, buffer, count); },
        [&](int32_t n) { return n < 0 || uint32_t(n) != count; });
}

int32_t PkgWrite(PkgContext* c, const void* buffer, uint32_t count, bool retry) {
    return WithRetry(
        c, retry, PKG_OP_WRITE, [&] { return c->host->Write(c->fileHandle, buffer, count); },
        [&](int32_t n) { return n < 0 || uint32_t(n) != count; });
}

int64_t PkgSeek(PkgContext* c, int64_t offset, int origin, bool retry) {
    return WithRetry(
        c, retry, PKG_OP_SEEK, [&] { return c->host->Seek(c->fileHandle, offset, origin); },
        IsError);
}

int PkgTruncate(PkgContext* c, bool retry) {
    return WithRetry(
        c, retry, PKG_OP_WRITE, [&] { return c->host->Truncate(c->fileHandle); }, IsError);
}

bool PkgIsRemovableDrive(PkgHost* host, const char* path) {
    return host != nullptr && host->IsRemovable(path);
}

uint32_t PkgFreeSpace(PkgContext* c) { return c->host->FreeSpace(c->path); }

bool PkgNextDisk(PkgContext* c) {
    if (c->fileHandle != PKG_NO_FILE && PkgCloseFile(c, true) == -1) return false;
    // A volume's number is 16 bits: none follows number 65535, and the count
    // of volumes gone by has wrapped round to 0. Taking volume 0 again would
    // let a package of headers alone be read for ever.
    if (c->volumeNumber == 0) {
        if (c->mode == PKG_MODE_READ) return PkgReportCorrupt(c);
        PkgContextMessage(c, PKG_IDS_WRITE, PKG_MB_ICONHAND, c->path);
        return false;
    }
    const unsigned disk = c->volumeNumber + 1u;
    const int drive = static_cast<unsigned char>(c->path[0]);
    for (;;) {
        const unsigned style = PKG_MB_OKCANCEL | PKG_MB_ICONASTERISK;
        const int answer =
            c->mode == PKG_MODE_READ
                ? PkgContextMessage(c, PKG_IDS_INSERT_DISK_FILE, style, disk, c->path, drive)
                : PkgContextMessage(c, PKG_IDS_INSERT_DISK, style, disk, drive);
        if (answer == PKG_IDOK) return true;
        if (PkgContextMessage(c, PKG_IDS_ABORT,
                              PKG_MB_YESNO | PKG_MB_ICONQUESTION | PKG_MB_DEFBUTTON2) == PKG_IDYES)
            return false;
    }
}

bool PkgOpenVolume(PkgContext* c) {
    for (;;) {
        c->fileHandle = PkgOpenFile(c, PKG_OF_READ, true);
        if (c->fileHandle == PKG_FILE_ERROR) {
            c->fileHandle = PKG_NO_FILE;
            return false;
        }

        uint8_t raw[PKG_VOLUME_HEADER_SIZE];
        const int32_t got = PkgRead(c, raw, sizeof raw, true);
        if (got == -1) {
            DropVolume(c);
            return false;
        }
        const PkgVolumeHeader h = PkgGetVolumeHeader(raw);
        if (uint32_t(got) < sizeof raw || h.headerMark != PKG_HEADER_MARK ||
            h.signature1 != c->signature1 || h.signature2 != c->signature2) {
            DropVolume(c);
            if (!c->removable) {
                PkgContextMessage(c, PKG_IDS_NOT_PACKAGE, PKG_MB_ICONHAND, c->path);
                return false;
            }
            if (PkgContextMessage(c, PKG_IDS_NOT_PACKAGE_RETRY, PKG_MB_ICONHAND | PKG_MB_OKCANCEL,
                                  c->path) == PKG_IDOK)
                continue;
            return false;
        }

        if (c->removable && h.volumeNumber != c->volumeNumber && TakesLaterVolume(c, h)) {
            c->volumeNumber = h.volumeNumber;
            c->volumeSkipped = true;
        } else if (c->removable && h.volumeNumber != c->volumeNumber) {
            DropVolume(c);
            if (PkgContextMessage(c, PKG_IDS_WRONG_DISK, PKG_MB_OKCANCEL | PKG_MB_ICONASTERISK,
                                  h.volumeNumber + 1u, c->path, c->volumeNumber + 1u) == PKG_IDOK)
                continue;
            return false;
        }

        if (c->volumeNumber == 0) {
            c->timeStamp = h.timeStamp;
        } else if (h.timeStamp != c->timeStamp) {
            DropVolume(c);
            if (PkgContextMessage(c, PKG_IDS_BAD_TIME_STAMP, PKG_MB_ICONHAND | PKG_MB_OKCANCEL,
                                  c->path, c->volumeNumber + 1u) == PKG_IDOK)
                continue;
            return false;
        }

        c->headerBlockSize = h.headerBlockSize;
        if (c->headerBlockSize == 0) return VolumeOpened(c);

        std::free(c->headerBlock);
        c->headerBlock = static_cast<uint8_t*>(std::calloc(c->headerBlockSize, 1));
        if (c->headerBlock == nullptr) {
            PkgReportNoMemory(c);
            DropVolume(c);
            return false;
        }
        const int32_t block = PkgRead(c, c->headerBlock, c->headerBlockSize, true);
        if (block < 0 || uint32_t(block) < c->headerBlockSize) {
            DropVolume(c);
            return false;
        }
        return VolumeOpened(c);
    }
}
