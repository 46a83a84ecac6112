// The menu commands in the built kqclient against the built kqserver
// serving the sample. With a file "kq-menus-check" in its temporary folder
// the start-up's "MenusCheck" installs the sample's menu bar 2 ("Checks")
// and changes it: items appended (with their metacharacters and literally),
// inserted, deleted, renamed, marked, keyed, styled, disabled; the About
// item given a method. The application environment then shows the bar as
// the method left it (the golden image tests/data/kqclient-menu-commands.png
// with the Checks menu open), an appended item chosen by its key runs the
// method of the item before it, which reads Menu selected and answers a
// pop-up menu by scripted keys, and so does the About item.
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace menu_commands_test {

class MenuCommandsTest : public ServedSampleTest {
protected:
    // Needs what the start-up checks named do, and nothing of the others.
    MenuCommandsTest() { RunOnlyChecks({"MenusCheck"}); }

    // Runs kqclient as Alice with the menu checks asked for and the script
    // once its application environment runs; its whole output.
    std::string RunMenusScript(const std::string& script)
    {
        std::ofstream(fFolder + "/kq-menus-check") << "menus\n";
        return RunScripted(script, {"TMPDIR=" + fFolder});
    }
};

// Native virtual keys: 17 Ctrl, 84 T, 81 Q, 13 Return, 27 Escape, 40 Down.
const char* const kControlT = "keydown 17\nkey 84 116\nkeyup 17\n";
const char* const kControlQ = "keydown 17\nkey 81 113\nkeyup 17\n";
const char* const kReturn = "key 13 13\n";

TEST_F(MenuCommandsTest, MethodsChangeTheMenusAndTheFrameShowsThem)
{
    constexpr ImageTolerance kTolerance = kDrawingTolerance;
    const std::string shot = fFolder + "/checks-menu.png";
    // Where the bar shows the Checks title (after the application, File
    // and Edit menus, as the sample's Cities in its bar 1).
    const std::string output = RunMenusScript("click 145 10\nscreenshot " + shot + "\nkey 27 27\n" + kControlQ);
    const std::string kLongHead(255, 'x');
    const std::string kLongTail(45, 'x');
    const std::vector<VariableValue> cases = {
        {"vMenuCount", "1"},
        {"vMenuTitle", "Checks"},
        {"vItemsAtFirst", "3"},
        {"vMarkSet", "x"},
        {"vMarkRemoved", ""},
        {"vKeySet", "77"},          // M
        {"vKeyAppended", "84"},     // T, from "Keyed/T"
        {"vStyleSet", "2"},         // italic
        {"vStyleAppended", "1"},    // bold, from "Styled<B"
        {"vTextSet", "Renamed"},
        {"vTextAppended", "Marked"},
        {"vTextLiteral", "(x"},     // the byte 1 form takes "(" as it is
        {"vItemsNow", "7"},
        {"vNoMenuText", ""},
        {"vNoMenuTitle", ""},
        {"vBarHeight", "20"},
        {"vBarScreen", "1"},
        {"vItemsAfterStar", "7"},   // a bar installed already, with "*": untouched
        {"vNoBarError", "31"},
        // "A;;B;" and 300 characters: A, an empty item, B, then 255 and 45.
        {"vItemsFromLong", "5"},
        {"vLongHead", kLongHead.c_str()},
        {"vLongTail", kLongTail.c_str()},
        {"vItemsBackAgain", "7"},
    };
    ExpectVariables(output, cases);
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_NE(output.find("the session closed for good"), std::string::npos) << output;
    const std::string mismatch = CompareScreenshot(shot, std::string(KQ_TEST_DATA_DIR) + "/kqclient-menu-commands.png",
        std::string(KQ_TEST_OUTPUT_DIR) + "/kqclient-menu-commands-actual.png", kTolerance);
    EXPECT_TRUE(mismatch.empty()) << mismatch << "\n" << output;
}

TEST_F(MenuCommandsTest, ItemsTheMethodsAddedOrChangedRunTheirMethods)
{
    struct Case {
        const char* name;
        std::string script;
        const char* alert;
    };
    const Case cases[] = {
        // Item 5 ("Keyed", appended with the key T) of menu 1; in the
        // pop-up Down goes to Alpha, Beta, then Gamma, which Return cannot
        // choose (it is disabled); Down again to Delta, and Return takes it.
        {"Ctrl+T, then Down three times, Return, Down and Return in the pop-up",
            std::string(kControlT) + "key 40\nkey 40\nkey 40\n" + kReturn + "key 40\n" + kReturn + kControlQ,
            "alert: Menu selected: 65541; pop-up: 4\n"},
        // The About item: the first item of the application menu, whose
        // title starts the bar. Escape leaves the pop-up without a choice.
        {"a click on the About item, then Escape in the pop-up",
            std::string("click 10 10\nmove 20 30\nclick 20 30\nkey 27 27\n") + kControlQ,
            "alert: Menu selected: 65537; pop-up: 0\n"},
        // The Checks menu (its title at x 115 to 181): a click on the
        // disabled "Inserted" (item 2, y 41 to 58) chooses nothing and
        // leaves the menu open; then "Renamed" (item 3, y 59 to 76) is
        // chosen.
        {"a click on a disabled item, then one on an enabled item",
            std::string("click 145 10\nmove 160 50\nclick 160 50\nmove 160 68\nclick 160 68\nkey 27 27\n")
                + kControlQ,
            "alert: Menu selected: 65539; pop-up: 0\n"},
    };
    for (const Case& c : cases) {
        const std::string output = RunMenusScript(c.script);
        EXPECT_NE(output.find(c.alert), std::string::npos) << c.name << "\n" << output;
        EXPECT_EQ(output.find("alert: Menu selected: "), output.rfind("alert: Menu selected: "))
            << "one choice only\n" << c.name << "\n" << output;
        EXPECT_NE(output.find("the session closed for good"), std::string::npos) << c.name << "\n" << output;
    }
}

} // namespace menu_commands_test
