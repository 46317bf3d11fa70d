// The shell's windows in this process: the command line's package path, the
// main window's creation and its posted WM_STARTUNPACK, the start and end of
// the application, and the two choosers driven by a person on a thread of
// their own while the dialogs run here.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "look/look.h"
#include "shell/shell.h"
#include "tests/person/person.h"
#include "tests/shell/shell_environment.h"

namespace {

using shelltest::app;

// --- The command line --------------------------------------------------------

struct CommandLineCase {
    const char* line;
    const char* path;
};

TEST(PackagePathOfCommandLine, TakesTheWholeLineAndOnePairOfQuotes) {
    const std::string longPath = "C:\\" + std::string(300, 'x') + ".pkg";
    const CommandLineCase cases[] = {
        {"", ""},
        {"A:\\PRES.PKG", "A:\\PRES.PKG"},
        {"\"C:\\My Files\\pres.pkg\"", "C:\\My Files\\pres.pkg"},
        {"pres.pkg extra words", "pres.pkg extra words"},
        {"\"a.pkg\" b.pkg", "\"a.pkg\" b.pkg"},
        {"a.pkg \"b\"", "a.pkg \"b\""},
        {"\"", "\""},
        {"\"\"", ""},
        // Longer than any buffer of old: taken whole, for the package library
        // to refuse.
        {longPath.c_str(), longPath.c_str()},
    };
    for (const CommandLineCase& c : cases)
        EXPECT_STREQ(PackagePathOfCommandLine(c.line), c.path) << "command line " << c.line;
}

// --- The main window ---------------------------------------------------------

int CountPosted(HWND hwnd, UINT message) {
    int n = 0;
    MSG msg;
    while (PeekMessageA(&msg, hwnd, message, message, PM_REMOVE)) ++n;
    return n;
}

struct FrameCase {
    const char* packagePath;
    int startMessages;
};
class MainFrameTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(MainFrameTest, HoldsThePathAndPostsStartUnpackOnceForOne) {
    auto* frame = new MainFrame(GetParam().packagePath);
    ASSERT_NE(frame->hwnd(), nullptr);
    EXPECT_EQ(CountPosted(frame->hwnd(), WM_STARTUNPACK), GetParam().startMessages);
    EXPECT_STREQ(frame->packagePath(), GetParam().packagePath);
    EXPECT_TRUE(frame->destination().IsEmpty());
    EXPECT_EQ(person::ClassOf(frame->hwnd()), "AfxFrameWnd");
    EXPECT_EQ(person::TextOf(frame->hwnd()), "Tavrin Unpackage");
    // The frame class carries the program's icon 2.
    EXPECT_EQ(reinterpret_cast<HICON>(GetClassLongPtrA(frame->hwnd(), GCLP_HICON)),
              LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(2)));
    RECT r;
    GetWindowRect(frame->hwnd(), &r);
    EXPECT_EQ(r.right - r.left, 200);
    EXPECT_EQ(r.bottom - r.top, 150);
    EXPECT_NE(frame->accelerators(), nullptr);
    DestroyWindow(frame->hwnd());
}

INSTANTIATE_TEST_SUITE_P(Paths, MainFrameTest,
                         ::testing::Values(FrameCase{"A:\\PRES.PKG", 1}, FrameCase{"", 0}),
                         [](const auto& info) {
                             return std::string(info.param.startMessages ? "WithPath" : "Empty");
                         });

// --- Start and end -------------------------------------------------------------

struct EndCase {
    const char* name;
    const char* commandLine;
    const char* packagePath;  // the main window's, from the command line
    UINT message;             // that ends the program
    WPARAM wParam;
};
class StartAndEndTest : public ::testing::TestWithParam<EndCase> {};

// The first instance shows its main window, with the command line's package
// path and one WM_STARTUNPACK for it, and holds every dialog template and
// string block it shows; Exit or Close ends the message loop, after which
// the look's procedures are released and the resources given back.
TEST_P(StartAndEndTest, RunsUntilTheMainWindowGoes) {
    const EndCase& c = GetParam();
    app.Start(GetModuleHandleA(nullptr), c.commandLine, SW_SHOWNORMAL);
    ASSERT_FALSE(app.HasPreviousInstance());
    ASSERT_TRUE(app.InitInstance());
    ASSERT_NE(app.mainWindow(), nullptr);
    HWND main = app.mainWindow()->hwnd();
    EXPECT_TRUE(IsWindowVisible(main));
    for (int i = 0; i < UnpackApp::kPreloadCount; ++i)
        EXPECT_NE(app.preloaded(i), nullptr) << "resource " << i + 1 << " of the table";
    EXPECT_STREQ(static_cast<MainFrame*>(app.mainWindow())->packagePath(), c.packagePath);
    EXPECT_EQ(CountPosted(main, WM_STARTUNPACK), *c.packagePath ? 1 : 0);

    // A procedure instance stands in the look's slot until the end.
    lookGlobals.dialogProc = DefWindowProcA;
    PostMessageA(main, c.message, c.wParam, 0);
    EXPECT_EQ(app.Run(), 0);
    EXPECT_FALSE(IsWindow(main));
    EXPECT_EQ(app.mainWindow(), nullptr);
    EXPECT_EQ(lookGlobals.dialogProc, nullptr) << "ReleaseLookProcs did not run";
    for (int i = 0; i < UnpackApp::kPreloadCount; ++i) EXPECT_EQ(app.preloaded(i), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Ways, StartAndEndTest,
                         ::testing::Values(EndCase{"Exit", "", "", WM_COMMAND, IDM_EXIT},
                                           EndCase{"Close", "\"C:\\My Files\\pres.pkg\"",
                                                   "C:\\My Files\\pres.pkg", WM_SYSCOMMAND,
                                                   SC_CLOSE}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The choosers ----------------------------------------------------------------

// Clicks an entry of a list box, once or twice.
std::string ClickEntry(HWND dialog, int listId, const char* entry, int clicks) {
    HWND list = GetDlgItem(dialog, listId);
    const LRESULT index = SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(entry));
    if (index < 0) return std::string("no entry ") + entry + " in " + person::ListItems(list);
    RECT r;
    SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    person::Click(list, &r, clicks);
    return "";
}

class ChooserTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        CreateDirectoryA("C:\\DATA", nullptr);
        CreateDirectoryA("C:\\DATA\\sub", nullptr);
        HANDLE file =
            CreateFileA("C:\\DATA\\one.pkg", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        CloseHandle(file);
    }
    static void TearDownTestSuite() {
        DeleteFileA("C:\\DATA\\one.pkg");
        RemoveDirectoryA("C:\\DATA\\sub");
        RemoveDirectoryA("C:\\DATA");
    }
    // The choosers leave the current directory where the user went.
    void SetUp() override { GetCurrentDirectoryA(MAX_PATH, directory_); }
    void TearDown() override { SetCurrentDirectoryA(directory_); }
    char directory_[MAX_PATH];
};

struct DirectoryCase {
    const char* name;
    const char* initial;
    const char* open;       // a list entry opened with a double click first, or null
    const char* highlight;  // a list entry only selected, or null
    const char* chosen;     // null: Cancel
};
class SelectDirectoryTest : public ChooserTest,
                            public ::testing::WithParamInterface<DirectoryCase> {};

// The directory that is open counts, with its trailing backslash.
TEST_P(SelectDirectoryTest, ReturnsTheOpenDirectoryWithItsBackslash) {
    const DirectoryCase& c = GetParam();
    SelectDirectoryDialog chooser(nullptr, c.initial);
    INT_PTR result = 0;
    bool focusInList = false;
    const std::string error = person::WithPerson(
        "TavUnpkg.Dialog", "Select Directory", [&] { result = chooser.DoModal(); },
        [&](HWND dialog) -> std::string {
            focusInList = person::FocusOf(dialog) == GetDlgItem(dialog, IDC_DIRECTORY_LIST);
            std::string failed;
            if (c.open) {
                failed = ClickEntry(dialog, IDC_DIRECTORY_LIST, c.open, 2);
                const std::string shown = std::string("c:\\data\\") + (c.open + 1);
                if (failed.empty() && !person::WaitUntil([&] {
                        std::string label = person::TextOf(GetDlgItem(dialog, 1088));
                        CharLowerA(&label[0]);
                        return label + "]" == shown;
                    }))
                    failed =
                        "the directory never opened: " + person::TextOf(GetDlgItem(dialog, 1088));
            }
            if (failed.empty() && c.highlight)
                failed = ClickEntry(dialog, IDC_DIRECTORY_LIST, c.highlight, 1);
            return failed.empty() ? person::PressButton(dialog, c.chosen ? IDOK : IDCANCEL)
                                  : failed;
        });
    ASSERT_EQ(error, "");
    EXPECT_TRUE(focusInList) << "the focus was not in the directory list";
    if (!c.chosen) {
        EXPECT_EQ(result, IDCANCEL);
        return;
    }
    ASSERT_EQ(result, IDOK);
    EXPECT_STREQ(chooser.ChosenDirectory(), c.chosen);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SelectDirectoryTest,
    ::testing::Values(DirectoryCase{"Directory", "C:\\DATA", nullptr, nullptr, "C:\\DATA\\"},
                      DirectoryCase{"WithBackslash", "C:\\DATA\\", nullptr, nullptr, "C:\\DATA\\"},
                      DirectoryCase{"Root", "C:\\", nullptr, nullptr, "C:\\"},
                      DirectoryCase{"HighlightedOnly", "C:\\DATA", nullptr, "[sub]", "C:\\DATA\\"},
                      DirectoryCase{"Opened", "C:\\DATA", "[sub]", nullptr, "C:\\DATA\\sub\\"},
                      DirectoryCase{"Cancel", "C:\\DATA", nullptr, nullptr, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Open on the main window: a fresh chooser each time; Cancel keeps the path
// held, OK takes the chosen package's full path and goes on to the
// destination dialog.
TEST_F(ChooserTest, OpenTakesTheChosenPackageAndCancelKeepsThePath) {
    SetCurrentDirectoryA("C:\\DATA");
    auto* frame = new MainFrame("A:\\PRES.PKG");
    ASSERT_NE(frame->hwnd(), nullptr);
    CountPosted(frame->hwnd(), WM_STARTUNPACK);
    const auto open = [&] { SendMessageA(frame->hwnd(), WM_COMMAND, IDM_OPEN, 0); };

    std::string error =
        person::WithPerson("TavUnpkg.Dialog", "Open Package", open,
                           [](HWND dialog) { return person::PressButton(dialog, IDCANCEL); });
    EXPECT_EQ(error, "");
    EXPECT_STREQ(frame->packagePath(), "A:\\PRES.PKG");

    // one.pkg is empty: the destination dialog cannot read it, the package
    // library says so, and the command ends.
    std::string last;
    error = person::WithPerson(
        "TavUnpkg.Dialog", "Open Package", open, [&](HWND dialog) -> std::string {
            const std::string name = person::TextOf(GetDlgItem(dialog, IDC_FILE_NAME));
            if (name != "*.pkg") return "the chooser started with the name " + name;
            person::Type("one.pkg");
            person::Press(VK_RETURN);
            if (!person::WaitUntilGone(dialog)) return "Enter did not choose the package";
            while (last != "Unpackaging of files was cancelled.") {
                std::string failed;
                HWND box = person::WaitForWindow("TavUnpkg.Dialog", "Unpackage",
                                                 GetCurrentProcessId(), &failed);
                if (!box) return failed + " after " + last;
                last = person::TextOf(GetDlgItem(box, 102));
                failed = person::PressButton(box, IDOK);
                if (!failed.empty()) return failed;
            }
            return "";
        });
    EXPECT_EQ(error, "");
    EXPECT_EQ(lstrcmpiA(frame->packagePath(), "C:\\DATA\\one.pkg"), 0) << frame->packagePath();
    EXPECT_TRUE(frame->destination().IsEmpty());
    EXPECT_TRUE(IsWindowEnabled(frame->hwnd()));
    DestroyWindow(frame->hwnd());
}

// What the choosers show is whole: every visible list box holds a whole
// number of rows, the file type's name fits the combo box's field, and the
// longest name of the directories Windows makes at the root of C:\ fits the
// directory list.
struct DrawingCase {
    const char* caption;
    INT_PTR (*run)();
};
void PrintTo(const DrawingCase& c, std::ostream* os) { *os << c.caption; }

// The system dialog's list of files and its list of file types.
constexpr int kFileList = 1120, kFileTypes = 1136;
constexpr char kLongestRootName[] = "[Program Files (x86)]";

class ChooserDrawingTest : public ChooserTest, public ::testing::WithParamInterface<DrawingCase> {};

// The width of a text in the font of the window that shows it.
int TextWidth(HWND hwnd, const std::string& text) {
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0)));
    SIZE size = {};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return size.cx;
}

std::string CheckWhole(HWND dialog) {
    std::string faults;
    for (const int id : {kFileList, IDC_DIRECTORY_LIST}) {
        HWND list = GetDlgItem(dialog, id);
        if (!IsWindowVisible(list)) continue;
        RECT client;
        GetClientRect(list, &client);
        const LRESULT row = SendMessageA(list, LB_GETITEMHEIGHT, 0, 0);
        if (row <= 0 || client.bottom % row)
            faults += "list " + std::to_string(id) + " is " + std::to_string(client.bottom) +
                      " pixels high for rows of " + std::to_string(row) + "; ";
    }
    HWND types = GetDlgItem(dialog, kFileTypes);
    if (IsWindowVisible(types)) {
        COMBOBOXINFO info = {};
        info.cbSize = sizeof info;
        GetComboBoxInfo(types, &info);
        // The field keeps two pixels either side of its text.
        const std::string shown = person::TextOf(types);
        const int room = info.rcItem.right - info.rcItem.left - 4;
        if (TextWidth(types, shown) > room)
            faults += "\"" + shown + "\" is " + std::to_string(TextWidth(types, shown)) +
                      " pixels wide in a field of " + std::to_string(room) + "; ";
    }
    // Beside its folder icon, with as much room before the scroll bar as
    // between icon and name.
    HWND directories = GetDlgItem(dialog, IDC_DIRECTORY_LIST);
    RECT client;
    GetClientRect(directories, &client);
    const int gap = 4;
    const int width =
        GetSystemMetrics(SM_CXSMICON) + gap + TextWidth(directories, kLongestRootName) + gap;
    if (width > client.right)
        faults += std::string(kLongestRootName) + " needs " + std::to_string(width) + " of " +
                  std::to_string(client.right) + " pixels; ";
    return faults;
}

TEST_P(ChooserDrawingTest, ShowsEveryRowAndNameWhole) {
    SetCurrentDirectoryA("C:\\");
    std::string faults;
    const std::string error = person::WithPerson(
        "TavUnpkg.Dialog", GetParam().caption, [&] { GetParam().run(); },
        [&](HWND dialog) -> std::string {
            HWND directories = GetDlgItem(dialog, IDC_DIRECTORY_LIST);
            if (!person::WaitUntil([&] {
                    return SendMessageA(directories, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                        reinterpret_cast<LPARAM>(kLongestRootName)) >= 0;
                }))
                return "C:\\ was not listed: " + person::ListItems(directories);
            faults = CheckWhole(dialog);
            return person::PressButton(dialog, IDCANCEL);
        });
    ASSERT_EQ(error, "");
    EXPECT_EQ(faults, "");
}

INSTANTIATE_TEST_SUITE_P(
    Choosers, ChooserDrawingTest,
    ::testing::Values(DrawingCase{"Open Package",
                                  [] { return OpenPackageDialog(nullptr).DoModal(); }},
                      DrawingCase{"Select Directory",
                                  [] { return SelectDirectoryDialog(nullptr, "C:\\").DoModal(); }}),
    [](const auto& info) {
        return std::string(info.param.caption[0] == 'O' ? "OpenPackage" : "SelectDirectory");
    });

}  // namespace
