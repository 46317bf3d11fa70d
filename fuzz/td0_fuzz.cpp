// Any bytes read as a Teledisk file, normal or compressed (see
// container_fuzz.h).
#include "fuzz/container_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzContainer(ImageContainer::kTeledisk, data, size);
}
