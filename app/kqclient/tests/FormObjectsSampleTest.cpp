// The real kqclient, headless against the served sample: Alice's
// "Arrange customer" menu item opens the customer form, whose form method
// rearranges it on load through the form-object commands (objects named by
// a pattern, by a variable and by a field): the OK button moves left and is
// retitled, the Spell button hides, the title variable and the city field
// take new colours, the total grows, turns bold and aligns right. The
// frame with the form matches the golden image
// tests/data/kqclient-arranged-form.png; after the entry the method shows
// the OK button's rectangle and the alignment the commands read back.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The whole start-up runs: its checks set the values the form shows.
class FormObjectsSampleTest : public ServedSampleTest {};

// Ctrl+R chooses Cities > Arrange customer; Escape cancels the entry;
// Ctrl+Q ends the program.
const std::string kArrangeCustomerKeys = kqtest::ControlLetter('r');
const std::string& kCancelEntryKey = kqtest::kEscapeKey;

TEST_F(FormObjectsSampleTest, TheFormMethodMovesColoursAndHidesObjectsOfTheRunningForm)
{
    constexpr ImageTolerance kTolerance = kDrawingTolerance;
    const std::string shot = fFolder + "/arranged.png";
    const std::string output =
        RunScriptedInForm(kArrangeCustomerKeys, "Customers", "screenshot " + shot + "\n" + kCancelEntryKey + kqtest::kQuitKeys);
    // The OK button moved 228 pixels left (from 240, 152, 308, 180).
    EXPECT_NE(output.find("kqclient: alert: Arranged: OK at 12 152 80 180; total aligned 4\n"), std::string::npos)
        << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    const std::string mismatch = CompareScreenshot(shot,
        std::string(KQ_TEST_DATA_DIR) + "/kqclient-arranged-form.png",
        std::string(KQ_TEST_OUTPUT_DIR) + "/kqclient-arranged-form-actual.png", kTolerance);
    EXPECT_TRUE(mismatch.empty()) << mismatch << "\n" << output;
}

// Ctrl+E chooses Cities > New customer: the customer form in its window.
const std::string kNewCustomerKeys = kqtest::ControlLetter('e');

TEST_F(FormObjectsSampleTest, GrowingTheWindowMovesAndGrowsTheObjectsAsTheirFlagsSay)
{
    constexpr ImageTolerance kTolerance = kDrawingTolerance;
    const std::string shot = fFolder + "/grown.png";
    // The grow box lies in the bottom right corner of the window's content
    // (20, 60 to 336, 256): dragged 60 pixels right and 40 down. The name
    // field and the title grow 60 wider, OK moves 60 right and 40 down;
    // the texts, shapes and the other objects stay.
    // The drag waits for the form: sent with the keys that open it, it could
    // come before the window is there.
    const std::string output = RunScriptedInForm(kNewCustomerKeys, "Customers",
        "press 330 250\nmove 360 270\nmove 390 290\nrelease 390 290\n" + std::string("screenshot ") + shot + "\n"
            + kCancelEntryKey + kqtest::kQuitKeys);
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    const std::string mismatch = CompareScreenshot(shot, std::string(KQ_TEST_DATA_DIR) + "/kqclient-grown-form.png",
        std::string(KQ_TEST_OUTPUT_DIR) + "/kqclient-grown-form-actual.png", kTolerance);
    EXPECT_TRUE(mismatch.empty()) << mismatch << "\n" << output;
}

} // namespace
