// The look's visual frame on real dialogs of the Wine desktop: the group
// caption and its box, the frame styles with and without the look, and the
// input it lets through.
#include <gtest/gtest.h>

#include "test_dialog_support.h"

using namespace looktest;

namespace {

constexpr DWORD kDialogStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr COLORREF kHighlight = RGB(250, 250, 200);
constexpr COLORREF kShadow = RGB(30, 60, 150);
constexpr COLORREF kText = RGB(170, 30, 30);
constexpr COLORREF kLower = RGB(90, 180, 200);  // the dialog's panel

constexpr int kFrameId = 401, kButtonId = 10;

// A dialog with a frame (id 401) of the given style over a button inside
// it: the frame comes first, so it lies above the button. The frame keeps its
// size from the template: its caption box is not recomputed on resizing.
class FrameDialog {
public:
    FrameDialog(DWORD frameStyle, const wchar_t* caption)
        : tpl_(kDialogStyle, 0, 180, 90, L"Frames"), dialog_(Build(frameStyle, caption)) {
        SendMessageA(dialog(), LM_SETVALUE, DialogColorSource, ColorSourceOwn);
        SendMessageA(dialog(), LM_SETVALUE, DialogColorLower, kLower);
        SendMessageA(frame(), LM_SETVALUE, VisualColorSource, ColorSourceOwn);
        LookColors colors = {0, 0, kHighlight, kShadow, kText};
        SendMessageA(frame(), LM_SETVALUE, VisualColors, reinterpret_cast<LPARAM>(&colors));
        InvalidateRect(dialog(), nullptr, TRUE);
        Pump();
    }
    HWND dialog() const { return dialog_.hwnd(); }
    HWND frame() const { return dialog_.Item(kFrameId); }
    HWND button() const { return dialog_.Item(kButtonId); }
    const DialogProbe& probe() const { return dialog_.probe; }
    Pixels Shot() const {
        Pump();
        return Pixels(frame());
    }

private:
    const DialogTemplate& Build(DWORD style, const wchar_t* caption) {
        tpl_.Control(L"TavUnpkg.Visual", caption, kFrameId, WS_VISIBLE | style, 5, 5, 150, 50);
        tpl_.Control(L"TavUnpkg.TxtBtn", L"Inside", kButtonId, WS_VISIBLE | WS_TABSTOP, 30, 25, 40,
                     14);
        tpl_.Control(L"edit", L"", 20, WS_VISIBLE | WS_TABSTOP | WS_BORDER, 5, 70, 40, 12);
        return tpl_;
    }
    DialogTemplate tpl_;
    TestDialog dialog_;
};

class VisualTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(UseLook(true)); }
};

// The text's size and the average character width in the dialog's font.
struct Measure {
    int tw, th, ave;
};
Measure MeasureCaption(HWND dialog, const char* text) {
    HDC hdc = GetDC(dialog);
    HGDIOBJ old =
        SelectObject(hdc, reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0)));
    RECT r = {0, 0, 0, 0};
    DrawTextA(hdc, text, -1, &r, DT_CALCRECT | DT_SINGLELINE);
    TEXTMETRICA tm;
    GetTextMetricsA(hdc, &tm);
    SelectObject(hdc, old);
    ReleaseDC(dialog, hdc);
    return {r.right, r.bottom, tm.tmAveCharWidth};
}

// --- The group frame ---------------------------------------------------------

struct CaptionCase {
    const char* name;
    const char* caption;
    bool setLater;  // given with WM_SETTEXT after creation
};

class GroupCaptionTest : public VisualTest, public testing::WithParamInterface<CaptionCase> {};

// The caption box begins one average character width in and is that much
// wider than the text; the etched top line runs at half the caption's height
// and is hidden behind the box, which shows the dialog's panel colour.
TEST_P(GroupCaptionTest, CaptionBoxHidesTheEtchedLine) {
    const CaptionCase& c = GetParam();
    FrameDialog d(1, c.setLater ? L"Drive" : L"Installation Drive C:");
    if (c.setLater) {
        SetWindowTextA(d.frame(), c.caption);
        InvalidateRect(d.frame(), nullptr, FALSE);
    }
    Pixels p = d.Shot();
    const int w = p.Width(), h = p.Height();
    const Measure m = MeasureCaption(d.dialog(), c.caption);
    const int line = m.th / 2, boxLeft = m.ave, boxRight = 2 * m.ave + m.tw;  // exclusive
    EXPECT_EQ(p.At(boxLeft - 1, line), kShadow);
    EXPECT_EQ(p.At(boxLeft - 1, line + 1), kHighlight);
    EXPECT_EQ(p.At(boxLeft, line), kLower);
    EXPECT_EQ(p.At(boxLeft, line + 1), kLower);
    EXPECT_EQ(p.At(boxRight - 1, line), kLower);
    EXPECT_EQ(p.At(boxRight, line), kShadow);
    EXPECT_EQ(p.At(boxRight, line + 1), kHighlight);
    int hidden = 0;
    for (int x = boxLeft; x < boxRight; ++x) hidden += p.At(x, line) == kShadow;
    EXPECT_EQ(hidden, 0);

    // The text stands centred in the box: half the extra width before it
    // (its first glyph may begin a pixel or two into its cell).
    RECT text = p.BoundsOf(kText);
    ASSERT_FALSE(IsRectEmpty(&text));
    EXPECT_GE(text.left, boxLeft + m.ave / 2);
    EXPECT_LE(text.left, boxLeft + m.ave / 2 + 2);
    EXPECT_LE(text.right, boxRight - m.ave / 2);
    // The rest of the etched frame: dark outside, light inside.
    EXPECT_EQ(p.At(0, h / 2), kShadow);
    EXPECT_EQ(p.At(1, h / 2), kHighlight);
    EXPECT_EQ(p.At(w - 2, h / 2), kShadow);
    EXPECT_EQ(p.At(w - 1, h / 2), kHighlight);
    EXPECT_EQ(p.At(w / 2, h - 2), kShadow);
    EXPECT_EQ(p.At(w / 2, h - 1), kHighlight);
    EXPECT_EQ(p.At(w - 5, h / 3), kLower) << "no background of its own";
}

const CaptionCase kCaptionCases[] = {
    {"AtCreation", "Installation Drive C:", false},
    {"LongerBySetText", "Installation Drive C: on the network", true},
};
INSTANTIATE_TEST_SUITE_P(Cases, GroupCaptionTest, testing::ValuesIn(kCaptionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The other styles, with and without the look ---------------------------

struct StyleCase {
    const char* name;
    DWORD style;
    bool look;
    COLORREF outer, inner, right;  // x = 0, x = 1 and x = w - 1 at mid-height
};

class FrameStyleTest : public VisualTest, public testing::WithParamInterface<StyleCase> {};

TEST_P(FrameStyleTest, EdgesAndCentredCaption) {
    const StyleCase& c = GetParam();
    ASSERT_TRUE(UseLook(c.look));
    FrameDialog d(c.style, L"Caption");
    ASSERT_TRUE(UseLook(true));
    ShowWindow(d.button(), SW_HIDE);  // its text would mingle with the caption's
    Pixels p = d.Shot();
    const int w = p.Width(), h = p.Height(), y = h / 4;  // clear of the caption
    EXPECT_EQ(p.At(0, y), c.outer);
    EXPECT_EQ(p.At(1, y), c.inner);
    EXPECT_EQ(p.At(w - 1, y), c.right);
    // The caption is centred both ways, in the text colour with the look and
    // in the window text colour without.
    const COLORREF caption = c.look ? kText : GetSysColor(COLOR_WINDOWTEXT);
    RECT text = p.BoundsOf(caption);
    ASSERT_FALSE(IsRectEmpty(&text));
    EXPECT_NEAR(text.left, w - text.right, 3);
    EXPECT_NEAR(text.top, h - text.bottom, 4);
}

const COLORREF kFrameLine = GetSysColor(COLOR_WINDOWFRAME);
const StyleCase kStyleCases[] = {
    {"Etched", 0, true, kShadow, kHighlight, kHighlight},
    {"Sunken", 2, true, kShadow, kLower, kHighlight},
    {"Raised", 3, true, kHighlight, kLower, kShadow},
    {"UnknownIsEtched", 0x7F, true, kShadow, kHighlight, kHighlight},
    // Without the look every style is a plain line in the window frame colour.
    {"SunkenWithoutLook", 2, false, kFrameLine, GetSysColor(COLOR_BTNFACE), kFrameLine},
    {"EtchedWithoutLook", 0, false, kFrameLine, GetSysColor(COLOR_BTNFACE), kFrameLine},
};
INSTANTIATE_TEST_SUITE_P(Cases, FrameStyleTest, testing::ValuesIn(kStyleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VisualTest, WindowColourSourceLeavesOnlyTheCaption) {
    FrameDialog d(0, L"Caption");
    SendMessageA(d.frame(), LM_SETVALUE, VisualColorSource, ColorSourceWindow);
    InvalidateRect(d.frame(), nullptr, FALSE);
    Pixels p = d.Shot();
    EXPECT_EQ(p.At(0, p.Height() / 4), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(p.At(p.Width() - 1, p.Height() / 4), GetSysColor(COLOR_WINDOW));
    EXPECT_GT(p.Count(GetSysColor(COLOR_WINDOWTEXT)), 0);
}

// --- Input goes through ----------------------------------------------------

class ClickTest : public VisualTest, public testing::WithParamInterface<bool> {};

// The frame is a disabled window, and even when enabled it is transparent to
// the mouse.
TEST_P(ClickTest, ClicksReachTheControlBeneath) {
    FrameDialog d(1, L"Group");
    EXPECT_FALSE(IsWindowEnabled(d.frame()));
    if (GetParam()) EnableWindow(d.frame(), TRUE);
    SetForegroundWindow(d.dialog());
    Pump();
    RECT button;
    GetWindowRect(d.button(), &button);
    POINT centre = {(button.left + button.right) / 2, (button.top + button.bottom) / 2};
    RECT frame;
    GetWindowRect(d.frame(), &frame);
    ASSERT_TRUE(PtInRect(&frame, centre)) << "the frame covers the button";
    EXPECT_EQ(WindowFromPoint(centre), d.button());

    SetCursorPos(centre.x, centre.y);
    INPUT clicks[2] = {};
    clicks[0].type = clicks[1].type = INPUT_MOUSE;
    clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, clicks, sizeof(INPUT));
    for (int i = 0; i < 20 && d.probe().clicked.empty(); ++i) Pump();
    ASSERT_EQ(d.probe().clicked.size(), 1u);
    EXPECT_EQ(d.probe().clicked[0], kButtonId);
}
INSTANTIATE_TEST_SUITE_P(Cases, ClickTest, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Enabled" : "AsCreated"; });

TEST_F(VisualTest, FocusNeverStopsOnTheFrame) {
    FrameDialog d(1 | WS_TABSTOP, L"Group");
    SetForegroundWindow(d.dialog());
    for (int i = 0; i < 4; ++i) {
        SendMessageA(d.dialog(), WM_NEXTDLGCTL, 0, 0);
        Pump();
        EXPECT_NE(GetFocus(), d.frame());
    }
    SetFocus(d.frame());  // handed on to the next control
    Pump();
    EXPECT_NE(GetFocus(), d.frame());
    EXPECT_NE(GetFocus(), nullptr);
}

// --- The look messages -----------------------------------------------------

TEST_F(VisualTest, ValuesSetAreTheValuesGotAndUnknownNumbersGiveMinusOne) {
    FrameDialog d(1, L"Group");
    const struct {
        WPARAM number;
        LPARAM set;
        LRESULT got;
    } cases[] = {
        {VisualColorHighlight, RGB(1, 2, 3), RGB(1, 2, 3)},
        {VisualColorShadow, RGB(4, 5, 6), RGB(4, 5, 6)},
        {VisualColorText, RGB(7, 8, 9), RGB(7, 8, 9)},
        {VisualColorSource, 0x0B, 3},
        // Numbers of the other classes change nothing and read as -1.
        {DialogColorLower, 5, -1},
        {TxtBtnColorFace, 5, -1},
        {VisualColors, 0, -1},
        {DialogDrawNUI, 1, -1},
        {LookSettingCount, 1, -1},
    };
    for (const auto& c : cases) {
        Pump();
        ValidateRect(d.frame(), nullptr);
        SendMessageA(d.frame(), LM_SETVALUE, c.number, c.set);
        EXPECT_TRUE(GetUpdateRect(d.frame(), nullptr, FALSE)) << "repainted after " << c.number;
        EXPECT_EQ(SendMessageA(d.frame(), LM_GETVALUE, c.number, 0), c.got)
            << "setting " << c.number;
    }
}

// LM_GETCOLORS first brings the frame's colours up to date from its source,
// then fills its three members and leaves Lower and Upper as they were.
TEST_F(VisualTest, ColourRequestTakesTheSourceAndFillsOnlyTheFramesMembers) {
    FrameDialog d(1, L"Group");
    LookColors parent = {RGB(1, 1, 1), RGB(2, 2, 2), RGB(3, 3, 3), RGB(4, 4, 4), RGB(5, 5, 5)};
    SendMessageA(d.dialog(), LM_SETVALUE, DialogColors, reinterpret_cast<LPARAM>(&parent));
    const struct {
        BYTE source;
        COLORREF highlight, shadow, text;
    } cases[] = {
        {ColorSourceOwn, kHighlight, kShadow, kText},
        {ColorSourceParent, RGB(3, 3, 3), RGB(4, 4, 4), RGB(5, 5, 5)},
        {ColorSourceWindow, GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOW),
         GetSysColor(COLOR_WINDOWTEXT)},
        {ColorSourceButton, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW),
         GetSysColor(COLOR_BTNTEXT)},
    };
    constexpr COLORREF kUntouched = RGB(201, 202, 203);
    for (const auto& c : cases) {
        SendMessageA(d.frame(), LM_SETVALUE, VisualColorSource, c.source);
        LookColors got = {kUntouched, kUntouched, 0, 0, 0};
        EXPECT_EQ(SendMessageA(d.frame(), LM_GETCOLORS, 0, reinterpret_cast<LPARAM>(&got)), 0);
        EXPECT_EQ(got.Lower, kUntouched) << int(c.source);
        EXPECT_EQ(got.Upper, kUntouched) << int(c.source);
        EXPECT_EQ(got.Highlight, c.highlight) << int(c.source);
        EXPECT_EQ(got.Shadow, c.shadow) << int(c.source);
        EXPECT_EQ(got.Text, c.text) << int(c.source);
    }
}

TEST_F(VisualTest, SystemColourChangeRepaintsFramesThatFollowIt) {
    FrameDialog d(1, L"Group");
    for (BYTE source = 0; source < 5; ++source) {
        SendMessageA(d.frame(), LM_SETVALUE, VisualColorSource, source);
        Pump();
        ValidateRect(d.frame(), nullptr);
        SendMessageA(d.frame(), WM_SYSCOLORCHANGE, 0, 0);
        EXPECT_EQ(GetUpdateRect(d.frame(), nullptr, FALSE) != FALSE, source >= 1 && source <= 3)
            << int(source);
    }
}

}  // namespace
