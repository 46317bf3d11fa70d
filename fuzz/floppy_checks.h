// What every floppy image fuzz target checks of an image that loaded: each
// file found lies in a chain that stays within the image, its runs cover it
// once, in order, and map back to themselves.
#ifndef TAV_FUZZ_FLOPPY_CHECKS_H
#define TAV_FUZZ_FLOPPY_CHECKS_H

#include "floppy/floppy.h"

#include <cstdlib>

inline void CheckFiles(const FloppyImage& image, uint64_t imageSize) {
    std::string error;
    for (const std::string& name : image.Names()) {
        FloppyFile file;
        if (!image.Find(name, &file, &error)) continue;
        uint64_t covered = 0;
        for (const FloppyFile::Run& run : file.runs) {
            if (run.fileOffset != covered || run.length == 0 ||
                uint64_t(run.imageOffset) + run.length > imageSize)
                std::abort();
            covered += run.length;
            uint32_t following = 0;
            if (file.ImageOffset(run.fileOffset, &following) != run.imageOffset ||
                following != run.length)
                std::abort();
        }
        if (covered != file.size) std::abort();
    }
}

#endif  // TAV_FUZZ_FLOPPY_CHECKS_H
