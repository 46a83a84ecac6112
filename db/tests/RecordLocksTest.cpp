// The record-lock requests between two links of a real kqserver: a lock
// one link holds refuses the other with the busy error and names its
// holder, the table's locks go but the current record's, and every lock of
// a link is freed when the link ends.
#include "db/RecordLocks.h"

#include "db/RecordSave.h"
#include "db/TableState.h"
#include "db/tests/SecondLinkSupport.h"

#include "net/NetComponents.h"
#include "net/RequestChannel.h"

#include "protocol/RecordBuffer.h"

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
// waits on the client and leaves in one write with the next request (the
// next record's load; after a new record, which sends nothing, the new
// record's save or whatever comes next), or when the client goes idle.
TEST_P(RecordLocksTest, TheNextLoadReleasesTheRecordBefore)
{
    struct Case {
        int32_t next;
        bool idle;   // the client goes idle before its next request
    };
    for (const Case c : { Case{ 8, false }, Case{ kNewRecord, false }, Case{ kNewRecord, true } }) {
        SCOPED_TRACE(testing::Message() << c.next << (c.idle ? ", idle" : ""));
        ASSERT_TRUE(LoadCurrentRecord(7, kCustomers, false, false));
        ASSERT_EQ(GetTableState(kCustomers)->readOnly, 0);
        ASSERT_NE(AskWhoLockedRecord(7, kCustomers), kNobodyLocked);
        const int64_t sent = NetBytesSent();
        ASSERT_TRUE(LoadCurrentRecord(c.next, kCustomers, false, false));
        if (c.next == kNewRecord) {
            EXPECT_EQ(MainConnectionRecord().unsentPosted, 1u) << "the release waits on the client";
            EXPECT_EQ(NetBytesSent(), sent);
        }
        if (c.idle) {
            SendWaitingToServer();
            EXPECT_GT(NetBytesSent(), sent);
            bool unlocked = false;
            int16_t err = -1;
            AsSecond([&] {
                unlocked = WaitUntilUnlocked(7, kCustomers);
                err = SetRecordLockState(7, kCustomers);
                UnlockRecord(7, kCustomers);
            });
            EXPECT_TRUE(unlocked) << "the other link sees the lock gone";
            EXPECT_EQ(err, 0);
        }
        EXPECT_EQ(MainConnectionRecord().unsentPosted, 0u + (c.next == kNewRecord && !c.idle));
        EXPECT_EQ(AskWhoLockedRecord(7, kCustomers), kNobodyLocked);
        EXPECT_EQ(MainConnectionRecord().unsentPosted, 0u);
        UnloadCurrentRecord(kCustomers);
    }
}

// Creating records one after the other: the release of the record before
// waits on the client until the new record's save, and both leave in one
// write; the server answers them in order, and each record gets its number
// and its lock while the one before is free.
TEST_P(RecordLocksTest, ASaveCarriesTheReleaseOfTheRecordBefore)
{
    int32_t before = kNoRecord;
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(LoadCurrentRecord(kNewRecord, kCustomers, false, false));
        const int64_t sent = NetBytesSent();
        EXPECT_EQ(MainConnectionRecord().unsentPosted, before == kNoRecord ? 0u : 1u);
        TableState* state = GetTableState(kCustomers);
        FieldValue age;
        age.word = int16_t(900 + i);
        SetRecordFieldValue(state->definition, state->record, kCustomerAge, age);
        state->modified = 1;
        ASSERT_TRUE(SaveCurrentRecord(kCustomers, nullptr, false));
        EXPECT_GT(NetBytesSent(), sent);
        EXPECT_EQ(MainConnectionRecord().unsentPosted, 0u);
        EXPECT_TRUE(MainConnectionRecord().postedRequests.empty()) << "the release's reply read before the save's";
        const int32_t saved = state->recordNumber;
        ASSERT_GE(saved, 0);
        EXPECT_NE(saved, before);
        EXPECT_NE(AskWhoLockedRecord(saved, kCustomers), kNobodyLocked) << "the saved record stays locked";
        if (before != kNoRecord)
            EXPECT_EQ(AskWhoLockedRecord(before, kCustomers), kNobodyLocked);
        before = saved;
    }
    UnloadCurrentRecord(kCustomers);
    EXPECT_EQ(AskWhoLockedRecord(before, kCustomers), kNobodyLocked);
}

TEST_P(RecordLocksTest, WhoLockedAnswersZeroWhenTheRequestFails)
{
    EXPECT_EQ(AskWhoLockedRecord(0, 99), 0);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, RecordLocksTest, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "OtherOrder" : "SameOrder"; });

} // namespace
