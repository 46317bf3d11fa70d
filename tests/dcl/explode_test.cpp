// Expanding: the known answer, crafted and damaged streams, and the two forms
// (whole buffer, callbacks) agreeing on every input.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dcl_support.h"

namespace {

using namespace dcltest;

// A file that cannot be opened reads as an empty string, which is why KnownAnswer checks for 8
// bytes before anything else.
const std::string kReference = dcltest::readFile(TAV_CORPUS_DIR "/dcl/reference.pk");

// kOutputFull is left out on purpose of the check: streams passed to expectFormsAgree must expand
// to no more than explodeString's default capacity of 1 << 20 bytes, or they fail here.
bool documented(unsigned r) {
    return r == dcl::kOk || r == dcl::kInvalidDictSize || r == dcl::kInvalidMode ||
           r == dcl::kBadData;
}

// Both forms give the same verdict and the same bytes.
void expectFormsAgree(const std::string& stream) {
    Expanded whole = explodeString(stream);
    EXPECT_TRUE(documented(whole.result)) << whole.result;
    // Chunks of 1 byte make codes that span bytes cross a read, and 7 shifts the cuts against even
    // sizes.
    for (unsigned chunk : {1u, 7u, 5000u}) {
        Expanded streamed = explodeStreamed(stream, chunk);
        EXPECT_EQ(streamed.result, whole.result) << "chunk " << chunk;
        EXPECT_EQ(streamed.data, whole.data) << "chunk " << chunk;
    }
}

TEST(Explode, KnownAnswer) {
    ASSERT_EQ(kReference.size(), 8u);
    const std::string expected = dcltest::readFile(TAV_CORPUS_DIR "/dcl/reference.txt");
    Expanded whole = explodeString(kReference);
    EXPECT_EQ(whole.result, dcl::kOk);
    EXPECT_EQ(whole.data, expected);
    for (unsigned chunk : {1u, 3u, 4096u}) {
        Expanded streamed = explodeStreamed(kReference, chunk);
        EXPECT_EQ(streamed.result, dcl::kOk);
        EXPECT_EQ(streamed.data, expected);
    }
}

// Streams put together code by code, bits from the least significant up.
class Bits {
public:
    Bits(unsigned mode, unsigned dictBits) : bytes_{char(mode), char(dictBits)} {}
    Bits& put(uint32_t value, unsigned n) {
        // count_ counts the bits after the two header bytes, and a zero byte is added whenever it
        // reaches a multiple of 8, so the unused high bits of the last byte stay 0. For example
        // literal('A') puts a 0 and then 0x41 from its lowest bit, which gives the bytes 0x82 0x00
        // and leaves count_ at 9.
        for (unsigned i = 0; i < n; ++i, ++count_) {
            if (count_ % 8 == 0) bytes_.push_back(0);
            if (value >> i & 1) bytes_.back() = char(bytes_.back() | 1 << (count_ % 8));
        }
        // Returning the object lets calls be chained on a temporary; str() then copies the bytes
        // out before the temporary ends.
        return *this;
    }
    // Eight plain bits stand for a literal only in mode 0. The streams built here with mode 1 hold
    // no literals.
    Bits& literal(uint8_t b) { return put(0, 1).put(b, 8); }
    // A match of length 2 at distance dist (1..4): flag, length code, distance
    // symbol 0, two low bits.
    Bits& pair(unsigned dist) { return put(1, 1).put(0x05, 3).put(0x03, 2).put(dist - 1, 2); }
    // The longest length code with all eight extra bits set gives 264 + 255 = 519, one more than
    // the longest match of 518. It marks the end, so no distance follows.
    Bits& end() { return put(1, 1).put(0x00, 7).put(0xFF, 8); }
    std::string str() const { return bytes_; }

private:
    std::string bytes_;
    unsigned count_ = 0;
};

struct Crafted {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::string stream;
    unsigned result;
    // Compared only when result is kOk, so the refused cases leave it empty.
    std::string data;
};

class CraftedStream : public testing::TestWithParam<Crafted> {};

TEST_P(CraftedStream, ExpandsAsDocumented) {
    const Crafted& c = GetParam();
    Expanded e = explodeString(c.stream);
    EXPECT_EQ(e.result, c.result);
    // A refused stream may already have given some bytes, as the literal ahead of the bad match in
    // match_before_the_start can.
    if (c.result == dcl::kOk) {
        EXPECT_EQ(e.data, c.data);
    }
    expectFormsAgree(c.stream);
}

// With one 'A' written, pair(1) copies from its own output and gives "AAA", while pair(2) reaches
// one byte before the start. both_bad pins the order of the checks: the dictionary size is
// reported ahead of the mode. The streams with zero bytes in literals need an explicit length,
// since a plain C string would end at the first zero.
INSTANTIATE_TEST_SUITE_P(
    Explode, CraftedStream,
    testing::Values(
        Crafted{"match_back_to_the_start", Bits(0, 4).literal('A').pair(1).end().str(), dcl::kOk,
                "AAA"},
        Crafted{"match_before_the_start", Bits(0, 4).literal('A').pair(2).end().str(),
                dcl::kBadData, ""},
        Crafted{"match_first", Bits(0, 6).pair(1).end().str(), dcl::kBadData, ""},
        Crafted{"empty_stream_with_end", Bits(1, 5).end().str(), dcl::kOk, ""},
        Crafted{"no_end_code", Bits(0, 4).literal('A').literal('B').str(), dcl::kBadData, ""},
        Crafted{"header_only", std::string("\0\6", 2), dcl::kBadData, ""},
        Crafted{"one_byte", std::string("\0", 1), dcl::kBadData, ""},
        Crafted{"nothing", "", dcl::kBadData, ""},
        Crafted{"mode_2", Bits(2, 4).end().str(), dcl::kInvalidMode, ""},
        Crafted{"mode_255", Bits(255, 6).end().str(), dcl::kInvalidMode, ""},
        Crafted{"dict_bits_3", Bits(0, 3).end().str(), dcl::kInvalidDictSize, ""},
        Crafted{"dict_bits_7", Bits(1, 7).end().str(), dcl::kInvalidDictSize, ""},
        Crafted{"dict_bits_0", Bits(0, 0).end().str(), dcl::kInvalidDictSize, ""},
        Crafted{"both_bad", Bits(9, 9).end().str(), dcl::kInvalidDictSize, ""},
        Crafted{"trailing_bytes_ignored", kReference + "garbage", dcl::kOk, "AIAIAIAIAIAIA"}),
    [](const testing::TestParamInfo<Crafted>& info) { return info.param.name; });

// Real streams to damage: both literal modes, small and large dictionaries.
struct Sample {
    const char* name;
    std::string stream;
    std::string data;
};

// The 3000 bytes of data outrun a dictionary of 1024 but fit whole in one of 4096. A failed
// implode yields an empty stream, which the first assertion of EveryTruncationIsRefused catches.
std::vector<Sample> samples() {
    std::vector<Sample> s;
    const std::string text = makeData(Kind::kText, 3000, 7);
    const std::string runs = makeData(Kind::kRuns, 3000, 8);
    s.push_back({"reference", kReference, "AIAIAIAIAIAIA"});
    s.push_back({"text_binary_1024", implodeString(text, dcl::kBinary, 1024), text});
    s.push_back({"text_ascii_4096", implodeString(text, dcl::kAscii, 4096), text});
    s.push_back({"runs_binary_4096", implodeString(runs, dcl::kBinary, 4096), runs});
    return s;
}

class DamagedStream : public testing::TestWithParam<Sample> {};

// Every prefix lacks at least the end code: refused, and what came out before
// is the start of the data.
TEST_P(DamagedStream, EveryTruncationIsRefused) {
    const Sample& s = GetParam();
    // Without this an empty stream would pass, as the loop below would not run once.
    ASSERT_EQ(explodeString(s.stream).data, s.data);
    for (std::size_t len = 0; len < s.stream.size(); ++len) {
        const std::string cut = s.stream.substr(0, len);
        Expanded e = explodeString(cut);
        ASSERT_EQ(e.result, dcl::kBadData) << "length " << len;
        // How much comes out before the cut is left open; only what did come out must match.
        ASSERT_EQ(e.data, s.data.substr(0, e.data.size())) << "length " << len;
        Expanded streamed = explodeStreamed(cut, 3);
        ASSERT_EQ(streamed.result, dcl::kBadData) << "length " << len;
    }
}

// A flipped bit may still leave a valid stream, for instance with another literal, so the test
// asks only for a documented result on which both forms agree.
TEST_P(DamagedStream, EveryBitFlipEndsInAResult) {
    std::string stream = GetParam().stream;
    for (std::size_t bit = 0; bit < stream.size() * 8; ++bit) {
        stream[bit / 8] = char(stream[bit / 8] ^ (1 << bit % 8));
        expectFormsAgree(stream);
        // The same XOR again restores the byte, so each round damages exactly one bit.
        stream[bit / 8] = char(stream[bit / 8] ^ (1 << bit % 8));
        // The helper's EXPECT checks do not stop the loop; this does, and names the bit.
        if (HasFailure()) FAIL() << "bit " << bit;
    }
}

INSTANTIATE_TEST_SUITE_P(Explode, DamagedStream, testing::ValuesIn(samples()),
                         [](const testing::TestParamInfo<Sample>& info) {
                             return info.param.name;
                         });

TEST(Explode, RandomBytesEndInAResult) {
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        // Sizes are multiples of 5 up to 1495, and seed 300 gives the empty stream.
        std::string stream = makeData(Kind::kRandom, seed * 5 % 1500, seed);
        if (seed % 2 && stream.size() >= 2) {  // half of them with a valid header
            // Successive odd seeds go through all six pairs of mode and dictionary bits. Seed 7
            // gives mode 3 % 2 = 1 and dictionary bits 4 + 1 % 3 = 5.
            stream[0] = char(seed / 2 % 2);
            stream[1] = char(4 + seed / 4 % 3);
        }
        expectFormsAgree(stream);
        if (HasFailure()) FAIL() << "seed " << seed;
    }
}

// The callback form hands its writer pieces of 2048 bytes at most, which
// a writer that copies them copies quickly wherever its buffer lies.
TEST(Explode, WritesPiecesOf2048BytesAtMost) {
    const std::string data = makeData(Kind::kText, 100000, 5);
    const std::string stream = implodeString(data, dcl::kBinary, 4096);
    ChunkedIo io(stream, 4096);
    std::vector<char> work(dcl::kExplodeWorkSize);
    ASSERT_EQ(dcl::explode(ChunkedIo::read, ChunkedIo::write, work.data(), &io), dcl::kOk);
    EXPECT_EQ(io.out, data);
    // Equality also shows that full pieces are written; an upper limit alone would pass with tiny
    // ones.
    EXPECT_EQ(io.largestWrite, 2048u);
}

// The buffer form stops at the capacity it is given.
TEST(Explode, CapacityIsNeverExceeded) {
    const std::string data = makeData(Kind::kText, 5000, 3);
    const std::string stream = implodeString(data, dcl::kBinary, 4096);
    // 517 is one less than the longest match, and the last capacity lacks a single byte.
    for (std::size_t cap : {std::size_t{0}, std::size_t{1}, std::size_t{517}, data.size() - 1}) {
        Expanded e = explodeString(stream, cap);
        EXPECT_EQ(e.result, dcl::kOutputFull) << cap;
        EXPECT_LE(e.data.size(), cap);
        EXPECT_EQ(e.data, data.substr(0, e.data.size()));
    }
    // Exactly enough room must succeed: the end code after the last byte needs no space in the
    // output.
    Expanded exact = explodeString(stream, data.size());
    EXPECT_EQ(exact.result, dcl::kOk);
    EXPECT_EQ(exact.data, data);
}

}  // namespace
