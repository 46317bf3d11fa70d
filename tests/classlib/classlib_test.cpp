// The class layer's windows under Wine: message tables and their bases, the
// frame class and a frame's end, the message loop with the frame's
// accelerators, modal dialogs and the old-style file dialog with its hook.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "classlib/classlib.h"
#include "tests/person/person.h"

namespace {

// Adds nothing to CWinApp: the frame and loop tests only need an application object to call.
class TestApp : public CWinApp {};
TestApp app;

class ClasslibEnvironment : public ::testing::Environment {
public:
    // Runs once before the first test, so the tests find app already started with this program's
    // instance.
    void SetUp() override { app.Start(GetModuleHandleA(nullptr), "", SW_SHOWNORMAL); }
};
// googletest owns and deletes the environment. The constant exists only so that the registration
// happens during static initialisation, before the tests run.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new ClasslibEnvironment);

// --- Message tables ------------------------------------------------------------

constexpr UINT kQuit = 30;

// What the frames' handlers saw, by handler.
struct Calls {
    // The order matters: the case table below fills these by position, so {0, 1, 0} expects one
    // call of OnTenAgain.
    int ten = 0, tenAgain = 0, lost = 0;
    // A counter outside the frame, raised by its destructor; null where a test does not count.
    int* destroyed = nullptr;
};

class ProbeFrame : public CFrameWnd {
public:
    // Creates the window at once, so hwnd() can be asked for right after new. The destructor still
    // reads calls, which therefore has to outlive the frame.
    explicit ProbeFrame(Calls* calls) : calls_(calls) {
        const RECT rect = {10, 10, 210, 160};
        Create(nullptr, "Probe", WS_OVERLAPPEDWINDOW, rect, nullptr, nullptr);
    }
    ~ProbeFrame() override {
        if (calls_->destroyed) ++*calls_->destroyed;
    }

protected:
    Calls* calls_;

private:
    void OnTen() { ++calls_->ten; }
    void OnLost() { ++calls_->lost; }
    // The frame is deleted along with its window, so no member may be touched after this call.
    void OnQuit() { DestroyWindow(hwnd_); }
    LRESULT OnApp(WPARAM wParam, LPARAM lParam) { return static_cast<LRESULT>(wParam + lParam); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ProbeFrame, CFrameWnd)
ON_COMMAND(10, OnTen)
ON_CONTROL(EN_KILLFOCUS, 20, OnLost)
ON_COMMAND(kQuit, OnQuit)
ON_MESSAGE(WM_APP, OnApp)
END_MESSAGE_MAP()

// Its own entry for command 10 comes before the base's.
class DerivedFrame : public ProbeFrame {
public:
    using ProbeFrame::ProbeFrame;

private:
    void OnTenAgain() { ++calls_->tenAgain; }
    DECLARE_MESSAGE_MAP()
};

// Naming ProbeFrame as the base chains the tables: control 20 has no entry here and reaches OnLost
// there, while command 10 stops at OnTenAgain and leaves ten at 0.
BEGIN_MESSAGE_MAP(DerivedFrame, ProbeFrame)
ON_COMMAND(10, OnTenAgain)
END_MESSAGE_MAP()

TEST(MessageMap, SendsEachMessageToTheFirstEntryThatMatches) {
    const struct {
        WORD id, code;
        Calls base, derived;  // the calls expected of each frame
    } cases[] = {
        {10, 0, {1, 0, 0}, {0, 1, 0}},             // menu item or button click
        {10, 1, {1, 0, 0}, {0, 1, 0}},             // accelerator
        {10, EN_KILLFOCUS, {0, 0, 0}, {0, 0, 0}},  // a notification is no command
        {20, EN_KILLFOCUS, {0, 0, 1}, {0, 0, 1}},  // the base's entry, from the derived
        {20, EN_CHANGE, {0, 0, 0}, {0, 0, 0}},
        {11, 0, {0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        for (bool derived : {false, true}) {
            SCOPED_TRACE("id " + std::to_string(c.id) + " code " + std::to_string(c.code) +
                         (derived ? " derived" : " base"));
            // Fresh for each run, so the counts start at 0, and declared before the frame because
            // DestroyWindow below runs the destructor that reads it.
            Calls calls;
            CFrameWnd* frame = derived ? new DerivedFrame(&calls) : new ProbeFrame(&calls);
            ASSERT_NE(frame->hwnd(), nullptr);
            // Sent, not posted: the handler has run by the time this returns, so the counts can be
            // checked without a message loop.
            SendMessageA(frame->hwnd(), WM_COMMAND, MAKEWPARAM(c.id, c.code), 0);
            const Calls& want = derived ? c.derived : c.base;
            EXPECT_EQ(calls.ten, want.ten);
            EXPECT_EQ(calls.tenAgain, want.tenAgain);
            EXPECT_EQ(calls.lost, want.lost);
            DestroyWindow(frame->hwnd());
        }
    }
}

// The handler stands in ProbeFrame's table but the frame is a DerivedFrame, so the result also has
// to come back through the base's entry. The 5 of the unlisted message is the length of "Probe".
TEST(MessageMap, AMessageHandlerGivesTheResult) {
    Calls calls;
    auto* frame = new DerivedFrame(&calls);
    EXPECT_EQ(SendMessageA(frame->hwnd(), WM_APP, 1200, 34), 1234);
    // Unlisted messages get the window's default processing.
    EXPECT_EQ(SendMessageA(frame->hwnd(), WM_GETTEXTLENGTH, 0, 0), 5);
    DestroyWindow(frame->hwnd());
}

// --- The frame and the loop ------------------------------------------------------

TEST(FrameWnd, RegistersTheFrameClassWithTheStandardIconWhenTheProgramHasNone) {
    ASSERT_TRUE(CFrameWnd::RegisterFrameClass(app.hInstance()));
    WNDCLASSA wc;
    // Windows compares class names without regard to case, so the lower-case spelling finds the
    // class.
    ASSERT_TRUE(GetClassInfoA(app.hInstance(), "afxframewnd", &wc));
    // Stock icons and cursors are shared, so loading one again gives the same handle and the
    // handles can be compared.
    EXPECT_EQ(wc.hIcon, LoadIconA(nullptr, IDI_APPLICATION));
    // A class brush may be a system colour's index plus one, cast to a handle; the one added keeps
    // index 0 apart from a null brush.
    EXPECT_EQ(wc.hbrBackground, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1)));
    EXPECT_EQ(wc.hCursor, LoadCursorA(nullptr, IDC_ARROW));
}

TEST(FrameWnd, DeletesItselfWhenItsWindowGoes) {
    int destroyed = 0;
    Calls calls;
    calls.destroyed = &destroyed;
    auto* frame = new ProbeFrame(&calls);
    // Copied first, because the frame is gone after DestroyWindow and can no longer be asked.
    HWND hwnd = frame->hwnd();
    EXPECT_EQ(person::ClassOf(hwnd), CFrameWnd::kClassName);
    DestroyWindow(hwnd);
    EXPECT_EQ(destroyed, 1);
    // A frame that is not the main window leaves the message loop alone.
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

// The loop translates the main window's accelerators, and ends with the
// main window.
TEST(WinApp, RunsUntilTheMainWindowGoesWithItsAccelerators) {
    int destroyed = 0;
    Calls calls;
    calls.destroyed = &destroyed;
    auto* frame = new ProbeFrame(&calls);
    ASSERT_TRUE(frame->LoadAccelTable("TestAccel"));
    app.SetMainWindow(frame);
    HWND hwnd = frame->hwnd();
    // Posted, so that the messages wait in the queue until Run fetches them; accelerators are
    // translated in the loop, and a sent key would go past it.
    PostMessageA(hwnd, WM_KEYDOWN, VK_F2, 1);
    // The two top bits mark a key that was down and is now released, and the low word is a repeat
    // count of 1.
    PostMessageA(hwnd, WM_KEYUP, VK_F2, 0xC0000001);
    // Last in the queue, so F2 has been dealt with before OnQuit destroys the window and thereby
    // ends the loop.
    PostMessageA(hwnd, WM_COMMAND, kQuit, 0);
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(calls.ten, 1) << "F2 did not give command 10";
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(IsWindow(hwnd));
    // The application must not keep a pointer to the frame, which has deleted itself.
    EXPECT_EQ(app.mainWindow(), nullptr);
}

// --- Modal dialogs -----------------------------------------------------------------

class ProbeDialog : public CModalDialog {
public:
    ProbeDialog() : CModalDialog(100, nullptr) {}
    int initialised = 0, pushed = 0, lost = 0;

protected:
    // TRUE leaves the first focus to the dialog manager; the test then expects it on the edit,
    // control 20.
    BOOL OnInitDialog() override {
        ++initialised;
        EXPECT_NE(hwnd_, nullptr);
        return TRUE;
    }

private:
    void OnPush() { ++pushed; }
    void OnLost() { ++lost; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ProbeDialog, CModalDialog)
ON_COMMAND(30, OnPush)
ON_CONTROL(EN_KILLFOCUS, 20, OnLost)
END_MESSAGE_MAP()

struct EndCase {
    const char* name;
    int button;  // pressed after Push
    INT_PTR result;
};
class ModalDialogTest : public ::testing::TestWithParam<EndCase> {};

// The first lambda stays in DoModal until the dialog ends, while the second works its window and
// returns what went wrong, or an empty string. The focus is checked first, since the edit can only
// lose a focus that it had.
TEST_P(ModalDialogTest, RoutesNotificationsAndEndsWithTheButton) {
    ProbeDialog dialog;
    INT_PTR result = 0;
    const std::string error = person::WithPerson(
        "#32770", "Classlib Dialog", [&] { result = dialog.DoModal(); },
        [&](HWND window) -> std::string {
            if (person::FocusOf(window) != GetDlgItem(window, 20))
                return "the edit did not have the focus";
            // Pressing Push takes the focus from the edit.
            person::Click(GetDlgItem(window, 30));
            if (!person::WaitUntil([&] { return dialog.pushed == 1 && dialog.lost == 1; }))
                return "Push or the edit's lost focus did not arrive";
            return person::PressButton(window, GetParam().button);
        });
    ASSERT_EQ(error, "");
    EXPECT_EQ(result, GetParam().result);
    EXPECT_EQ(dialog.initialised, 1);
    EXPECT_EQ(dialog.hwnd(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Buttons, ModalDialogTest,
                         ::testing::Values(EndCase{"OK", IDOK, IDOK},
                                           EndCase{"Cancel", IDCANCEL, IDCANCEL}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The file dialog -------------------------------------------------------------------

class ProbeFileDialog : public CFileDialog {
public:
    ProbeFileDialog() : CFileDialog(false) {
        ofn_.Flags |= OFN_ENABLETEMPLATE;
        ofn_.lpTemplateName = MAKEINTRESOURCEA(101);
        // The typed name has no directory, so this one makes up the rest of the path the test
        // expects, C:\renamed.txt.
        ofn_.lpstrInitialDir = "C:\\";
    }
    int initialised = 0;
    std::string captionAtStart, nameAtOK;

protected:
    BOOL OnInitDialog() override {
        ++initialised;
        captionAtStart = person::TextOf(hwnd_);
        return TRUE;
    }
    // Before the system dialog's own OK: the name can still be changed.
    void OnOK() override {
        // Control 1152 holds the file name. Keeping "typed.txt" and then replacing it shows both
        // that the hook saw the user's text and that the system dialog read the field only
        // afterwards.
        char name[64] = "";
        GetDlgItemTextA(hwnd_, 1152, name, sizeof name);
        nameAtOK = name;
        SetDlgItemTextA(hwnd_, 1152, "renamed.txt");
    }
};

// The old style: the program's template is the whole dialog, its caption
// stays, and the hook reaches the object first.
TEST(FileDialog, RunsOnTheProgramsTemplateWithTheHookFirst) {
    // The file dialog can change the process's current directory. It is put back before the first
    // assertion, so that a failure here does not leave later tests in another directory.
    char directory[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, directory);
    ProbeFileDialog dialog;
    INT_PTR result = 0;
    const std::string error = person::WithPerson(
        "#32770", "Classlib Files", [&] { result = dialog.DoModal(); },
        [&](HWND window) -> std::string {
            SetForegroundWindow(window);
            SetFocus(GetDlgItem(window, 1152));
            SetDlgItemTextA(window, 1152, "typed.txt");
            return person::PressButton(window, IDOK);
        });
    SetCurrentDirectoryA(directory);
    ASSERT_EQ(error, "");
    ASSERT_EQ(result, IDOK);
    EXPECT_EQ(dialog.initialised, 1);
    EXPECT_EQ(dialog.captionAtStart, "Classlib Files");
    EXPECT_EQ(dialog.nameAtOK, "typed.txt");
    EXPECT_STREQ(dialog.GetPathName(), "C:\\renamed.txt");
}

// The empty nameAtOK shows that OnOK is not called on the way out through Cancel.
TEST(FileDialog, CancelReturnsCancel) {
    ProbeFileDialog dialog;
    INT_PTR result = 0;
    const std::string error = person::WithPerson(
        "#32770", "Classlib Files", [&] { result = dialog.DoModal(); },
        [](HWND window) { return person::PressButton(window, IDCANCEL); });
    ASSERT_EQ(error, "");
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(dialog.nameAtOK.empty());
}

}  // namespace
