// Transactions against a real kqserver: a start the server refuses leaves
// the process outside; starts do not nest; a process waits, yielding, for
// another's exclusive transaction; validation sends every table's current
// record (read-only ones marked), cancels after a failed operation and
// ends the transaction as cancelled when no whole reply comes; records
// created in a cancelled transaction leave nothing behind, validated ones
// show to the other link.
#include "db/Transactions.h"

#include "db/RecordRequests.h"
#include "db/SelectionCache.h"
#include "db/TableState.h"
#include "db/UserSets.h"
#include "db/tests/DbServerTestSupport.h"
#include "db/tests/SecondLinkProcess.h"

#include "protocol/RecordBuffer.h"
#include "protocol/StructureBytes.h"

#include "framework/core/ByteSwap.h"
#include "framework/files/ServerRequests.h"
#include "platform/toolbox/TbMemory.h"

#include <vector>

namespace {

// One fixture for both byte orders: the bool parameter decides whether the server link runs in the
// opposite order. Tests change the client's table states directly, then compare return codes, the
// recorded requests and the process flags.
class TransactionsTest : public DbServerTest {
protected:
    // Reads a word of a recorded payload as a host value. With the other order in use the bytes
    // were swapped for the wire, so they are swapped back: a 5 stored as 05 00 00 00 on one side
    // and 00 00 00 05 on the other compares as 5 in both runs.
    int32_t Word32(const std::vector<uint8_t>& bytes, size_t offset) const
    {
        const int32_t v = LoadI32(bytes.data() + offset);
        return OtherOrder() ? int32_t(SwapBytes32(uint32_t(v))) : v;
    }
    // A new customer saved with request 4 (in the transaction when one is
    // open); the number it got.
    int32_t SaveNewCustomer(const char* name)
    {
        const VTableDef* def = Definition(kCustomers);
        RecordBuffer* record = NewRecordBuffer(def);
        SetRecordFieldValue(def, record, kCustomerName, AlphaValue(name));
        // The payload is a four-byte record number, a two-byte table number, then the packed
        // image, hence 6 bytes on top of the computed size and a packing position that starts at
        // 6.
        std::vector<uint8_t> payload(6 + size_t(ComputePackedRecordSize(def, record, -2)));
        StoreI32(payload.data(), kNewRecord);
        StoreI16(payload.data() + 4, kCustomers);
        int32_t position = 6;
        EXPECT_EQ(PackRecord(def, record, -1, payload.data(), int32_t(payload.size()), &position), 0);
        ReleaseRecordBuffer(def, record);
        OwnedHandle reply(ServerRequest(4, payload.data(), int32_t(payload.size()), kSwapRecordKey, 0));
        EXPECT_EQ(ServerRequestError(), 0);
        // The expectation above does not stop the helper, so a missing or short reply must be
        // caught before four bytes are read from it. Record numbers are not negative, so -1 cannot
        // pass for one.
        if (!reply || TbGetHandleSize(reply.Get()) < 4)
            return -1;
        return LoadI32(reinterpret_cast<const uint8_t*>(*reply.Get()));
    }
    // Replaces the selection of whichever process is running. Called inside AsSecond, it counts
    // what the second link sees.
    int32_t CountCustomers()
    {
        SelectAllRecords(kCustomers);
        return GetTableState(kCustomers)->selectionSize;
    }
};

TEST_P(TransactionsTest, StartsDoNotNestAndGiveTheSetsCompanions)
{
    // A leftover count, so that the zero expected below proves that the start resets it.
    GetTableState(kCustomers)->newRecordCount = 4;
    ASSERT_EQ(StartServerTransaction(false), 0);
    // Asks for the exclusive kind on purpose: an owner still 0 afterwards shows that the open
    // transaction was not upgraded.
    ASSERT_EQ(StartServerTransaction(true), 0);
    EXPECT_EQ(CountSent(req_starttrans), 1);
    EXPECT_TRUE(CurrentDatabaseProcess().inTransaction);
    EXPECT_EQ(ExclusiveTransactionOwner(), 0) << "the second start changed nothing";
    for (int16_t table : { kCustomers, kCities }) {
        EXPECT_TRUE(GetTableState(table)->userSet->HasTransactionBits()) << table;
        EXPECT_EQ(GetTableState(table)->newRecordCount, 0) << table;
    }
    ASSERT_EQ(CancelServerTransaction(), 0);
    EXPECT_FALSE(CurrentDatabaseProcess().inTransaction);
    EXPECT_FALSE(GetTableState(kCustomers)->userSet->HasTransactionBits());
    // Forgets the start and the cancel, so the empty list below speaks for the two calls outside a
    // transaction alone.
    ClearSent();
    EXPECT_EQ(CancelServerTransaction(), 0);
    EXPECT_EQ(ValidateServerTransaction(), 0);
    EXPECT_TRUE(TakeRequests().empty()) << "nothing to end";
}

TEST_P(TransactionsTest, ARefusedStartLeavesTheProcessOutside)
{
    // This refusal is scripted, which tests the client's handling apart from the server's own
    // rules.
    Script(req_starttrans, ScriptedReply{ kErrTransactionRefused, false, {} });
    EXPECT_EQ(StartServerTransaction(true), kErrTransactionRefused);
    EXPECT_FALSE(CurrentDatabaseProcess().inTransaction);
    EXPECT_EQ(ExclusiveTransactionOwner(), 0);
    EXPECT_FALSE(GetTableState(kCustomers)->userSet->HasTransactionBits());
    fScripts.clear();

    // The server itself refuses an exclusive transaction while another
    // link has one open.
    SecondLink second(fAddress);
    ASSERT_TRUE(second.Opened());
    // A transaction that is not exclusive records no owner, so process 1 has nobody to wait for
    // and its request goes out to be refused.
    second.AsSecond([] { ASSERT_EQ(StartServerTransaction(false), 0); });
    EXPECT_EQ(StartServerTransaction(true), kErrTransactionRefused);
    EXPECT_FALSE(CurrentDatabaseProcess().inTransaction);
    EXPECT_EQ(ExclusiveTransactionOwner(), 0);
    // The second link must end its transaction first, or the exclusive start below would be
    // refused again.
    second.AsSecond([] { ASSERT_EQ(CancelServerTransaction(), 0); });
    EXPECT_EQ(StartServerTransaction(true), 0);
    // The owner is kept as a process number, with 0 for none.
    EXPECT_EQ(ExclusiveTransactionOwner(), 1);
    EXPECT_EQ(ValidateServerTransaction(), 0);
    EXPECT_EQ(ExclusiveTransactionOwner(), 0);
}

TEST_P(TransactionsTest, AStartWaitsForAnotherProcesssExclusiveTransaction)
{
    SecondLink second(fAddress);
    ASSERT_TRUE(second.Opened());
    ASSERT_EQ(StartServerTransaction(true), 0);
    // Process 2 yields until process 1 has validated in its turn.
    bool validated = false;
    // Runs while process 2 waits inside its start. Validation acts on the current process, so
    // process 1 is made current for it, and process 2 must be put back or its start would go on
    // under the wrong process. A further yield would do no harm, as validating outside a
    // transaction returns 0 and sends nothing.
    second.onYield = [&validated] {
        SecondLink::SetCurrent(1);
        EXPECT_EQ(ValidateServerTransaction(), 0);
        validated = true;
        SecondLink::SetCurrent(2);
    };
    second.AsSecond([&validated] {
        EXPECT_EQ(StartServerTransaction(false), 0);
        EXPECT_TRUE(validated) << "started only after the owner validated";
        EXPECT_TRUE(CurrentDatabaseProcess().inTransaction);
        EXPECT_EQ(CancelServerTransaction(), 0);
    });
    // No yield at all would mean that the start had not waited.
    EXPECT_GE(second.yields, 1);

    // An owner whose process has gone holds nothing (no yield waits for it).
    second.AsSecond([] { ASSERT_EQ(StartServerTransaction(true), 0); });
    EXPECT_EQ(ExclusiveTransactionOwner(), 2);
    // Only the process is reported gone; its link stays open. The start therefore clears the
    // recorded owner instead of waiting, yet the server, which knows links, still refuses.
    second.secondAlive = false;
    EXPECT_EQ(StartServerTransaction(false), kErrTransactionRefused) << "the server still holds its link's";
    EXPECT_EQ(ExclusiveTransactionOwner(), 0);
}

TEST_P(TransactionsTest, ValidationSendsTheCurrentRecordsReadOnlyMarked)
{
    ASSERT_EQ(StartServerTransaction(false), 0);
    TableState* customers = GetTableState(kCustomers);
    // Current records are set by hand, nothing is loaded: validation takes the numbers from the
    // table states.
    customers->recordNumber = 5;
    customers->readOnly = 1;
    GetTableState(kCities)->recordNumber = 1;
    ClearSent();
    EXPECT_EQ(ValidateServerTransaction(), 0);
    std::vector<SentRequest> sent = TakeRequests();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].code, req_fintrans);
    // Four bytes of marker and four for each of the two tables, customers before cities: 4 + 2 * 4
    // = 12.
    ASSERT_EQ(sent[0].payload.size(), 12u);
    EXPECT_EQ(uint32_t(Word32(sent[0].payload, 0)), kTransactionValidationMarker);
    // A read-only record travels as its number plus the offset. The mark belongs to the message
    // alone: the table state still says 5 afterwards.
    EXPECT_EQ(Word32(sent[0].payload, 4), kReadOnlyRecordOffset + 5);
    EXPECT_EQ(Word32(sent[0].payload, 8), 1);
    EXPECT_EQ(customers->recordNumber, 5);
    EXPECT_EQ(CurrentDatabaseProcess().okStatus, 1);
    // Must stop the test here, since back() on an empty vector is undefined.
    ASSERT_FALSE(fOKUpdates.empty());
    EXPECT_EQ(fOKUpdates.back(), 1);
}

TEST_P(TransactionsTest, AFailedOperationTurnsValidationIntoCancellation)
{
    ASSERT_EQ(StartServerTransaction(false), 0);
    // Stands for an operation that failed inside the transaction. Validation must then send the
    // cancelling request in place of the validating one and return the error.
    CurrentDatabaseProcess().transactionFailed = true;
    ClearSent();
    EXPECT_EQ(ValidateServerTransaction(), kErrTransactionFailed);
    EXPECT_EQ(CountSent(req_annultrans), 1);
    EXPECT_EQ(CountSent(req_fintrans), 0);
    EXPECT_FALSE(CurrentDatabaseProcess().inTransaction);
    // The ending flag has to be down again on this path too.
    EXPECT_FALSE(CurrentDatabaseProcess().transactionEnding);
    EXPECT_EQ(CurrentDatabaseProcess().okStatus, 0);
    ASSERT_FALSE(fOKUpdates.empty());
    EXPECT_EQ(fOKUpdates.back(), 0);
}

TEST_P(TransactionsTest, ValidationWithoutAWholeReplyEndsAsCancelled)
{
    struct Case {
        const char* what;
        ScriptedReply reply;
        int16_t expected;
    };
    // The first case fails the request itself. The second succeeds but brings four bytes only, a
    // status without the record numbers, and must be told apart as a bad reply.
    const Case cases[] = {
        { "lost link", ScriptedReply{ kRequestErrNotConnected, false, {} }, kRequestErrNotConnected },
        { "status only", ScriptedReply{ 0, true, { 0, 0, 0, 0 } }, kRequestErrBadReply },
    };
    for (const Case& c : cases) {
        ASSERT_EQ(StartServerTransaction(false), 0) << c.what;
        TableState* state = GetTableState(kCustomers);
        // A number from the transaction's own range, the second of two new records. Once the
        // transaction counts as cancelled it names nothing, so the table must fall back to
        // kNewRecord.
        state->recordNumber = kFirstTransactionRecord + 1;
        state->newRecordCount = 2;
        Script(req_fintrans, c.reply);
        EXPECT_EQ(ValidateServerTransaction(), c.expected) << c.what;
        fScripts.clear();
        EXPECT_FALSE(CurrentDatabaseProcess().inTransaction) << c.what;
        EXPECT_EQ(state->recordNumber, kNewRecord) << c.what;
        EXPECT_EQ(state->newRecordCount, 0) << c.what;
        EXPECT_EQ(CurrentDatabaseProcess().okStatus, 0) << c.what;
        // The server's side of this link may still be open: end it there.
        (void)ServerRequest(req_annultrans, nullptr, 0, 0, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, TransactionsTest, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "OtherOrder" : "SameOrder"; });

// Records are created with request 4 from an image packed in this
// machine's order, so these run against a server of the same order.
using TransactionRecordsTest = TransactionsTest;

TEST_P(TransactionRecordsTest, ACancelledTransactionLeavesNothingBehind)
{
    SecondLink second(fAddress);
    ASSERT_TRUE(second.Opened());
    ASSERT_EQ(StartServerTransaction(false), 0);
    int32_t last = -1;
    for (const char* name : { "N0", "N1", "N2", "N3" })
        last = SaveNewCustomer(name);
    // New records are numbered upwards from kFirstTransactionRecord: N0 gets + 0 and N3 gets + 3.
    ASSERT_EQ(last, kFirstTransactionRecord + 3);
    TableState* state = GetTableState(kCustomers);
    // SaveNewCustomer sends request 4 directly, so the count of new records is set here by hand.
    state->newRecordCount = 4;
    SelectAllRecords(kCustomers);
    EXPECT_EQ(state->selectionSize, kCustomerCount + 4) << "the link sees its new records";
    // Leaves the table on a record that the cancellation will remove, to show that the number is
    // reset.
    state->recordNumber = kFirstTransactionRecord + 3;
    second.AsSecond([this] { EXPECT_EQ(CountCustomers(), kCustomerCount); });

    ASSERT_EQ(CancelServerTransaction(), 0);
    EXPECT_EQ(state->recordNumber, kNewRecord);
    EXPECT_EQ(state->selectionSize, 0);
    EXPECT_EQ(state->newRecordCount, 0);
    // Selects afresh, so this count comes from the server's records and not from the selection
    // just emptied.
    EXPECT_EQ(CountCustomers(), kCustomerCount);
    second.AsSecond([this] { EXPECT_EQ(CountCustomers(), kCustomerCount); });
}

TEST_P(TransactionRecordsTest, AValidatedTransactionShowsToTheOtherLink)
{
    SecondLink second(fAddress);
    ASSERT_TRUE(second.Opened());
    ASSERT_EQ(StartServerTransaction(false), 0);
    ASSERT_EQ(SaveNewCustomer("Nia"), kFirstTransactionRecord);
    TableState* state = GetTableState(kCustomers);
    state->newRecordCount = 1;
    state->recordNumber = kFirstTransactionRecord;
    SelectAllRecords(kCustomers);
    // Set again after selecting, so that validation surely starts from the transaction number.
    state->recordNumber = kFirstTransactionRecord;
    second.AsSecond([this] { EXPECT_EQ(CountCustomers(), kCustomerCount); });

    EXPECT_EQ(ValidateServerTransaction(), 0);
    // Validation replaces the temporary number by the stored one. Records 0 to kCustomerCount - 1
    // exist already, so the new one takes kCustomerCount.
    EXPECT_EQ(state->recordNumber, kCustomerCount) << "the stored number";
    EXPECT_EQ(state->selectionSize, 0);
    EXPECT_EQ(CurrentDatabaseProcess().okStatus, 1);
    second.AsSecond([this] {
        EXPECT_EQ(CountCustomers(), kCustomerCount + 1);
        // A failed ASSERT inside the lambda leaves the lambda only, which is enough to keep the
        // name from being read without a current record.
        ASSERT_TRUE(MakeRecordCurrent(kCustomerCount, kCustomers, false));
        EXPECT_EQ(CurrentAlpha(kCustomers, kCustomerName), "Nia");
    });
}

// The alias gives these tests a suite name of their own, so they can be run with false alone while
// TransactionsTest takes both values.
INSTANTIATE_TEST_SUITE_P(SameOrder, TransactionRecordsTest, testing::Values(false),
    [](const testing::TestParamInfo<bool>&) { return "SameOrder"; });

} // namespace
