/*
 * Checks named semaphores and the structure lock between processes on the test scheduler. Creating
 * a process runs it to its first wait or yield, so the order of creation fixes who holds and who
 * queues. RunTicks then moves the clock, while the processes note each outcome with their number
 * in sSteps, which the tests compare as a whole. The semaphore calls answer true when the
 * semaphore was not obtained; WaitStructureLock answers true on success.
 */
#include "process/LocalSemaphores.h"

#include "process/ProcessControl.h"
#include "process/tests/ShellTestSupport.h"

#include <string>
#include <vector>

namespace {

const std::string kA = Pascal("$a");

struct Step {
    int16_t process;
    std::string what;
    bool operator==(const Step& other) const { return process == other.process && what == other.what; }
};
std::vector<Step> sSteps;

void Note(const std::string& what)
{
    sSteps.push_back({CurrentProcessNumber(), what});
}

// Holds "$a", then clears it after the given ticks pass.
void Holder(void* argument)
{
    const auto holdTicks = static_cast<uint32_t>(reinterpret_cast<intptr_t>(argument));
    Note(LocalSemaphoreSet(P(kA), 0) ? "not obtained" : "holds");
    DelayProcess(CurrentProcessNumber(), static_cast<int32_t>(holdTicks));
    YieldNow();
    LocalSemaphoreClear(P(kA));
    Note("cleared");
    EndCurrentProcess();
}

// Waits up to the given ticks for "$a".
void Waiter(void* argument)
{
    const auto ticks = static_cast<int32_t>(reinterpret_cast<intptr_t>(argument));
    // "timed out" is noted for any wait that ends without the semaphore, also one that is woken
    // early.
    Note(LocalSemaphoreSet(P(kA), ticks) ? "timed out" : "obtained");
    EndCurrentProcess();
}

void* TicksArgument(intptr_t ticks)
{
    return reinterpret_cast<void*>(ticks);
}

// Runs steps, one tick apart, until nothing runs.
void RunTicks(int ticks)
{
    // The full count is run even when the processes have ended before, so RunTicks(40) moves the
    // clock by exactly 40.
    for (int i = 0; i < ticks; ++i) {
        ++gTestTicks;
        RunSchedulerStep(false);
    }
}

class LocalSemaphoresTest : public SchedulerTest {
protected:
    void SetUp() override
    {
        SchedulerTest::SetUp();
        sSteps.clear();
    }
};

TEST_F(LocalSemaphoresTest, TheOwnerMaySetItAgainAndOthersAreRefused)
{
    ASSERT_EQ(CreateProcessFiber([](void*) {
        Note(LocalSemaphoreSet(P(kA), 0) ? "refused" : "set");
        Note(LocalSemaphoreSet(P(kA), 0) ? "refused" : "set");
        // The end of a process releases what it holds, so this one stays alive to keep the second
        // refused.
        for (;;)
            YieldNow();
    }, 1, 0, false), 1);
    ASSERT_EQ(CreateProcessFiber([](void*) {
        Note(LocalSemaphoreSet(P(kA), 0) ? "refused" : "set");
        Note(std::to_string(TestSemaphore(P(kA))));
        EndCurrentProcess();
    }, 1, 0, false), 2);
    const std::vector<Step> expected = {{1, "set"}, {1, "set"}, {2, "refused"}, {2, "1"}};
    EXPECT_EQ(sSteps, expected);
}

TEST_F(LocalSemaphoresTest, AWaiterObtainsItWhenTheOwnerClearsItInTime)
{
    ASSERT_EQ(CreateProcessFiber(&Holder, 1, 0, false, TicksArgument(30)), 1);
    ASSERT_EQ(CreateProcessFiber(&Waiter, 1, 0, false, TicksArgument(60)), 2);
    EXPECT_EQ(GetProcessState(2), kProcessStateWaitingOnFlag);
    // 40 lies between the 30 ticks of the hold and the 60 of the wait, so the clear ends the wait
    // and not the clock.
    RunTicks(40);
    const std::vector<Step> expected = {{1, "holds"}, {1, "cleared"}, {2, "obtained"}};
    EXPECT_EQ(sSteps, expected);
    EXPECT_EQ(LocalSemaphoreOwner(P(kA)), 0) << "handed over to process 2, then released by its end";
}

TEST_F(LocalSemaphoresTest, AWaitEndsWithItsTicks)
{
    ASSERT_EQ(CreateProcessFiber(&Holder, 1, 0, false, TicksArgument(1000)), 1);
    ASSERT_EQ(CreateProcessFiber(&Waiter, 1, 0, false, TicksArgument(60)), 2);
    // After exactly 60 ticks the wait is still on; the next tick ends it. The semaphore stays in
    // the list, as its holder keeps it for 1000 ticks.
    RunTicks(60);
    EXPECT_EQ(sSteps.size(), 1u);
    RunTicks(1);
    const std::vector<Step> expected = {{1, "holds"}, {2, "timed out"}};
    EXPECT_EQ(sSteps, expected);
    EXPECT_EQ(LocalSemaphoreList()->Count(), 1);
}

TEST_F(LocalSemaphoresTest, WaitersObtainItInTheOrderTheyCame)
{
    ASSERT_EQ(CreateProcessFiber(&Holder, 1, 0, false, TicksArgument(5)), 1);
    ASSERT_EQ(CreateProcessFiber(&Waiter, 1, 0, false, TicksArgument(100)), 2);
    ASSERT_EQ(CreateProcessFiber(&Waiter, 1, 0, false, TicksArgument(100)), 3);
    // Ten ticks are far short of the 100 process 3 allows, so its failure comes from being woken
    // and not from the clock.
    RunTicks(10);
    // Process 2 comes first; it ends owning the semaphore, which goes with
    // it, and process 3 is woken without it.
    const std::vector<Step> expected = {{1, "holds"}, {1, "cleared"}, {2, "obtained"}, {3, "timed out"}};
    EXPECT_EQ(sSteps, expected);
}

TEST_F(LocalSemaphoresTest, AProcessEndedWhileWaitingLeavesNoWaiterBehind)
{
    ASSERT_EQ(CreateProcessFiber(&Holder, 1, 0, false, TicksArgument(20)), 1);
    ASSERT_EQ(CreateProcessFiber(&Waiter, 1, 0, false, TicksArgument(100)), 2);
    ASSERT_EQ(CreateProcessFiber(&Waiter, 1, 0, false, TicksArgument(100)), 3);
    // Process 2 is aborted while it waits: its wake flag lived on its stack.
    DisposeProcessFiber(2);
    // The hold of 20 ticks ends within this run, and the clear must pass over the aborted process
    // 2 to reach process 3.
    RunTicks(25);
    const std::vector<Step> expected = {{1, "holds"}, {1, "cleared"}, {3, "obtained"}};
    EXPECT_EQ(sSteps, expected);
}

TEST_F(LocalSemaphoresTest, AProcessAbortedWhileHoldingReleasesWhatItHeld)
{
    ASSERT_EQ(CreateProcessFiber(&Holder, 1, 0, false, TicksArgument(1000)), 1);
    ASSERT_EQ(CreateProcessFiber(&Waiter, 1, 0, false, TicksArgument(100)), 2);
    ASSERT_TRUE(WaitStructureLock());   // the main fiber passes
    ReleaseStructureLock();
    // Unlike a clear, the abort hands the semaphore to nobody: the owner is 0 at once, and a
    // single step is enough for the waiter to fail.
    DisposeProcessFiber(1);
    EXPECT_EQ(LocalSemaphoreOwner(P(kA)), 0);
    RunTicks(1);
    const std::vector<Step> expected = {{1, "holds"}, {2, "timed out"}};
    EXPECT_EQ(sSteps, expected) << "woken at once; the semaphore went with its owner";
}

TEST_F(LocalSemaphoresTest, NamesAreCutAndLocalNamesNeverReachTheServer)
{
    // No server is connected: a global request fails, which answers not
    // obtained and free, while local names work without it.
    EXPECT_TRUE(Semaphore(P(Pascal(std::string(40, 'x'))), 0)) << "without the server: not obtained";
    EXPECT_EQ(TestSemaphore(P(Pascal("g"))), 0);
    ClearSemaphore(P(Pascal("g")));
    EXPECT_FALSE(Semaphore(P(Pascal("$local")), 0));
    ClearSemaphore(P(Pascal("$local")));

    const std::string longLocal = Pascal("$" + std::string(39, 'y'));
    EXPECT_FALSE(LocalSemaphoreSet(P(longLocal), 0));
    unsigned char name[256];
    ASSERT_TRUE(LocalSemaphoreList()->GetName(1, name));
    // Byte 0 is the length: of the 40 characters given, 31 are kept.
    EXPECT_EQ(name[0], 31);
}

TEST_F(LocalSemaphoresTest, TheStructureLockGivesUpAfterItsWait)
{
    static bool sSecond;
    ASSERT_EQ(CreateProcessFiber([](void*) {
        Note(WaitStructureLock() ? "locked" : "gave up");
        Note(WaitStructureLock() ? "nested" : "gave up");
        for (;;)
            YieldNow();
    }, 1, 0, false), 1);
    ASSERT_EQ(CreateProcessFiber([](void*) {
        sSecond = WaitStructureLock();
        Note(sSecond ? "locked" : "gave up");
        EndCurrentProcess();
    }, 1, 0, false), 2);
    // The second process still waits after exactly this many ticks and gives up on the next. The
    // two steps noted so far are the owner's, whose nested lock succeeded without a wait.
    RunTicks(static_cast<int>(kStructureLockWaitTicks));
    EXPECT_EQ(sSteps.size(), 2u);
    RunTicks(1);
    const std::vector<Step> expected = {{1, "locked"}, {1, "nested"}, {2, "gave up"}};
    EXPECT_EQ(sSteps, expected);
    EXPECT_EQ(StructureLockOwner(), 1);
}

} // namespace
