// The real kqclient, headless against the served sample, scrolls a list box
// with more rows than it shows: the Cities menu's "Scroll list" (Ctrl+Y)
// fills the People form's list box with twelve rows and opens it. Two
// clicks on the vertical bar's down arrow scroll two rows, a drag of the
// thumb to the top of its track brings the first row back, a wheel notch
// toward the user scrolls three rows (48 pixels, whole rows), and a press
// on the first row then shown (the fourth) dragged to the bottom edge of
// the rows moves that row: the rows scroll while the mouse stays at the
// edge, and the row is dropped before the row under the mouse, after row
// 10, where it is the only selected row. Escape ends the entry and the
// sample's method shows the selected names. The frame after the drag
// matches the golden image tests/data/kqclient-listbox-scrolling.png.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace listboxscrolling {

using namespace kqtest;

class ListBoxScrollingTest : public ServedSampleTest {};

// The list box on the screen: its vertical bar's middle line, its arrows'
// middles, the thumb's middle after two rows, the first row's middle, and
// two places just below the rows.
constexpr int kBarH = 420;
constexpr int kDownArrowV = 163;
constexpr int kThumbAfterTwoRowsV = 120;
constexpr int kFirstRowV = 94;
constexpr int kNameH = 60;
constexpr int kBelowRowsV = 175;

TEST_F(ListBoxScrollingTest, BarArrowsThumbWheelAndADragScrollTheRows)
{
    fQuickStart = true;
    constexpr ImageTolerance kTolerance = kDrawingTolerance;
    const std::string shot = fFolder + "/scrolling.png";
    const std::string script = PointerLine("click", kBarH, kDownArrowV) + PointerLine("click", kBarH, kDownArrowV)
        + PointerLine("press", kBarH, kThumbAfterTwoRowsV) + PointerLine("move", kBarH, kThumbAfterTwoRowsV - 20)
        + PointerLine("move", kBarH, kThumbAfterTwoRowsV - 60) + PointerLine("release", kBarH, kThumbAfterTwoRowsV - 60)
        + "wheel " + std::to_string(kNameH) + " " + std::to_string(kFirstRowV + 20) + " -120\n"
        + PointerLine("press", kNameH, kFirstRowV) + PointerLine("move", kNameH, kBelowRowsV)
        + PointerLine("move", kNameH, kBelowRowsV + 1) + PointerLine("release", kNameH, kBelowRowsV + 1) + "screenshot " + shot
        + "\n" + kEscapeKey + kQuitKeys;
    // Ctrl+Y chooses the form with the list box.
    const std::string output = RunScriptedInForm(ControlLetter('y'), "Cities", script);
    EXPECT_NE(output.find("kqclient: alert: Scroll list: Row 04; Row 01 Row 02 Row 03 Row 05 Row 06 Row 07 Row 08 "
                          "Row 09 Row 10 Row 04 Row 11 Row 12\n"),
        std::string::npos)
        << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;

    const std::string mismatch = CompareScreenshot(shot,
        std::string(KQ_TEST_DATA_DIR) + "/kqclient-listbox-scrolling.png",
        std::string(KQ_TEST_OUTPUT_DIR) + "/kqclient-listbox-scrolling-actual.png", kTolerance);
    EXPECT_TRUE(mismatch.empty()) << mismatch << "\n" << output;
}

} // namespace listboxscrolling
