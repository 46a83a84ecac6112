// A tool window's modal loop under the scheduler: the window's process
// waits in it while another process keeps counting its steps and, after a
// number of them, queues Escape for the window's process (or asks it to
// stop). The other process runs all the while; the window ends cancelled
// and, once closed, leaves no window behind.
#include "app/dialogs/AWindowDesc.h"
#include "app/dialogs/ToolViewDrawing.h"

#include "process/ProcessEvents.h"
#include "process/ProcessScheduler.h"
#include "process/WindowTable.h"
#include "process/tests/ShellTestSupport.h"
#include "language/runtime/MethodExecution.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbWindows.h"

#include <gtest/gtest.h>

namespace tool_window_scheduling_test {

// Shared by the two processes and the test. The window field doubles as a signal: it is set while
// the tool window is open and null before and after.
struct WindowRun {
    bool stopInstead = false;
    WindowPtr window = nullptr;
    int32_t result = -1;
    bool windowGone = false;
    int32_t stepsWhileOpen = 0;
};
WindowRun* sRun = nullptr;
// Steps the counter takes with the window open before it answers, enough to show that the modal
// loop gives way repeatedly.
constexpr int32_t kStepsBeforeAnswer = 10;

class BrowserDesc : public AWindowDesc {
public:
    int16_t GetResourceID() override { return 128; }
};

void WindowProcess(void*)
{
    WindowRun& run = *sRun;
    auto* desc = new BrowserDesc();
    int16_t error = 0;
    // Stored before the modal loop starts, because the counter watches this field to learn that
    // the window is open.
    run.window = OpenToolWindow(desc, "Tool", &error);
    if (run.window != nullptr) {
        desc->EventHandler()->RunModal();
        // Read before the close, after which the descriptor is not touched again.
        run.result = desc->Result();
        CloseToolWindow(desc);
        // The old handle is used just as a value to look up: neither the toolbox nor the window
        // table may still know it.
        run.windowGone = !TbIsWindow(run.window) && FindWindowIndex(run.window) == 0;
    }
    // Lets the counter leave its loop, which after its answer waits for this null.
    run.window = nullptr;
    EndCurrentProcess();
}

void CounterProcess(void*)
{
    WindowRun& run = *sRun;
    bool answered = false;
    // Runs until it has answered and the window is gone. The limit of 400 ends it too when no
    // window opens or the answer has no effect.
    for (int32_t step = 0; step < 400 && (!answered || run.window != nullptr); ++step) {
        if (run.window != nullptr)
            ++run.stepsWhileOpen;
        // The count reaches 10 once, and the answered flag keeps the answer single.
        if (run.window != nullptr && !answered && run.stepsWhileOpen == kStepsBeforeAnswer) {
            answered = true;
            if (run.stopInstead) {
                // The state is reached through the current process, so process 1 is made current
                // for one line and this process, 2, put back before it yields.
                SetCurrentProcessNumber(1);
                CurrentProcessState()->stopRequested = 1;
                SetCurrentProcessNumber(2);
            } else {
                TbEventRecord escape{};
                escape.what = kTbKeyDownEvent;
                // 27 is the character code of Escape.
                escape.message = 27;
                escape.modifiers = kTbButtonUpModifier;
                EXPECT_TRUE(QueueProcessEvent(escape, 1));
            }
        }
        // The scheduler is cooperative: without this the window's process would not get a turn.
        YieldNow();
    }
    EndCurrentProcess();
}

class ToolWindowSchedulingTest : public SchedulerTest {
protected:
    void SetUp() override
    {
        SchedulerTest::SetUp();
        *CurrentProcessState() = ProcessLanguageState{};
        // Just the calls listed here are given, each passing the shell's opaque window on to the
        // toolbox.
        ShellWindowSystem windows;
        windows.isVisible = [](ShellWindow w, void*) { return TbIsWindowVisible(static_cast<WindowPtr>(w)); };
        windows.show = [](ShellWindow w, void*) { TbShowWindow(static_cast<WindowPtr>(w)); };
        windows.hide = [](ShellWindow w, void*) { TbHideWindow(static_cast<WindowPtr>(w)); };
        windows.dispose = [](ShellWindow w, void*) { TbDisposeWindow(static_cast<WindowPtr>(w)); };
        windows.exists = [](ShellWindow w, void*) { return TbIsWindow(static_cast<WindowPtr>(w)); };
        SetShellWindowSystem(windows);
        fResources = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
        ASSERT_GT(fResources, 0);
        TbUseResFile(fResources);
        RegisterViewKinds();
        // The font layer starts on the main stack, as the program's start
        // does, not on a process's smaller one.
        (void)ToolMeasureFont(0, 12, 0);
    }
    void TearDown() override
    {
        DisposeViewRegistries();
        *CurrentProcessState() = ProcessLanguageState{};
        if (fResources > 0)
            TbCloseResFile(fResources);
        SetShellWindowSystem({});
        TbDisposeAllWindows();
        SchedulerTest::TearDown();
    }

    static void RunBoth(WindowRun* run)
    {
        // The processes read the record through this pointer, so it must be set before the first
        // step and stay set until both have ended.
        sRun = run;
        // The numbers matter: the counter addresses the window's process as 1 and itself as 2.
        ASSERT_EQ(CreateProcessFiber(&WindowProcess, 1, 0, true), 1);
        ASSERT_EQ(CreateProcessFiber(&CounterProcess, 1, 0, true), 2);
        int steps = 0;
        while (AnyInUse() && steps < 2000) {
            // The test's clock moves one tick for each step, so that waits measured in ticks can
            // run out.
            ++gTestTicks;
            RunSchedulerStep(/*pollEvents=*/false);
            ++steps;
        }
        EXPECT_FALSE(AnyInUse()) << "the tool window never ended";
        sRun = nullptr;
    }

    int16_t fResources = 0;
};

TEST_F(ToolWindowSchedulingTest, AnotherProcessRunsWhileTheWindowWaitsAndItsKeyEndsIt)
{
    // Both ways of ending must give the same result, cancelled, and leave the same clean state.
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "asked to stop" : "Escape");
        WindowRun run;
        run.stopInstead = stop;
        RunBoth(&run);
        EXPECT_GE(run.stepsWhileOpen, kStepsBeforeAnswer);
        EXPECT_EQ(run.result, kToolWindowCancelled);
        EXPECT_TRUE(run.windowGone);
    }
}

} // namespace tool_window_scheduling_test
