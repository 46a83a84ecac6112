// The set, named-selection and relation commands' handlers against the
// built kqserver serving the test structure (70 customers C00..C69 aged
// 0..69, living in the cities 10, 20, 30 in turn): the errors of a table of
// cases (no such set, sets of two tables, a record number outside the
// table, fields without or beside a relation), the set algebra on client
// and server sets alike, a named selection kept and used again, and the
// related city of a customer.
#include "language/commands/QueryCommands.h"
#include "language/commands/RecordSelectionCommands.h"
#include "language/commands/RelationCommands.h"
#include "language/commands/SelectionArrayCommands.h"
#include "language/commands/SetCommands.h"
#include "language/commands/TableQueryCommands.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/tests/CommandTestSupport.h"

#include "language/runtime/LanguageErrors.h"
#include "language/runtime/ValueCells.h"

#include "db/RecordRequests.h"
#include "db/TableState.h"
#include "db/UserSets.h"
#include "db/tests/DbServerTestSupport.h"

#include "protocol/RecordBuffer.h"

#include "framework/util/ValueCell.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// Runs command handlers directly against a served test database and compares the error codes,
// counts and selections they leave. A test builds an argument list, Run puts it into a frame and
// calls the handler, and the code found in LastLanguageError comes back as Run's result. Between
// calls the state lives in sets and named selections known by name, and in each table's selection
// and current record, so the order of steps matters: a selection is made before the set that
// captures it. Names starting with "$" are client sets and the others server sets. The suite runs
// once for each of the two byte-order parameters.
class SetCommandsTest : public DbServerTest {
protected:
    void SetUp() override
    {
        // Set ahead of the base set-up, so the value is already in place while that runs.
        fWithProgressExchange = true;
        DbServerTest::SetUp();
        // Cleared after the base set-up, so a code left by it cannot be taken for one raised in
        // the test.
        LastLanguageError = 0;
    }
    void TearDown() override
    {
        // The error is global and outlives the fixture, so it is zeroed before the next test can
        // see it.
        LastLanguageError = 0;
        DbServerTest::TearDown();
    }

    // Runs the handler with the arguments; the language error it left (a
    // runtime error leaves its code). The result's number when asked for.
    static int16_t Run(void (*handler)(CommandFrame*), int16_t command, std::vector<TestArgument> arguments,
        double* number = nullptr)
    {
        // The frame stays alive until Run returns, because the result cell is read through it
        // after the handler has finished.
        TestFrame frame(std::move(arguments));
        // One handler serves several commands: CmdCombineSets does union, intersection and
        // difference, and tells them apart by this number. It has to be set before the call.
        frame.Frame()->commandNumber = command;
        LastLanguageError = 0;
        handler(frame.Frame());
        // The result is read even when the handler raised an error, so the number means something
        // only if Run returned 0. A longint and a boolean are widened to double, true becoming 1;
        // a cell of another type is read as a real.
        if (number != nullptr) {
            const ValueCell* cell = frame.Result();
            *number = CellType(cell) == kCellLongint ? double(CellLong(cell, kCellValueOffset))
                : CellType(cell) == kCellBoolean     ? double(cell->bytes[kCellValueOffset])
                                                     : CellReal(cell, kCellValueOffset);
        }
        // Copied out before the global is cleared, so a refused call does not carry its code over
        // into later steps that do not go through Run.
        const int16_t error = LastLanguageError;
        LastLanguageError = 0;
        return error;
    }
    // Lets a list of mixed arguments be built inside a call expression. The filler receives an
    // empty list and must push the arguments in the order the command takes them.
    static std::vector<TestArgument> Args(std::function<void(std::vector<TestArgument>&)> fill)
    {
        std::vector<TestArgument> a;
        fill(a);
        return a;
    }
    // The order of the names is the order of the arguments: a combination takes its two source
    // sets first and the set to be made last.
    static std::vector<TestArgument> Names(std::initializer_list<const char*> names)
    {
        std::vector<TestArgument> a;
        for (const char* name : names)
            a.push_back(TestArgument::Text(name));
        return a;
    }
    static std::vector<TestArgument> TableAndName(int16_t table, const char* name)
    {
        std::vector<TestArgument> a;
        // Field number 0 makes the argument stand for the table itself instead of one of its
        // fields.
        a.push_back(TestArgument::Field(table, 0));
        a.push_back(TestArgument::Text(name));
        return a;
    }
    // The number of records in a set; -1 when the count raised an error.
    static int32_t Count(const char* name)
    {
        // A set that exists but is empty gives 0, while any error gives -1, so the tests can tell
        // an empty set from a missing one.
        double count = -1;
        return Run(CmdCountRecordsInSet, kCommandRecordsInSet, Names({name}), &count) == 0 ? int32_t(count) : -1;
    }
    // The customers younger than the age become the selection.
    static void SelectYoungerThan(int32_t age)
    {
        std::vector<TestArgument> query;
        query.push_back(TestArgument::Field(kCustomers, kCustomerAge));
        query.push_back(TestArgument::Text("<"));
        query.push_back(TestArgument::Real(age));
        // A failed ASSERT here leaves this helper only. The calling test goes on, with the failure
        // recorded.
        ASSERT_EQ(Run(CmdSelectByCriteria, kCommandQueryCriteria, std::move(query)), 0);
        // Each age from 0 to 69 occurs once, so the count equals the age asked for: below 7 are
        // the ages 0 to 6, seven customers. This holds for ages from 0 to 70.
        ASSERT_EQ(GetTableState(kCustomers)->selectionSize, age);
    }
    static void SelectAll(int16_t table)
    {
        ASSERT_EQ(Run(CmdSelectAllRecords, kCommandSelectAllRecords, Args([&](auto& a) {
            a.push_back(TestArgument::Field(table, 0));
        })), 0);
    }

    // Holds the variables that array arguments refer to by name. The fixture is constructed anew
    // for each test, so no array carries over from one test to another.
    TestVariables fVariables;
};

TEST_P(SetCommandsTest, RefusesMissingSetsSetsOfTwoTablesAndRecordsOutsideTheTable)
{
    // A set takes the table's selection at the moment it is created, so each table is selected in
    // full before its two sets are made. The four sets give the combinations below a pair of
    // different tables on the client and on the server.
    SelectAll(kCustomers);
    ASSERT_EQ(Run(CmdCreateSet, kCommandCreateSet, TableAndName(kCustomers, "$customers")), 0);
    ASSERT_EQ(Run(CmdCreateSet, kCommandCreateSet, TableAndName(kCustomers, "ServerCustomers")), 0);
    SelectAll(kCities);
    ASSERT_EQ(Run(CmdCreateSet, kCommandCreateSet, TableAndName(kCities, "$cities")), 0);
    ASSERT_EQ(Run(CmdCreateSet, kCommandCreateSet, TableAndName(kCities, "ServerCities")), 0);

    // The arguments are kept as a function, not as a list, because Run consumes the list it is
    // given. Each case builds its own when its turn comes.
    struct Case {
        const char* what;
        void (*handler)(CommandFrame*);
        int16_t command;
        std::function<std::vector<TestArgument>()> arguments;
        int16_t error;
    };
    // Array to set([Customers];aNumbers;"$numbers").
    auto arrayToSet = [] {
        return Args([](auto& a) {
            a.push_back(TestArgument::Field(kCustomers, 0));
            a.push_back(TestArgument::Variable("aNumbers"));
            a.push_back(TestArgument::Text("$numbers"));
        });
    };
    const std::vector<Case> cases = {
        {"a count of a missing client set", CmdCountRecordsInSet, kCommandRecordsInSet,
            [] { return Names({"$missing"}); }, kErrSetMissing},
        {"a count of a missing server set", CmdCountRecordsInSet, kCommandRecordsInSet,
            [] { return Names({"Missing"}); }, kErrSetMissing},
        {"a missing set used as the selection", CmdSelectionFromSet, kCommandUseSet,
            [] { return Names({"$missing"}); }, kErrSetMissing},
        {"the union of client sets of two tables", CmdCombineSets, kCommandUnion,
            [] { return Names({"$customers", "$cities", "$result"}); }, kErrSetOtherTable},
        {"the intersection of server sets of two tables", CmdCombineSets, kCommandIntersection,
            [] { return Names({"ServerCustomers", "ServerCities", "ServerResult"}); }, kErrSetOtherTable},
        {"a record number equal to the record count", CmdSetFromArray, kCommandArrayToSet,
            arrayToSet, kErrSetRecordOutside},
        {"a set without table", CmdCreateSet, kCommandCreateSet, [] { return Names({"$x"}); }, kErrNoTable},
        {"a relation of a field without one", CmdLoadRelatedOne, kCommandLoadRelatedOne,
            [] { return Args([](auto& a) { a.push_back(TestArgument::Field(kCustomers, kCustomerName)); }); },
            kErrNoRelation},
        {"a choice field outside the related table", CmdLoadRelatedOne, kCommandLoadRelatedOne,
            [] {
                return Args([](auto& a) {
                    // The city field does have a relation, so the command gets past that check.
                    // The choice field is then refused because it belongs to the customers and not
                    // to the cities, where the relation leads.
                    a.push_back(TestArgument::Field(kCustomers, kCustomerCity));
                    a.push_back(TestArgument::Field(kCustomers, kCustomerName));
                });
            },
            kErrChoiceFieldOtherTable},
        {"a selection through a field without relation", CmdSelectThroughRelation, kCommandSelectThroughRelation,
            [] { return Args([](auto& a) { a.push_back(TestArgument::Field(kCustomers, kCustomerAge)); }); },
            kErrNoEnabledRelation},
    };
    // Record numbers start at 0, so 70 is one past the last record, 69. The valid 3 and 5 stand
    // before it, so a set built as far as the bad number would show up in the count below.
    fVariables.SetLongintArray("aNumbers", {-1, 3, 5, kCustomerCount});   // element 0 is no record
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.handler, c.command, c.arguments()), c.error) << c.what;
    // Nothing was built from the refused numbers; the sets of the failed
    // combinations were not made.
    EXPECT_EQ(Count("$numbers"), -1);
    EXPECT_EQ(Count("$result"), -1);
    // A number the table holds goes through.
    fVariables.SetLongintArray("aNumbers", {-1, 3, 5, kCustomerCount - 1});
    // Elements 1 to 3 hold 3, 5 and 69, which makes three records. The -1 in element 0 is neither
    // refused nor counted.
    EXPECT_EQ(Run(CmdSetFromArray, kCommandArrayToSet, arrayToSet()), 0);
    EXPECT_EQ(Count("$numbers"), 3);
}

// A boolean array marks records by position: the array a set gives back
// builds the same set, client or server, and the same selection.
TEST_P(SetCommandsTest, ABooleanArrayBuildsTheSetsAndTheSelectionItMarks)
{
    fVariables.SetLongintArray("aNumbers", {-1, 3, 5, 7});
    ASSERT_EQ(Run(CmdSetFromArray, kCommandArrayToSet, Args([](auto& a) {
        a.push_back(TestArgument::Field(kCustomers, 0));
        a.push_back(TestArgument::Variable("aNumbers"));
        a.push_back(TestArgument::Text("$numbers"));
    })), 0);
    // Nothing has declared aMarks before this call: the command itself makes the variable a
    // boolean array, as the type check below confirms.
    ASSERT_EQ(Run(CmdSetToBooleanArray, kCommandSetToBooleanArray, Args([](auto& a) {
        a.push_back(TestArgument::Variable("aMarks"));
        a.push_back(TestArgument::Text("$numbers"));
    })), 0);
    ASSERT_EQ(fVariables.TypeOf("aMarks"), kCellBooleanArray);
    // A null name leaves the third argument out, because the array-to-selection command takes only
    // the table and the array.
    auto fromMarks = [](const char* name) {
        return Args([name](auto& a) {
            a.push_back(TestArgument::Field(kCustomers, 0));
            a.push_back(TestArgument::Variable("aMarks"));
            if (name != nullptr)
                a.push_back(TestArgument::Text(name));
        });
    };
    for (const char* name : {"$marks", "ServerMarks"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Run(CmdSetFromArray, kCommandArrayToSet, fromMarks(name)), 0);
        EXPECT_EQ(Count(name), 3);
    }
    // The client set holds the very records marked.
    EXPECT_EQ(Run(CmdCombineSets, kCommandDifference, Names({"$marks", "$numbers", "$left"})), 0);
    EXPECT_EQ(Count("$left"), 0);
    // Starting from all 70 records makes sure that a selection of 3 can come only from the array.
    SelectAll(kCustomers);
    EXPECT_EQ(Run(CmdSelectionFromArray, kCommandArrayToSelection, fromMarks(nullptr)), 0);
    EXPECT_EQ(GetTableState(kCustomers)->selectionSize, 3);
    // Any other kind of array is refused.
    fVariables.SetTextArray("aTexts", {"", "3"});
    // The type of the array is refused, not its contents: the text "3" would read as a valid
    // record number.
    EXPECT_EQ(Run(CmdSelectionFromArray, kCommandArrayToSelection, Args([](auto& a) {
        a.push_back(TestArgument::Field(kCustomers, 0));
        a.push_back(TestArgument::Variable("aTexts"));
    })), kErrArgElementType);
}

TEST_P(SetCommandsTest, CombinesClientAndServerSetsAndUsesThemAsTheSelection)
{
    // The same steps run on client sets and then on server sets. The prefix goes into each name,
    // so the second round cannot find a set left by the first.
    for (const std::string prefix : {"$", "Server"}) {
        const std::string all = prefix + "All";
        const std::string young = prefix + "Young";
        const std::string result = prefix + "Result";
        SelectAll(kCustomers);
        ASSERT_EQ(Run(CmdCreateSet, kCommandCreateSet, TableAndName(kCustomers, all.c_str())), 0) << prefix;
        SelectYoungerThan(10);
        ASSERT_EQ(Run(CmdCreateSet, kCommandCreateSet, TableAndName(kCustomers, young.c_str())), 0);
        EXPECT_EQ(Count(all.c_str()), kCustomerCount) << prefix;
        EXPECT_EQ(Count(young.c_str()), 10) << prefix;

        // The customer aged 50 joins the young ones, and leaves again.
        ASSERT_TRUE(MakeRecordCurrent(50, kCustomers, false));
        // Adding takes the table's current record and ignores the selection, so one record joins
        // although ten others are selected.
        ASSERT_EQ(Run(CmdAddOrRemoveCurrent, kCommandAddToSet, TableAndName(kCustomers, young.c_str())), 0);
        double member = -1;
        ASSERT_EQ(Run(CmdIsCurrentRecordInSet, kCommandIsInSet, Names({young.c_str()}), &member), 0);
        EXPECT_EQ(member, 1) << prefix;
        EXPECT_EQ(Count(young.c_str()), 11) << prefix;

        // The young set lies wholly within the full one, so the counts follow from 70 and 11: the
        // intersection is 11, the union 70 and the difference 59.
        const struct {
            int16_t command;
            int32_t count;
        } operations[] = {{kCommandIntersection, 11}, {kCommandUnion, kCustomerCount},
            {kCommandDifference, kCustomerCount - 11}};
        for (const auto& operation : operations) {
            // The three operations write to the same result name, so each has to replace the set
            // made by the one before. The full set comes first, since a difference depends on the
            // order.
            ASSERT_EQ(Run(CmdCombineSets, operation.command, Names({all.c_str(), young.c_str(), result.c_str()})), 0);
            EXPECT_EQ(Count(result.c_str()), operation.count) << prefix << operation.command;
        }
        // Record 50 is still the current one, because combining and counting sets does not move
        // it. Removal therefore takes out the very record that was added.
        ASSERT_EQ(Run(CmdAddOrRemoveCurrent, kCommandRemoveFromSet, TableAndName(kCustomers, young.c_str())), 0);
        ASSERT_EQ(Run(CmdIsCurrentRecordInSet, kCommandIsInSet, Names({young.c_str()}), &member), 0);
        EXPECT_EQ(member, 0) << prefix;

        // The copy of the young ones becomes the selection.
        const std::string copy = prefix + "Copy";
        ASSERT_EQ(Run(CmdCopySet, kCommandCopySet, Names({young.c_str(), copy.c_str()})), 0);
        // Widened to the whole table first, so the 10 below must come from the copied set and not
        // from the earlier query.
        SelectAll(kCustomers);
        ASSERT_EQ(Run(CmdSelectionFromSet, kCommandUseSet, Names({copy.c_str()})), 0);
        EXPECT_EQ(GetTableState(kCustomers)->selectionSize, 10) << prefix;
        // Using a set also makes one of its records current; it does not stop at replacing the
        // selection.
        EXPECT_NE(GetTableState(kCustomers)->recordNumber, kNoRecord) << prefix;

        ASSERT_EQ(Run(CmdDeleteSet, kCommandClearSet, Names({copy.c_str()})), 0);
        EXPECT_EQ(Count(copy.c_str()), -1) << prefix;
    }
}

TEST_P(SetCommandsTest, KeepsANamedSelectionAndFindsTheRelatedCity)
{
    SelectYoungerThan(7);
    ASSERT_EQ(Run(CmdStoreNamedSelection, kCommandCopyNamedSelection, TableAndName(kCustomers, "Young")), 0);
    SelectAll(kCustomers);
    ASSERT_EQ(Run(CmdRestoreNamedSelection, kCommandUseNamedSelection, Names({"Young"})), 0);
    EXPECT_EQ(GetTableState(kCustomers)->selectionSize, 7);
    // A name that names no named selection changes no selection.
    (void)Run(CmdRestoreNamedSelection, kCommandUseNamedSelection, Names({"Nothing"}));
    // The error code is ignored on purpose here: what counts is that the 7 records selected before
    // are still selected.
    EXPECT_EQ(GetTableState(kCustomers)->selectionSize, 7);
    // Cut: the selection empties, and comes back from the name.
    ASSERT_EQ(Run(CmdStoreNamedSelection, kCommandCutNamedSelection, TableAndName(kCustomers, "Cut")), 0);
    EXPECT_EQ(GetTableState(kCustomers)->selectionSize, 0);
    ASSERT_EQ(Run(CmdRestoreNamedSelection, kCommandUseNamedSelection, Names({"Cut"})), 0);
    EXPECT_EQ(GetTableState(kCustomers)->selectionSize, 7);
    ASSERT_EQ(Run(CmdDeleteNamedSelection, kCommandClearNamedSelection, Names({"Cut"})), 0);

    // Customer 4 lives in city 20.
    ASSERT_TRUE(MakeRecordCurrent(4, kCustomers, false));
    // The cities 10, 20 and 30 take turns from record 0, and 4 leaves a remainder of 1 when
    // divided by 3, which is the second city, 20.
    ASSERT_EQ(Run(CmdLoadRelatedOne, kCommandLoadRelatedOne, Args([](auto& a) {
        a.push_back(TestArgument::Field(kCustomers, kCustomerCity));
    })), 0);
    const TableState* cities = GetTableState(kCities);
    // Must stop the test on failure, because the field is read out of this record just below.
    ASSERT_NE(cities->record, nullptr);
    FieldValue number;
    GetRecordFieldValue(cities->definition, cities->record, kCityNumber, &number);
    EXPECT_EQ(number.longValue, 20);
    EXPECT_EQ(cities->selectionSize, 1);

    // The customers of that city: every third one.
    ASSERT_EQ(Run(CmdSelectRelatedMany, kCommandSelectRelatedMany, Args([](auto& a) {
        a.push_back(TestArgument::Field(kCities, kCityNumber));
    })), 0);
    // The records 1, 4, 7 and so on up to 67 live in city 20, which makes 23, and (70 + 1) / 3
    // gives 23 in whole numbers. City 10 would have 24.
    EXPECT_EQ(GetTableState(kCustomers)->selectionSize, (kCustomerCount + 1) / 3);

    // A value no city holds leaves the cities without a record.
    TableState* customers = GetTableState(kCustomers);
    // Selecting the related customers replaced the selection, so customer 4 is made current again
    // before its record is changed.
    ASSERT_TRUE(MakeRecordCurrent(4, kCustomers, false));
    FieldValue nowhere;
    nowhere.longValue = 99;
    // Changes only the record in memory and saves nothing. The relation follows the value held
    // there, not the one stored on the server.
    SetRecordFieldValue(customers->definition, customers->record, kCustomerCity, nowhere);
    ASSERT_EQ(Run(CmdLoadRelatedOne, kCommandLoadRelatedOne, Args([](auto& a) {
        a.push_back(TestArgument::Field(kCustomers, kCustomerCity));
    })), 0);
    // Finding no related record is not an error: the command returned 0, and only the missing
    // current record tells of it.
    EXPECT_EQ(GetTableState(kCities)->recordNumber, kNoRecord);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, SetCommandsTest, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "OtherOrder" : "SameOrder"; });

} // namespace
