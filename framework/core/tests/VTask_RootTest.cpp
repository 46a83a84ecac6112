// Tasks and their messages: the lists of windows and messages, and idling
// at the caret's pace.
#include "framework/core/VTask_Root.h"
#include "framework/core/VWindowLayerServices.h"

#include "framework/core/VMessage.h"
#include "framework/core/VText.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace VTask_RootTest_local {

namespace {

// A task of the root class alone, counting its idle passes.
class PlainTask : public VTask_Root {
public:
    using VTask_Root::VTask_Root;

    void Delay(int32_t) override {}
    void Resume() override {}
    bool Run() override { return false; }
    void Pause() override {}
    // Counts the pass and answers false. IdleTick is expected to have reached this once for each
    // pass it really makes, so the count tells a pass from a refused tick.
    bool AfterIdle() override
    {
        ++fAfterIdle;
        return false;
    }

    int32_t fAfterIdle = 0;
};

// The window layer as the tests see it: visible windows and idle calls.
std::set<VObject*> sVisible;
// Read with the index operator, which adds a zero entry for a window not yet seen, so a window
// that was never idled compares equal to 0.
std::map<VObject*, int32_t> sIdled;
std::map<VObject*, bool> sShown;
// When set, the idle call takes the window out of this task while the task is still in its idle
// pass. Null leaves the list alone.
VTask_Root* sRemoveOnIdle = nullptr;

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
    // Without a title it answers false and leaves out untouched; a test sets title to have one
    // given.
    bool TaskWindowTitle(VObject*, VString& out) override
    {
        if (title == nullptr)
            return false;
        out.FromAnsiCString(title);
        return true;
    }
    const char* title = nullptr;
};
TestWindowLayer sTestWindowLayer;

class VTaskRootTest : public testing::Test {
protected:
    // The records are globals keyed by address and outlive a test. A later test's stack objects
    // can land on the same addresses, so stale entries would pass for its own windows unless
    // cleared here.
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

TEST_F(VTaskRootTest, ConstructionSetsStateStackAndFlag)
{
    // Without arguments the task is in the default state, while the constructor with owner and
    // stack size below leaves it in the created state.
    PlainTask standard;
    EXPECT_EQ(standard.GetState(), kTaskStateDefault);
    EXPECT_EQ(standard.GetStackSize(), 0);
    EXPECT_EQ(standard.GetFlag(), 1);
    EXPECT_EQ(standard.GetOwner(), nullptr);

    VObject owner;
    PlainTask task(&owner, 32000, 0);
    EXPECT_EQ(task.GetState(), kTaskStateCreated);
    EXPECT_EQ(task.GetStackSize(), 32000);
    EXPECT_EQ(task.GetOwner(), &owner);
    EXPECT_EQ(task.GetProcess(), 0);
    EXPECT_EQ(task.HandleMessage(nullptr), 0);
    EXPECT_FALSE(task.CallHook14(nullptr, 1, 2));
    task.Quit();
    EXPECT_EQ(task.GetState(), kTaskStateQuit);
}

TEST_F(VTaskRootTest, MessagesComeBackInTheOrderTheyWerePosted)
{
    PlainTask task;
    EXPECT_EQ(task.PopMessage(), nullptr);
    // The messages live on the test's stack, and the checks compare addresses: the queue must hand
    // back the very objects posted. An empty queue answers null, both before the first post and
    // after the last pop.
    VMessage first(nullptr, 10, 100, 0);
    VMessage second(nullptr, 20, 200, 1);
    task.PostMessage(&first);
    task.PostMessage(&second);
    EXPECT_EQ(task.CountMessages(), 2);
    EXPECT_EQ(task.PopMessage(), &first);
    EXPECT_EQ(task.PopMessage(), &second);
    EXPECT_EQ(task.PopMessage(), nullptr);
}

// Needs no task or window layer, so it runs outside the fixture.
TEST(VMessageTest, TheAnswerIsSetOnce)
{
    VObject from;
    VMessage message(&from, 1001, -5, 1);
    VObject* sender = nullptr;
    int32_t code = 0;
    intptr_t parameter = 0;
    message.GetAll(&sender, &code, &parameter);
    EXPECT_EQ(sender, &from);
    EXPECT_EQ(code, 1001);
    EXPECT_EQ(parameter, -5);
    EXPECT_EQ(message.GetFlag(), 1);
    EXPECT_FALSE(message.IsAnswered());
    // An unanswered message also gives 0, so only IsAnswered tells "no answer yet" from an answer
    // of 0.
    EXPECT_EQ(message.GetAnswer(), 0);
    message.SetAnswer(1);
    EXPECT_TRUE(message.IsAnswered());
    EXPECT_EQ(message.GetAnswer(), 1);
}

TEST_F(VTaskRootTest, IdleTickIdlesTheVisibleWindowsOncePerInterval)
{
    PlainTask task;
    VObject shown;
    VObject hidden;
    task.AddWindow(&shown);
    task.AddWindow(&hidden);
    sVisible.insert(&shown);
    // The first tick makes a pass at once. The second follows directly, inside the interval, and
    // must be refused; the counts below stay at 1 because of that.
    EXPECT_TRUE(task.IdleTick());
    EXPECT_FALSE(task.IdleTick()) << "within the idle interval";
    EXPECT_EQ(sIdled[&shown], 1);
    EXPECT_EQ(sIdled[&hidden], 0);
    // Counted per pass and not per window: two windows were added, yet the hook ran once.
    EXPECT_EQ(task.fAfterIdle, 1);
}

TEST_F(VTaskRootTest, WindowsLeaveTheTaskWithoutBeingDeleted)
{
    // The windows are stack objects, so a task that deleted them on removal or in its destructor
    // would break the test.
    PlainTask task;
    VObject a;
    VObject b;
    task.AddWindow(&a);
    task.AddWindow(&b);
    task.RemoveWindow(&a);
    EXPECT_EQ(task.CountWindows(), 1);
    EXPECT_FALSE(task.HasWindow(&a));
    // A window that leaves the task during its idle call.
    sVisible = {&b};
    // From here the idle call shrinks the window list while Idle is working through it. The pass
    // must still idle b exactly once and end with an empty list.
    sRemoveOnIdle = &task;
    task.Idle();
    EXPECT_EQ(sIdled[&b], 1);
    EXPECT_EQ(task.CountWindows(), 0);
    task.ShowWindows(true);
    EXPECT_TRUE(sShown.empty()) << "the root class shows nothing";
}

} // namespace

} // namespace VTask_RootTest_local
