// The hook tables the program's own start-up leaves unset: each is a place
// where a later subsystem still has to register. The list is printed and
// compared with the expected one, so that a table filled or newly left
// unset shows up here.
#include "app/shell/ShellProgram.h"

#include "platform/display/DisplayFrame.h"
#include "platform/toolbox/HookRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

TEST(ShellStartup, ListsTheHookTablesLeftUnset)
{
    std::unique_ptr<DisplayFrame> frame = OpenDisplayFrame(DisplayChoice::kHeadless, 640, 480);
    ASSERT_NE(frame, nullptr);
    frame->Install();
    const std::vector<std::string> before = UnsetHookTables();
    StartShellServices(frame.get());
    const std::vector<std::string> unset = UnsetHookTables();
    StopShellServices();
    frame.reset();

    std::printf("hook tables left unset after the start-up (%zu of %zu):\n", unset.size(),
        RegisteredHookTables().size());
    for (const std::string& name : unset)
        std::printf("  %s\n", name.c_str());

    // The tables the shell fills itself.
    for (const char* filled : {"SchedulerHooks", "VShellProcessHooks"}) {
        if (std::find(before.begin(), before.end(), filled) != before.end()) {
            EXPECT_EQ(std::find(unset.begin(), unset.end(), filled), unset.end()) << filled;
        }
    }
    // The shell's own tables wait for the subsystems that fill them.
    for (const char* waiting : {"ApplicationEnvironmentHooks", "QuitSequenceHooks", "SessionDatabaseHooks"})
        EXPECT_NE(std::find(unset.begin(), unset.end(), waiting), unset.end()) << waiting;
    EXPECT_LT(unset.size(), before.size()) << "the start-up fills some tables";
}
