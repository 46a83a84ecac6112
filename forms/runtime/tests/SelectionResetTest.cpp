// The selections emptied as the main process starts, against a real
// kqserver in either byte order: every table's selection is empty in the
// client's cache and on the server after one request for all tables, a
// number marked current without its record is forgotten, and a record
// loaded stays current. Without a structure nothing is sent.
#include "forms/runtime/SelectionReset.h"

#include "db/RecordRequests.h"
#include "db/SelectionCache.h"
#include "db/TableState.h"
#include "db/tests/DbServerTestSupport.h"
#include "process/ProcessScheduler.h"
#include "language/runtime/WindowTitles.h"
#include "platform/display/HeadlessFrame.h"
#include "protocol/VStructure.h"

#include <string>

namespace {

using SelectionResetTest = DbServerTest;

TEST_P(SelectionResetTest, EveryTablesSelectionIsEmptiedOnTheServerAtOnce)
{
    (void)SelectAllRecords(kCustomers);   // answers the error: the sizes below tell
    (void)SelectAllRecords(kCities);
    ASSERT_EQ(GetTableState(kCustomers)->selectionSize, kCustomerCount);
    ASSERT_GT(GetTableState(kCities)->selectionSize, 0);
    ASSERT_TRUE(GetTableState(kCustomers)->loaded != 0);
    // The cities' number is marked without its record.
    UnloadCurrentRecord(kCities);
    GetTableState(kCities)->recordNumber = 3;
    ClearSent();
    ResetSelectionsAtProcessStart();
    EXPECT_EQ(CountSent(kReqTruncateSelection), 1) << "one request for every table";
    EXPECT_EQ(GetTableState(kCustomers)->selectionSize, 0);
    EXPECT_EQ(GetTableState(kCities)->selectionSize, 0);
    EXPECT_EQ(GetTableState(kCities)->recordNumber, kNoRecord);
    EXPECT_EQ(GetTableState(kCustomers)->recordNumber, 0) << "a loaded record stays current";
    // Read back from the server.
    SyncSelectionStates(-1);
    EXPECT_EQ(GetTableState(kCustomers)->selectionSize, 0);
    EXPECT_EQ(GetTableState(kCities)->selectionSize, 0);
    EXPECT_EQ(GetSelectedRecordNumber(0, kCustomers), -1);
}

TEST_P(SelectionResetTest, TheMainWindowIsNamedAfterTheFirstTableOnlyWhileTitlesFollow)
{
    auto frame = HeadlessFrame::Open(320, 240);
    ASSERT_NE(frame, nullptr);
    frame->Install();
    const int16_t process = CurrentProcessNumber();
    SetCurrentProcessNumber(1);
    ResetSelectionsAtProcessStart();
    EXPECT_EQ(frame->Title(), "KQ Client") << "the switch is off";
    unsigned char name[32] = {};
    DatabaseStructure()->TableName(1, name);
    SetWindowTitleSwitch(true);
    ResetSelectionsAtProcessStart();
    SetWindowTitleSwitch(false);
    SetCurrentProcessNumber(process);
    EXPECT_EQ(frame->Title(), std::string(reinterpret_cast<const char*>(name + 1), name[0]));
}

TEST(SelectionReset, WithoutAStructureNothingIsSent)
{
    ASSERT_EQ(DatabaseStructure(), nullptr);
    ResetSelectionsAtProcessStart();   // no server to answer: nothing may be asked
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, SelectionResetTest, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "OtherOrder" : "SameOrder"; });

} // namespace
