// The volume layer: the message functions, the reporting and retrying of
// failed file operations, the prompt for the next disk, and the validation of
// volumes in its order, with each prompt's OK and Cancel paths.
#include "tests/package/fixture.h"
#include "tests/support/test_writer.h"

#include <cstdlib>
#include <cstring>

namespace tavtest {
namespace {

// The tests drive the library against a simulated host that keeps disks in memory, records each
// message box and takes its answers from a script. A test puts volumes or plain files on the
// disks, injects failures or queues answers, makes its call, then compares the messages by id,
// style or text. Lower layers get a PkgContext filled in by hand, so that no valid package is
// needed; validation goes through PkgOpen, and later volumes through PkgOpenVolume on the context
// it gave. An answer queued for id 0 fits whatever message comes, one with an id is meant for that
// message. Answers and injected failures have to be queued before the call that meets them.
constexpr unsigned kHand = PKG_MB_ICONHAND;
constexpr unsigned kHandOkCancel = PKG_MB_ICONHAND | PKG_MB_OKCANCEL;
constexpr unsigned kQuestionOkCancel = PKG_MB_ICONQUESTION | PKG_MB_OKCANCEL;
constexpr unsigned kDiskStyle = PKG_MB_OKCANCEL | PKG_MB_ICONASTERISK;

// ---------------------------------------------------------------------------
// Message functions.

using MessageTest = PackageTest;

TEST_F(MessageTest, FormatsLoadsCaptionAndRepaintsTheOwner) {
    PkgWindow owner = reinterpret_cast<PkgWindow>(0x1234);
    host.Then(0, PKG_IDOK);
    // The arguments after the style fill the text in its own order: 3 is the disk found, then the
    // file, then 2, the disk wanted.
    EXPECT_EQ(PKG_IDOK, PkgMessage(&host, owner, PKG_IDS_UNPACKAGE, PKG_IDS_WRONG_DISK, kDiskStyle,
                                   3u, "A:\\DEMO.PKG", 2u));
    ASSERT_EQ(1u, host.messages.size());
    EXPECT_EQ(
        (Message{PKG_IDS_WRONG_DISK,
                 "You have inserted disk #3 containing file A:\\DEMO.PKG. Please insert disk #2.",
                 "Unpackage", kDiskStyle}),
        host.messages[0]);
    // One box shown means one repaint of the window that owned it.
    EXPECT_EQ(std::vector<PkgWindow>{owner}, host.repainted);
}

TEST_F(MessageTest, NoOwnerIsNotRepainted) {
    PkgMessage(&host, nullptr, PKG_IDS_PACKAGE, PKG_IDS_NO_MEMORY, kHand);
    EXPECT_TRUE(host.repainted.empty());
    EXPECT_EQ("Package", host.messages.at(0).caption);
}

TEST_F(MessageTest, AMissingCaptionOrTextShowsNothingAndCountsAsCancel) {
    // The caption's string is missing in the first pass, the message's own in the second; the
    // assignment replaces the set, so one of them is missing at a time.
    for (unsigned missing : {unsigned(PKG_IDS_UNPACKAGE), unsigned(PKG_IDS_CORRUPT)}) {
        SCOPED_TRACE(missing);
        host.missingStrings = {missing};
        host.Then(0, PKG_IDOK);  // would be the answer if a box were shown
        EXPECT_EQ(PKG_IDCANCEL,
                  PkgMessage(&host, nullptr, PKG_IDS_UNPACKAGE, PKG_IDS_CORRUPT, kHand, "X"));
        EXPECT_TRUE(host.messages.empty());
    }
}

TEST_F(MessageTest, LongTextIsCutToTheBuffer) {
    const std::string longPath(700, 'x');
    PkgMessage(&host, nullptr, PKG_IDS_UNPACKAGE, PKG_IDS_CORRUPT, kHand, longPath.c_str());
    // 511 characters and the closing zero fill a buffer of 512; the 700 of the path alone would
    // overrun it.
    EXPECT_EQ(511u, host.messages.at(0).text.size());
}

// PkgContextMessage takes no caption: it picks one by the context's mode, so the same text appears
// under "Unpackage" when reading and "Package" when creating.
TEST_F(MessageTest, ContextCaptionFollowsTheMode) {
    PkgContext c{};
    c.host = &host;
    c.mode = PKG_MODE_READ;
    PkgContextMessage(&c, PKG_IDS_NO_MEMORY, kHand);
    c.mode = PKG_MODE_CREATE;
    PkgContextMessage(&c, PKG_IDS_NO_MEMORY, kHand);
    EXPECT_EQ("Unpackage", host.messages.at(0).caption);
    EXPECT_EQ("Package", host.messages.at(1).caption);
}

// ---------------------------------------------------------------------------
// File operations: each failure in the package's words, Retry on removable
// drives only.

struct FileOpCase {
    const char* name;
    Op op;
    // What the box shows on each kind of drive. The ids are numbers and not the PKG_IDS names, so
    // that renumbering a message fails here.
    unsigned removableId, removableStyle, fixedId, fixedStyle;
};

// The id for a removable drive is one above that for a fixed drive, as 1030 and 1029 for Read. The
// style changes with the drive for Read and Write alone; the other four show OK and Cancel on a
// fixed drive too, where OK repeats nothing.
const FileOpCase kFileOps[] = {
    {"Open", Op::Open, 1024, kHandOkCancel, 1023, kHandOkCancel},
    {"Create", Op::Create, 1026, kHandOkCancel, 1025, kHandOkCancel},
    {"Close", Op::Close, 1028, kHandOkCancel, 1027, kHandOkCancel},
    {"Read", Op::Read, 1030, kQuestionOkCancel, 1029, kHand},
    {"Write", Op::Write, 1032, kQuestionOkCancel, 1031, kHand},
    {"Seek", Op::Seek, 1034, kHandOkCancel, 1033, kHandOkCancel},
};

class FileOpTest : public PackageTest, public ::testing::WithParamInterface<FileOpCase> {
protected:
    // A context on the drive's DEMO.PKG, opened for reading and writing.
    PkgContext* Context(char drive) {
        c_.host = &host;
        c_.mode = PKG_MODE_READ;
        std::snprintf(c_.path, sizeof c_.path, "%c:\\DEMO.PKG", drive);
        // This flag, and not the path, is what the context carries about the drive; the expected
        // ids and the repeating on OK differ with it.
        c_.removable = PkgIsRemovableDrive(&host, c_.path);
        host.DiskIn(drive)->files["\\DEMO.PKG"].data = Bytes(100, 7);
        // Opened through the host itself and before a test injects its failure, so that the
        // failure is left for the operation under test. Both reading and writing are run on this
        // one handle.
        c_.fileHandle = host.Open(c_.path, PKG_OF_READWRITE);
        return &c_;
    }
    // Runs the operation once; true when it succeeded.
    bool Run(PkgContext* c, bool retry) {
        // Each operation has its own sign of success: a handle other than PKG_FILE_ERROR, 0 for a
        // close, the full 28 bytes for a read or write, the new position for a seek. A short count
        // is therefore a failure. Both 28 and 10 lie within the 100 bytes of the file.
        uint8_t buffer[28] = {};
        switch (GetParam().op) {
        case Op::Open: return PkgOpenFile(c, PKG_OF_READ, retry) != PKG_FILE_ERROR;
        case Op::Create: return PkgCreateFile(c, 0, retry) != PKG_FILE_ERROR;
        case Op::Close: return PkgCloseFile(c, retry) == 0;
        case Op::Read: return PkgRead(c, buffer, 28, retry) == 28;
        case Op::Write: return PkgWrite(c, buffer, 28, retry) == 28;
        case Op::Seek: return PkgSeek(c, 10, PKG_SEEK_SET, retry) == 10;
        default: return false;
        }
    }
    PkgContext c_{};
};

TEST_P(FileOpTest, RemovableDriveRepeatsOnOkUntilItSucceeds) {
    PkgContext* c = Context('A');
    // The operation fails twice with -1 and then works: two boxes, each answered OK, and the third
    // attempt gives the result.
    host.Inject(GetParam().op, -1, 2);
    host.Then(0, PKG_IDOK);
    host.Then(0, PKG_IDOK);
    EXPECT_TRUE(Run(c, true));
    const Message expected{GetParam().removableId, "", "Unpackage", GetParam().removableStyle};
    ASSERT_EQ(2u, host.messages.size());
    for (const Message& m : host.messages) {
        EXPECT_EQ(expected.id, m.id);
        EXPECT_EQ(expected.style, m.style);
        // The wording differs by operation, so the text is searched for the path instead of
        // compared whole.
        EXPECT_NE(std::string::npos, m.text.find("A:\\DEMO.PKG"));
    }
}

TEST_P(FileOpTest, RemovableDriveCancelGivesTheFailure) {
    PkgContext* c = Context('A');
    host.Inject(GetParam().op, -1, 1);
    host.Then(GetParam().removableId, PKG_IDCANCEL);
    EXPECT_FALSE(Run(c, true));
    EXPECT_EQ(1u, host.messages.size());
}

TEST_P(FileOpTest, FixedDriveReportsOnceWhateverTheAnswer) {
    PkgContext* c = Context('C');
    // One failure only: were the operation repeated after the OK, it would succeed and Run would
    // be true. The false result shows that OK on a fixed drive does not repeat.
    host.Inject(GetParam().op, -1, 1);
    host.Then(0, PKG_IDOK);
    EXPECT_FALSE(Run(c, true));
    ASSERT_EQ(1u, host.messages.size());
    EXPECT_EQ(GetParam().fixedId, host.messages[0].id);
    EXPECT_EQ(GetParam().fixedStyle, host.messages[0].style);
}

// With retry false the caller gets the bare failure, even on a floppy. Later tests close a volume
// this way to avoid any box.
TEST_P(FileOpTest, WithoutRetryNothingIsReported) {
    PkgContext* c = Context('A');
    host.Inject(GetParam().op, -1, 1);
    EXPECT_FALSE(Run(c, false));
    EXPECT_TRUE(host.messages.empty());
}

// The case's name becomes the end of the test's name, so it must be unique in the table and hold
// nothing but letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Ops, FileOpTest, ::testing::ValuesIn(kFileOps),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PackageTest, ShortReadCountsAsFailedAndIsRepeatedWhole) {
    // 10 of 28 bytes: on a fixed disk 1029 once; on a floppy 1030 and, on OK,
    // the read of 28 bytes again (the 10 bytes are not taken back).
    for (char drive : {'C', 'A'}) {
        SCOPED_TRACE(drive);
        host.messages.clear();
        PkgContext c{};
        c.host = &host;
        c.mode = PKG_MODE_READ;
        std::snprintf(c.path, sizeof c.path, "%c:\\DEMO.PKG", drive);
        c.removable = PkgIsRemovableDrive(&host, c.path);
        // Varied bytes, unlike a constant fill, let the comparison below tell from which position
        // the data was read.
        Bytes file = NoiseBytes(100);
        host.DiskIn(drive)->files["\\DEMO.PKG"].data = file;
        c.fileHandle = host.Open(c.path, PKG_OF_READ);
        host.Inject(Op::Read, 10);
        uint8_t buffer[28];
        const int32_t got = PkgRead(&c, buffer, 28, true);
        if (drive == 'C') {
            EXPECT_EQ(10, got);
            EXPECT_EQ(std::vector<unsigned>{1029}, host.MessageIds());
        } else {  // the default answer to the first box is Cancel; script OK
            EXPECT_EQ(10, got);
            EXPECT_EQ(std::vector<unsigned>{1030}, host.MessageIds());
            host.messages.clear();
            // The cancelled read has left the file at 10, and this short one moves it on to 20.
            // The repeat after OK asks for the full 28 and gets bytes 20 to 47, hence the offset
            // of 20 in the comparison.
            host.Inject(Op::Read, 10);
            host.Then(1030, PKG_IDOK);
            EXPECT_EQ(28, PkgRead(&c, buffer, 28, true));
            EXPECT_EQ(0, std::memcmp(buffer, file.data() + 20, 28));
        }
        // The context was not made by PkgOpen, so the test closes the handle through the host.
        host.Close(c.fileHandle);
    }
}

// ---------------------------------------------------------------------------
// The next disk.

TEST_F(PackageTest, NextDiskCancelThenNoAsksForTheSameDiskAgain) {
    PkgContext c{};
    c.host = &host;
    std::strcpy(c.path, kFloppyPath);
    // Volumes count from 0 and disks from 1: with volume 0 done the next volume is 1, which the
    // user is asked for as disk #2.
    c.volumeNumber = 1;
    struct Case {
        uint16_t mode;
        const char* text;
        unsigned id;
    } cases[] = {
        {PKG_MODE_READ, "Insert disk #2 containing file A:\\DEMO.PKG into drive A.", 1012},
        {PKG_MODE_CREATE, "Insert disk #2 into drive A.", 1011},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id);
        host.messages.clear();
        c.mode = k.mode;
        // Cancel on the disk prompt leads to question 1005, whether to give up. No returns to the
        // same prompt, Yes ends the call with false.
        host.Script({{k.id, PKG_IDCANCEL, nullptr},
                     {1005, PKG_IDNO, nullptr},
                     {k.id, PKG_IDCANCEL, nullptr},
                     {1005, PKG_IDYES, nullptr}});
        EXPECT_FALSE(PkgNextDisk(&c));
        ASSERT_EQ(4u, host.messages.size());
        EXPECT_EQ(k.text, host.messages[0].text);
        EXPECT_EQ(host.messages[0], host.messages[2]);
        EXPECT_EQ(kDiskStyle, host.messages[0].style);
        // The second button is the default here, so pressing Enter means No and does not abandon
        // the package.
        EXPECT_EQ(PKG_MB_YESNO | PKG_MB_ICONQUESTION | PKG_MB_DEFBUTTON2, host.messages[1].style);
        host.Then(k.id, PKG_IDOK);
        // Giving up leaves the context usable. PkgNextDisk does not advance volumeNumber either:
        // the second case reuses the context and is again asked for disk #2. The count moves on
        // when PkgOpenVolume accepts a volume.
        EXPECT_TRUE(PkgNextDisk(&c));
    }
    EXPECT_TRUE(host.scriptErrors.empty());
}

TEST_F(PackageTest, NextDiskClosesTheOpenVolume) {
    host.DiskIn('A')->files["\\DEMO.PKG"].data = Bytes(10);
    PkgContext c{};
    c.host = &host;
    std::strcpy(c.path, kFloppyPath);
    c.volumeNumber = 1;  // volume 0 is open
    c.fileHandle = host.Open(c.path, PKG_OF_READ);
    host.Then(0, PKG_IDOK);
    EXPECT_TRUE(PkgNextDisk(&c));
    // The handle is cleared as well as closed, so that the context does not hold on to a file of
    // the disk being taken out.
    EXPECT_EQ(PKG_NO_FILE, c.fileHandle);
    EXPECT_EQ(0, host.OpenFiles());
}

// ---------------------------------------------------------------------------
// Validation of the first volume, in order.

Bytes GoodVolume(uint16_t volumeNumber = 0, uint32_t timeStamp = 0x12345678) {
    // Builds a one-volume package whose header block asks for 200 KB, then patches the volume
    // number in the header. The number has 16 bits, low byte first, at offset 10, and only the low
    // byte is set here: a number above 255 needs byte 11 set by the caller.
    WriterOptions o;
    o.timeStamp = timeStamp;
    o.headerBlock = Bytes(28, 0);
    o.headerBlock[12] = 200;  // requiredKB
    TestWriter w(o);
    w.AddEntry(1, false, Bytes(40, 1));
    Bytes v = w.Volumes().at(0);
    v[10] = uint8_t(volumeNumber);
    return v;
}

struct OpenCase {
    const char* name;
    char drive;
    // Changes the bytes of a good volume before it goes on the disk; leaving them empty means that
    // no file is put there.
    void (*damage)(Bytes&);
    std::vector<TestHost::Answer> answers;
    std::vector<unsigned> expected;  // message ids in order
    bool opens;
};

void Intact(Bytes&) {}
void Mark2(Bytes& v) { v[0] = 2; }
// 1992 is 0x7C8 and 1993 is 0x7C9, so changing the low byte is enough to miss the 1992 that the
// test opens with.
void Signature1993(Bytes& v) { v[2] = 1993 & 0xFF; }
void Signature2One(Bytes& v) { v[6] = 1; }
// Shorter than the 26 bytes of the volume header, so the very first read comes up short.
void TenBytes(Bytes& v) { v.resize(10); }
void VolumeOne(Bytes& v) { v[10] = 1; }
void Signature1993VolumeOne(Bytes& v) { Signature1993(v), VolumeOne(v); }
// The volume header is whole, but only 20 of the 28 bytes of the header block follow it.
void ShortHeaderBlock(Bytes& v) { v.resize(26 + 20); }
void Missing(Bytes& v) { v.clear(); }

// A short volume header gives two messages, the failed read and then the refusal as no package; a
// short header block gives the read error alone, since the header has already passed. The volume
// number is compared on a floppy but not on a fixed drive, and after the signature: with both
// wrong, 1039 is the one message.
const OpenCase kOpenCases[] = {
    {"FixedIntact", 'C', Intact, {}, {}, true},
    {"FloppyIntact", 'A', Intact, {}, {}, true},
    {"FixedMark2", 'C', Mark2, {}, {1037}, false},
    {"FixedSignature1", 'C', Signature1993, {}, {1037}, false},
    {"FixedSignature2", 'C', Signature2One, {}, {1037}, false},
    {"FloppySignatureCancel", 'A', Signature1993, {{1039, PKG_IDCANCEL, nullptr}}, {1039}, false},
    {"FixedTenBytes", 'C', TenBytes, {}, {1029, 1037}, false},
    {"FloppyTenBytes",
     'A',
     TenBytes,
     {{1030, PKG_IDCANCEL, nullptr}, {1039, PKG_IDCANCEL, nullptr}},
     {1030, 1039},
     false},
    {"FixedVolumeNumberNotCompared", 'C', VolumeOne, {}, {}, true},
    {"FloppyVolumeNumber", 'A', VolumeOne, {{1040, PKG_IDCANCEL, nullptr}}, {1040}, false},
    {"FloppySignatureBeforeNumber",
     'A',
     Signature1993VolumeOne,
     {{1039, PKG_IDCANCEL, nullptr}},
     {1039},
     false},
    {"FixedShortHeaderBlock", 'C', ShortHeaderBlock, {}, {1029}, false},
    {"FixedMissing", 'C', Missing, {}, {1023}, false},
    {"FloppyMissing", 'A', Missing, {{1024, PKG_IDCANCEL, nullptr}}, {1024}, false},
};

class OpenVolumeTest : public PackageTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenVolumeTest, ChecksInOrder) {
    const OpenCase& k = GetParam();
    const std::string path = std::string(1, k.drive) + ":\\DEMO.PKG";
    Bytes v = GoodVolume();
    k.damage(v);
    if (!v.empty()) host.DiskIn(k.drive)->files["\\DEMO.PKG"].data = v;
    host.Script(k.answers);
    PkgContext* c = PkgOpen(&host, nullptr, path.c_str(), 1992, 0);
    EXPECT_EQ(k.opens, c != nullptr);
    EXPECT_EQ(k.expected, host.MessageIds());
    EXPECT_TRUE(host.scriptErrors.empty()) << host.scriptErrors.front();
    for (const Message& m : host.messages) {
        EXPECT_EQ("Unpackage", m.caption);
        EXPECT_NE(std::string::npos, m.text.find(path)) << m.text;
    }
    if (c != nullptr) {
        // The count is the context's own and not taken from the header: it is 1 both for a header
        // numbered 0 and for FixedVolumeNumberNotCompared, whose header says 1.
        EXPECT_EQ(1, c->volumeNumber);
        EXPECT_EQ(0x12345678u, c->timeStamp);
        PkgSummary s{};
        uint8_t block[28];
        ASSERT_TRUE(PkgGetHeaderBlock(c, block, sizeof block));
        s = PkgDecodeSummary(block, sizeof block);
        EXPECT_EQ(200u, s.requiredKB);
    }
    // Also reached with a null context when the open was refused; the check after it shows that a
    // refusal leaves no file open.
    PkgClose(c);
    EXPECT_EQ(0, host.OpenFiles());
}

INSTANTIATE_TEST_SUITE_P(Volumes, OpenVolumeTest, ::testing::ValuesIn(kOpenCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PackageTest, OkAfterRefusalOpensTheFileAgain) {
    // A user who changes the disk before pressing OK gets the right volume.
    host.DiskIn('A')->files["\\DEMO.PKG"].data = [] {
        Bytes v = GoodVolume();
        Signature1993(v);
        return v;
    }();
    DiskPtr good = TestHost::NewDisk();
    good->files["\\DEMO.PKG"].data = GoodVolume();
    // The action changes the disk while the box is up, so the new one is in the drive when OK
    // makes the library open the file again.
    host.Then(1039, PKG_IDOK, [&] { host.Insert('A', good); });
    PkgContext* c = PkgOpen(&host, nullptr, kFloppyPath, 1992, 0);
    EXPECT_NE(nullptr, c);
    EXPECT_EQ(std::vector<unsigned>{1039}, host.MessageIds());
    PkgClose(c);
}

// Validation of a later volume: volume number, then time stamp.
struct LaterCase {
    const char* name;
    uint16_t volumeNumber;
    uint32_t timeStamp;
    const char* expectedText;  // of the one message, or null for none
};

// The text counts disks from 1, so volume number 2 is reported as disk #3. The last case has both
// the number and the time stamp wrong and expects the message about the number alone.
const LaterCase kLaterCases[] = {
    {"Right", 1, 0x12345678, nullptr},
    {"TimeStampOffByOne", 1, 0x12345679,
     "File A:\\DEMO.PKG file has an invalid time stamp.  Please insert disk #2 containing the "
     "correct file."},
    {"DiskThreeForTwo", 2, 0x12345678,
     "You have inserted disk #3 containing file A:\\DEMO.PKG. Please insert disk #2."},
    {"NumberBeforeTimeStamp", 2, 0x12345679,
     "You have inserted disk #3 containing file A:\\DEMO.PKG. Please insert disk #2."},
};

class LaterVolumeTest : public PackageTest, public ::testing::WithParamInterface<LaterCase> {};

TEST_P(LaterVolumeTest, ChecksNumberThenTimeStamp) {
    const LaterCase& k = GetParam();
    PutVolumes(kFloppyPath, {GoodVolume(0), GoodVolume(k.volumeNumber, k.timeStamp)});
    PkgContext* c = PkgOpen(&host, nullptr, kFloppyPath, 1992, 0);
    ASSERT_NE(nullptr, c);
    host.Insert('A', disks[1]);
    // Takes the place of PkgNextDisk, which would ask for the disk and add its own message to
    // those checked below. PkgOpenVolume then finds the second volume already in the drive.
    PkgCloseFile(c, false);
    host.Then(0, PKG_IDCANCEL);
    EXPECT_EQ(k.expectedText == nullptr, PkgOpenVolume(c));
    if (k.expectedText == nullptr) {
        EXPECT_TRUE(host.messages.empty());
        EXPECT_EQ(2, c->volumeNumber);
    } else {
        ASSERT_EQ(1u, host.messages.size());
        EXPECT_EQ(k.expectedText, host.messages[0].text);
    }
    PkgClose(c);
    EXPECT_EQ(0, host.OpenFiles());
}

INSTANTIATE_TEST_SUITE_P(Volumes, LaterVolumeTest, ::testing::ValuesIn(kLaterCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PackageTest, TimeStampPromptOkTriesTheNewDisk) {
    // The first volume, a second one whose time stamp is off by one, and the right second one,
    // each on its own disk.
    PutVolumes(kFloppyPath, {GoodVolume(0), GoodVolume(1, 0x12345679), GoodVolume(1)});
    PkgContext* c = PkgOpen(&host, nullptr, kFloppyPath, 1992, 0);
    ASSERT_NE(nullptr, c);
    PkgCloseFile(c, false);
    host.Insert('A', disks[1]);
    host.Then(1038, PKG_IDOK, [&] { host.Insert('A', disks[2]); });
    EXPECT_TRUE(PkgOpenVolume(c));
    EXPECT_EQ(std::vector<unsigned>{1038}, host.MessageIds());
    EXPECT_EQ(PKG_MB_ICONHAND | PKG_MB_OKCANCEL, host.messages[0].style);
    PkgClose(c);
}

// Volumes that each hold only their header, numbered 0 to 65535: the search
// for an entry goes from each to the next, and none follows the last. The
// volume counter of 16 bits would wrap round to 0 there, and volume 0 would
// be taken again for ever.
TEST_F(PackageTest, NoVolumeFollowsNumber65535) {
    for (unsigned k = 0; k < 65536; ++k) {
        Bytes v = GoodVolume(uint16_t(k));
        // Cuts off the entries and leaves the header and its block of 28 bytes, so the search
        // finds nothing here and goes on to the next disk. The time stamps are all alike, or the
        // later volumes would be refused.
        v.resize(PKG_VOLUME_HEADER_SIZE + 28);
        // Completes the number GoodVolume has half written: for 65535 both bytes are 0xFF, for 256
        // they are 0 and 1.
        v[11] = uint8_t(k >> 8);
        DiskPtr disk = TestHost::NewDisk();
        disk->files["\\DEMO.PKG"].data = std::move(v);
        disks.push_back(std::move(disk));
    }
    host.Insert('A', disks.front());
    ChangeDisksOnRequest('A');
    PkgContext* c = PkgOpen(&host, nullptr, kFloppyPath, 1992, 0);
    ASSERT_NE(nullptr, c);
    EXPECT_FALSE(PkgBeginEntry(c, PKG_FILE_LIST_ENTRY, 1));
    ASSERT_FALSE(host.messages.empty());
    // 65536 volumes take 65535 requests, and the one message beyond them is the error that ends
    // the search.
    EXPECT_EQ(65535u, host.messages.size() - 1);  // a disk asked for each but the first
    EXPECT_EQ("File A:\\DEMO.PKG is corrupt.  Unpackaging has been cancelled.",
              host.messages.back().text);
    PkgClose(c);
    EXPECT_EQ(0, host.OpenFiles());
}

// Paths: a name the host refuses, and one too long for the path field.
TEST_F(PackageTest, InvalidOrOverlongPathsAreRefusedWith1021) {
    // 3 + 130 + 9 = 142 characters, more than the 127 that fit. The message still quotes the path
    // whole.
    const std::string overlong = "C:\\" + std::string(130, 'D') + "\\DEMO.PKG";
    for (const std::string& path : {std::string("C:\\BAD?.PKG"), overlong}) {
        host.messages.clear();
        EXPECT_EQ(nullptr, PkgOpen(&host, nullptr, path.c_str(), 1992, 0));
        EXPECT_EQ(nullptr, PkgCreate(&host, nullptr, path.c_str(), 1992, 0, nullptr, 0));
        ASSERT_EQ(2u, host.messages.size());
        EXPECT_EQ("File name " + path + " is not a valid file name.", host.messages[0].text);
        EXPECT_EQ("Unpackage", host.messages[0].caption);
        EXPECT_EQ("Package", host.messages[1].caption);
        EXPECT_EQ(PKG_IDS_BAD_NAME, host.messages[1].id);
    }
    // The refusal comes before anything is created on the disk.
    EXPECT_FALSE(host.Exists("C:\\BAD?.PKG"));
}

TEST_F(PackageTest, PathOfExactlyTheFieldFitsAndIsKept) {
    // 3 for the drive and root, 120 letters and 4 for the extension make 127, the longest path
    // that is accepted; the closing zero takes one more place.
    const std::string path = "C:\\" + std::string(127 - 3 - 4, 'D') + ".PKG";
    ASSERT_EQ(127u, path.size());
    PkgContext* c = PkgCreate(&host, nullptr, path.c_str(), 1992, 0, nullptr, 0);
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(path, PkgGetPath(c));
    EXPECT_EQ('C', PkgGetDriveLetter(c));
    PkgClose(c);
}

}  // namespace
}  // namespace tavtest
