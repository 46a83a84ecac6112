// The hook tables after the framework's start-up: lists (prints) every table
// that nothing registered into, and checks that the tables the start-up
// fills itself are set while the framework runs and withdrawn at shutdown.
#include "framework/startup/FrameworkStartup.h"

#include "framework/core/VMemoryMgr.h"
#include "framework/core/tests/SystemTestSupport.h"
#include "framework/files/ProgramResourceFile.h"
#include "platform/toolbox/HookRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace systemtest;

namespace {

// A host that answers every selector with success and changes nothing.
int32_t QuietHost(int16_t, HostParamBlock* block)
{
    block->error = 0;
    return 0;
}

bool IsUnset(const std::string& name)
{
    const std::vector<std::string> unset = UnsetHookTables();
    return std::find(unset.begin(), unset.end(), name) != unset.end();
}

class HookRegistryStartupTest : public testing::Test {
protected:
    void SetUp() override
    {
        WriteResourceFile(fFolder.PathOf("ResKQ.RSR"),
            {{FourCC("STR#"), 9003, "", StringList({"False", "True"})}});
        SetProgramResourceFile(fFolder.PathOf("ResKQ.RSR").c_str());
        fMemoryMgr = gMemoryMgr;
    }
    void TearDown() override
    {
        FrameworkShutdown();
        SetProgramResourceFile(nullptr);
        gMemoryMgr = fMemoryMgr;
    }

    ScratchFolder fFolder;
    VMemoryMgr* fMemoryMgr = nullptr;
};

TEST_F(HookRegistryStartupTest, StartupSetsItsOwnTablesAndListsTheRest)
{
    FrameworkStartup(QuietHost, -2);
    ASSERT_TRUE(IsFrameworkStarted());

    const std::vector<std::string> unset = UnsetHookTables();
    std::printf("Hook tables left unset after the framework's start-up (%zu of %zu):\n",
        unset.size(), RegisteredHookTables().size());
    for (const std::string& name : unset)
        std::printf("  %s\n", name.c_str());

    // What the start-up registers itself, with a host and a system object.
    const char* const startupTables[] = {
        "VTextFormHooks",
    };
    for (const char* name : startupTables)
        EXPECT_FALSE(IsUnset(name)) << name;
    // And the shared segments of the memory manager, the file types of the
    // system object and the shutdown.
    std::vector<std::string> unsetSlots = UnsetDelegateSlots();
    for (const char* name : {"VSegmentSource", "FileTypeAnswers", "FrameworkShutdownHandler"})
        EXPECT_EQ(std::find(unsetSlots.begin(), unsetSlots.end(), name), unsetSlots.end()) << name;

    // The tables the start-up made for its services are withdrawn with them.
    FrameworkShutdown();
    unsetSlots = UnsetDelegateSlots();
    EXPECT_NE(std::find(unsetSlots.begin(), unsetSlots.end(), "FileTypeAnswers"), unsetSlots.end());
    const char* const withdrawnTables[] = {
        "VTextFormHooks",
    };
    for (const char* name : withdrawnTables)
        EXPECT_TRUE(IsUnset(name)) << name;
}

} // namespace
