// The destination dialog in this process, with a person at it on a thread of
// their own: the destination it proposes, the figures and the drive caption
// for what is typed, the normal form of the destination on OK, Browse, and
// the end before it is shown when the package cannot be read. The drive
// queries are the Win32 ones under Wine, watched, with the free space of some
// drives given by the test where it must be larger than any real disk.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "look/look.h"
#include "shell/shell.h"
#include "tests/person/person.h"
#include "tests/win32/wine_drive.h"

namespace {

constexpr char kLookDialog[] = "TavUnpkg.Dialog";
constexpr char kCaption[] = "Unpackage";

// --- The drive queries, watched ---------------------------------------------

struct DriveLog {
    std::vector<std::string> types, probes, frees;
    std::map<char, uint64_t> freeGiven;  // by drive letter
};
DriveLog drives;

UINT WatchedType(const char* root) {
    drives.types.push_back(root);
    return kWin32DriveQueries.driveType(root);
}
bool WatchedProbe(const char* root) {
    drives.probes.push_back(root);
    return kWin32DriveQueries.holdsReadableMedium(root);
}
bool WatchedFree(const char* root, uint64_t* bytes) {
    drives.frees.push_back(root);
    const auto given = drives.freeGiven.find(root[0]);
    if (given == drives.freeGiven.end()) return kWin32DriveQueries.freeBytes(root, bytes);
    *bytes = given->second;
    return true;
}
const DriveQueries kWatched = {WatchedType, WatchedProbe, WatchedFree};

// --- What the person sees and does ------------------------------------------

struct Figures {
    std::string destination, caption, available, required;
};

Figures Read(HWND dialog) {
    return {person::TextOf(GetDlgItem(dialog, IDC_DESTINATION)),
            person::TextOf(GetDlgItem(dialog, IDC_DRIVE_FRAME)),
            person::TextOf(GetDlgItem(dialog, IDC_SPACE_AVAILABLE)),
            person::TextOf(GetDlgItem(dialog, IDC_SPACE_REQUIRED))};
}

// Replaces the field's text by typing, as a person does.
void TypeDestination(HWND dialog, const std::string& text) {
    HWND edit = GetDlgItem(dialog, IDC_DESTINATION);
    SendMessageA(edit, EM_SETSEL, 0, -1);
    if (text.empty())
        person::Press(VK_DELETE);
    else
        person::Type(text);
    person::WaitUntil([&] { return person::TextOf(edit) == text; });
}

// A message box of the look (not the destination dialog, which has a field).
HWND FindMessageBox() {
    HWND w = person::FindTopWindow(kLookDialog, kCaption, GetCurrentProcessId());
    return w && GetDlgItem(w, 102) ? w : nullptr;
}

class DestinationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        unixScratch_ = ScratchDirectory("destination");
        scratch_ = WindowsPathOf(unixScratch_);
        CreateDirectoryA((scratch_ + "\\floppy").c_str(), nullptr);
        const std::string sample = WindowsPathOf(TAV_SOURCE_DIR "/examples/disk1/sample.pkg");
        CopyFileA(sample.c_str(), (scratch_ + "\\PRES.PKG").c_str(), FALSE);
        CopyFileA(sample.c_str(), (scratch_ + "\\floppy\\PRES.PKG").c_str(), FALSE);
        CreateDirectoryA("C:\\TAVDEST", nullptr);
    }
    static void TearDownTestSuite() { RemoveDirectoryA("C:\\TAVDEST"); }
    void SetUp() override {
        drives = DriveLog{};
        GetCurrentDirectoryA(MAX_PATH, directory_);
    }
    void TearDown() override {
        SetCurrentDirectoryA(directory_);
        DefineWineDrive('A', "", 0);
        DefineWineDrive('B', "", 0);
    }

    // Runs the dialog for the package while the person acts on it; the
    // dialog's result. What went wrong for the person is in `error`.
    INT_PTR Run(DestinationDialog& dialog, const std::function<std::string(HWND)>& act) {
        INT_PTR result = 0;
        error = person::WithPerson(
            kLookDialog, kCaption, [&] { result = dialog.DoModal(); }, act);
        return result;
    }

    static std::string unixScratch_, scratch_;
    std::string error;
    char directory_[MAX_PATH];
};
std::string DestinationTest::unixScratch_, DestinationTest::scratch_;

// The sample package's own figure: the kilobytes its files need.
constexpr char kRequired[] = "10K";

// --- The proposal -------------------------------------------------------------

// A package on a floppy proposes the floppy's root, names drive A: and
// shows what is free there; the disk is probed once each time, for it is
// readable.
TEST_F(DestinationTest, ProposesThePackagesDirectory) {
    drives.freeGiven = {{'A', 1457664}};
    ASSERT_TRUE(DefineWineDrive('A', unixScratch_ + "/floppy", DRIVE_REMOVABLE));
    DestinationDialog dialog("A:\\PRES.PKG", nullptr, kWatched);
    Figures seen;
    EXPECT_EQ(Run(dialog,
                  [&](HWND d) {
                      seen = Read(d);
                      return person::PressButton(d, IDCANCEL);
                  }),
              IDCANCEL);
    ASSERT_EQ(error, "");
    EXPECT_EQ(seen.destination, "A:\\");
    EXPECT_EQ(seen.caption, "Installation Drive A:");
    EXPECT_EQ(seen.available, "1423K");
    EXPECT_EQ(seen.required, kRequired);
    ASSERT_FALSE(drives.probes.empty());
    EXPECT_EQ(drives.probes, std::vector<std::string>(drives.types.size(), "A:\\"));
    EXPECT_EQ(drives.frees.size(), drives.types.size());
}

// A bare name (from a command line, say) proposes the current directory.
TEST_F(DestinationTest, ProposesTheCurrentDirectoryForABareName) {
    ASSERT_TRUE(SetCurrentDirectoryA(scratch_.c_str()));
    DestinationDialog dialog("PRES.PKG", nullptr, kWatched);
    Figures seen;
    Run(dialog, [&](HWND d) {
        seen = Read(d);
        return person::PressButton(d, IDCANCEL);
    });
    ASSERT_EQ(error, "");
    EXPECT_EQ(seen.destination, scratch_);
    EXPECT_EQ(seen.caption, std::string("Installation Drive ") + scratch_[0] + ":");
    EXPECT_EQ(seen.required, kRequired);
    // What the system says is free there: some kilobytes.
    EXPECT_GT(std::stoul(seen.available), 0ul) << seen.available;
}

// --- The figures for what is typed --------------------------------------------

struct FiguresCase {
    const char* name;
    const char* typed;
    const char* caption;
    const char* available;
    std::vector<std::string> probes;
    bool freeAsked;
};

class FiguresTest : public DestinationTest, public ::testing::WithParamInterface<FiguresCase> {};

// The figures follow the field once the focus leaves it (Tab).
TEST_P(FiguresTest, FollowTheTypedDestination) {
    const FiguresCase& c = GetParam();
    // C: has a little more than 117 MB free, E: and F: stand for disks
    // larger than any here: 5 GB and a little, and more than the 32-bit count
    // of kilobytes holds.
    drives.freeGiven = {{'C', 123456789}, {'E', (5ull << 30) + 1023}, {'F', 5ull << 40}};
    // B: a floppy drive with no disk in it.
    ASSERT_TRUE(DefineWineDrive('B', unixScratch_ + "/no-disk", DRIVE_REMOVABLE));
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\TAVDEST"));
    DestinationDialog dialog((scratch_ + "\\PRES.PKG").c_str(), nullptr, kWatched);
    Figures seen;
    size_t probesBefore = 0, freesBefore = 0;
    Run(dialog, [&](HWND d) -> std::string {
        probesBefore = drives.probes.size();
        freesBefore = drives.frees.size();
        TypeDestination(d, c.typed);
        person::Press(VK_TAB);
        HWND frame = GetDlgItem(d, IDC_DRIVE_FRAME);
        person::WaitUntil([&] { return person::TextOf(frame) == c.caption; });
        seen = Read(d);
        return person::PressButton(d, IDCANCEL);
    });
    ASSERT_EQ(error, "");
    EXPECT_EQ(seen.caption, c.caption);
    EXPECT_EQ(seen.available, c.available);
    EXPECT_EQ(seen.required, kRequired);
    const std::vector<std::string> probes(drives.probes.begin() + long(probesBefore),
                                          drives.probes.end());
    EXPECT_EQ(probes, c.probes);
    EXPECT_EQ(drives.frees.size() > freesBefore, c.freeAsked);
}

const std::vector<std::string> kNoProbe;
const FiguresCase kFigures[] = {
    {"WithAColon", "C:\\DATA", "Installation Drive C:", "120563K", kNoProbe, true},
    {"LowerCase", "c:\\x", "Installation Drive C:", "120563K", kNoProbe, true},
    // The current drive, not the D of DATA.
    {"WithoutAColon", "DATA", "Installation Drive C:", "120563K", kNoProbe, true},
    {"NotALetter", "1:\\X", "Installation Drive 1:", "0K", kNoProbe, true},
    {"MoreThan4GB", "E:\\", "Installation Drive E:", "5242880K", kNoProbe, true},
    {"MoreThan32BitsOfKB", "F:\\BIG", "Installation Drive F:", "4294967295K", kNoProbe, true},
    {"EmptyFloppy", "B:\\DATA", "Installation Drive B:", "0K", {"B:\\", "B:\\", "B:\\"}, false},
};

INSTANTIATE_TEST_SUITE_P(Typed, FiguresTest, ::testing::ValuesIn(kFigures),
                         [](const auto& info) { return std::string(info.param.name); });

// --- OK ---------------------------------------------------------------------------

struct OkCase {
    const char* name;
    const char* typed;
    const char* destination;
};

class OkRuleTest : public DestinationTest, public ::testing::WithParamInterface<OkCase> {};

TEST_P(OkRuleTest, GivesTheDestinationItsNormalForm) {
    const OkCase& c = GetParam();
    DestinationDialog dialog((scratch_ + "\\PRES.PKG").c_str(), nullptr, kWatched);
    const INT_PTR result = Run(dialog, [&](HWND d) {
        TypeDestination(d, c.typed);
        person::Press(VK_RETURN);
        return person::WaitUntilGone(d) ? "" : "Enter did not end the dialog";
    });
    ASSERT_EQ(error, "");
    EXPECT_EQ(result, IDOK);
    EXPECT_STREQ(dialog.destination(), c.destination);
}

const OkCase kOkCases[] = {
    {"TrailingBackslash", "C:\\DATA\\", "C:\\DATA"},
    {"TwoBackslashes", "C:\\DATA\\\\", "C:\\DATA\\"},
    {"Root", "C:\\", "C:\\"},
    {"BareDrive", "C:", "C:\\"},
    {"Empty", "", "\\"},
    {"TwoCharacters", "X\\", "X\\"},
    {"Plain", "C:\\DATA", "C:\\DATA"},
};

INSTANTIATE_TEST_SUITE_P(Typed, OkRuleTest, ::testing::ValuesIn(kOkCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Browse -----------------------------------------------------------------------

// Browse opens the directory chooser at what was typed; its choice comes
// back with its backslash, and the figures follow it.
TEST_F(DestinationTest, BrowseTakesTheChosenDirectory) {
    DestinationDialog dialog((scratch_ + "\\PRES.PKG").c_str(), nullptr, kWatched);
    Figures seen;
    const INT_PTR result = Run(dialog, [&](HWND d) -> std::string {
        TypeDestination(d, "C:\\TAVDEST");
        drives.types.clear();
        person::Click(GetDlgItem(d, IDC_BROWSE));
        std::string failed;
        HWND chooser =
            person::WaitForWindow(kLookDialog, "Select Directory", GetCurrentProcessId(), &failed);
        if (!chooser) return failed;
        person::WaitUntil([&] { return person::FocusOf(chooser) != nullptr; });
        failed = person::PressButton(chooser, IDOK);
        if (!failed.empty()) return failed;
        person::WaitUntil(
            [&] { return person::TextOf(GetDlgItem(d, IDC_DESTINATION)) == "C:\\TAVDEST\\"; });
        seen = Read(d);
        return person::PressButton(d, IDOK);
    });
    ASSERT_EQ(error, "");
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(seen.destination, "C:\\TAVDEST\\");
    EXPECT_EQ(seen.caption, "Installation Drive C:");
    EXPECT_FALSE(drives.types.empty()) << "the figures were not made again";
    EXPECT_STREQ(dialog.destination(), "C:\\TAVDEST");
}

// --- A package that cannot be read ------------------------------------------------

// The package library says why, then the dialog ends with Cancel without
// ever being shown, and no drive is asked about.
TEST_F(DestinationTest, EndsBeforeItIsShownWhenTheSummaryFails) {
    DestinationDialog dialog("C:\\NO SUCH DIRECTORY\\PRES.PKG", nullptr, kWatched);
    std::atomic<bool> finished{false};
    std::vector<std::string> messages;
    bool dialogShown = false;
    std::thread person([&] {
        while (!finished) {
            HWND shown = person::FindTopWindow(kLookDialog, kCaption, GetCurrentProcessId());
            if (shown && GetDlgItem(shown, IDC_DESTINATION)) dialogShown = true;
            HWND box = nullptr;
            if (!person::WaitUntil([&] { return (box = FindMessageBox()) != nullptr || finished; },
                                   200) ||
                !box)
                continue;
            person::WaitUntil([&] { return person::FocusOf(box) != nullptr; });
            messages.push_back(person::TextOf(GetDlgItem(box, 102)));
            person::PressButton(box, IDOK);
        }
    });
    const INT_PTR result = dialog.DoModal();
    finished = true;
    person.join();
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_FALSE(dialogShown);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "Unable to open file C:\\NO SUCH DIRECTORY\\PRES.PKG.");
    EXPECT_EQ(messages.back(), "Unpackaging of files was cancelled.");
    EXPECT_TRUE(drives.types.empty() && drives.probes.empty() && drives.frees.empty())
        << drives.types.size() << " types, " << drives.probes.size() << " probes, "
        << drives.frees.size() << " free-space queries";
}

}  // namespace
