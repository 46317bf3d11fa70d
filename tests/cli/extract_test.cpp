// extract without a terminal: files and dates, names that would leave the
// destination, links at output paths, existing files replaced only whole,
// read-only files, the destination question and the overwrite policies.
#include "tests/cli/harness.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavtest {
namespace {

namespace fs = std::filesystem;

constexpr uint16_t kDate = uint16_t((14 << 9) | (7 << 5) | 9);     // 1994-07-09
constexpr uint16_t kTime = uint16_t((13 << 11) | (14 << 5) | 15);  // 13:14:30

class ExtractTest : public CliTest {
protected:
    // One file A.TXT of the given content.
    void PutOneFile(const std::string& content) {
        PutVolumes("demo.pkg",
                   Package({{"A.TXT", kDate, kTime, uint32_t(content.size())}}, {content}));
    }
    RunResult Extract(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"extract", "demo.pkg", "-C", "out"};
        args.insert(args.end(), extra.begin(), extra.end());
        return Run(args);
    }
};

TEST_F(ExtractTest, WritesEveryFileWithItsDateAndCountsKilobytes) {
    const std::vector<std::string> contents = {"x", std::string(1024, 'y'), SampleText(1025), "",
                                               SampleText(40000, 5)};
    PutVolumes("demo.pkg", Package({{"ONE", kDate, kTime, 1},
                                    {"KB", kDate, kTime, 1024},
                                    {"KB.PLUS", kDate, kTime, 1025},
                                    {"EMPTY", kDate, kTime, 0},
                                    {"CHUNKS.TXT", kDate, kTime, 40000}},
                                   contents));
    const RunResult r = Extract({"--yes"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(
        r.out.find("Unpackage Completed. 5 files written, 0 skipped, 0 failed, 44 KB written."),
        std::string::npos)
        << r.out;
    std::tm local = {};
    local.tm_year = 94, local.tm_mon = 6, local.tm_mday = 9;
    local.tm_hour = 13, local.tm_min = 14, local.tm_sec = 30, local.tm_isdst = -1;
    const std::time_t expected = std::mktime(&local);
    const char* names[] = {"ONE", "KB", "KB.PLUS", "EMPTY", "CHUNKS.TXT"};
    for (size_t i = 0; i < contents.size(); ++i) {
        EXPECT_EQ(ReadFile(Path("out/") + names[i]), contents[i]) << names[i];
        struct stat st;
        ASSERT_EQ(::stat(Path(std::string("out/") + names[i]).c_str(), &st), 0);
        EXPECT_EQ(st.st_mtime, expected) << names[i];
    }
}

// A name of the list that does not name a file inside the destination ends
// the run with the 1021 text before anything is written for it.
struct NameCase {
    std::string name;   // in the list (code page 1252)
    std::string shown;  // in the message
};

class HostileNameTest : public ExtractTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(HostileNameTest, IsRefusedAndNothingLeavesTheDestination) {
    ::mkdir(Path("out").c_str(), 0777);
    PutVolumes("demo.pkg", Package({{"GOOD.TXT", kDate, kTime, 4},
                                    {GetParam().name.c_str(), kDate, kTime, 4},
                                    {"LATER.TXT", kDate, kTime, 4}},
                                   {"good", "evil", "late"}));
    const RunResult r = Extract();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("File name " + GetParam().shown + " is not a valid file name."),
              std::string::npos)
        << r.err;
    EXPECT_EQ(Entries(Path("out")), std::vector<std::string>{"GOOD.TXT"});
    EXPECT_EQ(Entries(dir), (std::vector<std::string>{"demo.pkg", "out"}));
}

INSTANTIATE_TEST_SUITE_P(
    Names, HostileNameTest,
    ::testing::Values(NameCase{"..\\X.BAT", "..\\X.BAT"}, NameCase{"C:X.BAT", "C:X.BAT"},
                      NameCase{"../X.BAT", "../X.BAT"}, NameCase{"..", ".."}, NameCase{".", "."},
                      NameCase{"", ""},
                      // 0x81 is no character of code page 1252.
                      NameCase{"A\x81.TXT", "A?.TXT"},
                      // Control bytes reach the terminal escaped.
                      NameCase{"A\n.TXT", "A\\x0A.TXT"}, NameCase{"A\x7F", "A\\x7F"},
                      NameCase{"\x1B[2J", "\\x1B[2J"},
                      // Windows opens a device by these names in any
                      // directory, with any extension.
                      NameCase{"CON", "CON"}, NameCase{"nul", "nul"}, NameCase{"COM1", "COM1"},
                      NameCase{"LPT1", "LPT1"}, NameCase{"Con.Txt", "Con.Txt"},
                      NameCase{"NUL.DAT", "NUL.DAT"}, NameCase{"com9.x", "com9.x"},
                      NameCase{"lpt1.txt", "lpt1.txt"}, NameCase{"AUX.TXT", "AUX.TXT"},
                      NameCase{"PRN", "PRN"}, NameCase{"NUL ", "NUL "},
                      NameCase{"CON .TXT", "CON .TXT"},
                      // Windows's console devices, and COM and LPT with a
                      // superscript digit, which it takes for 1 to 3.
                      NameCase{"CONIN$", "CONIN$"}, NameCase{"CONOUT$", "CONOUT$"},
                      NameCase{"COM\xB9", "COM\xC2\xB9"}, NameCase{"COM\xB2", "COM\xC2\xB2"},
                      NameCase{"LPT\xB2.TXT", "LPT\xC2\xB2.TXT"},
                      // Windows drops dots and spaces at the end of a name:
                      // another file's name, or the directory or its parent.
                      NameCase{"trail.", "trail."}, NameCase{"trail ", "trail "},
                      NameCase{".. ", ".. "}, NameCase{"...", "..."}, NameCase{". .", ". ."}));

// Whatever stands at an output path is replaced only by a complete file, as
// a whole: a link is never followed, nor is what it points at changed (here
// a read-only file outside the destination, or nothing, by a relative or an
// absolute path). A link, dangling or not, is an existing file for the
// overwrite policy. Also where the system's file layer shows a link as what
// it points at and a dangling one as nothing (Wine).
TEST_F(ExtractTest, ALinkAtAnOutputPathIsReplacedNotFollowed) {
    ::mkdir(Path("out").c_str(), 0777);
    WriteFile(Path("secret"), "keep");
    ::chmod(Path("secret").c_str(), 0444);
    const struct {
        const char* name;
        std::string target;
    } links[] = {{"A.TXT", "../secret"}, {"B.TXT", "../nowhere"}, {"C.TXT", Path("absent")}};
    for (const auto& link : links)
        ASSERT_EQ(::symlink(link.target.c_str(), Path(std::string("out/") + link.name).c_str()), 0);
    PutVolumes("demo.pkg", Package({{"A.TXT", kDate, kTime, 3},
                                    {"B.TXT", kDate, kTime, 3},
                                    {"C.TXT", kDate, kTime, 5}},
                                   {"new", "two", "three"}));
    const auto untouched = [&] {
        EXPECT_EQ(ReadFile(Path("secret")), "keep");
        struct stat st;
        ASSERT_EQ(::stat(Path("secret").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0444u);
        EXPECT_FALSE(fs::exists(Path("nowhere")));
        EXPECT_FALSE(fs::exists(Path("absent")));
    };

    const RunResult never = Extract({"--overwrite=never"});
    EXPECT_EQ(never.status, 0) << never.err;
    EXPECT_NE(never.out.find("0 files written, 3 skipped, 0 failed"), std::string::npos)
        << never.out;
    untouched();
    for (const auto& link : links)
        EXPECT_TRUE(fs::is_symlink(Path(std::string("out/") + link.name)));

    const RunResult always = Extract({"--overwrite=always"});
    EXPECT_EQ(always.status, 0) << always.err;
    untouched();
    EXPECT_EQ(Entries(Path("out")), (std::vector<std::string>{"A.TXT", "B.TXT", "C.TXT"}));
    for (const auto& link : links) {
        const std::string path = Path(std::string("out/") + link.name);
        EXPECT_FALSE(fs::is_symlink(path)) << link.name;
        EXPECT_TRUE(fs::is_regular_file(path)) << link.name;
    }
    EXPECT_EQ(
        ReadFile(Path("out/A.TXT")) + ReadFile(Path("out/B.TXT")) + ReadFile(Path("out/C.TXT")),
        "newtwothree");
}

// A later chunk of the file is damaged, in its stream or in the records
// around it: an existing file stays as it was, a new file is not made, and
// no temporary file is left; the run's end says what the package held.
struct DamageCase {
    bool existing;
    size_t size;
    Damage damage;
    const char* message;
    size_t heldBytes;  // every chunk before the damage
};

class DamagedChunkTest : public ExtractTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedChunkTest, LosesNothingThatWasThere) {
    const DamageCase& c = GetParam();
    ::mkdir(Path("out").c_str(), 0777);
    if (c.existing) WriteFile(Path("out/BIG.DAT"), "the old content");
    PutVolumes("demo.pkg", Package({{"BIG.DAT", kDate, kTime, uint32_t(c.size)}},
                                   {SampleText(c.size)}, {}, 0, c.damage));
    const RunResult r = Extract({"--overwrite=always"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(std::string("out/BIG.DAT ") +
                         (c.existing ? "is kept as it was" : "is not written") +
                         ": the package holds only " + std::to_string(c.heldBytes) + " of " +
                         std::to_string(c.size) + " bytes"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(Entries(Path("out")),
              c.existing ? std::vector<std::string>{"BIG.DAT"} : std::vector<std::string>{});
    if (c.existing) {
        EXPECT_EQ(ReadFile(Path("out/BIG.DAT")), "the old content");
    }
}

constexpr const char* kExpandError = "Error occured uncompressing file.";
constexpr const char* kCorrupt = "is corrupt.  Unpackaging has been cancelled.";

// The larger file has more good chunks than are expanded at a time.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedChunkTest,
    ::testing::Values(DamageCase{true, 30000, Damage::kStream, kExpandError, 16384},
                      DamageCase{false, 30000, Damage::kStream, kExpandError, 16384},
                      DamageCase{false, 600000, Damage::kStream, kExpandError, 589824},
                      DamageCase{true, 600000, Damage::kRecord, kCorrupt, 589824},
                      DamageCase{false, 600000, Damage::kRecord, kCorrupt, 589824}));

// A write that fails, as on a full disk, asks whether to try again; without
// a terminal the answer is Cancel and the run ends there. An existing file
// stays as it was, a new file is not made, and no temporary file is left;
// with --salvage what was written is kept as BIG.DAT.partial. The files
// after it are not begun. Also when the write that fails is of the file's
// last bytes, found while the next file is read (-q: nothing is said between
// the two), and when the next file's first slot was handed to the writer
// before: the next file is then not left behind, nor said to be written.
struct FailedWriteCase {
    bool existing;
    uint32_t size;  // the write past 100000 bytes fails: in the middle, or in the last bytes
    bool quiet;
    uint32_t nextSize = 4;  // under the limit: the next file's writes do not fail
    bool salvage = false;
};

class FailedWriteTest : public ExtractTest,
                        public ::testing::WithParamInterface<FailedWriteCase> {};

TEST_P(FailedWriteTest, EndsTheRunAndLosesNothing) {
    constexpr size_t kLimit = 100000;
    const FailedWriteCase& c = GetParam();
    const std::string content = SampleText(c.size);
    ::mkdir(Path("out").c_str(), 0777);
    if (c.existing) WriteFile(Path("out/BIG.DAT"), "the old content");
    PutVolumes("demo.pkg",
               Package({{"BIG.DAT", kDate, kTime, c.size}, {"NEXT.TXT", kDate, kTime, c.nextSize}},
                       {content, SampleText(c.nextSize, 2)}));
    std::vector<std::string> args = {"extract", "demo.pkg", "-C", "out", "--overwrite=always"};
    if (c.quiet) args.push_back("-q");
    if (c.salvage) args.push_back("--salvage");
    const RunResult r = RunTavpkg(args, dir, "", kLimit);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Error occured when writing to file out/BIG.DAT."), std::string::npos)
        << r.err;
    EXPECT_EQ((r.out + r.err).find("NEXT.TXT"), std::string::npos) << r.out << r.err;
    EXPECT_NE(
        r.out.find(c.salvage ? "partial: out/BIG.DAT.partial (100000 of " + std::to_string(c.size) +
                                   " bytes)\nSalvaged: 0 whole, 1 partial, 0 lost.\n"
                                   "0 files written, 1 partial, 0 skipped, 0 lost"
                             : "0 files written, 0 skipped, 1 failed"),
        std::string::npos)
        << r.out;
    std::vector<std::string> left;
    if (c.existing) left.push_back("BIG.DAT");
    if (c.salvage) left.push_back("BIG.DAT.partial");
    EXPECT_EQ(Entries(Path("out")), left);
    if (c.existing) {
        EXPECT_EQ(ReadFile(Path("out/BIG.DAT")), "the old content");
    }
    if (c.salvage) {
        EXPECT_EQ(ReadFile(Path("out/BIG.DAT.partial")), content.substr(0, kLimit));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, FailedWriteTest,
                         ::testing::Values(FailedWriteCase{false, 300000, false},
                                           FailedWriteCase{true, 300000, false},
                                           FailedWriteCase{false, 120000, false},
                                           FailedWriteCase{false, 120000, true},
                                           FailedWriteCase{true, 120000, true},
                                           FailedWriteCase{false, 120000, true, 90000},
                                           FailedWriteCase{true, 120000, true, 90000},
                                           FailedWriteCase{false, 300000, false, 4, true},
                                           FailedWriteCase{true, 120000, true, 4, true}));

// A replaced file keeps its permission bits, less its being read-only.
TEST_F(ExtractTest, AReplacedFileKeepsItsModeButNotReadOnly) {
    TAV_SKIP_UNDER_WINE(
        "a file has no permission bits but read-only, whose going is tested "
        "with the links");
    const struct {
        mode_t before, after;
    } cases[] = {{0444, 0644}, {0600, 0600}, {0750, 0750}, {0604, 0604}};
    ::mkdir(Path("out").c_str(), 0777);
    PutOneFile("new content");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        WriteFile(Path("out/A.TXT"), "old");
        ::chmod(Path("out/A.TXT").c_str(), c.before);
        const RunResult r = Extract({"--overwrite=always"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ReadFile(Path("out/A.TXT")), "new content");
        struct stat st;
        ASSERT_EQ(::stat(Path("out/A.TXT").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.after);
    }
}

// The overwrite policies for an existing file, without a terminal.
struct PolicyCase {
    std::vector<std::string> flags;
    int status;
    std::string content;
    std::string shown;
};

class OverwritePolicyTest : public ExtractTest, public ::testing::WithParamInterface<PolicyCase> {};

TEST_P(OverwritePolicyTest, DecidesWithoutAsking) {
    ::mkdir(Path("out").c_str(), 0777);
    WriteFile(Path("out/A.TXT"), "old");
    PutOneFile("new");
    const RunResult r = Extract(GetParam().flags);
    EXPECT_EQ(r.status, GetParam().status);
    EXPECT_EQ(ReadFile(Path("out/A.TXT")), GetParam().content);
    EXPECT_NE((r.out + r.err).find(GetParam().shown), std::string::npos) << r.out << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Policies, OverwritePolicyTest,
    ::testing::Values(
        PolicyCase{{},
                   1,
                   "old",
                   "already exists.\ntavpkg:\ntavpkg: Would you like to overwrite this file?"},
        PolicyCase{{"--overwrite=ask"}, 1, "old", "give --overwrite=always or --overwrite=never"},
        PolicyCase{
            {"--overwrite=never"}, 0, "old", "0 files written, 1 skipped, 0 failed, 0 KB written."},
        PolicyCase{
            {"--overwrite=always"}, 0, "new", "1 file written, 0 skipped, 0 failed, 1 KB written."},
        PolicyCase{{"--overwrite=always", "-q"}, 0, "new", ""}));

// A skipped file is passed over without being read, within a volume and
// across volumes.
TEST_F(ExtractTest, SkippedFilesArePassedOver) {
    for (uint32_t volumeSize : {0u, 50000u}) {
        fs::remove_all(Path("out"));
        ::mkdir(Path("out").c_str(), 0777);
        WriteFile(Path("out/BIG.DAT"), "old");
        WriterOptions options;
        options.volumeSize = volumeSize;
        std::string big(300000, 0);
        uint32_t state = 5;
        for (char& c : big) c = char((state = state * 1103515245u + 12345u) >> 24);
        const std::vector<std::string> volumes = PutVolumes(
            "demo.pkg", Package({{"BIG.DAT", kDate, kTime, 300000}, {"SMALL", kDate, kTime, 5}},
                                {big, "small"}, options));
        std::vector<std::string> args = {"extract"};
        args.insert(args.end(), volumes.begin(), volumes.end());
        args.insert(args.end(), {"-C", "out", "--overwrite=never"});
        const RunResult r = Run(args);
        EXPECT_EQ(r.status, 0) << volumeSize << r.err;
        EXPECT_EQ(ReadFile(Path("out/BIG.DAT")), "old");
        EXPECT_EQ(ReadFile(Path("out/SMALL")), "small") << volumeSize;
        EXPECT_EQ(volumes.size() > 1, volumeSize != 0);
    }
}

TEST_F(ExtractTest, AMissingDestinationIsMadeOnlyWhenAgreed) {
    PutOneFile("new");
    const RunResult refused = Run({"extract", "demo.pkg", "-C", "a/b"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("The directory a/b does not exist.  Would you like the directory "
                               "to be created?"),
              std::string::npos)
        << refused.err;
    EXPECT_FALSE(fs::exists(Path("a")));

    const RunResult agreed = Run({"extract", "demo.pkg", "-C", "a/b", "--yes"});
    EXPECT_EQ(agreed.status, 0) << agreed.err;
    EXPECT_EQ(ReadFile(Path("a/b/A.TXT")), "new");
}

// A file that cannot be made is said with why: a directory of its name
// stands there, or the system's reason (a file system mounted read-only).
TEST_F(ExtractTest, AFileThatCannotBeMadeIsSaidWithWhy) {
    ::mkdir(Path("out").c_str(), 0777);
    ::mkdir(Path("out/A.TXT").c_str(), 0777);
    PutOneFile("new");
    const std::string message = "Unable to create file out/A.TXT.\n";
    const RunResult r = Extract({"--overwrite=always"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(message + "tavpkg: out/A.TXT: a directory of that name stands there\n"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::is_directory(Path("out/A.TXT")));

    ::rmdir(Path("out/A.TXT").c_str());
    if (::mount("tmpfs", Path("out").c_str(), "tmpfs", MS_RDONLY, "size=1m") != 0)
        GTEST_SKIP() << "mounting a read-only tmpfs was refused: " << std::strerror(errno);
    const RunResult readOnly = Extract();
    ::umount2(Path("out").c_str(), MNT_DETACH);
    EXPECT_EQ(readOnly.status, 1);
    ExpectSystemReason(readOnly.err, message, EROFS);
}

// The bytes a file gets must be the size the list gives it; more are not
// taken past that size. The file is not made.
struct SizeCase {
    uint32_t listed;
    std::string content;
    size_t held;  // bytes of the package's that the file would have had
};

class SizeMismatchTest : public ExtractTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SizeMismatchTest, IsCorrupt) {
    PutVolumes("demo.pkg",
               Package({{"A.TXT", kDate, kTime, GetParam().listed}}, {GetParam().content}));
    const RunResult r = Extract({"--yes"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("File out/A.TXT is corrupt.  Unpackaging has been cancelled."),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("out/A.TXT is not written: the package holds only " +
                         std::to_string(GetParam().held) + " of " +
                         std::to_string(GetParam().listed) + " bytes"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(Entries(Path("out")), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Sizes, SizeMismatchTest,
                         ::testing::Values(SizeCase{10, "short", 5},
                                           SizeCase{20000, SampleText(40000), 16384},
                                           SizeCase{0, "x", 0}));

}  // namespace
}  // namespace tavtest
