// The look's message box on the Wine desktop: its layout measured from the
// real windows, its button rows, its keys, its task-modal disabling, and the
// package library's messages reaching it through the Win32 host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "package/package.h"
#include "package/hosts/win32/win32_host.h"
#include "test_dialog_support.h"
#include "tests/person/person.h"

using namespace looktest;

namespace {

// Runs LookMessageBox on the test's own thread, where it blocks in its modal loop, while a Person
// script on a second thread finds the box, measures it and presses its keys or buttons. Show joins
// the two: the script fills a Seen through Look, the test's action then ends the box, and the
// comparisons wait until the script has been joined. Expected places are computed from dialog
// units that the box itself maps to pixels, so they follow its font. The recorded failures are
// asserted first, because after a box that did not come the measurements are only defaults.
constexpr char kCaption[] = "Unpackage";
constexpr char kShort[] = "Unable to open file C:\\PKG\\DATA.PKG.";
// Two CR LF pairs make three lines before any wrapping, the number that
// ManyLinesPutTheIconAgainstTheText expects to be exceeded.
constexpr char kLong[] =
    "Insert disk #3 containing file C:\\PRESENTATIONS\\QUARTERLY REVIEW\\SLIDES\\"
    "FINAL VERSION.PKG into drive A.\r\nThe disk in the drive is not the one asked for."
    "\r\nRetry?";

// Dialog units of the box's own font, in pixels.
RECT Units(HWND box, int x, int y, int cx, int cy) {
    // MapDialogRect scales edges, not sizes, so a width here is the difference of two rounded
    // edges. With base units of 6 by 13 pixels, 10, 10, 16, 16 gives left 10*6/4 = 15, right 39,
    // top 10*13/8 = 16 and bottom 42.
    RECT r = {x, y, x + cx, y + cy};
    MapDialogRect(box, &r);
    return r;
}

// A control's rectangle in the client coordinates of the box, the same system that Units answers
// in, so the two can be compared directly. The RECT is mapped from the screen as two points.
RECT RectIn(HWND box, HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The height of one text row, taken from the font the box reports. The font is measured in a
// screen device context, and the old font goes back in before that context is released.
int LineHeightOf(HWND box) {
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(box, WM_GETFONT, 0, 0));
    HDC hdc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(hdc, font);
    TEXTMETRICA tm;
    GetTextMetricsA(hdc, &tm);
    SelectObject(hdc, old);
    ReleaseDC(nullptr, hdc);
    return tm.tmHeight;
}

// What a person sees of a box: measured while it is up.
struct Seen {
    bool shown = false;
    RECT window = {}, client = {};
    bool hasIcon = false;
    RECT icon = {}, text = {};
    std::string shownText;
    int lines = 0, lineHeight = 0;
    // Where the unadjusted template would put things, in pixels. The layout tests state the real
    // places as these plus a shift.
    RECT templateIcon = {}, templateText = {}, templateOk = {}, templateClient = {};
    // From the left edge of one button to that of the next: 44 dialog units, a button of 40 and a
    // gap of 4.
    int pitch = 0;
    std::vector<int> row;  // the buttons shown, left to right
    // Runs parallel to row: the same index is the same button.
    std::vector<RECT> rowRects;
    std::vector<int> absent;
    int defaultButton = 0, focus = 0;
    bool closeOnMenu = false;
    bool enabled = false;
};

// Measures the box from the script's thread. The messages it sends are answered because the box's
// thread is pumping in its modal loop. Focus, the Close item and the enabled state are added by
// Show afterwards.
Seen Look(HWND box) {
    Seen s;
    s.shown = true;
    GetWindowRect(box, &s.window);
    GetClientRect(box, &s.client);
    HWND icon = GetDlgItem(box, 101), text = GetDlgItem(box, 102);
    s.hasIcon = icon != nullptr;
    if (icon) s.icon = RectIn(box, icon);
    s.text = RectIn(box, text);
    s.shownText = TextOf(text);
    // The edit control counts rows after wrapping, so one long paragraph can give several lines.
    s.lines = static_cast<int>(SendMessageA(text, EM_GETLINECOUNT, 0, 0));
    s.lineHeight = LineHeightOf(box);
    s.templateIcon = Units(box, 10, 10, 16, 16);
    s.templateText = Units(box, 30, 10, 160, 16);
    s.templateOk = Units(box, 0, 36, 40, 14);
    s.templateClient = Units(box, 0, 0, 195, 54);
    s.pitch = Units(box, 0, 0, 44, 0).right;
    std::vector<std::pair<int, int>> placed;
    // IDOK to IDNO are the consecutive numbers 1 to 7, so the loop visits the seven button ids the
    // template may hold.
    for (int id = IDOK; id <= IDNO; ++id) {
        HWND button = GetDlgItem(box, id);
        if (!button) {
            s.absent.push_back(id);
            continue;
        }
        // A button that exists but is hidden enters neither absent nor placed, so the sum of 7 in
        // ButtonRowTest would fall short. The left edge comes first in the pair to make the sort
        // go by position, not by id.
        if (IsWindowVisible(button)) placed.push_back({RectIn(box, button).left, id});
        // The low four bits of a button's style are its type, so they are compared as one value
        // and not tested as a flag.
        if ((GetWindowLongA(button, GWL_STYLE) & 0xF) == BS_DEFPUSHBUTTON) s.defaultButton = id;
    }
    std::sort(placed.begin(), placed.end());
    for (auto& p : placed) {
        s.row.push_back(p.second);
        s.rowRects.push_back(RectIn(box, GetDlgItem(box, p.second)));
    }
    return s;
}

// Shows a box on this thread while a person looks at it and then types.
struct Answer {
    int result;
    Seen seen;
    std::vector<std::string> failures;
};

// Shows one box and gives back what was seen and answered. The action must end the box, or
// LookMessageBox does not return. The script writes into answer without a lock; this thread reads
// what it wrote only after Join.
Answer Show(HWND owner, const char* text, UINT style, std::function<void(Person&, HWND)> act) {
    Answer answer;
    // The script has to be started before the box is shown, because the call that shows it blocks
    // this thread until the box ends.
    Person person([&](Person& p) {
        HWND box = p.WaitFor(LOOK_DIALOG_CLASS, kCaption);
        // WaitFor has already noted the failure, and act must not run on a null window.
        if (!box) return;
        answer.seen = Look(box);
        answer.seen.focus = GetDlgCtrlID(p.Focus());
        // GetMenuState answers -1 for an item that is not in the menu, so this tells whether Close
        // is present, not whether it is greyed.
        answer.seen.closeOnMenu = GetMenuState(GetSystemMenu(box, FALSE), SC_CLOSE, MF_BYCOMMAND) !=
                                  static_cast<UINT>(-1);
        answer.seen.enabled = IsWindowEnabled(box);
        act(p, box);
    });
    answer.result = LookMessageBox(owner, text, kCaption, style);
    // The box can end while the script is still finishing its last step, so failures and
    // answer.seen are settled only from here on.
    person.Join();
    answer.failures = person.failures;
    return answer;
}

void Enter(Person& p, HWND) { p.Key(VK_RETURN); }

class MsgBoxTest : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no box is shown when the
    // look's classes could not be registered.
    void SetUp() override { ASSERT_TRUE(UseLook(true)); }
};

// --- Layout ---------------------------------------------------------------

int TemplateTextHeight(const Seen& s) { return s.templateText.bottom - s.templateText.top; }

TEST_F(MsgBoxTest, OneLineWithAnIconTakesTheIconsHeight) {
    const Answer a = Show(nullptr, kShort, MB_ICONHAND, Enter);
    ASSERT_EQ(a.failures, std::vector<std::string>{});
    const Seen& s = a.seen;
    ASSERT_TRUE(s.hasIcon);
    EXPECT_EQ(s.lines, 1);
    const int iconHeight = s.icon.bottom - s.icon.top;
    EXPECT_EQ(s.icon.left, s.templateIcon.left);
    EXPECT_EQ(s.icon.top, s.templateIcon.top);
    EXPECT_EQ(s.icon.right - s.icon.left, GetSystemMetrics(SM_CXICON));
    EXPECT_EQ(iconHeight, GetSystemMetrics(SM_CYICON));
    // One line high, eight pixels right of the icon, centred against it.
    EXPECT_EQ(s.text.left, s.icon.right + 8);
    EXPECT_EQ(s.text.bottom - s.text.top, s.lineHeight);
    // The halving truncates: an icon from 16 to 48 and a line of 13 pixels give (64 - 13) / 2 =
    // 25.
    EXPECT_EQ(s.text.top, (s.icon.top + s.icon.bottom - s.lineHeight) / 2);
    // The box and its button row move by the icon's height less the
    // template's text height.
    const int delta = iconHeight - TemplateTextHeight(s);
    // With an icon of 32 pixels and a template text height of 26, delta is 6: the client area ends
    // 6 pixels lower, and the button row below moves down by the same 6.
    EXPECT_EQ(s.client.bottom, s.templateClient.bottom + delta);
    ASSERT_EQ(s.rowRects.size(), 1u);
    EXPECT_EQ(s.rowRects[0].top, s.templateOk.top + delta);
    EXPECT_EQ(s.shownText, kShort);
    EXPECT_EQ(a.result, IDOK);
}

TEST_F(MsgBoxTest, ManyLinesPutTheIconAgainstTheText) {
    const Answer a = Show(nullptr, kLong, MB_ICONQUESTION | MB_OKCANCEL, Enter);
    ASSERT_EQ(a.failures, std::vector<std::string>{});
    const Seen& s = a.seen;
    ASSERT_TRUE(s.hasIcon);
    // The path wraps: more lines than the three of the text.
    EXPECT_GT(s.lines, 3);
    // Here the text is taller than the icon, so the text height sets the shift and the icon is
    // centred against the text, the reverse of the one-line case.
    const int h = s.lines * s.lineHeight;
    const int iconHeight = s.icon.bottom - s.icon.top;
    EXPECT_EQ(s.text.top, s.templateText.top);
    EXPECT_EQ(s.text.bottom - s.text.top, h);
    // The right edge stays where the template has it. The text gives up what the icon and the gap
    // of 8 pixels take on its left.
    EXPECT_EQ(s.text.right - s.text.left, s.templateText.right - s.icon.right - 8);
    EXPECT_EQ(s.icon.left, s.templateIcon.left);
    // Five lines of 13 pixels make 65, so an icon of 32 starts (65 - 32) / 2 = 16 pixels below the
    // top of the text.
    EXPECT_EQ(s.icon.top, s.text.top + (h - iconHeight) / 2);
    const int delta = h - TemplateTextHeight(s);
    EXPECT_EQ(s.client.bottom, s.templateClient.bottom + delta);
    for (const RECT& button : s.rowRects) EXPECT_EQ(button.top, s.templateOk.top + delta);
    // Every row of text lies inside the box's client area, above the buttons.
    EXPECT_LT(s.text.bottom, s.rowRects[0].top);
    EXPECT_EQ(a.result, IDOK);
}

TEST_F(MsgBoxTest, WithoutAnIconTheTextStartsAtTheIconCell) {
    const Answer a = Show(nullptr, kShort, MB_OK, Enter);
    ASSERT_EQ(a.failures, std::vector<std::string>{});
    const Seen& s = a.seen;
    EXPECT_FALSE(s.hasIcon);
    EXPECT_EQ(s.text.left, s.templateIcon.left);
    EXPECT_EQ(s.text.top, s.templateText.top);
    EXPECT_EQ(s.text.right, s.templateText.right);  // wider by the icon and its gap
    EXPECT_EQ(s.text.bottom - s.text.top, s.lineHeight);
    // The shift can be negative: a line of 13 pixels in place of a template text of 26 makes the
    // box 13 pixels shorter.
    EXPECT_EQ(s.client.bottom, s.templateClient.bottom + s.lineHeight - TemplateTextHeight(s));
}

// --- The button row for every style ---------------------------------------

struct RowCase {
    const char* name;
    UINT style;
    std::vector<int> row;
    int defaultButton;
    bool closeOnMenu;
};

class ButtonRowTest : public MsgBoxTest, public testing::WithParamInterface<RowCase> {};

TEST_P(ButtonRowTest, ShowsTheRowCentredWithItsDefault) {
    const RowCase& c = GetParam();
    // Escape gives IDCANCEL even for a row without a Cancel button, so one script can end the box
    // in all the styles.
    const Answer a = Show(nullptr, kShort, c.style, [](Person& p, HWND) { p.Key(VK_ESCAPE); });
    ASSERT_EQ(a.failures, std::vector<std::string>{});
    const Seen& s = a.seen;
    EXPECT_EQ(s.row, c.row);
    // Every other button of the template is gone.
    EXPECT_EQ(s.absent.size() + s.row.size(), 7u);
    // Fatal, because the checks below read the first rectangle.
    ASSERT_FALSE(s.rowRects.empty());
    const int width = s.templateOk.right - s.templateOk.left;
    // The last button adds its width and not a whole pitch: three buttons with a pitch of 66 and a
    // width of 60 take 2 * 66 + 60 = 192 pixels.
    const int rowWidth = static_cast<int>(s.row.size() - 1) * s.pitch + width;
    // The row is centred by the width of the whole window, frame included, although its place is
    // given in client coordinates. The client width would give another number wherever the window
    // has side borders.
    EXPECT_EQ(s.rowRects[0].left, (s.window.right - s.window.left - rowWidth) / 2);
    for (size_t i = 0; i < s.rowRects.size(); ++i) {
        EXPECT_EQ(s.rowRects[i].left, s.rowRects[0].left + static_cast<int>(i) * s.pitch);
        EXPECT_EQ(s.rowRects[i].right - s.rowRects[i].left, width);
        EXPECT_EQ(s.rowRects[i].top, s.rowRects[0].top);
    }
    EXPECT_EQ(s.defaultButton, c.defaultButton);
    EXPECT_EQ(s.focus, c.defaultButton);
    EXPECT_EQ(s.closeOnMenu, c.closeOnMenu);
    EXPECT_EQ(a.result, IDCANCEL);  // Escape, whatever is shown
}

// The last hex digit of a style chooses the buttons, the one before it the icon and the third the
// default: 0x124 is Yes and No, a question mark and the second button. Close is expected in the
// system menu exactly where the row has IDCANCEL.
const RowCase kRowCases[] = {
    {"Ok", 0x00, {IDOK}, IDOK, false},
    {"OkHand", 0x10, {IDOK}, IDOK, false},
    {"OkCancelHand", 0x11, {IDOK, IDCANCEL}, IDOK, true},
    {"OkCancelQuestion", 0x21, {IDOK, IDCANCEL}, IDOK, true},
    {"YesNoQuestion", 0x24, {IDYES, IDNO}, IDYES, false},
    {"OkAsterisk", 0x40, {IDOK}, IDOK, false},
    {"OkCancelAsterisk", 0x41, {IDOK, IDCANCEL}, IDOK, true},
    {"YesNoSecondDefault", 0x124, {IDYES, IDNO}, IDNO, false},
    {"AbortRetryIgnoreThirdDefault", 0x202, {IDABORT, IDRETRY, IDIGNORE}, IDIGNORE, false},
    {"YesNoCancel", 0x03, {IDYES, IDNO, IDCANCEL}, IDYES, true},
    {"RetryCancel", 0x05, {IDRETRY, IDCANCEL}, IDRETRY, true},
    // Styles the program never passes: a box without a button list shows
    // OK; a default beyond the row is the first button.
    {"NoButtonListShowsOk", 0x06, {IDOK}, IDOK, false},
    {"DefaultBeyondTheRow", 0x100, {IDOK}, IDOK, false},
};

// The case's name becomes part of the test's name, so names must be unique in the table and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Styles, ButtonRowTest, testing::ValuesIn(kRowCases),
                         [](const testing::TestParamInfo<RowCase>& info) {
                             return info.param.name;
                         });

// --- Keys -------------------------------------------------------------------

struct KeyCase {
    const char* name;
    UINT style;
    UINT vk;      // a key, or 0
    char letter;  // a character typed, or 0
    int result;
};

class KeyTest : public MsgBoxTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTest, EndsTheBoxWithItsCommand) {
    const KeyCase& c = GetParam();
    // The case can be captured by reference because Show joins the script before it returns.
    const Answer a = Show(nullptr, kShort, c.style, [&c](Person& p, HWND) {
        if (c.vk) p.Key(c.vk);
        if (c.letter) p.Char(c.letter);
    });
    ASSERT_EQ(a.failures, std::vector<std::string>{});
    EXPECT_EQ(a.result, c.result);
}

// Where it can, a case asks for something other than the default: the letter y is typed while No
// is the default, so IDYES cannot come from the default button.
const KeyCase kKeyCases[] = {
    {"EnterGivesNoWhereNoIsTheDefault", 0x124, VK_RETURN, 0, IDNO},
    {"EnterGivesYes", 0x24, VK_RETURN, 0, IDYES},
    {"EnterGivesOk", 0x41, VK_RETURN, 0, IDOK},
    {"EscapeWithoutCancelGivesCancel", 0x24, VK_ESCAPE, 0, IDCANCEL},
    {"EscapeWithCancelGivesCancel", 0x21, VK_ESCAPE, 0, IDCANCEL},
    {"LetterY", 0x124, 0, 'y', IDYES},
    {"LetterN", 0x24, 0, 'n', IDNO},
    {"LetterA", 0x02, 0, 'a', IDABORT},
    {"LetterR", 0x02, 0, 'r', IDRETRY},
    {"LetterI", 0x02, 0, 'i', IDIGNORE},
};

INSTANTIATE_TEST_SUITE_P(Keys, KeyTest, testing::ValuesIn(kKeyCases),
                         [](const testing::TestParamInfo<KeyCase>& info) {
                             return info.param.name;
                         });

TEST_F(MsgBoxTest, ClickingAButtonGivesItsCommand) {
    // OK is the default in this style, so IDCANCEL shows that the click reached its own button.
    const Answer a = Show(nullptr, kShort, 0x21,
                          [](Person& p, HWND box) { p.Click(GetDlgItem(box, IDCANCEL)); });
    ASSERT_EQ(a.failures, std::vector<std::string>{});
    EXPECT_EQ(a.result, IDCANCEL);
}

TEST_F(MsgBoxTest, ANotificationOfTheTextDoesNotEndTheBox) {
    bool stayed = false;
    const Answer a = Show(nullptr, kShort, 0x24, [&stayed](Person& p, HWND box) {
        HWND text = GetDlgItem(box, 102);
        // Sent messages have been handled when the call returns, so the check of the window below
        // already sees their effect. The letter n then shows that the box still answers, since Yes
        // is its default.
        SendMessageA(box, WM_COMMAND, MAKEWPARAM(102, EN_CHANGE), reinterpret_cast<LPARAM>(text));
        SendMessageA(box, WM_COMMAND, MAKEWPARAM(102, EN_SETFOCUS), reinterpret_cast<LPARAM>(text));
        stayed = IsWindow(box) && IsWindowVisible(box);
        p.Char('n');
    });
    ASSERT_EQ(a.failures, std::vector<std::string>{});
    EXPECT_TRUE(stayed);
    EXPECT_EQ(a.result, IDNO);
}

// --- The text -----------------------------------------------------------------

// A lone CR or LF is shown as a line break without losing a character, and
// the caller's text is left as it was.
TEST_F(MsgBoxTest, LoneLineBreaksBecomePairsInACopy) {
    // A writable array, so that a change made in place would show in the last check. It mixes a
    // lone LF, a lone CR and a full pair, which must not be doubled: three breaks, four lines.
    char text[] = "first\nsecond\rthird\r\nfourth";
    const Answer a = Show(nullptr, text, MB_OK, Enter);
    ASSERT_EQ(a.failures, std::vector<std::string>{});
    EXPECT_EQ(a.seen.shownText, "first\r\nsecond\r\nthird\r\nfourth");
    EXPECT_EQ(a.seen.lines, 4);
    EXPECT_STREQ(text, "first\nsecond\rthird\r\nfourth");
}

// The text control asks for edit colours and gets those of static text on
// the look's dialog: its lower panel and text colour.
TEST_F(MsgBoxTest, TheTextTakesTheColoursOfStaticText) {
    bool brush = false;
    // The measured and the expected colours start out different, so the comparisons cannot pass on
    // untouched values.
    COLORREF bk = 0, ink = 0, lower = 1, text = 1;
    const Answer a = Show(nullptr, kShort, MB_OK, [&](Person& p, HWND box) {
        HDC hdc = CreateCompatibleDC(nullptr);
        // Marker colours: if the box left the device context alone, these would come back instead
        // of the dialog's.
        SetBkColor(hdc, RGB(1, 2, 3));
        SetTextColor(hdc, RGB(4, 5, 6));
        brush = SendMessageA(box, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(hdc),
                             reinterpret_cast<LPARAM>(GetDlgItem(box, 102))) != 0;
        bk = GetBkColor(hdc);
        ink = GetTextColor(hdc);
        DeleteDC(hdc);
        lower = static_cast<COLORREF>(SendMessageA(box, LM_GETVALUE, DialogColorLower, 0));
        text = static_cast<COLORREF>(SendMessageA(box, LM_GETVALUE, DialogColorText, 0));
        p.Key(VK_RETURN);
    });
    ASSERT_EQ(a.failures, std::vector<std::string>{});
    EXPECT_TRUE(brush);
    EXPECT_EQ(bk, lower);
    EXPECT_EQ(ink, text);
}

// What a person sees: the text drawn in static text's colour, not greyed.
TEST_F(MsgBoxTest, TheTextIsDrawnInTheColourOfStaticText) {
    int ink = 0, grey = 0;
    const Answer a = Show(nullptr, kShort, MB_OK, [&](Person& p, HWND box) {
        HWND text = GetDlgItem(box, 102);
        // An empty update region means the text has been painted. Pixels copied earlier could lack
        // the ink and fail the count for no good reason.
        if (!person::WaitUntil([text] { return !GetUpdateRect(text, nullptr, FALSE); }))
            p.Fail("the text of the box was never painted");
        const Pixels shown(text);
        ink =
            shown.Count(static_cast<COLORREF>(SendMessageA(box, LM_GETVALUE, DialogColorText, 0)));
        grey = shown.Count(GetSysColor(COLOR_GRAYTEXT));
        // Pressed even after the wait has failed, because the box must end for Show to return.
        p.Key(VK_RETURN);
    });
    ASSERT_EQ(a.failures, std::vector<std::string>{});
    EXPECT_GT(ink, 0);
    EXPECT_EQ(grey, 0);
}

struct FocusCase {
    const char* name;
    UINT style;
    int tabs;        // Tab pressed this often first
    bool clickText;  // then a click on the text
    int focus;       // the button with the focus at the end, which Enter presses
};

class TextFocusTest : public MsgBoxTest, public testing::WithParamInterface<FocusCase> {};

// The text never keeps the focus: Tab passes over it, and a click on it
// leaves the focus on the button that had it.
TEST_P(TextFocusTest, TheTextNeverKeepsTheFocus) {
    const FocusCase& c = GetParam();
    std::vector<int> focusSeen;
    const Answer a = Show(nullptr, kShort, c.style, [&](Person& p, HWND box) {
        HWND text = GetDlgItem(box, 102);
        for (int i = 0; i < c.tabs; ++i) {
            // The next step must not start before the focus has moved. If it does not move within
            // the time-out, the same id is recorded again and the comparisons at the end judge it.
            HWND before = p.Focus();
            p.Key(VK_TAB);
            person::WaitUntil([&] { return p.Focus() != before; }, 2000);
            focusSeen.push_back(GetDlgCtrlID(p.Focus()));
        }
        if (c.clickText) {
            // Sent, not posted: the click has been handled when the call returns.
            RECT r;
            GetClientRect(text, &r);
            const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
            SendMessageA(text, WM_LBUTTONDOWN, MK_LBUTTON, at);
            SendMessageA(text, WM_LBUTTONUP, 0, at);
            focusSeen.push_back(GetDlgCtrlID(p.Focus()));
        }
        p.Key(VK_RETURN);
    });
    ASSERT_EQ(a.failures, std::vector<std::string>{});
    // Checks each step on the way, since the text could take the focus for a moment and lose it
    // again before Enter.
    for (int id : focusSeen) EXPECT_NE(id, 102);
    ASSERT_FALSE(focusSeen.empty());
    EXPECT_EQ(focusSeen.back(), c.focus);
    EXPECT_EQ(a.result, c.focus);
}

// Tabbing starts at the default: in Yes, No, Cancel one Tab reaches No, and three pass No and
// Cancel and come back to Yes.
const FocusCase kFocusCases[] = {
    {"ClickWithOneButton", MB_OK, 0, true, IDOK},
    {"ClickKeepsTheDefault", MB_YESNO | MB_DEFBUTTON2, 0, true, IDNO},
    {"ClickKeepsTheButtonTabbedTo", MB_YESNOCANCEL, 1, true, IDNO},
    {"TabGoesRoundTheButtons", MB_YESNOCANCEL, 3, false, IDYES},
};

INSTANTIATE_TEST_SUITE_P(Ways, TextFocusTest, testing::ValuesIn(kFocusCases),
                         [](const testing::TestParamInfo<FocusCase>& info) {
                             return info.param.name;
                         });

// --- Task-modal -------------------------------------------------------------

// Top-level windows of this thread that keep a record of their WM_ENABLE.
std::vector<std::pair<HWND, bool>> enableLog;

// Records each change of the enabled state in the order it arrives. DefWindowProcA answers
// WM_CLOSE by destroying the window on its own thread, which lets the script remove a window that
// it could not destroy itself.
LRESULT CALLBACK LoggingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ENABLE) enableLog.push_back({hwnd, wParam != 0});
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

HWND MakeTopLevel(const char* title) {
    // Registered at the first call only, as a second registration of the same class name would
    // fail. A failed first try is remembered too, and later calls then return null.
    static const ATOM atom = [] {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = LoggingProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "TavTest.TopLevel";
        return RegisterClassA(&wc);
    }();
    if (!atom) return nullptr;
    return CreateWindowA("TavTest.TopLevel", title, WS_OVERLAPPED | WS_VISIBLE, 10, 10, 120, 60,
                         nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

TEST_F(MsgBoxTest, TaskModalWithoutOwnerDisablesTheTasksWindowsWhileUp) {
    HWND first = MakeTopLevel("first"), second = MakeTopLevel("second");
    HWND disabled = MakeTopLevel("disabled"), doomed = MakeTopLevel("doomed");
    ASSERT_TRUE(first && second && disabled && doomed);
    EnableWindow(disabled, FALSE);
    Pump();
    // Drops the entry that disabling the fourth window has just made. Left in, it would be counted
    // among the windows the box disabled.
    enableLog.clear();
    bool allDisabled = false, disabledStays = false;
    const Answer a = Show(nullptr, kShort, MB_TASKMODAL | MB_ICONHAND, [&](Person& p, HWND) {
        allDisabled =
            !IsWindowEnabled(first) && !IsWindowEnabled(second) && !IsWindowEnabled(doomed);
        disabledStays = !IsWindowEnabled(disabled);
        // A window destroyed while the box is up is passed over afterwards.
        SendMessageA(doomed, WM_CLOSE, 0, 0);
        p.Key(VK_RETURN);
    });
    ASSERT_EQ(a.failures, std::vector<std::string>{});
    EXPECT_TRUE(a.seen.enabled) << "the box itself";
    EXPECT_TRUE(allDisabled);
    EXPECT_TRUE(disabledStays);
    EXPECT_FALSE(IsWindow(doomed));
    EXPECT_TRUE(IsWindowEnabled(first));
    EXPECT_TRUE(IsWindowEnabled(second));
    EXPECT_FALSE(IsWindowEnabled(disabled));
    // Enabled again in the reverse order of their disabling.
    std::vector<std::pair<HWND, bool>> off, on;
    for (const auto& entry : enableLog) (entry.second ? on : off).push_back(entry);
    // Three windows were enabled when the box came up. The one already disabled gets no WM_ENABLE,
    // and the destroyed one is missing from the second list, which leaves two.
    ASSERT_EQ(off.size(), 3u);
    ASSERT_EQ(on.size(), 2u);
    // The order in which the box disables the windows is not assumed. It is read from the log,
    // without the destroyed window, and compared with the enabling read backwards.
    std::vector<HWND> disabledOrder;
    for (const auto& entry : off)
        if (entry.first != doomed) disabledOrder.push_back(entry.first);
    EXPECT_EQ((std::vector<HWND>{on[1].first, on[0].first}), disabledOrder);
    DestroyWindow(first);
    DestroyWindow(second);
    DestroyWindow(disabled);
}

TEST_F(MsgBoxTest, WithAnOwnerTaskModalDisablesOnlyTheOwner) {
    HWND owner = MakeTopLevel("owner"), other = MakeTopLevel("other");
    ASSERT_TRUE(owner && other);
    // Both start as the opposite of what is expected, so a script that never got to its checks
    // cannot pass.
    bool otherEnabled = false, ownerEnabled = true;
    const Answer a = Show(owner, kShort, MB_TASKMODAL, [&](Person& p, HWND) {
        otherEnabled = IsWindowEnabled(other);
        ownerEnabled = IsWindowEnabled(owner);
        p.Key(VK_RETURN);
    });
    ASSERT_EQ(a.failures, std::vector<std::string>{});
    EXPECT_TRUE(otherEnabled);
    EXPECT_FALSE(ownerEnabled);
    // By now the box has ended, and its owner must be usable again.
    EXPECT_TRUE(IsWindowEnabled(owner));
    DestroyWindow(owner);
    DestroyWindow(other);
}

// Win32 has no system-modal window: the box stands above every other window
// and disables the task's windows as a task-modal box does.
TEST_F(MsgBoxTest, SystemModalIsTopmostAndDisablesTheTasksWindows) {
    HWND other = MakeTopLevel("other");
    ASSERT_NE(other, nullptr);
    bool topmost = false, otherDisabled = false;
    const Answer a = Show(nullptr, kShort, MB_SYSTEMMODAL | MB_TASKMODAL, [&](Person& p, HWND box) {
        topmost = GetWindowLongA(box, GWL_EXSTYLE) & WS_EX_TOPMOST;
        otherDisabled = !IsWindowEnabled(other);
        p.Key(VK_RETURN);
    });
    ASSERT_EQ(a.failures, std::vector<std::string>{});
    EXPECT_TRUE(a.seen.enabled) << "the box itself";
    EXPECT_TRUE(topmost);
    EXPECT_TRUE(otherDisabled);
    EXPECT_TRUE(IsWindowEnabled(other));
    DestroyWindow(other);
}

// --- The package library's messages ---------------------------------------

// Given the look's box, the Win32 host shows the package library's messages
// in it.
TEST_F(MsgBoxTest, PackageMessagesReachTheLooksBox) {
    Win32Host host;
    // Must come before PkgMessage, which is to show its message through this function.
    host.SetMessageBox(LookMessageBox);
    std::string seen;
    // Show is not used here because it calls LookMessageBox itself, while this box has to be
    // raised by PkgMessage. The script and the join follow the same pattern.
    Person person([&seen](Person& p) {
        HWND box = p.WaitFor(LOOK_DIALOG_CLASS, kCaption);
        if (!box) return;
        seen = TextOf(GetDlgItem(box, 102));
        p.Key(VK_RETURN);
    });
    const int result = PkgMessage(&host, nullptr, 1002, 1043, MB_ICONHAND);
    person.Join();
    ASSERT_EQ(person.failures, std::vector<std::string>{});
    EXPECT_EQ(seen, "Out of windows memory.");
    EXPECT_EQ(result, IDOK);
}

}  // namespace
