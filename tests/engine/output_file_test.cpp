// The output files under each program's rule for a new file: what stands
// under a file's name while it is written and once it is completed, let go
// or discarded. tavpkg's new file takes its name only once complete; the
// unpack driver's stands there from the start and stays as far as it was
// written; a file that replaces another leaves the old one as it was until
// it is complete, under either rule; and nothing but the file is left
// beside it.
#include "engine/output_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

enum class End { kCommit, kAbandon, kDiscard };

struct Case {
    const char* label;
    NewFile rule;
    bool replacing;
    End end;
    const char* whileWritten;  // under the name while the file is written; null: nothing
    const char* after;         // under the name at the end; null: nothing
};

// The new content is "new", the old file's "old".
const Case kCases[] = {
    {"TavpkgNewCommitted", NewFile::kThroughTemporary, false, End::kCommit, nullptr, "new"},
    {"TavpkgNewAbandoned", NewFile::kThroughTemporary, false, End::kAbandon, nullptr, nullptr},
    {"DriverNewCommitted", NewFile::kInPlace, false, End::kCommit, "new", "new"},
    {"DriverNewCutShort", NewFile::kInPlace, false, End::kAbandon, "new", "new"},
    {"DriverNewDiscarded", NewFile::kInPlace, false, End::kDiscard, "new", nullptr},
    {"TavpkgReplacingCommitted", NewFile::kThroughTemporary, true, End::kCommit, "old", "new"},
    {"TavpkgReplacingAbandoned", NewFile::kThroughTemporary, true, End::kAbandon, "old", "old"},
    {"DriverReplacingCommitted", NewFile::kInPlace, true, End::kCommit, "old", "new"},
    {"DriverReplacingAbandoned", NewFile::kInPlace, true, End::kAbandon, "old", "old"},
    {"DriverReplacingDiscarded", NewFile::kInPlace, true, End::kDiscard, "old", "old"},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

class OutputFileTest : public testing::TestWithParam<Case> {};

TEST_P(OutputFileTest, WhatStandsUnderTheName) {
    const Case& c = GetParam();
    // A directory of each build tree's own: the trees' tests run at once.
    const fs::path dir = fs::temp_directory_path() /
                         ("tav-output-file-" +
                          std::to_string(std::hash<std::string>{}(TAV_BINARY_DIR)) + "-" + c.label);
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path path = dir / "FILE.TXT";
    if (c.replacing) std::ofstream(path, std::ios::binary) << "old";
    {
        HelperThreads helpers(1);
        WriteBehind writer(helpers, WriteOutput);
        OutputFile output(
            writer, [] { return false; }, c.rule);
        ASSERT_TRUE(output.Open(path.string(), c.replacing));
        ASSERT_TRUE(output.Write("new", 3));
        ASSERT_TRUE(output.Flush());
        if (c.whileWritten == nullptr) {
            EXPECT_FALSE(PathExists(path.string()));
        } else {
            // The driver's new file is read while open: Windows shares it.
            EXPECT_EQ(c.whileWritten, ReadAll(path));
        }
        if (c.end == End::kCommit) {
            EXPECT_TRUE(output.Commit(-1));
        } else if (c.end == End::kDiscard) {
            output.Discard();
        }
    }
    if (c.after == nullptr) {
        EXPECT_FALSE(PathExists(path.string()));
    } else {
        EXPECT_EQ(c.after, ReadAll(path));
    }
    const auto left = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
    EXPECT_EQ(c.after == nullptr ? 0 : 1, left);
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Rules, OutputFileTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
