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
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace listboxscrolling {

class ListBoxScrollingTest : public ServedSampleTest {
protected:
    void Send(const std::string& script)
    {
        const std::string path = fFolder + "/input";
        {
            std::ofstream(path + ".part") << script;
        }
        std::filesystem::rename(path + ".part", path);
    }

    // Once the application environment runs, the menu key; once the method
    // said it opens its form (and the form had a moment to open), the
    // script; then the output to its end.
    std::string RunScripted(const std::string& script)
    {
        NativeChildProcess client;
        if (StartClient("Alice", "alice-pw", &client, {}, {"KQ_HEADLESS_INPUT=" + fFolder + "/input"}) != 0)
            return "<not started>";
        std::string output;
        if (!ReadUntil(&client, "kqclient: the application environment runs\n", &output)) {
            ADD_FAILURE() << "the application environment did not start\n" << output;
            return output;
        }
        Send("keydown 17\nkey 89 121\nkeyup 17\n");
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

// The list box on the screen: its vertical bar's middle line, its arrows'
// middles, the thumb's middle after two rows, the first row's middle, and
// two places just below the rows.
constexpr int kBarH = 420;
constexpr int kDownArrowV = 163;
constexpr int kThumbAfterTwoRowsV = 120;
constexpr int kFirstRowV = 94;
constexpr int kNameH = 60;
constexpr int kBelowRowsV = 175;

std::string Line(const char* verb, int h, int v)
{
    return std::string(verb) + " " + std::to_string(h) + " " + std::to_string(v) + "\n";
}

TEST_F(ListBoxScrollingTest, BarArrowsThumbWheelAndADragScrollTheRows)
{
    constexpr ImageTolerance kTolerance = {48, 0.01};
    const std::string shot = fFolder + "/scrolling.png";
    const std::string script = Line("click", kBarH, kDownArrowV) + Line("click", kBarH, kDownArrowV)
        + Line("press", kBarH, kThumbAfterTwoRowsV) + Line("move", kBarH, kThumbAfterTwoRowsV - 20)
        + Line("move", kBarH, kThumbAfterTwoRowsV - 60) + Line("release", kBarH, kThumbAfterTwoRowsV - 60)
        + "wheel " + std::to_string(kNameH) + " " + std::to_string(kFirstRowV + 20) + " -120\n"
        + Line("press", kNameH, kFirstRowV) + Line("move", kNameH, kBelowRowsV)
        + Line("move", kNameH, kBelowRowsV + 1) + Line("release", kNameH, kBelowRowsV + 1) + "screenshot " + shot
        + "\n" + "key 27 27\n"
        + "keydown 17\nkey 81 113\nkeyup 17\n";
    const std::string output = RunScripted(script);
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
