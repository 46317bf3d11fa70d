// The look's text button on real dialogs of the Wine desktop: its frames,
// states, boxes and marks as painted, the state copy it keeps, and the system
// button it is when the dialog does not draw the look.
#include <gtest/gtest.h>

#include "test_dialog_support.h"

using namespace looktest;

namespace {

// Every dialog here is created visible, because the tests read painted pixels and move the focus,
// and neither works on a hidden window.
constexpr DWORD kDialogStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr int kWidth = 90, kHeight = 26;  // pixels of every button under test

// Colours no system colour has.
constexpr COLORREF kFace = RGB(200, 220, 90);
constexpr COLORREF kHighlight = RGB(250, 250, 200);
constexpr COLORREF kShadow = RGB(30, 60, 150);
constexpr COLORREF kText = RGB(170, 30, 30);
constexpr COLORREF kLower = RGB(90, 180, 200);  // the parent's panel
// None of the colours given to the button or the panel is this grey, so the tests can take a grey
// pixel for disabled text or an indeterminate mark.
constexpr COLORREF kGrey = RGB(128, 128, 128);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// A dialog with one text button (id 10) of the given style and text, placed
// at exactly kWidth by kHeight pixels, in colours of its own.
class ButtonDialog {
public:
    // Creation leaves the button with dialog-unit sizes and its default colours. The body then
    // gives dialog and button their own colours, fixes the size in pixels and repaints, so the
    // first shot already shows the final look.
    ButtonDialog(DWORD buttonStyle, const wchar_t* text)
        : tpl_(kDialogStyle, 0, 160, 80, L"Buttons"), dialog_(Build(buttonStyle, text)) {
        HWND hwnd = dialog_.hwnd();
        SendMessageA(hwnd, LM_SETVALUE, DialogColorSource, ColorSourceOwn);
        SendMessageA(hwnd, LM_SETVALUE, DialogColorLower, kLower);
        SendMessageA(button(), LM_SETVALUE, TxtBtnColorSource, ColorSourceOwn);
        // The members are Lower, Upper, Highlight, Shadow and Text, in that order. A button's face
        // travels in Lower, and Upper stays 0 because a button has no such colour.
        LookColors colors = {kFace, 0, kHighlight, kShadow, kText};
        SendMessageA(button(), LM_SETVALUE, TxtBtnColors, reinterpret_cast<LPARAM>(&colors));
        // The template's 60 by 14 are dialog units, which scale with the dialog font. The pixel
        // positions in the tests hold only after this call sets a fixed size.
        Place(button(), 20, 20, kWidth, kHeight);
        Repaint();
    }
    HWND dialog() const { return dialog_.hwnd(); }
    HWND button() const { return dialog_.Item(10); }
    void Repaint() const {
        InvalidateRect(button(), nullptr, TRUE);
        Pump();
    }
    // Pending paint messages are handled before the pixels are read; otherwise a shot taken right
    // after a state change could still show the old state.
    Pixels Shot() const {
        Pump();
        return Pixels(button());
    }

private:
    const DialogTemplate& Build(DWORD style, const wchar_t* text) {
        // An edit field first takes the focus, so that no button starts with it.
        tpl_.Control(L"edit", L"", 20, WS_VISIBLE | WS_TABSTOP | WS_BORDER, 5, 60, 40, 12);
        tpl_.Control(L"TavUnpkg.TxtBtn", text, 10, WS_VISIBLE | WS_TABSTOP | style, 5, 5, 60, 14);
        return tpl_;
    }
    // The declaration order matters: members are initialised in this order, and dialog_'s
    // initialiser calls Build, which fills tpl_. Swapping the two would use tpl_ before it is
    // constructed.
    DialogTemplate tpl_;
    TestDialog dialog_;
};

class TxtBtnTest : public testing::Test {
protected:
    // The look must be on before a test creates its dialog. A failed assertion here makes gtest
    // skip the test body.
    void SetUp() override { ASSERT_TRUE(UseLook(true)); }
};

// --- Push buttons ----------------------------------------------------------

struct FrameCase {
    const char* name;
    DWORD style;
    int t;  // the outer frame's width
};

class PushFrameTest : public TxtBtnTest, public testing::WithParamInterface<FrameCase> {};

// With t = 1 the frame is column 0, the left bevel columns 1 and 2, and the face starts at column
// 3. On the right the bevel is columns 87 and 88 and the frame column 89. With t = 2 everything
// moves one pixel inwards: bevel at 2 and 3, face from 4, right bevel at 86 and 87.
TEST_P(PushFrameTest, DarkFrameLeavesTheCornersAndHoldsARaisedBevel) {
    const FrameCase& c = GetParam();
    ButtonDialog d(c.style, L"Push");
    Pixels p = d.Shot();
    const int w = kWidth, h = kHeight, t = c.t;
    const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    // The frame lines stop short of the four outermost pixels, which keep the face colour.
    for (POINT corner : {POINT{0, 0}, POINT{w - 1, 0}, POINT{0, h - 1}, POINT{w - 1, h - 1}})
        EXPECT_EQ(p.At(corner.x, corner.y), kFace) << "corner " << corner.x << "," << corner.y;
    for (int i = 0; i < t; ++i) {
        EXPECT_EQ(p.At(w / 2, i), frame) << "top row " << i;
        EXPECT_EQ(p.At(w / 2, h - 1 - i), frame) << "bottom row " << i;
        EXPECT_EQ(p.At(i, h / 2), frame) << "left column " << i;
        EXPECT_EQ(p.At(w - 1 - i, h / 2), frame) << "right column " << i;
    }
    // The 2-pixel raised bevel just inside the frame.
    EXPECT_EQ(p.At(w / 2, t), kHighlight);
    // This is the inner of the bevel's two columns, and the face check at t + 2 shows that the
    // bevel ends there. The two together pin its width at 2.
    EXPECT_EQ(p.At(t + 1, h / 2), kHighlight);
    EXPECT_EQ(p.At(w - t - 2, h / 2), kShadow);
    EXPECT_EQ(p.At(w / 2, h - t - 1), kShadow);
    EXPECT_EQ(p.At(t + 2, h / 2), kFace);
}

const FrameCase kFrameCases[] = {
    {"Push", BS_PUSHBUTTON, 1},
    {"Default", BS_DEFPUSHBUTTON, 2},
};
// The lambda turns each case's name into the test's suffix. gtest accepts only letters, digits and
// underscores there, and the names must be unique within a table.
INSTANTIATE_TEST_SUITE_P(Cases, PushFrameTest, testing::ValuesIn(kFrameCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TxtBtnTest, PressingShiftsTextAndTurnsTheBevel) {
    ButtonDialog d(BS_PUSHBUTTON, L"Push");
    Pixels up = d.Shot();
    // BM_SETSTATE presses the button without mouse input, so focus and cursor position play no
    // part in the difference between the two shots.
    SendMessageA(d.button(), BM_SETSTATE, TRUE, 0);
    Pixels down = d.Shot();
    const int w = kWidth, h = kHeight;
    // The text is the one thing painted in kText on a push button, so the bounds of that colour
    // are the bounds of the text.
    RECT textUp = up.BoundsOf(kText), textDown = down.BoundsOf(kText);
    ASSERT_FALSE(IsRectEmpty(&textUp));
    EXPECT_EQ(textDown.left, textUp.left + 2);
    EXPECT_EQ(textDown.top, textUp.top + 2);
    // Left and right edges move by the same 2 pixels, so the text is shifted whole and not clipped
    // or stretched.
    EXPECT_EQ(textDown.right, textUp.right + 2);
    // A 2-pixel shadow on the left and top only; the right and bottom show the face.
    EXPECT_EQ(down.At(1, h / 2), kShadow);
    EXPECT_EQ(down.At(2, h / 2), kShadow);
    EXPECT_EQ(down.At(w / 2, 2), kShadow);
    // Column 88 is just inside the 1-pixel frame and belongs to the shadow bevel while the button
    // is up, so finding the face here shows that the bevel is gone.
    EXPECT_EQ(down.At(w - 2, h / 2), kFace);
    EXPECT_EQ(down.At(w / 2, h - 2), kFace);

    SendMessageA(d.button(), BM_SETSTATE, FALSE, 0);
    EXPECT_TRUE(Differences(up, d.Shot()).empty()) << "releasing restores the button";
}

TEST_F(TxtBtnTest, PressingShiftsABitmapFaceByTwoPixels) {
    // The text is empty so that no glyph covers the columns compared below.
    ButtonDialog d(BS_PUSHBUTTON, L"");
    // Four columns of four colours, repeated across the face.
    const DWORD pattern[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFF00};
    HBITMAP bitmap = CreateBitmap(4, 1, 1, 32, pattern);
    SendMessageA(d.button(), LM_SETVALUE, TxtBtnBitmapFace, LookValueOfHandle(bitmap));
    d.Repaint();
    Pixels up = d.Shot();
    SendMessageA(d.button(), BM_SETSTATE, TRUE, 0);
    Pixels down = d.Shot();
    // Four neighbouring columns, 45 to 48, cover one whole period of the pattern. Column 45
    // pressed must equal column 43 released.
    for (int x = kWidth / 2; x < kWidth / 2 + 4; ++x) {
        EXPECT_EQ(down.At(x, kHeight / 2), up.At(x - 2, kHeight / 2)) << x;
        // Columns two apart never share a colour in a period of four, so this fails if the face
        // did not move or shows one flat colour, which the line above alone would accept.
        EXPECT_NE(down.At(x, kHeight / 2), up.At(x, kHeight / 2)) << x;
    }
    SendMessageA(d.button(), BM_SETSTATE, FALSE, 0);
    EXPECT_TRUE(Differences(up, d.Shot()).empty());
    // The button gives up the bitmap before the test deletes it; in the other order it would hold
    // a handle to a deleted object.
    SendMessageA(d.button(), LM_SETVALUE, TxtBtnBitmapFace, 0);
    DeleteObject(bitmap);
}

TEST_F(TxtBtnTest, DisabledTextIsGreyWhateverItsColour) {
    ButtonDialog d(BS_PUSHBUTTON, L"Push");
    // No Repaint call follows, so the button has to redraw itself when its enabled state changes.
    EnableWindow(d.button(), FALSE);
    Pixels disabled = d.Shot();
    EXPECT_GT(disabled.Count(kGrey), 0);
    EXPECT_EQ(disabled.Count(kText), 0);
    EnableWindow(d.button(), TRUE);
    Pixels enabled = d.Shot();
    EXPECT_EQ(enabled.Count(kGrey), 0);
    EXPECT_GT(enabled.Count(kText), 0);
}

TEST_F(TxtBtnTest, CreatedDisabledAndThenEnabledDrawsItsTextColour) {
    // Here the disabled state comes with the creation style and not from an EnableWindow call, so
    // the button must get it right from the start.
    ButtonDialog d(BS_PUSHBUTTON | WS_DISABLED, L"Push");
    EXPECT_GT(d.Shot().Count(kGrey), 0);
    EnableWindow(d.button(), TRUE);
    Pixels enabled = d.Shot();
    EXPECT_EQ(enabled.Count(kGrey), 0);
    EXPECT_GT(enabled.Count(kText), 0);
}

struct FocusCase {
    const char* name;
    DWORD style;
    const wchar_t* text;
};

class FocusTest : public TxtBtnTest, public testing::WithParamInterface<FocusCase> {};

// The focus rectangle goes around the text: the pixels the focus changes lie
// on the edge of one rectangle that holds the text. Without text, nothing.
TEST_P(FocusTest, FocusRectangleAroundTheText) {
    const FocusCase& c = GetParam();
    ButtonDialog d(c.style, c.text);
    // The dialog is activated before the first shot, so that activation does not add to the
    // differences and the edit field, not the button, has the focus.
    SetForegroundWindow(d.dialog());
    Pixels unfocused = d.Shot();
    SetFocus(d.button());
    // Without this check the NoText case could pass simply because the focus never arrived.
    ASSERT_EQ(GetFocus(), d.button());
    Pixels focused = d.Shot();
    std::vector<POINT> changed = Differences(unfocused, focused);
    RECT text = unfocused.BoundsOf(kText);
    if (IsRectEmpty(&text)) {
        EXPECT_TRUE(changed.empty());
        return;
    }
    ASSERT_FALSE(changed.empty());
    // The rectangle's right and bottom are exclusive, hence the - 1 in the edge test. Only changed
    // pixels are tested, so a dotted ring with gaps passes too.
    const RECT ring = BoundsOf(changed);
    for (POINT pt : changed)
        EXPECT_TRUE(pt.x == ring.left || pt.x == ring.right - 1 || pt.y == ring.top ||
                    pt.y == ring.bottom - 1)
            << pt.x << "," << pt.y << " inside the ring";
    // The strict comparisons keep the ring at least one pixel clear of the text on each side.
    EXPECT_LT(ring.left, text.left);
    EXPECT_LT(ring.top, text.top);
    EXPECT_GT(ring.right, text.right);
    EXPECT_GT(ring.bottom, text.bottom);
}

const FocusCase kFocusCases[] = {
    {"PushButton", BS_PUSHBUTTON, L"Push"},
    {"CheckBox", BS_CHECKBOX, L"Check"},
    {"NoText", BS_PUSHBUTTON, L""},
};
INSTANTIATE_TEST_SUITE_P(Cases, FocusTest, testing::ValuesIn(kFocusCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Boxes and marks -------------------------------------------------------

struct MarkCase {
    const char* name;
    DWORD style;
    WPARAM check;
    COLORREF centre;  // what the middle of the box shows
    bool checkMark;   // pixels of the text colour in the box
};

class MarkTest : public TxtBtnTest, public testing::WithParamInterface<MarkCase> {};

TEST_P(MarkTest, BoxShowsItsMark) {
    const MarkCase& c = GetParam();
    ButtonDialog d(c.style, L"Box");
    SendMessageA(d.button(), BM_SETCHECK, c.check, 0);
    Pixels p = d.Shot();
    // The box is as wide and high as the font's ascent, centred vertically.
    HDC hdc = GetDC(d.button());
    // Text metrics describe the font selected into the DC, so the button's own font goes in first,
    // and the old object goes back before the DC is released.
    HGDIOBJ old =
        SelectObject(hdc, reinterpret_cast<HFONT>(SendMessageA(d.button(), WM_GETFONT, 0, 0)));
    TEXTMETRICA tm;
    GetTextMetricsA(hdc, &tm);
    SelectObject(hdc, old);
    ReleaseDC(d.button(), hdc);
    // The box starts at x = 0. With an ascent of 13, for example, y0 is (26 - 13) / 2 = 6, and the
    // centre is read at x = 6, y = 12.
    const int box = tm.tmAscent, y0 = (kHeight - box) / 2;
    EXPECT_EQ(p.At(box / 2, y0 + box / 2), c.centre);
    // Counting over the whole box finds a check mark wherever its strokes run, while the centre
    // pixel alone would not tell a mark from a solid fill in another colour.
    int markPixels = 0;
    for (int y = y0; y < y0 + box; ++y)
        for (int x = 0; x < box; ++x) markPixels += p.At(x, y) == kText;
    EXPECT_EQ(markPixels > 0, c.checkMark) << markPixels;
    EXPECT_EQ(p.At(box + 3, 1), kLower) << "box kinds stand on the parent's panel colour";
}

// The indeterminate three-state box has a grey middle and no pixel in the text colour. A checked
// radio button's dot is black even though the text colour is set to something else, so its
// checkMark is false as well.
const MarkCase kMarkCases[] = {
    {"CheckBoxUnchecked", BS_CHECKBOX, 0, kLower, false},
    {"CheckBoxChecked", BS_AUTOCHECKBOX, 1, kText, true},
    // A plain check box stores the indeterminate state but draws its mark.
    {"CheckBoxIndeterminate", BS_CHECKBOX, 2, kText, true},
    {"ThreeStateChecked", BS_3STATE, 1, kText, true},
    {"ThreeStateIndeterminate", BS_AUTO3STATE, 2, kGrey, false},
    {"RadioUnchecked", BS_RADIOBUTTON, 0, kLower, false},
    {"RadioChecked", BS_AUTORADIOBUTTON, 1, kBlack, false},
};
INSTANTIATE_TEST_SUITE_P(Cases, MarkTest, testing::ValuesIn(kMarkCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The state copy ------------------------------------------------------

// Counts the messages that reach the system button procedure.
struct ButtonSpy {
    // The members are static because a window procedure has no object to work on. For the same
    // reason two spies must not be alive at once: the second would save the spy's own Proc as
    // real, and Proc would then call itself without end.
    static inline WNDPROC real = nullptr;
    static inline int setState = 0;
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == BM_SETSTATE) ++setState;
        return CallWindowProcA(real, hwnd, message, wParam, lParam);
    }
    // The current procedure is saved before it is replaced. The spy is installed after the button
    // exists, so it sees messages only because the button goes through lookGlobals.buttonProc on
    // each call.
    ButtonSpy() {
        real = lookGlobals.buttonProc;
        setState = 0;
        lookGlobals.buttonProc = Proc;
    }
    ~ButtonSpy() { lookGlobals.buttonProc = real; }
};

TEST_F(TxtBtnTest, RepeatedPressStateIsSwallowed) {
    ButtonDialog d(BS_PUSHBUTTON, L"Push");
    // Declared after the dialog, the spy is destroyed first, so the real procedure is back in
    // place when the dialog is torn down.
    ButtonSpy spy;
    const struct {
        BOOL pressed;
        // The count is cumulative: releasing an unpressed button leaves 0, the first press makes
        // 1, the repeated press stays at 1 and the release makes 2.
        int reachesSystem;  // how many BM_SETSTATE the system button has seen
        bool repaints;
    } steps[] = {{FALSE, 0, false}, {TRUE, 1, true}, {TRUE, 1, false}, {FALSE, 2, true}};
    for (const auto& step : steps) {
        Pump();
        // Emptying the update region first means that whatever GetUpdateRect finds below was
        // caused by this step's message. Nothing may pump in between, or the paint would clear it
        // again.
        ValidateRect(d.button(), nullptr);
        SendMessageA(d.button(), BM_SETSTATE, step.pressed, 0);
        EXPECT_EQ(ButtonSpy::setState, step.reachesSystem);
        EXPECT_EQ(GetUpdateRect(d.button(), nullptr, FALSE) != FALSE, step.repaints);
        EXPECT_EQ((SendMessageA(d.button(), BM_GETSTATE, 0, 0) & BST_PUSHED) != 0,
                  step.pressed != FALSE);
    }
}

// The suppression of the system button's drawing does not show a hidden
// button (Win32's WM_SETREDRAW works through the visible bit).
TEST_F(TxtBtnTest, StateChangeOfAHiddenButtonKeepsItHidden) {
    ButtonDialog d(BS_AUTOCHECKBOX, L"Box");
    ShowWindow(d.button(), SW_HIDE);
    SendMessageA(d.button(), BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_FALSE(IsWindowVisible(d.button()));
    // The check state must still change: staying hidden by ignoring the message would not do.
    EXPECT_EQ(SendMessageA(d.button(), BM_GETCHECK, 0, 0), BST_CHECKED);
}

TEST_F(TxtBtnTest, DefaultFrameMovesWithTheDefaultButton) {
    DialogTemplate tpl(kDialogStyle, 0, 160, 80, L"Default");
    tpl.Control(L"TavUnpkg.TxtBtn", L"OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 5, 5,
                50, 14);
    tpl.Control(L"TavUnpkg.TxtBtn", L"Cancel", IDCANCEL, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 5,
                25, 50, 14);
    TestDialog dialog(tpl);
    const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    // Row 1 is the second row of the default button's 2-pixel frame, but on an ordinary push
    // button it is already the bevel. The x of 20 keeps clear of the corners.
    auto secondFrameRow = [&](int id) { return Pixels(dialog.Item(id)).At(20, 1) == frame; };
    EXPECT_TRUE(secondFrameRow(IDOK));
    EXPECT_FALSE(secondFrameRow(IDCANCEL));
    // The dialog procedure answers DM_SETDEFID by restyling the old and the new default button
    // with BM_SETSTYLE, so both frames have to follow a style change.
    SendMessageA(dialog.hwnd(), DM_SETDEFID, IDCANCEL, 0);
    Pump();
    EXPECT_FALSE(secondFrameRow(IDOK));
    EXPECT_TRUE(secondFrameRow(IDCANCEL));
}

// Win32's button draws itself at once when its text changes; the look
// survives.
TEST_F(TxtBtnTest, NewTextKeepsTheLook) {
    ButtonDialog d(BS_PUSHBUTTON, L"&Push");
    Pixels before = d.Shot();
    // The text is the same as before, so any pixel that differs afterwards comes from the system
    // button's own drawing.
    SetWindowTextA(d.button(), "&Push");
    EXPECT_TRUE(Differences(before, d.Shot()).empty());
}

// --- Colours ---------------------------------------------------------------

struct SourceCase {
    const char* name;
    BYTE buttonSource, dialogSource;
    COLORREF face, highlight, shadow, text;  // CLR_INVALID: the system colour below
    int sysFace, sysHighlight, sysShadow, sysText;
};

class ColorSourceTest : public TxtBtnTest, public testing::WithParamInterface<SourceCase> {};

TEST_P(ColorSourceTest, ColoursComeFromTheSource) {
    const SourceCase& c = GetParam();
    ButtonDialog d(BS_CHECKBOX, L"Box");
    // Five different colours make a mix-up of members visible. With ParentOwn the face must be the
    // parent's Lower, RGB(1, 1, 1), and its Upper, RGB(2, 2, 2), must turn up nowhere.
    LookColors parent = {RGB(1, 1, 1), RGB(2, 2, 2), RGB(3, 3, 3), RGB(4, 4, 4), RGB(5, 5, 5)};
    SendMessageA(d.dialog(), LM_SETVALUE, DialogColors, reinterpret_cast<LPARAM>(&parent));
    // The dialog keeps the colours set above, yet with ColorSourceWindow the button must receive
    // the system window colours and not those.
    SendMessageA(d.dialog(), LM_SETVALUE, DialogColorSource, c.dialogSource);
    SendMessageA(d.button(), LM_SETVALUE, TxtBtnColorSource, c.buttonSource);
    constexpr COLORREF kUntouched = RGB(201, 202, 203);
    LookColors got = {0, kUntouched, 0, 0, 0};
    SendMessageA(d.button(), LM_GETCOLORS, 0, reinterpret_cast<LPARAM>(&got));
    EXPECT_EQ(got.Upper, kUntouched) << "a button has no upper colour";
    auto expect = [](COLORREF given, int sys) {
        return given != CLR_INVALID ? given : GetSysColor(sys);
    };
    EXPECT_EQ(got.Lower, expect(c.face, c.sysFace));
    EXPECT_EQ(got.Highlight, expect(c.highlight, c.sysHighlight));
    EXPECT_EQ(got.Shadow, expect(c.shadow, c.sysShadow));
    EXPECT_EQ(got.Text, expect(c.text, c.sysText));
}

constexpr COLORREF kSys = CLR_INVALID;
// The system colour indexes are read only where the colour is kSys; the zeros in the other rows
// are fillers.
const SourceCase kSourceCases[] = {
    {"Own", ColorSourceOwn, ColorSourceOwn, kFace, kHighlight, kShadow, kText, 0, 0, 0, 0},
    {"Button", ColorSourceButton, ColorSourceOwn, kSys, kSys, kSys, kSys, COLOR_BTNFACE,
     COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_BTNTEXT},
    {"ParentOwn", ColorSourceParent, ColorSourceOwn, RGB(1, 1, 1), RGB(3, 3, 3), RGB(4, 4, 4),
     RGB(5, 5, 5), 0, 0, 0, 0},
    // A parent on the system window colours gives a window-coloured face and
    // window-text bevels and text.
    {"ParentWindow", ColorSourceParent, ColorSourceWindow, kSys, kSys, kSys, kSys, COLOR_WINDOW,
     COLOR_WINDOWTEXT, COLOR_WINDOWTEXT, COLOR_WINDOWTEXT},
};
INSTANTIATE_TEST_SUITE_P(Cases, ColorSourceTest, testing::ValuesIn(kSourceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TxtBtnTest, SystemColourChangeRepaintsOnlyButtonsThatFollowIt) {
    ButtonDialog d(BS_PUSHBUTTON, L"Push");
    for (BYTE source : {ColorSourceOwn, ColorSourceParent, ColorSourceButton}) {
        SendMessageA(d.button(), LM_SETVALUE, TxtBtnColorSource, source);
        Pump();
        // Setting the source may itself ask for a repaint, so the update region is emptied before
        // the message under test.
        ValidateRect(d.button(), nullptr);
        // Windows sends this message to top-level windows only, so the test hands it to the button
        // directly.
        SendMessageA(d.button(), WM_SYSCOLORCHANGE, 0, 0);
        EXPECT_EQ(GetUpdateRect(d.button(), nullptr, FALSE) != FALSE, source != ColorSourceOwn)
            << int(source);
    }
}

// The cases run in order on one button, so the later ones also show that a value can be changed
// back. 0x0E is binary 1110; its low three bits, 110, read back as 6.
TEST_F(TxtBtnTest, ValuesSetAreTheValuesGot) {
    ButtonDialog d(BS_PUSHBUTTON, L"Push");
    const struct {
        WPARAM number;
        LPARAM set;
        LRESULT got;
    } cases[] = {
        {TxtBtnColorFace, RGB(1, 2, 3), RGB(1, 2, 3)},
        {TxtBtnColorHighlight, RGB(4, 5, 6), RGB(4, 5, 6)},
        {TxtBtnColorShadow, RGB(7, 8, 9), RGB(7, 8, 9)},
        {TxtBtnColorText, RGB(10, 11, 12), RGB(10, 11, 12)},
        {TxtBtnColorSource, 0x0E, 6},  // the low 3 bits, whatever they are
        {TxtBtnBitmapSource, 2, 0},    // only exactly 1 sets it
        {TxtBtnBitmapSource, 1, 1},
        {TxtBtnEmphasizeText, 5, 1},
        {TxtBtnEmphasizeText, 0, 0},
    };
    for (const auto& c : cases) {
        SendMessageA(d.button(), LM_SETVALUE, c.number, c.set);
        EXPECT_EQ(SendMessageA(d.button(), LM_GETVALUE, c.number, 0), c.got)
            << "setting " << c.number;
    }
    // A text button answers this foreign number with 0, where the visual frame answers -1.
    EXPECT_EQ(SendMessageA(d.button(), LM_GETVALUE, DialogColorLower, 0), 0)
        << "another class's number";

    // A handle that is no bitmap is ignored and repaints nothing.
    HBRUSH brush = CreateSolidBrush(RGB(9, 9, 9));
    // The sets in the loop may have left a repaint pending, which would spoil the check that the
    // brush causes none.
    Pump();
    ValidateRect(d.button(), nullptr);
    SendMessageA(d.button(), LM_SETVALUE, TxtBtnBitmapFace, LookValueOfHandle(brush));
    EXPECT_EQ(SendMessageA(d.button(), LM_GETVALUE, TxtBtnBitmapFace, 0), 0);
    EXPECT_FALSE(GetUpdateRect(d.button(), nullptr, FALSE));
    DeleteObject(brush);
}

// --- The look off ----------------------------------------------------------

struct SystemCase {
    const char* name;
    DWORD style;
    WPARAM check;
};

class LookOffTest : public TxtBtnTest, public testing::WithParamInterface<SystemCase> {};

// With the dialog's look off a text button is pixel for pixel the system
// button in the same place, through its state changes.
TEST_P(LookOffTest, LooksLikeTheSystemButton) {
    const SystemCase& c = GetParam();
    // Both shots come from the same template, text, position and message sequence. Only the class
    // name differs, so any differing pixel is due to the text button.
    auto shoot = [&](const wchar_t* className) {
        DialogTemplate tpl(kDialogStyle, 0, 160, 80, L"Plain");
        tpl.Control(L"edit", L"", 20, WS_VISIBLE | WS_TABSTOP | WS_BORDER, 5, 60, 40, 12);
        tpl.Control(className, L"&Same", 10, WS_VISIBLE | c.style, 5, 5, 60, 14);
        TestDialog dialog(tpl);
        SendMessageA(dialog.Item(10), BM_SETCHECK, c.check, 0);
        // The button is photographed checked and pressed together, so both states have to reach
        // the system drawing.
        SendMessageA(dialog.Item(10), BM_SETSTATE, TRUE, 0);
        Pump();
        return Pixels(dialog.Item(10));
    };
    ASSERT_TRUE(UseLook(false));
    Pixels look = shoot(L"TavUnpkg.TxtBtn");
    Pixels system = shoot(L"button");
    // The look is switched back on before the comparisons, so a failing assertion cannot leave the
    // function with it off.
    ASSERT_TRUE(UseLook(true));
    // A pixel comparison means little between shots of different size, so unequal widths end the
    // test here.
    ASSERT_EQ(look.Width(), system.Width());
    EXPECT_TRUE(Differences(look, system).empty());
}

const SystemCase kSystemCases[] = {
    {"Push", BS_PUSHBUTTON, 0},
    {"Default", BS_DEFPUSHBUTTON, 0},
    {"CheckBox", BS_AUTOCHECKBOX, 1},
    {"Radio", BS_RADIOBUTTON, 1},
};
INSTANTIATE_TEST_SUITE_P(Cases, LookOffTest, testing::ValuesIn(kSystemCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
