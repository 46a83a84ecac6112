/*
 * Lets a test act as two processes by switching one process number, which both the scheduler hook
 * and the shell delegate read. SetUp opens the second link on the lent main record, AsSecond
 * switches the number around a block, and TearDown ends that link while the hooks are still
 * installed.
 */
#include "db/tests/SecondLinkSupport.h"

#include "db/RecordLocks.h"
#include "db/TableState.h"

#include "net/RequestChannel.h"

#include "framework/core/SchedulerHooks.h"

#include <chrono>
#include <thread>

namespace {

int16_t sProcess = 1;
ConnectionRecord sSecondRecord;

// Process 2 uses its own record.
class SecondProcessShell : public NullConnectionShellDelegate {
public:
    ConnectionRecord* CurrentRecord() override { return sProcess == 2 ? &sSecondRecord : nullptr; }
};
SecondProcessShell sShell;

} // namespace

void SecondLinkTest::SetUp()
{
    DbServerTest::SetUp();
    if (HasFatalFailure())
        return;
    sProcess = 1;
    SchedulerHooks scheduler;
    scheduler.currentProcess = [](void*) { return sProcess; };
    SetSchedulerHooks(scheduler);
    SetConnectionShellDelegate(sShell);

    // The channel opens a link on the record of the running process, which
    // is the main one while the second has none: the main record stands
    // aside meanwhile.
    ConnectionRecord main = MainConnectionRecord();
    MainConnectionRecord() = ConnectionRecord();
    ConnectToServer(fAddress);
    const int16_t err = GetClientError();
    sSecondRecord = MainConnectionRecord();
    // Restored before the assertion, which returns on failure: the main link is back either way,
    // and fSecondOpen stays false so TearDown closes no second link.
    MainConnectionRecord() = main;
    ASSERT_EQ(err, 0);
    fSecondOpen = true;
}

void SecondLinkTest::TearDown()
{
    if (fSecondOpen)
        EndSecondLink();
    sProcess = 1;
    ResetConnectionShellDelegate();
    SetSchedulerHooks({});
    sSecondRecord = ConnectionRecord();
    DbServerTest::TearDown();
}

void SecondLinkTest::AsSecond(const std::function<void()>& block)
{
    sProcess = 2;
    block();
    // Goes back to process 1 whatever ran before, so a nested call would leave the rest of the
    // outer block on the main link.
    sProcess = 1;
}

void SecondLinkTest::EndSecondLink()
{
    AsSecond([] {
        ReleaseProcessTableStates(2);
        CloseServerConnection();
    });
    fSecondOpen = false;
}

bool SecondLinkTest::WaitUntilUnlocked(int32_t record, int16_t table)
{
    // 100 tries 50 ms apart: about five seconds, plus the time of the requests.
    for (int32_t i = 0; i < 100; ++i) {
        if (AskWhoLockedRecord(record, table) == kNobodyLocked)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}
