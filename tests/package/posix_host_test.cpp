// The POSIX host under the library: full paths, disks of a fixed capacity,
// and a package spread over such "disks" by a prompter that changes them by
// moving volume files, as a program without floppy drives would.
#include "floppy/floppy.h"
#include "package/hosts/posix/posix_host.h"
#include "tests/package/fixture.h"
#include "tests/support/code_pages.h"
#include "tests/support/floppy_writer.h"
#include "tests/support/test_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <functional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavtest {
namespace {

namespace fs = std::filesystem;

TEST(PosixHostTest, FullPathIsAbsoluteAndPlain) {
    PosixHost host(nullptr);
    const std::string cwd = fs::current_path().string();
    struct Case {
        const char* given;
        bool valid;
        std::string full;
    } cases[] = {
        {"/a/./b/../c.pkg", true, "/a/c.pkg"},
        {"//a//c.pkg", true, "/a/c.pkg"},
        {"rel/x.pkg", true, cwd + "/rel/x.pkg"},
        {"/../x.pkg", true, "/x.pkg"},
        {"", false, ""},
        {"/dir/", false, ""},
        {"/", false, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.given);
        std::string full;
        EXPECT_EQ(k.valid, host.FullPath(k.given, &full));
        if (k.valid) {
            EXPECT_EQ(k.full, full);
        }
    }
}

TEST(PosixHostTest, TextsConvertBetweenCodePage1252AndUtf8) {
    EXPECT_EQ("caf\xC3\xA9 \xE2\x82\xAC", PosixFromPackageText("caf\xE9 \x80"));
    EXPECT_EQ("caf\xE9 \x80", PosixToPackageText("caf\xC3\xA9 \xE2\x82\xAC"));
    EXPECT_EQ("?", PosixToPackageText("\xE4\xB8\xAD"));  // no such character in 1252
}

TEST(PosixHostTest, TextsConvertInEveryCodePageBothWays) {
    for (const CodePageCase& c : CodePageCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(PosixKnowsCodePage(c.name));
        EXPECT_EQ(c.utf8, PosixFromPackageText(c.bytes.c_str(), c.name));
        EXPECT_EQ(c.bytes, PosixToPackageText(c.utf8.c_str(), c.name));
        EXPECT_EQ("a?b", PosixToPackageText(
                             (std::string("a") + kUtf8NotInAnyCodePage + "b").c_str(), c.name));
    }
    EXPECT_FALSE(PosixKnowsCodePage("CP99999"));
    // ISO-8859-1's 0x80-0x9F are C1 controls, which reach nobody as such.
    EXPECT_EQ("a?b", PosixFromPackageText("a\x9B"
                                          "b",
                                          "ISO-8859-1"));
    EXPECT_EQ("a?b", PosixToPackageText("a\xC2\x9B"
                                        "b",
                                        "ISO-8859-1"));
    // glibc's UTF-8 takes forms beyond U+10FFFF: no character either, one
    // '?' for each meant, as on Windows.
    EXPECT_EQ("a?b?c?d", PosixFromPackageText("a\xF4\x90\x80\x80"
                                              "b\xF8\x88\x80\x80\x80"
                                              "c\xED\xA0\x80"
                                              "d",
                                              "UTF-8"));
}

// The prompters below, as a host's answer.
template <typename P>
MessageAnswer AnswerBy(P* prompter) {
    return [prompter](const PkgMessageInfo& m, const char* text, const char* caption,
                      unsigned style) { return prompter->Ask(m, text, caption, style); };
}

class Prompter {
public:
    std::function<int(const PkgMessageInfo&)> answer;
    std::vector<unsigned> asked;
    int Ask(const PkgMessageInfo& message, const char*, const char*, unsigned) {
        asked.push_back(message.id);
        return answer(message);
    }
};

TEST(PosixHostTest, PackageSpansDisksOfAFixedCapacity) {
    const ScratchDirectory scratch("posix-disks");
    const fs::path dir = scratch.path();
    const std::string path = (dir / "DEMO.PKG").string();
    auto volume = [&](unsigned k) { return (dir / ("volume" + std::to_string(k))).string(); };

    Prompter prompter;
    PosixHostOptions options;
    options.removable = true;
    options.diskCapacity = 6000;
    PosixHost host(AnswerBy(&prompter), options);

    // Creating: a new disk is a fresh file; the full one is moved aside.
    prompter.answer = [&](const PkgMessageInfo& m) {
        if (m.kind == PKG_MSG_RETRY && m.op == PKG_OP_WRITE) return PKG_IDOK;
        if (m.kind != PKG_MSG_INSERT_DISK) return PKG_IDCANCEL;
        fs::rename(path, volume(m.disk - 2));
        return PKG_IDOK;
    };
    const Bytes data = TextBytes(30000), noise = NoiseBytes(9000);
    PkgContext* c = PkgCreate(&host, nullptr, path.c_str(), 1992, 0, nullptr, 0);
    ASSERT_NE(nullptr, c);
    ASSERT_TRUE(PkgAddEntry(c, 1, 1, data.data(), uint32_t(data.size())));
    ASSERT_TRUE(PkgAddEntry(c, 2, 1, noise.data(), uint32_t(noise.size())));
    const unsigned volumes = PkgGetVolumeIndex(c);
    PkgClose(c);
    fs::rename(path, volume(volumes - 1));
    ASSERT_GE(volumes, 3u);
    for (unsigned k = 0; k + 1 < volumes; ++k) EXPECT_EQ(6000u, fs::file_size(volume(k)));

    // Reading: inserting disk k puts its volume back under the path.
    prompter.asked.clear();
    prompter.answer = [&](const PkgMessageInfo& m) {
        if (m.kind != PKG_MSG_INSERT_DISK) return PKG_IDCANCEL;
        fs::copy_file(volume(m.disk - 1), path, fs::copy_options::overwrite_existing);
        return PKG_IDOK;
    };
    fs::copy_file(volume(0), path, fs::copy_options::overwrite_existing);
    c = PkgOpen(&host, nullptr, path.c_str(), 1992, 0);
    ASSERT_NE(nullptr, c);
    uint32_t length = 0;
    for (const auto& [id, expected] : {std::pair<uint32_t, const Bytes*>{1, &data}, {2, &noise}}) {
        auto* block = static_cast<uint8_t*>(PkgReadEntry(c, id, &length));
        ASSERT_NE(nullptr, block);
        EXPECT_EQ(*expected, Bytes(block, block + length));
        PkgFreeBlock(block);
    }
    PkgClose(c);
    EXPECT_EQ(std::vector<unsigned>(volumes - 1, PKG_IDS_INSERT_DISK_FILE), prompter.asked);
}

// A package of one entry over three volumes of 9000 bytes, and the second
// volume of another package (another time stamp) of the same entry.
struct VolumesBeside {
    Bytes data;
    std::vector<Bytes> volumes;
    Bytes decoy;
};
VolumesBeside ThreeVolumesAndADecoy(uint32_t seed) {
    WriterOptions o;
    o.volumeSize = 9000;
    TestWriter w(o);
    VolumesBeside made{NoiseBytes(20000, seed), {}, {}};
    w.AddEntry(1, true, made.data);
    made.volumes = w.Volumes();
    WriterOptions other = o;
    other.timeStamp = o.timeStamp + 1;
    TestWriter decoy(other);
    decoy.AddEntry(1, true, made.data);
    made.decoy = decoy.Volumes()[1];
    return made;
}

// A prompter that keeps what it is told and answers Cancel.
struct Told {
    std::vector<unsigned> told;
    int Ask(const PkgMessageInfo& m, const char*, const char*, unsigned) {
        told.push_back(m.id);
        return PKG_IDCANCEL;
    }
};

// On a drive where no disk is changed, each disk copied to a folder of its
// own (disk1/, disk2/, ... as tavpkg lays them out) or the volume files put
// in one folder under any names: the next volume is found by its header,
// without a question; a file of another package (another time stamp) and one
// too short are passed over. Where none is found, the read fails as it
// always did (1029).
TEST(PosixHostTest, OnAFixedDriveTheNextVolumeIsFoundBesideTheOne) {
    const struct {
        const char* name;
        std::vector<std::string> files;  // where each volume goes
        bool found;
    } cases[] = {
        {"disk folders", {"disk1/DEMO.PKG", "disk2/DEMO.PKG", "disk3/DEMO.PKG"}, true},
        {"one folder", {"pkg/DEMO.PKG", "pkg/b.pkg", "pkg/A.BIN"}, true},
        {"disk folders, the last beside", {"d1/DEMO.PKG", "d2/DEMO.PKG", "d2/z"}, true},
        {"a volume missing", {"disk1/DEMO.PKG", "", "disk3/DEMO.PKG"}, false},
    };
    const VolumesBeside made = ThreeVolumesAndADecoy(3);
    const Bytes& data = made.data;
    const std::vector<Bytes>& volumes = made.volumes;
    ASSERT_EQ(3u, volumes.size());
    const auto put = [](const fs::path& file, const Bytes& bytes) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const ScratchDirectory scratch("posix-beside");
        const fs::path dir = scratch.path();
        for (size_t v = 0; v < volumes.size(); ++v)
            if (!k.files[v].empty()) put(dir / k.files[v], volumes[v]);
        // Sorted before the volumes: another package's second volume, a file too short.
        const fs::path folder = (dir / k.files[0]).parent_path();
        put(folder / "0decoy", made.decoy);
        put(folder / "0short", Bytes(10, 1));
        Told prompter;
        PosixHost host(AnswerBy(&prompter));
        const std::string first = (dir / k.files[0]).string();
        PkgContext* c = PkgOpen(&host, nullptr, first.c_str(), 1992, 0);
        ASSERT_NE(nullptr, c);
        Bytes read;
        EXPECT_EQ(k.found, PackageTest::ReadWhole(c, 1, &read));
        if (k.found) {
            EXPECT_EQ(data, read);
            EXPECT_EQ(std::vector<unsigned>{}, prompter.told);
            EXPECT_EQ((dir / k.files[2]).string(), std::string(PkgGetPath(c)));
        } else {
            EXPECT_EQ(std::vector<unsigned>{PKG_IDS_READ}, prompter.told);
        }
        PkgClose(c);
    }
}

// The same with each disk saved as a floppy image, read through the floppy
// library's host over the POSIX host: the first image given as IMAGE or
// IMAGE:NAME, its one package file is the package, and the next disks are the
// images beside it whatever their names (another package's image passed
// over), or in the next disk folders.
TEST(PosixHostTest, OnAFixedDriveFloppyImagesAreReadAsTheirDisks) {
    const struct {
        const char* name;
        std::vector<std::string> files;  // where each volume's image goes
        std::string opened;              // what the first is opened as
    } cases[] = {
        {"one folder", {"pkg/first.img", "pkg/tuesday.ima", "pkg/x"}, "pkg/first.img"},
        {"named in the image", {"pkg/a.vfd", "pkg/b.vfd", "pkg/c.vfd"}, "pkg/a.vfd:DEMO.PKG"},
        {"disk folders", {"disk1/d.img", "disk2/d.img", "disk3/d.img"}, "disk1/d.img"},
    };
    const VolumesBeside made = ThreeVolumesAndADecoy(4);
    const Bytes& data = made.data;
    const std::vector<Bytes>& volumes = made.volumes;
    ASSERT_EQ(3u, volumes.size());
    const auto put = [](const fs::path& file, const Bytes& volume) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary)
            << FloppyImage("DEMO    PKG", std::string(volume.begin(), volume.end()));
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const ScratchDirectory scratch("posix-images");
        const fs::path dir = scratch.path();
        for (size_t v = 0; v < volumes.size(); ++v) put(dir / k.files[v], volumes[v]);
        put((dir / k.files[0]).parent_path() / "0decoy.img", made.decoy);
        Told prompter;
        PosixHost system(AnswerBy(&prompter));
        ImageReadingHost host(&system);
        const std::string first = (dir / k.opened).string();
        PkgContext* c = PkgOpen(&host, nullptr, first.c_str(), 1992, 0);
        ASSERT_NE(nullptr, c);
        Bytes read;
        EXPECT_TRUE(PackageTest::ReadWhole(c, 1, &read));
        EXPECT_EQ(data, read);
        EXPECT_EQ(std::vector<unsigned>{}, prompter.told);
        EXPECT_EQ((dir / k.files[2]).string(), std::string(PkgGetPath(c)));
        PkgClose(c);
    }
}

TEST(PosixHostTest, BufferedReadsFollowEveryMove) {
    const fs::path file = fs::path(TAV_BINARY_DIR) / "tests/package/posix-moves.bin";
    fs::create_directories(file.parent_path());
    const Bytes bytes = NoiseBytes(300000);
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    PosixHost host(nullptr);
    const PkgFile f = host.Open(file.string().c_str(), PKG_OF_READ);
    ASSERT_NE(PKG_FILE_ERROR, f);
    ExpectReadsFollowEveryMove(&host, f, bytes);
    EXPECT_EQ(0, host.Close(f));
}

// A volume read, as from a disk being rescued, is not written to: its
// access time stays, even where the system would renew one older than the
// last change (relatime).
TEST(PosixHostTest, ReadingAVolumeLeavesItsAccessTime) {
    const fs::path file = fs::path(TAV_BINARY_DIR) / "tests/package/posix-atime.bin";
    fs::create_directories(file.parent_path());
    {
        std::ofstream out(file, std::ios::binary);
        out << "a volume's bytes";
    }
    const struct timespec times[2] = {{1000000000, 0}, {0, UTIME_NOW}};  // access, change
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, file.c_str(), times, 0));
    PosixHost host(nullptr);
    const PkgFile f = host.Open(file.string().c_str(), PKG_OF_READ);
    ASSERT_NE(PKG_FILE_ERROR, f);
    char bytes[8];
    EXPECT_EQ(8, host.Read(f, bytes, sizeof bytes));
    EXPECT_EQ(0, host.Close(f));
    struct stat st;
    ASSERT_EQ(0, ::stat(file.c_str(), &st));
    EXPECT_EQ(1000000000, st.st_atime);
}

}  // namespace
}  // namespace tavtest
