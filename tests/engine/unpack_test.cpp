// The engine's unpack run on its own, as a front end without a terminal or
// a window uses it: a package of the independent test writer read through
// the test host, the files written to a scratch directory, the observer's
// defaults doing the quiet thing (nothing asked, an existing file kept),
// and a data hook that sees each file's bytes, with threads and without.
#include "engine/unpack.h"
#include "tests/support/test_host.h"
#include "tests/support/test_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace tavtest;
namespace fs = std::filesystem;

constexpr const char* kPackage = "C:\\DEMO.PKG";

Bytes AsBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Tells what each file became and keeps the bytes the data hook saw.
struct Recorder : UnpackObserver {
    bool Data(uint32_t index, const char* data, unsigned length) override {
        seen[index].append(data, length);
        return true;
    }
    void Outcome(const FileOutcome& outcome) override { outcomes.push_back(outcome); }
    std::map<uint32_t, std::string> seen;
    std::vector<FileOutcome> outcomes;
};

struct UnpackCase {
    const char* what;
    bool write;
    bool threads;
    bool salvage;
    std::vector<const char*> names;  // the list's; "" bytes in each file from `contents`
    std::vector<const char*> standing;  // files in the destination before the run
    // Per file of the list: what it became ('w' whole, 's' skipped, 'r' refused).
    const char* became;
    bool ok;
    // The messages the run shows: the ids, in order.
    std::vector<unsigned> messages;
};

class UnpackTest : public ::testing::TestWithParam<UnpackCase> {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tav-unpack-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        destination_ = pattern;
    }
    void TearDown() override { fs::remove_all(destination_); }

    fs::path destination_;
};

TEST_P(UnpackTest, EachFileIsToldWhatItBecame) {
    const UnpackCase& c = GetParam();
    std::vector<ListedFile> listed;
    std::vector<std::string> contents;
    for (size_t i = 0; i < c.names.size(); ++i) {
        contents.push_back(std::string(20000 + 9000 * i, char('a' + i)) + c.names[i]);
        listed.push_back({c.names[i], uint16_t((44 << 9) | (3 << 5) | 7), 0,
                          uint32_t(contents.back().size())});
    }
    WriterOptions options;
    options.headerBlock.assign(28, 0);
    TestWriter writer(options);
    writer.AddEntry(1, true, MakeFileList(listed));
    for (size_t i = 0; i < contents.size(); ++i)
        writer.AddEntry(uint32_t(i) * 65536 + 2, true, AsBytes(contents[i]));
    TestHost host;
    DiskPtr disk = TestHost::NewDisk();
    disk->files[std::string(kPackage).substr(2)].data = writer.Volumes().front();
    host.Insert('C', disk);
    for (const char* name : c.standing) std::ofstream(destination_ / name) << "old";

    PkgContext* context = PkgOpen(&host, nullptr, kPackage, 1992, 0);
    ASSERT_NE(context, nullptr);
    uint32_t length = 0;
    void* list = PkgReadEntry(context, PKG_FILE_LIST_ENTRY, &length);
    std::vector<PkgFileItem> files;
    ASSERT_TRUE(PkgDecodeFileList(list, length, &files));
    PkgFreeBlock(list);

    EntryReader reader(c.threads);
    reader.Attach(context);
    reader.SetSalvage(c.salvage);
    if (c.salvage) PkgSetSalvage(context, true);
    UnpackOptions run;
    run.destination = destination_.string();
    run.write = c.write;
    run.salvage = c.salvage;
    std::vector<uint32_t> taken;
    for (uint32_t i = 0; i < files.size(); ++i) taken.push_back(i);
    Recorder recorder;
    const UnpackResult result = Unpack(reader, files, taken, run, recorder).Run();
    PkgClose(context);

    EXPECT_EQ(result.ok, c.ok) << c.what;
    std::vector<unsigned> shown;
    for (const Message& m : host.messages) shown.push_back(m.id);
    EXPECT_EQ(shown, c.messages) << c.what;
    std::string became;
    for (const FileOutcome& o : recorder.outcomes)
        became += o.became == Became::kWhole     ? 'w'
                  : o.became == Became::kSkipped ? 's'
                  : o.became == Became::kRefused ? 'r'
                                                 : '?';
    EXPECT_EQ(became, c.became) << c.what;
    for (const FileOutcome& o : recorder.outcomes) {
        const std::string& content = contents[o.index];
        if (o.became != Became::kWhole) {
            EXPECT_EQ(recorder.seen.count(o.index), 0u) << c.what << ": " << c.names[o.index];
            continue;
        }
        // The data hook saw the file's bytes in order, as they were written.
        EXPECT_EQ(recorder.seen[o.index], content) << c.what << ": " << c.names[o.index];
        if (c.write) {
            EXPECT_EQ(ReadFile(o.path), content) << c.what;
            EXPECT_EQ(o.path, (destination_ / c.names[o.index]).string()) << c.what;
        }
    }
    for (const char* name : c.standing)
        EXPECT_EQ(ReadFile(destination_ / name), "old") << c.what << ": " << name;
    if (!c.write) {
        EXPECT_EQ(fs::directory_iterator(destination_) == fs::directory_iterator(),
                  c.standing.empty())
            << c.what << ": a run that writes nothing wrote a file";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnpackTest,
    ::testing::Values(
        UnpackCase{"every file written", true, true, false, {"ONE.TXT", "TWO.TXT", "THREE.TXT"},
                   {}, "www", true, {}},
        UnpackCase{"on the caller's thread alone", true, false, false,
                   {"ONE.TXT", "TWO.TXT", "THREE.TXT"}, {}, "www", true, {}},
        UnpackCase{"an existing file kept without asking", true, true, false,
                   {"ONE.TXT", "TWO.TXT", "THREE.TXT"}, {"TWO.TXT"}, "wsw", true, {}},
        UnpackCase{"read, nothing written (a test, a hash)", false, true, false,
                   {"ONE.TXT", "TWO.TXT"}, {}, "ww", true, {}},
        UnpackCase{"read without threads", false, false, false, {"ONE.TXT", "TWO.TXT"}, {}, "ww",
                   true, {}},
        UnpackCase{"a refused name ends the run", true, true, false,
                   {"ONE.TXT", "CON", "THREE.TXT"}, {}, "wr", false, {PKG_IDS_BAD_NAME}},
        UnpackCase{"salvaging, a refused name is passed over", true, true, true,
                   {"ONE.TXT", "CON", "THREE.TXT"}, {}, "wrw", true, {PKG_IDS_BAD_NAME}}));

}  // namespace
