// The real kqclient, headless against the served sample: each process has
// its own menu bar, and the frame shows the bar of the front process. Alice's
// Cities > Bar check (Ctrl+F) starts a process that installs the sample's bar
// 2 ("Checks") and shows an alert: while the alert is in front the frame
// shows bar 2, its File menu dimmed by the alert (the golden image
// tests/data/kqclient-process-bar.png); once
// the process ended the frame shows Alice's bar 1 again, whose Ctrl+K runs
// "Count cities".
// While a modal dialog runs its process's menus are dimmed (the File menu
// as a whole, the custom items that carry no edit action); once it closed
// they are as before: the golden image
// tests/data/kqclient-dialog-menus.png shows the frame with Count cities'
// alert up, tests/data/kqclient-dialog-menus-after.png the Cities menu
// open after it, its items enabled again.
#include "app/kqclient/tests/SteppedSampleTest.h"

#include "app/kqclient/tests/MenuBarStrip.h"
#include "platform/display/tests/PngTestSupport.h"

#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace process_menu_bars_test {

class ProcessMenuBarsTest : public stepped_sample_test::SteppedSampleTest {};

TEST_F(ProcessMenuBarsTest, TheFrameShowsTheBarOfTheFrontProcess)
{
    fQuickStart = true;
    constexpr ImageTolerance kTolerance = kDrawingTolerance;
    const std::string shot = fFolder + "/process-bar.png";
    const std::string controlF = "keydown 17\nkey 70 102\nkeyup 17\n";
    const std::string controlK = "keydown 17\nkey 75 107\nkeyup 17\n";
    const std::string controlQ = "keydown 17\nkey 81 113\nkeyup 17\n";
    bool allRan = false;
    const std::string output = RunSteps(
        {
            {"kqclient: the application environment runs\n", controlF},
            // The new process's alert is up: its bar shows. Return ends the
            // process, which is disposed of before any process reads the
            // next key: Alice's bar is back, where Ctrl+K is Count cities.
            {"kqclient: alert: Bar entry shows its bar\nkqclient: dialog shown: ",
                "screenshot " + shot + "\nkey 13 13\n" + controlK, true},
            {"kqclient: alert: Cities: 3\n", controlQ},
        },
        "Alice", "alice-pw",
        &allRan);
    EXPECT_TRUE(allRan) << output;
    EXPECT_NE(output.find("the session closed for good"), std::string::npos) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    const std::string mismatch = CompareScreenshot(shot, std::string(KQ_TEST_DATA_DIR) + "/kqclient-process-bar.png",
        std::string(KQ_TEST_OUTPUT_DIR) + "/kqclient-process-bar-actual.png", kTolerance);
    EXPECT_TRUE(mismatch.empty()) << mismatch << "\n" << output;
}

TEST_F(ProcessMenuBarsTest, AModalDialogDimsItsProcessMenusUntilItCloses)
{
    fQuickStart = true;
    // The strip alone is compared, so that a dimmed title is not lost among
    // the frame's pixels; the open menu is compared whole. Both are drawn the
    // same on every run: no pixel may move a channel by more than 48.
    constexpr ImageTolerance kStripTolerance = kDrawingTolerance;
    constexpr ImageTolerance kTolerance = kDrawingTolerance;
    const std::string during = fFolder + "/dialog-menus.png";
    const std::string after = fFolder + "/dialog-menus-after.png";
    const std::string controlK = "keydown 17\nkey 75 107\nkeyup 17\n";
    const std::string controlQ = "keydown 17\nkey 81 113\nkeyup 17\n";
    // The Cities menu's title lies at x 123 to 172 of the bar.
    const std::string openCities = "click 150 10\n";
    bool allRan = false;
    const std::string output = RunSteps(
        {
            {"kqclient: the application environment runs\n", controlK},
            {"kqclient: alert: Cities: 3\nkqclient: dialog shown: ",
                "screenshot " + during + "\nkey 13 13\n" + openCities + "screenshot " + after + "\nkey 27 27\n"
                    + controlK,
                true},
            {"kqclient: alert: Cities: 3\nkqclient: dialog shown: ", "key 13 13\n" + controlQ, true},
        },
        "Alice", "alice-pw", &allRan);
    EXPECT_TRUE(allRan) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    PngImage shot;
    PngImage golden;
    ASSERT_TRUE(LoadPng(during, &shot)) << output;
    const std::string goldenPath = std::string(KQ_TEST_DATA_DIR) + "/kqclient-dialog-menus.png";
    ASSERT_TRUE(LoadPng(goldenPath, &golden)) << goldenPath;
    const ImageComparison strip = CompareImages(MenuBarStrip(shot), MenuBarStrip(golden), kStripTolerance.channelDelta);
    if (!strip.Within(kStripTolerance)) {
        std::ifstream in(during, std::ios::binary);
        std::ofstream(std::string(KQ_TEST_OUTPUT_DIR) + "/kqclient-dialog-menus-actual.png", std::ios::binary)
            << in.rdbuf();
    }
    EXPECT_TRUE(strip.Within(kStripTolerance)) << strip.differing << " of " << strip.total << " pixels differ";
    const std::string mismatch = CompareScreenshot(after,
        std::string(KQ_TEST_DATA_DIR) + "/kqclient-dialog-menus-after.png",
        std::string(KQ_TEST_OUTPUT_DIR) + "/kqclient-dialog-menus-after-actual.png", kTolerance);
    EXPECT_TRUE(mismatch.empty()) << mismatch << "\n" << output;
}

} // namespace process_menu_bars_test
