// Streams from other implementations expand with ours, and ours with theirs:
// StormLib both ways, libdynamite's explode for binary literals.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "dcl_support.h"
#include "tests/support/reference_codecs.h"

namespace {

using namespace dcltest;

// Checks `data` both ways in one literal mode and dictionary size.
void crossCheck(const std::string& data, unsigned mode, unsigned dict) {
    std::vector<char> work(reference::kWorkSize);

    std::string theirs;
    ASSERT_EQ(reference::stormImplode(data, mode, dict, &theirs, work), 0u);
    Expanded whole = explodeString(theirs, data.size());
    EXPECT_EQ(whole.result, dcl::kOk);
    EXPECT_TRUE(whole.data == data) << "StormLib's stream, our explode";
    Expanded streamed = explodeStreamed(theirs, 1000);
    EXPECT_EQ(streamed.result, dcl::kOk);
    EXPECT_TRUE(streamed.data == data);

    const std::string ours = implodeString(data, mode, dict);
    ASSERT_FALSE(ours.empty());
    std::string back;
    // StormLib's explode refuses any stream of 4 bytes or fewer, which is what
    // nothing at all compresses to.
    if (ours.size() > 4) {
        EXPECT_EQ(reference::stormExplode(ours, &back, work), 0u);
        EXPECT_TRUE(back == data) << "our stream, StormLib's explode";
    }
    if (mode == dcl::kBinary) {
        EXPECT_EQ(reference::dynamiteExplode(ours, &back), 0u);
        EXPECT_TRUE(back == data) << "our stream, libdynamite's explode";
    }
}

class Generated : public testing::TestWithParam<dcltest::Case> {};

TEST_P(Generated, ExpandsBothWays) {
    const auto [kind, size, mode, dict] = GetParam();
    crossCheck(dcltest::makeData(kind, size, static_cast<uint32_t>(size * 3 + 1)), mode, dict);
}

INSTANTIATE_TEST_SUITE_P(Cross, Generated, dcltest::allCases(), dcltest::caseName);

// Binary data of the shapes that cross the encoder's blocks of 16384 bytes
// hard: long quiet stretches with a few marks (many matches alike up to a
// point), code and tables as object files hold them, copies from as far as
// the dictionary reaches (and a little further), and copies that run over
// each block's end.
enum class Shape { kSparse, kObject, kFarCopies, kAcrossBlocks };

const char* shapeName(Shape s) {
    switch (s) {
    case Shape::kSparse: return "sparse";
    case Shape::kObject: return "object";
    case Shape::kFarCopies: return "farcopies";
    default: return "acrossblocks";
    }
}

// Appends `len` bytes copied from `dist` back, byte by byte as an overlapping
// match expands; none when that reaches before the start.
void appendCopy(std::string& s, std::size_t dist, std::size_t len) {
    if (dist == 0 || dist > s.size()) return;
    for (std::size_t i = 0; i < len; ++i) s.push_back(s[s.size() - dist]);
}

std::string makeShaped(Shape shape, std::size_t size, unsigned dict, uint32_t seed) {
    XorShift next(seed);
    static const unsigned char kMarks[] = {1, 3, 12, 83, 85, 194};
    static const char* const kCode[] = {"\x55\x48\x89\xe5", "\x48\x83\xec",         "\xc3",
                                        "\x48\x8b\x45",     "\x0f\x1f\x44\x00\x00", "\x89\x7d",
                                        "\x41\x57\x41\x56"};
    static const char* const kSymbols[] = {"_ZN3dcl7implode", "explode",     "_ZNSt6vector",
                                           "__cxa_finalize",  "GLIBC_2.2.5", "memcpy"};
    static const unsigned kDistances[] = {1,   2,    3,    4,    7,    64,   255, 256,
                                          257, 1023, 1024, 2047, 2048, 4095, 4096};
    std::string s;
    s.reserve(size + 1024);
    uint64_t pointer = 0x401000;
    std::size_t boundary = 16384;
    while (s.size() < size) {
        const uint32_t r = next();
        switch (shape) {
        case Shape::kSparse:
            s.append(r % 16, '\0');
            s.push_back(static_cast<char>(next() % 2 + 1));
            break;
        case Shape::kObject:
            switch (r % 8) {
            case 0:
            case 1:
            case 2:
                s.append(kCode[next() % 7]);
                s.push_back(static_cast<char>(next() % 64));
                break;
            case 3: {  // a call to somewhere near
                const uint32_t rel = next() % 65536 - 32768;
                s.push_back('\xe8');
                for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(rel >> 8 * i));
                break;
            }
            case 4:  // a table of pointers, growing
                for (uint32_t k = next() % 8 + 1; k; --k, pointer += 8 + next() % 3 * 8)
                    for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>(pointer >> 8 * i));
                break;
            case 5:  // padding to 16 bytes, now and then a page's worth
                s.append((16 - s.size() % 16) % 16 + (next() % 20 ? 0 : next() % 1024), '\0');
                break;
            case 6:
                s.append(kSymbols[next() % 6]);
                s.push_back('\0');
                break;
            default:
                for (uint32_t k = next() % 8 + 1; k; --k) s.push_back(static_cast<char>(next()));
            }
            break;
        case Shape::kFarCopies: {
            for (uint32_t k = next() % 20 + 1; k; --k) s.push_back(static_cast<char>(next()));
            const uint32_t d = next();
            const std::size_t dist = d % 4 == 0   ? dict - next() % 64
                                     : d % 4 == 1 ? dict + 1 + next() % 512
                                                  : 1 + next() % dict;
            appendCopy(s, dist, 2 + next() % (d % 3 ? 40 : 600));
            break;
        }
        case Shape::kAcrossBlocks:
            // Quiet bytes with marks up to shortly before the block's end, then
            // a copy that runs over it.
            if (s.size() + 100 < boundary) {
                s.append(r % 16, '\0');
                s.push_back(static_cast<char>(kMarks[next() % 6]));
            } else {
                while (s.size() < boundary - 1 - r % 90)
                    s.push_back(static_cast<char>(next() % 3 ? 0 : kMarks[next() % 6]));
                appendCopy(s, kDistances[next() % 15], boundary - s.size() + next() % 600);
                boundary += 16384;
            }
            break;
        }
    }
    s.resize(size);
    return s;
}

// One to several blocks, ending on, just after and well after a block's end.
const std::size_t kLongSizes[] = {16385, 16417, 32768, 32831, 49153, 66054, 118785};

using LongCase = std::tuple<Shape, std::size_t, unsigned, unsigned>;

class LongStream : public testing::TestWithParam<LongCase> {};

// Both of implode's forms give the same stream, which every explode expands.
TEST_P(LongStream, ExpandsBothWays) {
    const auto [shape, size, mode, dict] = GetParam();
    const std::string data =
        makeShaped(shape, size, dict, static_cast<uint32_t>(size + dict + mode));
    unsigned r = 99;
    EXPECT_TRUE(implodeStreamed(data, mode, dict, 5000, &r) == implodeString(data, mode, dict));
    EXPECT_EQ(r, dcl::kOk);
    crossCheck(data, mode, dict);
}

INSTANTIATE_TEST_SUITE_P(Cross, LongStream,
                         testing::Combine(testing::Values(Shape::kSparse, Shape::kObject,
                                                          Shape::kFarCopies, Shape::kAcrossBlocks),
                                          testing::ValuesIn(kLongSizes), testing::ValuesIn(kModes),
                                          testing::ValuesIn(kDicts)),
                         [](const testing::TestParamInfo<LongCase>& info) {
                             return std::string(shapeName(std::get<0>(info.param))) + "_" +
                                    std::to_string(std::get<1>(info.param)) +
                                    (std::get<2>(info.param) == dcl::kAscii ? "_ascii_"
                                                                            : "_binary_") +
                                    std::to_string(std::get<3>(info.param));
                         });

const char* const kCorpus[] = {"alice29.txt",    "asyoulik.txt", "fireworks.jpeg", "geo.protodata",
                               "html",           "html_x_4",     "kppkn.gtb",      "lcet10.txt",
                               "paper-100k.pdf", "plrabn12.txt", "urls.10K"};

class CorpusChunks : public testing::TestWithParam<const char*> {};

// The corpus as packages hold it: 16384-byte chunks, binary literals, the
// largest dictionary; and the whole file in the other settings.
TEST_P(CorpusChunks, ExpandBothWays) {
    const std::string data = dcltest::readFile(std::string(TAV_CORPUS_DIR "/bench/") + GetParam());
    ASSERT_FALSE(data.empty());
    for (std::size_t at = 0; at < data.size() && !HasFailure(); at += 16384)
        crossCheck(data.substr(at, 16384), dcl::kBinary, 4096);
    crossCheck(data, dcl::kAscii, 1024);
}

INSTANTIATE_TEST_SUITE_P(Cross, CorpusChunks, testing::ValuesIn(kCorpus), dcltest::fileName);

}  // namespace
