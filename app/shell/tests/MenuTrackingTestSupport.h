// Menus tracked for real on the headless frame under the tests' scheduler:
// the program's resources open, the User environment's bar shown and the
// menu loop giving the processes their turns.
#pragma once

#include "app/shell/StandardMenuBars.h"
#include "process/tests/ShellTestSupport.h"
#include "platform/display/HeadlessFrame.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbMenuTracking.h"
#include "platform/toolbox/TbResources.h"

#include <gtest/gtest.h>

#include <memory>

class MenuTrackingTest : public SchedulerTest {
protected:
    void SetUp() override
    {
        SchedulerTest::SetUp();
        TbResetInputState();
        TbResetEventQueue();
        fFrame = HeadlessFrame::Open(640, 400);
        ASSERT_NE(fFrame, nullptr);
        fFrame->Install();
        fRefNum = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
        ASSERT_GE(fRefNum, 0);
        ASSERT_TRUE(BuildStandardMenuBars());
        ShowMenuBarByIndex(kUserEnvironmentBar);
        RegisterMenuTrackingScheduler();
    }
    void TearDown() override
    {
        UnregisterMenuTrackingScheduler();
        TbSetMenuTrackStepHook(nullptr, nullptr);
        ReleaseStandardMenuBars();
        if (fRefNum >= 0)
            TbCloseResFile(fRefNum);
        fFrame.reset();
        TbResetEventQueue();
        TbResetInputState();
        SchedulerTest::TearDown();
    }
    std::unique_ptr<HeadlessFrame> fFrame;
    int16_t fRefNum = -1;
};
