// The Win32 host under Wine: its string table against the compiled one, a
// package created and read on a fixed drive, a file read through the
// host's buffer, a package read from a drive typed floppy whose disks are
// changed at the library's prompts, and a package created across real
// small disks until each is full.
#include "package/package.h"
#include "package/hosts/win32/win32_host.h"
#include "resources/string_table.h"
#include "tests/package/fixture.h"
#include "tests/win32/wine_drive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

namespace fs = std::filesystem;
using tavtest::Bytes;

// One message as the answerer saw it, with its finished text; the caption is not kept.
struct Shown {
    PkgMessageInfo message;
    std::string text;
    unsigned style;
};

// Each test sets answer to play the user, then compares shown with the messages it expects, in
// order. A test that sets no answer cancels whatever is asked.
class Win32HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.SetAnswerer(
            [this](const PkgMessageInfo& message, const char* text, const char*, unsigned style) {
                // Recorded before it is answered, so answer gets the stored copy and the list
                // holds the message whatever the reply.
                shown.push_back({message, text, style});
                return answer ? answer(shown.back()) : PKG_IDCANCEL;
            });
    }
    // The letter is defined in Wine and not in this process, so without this it would outlast the
    // test.
    void TearDown() override { DefineWineDrive('A', "", 0); }

    static std::string Scratch(const std::string& name) { return ScratchDirectory(name); }
    static void WriteFile(const std::string& path, const Bytes& bytes) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    static Bytes ReadFile(const std::string& path) {
        // A file that cannot be opened reads as empty, which CreationFillsRealSmallDisks uses for
        // a missing skip-reason and for a disk that got no volume.
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Every "insert disk" prompt puts in disks[n - 1] of the number asked for.
    std::function<int(const Shown&)> ChangeDisks(const std::vector<std::string>& disks) {
        // The list is captured by copy, as the function is called after the argument may be gone.
        // Disks count from 1: a prompt for disk 2 puts in disks[1], while 0 or a number past the
        // end falls through to Cancel.
        return [disks](const Shown& s) {
            const unsigned n = s.message.disk;
            if (s.message.kind == PKG_MSG_INSERT_DISK && n >= 1 && n <= disks.size() &&
                DefineWineDrive('A', disks[n - 1], DRIVE_REMOVABLE))
                return PKG_IDOK;
            // The Retry question of a record that only partly fitted a full disk.
            if (s.message.kind == PKG_MSG_RETRY && s.message.op == PKG_OP_WRITE) return PKG_IDOK;
            return PKG_IDCANCEL;
        };
    }
    std::vector<unsigned> ShownIds() const {
        std::vector<unsigned> ids;
        for (const Shown& s : shown) ids.push_back(s.message.id);
        return ids;
    }

    Win32Host host;
    std::vector<Shown> shown;
    std::function<int(const Shown&)> answer;
};

// Built once, so that what is added and what is compared later are the same bytes. The empty third
// file covers an entry without data.
const std::vector<Bytes>& Files() {
    static const std::vector<Bytes> files = {
        tavtest::TextBytes(40000), tavtest::NoiseBytes(60000), {}, tavtest::NoiseBytes(50000, 5)};
    return files;
}

// A failed ASSERT_TRUE leaves only this function: the caller goes on and still closes the package.
void AddFiles(PkgContext* c) {
    for (size_t i = 0; i < Files().size(); ++i)
        ASSERT_TRUE(PkgAddEntry(c, PkgFileEntryId(uint32_t(i)), 1, Files()[i].data(),
                                uint32_t(Files()[i].size())));
}

// The sink for PkgReadEntryData, with app pointing to the Bytes being filled; it appends, so an
// entry may come in several pieces.
int Append(void* app, const char* data, unsigned length) {
    static_cast<Bytes*>(app)->insert(static_cast<Bytes*>(app)->end(), data, data + length);
    return int(length);
}

// Reads in the order of AddFiles, so a package on several disks is gone through from first to
// last. The result of the three calls is checked apart from the bytes: for the empty file, a
// failed read would leave data equal to what is expected.
void ExpectFiles(PkgContext* c) {
    for (size_t i = 0; i < Files().size(); ++i) {
        Bytes data;
        EXPECT_TRUE(PkgBeginEntry(c, PkgFileEntryId(uint32_t(i)), 1) &&
                    PkgReadEntryData(c, Append, &data) && PkgEndEntry(c));
        EXPECT_EQ(Files()[i], data) << i;
    }
}

// strings.inc is expanded here into a table of its own, which is held against both the resource
// and TavStringText, so either one that differs from it is noticed.
TEST_F(Win32HostTest, StringTableResourceHoldsTheCompiledTexts) {
    struct Entry {
        unsigned id;
        const char* text;
    } const entries[] = {
#define TAV_STRING(name, id, text) {id, text},
#include "resources/strings.inc"
#undef TAV_STRING
    };
    for (const Entry& e : entries) {
        std::string text;
        EXPECT_TRUE(host.StringText(e.id, &text)) << e.id;
        EXPECT_EQ(e.text, text) << e.id;
        EXPECT_STREQ(TavStringText(e.id), e.text);
    }
    std::string none;
    EXPECT_FALSE(host.StringText(999, &none));
}

TEST_F(Win32HostTest, CreatesAndReadsOnAFixedDrive) {
    const std::string dir = Scratch("fixed");
    const std::string path = WindowsPathOf(dir) + "\\DEMO.PKG";
    const Bytes block(28, 0x11);
    PkgContext* c = PkgCreate(&host, nullptr, path.c_str(), 1992, 0, block.data(), 28);
    ASSERT_NE(nullptr, c);
    EXPECT_FALSE(PkgIsRemovable(c));
    AddFiles(c);
    PkgClose(c);

    c = PkgOpen(&host, nullptr, path.c_str(), 1992, 0);
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(path, PkgGetPath(c));
    ExpectFiles(c);
    PkgClose(c);
    EXPECT_TRUE(shown.empty());

    // A second creation asks before the file is overwritten; No keeps it.
    const Bytes before = ReadFile(path);
    answer = [](const Shown&) { return PKG_IDNO; };
    EXPECT_EQ(nullptr, PkgCreate(&host, nullptr, path.c_str(), 1992, 0, nullptr, 0));
    EXPECT_EQ(std::vector<unsigned>{PKG_IDS_OVERWRITE_PACKAGE}, ShownIds());
    EXPECT_EQ(before, ReadFile(path));

    // A missing package is reported once on a fixed drive.
    shown.clear();
    const std::string missing = WindowsPathOf(dir) + "\\MISSING.PKG";
    EXPECT_EQ(nullptr, PkgOpen(&host, nullptr, missing.c_str(), 1992, 0));
    // Stops here unless there is exactly one message, as shown[0] is read next.
    ASSERT_EQ(std::vector<unsigned>{PKG_IDS_OPEN}, ShownIds());
    EXPECT_EQ("Unable to open file " + missing + ".", shown[0].text);
}

TEST_F(Win32HostTest, BufferedReadsFollowEveryMove) {
    const std::string path = WindowsPathOf(Scratch("moves")) + "\\MOVES.BIN";
    const Bytes bytes = tavtest::NoiseBytes(300000);
    WriteFile(path, bytes);
    const PkgFile f = host.Open(path.c_str(), PKG_OF_READ);
    ASSERT_NE(PKG_FILE_ERROR, f);
    tavtest::ExpectReadsFollowEveryMove(&host, f, bytes);
    EXPECT_EQ(0, host.Close(f));
}

// The volumes of a package made in memory, on disks of the given capacity.
std::vector<Bytes> VolumesInMemory(uint32_t capacity) {
    return tavtest::VolumesMadeInMemory(capacity, [](PkgHost* host, const char* path) {
        const Bytes block(28, 0x22);
        PkgContext* c = PkgCreate(host, nullptr, path, 1992, 0, block.data(), 28);
        AddFiles(c);
        PkgClose(c);
    });
}

TEST_F(Win32HostTest, ReadsAcrossDisksOfAFloppyDrive) {
    const std::vector<Bytes> volumes = VolumesInMemory(40000);
    // The answers below need a third disk to put in by mistake.
    ASSERT_GE(volumes.size(), 3u);
    std::vector<std::string> disks;
    for (size_t i = 0; i < volumes.size(); ++i) {
        disks.push_back(Scratch("floppy/disk" + std::to_string(i + 1)));
        WriteFile(WindowsPathOf(disks.back()) + "\\DEMO.PKG", volumes[i]);
    }
    // The drive starts with a disk that holds no package: Retry, after the
    // first disk has gone in, opens it.
    ASSERT_TRUE(DefineWineDrive('A', Scratch("floppy/blank"), DRIVE_REMOVABLE));
    ASSERT_EQ(UINT(DRIVE_REMOVABLE), GetDriveTypeA("A:\\"));

    // The first change of disk puts in the third disk by mistake.
    const auto change = ChangeDisks(disks);
    bool mistaken = false;
    answer = [&](const Shown& s) {
        if (s.message.id == PKG_IDS_OPEN_RETRY)
            return DefineWineDrive('A', disks[0], DRIVE_REMOVABLE) ? PKG_IDOK : PKG_IDCANCEL;
        // Only the first such prompt, which asks for disk 2, gets disk 3; the wrong-disk question
        // then brings disk 2, and later prompts go to change.
        if (s.message.id == PKG_IDS_INSERT_DISK_FILE && !mistaken) {
            mistaken = true;
            return DefineWineDrive('A', disks[2], DRIVE_REMOVABLE) ? PKG_IDOK : PKG_IDCANCEL;
        }
        if (s.message.id == PKG_IDS_WRONG_DISK)
            return DefineWineDrive('A', disks[1], DRIVE_REMOVABLE) ? PKG_IDOK : PKG_IDCANCEL;
        return change(s);
    };
    PkgContext* c = PkgOpen(&host, nullptr, "A:\\DEMO.PKG", 1992, 0);
    ASSERT_NE(nullptr, c);
    EXPECT_TRUE(PkgIsRemovable(c));
    ExpectFiles(c);
    PkgClose(c);

    std::vector<unsigned> expected{PKG_IDS_OPEN_RETRY, PKG_IDS_INSERT_DISK_FILE,
                                   PKG_IDS_WRONG_DISK};
    // Disk 1 goes in at the Retry question, so volumes.size() - 1 disks are asked for by prompt.
    // The first of these prompts is listed already, which leaves volumes.size() - 2: with four
    // volumes, two more, for disks 3 and 4.
    expected.insert(expected.end(), volumes.size() - 2, PKG_IDS_INSERT_DISK_FILE);
    EXPECT_EQ(expected, ShownIds());
    EXPECT_EQ("You have inserted disk #3 containing file A:\\DEMO.PKG. Please insert disk #2.",
              shown.at(2).text);
    EXPECT_EQ("Unable to open file A:\\DEMO.PKG.\r\nRetry?", shown.at(0).text);
}

TEST_F(Win32HostTest, CreationFillsRealSmallDisks) {
    const char* disksDir = std::getenv("TAV_TMPFS_DISKS");
    if (disksDir == nullptr) GTEST_SKIP() << "run through ctest, whose fixture mounts the disks";
    const Bytes reason = ReadFile(WindowsPathOf(std::string(disksDir) + "/skip-reason"));
    if (!reason.empty()) GTEST_SKIP() << std::string(reason.begin(), reason.end());

    // Two 64 KiB tmpfs disks, then a roomy one for the rest.
    const std::vector<std::string> disks = {std::string(disksDir) + "/disk1",
                                            std::string(disksDir) + "/disk2", Scratch("roomy")};
    // Files left by an earlier run would take up room on the small disks and could bring up the
    // overwrite question. Only the contents go, for the first two directories are mount points.
    for (const std::string& d : disks)
        for (const auto& f : fs::directory_iterator(WindowsPathOf(d))) fs::remove(f.path());
    ASSERT_TRUE(DefineWineDrive('A', disks[0], DRIVE_REMOVABLE));
    // Shows that A: has no more room than a small disk; on a roomy one the package could fit whole
    // and no change of disk would be tested.
    ASSERT_LE(host.FreeSpace("A:\\"), 65536u);

    answer = ChangeDisks(disks);
    const Bytes block(28, 0x33);
    PkgContext* c = PkgCreate(&host, nullptr, "A:\\DEMO.PKG", 1992, 0, block.data(), 28);
    ASSERT_NE(nullptr, c);
    AddFiles(c);
    PkgClose(c);
    // Every tmpfs disk that is not the last is full to its last page.
    std::vector<Bytes> volumes;
    for (const std::string& d : disks) {
        const Bytes volume = ReadFile(WindowsPathOf(d) + "\\DEMO.PKG");
        if (!volume.empty()) volumes.push_back(volume);
    }
    ASSERT_GE(volumes.size(), 2u);
    for (size_t i = 0; i < volumes.size(); ++i) {
        SCOPED_TRACE(i);
        // Byte 10 of a volume holds its number counted from 0, so this also shows that the disks
        // were filled in order.
        EXPECT_EQ(i, volumes[i].at(10));
        if (i + 1 < volumes.size()) {
            // 65536 - 4096 is 61440: a volume larger than that leaves less than one 4096-byte page
            // of its disk unused.
            EXPECT_GT(volumes[i].size(), 65536u - 4096u);
        }
    }
    const std::vector<unsigned> ids = ShownIds();
    // Counted rather than compared as a whole list, because Retry questions for partly written
    // records may stand between the prompts.
    EXPECT_EQ(volumes.size() - 1,
              size_t(std::count(ids.begin(), ids.end(), unsigned(PKG_IDS_INSERT_DISK))));

    shown.clear();
    // Creation left its last disk in the drive, while opening starts from the first.
    ASSERT_TRUE(DefineWineDrive('A', disks[0], DRIVE_REMOVABLE));
    c = PkgOpen(&host, nullptr, "A:\\DEMO.PKG", 1992, 0);
    ASSERT_NE(nullptr, c);
    ExpectFiles(c);
    PkgClose(c);
    // Disk 1 is in place already, so three volumes give two prompts, and no other message is
    // allowed.
    EXPECT_EQ(std::vector<unsigned>(volumes.size() - 1, PKG_IDS_INSERT_DISK_FILE), ShownIds());
}

}  // namespace
