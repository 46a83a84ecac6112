// The server-message queue (order, memory shortage, the lock between
// processes) and the dispatcher's actions per message type, seen through
// recording hooks. The refetching of server resources is tested against the
// development server in server/tests.
#include "framework/files/ServerMessages.h"

#include "framework/core/HandleHelpers.h"
#include "framework/util/RuntimeServiceHooks.h"

#include "framework/core/SchedulerHooks.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ServerMessagesTest_local {

namespace {

// What the hooks saw, and what they answer.
struct Recorder {
    std::string log;
    // The process the code under test takes itself for. Tests change it to act as one process
    // after another on a single thread.
    int16_t current = 0;
    int16_t front = 0;
    // Answers of the resolver, one per call; null once they run out.
    std::vector<Handle> resolutions;
    // Index of the next answer. It advances only when an answer is handed out, so calls past the
    // end keep getting null.
    size_t resolveCalls = 0;
    // The lock's waiting: the flag registered, and who holds the lock until
    // the first yield.
    std::vector<int16_t*> waitFlags;
    // 0 means no other process holds the lock.
    int16_t holderUntilYield = 0;
    int32_t yields = 0;
    // Makes the sync hook call the dispatcher again while a message is being handled.
    bool reenterOnSync = false;

    void Add(const std::string& entry)
    {
        if (!log.empty())
            log += ' ';
        log += entry;
    }
};

// The hooks are plain functions without captures, so they find the running test's recorder here.
// Set in SetUp, null after TearDown.
Recorder* sRecorder = nullptr;

int16_t Current(void*)
{
    return sRecorder->current;
}

// Plays the other process's turn. Without the release here, a caller waiting for the lock would
// never get it, as nothing else runs.
void Yield(void*)
{
    ++sRecorder->yields;
    if (sRecorder->holderUntilYield != 0) {
        // The holder runs and releases the lock.
        int16_t waiter = sRecorder->current;
        // The release has to come from the process that took the lock, so the current process is
        // switched for the call and then put back.
        sRecorder->current = sRecorder->holderUntilYield;
        UnlockServerMessages();
        sRecorder->current = waiter;
        sRecorder->holderUntilYield = 0;
    }
}

RuntimeServiceHooks RecordingHooks()
{
    RuntimeServiceHooks hooks = {};
    // Logs the call whether or not it finds an answer, so a failed lookup shows in the log as
    // "resolve" too.
    hooks.resolveRelatedFieldPath = [](const uint8_t*, int16_t*, void*) -> Handle {
        Recorder& r = *sRecorder;
        r.Add("resolve");
        return r.resolveCalls < r.resolutions.size() ? r.resolutions[r.resolveCalls++] : nullptr;
    };
    hooks.syncStructureDefinitions = [](void*) {
        sRecorder->Add("sync");
        if (sRecorder->reenterOnSync)
            ProcessServerMessages();
    };
    hooks.resetLastSyncTime = [](void*) { sRecorder->Add("reset"); };
    hooks.refreshTableDefinition = [](Handle, void*) { sRecorder->Add("refreshDef"); };
    hooks.refreshLanguageDefinitions = [](void*) { sRecorder->Add("refreshLanguage"); };
    // The letter tells the four refresh hooks apart and the number is the value passed on: "A5" is
    // the first hook with value 5.
    hooks.explorerRefreshA = [](Handle, int32_t value, void*) { sRecorder->Add("A" + std::to_string(value)); };
    hooks.explorerRefreshB = [](int32_t value, void*) { sRecorder->Add("B" + std::to_string(value)); };
    hooks.explorerRefreshC = [](int32_t value, void*) { sRecorder->Add("C" + std::to_string(value)); };
    hooks.explorerRefreshD = [](Handle, int32_t value, void*) { sRecorder->Add("D" + std::to_string(value)); };
    hooks.designListener = [](int32_t value, void*) { sRecorder->Add("listener" + std::to_string(value)); };
    hooks.resNotification = [](const ServerMessage& m, void*) {
        sRecorder->Add("notice" + std::to_string(ServerMessageValue(m)));
    };
    return hooks;
}

class ServerMessagesTest : public testing::Test {
protected:
    void SetUp() override
    {
        sRecorder = &fRecorder;
        SchedulerHooks scheduler;
        scheduler.currentProcess = &Current;
        scheduler.frontProcess = [](void*) { return sRecorder->front; };
        scheduler.yieldNow = &Yield;
        // Keeps null as well, since null is how the code under test withdraws its flag after
        // waiting.
        scheduler.setProcessWaitFlag = [](int16_t* flag, void*) { sRecorder->waitFlags.push_back(flag); };
        SetSchedulerHooks(scheduler);
        SetRuntimeServiceHooks(RecordingHooks());
        // The queue and its lock live outside the fixture, so messages or a lock left by an
        // earlier test are dropped first.
        ResetServerMessages();
        // The recording hooks never look inside this handle; it only has to be non-null to count
        // as a found definition.
        fDefinition = TbNewHandle(8);
    }

    void TearDown() override
    {
        ResetServerMessages();
        SetRuntimeServiceHooks(RuntimeServiceHooks {});
        SetSchedulerHooks({});
        // A limit left in place would make allocations fail in the tests that follow.
        TbSetHeapLimit(0);
        TbDisposeHandle(fDefinition);
        sRecorder = nullptr;
    }

    // A failed ASSERT_TRUE leaves only this helper, not the test that called it; the test goes on
    // with the failure recorded.
    void Queue(uint8_t type, int32_t value, int16_t subKind = 0)
    {
        ASSERT_TRUE(AppendServerMessage(MakeServerMessage(type, value, subKind)));
    }

    Recorder fRecorder;
    Handle fDefinition = nullptr;
};

// --- the queue ---

TEST_F(ServerMessagesTest, PopsInTheOrderAppendedThenAnswersEmpty)
{
    for (int32_t value : { 10, 20, 30 })
        Queue(kServerMsgDesignListener, value);
    EXPECT_EQ(CountServerMessages(), 3);
    for (int32_t value : { 10, 20, 30 }) {
        ServerMessage message;
        ASSERT_TRUE(PopServerMessage(&message)) << value;
        EXPECT_EQ(ServerMessageValue(message), value);
        EXPECT_EQ(ServerMessageType(message), kServerMsgDesignListener);
    }
    ServerMessage message;
    EXPECT_FALSE(PopServerMessage(&message));
    EXPECT_EQ(CountServerMessages(), 0);
    // Owner 0 means free. The last pop found nothing, so the lock is released on that path as
    // well.
    EXPECT_EQ(ServerMessagesLockOwner(), 0);
}

TEST_F(ServerMessagesTest, KeepsEveryByteOfAMessage)
{
    ServerMessage sent;
    // Gives neighbouring bytes different values (1, 6, 11 and so on), so a shifted or shortened
    // copy shows up.
    for (int32_t i = 0; i < kServerMessageSize; ++i)
        sent.bytes[i] = uint8_t(i * 5 + 1);
    ASSERT_TRUE(AppendServerMessage(sent));
    ServerMessage received = {};
    ASSERT_TRUE(PopServerMessage(&received));
    EXPECT_EQ(std::vector<uint8_t>(received.bytes, received.bytes + kServerMessageSize),
        std::vector<uint8_t>(sent.bytes, sent.bytes + kServerMessageSize));
}

TEST_F(ServerMessagesTest, AShortageAddsNothingAndKeepsTheQueue)
{
    Queue(kServerMsgDesignListener, 1);
    // With the limit at what is already in use, the next allocation has no room and the append has
    // to fail.
    TbSetHeapLimit(TbHeapUsed());
    EXPECT_FALSE(AppendServerMessage(MakeServerMessage(kServerMsgDesignListener, 2, 0)));
    TbSetHeapLimit(0);
    // The failed append must leave the count and the earlier message as they were.
    EXPECT_EQ(CountServerMessages(), 1);
    ServerMessage message;
    ASSERT_TRUE(PopServerMessage(&message));
    EXPECT_EQ(ServerMessageValue(message), 1);
    EXPECT_FALSE(PopServerMessage(&message));
}

TEST_F(ServerMessagesTest, AFullQueueRefusesTheNextMessageAsAShortage)
{
    for (int32_t i = 0; i < kMaxServerMessages; ++i)
        ASSERT_TRUE(AppendServerMessage(MakeServerMessage(kServerMsgDesignListener, i, 0))) << i;
    // Cleared first, so the error read below can only come from the refused append.
    LastToolboxError = 0;
    EXPECT_FALSE(AppendServerMessage(MakeServerMessage(kServerMsgDesignListener, -1, 0)));
    EXPECT_EQ(LastToolboxError, kTbMemFullErr);
    EXPECT_EQ(CountServerMessages(), kMaxServerMessages);
    // The refusal has to release the lock too, or the next process would wait for it.
    EXPECT_EQ(ServerMessagesLockOwner(), 0);

    // Taking one out makes room again; the order is kept throughout.
    ServerMessage message;
    ASSERT_TRUE(PopServerMessage(&message));
    EXPECT_EQ(ServerMessageValue(message), 0);
    // Continues the numbering. With room for three, the queue held 0, 1, 2; 0 was taken out and 3
    // added, so 1, 2, 3 must follow in order.
    EXPECT_TRUE(AppendServerMessage(MakeServerMessage(kServerMsgDesignListener, kMaxServerMessages, 0)));
    for (int32_t i = 1; i <= kMaxServerMessages; ++i) {
        ASSERT_TRUE(PopServerMessage(&message));
        ASSERT_EQ(ServerMessageValue(message), i);
    }
    EXPECT_FALSE(PopServerMessage(&message));
}

TEST_F(ServerMessagesTest, ClearEmptiesTheQueue)
{
    Queue(kServerMsgDesignListener, 1);
    Queue(kServerMsgDesignListener, 2);
    ClearServerMessages();
    EXPECT_EQ(CountServerMessages(), 0);
    ServerMessage message;
    EXPECT_FALSE(PopServerMessage(&message));
    // Clearing must leave a queue that still works, not only an empty one.
    Queue(kServerMsgDesignListener, 3);
    ASSERT_TRUE(PopServerMessage(&message));
    EXPECT_EQ(ServerMessageValue(message), 3);
}

TEST_F(ServerMessagesTest, APopWaitsWhileAnotherProcessHoldsTheLock)
{
    Queue(kServerMsgDesignListener, 7);
    fRecorder.current = 4;
    // Process 4 takes the lock here; the pop below runs as process 3 and has to wait until the
    // yield lets 4 release it.
    LockServerMessages();
    fRecorder.current = 3;
    fRecorder.holderUntilYield = 4;

    ServerMessage message;
    ASSERT_TRUE(PopServerMessage(&message));
    EXPECT_EQ(ServerMessageValue(message), 7);
    // The lock is tried again after a yield, so a single turn of the holder is enough.
    EXPECT_EQ(fRecorder.yields, 1);
    // The lock word was the wake flag for the wait, and only for it.
    ASSERT_EQ(fRecorder.waitFlags.size(), 2u);
    EXPECT_NE(fRecorder.waitFlags[0], nullptr);
    EXPECT_EQ(fRecorder.waitFlags[1], nullptr);
    EXPECT_EQ(ServerMessagesLockOwner(), 0);
}

TEST_F(ServerMessagesTest, TheOwnerTakesItsOwnLockWithoutWaiting)
{
    fRecorder.current = 4;
    LockServerMessages();
    LockServerMessages();
    EXPECT_EQ(fRecorder.yields, 0);
    EXPECT_EQ(ServerMessagesLockOwner(), 4);
    // Locks are not counted: one unlock frees the lock although its owner took it twice.
    UnlockServerMessages();
    EXPECT_EQ(ServerMessagesLockOwner(), 0);
}

// --- the dispatcher ---

struct DispatchCase {
    const char* name;
    uint8_t type;
    int16_t subKind;
    int32_t value;
    int32_t resolvedOnCall;     // 1 or 2: that resolve succeeds; 0: none does
    const char* expected;
};

TEST_F(ServerMessagesTest, ActsOnEachTypeOfMessage)
{
    // A definition that is not found is looked up once more after reset and sync, then given up.
    // So "definition after a refresh" logs the lookup and the sync twice: the first round was the
    // retry, the second is the normal handling. A method definition with value 0 syncs instead of
    // refreshing the table definition.
    const DispatchCase cases[] = {
        { "definition", 2, 0, 5, 1, "resolve reset sync A5" },
        { "definition after a refresh", 2, 0, 5, 2, "resolve reset sync resolve reset sync A5" },
        { "unknown definition", 2, 0, 5, 0, "resolve reset sync resolve" },
        { "definition resource", 3, 0, 6, 1, "resolve refreshDef D6" },
        { "unknown definition resource", 3, 0, 6, 0, "resolve reset sync resolve" },
        { "method list stale", 4, 1, 1, 0, "" },
        { "method list changed", 4, 2, 8, 0, "B8" },
        { "method definition", 4, 3, 1, 1, "resolve refreshDef" },
        { "method definition, value 0", 4, 3, 0, 1, "resolve reset sync" },
        { "other method sub-kind", 4, 9, 1, 1, "" },
        { "language definitions", 5, 0, 3, 0, "refreshLanguage C3" },
        { "resource notice", 6, 0, 4, 0, "notice4" },
        { "design listener", 7, 0, 9, 0, "listener9" },
        { "unknown type", 12, 0, 1, 1, "" },
    };
    for (const DispatchCase& c : cases) {
        fRecorder.log.clear();
        fRecorder.resolveCalls = 0;
        // Two empty answers, one of which may be replaced: for call 2 the list is null, then the
        // definition.
        fRecorder.resolutions.assign(2, nullptr);
        if (c.resolvedOnCall > 0)
            fRecorder.resolutions[size_t(c.resolvedOnCall - 1)] = fDefinition;
        Queue(c.type, c.value, c.subKind);
        ProcessServerMessages();
        EXPECT_EQ(fRecorder.log, c.expected) << c.name;
        // Messages that cause no action, such as type 12, are taken off the queue as well.
        EXPECT_EQ(CountServerMessages(), 0) << c.name;
    }
}

TEST_F(ServerMessagesTest, OutsideTheFrontProcessLeavesTheMessagesQueued)
{
    // Another process is in front, so this one must not take the message; it stays queued until
    // process 2 runs the dispatcher.
    fRecorder.front = 2;
    fRecorder.current = 3;
    Queue(kServerMsgDesignListener, 1);
    ProcessServerMessages();
    EXPECT_EQ(fRecorder.log, "");
    EXPECT_EQ(CountServerMessages(), 1);

    fRecorder.current = 2;
    ProcessServerMessages();
    EXPECT_EQ(fRecorder.log, "listener1");
}

TEST_F(ServerMessagesTest, WithNoFrontProcessDesignWindowsAreNotUpdated)
{
    // Front process 0 does not stop the dispatcher, but process 3 is not in front either. The
    // definitions are still refreshed, while the A1 and C2 entries for the windows are missing.
    // The table test above gets them because there both numbers are 0.
    fRecorder.front = 0;
    fRecorder.current = 3;
    fRecorder.resolutions = { fDefinition };
    Queue(kServerMsgDefinitionChanged, 1);
    Queue(kServerMsgLanguageDefinitions, 2);
    ProcessServerMessages();
    EXPECT_EQ(fRecorder.log, "resolve reset sync refreshLanguage");
}

TEST_F(ServerMessagesTest, IsNotReentered)
{
    fRecorder.reenterOnSync = true;
    fRecorder.resolutions = { fDefinition, fDefinition };
    Queue(kServerMsgDefinitionChanged, 1);
    Queue(kServerMsgDefinitionChanged, 2);
    ProcessServerMessages();
    // The nested call made during the first sync returns without taking a message. If it did take
    // one, the second message's entries would appear before A1.
    EXPECT_EQ(fRecorder.log, "resolve reset sync A1 resolve reset sync A2");
    // The mark that blocks the nested call must be gone afterwards, or no later message would be
    // handled.
    EXPECT_FALSE(ServerMessagesDispatching());
}

} // namespace

} // namespace ServerMessagesTest_local
