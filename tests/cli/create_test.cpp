// create: packages read back by tavpkg, their bytes looked at directly and
// their file list expanded by StormLib; disks of a given size; names that
// cannot go into the list; and the raw implode filters.
#include "tests/cli/harness.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace tavtest {
namespace {

namespace fs = std::filesystem;

uint32_t Get16(const std::string& b, size_t at) {
    return uint8_t(b[at]) | uint32_t(uint8_t(b[at + 1])) << 8;
}
uint32_t Get32(const std::string& b, size_t at) { return Get16(b, at) | Get16(b, at + 2) << 16; }

std::string Noise(size_t n) {
    std::string s(n, 0);
    uint32_t state = 7;
    for (char& c : s) {
        state = state * 1103515245u + 12345u;
        c = char(state >> 23);
    }
    return s;
}

class CreateTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        ::mkdir(Path("in").c_str(), 0777);
        for (size_t i = 0; i < contents.size(); ++i) WriteFile(Path("in/") + names[i], contents[i]);
    }
    std::vector<std::string> CreateArgs(const std::string& package) const {
        std::vector<std::string> args = {"create", package};
        for (const char* name : names) args.push_back(std::string("in/") + name);
        return args;
    }
    const std::vector<const char*> names = {"READ.ME", "NOISE.BIN", "EMPTY", "TEXT.TXT"};
    const std::vector<std::string> contents = {"Read me first.\n", Noise(20000), "",
                                               SampleText(50000)};
};

// The package's bytes as the format has them: signatures 1992 and 0, the
// 28-byte header block with the kilobytes the files need, and the file list
// as entry 1, whose imploded chunk StormLib expands.
TEST_F(CreateTest, WritesTheFormatOfThisSystem) {
    const RunResult r = Run(CreateArgs("demo.pkg"));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string pkg = ReadFile(Path("demo.pkg"));
    ASSERT_GT(pkg.size(), 26u + 28 + 28 + 24 + 28 + 28);
    EXPECT_EQ(Get16(pkg, 0), 1u);
    EXPECT_EQ(Get32(pkg, 2), 1992u);
    EXPECT_EQ(Get32(pkg, 6), 0u);
    EXPECT_EQ(Get16(pkg, 10), 0u);
    EXPECT_EQ(Get16(pkg, 12), 28u);
    EXPECT_EQ(Get32(pkg, 26 + 12), 1u + 20u + 0u + 49u);  // kilobytes, each file rounded up

    size_t at = 26 + 28;
    EXPECT_EQ(Get16(pkg, at + 4), 2u);   // entry header
    EXPECT_EQ(Get32(pkg, at + 8), 1u);   // entry 1
    EXPECT_EQ(Get16(pkg, at + 16), 1u);  // compressed
    at += 28;
    EXPECT_EQ(Get16(pkg, at + 4), 3u);  // chunk header
    const uint32_t stored = Get32(pkg, at + 16);
    EXPECT_EQ(Get16(pkg, at + 20), 0u);  // imploded
    at += 24 + 28 + 28;                  // data start, data piece
    const Bytes list = StormExplode(AsBytes(pkg.substr(at, stored)), 12 + 28 * names.size());
    ASSERT_EQ(list.size(), 12 + 28 * names.size());
    EXPECT_EQ(list[4], names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_STREQ(reinterpret_cast<const char*>(&list[18 + 28 * i]), names[i]);
        const std::string item(list.begin() + 36 + 28 * i, list.begin() + 40 + 28 * i);
        EXPECT_EQ(Get32(item, 0), contents[i].size());
    }
}

// Made and read back: whole, stored, and across disks of a given size.
struct RoundTripCase {
    const char* what;
    std::vector<std::string> flags;
    uint32_t diskSize;  // 0: one volume
    bool compressed;
    size_t disks;  // at least
};

class RoundTripTest : public CreateTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(RoundTripTest, ExtractsWhatWentIn) {
    const RoundTripCase& c = GetParam();
    std::vector<std::string> args = CreateArgs("pkg/demo.pkg");
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    ::mkdir(Path("pkg").c_str(), 0777);
    const RunResult made = Run(args);
    ASSERT_EQ(made.status, 0) << made.err;

    std::vector<std::string> volumes;
    if (c.diskSize == 0) {
        volumes.push_back("pkg/demo.pkg");
    } else {
        EXPECT_FALSE(fs::exists(Path("pkg/demo.pkg")));
        for (unsigned k = 1; fs::exists(Path("pkg/disk" + std::to_string(k))); ++k) {
            volumes.push_back("pkg/disk" + std::to_string(k) + "/demo.pkg");
            EXPECT_LE(fs::file_size(Path(volumes.back())), c.diskSize) << volumes.back();
        }
        EXPECT_GE(volumes.size(), c.disks);
        const std::string count = std::to_string(volumes.size());
        EXPECT_NE(made.out.find(count + (volumes.size() == 1 ? " disk," : " disks,")),
                  std::string::npos)
            << made.out;
    }

    std::vector<std::string> extract = {"extract"};
    extract.insert(extract.end(), volumes.begin(), volumes.end());
    extract.insert(extract.end(), {"-C", "out", "--yes", "-q"});
    const RunResult r = Run(extract);
    ASSERT_EQ(r.status, 0) << r.err;
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(ReadFile(Path("out/") + names[i]), contents[i]) << names[i];

    std::vector<std::string> info = {"info", "--json"};
    info.insert(info.end(), volumes.begin(), volumes.end());
    const RunResult shown = Run(info);
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.out.find("\"id\":196610,\"name\":\"TEXT.TXT\",\"compressed\":" +
                             std::string(c.compressed ? "true" : "false")),
              std::string::npos)
        << shown.out;
    EXPECT_NE(shown.out.find("\"volumes\":" + std::to_string(volumes.size())), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Packages, RoundTripTest,
    ::testing::Values(
        RoundTripCase{"imploded", {}, 0, true, 1},
        RoundTripCase{"stored", {"--stored"}, 0, false, 1},
        // 20000 bytes of noise stay as they are; the text implodes.
        RoundTripCase{"small_disks", {"--disk-size", "3000"}, 3000, true, 8},
        RoundTripCase{"stored_on_small_disks", {"--stored", "--disk-size=10K"}, 10240, false, 7},
        RoundTripCase{"floppy", {"--disk-size", "360K"}, 362496, true, 1}),
    [](const auto& info) { return std::string(info.param.what); });

// Disks of many sizes, so that records and pieces meet the end of a disk at
// every kind of place (a record that fits only in part is written whole on
// the next disk).
TEST_F(CreateTest, EveryDiskSizeReadsBack) {
    for (const char* size : {"1024", "1100", "1500", "2222", "3001", "4096", "5000", "9999"}) {
        std::vector<std::string> args = CreateArgs(std::string("s") + size + "/demo.pkg");
        args.insert(args.end(), {"--disk-size", size});
        const RunResult made = Run(args);
        ASSERT_EQ(made.status, 0) << size << made.err;
        std::vector<std::string> test = {"test"};
        for (unsigned k = 1;
             fs::exists(Path(std::string("s") + size + "/disk" + std::to_string(k))); ++k)
            test.push_back(std::string("s") + size + "/disk" + std::to_string(k) + "/demo.pkg");
        const RunResult r = Run(test);
        EXPECT_EQ(r.status, 0) << size << r.out << r.err;
    }
}

// The named floppy sizes: each volume made for one copies onto a freshly
// formatted image of that floppy (mkfs.fat and mcopy), and the first volume
// fills the disk to within a record. A byte count stays a byte count.
struct FloppyCase {
    const char* what;
    const char* size;   // as given to --disk-size
    unsigned imageKB;   // the floppy, for mkfs.fat
    uint32_t capacity;  // what its files may take
};

class FloppyTest : public CliTest, public ::testing::WithParamInterface<FloppyCase> {};

TEST_P(FloppyTest, VolumesCopyOntoTheFormattedDisk) {
    const FloppyCase& c = GetParam();
    WriteFile(Path("DATA.BIN"), Noise(c.capacity + 5000));
    const RunResult made =
        Run({"create", "pkg/demo.pkg", "DATA.BIN", "--stored", "--disk-size", c.size});
    ASSERT_EQ(made.status, 0) << made.err;
    ASSERT_TRUE(fs::exists(Path("pkg/disk2/demo.pkg")));
    EXPECT_LE(fs::file_size(Path("pkg/disk1/demo.pkg")), c.capacity);
    EXPECT_GT(fs::file_size(Path("pkg/disk1/demo.pkg")), c.capacity - 100);
    if (c.imageKB == 0) return;
    for (const char* disk : {"disk1", "disk2"}) {
        const std::string image = Path(std::string(disk) + ".img");
        const std::string volume = Path(std::string("pkg/") + disk + "/demo.pkg");
        const std::string commands = "PATH=\"$PATH:/usr/sbin:/sbin\" mkfs.fat -C '" + image + "' " +
                                     std::to_string(c.imageKB) + " >/dev/null && mcopy -i '" +
                                     image + "' '" + volume + "' ::DEMO.PKG";
        EXPECT_EQ(std::system(commands.c_str()), 0) << disk << " onto " << c.size;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, FloppyTest,
                         ::testing::Values(FloppyCase{"f360K", "360K", 360, 362496},
                                           FloppyCase{"f720KB", "720KB", 720, 730112},
                                           FloppyCase{"f1_2M", "1.2M", 1200, 1213952},
                                           FloppyCase{"f1440K", "1440K", 1440, 1457664},
                                           FloppyCase{"f1_44MB", "1.44mb", 1440, 1457664},
                                           FloppyCase{"f2_88M", "2.88M", 2880, 2931712},
                                           FloppyCase{"bytes", "1474560", 0, 1474560}),
                         [](const auto& info) { return std::string(info.param.what); });

// A file that cannot go into the package is refused before anything is
// written, saying why.
struct RefusedCase {
    const char* what;
    std::string file;
    std::vector<std::string> shown;
    std::string notShown = "";  // when given
};

class RefusedFileTest : public CreateTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedFileTest, WritesNothing) {
    const RefusedCase& c = GetParam();
    if (c.file.find('\\') != std::string::npos)
        TAV_SKIP_UNDER_WINE("a backslash separates directories there");
    fs::create_directories(fs::path(Path(c.file)).parent_path());
    if (c.file != "in/missing") WriteFile(Path(c.file), "x");
    std::vector<std::string> args = CreateArgs("demo.pkg");
    args.push_back(c.file);
    const RunResult r = Run(args);
    EXPECT_EQ(r.status, 1);
    for (const std::string& text : c.shown)
        EXPECT_NE(r.err.find(text), std::string::npos) << text << "\n" << r.err;
    if (!c.notShown.empty()) {
        EXPECT_EQ(r.err.find(c.notShown), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(Path("demo.pkg")));
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedFileTest,
    ::testing::Values(
        RefusedCase{"too_long",
                    "in/FOURTEEN.CHARS",
                    {"File name FOURTEEN.CHARS is not a valid file name.\n"
                     "tavpkg: in/FOURTEEN.CHARS: it is longer than the 13 characters the file "
                     "list holds; --short-names gives it a short name of the MS-DOS kind\n"}},
        RefusedCase{"not_code_page_1252",
                    "in/\xC4\x89.txt",
                    {"File name \xC4\x89.txt is not a valid file name.",
                     "it has a character not in code page 1252"}},
        RefusedCase{
            "backslash",
            "in/a\\b",
            {"File name a\\b is not a valid file name.", "a character that MS-DOS forbids"}},
        RefusedCase{"star", "in/A*B.TXT", {"a character that MS-DOS forbids"}},
        RefusedCase{"device", "in/CON", {"it is the name of an MS-DOS device"}},
        RefusedCase{"device_with_extension", "in/nul.txt", {"it is the name of an MS-DOS device"}},
        RefusedCase{"port", "in/COM1", {"it is the name of an MS-DOS device"}},
        RefusedCase{"del", "in/A\x7F", {"File name A\\x7F is not", "a control character"}},
        // The name reaches the terminal escaped, not as a colour change.
        RefusedCase{
            "escape", "in/\x1B[31mRED", {"File name \\x1B[31mRED is not", "a control character"}},
        // Two files of one name: both named, and no word of an invalid name.
        RefusedCase{"twice",
                    "in/sub/read.me",
                    {"tavpkg: in/READ.ME and in/sub/read.me: the package would hold two files "
                     "of one name (in any case)\n"},
                    "is not a valid file name"},
        RefusedCase{"missing",
                    "in/missing",
                    {"Unable to open file in/missing.\ntavpkg: " + NoSuchFileText() + "\n"}}),
    [](const auto& info) { return std::string(info.param.what); });

// The names of a package's file list, in order, from list --json.
std::vector<std::string> ListedNames(const std::string& json) {
    std::vector<std::string> names;
    const std::string key = "{\"name\":\"";
    for (size_t at = json.find(key); at != std::string::npos; at = json.find(key, at)) {
        at += key.size();
        const size_t end = json.find('"', at);
        names.push_back(json.substr(at, end - at));
    }
    return names;
}

// A directory gives its own regular files, sorted by their names, not in
// the order they were made; what else it holds is passed over and named,
// the package itself too when it is made again.
TEST_F(CreateTest, ADirectoryGivesItsOwnFilesSortedByName) {
    fs::create_directories(Path("in/sub"));
    WriteFile(Path("in/sub/INNER.TXT"), "not taken");
    if (!UnderWine()) {  // Wine follows links and shows no FIFO
        fs::create_symlink("READ.ME", Path("in/LINK"));
        ASSERT_EQ(::mkfifo(Path("in/FIFO").c_str(), 0666), 0);
    }
    ASSERT_EQ(Run({"create", "in/demo.pkg", "in"}).status, 0);
    const RunResult made = Run({"create", "in/demo.pkg", "in", "--force"});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_NE(made.err.find("tavpkg: in/sub: passed over: a directory"), std::string::npos)
        << made.err;
    EXPECT_NE(made.err.find("tavpkg: in/demo.pkg: passed over: the package being made"),
              std::string::npos)
        << made.err;
    if (!UnderWine()) {
        EXPECT_NE(made.err.find("tavpkg: in/LINK: passed over: a symbolic link"), std::string::npos)
            << made.err;
        EXPECT_NE(made.err.find("tavpkg: in/FIFO: passed over: not a regular file"),
                  std::string::npos)
            << made.err;
    }
    EXPECT_EQ(ListedNames(Run({"list", "in/demo.pkg", "--json"}).out),
              (std::vector<std::string>{"EMPTY", "NOISE.BIN", "READ.ME", "TEXT.TXT"}));
    const RunResult r = Run({"extract", "in/demo.pkg", "-C", "out", "--yes", "-q"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(ReadFile(Path("out/") + names[i]), contents[i]) << names[i];
    EXPECT_FALSE(fs::exists(Path("out/INNER.TXT")));
}

// What a directory cannot give: nothing at all, or two files of one name.
TEST_F(CreateTest, ADirectoryThatGivesNoPackageIsRefused) {
    struct Case {
        std::vector<std::string> files;
        std::string shown;
    };
    std::vector<Case> cases = {{{}, "tavpkg: no file to put into the package\n"}};
    if (!UnderWine())  // one name there, in any case
        cases.push_back({{"READ.ME", "read.me"},
                         "tavpkg: dir1/READ.ME and dir1/read.me: the package would hold two "
                         "files of one name (in any case)\n"});
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string dir = "dir" + std::to_string(i);
        fs::create_directories(Path(dir));
        for (const std::string& f : cases[i].files) WriteFile(Path(dir + "/" + f), f);
        const RunResult r = Run({"create", "demo.pkg", dir, "--short-names"});
        EXPECT_EQ(r.status, 1) << dir;
        EXPECT_EQ(r.err, cases[i].shown) << dir;
        EXPECT_FALSE(fs::exists(Path("demo.pkg"))) << dir;
    }
}

// --short-names: each name that is no MS-DOS short name gets one, printed,
// unlike every other name of the package in any case (those kept as they
// are too); a name that is one already stays as it is.
struct ShortNameCase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // a file's name, the list's
    bool onWindows = true;  // false: names Windows cannot hold, or devices
};

class ShortNameTest : public CliTest, public ::testing::WithParamInterface<ShortNameCase> {};

TEST_P(ShortNameTest, GivesEachFileThatDoesNotFitOneThatDoes) {
    const ShortNameCase& c = GetParam();
    if (!c.onWindows) TAV_SKIP_UNDER_WINE("a name Windows cannot hold or opens as a device");
    // The package has the files in the order of their names.
    auto files = c.files;
    std::sort(files.begin(), files.end());
    fs::create_directories(Path("dir"));
    for (const auto& f : files) WriteFile(Path("dir/" + f.first), f.first);
    const RunResult made = Run({"create", "demo.pkg", "dir", "--short-names"});
    ASSERT_EQ(made.status, 0) << made.err;
    std::string printed;
    std::vector<std::string> listed;
    for (const auto& f : files) {
        if (f.first != f.second) printed += "dir/" + f.first + " -> " + f.second + "\n";
        listed.push_back(f.second);
    }
    const std::string n = std::to_string(files.size());
    EXPECT_EQ(made.out, printed + n + (files.size() == 1 ? " file" : " files") + ", 1 disk, " + n +
                            " KB required\n");
    EXPECT_EQ(ListedNames(Run({"list", "demo.pkg", "--json"}).out), listed);
}

std::vector<std::pair<std::string, std::string>> Numbered(const char* base, int from, int to,
                                                          const char* shortBase) {
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = from; i <= to; ++i) {
        const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
        const std::string tail = "~" + std::to_string(i);
        files.push_back({base + number + ".TXT",
                         std::string(shortBase).substr(0, 8 - tail.size()) + tail + ".TXT"});
    }
    return files;
}

INSTANTIATE_TEST_SUITE_P(
    Names, ShortNameTest,
    ::testing::Values(ShortNameCase{"already_short",
                                    {{"NOEXT", "NOEXT"},
                                     {"README.TXT", "README.TXT"},
                                     {"EIGHTCHR.EXT", "EIGHTCHR.EXT"},
                                     {"a.b", "a.b"},
                                     {"lower.txt", "lower.txt"},
                                     {"caf\xC3\xA9.txt", "caf\xC3\xA9.txt"}}},
                      ShortNameCase{"long_base",
                                    {{"libLLVM-17.so", "LIBLLV~1.SO"},
                                     {"mixedCaseName.Txt", "MIXEDC~1.TXT"},
                                     {"FOURTEEN.CHARS", "FOURTE~1.CHA"},
                                     {"NINECHARS", "NINECH~1"}}},
                      ShortNameCase{
                          "extension_after_the_last_dot",
                          {{"libLLVM.so.17", "LIBLLV~1.17"}, {"page.html", "PAGE~1.HTM"}}},
                      ShortNameCase{"spaces_dots_and_characters_dos_refuses",
                                    {{"a b.c.d.txt", "ABCD~1.TXT"},
                                     {".profile", "PROFIL~1"},
                                     {"x+y [1].dat", "X_Y_1_~1.DAT"},
                                     {"a,b;c=d.txt", "A_B_C_~1.TXT"},
                                     {"A B.TXT", "AB~1.TXT"}}},
                      ShortNameCase{"not_in_code_page_1252",
                                    {{"\xC4\x89"
                                      "apelo.txt",
                                      "_APELO~1.TXT"},
                                     {"\xE6\x97\xA5\xE6\x9C\xAC.txt", "__~1.TXT"}}},
                      ShortNameCase{"collisions",
                                    {{"LONGNAME1.TXT", "LONGNA~1.TXT"},
                                     {"LONGNAME2.TXT", "LONGNA~2.TXT"},
                                     {"LONGNAMEB.TXT", "LONGNA~3.TXT"},
                                     {"longname3.txt", "LONGNA~4.TXT"},
                                     {"LONGNAME.TEXT", "LONGNA~1.TEX"}}},
                      // A name kept as it is, in any case, is never made again, wherever
                      // it stands in the package.
                      ShortNameCase{"never_a_name_given_as_is",
                                    {{"LONGNAME1.TXT", "LONGNA~2.TXT"},
                                     {"LONGNAME2.TXT", "LONGNA~4.TXT"},
                                     {"LONGNA~1.TXT", "LONGNA~1.TXT"},
                                     {"longna~3.txt", "longna~3.txt"}}},
                      ShortNameCase{"past_nine_the_base_gives_up_a_letter",
                                    Numbered("LONGNAME", 1, 11, "LONGNA")},
                      ShortNameCase{"windows_cannot_hold",
                                    {{"CON", "CON~1"},
                                     {"nul.txt", "NUL~1.TXT"},
                                     {"A*B?", "A_B_~1"},
                                     {"trail.", "TRAIL~1"},
                                     {"back\\slash", "BACK_S~1"}},
                                    false}),
    [](const auto& info) { return std::string(info.param.what); });

// Made from a directory with --short-names and read back: each file's bytes
// under its short name.
TEST_F(CreateTest, ShortNamesReadBack) {
    const std::vector<std::pair<std::string, std::string>> files = {
        {"presentation-notes.txt", SampleText(70000)},
        {"slides.background.bmp", Noise(30000)},
        {"Read Me First.txt", "Read me first.\n"},
        {"EMPTY", ""}};
    fs::create_directories(Path("long"));
    for (const auto& f : files) WriteFile(Path("long/" + f.first), f.second);
    const RunResult made = Run({"create", "demo.pkg", "long", "--short-names"});
    ASSERT_EQ(made.status, 0) << made.err;
    const std::vector<std::string> shortNames = {"PRESEN~1.TXT", "SLIDES~1.BMP", "README~1.TXT",
                                                 "EMPTY"};
    EXPECT_EQ(ListedNames(Run({"list", "demo.pkg", "--json"}).out),
              (std::vector<std::string>{"EMPTY", "README~1.TXT", "PRESEN~1.TXT", "SLIDES~1.BMP"}));
    const RunResult r = Run({"extract", "demo.pkg", "-C", "out", "--yes", "-q"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(ReadFile(Path("out/" + shortNames[i])), files[i].second) << shortNames[i];
}

// Windows paths: backslashes, a drive and its root, and a drive without a
// separator (C:NAME, in the drive's current directory), for the files, the
// package and the destination; the name in the list is the file's own.
struct WindowsPathCase {
    const char* what;
    std::string file;  // of the package, beside READ.ME in in/
    std::string package;
    std::string destination;  // of extract -C
};

class WindowsPathTest : public CreateTest, public ::testing::WithParamInterface<WindowsPathCase> {
protected:
    // A path of the test's directory as Wine names it.
    std::string Windows(const std::string& relative) const { return ProgramPath(Path(relative)); }
};

TEST_P(WindowsPathTest, NameFilesPackagesAndDestinations) {
    TAV_SKIP_UNLESS_UNDER_WINE("a backslash is a character of a name, and no path has a drive");
    const WindowsPathCase& c = GetParam();
    fs::create_directories(Path("pkg"));
    WriteFile(Path("A.TXT"), "beside");
    const auto resolve = [&](const std::string& p) {
        return p.compare(0, 5, "ABS:\\") == 0 ? Windows(p.substr(5)) : p;
    };
    const RunResult made = Run({"create", resolve(c.package), resolve(c.file), "in\\READ.ME"});
    ASSERT_EQ(made.status, 0) << made.err;
    const RunResult r = Run({"extract", resolve(c.package), "-C", resolve(c.destination), "--yes"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string out =
        c.destination.compare(0, 5, "ABS:\\") == 0 ? c.destination.substr(5) : c.destination;
    std::string unixOut = out;
    for (char& ch : unixOut)
        if (ch == '\\') ch = '/';
    const std::string name = c.file.substr(c.file.find_last_of("\\/:") + 1);
    std::string content = "beside";
    for (size_t i = 0; i < names.size(); ++i)
        if (name == names[i]) content = contents[i];
    EXPECT_EQ(ReadFile(Path(unixOut + "/" + name)), content) << name;
    EXPECT_EQ(ReadFile(Path(unixOut + "/READ.ME")), "Read me first.\n");
    // The paths shown are as given, with the destination's own separator.
    const std::string given = resolve(c.destination);
    const size_t separator = given.find_last_of("\\/");
    EXPECT_NE(r.out.find(" writing: " + given +
                         (separator == std::string::npos ? '/' : given[separator]) + "READ.ME"),
              std::string::npos)
        << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, WindowsPathTest,
    ::testing::Values(
        WindowsPathCase{"backslashes", "in\\NOISE.BIN", "pkg\\demo.pkg", "out\\sub"},
        WindowsPathCase{"drive_and_root", "ABS:\\in\\TEXT.TXT", "ABS:\\pkg\\demo.pkg", "ABS:\\out"},
        WindowsPathCase{"drive_without_separator", "Z:A.TXT", "Z:demo.pkg", "out"},
        WindowsPathCase{"mixed", "ABS:\\in/EMPTY", "pkg/demo.pkg", "ABS:\\out/deeper"}),
    [](const auto& info) { return std::string(info.param.what); });

// An existing package: refused without a terminal to agree, replaced with
// --force; and an older package of more disks loses the disks past the new
// one's last once the new package is complete.
TEST_F(CreateTest, AnExistingPackageIsReplacedOnlyWhenAgreed) {
    WriteFile(Path("demo.pkg"), "the old package");
    const RunResult r = Run(CreateArgs("demo.pkg"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("already exists and its contents will be overwritten.  Continue?"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("give --force to replace it"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(Path("demo.pkg")), "the old package");

    std::vector<std::string> forced = CreateArgs("demo.pkg");
    forced.push_back("--force");
    const RunResult replaced = Run(forced);
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_EQ(Run({"test", "demo.pkg"}).status, 0);
}

// A write of the package that fails, as on a full disk: the message gives
// the system's reason on the line after it, and the package it was to
// replace stays as it was.
TEST_F(CreateTest, AFailedWriteSaysWhyAndKeepsTheOldPackage) {
    WriteFile(Path("demo.pkg"), "the old package");
    std::vector<std::string> forced = CreateArgs("demo.pkg");
    forced.push_back("--force");
    const RunResult r = RunTavpkg(forced, dir, "", 10000);
    EXPECT_EQ(r.status, 1);
    ExpectSystemReason(
        r.err, "Error occured when writing to file " + ProgramPath(Path("demo.pkg")) + ".\n",
        EFBIG);
    EXPECT_EQ(ReadFile(Path("demo.pkg")), "the old package");
}

TEST_F(CreateTest, ARecreatedPackageOfFewerDisksLeavesNoneOfTheOlder) {
    std::vector<std::string> args = CreateArgs("pkg/demo.pkg");
    args.insert(args.end(), {"--stored", "--disk-size", "10K"});
    ASSERT_EQ(Run(args).status, 0);
    ASSERT_TRUE(fs::exists(Path("pkg/disk7/demo.pkg")));
    WriteFile(Path("pkg/disk3/NOTES.TXT"), "the user's own");
    const RunResult r = Run({"create", "pkg/demo.pkg", "in/READ.ME", "in/NOISE.BIN", "--stored",
                             "--disk-size", "10K", "--force"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("3 disks"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(Path("pkg/disk3/demo.pkg")));
    EXPECT_TRUE(fs::exists(Path("pkg/disk3/NOTES.TXT")));
    EXPECT_FALSE(fs::exists(Path("pkg/disk4")));
    EXPECT_FALSE(fs::exists(Path("pkg/disk7")));
    EXPECT_EQ(
        Run({"test", "pkg/disk1/demo.pkg", "pkg/disk2/demo.pkg", "pkg/disk3/demo.pkg"}).status, 0);
}

// The disks that --disk-size lays out are found from the first alone, where
// no terminal is there to ask for them: disk2/ after disk1/, and so on. A
// disk folder that is missing is the disk missing, said as before.
TEST_F(CreateTest, TheDiskFoldersAreReadFromTheFirstAlone) {
    std::vector<std::string> args = CreateArgs("pkg/demo.pkg");
    args.insert(args.end(), {"--stored", "--disk-size", "10K"});
    ASSERT_EQ(Run(args).status, 0);
    ASSERT_TRUE(fs::exists(Path("pkg/disk3/demo.pkg")));
    const RunResult tested = Run({"test", "pkg/disk1/demo.pkg"});
    EXPECT_EQ(tested.status, 0) << tested.err;
    const RunResult extracted = Run({"extract", "pkg/disk1/demo.pkg", "-C", "out", "--yes", "-q"});
    EXPECT_EQ(extracted.status, 0) << extracted.err;
    EXPECT_EQ(ReadFile(Path("out/NOISE.BIN")), ReadFile(Path("in/NOISE.BIN")));
    fs::rename(Path("pkg/disk3"), Path("pkg/elsewhere"));
    const RunResult missing = Run({"test", "pkg/disk1/demo.pkg"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("disk #3 is needed"), std::string::npos) << missing.err;
}

// An environment variable set for the runs of a test, as it was after.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        ::setenv(name, value, 1);
    }
    ~ScopedEnvironment() {
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    std::string old_;
};

// The bytes of each volume of the package made at `package`: the package
// itself, or across disks disk1/NAME, disk2/NAME, ... beside it.
std::vector<std::string> VolumesOf(const std::string& package, bool disks) {
    if (!disks) return {ReadFile(package)};
    const fs::path at(package);
    std::vector<std::string> volumes;
    for (unsigned k = 1;; ++k) {
        const fs::path volume = at.parent_path() / ("disk" + std::to_string(k)) / at.filename();
        if (!fs::exists(volume)) return volumes;
        volumes.push_back(ReadFile(volume.string()));
    }
}

// The chunks are imploded on several threads and written in their order:
// the package is the same bytes on any number of them, on one disk or on
// many (where records and pieces meet the ends of the disks).
TEST_F(CreateTest, EveryNumberOfThreadsWritesTheSameBytes) {
    const ScopedEnvironment epoch("SOURCE_DATE_EPOCH", "1000000000");
    for (const char* disk : {"", "1.44M", "50000"}) {
        std::vector<std::vector<std::string>> made;
        for (const char* threads : {"1", "2", "3", "8"}) {
            const std::string package = std::string("j") + threads + "d" + disk + "/corpus.pkg";
            fs::create_directories(fs::path(Path(package)).parent_path());
            std::vector<std::string> args = {"create",        package, TAV_CORPUS_DIR "/bench",
                                             "--short-names", "-j",    threads};
            if (*disk != '\0') args.insert(args.end(), {"--disk-size", disk});
            const RunResult r = Run(args);
            ASSERT_EQ(r.status, 0) << disk << " -j " << threads << r.err;
            made.push_back(VolumesOf(Path(package), *disk != '\0'));
            ASSERT_FALSE(made.back().empty());
        }
        for (size_t k = 1; k < made.size(); ++k)
            EXPECT_TRUE(made[k] == made[0]) << "disks of " << disk << ", run " << k;
    }
}

// SOURCE_DATE_EPOCH is the time stamp of every volume and changes nothing
// else: runs with two stamps differ in those four bytes of each volume
// alone, and the files' dates stay their own.
TEST_F(CreateTest, SourceDateEpochIsThePackagesTimeStamp) {
    std::vector<std::vector<std::string>> made;
    for (const char* stamp : {"1000000000", "4000000000"}) {
        const ScopedEnvironment epoch("SOURCE_DATE_EPOCH", stamp);
        const std::string package = std::string("s") + stamp + "/demo.pkg";
        std::vector<std::string> args = CreateArgs(package);
        args.insert(args.end(), {"--disk-size", "9999"});
        const RunResult r = Run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        made.push_back(VolumesOf(Path(package), true));
        for (const std::string& volume : made.back())
            EXPECT_EQ(Get32(volume, 14), std::strtoul(stamp, nullptr, 10));
    }
    ASSERT_GT(made[0].size(), 1u);
    ASSERT_EQ(made[0].size(), made[1].size());
    for (size_t k = 0; k < made[0].size(); ++k) {
        std::string other = made[1][k];
        other.replace(14, 4, made[0][k], 14, 4);
        EXPECT_TRUE(other == made[0][k]) << "disk " << k + 1;
    }
}

// A SOURCE_DATE_EPOCH that is no number of seconds the header holds is
// refused before anything is written; an empty one is none.
TEST_F(CreateTest, ASourceDateEpochThatIsNoTimeStampIsRefused) {
    for (const char* stamp : {"12a", "-1", " 5", "4294967296", "99999999999999999999999"}) {
        const ScopedEnvironment epoch("SOURCE_DATE_EPOCH", stamp);
        const RunResult r = Run(CreateArgs("demo.pkg"));
        EXPECT_EQ(r.status, 2) << stamp;
        EXPECT_NE(r.err.find("SOURCE_DATE_EPOCH is to be a number of seconds"), std::string::npos)
            << r.err;
        EXPECT_FALSE(fs::exists(Path("demo.pkg"))) << stamp;
    }
    const ScopedEnvironment epoch("SOURCE_DATE_EPOCH", "");
    EXPECT_EQ(Run(CreateArgs("demo.pkg")).status, 0);
}

// The raw filters against StormLib, the other implementation of the format.
TEST_F(CreateTest, ImplodeAndExplodeFilterStreams) {
    const std::string data = SampleText(70000) + Noise(3000);
    const RunResult imploded = Run({"implode"}, data);
    ASSERT_EQ(imploded.status, 0) << imploded.err;
    EXPECT_LT(imploded.out.size(), data.size());
    EXPECT_EQ(AsString(StormExplode(AsBytes(imploded.out), data.size())), data);

    const RunResult exploded = Run({"explode"}, AsString(StormImplode(AsBytes(data))));
    ASSERT_EQ(exploded.status, 0) << exploded.err;
    EXPECT_EQ(exploded.out, data);

    for (const char* dict : {"1024", "2048"}) {
        const RunResult small = Run({"implode", "--ascii", "--dict", dict}, data);
        ASSERT_EQ(small.status, 0) << small.err;
        EXPECT_EQ(AsString(StormExplode(AsBytes(small.out), data.size())), data) << dict;
        EXPECT_EQ(Run({"explode"}, small.out).out, data) << dict;
    }

    const RunResult damaged = Run({"explode"}, std::string("\x07\x06garbage", 9));
    EXPECT_EQ(damaged.status, 1);
    EXPECT_NE(damaged.err.find("Error occured uncompressing file."), std::string::npos);
}

}  // namespace
}  // namespace tavtest
