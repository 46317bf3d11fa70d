// tavpkg scan: the volumes inside blobs, disk dumps and floppy images, with
// where each is, its disk, the package's time stamp, its name in a file
// system and where it ends; carved with --extract into files that tavpkg
// reads as a set; and what is cut short, overlaps or stands at a file's
// last bytes, said in a word.
#include "tests/cli/harness.h"
#include "tests/support/floppy_writer.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using tavtest::AsString;
using tavtest::Bytes;
using tavtest::CliTest;
using tavtest::RunResult;

class ScanTest : public CliTest {
protected:
    // The volumes of a package made by tavpkg create over disks of 3000
    // bytes: its files' contents in order.
    std::vector<std::string> Made(std::vector<std::string>* contents) {
        *contents = {tavtest::BinaryBytes(4000, 1), tavtest::BinaryBytes(2500, 2)};
        tavtest::WriteFile(Path("A.TXT"), (*contents)[0]);
        tavtest::WriteFile(Path("B.BIN"), (*contents)[1]);
        const RunResult made = Run({"create", "MADE.PKG", "A.TXT", "B.BIN", "--disk-size", "3000"});
        EXPECT_EQ(made.status, 0) << made.err;
        std::vector<std::string> volumes;
        for (unsigned d = 1;
             std::filesystem::exists(Path("disk" + std::to_string(d) + "/MADE.PKG")); ++d)
            volumes.push_back(tavtest::ReadFile(Path("disk" + std::to_string(d) + "/MADE.PKG")));
        return volumes;
    }
    static uint32_t Stamp(const std::string& volume) {
        uint32_t stamp = 0;
        for (int k = 3; k >= 0; --k) stamp = stamp << 8 | uint8_t(volume[14 + k]);
        return stamp;
    }
    // The name --extract gives a volume.
    static std::string Carved(uint32_t stamp, unsigned disk) {
        char name[32];
        std::snprintf(name, sizeof name, "%08x-disk%u.pkg", unsigned(stamp), disk);
        return name;
    }
    static std::string Json(const std::string& file, uint64_t offset, unsigned disk, uint32_t stamp,
                            const std::string& name, int64_t end) {
        return "{\"file\":\"" + file + "\",\"offset\":" + std::to_string(offset) +
               ",\"disk\":" + std::to_string(disk) + ",\"timestamp\":" + std::to_string(stamp) +
               ",\"name\":" + (name.empty() ? "null" : "\"" + name + "\"") +
               ",\"end\":" + (end < 0 ? "null" : std::to_string(end)) + "}";
    }
};

// A disk dump: bytes before, between and after the volumes of two
// packages (tavpkg's over three disks, the test writer's in one volume),
// a volume of a package whose other disks are missing among them. Each is
// found; the last disk of each package ends after its last entry's end,
// the others where their records stop (unknown); carved, they read as
// their sets.
TEST_F(ScanTest, EveryVolumeInABlobIsFoundAndCarvedIntoASet) {
    std::vector<std::string> contents;
    const std::vector<std::string> made = Made(&contents);
    ASSERT_EQ(made.size(), 3u);
    const std::string single = AsString(Package({{"ONE.TXT", 0x2821, 0, 4}}, {"one!"})[0]);
    const std::string blob = tavtest::BinaryBytes(777, 5) + made[0] + tavtest::BinaryBytes(100, 6) +
                             made[2] + std::string(512, '\0') + single + made[1] +
                             tavtest::BinaryBytes(61, 7);
    tavtest::WriteFile(Path("dump.bin"), blob);
    const uint32_t stamp = Stamp(made[0]);
    const uint64_t at0 = 777, at2 = at0 + made[0].size() + 100,
                   atSingle = at2 + made[2].size() + 512, at1 = atSingle + single.size();
    const RunResult r = Run({"scan", "dump.bin", "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "{\"volumes\":[" + Json("dump.bin", at0, 1, stamp, "", -1) + "," +
                  Json("dump.bin", at2, 3, stamp, "", int64_t(at2 + made[2].size())) + "," +
                  Json("dump.bin", atSingle, 1, 0x12345678, "", int64_t(atSingle + single.size())) +
                  "," + Json("dump.bin", at1, 2, stamp, "", -1) + "]}\n");
    EXPECT_EQ(r.err, "");

    const RunResult carved = Run({"scan", "dump.bin", "--extract", "carved"});
    ASSERT_EQ(carved.status, 0) << carved.err;
    const RunResult extracted =
        Run({"extract", "carved/" + Carved(stamp, 1), "-C", "out", "--yes", "-q"});
    ASSERT_EQ(extracted.status, 0) << extracted.err;
    EXPECT_EQ(tavtest::ReadFile(Path("out/A.TXT")), contents[0]);
    EXPECT_EQ(tavtest::ReadFile(Path("out/B.BIN")), contents[1]);
    const RunResult other = Run({"list", "carved/12345678-disk1.pkg"});
    EXPECT_EQ(other.status, 0) << other.err;
    EXPECT_NE(other.out.find("ONE.TXT"), std::string::npos);
    // Carving again gives new names; nothing carved before is replaced.
    const RunResult again = Run({"scan", "dump.bin", "--extract", "carved"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(tavtest::Entries(Path("carved")).size(), 8u);
    EXPECT_EQ(tavtest::ReadFile(Path("carved/12345678-disk1.2.pkg")), single);
}

// What stands at a carved volume's name is never written over or through:
// a link to a file, and links to nothing (which Wine's file layer shows as
// nothing standing there), each keep the name, the volume taking the next;
// so does a file that another process makes at the name once it was found
// free, before it is opened.
TEST_F(ScanTest, NothingStandingAtACarvedNameIsWrittenOverOrThrough) {
    const std::string single = AsString(Package({{"ONE.TXT", 0x2821, 0, 4}}, {"one!"})[0]);
    tavtest::WriteFile(Path("dump.bin"), tavtest::BinaryBytes(300, 3) + single);
    tavtest::WriteFile(Path("secret"), "keep");
    std::filesystem::create_directory(Path("carved"));
    const struct {
        const char* name;
        std::string target;
    } links[] = {{"12345678-disk1.pkg", "../secret"},
                 {"12345678-disk1.2.pkg", "../nowhere"},
                 {"12345678-disk1.3.pkg", Path("absent")}};
    for (const auto& link : links)
        std::filesystem::create_symlink(link.target, Path(std::string("carved/") + link.name));
    const RunResult r = Run({"scan", "dump.bin", "--extract", "carved"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(tavtest::ReadFile(Path("secret")), "keep");
    EXPECT_FALSE(std::filesystem::exists(Path("nowhere")));
    EXPECT_FALSE(std::filesystem::exists(Path("absent")));
    for (const auto& link : links)
        EXPECT_TRUE(std::filesystem::is_symlink(Path(std::string("carved/") + link.name)))
            << link.name;
    EXPECT_EQ(tavtest::ReadFile(Path("carved/12345678-disk1.4.pkg")), single);
    if (tavtest::UnderWine()) return;
    // A name found free and taken by another process before it is opened.
    const std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    ::setenv("LD_PRELOAD", TAV_NAME_TAKEN_MEANWHILE, 1);
    ::setenv("ASAN_OPTIONS", (asan + ":verify_asan_link_order=0").c_str(), 1);
    ::setenv("TAV_TAKEN_NAME", "/12345678-disk1.5.pkg", 1);
    const RunResult raced = Run({"scan", "dump.bin", "--extract", "carved"});
    ::unsetenv("LD_PRELOAD");
    ::unsetenv("TAV_TAKEN_NAME");
    ::setenv("ASAN_OPTIONS", asan.c_str(), 1);
    ASSERT_EQ(raced.status, 0) << raced.err;
    EXPECT_EQ(tavtest::ReadFile(Path("carved/12345678-disk1.5.pkg")), "theirs");
    EXPECT_EQ(tavtest::ReadFile(Path("carved/12345678-disk1.6.pkg")), single);
}

// A floppy image: the volume in its file system, with its name and its
// file's end, and past the file system, in free sectors, a volume that no
// directory entry names (a disk reused), found raw.
TEST_F(ScanTest, AFloppyImageIsSearchedByItsFileSystemAndInItsSectors) {
    std::vector<std::string> contents;
    const std::vector<std::string> made = Made(&contents);
    std::string image = tavtest::FloppyImage("MADE    PKG", made[0]);
    const size_t fileAt = image.find(made[0]);
    ASSERT_NE(fileAt, std::string::npos);
    const size_t rawAt = 1400000;
    image.replace(rawAt, made[2].size(), made[2]);
    tavtest::WriteFile(Path("disk1.img"), image);
    const uint32_t stamp = Stamp(made[0]);
    const RunResult r = Run({"scan", "disk1.img", "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(
        r.out,
        "{\"volumes\":[" +
            Json("disk1.img", fileAt, 1, stamp, "MADE.PKG", int64_t(fileAt + made[0].size())) +
            "," + Json("disk1.img", rawAt, 3, stamp, "", int64_t(rawAt + made[2].size())) + "]}\n");
    const RunResult lines = Run({"scan", "disk1.img", "--extract", "carved"});
    EXPECT_EQ(lines.status, 0) << lines.err;
    EXPECT_NE(lines.out.find("MADE.PKG"), std::string::npos) << lines.out;
    EXPECT_EQ(tavtest::ReadFile(Path("carved/" + Carved(stamp, 1))), made[0]);
}

// Input no volume is read from whole: each case says what it is in a word
// on standard error and is found or passed over, never read past its end.
TEST_F(ScanTest, WhatIsCutShortOrOverlapsIsSaidInAWord) {
    std::vector<std::string> contents;
    const std::vector<std::string> made = Made(&contents);
    const std::string& v = made[0];
    // The record of the volume's last data piece, which holds a file's
    // bytes (more than 10 of them).
    const size_t piece = v.rfind(std::string("\x1c\0\0\0\x06\0", 6));
    ASSERT_NE(piece, std::string::npos);
    struct Case {
        const char* what;
        std::string bytes;
        int status;
        const char* word;  // on standard error
        size_t volumes;
    };
    const std::string inside = v.substr(0, piece + 28 + 10) + made[2] + v.substr(piece + 28 + 10);
    const std::vector<Case> cases = {
        {"cut within a piece", v.substr(0, piece + 28 + 10), 0,
         "cut off by the end of the file, within a piece of data", 1},
        {"a header alone", v.substr(0, 26 + 28), 0, "it holds no record", 1},
        {"a header block cut off", v.substr(0, 30), 0, "header block is cut off", 1},
        {"a header at the last bytes", tavtest::BinaryBytes(300, 1) + v.substr(0, 20), 1,
         "a volume header cut off by the end of the file (20 of its 26 bytes)", 0},
        {"a volume inside another's data", inside, 0, "lies inside the volume at 0", 2},
        {"a header's fixed bytes, reserved ones not zero",
         [&] {
             std::string w = v;
             w[20] = 1;
             return w;
         }(),
         1, "", 0},
    };
    for (const Case& c : cases) {
        tavtest::WriteFile(Path("case.bin"), c.bytes);
        const RunResult r = Run({"scan", "case.bin", "--json"});
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
        EXPECT_NE(r.err.find(c.word), std::string::npos) << c.what << "\n" << r.err;
        size_t found = 0;
        for (size_t at = 0; (at = r.out.find("\"offset\"", at)) != std::string::npos; ++at) ++found;
        EXPECT_EQ(found, c.volumes) << c.what << "\n" << r.out;
    }
}

// A sparse blob of 4 GiB (past what 32 bits count), with a volume past
// 4 GiB and a header at its last bytes: found at its 64-bit offset, read
// in blocks, nothing allocated by its size.
TEST_F(ScanTest, ASparseBlobOf4GiBIsScannedToItsLastBytes) {
    std::vector<std::string> contents;
    const std::vector<std::string> made = Made(&contents);
    const uint64_t size = 4ull << 30, at = size - 4096;
    {
        std::ofstream out(Path("sparse.bin"), std::ios::binary);
        out.seekp(std::streamoff(at));
        out.write(made[2].data(), std::streamsize(made[2].size()));
    }
    std::filesystem::resize_file(Path("sparse.bin"), size - 20);
    {
        std::ofstream out(Path("sparse.bin"), std::ios::binary | std::ios::app);
        out.write(made[0].data(), 20);
    }
    ASSERT_EQ(std::filesystem::file_size(Path("sparse.bin")), size);
    const RunResult r = Run({"scan", "sparse.bin", "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "{\"volumes\":[" +
                  Json("sparse.bin", at, 3, Stamp(made[0]), "", int64_t(at + made[2].size())) +
                  "]}\n");
    EXPECT_NE(r.err.find("sparse.bin at " + std::to_string(size - 20) +
                         ": a volume header cut off by the end of the file"),
              std::string::npos)
        << r.err;
}

TEST_F(ScanTest, FilesWithNoVolumeEndWithStatusOne) {
    tavtest::WriteFile(Path("text.pkg"), "no volume here\n");
    const RunResult r = Run({"scan", "text.pkg", "missing.bin", "--json"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "{\"volumes\":[]}\n");
    EXPECT_NE(r.err.find("missing.bin: no such file"), std::string::npos) << r.err;
}

}  // namespace
