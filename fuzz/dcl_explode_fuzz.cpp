// Any byte string given to explode ends in a documented result, within the
// buffers, and both forms agree on it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dcl/dcl.h"

namespace {

struct Io {
    const uint8_t* in;
    size_t size, pos;
    std::string out;
};

unsigned readSome(char* buf, unsigned* size, void* param) {
    auto* io = static_cast<Io*>(param);
    // Odd, small pieces, so that codes straddle the refills.
    size_t n = std::min<size_t>({*size, io->size - io->pos, 1 + io->pos % 13});
    std::memcpy(buf, io->in + io->pos, n);
    io->pos += n;
    return static_cast<unsigned>(n);
}

void writeAll(char* buf, unsigned* size, void* param) {
    static_cast<Io*>(param)->out.append(buf, *size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A bit of input expands to at most 24 bytes (a longest match in 22 bits):
    // this buffer cannot fill up, so kOutputFull would be a fault.
    static std::vector<char> out;
    if (out.size() < 64 + size * 8 * 24) out.resize(64 + size * 8 * 24);
    size_t n = 0;
    unsigned r = dcl::explodeBuffer(data, size, out.data(), out.size(), &n);
    if (r > dcl::kBadData || n > out.size()) abort();

    static std::vector<char> work(dcl::kExplodeWorkSize);
    Io io{data, size, 0, {}};
    unsigned s = dcl::explode(readSome, writeAll, work.data(), &io);
    if (s != r || io.out.size() != n || std::memcmp(io.out.data(), out.data(), n) != 0) abort();
    return 0;
}
