// The progress meter's pixels, read back from a real meter on the Wine
// desktop: the bar's split column, the percentage it shows and its colours.
#include <gtest/gtest.h>

#include "tests/look/test_dialog_support.h"
#include "tests/look/test_drawing_canvas.h"
#include "unpack/unpack.h"

using namespace looktest;

namespace {

constexpr COLORREF kBlue = RGB(0, 0, 255), kWhite = RGB(255, 255, 255);
constexpr int kWidth = 200, kHeight = 24;

class MeterTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(UseLook(true));
        InitUnpackWindows(GetModuleHandleA(nullptr), FALSE);
    }
    void SetUp() override {
        DialogTemplate tpl(WS_POPUP | WS_VISIBLE, 0, 160, 40, L"Meter");
        tpl.Control(L"TavUnpkg.PkgMeter", L"", 1051, WS_VISIBLE, 4, 4, 120, 12);
        dialog_ = std::make_unique<TestDialog>(tpl);
        ASSERT_NE(dialog_->hwnd(), nullptr);
        meter_ = dialog_->Item(1051);
        ASSERT_NE(meter_, nullptr);
        Place(meter_, 10, 10, kWidth, kHeight);
    }
    std::unique_ptr<TestDialog> dialog_;
    HWND meter_ = nullptr;
};

// The meter as it should look: the text drawn centred in the system font,
// white on blue left of the split and blue on white from it on. Each side is
// drawn whole on a canvas of its own, so that the text's edges come out as
// the meter's would.
std::vector<std::string> Differing(const Pixels& shot, const char* text, int split) {
    Canvas bar(kWidth, kHeight, kBlue), ground(kWidth, kHeight, kWhite);
    for (Canvas* side : {&bar, &ground}) {
        HGDIOBJ old = SelectObject(side->dc(), GetStockObject(SYSTEM_FONT));
        SIZE x;
        GetTextExtentPoint32A(side->dc(), "X", 1, &x);
        SetTextAlign(side->dc(), TA_CENTER | TA_TOP);
        SetBkMode(side->dc(), TRANSPARENT);
        SetTextColor(side->dc(), side == &bar ? kWhite : kBlue);
        TextOutA(side->dc(), kWidth / 2, (kHeight - x.cy) / 2, text, lstrlenA(text));
        SelectObject(side->dc(), old);
    }
    std::vector<std::string> rows;
    for (int y = 0; y < kHeight; ++y) {
        std::string row;
        for (int x = 0; x < kWidth; ++x)
            row += shot.At(x, y) == (x < split ? bar : ground).At(x, y) ? '.' : 'X';
        rows.push_back(row);
    }
    return rows;
}

const std::vector<std::string> kSame(kHeight, std::string(kWidth, '.'));

struct MeterCase {
    const char* name;
    LONG range, position;
    const char* text;
    int split;  // the first column that is not bar
};

class MeterPaintTest : public MeterTest, public testing::WithParamInterface<MeterCase> {};

TEST_P(MeterPaintTest, ShowsTheBarAndThePercentage) {
    const MeterCase& c = GetParam();
    SendMessageA(meter_, PMM_SETRANGE, 0, c.range);
    SendMessageA(meter_, PMM_SETPOS, 0, c.position);
    EXPECT_EQ(SendMessageA(meter_, PMM_GETRANGE, 0, 0), c.range);
    EXPECT_EQ(SendMessageA(meter_, PMM_GETPOS, 0, 0), c.position);
    const Pixels shot(meter_);
    ASSERT_EQ(shot.Width(), kWidth);
    ASSERT_EQ(shot.Height(), kHeight);
    // The top row holds no text: bar up to the split, white ground after it.
    for (int x = 0; x < kWidth; ++x)
        ASSERT_EQ(shot.At(x, 0), x < c.split ? kBlue : kWhite) << "column " << x;
    // The text is exactly the percentage, in the colours of its side.
    EXPECT_EQ(Differing(shot, c.text, c.split), kSame);
}

const MeterCase kMeterCases[] = {
    {"EmptyRangeShowsZeroAndNoBar", 0, 7, "0%", 0},
    {"Nothing", 100, 0, "0%", 0},
    {"FortyTwoSplitsAtItsColumn", 100, 42, "42%", kWidth * 42 / 100},
    {"HalfSplitsTheText", 4, 2, "50%", kWidth / 2},
    {"PositionAtTheRangeFillsIt", 1234, 1234, "100%", kWidth},
    {"BeyondTheRangeFillsItAndShowsMore", 100, 250, "250%", kWidth},
    // 32 bits would wrap in position x 100 and in width x position.
    {"LargePositionsDoNotWrap", 2100000000, 2000000000, "95%", 200 * 2000000000LL / 2100000000},
};

INSTANTIATE_TEST_SUITE_P(Cases, MeterPaintTest, testing::ValuesIn(kMeterCases),
                         [](const testing::TestParamInfo<MeterCase>& info) {
                             return info.param.name;
                         });

TEST_F(MeterTest, ANewMeterShowsFiftyPercent) {
    EXPECT_EQ(SendMessageA(meter_, PMM_GETRANGE, 0, 0), 100);
    EXPECT_EQ(SendMessageA(meter_, PMM_GETPOS, 0, 0), 50);
    const Pixels shot(meter_);
    EXPECT_EQ(Differing(shot, "50%", kWidth / 2), kSame);
}

TEST_F(MeterTest, NeverTakesTheFocus) {
    EXPECT_EQ(SendMessageA(meter_, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
}

}  // namespace
