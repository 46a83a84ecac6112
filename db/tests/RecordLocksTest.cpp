// The record-lock requests between two links of a real kqserver: a lock
// one link holds refuses the other with the busy error and names its
// holder, the table's locks go but the current record's, and every lock of
// a link is freed when the link ends.
#include "db/RecordLocks.h"

#include "db/TableState.h"
#include "db/tests/SecondLinkSupport.h"

#include "net/RequestChannel.h"

namespace {

using RecordLocksTest = SecondLinkTest;

TEST_P(RecordLocksTest, LockOfOneLinkRefusesTheOtherUntilTheLinkEnds)
{
    int16_t err = -1;
    AsSecond([&] { err = SetRecordLockState(7, kCustomers); });
    ASSERT_EQ(err, 0);
    EXPECT_EQ(SetRecordLockState(7, kCustomers), kErrRecordBusy);
    const int16_t holder = AskWhoLockedRecord(7, kCustomers);
    EXPECT_GT(holder, 0) << "the holding link's code";
    EXPECT_EQ(AskWhoLockedRecord(8, kCustomers), kNobodyLocked);
    // A load gives the record read-only while the other link holds it.
    ASSERT_TRUE(LoadCurrentRecord(7, kCustomers, false, false));
    EXPECT_EQ(GetTableState(kCustomers)->readOnly, 1);
    UnloadCurrentRecord(kCustomers);

    EndSecondLink();
    ASSERT_TRUE(WaitUntilUnlocked(7, kCustomers));
    EXPECT_EQ(SetRecordLockState(7, kCustomers), 0);
    const int16_t now = AskWhoLockedRecord(7, kCustomers);
    EXPECT_GT(now, 0);
    EXPECT_NE(now, holder);
    UnlockRecord(7, kCustomers);
    EXPECT_EQ(AskWhoLockedRecord(7, kCustomers), kNobodyLocked);
}

TEST_P(RecordLocksTest, UnlockTableRecordsKeepsTheCurrentRecordForWriting)
{
    ASSERT_TRUE(LoadCurrentRecord(3, kCustomers, false, false));
    ASSERT_EQ(SetRecordLockState(11, kCustomers), 0);
    ASSERT_EQ(SetRecordLockState(12, kCustomers), 0);
    UnlockTableRecords(kCustomers);
    EXPECT_EQ(AskWhoLockedRecord(11, kCustomers), kNobodyLocked);
    EXPECT_EQ(AskWhoLockedRecord(12, kCustomers), kNobodyLocked);
    EXPECT_NE(AskWhoLockedRecord(3, kCustomers), kNobodyLocked);
    int16_t err = 0;
    AsSecond([&] { err = SetRecordLockState(3, kCustomers); });
    EXPECT_EQ(err, kErrRecordBusy);

    // Without a current record nothing is kept.
    UnlockTableRecords(kCities);
    GetTableState(kCustomers)->readOnly = 1;
    UnlockTableRecords(kCustomers);
    EXPECT_EQ(AskWhoLockedRecord(3, kCustomers), kNobodyLocked) << "a read-only record holds no lock to keep";
    GetTableState(kCustomers)->readOnly = 0;
}

// Loading another record releases the lock of the one before: its release
// leaves with the next record's load, or by itself when the load sends
// nothing (a new record); nothing is left waiting on the client.
TEST_P(RecordLocksTest, TheNextLoadReleasesTheRecordBefore)
{
    for (const int32_t next : { int32_t(8), kNewRecord }) {
        SCOPED_TRACE(next);
        ASSERT_TRUE(LoadCurrentRecord(7, kCustomers, false, false));
        ASSERT_EQ(GetTableState(kCustomers)->readOnly, 0);
        ASSERT_NE(AskWhoLockedRecord(7, kCustomers), kNobodyLocked);
        ASSERT_TRUE(LoadCurrentRecord(next, kCustomers, false, false));
        EXPECT_EQ(MainConnectionRecord().unsentPosted, 0u);
        EXPECT_EQ(AskWhoLockedRecord(7, kCustomers), kNobodyLocked);
        UnloadCurrentRecord(kCustomers);
    }
}

TEST_P(RecordLocksTest, WhoLockedAnswersZeroWhenTheRequestFails)
{
    EXPECT_EQ(AskWhoLockedRecord(0, 99), 0);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, RecordLocksTest, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "OtherOrder" : "SameOrder"; });

} // namespace
