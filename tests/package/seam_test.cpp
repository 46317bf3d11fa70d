// What the library tells its callers so that they need not know the format
// or the messages: the kind of each message and the disk it is about, the
// encoders of the file list and the summary against the decoders and the
// independent writer, and one host for each package.
#include "tests/package/fixture.h"
#include "tests/support/test_writer.h"

#include <cstring>
#include <thread>

namespace tavtest {
namespace {

// ---------------------------------------------------------------------------
// Message kinds.

TEST(MessageKindTest, EachMessageOfTheLibraryHasItsKind) {
    // By kind: the questions a host answers by itself, and the errors that
    // only inform (on a fixed drive a failure informs, whatever its buttons).
    const struct {
        PkgMessageKind kind;
        std::vector<unsigned> ids;
    } kinds[] = {
        {PKG_MSG_ABORT, {PKG_IDS_ABORT}},
        {PKG_MSG_INSERT_DISK, {PKG_IDS_INSERT_DISK, PKG_IDS_INSERT_DISK_FILE}},
        {PKG_MSG_QUESTION, {PKG_IDS_OVERWRITE_PACKAGE}},
        {PKG_MSG_WRONG_DISK,
         {PKG_IDS_WRONG_DISK, PKG_IDS_NOT_PACKAGE_RETRY, PKG_IDS_BAD_TIME_STAMP}},
        {PKG_MSG_DISK_FULL, {PKG_IDS_DISK_TOO_FULL}},
        {PKG_MSG_ERROR,
         {PKG_IDS_OPEN, PKG_IDS_CREATE, PKG_IDS_CLOSE, PKG_IDS_READ, PKG_IDS_WRITE, PKG_IDS_SEEK,
          PKG_IDS_CORRUPT, PKG_IDS_NOT_PACKAGE, PKG_IDS_NO_MEMORY, PKG_IDS_BAD_NAME,
          PKG_IDS_COMPRESS_ERROR, PKG_IDS_EXPAND_ERROR}},
    };
    for (const auto& k : kinds)
        for (unsigned id : k.ids) {
            SCOPED_TRACE(id);
            EXPECT_EQ(id, PkgDescribeMessage(id).id);
            EXPECT_EQ(k.kind, PkgDescribeMessage(id).kind);
        }
    // The Retry questions, by the operation that failed: each is the text
    // after its plain error's.
    const PkgFileOp ops[] = {PKG_OP_OPEN, PKG_OP_CREATE, PKG_OP_CLOSE,
                             PKG_OP_READ, PKG_OP_WRITE,  PKG_OP_SEEK};
    for (unsigned i = 0; i < 6; ++i) {
        const unsigned retry = PKG_IDS_OPEN_RETRY + 2 * i;
        SCOPED_TRACE(retry);
        EXPECT_EQ(PKG_MSG_RETRY, PkgDescribeMessage(retry).kind);
        EXPECT_EQ(ops[i], PkgDescribeMessage(retry).op);
    }
}

// The disk a message is about, as the reading of a package on floppies
// meets them: the next disk asked for, the wrong one put in, a read that
// fails on it.
TEST_F(PackageTest, MessagesSayWhichDiskTheyAreAbout) {
    WriterOptions o;
    o.volumeSize = 5000;
    TestWriter w(o);
    w.AddEntry(1, true, NoiseBytes(9000));
    PutVolumes(kFloppyPath, w.Volumes());
    ASSERT_GE(disks.size(), 2u);
    host.Then(PKG_IDS_INSERT_DISK_FILE, PKG_IDOK);  // disk 1 stays in: the wrong one
    host.Then(PKG_IDS_WRONG_DISK, PKG_IDOK, [this] {
        host.Insert('A', disks[1]);
        host.Inject(Op::Read, -1, 1, 2);  // past the volume header and the header block
    });
    host.Then(PKG_IDS_READ_RETRY, PKG_IDCANCEL);

    PkgContext* c = PkgOpen(&host, nullptr, kFloppyPath, 1992, 0);
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(1u, PkgGetVolumeIndex(c));
    Bytes data;
    EXPECT_FALSE(ReadWhole(c, 1, &data));
    PkgClose(c);
    EXPECT_TRUE(host.scriptErrors.empty()) << host.scriptErrors.front();

    ASSERT_GE(host.messages.size(), 3u);
    struct Expected {
        PkgMessageKind kind;
        unsigned disk;
    } expected[] = {{PKG_MSG_INSERT_DISK, 2}, {PKG_MSG_WRONG_DISK, 2}, {PKG_MSG_RETRY, 2}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].kind, host.messages[i].kind);
        EXPECT_EQ(expected[i].disk, host.messages[i].disk);
    }
    EXPECT_EQ(PKG_OP_READ, host.messages[2].op);
}

// ---------------------------------------------------------------------------
// Encoders.

TEST(EncoderTest, FileListIsTheIndependentWritersAndDecodesBack) {
    const std::vector<ListedFile> files = {
        {"A.TXT", 0x2A21, 0x6001, 5}, {"\xC9T\xC9.DOC", 1, 2, 70000}, {"THIRTEEN.CHRS", 3, 4, 0}};
    std::vector<PkgFileItem> items;
    for (const ListedFile& f : files) {
        PkgFileItem item = {};
        std::strncpy(item.name, f.name, sizeof item.name - 1);
        item.date = f.date, item.time = f.time, item.size = f.size;
        items.push_back(item);
    }
    const std::vector<uint8_t> list = PkgEncodeFileList(items);
    EXPECT_EQ(MakeFileList(files), Bytes(list.begin(), list.end()));

    std::vector<PkgFileItem> back;
    ASSERT_TRUE(PkgDecodeFileList(list.data(), uint32_t(list.size()), &back));
    ASSERT_EQ(items.size(), back.size());
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_STREQ(items[i].name, back[i].name);
        EXPECT_EQ(items[i].date, back[i].date);
        EXPECT_EQ(items[i].time, back[i].time);
        EXPECT_EQ(items[i].size, back[i].size);
    }
    EXPECT_EQ(12u, PkgEncodeFileList({}).size());
}

TEST(EncoderTest, SummaryWritesWhatTheBlockHasRoomFor) {
    for (size_t length : {size_t(28), size_t(16), size_t(14), size_t(11), size_t(0)}) {
        SCOPED_TRACE(length);
        Bytes block(length, 0xEE);
        PkgEncodeSummary(PkgSummary{0x1234, 0x12345678}, block.data(), block.size());
        const PkgSummary full = PkgDecodeSummary(block.data(), block.size());
        Bytes expected(28, 0xEE);
        PkgEncodeSummary(PkgSummary{0x1234, 0x12345678}, expected.data(), expected.size());
        EXPECT_EQ(Bytes(expected.begin(), expected.begin() + length), block);
        const PkgSummary cut = PkgDecodeSummary(expected.data(), length);
        EXPECT_EQ(cut.headerValue, full.headerValue);
        EXPECT_EQ(cut.requiredKB, full.requiredKB);
    }
    Bytes block(PKG_HEADER_BLOCK_SIZE, 0);
    PkgEncodeSummary(PkgSummary{3, 70}, block.data(), block.size());
    EXPECT_EQ(Bytes({3, 0}), Bytes(block.begin() + 10, block.begin() + 12));
    EXPECT_EQ(Bytes({70, 0, 0, 0}), Bytes(block.begin() + 12, block.begin() + 16));
    EXPECT_EQ(Bytes(10, 0), Bytes(block.begin(), block.begin() + 10));
}

// ---------------------------------------------------------------------------
// One host per package.

// Two packages on floppies of two hosts, read at once on two threads, each
// asking its own host for its disks: each reading gets its own bytes, and
// each host is asked only for its own package's disks.
TEST_F(PackageTest, TwoPackagesReadOnTwoThreadsGetTheirOwnBytes) {
    struct Reading {
        SimulatedDisks disks;
        Bytes files[2];
        Bytes read[2];
        bool ok = false;
    } readings[2];
    for (uint32_t r = 0; r < 2; ++r) {
        Reading& reading = readings[r];
        WriterOptions o;
        o.volumeSize = 7000;
        o.timeStamp = 4000 + r;
        TestWriter w(o);
        for (uint32_t i = 0; i < 2; ++i) {
            reading.files[i] = i == 0 ? TextBytes(30000, 7 + r) : NoiseBytes(12000, 9 + r);
            w.AddEntry(PkgFileEntryId(i), true, reading.files[i]);
        }
        reading.disks.PutVolumes(SimulatedDisks::kFloppyPath, w.Volumes());
        ASSERT_GE(reading.disks.disks.size(), 3u);
        reading.disks.ChangeDisksOnRequest('A');
    }
    auto read = [](Reading* reading) {
        PkgHost* host = &reading->disks.host;
        PkgContext* c = PkgOpen(host, nullptr, SimulatedDisks::kFloppyPath, 1992, 0);
        reading->ok = c != nullptr;
        for (uint32_t i = 0; reading->ok && i < 2; ++i)
            reading->ok = ReadWhole(c, PkgFileEntryId(i), &reading->read[i]);
        PkgClose(c);
    };
    std::thread first(read, &readings[0]);
    std::thread second(read, &readings[1]);
    first.join();
    second.join();
    for (const Reading& reading : readings) {
        EXPECT_TRUE(reading.ok);
        EXPECT_EQ(reading.files[0], reading.read[0]);
        EXPECT_EQ(reading.files[1], reading.read[1]);
        // Every disk after the first asked for once, of this host alone.
        std::vector<unsigned> asked;
        for (const Message& m : reading.disks.host.messages) asked.push_back(m.disk);
        std::vector<unsigned> wanted;
        for (unsigned d = 2; d <= reading.disks.disks.size(); ++d) wanted.push_back(d);
        EXPECT_EQ(wanted, asked);
    }
}

}  // namespace
}  // namespace tavtest
