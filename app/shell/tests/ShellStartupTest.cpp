// The shell's start-up: the hook tables it fills itself are set while it
// runs and unset again after its stop. The tables it leaves unset are
// printed; which of them the whole program may leave unset, the start-up
// test of kqclient checks against its list.
#include "app/shell/ShellProgram.h"

#include "platform/display/DisplayFrame.h"
#include "platform/toolbox/HookRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace ShellStartupTest_local {

TEST(ShellStartup, ListsTheHookTablesLeftUnset)
{
    std::unique_ptr<DisplayFrame> frame = OpenDisplayFrame(DisplayChoice::kHeadless, 640, 480);
    ASSERT_NE(frame, nullptr);
    frame->Install();
    const std::vector<std::string> before = UnsetHookTables();
    StartShellServices(frame.get());
    const std::vector<std::string> unset = UnsetHookTables();
    const std::vector<std::string> unsetDelegates = UnsetDelegateSlots();
    StopShellServices();
    const std::vector<std::string> after = UnsetHookTables();
    const std::vector<std::string> afterDelegates = UnsetDelegateSlots();
    frame.reset();

    std::printf("hook tables left unset after the start-up (%zu of %zu):\n", unset.size(),
        RegisteredHookTables().size());
    for (const std::string& name : unset)
        std::printf("  %s\n", name.c_str());

    // The tables the shell fills itself or through the layers' own
    // registration at start-up.
    for (const char* filled : {"SchedulerHooks", "TbDebugHooks", "TbShortageHooks"}) {
        if (std::find(before.begin(), before.end(), filled) != before.end()) {
            EXPECT_EQ(std::find(unset.begin(), unset.end(), filled), unset.end()) << filled;
        }
    }
    // The shell's own tables wait for the subsystems that fill them.
    const std::vector<std::string> unsetSlots = UnsetDelegateSlots();
    for (const char* waiting : {"ApplicationEnvironmentDelegate", "SessionLayers"})
        EXPECT_NE(std::find(unsetSlots.begin(), unsetSlots.end(), waiting), unsetSlots.end()) << waiting;
    EXPECT_LT(unset.size(), before.size()) << "the start-up fills some tables";
    // Which tables the whole program may leave unset is the start-up test of
    // kqclient's to say, against its list: the shell's start-up alone leaves
    // those the layers above fill.
    // What the start-up filled is unset again after the stop.
    for (const char* stopped : {"TbShortageHooks"})
        EXPECT_NE(std::find(after.begin(), after.end(), stopped), after.end()) << stopped;
    // The delegates the shell hands in, and those it takes back at the stop.
    for (const char* filled : {"VFontService", "VFrameworkLayers.initDrawingLayer", "VKeyboardHost", "VIntlKeyboard",
             "ShellProcesses", "GraphicsWindowLayer", "BitmapCachingPolicy", "PictureFileImporter", "IconBitmaps",
             "LookLabelDrawer", "FileTypeAnswers", "LookObjectAnswers"})
        EXPECT_EQ(std::find(unsetDelegates.begin(), unsetDelegates.end(), filled), unsetDelegates.end()) << filled;
    for (const char* stopped : {"VFontService", "VFrameworkLayers.initDrawingLayer", "VKeyboardHost", "BitmapCachingPolicy",
             "FileTypeAnswers"})
        EXPECT_NE(std::find(afterDelegates.begin(), afterDelegates.end(), stopped), afterDelegates.end()) << stopped;
}

// One copy runs per program folder: the folder is that of the executable.
TEST(ShellStartup, TheProgramFolderIsTheExecutablesFolder)
{
    const std::string folder = ShellProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), '/');
    EXPECT_NE(folder.back(), '/');
    EXPECT_TRUE(std::filesystem::exists(folder + "/kq_app_shell_tests"));
}

} // namespace ShellStartupTest_local
