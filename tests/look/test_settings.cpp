// The look's settings: reading the profile, the one switch that decides
// whether the look is drawn, the checking of settings records, and reading,
// changing and saving a registered class's settings by number.
#include <fstream>
#include <functional>
#include <sstream>

#include "tests/look/test_settings_fixture.h"

namespace {

// ---------------------------------------------------------------------------
// Reading a colour from the profile

struct ColorCase {
    // Becomes the last part of the test's name through the lambda at the end of the instantiation,
    // so it has to be unique in the table and made of letters and digits.
    const char* name;
    const char* text;  // the key's text, or null for no key
    COLORREF before;   // the colour, which is also the default
    COLORREF after;
};

// The parameter comes from a mixin because LookProfileTest is already a gtest fixture. Its SetUp
// empties the section before each case, so a case without a key really starts without one.
class ReadColorTest : public LookProfileTest, public ::testing::WithParamInterface<ColorCase> {};

// The colour variable is both input and output: it goes in as the default and comes back as the
// parsed colour or untouched. The read reports success even when there is no key.
TEST_P(ReadColorTest, TakesTheDigitsItFinds) {
    const ColorCase& c = GetParam();
    // Null and empty text are different cases. Null leaves the key out and the default stands,
    // while "" makes a key with no digits, which reads as black.
    if (c.text) PutKey("DialogColorLower", c.text);
    COLORREF color = c.before;
    // The setting's number plus 2 is the string table number of the key's name. Here it must lead
    // to the same "DialogColorLower" that PutKey wrote above.
    ASSERT_TRUE(ReadProfileValue(kLookSection, DialogColorLower + 2, &color, PROFILE_COLOR));
    EXPECT_EQ(color, c.after);
}

// In "300, 20 ,x5" anything that is no digit separates numbers, so the parts are 300, 20 and 5,
// and 300 - 256 = 44. A COLORREF keeps red in its low byte: 0x02305070 is red 0x70 = 112, green
// 0x50 = 80, blue 0x30 = 48, with 02 on top. "112 80 48" is exactly that colour's text, so the 02
// survives. With commas the same three numbers are parsed and the top byte becomes 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReadColorTest,
    ::testing::Values(ColorCase{"EachTakenModulo256", "300, 20 ,x5", RGB(1, 2, 3), RGB(44, 20, 5)},
                      ColorCase{"MissingNumbersCountZero", "12", RGB(1, 2, 3), RGB(12, 0, 0)},
                      ColorCase{"EmptyTextIsBlack", "", RGB(1, 2, 3), RGB(0, 0, 0)},
                      ColorCase{"AFourthNumberIsIgnored", "1 2 3 4", RGB(9, 9, 9), RGB(1, 2, 3)},
                      // 70000 as a 16-bit number is 4464, which is 112 modulo 256.
                      ColorCase{"NumbersWrapAt16Bits", "70000 0 0", RGB(9, 9, 9), RGB(112, 0, 0)},
                      // The text of the current colour leaves the colour alone, bits beyond
                      // red, green and blue included; a text that differs is parsed anew.
                      ColorCase{"TheDefaultTextKeepsTheColour", "112 80 48", 0x02305070,
                                0x02305070},
                      ColorCase{"AnotherTextIsParsed", "112,80,48", 0x02305070, 0x00305070},
                      ColorCase{"NoKeyKeepsTheColour", nullptr, 0x02305070, 0x02305070}),
    [](const ::testing::TestParamInfo<ColorCase>& info) { return std::string(info.param.name); });

// One pair of functions serves the three kinds of value, chosen by the last argument. The reads
// are checked with and without a key, and the writes by fetching the raw text with KeyValue.
TEST_F(LookProfileTest, ReadsAndWritesIntegersAndStrings) {
    int number = 5;
    ASSERT_TRUE(ReadProfileValue(kLookSection, DialogColorSource + 2, &number, PROFILE_INTEGER));
    EXPECT_EQ(number, 5) << "the default when there is no key";
    ASSERT_TRUE(WriteProfileValue(kLookSection, DialogColorSource + 2, -3, PROFILE_INTEGER));
    EXPECT_EQ(KeyValue("DialogColorSource"), "-3");

    // The read is given no buffer length, so the array takes its size from LOOK_STRING_CHARS. Like
    // the number above, it holds the default on the way in.
    char text[LOOK_STRING_CHARS] = "kept";
    ASSERT_TRUE(ReadProfileValue(kLookSection, VisualColorText + 2, text, PROFILE_STRING));
    EXPECT_STREQ(text, "kept");
    PutKey("VisualColorText", "some text");
    ASSERT_TRUE(ReadProfileValue(kLookSection, VisualColorText + 2, text, PROFILE_STRING));
    EXPECT_STREQ(text, "some text");

    // The text is decimal, in the order red, green, blue, with single spaces between. That is the
    // form the reader compares with the current colour's text.
    ASSERT_TRUE(
        WriteProfileValue(kLookSection, DialogColorLower + 2, RGB(1, 20, 255), PROFILE_COLOR));
    EXPECT_EQ(KeyValue("DialogColorLower"), "1 20 255");
    // The value parameter is one integer type for numbers, colours and strings, so a string
    // travels as its pointer.
    ASSERT_TRUE(WriteProfileValue(kLookSection, VisualColorText + 2,
                                  reinterpret_cast<LONG_PTR>("written"), PROFILE_STRING));
    EXPECT_EQ(KeyValue("VisualColorText"), "written");
    // PROFILE_NOTHING counts as success but leaves no key behind; "<missing>" is the default
    // KeyValue returns for an absent key.
    EXPECT_TRUE(WriteProfileValue(kLookSection, DialogColorText + 2, 0, PROFILE_NOTHING));
    EXPECT_EQ(KeyValue("DialogColorText"), "<missing>");
}

TEST_F(LookProfileTest, AKeyWithoutANameInTheStringTableFails) {
    COLORREF color = 0;
    // The key's name is looked up by number, so without a name there is no key to read or write.
    // Both directions report failure, unlike a named key that is merely absent.
    EXPECT_FALSE(ReadProfileValue(kLookSection, 999, &color, PROFILE_COLOR));
    EXPECT_FALSE(WriteProfileValue(kLookSection, 999, 0, PROFILE_INTEGER));
}

TEST(FormatColor, WritesRedGreenBlue) {
    // The longest text, "255 255 255", takes 11 characters and the terminator, so 16 are enough.
    char text[16];
    FormatColor(RGB(0, 128, 255), text);
    EXPECT_STREQ(text, "0 128 255");
}

// ---------------------------------------------------------------------------
// DialogDrawNUI: whether dialogs are drawn in the look

struct DrawNUICase {
    // The key's text is paired with the drawing state expected on two displays, since the same
    // text can give different answers.
    const char* text;  // null: no key
    bool onColour, onMonochrome;
};

// Each text gets a freshly emptied section, and TearDown puts the real display query back after
// the monochrome round.
class DrawNUITest : public LookProfileTest, public ::testing::WithParamInterface<DrawNUICase> {};

TEST_P(DrawNUITest, DecidesTheDialogsLook) {
    const DrawNUICase& c = GetParam();
    if (c.text) PutKey("DialogDrawNUI", c.text);
    for (bool monochrome : {false, true}) {
        // This has to come before the settings are loaded: it swaps the query for the screen's
        // bits and runs InitDialogLook again. With false the real display is asked, so the
        // onColour column expects the tests to run on a colour screen.
        UseDisplay(monochrome);
        DialogSettings settings;
        ASSERT_TRUE(LoadLookSettings(LOOK_CLASS_DIALOG, &settings));
        DWORD values[6];
        ASSERT_TRUE(BuildClassValues(LOOK_CLASS_DIALOG, &settings, values));
        // The first class value holds the flags. The drawing flag in it is already the decision
        // for this display, not the number from the key.
        EXPECT_EQ((values[0] & DLG_CVF_DRAWNUI) != 0, monochrome ? c.onMonochrome : c.onColour)
            << (c.text ? c.text : "no key") << (monochrome ? " on monochrome" : " on colour");
    }
}

// No key behaves like "2", which draws on a colour display only. "1" draws on both, "0" on
// neither, and an unknown number such as 7 counts as off.
INSTANTIATE_TEST_SUITE_P(Values, DrawNUITest,
                         ::testing::Values(DrawNUICase{nullptr, true, false},
                                           DrawNUICase{"0", false, false},
                                           DrawNUICase{"1", true, true},
                                           DrawNUICase{"2", true, false},
                                           DrawNUICase{"7", false, false}));

// Only DialogDrawNUI is read: other keys do not reach the classes.
TEST_F(LookProfileTest, ColoursInTheProfileDoNotReachTheClasses) {
    // Both keys have valid names and colour texts, so the system colours expected below show that
    // the load passes them over, not that it failed to parse them.
    PutKey("DialogColorLower", "1 2 3");
    PutKey("TxtBtnColorFace", "1 2 3");
    DialogSettings dialog;
    TxtBtnSettings button;
    ASSERT_TRUE(LoadLookSettings(LOOK_CLASS_DIALOG, &dialog));
    ASSERT_TRUE(LoadLookSettings(LOOK_CLASS_TXTBTN, &button));
    EXPECT_EQ(dialog.Lower, GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(button.Face, GetSysColor(COLOR_BTNFACE));
    VisualSettings visual;
    // An index that belongs to no class makes the load fail.
    EXPECT_FALSE(LoadLookSettings(3, &visual));
}

// ---------------------------------------------------------------------------
// Checking settings records

union AnySettings {
    // The three records share one piece of storage, so that a single test body can load whichever
    // the case names. A case's change must touch the member that matches its classIndex.
    DialogSettings dialog;
    TxtBtnSettings txtBtn;
    VisualSettings visual;
};

struct RecordCase {
    const char* name;
    int classIndex;
    std::function<void(AnySettings&)> change;  // applied to the class's defaults
    // The verdict expected from BuildClassValues, where nonzero means that the record was
    // accepted.
    bool accepted;
};

class BuildClassValuesTest : public LookProfileTest,
                             public ::testing::WithParamInterface<RecordCase> {};

// A case starts from the class's defaults and changes as little as it needs. DialogDefaults shows
// that the untouched dialog record passes, so a refused dialog record is refused because of its
// change.
TEST_P(BuildClassValuesTest, ChecksTheRecord) {
    const RecordCase& c = GetParam();
    AnySettings s;
    ASSERT_TRUE(LoadLookSettings(c.classIndex, &s));
    c.change(s);
    DWORD values[6];
    EXPECT_EQ(BuildClassValues(c.classIndex, &s, values) != 0, c.accepted);
}

// The bitmap is made on the first call and the same handle is returned from then on. Tests rely on
// this when they store the handle and later compare against a new call. Its pixels are never set,
// since only the handle matters here.
HBITMAP SomeBitmap() {
    static HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, nullptr);
    return bitmap;
}

// The allowed colour sources differ by class. A dialog may use its own, the window's or the button
// colours but not its parent's; a button may use its parent's but not the window's; a frame may
// use its parent's. Source 4 is refused for all three. A bitmap flag is accepted only together
// with a handle.
INSTANTIATE_TEST_SUITE_P(
    Records, BuildClassValuesTest,
    ::testing::Values(
        RecordCase{"DialogDefaults", LOOK_CLASS_DIALOG, [](AnySettings&) {}, true},
        RecordCase{"DialogBitmapWithoutHandle", LOOK_CLASS_DIALOG,
                   [](AnySettings& s) { s.dialog.UpperIsBitmap = 1, s.dialog.Upper = 0; }, false},
        RecordCase{"DialogBitmap", LOOK_CLASS_DIALOG,
                   [](AnySettings& s) {
                       // Upper holds either a colour or a bitmap handle, and this flag says which.
                       // The handle therefore goes through LookValueOfHandle to fit the same
                       // field.
                       s.dialog.UpperIsBitmap = 1;
                       s.dialog.Upper = LookValueOfHandle(SomeBitmap());
                   },
                   true},
        RecordCase{"DialogFromItsParent", LOOK_CLASS_DIALOG,
                   [](AnySettings& s) { s.dialog.ColorSource = ColorSourceParent; }, false},
        RecordCase{"DialogOwnColours", LOOK_CLASS_DIALOG,
                   [](AnySettings& s) { s.dialog.ColorSource = ColorSourceOwn; }, true},
        RecordCase{"DialogWindowColours", LOOK_CLASS_DIALOG,
                   [](AnySettings& s) { s.dialog.ColorSource = ColorSourceWindow; }, true},
        RecordCase{"DialogSource4", LOOK_CLASS_DIALOG,
                   [](AnySettings& s) { s.dialog.ColorSource = 4; }, false},
        RecordCase{"DialogSource7", LOOK_CLASS_DIALOG,
                   [](AnySettings& s) { s.dialog.ColorSource = 7; }, false},
        RecordCase{"ButtonFaceBitmapWithoutHandle", LOOK_CLASS_TXTBTN,
                   [](AnySettings& s) { s.txtBtn.FaceIsBitmap = 1; }, false},
        RecordCase{"ButtonFaceBitmap", LOOK_CLASS_TXTBTN,
                   [](AnySettings& s) {
                       // Unlike the dialog, the button has a separate field for the handle, so its
                       // face colour stays in the record next to the bitmap.
                       s.txtBtn.FaceIsBitmap = 1;
                       s.txtBtn.FaceBitmap = SomeBitmap();
                   },
                   true},
        RecordCase{"ButtonWindowColours", LOOK_CLASS_TXTBTN,
                   [](AnySettings& s) { s.txtBtn.ColorSource = ColorSourceWindow; }, false},
        RecordCase{"ButtonFromItsParent", LOOK_CLASS_TXTBTN,
                   [](AnySettings& s) { s.txtBtn.ColorSource = ColorSourceParent; }, true},
        RecordCase{"ButtonSource4", LOOK_CLASS_TXTBTN,
                   [](AnySettings& s) { s.txtBtn.ColorSource = 4; }, false},
        RecordCase{"FrameFromItsParent", LOOK_CLASS_VISUAL,
                   [](AnySettings& s) { s.visual.ColorSource = ColorSourceParent; }, true},
        RecordCase{"FrameSource4", LOOK_CLASS_VISUAL,
                   [](AnySettings& s) { s.visual.ColorSource = 4; }, false}),
    [](const ::testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

// The colours within each record are all different, so two values that changed places would show
// up.
TEST_F(LookProfileTest, ClassValuesKeepEachClassesOrder) {
    TxtBtnSettings button = {RGB(1, 1, 1),
                             SomeBitmap(),
                             RGB(2, 2, 2),
                             RGB(3, 3, 3),
                             RGB(4, 4, 4),
                             1,
                             1,
                             ColorSourceParent,
                             1};
    DWORD values[6];
    ASSERT_TRUE(BuildClassValues(LOOK_CLASS_TXTBTN, &button, values));
    // Flags, face, then shadow before highlight.
    EXPECT_EQ(values[0], TXB_CVF_FACEBITMAP | TXB_CVF_EMPHASIZE | TXB_CVF_BITMAPSOURCE | 1u);
    // The record lists highlight before shadow and the class values list them the other way round.
    // RGB(3, 3, 3), the shadow, therefore comes third and RGB(2, 2, 2), the highlight, fourth. The
    // bitmap handle moves from second place to last.
    EXPECT_EQ(values[1], RGB(1, 1, 1));
    EXPECT_EQ(values[2], RGB(3, 3, 3));
    EXPECT_EQ(values[3], RGB(2, 2, 2));
    EXPECT_EQ(values[4], RGB(4, 4, 4));
    EXPECT_EQ(values[5], LookValueOfHandle(SomeBitmap()));

    // Drawing is off and the upper surface is a colour, so neither sets a flag and the first value
    // is the bare source number.
    DialogSettings dialog = {RGB(1, 1, 1), RGB(2, 2, 2),     RGB(3, 3, 3),
                             RGB(4, 4, 4), RGB(5, 5, 5),     0,
                             DrawNUIOff,   ColorSourceWindow};
    ASSERT_TRUE(BuildClassValues(LOOK_CLASS_DIALOG, &dialog, values));
    // Flags, lower, upper, then highlight before shadow.
    const DWORD dialogValues[] = {ColorSourceWindow, RGB(1, 1, 1), RGB(2, 2, 2),
                                  RGB(3, 3, 3),      RGB(4, 4, 4), RGB(5, 5, 5)};
    // All six places are compared because the array still held the button's values before this
    // call; one left over would make the comparison fail.
    EXPECT_TRUE(std::equal(dialogValues, dialogValues + 6, values));
}

// ---------------------------------------------------------------------------
// A registered class's settings by number

class ClassSettingsTest : public LookProfileTest {
protected:
    // The base class goes first, because registering reads the drawing switch from the profile and
    // a key left by an earlier run would change the starting values. TearDown of the base class
    // unregisters the classes again. A failed assertion here keeps the test body from running.
    void SetUp() override {
        LookProfileTest::SetUp();
        ASSERT_TRUE(RegisterLookClasses());
    }
    static DWORD Dialog(int number) { return GetLookSetting(LOOK_DIALOG_CLASS, number); }
    // The answer for a setting that has no value. It is 0xFFFFFFFF, which no RGB colour can equal,
    // since those end at 0x00FFFFFF.
    static constexpr DWORD kNone = static_cast<DWORD>(-1);
};

TEST_F(ClassSettingsTest, ClassesStartFromTheSystemButtonColours) {
    struct Expected {
        const char* className;
        int number;
        DWORD value;
    };
    // The system colours are asked for at run time, so the table holds whatever the desktop is set
    // to. A bitmap setting of 0 means that the surface is a plain colour.
    const Expected expected[] = {
        {LOOK_DIALOG_CLASS, DialogColorLower, GetSysColor(COLOR_BTNFACE)},
        {LOOK_DIALOG_CLASS, DialogColorUpper, GetSysColor(COLOR_BTNFACE)},
        {LOOK_DIALOG_CLASS, DialogBitmapUpper, 0},
        {LOOK_DIALOG_CLASS, DialogColorHighlight, GetSysColor(COLOR_BTNHIGHLIGHT)},
        {LOOK_DIALOG_CLASS, DialogColorShadow, GetSysColor(COLOR_BTNSHADOW)},
        {LOOK_DIALOG_CLASS, DialogColorText, GetSysColor(COLOR_BTNTEXT)},
        {LOOK_DIALOG_CLASS, DialogColorSource, ColorSourceButton},
        {LOOK_DIALOG_CLASS, DialogDrawNUI, 1},  // a colour display, no key
        {LOOK_TXTBTN_CLASS, TxtBtnColorFace, GetSysColor(COLOR_BTNFACE)},
        {LOOK_TXTBTN_CLASS, TxtBtnBitmapFace, 0},
        {LOOK_TXTBTN_CLASS, TxtBtnColorHighlight, GetSysColor(COLOR_BTNHIGHLIGHT)},
        {LOOK_TXTBTN_CLASS, TxtBtnColorShadow, GetSysColor(COLOR_BTNSHADOW)},
        {LOOK_TXTBTN_CLASS, TxtBtnColorText, GetSysColor(COLOR_BTNTEXT)},
        {LOOK_TXTBTN_CLASS, TxtBtnColorSource, ColorSourceButton},
        {LOOK_TXTBTN_CLASS, TxtBtnBitmapSource, 0},
        {LOOK_TXTBTN_CLASS, TxtBtnEmphasizeText, 1},
        {LOOK_VISUAL_CLASS, VisualColorHighlight, GetSysColor(COLOR_BTNHIGHLIGHT)},
        {LOOK_VISUAL_CLASS, VisualColorShadow, GetSysColor(COLOR_BTNSHADOW)},
        {LOOK_VISUAL_CLASS, VisualColorText, GetSysColor(COLOR_BTNTEXT)},
        {LOOK_VISUAL_CLASS, VisualColorSource, ColorSourceButton},
    };
    for (const Expected& e : expected)
        EXPECT_EQ(GetLookSetting(e.className, e.number), e.value) << "setting " << e.number;
}

// Two answers are kept apart: a group such as DialogColors is a valid number but reads as 0, while
// an unknown number or class reads as kNone. Changing or saving with an unknown number or class
// returns false.
TEST_F(ClassSettingsTest, GroupsAndBadNumbersHaveNoSingleValue) {
    EXPECT_EQ(Dialog(LookSettingCount), kNone);
    EXPECT_EQ(Dialog(-1), kNone);
    EXPECT_EQ(Dialog(DialogColors), 0u);
    EXPECT_EQ(GetLookSetting(LOOK_TXTBTN_CLASS, TxtBtnColors), 0u);
    EXPECT_EQ(GetLookSetting("NoSuchClass", DialogColorLower), kNone);
    EXPECT_FALSE(SetLookSetting("NoSuchClass", DialogColorLower, 0));
    EXPECT_FALSE(SaveLookSetting("NoSuchClass", DialogColorLower));
    EXPECT_FALSE(SetLookSetting(LOOK_DIALOG_CLASS, LookSettingCount, 0));
    EXPECT_FALSE(SaveLookSetting(LOOK_DIALOG_CLASS, LookSettingCount));
}

TEST_F(ClassSettingsTest, TheUpperSurfaceIsAColourOrABitmap) {
    // A bitmap setting of 0 is not a way back to a colour: the call is refused. The way back is to
    // set the upper colour, as further down.
    EXPECT_FALSE(SetLookSetting(LOOK_DIALOG_CLASS, DialogBitmapUpper, 0));
    EXPECT_EQ(Dialog(DialogColorUpper), GetSysColor(COLOR_BTNFACE)) << "unchanged";

    ASSERT_TRUE(
        SetLookSetting(LOOK_DIALOG_CLASS, DialogBitmapUpper, LookValueOfHandle(SomeBitmap())));
    // While a bitmap is in place the colour reads as kNone; while a colour is in place the bitmap
    // reads as 0.
    EXPECT_EQ(Dialog(DialogBitmapUpper), LookValueOfHandle(SomeBitmap()));
    EXPECT_EQ(Dialog(DialogColorUpper), kNone);
    // The colour group keeps the bitmap.
    LookColors colors = {RGB(1, 1, 1), RGB(2, 2, 2), RGB(3, 3, 3), RGB(4, 4, 4), RGB(5, 5, 5)};
    // A group is passed as a pointer in the integer argument. Its second colour, RGB(2, 2, 2), is
    // meant for the upper surface and is passed over here, because the surface is a bitmap.
    ASSERT_TRUE(
        SetLookSetting(LOOK_DIALOG_CLASS, DialogColors, reinterpret_cast<LONG_PTR>(&colors)));
    EXPECT_EQ(Dialog(DialogBitmapUpper), LookValueOfHandle(SomeBitmap()));
    EXPECT_EQ(Dialog(DialogColorLower), RGB(1, 1, 1));
    EXPECT_EQ(Dialog(DialogColorHighlight), RGB(3, 3, 3));
    EXPECT_EQ(Dialog(DialogColorShadow), RGB(4, 4, 4));
    EXPECT_EQ(Dialog(DialogColorText), RGB(5, 5, 5));

    // A colour replaces the bitmap; source and drawing flag stay.
    ASSERT_TRUE(SetLookSetting(LOOK_DIALOG_CLASS, DialogColorUpper, RGB(9, 8, 7)));
    EXPECT_EQ(Dialog(DialogColorUpper), RGB(9, 8, 7));
    EXPECT_EQ(Dialog(DialogBitmapUpper), 0u);
    EXPECT_EQ(Dialog(DialogColorSource), static_cast<DWORD>(ColorSourceButton));
    EXPECT_EQ(Dialog(DialogDrawNUI), 1u);
}

TEST_F(ClassSettingsTest, SourcesAndFlagsChangeAlone) {
    // A source number that is too large is refused outright, before the looser rule below applies.
    EXPECT_FALSE(SetLookSetting(LOOK_DIALOG_CLASS, DialogColorSource, 8));
    // Not checked against the class's allowed sources.
    ASSERT_TRUE(SetLookSetting(LOOK_DIALOG_CLASS, DialogColorSource, ColorSourceParent));
    // BuildClassValues refuses this same source for a dialog, so a single change can set what a
    // whole record cannot.
    EXPECT_EQ(Dialog(DialogColorSource), static_cast<DWORD>(ColorSourceParent));
    EXPECT_EQ(Dialog(DialogDrawNUI), 1u) << "the other flags stay";

    ASSERT_TRUE(SetLookSetting(LOOK_TXTBTN_CLASS, TxtBtnEmphasizeText, 0));
    // The setting is a yes or no, so any nonzero number turns it on: 5 goes in and 1 is read back.
    ASSERT_TRUE(SetLookSetting(LOOK_TXTBTN_CLASS, TxtBtnBitmapSource, 5));
    EXPECT_EQ(GetLookSetting(LOOK_TXTBTN_CLASS, TxtBtnEmphasizeText), 0u);
    EXPECT_EQ(GetLookSetting(LOOK_TXTBTN_CLASS, TxtBtnBitmapSource), 1u);
    EXPECT_EQ(GetLookSetting(LOOK_TXTBTN_CLASS, TxtBtnColorSource),
              static_cast<DWORD>(ColorSourceButton));

    // The same five colours serve the dialog and the button. The button takes its face from the
    // first, its highlight from the third and its shadow from the fourth.
    LookColors colors = {RGB(1, 1, 1), RGB(2, 2, 2), RGB(3, 3, 3), RGB(4, 4, 4), RGB(5, 5, 5)};
    ASSERT_TRUE(
        SetLookSetting(LOOK_TXTBTN_CLASS, TxtBtnColors, reinterpret_cast<LONG_PTR>(&colors)));
    EXPECT_EQ(GetLookSetting(LOOK_TXTBTN_CLASS, TxtBtnColorFace), RGB(1, 1, 1));
    EXPECT_EQ(GetLookSetting(LOOK_TXTBTN_CLASS, TxtBtnColorHighlight), RGB(3, 3, 3));
    EXPECT_EQ(GetLookSetting(LOOK_TXTBTN_CLASS, TxtBtnColorShadow), RGB(4, 4, 4));
}

// A mode goes in but only 0 or 1 comes back, because the mode is decided against the display when
// it is set. An unknown mode such as 7 is accepted and means off, where an unknown source is
// refused.
TEST_F(ClassSettingsTest, TheDrawingSwitchFollowsTheDisplay) {
    UseDisplay(true);
    ASSERT_TRUE(SetLookSetting(LOOK_DIALOG_CLASS, DialogDrawNUI, DrawNUIColorOnly));
    EXPECT_EQ(Dialog(DialogDrawNUI), 0u);
    ASSERT_TRUE(SetLookSetting(LOOK_DIALOG_CLASS, DialogDrawNUI, DrawNUIOn));
    EXPECT_EQ(Dialog(DialogDrawNUI), 1u);
    ASSERT_TRUE(SetLookSetting(LOOK_DIALOG_CLASS, DialogDrawNUI, 7));
    EXPECT_EQ(Dialog(DialogDrawNUI), 0u);
}

TEST_F(ClassSettingsTest, AWholeRecordIsCheckedFirst) {
    DialogSettings dialog;
    ASSERT_TRUE(LoadLookSettings(LOOK_CLASS_DIALOG, &dialog));
    // The new lower colour stays in the record through both refused calls, so a change made before
    // the check was finished would show in the lower colour read afterwards.
    dialog.Lower = RGB(7, 7, 7);
    dialog.ColorSource = ColorSourceParent;
    EXPECT_FALSE(SetLookSetting(LOOK_DIALOG_CLASS, DialogAll, reinterpret_cast<LONG_PTR>(&dialog)));
    dialog.ColorSource = ColorSourceButton;
    dialog.UpperIsBitmap = 1;
    dialog.Upper = 0;
    EXPECT_FALSE(SetLookSetting(LOOK_DIALOG_CLASS, DialogAll, reinterpret_cast<LONG_PTR>(&dialog)));
    EXPECT_EQ(Dialog(DialogColorLower), GetSysColor(COLOR_BTNFACE)) << "nothing changed";

    // Upper is still 0 from the refused attempt. Without the bitmap flag that is simply black, so
    // the record now passes.
    dialog.UpperIsBitmap = 0;
    dialog.DrawMode = DrawNUIOff;
    ASSERT_TRUE(SetLookSetting(LOOK_DIALOG_CLASS, DialogAll, reinterpret_cast<LONG_PTR>(&dialog)));
    EXPECT_EQ(Dialog(DialogColorLower), RGB(7, 7, 7));
    EXPECT_EQ(Dialog(DialogDrawNUI), 0u);
}

// Each window copies its class's values when it is made: a change of the
// class reaches the dialogs made after it, not those that exist.
TEST_F(ClassSettingsTest, AChangeReachesOnlyDialogsMadeAfterIt) {
    // Makes a dialog from template 3100 in the test program's own resources. The dialog procedure
    // answers FALSE to everything, which leaves the messages to the window's class, including the
    // LM_GETVALUE sent below.
    auto makeDialog = [] {
        return CreateDialogParamA(
            GetModuleHandleA(nullptr), MAKEINTRESOURCEA(3100), nullptr,
            [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    };
    HWND before = makeDialog();
    ASSERT_NE(before, nullptr);
    // The bitmap is set first so that the colour on the next line has something to replace; the
    // new dialog must show no trace of it.
    ASSERT_TRUE(
        SetLookSetting(LOOK_DIALOG_CLASS, DialogBitmapUpper, LookValueOfHandle(SomeBitmap())));
    ASSERT_TRUE(SetLookSetting(LOOK_DIALOG_CLASS, DialogColorUpper, RGB(9, 8, 7)));
    ASSERT_TRUE(SetLookSetting(LOOK_DIALOG_CLASS, DialogColorLower, RGB(1, 2, 3)));
    HWND after = makeDialog();
    ASSERT_NE(after, nullptr);
    // The message asks the window for its own copy, whereas GetLookSetting would answer for the
    // class.
    EXPECT_EQ(SendMessageA(before, LM_GETVALUE, DialogColorLower, 0),
              static_cast<LRESULT>(GetSysColor(COLOR_BTNFACE)));
    EXPECT_EQ(SendMessageA(after, LM_GETVALUE, DialogColorLower, 0), RGB(1, 2, 3));
    // The colour that replaced the bitmap is the new dialogs' upper surface.
    EXPECT_EQ(SendMessageA(after, LM_GETVALUE, DialogColorUpper, 0), RGB(9, 8, 7));
    EXPECT_EQ(SendMessageA(after, LM_GETVALUE, DialogBitmapUpper, 0), 0);
    // Windows refuses to unregister a class while windows of it exist, so both dialogs have to be
    // gone before TearDown.
    DestroyWindow(before);
    DestroyWindow(after);
}

// ---------------------------------------------------------------------------
// Saving to the profile

struct SaveCase {
    const char* name;
    const char* className;
    int number;
    // Runs in the test body, after SetUp has registered the classes, since it changes a registered
    // class. Null means no change.
    std::function<void()> before;   // changes made to the class first
    std::vector<std::string> keys;  // the keys written, in order
};

// Built on ClassSettingsTest so that each case saves from newly registered classes into an empty
// section.
class SaveTest : public ClassSettingsTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveTest, WritesTheKeysOfTheSetting) {
    const SaveCase& c = GetParam();
    // Calling an empty std::function throws, so cases without a change are skipped here.
    if (c.before) c.before();
    // Saving succeeds even when there is nothing to write, as with the upper colour while the
    // surface is a bitmap.
    ASSERT_TRUE(SaveLookSetting(c.className, c.number));
    // The section was empty before, so this list is everything the save wrote. A key too many or
    // in another order fails as surely as a missing one.
    EXPECT_EQ(KeyNames(), c.keys);
}

// The result is not checked here, but a failed change would show in the saved keys:
// DialogColorUpper would then be among them.
void UseUpperBitmap() {
    SetLookSetting(LOOK_DIALOG_CLASS, DialogBitmapUpper, LookValueOfHandle(SomeBitmap()));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SaveTest,
    ::testing::Values(
        SaveCase{
            "DialogAll",
            LOOK_DIALOG_CLASS,
            DialogAll,
            nullptr,
            {"DialogBitmapUpper", "DialogColorSource", "DialogDrawNUI", "DialogColorLower",
             "DialogColorUpper", "DialogColorHighlight", "DialogColorShadow", "DialogColorText"}},
        // The upper colour is not written while the surface is a bitmap.
        SaveCase{"DialogAllWithBitmap",
                 LOOK_DIALOG_CLASS,
                 DialogAll,
                 UseUpperBitmap,
                 {"DialogBitmapUpper", "DialogColorSource", "DialogDrawNUI", "DialogColorLower",
                  "DialogColorHighlight", "DialogColorShadow", "DialogColorText"}},
        SaveCase{
            "DialogColorUpperWithBitmap", LOOK_DIALOG_CLASS, DialogColorUpper, UseUpperBitmap, {}},
        SaveCase{"DialogColors",
                 LOOK_DIALOG_CLASS,
                 DialogColors,
                 nullptr,
                 {"DialogColorLower", "DialogColorUpper", "DialogColorHighlight",
                  "DialogColorShadow", "DialogColorText"}},
        SaveCase{
            "TxtBtnAll",
            LOOK_TXTBTN_CLASS,
            TxtBtnAll,
            nullptr,
            {"TxtBtnBitmapFace", "TxtBtnColorSource", "TxtBtnBitmapSource", "TxtBtnEmphasizeText",
             "TxtBtnColorFace", "TxtBtnColorHighlight", "TxtBtnColorShadow", "TxtBtnColorText"}},
        // The face bitmap's key is not written while the face is a bitmap.
        SaveCase{
            "TxtBtnAllWithFaceBitmap",
            LOOK_TXTBTN_CLASS,
            TxtBtnAll,
            [] {
                // Starts from the defaults and sets flag and handle in one record, because a flag
                // without a handle would be refused.
                TxtBtnSettings s;
                LoadLookSettings(LOOK_CLASS_TXTBTN, &s);
                s.FaceIsBitmap = 1;
                s.FaceBitmap = SomeBitmap();
                SetLookSetting(LOOK_TXTBTN_CLASS, TxtBtnAll, reinterpret_cast<LONG_PTR>(&s));
            },
            {"TxtBtnColorSource", "TxtBtnBitmapSource", "TxtBtnEmphasizeText", "TxtBtnColorFace",
             "TxtBtnColorHighlight", "TxtBtnColorShadow", "TxtBtnColorText"}},
        SaveCase{
            "VisualAll",
            LOOK_VISUAL_CLASS,
            VisualAll,
            nullptr,
            {"VisualColorSource", "VisualColorHighlight", "VisualColorShadow", "VisualColorText"}}),
    [](const ::testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

// Gives a colour in the form the profile stores, for expected values that depend on the desktop's
// system colours.
std::string ColorText(COLORREF c) {
    char text[16];
    FormatColor(c, text);
    return text;
}

TEST_F(ClassSettingsTest, SavesIntoControlIniOfTheWindowsDirectory) {
    ASSERT_TRUE(SetLookSetting(LOOK_DIALOG_CLASS, DialogColorShadow, RGB(10, 20, 30)));
    ASSERT_TRUE(SaveLookSetting(LOOK_DIALOG_CLASS, DialogAll));
    EXPECT_EQ(KeyValue("DialogBitmapUpper"), "0");
    // The number of ColorSourceButton, the source a class starts with.
    EXPECT_EQ(KeyValue("DialogColorSource"), "3");
    // With no key the switch behaves as "2", yet "1" is saved: the class holds the decision made
    // for this display, not the mode it came from.
    EXPECT_EQ(KeyValue("DialogDrawNUI"), "1");
    EXPECT_EQ(KeyValue("DialogColorLower"), ColorText(GetSysColor(COLOR_BTNFACE)));
    EXPECT_EQ(KeyValue("DialogColorShadow"), "10 20 30");

    // The file is opened directly, because KeyValue goes through the same profile functions and
    // would not show where the text ended up. GetWindowsDirectoryA gives the path without a
    // closing backslash, hence the one added below.
    char directory[MAX_PATH];
    GetWindowsDirectoryA(directory, MAX_PATH);
    std::ifstream file(std::string(directory) + "\\control.ini");
    ASSERT_TRUE(file) << directory;
    std::stringstream content;
    content << file.rdbuf();
    EXPECT_NE(content.str().find("[Veltharon NUI Dialog Look]"), std::string::npos);
    EXPECT_NE(content.str().find("DialogColorShadow=10 20 30"), std::string::npos);
}

// What is saved is what the next start reads: the drawing switch.
TEST_F(ClassSettingsTest, ASavedSwitchTurnsTheLookOffForTheNextRegistration) {
    ASSERT_TRUE(SetLookSetting(LOOK_DIALOG_CLASS, DialogDrawNUI, DrawNUIOff));
    ASSERT_TRUE(SaveLookSetting(LOOK_DIALOG_CLASS, DialogDrawNUI));
    EXPECT_EQ(KeyValue("DialogDrawNUI"), "0");
    // The switch is read while registering, so the classes have to go and be registered again, as
    // at a new start of the program. The section is not cleared in between, which leaves the saved
    // key to be found.
    UnregisterLookClasses();
    ASSERT_TRUE(RegisterLookClasses());
    EXPECT_EQ(Dialog(DialogDrawNUI), 0u);
}

}  // namespace
