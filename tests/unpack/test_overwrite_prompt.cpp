// The overwrite prompt on the Wine desktop, answered as a person would: by
// its four buttons, by Enter, and not by Escape or Close.
#include <gtest/gtest.h>

#include "tests/look/test_dialog_support.h"
#include "unpack/unpack.h"

using namespace looktest;

namespace {

constexpr char kPath[] = "C:\\PRESENT\\SLIDES\\TITLE.PRS";
constexpr char kCaption[] = "Unpackage";

class OverwritePromptTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(UseLook(true));
        InitUnpackWindows(GetModuleHandleA(nullptr), FALSE);
    }
    // Asks about the file while a person acts on the prompt.
    int Ask(const char* path, std::function<void(Person&, HWND)> act) {
        Person person([&](Person& p) {
            HWND prompt = p.WaitFor(LOOK_DIALOG_CLASS, kCaption);
            if (!prompt) return;
            question = TextOf(GetDlgItem(prompt, UNPACK_OVERWRITE_QUESTION));
            act(p, prompt);
        });
        const int answer = AskOverwrite(nullptr, path);
        person.Join();
        failures = person.failures;
        return answer;
    }
    std::string question;
    std::vector<std::string> failures;
};

class ButtonTest : public OverwritePromptTest, public testing::WithParamInterface<int> {};

TEST_P(ButtonTest, EachButtonIsItsAnswer) {
    const int id = GetParam();
    const int answer =
        Ask(kPath, [id](Person& p, HWND prompt) { p.Click(GetDlgItem(prompt, id)); });
    ASSERT_EQ(failures, std::vector<std::string>{});
    EXPECT_EQ(answer, id);
    EXPECT_EQ(question, std::string("File ") + kPath +
                            " already exists.\r\n\r\nWould you like to overwrite this file?");
}

INSTANTIATE_TEST_SUITE_P(Answers, ButtonTest,
                         testing::Values(UNPACK_OVERWRITE_YES, UNPACK_OVERWRITE_NO,
                                         UNPACK_OVERWRITE_YES_TO_ALL, UNPACK_OVERWRITE_NO_TO_ALL));

// Escape and Close arrive as Cancel, which the prompt ignores; the Enter
// typed after them is what ends it.
TEST_F(OverwritePromptTest, EscapeAndCloseDoNothing) {
    const int answer = Ask(kPath, [](Person& p, HWND prompt) {
        p.Key(VK_ESCAPE);
        PostMessageA(prompt, WM_SYSCOMMAND, SC_CLOSE, 0);
        p.Key(VK_RETURN);
    });
    ASSERT_EQ(failures, std::vector<std::string>{});
    EXPECT_EQ(answer, UNPACK_OVERWRITE_NO);
}

struct EnterCase {
    const char* name;
    int tabs;
    int focus;  // where the focus is then
    int answer;
};

class EnterTest : public OverwritePromptTest, public testing::WithParamInterface<EnterCase> {};

// The prompt opens with the focus on "&Yes" and "&No" as its default: Enter
// presses "&No". Tab moves the focus along the four buttons and makes the
// one it reaches the default, which Enter then presses.
TEST_P(EnterTest, EnterPressesTheDefaultOrTheButtonTabbedTo) {
    const EnterCase& c = GetParam();
    int focus = 0;
    const int answer = Ask(kPath, [&c, &focus](Person& p, HWND) {
        for (int i = 0; i < c.tabs; ++i) {
            HWND before = p.Focus();
            p.Key(VK_TAB);
            const DWORD start = GetTickCount();
            while (p.Focus() == before && GetTickCount() - start < 5000) Sleep(5);
        }
        focus = GetDlgCtrlID(p.Focus());
        p.Key(VK_RETURN);
    });
    ASSERT_EQ(failures, std::vector<std::string>{});
    EXPECT_EQ(focus, c.focus);
    EXPECT_EQ(answer, c.answer);
}

const EnterCase kEnterCases[] = {
    {"AtFirst", 0, UNPACK_OVERWRITE_YES, UNPACK_OVERWRITE_NO},
    {"OnNo", 1, UNPACK_OVERWRITE_NO, UNPACK_OVERWRITE_NO},
    {"OnYesToAll", 2, UNPACK_OVERWRITE_YES_TO_ALL, UNPACK_OVERWRITE_YES_TO_ALL},
    {"OnNoToAll", 3, UNPACK_OVERWRITE_NO_TO_ALL, UNPACK_OVERWRITE_NO_TO_ALL},
    {"BackOnYes", 4, UNPACK_OVERWRITE_YES, UNPACK_OVERWRITE_YES},
};

INSTANTIATE_TEST_SUITE_P(Focus, EnterTest, testing::ValuesIn(kEnterCases),
                         [](const testing::TestParamInfo<EnterCase>& info) {
                             return info.param.name;
                         });

// The name is an argument of the question, not part of its format.
TEST_F(OverwritePromptTest, APercentSignInThePathIsShownUnchanged) {
    const char path[] = "C:\\100% DONE\\%s%d.TXT";
    const int answer = Ask(path, [](Person& p, HWND) { p.Char('y'); });
    ASSERT_EQ(failures, std::vector<std::string>{});
    EXPECT_EQ(question, std::string("File ") + path +
                            " already exists.\r\n\r\nWould you like to overwrite this file?");
    EXPECT_EQ(answer, UNPACK_OVERWRITE_YES);
}

// The lines the question takes as its static control draws it, and whether
// they fit the control.
bool FitsItsControl(HWND control, const std::string& text) {
    RECT client, needed;
    GetClientRect(control, &client);
    needed = client;
    HDC hdc = GetDC(control);
    HGDIOBJ old =
        SelectObject(hdc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
    DrawTextA(hdc, text.c_str(), -1, &needed,
              DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    SelectObject(hdc, old);
    ReleaseDC(control, hdc);
    return needed.right <= client.right && needed.bottom <= client.bottom;
}

class LongPathTest : public OverwritePromptTest, public testing::WithParamInterface<const char*> {};

RECT RectIn(HWND dialog, HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// A path too long for the prompt's lines makes the prompt taller: the whole
// path and the question below it fit the text, above the buttons, which stay
// inside the prompt. Percent signs and ampersands are shown as they are.
TEST_P(LongPathTest, GrowsThePromptSoThatPathAndQuestionStay) {
    const char* path = GetParam();
    bool fits = false, buttonsBelow = true, buttonsInside = true;
    const int answer = Ask(path, [&](Person& p, HWND prompt) {
        HWND text = GetDlgItem(prompt, UNPACK_OVERWRITE_QUESTION);
        fits = FitsItsControl(text, TextOf(text));
        RECT client;
        GetClientRect(prompt, &client);
        for (int id = UNPACK_OVERWRITE_YES; id <= UNPACK_OVERWRITE_NO_TO_ALL; ++id) {
            const RECT b = RectIn(prompt, GetDlgItem(prompt, id));
            buttonsBelow = buttonsBelow && b.top >= RectIn(prompt, text).bottom;
            buttonsInside = buttonsInside && b.bottom <= client.bottom;
        }
        p.Char('n');
    });
    ASSERT_EQ(failures, std::vector<std::string>{});
    EXPECT_EQ(answer, UNPACK_OVERWRITE_NO);
    EXPECT_EQ(question, std::string("File ") + path +
                            " already exists.\r\n\r\nWould you like to overwrite this file?");
    EXPECT_TRUE(fits) << question;
    EXPECT_TRUE(buttonsBelow);
    EXPECT_TRUE(buttonsInside);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, LongPathTest,
    testing::Values(
        "C:\\PRESENTATIONS\\QUARTERLY REVIEW 1994\\REGIONAL SALES\\SLIDES\\SUMMARY.PRS",
        "C:\\PRESENTATIONS\\QUARTERLY REVIEW 1994\\REGIONAL SALES\\NORTHWEST\\SLIDES\\ARCHIVE\\"
        "OLDER\\SUMMARY.PRS",
        // No space: the path breaks where it reaches the edge.
        "C:"
        "\\PRESENTATIONS\\QUARTERLYREVIEW1994\\REGIONALSALES\\NORTHWEST\\SLIDES\\ARCHIVE\\SUMMARY."
        "PRS",
        "C:\\100% DONE\\SALES & MARKETING\\QUARTERLY REVIEW 1994\\REGIONAL SALES\\%s%d R&D.PRS"));

// -1 when the question cannot be loaded, or the dialog cannot be made.
TEST_F(OverwritePromptTest, WithoutItsTextOrTemplateTheAnswerIsMinusOne) {
    HMODULE templatesOnly = LoadLibraryA("unpack_templates_only.dll");
    ASSERT_NE(templatesOnly, nullptr);
    ASSERT_NE(FindResourceA(templatesOnly, MAKEINTRESOURCEA(1048), MAKEINTRESOURCEA(5)), nullptr);
    char probe[8];
    ASSERT_EQ(LoadStringA(templatesOnly, PKG_IDS_FILE_EXISTS, probe, sizeof probe), 0);
    InitUnpackWindows(templatesOnly, FALSE);
    EXPECT_EQ(AskOverwrite(nullptr, kPath), -1);
    InitUnpackWindows(GetModuleHandleA("ntdll.dll"), FALSE);
    EXPECT_EQ(AskOverwrite(nullptr, kPath), -1);
    InitUnpackWindows(GetModuleHandleA(nullptr), FALSE);
    FreeLibrary(templatesOnly);
}

}  // namespace
