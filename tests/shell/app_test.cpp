// tavunpkg.exe as a person meets it: started, and started again, from
// outside; its main window, menu, accelerator and About box; its end by Exit
// and by Close; the package chooser of the Open command. The program runs in
// a process of its own and is driven through the system's input.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/person/person.h"
#include "tests/person/program.h"
#include "tests/win32/wine_drive.h"

namespace {

constexpr char kLookDialog[] = "TavUnpkg.Dialog";

using person::OtherWindow;
using person::Program;
constexpr const char* kFrameClass = Program::kFrameClass;
constexpr const char* kTitle = Program::kTitle;

class ProgramTest : public ::testing::Test {
protected:
    // The program's main window, in front.
    HWND StartAndActivate(Program& program) {
        std::string error;
        EXPECT_TRUE(program.started()) << Program::Path();
        HWND main = program.MainWindow(&error);
        EXPECT_NE(main, nullptr) << error;
        if (main) {
            EXPECT_TRUE(person::Activate(main)) << "the main window never came to the front";
        }
        return main;
    }
};

// --- One instance ------------------------------------------------------------

TEST_F(ProgramTest, SecondStartBringsTheFirstForwardAndShowsNothing) {
    Program first;
    HWND main = StartAndActivate(first);
    ASSERT_NE(main, nullptr);
    OtherWindow other;
    ASSERT_TRUE(person::Activate(other.hwnd()));

    EXPECT_EQ(person::StartASecondTime(), "");
    EXPECT_TRUE(person::WaitUntil([&] { return GetForegroundWindow() == main; }))
        << "the first instance's main window never came to the front";
    // The first one runs on, with its one main window.
    EXPECT_TRUE(IsWindow(main));
}

TEST_F(ProgramTest, SecondStartRestoresAMinimisedFirst) {
    Program first;
    HWND main = StartAndActivate(first);
    ASSERT_NE(main, nullptr);
    // The caption's minimise button sends this.
    PostMessageA(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(person::WaitUntil([&] { return IsIconic(main) != FALSE; }))
        << "the main window never became minimised";

    EXPECT_EQ(person::StartASecondTime(), "");
    EXPECT_TRUE(person::WaitUntil([&] { return !IsIconic(main); }))
        << "the first instance's main window stayed minimised";
    EXPECT_TRUE(IsWindowVisible(main));
}

// --- The main window ---------------------------------------------------------

// (Wine keeps menus and class values to their process: the menu's items and
// the class's icon are looked at from inside, in shell_tests.)
TEST_F(ProgramTest, MainWindowHasTheTitleStyleSizeAndMenu) {
    Program program;
    HWND main = StartAndActivate(program);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(person::TextOf(main), kTitle);
    EXPECT_EQ(GetWindowLongA(main, GWL_STYLE) & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
    RECT r;
    GetWindowRect(main, &r);
    EXPECT_EQ(r.right - r.left, 200);
    EXPECT_EQ(r.bottom - r.top, 150);
    EXPECT_NE(GetMenu(main), nullptr);
}

// A way of doing something with the keyboard, as a person would.
struct Way {
    const char* name;
    void (*keys)();
};
std::string NameOf(const ::testing::TestParamInfo<Way>& info) { return info.param.name; }

// The texts of a window's children, in their order, each followed by "|".
std::string ChildTexts(HWND parent) {
    std::string texts;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        texts += person::TextOf(child) + "|";
    return texts;
}

// The About box comes from the accelerator and from the Help menu alike. Its
// version is the project's, the one tavpkg --version and the packages carry.
class AboutTest : public ProgramTest, public ::testing::WithParamInterface<Way> {};

TEST_P(AboutTest, OpensTheAboutBoxOverTheMainWindow) {
    Program program;
    HWND main = StartAndActivate(program);
    ASSERT_NE(main, nullptr);
    // Away from the screen's edge, where the box can be centred over it.
    SetWindowPos(main, nullptr, 300, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    GetParam().keys();
    std::string error;
    HWND about = person::WaitForWindow(kLookDialog, "About Tavrin Unpackage", program.id(), &error);
    ASSERT_NE(about, nullptr) << error;
    EXPECT_EQ(GetWindow(about, GW_OWNER), main);
    EXPECT_FALSE(IsWindowEnabled(main)) << "the About box is modal";
    EXPECT_EQ(person::ClassOf(GetDlgItem(about, IDOK)), "TavUnpkg.TxtBtn");
    EXPECT_NE(ChildTexts(about).find("|Version " TAV_VERSION "|"), std::string::npos)
        << ChildTexts(about);
    // Centred over the main window.
    RECT a, m;
    GetWindowRect(about, &a);
    GetWindowRect(main, &m);
    EXPECT_NEAR((a.left + a.right) / 2, (m.left + m.right) / 2, 1);
    EXPECT_NEAR((a.top + a.bottom) / 2, (m.top + m.bottom) / 2, 1);
    person::Click(GetDlgItem(about, IDOK));
    EXPECT_TRUE(person::WaitUntilGone(about)) << "OK did not close the About box";
    EXPECT_TRUE(person::WaitUntil([&] { return IsWindowEnabled(main) != FALSE; }));
}

INSTANTIATE_TEST_SUITE_P(Ways, AboutTest,
                         ::testing::Values(Way{"F1", [] { person::Press(VK_F1); }},
                                           Way{"HelpMenu",
                                               [] {
                                                   EXPECT_TRUE(person::ChooseFromMenu('H', 'A'))
                                                       << "no menu";
                                               }}),
                         NameOf);

// Exit from the File menu and Close from the system menu end the program;
// its exit code is the message loop's.
class EndTest : public ProgramTest, public ::testing::WithParamInterface<Way> {};

TEST_P(EndTest, EndsTheProgram) {
    Program program;
    HWND main = StartAndActivate(program);
    ASSERT_NE(main, nullptr);
    GetParam().keys();
    EXPECT_EQ(program.ExitCode(), 0) << "the program did not end";
    EXPECT_FALSE(IsWindow(main));
}

INSTANTIATE_TEST_SUITE_P(Ways, EndTest,
                         ::testing::Values(Way{"FileExit",
                                               [] {
                                                   EXPECT_TRUE(person::ChooseFromMenu('F', 'X'))
                                                       << "no menu";
                                               }},
                                           Way{"AltF4", [] { person::Press(VK_F4, VK_MENU); }}),
                         NameOf);

// --- The package chooser -------------------------------------------------------

// A folder of packages and other files, the program's current directory.
class PackageFolder {
public:
    PackageFolder() {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        path_ = std::string(temp) + "tav-open-" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(path_.c_str(), nullptr);
        CreateDirectoryA((path_ + "\\sub").c_str(), nullptr);
        for (const char* name : {"one.pkg", "two.pkg", "notes.txt"}) Write(name);
    }
    ~PackageFolder() {
        for (const char* name : {"one.pkg", "two.pkg", "notes.txt"})
            DeleteFileA((path_ + "\\" + name).c_str());
        RemoveDirectoryA((path_ + "\\sub").c_str());
        RemoveDirectoryA(path_.c_str());
    }
    const std::string& path() const { return path_; }

private:
    void Write(const char* name) {
        HANDLE file = CreateFileA((path_ + "\\" + name).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, 0, nullptr);
        CloseHandle(file);
    }
    std::string path_;
};

// The width of a combo box's widest item's text in the font of the
// program's dialogs, 8-point Helv (its own font handle is the program's).
LONG WidestItemText(HWND combo) {
    HDC dc = GetDC(combo);
    HFONT font = CreateFontA(-MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL,
                             FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Helv");
    HGDIOBJ old = SelectObject(dc, font);
    LONG widest = 0;
    for (LRESULT i = 0; i < SendMessageA(combo, CB_GETCOUNT, 0, 0); ++i) {
        char text[256] = {};
        const int n = int(SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text)));
        SIZE extent = {};
        GetTextExtentPoint32A(dc, text, n, &extent);
        widest = std::max(widest, extent.cx);
    }
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(combo, dc);
    return widest;
}

TEST_F(ProgramTest, OpenShowsThePackageChooserAndCancelLeavesTheMainWindowIdle) {
    PackageFolder folder;
    Program program("", folder.path().c_str());
    HWND main = StartAndActivate(program);
    ASSERT_NE(main, nullptr);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round ? "second Open" : "first Open");
        EXPECT_TRUE(person::ChooseFromMenu('F', 'O')) << "no menu";
        std::string error;
        HWND chooser = person::WaitForWindow(kLookDialog, "Open Package", program.id(), &error);
        ASSERT_NE(chooser, nullptr) << error;
        EXPECT_EQ(GetWindow(chooser, GW_OWNER), main);
        // Packages first, and only their files; then floppy images. The Help
        // button and the Read Only box are not asked for.
        EXPECT_EQ(person::ListItems(GetDlgItem(chooser, 1136), true),
                  "Tavrin Packages (*.pkg)|Floppy Images (*.img;*.ima;*.vfd;*.imd;*.td0)");
        // Dropped down, the list shows each name whole, wider than its box.
        EXPECT_GE(SendMessageA(GetDlgItem(chooser, 1136), CB_GETDROPPEDWIDTH, 0, 0),
                  WidestItemText(GetDlgItem(chooser, 1136)));
        std::string files = person::ListItems(GetDlgItem(chooser, 1120));
        CharLowerA(&files[0]);
        EXPECT_EQ(files, "one.pkg|two.pkg");
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(chooser, 1038)));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(chooser, 1040)));
        EXPECT_EQ(person::ClassOf(GetDlgItem(chooser, IDOK)), "TavUnpkg.TxtBtn");
        EXPECT_EQ(person::TextOf(GetDlgItem(chooser, 1152)), "*.pkg");
        person::Click(GetDlgItem(chooser, IDCANCEL));
        EXPECT_TRUE(person::WaitUntilGone(chooser)) << "Cancel did not close the chooser";
        EXPECT_TRUE(person::WaitUntil([&] { return IsWindowEnabled(main) != FALSE; }));
        EXPECT_TRUE(person::Activate(main));
    }
}

// --- Into unpacking ---------------------------------------------------------------

// Answers the program's message boxes until one of the last texts comes;
// before each OK, `before` may act (change the disk). The texts seen.
std::vector<std::string> AnswerMessages(const Program& program,
                                        const std::vector<std::string>& last,
                                        const std::function<void(const std::string&)>& before,
                                        std::string* error) {
    std::vector<std::string> seen;
    for (;;) {
        HWND box = person::WaitForWindow(kLookDialog, "Unpackage", program.id(), error);
        if (!box || !GetDlgItem(box, 102)) {
            if (box) *error = "the destination dialog came where a message was awaited";
            return seen;
        }
        seen.push_back(person::TextOf(GetDlgItem(box, 102)));
        if (before) before(seen.back());
        *error = person::PressButton(box, IDOK);
        if (!error->empty()) return seen;
        for (const std::string& text : last)
            if (seen.back() == text) return seen;
    }
}

// A package path on the command line that names no file: the package
// library's messages, then the main window is idle, with no dialog left.
TEST_F(ProgramTest, ACommandLinePathThatDoesNotExistIsReportedAndTheMainWindowStaysIdle) {
    Program program("C:\\NO SUCH DIRECTORY\\PRES.PKG");
    std::string error;
    HWND main = program.MainWindow(&error);
    ASSERT_NE(main, nullptr) << error;
    const std::vector<std::string> seen =
        AnswerMessages(program, {"Unpackaging of files was cancelled."}, nullptr, &error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(seen,
              (std::vector<std::string>{"Unable to open file C:\\NO SUCH DIRECTORY\\PRES.PKG.",
                                        "Unpackaging of files was cancelled."}));
    EXPECT_TRUE(person::WaitUntil([&] { return IsWindowEnabled(main) != FALSE; }));
    EXPECT_EQ(person::FindTopWindow(kLookDialog, nullptr, program.id()), nullptr);
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The sample package on its two floppies, unpacked as a person does it: Open,
// the package on drive A:, a destination typed in the destination dialog, the
// second disk put in when asked for; then Open again, with a fresh chooser.
TEST_F(ProgramTest, OpenLeadsThroughTheChoosersToTheRunAndOpenWorksAgain) {
    const std::string disks = TAV_BINARY_DIR "/tests/shell/run-scratch";
    const std::string examples = WindowsPathOf(TAV_SOURCE_DIR "/examples");
    CreateDirectoryA(WindowsPathOf(disks).c_str(), nullptr);
    for (const char* disk : {"disk1", "disk2"}) {
        CreateDirectoryA(WindowsPathOf(disks + "/" + disk).c_str(), nullptr);
        ASSERT_TRUE(CopyFileA((examples + "\\" + disk + "\\sample.pkg").c_str(),
                              WindowsPathOf(disks + "/" + disk + "/SAMPLE.PKG").c_str(), FALSE));
    }
    ASSERT_TRUE(DefineWineDrive('A', disks + "/disk1", DRIVE_REMOVABLE));
    const std::string out = "C:\\TAVRUN" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(out.c_str(), nullptr);
    const char* const kFiles[] = {"README.TXT", "AGENDA.TXT", "NOTES.TXT", "PRICES.TXT"};

    Program program;
    HWND main = StartAndActivate(program);
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(person::ChooseFromMenu('F', 'O')) << "no menu";
    std::string error;
    HWND chooser = person::WaitForWindow(kLookDialog, "Open Package", program.id(), &error);
    ASSERT_NE(chooser, nullptr) << error;
    person::WaitUntil([&] { return person::FocusOf(chooser) != nullptr; });
    person::Type("A:\\SAMPLE.PKG");
    person::Press(VK_RETURN);
    ASSERT_TRUE(person::WaitUntilGone(chooser)) << "the chooser did not take the package";

    HWND destination = person::WaitForWindow(kLookDialog, "Unpackage", program.id(), &error);
    ASSERT_NE(destination, nullptr) << error;
    ASSERT_NE(GetDlgItem(destination, 404), nullptr)
        << person::TextOf(GetDlgItem(destination, 102));
    EXPECT_EQ(person::TextOf(GetDlgItem(destination, 404)), "A:\\");
    EXPECT_EQ(person::TextOf(GetDlgItem(destination, 401)), "Installation Drive A:");
    EXPECT_EQ(person::TextOf(GetDlgItem(destination, 403)), "10K");
    person::WaitUntil([&] { return person::FocusOf(destination) != nullptr; });
    SendMessageA(GetDlgItem(destination, 404), EM_SETSEL, 0, -1);
    person::Type(out);
    person::Press(VK_RETURN);
    ASSERT_TRUE(person::WaitUntilGone(destination)) << "the destination dialog did not end";

    const std::vector<std::string> seen = AnswerMessages(
        program, {"Unpackage Completed.", "Unpackaging of files was cancelled."},
        [&](const std::string& text) {
            if (text.rfind("Insert disk #2", 0) == 0)
                DefineWineDrive('A', disks + "/disk2", DRIVE_REMOVABLE);
        },
        &error);
    EXPECT_EQ(error, "");
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), "Unpackage Completed.");
    EXPECT_EQ(seen.size(), 2u) << seen.front();
    for (const char* name : kFiles) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadWhole(out + "\\" + name), ReadWhole(examples + "\\files\\" + name));
    }
    EXPECT_TRUE(person::WaitUntil([&] { return IsWindowEnabled(main) != FALSE; }));
    EXPECT_EQ(person::FindTopWindow(kLookDialog, "Package Status", program.id()), nullptr);

    // Again: a chooser made anew, with no name carried over.
    ASSERT_TRUE(person::Activate(main));
    EXPECT_TRUE(person::ChooseFromMenu('F', 'O')) << "no menu";
    chooser = person::WaitForWindow(kLookDialog, "Open Package", program.id(), &error);
    ASSERT_NE(chooser, nullptr) << error;
    EXPECT_EQ(person::TextOf(GetDlgItem(chooser, 1152)), "*.pkg");
    person::Click(GetDlgItem(chooser, IDCANCEL));
    EXPECT_TRUE(person::WaitUntilGone(chooser));
    EXPECT_TRUE(person::WaitUntil([&] { return IsWindowEnabled(main) != FALSE; }));

    for (const char* name : kFiles) DeleteFileA((out + "\\" + name).c_str());
    RemoveDirectoryA(out.c_str());
    DefineWineDrive('A', "", 0);
}

}  // namespace
