// The look's dialog window on the Wine desktop: fitting the panel to the
// buttons, control colours, the look messages, and what it paints.
#include <gtest/gtest.h>

#include "test_dialog_support.h"

using namespace looktest;

namespace {

// With WS_VISIBLE a dialog is painted while TestDialog's constructor pumps messages. A test that
// has to act before the first painting leaves the bit out.
constexpr DWORD kPopup = WS_POPUP | WS_VISIBLE;
constexpr DWORD kCaptioned = kPopup | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kButton = WS_VISIBLE | BS_PUSHBUTTON;

// Colours no system colour has, to tell every painted part apart.
constexpr LookColors kOwnColors = {
    RGB(40, 180, 60),    // Lower
    RGB(200, 170, 90),   // Upper
    RGB(250, 250, 120),  // Highlight
    RGB(60, 40, 120),    // Shadow
    RGB(150, 20, 20),    // Text
};

// Gives the dialog the five test colours and waits until it has repainted, so that pixels read
// next show them.
void UseOwnColors(HWND dialog) {
    // The source goes first: while it still names system colours, a painting would put those back
    // over the colours stored next.
    SendMessageA(dialog, LM_SETVALUE, DialogColorSource, ColorSourceOwn);
    SendMessageA(dialog, LM_SETVALUE, DialogColors, reinterpret_cast<LPARAM>(&kOwnColors));
    Pump();
}

// The answer is cut to a signed LONG, so an unknown number reads as -1, and a handle value has to
// be cast back to DWORD before it is compared.
LONG GetValue(HWND hwnd, WPARAM number) {
    return static_cast<LONG>(SendMessageA(hwnd, LM_GETVALUE, number, 0));
}

class DialogTest : public testing::Test {
protected:
    // Turns the look on before each test, because some tests turn it off and the setting belongs
    // to the window class, not to one dialog. A failure here keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(UseLook(true)); }
};

// --- Fitting the panel to the first standard button ----------------------

struct FitCase {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters and digits.
    const char* name;
    DWORD styleBits;
    WORD buttonId;
    // Holds edges, not a position and a size: {20, 58, 100, 81} is a button 80 wide and 23 high.
    RECT button;  // pixels in the client area
    SIZE client;
    // Each inset is counted from its own client edge, so a right inset of 88 in a client 200 wide
    // ends the panel at 112.
    int left, top, right, bottom;  // the insets after the first painting
};

// DialogTest is already a testing::Test, so the parameter comes in through WithParamInterface and
// the SetUp that turns the look on is kept.
class InsetFitTest : public DialogTest, public testing::WithParamInterface<FitCase> {};

// The fit belongs to the first painting, not to creation. The test therefore reads an inset while
// the dialog is hidden, shows the dialog, and reads all four again.
TEST_P(InsetFitTest, FirstPaintingFitsTheInsets) {
    const FitCase& c = GetParam();
    // Made hidden so that the buttons can be placed before the first painting.
    DialogTemplate tpl(WS_POPUP | WS_CAPTION | c.styleBits, 0, 120, 60, L"Fit");
    // The position in dialog units is a placeholder; Place moves the button to the case's pixels
    // below.
    tpl.Control(L"TavUnpkg.TxtBtn", L"Button", c.buttonId, kButton, 10, 10, 40, 14);
    TestDialog dialog(tpl);
    ASSERT_NE(dialog.hwnd(), nullptr);
    // Client size and button are set in pixels, because dialog units depend on the font and the
    // expected insets are exact.
    SetClientSize(dialog.hwnd(), c.client.cx, c.client.cy);
    Place(dialog.Item(c.buttonId), c.button.left, c.button.top, c.button.right - c.button.left,
          c.button.bottom - c.button.top);
    // 5 is the bottom inset the dialog starts with. Reading it here proves that neither creating
    // the dialog nor moving the button has fitted the panel.
    EXPECT_EQ(GetValue(dialog.hwnd(), LI_BOTTOM), 5) << "before the first painting";

    // Showing the window only marks it for painting; the Pump that follows delivers the painting
    // that fits the insets.
    ShowWindow(dialog.hwnd(), SW_SHOW);
    Pump();
    EXPECT_EQ(GetValue(dialog.hwnd(), LI_LEFT), c.left);
    EXPECT_EQ(GetValue(dialog.hwnd(), LI_TOP), c.top);
    EXPECT_EQ(GetValue(dialog.hwnd(), LI_RIGHT), c.right);
    EXPECT_EQ(GetValue(dialog.hwnd(), LI_BOTTOM), c.bottom);
}

// The panel keeps about the same gap to the button as the button has to its client edge, less 1 at
// the left and top and less 2 at the right and bottom. Left: the button ends at 70 with a gap of
// 6, so 70 + 6 - 1 = 75. Right: it starts 80 from the edge with a gap of 10, so 80 + 10 - 2 = 88.
// Sides without a style bit keep 4, 4, 5, 5.
const FitCase kFitCases[] = {
    // The panel ends at 53, five pixels above the button, which ends seven
    // pixels above the client edge.
    {"Bottom", DLS_BUTTONS_BOTTOM, IDOK, {20, 58, 100, 81}, {200, 88}, 4, 4, 5, 35},
    {"Right", DLS_BUTTONS_RIGHT, IDCANCEL, {120, 10, 190, 34}, {200, 88}, 4, 4, 88, 5},
    {"Left", DLS_BUTTONS_LEFT, IDNO, {6, 10, 70, 34}, {200, 88}, 75, 4, 5, 5},
    {"Top", DLS_BUTTONS_TOP, IDYES, {20, 8, 100, 30}, {200, 88}, 4, 37, 5, 5},
    {"BottomAndRight",
     DLS_BUTTONS_BOTTOM | DLS_BUTTONS_RIGHT,
     IDRETRY,
     {150, 58, 190, 81},
     {200, 88},
     4,
     4,
     58,
     35},
    // Only ids 1 to 7 are standard buttons.
    {"NoStandardButton", DLS_BUTTONS_BOTTOM, 201, {20, 58, 100, 81}, {200, 88}, 4, 4, 5, 5},
};
INSTANTIATE_TEST_SUITE_P(Cases, InsetFitTest, testing::ValuesIn(kFitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogTest, FitsToANamedControlOrSetsInsetsByMessage) {
    // The style names no button side, so the OK button moves no inset and the messages below are
    // the only cause of a change.
    DialogTemplate tpl(kCaptioned, 0, 120, 60, L"Fit");
    tpl.Control(L"TavUnpkg.TxtBtn", L"OK", IDOK, kButton, 10, 10, 40, 14);
    tpl.Control(L"TavUnpkg.TxtBtn", L"Other", 300, kButton, 10, 30, 40, 14);
    TestDialog dialog(tpl);
    HWND hwnd = dialog.hwnd();
    SetClientSize(hwnd, 200, 88);
    Place(dialog.Item(300), 20, 40, 60, 20);

    // With LI_FROMCONTROL the value is a control's id and the codes say which sides to fit.
    // Control 300 spans 20 to 80 across and 40 to 60 down, so the left inset is 20 + 80 - 1 = 99
    // and the top one 40 + 60 - 1 = 99.
    SendMessageA(hwnd, LM_SETVALUE, LI_FROMCONTROL | LI_TOP | LI_LEFT, 300);
    EXPECT_EQ(GetValue(hwnd, LI_TOP), 40 + 60 - 1);
    EXPECT_EQ(GetValue(hwnd, LI_LEFT), 20 + 80 - 1);
    EXPECT_EQ(GetValue(hwnd, LI_BOTTOM), 5) << "codes not given stay";

    // An id without a control leaves the inset as it was.
    SendMessageA(hwnd, LM_SETVALUE, LI_FROMCONTROL | LI_RIGHT, 999);  // no such control
    EXPECT_EQ(GetValue(hwnd, LI_RIGHT), 5);

    // Without LI_FROMCONTROL the value is the inset itself, stored for each side given.
    SendMessageA(hwnd, LM_SETVALUE, LI_LEFT | LI_BOTTOM, 12);
    EXPECT_EQ(GetValue(hwnd, LI_LEFT), 12);
    EXPECT_EQ(GetValue(hwnd, LI_BOTTOM), 12);
    EXPECT_EQ(GetValue(hwnd, LI_TOP), 99);
    // A 16-bit value, signed in the record, travels with a high word of 0.
    SendMessageA(hwnd, LM_SETVALUE, LI_RIGHT, 0x1FFFE);
    // 0x1FFFE is cut to its low word 0xFFFE. That is -2 as a signed 16-bit number, yet the answer
    // is 65534, not a negative LONG.
    EXPECT_EQ(GetValue(hwnd, LI_RIGHT), 0xFFFE);
}

// --- Control colours -----------------------------------------------------

struct CtlColorCase {
    const char* name;
    UINT message;
    // True where the look answers with the panel's brush and colours, false where the message goes
    // on to the system.
    bool lookAnswers;
};

class CtlColorTest : public DialogTest, public testing::WithParamInterface<CtlColorCase> {};

TEST_P(CtlColorTest, PanelColoursForTextsAndButtonsOnly) {
    const CtlColorCase& c = GetParam();
    DialogTemplate tpl(kCaptioned, 0, 120, 60, L"Colours");
    tpl.Control(L"static", L"Text", 100, WS_VISIBLE, 5, 5, 40, 10);
    TestDialog dialog(tpl);
    UseOwnColors(dialog.hwnd());
    // A memory device context is enough: it keeps the text and background colours the dialog sets,
    // and they are read back after the message.
    HDC hdc = CreateCompatibleDC(nullptr);
    // The same static control goes with each message, so the message number alone decides who
    // answers.
    auto answer = reinterpret_cast<HBRUSH>(
        SendMessageA(dialog.hwnd(), c.message, reinterpret_cast<WPARAM>(hdc),
                     reinterpret_cast<LPARAM>(dialog.Item(100))));
    if (c.lookAnswers) {
        LOGBRUSH brush;
        // GetObjectA returns the number of bytes it filled in, so this also proves that the answer
        // is a live brush.
        ASSERT_EQ(GetObjectA(answer, sizeof brush, &brush), static_cast<int>(sizeof brush));
        EXPECT_EQ(brush.lbColor, kOwnColors.Lower);
        // The background colour has to equal the brush's, or the text would stand in boxes of
        // another colour.
        EXPECT_EQ(GetBkColor(hdc), kOwnColors.Lower);
        EXPECT_EQ(GetTextColor(hdc), kOwnColors.Text);
    } else {
        // The system's answer: the brush of a system colour, not the panel's.
        LOGBRUSH brush;
        ASSERT_EQ(GetObjectA(answer, sizeof brush, &brush), static_cast<int>(sizeof brush));
        EXPECT_NE(brush.lbColor, kOwnColors.Lower);
    }
    DeleteDC(hdc);
}

const CtlColorCase kCtlColorCases[] = {
    {"MsgBox", WM_CTLCOLORMSGBOX, true},    {"Button", WM_CTLCOLORBTN, true},
    {"Static", WM_CTLCOLORSTATIC, true},    {"Edit", WM_CTLCOLOREDIT, false},
    {"ListBox", WM_CTLCOLORLISTBOX, false}, {"ScrollBar", WM_CTLCOLORSCROLLBAR, false},
    {"Dialog", WM_CTLCOLORDLG, false},
};
INSTANTIATE_TEST_SUITE_P(Cases, CtlColorTest, testing::ValuesIn(kCtlColorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The brush handed out for one control colour message is valid until the next one, when the dialog
// makes another and deletes it. This keeps repeated painting from piling up brushes.
TEST_F(DialogTest, OnlyTheNewestControlBrushStaysAlive) {
    DialogTemplate tpl(kCaptioned, 0, 120, 60, L"Colours");
    tpl.Control(L"static", L"Text", 100, WS_VISIBLE, 5, 5, 40, 10);
    TestDialog dialog(tpl);
    HDC hdc = CreateCompatibleDC(nullptr);
    // Sends the identical question each time, so a new brush can only come from asking again.
    auto ask = [&] {
        return reinterpret_cast<HGDIOBJ>(SendMessageA(dialog.hwnd(), WM_CTLCOLORSTATIC,
                                                      reinterpret_cast<WPARAM>(hdc),
                                                      reinterpret_cast<LPARAM>(dialog.Item(100))));
    };
    HGDIOBJ first = ask();
    ASSERT_EQ(GetObjectType(first), static_cast<DWORD>(OBJ_BRUSH));
    HGDIOBJ second = ask();
    EXPECT_EQ(GetObjectType(second), static_cast<DWORD>(OBJ_BRUSH));
    // GetObjectType gives 0 for a handle that no longer names an object.
    EXPECT_EQ(GetObjectType(first), 0u) << "the older brush is deleted";
    DeleteDC(hdc);
}

TEST_F(DialogTest, TheDialogProcedureAnswersFirst) {
    DialogTemplate tpl(kCaptioned, 0, 120, 60, L"Colours");
    tpl.Control(L"static", L"Text", 100, WS_VISIBLE, 5, 5, 40, 10);
    TestDialog dialog(tpl);
    HBRUSH own = CreateSolidBrush(RGB(1, 2, 3));
    // ProbeProc returns this brush for the control colour messages. An answer other than null ends
    // the matter before the look adds its own; null lets the look answer.
    dialog.probe.ctlColorAnswer = own;
    HDC hdc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SendMessageA(dialog.hwnd(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(hdc),
                           reinterpret_cast<LPARAM>(dialog.Item(100))),
              reinterpret_cast<LRESULT>(own));
    // The dialog lives until the end of the scope and may still ask for colours, so the brush is
    // withdrawn before it is deleted.
    dialog.probe.ctlColorAnswer = nullptr;
    DeleteDC(hdc);
    DeleteObject(own);
}

// --- The look messages ---------------------------------------------------

TEST_F(DialogTest, ValuesSetAreTheValuesGot) {
    DialogTemplate tpl(kCaptioned, 0, 120, 60, L"Values");
    TestDialog dialog(tpl);
    HWND hwnd = dialog.hwnd();
    // The rows run in order on one dialog, so each builds on the source set by an earlier row.
    const struct {
        WPARAM number;
        LPARAM set;
        // Differs from the value set where just a part is kept: 0x08 & 7 is 0 and 0x0A & 7 is 2.
        LONG got;
    } cases[] = {
        // Own colours first: painting refreshes colours that follow the system.
        {DialogColorSource, 0x08, ColorSourceOwn},
        {DialogColorLower, RGB(1, 2, 3), RGB(1, 2, 3)},
        {DialogColorUpper, RGB(4, 5, 6), RGB(4, 5, 6)},
        {DialogColorHighlight, RGB(7, 8, 9), RGB(7, 8, 9)},
        {DialogColorShadow, RGB(10, 11, 12), RGB(10, 11, 12)},
        {DialogColorText, RGB(13, 14, 15), RGB(13, 14, 15)},
        {DialogColorSource, 0x0A, ColorSourceWindow},  // the low 3 bits
    };
    for (const auto& c : cases) {
        SendMessageA(hwnd, LM_SETVALUE, c.number, c.set);
        EXPECT_EQ(GetValue(hwnd, c.number), c.got) << "setting " << c.number;
    }
    EXPECT_EQ(GetValue(hwnd, 0x7777), -1) << "a number the dialog does not know";
}

TEST_F(DialogTest, GetColorsFollowsTheSystemButtonColours) {
    DialogTemplate tpl(kCaptioned, 0, 120, 60, L"Values");
    TestDialog dialog(tpl);
    // The rest of the test depends on this starting source: colours are refreshed because they
    // follow the system's button colours.
    ASSERT_EQ(GetValue(dialog.hwnd(), DialogColorSource), ColorSourceButton);
    // The colour is stored even though the source is the system. It lasts until something
    // refreshes the colours.
    SendMessageA(dialog.hwnd(), LM_SETVALUE, DialogColorLower, RGB(1, 2, 3));
    EXPECT_EQ(static_cast<COLORREF>(GetValue(dialog.hwnd(), DialogColorLower)), RGB(1, 2, 3))
        << "LM_GETVALUE does not refresh";
    LookColors colors = {};
    // Unlike LM_GETVALUE, this message refreshes the colours before it copies them out, so the
    // RGB(1, 2, 3) stored above is gone.
    SendMessageA(dialog.hwnd(), LM_GETCOLORS, 0, reinterpret_cast<LPARAM>(&colors));
    EXPECT_EQ(colors.Lower, GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(colors.Upper, GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(colors.Highlight, GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(colors.Shadow, GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(colors.Text, GetSysColor(COLOR_BTNTEXT));
}

// Whether a message left the client area to be repainted.
bool Invalidates(HWND hwnd, WPARAM number, LPARAM value) {
    // Empties the update region first, so whatever is found afterwards comes from this one
    // message. The window must be visible, as a hidden one gathers no update region.
    ValidateRect(hwnd, nullptr);
    SendMessageA(hwnd, LM_SETVALUE, number, value);
    // Asking does not empty the region, so the next Pump still paints it.
    return GetUpdateRect(hwnd, nullptr, FALSE) != FALSE;
}

TEST_F(DialogTest, UpperBitmapIsTiledUntilAColourReplacesIt) {
    DialogTemplate tpl(kCaptioned, 0, 120, 60, L"Bitmap");
    TestDialog dialog(tpl);
    HWND hwnd = dialog.hwnd();
    UseOwnColors(hwnd);
    // A 2 by 1 pattern: odd columns of the upper surface in one colour, even
    // ones in another.
    const DWORD pattern[2] = {0x00FF0000, 0x000000FF};  // red, blue
    // The pixels are 0x00RRGGBB, the reverse of a COLORREF, so 0x00FF0000 is red here.
    HBITMAP bitmap = CreateBitmap(2, 1, 1, 32, pattern);
    ASSERT_NE(bitmap, nullptr);

    EXPECT_TRUE(Invalidates(hwnd, DialogBitmapUpper, LookValueOfHandle(bitmap)));
    // The handle travels as a 32-bit value. Both sides are compared as DWORD, since a LONG with
    // its top bit set would be negative.
    EXPECT_EQ(static_cast<DWORD>(GetValue(hwnd, DialogBitmapUpper)), LookValueOfHandle(bitmap));
    Pump();
    Pixels tiled(hwnd);
    // The tiles start at the client's left edge: 2 % 2 = 0 takes the red pixel and 3 % 2 = 1 the
    // blue one. Both columns lie on the upper surface, left of the panel at 4.
    EXPECT_EQ(tiled.At(2, 2), RGB(255, 0, 0));
    EXPECT_EQ(tiled.At(3, 2), RGB(0, 0, 255));

    // A handle that is not a bitmap changes nothing and repaints nothing.
    HBRUSH brush = CreateSolidBrush(RGB(9, 9, 9));
    EXPECT_FALSE(Invalidates(hwnd, DialogBitmapUpper, LookValueOfHandle(brush)));
    EXPECT_EQ(static_cast<DWORD>(GetValue(hwnd, DialogBitmapUpper)), LookValueOfHandle(bitmap));
    DeleteObject(brush);

    // The value 0 takes the bitmap away, and the plain upper colour shows again after the next
    // painting.
    EXPECT_TRUE(Invalidates(hwnd, DialogBitmapUpper, 0));
    EXPECT_EQ(GetValue(hwnd, DialogBitmapUpper), 0);
    Pump();
    EXPECT_EQ(Pixels(hwnd).At(3, 2), kOwnColors.Upper);
    // Deleted only now that the dialog no longer paints with it.
    DeleteObject(bitmap);
}

TEST_F(DialogTest, NumbersOfOtherClassesOnlyRepaint) {
    DialogTemplate tpl(kCaptioned, 0, 120, 60, L"Values");
    TestDialog dialog(tpl);
    HWND hwnd = dialog.hwnd();
    // These numbers are not values of the dialog class. Setting them is harmless but still marks
    // the client area for painting.
    for (WPARAM number : {7, 12, 18, 20, 25}) {
        EXPECT_TRUE(Invalidates(hwnd, number, 77)) << number;
        // 77 is none of the starting insets 4, 4, 5, 5, so finding it would mean that a foreign
        // number was stored as an inset.
        for (UINT code : {LI_LEFT, LI_TOP, LI_RIGHT, LI_BOTTOM})
            EXPECT_NE(GetValue(hwnd, code), 77) << number;
    }
}

// --- Painting --------------------------------------------------------------

struct PaintCase {
    const char* name;
    DWORD style;
    // Adds DS_MODALFRAME, which puts a raised frame around the window and makes the client area's
    // bevel one pixel thin.
    bool modalFrame;
};

class PaintTest : public DialogTest, public testing::WithParamInterface<PaintCase> {};

TEST_P(PaintTest, RaisedSurfaceAroundARecessedPanel) {
    const PaintCase& c = GetParam();
    DialogTemplate tpl(c.style | (c.modalFrame ? DS_MODALFRAME : 0), 0, 140, 80, L"Look");
    TestDialog dialog(tpl);
    HWND hwnd = dialog.hwnd();
    UseOwnColors(hwnd);
    // UseOwnColors has already pumped the repaint, so this copy shows the finished client area.
    Pixels client(hwnd);
    const int w = client.Width(), h = client.Height();
    const LookColors& k = kOwnColors;
    // The client area's raised bevel, thin inside a modal frame.
    EXPECT_EQ(client.At(0, 0), k.Highlight);
    EXPECT_EQ(client.At(0, h / 2), k.Highlight);
    EXPECT_EQ(client.At(w - 1, h / 2), k.Shadow);
    EXPECT_EQ(client.At(w / 2, h - 1), k.Shadow);
    // The second column from the right tells the two bevels apart: a thin one leaves it to the
    // upper surface, a full one is two pixels wide and still dark here.
    EXPECT_EQ(client.At(w - 2, h / 2), c.modalFrame ? k.Upper : k.Shadow);
    // The upper surface between the two, then the sunken panel at 4, 4, 5, 5.
    EXPECT_EQ(client.At(2, 2), k.Upper);
    EXPECT_EQ(client.At(w - 3, h - 3), k.Upper);
    // The left inset of 4 makes column 4 the panel's first, and its sunken edge is two pixels
    // wide, so columns 4 and 5 are dark.
    EXPECT_EQ(client.At(4, h / 2), k.Shadow);
    EXPECT_EQ(client.At(5, h / 2), k.Shadow);
    EXPECT_EQ(client.At(w / 2, 4), k.Shadow);
    // With a right inset of 5 the panel's last column is w - 1 - 5 = w - 6, and w - 5 is the first
    // one outside it. Rows count the same way from the bottom.
    EXPECT_EQ(client.At(w - 6, h / 2), k.Highlight);
    EXPECT_EQ(client.At(w / 2, h - 6), k.Highlight);
    EXPECT_EQ(client.At(w - 5, h / 2), k.Upper);
    EXPECT_EQ(client.At(w / 2, h / 2), k.Lower);
}

TEST_P(PaintTest, CaptionBarWithCloseBox) {
    const PaintCase& c = GetParam();
    DialogTemplate tpl(c.style | (c.modalFrame ? DS_MODALFRAME : 0), 0, 140, 80, L"Look");
    TestDialog dialog(tpl);
    HWND hwnd = dialog.hwnd();
    UseOwnColors(hwnd);
    // The caption has an active and an inactive colour, so the dialog must be the active window
    // before the picture is taken.
    SetForegroundWindow(hwnd);
    Pump();
    ASSERT_EQ(GetActiveWindow(), hwnd);
    const LookColors& k = kOwnColors;
    const COLORREF active = GetSysColor(COLOR_ACTIVECAPTION);
    // Coordinates here start at the window's own corner and so include the frame and the caption
    // bar.
    Pixels window(hwnd, Pixels::Window);
    const int w = window.Width(), h = window.Height();
    const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    EXPECT_EQ(window.At(0, 0), frame);
    EXPECT_EQ(window.At(w - 1, h / 2), frame);
    EXPECT_EQ(window.At(w / 2, h - 1), frame);

    int top = 1;  // the caption bar's first row
    if (c.modalFrame) {
        // Inside the outermost line the frame fills columns 1 to cx: a light line, a band in the
        // caption colour, a dark line.
        const int cx = lookGlobals.cxDlgFrame, cy = lookGlobals.cyDlgFrame;
        EXPECT_EQ(window.At(1, h / 2), k.Highlight) << "raised outer line";
        EXPECT_EQ(window.At(2, h / 2), active) << "band";
        EXPECT_EQ(window.At(cx, h / 2), k.Shadow) << "sunken inner line";
        // On the right the same lines come in mirrored order with light and dark exchanged, as a
        // raised edge is lit from the upper left.
        EXPECT_EQ(window.At(w - 2, h / 2), k.Shadow);
        EXPECT_EQ(window.At(w - 1 - cx, h / 2), k.Highlight);
        EXPECT_EQ(window.At(w / 2, cy), k.Shadow);
        top = 1 + cy;
    }
    // The caption bar ends where the client area begins.
    POINT origin = {0, 0};
    // The client's corner on the screen less the window's corner gives the client's offset inside
    // the picture.
    ClientToScreen(hwnd, &origin);
    RECT outer;
    GetWindowRect(hwnd, &outer);
    const int clientTop = origin.y - outer.top, left = origin.x - outer.left;
    // The bar has cyCaption - 1 rows. Without a modal frame it starts at row 1, so the client area
    // begins at row cyCaption.
    EXPECT_EQ(clientTop, top + lookGlobals.cyCaption - 1);
    EXPECT_EQ(window.At(left, top), k.Highlight) << "caption bevel";
    EXPECT_EQ(window.At(left, clientTop - 1), k.Highlight);
    EXPECT_EQ(window.At(w - 1 - left, top + 2), k.Shadow);

    // The close box: the system's bitmap on light gray in a raised box.
    const DialogLook* look = LookDialogRecord(hwnd);
    // These stop the test before the record is read through a null pointer or a box without a
    // bitmap is measured.
    ASSERT_NE(look, nullptr);
    ASSERT_NE(look->closeBitmap, nullptr);
    const int boxRight = left + look->closeWidth;  // its dark right column
    EXPECT_EQ(window.At(boxRight, top + 3), k.Shadow);
    EXPECT_EQ(window.At(boxRight, clientTop - 2), k.Shadow);
    // The caption itself, beside the box, in the active caption colour.
    EXPECT_EQ(window.At(boxRight + 1, top + 3), k.Highlight);
    // Three columns past the box is clear of the caption's own bevel, so the plain fill is read.
    EXPECT_EQ(window.At(boxRight + 3, top + 3), active);

    // Sent directly, the message repaints the caption as inactive before it returns. No other
    // window has to take the activation, and no Pump is needed.
    SendMessageA(hwnd, WM_NCACTIVATE, FALSE, 0);
    Pixels inactive(hwnd, Pixels::Window);
    EXPECT_EQ(inactive.At(boxRight + 3, top + 3), GetSysColor(COLOR_INACTIVECAPTION));
}

// The look's frame is not Win32's, but the client area stays the size the
// template gives it, as in a system dialog.
TEST_P(PaintTest, ClientAreaOfTheTemplatesSize) {
    const PaintCase& c = GetParam();
    // Makes a dialog of the given class from an otherwise equal template. The dialog is destroyed
    // on return, so the two never stand on the screen together.
    auto clientOf = [&](const wchar_t* className) {
        DialogTemplate tpl(c.style | (c.modalFrame ? DS_MODALFRAME : 0), 0, 140, 80, L"Look",
                           className);
        TestDialog dialog(tpl);
        RECT client;
        GetClientRect(dialog.hwnd(), &client);
        return client;
    };
    // #32770 is the system's own dialog class. A client rectangle starts at 0, 0, so its right and
    // bottom are the size.
    RECT look = clientOf(L"TavUnpkg.Dialog"), system = clientOf(L"#32770");
    EXPECT_EQ(look.right, system.right);
    EXPECT_EQ(look.bottom, system.bottom);
}

const PaintCase kPaintCases[] = {
    {"ModalFrame", kCaptioned, true},
    {"Caption", kCaptioned, false},
};
INSTANTIATE_TEST_SUITE_P(Cases, PaintTest, testing::ValuesIn(kPaintCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogTest, WithoutCaptionBitsNoFrameAndNoCloseBox) {
    DialogTemplate tpl(kPopup, 0, 140, 80);
    TestDialog dialog(tpl);
    UseOwnColors(dialog.hwnd());
    // The record exists without a caption too; only its close bitmap stays null.
    EXPECT_EQ(LookDialogRecord(dialog.hwnd())->closeBitmap, nullptr);
    Pixels window(dialog.hwnd(), Pixels::Window);
    Pixels client(dialog.hwnd());
    EXPECT_EQ(window.Width(), client.Width());
    EXPECT_EQ(window.At(0, 0), kOwnColors.Highlight) << "the client's bevel at the window's edge";
}

TEST_F(DialogTest, NewCaptionTextKeepsTheLook) {
    DialogTemplate tpl(kCaptioned | DS_MODALFRAME, 0, 140, 80, L"Look");
    TestDialog dialog(tpl);
    HWND hwnd = dialog.hwnd();
    UseOwnColors(hwnd);
    Pixels before(hwnd, Pixels::Window);
    // The system's handling of a new title redraws the caption by itself. The text is the one
    // already there, so any differing pixel would be a system caption drawn over the look's.
    SetWindowTextA(hwnd, "Look");
    EXPECT_TRUE(Differences(before, Pixels(hwnd, Pixels::Window)).empty());
}

// With the look off, the dialog is the system's: it looks exactly like a
// system dialog from the same template, and still answers the look messages.
TEST_F(DialogTest, LookOffDrawsTheSystemDialog) {
    // Turned off before the dialogs are made and on again once both pictures are taken.
    ASSERT_TRUE(UseLook(false));
    auto capture = [](const wchar_t* className) {
        DialogTemplate tpl(kCaptioned | DS_MODALFRAME, 0, 140, 80, L"Plain", className);
        tpl.Control(L"static", L"Text", 100, WS_VISIBLE, 5, 5, 40, 10);
        TestDialog dialog(tpl);
        // Both dialogs are brought to the front, so the two captions are compared in the same
        // active state.
        SetForegroundWindow(dialog.hwnd());
        Pump();
        // Only the look's class knows these messages, so the system's dialog is just photographed.
        if (std::wstring(className) == L"TavUnpkg.Dialog") {
            EXPECT_EQ(GetValue(dialog.hwnd(), LI_BOTTOM), 5);
            HDC hdc = CreateCompatibleDC(nullptr);
            auto answer = reinterpret_cast<HBRUSH>(
                SendMessageA(dialog.hwnd(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(hdc),
                             reinterpret_cast<LPARAM>(dialog.Item(100))));
            // GetSysColorBrush returns a brush the system shares, so the handles themselves can be
            // compared.
            EXPECT_EQ(answer, GetSysColorBrush(COLOR_BTNFACE)) << "the system's answer";
            DeleteDC(hdc);
        }
        return Pixels(dialog.hwnd(), Pixels::Window);
    };
    Pixels look = capture(L"TavUnpkg.Dialog");
    Pixels system = capture(L"#32770");
    ASSERT_TRUE(UseLook(true));
    // Differences walks the first picture's area only, so equal sizes have to be established
    // before its empty result means anything.
    ASSERT_EQ(look.Width(), system.Width());
    ASSERT_EQ(look.Height(), system.Height());
    EXPECT_TRUE(Differences(look, system).empty());
}

// Wine draws the glyphs of the system's caption buttons with Marlett; where
// that font is missing the close box shows the letter "r" instead of its
// cross. The cross is the only glyph there that is symmetric both ways.
TEST_F(DialogTest, LookOffCloseBoxShowsItsCross) {
    ASSERT_TRUE(UseLook(false));
    DialogTemplate tpl(kCaptioned, 0, 140, 80, L"Close");
    TestDialog dialog(tpl);
    SetForegroundWindow(dialog.hwnd());
    Pump();
    const Pixels shot(dialog.hwnd(), Pixels::Window);
    // The picture is a copy, so the look can be turned on again before any check can end the test.
    ASSERT_TRUE(UseLook(true));
    // The close box: the caption's right end, inside its button edges.
    const int frame = GetSystemMetrics(SM_CXDLGFRAME), size = GetSystemMetrics(SM_CYCAPTION);
    // The 3 pixels cut off at the sides keep the button's edges out of the search. With a width of
    // 200, a frame of 3 and a caption of 19, the box covers columns 181 to 193 and rows 6 to 17.
    const RECT box = {shot.Width() - frame - size + 3, frame + 3, shot.Width() - frame - 3,
                      frame + size - 4};
    const COLORREF ink = GetSysColor(COLOR_BTNTEXT);
    std::vector<POINT> glyph;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            if (shot.At(x, y) == ink) glyph.push_back({x, y});
    const RECT bounds = BoundsOf(glyph);
    // Draws the glyph in the failure message, '#' for ink and '.' for the rest.
    std::string map;
    int asymmetric = 0;
    for (int y = bounds.top; y < bounds.bottom; ++y) {
        for (int x = bounds.left; x < bounds.right; ++x) {
            const bool on = shot.At(x, y) == ink;
            map += on ? '#' : '.';
            // Compares each pixel with its mirror image. With bounds from 4 to 10, column 4 meets
            // 4 + 10 - 1 - 4 = 9. An unequal pair is counted from both ends, which does not matter
            // as the sum must be 0.
            asymmetric += on != (shot.At(bounds.left + bounds.right - 1 - x, y) == ink);
            asymmetric += on != (shot.At(x, bounds.top + bounds.bottom - 1 - y) == ink);
        }
        map += '\n';
    }
    // Without any ink the bounds are empty and the asymmetry is 0, so the symmetry check needs
    // this one beside it.
    EXPECT_GE(glyph.size(), 10u) << map;
    EXPECT_EQ(asymmetric, 0) << map;
}

// A new client width repaints, at once, only the strip from the panel's
// right edge at the smaller width to the new width.
TEST_F(DialogTest, ResizingRepaintsTheMovedPanelEdgeAtOnce) {
    DialogTemplate tpl(kCaptioned, 0, 140, 80, L"Size");
    TestDialog dialog(tpl);
    HWND hwnd = dialog.hwnd();
    SetClientSize(hwnd, 200, 100);
    const COLORREF marker = RGB(255, 0, 255);
    const struct {
        int toWidth;
        // The end is exclusive. The smaller width is 180 in both steps and the right inset is 5,
        // so the strip starts at the panel's last column, 180 - 5 - 1 = 174.
        int from, to;  // the repainted columns
    } steps[] = {{180, 180 - 5 - 1, 180}, {200, 180 - 5 - 1, 200}};
    for (const auto& step : steps) {
        HDC hdc = GetDC(hwnd);
        RECT all = {0, 0, 200, 100};
        HBRUSH brush = CreateSolidBrush(marker);
        // Covers the client area before each step, so a column that lost the marker was repainted
        // by that step.
        FillRect(hdc, &all, brush);
        DeleteObject(brush);
        ReleaseDC(hwnd, hdc);
        // Only the message is sent; the window keeps its width of 200, so the columns beyond 180
        // can still be read. Without a Pump, the repainting must happen inside the message.
        SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(step.toWidth, 100));
        Pixels p(hwnd);
        EXPECT_EQ(p.At(step.from - 1, 50), marker) << step.toWidth;
        EXPECT_NE(p.At(step.from, 50), marker) << step.toWidth;
        EXPECT_NE(p.At(step.to - 1, 50), marker) << step.toWidth;
        // In the first step column 180 lies just past the strip and keeps the marker. In the
        // second, column 200 is outside the picture, for which At gives CLR_INVALID.
        EXPECT_EQ(p.At(step.to, 50), step.to < 200 ? marker : CLR_INVALID) << step.toWidth;
        // Row 97 lies below the panel, whose last row is 100 - 5 - 1 = 94, and above the client's
        // bevel. A repaint for a changed height would have to cover it.
        EXPECT_EQ(p.At(50, 97), marker) << "the height did not change";
    }
}

}  // namespace
