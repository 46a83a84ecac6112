// Processes and their queues as the framework sees them: the one-process
// answers without the shell, and two processes registered through the hooks
// posting to each other, each filtering, reading and removing its own events.
#include "framework/ui/ShellProcessHooks.h"

#include "framework/ui/VKQEvent.h"
#include "framework/ui/VKQEventQueue.h"
#include "framework/core/SchedulerHooks.h"

#include <gtest/gtest.h>

#include <vector>

namespace ShellProcessHooksTest_local {

namespace {

VKQEvent* NewEvent(int16_t what, uint32_t message)
{
    TbEventRecord record{};
    record.what = what;
    record.message = message;
    return new VKQEvent(record);
}

// Posts a new event and drops the poster's reference, as posters do.
bool Post(int16_t what, uint32_t message, int16_t process)
{
    VKQEvent* event = NewEvent(what, message);
    const bool posted = PostEventToProcess(event, process);
    VKQEvent::Release(event);
    return posted;
}

// Takes every event of the mask from the current process's queue; their
// messages in order.
std::vector<uint32_t> TakeOwnEvents(uint16_t mask)
{
    std::vector<uint32_t> messages;
    VKQEventQueue* queue = GetCurrentProcessEventQueue();
    for (VKQEventIterator it(queue, mask); it.Current() != nullptr; it.Next()) {
        VKQEvent* event = it.Take();
        messages.push_back(event->Record().message);
        VKQEvent::Release(event);
    }
    return messages;
}

// --- without the shell ---

TEST(ShellProcessHooksTest, WithoutTheShellThereIsOneProcessWithOneQueue)
{
    ResetShellProcesses();
    EXPECT_EQ(SchedulerCurrentProcess(), kSchedulerDefaultProcess);
    VKQEventQueue* queue = GetProcessEventQueue(kSchedulerDefaultProcess);
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(GetCurrentProcessEventQueue(), queue);
    EXPECT_EQ(GetProcessEventQueue(2), nullptr);

    EXPECT_TRUE(Post(kTbKeyDownEvent, 7, kSchedulerDefaultProcess));
    EXPECT_FALSE(Post(kTbKeyDownEvent, 8, 2)) << "no queue: nothing is posted";
    EXPECT_FALSE(PostEventToProcess(nullptr, kSchedulerDefaultProcess));
    EXPECT_EQ(TakeOwnEvents(kKQEveryEventMask), (std::vector<uint32_t>{7}));
    EXPECT_EQ(queue->GetCount(), 0);
}

// --- two processes through the hooks ---

struct TwoProcesses {
    VKQEventQueue queues[2];
    int16_t current = 1;
    int32_t posts = 0;
};

class ShellTwoProcessesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SchedulerHooks scheduler;
        scheduler.currentProcess = [](void* context) { return static_cast<TwoProcesses*>(context)->current; };
        scheduler.context = &fShell;
        SetSchedulerHooks(scheduler);
        fQueues.shell = &fShell;
        SetShellProcesses(fQueues);
    }
    void TearDown() override
    {
        ResetShellProcesses();
        SetSchedulerHooks({});
    }

    // The two processes' own queues; the rest as without the shell.
    struct Queues : DefaultShellProcesses {
        TwoProcesses* shell = nullptr;
        VKQEventQueue* ProcessEventQueue(int16_t process) override
        {
            return process == 1 || process == 2 ? &shell->queues[process - 1] : nullptr;
        }
    };
    TwoProcesses fShell;
    Queues fQueues;
};

TEST_F(ShellTwoProcessesTest, EachProcessReadsAndRemovesOnlyItsOwnEvents)
{
    // Process 1 posts to process 2 and to itself.
    EXPECT_TRUE(Post(kTbKeyDownEvent, 21, 2));
    EXPECT_TRUE(Post(kKQActivateEvent, 22, 2));
    EXPECT_TRUE(Post(kTbKeyDownEvent, 23, 2));
    EXPECT_TRUE(Post(kTbMouseDownEvent, 11, 1));
    EXPECT_FALSE(Post(kTbKeyDownEvent, 31, 3)) << "a free process slot";
    EXPECT_EQ(fShell.queues[0].GetCount(), 1);
    EXPECT_EQ(fShell.queues[1].GetCount(), 3);

    // Process 2 runs: its key events first, then what is left.
    fShell.current = 2;
    EXPECT_EQ(SchedulerCurrentProcess(), 2);
    EXPECT_EQ(TakeOwnEvents(1u << kTbKeyDownEvent), (std::vector<uint32_t>{21, 23}));
    EXPECT_EQ(fShell.queues[0].GetCount(), 1) << "process 1's queue is untouched";
    EXPECT_EQ(TakeOwnEvents(kKQEveryEventMask), (std::vector<uint32_t>{22}));

    // Process 1 runs and finds its own event.
    fShell.current = 1;
    EXPECT_EQ(TakeOwnEvents(1u << kTbKeyDownEvent), (std::vector<uint32_t>{}));
    EXPECT_EQ(TakeOwnEvents(1u << kTbMouseDownEvent), (std::vector<uint32_t>{11}));
    EXPECT_EQ(fShell.queues[1].GetCount(), 0);
}

TEST_F(ShellTwoProcessesTest, ARegisteredPosterReceivesThePosts)
{
    struct Poster : DefaultShellProcesses {
        TwoProcesses* shell = nullptr;
        bool PostEvent(VKQEvent* event, int16_t process) override
        {
            ++shell->posts;
            if (process != 2)
                return false;
            shell->queues[1].Append(event);
            return true;
        }
    } poster;
    poster.shell = &fShell;
    SetShellProcesses(poster);
    EXPECT_NE(GetProcessEventQueue(kSchedulerDefaultProcess), nullptr) << "unset entries keep their defaults";
    EXPECT_TRUE(Post(kTbKeyDownEvent, 5, 2));
    EXPECT_FALSE(Post(kTbKeyDownEvent, 6, 1));
    EXPECT_EQ(fShell.posts, 2);
    EXPECT_EQ(fShell.queues[1].GetCount(), 1);
}

} // namespace

} // namespace ShellProcessHooksTest_local
