// The engine bridge's task: its process operations go to the host, and its
// windows are the window layer's, seen through the task window hooks.
#include "db/engine/VTask.h"

#include "db/engine/VEngine.h"
#include "db/engine/VEngineTasks.h"
#include "framework/core/VText.h"
#include "framework/core/VWindowLayerServices.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace {

// The window layer as the tests see it: visible windows and idle calls.
std::set<VObject*> sVisible;
// Number of idle calls each window has had.
std::map<VObject*, int32_t> sIdled;
// Last show or hide order per window. A window that got no order has no entry, so the size tells
// how many were reached.
std::map<VObject*, bool> sShown;
VTask_Root* sRemoveOnIdle = nullptr;

// Stands in for the window layer. It answers from the sets and maps above and records what a task
// asks of it, so a test prepares the answers first and reads the records afterwards.
struct TestWindowLayer final : VWindowLayerServices {
    bool Fills(Slot) const override { return true; }
    bool TaskWindowVisible(VObject* window) override { return sVisible.count(window) != 0; }
    void TaskWindowIdle(VObject* window, int32_t argument) override
    {
        EXPECT_EQ(argument, 0);
        ++sIdled[window];
        if (sRemoveOnIdle != nullptr)
            sRemoveOnIdle->RemoveWindow(window);
    }
    void ShowTaskWindow(VObject* window, bool show) override { sShown[window] = show; }
    void* TaskToolboxWindow(VObject* window) override { return window; }
    bool TaskWindowTitle(VObject*, VString& out) override
    {
        // With no title set the call reports failure and leaves the output string untouched.
        if (title == nullptr)
            return false;
        out.FromAnsiCString(title);
        return true;
    }
    const char* title = nullptr;
};
TestWindowLayer sTestWindowLayer;

// The records are file-level and outlive a test, so each test starts by emptying them and
// installing the fake layer, and ends by taking the layer out again.
class VTaskWindowsTest : public testing::Test {
protected:
    void SetUp() override
    {
        sVisible.clear();
        sIdled.clear();
        sShown.clear();
        sRemoveOnIdle = nullptr;
        sTestWindowLayer.title = nullptr;
        SetWindowLayerServices(sTestWindowLayer);
    }
    void TearDown() override { ResetWindowLayerServices(); }
};

// --- the engine bridge's task ---

struct HostState {
    // The process the host reports as running. A task built under it gets 4 as its creator, and a
    // task whose own process is 4 counts as the caller itself.
    int32_t currentProcess = 4;
    std::vector<int16_t> selectors;
    std::vector<HostParamBlock> blocks;
    int32_t newProcessNumber = 9;
    // Yields left until endingTask loses its process; -1 keeps the countdown off.
    int32_t yieldsBeforeEnd = -1;
    VTask_Root* endingTask = nullptr;
};
HostState sHost;

// Clears a task's process the way its process's end does.
class TestTask : public VTask {
public:
    TestTask(const VString* name, int32_t stackSize)
        : VTask(nullptr, name, stackSize, /*hidden=*/false)
    {
    }
    void SetProcessForTest(int32_t process) { SetProcess(process); }
};

// The fake host entry point. It stores a copy of the block before it writes an answer, so the
// records hold what the engine sent. It reports success for every selector, known or not.
int32_t TaskHost(int16_t selector, HostParamBlock* block)
{
    sHost.selectors.push_back(selector);
    sHost.blocks.push_back(*block);
    block->error = 0;
    switch (selector) {
    case kHostSelectorCurrentProcess:
        block->param1 = sHost.currentProcess;
        break;
    case kHostSelectorNewProcess:
        // The process is never run here: it would need a scheduler.
        block->param1 = sHost.newProcessNumber;
        break;
    case kHostSelectorYieldNow:
        // Counts down only while positive, so neither -1 nor a finished countdown fires. From 3
        // the yields leave 2, 1 and 0, and the third one clears the process. The cast needs
        // endingTask to point to a TestTask.
        if (sHost.yieldsBeforeEnd > 0 && --sHost.yieldsBeforeEnd == 0)
            static_cast<TestTask*>(sHost.endingTask)->SetProcessForTest(0);
        break;
    default:
        break;
    }
    return 0;
}

class VTaskTest : public VTaskWindowsTest {
protected:
    void SetUp() override
    {
        VTaskWindowsTest::SetUp();
        sHost = HostState();
        gEngine = new VEngine(TaskHost);
        // Drops whatever the host was asked while the engine was being built, so a test sees only
        // later calls.
        sHost.selectors.clear();
        sHost.blocks.clear();
    }
    void TearDown() override
    {
        delete gEngine;
        gEngine = nullptr;
        gHostEntryPoint = nullptr;
        VTaskWindowsTest::TearDown();
    }

    int32_t Count(int16_t selector) const
    {
        int32_t n = 0;
        for (int16_t s : sHost.selectors)
            n += s == selector ? 1 : 0;
        return n;
    }
};

TEST_F(VTaskTest, ConstructionTakesTheDefaultStackAndTheCreator)
{
    VText name;
    name.FromAnsiCString("Runtime Explorer");
    TestTask task(&name, 0);
    EXPECT_EQ(task.GetStackSize(), kDefaultTaskStackSize);
    EXPECT_EQ(task.GetFlag(), 1);
    EXPECT_EQ(task.GetCreatorProcess(), 4);
    EXPECT_EQ(task.GetState(), kTaskStateCreated);
    char text[40];
    task.GetName().ToCString(text, sizeof text, kCharSetAnsi);
    EXPECT_STREQ(text, "Runtime Explorer");
}

// Starting a task runs its process through the real scheduler: see the
// engine task tests of the host entry point. Here: what Run refuses.
TEST_F(VTaskTest, RunRefusesWithoutAProcessOrWhileRunning)
{
    // Process number 0 stands for no process, so this makes the start fail.
    sHost.newProcessNumber = 0;
    TestTask task(nullptr, 0);
    EXPECT_FALSE(task.Run()) << "the engine started no process";
    EXPECT_EQ(task.GetProcess(), 0);
    EXPECT_EQ(VEngineTaskRunner::Current(), nullptr) << "the runner is gone";
    // A nonzero process is enough for Run to take the task as running.
    task.SetProcessForTest(9);
    EXPECT_FALSE(task.Run()) << "the task runs already";
    delete gEngine;
    gEngine = nullptr;
    // Back to 0, so that the missing engine is the only reason left for the refusal.
    task.SetProcessForTest(0);
    EXPECT_FALSE(task.Run()) << "no engine";
    // The task is destroyed at the end of this body, before TearDown, so an engine is put back for
    // both.
    gEngine = new VEngine(TaskHost);
}

TEST_F(VTaskTest, SleepingAndDeletionWatch)
{
    TestTask task(nullptr, 0);
    task.SetProcessForTest(9);
    // Ticks are sixtieths of a second, rounded down: 1000 ms gives 60, 10 ms is 0.6 and gives 0,
    // 17 ms is 1.02 and gives 1.
    const struct {
        int32_t milliseconds;
        int32_t ticks;
    } cases[] = {{1000, 60}, {10, 0}, {17, 1}};
    for (const auto& c : cases) {
        // Emptied in each round so that block 0 belongs to this sleep.
        sHost.blocks.clear();
        task.SleepMilliseconds(c.milliseconds);
        ASSERT_EQ(sHost.blocks.size(), 1u);
        EXPECT_EQ(sHost.blocks[0].param2, c.ticks) << c.milliseconds;
        EXPECT_EQ(sHost.blocks[0].param1, 9);
    }
    sHost.selectors.clear();
    task.ActivateTaskWindows();
    EXPECT_EQ(sHost.selectors.size(), 1u);

    uint8_t deleted = 0;
    auto* watched = new TestTask(nullptr, 0);
    // The flag lives outside the task, so it can still be read after the delete. The second half
    // shows that a watch taken back leaves it at 0.
    watched->WatchDeletion(&deleted);
    delete watched;
    EXPECT_EQ(deleted, 1);
    deleted = 0;
    watched = new TestTask(nullptr, 0);
    watched->WatchDeletion(&deleted);
    watched->StopWatchingDeletion();
    delete watched;
    EXPECT_EQ(deleted, 0);
}

TEST_F(VTaskTest, AFloaterTaskIsNamedAfterItsOwnersTitle)
{
    // Set before the floater exists, so the title is there whenever the floater asks for it.
    sTestWindowLayer.title = "Toolbox";
    VObject owner;
    VFloaterTask floater(&owner);
    char text[40];
    floater.GetName().ToCString(text, sizeof text, kCharSetAnsi);
    EXPECT_STREQ(text, "Toolbox");
    EXPECT_EQ(floater.GetStackSize(), kFloaterStackSize);
    EXPECT_TRUE(floater.IsHidden());
    EXPECT_EQ(floater.GetSleepTicks(), kFloaterSleepTicks);
    EXPECT_TRUE(floater.RunsEventLoop());
    EXPECT_EQ(floater.GetOwner(), &owner);
    EXPECT_EQ(floater.GetCreatorProcess(), 4);

    // A plain task is the contrast: no sleep ticks, no event loop, and it is not deleted when
    // done.
    TestTask plain(nullptr, 0);
    EXPECT_EQ(plain.GetSleepTicks(), 0);
    EXPECT_FALSE(plain.RunsEventLoop());
    EXPECT_FALSE(plain.DeletesWhenDone());
    VTask named(nullptr, "Compiler", 0, false);
    named.GetName().ToCString(text, sizeof text, kCharSetAnsi);
    EXPECT_STREQ(text, "Compiler");
}

TEST_F(VTaskTest, ProcessOperationsNameTheTasksProcess)
{
    TestTask task(nullptr, 0);
    task.SetProcessForTest(9);
    // Building the task already asked the host for the current process; without this the indexes
    // below would be off.
    sHost.selectors.clear();
    sHost.blocks.clear();
    task.Delay(1000);
    task.Pause();
    task.Resume();
    ASSERT_EQ(sHost.selectors.size(), 3u);
    EXPECT_EQ(sHost.selectors[0], kHostSelectorDelayProcess);
    EXPECT_EQ(sHost.blocks[0].param1, 9);
    EXPECT_EQ(sHost.blocks[0].param2, 60) << "milliseconds as ticks";
    EXPECT_EQ(sHost.selectors[1], kHostSelectorPauseProcess);
    EXPECT_EQ(sHost.selectors[2], kHostSelectorResumeProcess);
    EXPECT_EQ(sHost.blocks[2].param1, 9);

    VObject window;
    sHost.selectors.clear();
    sHost.blocks.clear();
    task.AddWindow(&window);
    ASSERT_EQ(sHost.selectors.size(), 1u);
    EXPECT_EQ(sHost.selectors[0], kHostSelectorSetWindowProcess);
    EXPECT_EQ(sHost.blocks[0].pointer, &window);
    EXPECT_EQ(sHost.blocks[0].param1, 9);

    // This window is never put in sVisible, so ShowWindows has to pass it over.
    VObject hidden;
    task.AddWindow(&hidden);
    sVisible = {&window};
    task.ShowWindows(false);
    // The size is checked first, because reading sShown below would add a missing entry as false
    // and hide a window that got no order.
    EXPECT_EQ(sShown.size(), 1u);
    EXPECT_FALSE(sShown[&window]);
}

TEST_F(VTaskTest, QuitResumesTheProcessAndYieldsUntilItEnds)
{
    TestTask task(nullptr, 0);
    task.SetProcessForTest(9);
    // Quit waits for the process to end, and in this fake only the countdown ends it: the third
    // yield sets the process to 0 and the waiting stops.
    sHost.yieldsBeforeEnd = 3;
    sHost.endingTask = &task;
    task.Quit();
    EXPECT_EQ(task.GetState(), kTaskStateQuit);
    EXPECT_EQ(task.GetProcess(), 0);
    EXPECT_EQ(Count(kHostSelectorResumeProcess), 1);
    EXPECT_EQ(Count(kHostSelectorYieldNow), 3);
}

TEST_F(VTaskTest, QuitFromTheTasksOwnProcessOnlySetsTheState)
{
    TestTask task(nullptr, 0);
    // Equal to sHost.currentProcess, so the task is quitting itself. Waiting here for its own end
    // would hold up that very end, hence no resume and no yield.
    task.SetProcessForTest(4);   // the current process
    task.Quit();
    EXPECT_EQ(task.GetState(), kTaskStateQuit);
    EXPECT_EQ(Count(kHostSelectorResumeProcess), 0);
    EXPECT_EQ(Count(kHostSelectorYieldNow), 0);
}

} // namespace
