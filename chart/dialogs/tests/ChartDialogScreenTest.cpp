// The screen the module's dialogs appear on: chosen from what set off the
// work (a key or a language command, a click in the frame, a click on an
// object) by the largest overlap with the area, the mouse or the selected
// objects, the main screen when nothing overlaps, none for other sources
// and for a frame click in an area's own window; and a dialog's standard
// place on a screen (centred across, a third of the free height down, one
// pixel below the menu bar when taller than that height).
#include "chart/dialogs/ChartDialogScreen.h"

#include "chart/module/ChartArea.h"
#include "chart/module/ChartGlobals.h"

#include "platform/toolbox/TbWindows.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace plotwell;

namespace {

bool Same(const Rect& a, const Rect& b)
{
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

// The main screen, and a second one to its right, taller and lower.
const ChartScreen kMain{ Rect{ 0, 0, 1080, 1920 }, true };
const ChartScreen kSecond{ Rect{ 100, 1920, 1300, 3520 }, false };

struct ScreenCase {
    const char* what;
    int16_t source;
    uint8_t kind;
    std::optional<Rect> reference;
    std::optional<ChartScreen> expected;
};

TEST(ChartDialogScreenTest, TheScreenWithTheLargestOverlapTakesTheDialogs)
{
    const std::vector<ChartScreen> screens = { kMain, kSecond };
    const std::vector<ScreenCase> cases = {
        { "nothing set the work off", kChartActionNone, kAreaEditable, Rect{ 10, 10, 50, 50 }, std::nullopt },
        { "an unknown source", 5, kAreaEditable, Rect{ 10, 10, 50, 50 }, std::nullopt },
        { "a key in an area on the second screen", kChartActionKey, kAreaEditable, Rect{ 200, 2000, 400, 2400 },
            kSecond },
        { "a command, the area mostly on the main screen", kChartActionCommand, kAreaOffscreen,
            Rect{ 200, 1700, 400, 2000 }, kMain },
        { "a command, the area mostly on the second screen", kChartActionCommand, kAreaEditable,
            Rect{ 200, 1880, 400, 2200 }, kSecond },
        { "an area off every screen", kChartActionCommand, kAreaEditable, Rect{ 2000, 5000, 2100, 5100 }, kMain },
        { "a frame click: the mouse on the second screen", kChartActionFrameClick, kAreaEditable,
            Rect{ 500, 3000, 501, 3001 }, kSecond },
        { "a frame click in an area's own window", kChartActionFrameClick, kAreaOwnWindow,
            Rect{ 500, 3000, 501, 3001 }, std::nullopt },
        { "an object click: the selection on the second screen", kChartActionObjectClick, kAreaEditable,
            Rect{ 300, 1900, 360, 2100 }, kSecond },
        { "an object click without a selection", kChartActionObjectClick, kAreaEditable, std::nullopt, kMain },
    };
    for (const ScreenCase& c : cases) {
        const std::optional<ChartScreen> got = DialogScreenOf(screens, c.source, c.kind, c.reference);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.what;
        if (got)
            EXPECT_TRUE(Same(got->bounds, c.expected->bounds)) << c.what;
    }
    // The main screen is found wherever it stands in the list.
    const std::optional<ChartScreen> main = LargestScreenOver({ kSecond, kMain }, Rect{ -50, -50, -10, -10 });
    ASSERT_TRUE(main.has_value());
    EXPECT_TRUE(main->main);
    EXPECT_FALSE(LargestScreenOver({}, Rect{ 0, 0, 10, 10 }).has_value());
}

TEST(ChartDialogScreenTest, ADialogStandsCentredAThirdOfTheFreeHeightDown)
{
    struct PlaceCase {
        const char* what;
        Rect rect;
        Rect screen;
        int16_t menuBar;
        Rect expected;
    };
    const std::vector<PlaceCase> cases = {
        // Free height 1060: (1060 - 100) / 3 = 320 below the bar.
        { "the main screen", Rect{ 500, 500, 600, 700 }, kMain.bounds, 20, Rect{ 340, 860, 440, 1060 } },
        // (1200 - 301) / 3 = 299 (toward zero); (1600 - 201) / 2 = 699.
        { "a second screen without a bar", Rect{ 0, 0, 301, 201 }, kSecond.bounds, 0,
            Rect{ 399, 2619, 700, 2820 } },
        { "taller than the free height", Rect{ 0, 0, 1070, 400 }, kMain.bounds, 20, Rect{ 21, 760, 1091, 1160 } },
        { "wider than the screen", Rect{ 0, 0, 100, 2000 }, kMain.bounds, 20, Rect{ 340, -40, 440, 1960 } },
    };
    for (const PlaceCase& c : cases) {
        const Rect placed = PlaceDialogRectOn(c.rect, c.screen, c.menuBar);
        EXPECT_TRUE(Same(placed, c.expected))
            << c.what << ": " << placed.top << " " << placed.left << " " << placed.bottom << " " << placed.right;
    }
}

class ChartAreaDialogScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gChart = &fGlobals;
        fGlobals.hasColorQuickDraw = 1;
        int16_t width = 0;
        int16_t height = 0;
        TbGetScreenSize(&width, &height);
        fScreen = Rect{ 0, 0, height, width };
        fGlobals.screenBounds = fScreen;
        fArea.kind = kAreaEditable;
        fArea.frameRect = Rect{ 100, 100, 300, 400 };
    }
    void TearDown() override { gChart = nullptr; }

    ChartGlobals fGlobals{};
    ChartArea fArea{};
    Rect fScreen{};
};

// The desktop's one screen takes the dialogs of an area in use; the
// module's setting off, or work of no area's, puts them nowhere in
// particular.
TEST_F(ChartAreaDialogScreenTest, AnAreasDialogsStandOnTheDesktopsScreen)
{
    const std::vector<ChartScreen> screens = ActiveScreens();
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_TRUE(screens[0].main);
    EXPECT_TRUE(Same(screens[0].bounds, fScreen));
    for (const int16_t source : { kChartActionKey, kChartActionCommand, kChartActionFrameClick,
             kChartActionObjectClick }) {
        fGlobals.actionSource = source;
        const std::optional<ChartScreen> got = DialogScreen(fArea);
        ASSERT_TRUE(got.has_value()) << source;
        EXPECT_TRUE(Same(got->bounds, fScreen)) << source;
    }
    fGlobals.actionSource = kChartActionNone;
    EXPECT_FALSE(DialogScreen(fArea).has_value());
    fGlobals.actionSource = kChartActionFrameClick;
    fArea.kind = kAreaOwnWindow;
    EXPECT_FALSE(DialogScreen(fArea).has_value());
    fArea.kind = kAreaEditable;
    fGlobals.actionSource = kChartActionCommand;
    fGlobals.hasColorQuickDraw = 0;
    EXPECT_FALSE(DialogScreen(fArea).has_value());
    // Without screens to ask for, the place is on the screen kept at
    // start-up.
    fGlobals.screenBounds = Rect{ 0, 0, 600, 800 };
    const Rect placed = PlaceDialogRect(Rect{ 0, 0, 60, 200 }, std::nullopt);
    const int16_t bar = std::max<int16_t>(12, TbGetMenuBarHeight());
    EXPECT_EQ(placed.left, 300);
    EXPECT_EQ(placed.top, bar + (600 - bar - 60) / 3);
}

} // namespace
