// The status window of an unpacking run on the Wine desktop: where it stands,
// what it starts with, and how Cancel, Enter and Escape become the cancel
// state through the abort question.
#include <gtest/gtest.h>

#include <deque>

#include "package/hosts/win32/win32_host.h"
#include "tests/look/test_dialog_support.h"
#include "unpack/unpack.h"

using namespace looktest;

namespace {

struct Question {
    unsigned id;
    std::string caption;
    unsigned style;
    bool operator==(const Question& o) const {
        return id == o.id && caption == o.caption && style == o.style;
    }
};

class StatusWindowTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(UseLook(true));
        InitUnpackWindows(GetModuleHandleA(nullptr), FALSE);
    }
    void SetUp() override {
        host_.SetAnswerer([this](const PkgMessageInfo& message, const char*, const char* caption,
                                 unsigned style) {
            asked.push_back({message.id, caption, style});
            if (answers.empty()) return IDNO;
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }
    void TearDown() override {
        if (job.statusWindow) DestroyWindow(job.statusWindow);
        Pump();
    }
    HWND Create() {
        job = UnpackJob{};
        job.host = &host_;
        EXPECT_EQ(CreateStatusWindow(&job), 1);
        return job.statusWindow;
    }
    // A key as the driver's pump hands it on: to the status window's dialog
    // keyboard handling first.
    // A disabled Cancel has lost the focus; the key then goes to the window.
    void Key(HWND window, UINT vk) {
        HWND cancel = GetDlgItem(window, IDCANCEL);
        if (IsWindowEnabled(cancel)) SetFocus(cancel);
        HWND target = GetFocus() == cancel ? cancel : window;
        PostMessageA(target, WM_KEYDOWN, vk, 1);
        PostMessageA(target, WM_KEYUP, vk, 0xC0000001);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            if (!IsDialogMessageA(window, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
    }

    UnpackJob job = {};
    std::vector<Question> asked;
    std::deque<int> answers;
    Win32Host host_;
};

const Question kAbortQuestion = {1005, "Unpackage", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2};

TEST_F(StatusWindowTest, IsCreatedHiddenAndEmptyAtAThirdOfTheFreeHeight) {
    HWND window = Create();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_EQ(job.procInstance, nullptr);
    EXPECT_EQ(TextOf(window), "Package Status");
    RECT r;
    GetWindowRect(window, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - w) / 2);
    EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - h) / 3);
    EXPECT_EQ(reinterpret_cast<UINT_PTR>(GetPropA(window, PKG_DLG_PROP)), 1002u);
    EXPECT_EQ(TextOf(GetDlgItem(window, UNPACK_STATUS_LINE1)), "");
    EXPECT_EQ(TextOf(GetDlgItem(window, UNPACK_STATUS_LINE2)), "");
    EXPECT_EQ(SendDlgItemMessageA(window, UNPACK_METER, PMM_GETPOS, 0, 0), 0);
    EXPECT_EQ(SendDlgItemMessageA(window, UNPACK_METER, PMM_GETRANGE, 0, 0), 0);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, IDCANCEL)));
    EXPECT_TRUE(asked.empty());
}

enum class Way { Click, Enter, Escape };

struct AbortCase {
    const char* name;
    Way way;
    int answer;
    bool cancelEnabledAfter;
};

class AbortTest : public StatusWindowTest, public testing::WithParamInterface<AbortCase> {};

TEST_P(AbortTest, AsksAndDisablesCancelOnlyOnYes) {
    const AbortCase& c = GetParam();
    HWND window = Create();
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOW);
    Pump();
    answers = {c.answer};
    switch (c.way) {
    case Way::Click: SendMessageA(GetDlgItem(window, IDCANCEL), BM_CLICK, 0, 0); break;
    case Way::Enter: Key(window, VK_RETURN); break;
    case Way::Escape: Key(window, VK_ESCAPE); break;
    }
    EXPECT_EQ(asked, std::vector<Question>{kAbortQuestion});
    EXPECT_EQ(IsWindowEnabled(GetDlgItem(window, IDCANCEL)) != FALSE, c.cancelEnabledAfter);
    EXPECT_TRUE(IsWindow(window));  // the driver ends the run and destroys it
}

const AbortCase kAbortCases[] = {
    {"CancelYes", Way::Click, IDYES, false},  {"CancelNo", Way::Click, IDNO, true},
    {"EnterYes", Way::Enter, IDYES, false},   {"EnterNo", Way::Enter, IDNO, true},
    {"EscapeYes", Way::Escape, IDYES, false}, {"EscapeNo", Way::Escape, IDNO, true},
};

INSTANTIATE_TEST_SUITE_P(Ways, AbortTest, testing::ValuesIn(kAbortCases),
                         [](const testing::TestParamInfo<AbortCase>& info) {
                             return info.param.name;
                         });

TEST_F(StatusWindowTest, AskingAgainAfterYesChangesNothing) {
    HWND window = Create();
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOW);
    Pump();
    answers = {IDYES, IDNO, IDYES};
    Key(window, VK_ESCAPE);
    Key(window, VK_ESCAPE);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, IDCANCEL)));
    Key(window, VK_ESCAPE);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, IDCANCEL)));
    EXPECT_EQ(asked.size(), 3u);
}

// The question's caption is the creation parameter the window keeps.
TEST_F(StatusWindowTest, AsksWithTheCaptionOfItsProperty) {
    HWND window = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1047), nullptr,
                                     PKGSTATUSDLGPROC, 1001);
    ASSERT_NE(window, nullptr);
    SetWindowLongPtrA(window, DWLP_USER, reinterpret_cast<LONG_PTR>(&host_));
    SendMessageA(GetDlgItem(window, IDCANCEL), BM_CLICK, 0, 0);
    DestroyWindow(window);
    EXPECT_EQ(asked, (std::vector<Question>{{1005, "Package", kAbortQuestion.style}}));
}

TEST_F(StatusWindowTest, OtherCommandsAskNothing) {
    HWND window = Create();
    ASSERT_NE(window, nullptr);
    SendMessageA(window, WM_COMMAND, UNPACK_METER, 0);
    SendMessageA(window, WM_COMMAND, UNPACK_STATUS_LINE1, 0);
    EXPECT_TRUE(asked.empty());
}

// Status line 2 with a path too long for it: two paths that differ only in
// their file names look different, for the line gives up the middle of the
// path rather than its end.
TEST_F(StatusWindowTest, ALongPathKeepsItsFileNameInSight) {
    HWND window = Create();
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOW);
    HWND line = GetDlgItem(window, UNPACK_STATUS_LINE2);
    const auto shown = [&](const char* path) {
        SetWindowTextA(line, path);
        RedrawWindow(line, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        Pump();
        return Pixels(line);
    };
    const char kDirectory[] = "C:\\PRESENTATIONS\\QUARTERLY REVIEW 1994\\REGIONAL SALES\\SLIDES\\";
    const Pixels first = shown((std::string(kDirectory) + "SUMMARY.PRS").c_str());
    const Pixels second = shown((std::string(kDirectory) + "CHARTS.PRS").c_str());
    EXPECT_FALSE(Differences(first, second).empty());
    // The text is kept whole: only its drawing is shortened.
    EXPECT_EQ(TextOf(line), std::string(kDirectory) + "CHARTS.PRS");
}

// Without its template the window cannot be made: the user is told.
TEST_F(StatusWindowTest, ThatCannotBeMadeIsReported) {
    InitUnpackWindows(GetModuleHandleA("ntdll.dll"), FALSE);
    job = UnpackJob{};
    job.host = &host_;
    const int made = CreateStatusWindow(&job);
    InitUnpackWindows(GetModuleHandleA(nullptr), FALSE);
    EXPECT_EQ(made, 0);
    EXPECT_EQ(job.statusWindow, nullptr);
    EXPECT_EQ(asked, (std::vector<Question>{{1043, "Unpackage", MB_ICONHAND}}));
}

}  // namespace
