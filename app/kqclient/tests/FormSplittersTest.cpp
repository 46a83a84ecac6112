// The real kqclient, headless against the served sample, drags a form's
// splitter: the Cities menu's "Split salaries" (Ctrl+D) opens the salaries
// form, whose vertical splitter stands between a left pane that grows and
// a right pane that grows from its left edge, with a Mark button that
// neither moves nor grows on its right. A press on the splitter, moves
// and the release drag it; the splitter's method notes the objects'
// rectangles (Get object rectangle) after each move, and Escape ends the
// entry, after which the sample's method shows them and the splitter's
// variable, its offset. A drag further than the right pane's minimum
// width stops there. The window shrinks no further than its objects allow
// (the Mark button, which neither moves nor grows, stays whole). The frame
// after a drag matches the golden image
// tests/data/kqclient-form-splitter.png.
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <fstream>
#include <string>

namespace formsplitters {

class FormSplittersTest : public ServedSampleTest {};

// Ctrl+D chooses Cities > Split salaries; Escape ends the entry; Ctrl+Q
// ends the program.
const char* const kSplitSalaries = "keydown 17\nkey 68 100\nkeyup 17\n";
const char* const kEscape = "key 27 27\n";
const char* const kQuit = "keydown 17\nkey 81 113\nkeyup 17\n";

} // namespace formsplitters

using formsplitters::FormSplittersTest;

// The form lies at (20, 60) on the screen: the splitter (x 150 to 156, y 10
// to 110 in the form) from x 170, the Mark button (x 170 to 240) on its
// right. The right pane may shrink to 10 pixels, but the Mark button,
// carried along, stops one pixel inside the form's right edge (300): the
// splitter goes at most 59 pixels right.
TEST_F(FormSplittersTest, ADraggedSplitterMovesAndGrowsTheObjectsAroundIt)
{
    struct Case {
        const char* name;
        const char* drag;
        const char* alert;
    };
    const Case cases[] = {
        {"40 pixels right in two moves", "press 173 110\nmove 193 110\nmove 213 110\nrelease 213 110\n",
            "Split: left 10 190, splitter 190 196, right 196 300, mark 210 280; offset 40"},
        {"30 left, then back 10", "press 173 110\nmove 143 112\nmove 153 112\nrelease 153 112\n",
            "Split: left 10 130, splitter 130 136, right 136 300, mark 150 220; offset -20"},
        {"past the limit", "press 173 110\nmove 273 110\nrelease 273 110\n",
            "Split: left 10 209, splitter 209 215, right 215 300, mark 229 299; offset 59"},
        {"a press without a move", "press 173 110\nrelease 173 110\n", "Split: not moved; offset 0"},
        // The grow box (the content's bottom right corner, 320 by 170)
        // dragged far up and left: the window keeps the Mark button whole,
        // so the form is 240 wide, the right pane shrunk to end there.
        {"after the window shrank as far as it may",
            "press 316 166\nmove 150 120\nrelease 150 120\npress 173 110\nmove 143 112\nmove 153 112\nrelease 153 112\n",
            "Split: left 10 130, splitter 130 136, right 136 240, mark 150 220; offset -20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = RunScripted(std::string(formsplitters::kSplitSalaries) + c.drag
            + formsplitters::kEscape + formsplitters::kQuit);
        EXPECT_NE(output.find(std::string("kqclient: alert: ") + c.alert + "\n"), std::string::npos) << output;
        EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    }
}

TEST_F(FormSplittersTest, TheFormAfterADragMatchesItsGoldenImage)
{
    // Font rendering may move anti-aliased edges: a channel may move by 48,
    // and 0.2 % of the pixels may differ (fewer than a Mark button left
    // in its old place would make).
    constexpr ImageTolerance kTolerance = {48, 0.002};
    const std::string shot = fFolder + "/split.png";
    const std::string output = RunScripted(std::string(formsplitters::kSplitSalaries)
        + "press 173 110\nmove 213 110\nrelease 213 110\nscreenshot " + shot + "\n" + formsplitters::kEscape
        + formsplitters::kQuit);
    EXPECT_NE(output.find("offset 40"), std::string::npos) << output;
    const std::string mismatch = CompareScreenshot(shot, std::string(KQ_TEST_DATA_DIR) + "/kqclient-form-splitter.png",
        std::string(KQ_TEST_OUTPUT_DIR) + "/kqclient-form-splitter-actual.png", kTolerance);
    EXPECT_TRUE(mismatch.empty()) << mismatch << "\n" << output;
}
