// Reading packages made by the independent test writer (StormLib's implode,
// its own layout of records, pieces and volumes): layouts across volumes and
// pieces, skipping with the progress callback, odd but valid chunks, and
// corrupt streams that must end with the right message and nothing worse.
#include "tests/package/fixture.h"
#include "tests/support/test_writer.h"

#include <cstring>

namespace tavtest {
namespace {

// One entry to be written, kept beside the package so that what is read back can be compared with
// it.
struct Item {
    uint32_t id;
    bool compressed;
    Bytes data;
};

// A file list and four files: several chunks of text, noise that does not
// implode, an empty file and a short one.
std::vector<Item> SampleItems() {
    std::vector<Item> items;
    // Entry 1 is the file list, and the sizes it gives match the data of the four entries below.
    // 40000 bytes of text make three chunks of 16384 at most (two full, then 7232), and 20000 of
    // noise make two; the skipping tests count on these numbers.
    items.push_back({1, true,
                     MakeFileList({{"README.TXT", 0x2A21, 0x6000, 40000},
                                   {"NOISE.BIN", 0x2A21, 0x6000, 20000},
                                   {"EMPTY.DAT", 0x2A21, 0x6000, 0},
                                   {"SHORT.TXT", 0x2A21, 0x6000, 100}})});
    items.push_back({PkgFileEntryId(0), true, TextBytes(40000)});
    items.push_back({PkgFileEntryId(1), true, NoiseBytes(20000)});
    items.push_back({PkgFileEntryId(2), true, {}});
    items.push_back({PkgFileEntryId(3), true, TextBytes(100, 7)});
    return items;
}

// One writer takes all the items, so their order here is their order in the package. Readers
// search forward, so the tests ask for entries in this order too.
std::vector<Bytes> Write(const WriterOptions& o, const std::vector<Item>& items) {
    TestWriter w(o);
    for (const Item& i : items) w.AddEntry(i.id, i.compressed, i.data);
    return w.Volumes();
}

// One way of cutting the same items up. A volumeSize of 0 means a single volume, and a pieceSize
// of 0xFFFFFFFF is longer than any chunk, so no chunk is cut because of it.
struct LayoutCase {
    const char* name;
    char drive;
    uint32_t pieceSize;
    uint32_t volumeSize;
    bool fragments;
    bool compressed;
    uint32_t headerBlockSize;
};

const LayoutCase kLayouts[] = {
    {"OneVolumeFixed", 'C', 0xFFFFFFFF, 0, true, true, 28},
    {"OneVolumeFloppy", 'A', 0xFFFFFFFF, 0, true, true, 28},
    {"NoHeaderBlock", 'C', 0xFFFFFFFF, 0, true, true, 0},
    {"ManyPieces", 'C', 1000, 0, true, true, 28},
    {"OneBytePieces", 'C', 1, 0, true, true, 28},
    {"VolumesWithFragments", 'A', 0xFFFFFFFF, 5000, true, true, 28},
    {"VolumesWithoutFragments", 'A', 0xFFFFFFFF, 5000, false, true, 28},
    {"SmallVolumesAndPieces", 'A', 777, 3001, true, true, 100},
    {"Uncompressed", 'A', 0xFFFFFFFF, 9000, true, false, 28},
};

class LayoutTest : public PackageTest, public ::testing::WithParamInterface<LayoutCase> {};

// Runs the sample items through one layout and reads them in order. The layout may change only how
// the bytes are spread, so the same data is expected in every case.
TEST_P(LayoutTest, EveryEntryReadsBackAsWritten) {
    const LayoutCase& k = GetParam();
    WriterOptions o;
    o.pieceSize = k.pieceSize;
    o.volumeSize = k.volumeSize;
    o.recordFragments = k.fragments;
    o.headerBlock = Bytes(k.headerBlockSize, 0x5A);
    std::vector<Item> items = SampleItems();
    // The case decides for the whole package and overrides the flags that SampleItems set.
    for (Item& i : items) i.compressed = k.compressed;
    const std::vector<Bytes> volumes = Write(o, items);
    if (k.volumeSize != 0) {
        // Makes sure that a case meant to span volumes does so. The uncompressed one holds 60100
        // bytes of file data at 9000 a volume, which is at least 7 volumes.
        ASSERT_GT(volumes.size(), 5u);
    }

    const std::string path = std::string(1, k.drive) + ":\\DEMO.PKG";
    PutVolumes(path, volumes);
    // Harmless for a package in one volume: no disk is asked for, and the check of the messages
    // below then expects an empty list.
    ChangeDisksOnRequest(k.drive);
    PkgContext* c = PkgOpen(&host, nullptr, path.c_str(), 1992, 0);
    ASSERT_NE(nullptr, c);
    for (const Item& i : items) {
        Bytes data;
        EXPECT_TRUE(ReadWhole(c, i.id, &data)) << i.id;
        EXPECT_EQ(i.data, data) << i.id;
    }
    // After the last entry the reader must stand on the last volume, with none passed over or
    // counted twice.
    EXPECT_EQ(volumes.size(), size_t(c->volumeNumber));
    // One prompt per further disk, and nothing else.
    EXPECT_EQ(std::vector<unsigned>(volumes.size() - 1, PKG_IDS_INSERT_DISK_FILE),
              host.MessageIds());
    PkgClose(c);
    EXPECT_EQ(0, host.OpenFiles());
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Layouts, LayoutTest, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PackageTest, RecordCutAtVolumeEndIsReadWholeFromTheNext) {
    // The first volume ends with 10 bytes of the entry header's 28.
    WriterOptions o;
    // The volume header takes 26 bytes, which leaves 10 for the start of the entry header.
    o.firstVolumeSize = 26 + 10;
    TestWriter w(o);
    w.AddEntry(1, true, TextBytes(50));
    std::vector<Bytes> volumes = w.Volumes();
    // Confirms that the cut fell inside the record; otherwise the test would pass without meeting
    // the case it is for.
    ASSERT_EQ(36u, volumes[0].size());
    PutVolumes(kFloppyPath, volumes);
    ChangeDisksOnRequest('A');
    PkgContext* c = PkgOpen(&host, nullptr, kFloppyPath, 1992, 0);
    ASSERT_NE(nullptr, c);
    uint32_t length = 0;
    // The block belongs to the caller, who gives it back with PkgFreeBlock. Its length comes only
    // through the last argument.
    void* block = PkgReadEntry(c, 1, &length);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(TextBytes(50),
              Bytes(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + length));
    PkgFreeBlock(block);
    PkgClose(c);
}

TEST_F(PackageTest, ReadEntryAcrossVolumesGivesOneBlock) {
    WriterOptions o;
    o.volumeSize = 4000;
    // Noise does not implode, so the 30000 bytes need at least 8 volumes of 4000, and a full chunk
    // of 16384 is itself spread over several of them.
    const Bytes data = NoiseBytes(30000);
    TestWriter w(o);
    w.AddEntry(1, true, data);
    PutVolumes(kFloppyPath, w.Volumes());
    ChangeDisksOnRequest('A');
    PkgContext* c = PkgOpen(&host, nullptr, kFloppyPath, 1992, 0);
    ASSERT_NE(nullptr, c);
    uint32_t length = 0;
    auto* block = static_cast<uint8_t*>(PkgReadEntry(c, 1, &length));
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(data, Bytes(block, block + length));
    PkgFreeBlock(block);
    PkgClose(c);
}

TEST_F(PackageTest, ReadEntryOfAnEmptyEntryGivesNoBlock) {
    TestWriter w;
    w.AddEntry(1, true, {});
    PutVolumes(kFixedPath, w.Volumes());
    PkgContext* c = PkgOpen(&host, nullptr, kFixedPath, 1992, 0);
    ASSERT_NE(nullptr, c);
    // A null block is the answer for an empty entry as well as for a failure. The empty message
    // list on the next line is what tells the two apart here.
    EXPECT_EQ(nullptr, PkgReadEntry(c, 1));
    EXPECT_TRUE(host.messages.empty());
    PkgClose(c);
}

// ---------------------------------------------------------------------------
// Skipping entries.

struct Progress {
    int calls = 0;
    int stopAt = 0;  // the call that asks to stop; 0: never
    PkgContext* context = nullptr;
};

// Counts the calls and returns 1, the request to stop, on the call numbered stopAt. The callback
// gets no application pointer of its own, so it fetches the Progress through the context.
int32_t CountProgress(PkgContext* c, uint16_t code, uint16_t a, uint16_t b, uint16_t d,
                      uint16_t e) {
    auto* p = static_cast<Progress*>(PkgGetProgressData(c));
    EXPECT_EQ(PKG_PROGRESS_WORKING, code);
    // The four arguments are joined by OR, so the result is 0 only when each of them is 0.
    EXPECT_EQ(0, a | b | d | e);
    EXPECT_EQ(p->context, c);
    // The count is raised before it is compared, so it starts at 1 and a stopAt of 0 matches no
    // call.
    return ++p->calls == p->stopAt ? 1 : 0;
}

// Opens the sample items on floppy volumes of 7000 bytes and reads the file list, so that each
// test starts with the stream just before file 0.
class SkipTest : public PackageTest {
protected:
    void SetUp() override {
        WriterOptions o;
        o.volumeSize = 7000;
        std::vector<Item> items = SampleItems();
        PutVolumes(kFloppyPath, Write(o, items));
        ChangeDisksOnRequest('A');
        c = PkgOpen(&host, nullptr, kFloppyPath, 1992, 0);
        ASSERT_NE(nullptr, c);
        progress.context = c;
        PkgSetProgressCallback(c, CountProgress, &progress);
        // The callback is already set while the list is read, yet the first test expects 5 calls,
        // all from skipped chunks: reading an entry's data must not count as progress.
        void* list = PkgReadEntry(c, 1);
        ASSERT_NE(nullptr, list);
        PkgFreeBlock(list);
    }
    void TearDown() override { PkgClose(c); }
    PkgContext* c = nullptr;
    Progress progress;
};

TEST_F(SkipTest, FindsTheFourthFileCallingProgressAfterEachSkippedChunk) {
    // Files 0 to 2 have 3, 2 and 0 chunks.
    Bytes data;
    EXPECT_TRUE(ReadWhole(c, PkgFileEntryId(3), &data));
    EXPECT_EQ(TextBytes(100, 7), data);
    // One call for each skipped chunk: 3 for file 0, 2 for file 1 and none for the empty file 2.
    // The chunk of file 3 is read, not skipped, and adds nothing.
    EXPECT_EQ(5, progress.calls);
}

TEST_F(SkipTest, ProgressThatAsksToStopEndsTheSearchSilently) {
    progress.stopAt = 1;
    host.messages.clear();
    // The search gives up after the first chunk of file 0. A stop that the application asked for
    // is not an error, so no message may appear.
    EXPECT_FALSE(PkgBeginEntry(c, PkgFileEntryId(3), 1));
    EXPECT_EQ(1, progress.calls);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(SkipTest, AnEntryThatLiesBehindIsNotFound) {
    Bytes data;
    ASSERT_TRUE(ReadWhole(c, PkgFileEntryId(1), &data));
    // File 1 is 20000 bytes of noise on volumes of 7000, so reading it has already asked for
    // disks. Without this clearing, the last check would pass on those old messages.
    host.messages.clear();
    host.fallback = nullptr;  // no more disks: Cancel, then Yes to abort
    // The search only goes forward. File 0 is behind the position, so the reader runs to the end
    // of the volumes and asks for a disk that nobody puts in.
    EXPECT_FALSE(PkgBeginEntry(c, PkgFileEntryId(0), 1));
    EXPECT_FALSE(host.messages.empty());
}

TEST_F(PackageTest, SkippingSeeksOverPiecesWithoutReadingThem) {
    TestWriter w;
    w.AddEntry(PkgFileEntryId(0), true, NoiseBytes(16384 * 3));
    w.AddEntry(PkgFileEntryId(1), true, TextBytes(10));
    PutVolumes(kFixedPath, w.Volumes());
    PkgContext* c = PkgOpen(&host, nullptr, kFixedPath, 1992, 0);
    ASSERT_NE(nullptr, c);
    // Taken after PkgOpen, so that the volume header is not counted. The expected difference is 56
    // + 3 * 108 + 24 = 404 bytes, against 49152 bytes of data that must be passed over by seeking.
    const uint64_t before = host.bytesRead;
    ASSERT_TRUE(PkgBeginEntry(c, PkgFileEntryId(1), 1));
    // Two entry headers, three chunks of four records each, one entry end.
    EXPECT_EQ(28u * 2 + 3 * (24 + 28 * 3) + 24, host.bytesRead - before);
    PkgClose(c);
}

// ---------------------------------------------------------------------------
// Hand-made streams: odd chunks that are valid, and corrupt ones.

Bytes EntryHeader(uint32_t id, uint16_t compressed, uint16_t chunkSize = 16384) {
    // Record fills bytes 16 to 19 from its length argument, 0 here. An entry header keeps its
    // compressed flag and its chunk size there instead, so they are set by hand.
    Bytes r = TestWriter::Record(2, 0, id, 0, 0, 28);
    r[16] = uint8_t(compressed);
    // Low byte first: 16384 is 0x4000, so byte 18 becomes 0 and byte 19 becomes 0x40.
    r[18] = uint8_t(chunkSize);
    r[19] = uint8_t(chunkSize >> 8);
    return r;
}
Bytes ChunkHeader(uint32_t id, uint32_t stored, uint16_t flags) {
    return TestWriter::Record(3, 0, id, stored, flags, 24);
}
// A chunk's pieces stand between a data start, which carries their total length, and a data end,
// which carries none. Neither names its entry: the id is 0.
Bytes DataStart(uint32_t total) { return TestWriter::Record(5, 0, 0, total, 0, 28); }
Bytes DataEnd() { return TestWriter::Record(7, 0, 0, 0, 0, 28); }
Bytes EntryEnd(uint32_t id) { return TestWriter::Record(4, 0, id, 0, 0, 24); }

// One chunk of stored bytes in pieces of the given lengths.
void Chunk(TestWriter& w, uint32_t id, uint32_t stored, uint16_t flags,
           const std::vector<Bytes>& pieces) {
    // The stored length goes into both the chunk header and the data start as given. It is not
    // compared with the sum of the pieces, so that a case can make the two disagree.
    w.AddRecord(ChunkHeader(id, stored, flags));
    w.AddRecord(DataStart(stored));
    for (const Bytes& p : pieces) w.AddPiece(p);
    w.AddRecord(DataEnd());
}

// One stream, used by two tests: reading entry 1 must give `reads`, the data and the messages;
// searching for an entry behind it must give `skips`.
struct StreamCase {
    const char* name;
    void (*build)(TestWriter&);
    bool reads;           // Begin, ReadEntryData and End all succeed
    Bytes (*expected)();  // the data, when it reads
    std::vector<unsigned> messages;
    bool skips;  // an entry behind this one can be found
};

const Bytes kPlain = TextBytes(300, 3);

// The chunk's own flag wins over the entry's: the bytes are taken as they are although the entry
// is marked compressed.
void StoredChunkInCompressedEntry(TestWriter& w) {
    w.AddRecord(EntryHeader(1, 1));
    Chunk(w, 1, 300, PKG_CHUNK_STORED, {kPlain});
    w.AddRecord(EntryEnd(1));
}
// In an uncompressed entry a chunk is plain bytes with the stored flag or without it. The two
// chunks, 100 and 200 bytes, join to the same 300.
void UncompressedEntryIgnoresChunkFlags(TestWriter& w) {
    w.AddRecord(EntryHeader(1, 0));
    Chunk(w, 1, 100, 0, {Bytes(kPlain.begin(), kPlain.begin() + 100)});
    Chunk(w, 1, 200, PKG_CHUNK_STORED, {Bytes(kPlain.begin() + 100, kPlain.end())});
    w.AddRecord(EntryEnd(1));
}
// The header announces chunks of 100 bytes and the chunk holds 300. The announced size is not a
// limit for reading, so a buffer must not be sized by it alone.
void ChunkLongerThanChunkSize(TestWriter& w) {
    w.AddRecord(EntryHeader(1, 0, 100));
    Chunk(w, 1, 300, 0, {kPlain});
    w.AddRecord(EntryEnd(1));
}
// A piece of no bytes adds nothing and must not be taken for the end of the chunk, whether it
// comes first or last.
void ZeroLengthPieces(TestWriter& w) {
    w.AddRecord(EntryHeader(1, 0));
    Chunk(w, 1, 300, 0, {Bytes(), kPlain, Bytes()});
    w.AddRecord(EntryEnd(1));
}
void ImplodedChunkInPieces(TestWriter& w) {
    // The stored length below is that of the imploded stream, not the 300 bytes it expands to. The
    // cut after 5 bytes makes the expansion take its input across a piece boundary.
    const Bytes stream = StormImplode(kPlain);
    w.AddRecord(EntryHeader(1, 1));
    Chunk(w, 1, uint32_t(stream.size()), 0,
          {Bytes(stream.begin(), stream.begin() + 5), Bytes(stream.begin() + 5, stream.end())});
    w.AddRecord(EntryEnd(1));
}
// After an entry header only a chunk header or an entry end may come, so the second header breaks
// the stream even though it is sound by itself.
void EntryHeaderWhereChunkDue(TestWriter& w) {
    w.AddRecord(EntryHeader(1, 0));
    w.AddRecord(EntryHeader(2, 0));
}
void ChunkHeaderFirst(TestWriter& w) {
    w.AddRecord(ChunkHeader(1, 0, 0));
    w.AddRecord(EntryEnd(1));
}
void PieceWithoutDataStart(TestWriter& w) {
    w.AddRecord(EntryHeader(1, 0));
    w.AddRecord(ChunkHeader(1, 300, 0));
    w.AddPiece(kPlain);
}
// The length must be checked before it is narrowed: 70000 cut to 16 bits would be 4464 and would
// look valid.
void StoredLengthAbove65535(TestWriter& w) {
    w.AddRecord(EntryHeader(1, 0));
    Chunk(w, 1, 70000, 0, {kPlain});
    w.AddRecord(EntryEnd(1));
}
// The first piece fits, leaving 50 of the 200 bytes; the second brings 100. The check therefore
// has to be on the running sum, not on each piece alone.
void PiecesAboveStoredLength(TestWriter& w) {
    w.AddRecord(EntryHeader(1, 0));
    Chunk(w, 1, 200, 0, {Bytes(kPlain.begin(), kPlain.begin() + 150), Bytes(100, 1)});
    w.AddRecord(EntryEnd(1));
}
void HugePieceLength(TestWriter& w) {
    w.AddRecord(EntryHeader(1, 0));
    w.AddRecord(ChunkHeader(1, 300, 0));
    w.AddRecord(DataStart(300));
    // No bytes follow this record, since its length alone must be refused. Taken as a signed
    // 32-bit number it would be -16, which would pass a check for at most 300.
    w.AddRecord(TestWriter::Record(6, 0, 0, 0xFFFFFFF0u, 0, 28));
}
// More than the chunk size, less than a 16-bit length: read whole.
const Bytes kLongRun = TextBytes(40000, 5);
void ExpansionAboveChunkSize(TestWriter& w) {
    // 40000 is above the 16384 that the entry header announces and below 65535, so the expanded
    // chunk must come out whole.
    const Bytes stream = StormImplode(kLongRun);
    w.AddRecord(EntryHeader(1, 1));
    Chunk(w, 1, uint32_t(stream.size()), 0, {stream});
    w.AddRecord(EntryEnd(1));
}
void ExpansionAbove65535(TestWriter& w) {
    // A run of one letter implodes to a short stream, so the stored length is valid and only the
    // expanded length of 70000 is too great.
    const Bytes stream = StormImplode(Bytes(70000, 'A'));
    w.AddRecord(EntryHeader(1, 1));
    Chunk(w, 1, uint32_t(stream.size()), 0, {stream});
    w.AddRecord(EntryEnd(1));
}
void BrokenImplodeStream(TestWriter& w) {
    w.AddRecord(EntryHeader(1, 1));
    // The chunk lacks the stored flag, so the noise is handed to the expansion. The records around
    // it are sound, which is why the entry can still be skipped.
    Chunk(w, 1, 300, 0, {NoiseBytes(300)});
    w.AddRecord(EntryEnd(1));
}
// When the entry is read alone, the file ends where a record is due. When it is skipped, the
// header of entry 9 stands there instead, which is just as wrong in that place.
void NoEntryEnd(TestWriter& w) {
    w.AddRecord(EntryHeader(1, 0));
    Chunk(w, 1, 300, 0, {kPlain});
}
void DataEndWhereEntryEndDue(TestWriter& w) {
    w.AddRecord(EntryHeader(1, 0));
    // Given 24 bytes, the size of an entry end, rather than the 28 of DataEnd, so that it differs
    // from the record due there by its type.
    w.AddRecord(TestWriter::Record(7, 0, 0, 0, 0, 24));
}

Bytes Plain() { return kPlain; }
Bytes LongRun() { return kLongRun; }
// Fills the slot of the cases that fail; `expected` is called only where `reads` is true.
Bytes Nothing() { return {}; }

// Errors of expansion (1042) leave the records sound, so those entries can be skipped. Errors in
// the records (1036) or at the end of the file (1029) stop the search as well. A new case has to
// settle both answers.
const StreamCase kStreams[] = {
    {"StoredChunkInCompressedEntry", StoredChunkInCompressedEntry, true, Plain, {}, true},
    {"UncompressedEntryIgnoresChunkFlags",
     UncompressedEntryIgnoresChunkFlags,
     true,
     Plain,
     {},
     true},
    {"ChunkLongerThanChunkSize", ChunkLongerThanChunkSize, true, Plain, {}, true},
    {"ZeroLengthPieces", ZeroLengthPieces, true, Plain, {}, true},
    {"ImplodedChunkInPieces", ImplodedChunkInPieces, true, Plain, {}, true},
    {"EntryHeaderWhereChunkDue", EntryHeaderWhereChunkDue, false, Nothing, {1036}, false},
    {"ChunkHeaderFirst", ChunkHeaderFirst, false, Nothing, {1036}, false},
    {"PieceWithoutDataStart", PieceWithoutDataStart, false, Nothing, {1036}, false},
    {"StoredLengthAbove65535", StoredLengthAbove65535, false, Nothing, {1036}, false},
    {"PiecesAboveStoredLength", PiecesAboveStoredLength, false, Nothing, {1036}, false},
    {"HugePieceLength", HugePieceLength, false, Nothing, {1036}, false},
    {"ExpansionAboveChunkSize", ExpansionAboveChunkSize, true, LongRun, {}, true},
    {"ExpansionAbove65535", ExpansionAbove65535, false, Nothing, {1042}, true},
    {"BrokenImplodeStream", BrokenImplodeStream, false, Nothing, {1042}, true},
    {"NoEntryEndOnFixedDisk", NoEntryEnd, false, Nothing, {1029}, false},
    {"DataEndWhereEntryEndDue", DataEndWhereEntryEndDue, false, Nothing, {1036}, false},
};

class StreamTest : public PackageTest, public ::testing::WithParamInterface<StreamCase> {
protected:
    // Writes the case's stream to the fixed disk, where no further volume can be asked for, and
    // opens it. The caller closes the context.
    PkgContext* OpenStream(bool withNextEntry) {
        TestWriter w;
        GetParam().build(w);
        // Entry 9 is the target of the search. It is left out when reading, because NoEntryEnd
        // needs the file to stop right after the chunk.
        if (withNextEntry) w.AddEntry(9, false, TextBytes(10));
        PutVolumes(kFixedPath, w.Volumes());
        return PkgOpen(&host, nullptr, kFixedPath, 1992, 0);
    }
};

TEST_P(StreamTest, ReadingEndsAsExpected) {
    PkgContext* c = OpenStream(false);
    ASSERT_NE(nullptr, c);
    Bytes data;
    EXPECT_EQ(GetParam().reads, ReadWhole(c, 1, &data));
    if (GetParam().reads) {
        EXPECT_EQ(GetParam().expected(), data);
    }
    // The whole list is compared, so a second message for the same error would fail the test too.
    EXPECT_EQ(GetParam().messages, host.MessageIds());
    for (const Message& m : host.messages) {
        if (m.id == PKG_IDS_CORRUPT) {
            EXPECT_EQ("File C:\\PKG\\DEMO.PKG is corrupt.  Unpackaging has been cancelled.",
                      m.text);
        }
    }
    PkgClose(c);
}

TEST_P(StreamTest, SkippingMeetsTheSameStream) {
    // Skipped rather than read: the kit's errors are never met, a stream
    // that is wrong in its records stops the search.
    PkgContext* c = OpenStream(true);
    ASSERT_NE(nullptr, c);
    Bytes data;
    // ReadWhole searches for entry 9 first and so has to pass over the case's stream from its
    // beginning.
    const bool found = ReadWhole(c, 9, &data);
    EXPECT_EQ(GetParam().skips, found);
    if (found) {
        EXPECT_EQ(TextBytes(10), data);
    }
    PkgClose(c);
}

INSTANTIATE_TEST_SUITE_P(Streams, StreamTest, ::testing::ValuesIn(kStreams),
                         [](const auto& info) { return std::string(info.param.name); });

// A callback that accepts the data returns the length it was given; -1 refuses it.
int Refuse(void*, const char*, unsigned) { return -1; }

TEST_F(PackageTest, DataCallbackThatRefusesEndsReadingSilently) {
    TestWriter w;
    w.AddEntry(1, true, TextBytes(16384));
    PutVolumes(kFixedPath, w.Volumes());
    PkgContext* c = PkgOpen(&host, nullptr, kFixedPath, 1992, 0);
    ASSERT_NE(nullptr, c);
    ASSERT_TRUE(PkgBeginEntry(c, 1, 1));
    // The refusal is the caller's own decision, so reading returns false without a message, just
    // as a stop from the progress callback does. The context is then closed in the middle of the
    // entry.
    EXPECT_FALSE(PkgReadEntryData(c, Refuse, nullptr));
    EXPECT_TRUE(host.messages.empty());
    PkgClose(c);
}

// A piece record that ends a volume without its bytes: on a floppy the reader
// asks for the next disk and goes on there; on a fixed disk it fails.
TEST_F(PackageTest, PieceWhoseBytesAreAbsentAtTheVolumeEnd) {
    WriterOptions o;
    TestWriter first(o);
    first.AddRecord(EntryHeader(1, 0));
    first.AddRecord(ChunkHeader(1, 300, 0));
    first.AddRecord(DataStart(300));
    // Announces 300 bytes, and the volume ends right after it.
    first.AddRecord(TestWriter::Record(6, 0, 0, 300, 0, 28));
    TestWriter second(o);
    // The piece starts again with a record of its own. The one announced on the first volume must
    // not count towards the chunk's total, or 300 + 300 would exceed the 300 stored.
    second.AddPiece(kPlain);
    second.AddRecord(DataEnd());
    second.AddRecord(EntryEnd(1));
    Bytes volume2 = second.Volumes()[0];
    // Both volumes come from writers with the same options and are each the first of their own
    // package. This byte, inside the 26-byte volume header, marks the second as a later volume.
    volume2[10] = 1;

    for (char drive : {'A', 'C'}) {
        SCOPED_TRACE(drive);
        host.messages.clear();
        // Both rounds share one host and one set of disks, so what the floppy round left must go
        // before the fixed disk is tried.
        disks.clear();
        const std::string path = std::string(1, drive) + ":\\DEMO.PKG";
        PutVolumes(path, {first.Volumes()[0], volume2});
        ChangeDisksOnRequest(drive);
        PkgContext* c = PkgOpen(&host, nullptr, path.c_str(), 1992, 0);
        ASSERT_NE(nullptr, c);
        Bytes data;
        const bool read = ReadWhole(c, 1, &data);
        if (drive == 'A') {
            EXPECT_TRUE(read);
            EXPECT_EQ(kPlain, data);
            // The short read is reported first (Cancel, by default), then the disk asked for.
            EXPECT_EQ((std::vector<unsigned>{1030, 1012}), host.MessageIds());
        } else {
            EXPECT_FALSE(read);
            EXPECT_EQ(std::vector<unsigned>{1029}, host.MessageIds());
        }
        PkgClose(c);
    }
}

TEST_F(PackageTest, RecordCutOnAFixedDiskIsAReadError) {
    WriterOptions o;
    // Room for the volume header, the entry header and 10 of the chunk header's 24 bytes.
    o.volumeSize = 26 + 28 + 10;
    TestWriter w(o);
    w.AddEntry(1, false, TextBytes(50));
    // Only the first volume is put on the disk. On a fixed disk there is nobody to ask for the
    // next, so the cut record ends in one error message.
    PutVolumes(kFixedPath, {w.Volumes()[0]});
    PkgContext* c = PkgOpen(&host, nullptr, kFixedPath, 1992, 0);
    ASSERT_NE(nullptr, c);
    Bytes data;
    EXPECT_FALSE(ReadWhole(c, 1, &data));
    EXPECT_EQ(std::vector<unsigned>{1029}, host.MessageIds());
    PkgClose(c);
}

// ---------------------------------------------------------------------------
// Header block, file list and summary.

TEST_F(PackageTest, HeaderBlockIsCopiedUpToTheLargestLength) {
    // What is copied is the smaller of the block's length and `largest`: 28 of 40, or all 10 of
    // 10. When either is 0 nothing is copied and the call returns false.
    struct Case {
        size_t blockSize;
        uint16_t largest;
        bool copies;
        size_t copied;
    } cases[] = {{0, 28, false, 0}, {40, 28, true, 28}, {10, 28, true, 10}, {10, 0, false, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.blockSize);
        disks.clear();
        WriterOptions o;
        // The values run from 1 to 40 at most, so none equals the filler 0xEE and a copied byte
        // can be told from an untouched one.
        for (size_t i = 0; i < k.blockSize; ++i) o.headerBlock.push_back(uint8_t(i + 1));
        PutVolumes(kFixedPath, TestWriter(o).Volumes());
        PkgContext* c = PkgOpen(&host, nullptr, kFixedPath, 1992, 0);
        ASSERT_NE(nullptr, c);
        uint8_t buffer[40];
        std::memset(buffer, 0xEE, sizeof buffer);
        EXPECT_EQ(k.copies, PkgGetHeaderBlock(c, buffer, k.largest));
        // Goes over the whole buffer, not just the copied part, to catch a write past the allowed
        // length: with 28 of 40 copied, bytes 28 to 39 must still be 0xEE.
        for (size_t i = 0; i < sizeof buffer; ++i)
            EXPECT_EQ(i < k.copied ? uint8_t(i + 1) : 0xEE, buffer[i]) << i;
        PkgClose(c);
    }
}

TEST(FileListTest, DecodesNamesDatesTimesAndSizes) {
    // 70000 does not fit in 16 bits, so the second size comes out right only if all of its bytes
    // are read.
    Bytes list = MakeFileList({{"A.TXT", 0x2A21, 0x6001, 5}, {"B.DAT", 1, 2, 70000}});
    std::vector<PkgFileItem> items;
    ASSERT_TRUE(PkgDecodeFileList(list.data(), uint32_t(list.size()), &items));
    ASSERT_EQ(2u, items.size());
    EXPECT_STREQ("A.TXT", items[0].name);
    EXPECT_EQ(0x2A21, items[0].date);
    EXPECT_EQ(0x6001, items[0].time);
    EXPECT_EQ(5u, items[0].size);
    EXPECT_STREQ("B.DAT", items[1].name);
    EXPECT_EQ(70000u, items[1].size);
}

TEST(FileListTest, ShorterThanItsCountIsRefused) {
    const Bytes list = MakeFileList({{"A.TXT", 0, 0, 5}, {"B.DAT", 0, 0, 6}});
    std::vector<PkgFileItem> items;
    // The list's head is 12 bytes long, so 0, 5 and 11 cut into the head itself, while the last
    // length takes one byte from the second item.
    for (size_t length : {size_t(0), size_t(5), size_t(11), list.size() - 1}) {
        SCOPED_TRACE(length);
        const Bytes cut(list.begin(), list.begin() + length);  // no bytes past the cut to read
        EXPECT_FALSE(PkgDecodeFileList(cut.data(), uint32_t(cut.size()), &items));
    }
    const Bytes empty = MakeFileList({});
    // A head with a count of zero is a valid list, and the items left from an earlier call must be
    // gone.
    EXPECT_TRUE(PkgDecodeFileList(empty.data(), 12, &items));
    EXPECT_TRUE(items.empty());
}

TEST(FileListTest, NameFillingAllFourteenBytesStaysInside) {
    Bytes list = MakeFileList({{"X", 0, 0, 1}});
    // Fills the first item's name, bytes 18 to 31, and leaves no zero at its end. The decoder must
    // stop after 14 bytes and end the string itself, or the size and date fields would run into
    // the name.
    std::memset(&list[18], 'N', 14);
    std::vector<PkgFileItem> items;
    ASSERT_TRUE(PkgDecodeFileList(list.data(), uint32_t(list.size()), &items));
    EXPECT_EQ(std::string(14, 'N'), items[0].name);
}

TEST(SummaryTest, ShortBlocksGiveZeroForWhatTheyLack) {
    Bytes block(28, 0);
    // Both values are stored low byte first: 0x1234 in bytes 10 and 11, 0x12345678 in bytes 12 to
    // 15.
    block[10] = 0x34, block[11] = 0x12;
    block[12] = 0x78, block[13] = 0x56, block[14] = 0x34, block[15] = 0x12;
    // Missing bytes count as zero one by one, not field by field: 14 bytes still give the low half
    // of requiredKB, 0x5678, and 11 bytes give the low byte of headerValue, 0x34.
    struct Case {
        size_t length;
        uint16_t headerValue;
        uint32_t requiredKB;
    } cases[] = {{28, 0x1234, 0x12345678},
                 {16, 0x1234, 0x12345678},
                 {14, 0x1234, 0x5678},
                 {11, 0x34, 0},
                 {0, 0, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.length);
        // An exact copy, so that nothing of the full block lies behind the cut. For length 0 the
        // data pointer may be null, so the decoder has to go by the length alone.
        const Bytes cut(block.begin(), block.begin() + k.length);
        const PkgSummary s = PkgDecodeSummary(cut.data(), cut.size());
        EXPECT_EQ(k.headerValue, s.headerValue);
        EXPECT_EQ(k.requiredKB, s.requiredKB);
    }
}

}  // namespace
}  // namespace tavtest
