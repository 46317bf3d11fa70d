// Compressing: round trips at the sizes where blocks, dictionaries and the
// longest match change, both forms giving the same stream, argument errors.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "dcl_support.h"

namespace {

using namespace dcltest;

unsigned dictBits(unsigned dictSize) { return dictSize == 1024 ? 4 : dictSize == 2048 ? 5 : 6; }

class RoundTrip : public testing::TestWithParam<dcltest::Case> {};

TEST_P(RoundTrip, ExpandsToTheInput) {
    const auto [kind, size, mode, dict] = GetParam();
    const std::string data = makeData(kind, size, static_cast<uint32_t>(size + mode));
    const std::string stream = implodeString(data, mode, dict);
    ASSERT_GE(stream.size(), 4u);
    EXPECT_LE(stream.size(), dcl::implodeBound(size));
    EXPECT_EQ(unsigned(stream[0]), mode);
    EXPECT_EQ(unsigned(stream[1]), dictBits(dict));
    Expanded whole = explodeString(stream);
    EXPECT_EQ(whole.result, dcl::kOk);
    EXPECT_TRUE(whole.data == data);
    Expanded streamed = explodeStreamed(stream, 777);
    EXPECT_EQ(streamed.result, dcl::kOk);
    EXPECT_TRUE(streamed.data == data);
}

INSTANTIATE_TEST_SUITE_P(Implode, RoundTrip, dcltest::allCases(), dcltest::caseName);

// However the input arrives, the stream is the same: blocks do not depend on
// how the read callback cuts the data, also when it ends on a block's end.
TEST(Implode, CallbackFormMatchesBufferForm) {
    const std::string data = makeData(Kind::kText, 50000, 5) + makeData(Kind::kRuns, 20000, 6);
    for (std::size_t size : {std::size_t{16384}, std::size_t{32768}, data.size()}) {
        const std::string input = data.substr(0, size);
        for (unsigned mode : kModes) {
            const std::string expected = implodeString(input, mode, 2048);
            for (unsigned chunk : {1u, 1000u, 70000u}) {
                unsigned r = 99;
                EXPECT_EQ(implodeStreamed(input, mode, 2048, chunk, &r), expected)
                    << size << " " << chunk;
                EXPECT_EQ(r, dcl::kOk);
            }
        }
    }
}

// Zeros with a dozen marks, a few of them in the last bytes of the first
// block: positions there match only up to the block's end, and how they sort
// against the older positions is decided by the next block's bytes.
TEST(Implode, QuietBlockEndRoundTrips) {
    std::string data(16417, '\0');
    const std::pair<std::size_t, char> marks[] = {
        {16311, 83}, {16376, 12}, {16377, '\xc2'}, {16384, 3}, {16385, 1}, {16392, '\xc2'},
        {16399, 3},  {16400, 1},  {16401, 85},     {16414, 3}, {16415, 1}, {16416, 83}};
    for (const auto& [at, byte] : marks) data[at] = byte;
    for (unsigned mode : kModes)
        for (unsigned dict : kDicts) {
            unsigned r = 99;
            const std::string stream = implodeStreamed(data, mode, dict, 4096, &r);
            EXPECT_EQ(r, dcl::kOk);
            Expanded back = explodeString(stream);
            EXPECT_EQ(back.result, dcl::kOk);
            EXPECT_TRUE(back.data == data) << mode << " " << dict;
        }
}

const char* const kCorpus[] = {"alice29.txt", "fireworks.jpeg", "geo.protodata", "html",
                               "kppkn.gtb",   "paper-100k.pdf", "urls.10K"};

class CorpusFile : public testing::TestWithParam<const char*> {};

// Whole files through the callback form: many blocks, the dictionary carried
// from block to block.
TEST_P(CorpusFile, RoundTripsWhole) {
    const std::string data = dcltest::readFile(std::string(TAV_CORPUS_DIR "/bench/") + GetParam());
    ASSERT_FALSE(data.empty());
    unsigned r = 99;
    const std::string stream = implodeStreamed(data, dcl::kBinary, 4096, 65536, &r);
    ASSERT_EQ(r, dcl::kOk);
    EXPECT_LT(stream.size(), data.size() + data.size() / 8 + 8);
    Expanded streamed = explodeStreamed(stream, 4096);
    EXPECT_EQ(streamed.result, dcl::kOk);
    EXPECT_TRUE(streamed.data == data);
    Expanded whole = explodeString(stream, data.size());
    EXPECT_EQ(whole.result, dcl::kOk);
    EXPECT_TRUE(whole.data == data);
}

INSTANTIATE_TEST_SUITE_P(Implode, CorpusFile, testing::ValuesIn(kCorpus), dcltest::fileName);

struct BadArguments {
    unsigned mode, dictSize, result;
};

class ImplodeArguments : public testing::TestWithParam<BadArguments> {};

TEST_P(ImplodeArguments, AreRefusedBeforeAnyOutput) {
    const BadArguments a = GetParam();
    const std::string data = "some data";
    std::vector<char> work(dcl::kImplodeWorkSize);
    std::string out(64, '\0');
    std::size_t n = 99;
    EXPECT_EQ(dcl::implodeBuffer(data.data(), data.size(), out.data(), out.size(), &n, work.data(),
                                 a.mode, a.dictSize),
              a.result);
    EXPECT_EQ(n, 0u);
    unsigned r = 99;
    EXPECT_EQ(implodeStreamed(data, a.mode, a.dictSize, 100, &r), "");
    EXPECT_EQ(r, a.result);
}

INSTANTIATE_TEST_SUITE_P(Implode, ImplodeArguments,
                         testing::Values(BadArguments{2, 4096, dcl::kInvalidMode},
                                         BadArguments{99, 1024, dcl::kInvalidMode},
                                         BadArguments{0, 0, dcl::kInvalidDictSize},
                                         BadArguments{1, 512, dcl::kInvalidDictSize},
                                         BadArguments{0, 4095, dcl::kInvalidDictSize},
                                         BadArguments{0, 8192, dcl::kInvalidDictSize},
                                         BadArguments{5, 5, dcl::kInvalidDictSize}));

// The stream depends on the input alone, not on what the work buffer held.
// The first block ends inside a long copy, and the bytes of its last
// positions run on into the next block, where they come again: the next
// block finds them only if they were entered under their own bytes, not
// under what lay past the block's end.
TEST(Implode, StreamDoesNotDependOnTheWorkBuffer) {
    const std::string random = makeData(Kind::kRandom, 40000, 12);
    const std::size_t copy = 16384 - 64 - 2000;
    std::string data = random.substr(0, 16384 - 64) + random.substr(copy, 64);
    data += std::string(1, '\0') + random.substr(20000, 100) + random.substr(copy + 62, 2) +
            std::string(1, '\0') + random.substr(30000, 5000);
    for (unsigned mode : kModes) {
        std::string streams[3];
        for (int fill = 0; fill < 3; ++fill) {
            std::vector<char> work(dcl::kImplodeWorkSize);
            for (std::size_t i = 0; i < work.size(); ++i)
                work[i] = static_cast<char>(fill == 0 ? 0 : fill == 1 ? 0xA5 : i * 131 + 7);
            std::vector<char> out(dcl::implodeBound(data.size()));
            std::size_t n = 0;
            ASSERT_EQ(dcl::implodeBuffer(data.data(), data.size(), out.data(), out.size(), &n,
                                         work.data(), mode, 4096),
                      dcl::kOk);
            streams[fill].assign(out.data(), n);
        }
        EXPECT_TRUE(streams[1] == streams[0]) << mode;
        EXPECT_TRUE(streams[2] == streams[0]) << mode;
        EXPECT_TRUE(explodeString(streams[0]).data == data) << mode;
    }
}

// The bound holds for the worst case, ASCII literals of random bytes, and a
// buffer one byte short of the stream is reported, not overrun.
TEST(Implode, OutputRoom) {
    const std::string data = makeData(Kind::kRandom, 20000, 9);
    std::vector<char> work(dcl::kImplodeWorkSize);
    std::vector<char> out(dcl::implodeBound(data.size()));
    std::size_t n = 0;
    ASSERT_EQ(dcl::implodeBuffer(data.data(), data.size(), out.data(), out.size(), &n, work.data(),
                                 dcl::kAscii, 4096),
              dcl::kOk);
    EXPECT_GT(n, data.size());  // random bytes do not shrink as ASCII
    std::vector<char> tight(n - 1);
    std::size_t m = 0;
    EXPECT_EQ(dcl::implodeBuffer(data.data(), data.size(), tight.data(), tight.size(), &m,
                                 work.data(), dcl::kAscii, 4096),
              dcl::kOutputFull);
    EXPECT_LE(m, tight.size());
}

}  // namespace
