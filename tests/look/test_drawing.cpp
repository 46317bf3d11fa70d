// The drawing primitives, pixel by pixel on memory device contexts, and the
// placing of windows by CenterWindow.
#include <gtest/gtest.h>

#include <functional>

#include "look/look.h"
#include "tests/look/test_drawing_canvas.h"

namespace {

const COLORREF kLight = RGB(255, 255, 255);
const COLORREF kDark = RGB(64, 64, 64);
const COLORREF kGround = RGB(0, 128, 0);

std::vector<std::pair<char, COLORREF>> BevelLegend() {
    return {{'L', kLight}, {'D', kDark}, {'.', kGround}};
}

struct BevelCase {
    const char* name;
    UINT flags;
    RECT rect;
    // The whole canvas after drawing: L light, D dark, . untouched.
    std::vector<std::string> expected;
};

class DrawBevelTest : public ::testing::TestWithParam<BevelCase> {};

TEST_P(DrawBevelTest, PaintsExactlyTheEdge) {
    const BevelCase& c = GetParam();
    const int width = static_cast<int>(c.expected[0].size());
    const int height = static_cast<int>(c.expected.size());
    Canvas canvas(width, height, kGround);
    HGDIOBJ brush = GetCurrentObject(canvas.dc(), OBJ_BRUSH);
    HGDIOBJ pen = GetCurrentObject(canvas.dc(), OBJ_PEN);

    DrawBevel(canvas.dc(), c.flags, &c.rect, kLight, kDark);

    EXPECT_EQ(canvas.Map(BevelLegend()), c.expected);
    // The device context is left as it was found.
    EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_BRUSH), brush);
    EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_PEN), pen);
}

INSTANTIATE_TEST_SUITE_P(
    Styles, DrawBevelTest,
    ::testing::Values(
        // Light column 0 and row 0; dark from one pixel in; the top-right and
        // bottom-left pixels keep the light colour.
        BevelCase{"RaisedThinAll",
                  BEVEL_ALL | BEVEL_RAISED_THIN,
                  {0, 0, 10, 5},
                  {"LLLLLLLLLL.", "L........D.", "L........D.", "L........D.", "LDDDDDDDDD.",
                   "..........."}},
        // The right side alone: the two rightmost columns, full height.
        BevelCase{"RaisedThickRightOnly",
                  BEVEL_RIGHT | BEVEL_RAISED_THICK,
                  {1, 1, 7, 5},
                  {"........", ".....DD.", ".....DD.", ".....DD.", ".....DD.", "........"}},
        // With the top, the right side is mitred: a staircase.
        BevelCase{"RaisedThickRightAndTop",
                  BEVEL_RIGHT | BEVEL_TOP | BEVEL_RAISED_THICK,
                  {0, 0, 6, 5},
                  {"LLLLLL.", "LLLLLD.", "....DD.", "....DD.", "....DD.", "......."}},
        // The outer dark line runs along the whole right column and bottom row.
        BevelCase{"RaisedAll",
                  BEVEL_ALL | BEVEL_RAISED,
                  {0, 0, 6, 5},
                  {"LLLLLD", "L...DD", "L...DD", "LDDDDD", "DDDDDD"}},
        BevelCase{"SunkenThinAll",
                  BEVEL_ALL | BEVEL_SUNKEN_THIN,
                  {0, 0, 4, 4},
                  {"DDDD", "D..L", "D..L", "DLLL"}},
        // Two dark lines at top and left, one light at right and bottom,
        // starting one pixel in from the corner.
        BevelCase{"SunkenAll",
                  BEVEL_ALL | BEVEL_SUNKEN,
                  {0, 0, 6, 5},
                  {"DDDDDD", "DDDDDL", "DD...L", "DD...L", "DLLLLL"}},
        BevelCase{"SunkenLeftAndTop",
                  BEVEL_LEFT | BEVEL_TOP | BEVEL_SUNKEN,
                  {0, 0, 5, 4},
                  {"DDDDD", "DDDDD", "DD...", "DD..."}},
        BevelCase{"EtchedAll",
                  BEVEL_ALL | BEVEL_ETCHED,
                  {0, 0, 10, 10},
                  {"DDDDDDDDD.", "DLLLLLLLDL", "DL......DL", "DL......DL", "DL......DL",
                   "DL......DL", "DL......DL", "DL......DL", "DDDDDDDDDL", ".LLLLLLLLL"}},
        BevelCase{"EtchedTopOnly",
                  BEVEL_TOP | BEVEL_ETCHED,
                  {0, 0, 6, 3},
                  {"DDDDD.", ".LLL..", "......"}},
        // Round with a style that has no pen widths draws nothing.
        BevelCase{"RoundUndefinedStyle",
                  BEVEL_ROUND | 7,
                  {0, 0, 6, 6},
                  {"......", "......", "......", "......", "......", "......"}}),
    [](const ::testing::TestParamInfo<BevelCase>& info) { return std::string(info.param.name); });

// The upper-left half of the ellipse takes the top-and-left colour, the
// lower-right half the other, inside the rectangle.
TEST(DrawBevelRound, SplitsTheEllipseOnTheRisingDiagonal) {
    struct Sample {
        int x, y;
        COLORREF raised, sunken;
    };
    const Sample samples[] = {
        {0, 10, kLight, kDark},   // leftmost
        {10, 0, kLight, kDark},   // topmost
        {20, 10, kDark, kLight},  // rightmost
        {10, 20, kDark, kLight},  // bottommost
        {10, 10, kGround, kGround},
    };
    for (UINT style : {BEVEL_RAISED_THIN, BEVEL_SUNKEN_THIN}) {
        Canvas canvas(22, 22, kGround);
        const RECT r = {0, 0, 21, 21};
        DrawBevel(canvas.dc(), BEVEL_ROUND | style, &r, kLight, kDark);
        for (const Sample& s : samples)
            EXPECT_EQ(canvas.At(s.x, s.y), style == BEVEL_RAISED_THIN ? s.raised : s.sunken)
                << "style " << style << " at " << s.x << "," << s.y;
        EXPECT_EQ(canvas.At(21, 10), kGround) << "nothing outside the rectangle";
    }
}

// A 16 by 16 bitmap whose every pixel tells its own coordinates.
COLORREF TileColor(int x, int y) { return RGB(x * 16, y * 16, 77); }

class TileBitmapTest : public ::testing::Test {
protected:
    TileBitmapTest() : tile_(16, 16, 0), canvas_(48, 40, kGround) {
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) tile_.Set(x, y, TileColor(x, y));
        // A bitmap is selected into one device context at a time: TileBitmap
        // selects it into one of its own.
        tile_.Deselect();
    }
    void Tile(const RECT& r) { EXPECT_TRUE(TileBitmap(canvas_.dc(), &r, tile_.bitmap(), 16, 16)); }
    void ExpectTiledOver(const RECT& r) {
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 48; ++x) {
                const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                ASSERT_EQ(canvas_.At(x, y), inside ? TileColor(x % 16, y % 16) : kGround)
                    << "pixel " << x << "," << y;
            }
    }
    Canvas tile_;
    Canvas canvas_;
};

// The pixel at (x, y) shows the bitmap's pixel (x mod 16, y mod 16): the
// first block is 6 by 10 from (10, 4), then blocks 16 and 8 wide.
TEST_F(TileBitmapTest, AnchorsTheTilesAtTheDeviceOrigin) {
    const RECT r = {10, 20, 40, 30};
    Tile(r);
    ExpectTiledOver(r);
}

TEST_F(TileBitmapTest, NeighbouringCallsJoinWithoutSeams) {
    Tile({10, 20, 23, 30});
    Tile({23, 20, 40, 30});
    Tile({10, 30, 40, 37});
    ExpectTiledOver({10, 20, 40, 37});
}

TEST_F(TileBitmapTest, ABitmapWithoutSizeDrawsNothing) {
    const RECT r = {10, 20, 40, 30};
    EXPECT_FALSE(TileBitmap(canvas_.dc(), &r, tile_.bitmap(), 0, 16));
    ExpectTiledOver({0, 0, 0, 0});
}

// ---------------------------------------------------------------------------
// CenterWindow

HWND MakeWindow(DWORD style, const RECT& r, HWND parentOrOwner) {
    return CreateWindowExA(0, "static", "", style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, parentOrOwner, nullptr, GetModuleHandleA(nullptr),
                           nullptr);
}

struct CenterCase {
    const char* name;
    bool hasOwner;
    std::function<RECT(int cx, int cy)> owner;  // screen rectangle of the owner
    bool child;                                 // a child of it rather than a pop-up
    SIZE size;
    BOOL keepOnScreen;
    std::function<POINT(int cx, int cy)> expected;  // screen, or parent-relative for a child
};

class CenterWindowTest : public ::testing::TestWithParam<CenterCase> {
protected:
    void SetUp() override { InitDialogLook(GetModuleHandleA(nullptr), FALSE); }
};

TEST_P(CenterWindowTest, PlacesTheWindow) {
    const CenterCase& c = GetParam();
    const int cx = lookGlobals.cxScreen, cy = lookGlobals.cyScreen;
    HWND owner = c.hasOwner ? MakeWindow(WS_POPUP, c.owner(cx, cy), nullptr) : nullptr;
    HWND hwnd =
        MakeWindow(c.child ? WS_CHILD : WS_POPUP, {3, 4, 3 + c.size.cx, 4 + c.size.cy}, owner);
    ASSERT_NE(hwnd, nullptr);

    CenterWindow(hwnd, c.keepOnScreen);

    RECT r;
    GetWindowRect(hwnd, &r);
    if (c.child) MapWindowPoints(HWND_DESKTOP, owner, reinterpret_cast<POINT*>(&r), 2);
    const POINT want = c.expected(cx, cy);
    EXPECT_EQ(r.left, want.x);
    EXPECT_EQ(r.top, want.y);
    EXPECT_EQ(r.right - r.left, c.size.cx) << "size kept";
    EXPECT_EQ(r.bottom - r.top, c.size.cy) << "size kept";
    DestroyWindow(hwnd);
    if (owner) DestroyWindow(owner);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CenterWindowTest,
    ::testing::Values(CenterCase{"OverItsOwner",
                                 true,
                                 [](int, int) {
                                     return RECT{100, 100, 500, 400};
                                 },
                                 false,
                                 {200, 100},
                                 FALSE,
                                 [](int, int) {
                                     return POINT{200, 200};
                                 }},
                      CenterCase{"OnTheScreen",
                                 false,
                                 nullptr,
                                 false,
                                 {200, 100},
                                 FALSE,
                                 [](int cx, int cy) {
                                     return POINT{(cx - 200) / 2, (cy - 100) / 2};
                                 }},
                      // Halvings truncate.
                      CenterCase{"OddSizes",
                                 true,
                                 [](int, int) {
                                     return RECT{0, 0, 101, 51};
                                 },
                                 false,
                                 {20, 10},
                                 FALSE,
                                 [](int, int) {
                                     return POINT{40, 20};
                                 }},
                      // An owner near the screen's corner pushes the window partly off it...
                      CenterCase{"OffTheScreenEdge",
                                 true,
                                 [](int cx, int cy) {
                                     return RECT{cx - 150, cy - 100, cx + 250, cy + 200};
                                 },
                                 false,
                                 {200, 100},
                                 FALSE,
                                 [](int cx, int cy) {
                                     return POINT{cx - 50, cy};
                                 }},
                      // ...unless it is kept on the screen.
                      CenterCase{"KeptOnTheScreen",
                                 true,
                                 [](int cx, int cy) {
                                     return RECT{cx - 150, cy - 100, cx + 250, cy + 200};
                                 },
                                 false,
                                 {200, 100},
                                 TRUE,
                                 [](int cx, int cy) {
                                     return POINT{cx - 200, cy - 100};
                                 }},
                      // Never left of or above the screen's origin.
                      CenterCase{"NeverBeforeTheOrigin",
                                 true,
                                 [](int, int) {
                                     return RECT{-300, 10, 100, 210};
                                 },
                                 false,
                                 {200, 100},
                                 FALSE,
                                 [](int, int) {
                                     return POINT{0, 60};
                                 }},
                      CenterCase{"LargerThanTheScreen",
                                 false,
                                 nullptr,
                                 false,
                                 {2000, 1500},
                                 TRUE,
                                 [](int, int) {
                                     return POINT{0, 0};
                                 }},
                      // A child is placed relative to its parent.
                      CenterCase{"ChildInItsParent",
                                 true,
                                 [](int, int) {
                                     return RECT{100, 100, 500, 400};
                                 },
                                 true,
                                 {200, 100},
                                 FALSE,
                                 [](int, int) {
                                     return POINT{100, 100};
                                 }}),
    [](const ::testing::TestParamInfo<CenterCase>& info) { return std::string(info.param.name); });

}  // namespace
