// What reading and creating share: the context made and freed, and its
// accessors.
#include "package/internal.h"

#include <cstdlib>
#include <cstring>

// Makes the context that reading and creating both work on, and frees it again. The block comes
// zeroed from calloc, so pointers such as the header block and write queue start null, and
// PkgCreate fills in its own fields afterwards. Each failure shows its message and returns null.
PkgContext* PkgNewContext(PkgHost* host, PkgWindow owner, const char* path, uint32_t signature1,
                          uint32_t signature2, uint16_t mode) {
    auto* c = static_cast<PkgContext*>(std::calloc(1, sizeof(PkgContext)));
    if (c == nullptr) {
        PkgMessage(host, owner, mode == PKG_MODE_READ ? PKG_IDS_UNPACKAGE : PKG_IDS_PACKAGE,
                   PKG_IDS_NO_MEMORY, PKG_MB_ICONHAND);
        return nullptr;
    }
    c->host = host;
    c->ownerWindow = owner;
    c->mode = mode;

    // A path that does not fit the path field is refused, never cut short.
    std::string full;
    if (!c->host->FullPath(path, &full) || full.size() >= PKG_PATH_SIZE) {
        // The message is shown through the context, so it must come before the free.
        PkgContextMessage(c, PKG_IDS_BAD_NAME, PKG_MB_ICONHAND, path);
        std::free(c);
        return nullptr;
    }
    std::memcpy(c->path, full.c_str(), full.size() + 1);
    c->signature1 = signature1;
    c->signature2 = signature2;
    c->removable = PkgIsRemovableDrive(host, c->path);
    return c;
}

// The write queue is not freed here: PkgClose flushes and deletes it first, while the volume is
// still open.
void PkgFreeContext(PkgContext* c) {
    if (c->fileHandle != PKG_NO_FILE) PkgCloseFile(c, false);
    std::free(c->headerBlock);
    std::free(c);
}

void PkgSetProgressCallback(PkgContext* c, PkgProgressFn callback, void* data) {
    c->progressCallback = callback;
    c->progressData = data;
}

void* PkgGetProgressData(PkgContext* c) { return c->progressData; }
bool PkgIsRemovable(PkgContext* c) { return c->removable; }
const char* PkgGetPath(PkgContext* c) { return c->path; }
PkgHost* PkgGetHost(const PkgContext* c) { return c->host; }
char PkgGetDriveLetter(PkgContext* c) { return c->path[0]; }

// Copies the smaller of the two sizes: a 10-byte block with largest 4 gives 4 bytes and true;
// largest 0 gives false.
bool PkgGetHeaderBlock(PkgContext* c, void* buffer, uint16_t largest) {
    if (c->headerBlock == nullptr) return false;
    const uint16_t n = c->headerBlockSize < largest ? c->headerBlockSize : largest;
    std::memcpy(buffer, c->headerBlock, n);
    return n > 0;
}

// Counts from 1 for disk 1; PassPiece subtracts 1 for its places.
unsigned PkgGetVolumeIndex(const PkgContext* c) { return c->volumeNumber; }
