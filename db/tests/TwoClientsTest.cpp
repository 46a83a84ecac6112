// Two clients of one real kqserver, each with a link of its own, through
// the database client layer as the program runs it (the server progress
// exchange installed): records of several field types are created, read,
// changed and saved; a record one client holds is refused to the other with
// the busy answer and the holder's code; records are deleted, queried with
// the progress exchange, sorted on the server, walked through the selection
// cache a block at a time, kept in server and client sets and named
// selections, moved into arrays and back; each client sees what the other
// saved; a cancelled transaction leaves nothing behind and a validated one
// shows to the other client. The layers are tested one by one elsewhere;
// this scenario shows that they work together.
#include "db/ArrayTransfers.h"
#include "db/DatabaseClientHooks.h"
#include "db/OrderBy.h"
#include "db/RecordLocks.h"
#include "db/RecordRequests.h"
#include "db/RecordSave.h"
#include "db/SelectionCache.h"
#include "db/TableState.h"
#include "db/Transactions.h"
#include "db/UserSets.h"
#include "db/tests/SecondLinkSupport.h"

#include "net/RequestChannel.h"
#include "net/ServerProgress.h"

#include "protocol/RecordBuffer.h"

#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr int16_t kCustomerNotes = 4;
constexpr int16_t kCityFounded = 3;

// A customer as the tests write and read it: alpha, integer, long integer
// and text fields.
struct Customer {
    std::string name;
    int16_t age = 0;
    int32_t city = 0;
    std::string notes;
    bool operator==(const Customer&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Customer& c)
{
    return out << "{" << c.name << ", " << c.age << ", " << c.city << ", \"" << c.notes << "\"}";
}

// --- arrays, element 0 unused ---

ValueCell IntegerArray(const std::vector<int16_t>& values)
{
    const int32_t n = int32_t(values.size());
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellIntegerArray);
    SetCellLong(&cell, kCellArrayLastOffset, n);
    SetCellHandle(&cell, kCellArrayBlockOffset, TbNewHandleClear((n + 1) * 2));
    SetCellWord(&cell, kCellArrayCurrentOffset, n > 0 ? 1 : 0);
    for (int32_t i = 1; i <= n; ++i)
        std::memcpy(*CellHandle(&cell, kCellArrayBlockOffset) + i * 2, &values[size_t(i - 1)], 2);
    return cell;
}

// Asks the server for an array of the field's own kind.
ValueCell ByFieldType()
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellOpaque);
    return cell;
}

std::vector<int32_t> ArrayNumbers(const ValueCell& cell)
{
    std::vector<int32_t> numbers;
    const int32_t last = CellLong(&cell, kCellArrayLastOffset);
    const uint8_t* elements = reinterpret_cast<const uint8_t*>(*CellHandle(&cell, kCellArrayBlockOffset));
    for (int32_t i = 1; i <= last; ++i) {
        if (CellType(&cell) == kCellIntegerArray) {
            int16_t value = 0;
            std::memcpy(&value, elements + i * 2, 2);
            numbers.push_back(value);
        } else {
            int32_t value = 0;
            std::memcpy(&value, elements + i * 4, 4);
            numbers.push_back(value);
        }
    }
    return numbers;
}

std::vector<std::string> ArrayTexts(const ValueCell& cell)
{
    std::vector<std::string> texts;
    const int32_t last = CellLong(&cell, kCellArrayLastOffset);
    const uint8_t* elements = reinterpret_cast<const uint8_t*>(*CellHandle(&cell, kCellArrayBlockOffset));
    for (int32_t i = 1; i <= last; ++i) {
        const uint8_t* element = elements + i * kCellTextElementSize;
        int16_t length = 0;
        std::memcpy(&length, element, 2);
        Handle text = nullptr;
        std::memcpy(&text, element + 2, sizeof text);
        texts.emplace_back(text != nullptr && length > 0 ? std::string(*text, size_t(length)) : std::string());
    }
    return texts;
}

const unsigned char* Name(const char* pascal)
{
    return reinterpret_cast<const unsigned char*>(pascal);
}

// Counts the dials opened; updates go on as without a dial.
class CountingDial final : public ServerProgressDial {
public:
    explicit CountingDial(int32_t* opened) : fOpened(opened) {}
    void Open(const unsigned char*, int16_t, int16_t, int16_t) override { ++*fOpened; }
    bool Update(int32_t value, int32_t maximum, int16_t flags) override
    {
        return NullServerProgressDial().Update(value, maximum, flags);
    }
    void Close() override {}

private:
    int32_t* fOpened;
};

class TwoClientsTest : public SecondLinkTest {
protected:
    TwoClientsTest() { fWithProgressExchange = true; }

    void SetUp() override
    {
        SecondLinkTest::SetUp();
        if (HasFatalFailure())
            return;
        SetServerProgressDial(fDial);
    }
    void TearDown() override
    {
        ResetServerProgressDial();
        SetRecordOperationFailed(false);
        SecondLinkTest::TearDown();
    }

    // A new customer saved by the running client; the number it got.
    int32_t Create(const Customer& customer)
    {
        if (!LoadCurrentRecord(kNewRecord, kCustomers, false, false))
            return -1;
        Write(customer);
        const bool saved = SaveCurrentRecord(kCustomers, nullptr, false);
        const int32_t number = GetTableState(kCustomers)->recordNumber;
        UnloadCurrentRecord(kCustomers);
        return saved ? number : -1;
    }
    // Writes the fields into the current record and marks it modified.
    void Write(const Customer& customer)
    {
        TableState* state = GetTableState(kCustomers);
        SetRecordFieldValue(state->definition, state->record, kCustomerName, AlphaValue(customer.name.c_str()));
        FieldValue age;
        age.word = customer.age;
        SetRecordFieldValue(state->definition, state->record, kCustomerAge, age);
        SetRecordFieldValue(state->definition, state->record, kCustomerCity, LongValue(customer.city));
        FieldValue notes;
        if (!customer.notes.empty()) {
            notes.block = TbNewHandle(int32_t(customer.notes.size()));
            std::memcpy(*notes.block, customer.notes.data(), customer.notes.size());
            notes.blockLength = int32_t(customer.notes.size());
        }
        SetRecordFieldValue(state->definition, state->record, kCustomerNotes, notes);
        state->modified = 1;
    }
    // The current record of the running client.
    Customer Current()
    {
        TableState* state = GetTableState(kCustomers);
        Customer customer;
        customer.name = CurrentAlpha(kCustomers, kCustomerName);
        FieldValue value;
        GetRecordFieldValue(state->definition, state->record, kCustomerAge, &value);
        customer.age = value.word;
        customer.city = CurrentLong(kCustomers, kCustomerCity);
        FieldValue notes;
        GetRecordFieldValue(state->definition, state->record, kCustomerNotes, &notes);
        if (notes.block != nullptr && notes.blockLength > 0)
            customer.notes.assign(*notes.block, size_t(notes.blockLength));
        return customer;
    }
    // The stored customer as the running client reads it (loaded and let go).
    Customer Read(int32_t record)
    {
        UnloadCurrentRecord(kCustomers);
        if (!LoadCurrentRecord(record, kCustomers, false, false))
            return Customer{ "<none>", 0, 0, "" };
        Customer customer = Current();
        UnloadCurrentRecord(kCustomers);
        return customer;
    }
    // The record numbers of the running client's selection, position by
    // position.
    std::vector<int32_t> Selection()
    {
        std::vector<int32_t> numbers;
        const int32_t size = GetTableState(kCustomers)->selectionSize;
        for (int32_t i = 0; i < size; ++i)
            numbers.push_back(GetSelectedRecordNumber(i, kCustomers));
        return numbers;
    }
    int32_t CountAll()
    {
        SelectAllRecords(kCustomers);
        return GetTableState(kCustomers)->selectionSize;
    }
    // The customers whose name is the text (a query of one line).
    int32_t CountNamed(const char* name)
    {
        const FieldValue value = AlphaValue(name);
        AddQueryLine(kCustomers, 0, kCustomerName, kQueryIsEqual, &value, kQueryFirstLine, 0);
        return RunQuery(kCustomers, 0);
    }
    void SortBy(int16_t field, uint8_t direction)
    {
        AddSortCriterion(kCustomers, true, direction, field, 0, nullptr);
        ASSERT_TRUE(OrderBy(kCustomers, false, false));
    }

    int32_t fDialsOpened = 0;
    CountingDial fDial{&fDialsOpened};
};

TEST_P(TwoClientsTest, TwoClientsWorkOnOneServerThroughEveryLayer)
{
    const Customer ada{ "Ada", 35, 20, "first note from A" };
    const Customer bea{ "Bea", 52, 30, "" };

    // --- created by each, loaded and seen by the other ---
    const int32_t adaNumber = Create(ada);
    ASSERT_EQ(adaNumber, kCustomerCount) << "the lowest free number";
    int32_t beaNumber = -1;
    AsSecond([&] { beaNumber = Create(bea); });
    ASSERT_EQ(beaNumber, kCustomerCount + 1);
    EXPECT_EQ(Read(beaNumber), bea);
    AsSecond([&] { EXPECT_EQ(Read(adaNumber), ada); });
    // A stored record of the other kind of table, with its date.
    ASSERT_TRUE(LoadCurrentRecord(1, kCities, false, false));
    {
        TableState* cities = GetTableState(kCities);
        FieldValue founded;
        founded.date[0] = 21;
        founded.date[1] = 4;
        founded.date[2] = 753;
        SetRecordFieldValue(cities->definition, cities->record, kCityFounded, founded);
        cities->modified = 1;
        ASSERT_TRUE(SaveCurrentRecord(kCities, nullptr, false));
        UnloadCurrentRecord(kCities);
    }
    AsSecond([&] {
        ASSERT_TRUE(LoadCurrentRecord(1, kCities, false, false));
        TableState* cities = GetTableState(kCities);
        FieldValue founded;
        GetRecordFieldValue(cities->definition, cities->record, kCityFounded, &founded);
        EXPECT_EQ(founded.date[0], 21);
        EXPECT_EQ(founded.date[1], 4);
        EXPECT_EQ(founded.date[2], 753);
        EXPECT_EQ(CurrentAlpha(kCities, kCityName), "Rome");
        UnloadCurrentRecord(kCities);
    });

    // --- A holds Ada's record: B gets it read-only and is refused ---
    ASSERT_TRUE(LoadCurrentRecord(adaNumber, kCustomers, false, false));
    ASSERT_EQ(GetTableState(kCustomers)->readOnly, 0);
    const int16_t holder = AskWhoLockedRecord(adaNumber, kCustomers);
    EXPECT_GT(holder, 0);
    Customer changed = ada;
    changed.age = 38;
    changed.notes = "changed by A";
    Write(changed);
    ASSERT_TRUE(SaveCurrentRecord(kCustomers, nullptr, false));
    AsSecond([&] {
        EXPECT_EQ(SetRecordLockState(adaNumber, kCustomers), kErrRecordBusy);
        EXPECT_EQ(AskWhoLockedRecord(adaNumber, kCustomers), holder) << "the holder's code";
        ASSERT_TRUE(LoadCurrentRecord(adaNumber, kCustomers, false, false));
        EXPECT_EQ(GetTableState(kCustomers)->readOnly, 1);
        EXPECT_EQ(Current(), changed) << "what A saved, though A still holds it";
        fReports.clear();
        Customer lost = changed;
        lost.name = "Lost";
        Write(lost);
        EXPECT_FALSE(SaveCurrentRecord(kCustomers, nullptr, false));
        ASSERT_EQ(fReports.size(), 1u);
        EXPECT_EQ(fReports[0], std::make_pair(kMessageSaveFailed, kErrRecordBusy));
        UnloadCurrentRecord(kCustomers);
    });
    UnloadCurrentRecord(kCustomers);
    AsSecond([&] {
        ASSERT_TRUE(WaitUntilUnlocked(adaNumber, kCustomers));
        EXPECT_EQ(Read(adaNumber), changed) << "B's refused edit left nothing";
        // Free again: B takes the record and stores its own edit.
        ASSERT_TRUE(LoadCurrentRecord(adaNumber, kCustomers, false, false));
        EXPECT_EQ(GetTableState(kCustomers)->readOnly, 0);
        changed.notes = "then changed by B";
        Write(changed);
        EXPECT_TRUE(SaveCurrentRecord(kCustomers, nullptr, false));
        UnloadCurrentRecord(kCustomers);
    });
    EXPECT_EQ(Read(adaNumber), changed) << "A sees B's edit";

    // --- B deletes its record; A no longer finds it ---
    AsSecond([&] { EXPECT_TRUE(DeleteRecordOnServer(kCustomers, beaNumber, false)); });
    EXPECT_EQ(CountNamed("Bea"), 0);
    EXPECT_EQ(CountAll(), kCustomerCount + 1);

    // --- a query of two lines, with the server's progress exchange ---
    const uint32_t exchanges = EndedProgressExchanges();
    const int32_t dials = fDialsOpened;
    const FieldValue rome = LongValue(20);
    FieldValue thirty;
    thirty.word = 30;
    AddQueryLine(kCustomers, 0, kCustomerCity, kQueryIsEqual, &rome, kQueryFirstLine, 9);
    AddQueryLine(kCustomers, 0, kCustomerAge, 4, &thirty, kQueryAnd, 8);
    fOKUpdates.clear();
    // Rome's customers (n mod 3 = 1) of 30 and older, and Ada.
    std::vector<int32_t> expected;
    for (int32_t n = 31; n < kCustomerCount; n += 3)
        expected.push_back(n);
    expected.push_back(adaNumber);
    ASSERT_EQ(RunQuery(kCustomers, 0), int32_t(expected.size()));
    EXPECT_EQ(EndedProgressExchanges(), exchanges + 1) << "the query ran its progress exchange";
    EXPECT_GT(fDialsOpened, dials);
    EXPECT_EQ(fOKUpdates, std::vector<int16_t>{ 1 });
    EXPECT_FALSE(MainConnectionRecord().reserved);
    EXPECT_EQ(DatabaseBusyCount(1), 0);
    EXPECT_EQ(Selection(), expected);

    // --- sorted on the server by age, oldest first ---
    SortBy(kCustomerAge, kSortDescending);
    EXPECT_EQ(EndedProgressExchanges(), exchanges + 2) << "the sort ran its progress exchange";
    std::vector<int32_t> byAge;
    for (int32_t n = 67; n >= 40; n -= 3)
        byAge.push_back(n);
    byAge.push_back(adaNumber);   // 38
    byAge.push_back(37);
    byAge.push_back(34);
    byAge.push_back(31);
    EXPECT_EQ(Selection(), byAge);

    // --- every record by name, walked through the selection cache ---
    ASSERT_EQ(CountAll(), kCustomerCount + 1);
    SortBy(kCustomerName, kSortAscending);
    std::vector<int32_t> byName{ adaNumber };
    for (int32_t n = 0; n < kCustomerCount; ++n)
        byName.push_back(n);
    FlushSelectionCache(kCustomers);
    ClearSent();
    EXPECT_EQ(Selection(), byName);
    EXPECT_EQ(CountSent(kReqSelectionBlock), 2) << "71 positions, two blocks of 64";
    EXPECT_EQ(CountSent(kReqRecordAtPosition), 0);
    ClearSent();
    EXPECT_EQ(GetSelectedRecordNumber(65, kCustomers), 64);
    EXPECT_EQ(GetSelectedRecordNumber(3, kCustomers), 2);
    EXPECT_TRUE(TakeRequests().empty()) << "the cached blocks answer";

    // --- sets and named selections ---
    AddQueryLine(kCustomers, 0, kCustomerCity, kQueryIsEqual, &rome, kQueryFirstLine, 9);
    ASSERT_EQ(RunQuery(kCustomers, 0), 24);
    ASSERT_EQ(CreateSet(Name("\x06Romans"), kCustomers, -1), 0);
    FieldValue nine;
    nine.word = 9;
    AddQueryLine(kCustomers, 0, kCustomerAge, 6, &nine, kQueryFirstLine, 8);
    ASSERT_EQ(RunQuery(kCustomers, 0), 10);
    ASSERT_EQ(CreateSet(Name("\x05Young"), kCustomers, -1), 0);
    ASSERT_EQ(CreateSet(Name("\x06$young"), kCustomers, -1), 0);
    EXPECT_EQ(CountSet(Name("\x06$young")), 10);
    int16_t setError = -1;
    EXPECT_TRUE(IsInSet(Name("\x06$young"), 9, &setError));
    EXPECT_FALSE(IsInSet(Name("\x06$young"), adaNumber, &setError));
    EXPECT_EQ(setError, 0);
    ASSERT_EQ(CombineSets(kSetIntersection, Name("\x06Romans"), Name("\x05Young"), Name("\x04" "Both")), 0);
    EXPECT_EQ(CountSet(Name("\x04" "Both")), 3);
    ASSERT_EQ(CopyNamedSelection(Name("\x05Young"), kCustomers), 0);
    int16_t table = 0;
    int32_t position = 0;
    ASSERT_EQ(UseSet(Name("\x04" "Both"), &table, &position), 0);
    EXPECT_EQ(table, kCustomers);
    EXPECT_EQ(Selection(), (std::vector<int32_t>{ 1, 4, 7 }));
    ASSERT_EQ(CountAll(), kCustomerCount + 1);
    EXPECT_EQ(UseNamedSelection(Name("\x05Young")), kCustomers);
    EXPECT_EQ(GetTableState(kCustomers)->selectionSize, 10);
    ASSERT_EQ(ClearNamedSelection(Name("\x05Young")), 0);
    EXPECT_EQ(UseNamedSelection(Name("\x05Young")), -1) << "cleared";
    for (const char* name : { "\x06Romans", "\x05Young", "\x06$young" })
        ASSERT_EQ(ClearSet(Name(name)), 0) << name + 1;

    // --- the selection into arrays and back: B sees the new ages ---
    ASSERT_EQ(UseSet(Name("\x04" "Both"), &table, &position), 0);
    {
        ACVCritArray list(kCustomers);
        ASSERT_EQ(list.AddValuePair(ByFieldType(), kCustomers, kCustomerName), 0);
        ASSERT_EQ(list.AddValuePair(ByFieldType(), kCustomers, kCustomerAge), 1);
        ASSERT_EQ(list.SelectionToArrays(0, kToSelectionEnd, /*quiet=*/false), 0);
        ValueCell names;
        ValueCell ages;
        ASSERT_TRUE(list.GetValue(0, &names));
        ASSERT_TRUE(list.GetValue(1, &ages));
        EXPECT_EQ(ArrayTexts(names), (std::vector<std::string>{ "C01", "C04", "C07" }));
        EXPECT_EQ(ArrayNumbers(ages), (std::vector<int32_t>{ 1, 4, 7 }));
        // The names array selects its records again.
        ASSERT_EQ(CountAll(), kCustomerCount + 1);
        uint8_t reference[kFieldReferenceSize] = {};
        reference[0] = 3;
        std::memcpy(reference + 2, &kCustomerName, 2);
        std::memcpy(reference + 4, &kCustomers, 2);
        EXPECT_EQ(QueryWithArray(reference, kCustomers, &names), 0);
        EXPECT_EQ(Selection(), (std::vector<int32_t>{ 1, 4, 7 }));
    }
    {
        ValueCell ages = IntegerArray({ 101, 104, 107 });
        ACVCritArray list(kCustomers);
        ASSERT_EQ(list.AddValuePair(ages, kCustomers, kCustomerAge), 0);
        ASSERT_EQ(list.ArraysToSelection(/*quiet=*/false, /*mode=*/false), 0);
        ClearValue(&ages);
    }
    EXPECT_EQ(GetTableState(kCustomers)->selectionSize, 3);
    ASSERT_EQ(ClearSet(Name("\x04" "Both")), 0);
    AsSecond([&] {
        EXPECT_EQ(Read(4).age, 104);
        EXPECT_EQ(Read(7), (Customer{ "C07", 107, 20, "" }));
    });

    // --- a cancelled transaction leaves nothing behind ---
    ASSERT_EQ(StartServerTransaction(false), 0);
    const int32_t tom = Create(Customer{ "Tom", 44, 10, "never stored" });
    EXPECT_GE(tom, kFirstTransactionRecord) << "a number of the transaction";
    EXPECT_EQ(CountAll(), kCustomerCount + 2) << "A sees its own new record";
    AsSecond([&] { EXPECT_EQ(CountAll(), kCustomerCount + 1); });
    ASSERT_EQ(CancelServerTransaction(), 0);
    EXPECT_FALSE(CurrentDatabaseProcess().inTransaction);
    EXPECT_EQ(CountAll(), kCustomerCount + 1);
    EXPECT_EQ(CountNamed("Tom"), 0);
    AsSecond([&] {
        EXPECT_EQ(CountAll(), kCustomerCount + 1);
        EXPECT_EQ(CountNamed("Tom"), 0);
    });

    // --- a validated one shows to the other client ---
    const Customer val{ "Val", 27, 30, "stored at validation" };
    ASSERT_EQ(StartServerTransaction(false), 0);
    ASSERT_GE(Create(val), kFirstTransactionRecord);
    AsSecond([&] { EXPECT_EQ(CountNamed("Val"), 0) << "not before validation"; });
    EXPECT_EQ(ValidateServerTransaction(), 0);
    EXPECT_EQ(CurrentDatabaseProcess().okStatus, 1);
    AsSecond([&] {
        ASSERT_EQ(CountNamed("Val"), 1);
        const int32_t number = GetSelectedRecordNumber(0, kCustomers);
        EXPECT_GE(number, 0);
        EXPECT_LT(number, kFirstTransactionRecord);
        EXPECT_EQ(Read(number), val);
    });
    EXPECT_EQ(DatabaseBusyCount(1), 0);
    EXPECT_EQ(DatabaseBusyCount(2), 0);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, TwoClientsTest, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "OtherOrder" : "SameOrder"; });

} // namespace
