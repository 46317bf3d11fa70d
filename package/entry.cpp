// The operations that act by the context's mode, the entry's and the
// package's end: above reading and creating, which both stand on the
// context.
#include "package/internal.h"
#include "package/write_queue.h"

bool PkgBeginEntry(PkgContext* c, uint32_t entryId, uint16_t compressed) {
    return c->mode == PKG_MODE_READ ? PkgBeginReadEntry(c, entryId)
                                    : PkgBeginWriteEntry(c, entryId, compressed);
}

bool PkgEndEntry(PkgContext* c) {
    return c->mode == PKG_MODE_READ ? PkgEndReadEntry(c) : PkgEndWriteEntry(c);
}

bool PkgClose(PkgContext* c) {
    if (c == nullptr) return true;
    // What waits to be written is written before the volume is closed.
    const bool written = PkgFlush(c);
    delete c->writeQueue;
    PkgFreeContext(c);
    return written;
}
