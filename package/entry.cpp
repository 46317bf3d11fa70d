// The entry operations that act by the context's mode: above reading and
// creating, which both stand on the context.
#include "package/internal.h"

bool PkgBeginEntry(PkgContext* c, uint32_t entryId, uint16_t compressed) {
    return c->mode == PKG_MODE_READ ? PkgBeginReadEntry(c, entryId)
                                    : PkgBeginWriteEntry(c, entryId, compressed);
}

bool PkgEndEntry(PkgContext* c) {
    return c->mode == PKG_MODE_READ ? PkgEndReadEntry(c) : PkgEndWriteEntry(c);
}
