// Any bytes read as an ImageDisk file (see container_fuzz.h).
#include "fuzz/container_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzContainer(ImageContainer::kImageDisk, data, size);
}
