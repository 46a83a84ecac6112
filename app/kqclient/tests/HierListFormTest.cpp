// The real kqclient, headless against the served sample, drives the
// hierarchical list of the Salaries table's input form ("District list" in
// the Cities menu, Ctrl+H) with scripted presses and keys: a click selects
// a city, Right opens it, Down moves into its districts, a press on another
// city's glyph opens that one and selects it, a typed letter finds a city
// of the top level, and a double click closes an open city; Alt and a
// click edit an item's text in place, and a copy of the list shown as a
// pop-up chooses a district from a city's submenu. Escape ends the
// entry; the sample's method then shows the selected item, the rows and the
// events the list object's method heard. The frame after the clicks matches
// the golden image tests/data/kqclient-hierlist.png.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace hierlistform {

class HierListFormTest : public ServedSampleTest {
protected:
    // Runs Alice's client: once its application environment runs, the menu
    // keys (Ctrl+H); once the form waits for input, the script; then reads
    // the output to its end.
    std::string RunScripted(const std::string& script)
    {
        return RunScriptedInForm("keydown 17\nkey 72 104\nkeyup 17\n", "Salaries", script);
    }
};

// Where the list lies on the screen (the form's window below the menu
// bar): the middle line of each row, the items' text and the glyphs of
// the top level.
constexpr int kRowV[] = {0, 78, 96, 114, 132, 150, 168};
constexpr int kTextH = 60;
constexpr int kGlyphH = 36;
constexpr int kPopupV = 60 + 147;

std::string Click(int h, int v)
{
    return "click " + std::to_string(h) + " " + std::to_string(v) + "\n";
}

TEST_F(HierListFormTest, ClicksKeysAndTypingOpenCloseAndSelectItems)
{
    fQuickStart = true;
    constexpr ImageTolerance kTolerance = kDrawingTolerance;
    const std::string shot = fFolder + "/hierlist.png";
    const std::string script = Click(kTextH, kRowV[2])   // Paris
        + "key 39 29\n"                                 // Right: Paris opens
        + "key 40 31\n"                                 // Down: Marais
        + Click(kGlyphH, kRowV[1])                      // Lyon's glyph: Lyon selected and open
        + "key 66 98\n"                                 // b: the first of Lyon's districts not below it
        + kqtest::PointerLine("dclick", kTextH, kRowV[4])   // a double click on Paris closes it
        + "idle\nscreenshot " + shot + "\nkey 27 27\nkeydown 17\nkey 81 113\nkeyup 17\n";
    const std::string output = RunScripted(script);
    // A key that selects another item (Down, b) is a click of the list too.
    EXPECT_NE(output.find("kqclient: alert: Districts: Paris; rows 5; 3:Paris click 6:Paris 6:Marais click 8:Lyon "
                          "8:Lyon click 8:Confluence click 8:Paris click 5:Paris click; pop-up Lyon\n"),
        std::string::npos)
        << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;

    const std::string mismatch = CompareScreenshot(shot, std::string(KQ_TEST_DATA_DIR) + "/kqclient-hierlist.png",
        std::string(KQ_TEST_OUTPUT_DIR) + "/kqclient-hierlist-actual.png", kTolerance);
    EXPECT_TRUE(mismatch.empty()) << mismatch << "\n" << output;
}

// Alt and a click on Brest open its editor; the typed name replaces the
// text and Return keeps it: the method hears the selection, the click and
// the change (a mid-phase event, noted as a click).
TEST_F(HierListFormTest, AnItemIsRenamedInPlace)
{
    fQuickStart = true;
    const std::string typed = kqtest::TypedKeys("Rennes");
    const std::string script = "keydown 18\n" + Click(kTextH, kRowV[3]) + "keyup 18\n" + typed + "key 13 13\n"
        + "key 27 27\nkeydown 17\nkey 81 113\nkeyup 17\n";
    const std::string output = RunScripted(script);
    EXPECT_NE(output.find("kqclient: alert: Districts: Rennes; rows 3; 3:Brest click click; pop-up Lyon\n"), std::string::npos)
        << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
}

// The pop-up shows the copy's selected city; a press opens its menu over
// the box, Down twice moves to Paris, Right into its districts, Down to
// Bastille, and Return chooses it.
TEST_F(HierListFormTest, APopUpListChoosesADistrict)
{
    fQuickStart = true;
    const std::string script = Click(kTextH, kPopupV) + "key 40 31\nkey 40 31\nkey 39 29\nkey 40 31\n"
        + "key 13 13\nkey 27 27\nkeydown 17\nkey 81 113\nkeyup 17\n";
    const std::string output = RunScripted(script);
    EXPECT_NE(output.find("kqclient: alert: Districts: ; rows 3;; pop-up Bastille\n"), std::string::npos) << output;
}

} // namespace hierlistform
