// Whether an entry's record was changed, against a real kqserver in either
// byte order: a record just loaded was not; the table's record marked
// changed (a field set) or a field's bit (a subrecord deleted) change it,
// and so does a transaction the process is in where entries run in
// transactions (it may hold the rows of the form's subforms). An entry
// opened from another form's subform saves an existing record only when
// this says it changed. The marks of the
// fields assigned during an event are cleared before the next.
#include "forms/runtime/InputContext.h"
#include "forms/runtime/InputFormRunner.h"

#include "db/RecordRequests.h"
#include "db/SelectionCache.h"
#include "db/TableState.h"
#include "db/Transactions.h"
#include "db/tests/DbServerTestSupport.h"
#include "protocol/RecordBuffer.h"

#include <memory>

namespace {

using RecordChangesTest = DbServerTest;

TEST_P(RecordChangesTest, ALoadedRecordChangesByItsMarksOrATransaction)
{
    (void)SelectAllRecords(kCustomers);   // answers the error: the size below tells
    ASSERT_EQ(GetTableState(kCustomers)->selectionSize, kCustomerCount);
    const DatabaseProcess& process = CurrentDatabaseProcess();
    ASSERT_TRUE(LoadCurrentRecord(GetSelectedRecordNumber(0, kCustomers), kCustomers, process.allManyToOne,
        process.allOneToMany));
    saisierec entry(kCustomers, /*newRecord=*/false, /*modificationAllowed=*/true);
    EXPECT_FALSE(RecordHasChanges(entry));

    // A field set (typed into or assigned) marks the table's record
    // changed; a subrecord deleted marks only its subtable field's bit.
    TableState* state = GetTableState(kCustomers);
    state->modified = 1;
    EXPECT_TRUE(RecordHasChanges(entry));
    state->modified = 0;
    SetBitInBuffer(state->record->changedFields, kCustomerOrders, true);
    EXPECT_TRUE(RecordHasChanges(entry));

    // Loaded again, the record is as the server has it; a transaction
    // counts only where entries run in transactions, which the test's
    // structure does not ask for.
    ASSERT_TRUE(LoadCurrentRecord(GetSelectedRecordNumber(1, kCustomers), kCustomers, process.allManyToOne,
        process.allOneToMany));
    EXPECT_FALSE(RecordHasChanges(entry));
    ASSERT_FALSE(EntryUsesTransactions());
    ASSERT_EQ(StartServerTransaction(/*exclusive=*/false), 0);
    EXPECT_FALSE(RecordHasChanges(entry));
    (void)CancelServerTransaction();   // nothing was written in it
    EXPECT_FALSE(RecordHasChanges(entry));
}

// Before a click, a key's click or a menu choice the entry clears the
// marks of the fields assigned during the last event in the form's
// record (the record's own first mark stays); a dialog keeps them.
TEST_P(RecordChangesTest, TheAssignedFieldsMarksAreClearedForAnEntryButNotForADialog)
{
    (void)SelectAllRecords(kCustomers);   // answers the error: the size below tells
    ASSERT_EQ(GetTableState(kCustomers)->selectionSize, kCustomerCount);
    const DatabaseProcess& process = CurrentDatabaseProcess();
    ASSERT_TRUE(LoadCurrentRecord(GetSelectedRecordNumber(0, kCustomers), kCustomers, process.allManyToOne,
        process.allOneToMany));
    RecordBuffer* record = GetTableState(kCustomers)->record;
    for (const bool dialog : {true, false}) {
        SCOPED_TRACE(dialog ? "dialog" : "entry");
        SetBitInBuffer(record->assignedFields, 0, true);
        SetBitInBuffer(record->assignedFields, kCustomerOrders, true);
        saisierec entry(kCustomers, /*newRecord=*/false, /*modificationAllowed=*/true);
        entry.SetDialog(dialog);
        entry.ClearModificationMarks();
        EXPECT_EQ(TestBitInBuffer(record->assignedFields, kCustomerOrders), dialog);
        EXPECT_TRUE(TestBitInBuffer(record->assignedFields, 0));
    }
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, RecordChangesTest, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "OtherOrder" : "SameOrder"; });

} // namespace
