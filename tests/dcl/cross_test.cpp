// Streams from other implementations expand with ours, and ours with theirs:
// StormLib both ways, libdynamite's explode for binary literals.
#include <gtest/gtest.h>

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

const char* const kCorpus[] = {"alice29.txt",  "asyoulik.txt", "fireworks.jpeg",
                               "geo.protodata", "html",        "html_x_4",
                               "kppkn.gtb",    "lcet10.txt",   "paper-100k.pdf",
                               "plrabn12.txt", "urls.10K"};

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
