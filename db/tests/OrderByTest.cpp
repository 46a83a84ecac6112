// Ordering selections against a real kqserver: field criteria sorted by
// the server (request 36 and its progress exchange), the client-side
// quicksort over the same criteria giving the same order, formula criteria
// that only the client sorts, the refusal and cancellation paths, a sort
// stopped by the client, and the number of comparisons on sorted input and
// on many equal keys.
#include "db/OrderBy.h"

#include "db/DatabaseClientHooks.h"
#include "db/RecordRequests.h"
#include "db/SelectionCache.h"
#include "db/TableState.h"
#include "db/tests/DbServerTestSupport.h"

#include "protocol/FieldTypes.h"
#include "protocol/RecordBuffer.h"
#include "protocol/VTableDef.h"

#include "net/RequestChannel.h"
#include "net/ServerProgress.h"

#include "framework/util/AlertHooks.h"
#include "framework/util/BitFields.h"
#include "platform/native/NativeFiber.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Criterion {
    int16_t table;   // 0: the sorted table
    int16_t field;
    // kSortAscending sorts upwards; the expected order treats other values as descending.
    uint8_t direction;
};

// The user asks every update to stop.
class StoppedDial final : public ServerProgressDial {
public:
    void Open(const unsigned char*, int16_t, int16_t, int16_t) override {}
    bool Update(int32_t, int32_t, int16_t) override { return false; }
    void Close() override {}
};
// Lives for the whole run, so it outlasts the test that installs it; TearDown resets the dial.
StoppedDial sStoppedDial;

class OrderByTest : public DbServerTest {
protected:
    // Set in the constructor so that it is in place before DbServerTest::SetUp runs.
    OrderByTest() { fWithProgressExchange = true; }

    void SetUp() override
    {
        DbServerTest::SetUp();
        SetSortFormulaDelegate(fFormulas);
        AlertHooks alerts{};
        // The message is a length-prefixed string: byte 0 is the length, the text starts at byte
        // 1. The hook captures nothing, so the fixture comes in through context.
        alerts.showAttention = [](const unsigned char* message, void* context) {
            static_cast<OrderByTest*>(context)->fAlerts.emplace_back(reinterpret_cast<const char*>(message + 1),
                message[0]);
        };
        alerts.context = this;
        // Taken before the test's hooks are set; the other way round, TearDown would put back
        // hooks that point to a destroyed fixture.
        fSavedAlerts = CurrentAlertHooks();
        SetAlertHooks(alerts);
    }

    void TearDown() override
    {
        // The criteria and other table handles go first, before the base class takes down what it
        // set up.
        ReleaseTableEntryHandles(kCustomers);
        ResetSortFormulaDelegate();
        SetAlertHooks(fSavedAlerts);
        ResetServerProgressDial();
        // The stop flag is global, and a sort that was stopped must not stop the next test's work.
        SetServerStopFlag(false);
        DbServerTest::TearDown();
    }

    // Stands in for the language's formula evaluation: the formula names a
    // field of the sorted table (s16), read from its current record.
    static int16_t EvaluateFieldFormula(Handle formula, int16_t table, SortValue* out)
    {
        int16_t field = 0;
        std::memcpy(&field, *formula, 2);
        TableState* state = GetTableState(table);
        // A field the table does not have, or no current record, gives an error instead of a
        // value; FailingFormulaStopsTheSortWithOKZero relies on this with field 99.
        if (state == nullptr || state->record == nullptr || !state->definition->IsValidField(field))
            return kTbParamErr;
        FieldValue value;
        GetRecordFieldValue(state->definition, state->record, field, &value);
        *out = SortValue();
        // The type tells which of the members copied below holds the value.
        out->type = state->definition->FieldType(field);
        std::memcpy(out->alpha, value.alpha, size_t(std::min<int32_t>(value.alpha[0], kSortAlphaLimit)) + 1);
        out->word = value.word;
        out->longValue = value.longValue;
        return 0;
    }

    // Makes the two-byte formula that EvaluateFieldFormula reads back. The handle goes into a sort
    // criterion and is disposed of through FieldFormulas::DisposeFormula.
    static Handle FieldFormula(int16_t field)
    {
        Handle formula = TbNewHandle(2);
        std::memcpy(*formula, &field, 2);
        return formula;
    }

    // The first criterion is the most significant, as in ExpectedOrder; a later one decides among
    // rows equal in those before it.
    void SetCriteria(const std::vector<Criterion>& criteria)
    {
        for (const Criterion& c : criteria)
            AddSortCriterion(kCustomers, true, c.direction, c.field, c.table, nullptr);
    }

    // Record numbers in selection order. The states are synchronised first, so that the size and
    // numbers read are those after the sort.
    std::vector<int32_t> Selection(int16_t table)
    {
        SyncSelectionStates(table);
        std::vector<int32_t> numbers;
        for (int32_t i = 0; i < GetTableState(table)->selectionSize; ++i)
            numbers.push_back(GetSelectedRecordNumber(i, table));
        return numbers;
    }

    // The client-side sort of the table's selection by its criteria.
    SortContext ClientSortWithCriteria()
    {
        // Runs the client sort directly, without OrderBy choosing between server and client. The
        // context is built from the criteria, then the related tables are prepared, then the rows
        // are sorted. It is returned for its progress counts.
        SortContext context;
        BuildSortContext(kCustomers, &context);
        PrepareSortRelations(context);
        ClientSort(context);
        // Puts back the set of excluded tables saved in the context and then sends it, so that
        // process and server agree again. The criteria are released after the sort has used them.
        std::memcpy(CurrentDatabaseProcess().excludedTables, context.savedExcludedTables, kBitField256Size);
        SendExcludedTables();
        ReleaseTableEntryHandles(kCustomers);
        return context;
    }

    class FieldFormulas final : public SortFormulaDelegate {
    public:
        int16_t EvaluateFormula(Handle formula, int16_t table, SortValue* out) override
        {
            // Goes to the static function, which needs nothing from the fixture.
            return EvaluateFieldFormula(formula, table, out);
        }
        void DisposeFormula(Handle formula) override { TbDisposeHandle(formula); }
        bool KeepReadOnlyDuringSort() override { return false; }
    };
    FieldFormulas fFormulas;
    AlertHooks fSavedAlerts{};
    std::vector<std::string> fAlerts;
};

// Customers n: name "Cnn", age n, city 10 "Oslo", 20 "Rome", 30 "Lima" by
// n mod 3. The expected order of a list of criteria, equal rows by number.
std::vector<int32_t> ExpectedOrder(const std::vector<Criterion>& criteria)
{
    static const char* const kCityNames[] = { "Oslo", "Rome", "Lima" };
    std::vector<int32_t> numbers(kCustomerCount);
    for (int32_t n = 0; n < kCustomerCount; ++n)
        numbers[size_t(n)] = n;
    auto key = [](const Criterion& c, int32_t n) -> std::string {
        // The related table's field sorts by the city's name, not its number: ascending gives
        // Lima, Oslo, Rome, so customers with n mod 3 equal to 2 come first.
        if (c.table == kCities)
            return kCityNames[n % 3];
        char text[8];
        // Zero padding makes text order agree with number order: 7 becomes "007" and sorts before
        // "010". The customer name follows the same order as n, so it needs no key of its own.
        std::snprintf(text, sizeof text, "%03d", int(c.field == kCustomerCity ? 10 * (n % 3 + 1) : n));
        return text;
    };
    // The numbers start ascending and the sort is stable, so equal rows stay in number order, also
    // under a descending criterion.
    std::stable_sort(numbers.begin(), numbers.end(), [&](int32_t a, int32_t b) {
        for (const Criterion& c : criteria) {
            const std::string ka = key(c, a);
            const std::string kb = key(c, b);
            if (ka != kb)
                return c.direction == kSortAscending ? ka < kb : ka > kb;
        }
        // Rows equal in all criteria must compare as not less, or the comparison would not be a
        // valid ordering.
        return false;
    });
    return numbers;
}

const std::vector<std::vector<Criterion>>& CriteriaCases()
{
    // Shared by the server and client tests, so both sorts are held to the same orders. The last
    // case has many ties and nothing to break them: Rome's customers 1, 4, 7 and so on must keep
    // their number order.
    static const std::vector<std::vector<Criterion>> cases = {
        { { 0, kCustomerAge, kSortAscending } },
        { { 0, kCustomerAge, kSortDescending } },
        { { 0, kCustomerName, kSortDescending } },
        { { 0, kCustomerCity, kSortAscending }, { 0, kCustomerAge, kSortDescending } },
        { { 0, kCustomerCity, kSortDescending }, { 0, kCustomerName, kSortAscending } },
        { { kCities, kCityName, kSortAscending }, { 0, kCustomerAge, kSortAscending } },
        { { kCities, kCityName, kSortDescending } },
    };
    return cases;
}

std::string Describe(const std::vector<Criterion>& criteria)
{
    std::string text;
    for (const Criterion& c : criteria)
        text += "(" + std::to_string(c.table) + "." + std::to_string(c.field)
            + (c.direction == kSortAscending ? " up) " : " down) ");
    return text;
}

TEST_P(OrderByTest, FieldCriteriaAreSortedByTheServer)
{
    for (const std::vector<Criterion>& criteria : CriteriaCases()) {
        const std::string name = Describe(criteria);
        // Starts each case from the full selection again, so the order left by the previous case
        // does not help the next.
        SelectAllRecords(kCustomers);
        SetCriteria(criteria);
        ClearSent();
        fOKUpdates.clear();
        EXPECT_TRUE(OrderBy(kCustomers, false, false)) << name;
        EXPECT_EQ(CountSent(req_sort), 1) << name;
        // Neither the request that opens a client sort nor a write of moved rows may appear when
        // the server sorts.
        EXPECT_EQ(CountSent(req_ficselverstabfic), 0) << name;
        EXPECT_EQ(CountSent(req_putfic), 0) << name;
        // OK may be updated more than once during a sort; the last value is what counts.
        EXPECT_EQ(fOKUpdates.back(), 1) << name;
        EXPECT_FALSE(GetTableState(kCustomers)->queryLines) << name << ": the sort lines are released";
        EXPECT_EQ(Selection(kCustomers), ExpectedOrder(criteria)) << name;
        EXPECT_EQ(GetTableState(kCustomers)->sortCriteriaUsed, 1) << name;
        ReleaseTableEntryHandles(kCustomers);
    }
}

TEST_P(OrderByTest, ClientSortGivesTheServersOrder)
{
    for (const std::vector<Criterion>& criteria : CriteriaCases()) {
        const std::string name = Describe(criteria);
        SelectAllRecords(kCustomers);
        SetCriteria(criteria);
        ClearSent();
        // One byte of the excluded set is watched here; the formula test compares the whole set.
        const uint8_t before = CurrentDatabaseProcess().excludedTables[31];
        const SortContext context = ClientSortWithCriteria();
        EXPECT_EQ(CountSent(req_ficselverstabfic), 1) << name;
        EXPECT_EQ(CountSent(req_sort), 0) << name;
        EXPECT_EQ(Selection(kCustomers), ExpectedOrder(criteria)) << name;
        EXPECT_EQ(CurrentDatabaseProcess().excludedTables[31], before) << name << ": the set is put back";
        EXPECT_FALSE(ServerStopFlag()) << name;
        EXPECT_EQ(ProgressNestingLevel(), 0) << name;
        // The real count may exceed the estimated maximum, but by no more than a factor of four.
        EXPECT_LE(context.progressCount, 4 * context.progressMaximum) << name;
    }
}

TEST_P(OrderByTest, ClientSortStaysNLogNOnSortedInputAndEqualKeys)
{
    struct Case {
        const char* what;
        std::vector<Criterion> criteria;
    };
    const Case cases[] = {
        { "sorted input", { { 0, kCustomerAge, kSortAscending } } },
        { "reversed input", { { 0, kCustomerAge, kSortDescending } } },
        { "three keys over seventy rows", { { 0, kCustomerCity, kSortAscending } } },
    };
    // For 70 rows the limit is 3 x 70 x 6.13, cut to 1287. Comparing each pair once would take 70
    // x 69 / 2 = 2415, so a sort that turns quadratic on these inputs fails.
    const double n = kCustomerCount;
    for (const Case& c : cases) {
        SelectAllRecords(kCustomers);
        SetCriteria(c.criteria);
        ClearSent();
        const SortContext context = ClientSortWithCriteria();
        // The progress count runs one ahead of the comparisons made.
        const int32_t comparisons = context.progressCount - 1;
        RecordProperty(std::string("comparisons, ") + c.what, comparisons);
        EXPECT_LE(comparisons, int32_t(3 * n * std::log2(n))) << c.what;
        EXPECT_EQ(Selection(kCustomers), ExpectedOrder(c.criteria)) << c.what;
        // Rows already in order must cause no writes and at most one record load per row.
        if (std::string(c.what) == "sorted input") {
            EXPECT_EQ(CountSent(req_putfic), 0) << "nothing moves";
            EXPECT_LE(CountSent(kReqLoadRecord), kCustomerCount) << "each record's value is read once";
        }
    }
}

TEST_P(OrderByTest, FormulaCriteriaAreSortedByTheClient)
{
    SelectAllRecords(kCustomers);
    // No field or table is given: the formula alone makes this a criterion that the server cannot
    // take.
    AddSortCriterion(kCustomers, false, kSortDescending, 0, 0, FieldFormula(kCustomerAge));
    ClearSent();
    fOKUpdates.clear();
    // A copy of the whole set, since the sort changes the set in place while it runs.
    const std::vector<uint8_t> before(CurrentDatabaseProcess().excludedTables,
        CurrentDatabaseProcess().excludedTables + kBitField256Size);
    EXPECT_TRUE(OrderBy(kCustomers, false, false));
    EXPECT_EQ(CountSent(req_sort), 0);
    EXPECT_EQ(CountSent(req_ficselverstabfic), 1);
    EXPECT_EQ(fOKUpdates.back(), 1);
    EXPECT_EQ(GetTableState(kCustomers)->loaded, 0) << "the current record is unloaded";
    EXPECT_EQ(Selection(kCustomers), ExpectedOrder({ { 0, kCustomerAge, kSortDescending } }));
    EXPECT_EQ(std::vector<uint8_t>(CurrentDatabaseProcess().excludedTables,
                  CurrentDatabaseProcess().excludedTables + kBitField256Size),
        before);

    // A new criterion after the sort replaces the used list.
    AddSortCriterion(kCustomers, false, kSortAscending, 0, 0, FieldFormula(kCustomerName));
    EXPECT_EQ(GetTableState(kCustomers)->sortCount, 1);
    EXPECT_TRUE(OrderBy(kCustomers, false, false));
    EXPECT_EQ(Selection(kCustomers), ExpectedOrder({ { 0, kCustomerName, kSortAscending } }));
}

TEST_P(OrderByTest, FailingFormulaStopsTheSortWithOKZero)
{
    SelectAllRecords(kCustomers);
    // The formula names a field the table lacks, so the evaluation returns kTbParamErr during the
    // sort.
    AddSortCriterion(kCustomers, false, kSortAscending, 0, 0, FieldFormula(99));
    fOKUpdates.clear();
    EXPECT_FALSE(OrderBy(kCustomers, false, false));
    EXPECT_EQ(fOKUpdates.back(), 0);
    EXPECT_FALSE(ServerStopFlag()) << "cleared for the next operation";
    // A sort broken off halfway must leave the connection usable for the next request.
    EXPECT_TRUE(LoadCurrentRecord(5, kCustomers, false, false)) << "the link still answers";
}

TEST_P(OrderByTest, OneRecordIsNotSortedButTheExcludedSetIsSentAgain)
{
    ASSERT_TRUE(MakeRecordCurrent(4, kCustomers, /*selectOnlyIt=*/true));
    // The formula would lead to the client sort, yet with a single row selected neither kind of
    // sort request is sent and OrderBy still succeeds.
    AddSortCriterion(kCustomers, false, kSortAscending, 0, 0, FieldFormula(kCustomerAge));
    ClearSent();
    EXPECT_TRUE(OrderBy(kCustomers, false, false));
    EXPECT_EQ(CountSent(req_ficselverstabfic), 0);
    EXPECT_EQ(CountSent(req_sort), 0);
    EXPECT_EQ(Selection(kCustomers), std::vector<int32_t>{ 4 });
}

TEST_P(OrderByTest, RefusalShowsTheAlertAndSendsNothing)
{
    struct Case {
        bool inTransaction;
        int16_t item;
    };
    for (const Case c : { Case{ false, kOrderByRefusedItem }, Case{ true, kOrderByRefusedInTransactionItem } }) {
        // The transaction flag picks which of the two refusal texts is shown.
        CurrentDatabaseProcess().inTransaction = c.inTransaction;
        fAlerts.clear();
        ClearSent();
        (void)OrderBy(kCustomers, /*refuse=*/true, false);   // refused: the alert tells
        ASSERT_EQ(fAlerts.size(), 1u);
        EXPECT_EQ(fAlerts[0], OrderByRefusalText(c.item));
        EXPECT_TRUE(fSent.empty());
    }
    // The process state is shared with later tests, so the flag is cleared again.
    CurrentDatabaseProcess().inTransaction = false;
}

TEST_P(OrderByTest, WithoutCriteriaTheCancelledDialogSortsNothing)
{
    SelectAllRecords(kCustomers);
    ClearSent();
    fOKUpdates.clear();
    EXPECT_FALSE(OrderBy(kCustomers, false, false)) << "no dialog: cancelled";
    EXPECT_TRUE(fSent.empty());
    // Exactly one update, to 0: a cancelled dialog reports failure once.
    EXPECT_EQ(fOKUpdates, std::vector<int16_t>{ 0 });
}

TEST_P(OrderByTest, StoppedServerSortKeepsTheOrderAndTheLink)
{
    SelectAllRecords(kCustomers);
    SetServerProgressDial(sStoppedDial);
    // Descending age is the reverse of the present order, so a sort that went through in spite of
    // the stop would show in the selection.
    SetCriteria({ { 0, kCustomerAge, kSortDescending } });
    fOKUpdates.clear();
    EXPECT_FALSE(OrderBy(kCustomers, false, false));
    EXPECT_EQ(fOKUpdates.back(), 0);
    EXPECT_FALSE(GetTableState(kCustomers)->queryLines);
    // The stopped exchange must release the connection, otherwise the record load below could not
    // use it.
    EXPECT_FALSE(MainConnectionRecord().reserved);
    // Age equals the record number, so ascending age is the order SelectAllRecords left.
    EXPECT_EQ(Selection(kCustomers), ExpectedOrder({ { 0, kCustomerAge, kSortAscending } }))
        << "the server kept its order";
    EXPECT_TRUE(LoadCurrentRecord(7, kCustomers, false, false));
    EXPECT_EQ(CurrentAlpha(kCustomers, kCustomerName), "C07");
}

// The sort on a process's fiber whose stack is nearly used up: it stops
// before the recursion can overflow, with -9996 and OK 0.
struct StackShortSort {
    // Filled in on the fiber and read by the test after it ends. The starting okStatus of -1 is
    // neither 0 nor 1, so a fiber that never reaches the sort cannot pass.
    NativeFiber* fiber = nullptr;
    bool stopped = false;
    int16_t error = 0;
    int32_t okStatus = -1;
};
StackShortSort sShort;

// Bytes between the stack pointer and the guard zone above the stack's bottom. The subtraction is
// unsigned, so a pointer already at or below the limit is answered with 0 instead of a huge
// number.
int32_t StackLeftAboveLimit()
{
    const uintptr_t limit = NativeFiberStackBottom(sShort.fiber) + kProcessStackGuard;
    const uintptr_t sp = NativeCurrentStackPointer();
    return sp > limit ? int32_t(sp - limit) : 0;
}

void SortWithLittleStack(int depth)
{
    // Every level uses at least these 256 bytes, so 128 KB is consumed in fewer than 512 levels.
    // Volatile keeps the block in the frame.
    volatile char used[256];
    used[0] = char(depth);
    // Goes deeper until 3000 bytes or fewer remain above the guard, then sorts from that depth.
    if (StackLeftAboveLimit() > 3000) {
        SortWithLittleStack(depth + 1);
        return;
    }
    SortContext context;
    // Ten rows to match the range 0 to 9. No criteria or relations are set up, because the sort
    // has to stop on the stack check before it needs them.
    context.selectionSize = 10;
    QuickSortRange(0, 9, context);
    sShort.stopped = ServerStopFlag();
    sShort.error = GetClientError();
    sShort.okStatus = CurrentDatabaseProcess().okStatus;
    (void)used[0];   // keeps the stack block from being optimised away
}

TEST(QuickSortRangeTest, StopsWithStackFullWhenTheProcessStackRunsShort)
{
    sShort = StackShortSort();
    SetServerStopFlag(false);
    // Starts at 1 so that the 0 expected below must come from the sort.
    CurrentDatabaseProcess().okStatus = 1;
    // The fiber is stored before it is resumed, since StackLeftAboveLimit reads it from inside.
    sShort.fiber = NativeCreateFiber(128 * 1024, [](void*) { SortWithLittleStack(0); }, nullptr);
    ASSERT_NE(sShort.fiber, nullptr);
    (void)NativeResumeFiber(sShort.fiber);   // the fiber's end is checked below
    EXPECT_TRUE(NativeFiberFinished(sShort.fiber));
    NativeDeleteFiber(sShort.fiber);
    EXPECT_TRUE(sShort.stopped);
    EXPECT_EQ(sShort.error, kErrStackFull);
    EXPECT_EQ(sShort.okStatus, 0);
    // Flag and errors are global; left set, they would affect the tests that follow.
    SetServerStopFlag(false);
    SetClientErrors(0, 0);
}

TEST(SortProgressMaximumTest, FollowsNLogN)
{
    // 0 x ln 1 + 1 = 1, so the maximum stays positive even for an empty selection.
    EXPECT_EQ(SortProgressMaximum(0), 1);
    EXPECT_EQ(SortProgressMaximum(1), 1);   // 1 x ln 2 + 1 = 1.69
    // 100 x ln 101 + 1 = 462.5, cut to 462.
    EXPECT_EQ(SortProgressMaximum(100), 462);
    // The product would be about 21 times too large for 32 bits, so the result is held at the
    // limit.
    EXPECT_EQ(SortProgressMaximum(INT32_MAX), INT32_MAX);
}

// Runs the OrderByTest cases twice, with the server in the same and in the other byte order. The
// stack and progress tests are plain tests and run once.
INSTANTIATE_TEST_SUITE_P(ByteOrders, OrderByTest, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "OtherOrder" : "SameOrder"; });

} // namespace
