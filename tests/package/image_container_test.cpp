// ImageDisk and Teledisk files decoded by the floppy library, against the
// raw images the tests' own writer made them from: every record type and
// sector encoding, interleaved sector maps, the 720K and 1.44M geometries,
// both Teledisk compressions; sectors read badly stay unreadable; damaged
// files are refused with what is wrong; a volume file is read in place.
#include "floppy/floppy.h"
#include "floppy/lzss_huffman.h"
#include "package/hosts/posix/posix_host.h"
#include "tests/package/fixture.h"
#include "tests/support/container_writer.h"
#include "tests/support/floppy_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace tavtest {
namespace {

// A disk whose sectors take every encoding: zeros, one byte, a two-byte
// pattern, runs between text, noise and text.
std::string RawDisk(const DiskGeometry& g) {
    std::string raw;
    // A fixed start, so each call with the same geometry gives the same disk.
    uint32_t x = 7;
    const uint32_t sectors = g.cylinders * g.heads * g.sectors;
    for (uint32_t k = 0; k < sectors; ++k) {
        std::string s;
        // The number alone tells what a sector holds: 601 % 6 is 1, one byte throughout, and 604 %
        // 6 is 4, noise. The marks test picks its sectors by this rule.
        switch (k % 6) {
        case 0: s.assign(g.sectorSize, '\0'); break;
        // k is one more than a multiple of 6 and therefore odd, so the byte is never zero and the
        // sector never equals one of case 0.
        case 1: s.assign(g.sectorSize, char(k)); break;
        case 2:
            while (s.size() < g.sectorSize) s += "\xF6\x5A";
            break;
        case 3:
            while (s.size() < g.sectorSize)
                s += std::string(40, ' ') + "ABABABABAB" + "line of text " + char('a' + k % 26);
            break;
        case 4:
            for (uint32_t i = 0; i < g.sectorSize; ++i)
                s += char((x = x * 1103515245u + 12345u) >> 23);
            break;
        default:
            while (s.size() < g.sectorSize) s += "sector " + std::to_string(k) + " of the disk. ";
        }
        // The text loops can run past the sector with their last piece, so the excess is cut off;
        // otherwise all later sectors would be shifted.
        raw += s.substr(0, g.sectorSize);
    }
    return raw;
}

enum class Kind { kImd, kTd, kTdAdvanced };

std::string Write(Kind kind, const std::string& raw, const DiskGeometry& g, ContainerOptions o) {
    if (kind == Kind::kImd) return ImageDiskFile(raw, g, o);
    // Set from the kind, whatever the options said. o is a copy, so the caller's options stay as
    // they are and can serve for the next kind.
    o.advanced = kind == Kind::kTdAdvanced;
    return TelediskFile(raw, g, o);
}

bool Decode(const std::string& file, SectorImage* image, std::string* error,
            const DecodeOptions& options = {}, const std::string& name = "") {
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
    // The format is found from the bytes and the name, not passed in by the test, so a wrong
    // choice here also fails the tests that decode. With the empty default name the bytes alone
    // have to be enough.
    const ImageContainer container = ContainerOf(bytes, file.size(), name);
    return DecodeContainer(container, bytes, file.size(), options, image, error);
}

std::string ReadAll(const SectorImage& image) {
    // Sized first, because Read fills the memory it is given. The check below is an EXPECT, as an
    // ASSERT cannot stand in a function that returns a value.
    std::string bytes(image.size(), '\0');
    EXPECT_TRUE(image.Read(0, bytes.data(), image.size()));
    return bytes;
}

struct RoundTrip {
    const char* name;
    Kind kind;
    DiskGeometry geometry;
    ContainerOptions options;
};

class ContainerRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// The raw image is the reference. Whatever the interleave and the encodings in the container, the
// sectors have to come back in the order of their numbers, with none missing and none added.
TEST_P(ContainerRoundTrip, ReadsAsTheRawImage) {
    const RoundTrip& c = GetParam();
    const std::string raw = RawDisk(c.geometry);
    const std::string file = Write(c.kind, raw, c.geometry, c.options);
    SectorImage image;
    std::string error;
    ASSERT_TRUE(Decode(file, &image, &error)) << error;
    EXPECT_EQ(image.size(), raw.size());
    EXPECT_EQ(image.UnreadableSectors(), 0u);
    // Compared as a bool, so a failure does not print two whole disks.
    EXPECT_TRUE(ReadAll(image) == raw);
}

// Lets a case in the table below name only the options that differ from the defaults, within one
// expression.
ContainerOptions Options(std::function<void(ContainerOptions&)> set) {
    ContainerOptions o;
    set(o);
    return o;
}

INSTANTIATE_TEST_SUITE_P(
    Containers, ContainerRoundTrip,
    ::testing::Values(RoundTrip{"imd_720k", Kind::kImd, k720K, {}},
                      RoundTrip{"imd_720k_interleave_3_id_maps", Kind::kImd, k720K,
                                Options([](ContainerOptions& o) {
                                    o.interleave = 3;
                                    o.idMaps = true;
                                })},
                      RoundTrip{"imd_1440k_interleave_2", Kind::kImd, k1440K,
                                Options([](ContainerOptions& o) { o.interleave = 2; })},
                      RoundTrip{"td_720k", Kind::kTd, k720K, {}},
                      RoundTrip{"td_720k_comment_extra_sectors_interleave_4", Kind::kTd, k720K,
                                Options([](ContainerOptions& o) {
                                    // The length is given because the text has zero bytes in it, 6
                                    // + 1 + 4 + 1 = 12 in all; without it the string would end
                                    // after "Disk 1".
                                    o.comment = std::string("Disk 1\0of 3\0", 12);
                                    o.extraSectors = true;
                                    o.interleave = 4;
                                })},
                      RoundTrip{"td_1440k", Kind::kTd, k1440K, {}},
                      RoundTrip{"td_advanced_720k_comment_interleave_2", Kind::kTdAdvanced, k720K,
                                Options([](ContainerOptions& o) {
                                    o.comment = "Imaged for the archive";
                                    o.interleave = 2;
                                })},
                      RoundTrip{"td_advanced_1440k_extra_sectors", Kind::kTdAdvanced, k1440K,
                                Options([](ContainerOptions& o) { o.extraSectors = true; })}),
    [](const auto& info) { return std::string(info.param.name); });

// The writer's files are what imaging programs write: libdsk's dsktrans, a
// reader of its own of both formats (and of both Teledisk compressions),
// reads each as the raw image it was made from.
TEST(ContainerWriter, WritesWhatAnotherReaderReads) {
    const ScratchDirectory scratch("dsktrans");
    // A boot sector that gives the disk's layout, which dsktrans reads.
    std::string raw = RawDisk(k1440K);
    // 512 bytes take the place of 512, so only sector 0 changes and the disk keeps its size.
    raw.replace(0, 512, FloppyImage("DISK    BIN", "").substr(0, 512));
    const std::filesystem::path dir = scratch.path();
    for (const auto& [kind, type] : {std::pair{Kind::kImd, "imd"}, std::pair{Kind::kTd, "tele"},
                                     std::pair{Kind::kTdAdvanced, "tele"}}) {
        SCOPED_TRACE(int(kind));
        ContainerOptions o;
        o.interleave = 2;
        o.comment = "for dsktrans";
        // The stream is a temporary and is closed at the end of the statement, so the file is
        // complete before dsktrans opens it.
        std::ofstream(dir / "disk", std::ios::binary) << Write(kind, raw, k1440K, o);
        // Otherwise the image of the round before could be compared when dsktrans writes nothing.
        std::filesystem::remove(dir / "disk.img");
        const std::string command = "dsktrans -itype " + std::string(type) + " '" +
                                    (dir / "disk").string() + "' -otype raw '" +
                                    (dir / "disk.img").string() + "' >/dev/null 2>&1";
        // A system without dsktrans also gives a status other than 0 here, so the test then fails
        // and is not skipped.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream in(dir / "disk.img", std::ios::binary);
        EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == raw);
    }
}

// The advanced compression expands what the writer's compressor made, past
// many halvings of the adaptive code's counts and across matches of every
// length and distance.
TEST(LzssHuffman, ExpandsWhatWasCompressed) {
    const std::string raw = RawDisk(k720K);
    for (const std::string& data :
         {std::string(), std::string("a"), std::string(100000, 'x'), raw.substr(0, 300000)}) {
        const std::string packed = CompressAdvanced(data);
        lzss_huffman::Expanded out;
        // The third argument bounds the output. 65536 bytes above the size of the data leave room
        // for what the padding expands to, so an exact limit is not what is tested here.
        EXPECT_TRUE(lzss_huffman::Expand(reinterpret_cast<const uint8_t*>(packed.data()),
                                         packed.size(), data.size() + 65536, &out));
        // The padding after the data may expand to a little more.
        ASSERT_GE(out.size, data.size());
        EXPECT_TRUE(std::string(out.data(), out.data() + data.size()) == data);
    }
}

// Sectors read badly stay unreadable, in each container; a deleted-data mark
// alone loses nothing. Each mark is put on a sector of one byte throughout
// (a compressed record) and on one of noise.
TEST(ContainerMarks, SectorsReadBadlyAreUnreadable) {
    const DiskGeometry g = k720K;
    const std::string raw = RawDisk(g);
    const SectorMark marks[] = {SectorMark::kUnavailable, SectorMark::kDeleted,
                                SectorMark::kDataError, SectorMark::kDeletedDataError,
                                SectorMark::kSkipped};
    ContainerOptions o;
    o.interleave = 2;
    std::map<uint32_t, bool> unreadable;
    // 600 is a multiple of 6 and k grows in steps of 6, so k + 1 is a sector of one byte and k + 4
    // one of noise.
    uint32_t k = 600;
    for (SectorMark mark : marks)
        for (uint32_t sector : {k + 1, k + 4}) {  // one byte throughout; noise
            o.marks[sector] = mark;
            unreadable[sector] = mark != SectorMark::kDeleted;
            // Both sectors of a mark are fixed before k moves, so k goes up by 12 for each mark:
            // 601 and 604, then 613 and 616, up to 649 and 652.
            k += 6;
        }
    for (Kind kind : {Kind::kImd, Kind::kTd, Kind::kTdAdvanced}) {
        SCOPED_TRACE(int(kind));
        SectorImage image;
        std::string error;
        ASSERT_TRUE(Decode(Write(kind, raw, g, o), &image, &error)) << error;
        for (uint32_t s = 0; s < image.size() / g.sectorSize; ++s) {
            // Sectors without a mark are expected to be readable and are compared too, which shows
            // that a bad sector does not shift or spoil its neighbours.
            const bool expected = unreadable.count(s) ? !unreadable[s] : true;
            ASSERT_EQ(image.SectorReadable(s), expected) << "sector " << s;
            if (expected) {
                std::string bytes(g.sectorSize, '\0');
                ASSERT_TRUE(image.Read(s * g.sectorSize, bytes.data(), g.sectorSize));
                ASSERT_TRUE(bytes == raw.substr(size_t(s) * g.sectorSize, g.sectorSize)) << s;
            }
        }
        // Reading stops before the first unreadable sector.
        EXPECT_EQ(image.Readable(600 * g.sectorSize + 10, 4096), 512u - 10);
        // Sector 601 is the first bad one, so from byte 10 of sector 600 just 502 bytes can be
        // read. Within 601 not even the last byte is given.
        char byte;
        EXPECT_FALSE(image.Read(601 * g.sectorSize + 511, &byte, 1));
    }
}

// Damage in a container is refused with what is wrong, where.
struct Damage {
    const char* name;
    Kind kind;
    std::function<void(std::string&)> change;
    // A part of the expected message, so the wording and the checksum values around it do not
    // matter.
    const char* said;
};

// The offsets of the writer's files of the small disk below: the IMD's
// first track record, and the Teledisk file's first sector (no comment).
size_t ImdTrack(const std::string& f) { return f.find('\x1A') + 1; }
// The file header takes 12 bytes, the track's header 4 and the sector's 6. The data begins with a
// 16-bit length, so its encoding is at kTdData + 2.
constexpr size_t kTdTrack = 12, kTdSector = 16, kTdData = 22;

// Computes the checksum of n bytes starting at from and stores it at at, low byte first. A case
// that changes the file header uses it so that the header still passes its own check and the
// decoder gets as far as the damage meant. There bytes 0 to 9 are summed, and 10 and 11 hold the
// result.
void SetCrc16(std::string& f, size_t at, size_t from, size_t n) {
    uint16_t crc = 0;
    for (size_t i = from; i < from + n; ++i) {
        crc ^= uint16_t(uint8_t(f[i]) << 8);
        // The top bit is tested before the shift drops it. The shift binds tighter than ^, so
        // 0xA097 is applied to the shifted value.
        for (int k = 0; k < 8; ++k) crc = uint16_t(crc & 0x8000 ? crc << 1 ^ 0xA097 : crc << 1);
    }
    f[at] = char(crc & 0xFF);
    f[at + 1] = char(crc >> 8);
}

class ContainerDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(ContainerDamage, IsRefusedWithWhatIsWrong) {
    const Damage& c = GetParam();
    // Four tracks of nine sectors, the first of runs.
    const DiskGeometry g{2, 2, 9};
    std::string raw = RawDisk(g);
    // The two runs and the zeros after them make the Teledisk writer choose encoding 2 for sector
    // 1, which the case of the run past the sector depends on.
    raw.replace(0, 200, std::string(100, 'A') + std::string(100, 'B'));
    std::string file = Write(c.kind, raw, g, {});
    c.change(file);
    SectorImage image;
    std::string error;
    // The name agrees with the kind, so a file whose damage reaches its first bytes can still be
    // taken for that format.
    EXPECT_FALSE(Decode(file, &image, &error, {}, c.kind == Kind::kImd ? "x.imd" : "x.td0"));
    EXPECT_NE(error.find(c.said), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Containers, ContainerDamage,
    ::testing::Values(
        Damage{"imd_no_header_end", Kind::kImd, [](std::string& f) { f.erase(f.find('\x1A')); },
               "no ImageDisk header"},
        Damage{"imd_mode", Kind::kImd, [](std::string& f) { f[ImdTrack(f)] = 6; }, "mode 6"},
        Damage{"imd_cylinder", Kind::kImd, [](std::string& f) { f[ImdTrack(f) + 1] = char(150); },
               "track 150.0: past a floppy's 100 cylinders and 2 heads"},
        Damage{"imd_head", Kind::kImd, [](std::string& f) { f[ImdTrack(f) + 2] = 5; },
               "track 0.5: past a floppy's"},
        Damage{"imd_sector_count", Kind::kImd, [](std::string& f) { f[ImdTrack(f) + 3] = 65; },
               "track 0.0 gives 65 sectors, more than a floppy's 64"},
        Damage{"imd_size_code", Kind::kImd, [](std::string& f) { f[ImdTrack(f) + 4] = 7; },
               "track 0.0 gives sector size code 7"},
        Damage{"imd_sizes_table", Kind::kImd, [](std::string& f) { f[ImdTrack(f) + 4] = char(0xFF); },
               "track 0.0 has sectors of several sizes"},
        Damage{"imd_map_loop", Kind::kImd,
               [](std::string& f) { f[ImdTrack(f) + 6] = f[ImdTrack(f) + 5]; },
               "track 0.0: its sector map gives sector 1 twice"},
        Damage{"imd_record_type", Kind::kImd, [](std::string& f) { f[ImdTrack(f) + 14] = 9; },
               "track 0.0: a sector record of type 9"},
        Damage{"imd_track_twice", Kind::kImd,
               [](std::string& f) {
                   // The second track's record made the first's: cylinder
                   // 0, head 0.
                   const size_t second = f.find(std::string("\x05\x00\x01\x09", 4), ImdTrack(f) + 1);
                   f[second + 2] = 0;
               },
               "track 0.0 comes twice"},
        Damage{"imd_cut_short", Kind::kImd, [](std::string& f) { f.resize(f.size() - 100); },
               "is cut short"},
        Damage{"td_header_crc", Kind::kTd, [](std::string& f) { f[4] ^= 1; },
               "the header fails its checksum (CRC "},
        Damage{"td_later_volume", Kind::kTd,
               [](std::string& f) {
                   // Byte 2 is the volume's number in its set, 0 for the first. With the checksum
                   // set again, this number is the one thing wrong with the header.
                   f[2] = 1;
                   SetCrc16(f, 10, 0, 10);
               },
               "a later volume of a Teledisk set (1)"},
        Damage{"td_track_crc", Kind::kTd, [](std::string& f) { f[kTdTrack + 3] ^= 1; },
               "track 0.0's header fails its checksum"},
        Damage{"td_sector_count", Kind::kTd, [](std::string& f) { f[kTdTrack] = char(200); },
               "track 0.0 gives 200 sectors, more than a floppy's 64"},
        Damage{"td_size_code", Kind::kTd, [](std::string& f) { f[kTdSector + 3] = 7; },
               "track 0.0: sector 1 gives size code 7"},
        Damage{"td_block_past_the_end", Kind::kTd,
               [](std::string& f) { f[kTdData] = f[kTdData + 1] = char(0xFF); },
               "track 0.0: the data of sector 1 is cut short"},
        Damage{"td_encoding", Kind::kTd, [](std::string& f) { f[kTdData + 2] = 3; },
               "the data of sector 1 (encoding 3) is not 512 bytes"},
        Damage{"td_run_past_the_sector", Kind::kTd,
               [](std::string& f) {
                   // Guards the offset below: should the writer choose another encoding, the byte
                   // at kTdData + 4 would not be the count of a run.
                   ASSERT_EQ(f[kTdData + 2], 2);  // runs: "AA" 50 times first
                   // The first run goes from 50 pairs to 255, which is 510 bytes, and the 412
                   // bytes that follow it no longer fit in the 512 of the sector.
                   f[kTdData + 4] = char(255);
               },
               "the data of sector 1 (encoding 2) is not 512 bytes"},
        Damage{"td_no_last_track", Kind::kTd, [](std::string& f) { f.pop_back(); },
               "the image ends before its last track"},
        Damage{"td_cut_short", Kind::kTd, [](std::string& f) { f.resize(f.size() - 300); },
               "cut short"},
        Damage{"td_comment_cut_short", Kind::kTd,
               [](std::string& f) {
                   // The top bit of byte 7 says that a comment follows the file header. The file
                   // is then cut to 18 bytes, which leaves 6 after the header where a comment's
                   // own header needs 10.
                   f[7] = char(0x80);
                   SetCrc16(f, 10, 0, 10);
                   f.resize(18);
               },
               "the comment is cut short"},
        Damage{"td_comment_crc", Kind::kTd,
               [](std::string& f) {
                   f[7] = char(0x80);
                   SetCrc16(f, 10, 0, 10);
                   // A comment header with a checksum of 0 and a length of 0. The zero does not
                   // match the bytes after it, 0x7F among them, so the comment is refused although
                   // nothing is cut short.
                   f.insert(12, std::string("\0\0\0\0\x7F\0\1\0\0\0", 10));
               },
               "the comment fails its checksum"},
        Damage{"td_advanced_expands_past_a_floppy", Kind::kTdAdvanced,
               [](std::string& f) {
                   // The first 12 bytes stay as written, since they stand outside the compressed
                   // data. What follows becomes one long run, which packs small but expands to 100
                   // bytes over the limit.
                   f = f.substr(0, 12) +
                       CompressAdvanced(std::string(kLargestContainer + 100, 'x'));
               },
               "its compressed data expands to more than a floppy holds"}),
    [](const auto& info) { return std::string(info.param.name); });

// Files are containers by their first bytes, else by their names.
TEST(ContainerOf, ByContentThenName) {
    // Bytes that are recognised win over the name, so a boot sector named .IMD is raw. Bytes that
    // say nothing leave it to the name, in upper or lower case. A TD header whose third byte is 1
    // is not taken for Teledisk by its bytes.
    const struct {
        std::string first, name;
        ImageContainer is;
    } cases[] = {
        {"IMD 1.18: ...", "disk", ImageContainer::kImageDisk},
        {std::string("TD\0\x2A\x15\0\0\0\0\x02\0\0", 12), "disk.img", ImageContainer::kTeledisk},
        {std::string("td\0\x2A\x15\0\0\0\0\x02\0\0", 12), "", ImageContainer::kTeledisk},
        {std::string("TD\1\x2A\x15\0\0\0\0\x02\0\0", 12), "a.bin", ImageContainer::kRaw},
        {"\xEB\x3C\x90MSDOS5.0", "disk.IMD", ImageContainer::kRaw},  // a raw image misnamed
        {std::string(4, '\0'), "disk.imd", ImageContainer::kImageDisk},
        {"anything", "DISK.TD0", ImageContainer::kTeledisk},
        {"\xEB\x3C\x90MSDOS5.0", "disk.img", ImageContainer::kRaw},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            ContainerOf(reinterpret_cast<const uint8_t*>(c.first.data()), c.first.size(), c.name),
            c.is)
            << c.name;
}

// Through the host: a package's volume file read in place from a container,
// up to a sector that cannot be read; a header whose checksum fails is
// refused, naming the image, and read under salvage, said.
class ContainerVolume : public ::testing::Test {
protected:
    std::string Put(const std::string& name, const std::string& bytes) {
        const std::string path = (std::filesystem::path(scratch.path()) / name).string();
        // A second Put with the same name replaces the file. The temporary stream is closed before
        // the path is returned, so the file can be opened at once.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    ScratchDirectory scratch{"containers"};
    PosixHost system{nullptr};
    const Bytes volume = NoiseBytes(300000);
    // Members are built in the order of their declaration, so volume has to stay above this one.
    // The name is given as a directory holds it, 8 and 3 characters padded with spaces, while the
    // tests open it as DEMO.PKG.
    const std::string raw = FloppyImage("DEMO    PKG", std::string(volume.begin(), volume.end()));
};

TEST_F(ContainerVolume, IsReadInPlaceUpToASectorThatCannotBeRead) {
    // The file's data begins at sector 33 of the 1.44M disk.
    ContainerOptions o;
    // The first 100 sectors of the file stay good, which is 100 * 512 = 51200 bytes.
    o.marks[33 + 100] = SectorMark::kDataError;
    // disk1 has no ending, so only its bytes can show that it is an ImageDisk file.
    for (const std::string& path : {Put("disk1", ImageDiskFile(raw, k1440K, o)),
                                    Put("disk2.td0", TelediskFile(raw, k1440K, o))}) {
        SCOPED_TRACE(path);
        std::string image, name;
        ASSERT_TRUE(SplitImageOperand(&system, path, &image, &name));
        ImageVolume v;
        std::string error;
        ASSERT_TRUE(v.Open(&system, image, name, "DEMO.PKG", &error)) << error;
        Bytes read(volume.size());
        // 51200 is not a multiple of 4096: twelve full reads leave 2048 bytes. What is readable
        // has to be handed over as a short read before a later call gives -1, which stays in got
        // and tells the failure from an end of file, 0.
        int32_t got = 0;
        uint32_t total = 0;
        while ((got = v.Read(read.data() + total, 4096)) > 0) total += uint32_t(got);
        EXPECT_EQ(got, -1);
        EXPECT_EQ(total, 100u * 512);
        EXPECT_TRUE(std::equal(read.begin(), read.begin() + total, volume.begin()));
        v.Close();
    }
}

// A volume is opened several times in a run; a container rewritten between
// two openings, to the same size and the same bytes up to its last
// sector's, is read as it is now.
TEST_F(ContainerVolume, IsReadAsItIsNowWhenRewrittenBetweenOpenings) {
    const Bytes changed = [&] {
        Bytes b = volume;
        // One changed byte at the very end: neither the size nor a look at the start of the file
        // gives the change away.
        b.back() ^= 0xFF;
        return b;
    }();
    // All rounds write to one path. They cover a change, a rewrite with the same bytes, and a
    // change back to the first content.
    for (const Bytes* now : {&volume, &changed, &changed, &volume}) {
        const std::string path =
            Put("disk.imd",
                ImageDiskFile(FloppyImage("DEMO    PKG", std::string(now->begin(), now->end())),
                              k1440K));
        ImageVolume v;
        std::string error;
        ASSERT_TRUE(v.Open(&system, path, "", "DEMO.PKG", &error)) << error;
        // One byte more than the volume, so a read that gives exactly 300000 shows that the end of
        // the file was found.
        Bytes read(volume.size() + 1);
        EXPECT_EQ(v.Read(read.data(), uint32_t(read.size())), int32_t(volume.size()));
        EXPECT_TRUE(std::equal(now->begin(), now->end(), read.begin()));
        v.Close();
    }
}

TEST_F(ContainerVolume, AFailedChecksumIsRefusedUnlessSalvaging) {
    ContainerOptions o;
    o.badHeaderCrc = true;
    o.advanced = true;
    const std::string path = Put("bad.td0", TelediskFile(raw, k1440K, o));
    ImageVolume v;
    std::string error;
    // Without texts there is no salvaging, so the checksum decides. The same v is opened again
    // below, so a refused Open must leave it usable.
    EXPECT_FALSE(v.Open(&system, path, "", "DEMO.PKG", &error));
    // rfind with position 0 asks whether the message begins with this text. The checksum values
    // that come next are not compared.
    EXPECT_EQ(
        error.rfind(path + ": a damaged Teledisk image: the header fails its checksum (CRC ", 0),
        0u)
        << error;
    EXPECT_NE(error.find(" written)"), std::string::npos) << error;
    ImageTexts texts;
    std::vector<std::string> notes;
    texts.decoding.salvage = true;
    // What was the error before now arrives here as a note, and Open succeeds. The lambda holds
    // notes by reference, so notes has to outlive the opening.
    texts.decoding.note = [&](const std::string& n) { notes.push_back(n); };
    ASSERT_TRUE(v.Open(&system, path, "", "DEMO.PKG", &error, texts)) << error;
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].rfind(path + ": the header fails its checksum (CRC ", 0), 0u) << notes[0];
    EXPECT_NE(notes[0].find("read all the same, salvaging"), std::string::npos) << notes[0];
    Bytes read(volume.size() + 1);
    // Only the checksum in the header was wrong, so salvaging must give the volume in full.
    EXPECT_EQ(v.Read(read.data(), uint32_t(read.size())), int32_t(volume.size()));
    EXPECT_TRUE(std::equal(volume.begin(), volume.end(), read.begin()));
    v.Close();
}

}  // namespace
}  // namespace tavtest
