// The long server operations end to end against a real kqserver, with the
// server progress exchange installed as the program installs it: queries
// on fields of several types (and of a related table), relating one and
// many, a join, a query with an array, and exchanges the client stops.
#include "db/ProgressExchange.h"

#include "db/DatabaseClientHooks.h"
#include "db/RecordRequests.h"
#include "db/SelectionCache.h"
#include "db/TableState.h"
#include "db/tests/DbServerTestSupport.h"

#include "net/NetComponents.h"
#include "net/RequestChannel.h"
#include "net/ServerProgress.h"

#include "protocol/RecordBuffer.h"

#include "framework/core/HandleHelpers.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Counts the updates and asks every one to stop.
class StoppingDial final : public ServerProgressDial {
public:
    explicit StoppingDial(int32_t* updates) : fUpdates(updates) {}
    void Open(const unsigned char*, int16_t, int16_t, int16_t) override {}
    bool Update(int32_t, int32_t, int16_t) override
    {
        ++*fUpdates;
        return false;
    }
    void Close() override {}

private:
    int32_t* fUpdates;
};

class ProgressExchangeTest : public DbServerTest {
protected:
    ProgressExchangeTest() { fWithProgressExchange = true; }

    void TearDown() override
    {
        ResetServerProgressDial();
        SetServerStopFlag(false);
        DbServerTest::TearDown();
    }

    // The record numbers of the table's selection, in order.
    std::vector<int32_t> Selection(int16_t table)
    {
        SyncSelectionStates(table);
        std::vector<int32_t> numbers;
        const int32_t size = GetTableState(table)->selectionSize;
        for (int32_t i = 0; i < size; ++i)
            numbers.push_back(GetSelectedRecordNumber(i, table));
        return numbers;
    }

    // Stops every exchange at its first progress value.
    void StopAtFirstUpdate()
    {
        SetServerProgressDial(fStopping);
    }

    int32_t fUpdates = 0;
    StoppingDial fStopping{&fUpdates};
};

// Customers n (0..69): name "Cnn", age n, city 10, 20 or 30 by n mod 3.
std::vector<int32_t> CustomersWhere(bool (*accept)(int32_t n))
{
    std::vector<int32_t> numbers;
    for (int32_t n = 0; n < kCustomerCount; ++n) {
        if (accept(n))
            numbers.push_back(n);
    }
    return numbers;
}

TEST_P(ProgressExchangeTest, QueriesOnSeveralFieldTypesEndWithTheirSelection)
{
    struct Case {
        const char* what;
        int16_t tableOfField;
        int16_t field;
        uint8_t op;
        FieldValue value;
        uint8_t type;
        bool (*expected)(int32_t n);
    };
    FieldValue age;
    age.word = 60;
    const Case cases[] = {
        { "alpha equal", 0, kCustomerName, kQueryIsEqual, AlphaValue("C07"), 0, [](int32_t n) { return n == 7; } },
        { "alpha with a wildcard", 0, kCustomerName, kQueryIsEqual, AlphaValue("C1@"), 0,
            [](int32_t n) { return n >= 10 && n < 20; } },
        { "integer at least", 0, kCustomerAge, 4, age, 8, [](int32_t n) { return n >= 60; } },
        { "long integer equal", 0, kCustomerCity, kQueryIsEqual, LongValue(20), 9,
            [](int32_t n) { return n % 3 == 1; } },
        { "alpha of the related table", kCities, kCityName, kQueryIsEqual, AlphaValue("Lima"), 0,
            [](int32_t n) { return n % 3 == 2; } },
    };
    for (const Case& c : cases) {
        AddQueryLine(kCustomers, c.tableOfField, c.field, c.op, &c.value, kQueryFirstLine, c.type);
        fOKUpdates.clear();
        const std::vector<int32_t> expected = CustomersWhere(c.expected);
        EXPECT_EQ(RunQuery(kCustomers, 0), int32_t(expected.size())) << c.what;
        EXPECT_EQ(fOKUpdates, std::vector<int16_t>{ 1 }) << c.what;
        EXPECT_EQ(Selection(kCustomers), expected) << c.what;
        EXPECT_FALSE(MainConnectionRecord().reserved) << c.what << ": the connection is free again";
    }
    EXPECT_EQ(DatabaseBusyCount(CurrentDatabaseProcess().process), 0);
}

// The answer to an exchange's final header changes nothing on the server:
// it waits on the client and leaves in one write with the next request,
// which the server reads after it; a connection closed meanwhile forgets it.
TEST_P(ProgressExchangeTest, TheFinalAnswerLeavesWithTheNextRequest)
{
    FieldValue age;
    age.word = 60;
    for (int round = 0; round < 2; ++round) {
        AddQueryLine(kCustomers, 0, kCustomerAge, 4, &age, kQueryFirstLine, 8);
        ASSERT_EQ(RunQuery(kCustomers, 0), kCustomerCount - 60);
        const int64_t sent = NetBytesSent();
        EXPECT_TRUE(MainConnectionRecord().answerHeld) << "round " << round;
        EXPECT_TRUE(LoadCurrentRecord(3, kCustomers, false, false)) << "the server read the answer, then the load";
        EXPECT_FALSE(MainConnectionRecord().answerHeld);
        EXPECT_GT(NetBytesSent(), sent);
        UnloadCurrentRecord(kCustomers);
    }
    AddQueryLine(kCustomers, 0, kCustomerAge, 4, &age, kQueryFirstLine, 8);
    ASSERT_EQ(RunQuery(kCustomers, 0), kCustomerCount - 60);
    EXPECT_EQ(Selection(kCustomers), CustomersWhere([](int32_t n) { return n >= 60; }))
        << "the selection's rows read with the answer ahead of their request";
    EXPECT_FALSE(MainConnectionRecord().answerHeld);
    AddQueryLine(kCustomers, 0, kCustomerAge, 4, &age, kQueryFirstLine, 8);
    ASSERT_EQ(RunQuery(kCustomers, 0), kCustomerCount - 60);
    CloseServerConnection();
    EXPECT_FALSE(MainConnectionRecord().answerHeld);
}

TEST_P(ProgressExchangeTest, RelatingOneAndManyFollowsTheRelation)
{
    // Relate one: the cities of customers 0 and 1 (Oslo and Rome).
    FieldValue age;
    age.word = 1;
    AddQueryLine(kCustomers, 0, kCustomerAge, 6, &age, kQueryFirstLine, 8);
    ASSERT_EQ(RunQuery(kCustomers, 0), 2);
    EXPECT_EQ(RelateSelection(kCities, kCityNumber), 0);
    EXPECT_EQ(Selection(kCities), (std::vector<int32_t>{ 0, 1 }));

    // Relate many: the customers of Rome.
    FieldValue rome = AlphaValue("Rome");
    AddQueryLine(kCities, 0, kCityName, kQueryIsEqual, &rome, kQueryFirstLine, 0);
    ASSERT_EQ(RunQuery(kCities, 0), 1);
    EXPECT_EQ(RelateSelection(kCustomers, kCustomerCity), 0);
    EXPECT_EQ(Selection(kCustomers), CustomersWhere([](int32_t n) { return n % 3 == 1; }));

    EXPECT_NE(RelateSelection(kCustomers, kCustomerAge), 0) << "no relation through the age";
    EXPECT_EQ(LastToolboxError, RelateSelection(kCustomers, kCustomerAge));
    EXPECT_FALSE(MainConnectionRecord().reserved);
    EXPECT_TRUE(LoadCurrentRecord(3, kCustomers, false, false)) << "the link still answers";
}

TEST_P(ProgressExchangeTest, JoinSelectsTheRelatedRecordsAndReadsItsTrailer)
{
    FieldValue lima = AlphaValue("Lima");
    AddQueryLine(kCities, 0, kCityName, kQueryIsEqual, &lima, kQueryFirstLine, 0);
    ASSERT_EQ(RunQuery(kCities, 0), 1);
    SelectAllRecords(kCustomers);
    EXPECT_TRUE(JoinSelection(kCities, kCustomers));
    const std::vector<int32_t> expected = CustomersWhere([](int32_t n) { return n % 3 == 2; });
    TableState* customers = GetTableState(kCustomers);
    EXPECT_EQ(customers->selectionSize, int32_t(expected.size())) << "from the trailer";
    EXPECT_EQ(TableRecordCount(kCustomers), kCustomerCount);
    EXPECT_EQ(Selection(kCustomers), expected);

    // And back: the cities of those customers.
    EXPECT_TRUE(JoinSelection(kCustomers, kCities));
    EXPECT_EQ(Selection(kCities), std::vector<int32_t>{ 2 });
    EXPECT_FALSE(JoinSelection(kCustomers, kCustomers)) << "no relation leads from a table to itself";
    EXPECT_TRUE(LoadCurrentRecord(3, kCustomers, false, false)) << "the link still answers";
}

TEST_P(ProgressExchangeTest, QueryWithAnArraySelectsTheRecordsHoldingItsValues)
{
    uint8_t reference[kFieldReferenceSize] = {};
    reference[0] = 3;
    std::memcpy(reference + 2, &kCustomerCity, 2);
    std::memcpy(reference + 4, &kCustomers, 2);
    const int32_t cities[] = { 0, 10, 30 };
    ValueCell array = {};
    array.bytes[kCellTypeOffset] = kCellLongintArray;
    const int32_t last = 2;
    std::memcpy(array.bytes + kCellArrayLastOffset, &last, 4);
    Handle block = TbNewHandle(int32_t(sizeof cities));
    ASSERT_NE(block, nullptr);
    std::memcpy(*block, cities, sizeof cities);
    std::memcpy(array.bytes + kCellArrayBlockOffset, &block, sizeof block);
    EXPECT_EQ(QueryWithArray(reference, kCustomers, &array), 0);
    EXPECT_EQ(Selection(kCustomers), CustomersWhere([](int32_t n) { return n % 3 != 1; }));
    EXPECT_EQ(GetTableState(kCustomers)->recordNumber, 0) << "the first selected record is current";
    TbDisposeHandle(block);

    // A single value, and a value that no record holds.
    ValueCell one = {};
    one.bytes[kCellTypeOffset] = kCellLongint;
    const int32_t rome = 20;
    std::memcpy(one.bytes + kCellValueOffset, &rome, 4);
    EXPECT_EQ(QueryWithArray(reference, kCustomers, &one), 0);
    EXPECT_EQ(GetTableState(kCustomers)->selectionSize, 23);
    const int32_t none = 99;
    std::memcpy(one.bytes + kCellValueOffset, &none, 4);
    EXPECT_EQ(QueryWithArray(reference, kCustomers, &one), 0);
    EXPECT_EQ(GetTableState(kCustomers)->selectionSize, 0);
    EXPECT_EQ(GetTableState(kCustomers)->loaded, 0);

    // A text value against a numeric field is refused.
    ValueCell text = {};
    text.bytes[kCellTypeOffset] = kCellText;
    EXPECT_NE(QueryWithArray(reference, kCustomers, &text), 0);
}

TEST_P(ProgressExchangeTest, StoppedQueryKeepsTheSelectionAndTheLink)
{
    SelectAllRecords(kCustomers);
    StopAtFirstUpdate();
    FieldValue age;
    age.word = 5;
    AddQueryLine(kCustomers, 0, kCustomerAge, kQueryIsEqual, &age, kQueryFirstLine, 8);
    fOKUpdates.clear();
    EXPECT_EQ(RunQuery(kCustomers, 0), 0);
    EXPECT_EQ(fUpdates, 2) << "the stop asked at the first value is the answer to the second";
    EXPECT_EQ(fOKUpdates, std::vector<int16_t>{ 0 });
    EXPECT_EQ(GetTableState(kCustomers)->selectionSize, kCustomerCount) << "the server kept its selection";
    EXPECT_FALSE(MainConnectionRecord().reserved);
    EXPECT_EQ(ProgressNestingLevel(), 0) << "the dial was closed";
    // The trailer of the stopped query was read: the next request finds
    // its own reply.
    EXPECT_TRUE(LoadCurrentRecord(9, kCustomers, false, false));
    EXPECT_EQ(CurrentAlpha(kCustomers, kCustomerName), "C09");

    // A stopped join sends no trailer and changes nothing.
    fUpdates = 0;
    EXPECT_FALSE(JoinSelection(kCustomers, kCities));
    EXPECT_EQ(fUpdates, 2);
    EXPECT_TRUE(LoadCurrentRecord(10, kCustomers, false, false));
    EXPECT_EQ(CurrentAlpha(kCustomers, kCustomerName), "C10");
}

TEST_P(ProgressExchangeTest, StopFlagRaisedBeforeTheExchangeIsCleared)
{
    // An exchange starts with the stop flag down: a stop left from an
    // earlier operation does not stop the next.
    SetServerStopFlag(true);
    FieldValue age;
    age.word = 5;
    AddQueryLine(kCustomers, 0, kCustomerAge, kQueryIsEqual, &age, kQueryFirstLine, 8);
    EXPECT_EQ(RunQuery(kCustomers, 0), 1);
    EXPECT_FALSE(ServerStopFlag());
}

// A program that hands the layer no delegate of its own still answers the
// server's progress headers: the query ends with its selection and the
// next request finds its own reply.
TEST_P(ProgressExchangeTest, WithoutTheProgramsDelegateTheLinkStaysInStep)
{
    ResetDatabaseClientDelegate();
    FieldValue age;
    age.word = 60;
    AddQueryLine(kCustomers, 0, kCustomerAge, 4, &age, kQueryFirstLine, 8);
    EXPECT_EQ(RunQuery(kCustomers, 0), kCustomerCount - 60);
    EXPECT_EQ(Selection(kCustomers), CustomersWhere([](int32_t n) { return n >= 60; }));
    EXPECT_EQ(RelateSelection(kCities, kCityNumber), 0);
    EXPECT_EQ(Selection(kCities), (std::vector<int32_t>{ 0, 1, 2 }));
    EXPECT_TRUE(LoadCurrentRecord(9, kCustomers, false, false));
    EXPECT_EQ(CurrentAlpha(kCustomers, kCustomerName), "C09");
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, ProgressExchangeTest, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "OtherOrder" : "SameOrder"; });

} // namespace
