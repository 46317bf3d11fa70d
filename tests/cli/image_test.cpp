// Packages read from raw FAT12 floppy images that mkfs.fat and mcopy make:
// every floppy size, a package over three images given in any order (one of
// them fragmented), the first image naming the package, the disk prompt, and
// images damaged by hand, each a clear error; the same images as ImageDisk
// and Teledisk files, sectors of them read with errors.
#include "tests/cli/harness.h"
#include "tests/support/container_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace tavtest {
namespace {

// Runs a tool of dosfstools or mtools; true when it succeeded.
bool Tool(std::vector<std::string> args) {
    // mkfs.fat lives in sbin, which a user's PATH may lack.
    for (const char* sbin : {"/usr/sbin/", "/sbin/"})
        if (args[0] == "mkfs.fat" && ::access((sbin + args[0]).c_str(), X_OK) == 0) {
            args[0] = sbin + args[0];
            break;
        }
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

uint16_t Get16(const std::string& b, size_t at) {
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}
void Put16(std::string& b, size_t at, uint16_t v) {
    b[at] = char(v);
    b[at + 1] = char(v >> 8);
}

// An image's bytes with what a damage needs of its layout: the FAT's
// entries and the root directory entry of DEMO.PKG.
struct Fat12 {
    std::string bytes;
    size_t fat = 0, entry = 0;
    explicit Fat12(std::string image) : bytes(std::move(image)) {
        const size_t sector = Get16(bytes, 11);
        fat = Get16(bytes, 14) * sector;
        const size_t root = fat + uint8_t(bytes[16]) * Get16(bytes, 22) * sector;
        for (entry = root; bytes.compare(entry, 11, "DEMO    PKG") != 0; entry += 32) {
        }
    }
    uint16_t first() const { return Get16(bytes, entry + 26); }
    // Cluster n of the chain, counting from 0 (the chain is followed).
    uint16_t Cluster(unsigned n) const {
        uint16_t c = first();
        while (n-- > 0) c = Next(c);
        return c;
    }
    uint16_t Next(uint16_t c) const {
        const uint16_t pair = Get16(bytes, fat + c + c / 2);
        return c & 1 ? pair >> 4 : pair & 0xFFF;
    }
    void SetNext(uint16_t c, uint16_t value) {
        const size_t at = fat + c + c / 2;
        const uint16_t pair = Get16(bytes, at);
        Put16(bytes, at,
              c & 1 ? uint16_t((pair & 0x000F) | value << 4) : uint16_t((pair & 0xF000) | value));
    }
};

class ImageTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        // mtools checks a disk's geometry against drives it knows: an image has none.
        ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
    }
    // A freshly formatted image of `kilobytes` with the files put in it, in
    // order: {name in the image, file in the scratch directory}; a name
    // beginning with '-' is removed from the image instead.
    void MakeImage(const std::string& image, unsigned kilobytes,
                   const std::vector<std::pair<std::string, std::string>>& files) {
        std::remove(Path(image).c_str());
        ASSERT_TRUE(Tool({"mkfs.fat", "-C", Path(image), std::to_string(kilobytes)})) << image;
        for (const auto& [name, file] : files) {
            if (name[0] == '-')
                ASSERT_TRUE(Tool({"mdel", "-i", Path(image), "::" + name.substr(1)})) << name;
            else
                ASSERT_TRUE(Tool({"mcopy", "-i", Path(image), Path(file), "::" + name})) << name;
        }
    }
    // Incompressible bytes, so that a package of them is as long as they are.
    static std::string Noise(size_t n, uint32_t seed) {
        std::string noise(n, 0);
        for (char& c : noise) c = char((seed = seed * 1103515245u + 12345u) >> 23);
        return noise;
    }
    // A package of text and noise as one volume file, demo.pkg.
    void PutPackage(size_t noise) {
        contents = {SampleText(40000, 4), Noise(noise, 5)};
        PutVolumes("demo.pkg", Package({{"TEXT.TXT", 0x2A21, 0x6000, 40000},
                                        {"NOISE.BIN", 0x2A21, 0x6000, uint32_t(noise)}},
                                       contents));
    }
    // The same over three volumes of 300000 bytes, in three 360K images
    // (the second fragmented: a file removed from before it), and as plain
    // files demo.pkg, demo.pkg.2, demo.pkg.3.
    void PutThreeImages() {
        contents = {SampleText(70000, 6), Noise(700000, 7)};
        WriterOptions options;
        options.volumeSize = 300000;
        const auto volumes = PutVolumes("demo.pkg", Package({{"TEXT.TXT", 0x2A21, 0x6000, 70000},
                                                             {"NOISE.BIN", 0x2A21, 0x6000, 700000}},
                                                            contents, options));
        ASSERT_EQ(volumes.size(), 3u);
        WriteFile(Path("filler"), Noise(5000, 8));
        MakeImage("d1.img", 360, {{"DEMO.PKG", volumes[0]}});
        MakeImage(
            "d2.img", 360,
            {{"A.BIN", "filler"}, {"B.BIN", "filler"}, {"-A.BIN", ""}, {"DEMO.PKG", volumes[1]}});
        MakeImage("d3.img", 360, {{"README.TXT", "filler"}, {"DEMO.PKG", volumes[2]}});
    }
    // What extract wrote is what the package holds.
    void ExpectExtracted(const std::string& into) {
        EXPECT_EQ(ReadFile(Path(into + "/TEXT.TXT")), contents[0]);
        EXPECT_EQ(ReadFile(Path(into + "/NOISE.BIN")), contents[1]);
    }
    std::vector<std::string> contents;
};

TEST_F(ImageTest, TheSecondImageIsFragmented) {
    PutThreeImages();
    const Fat12 image(ReadFile(Path("d2.img")));
    // The package's chain leaves the hole the removed file left behind.
    unsigned n = 0;
    while (image.Cluster(n + 1) == image.Cluster(n) + 1) ++n;
    EXPECT_LT(n, 10u) << "no break in the chain";
}

// Every size of floppy, each image named as people name them (or not at
// all: its boot sector says what it is), another file beside the package.
struct SizeCase {
    unsigned kilobytes;
    const char* image;
};

class FloppySizeTest : public ImageTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(FloppySizeTest, ReadsAsThePlainVolume) {
    PutPackage(GetParam().kilobytes * 1024 / 2);
    WriteFile(Path("readme"), "Read me first.\r\n");
    MakeImage(GetParam().image, GetParam().kilobytes,
              {{"README.TXT", "readme"}, {"DEMO.PKG", "demo.pkg"}});
    const RunResult plain = Run({"list", "demo.pkg"});
    const RunResult listed = Run({"list", GetParam().image});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out, plain.out);
    const RunResult tested = Run({"test", GetParam().image});
    EXPECT_EQ(tested.status, 0) << tested.err;
    EXPECT_EQ(tested.out, "TEXT.TXT: OK\nNOISE.BIN: OK\nAll 2 files are OK.\n");
    const RunResult extracted = Run({"extract", GetParam().image, "-C", "out", "--yes", "-q"});
    EXPECT_EQ(extracted.status, 0) << extracted.err;
    ExpectExtracted("out");
}

INSTANTIATE_TEST_SUITE_P(Sizes, FloppySizeTest,
                         ::testing::Values(SizeCase{160, "a.ima"}, SizeCase{360, "b.img"},
                                           SizeCase{720, "c.vfd"}, SizeCase{1200, "d.dsk"},
                                           SizeCase{1440, "E.IMG"}, SizeCase{2880, "f"}),
                         [](const auto& info) { return std::to_string(info.param.kilobytes); });

// Floppy images each in the folder of its disk (disk1/, disk2/, ...) are
// found from the first alone, where no terminal is there to ask for them.
TEST_F(ImageTest, ImagesInDiskFoldersAreReadFromTheFirstAlone) {
    PutThreeImages();
    for (int disk = 1; disk <= 3; ++disk) {
        const std::string folder = "disk" + std::to_string(disk);
        ::mkdir(Path(folder).c_str(), 0777);
        std::rename(Path("d" + std::to_string(disk) + ".img").c_str(),
                    Path(folder + "/floppy.img").c_str());
    }
    const RunResult r = Run({"extract", "disk1/floppy.img", "-C", "out", "--yes", "-q"});
    EXPECT_EQ(r.status, 0) << r.err;
    ExpectExtracted("out");
}

TEST_F(ImageTest, APackageOverThreeImagesInAnyOrder) {
    PutThreeImages();
    const RunResult plain = Run({"list", "demo.pkg"});
    for (const std::vector<std::string>& order :
         {std::vector<std::string>{"d2.img", "d3.img", "d1.img"},
          std::vector<std::string>{"d3.img", "d1.img:demo.pkg", "d2.img"},
          std::vector<std::string>{"demo.pkg.3", "d1.img", "demo.pkg.2"}}) {
        const std::string shown = order[0] + " " + order[1] + " " + order[2];
        std::vector<std::string> args = {"list"};
        args.insert(args.end(), order.begin(), order.end());
        const RunResult listed = Run(args);
        EXPECT_EQ(listed.status, 0) << shown << "\n" << listed.err;
        EXPECT_EQ(listed.out, plain.out) << shown;
        args[0] = "test";
        const RunResult tested = Run(args);
        EXPECT_EQ(tested.status, 0) << shown << "\n" << tested.err;
        args[0] = "extract";
        args.insert(args.end(), {"-C", "out", "--overwrite=always", "--yes", "-q"});
        const RunResult extracted = Run(args);
        EXPECT_EQ(extracted.status, 0) << shown << "\n" << extracted.err;
        ExpectExtracted("out");
        std::remove(Path("out/NOISE.BIN").c_str());
    }
    const RunResult info = Run({"info", "d1.img", "d2.img", "d3.img", "--json"});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("\"package\":\"" + ProgramJsonPath(Path("d1.img:DEMO.PKG")) + "\""),
              std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("\"volumes\":3,"), std::string::npos) << info.out;
}

// Floppy images beside the first are found by their headers, whatever their
// names (one has none that says it is an image: its boot sector does).
TEST_F(ImageTest, ImagesBesideTheFirstAreFoundByTheirHeaders) {
    PutThreeImages();
    std::remove(Path("demo.pkg.2").c_str());
    std::remove(Path("demo.pkg.3").c_str());
    ASSERT_EQ(std::rename(Path("d2.img").c_str(), Path("tuesday.ima").c_str()), 0);
    ASSERT_EQ(std::rename(Path("d3.img").c_str(), Path("wednesday").c_str()), 0);
    const RunResult extracted = Run({"extract", "d1.img", "-C", "out", "--yes", "-q"});
    EXPECT_EQ(extracted.status, 0) << extracted.err;
    ExpectExtracted("out");
}

// The volume checks name the image.
TEST_F(ImageTest, VolumeChecksNameTheImage) {
    PutThreeImages();
    MakeImage("twice.img", 360, {{"DEMO.PKG", "demo.pkg.2"}});
    WriteFile(Path("junk"), std::string(1000, 'j'));
    MakeImage("junk.img", 360, {{"DEMO.PKG", "junk"}});
    MakeImage("none.img", 360, {{"README.TXT", "junk"}});
    const struct {
        std::vector<std::string> args;
        std::string shown;
        // Disks taken out of the folder for the run: beside the others,
        // they would be found by their headers.
        std::vector<std::string> away;
    } cases[] = {
        {{"list", "d1.img", "d2.img", "twice.img"}, "d2.img and twice.img are both disk #2", {}},
        {{"test", "d1.img", "d3.img"},
         "disk #2 is needed: give its volume file on the command line, after the package's",
         {"d2.img", "demo.pkg.2", "twice.img"}},
        {{"list", "d3.img", "d2.img"}, "no volume file of disk #1 is given", {}},
        {{"list", "d1.img", "junk.img"}, "File junk.img is not a valid Tavrin package file.", {}},
        {{"list", "d1.img", "none.img"},
         "Unable to open file none.img.\ntavpkg: none.img: its root directory holds no file "
         "DEMO.PKG\n",
         {}},
        {{"list", "d1.img", "d2.img", "d3.img", "none.img:README.TXT"},
         "File none.img:README.TXT is not a valid Tavrin package file.",
         {}},
        {{"test", "d1.img", "d2.img"},
         "d2.img ends before the package's data does, in entry 65538 (NOISE.BIN)",
         {"d3.img", "demo.pkg.3"}},
    };
    ::mkdir(Path("away").c_str(), 0777);
    for (const auto& c : cases) {
        for (const std::string& n : c.away)
            ASSERT_EQ(std::rename(Path(n).c_str(), Path("away/" + n).c_str()), 0) << n;
        const RunResult r = Run(c.args);
        EXPECT_EQ(r.status, 1) << c.shown;
        EXPECT_NE(r.err.find(c.shown), std::string::npos) << c.shown << "\n" << r.err;
        for (const std::string& n : c.away)
            ASSERT_EQ(std::rename(Path("away/" + n).c_str(), Path(n).c_str()), 0) << n;
    }
}

// The first image names the package: by IMAGE:NAME, or as the one file
// of its root directory that is a package (a .PKG file when none is); a
// volume file named like an image is no image.
TEST_F(ImageTest, TheFirstImageNamesThePackage) {
    PutPackage(1000);
    WriteFile(Path("other.pkg"), ReadFile(Path("demo.pkg")));
    WriteFile(Path("text"), "not a package\r\n");
    MakeImage("two.img", 1440, {{"DEMO.PKG", "demo.pkg"}, {"OTHER.PKG", "other.pkg"}});
    MakeImage("dat.img", 1440, {{"NOTES.PKG", "text"}, {"SHOW.DAT", "demo.pkg"}});
    MakeImage("text.img", 1440, {{"README.TXT", "text"}});
    // A volume file named like an image is still read as the volume it is.
    WriteFile(Path("volume.img"), ReadFile(Path("demo.pkg")));
    const struct {
        std::string image;
        int status;
        std::string shown;  // on standard error, or what the package is called
    } cases[] = {
        {"two.img", 1,
         "two.img: its root directory holds more than one package file: DEMO.PKG OTHER.PKG; "
         "name one as IMAGE:NAME"},
        {"two.img:other.pkg", 0, "two.img:OTHER.PKG"},
        {"dat.img", 0, "dat.img:SHOW.DAT"},
        {"text.img", 1, "text.img: its root directory holds no package file"},
        {"text.img:DEMO.PKG", 1, "text.img: its root directory holds no file DEMO.PKG"},
        {"volume.img", 0, "\"package\":\"" + ProgramJsonPath(Path("volume.img")) + "\""},
    };
    for (const auto& c : cases) {
        const RunResult r = Run({"info", c.image, "--json"});
        EXPECT_EQ(r.status, c.status) << c.image << "\n" << r.err;
        EXPECT_NE((c.status == 0 ? r.out : r.err).find(c.shown), std::string::npos)
            << c.image << "\n"
            << r.out << r.err;
    }
}

// The disk prompt says which file it wants and where the run looks for it
// again: the folder of the volume file, or the image. Where paths have
// drive letters (under Wine) it is the library's own: the full path of the
// volume file and its drive.
TEST_F(ImageTest, TheDiskPromptNamesTheVolumesPlace) {
    PutThreeImages();
    // The first disk alone: beside it, the others would be found by their
    // headers.
    for (const char* later : {"d2.img", "d3.img", "demo.pkg.2", "demo.pkg.3"})
        std::remove(Path(later).c_str());
    const struct {
        const char* operand;
        std::string file, place;  // natively
        std::string full;         // under Wine
    } cases[] = {
        {"demo.pkg", "demo.pkg", "the folder " + dir, Path("demo.pkg")},
        {"d1.img", "DEMO.PKG", "the image " + Path("d1.img"), Path("d1.img:DEMO.PKG")},
    };
    for (const auto& c : cases) {
        const RunResult r = Run({"test", c.operand});
        const std::string prompt =
            UnderWine() ? "Insert disk #2 containing file " + ProgramPath(c.full) + " into drive Z."
                        : "Insert disk #2 containing file " + c.file + " into " + c.place + ".";
        EXPECT_NE(r.err.find(prompt), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("drive /."), std::string::npos) << r.err;
    }
}

// On a terminal, the disk prompt takes an image typed: the wrong image, a
// damaged one, one that is not there, then the right ones; what is said of
// each names the file typed.
TEST_F(ImageTest, AtTheDiskPromptAnImageIsTyped) {
    if (UnderWine()) GTEST_SKIP() << "Wine takes no pseudo-terminal for a console";
    PutThreeImages();
    Fat12 damaged(ReadFile(Path("d2.img")));
    damaged.SetNext(damaged.Cluster(9), damaged.Cluster(9));
    WriteFile(Path("bad.img"), damaged.bytes);
    // Each image apart, and no plain volume beside the first: every disk
    // is asked for (beside one another, they would be found by their
    // headers).
    const std::vector<std::string> images = MoveApart({"d1.img", "d2.img", "d3.img"});
    std::remove(Path("demo.pkg.2").c_str());
    std::remove(Path("demo.pkg.3").c_str());
    const RunResult asked = RunOnTerminal({"test", "d1.img"}, dir,
                                          {{"Volume file of disk #2", images[2] + "\n"},
                                           {"Please insert disk #2.", ""},
                                           {"Volume file of disk #2", "bad.img\n"},
                                           {"(a loop)", ""},
                                           {"Volume file of disk #2", "nonexist.img\n"},
                                           {"Volume file of disk #2", images[1] + ":demo.pkg\n"},
                                           {"Volume file of disk #3", images[2] + "\n"}});
    EXPECT_EQ(asked.status, 0) << asked.out;
    EXPECT_NE(asked.out.find("Insert disk #2 containing file DEMO.PKG into the image " + dir +
                             "/d1.img."),
              std::string::npos)
        << asked.out;
    EXPECT_NE(asked.out.find("You have inserted disk #3 containing file " + images[2] +
                             ". Please insert disk #2."),
              std::string::npos)
        << asked.out;
    EXPECT_NE(asked.out.find("Unable to open file bad.img.\r\ntavpkg: bad.img: the FAT chain of "
                             "DEMO.PKG comes back to cluster "),
              std::string::npos)
        << asked.out;
    EXPECT_NE(asked.out.find("Unable to open file nonexist.img.\r\ntavpkg: " + NoSuchFileText()),
              std::string::npos)
        << asked.out;
    EXPECT_EQ(asked.out.find("d1.img:DEMO.PKG."), std::string::npos) << asked.out;
    EXPECT_NE(asked.out.find("All 2 files are OK."), std::string::npos) << asked.out;
}

// Images damaged by hand: each is an error that says what is wrong, never a
// hang or a read past the image.
struct DamageCase {
    const char* what;
    std::function<void(Fat12&)> damage;
    std::string shown;
};

class DamagedImageTest : public ImageTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedImageTest, IsAClearError) {
    PutPackage(400000);
    MakeImage("disk.img", 1440, {{"DEMO.PKG", "demo.pkg"}});
    Fat12 image(ReadFile(Path("disk.img")));
    GetParam().damage(image);
    WriteFile(Path("disk.img"), image.bytes);
    for (const char* command : {"list", "test"}) {
        const RunResult r = Run({command, "disk.img:DEMO.PKG"});
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "tavpkg: Unable to open file disk.img:DEMO.PKG.\ntavpkg: disk.img: " +
                             GetParam().shown + "\n");
    }
}

// The package (410316 bytes) lies in clusters 2 to 803 of the 2848 of a
// 1.44M image, 512 bytes each; a cut at 300000 bytes falls in cluster 554.
INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedImageTest,
    ::testing::Values(
        DamageCase{"free", [](Fat12& f) { f.SetNext(f.Cluster(3), 0); },
                   "the FAT chain of DEMO.PKG reaches a free cluster"},
        DamageCase{"short", [](Fat12& f) { f.SetNext(f.Cluster(3), 0xFFF); },
                   "the FAT chain of DEMO.PKG ends after 4 clusters, short of its 410316 bytes"},
        DamageCase{"short after one", [](Fat12& f) { f.SetNext(f.first(), 0xFFF); },
                   "the FAT chain of DEMO.PKG ends after 1 cluster, short of its 410316 bytes"},
        DamageCase{"past the last", [](Fat12& f) { f.SetNext(f.Cluster(7), 0xFEF); },
                   "the FAT chain of DEMO.PKG reaches cluster 4079, past the last (2848)"},
        DamageCase{"reserved", [](Fat12& f) { f.SetNext(f.Cluster(7), 0xFF3); },
                   "the FAT chain of DEMO.PKG reaches a reserved value, cluster 4083"},
        DamageCase{"bad", [](Fat12& f) { f.SetNext(f.Cluster(7), 0xFF7); },
                   "the FAT chain of DEMO.PKG reaches a cluster marked bad"},
        DamageCase{"loop", [](Fat12& f) { f.SetNext(f.Cluster(300), f.Cluster(100)); },
                   "the FAT chain of DEMO.PKG comes back to cluster 102 (a loop)"},
        DamageCase{"loop on itself", [](Fat12& f) { f.SetNext(f.first(), f.first()); },
                   "the FAT chain of DEMO.PKG comes back to cluster 2 (a loop)"},
        DamageCase{"no first cluster", [](Fat12& f) { Put16(f.bytes, f.entry + 26, 0); },
                   "the FAT chain of DEMO.PKG starts at cluster 0"},
        DamageCase{"first past the last", [](Fat12& f) { Put16(f.bytes, f.entry + 26, 3000); },
                   "the FAT chain of DEMO.PKG reaches cluster 3000, past the last (2848)"},
        DamageCase{"size past the image",
                   [](Fat12& f) {
                       Put16(f.bytes, f.entry + 28, 0xFFFF);
                       Put16(f.bytes, f.entry + 30, 0x7FFF);
                   },
                   "DEMO.PKG gives its size as 2147483647 bytes, more than the disk holds"},
        DamageCase{"cut short", [](Fat12& f) { f.bytes.resize(300000); },
                   "the FAT chain of DEMO.PKG reaches cluster 554, past the end of the image"},
        DamageCase{"too small", [](Fat12& f) { f.bytes.resize(100000); },
                   "no FAT12 floppy image: 100000 bytes: a floppy image holds 160 KB to 2.88 MB"},
        DamageCase{"no bytes a sector", [](Fat12& f) { Put16(f.bytes, 11, 0); },
                   "no FAT12 floppy image: the boot sector gives 0 bytes a sector"},
        DamageCase{"odd bytes a sector", [](Fat12& f) { Put16(f.bytes, 11, 500); },
                   "no FAT12 floppy image: the boot sector gives 500 bytes a sector"},
        DamageCase{"three sectors a cluster", [](Fat12& f) { f.bytes[13] = 3; },
                   "no FAT12 floppy image: the boot sector gives 3 sectors a cluster"},
        DamageCase{"no reserved sector", [](Fat12& f) { Put16(f.bytes, 14, 0); },
                   "no FAT12 floppy image: the boot sector reserves no sector for itself"},
        DamageCase{"no FAT", [](Fat12& f) { f.bytes[16] = 0; },
                   "no FAT12 floppy image: the boot sector gives 0 FATs"},
        DamageCase{"no root entries", [](Fat12& f) { Put16(f.bytes, 17, 0); },
                   "no FAT12 floppy image: the boot sector gives the root directory no entries"},
        DamageCase{"too many sectors", [](Fat12& f) { Put16(f.bytes, 19, 0xFFFF); },
                   "no FAT12 floppy image: the boot sector gives the disk 65535 sectors"},
        DamageCase{"no FAT sectors", [](Fat12& f) { Put16(f.bytes, 22, 0); },
                   "no FAT12 floppy image: the boot sector gives the FAT no sectors"},
        DamageCase{"small FAT", [](Fat12& f) { Put16(f.bytes, 22, 1); },
                   "no FAT12 floppy image: the FAT is too small for the disk's clusters"},
        DamageCase{"FATs past the disk", [](Fat12& f) { Put16(f.bytes, 14, 0xFFFF); },
                   "no FAT12 floppy image: the boot sector's FATs and root directory do not "
                   "fit on the disk"},
        DamageCase{"media", [](Fat12& f) { f.bytes[21] = 0; },
                   "no FAT12 floppy image: the boot sector's media byte is no floppy's"}),
    [](const auto& info) {
        std::string name = info.param.what;
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    });

// The names of an image's directory are in the code page of the system that
// wrote the disk, as a package's are: whatever bytes they hold, they are
// said as the system spells them (--encoding), control characters escaped,
// and every output is UTF-8 with no control character in it; the file is
// found again by the name said.
struct ImageNameCase {
    const char* what;
    const char* encoding;  // nullptr: the default
    std::string entry;     // the 11 bytes of the directory entry's name
    std::string text;      // as lines say it
    std::string json;      // inside a JSON string
};

class ImageNameTest : public ImageTest, public ::testing::WithParamInterface<ImageNameCase> {};

TEST_P(ImageNameTest, IsSaidAsTheSystemSpellsIt) {
    const ImageNameCase& c = GetParam();
    ASSERT_EQ(c.entry.size(), 11u);
    PutPackage(1000);
    WriteFile(Path("other.pkg"), ReadFile(Path("demo.pkg")));
    const std::pair<std::string, std::string> demo = {"DEMO.PKG", "demo.pkg"},
                                              other = {"OTHER.PKG", "other.pkg"};
    for (const auto& [image, files] : {std::pair{"one.img", std::vector{demo}},
                                       std::pair{"two.img", std::vector{demo, other}}}) {
        MakeImage(image, 360, files);
        Fat12 named(ReadFile(Path(image)));
        named.bytes.replace(named.entry, 11, c.entry);
        WriteFile(Path(image), named.bytes);
    }
    const auto run = [&](std::vector<std::string> args) {
        if (c.encoding != nullptr) args.insert(args.end(), {"--encoding", c.encoding});
        std::string what;
        for (const std::string& a : args) what += a + " ";
        const RunResult r = Run(args);
        ExpectCleanOutput(r, what);
        return r;
    };
    // Windows takes no '?' and no control character in a path, nor in
    // IMAGE:NAME: there such a name is refused, clearly.
    const bool refused = UnderWine() && c.text.find_first_of("?\\") != std::string::npos;
    const RunResult info = run({"info", "one.img"});
    const RunResult json = run({"info", "one.img", "--json"});
    if (refused) {
        EXPECT_NE(info.err.find("File name one.img:" + c.text + " is not a valid file name."),
                  std::string::npos)
            << info.err;
    } else {
        EXPECT_NE(
            info.out.find("Package:          " + ProgramPath(Path("one.img:" + c.text)) + "\n"),
            std::string::npos)
            << info.out;
        EXPECT_NE(
            json.out.find("\"package\":\"" + ProgramJsonPath(Path("one.img:")) + c.json + "\""),
            std::string::npos)
            << json.out;
    }
    EXPECT_EQ(info.status, refused ? 1 : 0) << info.err;
    EXPECT_EQ(json.status, refused ? 1 : 0) << json.err;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"list", "one.img"},
          {"list", "one.img", "--json"},
          {"test", "one.img"},
          {"test", "one.img", "--json"},
          {"extract", "one.img", "-C", "out", "--yes"},
          {"extract", "one.img", "-C", "json", "--yes", "--json"}})
        EXPECT_EQ(run(args).status, refused ? 1 : 0) << args[0];
    const RunResult two = run({"list", "two.img"});
    EXPECT_EQ(two.status, 1);
    EXPECT_NE(two.err.find("holds more than one package file: " + c.text + " OTHER.PKG;"),
              std::string::npos)
        << two.err;
}

INSTANTIATE_TEST_SUITE_P(
    Names, ImageNameTest,
    ::testing::Values(
        // 0x9B, the 8-bit CSI, is '›' in 1252, a C1 control in ISO-8859-1,
        // and '¢' in 437.
        ImageNameCase{"csi_in_1252", nullptr,
                      "D\x9B"
                      "1     PKG",
                      "D\xE2\x80\xBA"
                      "1.PKG",
                      "D\xE2\x80\xBA"
                      "1.PKG"},
        ImageNameCase{"csi_in_iso_8859_1", "ISO-8859-1",
                      "D\x9B"
                      "1     PKG",
                      "D?1.PKG", "D?1.PKG"},
        ImageNameCase{"csi_in_437", "437",
                      "D\x9B"
                      "1     PKG",
                      "D\xC2\xA2"
                      "1.PKG",
                      "D\xC2\xA2"
                      "1.PKG"},
        ImageNameCase{"c1_range_in_850", "850", "\x80\x9B\x9F     PKG",
                      "\xC3\x87\xC3\xB8\xC6\x92.PKG", "\xC3\x87\xC3\xB8\xC6\x92.PKG"},
        ImageNameCase{"undefined_in_1252", "1252", "\x81\x8D\x8F\x90\x9D   PKG", "?????.PKG",
                      "?????.PKG"},
        ImageNameCase{"no_utf8", "UTF-8", "\xF4\x90\x80\x80\xC0\xAF  PKG", "??.PKG", "??.PKG"},
        ImageNameCase{"escape", nullptr, "\x1B[2J    PKG", "\\x1B[2J.PKG", "\\u001b[2J.PKG"}),
    [](const auto& info) { return std::string(info.param.what); });

// Damage found on disk 2 is said of the volume file it was read from, as
// given, never of the package (the first disk); the run points to --salvage.
TEST_F(ImageTest, DamageIsSaidOfTheDiskItIsOn) {
    PutThreeImages();
    std::vector<Bytes> volumes = {AsBytes(ReadFile(Path("demo.pkg"))),
                                  AsBytes(ReadFile(Path("demo.pkg.2")))};
    size_t volume = 0, at = 0;
    for (int n = 0; volume == 0; ++n) ASSERT_TRUE(FindRecord(volumes, 3, 65538, n, &volume, &at));
    volumes[1][at + 4] = 9;  // a record type no package has
    WriteFile(Path("demo.pkg.2"), AsString(volumes[1]));
    MakeImage("bad2.img", 360, {{"DEMO.PKG", "demo.pkg.2"}});
    for (const auto& [second, shown] :
         {std::pair{"bad2.img", "bad2.img"}, std::pair{"demo.pkg.2", "demo.pkg.2"}}) {
        const RunResult r = Run({"test", "d1.img", second, "d3.img"});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("tavpkg: File " + std::string(shown) +
                             " is corrupt.  Unpackaging has been cancelled.\n"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("tavpkg: --salvage goes on past the damage"), std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("DEMO.PKG is corrupt"), std::string::npos) << r.err;
    }
}

// Only the disks the reading comes to are needed: list reads the file list
// on disk 1 alone; info shows what it read before the disk that is missing,
// and names that disk.
TEST_F(ImageTest, OnlyTheDisksReadAreNeeded) {
    PutThreeImages();
    // Disk 2 is missing: beside the others, it would be found by its header.
    std::remove(Path("d2.img").c_str());
    std::remove(Path("demo.pkg.2").c_str());
    const RunResult plain = Run({"list", "demo.pkg"});
    for (const std::vector<std::string>& given :
         {std::vector<std::string>{"d1.img", "d3.img"}, std::vector<std::string>{"d1.img"}}) {
        std::vector<std::string> args = {"list"};
        args.insert(args.end(), given.begin(), given.end());
        const RunResult listed = Run(args);
        EXPECT_EQ(listed.status, 0) << listed.err;
        EXPECT_EQ(listed.out, plain.out);
    }
    const RunResult info = Run({"info", "d1.img", "d3.img"});
    EXPECT_EQ(info.status, 1);
    EXPECT_NE(info.out.find("Package:          " + ProgramPath(Path("d1.img:DEMO.PKG"))),
              std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("Volumes seen:     1 (reading stopped: disk #2 is missing)\n"),
              std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("TEXT.TXT\n"), std::string::npos) << info.out;
    EXPECT_NE(info.err.find("disk #2 is needed"), std::string::npos) << info.err;
    const RunResult json = Run({"info", "d1.img", "d3.img", "--json"});
    EXPECT_EQ(json.status, 1);
    EXPECT_NE(json.out.find("\"volumes\":1,\"missingDisk\":2,\"complete\":false,"),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"name\":\"TEXT.TXT\""), std::string::npos) << json.out;
}

// A damaged image among good ones is named when it is read for its header.
TEST_F(ImageTest, ADamagedImageAmongOthersIsNamed) {
    PutThreeImages();
    Fat12 image(ReadFile(Path("d2.img")));
    image.SetNext(image.Cluster(50), image.Cluster(20));
    WriteFile(Path("d2.img"), image.bytes);
    const RunResult r = Run({"test", "d1.img", "d2.img", "d3.img"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(
        r.err.find("Unable to open file d2.img.\ntavpkg: d2.img: the FAT chain of DEMO.PKG comes "
                   "back to cluster "),
        std::string::npos)
        << r.err;
}

// ---------------------------------------------------------------------------
// ImageDisk and Teledisk files of the same images, as the tests' writer
// makes them.

enum class Container { kImd, kTd, kTdAdvanced };

// The geometry of a raw image of `bytes`: 360K, 720K or 1.44M.
DiskGeometry GeometryOf(size_t bytes) {
    return bytes == 368640 ? DiskGeometry{40, 2, 9} : bytes == 737280 ? k720K : k1440K;
}

void Convert(const std::string& from, const std::string& to, Container kind,
             ContainerOptions options = {}) {
    const std::string raw = ReadFile(from);
    options.advanced = kind == Container::kTdAdvanced;
    WriteFile(to, kind == Container::kImd ? ImageDiskFile(raw, GeometryOf(raw.size()), options)
                                          : TelediskFile(raw, GeometryOf(raw.size()), options));
}

struct ContainerCase {
    const char* what;
    unsigned kilobytes;
    Container kind;
    const char* image;
};

class ContainerImageTest : public ImageTest, public ::testing::WithParamInterface<ContainerCase> {};

TEST_P(ContainerImageTest, ReadsAsTheRawImage) {
    const ContainerCase& c = GetParam();
    PutPackage(c.kilobytes * 1024 / 2);
    MakeImage("raw.img", c.kilobytes, {{"DEMO.PKG", "demo.pkg"}});
    ContainerOptions options;
    options.interleave = 2;
    Convert(Path("raw.img"), Path(c.image), c.kind, options);
    const RunResult plain = Run({"list", "demo.pkg"});
    const RunResult listed = Run({"list", c.image});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out, plain.out);
    const RunResult tested = Run({"test", c.image});
    EXPECT_EQ(tested.status, 0) << tested.err;
    EXPECT_EQ(tested.out, "TEXT.TXT: OK\nNOISE.BIN: OK\nAll 2 files are OK.\n");
    const RunResult extracted = Run({"extract", c.image, "-C", "out", "--yes", "-q"});
    EXPECT_EQ(extracted.status, 0) << extracted.err;
    ExpectExtracted("out");
}

// Each known by its first bytes, or by its name alone.
INSTANTIATE_TEST_SUITE_P(
    Containers, ContainerImageTest,
    ::testing::Values(ContainerCase{"imd_720k", 720, Container::kImd, "disk"},
                      ContainerCase{"imd_1440k", 1440, Container::kImd, "DISK.IMD"},
                      ContainerCase{"td_720k", 720, Container::kTd, "disk.td0"},
                      ContainerCase{"td_advanced_1440k", 1440, Container::kTdAdvanced, "disk"}),
    [](const auto& info) { return std::string(info.param.what); });

// A package over three disks imaged in three ways, found from the first
// alone or given in any order.
TEST_F(ImageTest, APackageOverContainersOfThreeDisks) {
    PutThreeImages();
    const RunResult plain = Run({"list", "demo.pkg"});
    ContainerOptions options;
    options.interleave = 3;
    Convert(Path("d1.img"), Path("d1.imd"), Container::kImd, options);
    options.comment = "Disk 2 of 3";
    Convert(Path("d2.img"), Path("d2.td0"), Container::kTdAdvanced, options);
    options.extraSectors = true;
    Convert(Path("d3.img"), Path("third"), Container::kTd, options);
    for (const char* gone : {"d1.img", "d2.img", "d3.img", "demo.pkg.2", "demo.pkg.3"})
        std::remove(Path(gone).c_str());
    for (const std::vector<std::string>& given :
         {std::vector<std::string>{"d1.imd"},
          std::vector<std::string>{"d1.imd", "third", "d2.td0"}}) {
        std::vector<std::string> args = {"list"};
        args.insert(args.end(), given.begin(), given.end());
        const RunResult listed = Run(args);
        EXPECT_EQ(listed.status, 0) << listed.err;
        EXPECT_EQ(listed.out, plain.out);
        args[0] = "extract";
        args.insert(args.end(), {"-C", "out", "--overwrite=always", "--yes", "-q"});
        const RunResult extracted = Run(args);
        EXPECT_EQ(extracted.status, 0) << extracted.err;
        ExpectExtracted("out");
    }
}

// A sector read with an error damages the file whose data is on it: test
// and extract say so, and --salvage keeps the file before it whole.
TEST_F(ImageTest, ASectorReadWithAnErrorDamagesItsFile) {
    PutPackage(300000);
    MakeImage("raw.img", 1440, {{"DEMO.PKG", "demo.pkg"}});
    const Fat12 fat(ReadFile(Path("raw.img")));
    // A sector of NOISE.BIN's data, well after TEXT.TXT's.
    const uint32_t dataStart = 33;  // mkfs.fat's 1.44M layout, one sector a cluster
    ContainerOptions options;
    options.marks[dataStart + fat.Cluster(400) - 2] = SectorMark::kDataError;
    Convert(Path("raw.img"), Path("bad.imd"), Container::kImd, options);
    const RunResult tested = Run({"test", "bad.imd"});
    EXPECT_EQ(tested.status, 1) << tested.err;
    EXPECT_EQ(tested.out.rfind("TEXT.TXT: OK\nNOISE.BIN: FAILED\n", 0), 0u) << tested.out;
    EXPECT_NE(
        tested.err.find("Error occured reading from file " + ProgramPath(Path("bad.imd:DEMO.PKG"))),
        std::string::npos)
        << tested.err;
    EXPECT_NE(tested.err.find("NOISE.BIN is incomplete: "), std::string::npos) << tested.err;
    const RunResult salvaged = Run({"extract", "bad.imd", "-C", "out", "--yes", "--salvage"});
    EXPECT_EQ(salvaged.status, 1) << salvaged.err;
    EXPECT_NE(salvaged.out.find("Salvaged: 1 whole, 1 partial, 0 lost.\n"), std::string::npos)
        << salvaged.out;
    EXPECT_EQ(ReadFile(Path("out/TEXT.TXT")), contents[0]);
    // What was read before the sector, and nothing in its place.
    const std::string partial = ReadFile(Path("out/NOISE.BIN.partial"));
    EXPECT_GT(partial.size(), 0u);
    EXPECT_LT(partial.size(), contents[1].size());
    EXPECT_EQ(contents[1].compare(0, partial.size(), partial), 0);
}

// A damaged container is refused with what is wrong, naming the image; a
// Teledisk checksum that fails is passed over, said, when salvaging.
TEST_F(ImageTest, ADamagedContainerIsNamed) {
    PutPackage(1000);
    MakeImage("raw.img", 720, {{"DEMO.PKG", "demo.pkg"}});
    Convert(Path("raw.img"), Path("count.imd"), Container::kImd);
    std::string imd = ReadFile(Path("count.imd"));
    imd[imd.find('\x1A') + 4] = char(65);  // the first track's sector count
    WriteFile(Path("count.imd"), imd);
    const std::string firstTrack = std::to_string(imd.find('\x1A') + 1);
    ContainerOptions badCrc;
    badCrc.badHeaderCrc = true;
    Convert(Path("raw.img"), Path("crc.td0"), Container::kTd, badCrc);
    const struct {
        const char* image;
        std::string shown;
    } cases[] = {
        {"count.imd", "count.imd: a damaged ImageDisk image: at byte " + firstTrack +
                          ", track 0.0 gives 65 sectors, more than a floppy's 64"},
        {"crc.td0", "crc.td0: a damaged Teledisk image: the header fails its checksum (CRC "},
    };
    for (const auto& c : cases) {
        const RunResult r = Run({"list", c.image});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(
            r.err.find("Unable to open file " + std::string(c.image) + ".\ntavpkg: " + c.shown),
            std::string::npos)
            << r.err;
    }
    // Salvaging, the checksum that fails is said and the image read all
    // the same.
    const RunResult salvaged = Run({"test", "--salvage", "crc.td0"});
    EXPECT_EQ(salvaged.status, 0) << salvaged.err;
    EXPECT_NE(salvaged.err.find("tavpkg: crc.td0: "), std::string::npos) << salvaged.err;
    EXPECT_NE(salvaged.err.find("checksum"), std::string::npos) << salvaged.err;
    EXPECT_NE(salvaged.out.find("whole: NOISE.BIN"), std::string::npos) << salvaged.out;
}

}  // namespace
}  // namespace tavtest
