// Creating packages: the volumes and their headers, the chunk rules, disks
// that fill at each kind of place, the questions before a file is overwritten
// or a disk is too full, and round trips over several small disks. The bytes
// written are taken apart here by hand and imploded chunks expanded with
// StormLib, so creation is checked against more than the library's reader.
#include "tests/package/fixture.h"
#include "tests/support/test_writer.h"

#include <cstring>

namespace tavtest {
namespace {

// Little-endian, with no check of the end: at + 1 must lie within b. The bytes 0x34 0x12 give
// 0x1234.
uint32_t Get16(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8; }
// Both halves are unsigned 32-bit values, so shifting the upper one by 16 cannot run into a sign
// bit.
uint32_t Get32(const Bytes& b, size_t at) { return Get16(b, at) | Get16(b, at + 2) << 16; }

// One volume taken apart: its header fields and its records in order, each
// piece with its bytes; a fragment at the end is kept as it is.
struct ParsedRecord {
    // Parse tells apart 2, an entry header, 3, a chunk header, and 6, a piece; the tests also meet
    // 4, which ends an entry. Other types keep whatever the same offsets hold.
    uint16_t type;
    uint32_t entryId, length;  // stored / piece length, or compressed flag for an entry header
    // The chunk size for an entry header, the chunk's own flags for a chunk header, and 0 for the
    // other types.
    uint16_t flags;
    Bytes bytes;  // a piece's bytes
};
struct ParsedVolume {
    uint16_t mark, number, blockSize;
    uint32_t signature1, signature2, timeStamp;
    Bytes block;
    std::vector<ParsedRecord> records;
    // Bytes at the end that make no whole record, or a piece's bytes when they are cut short; 0
    // when the last record ends with the volume.
    size_t fragment = 0;
};

// Takes the fixed 26 bytes, then the block, whose length comes from offset 12, then records until
// the bytes run out. The volume must hold at least the header and its block, since these are read
// without a check. Offsets 18 to 25 are passed over here; the header test looks at them itself.
ParsedVolume Parse(const Bytes& v) {
    ParsedVolume p;
    p.mark = uint16_t(Get16(v, 0));
    p.signature1 = Get32(v, 2);
    p.signature2 = Get32(v, 6);
    p.number = uint16_t(Get16(v, 10));
    p.blockSize = uint16_t(Get16(v, 12));
    p.timeStamp = Get32(v, 14);
    size_t at = 26;
    p.block.assign(v.begin() + at, v.begin() + at + p.blockSize);
    at += p.blockSize;
    while (at < v.size()) {
        // A record starts with a 32-bit size and a 16-bit type, so fewer than 6 bytes cannot be
        // one. A longer rest is still a fragment when its size field asks for more than is left.
        if (v.size() - at < 6) break;
        const uint32_t size = Get32(v, at);
        if (v.size() - at < size) break;
        ParsedRecord r{uint16_t(Get16(v, at + 4)), Get32(v, at + 8), Get32(v, at + 16), 0, {}};
        if (r.type == 3) r.flags = uint16_t(Get16(v, at + 20));
        // An entry header has two 16-bit values where other records have one 32-bit length. With
        // flag 1 and chunk size 16384 the 32-bit read gave 0x40000001, so length is read again.
        if (r.type == 2) r.length = Get16(v, at + 16), r.flags = uint16_t(Get16(v, at + 18));
        at += size;
        // The size of a piece record does not count the piece's bytes, which follow it. When they
        // are cut short the record is dropped, and the fragment counts just the bytes after it.
        if (r.type == 6) {
            if (v.size() - at < r.length) break;
            r.bytes.assign(v.begin() + at, v.begin() + at + r.length);
            at += r.length;
        }
        p.records.push_back(r);
    }
    p.fragment = v.size() - at;
    return p;
}

// The chunks of all volumes joined: stored bytes and flags, chunk by chunk.
struct StoredChunk {
    // What the chunk header promises; comparing it with the size of bytes shows whether the pieces
    // add up.
    uint32_t storedLength;
    uint16_t flags;
    Bytes bytes;
};
// A chunk header opens a new chunk and each piece is added to the latest one, across volumes too,
// so a chunk cut by a full disk comes out whole. The volumes must be in order, and a chunk header
// must come before the first piece, as back() needs one.
std::vector<StoredChunk> Chunks(const std::vector<Bytes>& volumes) {
    std::vector<StoredChunk> chunks;
    for (const Bytes& v : volumes)
        for (const ParsedRecord& r : Parse(v).records) {
            if (r.type == 3) chunks.push_back({r.length, r.flags, {}});
            if (r.type == 6)
                chunks.back().bytes.insert(chunks.back().bytes.end(), r.bytes.begin(),
                                           r.bytes.end());
        }
    return chunks;
}

class CreateTest : public PackageTest {
protected:
    // Creates a package on drive A: whose disks hold `capacity` bytes each.
    PkgContext* CreateOnFloppies(uint32_t capacity, const Bytes& block = Bytes(28, 0x42)) {
        // The first disk is put in by hand; the later ones are made when the library asks for
        // them. When the package is done the drive holds the last disk, which is why ReadBack puts
        // the first one in again.
        disks.push_back(TestHost::NewDisk(capacity));
        host.Insert('A', disks[0]);
        ChangeDisksOnRequest('A', capacity);
        return PkgCreate(&host, nullptr, kFloppyPath, 1992, 0, block.data(),
                         uint16_t(block.size()));
    }
    // Reads the package on disks back, starting with the first disk.
    std::vector<Bytes> ReadBack(const std::vector<std::pair<uint32_t, size_t>>& entries) {
        host.Insert('A', disks[0]);
        PkgContext* c = PkgOpen(&host, nullptr, kFloppyPath, 1992, 0);
        std::vector<Bytes> out;
        if (c == nullptr) return out;
        for (const auto& e : entries) {
            Bytes data;
            // A failed entry ends the list early, so the caller's comparison with the expected
            // data fails. A package that does not open gives an empty list in the same way.
            if (!ReadWhole(c, e.first, &data)) break;
            out.push_back(data);
        }
        PkgClose(c);
        return out;
    }
};

TEST_F(CreateTest, EveryVolumeHasTheSameHeaderBlockAndTimeStampNumbered) {
    // Fixed, so the time stamp in the headers can be compared with a known value.
    host.now = 777777;
    const Bytes block = TextBytes(40);
    PkgContext* c = CreateOnFloppies(3000, block);
    ASSERT_NE(nullptr, c);
    // With a 40-byte block each volume has 3000 - 66 = 2934 bytes for its stream. Three hold 8802,
    // less than the 9000 bytes of noise, which does not shrink when imploded, so a fourth is
    // needed.
    ASSERT_TRUE(PkgAddEntry(c, 1, 1, NoiseBytes(9000).data(), 9000));
    PkgClose(c);
    const std::vector<Bytes> volumes = VolumesOn(kFloppyPath);
    ASSERT_GE(volumes.size(), 4u);
    for (size_t i = 0; i < volumes.size(); ++i) {
        SCOPED_TRACE(i);
        const ParsedVolume p = Parse(volumes[i]);
        EXPECT_EQ(1, p.mark);
        EXPECT_EQ(1992u, p.signature1);
        EXPECT_EQ(0u, p.signature2);
        EXPECT_EQ(i, p.number);
        EXPECT_EQ(777777u, p.timeStamp);
        EXPECT_EQ(block, p.block);
        // The eight header bytes that Parse passes over are zero in each volume.
        EXPECT_EQ(Bytes(8, 0), Bytes(volumes[i].begin() + 18, volumes[i].begin() + 26));
        EXPECT_LE(volumes[i].size(), 3000u);
    }
    // One question for each volume after the first, whose disk was in the drive from the start.
    EXPECT_EQ(std::vector<unsigned>(volumes.size() - 1, PKG_IDS_INSERT_DISK), host.MessageIds());
}

TEST_F(CreateTest, AddEntryCutsIntoChunksOfTheChunkSize) {
    const Bytes data = TextBytes(40000);
    // Room enough for the whole package, so no chunk is cut and volume 0 holds all the records.
    PkgContext* c = CreateOnFloppies(UINT32_MAX);
    ASSERT_TRUE(PkgAddEntry(c, 1, 1, data.data(), uint32_t(data.size())));
    PkgClose(c);
    const ParsedVolume p = Parse(VolumesOn(kFloppyPath).at(0));
    EXPECT_EQ(2, p.records.front().type);
    EXPECT_EQ(1u, p.records.front().length);    // the compressed flag
    EXPECT_EQ(16384, p.records.front().flags);  // the chunk size
    Bytes joined;
    std::vector<size_t> lengths;
    for (const StoredChunk& k : Chunks(VolumesOn(kFloppyPath))) {
        EXPECT_EQ(0, k.flags);
        EXPECT_EQ(k.storedLength, k.bytes.size());
        // StormExplode is told the expanded length, so it is worked out from what is still to
        // come: 40000 - 2 * 16384 leaves 7232 for the last chunk.
        const size_t length = std::min<size_t>(16384, data.size() - joined.size());
        const Bytes expanded = StormExplode(k.bytes, length);  // another implementation agrees
        joined.insert(joined.end(), expanded.begin(), expanded.end());
        lengths.push_back(expanded.size());
    }
    EXPECT_EQ((std::vector<size_t>{16384, 16384, 7232}), lengths);
    EXPECT_EQ(data, joined);
    // ReadWhole clears the data but only appends to the lengths, so the ones from above have to go
    // first. The reader then has to hand over one chunk per callback.
    lengths.clear();
    host.Insert('A', disks[0]);
    PkgContext* r = PkgOpen(&host, nullptr, kFloppyPath, 1992, 0);
    Bytes back;
    ASSERT_TRUE(ReadWhole(r, 1, &back, &lengths));
    EXPECT_EQ((std::vector<size_t>{16384, 16384, 7232}), lengths);
    PkgClose(r);
}

struct ChunkRuleCase {
    const char* name;
    uint16_t compressed;
    // Called when the test runs, so the table itself holds no data. It takes no arguments, which
    // is why the small functions below wrap NoiseBytes and TextBytes.
    Bytes (*data)();
    uint16_t flags;     // of the one chunk
    bool storedIsData;  // the stored bytes are the data itself
};

Bytes Noise100() { return NoiseBytes(100); }
Bytes Noise16384() { return NoiseBytes(16384); }
Bytes Text100() { return TextBytes(100); }

// The limit is the chunk size, not the chunk's own length: 100 bytes of noise may grow and stay
// imploded, while a full chunk that would pass 16384 is stored and flagged. An uncompressed entry
// needs no flag on its chunks, since its entry header already says so.
const ChunkRuleCase kChunkRules[] = {
    // Longer imploded than itself, but not longer than 16384: stays imploded.
    {"ShortChunkThatGrowsStaysImploded", 1, Noise100, 0, false},
    {"FullChunkThatGrowsIsStored", 1, Noise16384, PKG_CHUNK_STORED, true},
    {"UncompressedEntryStoresWithFlagsZero", 0, Text100, 0, true},
};

class ChunkRuleTest : public CreateTest, public ::testing::WithParamInterface<ChunkRuleCase> {};

TEST_P(ChunkRuleTest, StoresAsTheRuleSays) {
    const ChunkRuleCase& k = GetParam();
    const Bytes data = k.data();
    PkgContext* c = CreateOnFloppies(UINT32_MAX);
    ASSERT_TRUE(PkgAddEntry(c, 1, k.compressed, data.data(), uint32_t(data.size())));
    PkgClose(c);
    const std::vector<StoredChunk> chunks = Chunks(VolumesOn(kFloppyPath));
    ASSERT_EQ(1u, chunks.size());
    EXPECT_EQ(k.flags, chunks[0].flags);
    if (k.storedIsData) {
        EXPECT_EQ(data, chunks[0].bytes);
    } else {
        // Makes sure the noise really grew; otherwise the case would pass without meeting the rule
        // it is named for.
        EXPECT_GT(chunks[0].bytes.size(), data.size());
        EXPECT_EQ(data, StormExplode(chunks[0].bytes, data.size()));
    }
    EXPECT_EQ(std::vector<Bytes>{data}, ReadBack({{1, data.size()}}));
}

INSTANTIATE_TEST_SUITE_P(Chunks, ChunkRuleTest, ::testing::ValuesIn(kChunkRules),
                         [](const auto& info) { return std::string(info.param.name); });

// From a data callback 0 means that the data has ended, and -1 makes PkgWriteEntryData fail.
int EndAtOnce(void*, char*, unsigned) { return 0; }
int FailAtOnce(void*, char*, unsigned) { return -1; }

TEST_F(CreateTest, ReadCallbackEndingAtOnceGivesAnEmptyEntry) {
    PkgContext* c = CreateOnFloppies(UINT32_MAX);
    ASSERT_TRUE(PkgBeginEntry(c, 5, 1));
    ASSERT_TRUE(PkgWriteEntryData(c, EndAtOnce, nullptr));
    ASSERT_TRUE(PkgEndEntry(c));
    ASSERT_TRUE(PkgBeginEntry(c, 6, 1));
    EXPECT_FALSE(PkgWriteEntryData(c, FailAtOnce, nullptr));
    // A failure that the callback itself reports brings up no message.
    EXPECT_TRUE(host.messages.empty());
    PkgClose(c);
    const ParsedVolume p = Parse(VolumesOn(kFloppyPath).at(0));
    // Entry 5 gives a header and an end with no chunk between them, and the failed entry 6 leaves
    // just its header: three records.
    ASSERT_EQ(3u, p.records.size());
    EXPECT_EQ(2, p.records[0].type);
    EXPECT_EQ(4, p.records[1].type);
    EXPECT_EQ(5u, p.records[1].entryId);
}

// ---------------------------------------------------------------------------
// Full disks. Each volume holds the 26-byte header and a 500-byte block, so
// its stream starts at 526, and a disk of fewer than 512 bytes never comes up.

const Bytes kBlock500(500, 0x42);
constexpr uint32_t kStart = 526;

// Stored uncompressed, so every length is known. The first disk takes 5000 - 526 - 108 = 4366
// bytes of data, the second 5000 - 526 - 28 = 4446, and the third the last 1188.
TEST_F(CreateTest, DiskFullInsideAPieceCutsThePieceAndGoesOnOnTheNextDisk) {
    const Bytes data = NoiseBytes(10000);
    PkgContext* c = CreateOnFloppies(5000, kBlock500);
    ASSERT_NE(nullptr, c);
    ASSERT_TRUE(PkgAddEntry(c, 1, 0, data.data(), uint32_t(data.size())));
    PkgClose(c);
    const std::vector<Bytes> volumes = VolumesOn(kFloppyPath);
    ASSERT_EQ(3u, volumes.size());
    EXPECT_EQ(5000u, volumes[0].size());  // filled exactly
    const ParsedVolume first = Parse(volumes[0]), second = Parse(volumes[1]);
    EXPECT_EQ(6, first.records.back().type);
    EXPECT_EQ(5000u - kStart - 28 - 24 - 28 - 28, first.records.back().length);
    EXPECT_EQ(0u, first.fragment);
    // The rest does not follow bare: the next volume opens with a piece record of its own, and the
    // chunk header is not repeated before it.
    EXPECT_EQ(6, second.records.front().type);  // the rest, first in the stream
    EXPECT_EQ(std::vector<unsigned>(2, PKG_IDS_INSERT_DISK), host.MessageIds());
    EXPECT_EQ(std::vector<Bytes>{data}, ReadBack({{1, data.size()}}));
}

TEST_F(CreateTest, DiskFullExactlyBeforeARecordPutsItOnTheNextDisk) {
    const Bytes data = TextBytes(100);
    // 526 + 236 = 762 bytes, which leaves nothing free for the record that ends the entry.
    const uint32_t capacity = kStart + 28 + 24 + 28 + 28 + 100 + 28;  // up to the data end
    PkgContext* c = CreateOnFloppies(capacity, kBlock500);
    ASSERT_NE(nullptr, c);
    ASSERT_TRUE(PkgAddEntry(c, 1, 0, data.data(), uint32_t(data.size())));
    PkgClose(c);
    const std::vector<Bytes> volumes = VolumesOn(kFloppyPath);
    ASSERT_EQ(2u, volumes.size());
    EXPECT_EQ(capacity, volumes[0].size());
    const ParsedVolume second = Parse(volumes[1]);
    // Only the end of the entry moves over. No part of it fits on the first disk, so the library
    // asks for the next disk without a Retry question first.
    ASSERT_EQ(1u, second.records.size());
    EXPECT_EQ(4, second.records[0].type);
    EXPECT_EQ(std::vector<unsigned>{PKG_IDS_INSERT_DISK}, host.MessageIds());
    EXPECT_EQ(std::vector<Bytes>{data}, ReadBack({{1, 100}}));
}

TEST_F(CreateTest, RecordThatFitsInPartLeavesAFragmentAfterTheRetryQuestion) {
    const Bytes data = TextBytes(100);
    // Ten bytes more than in the test above, so the start of the end record fits and the rest does
    // not.
    const uint32_t capacity = kStart + 28 + 24 + 28 + 28 + 100 + 28 + 10;
    host.Then(PKG_IDS_WRITE_RETRY, PKG_IDOK);
    PkgContext* c = CreateOnFloppies(capacity, kBlock500);
    ASSERT_NE(nullptr, c);
    ASSERT_TRUE(PkgAddEntry(c, 1, 0, data.data(), uint32_t(data.size())));
    PkgClose(c);
    const std::vector<Bytes> volumes = VolumesOn(kFloppyPath);
    ASSERT_EQ(2u, volumes.size());
    // The ten bytes stay on the first disk and the whole record is written again on the second, so
    // the reader has to pass over them for ReadBack to succeed.
    EXPECT_EQ(10u, Parse(volumes[0]).fragment);
    EXPECT_EQ((std::vector<unsigned>{PKG_IDS_WRITE_RETRY, PKG_IDS_INSERT_DISK}), host.MessageIds());
    EXPECT_EQ(std::vector<Bytes>{data}, ReadBack({{1, 100}}));
}

TEST_F(CreateTest, DiskWithUnder512BytesFreeIsRefusedAndKeepsNoFile) {
    struct Case {
        int answer;
        bool created;
    } cases[] = {{PKG_IDOK, true}, {PKG_IDCANCEL, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.answer);
        host.messages.clear();
        // 537 bytes less the 26 of the other file leave 511, one below the 512 that a disk must
        // have free.
        DiskPtr small = TestHost::NewDisk(511 + 26);
        small->files["\\OTHER.TXT"].data = Bytes(26);  // 511 bytes left
        DiskPtr big = TestHost::NewDisk();
        host.Insert('A', small);
        // The disks are changed while the question is open, so after OK the library finds the big
        // one. After Cancel no package may appear on it.
        host.Then(PKG_IDS_DISK_TOO_FULL, k.answer, [&] { host.Insert('A', big); });
        PkgContext* c = PkgCreate(&host, nullptr, kFloppyPath, 1992, 0, nullptr, 0);
        EXPECT_EQ(k.created, c != nullptr);
        ASSERT_EQ(1u, host.messages.size());
        // Compared letter for letter, so a new wording in the library has to be made here as well.
        EXPECT_EQ(
            "The disk in drive A does not have enouph space to create the package file.  "
            "Please insert another disk.",
            host.messages[0].text);
        EXPECT_EQ(PKG_MB_OKCANCEL | PKG_MB_ICONASTERISK, host.messages[0].style);
        EXPECT_EQ(0u, small->files.count("\\DEMO.PKG"));
        EXPECT_EQ(k.created, big->files.count("\\DEMO.PKG") == 1);
        PkgClose(c);
    }
}

TEST_F(CreateTest, ExistingFileIsOverwrittenOnlyAfterYes) {
    struct Case {
        int answer;
        bool created;
    } cases[] = {{PKG_IDNO, false}, {PKG_IDYES, true}};
    // Each round sets the file up afresh, since the host and its disk are shared between the
    // rounds.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.answer);
        host.messages.clear();
        SimDisk::File& existing = host.DiskIn('A')->files["\\DEMO.PKG"];
        existing.data = Bytes(1000, 9);
        // Yes has to get past the read-only mark as well, and No has to leave all 1000 bytes.
        existing.readOnly = true;
        host.Then(PKG_IDS_OVERWRITE_PACKAGE, k.answer);
        PkgContext* c = PkgCreate(&host, nullptr, kFloppyPath, 1992, 0, nullptr, 0);
        EXPECT_EQ(k.created, c != nullptr);
        ASSERT_EQ(1u, host.messages.size());
        EXPECT_EQ(
            "File A:\\DEMO.PKG already exists and its contents will be overwritten.  Continue?",
            host.messages[0].text);
        EXPECT_EQ(PKG_MB_YESNO | PKG_MB_ICONQUESTION | PKG_MB_DEFBUTTON2, host.messages[0].style);
        // 26 bytes are a header with an empty block, on the disk even before the package is
        // closed.
        EXPECT_EQ(k.created ? 26u : 1000u, host.DiskIn('A')->files["\\DEMO.PKG"].data.size());
        PkgClose(c);
    }
}

TEST_F(CreateTest, FixedDiskThatFillsReportsOnce) {
    host.Insert('C', TestHost::NewDisk(2000));
    PkgContext* c = PkgCreate(&host, nullptr, kFixedPath, 1992, 0, nullptr, 0);
    ASSERT_NE(nullptr, c);
    const Bytes data = NoiseBytes(5000);
    // On the fixed drive there is neither a Retry question nor a request for another disk: the
    // call fails after a single message.
    EXPECT_FALSE(PkgAddEntry(c, 1, 0, data.data(), uint32_t(data.size())));
    EXPECT_EQ(std::vector<unsigned>{PKG_IDS_WRITE}, host.MessageIds());
    EXPECT_EQ("Package", host.messages[0].caption);
    PkgClose(c);
}

// With chunks imploded on other threads the writes come later than the
// calls that give them: the one that fails is said once, and fails the
// calls after it and the close.
TEST_F(CreateTest, OnThreadsAFailedWriteIsSaidOnceAndFailsTheClose) {
    host.Insert('C', TestHost::NewDisk(2000));
    PkgContext* c = PkgCreate(&host, nullptr, kFixedPath, 1992, 0, nullptr, 0);
    ASSERT_NE(nullptr, c);
    // The return value is checked against the number asked for, so the test cannot run on fewer
    // threads unnoticed.
    ASSERT_EQ(4u, PkgSetWriteThreads(c, 4));
    const Bytes data = TextBytes(50000);
    // Either call may still succeed while its chunks wait to be written, so the failure is certain
    // to show only once PkgFlush has been called.
    const bool added = PkgAddEntry(c, 1, 1, data.data(), uint32_t(data.size())) &&
                       PkgAddEntry(c, 2, 1, data.data(), uint32_t(data.size()));
    EXPECT_FALSE(added && PkgFlush(c));
    EXPECT_FALSE(PkgAddEntry(c, 3, 1, data.data(), uint32_t(data.size())));
    EXPECT_FALSE(PkgClose(c));
    EXPECT_EQ(std::vector<unsigned>{PKG_IDS_WRITE}, host.MessageIds());
}

TEST_F(CreateTest, FailedPieceWriteOnAFloppyAsksAndRepeats) {
    PkgContext* c = CreateOnFloppies(UINT32_MAX);
    ASSERT_NE(nullptr, c);
    ASSERT_TRUE(PkgBeginEntry(c, 1, 0));
    // The chunk header, data start and piece record go through; the bytes fail.
    host.Inject(Op::Write, -1, 1, 3);
    // The injected failure is used up by the first try, so OK repeats the write with success. The
    // disk is not full, hence no request for another one.
    host.Then(PKG_IDS_WRITE_RETRY, PKG_IDOK);
    const Bytes data = TextBytes(500);
    ASSERT_TRUE(PkgAddEntry(c, 2, 0, data.data(), uint32_t(data.size())));
    PkgClose(c);
    EXPECT_EQ(std::vector<unsigned>{PKG_IDS_WRITE_RETRY}, host.MessageIds());
    EXPECT_EQ(PKG_MB_ICONQUESTION | PKG_MB_OKCANCEL, host.messages[0].style);
}

TEST_F(CreateTest, VolumeWhoseHeaderCannotBeWrittenIsDeleted) {
    host.Inject(Op::Write, 10);
    EXPECT_EQ(nullptr, PkgCreate(&host, nullptr, kFixedPath, 1992, 0, nullptr, 0));
    EXPECT_EQ(std::vector<unsigned>{PKG_IDS_WRITE}, host.MessageIds());
    // The file was begun before its header failed, so creation has to take it away again and not
    // just return null.
    EXPECT_FALSE(host.Exists(kFixedPath));
}

// ---------------------------------------------------------------------------
// Round trips: the library writes, the library reads, over several disks.

struct RoundTripCase {
    const char* name;
    uint32_t capacity;
    uint16_t compressed;
    // Left out in the first table, whose cases then run with one.
    unsigned threads = 1;  // that implode (PkgSetWriteThreads)
};

// At 1500 bytes with the default 28-byte block a volume has 1446 for its stream, so a full chunk
// of noise spans at least twelve disks. 20000 has room for a whole chunk, and the last case needs
// no change of disks.
const RoundTripCase kRoundTrips[] = {
    {"Disks1500", 1500, 1},    {"Disks4000", 4000, 1},
    {"Disks20000", 20000, 1},  {"Disks4000Uncompressed", 4000, 0},
    {"OneFloppy", 1457664, 1},
};
// The same with the chunks imploded on other threads.
const RoundTripCase kRoundTripsOnThreads[] = {
    {"Disks1500", 1500, 1, 3},
    {"Disks20000", 20000, 1, 8},
    {"Disks4000Uncompressed", 4000, 0, 2},
};

class RoundTripTest : public CreateTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(RoundTripTest, WhatIsWrittenReadsBack) {
    // The sizes meet the edges of the chunk rules: 40000 ends in a partial chunk, the empty file
    // makes an entry without data, and 16385 leaves a second chunk of one byte.
    const std::vector<Bytes> files = {
        TextBytes(40000), NoiseBytes(20000), {}, TextBytes(100, 7), NoiseBytes(16384 + 1, 3)};
    std::vector<ListedFile> listed;
    for (size_t i = 0; i < files.size(); ++i)
        listed.push_back({"F.DAT", 0x2A21, 0x6000, uint32_t(files[i].size())});
    const Bytes list = MakeFileList(listed);

    // A record can meet the end of a small disk with only part of it fitting, and the Retry
    // question this raises has to be answered with OK for the writing to go on.
    retryWrites = true;
    PkgContext* c = CreateOnFloppies(GetParam().capacity);
    ASSERT_NE(nullptr, c);
    ASSERT_EQ(GetParam().threads, PkgSetWriteThreads(c, GetParam().threads));
    ASSERT_TRUE(PkgAddEntry(c, 1, GetParam().compressed, list.data(), uint32_t(list.size())));
    std::vector<std::pair<uint32_t, size_t>> entries{{1, list.size()}};
    for (size_t i = 0; i < files.size(); ++i) {
        ASSERT_TRUE(PkgAddEntry(c, PkgFileEntryId(uint32_t(i)), GetParam().compressed,
                                files[i].data(), uint32_t(files[i].size())))
            << i << ": " << (host.messages.empty() ? "" : host.messages.back().text);
        entries.push_back({PkgFileEntryId(uint32_t(i)), files[i].size()});
    }
    // With threads a write can fail as late as here, so the close is checked too.
    ASSERT_TRUE(PkgClose(c));
    const size_t volumes = VolumesOn(kFloppyPath).size();
    // Only the questions of the reading are counted below. They have another id than those of the
    // writing, and there is none for the first disk, which ReadBack puts in itself.
    host.messages.clear();

    std::vector<Bytes> expected{list};
    expected.insert(expected.end(), files.begin(), files.end());
    EXPECT_EQ(expected, ReadBack(entries));
    EXPECT_EQ(std::vector<unsigned>(volumes - 1, PKG_IDS_INSERT_DISK_FILE), host.MessageIds());
    EXPECT_EQ(0, host.OpenFiles());
}

INSTANTIATE_TEST_SUITE_P(Disks, RoundTripTest, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });
// A prefix of its own keeps the test names apart, as Disks1500 and others are in both tables.
INSTANTIATE_TEST_SUITE_P(Threads, RoundTripTest, ::testing::ValuesIn(kRoundTripsOnThreads),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavtest
