// A chart area's menu commands through kqclient against the built kqserver
// serving the sample: the sample's "Chart menus" method runs the View, Fill,
// Pen, Fill colour, Edit, Arrange and first menus' commands on an area by their command
// codes and reads back the commands' check marks, enabling and texts, the
// parts shown and the attributes they set; the alert shows each answer.
// A user then opens the sample's chart form (Order book > Chart of orders),
// clicks in its chart area and presses the area's menu key Ctrl+R, which
// shows the rulers (View > Rulers), which take the left and the top of the
// area beside the page: the frame matches
// tests/data/kqclient-chart-rulers.png, and the horizontal ruler's
// labelled lines stand an inch (72 pixels at 100 %) apart. A drag of the
// chart then marks the mouse's place on both rulers, dotted, while the
// chart's outline follows the mouse (tests/data/kqclient-chart-ruler-marks.png);
// at the drop the chart moves and the marks go. The Fill menu's first item
// by its key (Ctrl+N) then takes the fill of the pressed bar's series away
// (tests/data/kqclient-chart-unfilled-series.png) and Ctrl+Z gives the
// frame back pixel for pixel. Goldens allow a channel to move by 48 and
// 1 % of the pixels to differ. With Ctrl held, the mouse resting over the
// tallest bar shows its tip (the customer, " / ", the series, " : ", the total in the tip's money format):
// tests/data/kqclient-chart-bar-tip.png. A drag from the corner where the
// rulers meet marks the mouse on both rulers
// (kqclient-chart-ruler-corner-drag.png) and puts the rulers' zero where
// it ends (kqclient-chart-ruler-origin.png); a click in the corner puts it
// back on the page's corner, the frame as it was.
#include "app/kqclient/tests/ChartSaveQuestion.h"
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace chart_menus_sample_test {

// A dark pixel (the rulers' lines are black, their paper white).
bool Dark(const PngImage& image, int32_t x, int32_t y)
{
    const uint32_t p = image.pixels[size_t(y) * size_t(image.width) + size_t(x)];
    return ((p >> 16) & 0xFF) < 96 && ((p >> 8) & 0xFF) < 96 && (p & 0xFF) < 96;
}

// Below the area's menu bar (the frame around the focused area and the
// form's title lie above it).
constexpr int32_t kBelowMenuBarV = 120;

// The labelled lines of the horizontal ruler (its left edge first): the
// first row below the area's menu bar with a dark run of at least 400
// pixels from which two lines reach up through the ruler's height is the
// ruler's bottom edge.
std::vector<int32_t> RulerLines(const PngImage& image, int32_t rulerHeight, int32_t* edge = nullptr)
{
    for (int32_t y = kBelowMenuBarV + rulerHeight; y < image.height; ++y) {
        int32_t run = 0;
        int32_t start = 0;
        for (int32_t x = 0; x < image.width && run < 400; ++x) {
            run = Dark(image, x, y) ? run + 1 : 0;
            if (run == 1)
                start = x;
        }
        if (run < 400)
            continue;
        std::vector<int32_t> lines;
        // The run's last pixel is the area's right edge.
        for (int32_t x = start + 1; x + 1 < image.width && Dark(image, x + 1, y); ++x) {
            bool whole = true;
            for (int32_t dy = 1; dy < rulerHeight - 2 && whole; ++dy)
                whole = Dark(image, x, y - dy);
            if (whole)
                lines.push_back(x);
        }
        if (lines.size() >= 2) {
            if (edge != nullptr)
                *edge = y;
            return lines;
        }
    }
    return {};
}

int32_t RulerBottom(const PngImage& image, int32_t rulerHeight)
{
    int32_t edge = -1;
    (void)RulerLines(image, rulerHeight, &edge);   // the row alone is wanted
    return edge;
}

// The row of the horizontal ruler's bottom edge (the first row of a long
// dark run with the ruler's lines above it), and the vertical ruler's left
// edge (the first dark column of that row's run, left of the horizontal
// ruler); -1 when there is none.
int32_t RulerBottom(const PngImage& image, int32_t rulerHeight);
int32_t RulerLeft(const PngImage& image, int32_t edge)
{
    for (int32_t x = 0; x < image.width; ++x)
        if (Dark(image, x, edge + 4) && Dark(image, x, edge + 6) && Dark(image, x, edge + 8))
            return x;
    return -1;
}

// The rulers take the left 24 and the top 16 pixels of the area: the page
// lies that much further right and down while they are shown.
constexpr int32_t kRulersDH = 24;
constexpr int32_t kRulersDV = 16;
// Where the user presses (the tallest bar) and moves to while dragging.
constexpr int32_t kPressH = 200 + kRulersDH;
constexpr int32_t kPressV = 250 + kRulersDV;
constexpr int32_t kMarkH = 231 + kRulersDH;
constexpr int32_t kMarkV = 271 + kRulersDV;
// Over the tallest bar, and the tip its data makes.
constexpr int32_t kTipH = 232 + kRulersDH;
constexpr int32_t kTipV = 300 + kRulersDV;
constexpr int32_t kOffBarsH = 600;
constexpr int32_t kOffBarsV = 160;
constexpr const char* kTallestBarTip = "Eastwind Travel / Order totals : $782.98";
// The corner where the rulers meet (below the area's menu bar, 20 pixels,
// and tool bar, 27), and where a drag from it puts their zero.
constexpr int32_t kCornerH = 40;
constexpr int32_t kCornerV = 100 + 20 + 27;
constexpr int32_t kOriginH = 300;
constexpr int32_t kOriginV = 250;
// Where the mouse rests over the area (the click that gives it the keys)
// and where it goes away from the area (the desktop below the form).
constexpr int32_t kRestH = 700;
constexpr int32_t kRestV = 310;
constexpr int32_t kAwayH = 900;
constexpr int32_t kAwayV = 650;

class ChartMenusSampleTest : public kqtest::ChartSaveQuestionTest {
protected:
    ChartMenusSampleTest()
    {
        fStructureOptions = "user Carla password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$"
                            "c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup \"Chart menus\"";
    }
};

TEST_F(ChartMenusSampleTest, TheMenuCommandsRunAndShowTheirState)
{
    fQuickStart = true;
    int32_t status = -1;
    const std::string output = RunClient("Carla", "alice-pw", &status);
    EXPECT_EQ(status, 0) << output;
    // The first menu's first item opens the about box.
    EXPECT_NE(output.find("kqclient: dialog shown: ct_About at "), std::string::npos) << output;
    ExpectLinesAndNoError(output, {
        // The rulers shown by the View menu's item 5 (code 17005), which is
        // then checked, enabled and named; the scroll bars hidden by item 4,
        // unchecked; the chart button shown and checked; item 9 of the View
        // menu, code 0 and menu 27 name no command (3), area 999 is none
        // (1). The Fill menu's item 1 takes the selected rectangle's fill
        // away and is checked, item 3 fills it with its colour and the mark
        // moves; the Pen menu's item 1; the Fill colour menu's red (the
        // language's 255); with nothing selected the Fill menu's item 2 is
        // the default that a new rectangle takes; Select all selects both;
        // the Arrange menu brings the first rectangle to the front (second
        // of the two), sends it to the back (first), a step back from there
        // leaves it, a step forward brings it before the other again (1:
        // true); Edit > Undo (code 2001) takes that step back (0); the Fill
        // menu's item 1 undone gives the fill 3 back, and redone item 1;
        // Select all and Arrange > Group leave one object selected, the undo
        // the two; Edit > Duplicate adds two copies, Clear takes them away
        // and the undo brings them back; the rulers' command disabled under
        // the restriction; the about box closed.
        "alert: rulers 0 0 1 1 1 Rulers; scroll 0 0 Scroll Bars; button 1 Chart Button; codes 3 3 3 1; "
        "fill 0 1 1 3 0; pen 1; colour 0 255; defaults 2 2; all 0 2; front 1 back 1 1 forward 1 undo 0; "
        "fill 3 1; group 1 2 dup 4 2 4; restricted 0; about 0"});
}

} // namespace chart_menus_sample_test

namespace chart_menus_sample_test {

TEST_F(ChartMenusSampleTest, TheAreasMenuKeyShowsTheRulersAndADragMarksThem)
{
    const std::string shot = fFolder + "/rulers.png";
    NativeChildProcess client;
    std::string output;
    size_t from = 0;
    ASSERT_TRUE(StartScripted(&client, &output, { kqtest::kShowDialogPlaces })) << output;
    ASSERT_TRUE(OpenChartForm(&client, 'u', &output, &from)) << output;
    // A click in the area gives it the keys.
    // Then a drag of the chart by its tallest bar: the mouse's place is
    // marked on both rulers while the button is down.
    const std::string marked = fFolder + "/marked.png";
    const std::string dropped = fFolder + "/dropped.png";
    const std::string unfilled = fFolder + "/unfilled.png";
    const std::string refilled = fFolder + "/refilled.png";
    const std::string picked = fFolder + "/picked.png";
    // The mouse resting over the area marks its place on both rulers; away
    // from the area the marks go.
    const std::string resting = fFolder + "/resting.png";
    const std::string away = kqtest::PointerLine("move", kAwayH, kAwayV) + kqtest::kIdle;
    SendInput(kqtest::kIdle + kqtest::PointerLine("click", kRestH, kRestV) + kqtest::kIdle + kqtest::ControlLetter('r') + kqtest::kIdle
        + "screenshot " + resting + "\n" + away + "screenshot " + shot + "\n"
        + kqtest::PointerLine("press", kPressH, kPressV) + kqtest::kIdle
        + kqtest::PointerLine("move", kMarkH, kMarkV) + kqtest::kIdle + "screenshot " + marked + "\n"
        + kqtest::PointerLine("release", kMarkH, kMarkV) + away + "screenshot " + dropped + "\n"
        // A click on the selected chart selects its part under the mouse
        // (the tallest bar's series, its bars marked); the Fill menu's
        // first item (Ctrl+N) takes that part's fill away; Ctrl+Z gives it
        // back.
        + kqtest::PointerLine("click", kMarkH, kMarkV) + away + "screenshot " + picked + "\n"
        + kqtest::ControlLetter('n') + kqtest::kIdle + "screenshot " + unfilled + "\n" + kqtest::ControlLetter('z')
        + kqtest::kIdle + "screenshot " + refilled + "\n"
        // With Ctrl held the mouse moves off the bars, then rests over the
        // tallest bar: its tip.
        + "keydown 17\n" + kqtest::PointerLine("move", kOffBarsH, kOffBarsV) + kqtest::kIdle
        + kqtest::PointerLine("move", kTipH, kTipV) + kqtest::kIdle);
    ASSERT_TRUE(NextLine(&client, std::string("tip shown: ") + kTallestBarTip, &output, &from)) << output;
    const std::string tip = fFolder + "/tip.png";
    // A drag from the corner where the rulers meet marks the mouse on both
    // rulers and puts their zero where it ends; a click in the corner puts
    // it back.
    const std::string cornerDrag = fFolder + "/corner-drag.png";
    const std::string moved = fFolder + "/origin-moved.png";
    const std::string back = fFolder + "/origin-back.png";
    SendInput("screenshot " + tip + "\nkeyup 17\n" + kqtest::PointerLine("press", kCornerH, kCornerV)
        + kqtest::PointerLine("move", kOriginH, kOriginV) + kqtest::kIdle + "screenshot " + cornerDrag + "\n"
        + kqtest::PointerLine("release", kOriginH, kOriginV) + away + "screenshot " + moved + "\n"
        + kqtest::PointerLine("click", kCornerH, kCornerV) + away + "screenshot " + back + "\n"
        + kqtest::kEscapeKey);
    // The rulers changed the document: closed without saving it.
    ASSERT_TRUE(CloseWithoutSaving(&client, &output, &from)) << output;
    FinishScripted(&client, &output);
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
    PngImage image;
    ASSERT_TRUE(LoadPng(shot, &image)) << shot;
    const std::vector<int32_t> lines = RulerLines(image, 16);
    ASSERT_GE(lines.size(), 4u) << "the ruler's labelled lines";
    for (size_t i = 2; i < lines.size(); ++i)
        EXPECT_NEAR(lines[i] - lines[i - 1], 72, 1) << i << " at " << lines[i];
    ExpectGolden(shot, "kqclient-chart-rulers");
    // At rest over the area: the dotted marks at the mouse's column on the
    // horizontal ruler and at its row on the vertical one, none once the
    // mouse is away (the frame of the rulers above).
    PngImage rest;
    ASSERT_TRUE(LoadPng(resting, &rest)) << resting;
    const int32_t restEdge = RulerBottom(image, 16);
    ASSERT_GT(restEdge, 16);
    const int32_t restLeft = RulerLeft(image, restEdge);
    ASSERT_GT(restLeft, 0);
    const auto added_dots = [&](int32_t x0, int32_t y0, int32_t dx, int32_t dy, std::string* pattern) {
        int32_t added = 0;
        for (int32_t k = 0; k < 12; ++k) {
            const bool now = Dark(rest, x0 + k * dx, y0 + k * dy);
            const bool before = Dark(image, x0 + k * dx, y0 + k * dy);
            added += now && !before ? 1 : 0;
            *pattern += now ? (before ? '=' : '#') : '.';
        }
        return added;
    };
    std::string restAcross;
    EXPECT_GE(added_dots(kRestH, restEdge - 13, 0, 1, &restAcross), 4) << "the horizontal ruler's mark: " << restAcross;
    EXPECT_EQ(restAcross.find("##"), std::string::npos) << "dotted: " << restAcross;
    std::string restDown;
    EXPECT_GE(added_dots(restLeft + 1, kRestV, 1, 0, &restDown), 4) << "the vertical ruler's mark: " << restDown;
    EXPECT_EQ(restDown.find("##"), std::string::npos) << "dotted: " << restDown;
    ExpectGolden(resting, "kqclient-chart-ruler-resting");

    // The marks: dotted, every other pixel dark, across the horizontal
    // ruler at the mouse's column and the vertical ruler at its row, where
    // the ruler showed no mark before.
    PngImage marks;
    ASSERT_TRUE(LoadPng(marked, &marks)) << marked;
    const int32_t edge = RulerBottom(image, 16);
    ASSERT_GT(edge, 16);
    // Along 12 pixels from (x0, y0) by (dx, dy): the pixels dark in the
    // marked frame that were light before, and the pattern as text.
    const auto marked_dots = [&](int32_t x0, int32_t y0, int32_t dx, int32_t dy, std::string* pattern) {
        int32_t added = 0;
        for (int32_t k = 0; k < 12; ++k) {
            const bool now = Dark(marks, x0 + k * dx, y0 + k * dy);
            const bool before = Dark(image, x0 + k * dx, y0 + k * dy);
            added += now && !before ? 1 : 0;
            *pattern += now ? (before ? '=' : '#') : '.';
        }
        return added;
    };
    std::string across;
    EXPECT_GE(marked_dots(kMarkH, edge - 13, 0, 1, &across), 4) << "the horizontal ruler's mark: " << across;
    EXPECT_EQ(across.find("##"), std::string::npos) << "dotted: " << across;
    const int32_t left = RulerLeft(image, edge);
    ASSERT_GT(left, 0);
    std::string down;
    EXPECT_GE(marked_dots(left + 1, kMarkV, 1, 0, &down), 4) << "the vertical ruler's mark: " << down;
    EXPECT_EQ(down.find("##"), std::string::npos) << "dotted: " << down;
    ExpectGolden(marked, "kqclient-chart-ruler-marks");

    // The fill taken away changes the bars; the undo gives back the frame
    // as it stood, pixel for pixel.
    PngImage before;
    PngImage without;
    PngImage after;
    ASSERT_TRUE(LoadPng(dropped, &before)) << dropped;
    ASSERT_TRUE(LoadPng(unfilled, &without)) << unfilled;
    ASSERT_TRUE(LoadPng(refilled, &after)) << refilled;
    ASSERT_EQ(before.pixels.size(), without.pixels.size());
    ASSERT_EQ(before.pixels.size(), after.pixels.size());
    // At the drop the marks went: the rulers are as they were before the
    // press at the mouse's column and row.
    for (int32_t k = 0; k < 12; ++k) {
        EXPECT_EQ(Dark(before, kMarkH, edge - 13 + k), Dark(image, kMarkH, edge - 13 + k)) << "horizontal mark " << k;
        EXPECT_EQ(Dark(before, left + 1 + k, kMarkV), Dark(image, left + 1 + k, kMarkV)) << "vertical mark " << k;
    }
    // The series picked: its bars marked, the chart's own handles gone.
    PngImage chosen;
    ASSERT_TRUE(LoadPng(picked, &chosen)) << picked;
    ASSERT_EQ(before.pixels.size(), chosen.pixels.size());
    size_t changed = 0;
    size_t restored = 0;
    for (size_t i = 0; i < before.pixels.size(); ++i) {
        changed += chosen.pixels[i] != without.pixels[i] ? 1 : 0;
        restored += chosen.pixels[i] == after.pixels[i] ? 1 : 0;
    }
    EXPECT_GT(changed, 500u) << "the series' bars lost their fill";
    EXPECT_EQ(restored, chosen.pixels.size()) << "the undo restored the frame";
    ExpectGolden(picked, "kqclient-chart-series-marked");
    ExpectGolden(unfilled, "kqclient-chart-unfilled-series");
    ExpectGolden(tip, "kqclient-chart-bar-tip");
    ExpectGolden(cornerDrag, "kqclient-chart-ruler-corner-drag");
    ExpectGolden(moved, "kqclient-chart-ruler-origin");
    // Back at the page's corner, the rulers count as they did.
    PngImage reset;
    ASSERT_TRUE(LoadPng(back, &reset)) << back;
    ASSERT_EQ(reset.pixels.size(), after.pixels.size());
    size_t same = 0;
    for (size_t i = 0; i < after.pixels.size(); ++i)
        same += reset.pixels[i] == after.pixels[i] ? 1 : 0;
    EXPECT_EQ(same, after.pixels.size()) << "the rulers' zero back on the page's corner";
}

} // namespace chart_menus_sample_test

namespace chart_menus_sample_test {

// The titles of the area's menu bar in the form (its strip below the
// form rectangle's top at 93, 20 pixels high) and the items of the menus
// that drop below it.
constexpr int32_t kBarV = 103;
constexpr int32_t kEditTitleH = 74;
constexpr int32_t kChartTitleH = 133;
constexpr int32_t kItemH = 120;
constexpr int32_t kSelectAllItemV = 248;
constexpr int32_t kFirstItemV = 124;
// The form's tool bar below the menu bar.
constexpr int32_t kRectangleToolH = 155;
constexpr int32_t kToolsV = 126;

// A user clicks a title of the area's own menu bar in the sample's chart
// form: the Edit menu drops below the highlighted title, its items enabled
// as the area's state has them (kqclient-chart-form-edit-menu.png); its
// Select All selects the chart, and the bar dims the Text menu, which a
// chart selected whole cannot take (kqclient-chart-form-selected.png); the
// Chart menu's first item then opens the chart's type dialog, as in the
// area's own window. The mouse resting over the rectangle tool lights its
// button and shows its tip (kqclient-chart-form-tool-hover.png).
TEST_F(ChartMenusSampleTest, TheAreasMenuBarPopsItsMenusUpInTheForm)
{
    const std::string editMenu = fFolder + "/edit-menu.png";
    const std::string selected = fFolder + "/selected.png";
    NativeChildProcess client;
    std::string output;
    size_t from = 0;
    ASSERT_TRUE(StartScripted(&client, &output, { kqtest::kShowDialogPlaces })) << output;
    ASSERT_TRUE(OpenChartForm(&client, 'u', &output, &from)) << output;
    SendInput(kqtest::kIdle + kqtest::PointerLine("click", 700, 300) + kqtest::kIdle
        + kqtest::PointerLine("click", kEditTitleH, kBarV) + kqtest::kIdle + "screenshot " + editMenu + "\n"
        + kqtest::PointerLine("move", kItemH, kSelectAllItemV) + kqtest::PointerLine("click", kItemH, kSelectAllItemV)
        + kqtest::kIdle + "screenshot " + selected + "\n" + kqtest::PointerLine("click", kChartTitleH, kBarV)
        + kqtest::PointerLine("move", kChartTitleH + 40, kFirstItemV)
        + kqtest::PointerLine("click", kChartTitleH + 40, kFirstItemV));
    int32_t h = 0;
    int32_t v = 0;
    ASSERT_TRUE(NextDialog(&client, "ct_ChartType", &output, &from, &h, &v)) << output;
    // Resting over the rectangle tool, the mouse lights its button and
    // gets its tip.
    SendInput(kqtest::kEscapeKey + kqtest::kIdle + kqtest::PointerLine("move", kRectangleToolH, kToolsV) + kqtest::kIdle);
    ASSERT_TRUE(NextLine(&client, "tip shown: Rectangle", &output, &from)) << output;
    const std::string hover = fFolder + "/hover.png";
    SendInput("screenshot " + hover + "\n" + kqtest::kEscapeKey + kqtest::kQuitWhenIdle);
    FinishScripted(&client, &output);
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
    ExpectGolden(editMenu, "kqclient-chart-form-edit-menu");
    ExpectGolden(selected, "kqclient-chart-form-selected");
    ExpectGolden(hover, "kqclient-chart-form-tool-hover");
}

} // namespace chart_menus_sample_test

namespace chart_menus_sample_test {

// The legend of the chart in the form (right of the plot, its swatch a
// square of the series' red), where the drag starts in it (further than a
// double click's reach from the click that selected it) and where the drag
// takes it: left, above the bars of the middle customers.
constexpr int32_t kLegendH = 700;
constexpr int32_t kLegendV = 164;
constexpr int32_t kLegendPressH = 725;
constexpr int32_t kLegendDH = -320;
constexpr int32_t kLegendDV = 11;
constexpr int32_t kWholeBarH = 200;
constexpr int32_t kWholeBarV = 250;

// The red pixels (the series' colour) in a box of the image.
int32_t RedIn(const PngImage& image, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    int32_t red = 0;
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x) {
            const uint32_t p = image.pixels[size_t(y) * size_t(image.width) + size_t(x)];
            red += ((p >> 16) & 0xFF) > 160 && ((p >> 8) & 0xFF) < 64 && (p & 0xFF) < 64 ? 1 : 0;
        }
    return red;
}

// A click on a bar selects the chart whole; a click on its legend then
// selects the legend, marked with its eight handles
// (kqclient-chart-legend-marked.png), and a drag of the selected legend
// moves its frame with the mouse and puts it where the mouse is let go,
// the chart drawn again around it (kqclient-chart-legend-moved.png); Ctrl+Z
// puts it back and Ctrl+Z again moves it once more; the changed chart asks
// to be saved as the form closes.
TEST_F(ChartMenusSampleTest, TheSelectedLegendIsMarkedAndDraggedToAPlaceOfItsOwn)
{
    const std::string whole = fFolder + "/whole.png";
    const std::string marked = fFolder + "/legend-marked.png";
    const std::string moved = fFolder + "/legend-moved.png";
    const std::string undone = fFolder + "/legend-undone.png";
    const std::string redone = fFolder + "/legend-redone.png";
    NativeChildProcess client;
    std::string output;
    size_t from = 0;
    ASSERT_TRUE(StartScripted(&client, &output, { kqtest::kShowDialogPlaces })) << output;
    ASSERT_TRUE(OpenChartForm(&client, 'u', &output, &from)) << output;
    SendInput(kqtest::kIdle + kqtest::PointerLine("click", kWholeBarH, kWholeBarV) + kqtest::kIdle + "screenshot " + whole + "\n"
        + kqtest::PointerLine("click", kLegendH, kLegendV) + kqtest::kIdle + "screenshot " + marked + "\n"
        + kqtest::PointerLine("press", kLegendPressH, kLegendV)
        + kqtest::PointerLine("move", kLegendPressH + kLegendDH / 2, kLegendV + kLegendDV / 2)
        + kqtest::PointerLine("move", kLegendPressH + kLegendDH, kLegendV + kLegendDV)
        + kqtest::PointerLine("release", kLegendPressH + kLegendDH, kLegendV + kLegendDV) + kqtest::kIdle + "screenshot "
        + moved + "\n" + kqtest::ControlLetter('z') + kqtest::kIdle + "screenshot " + undone + "\n"
        + kqtest::ControlLetter('z') + kqtest::kIdle + "screenshot " + redone + "\n" + kqtest::kEscapeKey);
    ASSERT_TRUE(CloseWithoutSaving(&client, &output, &from)) << output;
    FinishScripted(&client, &output);
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
    PngImage before;
    PngImage after;
    ASSERT_TRUE(LoadPng(marked, &before)) << marked;
    ASSERT_TRUE(LoadPng(moved, &after)) << moved;
    // The swatch: red beside the legend's text, none where it goes.
    const int32_t swatchLeft = kLegendH - 40;
    const int32_t swatchTop = kLegendV - 10;
    EXPECT_GT(RedIn(before, swatchLeft, swatchTop, swatchLeft + 20, swatchTop + 20), 30);
    EXPECT_EQ(RedIn(before, swatchLeft + kLegendDH, swatchTop + kLegendDV, swatchLeft + kLegendDH + 20,
                  swatchTop + kLegendDV + 20), 0);
    // Moved: the swatch lies where the drag took it and is gone from
    // beside the plot.
    EXPECT_EQ(RedIn(after, swatchLeft, swatchTop, swatchLeft + 20, swatchTop + 20), 0);
    EXPECT_GT(RedIn(after, swatchLeft + kLegendDH, swatchTop + kLegendDV, swatchLeft + kLegendDH + 20,
                  swatchTop + kLegendDV + 20), 30);
    ExpectGolden(marked, "kqclient-chart-legend-marked");
    ExpectGolden(moved, "kqclient-chart-legend-moved");
    // The drag is the area's undo step: Ctrl+Z puts the legend back beside
    // the plot, the frame as it was before the drag; Ctrl+Z again moves it
    // where the drag took it, the frame as it was after the drag.
    PngImage back;
    PngImage again;
    ASSERT_TRUE(LoadPng(undone, &back)) << undone;
    ASSERT_TRUE(LoadPng(redone, &again)) << redone;
    ASSERT_EQ(back.pixels.size(), before.pixels.size());
    ASSERT_EQ(again.pixels.size(), after.pixels.size());
    EXPECT_GT(RedIn(back, swatchLeft, swatchTop, swatchLeft + 20, swatchTop + 20), 30);
    EXPECT_EQ(RedIn(back, swatchLeft + kLegendDH, swatchTop + kLegendDV, swatchLeft + kLegendDH + 20,
                  swatchTop + kLegendDV + 20), 0);
    size_t asBefore = 0;
    size_t asAfter = 0;
    for (size_t i = 0; i < back.pixels.size(); ++i) {
        asBefore += back.pixels[i] == before.pixels[i] ? 1 : 0;
        asAfter += again.pixels[i] == after.pixels[i] ? 1 : 0;
    }
    EXPECT_EQ(asBefore, back.pixels.size()) << "the undo put the legend back";
    EXPECT_EQ(asAfter, again.pixels.size()) << "the redo moved it again";
}

} // namespace chart_menus_sample_test
