// The real kqclient, headless against the served sample, shows the User
// environment's menu bar (the golden image tests/data/kqclient-file-menu.png
// with its File menu open) and ends through File > Quit chosen by scripted
// keys (F10 and the arrows, and Alt with the menus' first letters) and by
// clicks. The Designer stays in the User environment; Alice, whose start-up
// method runs, gets the application environment with the sample's menu bar
// 1, whose items run the sample's methods. A menu bar of the test's own
// whose menu is taller than the frame scrolls as the keys move past its
// last visible item (the golden image tests/data/kqclient-long-menu.png).
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <string>
#include <vector>

namespace {

class MenusWiringTest : public ServedSampleTest {};

// The left edge of the fill colour palette's body (its cells start 2
// pixels in) where the sample's Cities menu places it, and the colour of its
// cell 19 (red in the low byte).
constexpr int32_t kPaletteLeft = 345;
constexpr uint32_t kCell19Colour = 0xFF66FF;

TEST_F(MenusWiringTest, FileQuitChosenByKeysOrClicksEndsTheProgram)
{
    fQuickStart = true;
    struct Case {
        const char* name;
        const char* script;
    };
    // Native virtual keys: 121 F10, 39 Right, 38 Up, 13 Return, 18 Alt,
    // 70 F, 81 Q. The menu bar is the application menu, then File (Quit
    // is its last item).
    const Case cases[] = {
        {"F10, Right to File, Up to its last item, Return", "key 121\nkey 39\nkey 38\nkey 13 13\n"},
        {"Alt+F, then Q", "keydown 18\nkey 70 102\nkeyup 18\nkey 81 113\n"},
        // Where the golden image below shows the File title and Quit.
        {"a click on File, then on Quit", "click 50 10\nmove 60 100\nmove 70 172\nclick 70 172\n"},
    };
    for (const Case& c : cases) {
        const std::string script = fFolder + "/input";
        NativeChildProcess client;
        ASSERT_EQ(StartClient("Designer", "design-pw", &client, {}, {"KQ_HEADLESS_INPUT=" + script}), 0) << c.name;
        std::string output;
        ASSERT_TRUE(ReadUntil(&client, "kqclient: ready\n", &output)) << c.name << "\n" << output;
        SendInput(c.script);
        int32_t status = -1;
        output += ReadToEnd(&client, &status);
        EXPECT_EQ(status, 0) << c.name << "\n" << output;
        EXPECT_NE(output.find("kqclient: menu command 1700/11\n"), std::string::npos) << c.name << "\n" << output;
        EXPECT_NE(output.find("the session closed for good"), std::string::npos) << c.name << "\n" << output;
        EXPECT_FALSE(std::filesystem::exists(script)) << "the program took the script";
    }
}

// Native virtual keys: 121 F10, 39 Right, 27 Escape, 17 Ctrl, 81 Q.
TEST_F(MenusWiringTest, TheFrameShowsTheMenuBarWithItsFileMenuOpen)
{
    fQuickStart = true;
    constexpr ImageTolerance kTolerance = kDrawingTolerance;
    const std::string script = fFolder + "/input";
    const std::string shot = fFolder + "/shot.png";
    NativeChildProcess client;
    ASSERT_EQ(StartClient("Designer", "design-pw", &client, {}, {"KQ_HEADLESS_INPUT=" + script}), 0);
    std::string output;
    ASSERT_TRUE(ReadUntil(&client, "kqclient: ready\n", &output)) << output;
    SendInput("key 121\nkey 39\nscreenshot " + shot + "\nkey 27 27\nkeydown 17\nkey 81 113\nkeyup 17\n");
    int32_t status = -1;
    output += ReadToEnd(&client, &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("kqclient: menu command"), std::string::npos) << "Escape chose nothing\n" << output;
    const std::string mismatch = CompareScreenshot(shot, std::string(KQ_TEST_DATA_DIR) + "/kqclient-file-menu.png",
        std::string(KQ_TEST_OUTPUT_DIR) + "/kqclient-file-menu-actual.png", kTolerance);
    EXPECT_TRUE(mismatch.empty()) << mismatch << "\n" << output;
}

// The sample's menu bar 1 is the application menu, File, then "Cities"
// (its items "Count cities" with key K, a line, and "Leave"). Native
// virtual keys: 17 Ctrl, 75 K, 81 Q, 121 F10, 37 Left, 13 Return, 18 Alt,
// 67 C, 76 L.
TEST_F(MenusWiringTest, TheApplicationMenuBarRunsTheItemsMethodsAndQuitStillEnds)
{
    fQuickStart = true;
    struct Case {
        const char* name;
        const char* script;
        int cityAlerts;         // the runs of "Count cities"
        bool quitItem;          // ended by File > Quit (else by the Leave item)
    };
    const Case cases[] = {
        // Each Ctrl+K's method shows its alert before the next key goes: under
        // load the keys were all taken before the first method's process ran.
        {"Ctrl+K twice, then Ctrl+Q", "keydown 17\nkey 75 107\nidle\nkey 75 107\nidle\nkey 81 113\nkeyup 17\n", 2,
            true},
        // Where the screenshot of the bar shows the Cities title (x 123 to
        // 161, after the Edit menu) and its first item below it.
        {"a click on Cities, then on Count cities; Cities > Leave",
            "click 141 10\nmove 135 30\nclick 135 30\nclick 141 10\nmove 135 62\nclick 135 62\n", 1, false},
        // The environment's own keys reach the menus: F10 opens the
        // application menu, Left goes round to Help (the last menu) and on
        // to Cities on its first item; Alt+C opens Cities and L chooses
        // Leave.
        {"F10, Left twice, Return; Alt+C, L",
            "key 121\nkey 37\nkey 37\nkey 13 13\nkeydown 18\nkey 67 99\nkeyup 18\nkey 76 108\n", 1, false},
    };
    for (const Case& c : cases) {
        const std::string script = fFolder + "/input";
        NativeChildProcess client;
        ASSERT_EQ(StartClient("Alice", "alice-pw", &client, {}, {"KQ_HEADLESS_INPUT=" + script}), 0) << c.name;
        std::string output;
        ASSERT_TRUE(ReadUntil(&client, "kqclient: the application environment runs\n", &output))
            << c.name << "\n" << output;
        SendInput(c.script);
        int32_t status = -1;
        output += ReadToEnd(&client, &status);
        EXPECT_EQ(status, 0) << c.name << "\n" << output;
        int alerts = 0;
        for (size_t at = output.find("alert: Cities: 3\n"); at != std::string::npos;
             at = output.find("alert: Cities: 3\n", at + 1))
            ++alerts;
        EXPECT_EQ(alerts, c.cityAlerts) << c.name << "\n" << output;
        EXPECT_NE(output.find("the session closed for good"), std::string::npos) << c.name << "\n" << output;
        EXPECT_FALSE(std::filesystem::exists(script)) << "the program took the script";
    }
}

} // namespace

namespace {

// The sample's Cities menu ends with "Fill colour", which opens the
// program's fill colour palette (submenu 103) to its right. Where the
// screenshot shows them: the item at y 103 to 121 under the Cities title
// (x 123 to 161), the palette's body from (kPaletteLeft, 103) on, its cells
// 10 pixels apart. The golden image tests/data/kqclient-colour-palette.png
// shows the palette open with cell 19 hovered and the current colour
// (black) framed.
TEST_F(MenusWiringTest, TheFillColourPaletteOpensFromTheApplicationMenuAndAClickChoosesAColour)
{
    fQuickStart = true;
    constexpr ImageTolerance kTolerance = kDrawingTolerance;
    const std::string script = fFolder + "/input";
    const std::string shot = fFolder + "/palette.png";
    NativeChildProcess client;
    ASSERT_EQ(StartClient("Alice", "alice-pw", &client, {}, {"KQ_HEADLESS_INPUT=" + script}), 0);
    std::string output;
    ASSERT_TRUE(ReadUntil(&client, "kqclient: the application environment runs\n", &output)) << output;
    // Onto the item (the palette opens), over cell 3 to cell 19, the
    // picture, a click on cell 19; then Cities > Leave. The menu follows
    // the mouse from where it is when the menu opens: the moves wait until
    // it waits for them (else the program's step may take them all before
    // the menu opens, and the mouse never passes the item).
    SendInput("click 141 10\nidle\nmove 135 112\nmove " + std::to_string(kPaletteLeft + 30) + " 107\nmove "
        + std::to_string(kPaletteLeft + 24) + " 117\nscreenshot " + shot + "\nclick "
        + std::to_string(kPaletteLeft + 24) + " 117\nclick 141 10\nidle\nmove 135 62\nclick 135 62\n");
    int32_t status = -1;
    output += ReadToEnd(&client, &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("kqclient: palette 103 value " + std::to_string(kCell19Colour) + "\n"), std::string::npos)
        << "cell 19's colour was chosen\n" << output;
    EXPECT_NE(output.find("the session closed for good"), std::string::npos) << output;
    const std::string mismatch = CompareScreenshot(shot, std::string(KQ_TEST_DATA_DIR) + "/kqclient-colour-palette.png",
        std::string(KQ_TEST_OUTPUT_DIR) + "/kqclient-colour-palette-actual.png", kTolerance);
    EXPECT_TRUE(mismatch.empty()) << mismatch << "\n" << output;
}

// Kim's start-up installs the bar 9, whose one menu has 60 items, more than
// the 768 pixels of the headless frame show (40 of them); item 50 runs a
// method of its own.
std::string LongMenuStructure()
{
    std::string text = R"(
method "Long item"
    Show alert("Long item")
end method

method "Long pick"
    Show alert("Long 50")
end method

method "Long start"
    Set menu bar(9)
end method

menu-bar 9 "Long"
)";
    for (int i = 1; i <= 60; ++i)
        text += "menu-item \"Item " + std::to_string(i) + "\" method \"" + (i == 50 ? "Long pick" : "Long item")
            + "\"\n";
    text += "\nuser Kim password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$"
            "c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup \"Long start\"\n";
    return text;
}

class LongMenuTest : public ServedSampleTest {
protected:
    LongMenuTest() { fStructureOptions = LongMenuStructure(); }
};

// Native virtual keys: 121 F10, 37 Left, 40 Down, 13 Return, 17 Ctrl, 81 Q.
TEST_F(LongMenuTest, KeysPastTheLastVisibleItemScrollTheMenuAndChooseTheItemShown)
{
    fQuickStart = true;
    constexpr ImageTolerance kTolerance = kDrawingTolerance;
    const std::string script = fFolder + "/input";
    const std::string shot = fFolder + "/long.png";
    NativeChildProcess client;
    ASSERT_EQ(StartClient("Kim", "alice-pw", &client, {}, {"KQ_HEADLESS_INPUT=" + script}), 0);
    std::string output;
    ASSERT_TRUE(ReadUntil(&client, "kqclient: the application environment runs\n", &output)) << output;
    // F10 opens the application menu, Left goes round to Help and on to
    // Long on its first item; 49 times Down reach item 50, past the last
    // item shown.
    std::string input = "idle\nkey 121\nkey 37\nkey 37\n";
    for (int i = 0; i < 49; ++i)
        input += "key 40 31\n";
    SendInput(input + "screenshot " + shot + "\nkey 13 13\nidle\nkeydown 17\nkey 81 113\nkeyup 17\n");
    int32_t status = -1;
    output += ReadToEnd(&client, &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("kqclient: alert: Long 50\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("kqclient: alert: Long item\n"), std::string::npos) << output;
    const std::string mismatch = CompareScreenshot(shot, std::string(KQ_TEST_DATA_DIR) + "/kqclient-long-menu.png",
        std::string(KQ_TEST_OUTPUT_DIR) + "/kqclient-long-menu-actual.png", kTolerance);
    EXPECT_TRUE(mismatch.empty()) << mismatch << "\n" << output;
}

} // namespace
