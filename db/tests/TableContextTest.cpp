// Table contexts against a real kqserver, in either byte order: walking a
// table's selection without needless requests, adding a record (sequence
// number, save, selection) or being refused, deleting at a position with
// the alert for a record in use, and walking, adding and deleting the
// subrecords of a subtable field.
#include "db/TableContext.h"

#include "db/DatabaseClientHooks.h"
#include "db/RecordRequests.h"
#include "db/RecordSave.h"
#include "db/SelectionCache.h"
#include "db/TableState.h"
#include "db/UserSets.h"
#include "db/tests/SecondLinkSupport.h"

#include "protocol/RecordBuffer.h"
#include "protocol/StructureBytes.h"
#include "protocol/VTableDef.h"

#include "framework/core/ByteSwap.h"
#include "framework/util/AlertHooks.h"

#include <algorithm>

namespace {

// The hooks and the tests share this. The alert lambda captures nothing, so what it counts has to
// live at namespace level.
struct ContextHookState {
    bool allowed = true;
    int32_t alerts = 0;
};
ContextHookState sState;

// The access groups answer as sState says.
class ContextClient final : public NullDatabaseClientDelegate {
public:
    bool IsUserInGroup(int16_t) override { return sState.allowed; }
};
ContextClient sContextClient;

// Releases the context's one reference at the end of the scope.
struct ContextRef {
    explicit ContextRef(VDBTableContext* c) : context(c) {}
    ~ContextRef()
    {
        // A failed ASSERT_NE on the context leaves the test early with a null pointer here, and
        // the destructor still runs.
        if (context != nullptr)
            (void)context->Release();   // the count left is of no interest here
    }
    // A copy would release the same single reference a second time.
    ContextRef(const ContextRef&) = delete;
    ContextRef& operator=(const ContextRef&) = delete;
    VDBTableContext* operator->() const { return context; }
    VDBTableContext* context;
};

class TableContextTest : public SecondLinkTest {
protected:
    void SetUp() override
    {
        SecondLinkTest::SetUp();
        // sState outlives each test, so a refusal or an alert count left by one test would
        // otherwise reach the next.
        sState = ContextHookState();
        // The automatic relations' searches answer through the server's
        // progress exchange.
        SetDatabaseClientDelegate(sContextClient);
        AlertHooks alerts = {};
        alerts.showAttention = [](const unsigned char*, void*) { ++sState.alerts; };
        SetAlertHooks(alerts);
    }
    void TearDown() override
    {
        SetAlertHooks(AlertHooks {});
        // A test that makes a deletion fail must not leave the failure flag set for whatever runs
        // after it.
        SetRecordOperationFailed(false);
        SecondLinkTest::TearDown();
    }
    std::vector<int16_t> Codes()
    {
        std::vector<int16_t> codes;
        for (const SentRequest& request : TakeRequests())
            codes.push_back(request.code);
        return codes;
    }
};

bool Contains(const std::vector<int16_t>& codes, int16_t code)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

TEST_P(TableContextTest, WalksTheSelectionWithoutNeedlessRequests)
{
    // Selecting all records first makes position and record number the same, which is why position
    // 3 below is expected to show "C03".
    SelectAllRecords(kCustomers);
    ContextRef context(MakeTableContext(Definition(kCustomers)));
    ASSERT_NE(context.context, nullptr);
    EXPECT_EQ(context->OwnerTable(), kCustomers);
    EXPECT_EQ(context->GetRecordCount(), kCustomerCount);
    EXPECT_EQ(context->GetCurrentPosition(), 0);
    FieldContextBlock* block = nullptr;
    // The 7 is there to be overwritten: GetParent returns false for a table's own context, but
    // still has to set the field to 0.
    int16_t field = 7;
    EXPECT_FALSE(context->GetParent(&block, &field));
    EXPECT_EQ(field, 0);

    ClearSent();
    EXPECT_TRUE(context->LoadPosition(0, false, false));
    EXPECT_TRUE(TakeRequests().empty()) << "the current position with a record sends nothing";
    EXPECT_FALSE(context->HasPrevious());

    EXPECT_TRUE(context->LoadPosition(3, false, false));
    EXPECT_EQ(CurrentAlpha(kCustomers, kCustomerName), "C03");
    // The stamp is widened without its sign. A stamp of -1 in the record, for example, has to come
    // back as 65535, not as -1.
    EXPECT_EQ(RecordStampOf(context.context), int32_t(uint16_t(GetTableState(kCustomers)->record->stamp)));
    EXPECT_TRUE(context->HasPrevious());
    EXPECT_TRUE(context->HasNext());
    // Positions count from 0, so kCustomerCount is already one past the end and is refused, while
    // kCustomerCount - 1 is the last one that loads.
    EXPECT_FALSE(context->LoadPosition(kCustomerCount, false, false));
    EXPECT_TRUE(context->LoadPosition(kCustomerCount - 1, false, false));
    EXPECT_FALSE(context->HasNext());

    // Moving never loads; the position shows only while no record is current.
    ClearSent();
    context->SetCurrentPosition(5);
    EXPECT_FALSE(Contains(Codes(), kReqLoadRecord));
    EXPECT_EQ(context->GetCurrentRecord(), nullptr);
    // With no current record there is no stamp to read, and the answer is 0.
    EXPECT_EQ(RecordStampOf(context.context), 0);
    EXPECT_EQ(context->GetCurrentPosition(), 5);
    // The position is written straight into the state, past the end of the selection. The context
    // checks it against the selection and answers -1 instead of handing out 500.
    GetTableState(kCustomers)->selectionPosition = 500;
    EXPECT_EQ(context->GetCurrentPosition(), -1);
    // Without keepPosition the state's own position is reset as well, not just the answer of
    // GetCurrentPosition.
    EXPECT_TRUE(context->UnloadCurrent(/*keepPosition=*/false));
    EXPECT_EQ(GetTableState(kCustomers)->selectionPosition, -1);
}

TEST_P(TableContextTest, AddNewRecordSavesItAndAddsItToTheSelection)
{
    SelectAllRecords(kCustomers);
    ContextRef context(MakeTableContext(Definition(kCustomers)));
    ClearSent();
    ASSERT_TRUE(context->AddNewRecord());
    std::vector<SentRequest> sent = TakeRequests();
    std::vector<int16_t> codes;
    for (const SentRequest& request : sent) {
        codes.push_back(request.code);
        // The request carries one 16-bit word, the table number negated. It is compared as it
        // stands in both byte orders, unlike the count that DeleteSetRecords sends.
        if (request.code == req_autosequence) {
            ASSERT_EQ(request.payload.size(), 2u);
            EXPECT_EQ(LoadI16(request.payload.data()), -kCustomers);
        }
    }
    // Gives the index of a code's first occurrence, or codes.size() when it is absent. The
    // Contains checks must therefore come first: a missing kReqAddToSelection would get the
    // largest index and satisfy the order test below.
    const auto at = [&](int16_t code) { return std::find(codes.begin(), codes.end(), code) - codes.begin(); };
    ASSERT_TRUE(Contains(codes, req_autosequence));
    ASSERT_TRUE(Contains(codes, kReqSaveRecord));
    ASSERT_TRUE(Contains(codes, kReqAddToSelection));
    EXPECT_LT(at(req_autosequence), at(kReqSaveRecord));
    EXPECT_LT(at(kReqSaveRecord), at(kReqAddToSelection));

    TableState* state = GetTableState(kCustomers);
    // Records are numbered from 0, so the new record's number equals the old count. It is also
    // appended to the selection, so its position is the same number.
    EXPECT_EQ(state->recordNumber, kCustomerCount);
    EXPECT_EQ(state->newRecordAdded, 1);
    EXPECT_EQ(context->GetRecordCount(), kCustomerCount + 1);
    EXPECT_EQ(context->GetCurrentPosition(), kCustomerCount);
    EXPECT_EQ(GetSelectedRecordNumber(kCustomerCount, kCustomers), kCustomerCount);
}

TEST_P(TableContextTest, AddNewRecordWithoutTheCreateGroupShowsTheAlertAndSendsNothing)
{
    SelectAllRecords(kCustomers);
    ContextRef context(MakeTableContext(Definition(kCustomers)));
    // The context is made while access is still granted, so the refusal can only come from
    // AddNewRecord itself.
    sState.allowed = false;
    ClearSent();
    EXPECT_FALSE(context->AddNewRecord());
    EXPECT_EQ(sState.alerts, 1);
    EXPECT_TRUE(TakeRequests().empty());
    EXPECT_EQ(context->GetRecordCount(), kCustomerCount);
}

TEST_P(TableContextTest, DeleteAtRemovesTheRecordOrShowsThatItIsInUse)
{
    SelectAllRecords(kCustomers);
    ContextRef context(MakeTableContext(Definition(kCustomers)));
    // One past the last position is refused. The alert count of 0 checked further down covers this
    // call too, so the refusal is silent.
    EXPECT_FALSE(context->DeleteAt(kCustomerCount, 0));
    ClearSent();
    EXPECT_TRUE(context->DeleteAt(2, 0));
    std::vector<int16_t> codes = Codes();
    EXPECT_TRUE(Contains(codes, kReqDeleteInSelection));
    EXPECT_TRUE(Contains(codes, kReqDeleteRecord));
    EXPECT_EQ(context->GetRecordCount(), kCustomerCount - 1);
    // Deleting position 2 moves the later records down by one, so record 3 now stands where record
    // 2 was and record 4 stands at position 3.
    EXPECT_EQ(GetSelectedRecordNumber(2, kCustomers), 3);
    EXPECT_EQ(sState.alerts, 0);

    // Record 4 (now at position 3) is held by the other link.
    AsSecond([] { ASSERT_TRUE(LoadCurrentRecord(4, kCustomers, false, false)); });
    EXPECT_FALSE(context->DeleteAt(3, 0));
    EXPECT_EQ(sState.alerts, 1);
    EXPECT_EQ(LastSaveError(), 0) << "cleared after the alert";
}

TEST_P(TableContextTest, DeleteSetRecordsDeletesTheSetsRecordsAndEmptiesIt)
{
    SelectAllRecords(kCustomers);
    ContextRef context(MakeTableContext(Definition(kCustomers)));
    // DeleteSetRecords is called through the class for whole tables. The cast is unchecked and
    // relies on MakeTableContext having been given a table's definition, not a subtable's.
    auto* table = static_cast<VDBTableContext_Table*>(context.context);
    // This is a reference to the set owned by the table state, not a copy, so the later Count
    // shows what DeleteSetRecords did to it.
    VUserSet& set = *GetTableState(kCustomers)->userSet;
    for (int32_t record : { 10, 11, 12 })
        ASSERT_EQ(set.Add(record), 0);
    const int32_t stamp = GetTableState(kCustomers)->selectionStamp;
    ClearSent();
    EXPECT_TRUE(table->DeleteSetRecords(set));
    std::vector<SentRequest> sent = TakeRequests();
    const SentRequest* request = nullptr;
    for (const SentRequest& r : sent)
        if (r.code == req_effsel)
            request = &r;
    ASSERT_NE(request, nullptr);
    ASSERT_GE(request->payload.size(), 6u);
    // The payload ends in six bytes, and the number of bits set is in the first four of them. The
    // size check above keeps the subtraction inside the buffer.
    const uint8_t* trailer = request->payload.data() + request->payload.size() - 6;
    EXPECT_EQ(OtherOrder() ? int32_t(SwapBytes32(uint32_t(LoadI32(trailer)))) : LoadI32(trailer), 3)
        << "the bits set, in the server's order";
    EXPECT_EQ(set.Count(), 0) << "the set gave its bits away";
    EXPECT_EQ(context->GetRecordCount(), kCustomerCount - 3);
    // Whoever remembered the old stamp can tell that positions taken before the deletion no longer
    // apply.
    EXPECT_NE(GetTableState(kCustomers)->selectionStamp, stamp);
    // Two outcomes are accepted: record 11 cannot be loaded, or its number now gives a record
    // other than "C11".
    EXPECT_FALSE(LoadCurrentRecord(11, kCustomers, false, false) && CurrentAlpha(kCustomers, kCustomerName) == "C11");

    // An empty set still asks the server, with a count of 0.
    ClearSent();
    EXPECT_TRUE(table->DeleteSetRecords(set));
    EXPECT_EQ(CountSent(req_effsel), 1);

    // A record held by the other link stays, and the failure is shown.
    AsSecond([] { ASSERT_TRUE(LoadCurrentRecord(20, kCustomers, false, false)); });
    for (int32_t record : { 20, 21 })
        ASSERT_EQ(set.Add(record), 0);
    // A failure does not undo the rest: record 21 is deleted although record 20 is held. With the
    // three deleted before, four are gone, hence kCustomerCount - 4.
    EXPECT_FALSE(table->DeleteSetRecords(set));
    EXPECT_EQ(sState.alerts, 1);
    EXPECT_EQ(context->GetRecordCount(), kCustomerCount - 4);

    // Without the delete group nothing is sent.
    sState.allowed = false;
    ClearSent();
    EXPECT_FALSE(table->DeleteSetRecords(set));
    EXPECT_EQ(CountSent(req_effsel), 0);
}

TEST_P(TableContextTest, SubtableContextWalksAddsAndDeletesSubrecords)
{
    // The subrecords hang on the parent's current record, so one has to be loaded before the
    // subtable context has anything to work on.
    ASSERT_TRUE(LoadCurrentRecord(0, kCustomers, false, false));
    const VTableDef* orders = Definition(kCustomers)->Subtable(kCustomerOrders);
    ASSERT_NE(orders, nullptr);
    ContextRef context(MakeTableContext(orders));
    ASSERT_NE(context.context, nullptr);
    EXPECT_EQ(context->OwnerTable(), kCustomers);
    EXPECT_EQ(context->GetRecordCount(), 0);
    // An empty subtable has no current subrecord, which shows as position -1, whereas a table with
    // records starts at 0.
    EXPECT_EQ(context->GetCurrentPosition(), -1);
    EXPECT_FALSE(context->HasNext());
    EXPECT_FALSE(context->HasPrevious());
    FieldContextBlock* block = nullptr;
    int16_t field = 0;
    ASSERT_TRUE(context->GetParent(&block, &field));
    EXPECT_EQ(field, kCustomerOrders);
    // The parent is given as the parent table's own context block, the same object and not an
    // equal one.
    EXPECT_EQ(block, TableContextOfDef(Definition(kCustomers)));

    ASSERT_TRUE(context->AddNewRecord());
    TableState* state = GetTableState(kCustomers);
    // This pointer is borrowed from the record. It serves for identity checks until DeleteAt(0, 0)
    // releases the subrecord, and must not be used after that.
    RecordBuffer* first = context->GetCurrentRecord();
    ASSERT_NE(first, nullptr);
    FieldValue chain;
    GetRecordFieldValue(state->definition, state->record, kCustomerOrders, &chain);
    EXPECT_EQ(chain.subrecords, first) << "the first of the full chain";
    EXPECT_EQ(GetSubselection(state->definition, state->record, kCustomerOrders), first) << "and of the subselection";
    // Adding a subrecord changes the parent record, and it is the parent that gets saved.
    EXPECT_EQ(state->modified, 1);
    const int32_t stamp = context->GetSelectionStamp();

    ASSERT_TRUE(context->AddNewRecord());
    EXPECT_EQ(context->GetRecordCount(), 2);
    // The second subrecord goes to the end and becomes the current one, so there is a previous one
    // but no next.
    EXPECT_EQ(context->GetCurrentPosition(), 1);
    EXPECT_TRUE(context->HasPrevious());
    EXPECT_FALSE(context->HasNext());
    EXPECT_NE(context->GetSelectionStamp(), stamp);
    // Only the second subrecord gets a value, so the reload at the end can tell which of the two
    // survived.
    SetRecordFieldValue(orders, context->GetCurrentRecord(), 1, AlphaValue("Tea"));

    context->SetCurrentPosition(0);
    EXPECT_EQ(context->GetCurrentRecord(), first);
    EXPECT_TRUE(context->HasNext());
    EXPECT_TRUE(context->DeleteAt(0, 0));
    EXPECT_EQ(context->GetRecordCount(), 1);
    EXPECT_EQ(GetDeletedSubrecords(state->definition, state->record, kCustomerOrders), nullptr)
        << "a subrecord never sent is released, not kept as deleted";
    // A position without a subrecord counts as done here, whereas the table context answers false
    // for a position past its end.
    EXPECT_TRUE(context->DeleteAt(5, 0)) << "no subrecord there";

    // The record is saved with its one subrecord.
    EXPECT_TRUE(SaveCurrentRecord(kCustomers, nullptr, false));
    // Unloading and loading again makes the count and the value below come from what the server
    // stored, not from the buffers in memory. The context made before the reload stays usable.
    UnloadCurrentRecord(kCustomers);
    ASSERT_TRUE(LoadCurrentRecord(0, kCustomers, false, false));
    EXPECT_EQ(context->GetRecordCount(), 1);
    ASSERT_TRUE(context->LoadPosition(0, false, false));
    FieldValue item;
    GetRecordFieldValue(orders, context->GetCurrentRecord(), 1, &item);
    // An alpha value has its length in the first byte, so "Tea" is held as 3, 'T', 'e', 'a', and
    // the text starts one byte in.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(item.alpha + 1), item.alpha[0]), "Tea");
}

// The parameter is true for a server of the other byte order. It also ends the test's name, so a
// failure shows which order it belongs to.
INSTANTIATE_TEST_SUITE_P(ByteOrders, TableContextTest, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "OtherOrder" : "SameOrder"; });

} // namespace
