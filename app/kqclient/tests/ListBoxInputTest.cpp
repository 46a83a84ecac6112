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
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace {

class ListBoxInputTest : public ServedSampleTest {
protected:
    // Hands the running program a script.
    void Send(const std::string& script)
    {
        const std::string path = fFolder + "/input";
        {
            std::ofstream(path + ".part") << script;
        }
        std::filesystem::rename(path + ".part", path);
    }

    // Runs Alice's client: once its application environment runs, the menu
    // keys; once the form is ready for input, the script; then reads the
    // output to its end.
    // Input sent before the form is open would go to the program instead.
    std::string RunScripted(const std::string& menu, const std::string& formLine, const std::string& script)
    {
        NativeChildProcess client;
        if (StartClient("Alice", "alice-pw", &client, {}, {"KQ_HEADLESS_INPUT=" + fFolder + "/input"}) != 0)
            return "<not started>";
        std::string output;
        if (!ReadUntil(&client, "kqclient: the application environment runs\n", &output)) {
            ADD_FAILURE() << "the application environment did not start\n" << output;
            return output;
        }
        Send(menu);
        EXPECT_TRUE(ReadUntil(&client, "kqclient: " + formLine + "\n", &output)) << output;
        // The form waits for input once it says so; input sent before would
        // go to the program.
        EXPECT_TRUE(ReadUntil(&client, "kqclient: form ready: Cities\n", &output)) << output;
        Send(script);
        int32_t status = -1;
        output += ReadToEnd(&client, &status);
        EXPECT_EQ(status, 0) << output;
        return output;
    }
};

const char* const kPeopleList = "keydown 17\nkey 85 117\nkeyup 17\n";
const char* const kQuit = "keydown 17\nkey 81 113\nkeyup 17\n";
const char* const kEscape = "key 27 27\n";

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
    // Font rendering may move anti-aliased edges: a channel may move by 48,
    // and 1 % of the pixels may differ.
    constexpr ImageTolerance kTolerance = {48, 0.01};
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
    const std::string output = RunScripted(kPeopleList, "alert: People list: the form opens", script);
    EXPECT_NE(output.find("kqclient: alert: List box: Eve,Dave,Carol,Bob,Alice; Carol Bob; clicks 2\n"),
        std::string::npos)
        << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;

    const std::string mismatch = CompareScreenshot(shot, std::string(KQ_TEST_DATA_DIR) + "/kqclient-listbox-input.png",
        std::string(KQ_TEST_OUTPUT_DIR) + "/kqclient-listbox-input-actual.png", kTolerance);
    EXPECT_TRUE(mismatch.empty()) << mismatch << "\n" << output;
}

} // namespace
