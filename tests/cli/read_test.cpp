// list, info and test on packages of the independent test writer: the list's
// golden output, volumes named, missing, out of order or of another package,
// and damage that only reading the entries finds.
#include "tests/cli/harness.h"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace tavtest {
namespace {

constexpr uint16_t Date(unsigned y, unsigned m, unsigned d) {
    return uint16_t(((y - 1980) << 9) | (m << 5) | d);
}
constexpr uint16_t Time(unsigned h, unsigned m, unsigned s) {
    return uint16_t((h << 11) | (m << 5) | (s / 2));
}

Bytes HeaderBlock(uint16_t value, uint32_t requiredKB) {
    Bytes block(28, 0);
    block[10] = uint8_t(value);
    block[11] = uint8_t(value >> 8);
    for (int i = 0; i < 4; ++i) block[12 + i] = uint8_t(requiredKB >> (8 * i));
    return block;
}

class ReadTest : public CliTest {
protected:
    // Three files over as many volumes as 700-byte disks need.
    std::vector<std::string> SpanningPackage(uint32_t timeStamp = 0x12345678,
                                             const std::string& name = "demo.pkg") {
        WriterOptions options;
        options.volumeSize = 700;
        options.timeStamp = timeStamp;
        std::vector<std::string> contents = {SampleText(900, 1), SampleText(1500, 2),
                                             SampleText(2100, 3)};
        // Text that does not repeat: no imploding makes it fit one disk.
        uint32_t state = timeStamp;
        for (std::string& c : contents)
            for (char& ch : c) {
                state = state * 1103515245u + 12345u;
                ch = char(' ' + (state >> 16) % 95);
            }
        return PutVolumes(name, Package({{"ONE.TXT", Date(2001, 2, 3), Time(4, 5, 6), 900},
                                         {"TWO.TXT", Date(2001, 2, 3), Time(4, 5, 6), 1500},
                                         {"THREE.TXT", Date(2001, 2, 3), Time(4, 5, 6), 2100}},
                                        contents, options));
    }
};

TEST_F(ReadTest, ListShowsTheFileListAsGolden) {
    WriterOptions options;
    options.headerBlock = HeaderBlock(7, 3);
    PutVolumes("demo.pkg", Package({{"README.TXT", Date(1994, 5, 1), Time(12, 30, 10), 13},
                                    {"EMPTY", Date(1980, 1, 1), Time(0, 0, 0), 0},
                                    {"caf\xE9.doc", Date(2107, 12, 31), Time(23, 59, 58), 1025}},
                                   {"Hello, world.", "", std::string(1025, 'x')}, options));
    const RunResult r = Run({"list", "demo.pkg"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "      Size  Modified             Name\n"
              "----------  -------------------  -------------\n"
              "        13  1994-05-01 12:30:10  README.TXT\n"
              "         0  1980-01-01 00:00:00  EMPTY\n"
              "      1025  2107-12-31 23:59:58  caf\xC3\xA9.doc\n"
              "----------                       -------------\n"
              "      1038                       3 files\n"
              "Space required: 3 KB\n");
    EXPECT_EQ(r.err, "");

    const RunResult json = Run({"list", "demo.pkg", "--json"});
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(
        json.out,
        "{\"files\":[{\"name\":\"README.TXT\",\"size\":13,\"modified\":\"1994-05-01T12:30:10\"},"
        "{\"name\":\"EMPTY\",\"size\":0,\"modified\":\"1980-01-01T00:00:00\"},"
        "{\"name\":\"caf\xC3\xA9.doc\",\"size\":1025,\"modified\":\"2107-12-31T23:59:58\"}],"
        "\"requiredKB\":3,\"headerValue\":7}\n");
}

// A name holding control bytes is printed escaped wherever it reaches the
// terminal, so that a package cannot recolour or rewrite it.
TEST_F(ReadTest, ControlBytesOfNamesAreShownEscaped) {
    PutVolumes("demo.pkg", Package({{"\x1B]0;X\x07", 0, 0, 3}, {"B\x7F\x1B[2J", 0, 0, 100}},
                                   {"abc", std::string(90, 'b')}));
    for (const char* command : {"list", "info", "test"}) {
        const RunResult r = Run({command, "demo.pkg"});
        const std::string shown = r.out + r.err;
        EXPECT_NE(shown.find("\\x1B]0;X\\x07"), std::string::npos) << command << shown;
        EXPECT_NE(shown.find("B\\x7F\\x1B[2J"), std::string::npos) << command << shown;
        EXPECT_EQ(shown.find_first_of("\x1B\x07\x7F"), std::string::npos) << command << shown;
    }
}

TEST_F(ReadTest, NamedVolumesAreTheFollowingDisks) {
    const std::vector<std::string> volumes = SpanningPackage();
    ASSERT_GE(volumes.size(), 3u);
    std::vector<std::string> args = {"test"};
    args.insert(args.end(), volumes.begin(), volumes.end());
    const RunResult r = Run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "ONE.TXT: OK\nTWO.TXT: OK\nTHREE.TXT: OK\nAll 3 files are OK.\n");

    args[0] = "info";
    args.push_back("--json");
    const RunResult info = Run(args);
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("\"volumes\":" + std::to_string(volumes.size())), std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("\"timeStamp\":305419896"), std::string::npos) << info.out;
}

// Volume files given in any order, as a shell sorts disk10 before disk2:
// each is placed by the number in its header.
TEST_F(ReadTest, VolumesArePlacedByTheirNumbers) {
    const std::vector<std::string> volumes = SpanningPackage();
    ASSERT_GE(volumes.size(), 3u);
    std::vector<std::string> reversed(volumes.rbegin(), volumes.rend());
    std::vector<std::string> rotated(volumes.begin() + 1, volumes.end());
    rotated.push_back(volumes[0]);
    for (const auto& order : {reversed, rotated}) {
        std::vector<std::string> args = {"test"};
        args.insert(args.end(), order.begin(), order.end());
        const RunResult r = Run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "ONE.TXT: OK\nTWO.TXT: OK\nTHREE.TXT: OK\nAll 3 files are OK.\n");
        args[0] = "list";
        EXPECT_EQ(Run(args).status, 0);
    }
}

// The disks that were not named are found beside the one read before them,
// by their headers (the disk's number and the package's time stamp),
// whatever their names, on a terminal or not; a volume of another package of
// that number is not taken for one.
TEST_F(ReadTest, VolumesBesideTheFirstAreFoundByTheirHeaders) {
    const std::vector<std::string> volumes = SpanningPackage();
    ASSERT_GE(volumes.size(), 3u);
    for (size_t k = 1; k < volumes.size(); ++k)
        ASSERT_EQ(std::rename(Path(volumes[k]).c_str(),
                              Path(std::string(1, char('z' - k)) + ".part").c_str()),
                  0);
    SpanningPackage(0x12345679, "other.pkg");
    const std::string all = "ONE.TXT: OK\nTWO.TXT: OK\nTHREE.TXT: OK\nAll 3 files are OK.\n";
    const RunResult r = Run({"test", "demo.pkg"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, all);
    if (!UnderWine()) {  // Wine takes no pseudo-terminal for a console
        const RunResult asked = RunOnTerminal({"test", "demo.pkg"}, dir, {});
        EXPECT_EQ(asked.status, 0) << asked.out;
        EXPECT_EQ(asked.out.find("Volume file of disk"), std::string::npos) << asked.out;
    }
    // Without its own disk 2, other.pkg.2 stands beside: it is not the disk.
    std::remove(Path("y.part").c_str());
    const RunResult missing = Run({"test", "demo.pkg"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("disk #2 is needed"), std::string::npos) << missing.err;
}

// A volume that is not the disk wanted, or an operand that is no volume of
// the package: what the run says, without a terminal to ask for another,
// and that it fails. Where the operands cannot be placed, nothing is read.
struct WrongVolumeCase {
    const char* what;
    // The volumes named after the package, from the package's own volumes
    // and those of another package of the same name.
    std::function<std::vector<std::string>(const std::vector<std::string>& own,
                                           const std::vector<std::string>& other)>
        named;
    std::vector<std::string> shown;
    bool reads;  // the reading begins
};

class WrongVolumeTest : public ReadTest, public ::testing::WithParamInterface<WrongVolumeCase> {};

TEST_P(WrongVolumeTest, FailsNamingTheDisk) {
    const std::vector<std::string> own = SpanningPackage();
    ::mkdir(Path("other").c_str(), 0777);
    std::vector<std::string> other = SpanningPackage(0x12345679, "other/demo.pkg");
    WriteFile(Path("junk.pkg"), std::string(100, 'j'));
    std::vector<std::string> args = {"test", own[0]};
    const std::vector<std::string> named = GetParam().named(own, other);
    args.insert(args.end(), named.begin(), named.end());
    // The package's own disks that the case does not name are not there
    // (beside the package, they would be found by their headers).
    for (size_t k = 1; k < own.size(); ++k)
        if (std::find(named.begin(), named.end(), own[k]) == named.end())
            std::remove(Path(own[k]).c_str());
    const RunResult r = Run(args);
    EXPECT_EQ(r.status, 1);
    if (GetParam().reads)
        EXPECT_NE(r.out.find("ONE.TXT: FAILED"), std::string::npos) << r.out;
    else
        EXPECT_EQ(r.out, "");
    for (const std::string& text : GetParam().shown)
        EXPECT_NE(r.err.find(text), std::string::npos) << text << "\n" << r.err;
    // Nobody is there to answer a question.
    EXPECT_EQ(r.err.find("Retry?"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Volumes, WrongVolumeTest,
    ::testing::Values(
        WrongVolumeCase{"missing",
                        [](auto&, auto&) { return std::vector<std::string>{}; },
                        {"demo.pkg ends before the package's data does, in entry 2 (ONE.TXT)\n"
                         "tavpkg: Insert disk #2 containing file ",
                         "disk #2 is needed"},
                        true},
        // Asked for only when the reading comes to it.
        WrongVolumeCase{"gap",
                        [](auto& own, auto&) { return std::vector<std::string>{own[2]}; },
                        {"demo.pkg ends before the package's data does, in entry 2 (ONE.TXT)\n",
                         "disk #2 is needed: give its volume file on the command line, after the "
                         "package's\n"},
                        true},
        WrongVolumeCase{"twice",
                        [](auto& own, auto&) {
                            return std::vector<std::string>{own[1], own[1]};
                        },
                        {"demo.pkg.2 and demo.pkg.2 are both disk #2 of a package"},
                        false},
        WrongVolumeCase{"another package",
                        [](auto&, auto& other) { return std::vector<std::string>{other[1]}; },
                        {"other/demo.pkg.2 is a volume of another package than demo.pkg"},
                        false},
        // Beside the package's own disk of that number, on either side.
        WrongVolumeCase{"another package with the disk too",
                        [](auto& own, auto& other) {
                            return std::vector<std::string>{other[1], own[1], own[2]};
                        },
                        {"other/demo.pkg.2 is a volume of another package than demo.pkg"},
                        false},
        WrongVolumeCase{"another package with the disk after",
                        [](auto& own, auto& other) {
                            return std::vector<std::string>{own[1], own[2], other[1]};
                        },
                        {"other/demo.pkg.2 is a volume of another package than demo.pkg"},
                        false},
        WrongVolumeCase{"not a package",
                        [](auto&, auto&) { return std::vector<std::string>{"junk.pkg"}; },
                        {"tavpkg: File junk.pkg is not a valid Tavrin package file.\n"},
                        false},
        WrongVolumeCase{"no such file",
                        [](auto&, auto&) { return std::vector<std::string>{"F1.TXT"}; },
                        {"tavpkg: Unable to open file F1.TXT.\ntavpkg: " + NoSuchFileText() + "\n"},
                        false}),
    [](const auto& info) {
        std::string name = info.param.what;
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    });

// Every operand is used: a file named after a package of one volume, as
// unzip users name the file they want, is an error that names it; and a
// volume of the same package that the reading never reaches.
TEST_F(ReadTest, AnOperandThatIsNotUsedIsAnError) {
    const std::vector<std::string> own = SpanningPackage();
    const RunResult missing = Run({"list", own[0], "nosuch.pkg"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("Unable to open file nosuch.pkg."), std::string::npos)
        << missing.err;
    EXPECT_EQ(missing.out, "");

    ::mkdir(Path("one").c_str(), 0777);
    PutVolumes("one/demo.pkg", Package({{"A.TXT", 0, 0, 3}}, {"abc"}));
    const RunResult unread = Run({"test", "one/demo.pkg", own[1]});
    EXPECT_EQ(unread.status, 1);
    EXPECT_NE(unread.err.find("demo.pkg.2 was not read: the package ends on disk #1"),
              std::string::npos)
        << unread.err;
}

// info of a package whose file list goes on on a disk not given shows the
// volume header it read, and names the disk missing.
TEST_F(ReadTest, InfoShowsWhatItReadBeforeADiskThatIsMissing) {
    std::vector<ListedFile> files;
    std::vector<std::string> contents;
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (int i = 0; i < 600; ++i) n.push_back("F" + std::to_string(i * 7919 % 100000) + ".TXT");
        return n;
    }();
    for (const std::string& name : names) {
        files.push_back({name.c_str(), 0, 0, 1});
        contents.push_back("x");
    }
    WriterOptions options;
    options.volumeSize = 700;
    ASSERT_GE(PutVolumes("demo.pkg", Package(files, contents, options)).size(), 3u);
    // Disk 2 is missing (beside the package, it would be found by its header).
    std::remove(Path("demo.pkg.2").c_str());
    const RunResult r = Run({"info", "demo.pkg"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Header block:     28 bytes\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Volumes seen:     1 (reading stopped: disk #2 is missing)\n"
                         "Entries:          the file list could not be read\n"),
              std::string::npos)
        << r.out;
    const RunResult json = Run({"info", "demo.pkg", "demo.pkg.3", "--json"});
    EXPECT_EQ(json.status, 1);
    EXPECT_NE(json.out.find("\"volumes\":1,\"missingDisk\":2,\"complete\":false,\"entries\":[]}"),
              std::string::npos)
        << json.out;
}

// A chunk on disk 2 that does not expand: the message of the expansion names
// no file, so the disk the chunk was read from is said after it.
TEST_F(ReadTest, AChunkThatDoesNotExpandIsSaidOfItsDisk) {
    WriterOptions options;
    options.volumeSize = 8000;
    std::vector<Bytes> volumes =
        Package({{"TEXT.TXT", 0, 0, 400000}}, {SampleText(400000, 9)}, options);
    ASSERT_GE(volumes.size(), 3u);
    // The first chunk that lies whole on the second volume, its stream overwritten.
    size_t volume = 0, at = 0;
    for (int n = 0; volume != 1 || at + 24 + 28 + 28 + 60 > volumes[1].size(); ++n)
        ASSERT_TRUE(FindRecord(volumes, 3, 2, n, &volume, &at));
    std::fill_n(volumes[1].begin() + at + 24 + 28 + 28, 60, 0xFF);
    std::vector<std::string> args = {"test"};
    for (const std::string& v : PutVolumes("demo.pkg", volumes)) args.push_back(v);
    const RunResult r = Run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("tavpkg: Error occured uncompressing file.\ntavpkg: the chunk that does "
                         "not expand was read from disk #2, demo.pkg.2\n"),
              std::string::npos)
        << r.err;
}

// A first disk that ends between entries, right after the file list: the
// disk asked for next is said to be needed, and no entry is named as cut.
TEST_F(ReadTest, ACutBetweenEntriesNamesNoEntry) {
    const Bytes whole = Package({{"A.TXT", 0, 0, 3}}, {"abc"}).front();
    size_t volume = 0, at = 0;
    ASSERT_TRUE(FindRecord({whole}, 4, 1, 0, &volume, &at));
    const size_t cut = at + 24;
    // The second volume: the header (disk number 1) and block again, then
    // the records after the cut.
    const size_t header = 26 + size_t(whole[12] | whole[13] << 8);
    Bytes first(whole.begin(), whole.begin() + cut), second(whole.begin(), whole.begin() + header);
    second[10] = 1;
    second.insert(second.end(), whole.begin() + cut, whole.end());
    PutVolumes("demo.pkg", {first, second});
    EXPECT_EQ(Run({"test", "demo.pkg", "demo.pkg.2"}).status, 0);
    // Without disk 2 (beside the package, it would be found by its header).
    std::remove(Path("demo.pkg.2").c_str());
    const RunResult r = Run({"test", "demo.pkg"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("demo.pkg ends before the package's data does\ntavpkg: Insert disk #2"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("in entry"), std::string::npos) << r.err;
}

// Every line that tavpkg writes on standard error says whose it is, also
// the system's reason for a failure and the hint after a wrong usage.
TEST_F(ReadTest, EveryLineOnStandardErrorIsTavpkgs) {
    const std::vector<std::string> own = SpanningPackage();
    // The first disk alone: the run fails for want of the others.
    for (size_t k = 1; k < own.size(); ++k) std::remove(Path(own[k]).c_str());
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"list", "nosuch.pkg"}, std::vector<std::string>{"test", own[0]},
          std::vector<std::string>{"list", "--bogus"}}) {
        const RunResult r = Run(args);
        EXPECT_NE(r.status, 0) << args[0] << " " << args[1];
        EXPECT_FALSE(r.err.empty());
        for (size_t at = 0; at < r.err.size(); at = r.err.find('\n', at) + 1)
            EXPECT_EQ(r.err.compare(at, 7, "tavpkg:"), 0) << r.err.substr(at) << "\n" << r.err;
    }
}

TEST_F(ReadTest, ListReadsOnlyTheFileList) {
    // The list promises a file whose entry is damaged: list does not read
    // it, test does.
    PutVolumes("demo.pkg", Package({{"BIG.DAT", 0, 0, 20000}}, {SampleText(20000)}, {}, 0));
    EXPECT_EQ(Run({"list", "demo.pkg"}).status, 0);
    const RunResult r = Run({"test", "demo.pkg"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("BIG.DAT: FAILED"), std::string::npos);
    EXPECT_NE(r.err.find("Error occured uncompressing file."), std::string::npos) << r.err;
}

// test stops at its first failure, as extract does, and says what the
// damaged file holds; past the listed size it stops at the first chunk that
// goes past it (here the second chunk, which would not expand, is never
// reached).
TEST_F(ReadTest, TestStopsAtTheFirstFileThatDoesNotAddUp) {
    PutVolumes("demo.pkg", Package({{"SHORT.TXT", 0, 0, 100}, {"RIGHT.TXT", 0, 0, 5}},
                                   {std::string(90, 's'), "right"}));
    const RunResult r = Run({"test", "demo.pkg"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "SHORT.TXT: FAILED\nTesting stopped at an error.\n");
    EXPECT_NE(r.err.find("File SHORT.TXT is corrupt."), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("SHORT.TXT is incomplete: 90 of 100 bytes"), std::string::npos) << r.err;

    PutVolumes("long.pkg", Package({{"ONE.BYTE", 0, 0, 1}}, {SampleText(40000)}, {}, 0));
    const RunResult past = Run({"test", "long.pkg", "-q"});
    EXPECT_EQ(past.status, 1);
    EXPECT_EQ(past.out, "ONE.BYTE: FAILED\n");
    EXPECT_NE(past.err.find("ONE.BYTE is incomplete: 0 of 1 bytes"), std::string::npos) << past.err;
    EXPECT_EQ(past.err.find("uncompressing"), std::string::npos) << past.err;

    const RunResult quiet = Run({"test", "-q", "demo.pkg"});
    EXPECT_EQ(quiet.out, "SHORT.TXT: FAILED\n");
}

TEST_F(ReadTest, AFileListShorterThanItsCountIsCorrupt) {
    Bytes list = MakeFileList({{"A", 0, 0, 1}, {"B", 0, 0, 1}});
    list.resize(list.size() - 10);
    WriterOptions options;
    options.headerBlock.assign(28, 0);
    TestWriter writer(options);
    writer.AddEntry(1, true, list);
    PutVolumes("demo.pkg", writer.Volumes());
    const RunResult r = Run({"list", "demo.pkg"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("demo.pkg is corrupt."), std::string::npos) << r.err;
}

}  // namespace
}  // namespace tavtest
