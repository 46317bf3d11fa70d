// Salvage: a package damaged in the ways old disks are (a chunk's bytes
// overwritten, its records overwritten, a volume missing from the middle, the
// last volume cut short, a volume that cannot be read) read as a salvaging
// program does, file after file; every file's fate is checked, and what is
// recovered of a file is always the start of its data, never other bytes.
#include "package/records.h"
#include "package/hosts/system_host.h"
#include "tests/package/fixture.h"
#include "tests/support/test_writer.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tavtest {
namespace {

enum class Fate { kWhole, kPartial, kLost };
constexpr Fate W = Fate::kWhole, P = Fate::kPartial, L = Fate::kLost;

const char* FateName(Fate f) { return f == W ? "whole" : f == P ? "partial" : "lost"; }

// Five files over three volumes of 30000 bytes: text that implodes, noise
// that is stored; file 1 runs from the first volume into the second, file 3
// from the second into the third.
std::vector<Bytes> Files() {
    return {TextBytes(40000), NoiseBytes(30000, 2), TextBytes(100, 3), NoiseBytes(30000, 4),
            TextBytes(5000, 5)};
}

std::vector<Bytes> Volumes(const std::vector<Bytes>& files) {
    WriterOptions o;
    o.volumeSize = 30000;
    TestWriter w(o);
    w.AddEntry(1, true, MakeFileList({{"A", 0, 0, 40000}}));
    for (uint32_t i = 0; i < files.size(); ++i) w.AddEntry(PkgFileEntryId(i), true, files[i]);
    return w.Volumes();
}

// Where the n-th record of the type for the entry stands: volume and offset.
std::pair<size_t, size_t> FindRecord(const std::vector<Bytes>& volumes, uint16_t type,
                                     uint32_t entryId, int n = 0) {
    std::pair<size_t, size_t> at;
    if (!tavtest::FindRecord(volumes, type, entryId, n, &at.first, &at.second))
        ADD_FAILURE() << "no record of type " << type << " for entry " << entryId;
    return at;
}

Bytes Concat(const std::vector<Bytes>& parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

void Overwrite(Bytes* volume, size_t at, size_t n, uint8_t with) {
    std::fill(volume->begin() + at, volume->begin() + std::min(volume->size(), at + n), with);
}

struct Wanted {
    uint32_t from, count;
};
bool IsWanted(void* app, uint32_t entryId) {
    const auto* w = static_cast<const Wanted*>(app);
    return (entryId & 0xFFFF) == 2 && entryId >> 16 >= w->from && entryId >> 16 < w->count;
}

int Collect(void* app, const char* data, unsigned length) {
    static_cast<Bytes*>(app)->insert(static_cast<Bytes*>(app)->end(), data, data + length);
    return int(length);
}

class SalvageTest : public PackageTest {
protected:
    // Reads the file list, then every file as a salvaging program does: a
    // file that is not whole is given up and the reading goes on with the
    // next file that can be found. What each got is in `got`.
    std::vector<Fate> Salvage(const std::vector<Bytes>& files) {
        std::vector<Fate> fates(files.size(), L);
        got.assign(files.size(), Bytes());
        PkgContext* c = PkgOpen(&host, nullptr, kFloppyPath, 1992, 0);
        if (c == nullptr) return fates;
        PkgSetSalvage(c, true);
        void* list = PkgReadEntry(c, 1);
        EXPECT_NE(nullptr, list);
        PkgFreeBlock(list);
        bool begun = false;
        for (uint32_t i = 0; i < files.size();) {
            if (!begun) begun = PkgBeginEntry(c, PkgFileEntryId(i), 1);
            const bool read = begun && PkgReadEntryData(c, Collect, &got[i]);
            const bool whole = read && got[i] == files[i];
            fates[i] = whole ? W : got[i].empty() ? L : P;
            EXPECT_TRUE(std::equal(got[i].begin(), got[i].end(), files[i].begin()))
                << "file " << i << " got bytes that are not its own";
            if (whole && PkgEndEntry(c)) {
                ++i;
                begun = false;
                continue;
            }
            Wanted wanted{begun ? i + 1 : i, uint32_t(files.size())};
            PkgEntryHeader found;
            if (wanted.from >= wanted.count || !PkgSalvageNext(c, IsWanted, &wanted, &found)) break;
            EXPECT_GE(found.entryId >> 16, wanted.from);
            i = found.entryId >> 16;
            begun = true;
        }
        PkgClose(c);
        return fates;
    }
    std::vector<Bytes> got;
};

struct SalvageCase {
    const char* name;
    // Damages the volumes; the disks are then put in, each on request, the
    // missing ones left out.
    std::function<void(std::vector<Bytes>*)> damage;
    std::vector<size_t> missing;  // volumes (0 for the first) that are not there
    std::vector<Fate> fates;
    std::vector<size_t> partialBytes;  // of the partial files, in order
};

const SalvageCase kCases[] = {
    {"Sound", [](std::vector<Bytes>*) {}, {}, {W, W, W, W, W}, {}},
    // The implode stream of file 0's second chunk: the first chunk is kept.
    {"ChunkBytesOverwritten",
     [](std::vector<Bytes>* v) {
         const auto [vol, at] = FindRecord(*v, 3, PkgFileEntryId(0), 1);
         Overwrite(&(*v)[vol], at + 24 + 28 + 28, 50, 0xFF);
     },
     {},
     {P, W, W, W, W},
     {16384}},
    // File 2's records from its entry header on: the stream is lost and
    // found again at file 3.
    {"RecordsOverwritten",
     [](std::vector<Bytes>* v) {
         const auto [vol, at] = FindRecord(*v, 2, PkgFileEntryId(2));
         Overwrite(&(*v)[vol], at, 200, 0xAA);
     },
     {},
     {W, W, L, W, W},
     {}},
    // A chunk header within file 1 overwritten: its first chunk is kept, and
    // the search passes over the stored noise of its second chunk.
    {"ChunkHeaderOverwritten",
     [](std::vector<Bytes>* v) {
         const auto [vol, at] = FindRecord(*v, 3, PkgFileEntryId(1), 1);
         Overwrite(&(*v)[vol], at, 24, 0);
     },
     {},
     {W, P, W, W, W},
     {16384}},
    // The second of three volumes: file 1 keeps the chunk on the first, and
    // the reading goes on at the first entry that starts on the third.
    {"MiddleVolumeMissing", [](std::vector<Bytes>*) {}, {1}, {W, P, L, L, W}, {16384}},
    // The last volume ends in file 3's first chunk: nothing follows.
    {"LastVolumeCutShort",
     [](std::vector<Bytes>* v) { v->back().resize(v->back().size() / 3); },
     {},
     {W, W, W, P, L},
     {16384}},
};

class SalvageCaseTest : public SalvageTest, public ::testing::WithParamInterface<SalvageCase> {};

TEST_P(SalvageCaseTest, EveryFileIsWholePartialOrLost) {
    const std::vector<Bytes> files = Files();
    std::vector<Bytes> volumes = Volumes(files);
    ASSERT_EQ(3u, volumes.size());
    GetParam().damage(&volumes);
    PutVolumes(kFloppyPath, volumes);
    // Asked for a missing disk, the user puts in the next one there is.
    host.fallback = [this](const Message& m) {
        if (m.kind != PKG_MSG_INSERT_DISK) return TestHost::DefaultAnswer(m);
        size_t disk = m.disk - 1;
        const auto& missing = GetParam().missing;
        while (std::find(missing.begin(), missing.end(), disk) != missing.end()) ++disk;
        if (disk >= disks.size()) return PKG_IDCANCEL;
        host.Insert('A', disks[disk]);
        return PKG_IDOK;
    };
    const std::vector<Fate> fates = Salvage(files);
    std::vector<size_t> partialBytes;
    for (size_t i = 0; i < fates.size(); ++i) {
        EXPECT_EQ(FateName(GetParam().fates[i]), std::string(FateName(fates[i]))) << "file " << i;
        if (fates[i] == P) partialBytes.push_back(got[i].size());
    }
    EXPECT_EQ(GetParam().partialBytes, partialBytes);
    // Damage is the caller's to tell.
    for (const Message& m : host.messages) EXPECT_NE(unsigned(PKG_IDS_CORRUPT), m.id) << m.text;
}

INSTANTIATE_TEST_SUITE_P(Damage, SalvageCaseTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A volume whose reading fails from some point on (a bad sector): after the
// Retry question, the rest of it is left and the search goes on with the
// next volume. The reads that fail are the first on the second volume after
// its header, in file 1's second chunk: the same fates as without the volume.
TEST_F(SalvageTest, AnUnreadableVolumeIsLeftForTheNext) {
    const std::vector<Bytes> files = Files();
    PutVolumes(kFloppyPath, Volumes(files));
    ChangeDisksOnRequest('A');
    host.Inject(Op::Read, -1, 2, 40);
    EXPECT_EQ((std::vector<Fate>{W, P, L, L, W}), Salvage(files));
    EXPECT_EQ(16384u, got[1].size());
    EXPECT_EQ((std::vector<unsigned>{1012, 1030, 1030, 1012}), host.MessageIds());
}

// An entry header inside a stored chunk's bytes is not taken unless the
// whole records of its entry follow it: here only some of them do.
TEST_F(SalvageTest, AHeaderInsideDataIsNotTakenAlone) {
    const uint32_t id = PkgFileEntryId(2);
    Bytes header = TestWriter::Record(2, 0, id, 0, 0, 28);
    header[19] = 0x40;  // chunk size 16384
    const Bytes chunk = TestWriter::Record(3, 0, id, 300, 0, 24);
    const std::vector<Bytes> fakes = {
        header,
        Concat({header, TestWriter::Record(3, 0, id + 65536, 300, 0, 24)}),  // another entry's
        Concat({header, chunk, TestWriter::Record(5, 0, 0, 301, 0, 28)}),    // another length
    };
    for (const Bytes& fake : fakes) {
        SCOPED_TRACE(fake.size());
        Bytes inside = NoiseBytes(3000, 9);
        std::copy(fake.begin(), fake.end(), inside.begin() + 1000);
        const std::vector<Bytes> files = {TextBytes(20000), inside, TextBytes(700, 2)};
        TestWriter w;
        w.AddEntry(1, true, MakeFileList({{"A", 0, 0, 1}}));
        for (uint32_t i = 0; i < files.size(); ++i) w.AddEntry(PkgFileEntryId(i), false, files[i]);
        std::vector<Bytes> volumes = w.Volumes();
        // File 1's entry header is broken: the search starts before its data.
        const auto [vol, at] = FindRecord(volumes, 2, PkgFileEntryId(1));
        Overwrite(&volumes[vol], at + 4, 2, 0);
        disks.clear();
        PutVolumes(kFloppyPath, volumes);
        EXPECT_EQ((std::vector<Fate>{W, L, W}), Salvage(files));
    }
}

// A volume file that holds little of what it spans: records where they are
// put, holes between them.
class SparseVolume {
public:
    explicit SparseVolume(const std::string& path)
        : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)) {}
    ~SparseVolume() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0 && ok_; }
    int64_t at() const { return at_; }
    void Put(const Bytes& bytes) {
        ok_ = ok_ && ::pwrite(fd_, bytes.data(), bytes.size(), at_) == ssize_t(bytes.size());
        at_ += int64_t(bytes.size());
    }
    // An entry that nobody wants, of the longest chunks there are, stored,
    // whose data is a hole (never read: it is passed over), up to a record
    // that breaks the stream, which stands a little before `before`; then
    // bytes of no record up to `before`.
    void PassedOverEntryUpTo(uint32_t entryId, int64_t before) {
        Bytes header = TestWriter::Record(2, 0, entryId, 0, 0, 28);
        header[18] = 0xFF;  // chunk size 65535
        header[19] = 0xFF;
        Put(header);
        const uint32_t n = PKG_MAX_CHUNK;
        while (at_ + 24 + 3 * 28 + n < before - 4096) {
            Put(TestWriter::Record(3, 0, entryId, n, 0, 24));
            Put(TestWriter::Record(5, 0, 0, n, 0, 28));
            Put(TestWriter::Record(6, 0, 0, n, 0, 28));
            at_ += n;
            Put(TestWriter::Record(7, 0, 0, 0, 0, 28));
        }
        Put(Bytes(size_t(before - at_), 0xAA));
    }

private:
    int fd_;
    bool ok_ = true;
    int64_t at_ = 0;
};

// A volume on a hard disk may pass 2 and 4 GiB, and the search goes on past
// both: in a volume file of more than 4 GiB, an entry that is passed over
// ends in a broken record just before 2 GiB, and another just before 4 GiB;
// the file after each is found and read whole, and nothing is asked.
TEST(SalvageFarTest, EntriesPastTwoAndFourGiBAreFound) {
    const ScratchDirectory scratch("far");
    const std::string path = scratch.path() + "/far.pkg";
    const int64_t kGiB = int64_t(1) << 30;
    const Bytes far2 = TextBytes(3000, 7), far4 = TextBytes(5000, 8);
    // The package's own writer lays out the volume header, and each entry
    // found, as for any other test.
    const auto entry = [](uint32_t id, const Bytes& data) {
        TestWriter w;
        w.AddEntry(id, false, data);
        const Bytes v = w.Volumes()[0];
        return Bytes(v.begin() + 26, v.end());
    };
    {
        SparseVolume volume(path);
        volume.Put(TestWriter().Volumes()[0]);
        volume.PassedOverEntryUpTo(PkgFileEntryId(0), 2 * kGiB + 100);
        volume.Put(entry(PkgFileEntryId(1), far2));
        volume.PassedOverEntryUpTo(PkgFileEntryId(2), 4 * kGiB + 100);
        volume.Put(entry(PkgFileEntryId(3), far4));
        ASSERT_TRUE(volume.ok()) << path;
    }
    struct stat st;
    ASSERT_EQ(0, ::stat(path.c_str(), &st));
    EXPECT_GT(st.st_size, 4 * kGiB);
    EXPECT_LT(int64_t(st.st_blocks) * 512, st.st_size / 8) << "the volume is not sparse";

    // Asked for another disk, the user gives up.
    struct {
        std::vector<unsigned> asked;
    } prompter;
    SystemHost host([&prompter](const PkgMessageInfo& m, const char*, const char*, unsigned) {
        prompter.asked.push_back(m.id);
        return m.id == PKG_IDS_ABORT ? PKG_IDYES : PKG_IDCANCEL;
    });
    PkgContext* c = PkgOpen(&host, nullptr, path.c_str(), 1992, 0);
    ASSERT_NE(nullptr, c);
    PkgSetSalvage(c, true);
    Wanted odd{1, 4};
    const auto isOdd = [](void* app, uint32_t id) {
        return IsWanted(app, id) && (id >> 16) % 2 == 1;
    };
    for (const auto& [id, data] :
         {std::make_pair(PkgFileEntryId(1), far2), std::make_pair(PkgFileEntryId(3), far4)}) {
        SCOPED_TRACE(id >> 16);
        PkgEntryHeader found;
        ASSERT_TRUE(PkgSalvageNext(c, isOdd, &odd, &found));
        EXPECT_EQ(id, found.entryId);
        Bytes got;
        EXPECT_TRUE(PkgReadEntryData(c, Collect, &got));
        EXPECT_TRUE(got == data);
        EXPECT_TRUE(PkgEndEntry(c));
    }
    EXPECT_EQ(std::vector<unsigned>{}, prompter.asked);
    PkgClose(c);
}

TEST(RecordTest, WholeRecordsAreThoseTheFormatLaysOut) {
    struct Case {
        const char* what;
        Bytes bytes;
        uint16_t type;
        bool whole;
    };
    auto with = [](Bytes b, size_t at, uint8_t value) {
        b[at] = value;
        return b;
    };
    const Bytes header = with(TestWriter::Record(2, 0, 65538, 0, 0, 28), 18, 0x40);
    const Bytes chunk = TestWriter::Record(3, 0, 65538, 16384, 1, 24);
    const Bytes piece = TestWriter::Record(6, 0, 0, 65535, 0, 28);
    const Case cases[] = {
        {"entry header", header, 2, true},
        {"entry header, another type asked", header, 3, false},
        {"entry header, size 24", with(header, 0, 24), 2, false},
        {"entry header, chunk size 0", with(header, 18, 0), 2, false},
        {"entry header, byte 12 set", with(header, 12, 1), 2, false},
        {"entry header, byte 27 set", with(header, 27, 1), 2, false},
        {"chunk header", chunk, 3, true},
        {"chunk header, flag bit 1", with(chunk, 20, 2), 3, false},
        {"chunk header, 65536 stored", with(with(chunk, 17, 0), 18, 1), 3, false},
        {"chunk header, byte 23 set", with(chunk, 23, 1), 3, false},
        {"entry end", TestWriter::Record(4, 0, 65538, 0, 0, 24), 4, true},
        {"entry end with a length", TestWriter::Record(4, 0, 65538, 5, 0, 24), 4, false},
        {"data piece", piece, 6, true},
        {"data piece, 65536 bytes", with(with(piece, 16, 0), 18, 1), 6, false},
        {"data piece, byte 6 set", with(piece, 6, 1), 6, false},
        {"data end", TestWriter::Record(7, 0, 0, 0, 0, 28), 7, true},
        {"data end with a length", TestWriter::Record(7, 0, 0, 1, 0, 28), 7, false},
        {"type 8", TestWriter::Record(8, 0, 0, 0, 0, 28), 8, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.whole, PkgIsWholeRecord(c.bytes.data(), c.type)) << c.what;
}

}  // namespace
}  // namespace tavtest
