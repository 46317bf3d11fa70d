// The input of the package reader's fuzz target, shared by the target and by
// the program that makes its first corpus from packages of the library:
//   byte 0   bit 0: the package is on a removable drive (A:), else fixed (C:);
//            bits 1-2: volumes - 1; bit 3: the files are read salvaging;
//   byte 1   bit i: file i of the list is read (1) or skipped (0);
//   byte 2-3 two bits for each of the first eight disk questions: put in
//            the disk asked for (0, 3), another disk (1) or Cancel (2);
//   then the volumes, each but the last after its length (16 bits, little
//   end first, cut to what is left); the last takes the rest.
#ifndef TAV_FUZZ_PACKAGE_READER_INPUT_H
#define TAV_FUZZ_PACKAGE_READER_INPUT_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzzinput {

using Bytes = std::vector<uint8_t>;

struct ReaderInput {
    bool removable = true;
    bool salvage = false;
    uint8_t readMask = 0xFF;
    uint16_t answers = 0;
    std::vector<Bytes> volumes;
};

constexpr size_t kMostVolumes = 4;

inline ReaderInput Decode(const uint8_t* data, size_t size) {
    ReaderInput in;
    if (size < 4) return in;
    in.removable = (data[0] & 1) != 0;
    const size_t count = 1 + ((data[0] >> 1) & 3);
    in.salvage = (data[0] & 8) != 0;
    in.readMask = data[1];
    in.answers = uint16_t(data[2] | data[3] << 8);
    size_t at = 4;
    for (size_t v = 0; v < count; ++v) {
        size_t length = size - at;
        if (v + 1 < count && size - at >= 2) {
            length = size_t(data[at] | data[at + 1] << 8);
            at += 2;
            if (length > size - at) length = size - at;
        }
        in.volumes.emplace_back(data + at, data + at + length);
        at += length;
    }
    return in;
}

inline Bytes Encode(const ReaderInput& in) {
    Bytes out = {
        uint8_t((in.removable ? 1 : 0) | (in.volumes.size() - 1) << 1 | (in.salvage ? 8 : 0)),
        in.readMask, uint8_t(in.answers), uint8_t(in.answers >> 8)};
    for (size_t v = 0; v < in.volumes.size(); ++v) {
        if (v + 1 < in.volumes.size()) {
            out.push_back(uint8_t(in.volumes[v].size()));
            out.push_back(uint8_t(in.volumes[v].size() >> 8));
        }
        out.insert(out.end(), in.volumes[v].begin(), in.volumes[v].end());
    }
    return out;
}

}  // namespace fuzzinput

#endif  // TAV_FUZZ_PACKAGE_READER_INPUT_H
