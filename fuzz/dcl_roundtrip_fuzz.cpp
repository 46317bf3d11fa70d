// Whatever the data, mode and dictionary, implode's stream expands to it; and
// the callback form, read in pieces of any size, writes that same stream.
// Byte 0 picks the mode (bit 0), the dictionary (bits 1-2) and whether the
// rest is taken as it is or as quiet data (bit 3): there a byte with its top
// bit set stands for as many zeros as its low seven bits count, so that a few
// bytes of input make blocks of zeros and marks, where many matches run alike
// up to a block's end. Byte 1 picks the size of the pieces read.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dcl/dcl.h"

namespace {

constexpr size_t kQuietLimit = 262144;  // the most quiet data made of one input

struct Pieces {
    const uint8_t* data;
    size_t left;
    unsigned piece;
    std::string out;

    static unsigned read(char* buf, unsigned* size, void* param) {
        auto* p = static_cast<Pieces*>(param);
        const size_t n = std::min<size_t>({*size, p->piece, p->left});
        if (n) std::memcpy(buf, p->data, n);
        p->data += n;
        p->left -= n;
        return static_cast<unsigned>(n);
    }
    static void write(char* buf, unsigned* size, void* param) {
        static_cast<Pieces*>(param)->out.append(buf, *size);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    unsigned mode = data[0] & 1;
    unsigned dictSize = 1024u << (data[0] >> 1 & 3) % 3;
    const bool quiet = data[0] & 8;
    // From single bytes to more than a block at a time.
    const unsigned piece = 1 + data[1] * 67u;
    std::vector<uint8_t> input;
    if (quiet) {
        for (size_t i = 2; i < size && input.size() < kQuietLimit; ++i) {
            if (data[i] & 0x80)
                input.insert(input.end(), data[i] & 0x7F, 0);
            else
                input.push_back(data[i]);
        }
        if (input.size() > kQuietLimit) input.resize(kQuietLimit);
    } else {
        input.assign(data + 2, data + size);
    }
    data = input.data();
    size = input.size();

    static std::vector<char> work(dcl::kImplodeWorkSize);
    std::vector<char> stream(dcl::implodeBound(size));
    size_t n = 0;
    if (dcl::implodeBuffer(data, size, stream.data(), stream.size(), &n, work.data(), mode,
                           dictSize) != dcl::kOk)
        abort();
    stream.resize(n);

    std::vector<char> back(size);
    size_t m = 0;
    if (dcl::explodeBuffer(stream.data(), stream.size(), back.data(), back.size(), &m) !=
            dcl::kOk ||
        m != size || (size && std::memcmp(back.data(), data, size) != 0))
        abort();

    Pieces io{data, size, piece, {}};
    if (dcl::implode(Pieces::read, Pieces::write, work.data(), &io, &mode, &dictSize) != dcl::kOk ||
        io.out.size() != n || std::memcmp(io.out.data(), stream.data(), n) != 0)
        abort();
    return 0;
}
