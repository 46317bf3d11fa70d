// The program's resources as the system reads them: every dialog template
// with its class, style, font, size and controls; the menu, the accelerator
// table, the icons and the string table.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "look/look.h"

namespace {

// Window class names ignore case, so class names on both sides of a comparison are taken to lower
// case. The lambda takes an unsigned char because std::tolower is undefined for negative values,
// which a plain char above 0x7F may be.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// ---------------------------------------------------------------------------
// Reading a dialog template (the DLGTEMPLATE form that windres writes)

struct Item {
    // Fields in the order in which the template stores them, except that the extended style is
    // dropped.
    DWORD style;
    short x, y, cx, cy;
    // Signed, so that the stored 0xFFFF of a label without a number of its own reads as -1, as the
    // tables write it.
    short id;
    std::string className, text;
};

struct Template {
    DWORD style;
    short x, y, cx, cy;
    std::string className, caption, font;
    // This and the font stay 0 and empty when the style lacks DS_SETFONT.
    WORD points = 0;
    std::vector<Item> items;
};

// A cursor over the packed 16-bit words of a template. It holds no length, so the caller must read
// the fields in their stored order and may not skip one: each read starts where the last one
// ended.
class TemplateReader {
public:
    explicit TemplateReader(const BYTE* p) : p_(p) {}
    // Every other read advances through this one. The copy by memcpy makes no demand on the
    // alignment of the pointer.
    WORD Word() {
        WORD w;
        memcpy(&w, p_, 2);
        p_ += 2;
        return w;
    }
    // The low word comes first and is read in a statement of its own, because the operands of |
    // may be evaluated in either order. The bytes 40 00 C8 80 give low 0x0040, then 0x80C8,
    // together 0x80C80040.
    DWORD Dword() {
        const DWORD low = Word();
        return low | (static_cast<DWORD>(Word()) << 16);
    }
    // Reads up to and including the terminating zero, so an empty string still takes one word.
    // Each UTF-16 unit is cut to its low byte, which is enough for the ASCII texts expected of the
    // templates.
    std::string Text() {
        std::string s;
        for (WORD c; (c = Word()) != 0;) s += static_cast<char>(c);
        return s;
    }
    // A string, or 0xFFFF and an ordinal: a predefined control class or a
    // resource number.
    std::string TextOrOrdinal() {
        // Only a look ahead: the pointer stays put, because Text() must read this word again as
        // its first character.
        WORD first;
        memcpy(&first, p_, 2);
        if (first != 0xFFFF) return Text();
        // Steps over the 0xFFFF marker.
        Word();
        const WORD ordinal = Word();
        // The order is that of the ordinals from 0x80 on, since the index is the ordinal less
        // 0x80: 0x82 gives index 2, "static".
        static const char* const kClasses[] = {"button",  "edit",      "static",
                                               "listbox", "scrollbar", "combobox"};
        // Any other ordinal becomes "#" and its number, which is how the About box's icon 2 comes
        // to be compared with "#2".
        if (ordinal >= 0x80 && ordinal <= 0x85) return kClasses[ordinal - 0x80];
        return "#" + std::to_string(ordinal);
    }
    // Each control's record starts at a multiple of four bytes from the start of the template,
    // while the texts before it may end at any even offset. From offset 46 the pointer moves to
    // 48; at 48 it stays.
    void AlignDword(const BYTE* base) {
        while ((p_ - base) % 4) ++p_;
    }
    // Public because ReadTemplate moves it past the creation data itself.
    const BYTE* p_;
};

// Walks the header, the optional font and then the controls, each in stored order. It understands
// the plain DLGTEMPLATE only; the extended form lays out its fields differently.
Template ReadTemplate(int id) {
    Template t;
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(5) /*RT_DIALOG*/);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot stand in
    // a function that returns one. The next line leaves instead, with no controls in the result.
    EXPECT_NE(found, nullptr) << "template " << id;
    if (!found) return t;
    // A resource's memory belongs to the loaded module, so nothing is freed.
    const BYTE* base = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found)));
    TemplateReader r(base);
    t.style = r.Dword();
    r.Dword();  // extended style
    // Needed only after the header and font have been read, but stored here, ahead of the
    // position.
    const WORD count = r.Word();
    t.x = static_cast<short>(r.Word());
    t.y = static_cast<short>(r.Word());
    t.cx = static_cast<short>(r.Word());
    t.cy = static_cast<short>(r.Word());
    // The value is not wanted, but the read is: the field takes one word when there is no menu,
    // two for an ordinal and more for a name.
    r.TextOrOrdinal();  // menu
    t.className = Lower(r.TextOrOrdinal());
    t.caption = r.Text();
    // The point size and the face are stored only with this style bit. Reading them without it
    // would take the first control's bytes for a font and shift everything after.
    if (t.style & DS_SETFONT) {
        t.points = r.Word();
        t.font = r.Text();
    }
    for (WORD i = 0; i < count; ++i) {
        // Done before each control and not after it, since the header needs the same padding
        // before the first one.
        r.AlignDword(base);
        Item item;
        item.style = r.Dword();
        // The control's extended style, read to keep the place.
        r.Dword();
        item.x = static_cast<short>(r.Word());
        item.y = static_cast<short>(r.Word());
        item.cx = static_cast<short>(r.Word());
        item.cy = static_cast<short>(r.Word());
        item.id = static_cast<short>(r.Word());
        item.className = Lower(r.TextOrOrdinal());
        item.text = r.TextOrOrdinal();
        r.p_ += r.Word();  // creation data
        t.items.push_back(item);
    }
    return t;
}

// ---------------------------------------------------------------------------
// What the templates must hold

// A control's style must have the bits of `style` within `mask`.
struct StyleRule {
    // The test is (item.style & mask) == style. A bit in mask but not in style must therefore be
    // clear, a bit in neither is ignored, and a bit in style but not in mask would make the rule
    // fail for every control.
    DWORD style, mask;
};
// The kind of a button is a number in the low four bits, not a set of flags, so the whole field
// has to be compared: BS_PUSHBUTTON is 0, BS_DEFPUSHBUTTON 1 and BS_AUTOCHECKBOX 3.
constexpr DWORD kButtonKind = 0xF;
// BS_PUSHBUTTON adds no bit, so only the mask rules out the other kinds: a default button leaves 1
// where this rule wants 0.
constexpr StyleRule kPush = {WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                             WS_VISIBLE | WS_TABSTOP | kButtonKind};
constexpr StyleRule kDefault = {WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                                WS_VISIBLE | WS_TABSTOP | kButtonKind};
// Also demands WS_GROUP, which the two rules above leave unchecked.
constexpr StyleRule kMsgBoxButton = {WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_PUSHBUTTON,
                                     WS_VISIBLE | WS_GROUP | WS_TABSTOP | kButtonKind};
constexpr StyleRule kReadOnly = {WS_VISIBLE | BS_AUTOCHECKBOX, WS_VISIBLE | kButtonKind};
// WS_DISABLED stands in the mask alone, so a visible control that is disabled fails.
constexpr StyleRule kVisible = {WS_VISIBLE, WS_VISIBLE | WS_DISABLED};
// Both halves count: the control must be disabled and must not be visible. The directory chooser
// keeps the file name, file list and file type controls in its template this way.
constexpr StyleRule kHidden = {WS_DISABLED, WS_VISIBLE | WS_DISABLED};
// SS_LEFT is 0; the type mask is what keeps a right-aligned text or an icon from passing.
constexpr StyleRule kLeftText = {WS_VISIBLE | SS_LEFT, WS_VISIBLE | SS_TYPEMASK};
constexpr StyleRule kGroupText = {WS_VISIBLE | WS_GROUP | SS_LEFT,
                                  WS_VISIBLE | WS_GROUP | SS_TYPEMASK};
// A text that shows a path as it is; status line 2 also shortens it in the
// middle.
constexpr StyleRule kPathText = {WS_VISIBLE | WS_GROUP | SS_LEFT | SS_NOPREFIX,
                                 WS_VISIBLE | WS_GROUP | SS_TYPEMASK | SS_NOPREFIX};
// The ellipsis styles share bits: SS_WORDELLIPSIS contains the bit of SS_PATHELLIPSIS. Only the
// full SS_ELLIPSISMASK tells them apart.
constexpr StyleRule kPathLine = {
    WS_VISIBLE | WS_GROUP | SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS,
    WS_VISIBLE | WS_GROUP | SS_TYPEMASK | SS_NOPREFIX | SS_ELLIPSISMASK};
// The open directory of a chooser: one line of its own, a long path
// shortened in the middle so that the directory's name stays in sight.
constexpr StyleRule kDirectoryLine = {WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS,
                                      WS_VISIBLE | SS_TYPEMASK | SS_NOPREFIX | SS_ELLIPSISMASK};
constexpr StyleRule kRightText = {WS_VISIBLE | SS_RIGHT, WS_VISIBLE | SS_TYPEMASK};
constexpr StyleRule kIcon = {WS_VISIBLE | SS_ICON, WS_VISIBLE | SS_TYPEMASK};

struct ExpectedItem {
    short id;
    // Must be written in lower case, since ReadTemplate lowers the name it is compared with.
    const char* className;
    // nullptr leaves the text unchecked; "" demands an empty one.
    const char* text;
    // In dialog units, as in the template, not in pixels.
    short x, y, cx, cy;
    StyleRule rule;
};

struct ExpectedTemplate {
    int id;
    // Compared as a whole, without a mask, so one unexpected bit fails the test.
    DWORD style;
    const char* caption;
    const char* font;
    short x, y, cx, cy;
    // Compared by position, so a control moved within the template fails even if nothing else
    // about it changed.
    std::vector<ExpectedItem> items;  // in tab order
};

// Leaves out WS_VISIBLE, so a dialog made from such a template is not shown on creation.
// DS_SETFONT is what makes ReadTemplate read the font.
constexpr DWORD kModal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
constexpr char kTxtBtn[] = "tavunpkg.txtbtn";

// Each entry follows the fields of ExpectedTemplate: number, style, caption, font, position, size,
// controls. Where a control's mask is 0xFFFFFFFF without WS_CHILD and WS_GROUP, every other style
// bit has to match exactly.
const ExpectedTemplate kTemplates[] = {
    {1047,
     kModal | DLS_BUTTONS_BOTTOM,
     "Package Status",
     "MS Sans Serif",
     0,
     0,
     179,
     80,
     {{2, kTxtBtn, "Cancel", 69, 60, 40, 14, kDefault},
      {1049, "static", "Status line 1", 6, 10, 163, 8, kGroupText},
      {1050, "static", "Status line 2", 6, 21, 163, 8, kPathLine},
      {1051,
       "tavunpkg.pkgmeter",
       "",
       27,
       39,
       127,
       10,
       {WS_VISIBLE | WS_BORDER, WS_VISIBLE | WS_BORDER}}}},
    {1048,
     kModal | DLS_BUTTONS_BOTTOM,
     "Unpackage",
     "MS Sans Serif",
     0,
     0,
     204,
     69,
     {{1052, kTxtBtn, "&Yes", 10, 49, 40, 14, kPush},
      {1053, kTxtBtn, "&No", 58, 49, 40, 14, kDefault},
      {1054, kTxtBtn, "Ye&s to All", 106, 49, 40, 14, kPush},
      {1055, kTxtBtn, "N&o to All", 154, 49, 40, 14, kPush},
      {1056, "static", "xxx", 9, 8, 184, 32, kPathText}}},
    {3100,
     kModal | DLS_BUTTONS_BOTTOM,
     "About Tavrin Unpackage",
     "Helv",
     0,
     0,
     177,
     62,
     {{-1, "static", "#2", 7, 8, 0, 0, kIcon},
      {-1, "static", nullptr, 30, 8, 137, 8, kLeftText},
      {-1, "static", "Version " TAV_VERSION, 30, 19, 135, 8, kLeftText},
      {1, kTxtBtn, "OK", 72, 42, 32, 14, kDefault}}},
    {3101,
     kModal | DLS_BUTTONS_RIGHT,
     "Open Package",
     "Helv",
     0,
     0,
     250,
     135,
     {{1090, "static", "File &Name:", 6, 6, 90, 8, kLeftText},
      {1152,
       "edit",
       "",
       6,
       16,
       90,
       12,
       {WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_OEMCONVERT,
        WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_OEMCONVERT}},
      {1120,
       "listbox",
       "",
       6,
       34,
       90,
       65,
       {WS_VISIBLE | LBS_SORT | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS |
            LBS_DISABLENOSCROLL | WS_VSCROLL | WS_BORDER | WS_TABSTOP,
        0xFFFFFFFF & ~(WS_CHILD | WS_GROUP)}},
      {1089, "static", "List Files of &Type:", 6, 105, 90, 8, kLeftText},
      {1136,
       "combobox",
       "",
       6,
       115,
       94,
       65,
       {WS_VISIBLE | CBS_DROPDOWNLIST | CBS_AUTOHSCROLL | WS_VSCROLL | WS_BORDER | WS_TABSTOP,
        0xFFFFFFFF & ~(WS_CHILD | WS_GROUP)}},
      {-1, "static", "&Directories:", 102, 6, 96, 8, kLeftText},
      {1088, "static", "", 102, 18, 96, 8, kDirectoryLine},
      {1121, "listbox", "", 102, 34, 96, 65, kVisible},
      {1091, "static", "Dri&ves:", 102, 105, 96, 8, kLeftText},
      {1137,
       "combobox",
       "",
       102,
       115,
       96,
       65,
       {WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | CBS_SORT |
            CBS_AUTOHSCROLL | WS_VSCROLL | WS_BORDER | WS_TABSTOP,
        0xFFFFFFFF & ~(WS_CHILD | WS_GROUP)}},
      {1, kTxtBtn, "OK", 204, 6, 40, 14, kDefault},
      {2, kTxtBtn, "Cancel", 204, 23, 40, 14, kPush},
      {1038, kTxtBtn, "&Help", 208, 46, 50, 14, kPush},
      {1040, kTxtBtn, "&Read Only", 208, 68, 50, 12, kReadOnly}}},
    {3102,
     kModal | DLS_BUTTONS_RIGHT,
     "Select Directory",
     "Helv",
     0,
     0,
     154,
     135,
     {{1090, "static", "File &Name:", 6, 6, 90, 8, kHidden},
      {1152, "edit", "", 64, 102, 90, 12, kHidden},
      {1120, "listbox", "", 6, 34, 90, 65, kHidden},
      {1089, "static", "List Files of &Type:", 6, 105, 90, 8, kHidden},
      {1136, "combobox", "", 6, 115, 94, 65, kHidden},
      {-1, "static", "&Directories:", 6, 6, 96, 8, kLeftText},
      {1088, "static", "", 6, 18, 96, 8, kDirectoryLine},
      {1121, "listbox", "", 6, 34, 96, 65, kVisible},
      {1091, "static", "Dri&ves:", 6, 105, 96, 8, kLeftText},
      {1137, "combobox", "", 6, 115, 96, 65, kVisible},
      {1, kTxtBtn, "OK", 108, 6, 40, 14, kDefault},
      {2, kTxtBtn, "Cancel", 108, 23, 40, 14, kPush},
      {1038, kTxtBtn, "&Help", 112, 46, 50, 14, kPush},
      {1040, kTxtBtn, "&Read Only", 112, 68, 50, 12, kReadOnly}}},
    {3103,
     kModal | DLS_BUTTONS_RIGHT,
     "Unpackage",
     "Helv",
     124,
     93,
     185,
     90,
     {{404,
       "edit",
       "",
       6,
       21,
       120,
       12,
       {WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL,
        WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL}},
      {1, kTxtBtn, "OK", 138, 10, 40, 14, kDefault},
      {2, kTxtBtn, "Cancel", 138, 28, 40, 14, kPush},
      {400, kTxtBtn, "Browse...", 138, 52, 40, 14, kPush},
      {-1, "static", "Copy Files to:", 6, 11, 90, 8, kLeftText},
      {401,
       "tavunpkg.visual",
       "Installation Drive C:",
       6,
       38,
       120,
       42,
       {WS_VISIBLE | 1, WS_VISIBLE | 0xFFF}},
      {-1, "static", "Space Available:", 12, 54, 58, 8, kLeftText},
      {-1, "static", "Space Required:", 12, 65, 58, 8, kLeftText},
      {402, "static", "Text", 73, 54, 36, 8, kRightText},
      {403, "static", "Text", 73, 65, 36, 8, kRightText}}},
    // The message box: multi-line text without border, tab stop or
    // horizontal scrolling, so it wraps; read-only, not disabled, so that it
    // is drawn in static text's colours.
    {256,
     WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT | DLS_BUTTONS_BOTTOM | DLS_NOCENTER,
     "",
     "MS Sans Serif",
     0,
     0,
     195,
     54,
     {{101, "static", "", 10, 10, 16, 16, kIcon},
      {102,
       "edit",
       "",
       30,
       10,
       160,
       16,
       {WS_VISIBLE | ES_MULTILINE | ES_READONLY, WS_VISIBLE | WS_DISABLED | WS_TABSTOP | WS_BORDER |
                                                     ES_MULTILINE | ES_AUTOHSCROLL | ES_READONLY}},
      {1, kTxtBtn, "OK", 0, 36, 40, 14, kMsgBoxButton},
      {2, kTxtBtn, "Cancel", 44, 36, 40, 14, kMsgBoxButton},
      {3, kTxtBtn, "&Abort", 80, 36, 40, 14, kMsgBoxButton},
      {4, kTxtBtn, "&Retry", 80, 36, 40, 14, kMsgBoxButton},
      {5, kTxtBtn, "&Ignore", 80, 36, 40, 14, kMsgBoxButton},
      {6, kTxtBtn, "&Yes", 80, 36, 40, 14, kMsgBoxButton},
      {7, kTxtBtn, "&No", 80, 36, 40, 14, kMsgBoxButton}}},
};

class DialogTemplateTest : public ::testing::TestWithParam<ExpectedTemplate> {};

TEST_P(DialogTemplateTest, HoldsWhatTheWindowsExpect) {
    const ExpectedTemplate& want = GetParam();
    const Template t = ReadTemplate(want.id);
    // Every template names the look's dialog class.
    EXPECT_EQ(t.className, Lower(LOOK_DIALOG_CLASS));
    // The message repeats the style in hexadecimal, where single bits can be made out.
    EXPECT_EQ(t.style, static_cast<DWORD>(want.style)) << std::hex << t.style;
    EXPECT_EQ(t.caption, want.caption);
    EXPECT_EQ(t.font, want.font);
    EXPECT_EQ(t.points, 8);
    // Compared as one vector, so that a failure prints all four numbers together.
    EXPECT_EQ((std::vector<short>{t.x, t.y, t.cx, t.cy}),
              (std::vector<short>{want.x, want.y, want.cx, want.cy}));
    // Fatal, because the loop takes its count from the expected controls and indexes the ones read
    // with it.
    ASSERT_EQ(t.items.size(), want.items.size());
    for (size_t i = 0; i < want.items.size(); ++i) {
        const Item& item = t.items[i];
        const ExpectedItem& expected = want.items[i];
        // Names the control in every failure of this pass; the checks themselves do not say which
        // one they look at.
        SCOPED_TRACE("control " + std::to_string(i) + " id " + std::to_string(expected.id));
        EXPECT_EQ(item.id, expected.id);
        EXPECT_EQ(item.className, expected.className);
        if (expected.text) {
            EXPECT_EQ(item.text, expected.text);
        }
        EXPECT_EQ((std::vector<short>{item.x, item.y, item.cx, item.cy}),
                  (std::vector<short>{expected.x, expected.y, expected.cx, expected.cy}));
        // Checked apart because the rules do not cover this bit, and the strictest masks leave it
        // out on purpose.
        EXPECT_TRUE(item.style & WS_CHILD);
        EXPECT_EQ(item.style & expected.rule.mask, expected.rule.style) << std::hex << item.style;
    }
}

INSTANTIATE_TEST_SUITE_P(Templates, DialogTemplateTest, ::testing::ValuesIn(kTemplates),
                         [](const ::testing::TestParamInfo<ExpectedTemplate>& info) {
                             // Test names may hold only letters and digits here and must be
                             // unique, so the number gets a word in front: "Dialog1047".
                             return "Dialog" + std::to_string(info.param.id);
                         });

// The look's classes take the templates: each dialog is created with its
// controls, at the size its dialog units give in its own font.
class DialogCreationTest : public ::testing::TestWithParam<int> {
protected:
    // Runs once before the first test of the suite, as window classes are registered for the whole
    // process. A dialog whose template names an unregistered class cannot be created.
    static void SetUpTestSuite() {
        InitDialogLook(GetModuleHandleA(nullptr), FALSE);
        ASSERT_TRUE(RegisterLookClasses());
    }
    // FALSE for every message leaves all handling to the dialog's class. For WM_INITDIALOG it also
    // tells the system not to set the focus.
    static INT_PTR CALLBACK Quiet(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
};

TEST_P(DialogCreationTest, CreatesTheDialogAtItsSize) {
    const int id = GetParam();
    const Template t = ReadTemplate(id);
    // The setting is changed before the dialog is created, and a fresh dialog is made for each
    // value.
    for (DWORD look : {1, 0}) {
        SCOPED_TRACE(look ? "look on" : "look off");
        ASSERT_TRUE(SetLookSetting(LOOK_DIALOG_CLASS, DialogDrawNUI, look));
        HWND dialog =
            CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), nullptr, Quiet, 0);
        ASSERT_NE(dialog, nullptr) << "template " << id << " error " << GetLastError();
        char name[64];
        GetClassNameA(dialog, name, sizeof name);
        EXPECT_EQ(Lower(name), Lower(LOOK_DIALOG_CLASS));
        // The client area has the template's size in dialog units, whichever
        // frame is drawn around it.
        RECT units = {0, 0, t.cx, t.cy}, client;
        // Converts in place with the dialog's own font: widths by a quarter of its base width,
        // heights by an eighth of its base height. With base units of 6 by 13, the 154 by 135 of
        // template 3102 become 231 by 219 pixels. As left and top are 0, right and bottom are the
        // size.
        MapDialogRect(dialog, &units);
        GetClientRect(dialog, &client);
        EXPECT_EQ(client.right, units.right);
        EXPECT_EQ(client.bottom, units.bottom);
        // Labels with -1 share that number, so a lookup could not tell one from another.
        for (const Item& item : t.items)
            if (item.id != -1) {
                EXPECT_NE(GetDlgItem(dialog, item.id), nullptr) << "control " << item.id;
            }
        // A modeless dialog stays until it is destroyed.
        DestroyWindow(dialog);
    }
}

// The status window's meter is a class of the unpacking windows, not of the
// look; the file choosers' templates are used by the system's file dialogs.
INSTANTIATE_TEST_SUITE_P(Templates, DialogCreationTest,
                         ::testing::Values(256, 1048, 3100, 3101, 3102, 3103));

// The templates were sized in the bitmap "MS Sans Serif" (which "Helv"
// names too): the Wine prefix
// must have it (scripts/wine-env), or a wider stand-in pushes labels such as
// "Ye&s to All" and "Browse..." against their buttons' edges.
TEST_P(DialogCreationTest, LabelsFitTheirButtonsInTheTemplatesFont) {
    // The templates lack WS_VISIBLE, so the dialog is never shown; measuring needs only its
    // windows and font.
    HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(GetParam()),
                                     nullptr, Quiet, 0);
    ASSERT_NE(dialog, nullptr);
    HDC hdc = GetDC(dialog);
    // A fresh device context holds the system font, so the dialog's font has to be selected before
    // anything is measured. The old one is kept to be put back before the release.
    HGDIOBJ old =
        SelectObject(hdc, reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0)));
    char face[LF_FACESIZE] = "";
    GetTextFaceA(hdc, sizeof face, face);
    TEXTMETRICA tm;
    GetTextMetricsA(hdc, &tm);
    EXPECT_EQ(face, ReadTemplate(GetParam()).font);  // "Helv" stands for it
    // The metrics describe the font really chosen for the request, which may be a substitute.
    EXPECT_FALSE(tm.tmPitchAndFamily & TMPF_TRUETYPE) << "the bitmap font";
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char name[64], text[64];
        GetClassNameA(child, name, sizeof name);
        // The order matters: the text is fetched only for the look's buttons, and a button without
        // a label has nothing to measure.
        if (Lower(name) != kTxtBtn || GetWindowTextA(child, text, sizeof text) == 0) continue;
        RECT measure = {0, 0, 0, 0}, button;
        // DT_CALCRECT only widens the rectangle and draws nothing. Without DT_NOPREFIX, the & of a
        // mnemonic adds no width.
        DrawTextA(hdc, text, -1, &measure, DT_CALCRECT | DT_SINGLELINE);
        GetClientRect(child, &button);
        // The focus rectangle, two pixels beside the text, and the bevel.
        EXPECT_LE(measure.right + 2 * (2 + 3), button.right) << text;
    }
    SelectObject(hdc, old);
    ReleaseDC(dialog, hdc);
    DestroyWindow(dialog);
}

// ---------------------------------------------------------------------------
// Menu, accelerator, icons, strings

std::string MenuText(HMENU menu, UINT position) {
    // Starts empty, so an item without text gives "".
    char text[128] = "";
    GetMenuStringA(menu, position, text, sizeof text, MF_BYPOSITION);
    return text;
}

// The counts are fatal checks, made before the items are looked up by position.
TEST(MainMenu, HasFileAndHelp) {
    HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), "MainMenu");
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(GetMenuItemCount(menu), 2);
    EXPECT_EQ(MenuText(menu, 0), "&File");
    EXPECT_EQ(MenuText(menu, 1), "&Help");
    HMENU file = GetSubMenu(menu, 0);
    // The separator counts as an item, which puts Exit at position 2.
    ASSERT_EQ(GetMenuItemCount(file), 3);
    EXPECT_EQ(MenuText(file, 0), "&Open...");
    EXPECT_EQ(GetMenuItemID(file, 0), 200u);
    // The state holds other flags as well, so only the separator bit is compared.
    EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
    EXPECT_EQ(MenuText(file, 2), "E&xit");
    EXPECT_EQ(GetMenuItemID(file, 2), 201u);
    HMENU help = GetSubMenu(menu, 1);
    ASSERT_EQ(GetMenuItemCount(help), 1);
    // The part after the tab is only shown; the key itself works through the accelerator table,
    // whose entry carries the same command, 100.
    EXPECT_EQ(MenuText(help, 0), "&About Tavrin Unpackage...\tF1");
    EXPECT_EQ(GetMenuItemID(help, 0), 100u);
    // A menu not attached to a window must be destroyed by its owner; its submenus go with it.
    DestroyMenu(menu);
}

TEST(MainAccelTable, F1GivesTheAboutCommand) {
    HACCEL table = LoadAcceleratorsA(GetModuleHandleA(nullptr), "MainAccelTable");
    ASSERT_NE(table, nullptr);
    // Room for more than the one entry expected, so that a second entry shows up in the count.
    ACCEL entries[4];
    ASSERT_EQ(CopyAcceleratorTableA(table, entries, 4), 1);
    EXPECT_EQ(entries[0].key, VK_F1);
    EXPECT_EQ(entries[0].cmd, 100);
    // Without this flag the key would be taken as a character code, and VK_F1, 0x70, is the letter
    // p.
    EXPECT_TRUE(entries[0].fVirt & FVIRTKEY);
    DestroyAcceleratorTable(table);
}

TEST(Icons, OneAndTwoLoadAtBothSizes) {
    for (int id : {1, 2})
        for (int size : {32, 16}) {
            HICON icon = static_cast<HICON>(LoadImageA(
                GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), IMAGE_ICON, size, size, 0));
            ASSERT_NE(icon, nullptr) << "icon " << id;
            // GetIconInfo makes copies of the bitmaps, which the caller must delete apart from the
            // icon.
            ICONINFO info;
            ASSERT_TRUE(GetIconInfo(icon, &info));
            BITMAP bm;
            // The mask is measured because it is there even when the icon has no colour bitmap.
            // Only the width is compared: in such an icon the mask is twice as high, holding both
            // parts.
            GetObjectA(info.hbmMask, sizeof bm, &bm);
            EXPECT_EQ(bm.bmWidth, size) << "icon " << id;
            DeleteObject(info.hbmMask);
            if (info.hbmColor) DeleteObject(info.hbmColor);
            DestroyIcon(icon);
        }
}

struct StringEntry {
    UINT id;
    const char* text;
};
// Each line of the included list expands to one entry through the macro, which drops the name. A
// string added to the list is thus tested without a change here.
const StringEntry kStrings[] = {
#define TAV_STRING(name, id, text) {id, text},
#include "resources/strings.inc"
#undef TAV_STRING
};

// Every line of the one string table reaches the resources unchanged: line
// breaks, percent signs and characters of code page 1252 included.
TEST(StringTable, HoldsEveryTextOfTheSourceTable) {
    for (const StringEntry& s : kStrings) {
        // Cleared for each string, so a missing one compares as empty and not as the text before
        // it. A text of 512 bytes or more would be cut and fail.
        char text[512] = "";
        // Resources hold UTF-16, which this call converts to the ANSI code page; characters beyond
        // ASCII match only if that page is 1252.
        LoadStringA(GetModuleHandleA(nullptr), s.id, text, sizeof text);
        EXPECT_STREQ(text, s.text) << "string " << s.id;
    }
}

}  // namespace
