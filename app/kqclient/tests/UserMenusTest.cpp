// The real kqclient, headless against kqserver, in the user environment
// (--show-dialog "User Environment;Customers"): each menu of its bar opened
// by keys (F10, then Right to its title), an item picked by the first
// letter of its text (or by Down where several share it), runs the command
// the text says; a dialog the command shows is cancelled by Escape. A
// dimmed item picked so runs nothing. One session for the whole table.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace user_menus_test {

class UserMenusTest : public ServedSampleTest {};

// F10 opens the bar's first menu (the application menu); File is one to
// its right, then Edit, Mode, Run, Records and Tools.
enum Title { kFile = 1, kMode = 3, kRun = 4, kRecords = 5, kTools = 6 };

std::string OpenMenu(Title title)
{
    return kqtest::kIdle + "key 121\n" + kqtest::Repeated(kqtest::kRightKey, title);
}

// The first letter of an item's text, as its key.
std::string FirstLetterOf(const std::string& text)
{
    return kqtest::TypedKeys(std::string(1, char(std::toupper(uint8_t(text[0])))));
}

TEST_F(UserMenusTest, EachItemRunsTheCommandItsTextSays)
{
    fQuickStart = true;
    NativeChildProcess client;
    ASSERT_EQ(StartClient("Designer", "design-pw", &client, {"--show-dialog", "User Environment;Customers"},
                  {"KQ_HEADLESS_INPUT=" + fFolder + "/input", "KQ_DIALOG_INPUT=1"}),
        0);
    std::string output;
    ASSERT_TRUE(ReadUntil(&client, "kqclient: user environment runs\n", &output)) << output;
    struct Case {
        Title title;
        const char* text;      // the item's text; its first letter picks it unless keys are given
        const char* keys;      // else the keys that reach it from the menu's first item
        const char* command;   // what it runs
        bool dialog;           // it shows a dialog, cancelled
    };
    const Case cases[] = {
        {kRecords, "Show All", nullptr, "1800/5", false},
        {kRecords, "Table List", nullptr, "1800/11", false},
        {kRecords, "Table List", nullptr, "1800/11", false},
        {kRecords, "Order By...", nullptr, "1800/9", true},
        // Query opens its submenu on its first item.
        {kRecords, "Query", "key 81 81\nkey 81 81\n", "181/1", true},
        {kRecords, "Query by Example...", "key 81 81\nkey 40 31\nkey 13 13\n", "181/2", true},
        {kRecords, "Query by Formula...", "key 81 81\nkey 40 31\nkey 40 31\nkey 40 31\nkey 13 13\n", "181/4", true},
        {kRun, "Execute Method...", nullptr, "1703/3", true},
        {kTools, "Graph...", nullptr, "1801/3", false},
        {kFile, "Print Job...", nullptr, "1700/8", true},
    };
    for (const Case& c : cases) {
        const size_t from = output.size();
        SendInput(OpenMenu(c.title) + (c.keys != nullptr ? std::string(c.keys) : FirstLetterOf(c.text)));
        if (c.dialog) {
            ASSERT_TRUE(ReadUntil(&client, "kqclient: dialog shown: ", &output, from)) << c.text << "\n" << output;
            SendInput(kqtest::kEscapeKey);
        }
        const std::string done = "kqclient: user environment command " + std::string(c.command) + " done\n";
        ASSERT_TRUE(ReadUntil(&client, done, &output, from)) << c.text << "\n" << output;
    }
    // Dimmed: Mode's Design and File's Flush Cache; Escape closes the menu
    // each leaves open. Show All after them says the keys were taken.
    const size_t dimmed = output.size();
    SendInput(OpenMenu(kMode) + FirstLetterOf("Design") + kqtest::kEscapeKey + OpenMenu(kFile)
        + FirstLetterOf("Flush Cache") + kqtest::kEscapeKey + OpenMenu(kRecords) + FirstLetterOf("Show All"));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: user environment command 1800/5 done\n", &output, dimmed)) << output;
    EXPECT_EQ(output.find("command 1702/1", dimmed), std::string::npos) << output;
    EXPECT_EQ(output.find("command 1700/6", dimmed), std::string::npos) << output;
    // File's Quit ends the session; the sample's exit method says so.
    SendInput(OpenMenu(kFile) + FirstLetterOf("Quit"));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: user environment command 1700/11 done\n", &output, dimmed)) << output;
    ASSERT_TRUE(ReadUntil(&client, "kqclient: dialog shown: runAlert", &output, dimmed)) << output;
    SendInput(kqtest::kReturnKey);
    int32_t status = -1;
    output += ReadToEnd(&client, &status);
    EXPECT_EQ(status, 0) << output;
}

} // namespace user_menus_test
