// The real kqclient, headless against the served sample, shows the User
// environment's menu bar and ends through File > Quit chosen by scripted
// keys: F10 and the arrows, and Alt with the menus' first letters.
#include "app/kqclient/tests/ServedSampleTest.h"

#include <fstream>
#include <string>
#include <vector>

namespace {

class MenusWiringTest : public ServedSampleTest {};

TEST_F(MenusWiringTest, FileQuitChosenFromTheKeyboardEndsTheProgram)
{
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
    };
    for (const Case& c : cases) {
        const std::string script = fFolder + "/input";
        NativeChildProcess client;
        ASSERT_EQ(StartClient("Alice", "alice-pw", &client, {}, {"KQ_HEADLESS_INPUT=" + script}), 0) << c.name;
        std::string output;
        ASSERT_TRUE(ReadUntil(&client, "kqclient: ready\n", &output)) << c.name << "\n" << output;
        {
            std::ofstream(script + ".part") << c.script;
        }
        std::filesystem::rename(script + ".part", script);
        int32_t status = -1;
        output += ReadToEnd(&client, &status);
        EXPECT_EQ(status, 0) << c.name << "\n" << output;
        EXPECT_NE(output.find("kqclient: menu command 1700/11\n"), std::string::npos) << c.name << "\n" << output;
        EXPECT_NE(output.find("the session closed for good"), std::string::npos) << c.name << "\n" << output;
        EXPECT_FALSE(std::filesystem::exists(script)) << "the program took the script";
    }
}

} // namespace
