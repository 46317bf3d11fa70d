#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "dcl/dcl.h"

namespace {

std::string readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

TEST(Explode, KnownAnswer) {
  std::string pk = readFile(TAV_CORPUS_DIR "/dcl/reference.pk");
  std::string txt = readFile(TAV_CORPUS_DIR "/dcl/reference.txt");
  ASSERT_EQ(pk.size(), 8u);
  std::string out(64, '\0');
  std::size_t n = 0;
  ASSERT_EQ(dcl::explodeBuffer(pk.data(), pk.size(), out.data(), out.size(), &n), dcl::kOk);
  EXPECT_EQ(out.substr(0, n), txt);
}

}  // namespace
