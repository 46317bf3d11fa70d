// The body of the ImageDisk and Teledisk fuzz targets: any bytes decoded as
// the container end in a raw image or an error, never a read or a write out
// of bounds, an allocation past a floppy's bytes, or a loop that does not
// end; an image decoded is within a floppy's size, whole sectors, and what
// its FAT reader finds in it is checked as a raw image's is. Checksums
// that fail are read past (as under salvage), so that the inputs reach the
// tracks.
#ifndef TAV_FUZZ_CONTAINER_FUZZ_H
#define TAV_FUZZ_CONTAINER_FUZZ_H

#include "fuzz/floppy_checks.h"

#include <cstdlib>

inline int FuzzContainer(ImageContainer container, const uint8_t* data, size_t size) {
    DecodeOptions options;
    options.salvage = true;
    SectorImage image;
    std::string error;
    if (!DecodeContainer(container, data, size, options, &image, &error)) return 0;
    if (image.size() > kLargestFloppyImage || image.sectorSize() == 0 ||
        image.size() % image.sectorSize() != 0)
        std::abort();
    const ImageReadFn read = [&](uint32_t offset, void* buffer, uint32_t count) {
        if (uint64_t(offset) + count > image.size()) std::abort();  // a read past the image
        if (image.Readable(offset, count) > count) std::abort();
        return image.Read(offset, buffer, count);
    };
    FloppyImage floppy;
    if (floppy.Load(image.size(), read, &error)) CheckFiles(floppy, image.size());
    return 0;
}

#endif  // TAV_FUZZ_CONTAINER_FUZZ_H
