// The unpack driver under Wine: whole runs into real directories, every
// question and failure a real look window that a person answers from a
// thread of their own, by its class and caption, as they come.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <system_error>
#include <thread>

#include "engine/output_file.h"
#include "tests/look/test_dialog_support.h"
#include "tests/package/fixture.h"
#include "tests/person/person.h"
#include "tests/win32/wine_drive.h"
#include "unpack/internal.h"
#include "unpack/unpack.h"

namespace {

namespace fs = std::filesystem;
using tavtest::Bytes;

constexpr char kLookDialog[] = "TavUnpkg.Dialog";
constexpr int kMessageText = 102;  // the text of the look's message box

// One file of a test package: its name, contents and stored date and time.
struct File {
    std::string name;
    Bytes data;
    uint16_t date = 0x2A6F;  // 2001-03-15
    uint16_t time = 0x6C2E;  // 13:33:28
    int64_t listed = -1;     // the size the file list gives, when not the data's
};

// The volumes of a package of these files, made in memory on disks of
// `capacity` bytes each (one volume when it is large enough).
std::vector<Bytes> PackageVolumes(const std::vector<File>& files, uint32_t capacity = UINT32_MAX,
                                  bool headerBlock = true) {
    std::vector<PkgFileItem> items;
    uint32_t requiredKB = 0;
    for (const File& f : files) {
        PkgFileItem item = {};
        std::snprintf(item.name, sizeof item.name, "%s", f.name.c_str());
        item.date = f.date;
        item.time = f.time;
        item.size = uint32_t(f.listed >= 0 ? f.listed : int64_t(f.data.size()));
        items.push_back(item);
        requiredKB += PkgKilobytes(item.size);
    }
    return tavtest::VolumesMadeInMemory(capacity, [&](PkgHost* host, const char* path) {
        uint8_t block[PKG_HEADER_BLOCK_SIZE] = {};
        PkgEncodeSummary(PkgSummary{uint16_t(files.size()), requiredKB}, block, sizeof block);
        PkgContext* c = PkgCreate(host, nullptr, path, PKG_SIGNATURE1, PKG_SIGNATURE2,
                                  headerBlock ? block : nullptr, headerBlock ? sizeof block : 0);
        const Bytes list = PkgEncodeFileList(items);
        EXPECT_TRUE(PkgAddEntry(c, PKG_FILE_LIST_ENTRY, 1, list.data(), uint32_t(list.size())));
        for (size_t i = 0; i < files.size(); ++i)
            EXPECT_TRUE(PkgAddEntry(c, PkgFileEntryId(uint32_t(i)), 1, files[i].data.data(),
                                    uint32_t(files[i].data.size())));
        PkgClose(c);
    });
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What the person saw in one window, and what they pressed.
struct Seen {
    std::string caption;
    std::string text;
    bool operator==(const Seen& o) const { return caption == o.caption && text == o.text; }
};
std::ostream& operator<<(std::ostream& out, const Seen& s) {
    return out << "[" << s.caption << "] " << s.text;
}

// One answer of the person: the window they wait for (by caption), then an
// action of theirs (changing the disk, making room), then the button.
struct Step {
    std::string caption;
    int button;
    std::function<void(HWND window)> before = nullptr;
    bool ends = true;  // the button ends the window (not so the status window's Cancel)
    // When given, the button is pressed the first time the driver moves the
    // meter, names a file or ends a question with no question up and this
    // holding of the window: the person watches every change (see
    // WatchStatus).
    std::function<bool(HWND window)> pressWhen = nullptr;
};

// The texts of a look window: the message box's text or the overwrite
// prompt's question.
std::string WindowText(HWND window) {
    HWND text = GetDlgItem(window, kMessageText);
    if (!text) text = GetDlgItem(window, UNPACK_OVERWRITE_QUESTION);
    return text ? person::TextOf(text) : person::TextOf(window);
}

HWND FindQuestion() {
    for (const char* caption : {"Unpackage", "Package"})
        if (HWND w = person::FindTopWindow(kLookDialog, caption, GetCurrentProcessId())) return w;
    return nullptr;
}

// A person watching the status window for the moment to act (a step with
// pressWhen): each time the driver moves the meter or names the file it
// writes (between two blocks of a file), or a question ends, a hook on the
// driver's thread looks whether that moment has come, and presses the button
// then, before the driver goes on; the press is handled where the driver
// next handles its messages (after a question, once the first block of the
// file it asked about is written). So a person acts inside a file however fast the file is
// written, and never has to be quick.
struct Watch {
    std::function<bool(HWND window)> when;
    int button = 0;
    std::atomic<bool> pressed{false};
};
Watch* watch = nullptr;  // the driver's thread's, while a run is watched

LRESULT CALLBACK WatchStatus(int code, WPARAM wParam, LPARAM lParam) {
    const auto* sent = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    const bool changed =
        sent->message == PMM_SETPOS || sent->message == WM_NCDESTROY ||
        (sent->message == WM_SETTEXT && GetDlgCtrlID(sent->hwnd) == UNPACK_STATUS_LINE2);
    if (code == HC_ACTION && changed && watch && !watch->pressed) {
        HWND status = person::FindTopWindow(kLookDialog, "Package Status", GetCurrentProcessId());
        if (status && !FindQuestion() && watch->when(status)) {
            person::Click(GetDlgItem(status, watch->button));
            watch->pressed = true;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The main window of the run: a plain top-level window that the driver
// disables and enables again; its thread is the driver's.

HWND MainWindow() {
    static const ATOM atom = [] {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "UnpackDriverTestMain";
        return RegisterClassA(&wc);
    }();
    (void)atom;
    HWND w = CreateWindowA("UnpackDriverTestMain", "Driver test", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                           10, 10, 300, 200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    return w;
}

// The scratch of the runs is a fixed drive of its own, so that the paths
// the driver is given (at most 127 characters) are as long wherever the
// tree is built: S:\<test>\... It stands while the program runs: Wine
// takes a Unix path under it for a path on the drive, and goes on doing so
// once the drive is gone.
constexpr char kScratchDrive = 'S';
const std::string kScratch = TAV_BINARY_DIR "/tests/unpack/scratch";

class ScratchDrive : public testing::Environment {
    void SetUp() override {
        fs::create_directories(WindowsPathOf(kScratch));
        ASSERT_TRUE(DefineWineDrive(kScratchDrive, kScratch, DRIVE_FIXED));
    }
    void TearDown() override { DefineWineDrive(kScratchDrive, "", 0); }
};
testing::Environment* const scratchDrive = testing::AddGlobalTestEnvironment(new ScratchDrive);

class DriverTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(looktest::UseLook(true));
        InitUnpackWindows(GetModuleHandleA(nullptr), FALSE);
    }
    void SetUp() override {
        root = kScratch + "/" + testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(root);
        fs::create_directories(root + "/out");
        main = MainWindow();
    }
    void TearDown() override {
        DestroyWindow(main);
        DefineWineDrive('A', "", 0);
    }

    // The Windows path of a Unix one: on the scratch drive for the scratch.
    static std::string Win(const std::string& unix) {
        if (unix.compare(0, kScratch.size(), kScratch) != 0) return WindowsPathOf(unix);
        std::string path = WindowsPathOf(unix.substr(kScratch.size()));  // Z:\<test>\...
        path[0] = kScratchDrive;
        return path;
    }
    std::string Out(const std::string& name = "") const {
        return Win(root + "/out") + (name.empty() ? "" : "\\" + name);
    }
    // The package as one volume on the fixed drive.
    std::string PutPackage(const std::vector<File>& files, bool headerBlock = true) {
        const std::string path = Win(root) + "\\DEMO.PKG";
        WriteBytes(path, PackageVolumes(files, UINT32_MAX, headerBlock).at(0));
        return path;
    }

    // Runs `run` on this thread while the person answers the steps in order.
    // Any further question is recorded and answered the way out (No to All, No,
    // Cancel, OK), so that a run that asks more than expected still ends.
    void WithPerson(const std::vector<Step>& steps, const std::function<void()>& run) {
        std::atomic<bool> finished{false};
        Watch watching;
        for (const Step& step : steps)
            if (step.pressWhen) watching.when = step.pressWhen, watching.button = step.button;
        HHOOK hook = nullptr;
        if (watching.when) {
            watch = &watching;
            hook = SetWindowsHookExA(WH_CALLWNDPROCRET, WatchStatus, nullptr, GetCurrentThreadId());
        }
        std::thread person([&] {
            for (const Step& step : steps) {
                std::string error;
                HWND w = nullptr;
                person::WaitUntil([&] {
                    w = person::FindTopWindow(kLookDialog, step.caption.c_str(),
                                              GetCurrentProcessId());
                    return w != nullptr || finished;
                });
                if (!w) {
                    problems.push_back("no window " + std::string(kLookDialog) + " \"" +
                                       step.caption + "\"");
                    return;
                }
                if (step.before) step.before(w);
                if (!step.ends) {
                    if (!step.pressWhen) {
                        person::Click(GetDlgItem(w, step.button));
                        continue;
                    }
                    if (!person::WaitUntil([&] { return watching.pressed || finished; }) ||
                        !watching.pressed)
                        problems.push_back("the moment to press was never seen");
                    continue;
                }
                person::WaitUntil([&] { return person::FocusOf(w) != nullptr; });
                seen.push_back({step.caption, WindowText(w)});
                const std::string pressed = person::PressButton(w, step.button);
                if (!pressed.empty()) problems.push_back(pressed);
            }
            while (!finished) {
                HWND w = nullptr;
                if (!person::WaitUntil(
                        [&] { return (w = FindQuestion()) != nullptr || finished; }) ||
                    !w)
                    continue;
                seen.push_back({person::TextOf(w), WindowText(w)});
                problems.push_back("unexpected: " + WindowText(w));
                for (int id : {UNPACK_OVERWRITE_NO_TO_ALL, IDNO, IDCANCEL, IDOK})
                    if (GetDlgItem(w, id) && IsWindowEnabled(GetDlgItem(w, id))) {
                        PostMessageA(w, WM_COMMAND, id, 0);
                        break;
                    }
                person::WaitUntilGone(w);
            }
        });
        run();
        if (hook) UnhookWindowsHookEx(hook);
        watch = nullptr;
        finished = true;
        person.join();
    }

    // A run of UnpackPackage with the person's answers; what it returned.
    BOOL Unpack(const std::string& package, const std::string& destination,
                const std::vector<Step>& steps) {
        BOOL result = FALSE;
        WithPerson(steps,
                   [&] { result = UnpackPackage(main, package.c_str(), destination.c_str()); });
        EXPECT_TRUE(IsWindowEnabled(main)) << "the main window stayed disabled";
        EXPECT_EQ(nullptr,
                  person::FindTopWindow(kLookDialog, "Package Status", GetCurrentProcessId()))
            << "the status window stayed";
        return result;
    }

    std::string root;
    HWND main = nullptr;
    std::vector<Seen> seen;
    std::vector<std::string> problems;
};

const Step kCompleted = {"Unpackage", IDOK};
const Seen kCompletedSeen = {"Unpackage", "Unpackage Completed."};
const Seen kCancelledSeen = {"Unpackage", "Unpackaging of files was cancelled."};

Bytes Pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t((i * 7 + seed) ^ (i >> 9));
    return b;
}

// The time of last change that Windows gives the file.
FILETIME LastWrite(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}

FILETIME ListTime(uint16_t date, uint16_t time) {
    FILETIME local, utc;
    DosDateTimeToFileTime(date, time, &local);
    LocalFileTimeToFileTime(&local, &utc);
    return utc;
}

// The meter as it stands while a window of the run is up.
struct Meter {
    LONG range = -1, position = -1;
};
Meter ReadMeter() {
    HWND status = person::FindTopWindow(kLookDialog, "Package Status", GetCurrentProcessId());
    HWND meter = status ? GetDlgItem(status, UNPACK_METER) : nullptr;
    return {LONG(SendMessageA(meter, PMM_GETRANGE, 0, 0)),
            LONG(SendMessageA(meter, PMM_GETPOS, 0, 0))};
}

TEST_F(DriverTest, WritesEveryFileWithItsDateAndCountsStartedKilobytes) {
    const std::vector<File> files = {
        {"ONE.TXT", Pattern(1, 1), 0x2A6F, 0x6C2E},                               // 1 KB
        {"K.DAT", Pattern(1024, 2), 0x1021, 0x0000},                              // 1 KB
        {"K1.DAT", Pattern(1025, 3), 0x3B9F, 0xBF7D},                             // 2 KB
        {"EMPTY", {}, 0x2A6F, 0x0001},                                            // 0 KB
        {"BLOCKS.BIN", tavtest::NoiseBytes(3 * 16384 + 100, 4), 0x4C21, 0x8421},  // 16+16+16+1
        {"\xC9T\xC9.TXT", tavtest::TextBytes(5000, 5), 0x2A70, 0x6C2E},           // 5 KB
        {"LAST", Pattern(10, 6), 0x2A6F, 0x6C2E},                                 // 1 KB, asked for
    };
    const std::string package = PutPackage(files);
    WriteBytes(Out("LAST"), Pattern(3, 9));
    Meter atLast;
    const std::vector<Step> steps = {
        {"Unpackage", UNPACK_OVERWRITE_YES, [&](HWND) { atLast = ReadMeter(); }}, kCompleted};
    EXPECT_TRUE(Unpack(package, Out(), steps));
    EXPECT_EQ(
        (std::vector<Seen>{
            {"Unpackage", "File " + Out("LAST") +
                              " already exists.\r\n\r\nWould you like to overwrite this file?"},
            kCompletedSeen}),
        seen);
    EXPECT_TRUE(problems.empty()) << problems.front();
    // 1 + 1 + 2 + 0 + 49 + 5 + 1 in all; all but the last file's done.
    EXPECT_EQ(59, atLast.range);
    EXPECT_EQ(58, atLast.position);
    for (const File& f : files) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(f.data, ReadBytes(Out(f.name)));
        const FILETIME want = ListTime(f.date, f.time), got = LastWrite(Out(f.name));
        EXPECT_EQ(want.dwLowDateTime, got.dwLowDateTime);
        EXPECT_EQ(want.dwHighDateTime, got.dwHighDateTime);
    }
    EXPECT_EQ(files.size(), size_t(std::distance(fs::directory_iterator(root + "/out"),
                                                 fs::directory_iterator())))
        << "a temporary file stayed";
}

// --- The overwrite answers ------------------------------------------------

// Four files, of which A, C and D exist (D read-only) and B does not.
struct OverwriteCase {
    const char* label;
    std::vector<int> answers;  // one per question, in the order asked
    bool aNew, cNew, dNew;     // which existing files end up with the package's content
};
const OverwriteCase kOverwriteCases[] = {
    {"NoToAllAtTheFirst", {UNPACK_OVERWRITE_NO_TO_ALL}, false, false, false},
    {"YesToAllAtTheFirst", {UNPACK_OVERWRITE_YES_TO_ALL}, true, true, true},
    {"YesNoYesAskEachTime",
     {UNPACK_OVERWRITE_YES, UNPACK_OVERWRITE_NO, UNPACK_OVERWRITE_YES},
     true,
     false,
     true},
    {"NoThenYesToAll", {UNPACK_OVERWRITE_NO, UNPACK_OVERWRITE_YES_TO_ALL}, false, true, true},
};

class OverwriteTest : public DriverTest, public testing::WithParamInterface<OverwriteCase> {};

TEST_P(OverwriteTest, AnswersStandAsTheyWereGiven) {
    const OverwriteCase& k = GetParam();
    const std::vector<File> files = {{"A", Pattern(3000, 1)},
                                     {"B", Pattern(20000, 2)},
                                     {"C", Pattern(17000, 3)},
                                     {"D", Pattern(40000, 4)}};
    const std::string package = PutPackage(files);
    const Bytes old = Pattern(500, 99);
    for (const char* name : {"A", "C", "D"}) WriteBytes(Out(name), old);
    SetFileAttributesA(Out("D").c_str(), FILE_ATTRIBUTE_READONLY);

    std::vector<Step> steps;
    std::vector<Seen> expected;
    const char* asked[] = {"A", "C", "D"};
    for (size_t i = 0; i < k.answers.size(); ++i) {
        steps.push_back({"Unpackage", k.answers[i]});
        expected.push_back({"Unpackage", "File " + Out(asked[i]) +
                                             " already exists.\r\n\r\nWould you like to overwrite "
                                             "this file?"});
    }
    steps.push_back(kCompleted);
    expected.push_back(kCompletedSeen);
    EXPECT_TRUE(Unpack(package, Out(), steps));
    EXPECT_EQ(expected, seen);
    EXPECT_TRUE(problems.empty()) << problems.front();

    EXPECT_EQ(files[1].data, ReadBytes(Out("B")));
    EXPECT_EQ(k.aNew ? files[0].data : old, ReadBytes(Out("A")));
    EXPECT_EQ(k.cNew ? files[2].data : old, ReadBytes(Out("C")));
    EXPECT_EQ(k.dNew ? files[3].data : old, ReadBytes(Out("D")));
    // A replaced read-only file is an ordinary writable one.
    EXPECT_EQ(!k.dNew, (GetFileAttributesA(Out("D").c_str()) & FILE_ATTRIBUTE_READONLY) != 0);
    SetFileAttributesA(Out("D").c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(4, std::distance(fs::directory_iterator(root + "/out"), fs::directory_iterator()))
        << "a temporary file stayed";
}

INSTANTIATE_TEST_SUITE_P(Answers, OverwriteTest, testing::ValuesIn(kOverwriteCases),
                         [](const auto& info) { return std::string(info.param.label); });

// A name that the list gives twice: the second time, the file written the
// first time exists (though the later files were made ahead of it), and
// is asked about like any other.
class RepeatedNameTest : public DriverTest, public testing::WithParamInterface<int> {};

TEST_P(RepeatedNameTest, IsAskedAboutTheSecondTime) {
    const int answer = GetParam();
    const std::vector<File> files = {{"X", Pattern(3000, 1)},
                                     {"Y", Pattern(20000, 2)},
                                     {"X", Pattern(17000, 3)},
                                     {"Z", Pattern(100, 4)}};
    const std::string package = PutPackage(files);
    EXPECT_TRUE(Unpack(package, Out(), {{"Unpackage", answer}, kCompleted}));
    EXPECT_EQ((std::vector<Seen>{{"Unpackage", "File " + Out("X") +
                                                   " already exists.\r\n\r\nWould you like to "
                                                   "overwrite this file?"},
                                 kCompletedSeen}),
              seen);
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_EQ(answer == UNPACK_OVERWRITE_YES ? files[2].data : files[0].data, ReadBytes(Out("X")));
    EXPECT_EQ(files[1].data, ReadBytes(Out("Y")));
    EXPECT_EQ(files[3].data, ReadBytes(Out("Z")));
    EXPECT_EQ(3, std::distance(fs::directory_iterator(root + "/out"), fs::directory_iterator()))
        << "a temporary file stayed";
}

INSTANTIATE_TEST_SUITE_P(Answers, RepeatedNameTest,
                         testing::Values(UNPACK_OVERWRITE_YES, UNPACK_OVERWRITE_NO),
                         [](const auto& info) {
                             return info.param == UNPACK_OVERWRITE_YES ? "Yes" : "No";
                         });

// --- Links at output paths -------------------------------------------------

// Makes a symbolic link as a person on Linux does (Wine has no call that
// makes one): with ln, a Unix program that Wine starts and does not wait
// for. Windows sees the link only while its target is there: the target
// must stand until the link is seen; false when it was not seen in time.
bool MakeUnixLink(const std::string& target, const std::string& unixPath) {
    std::string line;
    for (const std::string& argument :
         {std::string("/bin/ln"), std::string("-s"), target, unixPath})
        line += (line.empty() ? "\"" : " \"") + argument + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return person::WaitUntil([&] {
        return GetFileAttributesA(WindowsPathOf(unixPath).c_str()) != INVALID_FILE_ATTRIBUTES;
    });
}

// A link stands at the path of the list's second file (made ahead of the
// driver, while the first is written): pointing out of the destination, at
// a file there or at nothing (Wine then shows nothing at the path).
struct LinkCase {
    const char* label;
    bool absolute;  // the link names its target by its whole path, else as ../OUTSIDE.TXT
    bool dangling;  // the target is not there
    int answer;
};
const LinkCase kLinkCases[] = {
    {"DanglingRelativeYes", false, true, UNPACK_OVERWRITE_YES},
    {"DanglingRelativeNo", false, true, UNPACK_OVERWRITE_NO},
    {"DanglingAbsoluteYesToAll", true, true, UNPACK_OVERWRITE_YES_TO_ALL},
    {"DanglingAbsoluteNoToAll", true, true, UNPACK_OVERWRITE_NO_TO_ALL},
    {"ToAFileYes", false, false, UNPACK_OVERWRITE_YES},
};

class LinkTest : public DriverTest, public testing::WithParamInterface<LinkCase> {};

TEST_P(LinkTest, IsAskedAboutAndReplacedNeverWrittenThrough) {
    const LinkCase& k = GetParam();
    const std::vector<File> files = {
        {"FIRST.TXT", Pattern(3000, 1)}, {"A.TXT", Pattern(100, 2)}, {"LAST.TXT", Pattern(10, 3)}};
    const std::string package = PutPackage(files);
    const std::string target = k.absolute ? root + "/elsewhere/OUTSIDE.TXT" : root + "/OUTSIDE.TXT";
    const std::string link = root + "/out/A.TXT";
    fs::create_directories(root + "/elsewhere");
    const Bytes outside = Pattern(40, 9);
    // A link that stays is replaced by a file, which goes then, so that the
    // next run's scratch can be emptied: Wine neither sees nor deletes a link
    // to nothing.
    struct RemoveLink {
        std::string link;
        ~RemoveLink() {
            const std::string file = link + ".GONE";
            WriteBytes(file, {});
            MoveFileExA(file.c_str(), link.c_str(), MOVEFILE_REPLACE_EXISTING);
            DeleteFileA(link.c_str());
        }
    } removeLink{Win(link)};
    WriteBytes(Win(target), outside);
    ASSERT_TRUE(MakeUnixLink(k.absolute ? target : "../OUTSIDE.TXT", link))
        << "the link " << link << " was never seen";
    if (k.dangling) {
        ASSERT_TRUE(DeleteFileA(Win(target).c_str()));
    }

    EXPECT_TRUE(Unpack(package, Out(), {{"Unpackage", k.answer}, kCompleted}));
    EXPECT_EQ((std::vector<Seen>{{"Unpackage", "File " + Out("A.TXT") +
                                                   " already exists.\r\n\r\nWould you like to "
                                                   "overwrite this file?"},
                                 kCompletedSeen}),
              seen);
    EXPECT_TRUE(problems.empty()) << problems.front();
    const bool replaced =
        k.answer == UNPACK_OVERWRITE_YES || k.answer == UNPACK_OVERWRITE_YES_TO_ALL;
    // Nothing was written where the link points.
    if (k.dangling) {
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(Win(target).c_str()));
    } else {
        EXPECT_EQ(outside, ReadBytes(Win(target)));
    }
    if (replaced) {
        EXPECT_EQ(files[1].data, ReadBytes(Out("A.TXT")));
    }
    EXPECT_EQ(files[0].data, ReadBytes(Out("FIRST.TXT")));
    EXPECT_EQ(files[2].data, ReadBytes(Out("LAST.TXT")));
    // No temporary file stayed; a link to nothing that stays is not seen.
    EXPECT_EQ(replaced || !k.dangling ? 3 : 2,
              std::distance(fs::directory_iterator(root + "/out"), fs::directory_iterator()));
}

INSTANTIATE_TEST_SUITE_P(Links, LinkTest, testing::ValuesIn(kLinkCases),
                         [](const auto& info) { return std::string(info.param.label); });

// --- Names that would not name a file inside the destination --------------

struct NameCase {
    const char* label;
    const char* name;
};
const NameCase kNameCases[] = {
    {"Parent", "..\\X.BAT"},
    {"DriveRelative", "C:X.BAT"},
    {"Device", "CON"},
    {"DeviceWithExtension", "NUL.TXT"},
    {"Wildcard", "X?.BAT"},
    {"Slash", "SUB/X.BAT"},
    // Windows would drop the dots and spaces at their ends: a file of
    // another name, or the directory or its parent.
    {"TrailingDot", "trail."},
    {"TrailingSpace", "trail "},
    {"DotsAndASpace", ".. "},
    {"ThreeDots", "..."},
    {"DotSpaceDot", ". ."},
    // Windows's devices: the console's, and COM and LPT with a superscript
    // digit (code page 1252).
    {"ConsoleInput", "CONIN$"},
    {"ConsoleOutput", "CONOUT$"},
    {"SuperscriptOne", "COM\xB9"},
    {"SuperscriptTwo", "COM\xB2"},
    {"SuperscriptWithExtension", "LPT\xB2.TXT"},
};

class NameTest : public DriverTest, public testing::WithParamInterface<NameCase> {};

TEST_P(NameTest, IsRefusedBeforeAnythingIsWrittenForIt) {
    const std::vector<File> files = {{"GOOD.TXT", Pattern(100, 1)},
                                     {GetParam().name, Pattern(100, 2)},
                                     {"LATER", Pattern(10, 3)}};
    const std::string package = PutPackage(files);
    EXPECT_FALSE(Unpack(package, Out(), {{"Unpackage", IDOK}}));
    EXPECT_EQ((std::vector<Seen>{{"Unpackage", "File name " + std::string(GetParam().name) +
                                                   " is not a valid file name."}}),
              seen);
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_EQ(files[0].data, ReadBytes(Out("GOOD.TXT")));
    EXPECT_FALSE(fs::exists(root + "/out/LATER"));
    EXPECT_EQ(1, std::distance(fs::directory_iterator(root + "/out"), fs::directory_iterator()));
    // Nothing beside the destination either: the package alone stays there.
    EXPECT_EQ(2, std::distance(fs::directory_iterator(root), fs::directory_iterator()));
}

INSTANTIATE_TEST_SUITE_P(Names, NameTest, testing::ValuesIn(kNameCases),
                         [](const auto& info) { return std::string(info.param.label); });

// When the system starts no thread to make the next files ahead (a limit
// on the process's threads), each file is made when it is taken, and one
// asked for and never taken is not made at all.
TEST_F(DriverTest, FilesAreMadeWhenTakenWhenNoThreadMakesThemAhead) {
    {
        MakeAhead maker([](std::function<void()>) -> std::thread {
            throw std::system_error(
                std::make_error_code(std::errc::resource_unavailable_try_again));
        });
        maker.Make(1, Out("B").c_str());
        maker.Make(2, Out("C").c_str());
        bool taken = true;
        const HFILE file = maker.Take(1, Out("B").c_str(), &taken);
        ASSERT_NE(HFILE_ERROR, file);
        EXPECT_FALSE(taken);
        EXPECT_EQ(3u, _lwrite(file, "abc", 3));
        _lclose(file);
    }
    EXPECT_EQ(Bytes({'a', 'b', 'c'}), ReadBytes(Out("B")));
    EXPECT_FALSE(fs::exists(root + "/out/C"));
}

TEST_F(DriverTest, ADestinationAndNameTooLongForAPathAreRefused) {
    const std::string name = "LONGNAME.TXT";
    const std::vector<File> files = {{name, Pattern(100, 1)}};
    const std::string package = PutPackage(files);
    // One character short of room for the name and its separator.
    std::string deep = root + "/out/";
    const size_t prefix = Out().size() + 1;
    deep += std::string(PKG_PATH_SIZE - 1 - prefix - name.size(), 'D');
    fs::create_directories(deep);
    const std::string destination = Win(deep);
    ASSERT_EQ(PKG_PATH_SIZE - 1 - name.size(), destination.size());
    EXPECT_FALSE(Unpack(package, destination, {{"Unpackage", IDOK}}));
    EXPECT_EQ(
        (std::vector<Seen>{{"Unpackage", "File name " + name + " is not a valid file name."}}),
        seen);
    EXPECT_TRUE(fs::is_empty(deep));
}

// --- The destination directory ---------------------------------------------

TEST_F(DriverTest, AMissingDestinationIsMadeComponentByComponentAfterYes) {
    const std::string package = PutPackage({{"X.TXT", Pattern(10, 1)}});
    fs::create_directories(root + "/drive");
    ASSERT_TRUE(DefineWineDrive('N', root + "/drive", DRIVE_FIXED));
    EXPECT_TRUE(Unpack(package, "N:\\NEW\\SUB", {{"Unpackage", IDYES}, kCompleted}));
    DefineWineDrive('N', "", 0);
    EXPECT_EQ((std::vector<Seen>{{"Unpackage",
                                  "The directory N:\\NEW\\SUB does not exist.  Would "
                                  "you like the directory to be created?"},
                                 kCompletedSeen}),
              seen);
    EXPECT_EQ(Pattern(10, 1), ReadBytes(root + "/drive/NEW/SUB/X.TXT"));
}

TEST_F(DriverTest, ARelativeDestinationStartsAtTheCurrentDirectory) {
    const std::string package = PutPackage({{"X.TXT", Pattern(10, 1)}});
    char saved[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, saved);
    ASSERT_TRUE(SetCurrentDirectoryA(Win(root).c_str()));
    const BOOL done = Unpack(package, "OUT2\\SUB", {{"Unpackage", IDYES}, kCompleted});
    SetCurrentDirectoryA(saved);
    EXPECT_TRUE(done);
    EXPECT_EQ(Pattern(10, 1), ReadBytes(root + "/OUT2/SUB/X.TXT"));
}

TEST_F(DriverTest, NoToTheMissingDirectoryEndsTheRunBeforeAnyWindow) {
    const std::string package = PutPackage({{"X.TXT", Pattern(10, 1)}});
    bool statusSeen = false;
    WithPerson({{"Unpackage", IDNO,
                 [&](HWND) {
                     statusSeen = person::FindTopWindow(kLookDialog, "Package Status",
                                                        GetCurrentProcessId()) != nullptr;
                 }}},
               [&] { EXPECT_FALSE(UnpackPackage(main, package.c_str(), Out("NEW").c_str())); });
    EXPECT_EQ(1u, seen.size());
    EXPECT_FALSE(statusSeen);
    EXPECT_TRUE(IsWindowEnabled(main));
    EXPECT_FALSE(fs::exists(root + "/out/NEW"));
}

TEST_F(DriverTest, AComponentThatCannotBeMadeIsNamedUnderPackage) {
    const std::string package = PutPackage({{"X.TXT", Pattern(10, 1)}});
    WriteBytes(Out("BLOCK"), Pattern(1, 1));  // a file where a directory is wanted
    EXPECT_FALSE(Unpack(package, Out("BLOCK\\SUB"), {{"Unpackage", IDYES}, {"Package", IDOK}}));
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ((Seen{"Package", "Error occured creating directory " + Out("BLOCK") + "."}), seen[1]);
}

// --- Cancellation while a file is written ----------------------------------

class CancelTest : public DriverTest, public testing::WithParamInterface<bool> {};

TEST_P(CancelTest, LeavesANewFilePartialAndAnOldOneAsItWas) {
    const bool existing = GetParam();
    // Text: a file long enough to take the driver several of its times for
    // messages to expand, so that the meter moves inside it.
    const std::vector<File> files = {{"BIG", tavtest::TextBytes(16u << 20, 5)},
                                     {"LATER", Pattern(10, 1)}};
    const std::string package = PutPackage(files);
    const Bytes old = Pattern(700, 7);
    if (existing) WriteBytes(Out("BIG"), old);

    std::vector<Step> steps;
    // Cancel once the file is being written, however fast that goes (the
    // meter moves only a few times a second): the driver handles messages
    // after the file's first block, and names the file then, or named it
    // already when it asked whether to replace it.
    std::atomic<bool> answered{!existing};
    if (existing)
        steps.push_back({"Unpackage", UNPACK_OVERWRITE_YES, [&](HWND) { answered = true; }});
    steps.push_back({"Package Status", IDCANCEL, nullptr, false, [&](HWND status) {
                         return answered && person::TextOf(GetDlgItem(
                                                status, UNPACK_STATUS_LINE2)) == Out("BIG");
                     }});
    steps.push_back({"Unpackage", IDYES});
    steps.push_back({"Unpackage", IDOK});
    EXPECT_FALSE(Unpack(package, Out(), steps));
    std::vector<Seen> expected;
    if (existing) expected.push_back(seen.at(0));
    expected.push_back({"Unpackage", "Are you sure you want to abort?"});
    expected.push_back(kCancelledSeen);
    EXPECT_EQ(expected, seen);
    EXPECT_TRUE(problems.empty()) << problems.front();
    if (existing) {
        EXPECT_EQ(old, ReadBytes(Out("BIG")));
    } else {
        const auto size = fs::file_size(root + "/out/BIG");
        EXPECT_GT(size, 0u);
        EXPECT_LT(size, files[0].data.size());
    }
    EXPECT_FALSE(fs::exists(root + "/out/LATER"));
    EXPECT_EQ(1, std::distance(fs::directory_iterator(root + "/out"), fs::directory_iterator()))
        << "a temporary file stayed";
}

INSTANTIATE_TEST_SUITE_P(Files, CancelTest, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Existing" : "New"; });

// --- Data that does not add up to the listed size ------------------------

// A file whose chunks all expand, but to more or fewer bytes than the file
// list gives it: the package is damaged, and the run must not end as if the
// file were whole.
struct SizeCase {
    const char* label;
    size_t dataSize;
    int64_t listed;
    bool existing;
    size_t kept;  // what a new file holds afterwards
};
const SizeCase kSizeCases[] = {
    {"OneByteLongNew", 1001, 1000, false, 0},
    {"PastTheSizeInALaterBlockNew", 3 * 16384, 2 * 16384 + 5, false, 2 * 16384},
    {"ShortNew", 40000, 40001, false, 40000},
    {"PastTheSizeExisting", 3 * 16384, 2 * 16384 + 5, true, 0},
    {"ShortExisting", 40000, 50000, true, 0},
};

class SizeTest : public DriverTest, public testing::WithParamInterface<SizeCase> {};

TEST_P(SizeTest, IsShownCorruptAndEndsTheRun) {
    const SizeCase& k = GetParam();
    std::vector<File> files = {{"FIRST", Pattern(3000, 1)},
                               {"BAD.DAT", tavtest::NoiseBytes(k.dataSize, 2)},
                               {"LATER", Pattern(10, 3)}};
    files[1].listed = k.listed;
    const std::string package = PutPackage(files);
    const Bytes old = Pattern(700, 7);
    if (k.existing) WriteBytes(Out("BAD.DAT"), old);

    std::vector<Step> steps;
    if (k.existing) steps.push_back({"Unpackage", UNPACK_OVERWRITE_YES});
    steps.push_back({"Unpackage", IDOK});
    EXPECT_FALSE(Unpack(package, Out(), steps));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ((Seen{"Unpackage",
                    "File " + Out("BAD.DAT") + " is corrupt.  Unpackaging has been cancelled."}),
              seen.back());
    EXPECT_EQ(k.existing ? 2u : 1u, seen.size()) << "no final message after a reported failure";
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_EQ(files[0].data, ReadBytes(Out("FIRST")));
    const Bytes got = ReadBytes(Out("BAD.DAT"));
    if (k.existing) {
        EXPECT_EQ(old, got);
    } else {
        EXPECT_EQ(Bytes(files[1].data.begin(), files[1].data.begin() + k.kept), got);
    }
    EXPECT_FALSE(fs::exists(root + "/out/LATER"));
    EXPECT_EQ(2, std::distance(fs::directory_iterator(root + "/out"), fs::directory_iterator()))
        << "a temporary file stayed";
}

INSTANTIATE_TEST_SUITE_P(Sizes, SizeTest, testing::ValuesIn(kSizeCases),
                         [](const auto& info) { return std::string(info.param.label); });

// --- A package on two disks in the floppy-typed drive ----------------------

TEST_F(DriverTest, ReadsAcrossDisksWithThePromptAndAWrongDisk) {
    const std::vector<File> files = {{"ONE.BIN", tavtest::NoiseBytes(50000, 1)},
                                     {"TWO.BIN", tavtest::NoiseBytes(45000, 2)},
                                     {"THREE.TXT", tavtest::TextBytes(30000, 3)}};
    const std::vector<Bytes> volumes = PackageVolumes(files, 40000);
    ASSERT_GE(volumes.size(), 3u);
    std::vector<std::string> disks;
    for (size_t i = 0; i < volumes.size(); ++i) {
        disks.push_back(root + "/disk" + std::to_string(i + 1));
        fs::create_directories(disks.back());
        WriteBytes(Win(disks.back()) + "\\DEMO.PKG", volumes[i]);
    }
    ASSERT_TRUE(DefineWineDrive('A', disks[0], DRIVE_REMOVABLE));
    auto insert = [&](size_t n) {
        return [&, n](HWND) { ASSERT_TRUE(DefineWineDrive('A', disks[n - 1], DRIVE_REMOVABLE)); };
    };
    std::vector<Step> steps = {{"Unpackage", IDOK, insert(3)},   // the wrong disk by mistake
                               {"Unpackage", IDOK, insert(2)}};  // "wrong disk": the right one
    for (size_t n = 3; n <= volumes.size(); ++n) steps.push_back({"Unpackage", IDOK, insert(n)});
    steps.push_back(kCompleted);
    EXPECT_TRUE(Unpack("A:\\DEMO.PKG", Out(), steps));
    ASSERT_EQ(steps.size(), seen.size());
    EXPECT_EQ("Insert disk #2 containing file A:\\DEMO.PKG into drive A.", seen[0].text);
    EXPECT_EQ("You have inserted disk #3 containing file A:\\DEMO.PKG. Please insert disk #2.",
              seen[1].text);
    EXPECT_EQ(kCompletedSeen, seen.back());
    EXPECT_TRUE(problems.empty()) << problems.front();
    for (const File& f : files) EXPECT_EQ(f.data, ReadBytes(Out(f.name))) << f.name;
}

// --- Write errors on a small real disk ------------------------------------

// A 64 KiB tmpfs disk, emptied, as drive T: of the given type; empty when the
// disks are not there (the reason in *skip).
std::string SmallDisk(std::string* skip) {
    const char* disksDir = std::getenv("TAV_TMPFS_DISKS");
    if (disksDir == nullptr) {
        *skip = "run through ctest, whose fixture mounts the disks";
        return "";
    }
    const Bytes reason = ReadBytes(WindowsPathOf(std::string(disksDir) + "/skip-reason"));
    if (!reason.empty()) {
        *skip = std::string(reason.begin(), reason.end());
        return "";
    }
    const std::string disk = std::string(disksDir) + "/disk1";
    for (const auto& f : fs::directory_iterator(WindowsPathOf(disk))) fs::remove(f.path());
    return disk;
}

TEST_F(DriverTest, AWriteErrorWithThePackageOnAFixedDriveIsShownOnce) {
    std::string skip;
    const std::string disk = SmallDisk(&skip);
    if (disk.empty()) GTEST_SKIP() << skip;
    ASSERT_TRUE(DefineWineDrive('T', disk, DRIVE_FIXED));
    const std::vector<File> files = {{"SMALL", Pattern(5000, 1)},
                                     {"BIG", tavtest::NoiseBytes(100000, 2)},
                                     {"LATER", Pattern(10, 3)}};
    const std::string package = PutPackage(files);
    const BOOL done = Unpack(package, "T:\\", {{"Unpackage", IDOK}});
    DefineWineDrive('T', "", 0);
    EXPECT_FALSE(done);
    EXPECT_EQ((std::vector<Seen>{{"Unpackage", "Error occured when writing to file T:\\BIG."}}),
              seen);
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_EQ(files[0].data, ReadBytes(WindowsPathOf(disk + "/SMALL")));
    EXPECT_FALSE(fs::exists(WindowsPathOf(disk + "/LATER")));
}

// The file whose write fails is the only one, or one that a later file
// follows: its last blocks are then written while the next is read, and the
// question still names it.
class FloppyRetryTest : public DriverTest, public testing::WithParamInterface<bool> {};

TEST_P(FloppyRetryTest, AWriteErrorWithThePackageOnAFloppyIsRetriedAfterRoomIsMade) {
    const bool followed = GetParam();
    std::string skip;
    const std::string disk = SmallDisk(&skip);
    if (disk.empty()) GTEST_SKIP() << skip;
    ASSERT_TRUE(DefineWineDrive('T', disk, DRIVE_FIXED));
    const std::string filler = WindowsPathOf(disk + "/FILLER");
    WriteBytes(filler, Bytes(40000, 1));
    std::vector<File> files = {{"BIG", tavtest::NoiseBytes(40000, 2)}};
    if (followed) files.push_back({"NEXT", Pattern(3000, 3)});
    fs::create_directories(root + "/floppy");
    WriteBytes(Win(root + "/floppy") + "\\DEMO.PKG", PackageVolumes(files).at(0));
    ASSERT_TRUE(DefineWineDrive('A', root + "/floppy", DRIVE_REMOVABLE));
    const BOOL done =
        Unpack("A:\\DEMO.PKG", "T:\\",
               {{"Unpackage", IDOK, [&](HWND) { EXPECT_TRUE(fs::remove(filler)); }}, kCompleted});
    std::vector<Bytes> written;
    for (const File& f : files) written.push_back(ReadBytes(WindowsPathOf(disk + "/" + f.name)));
    DefineWineDrive('T', "", 0);
    EXPECT_TRUE(done);
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ((Seen{"Unpackage", "Error occured when writing to file T:\\BIG.\r\nRetry?"}),
              seen[0]);
    EXPECT_TRUE(problems.empty()) << problems.front();
    // What the failed write had taken is not written twice.
    for (size_t n = 0; n < files.size(); ++n) EXPECT_EQ(files[n].data, written[n]) << files[n].name;
}

INSTANTIATE_TEST_SUITE_P(Files, FloppyRetryTest, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Followed" : "Alone"; });

// --- The package summary ---------------------------------------------------

TEST_F(DriverTest, TheSummaryComesFromTheHeaderBlock) {
    const std::string package = PutPackage({{"A", Pattern(3000, 1)}, {"B", Pattern(1025, 2)}});
    PackageSummary summary = {};
    WithPerson({}, [&] { EXPECT_TRUE(ReadPackageSummary(main, package.c_str(), &summary)); });
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(2, summary.headerValue);
    EXPECT_EQ(5u, summary.requiredKB);
}

TEST_F(DriverTest, TheSummaryOfAPackageWithoutHeaderBlockIsCorrupt) {
    const std::string package = PutPackage({{"A", Pattern(3000, 1)}}, false);
    PackageSummary summary = {};
    WithPerson({{"Unpackage", IDOK}},
               [&] { EXPECT_FALSE(ReadPackageSummary(main, package.c_str(), &summary)); });
    EXPECT_EQ(
        (std::vector<Seen>{
            {"Unpackage", "File " + package + " is corrupt.  Unpackaging has been cancelled."}}),
        seen);
}

TEST_F(DriverTest, TheSummaryOfAPackageThatCannotBeOpenedEndsCancelled) {
    const std::string package = Win(root) + "\\MISSING.PKG";
    PackageSummary summary = {};
    WithPerson({{"Unpackage", IDOK}, {"Unpackage", IDOK}},
               [&] { EXPECT_FALSE(ReadPackageSummary(main, package.c_str(), &summary)); });
    EXPECT_EQ(
        (std::vector<Seen>{{"Unpackage", "Unable to open file " + package + "."}, kCancelledSeen}),
        seen);
    EXPECT_TRUE(problems.empty()) << problems.front();
}

}  // namespace
