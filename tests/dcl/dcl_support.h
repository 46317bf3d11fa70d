// What the codec's tests share: our codec over strings, and test data.
#ifndef TESTS_DCL_DCL_SUPPORT_H
#define TESTS_DCL_DCL_SUPPORT_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "dcl/dcl.h"

namespace dcltest {

inline std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

inline std::string implodeString(const std::string& in, unsigned mode, unsigned dictSize) {
    std::vector<char> work(dcl::kImplodeWorkSize);
    std::string out(dcl::implodeBound(in.size()), '\0');
    std::size_t n = 0;
    unsigned r = dcl::implodeBuffer(in.data(), in.size(), out.data(), out.size(), &n, work.data(),
                                    mode, dictSize);
    if (r != dcl::kOk) return {};
    out.resize(n);
    return out;
}

struct Expanded {
    unsigned result;
    std::string data;
};

// The stream is copied to a buffer of exactly its size, so that the address
// sanitizer sees any read past its end.
inline Expanded explodeString(const std::string& in, std::size_t cap = 1 << 20) {
    std::vector<char> stream(in.begin(), in.end());
    std::string out(cap, '\0');
    std::size_t n = 0;
    unsigned r = dcl::explodeBuffer(stream.data(), stream.size(), out.data(), out.size(), &n);
    out.resize(n);
    return {r, out};
}

// The callbacks' side: a string read `chunk` bytes at a time, and what is
// written collected in `out`.
struct ChunkedIo {
    ChunkedIo(const std::string& input, unsigned chunkSize) : in(&input), chunk(chunkSize) {}
    const std::string* in;
    std::size_t pos = 0;
    unsigned chunk;
    std::string out;
    unsigned largestWrite = 0;

    static unsigned read(char* buf, unsigned* size, void* param) {
        auto* p = static_cast<ChunkedIo*>(param);
        std::size_t n = std::min<std::size_t>({*size, p->chunk, p->in->size() - p->pos});
        std::copy_n(p->in->data() + p->pos, n, buf);
        p->pos += n;
        return static_cast<unsigned>(n);
    }
    static void write(char* buf, unsigned* size, void* param) {
        auto* p = static_cast<ChunkedIo*>(param);
        p->out.append(buf, *size);
        p->largestWrite = std::max(p->largestWrite, *size);
    }
};

// The callback form, fed `chunk` bytes at a time.
inline Expanded explodeStreamed(const std::string& in, unsigned chunk) {
    ChunkedIo io(in, chunk);
    std::vector<char> work(dcl::kExplodeWorkSize);
    unsigned r = dcl::explode(ChunkedIo::read, ChunkedIo::write, work.data(), &io);
    return {r, io.out};
}

// Implode's callback form, reading `chunk` bytes at a time.
inline std::string implodeStreamed(const std::string& in, unsigned mode, unsigned dictSize,
                                   unsigned chunk, unsigned* result) {
    ChunkedIo io(in, chunk);
    std::vector<char> work(dcl::kImplodeWorkSize);
    *result = dcl::implode(ChunkedIo::read, ChunkedIo::write, work.data(), &io, &mode, &dictSize);
    return io.out;
}

// Test data of a few kinds, the same for the same seed.
enum class Kind { kRuns, kRandom, kText, kBinary };

// Pseudo-random numbers, the same for the same seed.
class XorShift {
public:
    explicit XorShift(uint32_t seed) : x_(seed * 2654435761u + 12345) {}
    uint32_t operator()() {
        x_ ^= x_ << 13;
        x_ ^= x_ >> 17;
        x_ ^= x_ << 5;
        return x_;
    }

private:
    uint32_t x_;
};

inline std::string makeData(Kind kind, std::size_t size, uint32_t seed = 1) {
    XorShift next(seed);
    static const char* const words[] = {"the ", "quick ", "brown ", "fox ",  "jumps ",  "over ",
                                        "a ",   "lazy ",  "dog",    ".\r\n", "Tavrin ", "package "};
    std::string s;
    s.reserve(size + 16);
    while (s.size() < size) {
        switch (kind) {
        case Kind::kRuns:  // long runs and short repeated patterns
            s.append(next() % 700 + 1, static_cast<char>(next() % 4));
            s.append(std::string("ab\0c", 4 - next() % 3));
            break;
        case Kind::kRandom: s.push_back(static_cast<char>(next())); break;
        case Kind::kText: s.append(words[next() % 12]); break;
        case Kind::kBinary:  // structured records with noise
            s.append({'\x01', '\0', static_cast<char>(next() % 16), '\0'});
            s.push_back(static_cast<char>(next()));
            break;
        }
    }
    s.resize(size);
    return s;
}

inline const char* kindName(Kind k) {
    switch (k) {
    case Kind::kRuns: return "runs";
    case Kind::kRandom: return "random";
    case Kind::kText: return "text";
    default: return "binary";
    }
}

// Every literal mode and dictionary, and the sizes around the longest match,
// each dictionary size and the block of 16384 bytes.
inline const unsigned kModes[] = {dcl::kBinary, dcl::kAscii};
inline const unsigned kDicts[] = {1024, 2048, 4096};
inline const std::size_t kSizes[] = {0,    1,    2,    3,    517,  518,   519,   520,  1023,
                                     1024, 1025, 4095, 4096, 4097, 16384, 16385, 65535};

// A generated case: kind of data, size, literal mode, dictionary size.
using Case = std::tuple<Kind, std::size_t, unsigned, unsigned>;

inline auto allCases() {
    return testing::Combine(testing::Values(Kind::kRuns, Kind::kRandom, Kind::kText, Kind::kBinary),
                            testing::ValuesIn(kSizes), testing::ValuesIn(kModes),
                            testing::ValuesIn(kDicts));
}

inline std::string caseName(const testing::TestParamInfo<Case>& info) {
    return std::string(kindName(std::get<0>(info.param))) + "_" +
           std::to_string(std::get<1>(info.param)) +
           (std::get<2>(info.param) == dcl::kAscii ? "_ascii_" : "_binary_") +
           std::to_string(std::get<3>(info.param));
}

// A test name from a file name.
inline std::string fileName(const testing::TestParamInfo<const char*>& info) {
    std::string name = info.param;
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

}  // namespace dcltest

#endif
