// The colour menus of a chart area follow the screen: through the built
// kqclient against the built kqserver serving the sample, Alice opens
// Order book > Chart of orders (Ctrl+U) and the area's own window (its
// expand box), draws a rectangle with the rectangle tool, and opens the
// Shape menu's Fill Colour submenu: on this true-colour screen it is the
// palette of the module's 256 colours, 16 by 16 cells, the mouse over one
// of them highlighting it, the new rectangle's fill colour (black) marked by
// a frame round its cell (tests/data/kqclient-chart-fill-colour-menu.png);
// the click there gives the rectangle that colour, the blue of the
// palette's fifth entry, and the Fill menu's black cell fills it with it
// (kqclient-chart-fill-colour-chosen.png); Ctrl+Z takes the fill back
// and the close box puts the area back into its form. There a rectangle
// drawn with the form's tool bar, the area's own menu bar drops the Shape
// menu and its Fill Colour palette, the new rectangle's black marked
// (kqclient-chart-form-fill-colour-menu.png); its red chosen, the palette
// opened again marks the red. The form closes without saving.
#include "app/kqclient/tests/ChartSaveQuestion.h"
#include "app/kqclient/tests/HeadlessInput.h"

#include "platform/display/tests/PngTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace chart_colour_menu_test {

// The form's expand box and the chart window's close box (as the own
// window's test finds them).
constexpr int32_t kExpandBoxH = 20 + 732 - 13 + 4;
constexpr int32_t kExpandBoxV = 60 + 32 + 2 + 4;
constexpr int32_t kCloseBoxH = 1003;
constexpr int32_t kCloseBoxV = 39;
// The tool bar's rectangle tool and the rectangle it draws below the chart.
constexpr int32_t kRectangleToolH = 132;
constexpr int32_t kToolsV = 63;
constexpr int32_t kRectangleH = 700;
constexpr int32_t kRectangleV = 450;
constexpr int32_t kRectangleWidth = 150;
constexpr int32_t kRectangleHeight = 110;
// The window's menu bar: the Shape menu's title, its Fill Colour item, and
// the palette the item opens beside the menu.
constexpr int32_t kShapeTitleH = 285;
constexpr int32_t kMenuBarV = 9;
constexpr int32_t kFillColourItemV = 50;
constexpr int32_t kPaletteLeft = 415;
constexpr int32_t kPaletteTop = 41;
// The Fill item, and the black cell (the third) of the pattern palette it
// opens beside the menu: 30 by 15 pixels, 6 in from the palette's top and
// 74 from its left.
constexpr int32_t kFillItemV = 32;
constexpr int32_t kPatternTop = 22;
constexpr int32_t kBlackCellH = kPaletteLeft + 74 + 15;
constexpr int32_t kBlackCellV = kPatternTop + 6 + 7;
// Cells of 8 pixels, 2 apart, 4 in from the palette's sides; the fifth
// cell of the first row is the palette's blue.
constexpr int32_t kBlueCellH = kPaletteLeft + 4 + 4 * 10 + 4;
constexpr int32_t kBlueCellV = kPaletteTop + 4 + 4;

// The form's tool bar and the area's menu bar in the form.
constexpr int32_t kFormRectangleToolH = 155;
constexpr int32_t kFormToolsV = 126;
constexpr int32_t kFormRectangleH = 560;
constexpr int32_t kFormRectangleV = 300;
constexpr int32_t kFormBarV = 103;
constexpr int32_t kFormShapeTitleH = 171;
constexpr int32_t kFormFillColourItemV = 142;
// The palette the Fill Colour item opens there, and its red cell (the third).
constexpr int32_t kFormPaletteLeft = 310;
constexpr int32_t kFormPaletteTop = 134;
constexpr int32_t kFormRedCellH = kFormPaletteLeft + 4 + 2 * 10 + 4;
constexpr int32_t kFormRedCellV = kFormPaletteTop + 4 + 4;

class ChartColourMenuTest : public kqtest::ChartSaveQuestionTest {};

TEST_F(ChartColourMenuTest, TheFillColourMenuIsThePaletteOfTheScreensColours)
{
    const std::string menu = fFolder + "/menu.png";
    const std::string chosen = fFolder + "/chosen.png";
    const std::string formMenu = fFolder + "/form-menu.png";
    const std::string formMarked = fFolder + "/form-marked.png";
    NativeChildProcess client;
    std::string output;
    size_t from = 0;
    ASSERT_TRUE(StartScripted(&client, &output, { kqtest::kShowDialogPlaces })) << output;
    ASSERT_TRUE(OpenChartForm(&client, 'u', &output, &from)) << output;
    SendInput(kqtest::kIdle + kqtest::PointerLine("click", kExpandBoxH, kExpandBoxV) + kqtest::kIdle
        + kqtest::PointerLine("click", kRectangleToolH, kToolsV) + kqtest::PointerLine("press", kRectangleH, kRectangleV)
        + kqtest::PointerLine("move", kRectangleH + kRectangleWidth / 2, kRectangleV + kRectangleHeight / 2)
        + kqtest::PointerLine("move", kRectangleH + kRectangleWidth, kRectangleV + kRectangleHeight)
        + kqtest::PointerLine("release", kRectangleH + kRectangleWidth, kRectangleV + kRectangleHeight) + kqtest::kIdle
        + kqtest::PointerLine("click", kShapeTitleH, kMenuBarV) + kqtest::PointerLine("move", kShapeTitleH, kFillColourItemV)
        + kqtest::PointerLine("move", kPaletteLeft + 2, kFillColourItemV)
        + kqtest::PointerLine("move", kBlueCellH, kBlueCellV) + kqtest::kIdle + "screenshot " + menu + "\n"
        + kqtest::PointerLine("click", kBlueCellH, kBlueCellV) + kqtest::kIdle
        + kqtest::PointerLine("click", kShapeTitleH, kMenuBarV) + kqtest::PointerLine("move", kShapeTitleH, kFillItemV)
        + kqtest::PointerLine("move", kPaletteLeft + 2, kFillItemV) + kqtest::PointerLine("move", kBlackCellH, kBlackCellV)
        + kqtest::kIdle
        + kqtest::PointerLine("click", kBlackCellH, kBlackCellV) + kqtest::kIdle + "screenshot " + chosen + "\n"
        + kqtest::ControlLetter('z') + kqtest::kIdle + kqtest::PointerLine("click", kCloseBoxH, kCloseBoxV)
        + kqtest::kIdle + kqtest::PointerLine("click", kFormRectangleToolH, kFormToolsV)
        + kqtest::PointerLine("press", kFormRectangleH, kFormRectangleV)
        + kqtest::PointerLine("move", kFormRectangleH + 40, kFormRectangleV + 30)
        + kqtest::PointerLine("move", kFormRectangleH + 80, kFormRectangleV + 60)
        + kqtest::PointerLine("release", kFormRectangleH + 80, kFormRectangleV + 60) + kqtest::kIdle
        + kqtest::PointerLine("click", kFormShapeTitleH, kFormBarV)
        + kqtest::PointerLine("move", kFormShapeTitleH + 20, kFormFillColourItemV)
        + kqtest::PointerLine("move", kFormPaletteLeft + 2, kFormFillColourItemV)
        + kqtest::PointerLine("move", kFormRedCellH, kFormRedCellV) + kqtest::kIdle + "screenshot " + formMenu + "\n"
        + kqtest::PointerLine("click", kFormRedCellH, kFormRedCellV) + kqtest::kIdle
        + kqtest::PointerLine("click", kFormShapeTitleH, kFormBarV)
        + kqtest::PointerLine("move", kFormShapeTitleH + 20, kFormFillColourItemV)
        + kqtest::PointerLine("move", kFormPaletteLeft + 2, kFormFillColourItemV) + kqtest::kIdle + "screenshot "
        + formMarked + "\n" + kqtest::kEscapeKey + kqtest::kEscapeKey + kqtest::kIdle + kqtest::kEscapeKey);
    ASSERT_TRUE(CloseWithoutSaving(&client, &output, &from)) << output;
    FinishScripted(&client, &output);
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    // The palette's cells in the module's colours: black, white, red,
    // green, blue first; the first cell framed as the rectangle's colour.
    PngImage shot;
    ASSERT_TRUE(LoadPng(menu, &shot)) << menu;
    const auto pixel = [&](const PngImage& image, int32_t h, int32_t v) {
        return image.pixels[size_t(v) * size_t(image.width) + size_t(h)] & 0xFFFFFF;
    };
    const uint32_t firstRow[] = { 0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00 };
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_EQ(pixel(shot, kPaletteLeft + 4 + 10 * k + 4, kPaletteTop + 4 + 4), firstRow[k]) << "cell " << k + 1;
    EXPECT_EQ(pixel(shot, kPaletteLeft + 1, kPaletteTop + 1), 0u) << "the mark's frame";
    EXPECT_EQ(pixel(shot, kPaletteLeft + 3, kPaletteTop + 3), 0xFFFFFFu) << "inside the mark's frame";
    PngImage filled;
    ASSERT_TRUE(LoadPng(chosen, &filled)) << chosen;
    EXPECT_EQ(pixel(filled, kRectangleH + kRectangleWidth / 2, kRectangleV + kRectangleHeight / 2 + 10), 0x0000FFu);
    // In the form, the area's own menu bar drops the same palette; its red
    // chosen for the new rectangle is marked the next time it opens, and
    // the black no longer.
    PngImage marked;
    ASSERT_TRUE(LoadPng(formMarked, &marked)) << formMarked;
    EXPECT_EQ(pixel(marked, kFormRedCellH, kFormRedCellV), 0xFF0000u);
    EXPECT_EQ(pixel(marked, kFormRedCellH - 4 - 3, kFormPaletteTop + 1), 0u) << "the mark's frame round red";
    EXPECT_NE(pixel(marked, kFormPaletteLeft + 1, kFormPaletteTop + 1), 0u) << "no frame round black";
    ExpectGolden(menu, "kqclient-chart-fill-colour-menu");
    ExpectGolden(formMenu, "kqclient-chart-form-fill-colour-menu");
    ExpectGolden(chosen, "kqclient-chart-fill-colour-chosen");
}

} // namespace chart_colour_menu_test
