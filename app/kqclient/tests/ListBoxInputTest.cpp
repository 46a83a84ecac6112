// The real kqclient, headless against the served sample, drives the list
// box of the Cities table's input form ("People list" in the Cities menu,
// Ctrl+U) with scripted presses and keys: a click selects a row (the
// anchor), a Shift-click extends the selection from it, Up moves from the
// anchor and Shift+Down extends from there, a click on the name header sorts the rows the other way
// (carrying the other columns and the selection along), and a drag of the
// name header's right border widens the column. Escape ends the entry;
// the sample's method then shows the names in their order, the selected
// names and the clicks the form's method heard. The frame after the clicks
// and the resize matches the golden image tests/data/kqclient-listbox-input.png.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The list box shows the arrays the list box check fills.
class ListBoxInputTest : public ServedSampleTest {
protected:
    ListBoxInputTest() { RunOnlyChecks({"ListBoxCheck"}); }
};

// Ctrl+U chooses Cities > People list.
const std::string kPeopleList = kqtest::ControlLetter('u');
const std::string& kQuit = kqtest::kQuitKeys;
const std::string& kEscape = kqtest::kEscapeKey;

// The list box's place on the screen (the form's window below the menu
// bar): the header's middle line, each row's middle line, the name column's
// middle and its right border.
constexpr int kHeaderV = 76;
constexpr int kRowV[] = {0, 93, 110, 127, 144, 161};
constexpr int kNameH = 60;
constexpr int kNameBorderH = 136;

std::string Click(int h, int v)
{
    return "click " + std::to_string(h) + " " + std::to_string(v) + "\n";
}

std::string Shifted(const std::string& input)
{
    return "keydown 16\n" + input + "keyup 16\n";
}

TEST_F(ListBoxInputTest, ClicksKeysAHeaderAndABorderDriveTheListBox)
{
    constexpr ImageTolerance kTolerance = kDrawingTolerance;
    const std::string shot = fFolder + "/listbox.png";
    const std::string script = Click(kNameH, kRowV[3])                           // Carol alone
        + Shifted(Click(kNameH, kRowV[5]))                  // Carol to Eve
        + "key 38 30\n"                                     // Up from the anchor (Carol): Bob alone
        + Shifted("key 40 31\n")                            // Shift+Down: Bob and Carol
        + Click(kNameH, kHeaderV)                           // names descending
        + "press " + std::to_string(kNameBorderH) + " " + std::to_string(kHeaderV) + "\n"
        + "move " + std::to_string(kNameBorderH + 30) + " " + std::to_string(kHeaderV) + "\n"
        + "release " + std::to_string(kNameBorderH + 30) + " " + std::to_string(kHeaderV) + "\n"
        + "screenshot " + shot + "\n" + kEscape + kQuit;
    const std::string output = RunScriptedInForm(kPeopleList, "Cities", script);
    // The form method's load event came before the form took input.
    EXPECT_LT(output.find("kqclient: alert: People list: the form opens\n"), output.find("kqclient: form ready: Cities\n"))
        << output;
    // The two clicks on rows, and Escape's click of the form.
    EXPECT_NE(output.find("kqclient: alert: List box: Eve,Dave,Carol,Bob,Alice; Carol Bob; clicks 3\n"),
        std::string::npos)
        << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;

    const std::string mismatch = CompareScreenshot(shot, std::string(KQ_TEST_DATA_DIR) + "/kqclient-listbox-input.png",
        std::string(KQ_TEST_OUTPUT_DIR) + "/kqclient-listbox-input-actual.png", kTolerance);
    EXPECT_TRUE(mismatch.empty()) << mismatch << "\n" << output;
}

} // namespace
