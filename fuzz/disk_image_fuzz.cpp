// Any bytes read as a floppy image end in a layout or an error, every file
// found in a chain that stays within the image: never a read past the image,
// a loop that does not end, or a mapping outside the file's runs. The input is
// the image's size (three bytes, within the floppy sizes) and then its first
// bytes; the rest of the image reads as zeros, as an unused disk does.
#include "fuzz/floppy_checks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const uint32_t range = kLargestFloppyImage - kSmallestFloppyImage + 1;
    const uint32_t imageSize =
        kSmallestFloppyImage +
        (uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16) % range;
    data += 3;
    size -= 3;
    const ImageReadFn read = [&](uint32_t offset, void* buffer, uint32_t count) {
        if (uint64_t(offset) + count > imageSize) std::abort();  // a read past the image
        std::memset(buffer, 0, count);
        if (offset < size)
            std::memcpy(buffer, data + offset, std::min<size_t>(count, size - offset));
        return true;
    };
    FloppyImage image;
    std::string error;
    if (image.Load(imageSize, read, &error)) CheckFiles(image, imageSize);
    return 0;
}
