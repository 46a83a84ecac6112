/*
 * Checks the message queues and listeners that belong to processes, a few helpers for bits,
 * handles, arrays and buffers, and the two dialog state queries. The fixture swaps in scheduler
 * hooks that know three processes, and sCurrent decides which of them is calling. A test acts as
 * another process by changing sCurrent between calls. The plain tests at the end run without those
 * hooks.
 */
#include "structure/SharedServices.h"
#include "structure/tests/DialogContextFake.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/base/BlockRoutines.h"
#include "framework/core/SchedulerHooks.h"
#include "framework/core/VArrayKinds.h"
#include "platform/toolbox/TbMemory.h"

namespace {

// Processes 1 to 3 exist; process 3 is ending. The current one is settable.
int16_t sCurrent = 1;

class SharedServicesTest : public testing::Test {
protected:
    void SetUp() override
    {
        fSaved = CurrentSchedulerHooks();
        // Starting from a copy of the saved hooks replaces two of them and leaves the rest
        // working.
        SchedulerHooks hooks = fSaved;
        hooks.currentProcess = [](void*) { return sCurrent; };
        hooks.processState = [](int16_t process, bool* ended, bool* active, void*) {
            *ended = process == 3;
            *active = true;
            return process >= 1 && process <= 3;
        };
        SetSchedulerHooks(hooks);
        sCurrent = 1;
    }
    void TearDown() override
    {
        // Listeners and queues outlive a test, so they are dropped here, while the test hooks
        // still know processes 1 to 3.
        for (int16_t p = 1; p <= 3; ++p)
            EndProcessResMessages(p);
        SetSchedulerHooks(fSaved);
    }

    SchedulerHooks fSaved;
};

TEST_F(SharedServicesTest, ListenersBelongToTheLastProcessThatAddedThem)
{
    int listener = 0;
    sCurrent = 1;
    // Key and pointer together identify a listener. Adding the same pair as process 2 gives the
    // same index and no second entry, but the owner changes from 1 to 2.
    int32_t first = AddResListener(7, &listener);
    sCurrent = 2;
    EXPECT_EQ(AddResListener(7, &listener), first);
    ASSERT_EQ(CountResListeners(), 1);
    int32_t key;
    void* who;
    int16_t process;
    ASSERT_TRUE(ResListenerAt(0, &key, &who, &process));
    EXPECT_EQ(process, 2);
    // Process 1 no longer owns the listener, so nothing goes. Ending the messages of process 2
    // takes its listeners along.
    RemoveProcessResListeners(1);
    EXPECT_EQ(CountResListeners(), 1);
    EndProcessResMessages(2);
    EXPECT_EQ(CountResListeners(), 0);
}

struct Delivery {
    std::vector<int16_t> seen;
};

TEST_F(SharedServicesTest, MessagesPostedWhileDeliveringArriveInTheSameCall)
{
    static Delivery delivery;
    // The static keeps its contents if the test is repeated in one run.
    delivery.seen.clear();
    // Message 1 posts message 3 while 2 is still waiting, so 3 is queued behind it and the order
    // is 1, 2, 3. The posted callback only records, which lets the queue run dry.
    ResMessageCallback callback = [](void* data, int16_t first, int16_t) {
        auto* d = static_cast<Delivery*>(data);
        d->seen.push_back(first);
        if (first == 1)
            PostResMessage(1, [](void* data2, int16_t f, int16_t) { static_cast<Delivery*>(data2)->seen.push_back(f); },
                data, 3, 0);
    };
    PostResMessage(1, callback, &delivery, 1, 0);
    PostResMessage(1, callback, &delivery, 2, 0);
    PostResMessage(3, callback, &delivery, 9, 0);   // ending: dropped
    PostResMessage(4, callback, &delivery, 9, 0);   // no such process
    sCurrent = 2;
    DeliverResMessages();
    EXPECT_TRUE(delivery.seen.empty()) << "another process's queue";
    sCurrent = 1;
    DeliverResMessages();
    EXPECT_EQ(delivery.seen, (std::vector<int16_t>{1, 2, 3}));
}

TEST(SharedServices, SmallHelpers)
{
    uint8_t bits[2] = {};
    // Bit 9 is in byte 9 / 8 = 1 at place 9 % 8 = 1, counted from the lowest bit, hence 0x02.
    BitArraySet(bits, 9);
    EXPECT_TRUE(BitArrayTest(bits, 9));
    EXPECT_FALSE(BitArrayTest(bits, 8));
    EXPECT_EQ(bits[1], 0x02);

    Handle h = TbNewHandle(2);
    (*h)[0] = 'a';
    (*h)[1] = 'b';
    ASSERT_TRUE(AppendToHandle(h, "cd", 2));
    // Read through the handle again, since growing it may move the block.
    EXPECT_EQ(std::string(*h, 4), "abcd");
    TbDisposeHandle(h);

    VLongArray longs(4, 0);
    EXPECT_EQ(longs.AppendLong(5), 0);
    VWordArray words(4, 0);
    EXPECT_EQ(words.AppendLong(5), -1) << "only arrays of 4-byte elements";

    uint8_t buffer[8] = {};
    // Starting at offset 1, the two bytes go to 1 and 2 and the cursor stops at 3.
    ByteBufferCursor cursor = {buffer, 1};
    CopyIntoBufferAt(&cursor, "xy", 2);
    EXPECT_EQ(cursor.offset, 3);
    EXPECT_EQ(buffer[2], 'y');

    // No design environment: the request answers 0.
    EXPECT_EQ(RequestDesignEditor(1, 2, nullptr, 0), 0);
}

TEST(SharedServices, DialogContextStates)
{
    // Static, so that the lambda can read it without a capture.
    static uint8_t flags = 0;
    static FakeDialogContext context([] { return flags; });
    SetDialogContextDelegate(context);
    struct Case {
        uint8_t flags;
        bool first, secondOnly;
    };
    // 1 means the first state and 2 the second alone; 6 is 2 with 4 added, and the 4 turns the
    // second answer off.
    for (const Case& c : {Case{0, false, false}, Case{1, true, false}, Case{2, false, true}, Case{6, false, false}}) {
        flags = c.flags;
        EXPECT_EQ(InFirstDialogState(), c.first) << int(c.flags);
        EXPECT_EQ(InSecondDialogStateOnly(), c.secondOnly) << int(c.flags);
    }
    ResetDialogContextDelegate();
}

} // namespace
