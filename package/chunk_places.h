// Where an entry's chunks stand in the volume files, for a reader that
// reads them later in any order (a file system over a package): each
// chunk's pieces found by reading the records and passing over the bytes,
// none of which is read or expanded.
#ifndef TAV_PACKAGE_CHUNK_PLACES_H
#define TAV_PACKAGE_CHUNK_PLACES_H

#include "package/package.h"

#include <cstdint>
#include <vector>

// One piece of a chunk's stored bytes: the volume (0 for disk 1), the handle
// of its file as the context's host opened it, and where in the file.
struct PkgPiecePlace {
    unsigned volume;
    PkgFile file;
    int64_t offset;
    uint32_t length;
};

// One chunk: its stored length, whether it is imploded, its pieces in order
// (their lengths add up to the stored length).
struct PkgChunkPlace {
    uint32_t storedLength;
    bool imploded;
    std::vector<PkgPiecePlace> pieces;
};

// Takes one chunk's place; false stops the walk (the callback says why).
using PkgChunkPlaceFn = bool (*)(void* app, const PkgChunkPlace& chunk);

// PkgReadEntryChunks for the entry begun, with the places of the chunks in
// place of their bytes: the records are read (across volumes, as ever) and
// the pieces' bytes passed over. The walk ends before the entry's end, for
// PkgEndEntry, as PkgReadEntryChunks does; after a failure the reading is
// lost (salvage goes on with PkgSalvageNext). The file of a volume left
// behind is closed by the host as ever: a caller that reads the places
// later keeps the files open (a host over the context's, see PkgSwapHost).
bool PkgLocateEntryChunks(PkgContext* context, PkgChunkPlaceFn callback, void* app);

// Puts another host under an open context, one that hands the library's
// operations on to the one before, say; the host before.
PkgHost* PkgSwapHost(PkgContext* context, PkgHost* host);

#endif  // TAV_PACKAGE_CHUNK_PLACES_H
