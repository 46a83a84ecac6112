// The data commands' handlers against the built kqserver serving the test
// structure (70 customers C00..C69 aged 0..69, three cities): the error
// paths of a table of cases (no table, a table or field outside the
// structure, a value that does not suit the field, a field that is no
// sort key), a query that finds nothing and the empty selection it leaves,
// walking past both ends of a selection, and a refused count request.
#include "language/commands/CommandProcess.h"
#include "language/commands/DataSessionCommands.h"
#include "language/commands/EntryCommands.h"
#include "language/commands/FieldAggregateCommands.h"
#include "language/commands/QueryCommands.h"
#include "language/commands/RecordCommands.h"
#include "language/commands/RecordFormCommands.h"
#include "language/commands/RecordSelectionCommands.h"
#include "language/commands/SearchSettingCommands.h"
#include "language/commands/SortCommands.h"
#include "language/commands/SubrecordCommands.h"
#include "language/commands/PointerCommands.h"
#include "language/commands/TableQueryCommands.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/tests/CommandTestSupport.h"

#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/ValueCells.h"

#include "db/SelectionCache.h"
#include "db/TableState.h"
#include "db/tests/DbServerTestSupport.h"

#include "process/LanguageProcess.h"

#include "protocol/RecordBuffer.h"

#include "framework/util/ValueCell.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int32_t kOperatorEqual = 6;
constexpr int32_t kOperatorLess = 4;

class DataCommandsTest : public DbServerTest {
protected:
    void SetUp() override
    {
        // Queries and sorts run the server's progress exchange, as in the
        // program.
        fWithProgressExchange = true;
        DbServerTest::SetUp();
        RegisterSortCommands();
        LastLanguageError = 0;
    }
    void TearDown() override
    {
        StopSortCommands();
        LastLanguageError = 0;
        DbServerTest::TearDown();
    }

    // Runs the handler with the arguments; the language error it left. The
    // result (when asked for) is a copy the caller releases.
    static int16_t Run(void (*handler)(CommandFrame*), int16_t command, std::vector<TestArgument> arguments,
        ValueCell* result = nullptr)
    {
        TestFrame frame(std::move(arguments));
        frame.Frame()->commandNumber = command;
        LastLanguageError = 0;
        handler(frame.Frame());
        if (result != nullptr)
            DuplicateValue(frame.Result(), result);   // the frame releases its own
        const int16_t error = LastLanguageError;
        LastLanguageError = 0;
        return error;
    }
    // The current customer's age (an integer field), -1 without a record.
    static int32_t CurrentAge()
    {
        const TableState* state = GetTableState(kCustomers);
        if (state == nullptr || state->record == nullptr)
            return -1;
        FieldValue value;
        GetRecordFieldValue(state->definition, state->record, kCustomerAge, &value);
        return value.word;
    }
    static double Number(const ValueCell& cell)
    {
        return CellType(&cell) == kCellLongint ? double(CellLong(&cell, kCellValueOffset))
                                               : CellReal(&cell, kCellValueOffset);
    }

    TestVariables fVariables;
};

TEST_P(DataCommandsTest, RefusesWhatNamesNoTableOrFieldOrDoesNotSuitIt)
{
    struct Case {
        const char* what;
        void (*handler)(CommandFrame*);
        int16_t command;
        std::function<std::vector<TestArgument>()> arguments;
        int16_t error;
    };
    const std::vector<Case> cases = {
        {"a count without table", CmdRecordsInTable, kCommandRecordsInTable, [] { return std::vector<TestArgument>{}; },
            kErrNoTable},
        {"a count of a table outside the structure", CmdRecordsInTable, kCommandRecordsInTable,
            [] { std::vector<TestArgument> a; a.push_back(TestArgument::Field(9, 0)); return a; },
            kErrBadTableOrField},
        {"a move without table", CmdMoveInSelection, kCommandFirstRecord,
            [] { return std::vector<TestArgument>{}; }, kErrNoTable},
        {"a table name of table 0", CmdTablePointerOrNumber, kCommandTableName,
            [] { std::vector<TestArgument> a; a.push_back(TestArgument::Longint(0)); return a; },
            kErrBadTableOrField},
        {"criteria on no field", CmdSelectByCriteria, kCommandQueryCriteria,
            [] {
                std::vector<TestArgument> a;
                a.push_back(TestArgument::Text("Name"));
                a.push_back(TestArgument::Operator(kOperatorEqual));
                a.push_back(TestArgument::Text("C01"));
                return a;
            },
            kErrNotAField},
        {"criteria with a date for an alpha field", CmdSelectByCriteria, kCommandQueryCriteria,
            [] {
                std::vector<TestArgument> a;
                a.push_back(TestArgument::Field(kCustomers, kCustomerName));
                a.push_back(TestArgument::Operator(kOperatorEqual));
                a.push_back(TestArgument::Date(1, 2, 2003));
                return a;
            },
            kErrValueTypeMismatch},
        {"a sort on a picture field", CmdSortByFields, kCommandSortByFields,
            [] { std::vector<TestArgument> a; a.push_back(TestArgument::Field(kCustomers, kCustomerPhoto)); return a; },
            kErrNotASortKey},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.handler, c.command, c.arguments()), c.error) << c.what;
}

TEST_P(DataCommandsTest, AQueryThatFindsNothingLeavesAnEmptySelectionAndNoRecord)
{
    std::vector<TestArgument> all;
    all.push_back(TestArgument::Field(kCustomers, 0));
    ASSERT_EQ(Run(CmdSelectAllRecords, kCommandSelectAllRecords, std::move(all)), 0);
    EXPECT_EQ(GetTableState(kCustomers)->selectionSize, kCustomerCount);

    std::vector<TestArgument> query;
    query.push_back(TestArgument::Field(kCustomers, kCustomerName));
    query.push_back(TestArgument::Operator(kOperatorEqual));
    query.push_back(TestArgument::Text("Nobody"));
    ASSERT_EQ(Run(CmdSelectByCriteria, kCommandQueryCriteria, std::move(query)), 0);
    const TableState* state = GetTableState(kCustomers);
    EXPECT_EQ(state->selectionSize, 0);
    EXPECT_EQ(state->recordNumber, kNoRecord);

    for (int16_t command : {kCommandIsSelectionEmpty, kCommandAtEndOfSelection}) {
        ValueCell result;
        ResetCell(&result);
        std::vector<TestArgument> table;
        table.push_back(TestArgument::Field(kCustomers, 0));
        ASSERT_EQ(Run(CmdSelectionState, command, std::move(table), &result), 0);
        EXPECT_EQ(CellType(&result), kCellBoolean) << command;
        EXPECT_EQ(result.bytes[kCellValueOffset], 1) << command;
    }
    // Walking an empty selection loads nothing.
    std::vector<TestArgument> table;
    table.push_back(TestArgument::Field(kCustomers, 0));
    ASSERT_EQ(Run(CmdMoveInSelection, kCommandLastRecord, std::move(table)), 0);
    EXPECT_EQ(GetTableState(kCustomers)->recordNumber, kNoRecord);
}

TEST_P(DataCommandsTest, WalkingPastEitherEndLeavesNoRecordAndComesBack)
{
    // The customers aged 67 and more, sorted by age descending: 69, 68, 67.
    std::vector<TestArgument> query;
    query.push_back(TestArgument::Field(kCustomers, kCustomerAge));
    query.push_back(TestArgument::Text(">="));
    query.push_back(TestArgument::Real(67));
    ASSERT_EQ(Run(CmdSelectByCriteria, kCommandQueryCriteria, std::move(query)), 0);
    ASSERT_EQ(GetTableState(kCustomers)->selectionSize, 3);
    std::vector<TestArgument> sort;
    sort.push_back(TestArgument::Field(kCustomers, kCustomerAge));
    sort.push_back(TestArgument::Operator(kOperatorLess));
    ASSERT_EQ(Run(CmdSortByFields, kCommandSortByFields, std::move(sort)), 0);
    EXPECT_EQ(CurrentAge(), 69);

    auto move = [&](int16_t command) {
        std::vector<TestArgument> table;
        table.push_back(TestArgument::Field(kCustomers, 0));
        EXPECT_EQ(Run(CmdMoveInSelection, command, std::move(table)), 0);
        return GetTableState(kCustomers)->recordNumber;
    };
    EXPECT_EQ(move(kCommandPreviousRecord), kNoRecord);     // before the first
    EXPECT_NE(move(kCommandNextRecord), kNoRecord);         // the first again
    EXPECT_EQ(CurrentAge(), 69);
    EXPECT_NE(move(kCommandLastRecord), kNoRecord);
    EXPECT_EQ(CurrentAge(), 67);
    EXPECT_EQ(move(kCommandNextRecord), kNoRecord);         // past the end
    EXPECT_NE(move(kCommandPreviousRecord), kNoRecord);     // the last again
    EXPECT_EQ(CurrentAge(), 67);

    // A sort on a field that is not indexed is refused through OK only.
    std::vector<TestArgument> indexSort;
    indexSort.push_back(TestArgument::Field(kCustomers, kCustomerAge));
    EXPECT_EQ(Run(CmdSortByIndexedField, kCommandSortByIndex, std::move(indexSort)), 0);
    EXPECT_EQ(fVariables.okVariable, 0);
}

TEST_P(DataCommandsTest, ARefusedCountAnswersMinusOne)
{
    ValueCell result;
    ResetCell(&result);
    std::vector<TestArgument> table;
    table.push_back(TestArgument::Field(kCustomers, 0));
    ASSERT_EQ(Run(CmdRecordsInTable, kCommandRecordsInTable, std::move(table), &result), 0);
    EXPECT_EQ(Number(result), kCustomerCount);

    ScriptedReply refused;
    refused.error = -9991;
    refused.hasReply = false;
    Script(18, refused);
    ResetCell(&result);
    std::vector<TestArgument> again;
    again.push_back(TestArgument::Field(kCustomers, 0));
    // The runtime error stops the method with the server's code.
    EXPECT_EQ(Run(CmdRecordsInTable, kCommandRecordsInTable, std::move(again), &result), -9991);
    EXPECT_EQ(Number(result), -1);
}

TEST_P(DataCommandsTest, DescribesTablesAndFieldsAndDeletesASelection)
{
    ValueCell result;
    ResetCell(&result);
    std::vector<TestArgument> name;
    name.push_back(TestArgument::Longint(kCities));
    ASSERT_EQ(Run(CmdTablePointerOrNumber, kCommandTableName, std::move(name), &result), 0);
    EXPECT_EQ(CellType(&result), kCellText);
    unsigned char text[256] = {};
    ASSERT_TRUE(ValueToPString(&result, text));
    EXPECT_EQ(TextOf(text), "Cities");
    ClearValue(&result);

    // Only as many outputs as variables are given.
    fVariables.SetLongint("vType", -1);
    fVariables.SetLongint("vLength", -1);
    std::vector<TestArgument> properties;
    properties.push_back(TestArgument::Longint(kCustomers));
    properties.push_back(TestArgument::Longint(kCustomerName));
    properties.push_back(TestArgument::Variable("vType"));
    properties.push_back(TestArgument::Variable("vLength"));
    properties.push_back(TestArgument::Variable("vIndexed"));
    properties.push_back(TestArgument::Variable("vUnique"));
    ASSERT_EQ(Run(CmdGetFieldProperties, kCommandGetFieldProperties, std::move(properties)), 0);
    EXPECT_EQ(fVariables.LongValue("vType"), 0);
    EXPECT_EQ(fVariables.TypeOf("vIndexed"), kCellBoolean);
    EXPECT_EQ(fVariables.Get("vIndexed")->bytes[kCellValueOffset], 1);
    EXPECT_EQ(fVariables.Get("vUnique")->bytes[kCellValueOffset], 1);
    EXPECT_FALSE(fVariables.Has("vInvisible"));
    // A field outside the table writes nothing.
    std::vector<TestArgument> outside;
    outside.push_back(TestArgument::Longint(kCustomers));
    outside.push_back(TestArgument::Longint(40));
    outside.push_back(TestArgument::Variable("vType"));
    ASSERT_EQ(Run(CmdGetFieldProperties, kCommandGetFieldProperties, std::move(outside)), 0);
    EXPECT_EQ(fVariables.LongValue("vType"), 0);

    // The customers aged 60 and more go, record by record when the server
    // does not delete a selection at once.
    std::vector<TestArgument> query;
    query.push_back(TestArgument::Field(kCustomers, kCustomerAge));
    query.push_back(TestArgument::Text(">="));
    query.push_back(TestArgument::Real(60));
    ASSERT_EQ(Run(CmdSelectByCriteria, kCommandQueryCriteria, std::move(query)), 0);
    ASSERT_EQ(GetTableState(kCustomers)->selectionSize, 10);
    std::vector<TestArgument> table;
    table.push_back(TestArgument::Field(kCustomers, 0));
    ASSERT_EQ(Run(CmdDeleteSelection, kCommandDeleteSelection, std::move(table)), 0);
    ResetCell(&result);
    std::vector<TestArgument> count;
    count.push_back(TestArgument::Field(kCustomers, 0));
    ASSERT_EQ(Run(CmdRecordsInTable, kCommandRecordsInTable, std::move(count), &result), 0);
    EXPECT_EQ(Number(result), kCustomerCount - 10);
    EXPECT_EQ(GetTableState(kCustomers)->selectionSize, 0);
}

// Showing a selection in its list: refused while the process may not run
// such commands (79), and with too little stack left for the list's
// methods (runtime error 43, -9996), the list not shown either time.
TEST_P(DataCommandsTest, ASelectionIsNotShownWhenCommandsAreForbiddenOrTheStackIsShort)
{
    class Lists final : public EntryFormDelegate {
    public:
        int16_t RunInputForm(int16_t, bool, bool, bool* accepted) override { *accepted = false; return 0; }
        bool EndEntry(bool) override { return false; }
        int16_t RunListForm(int16_t table, bool, bool, bool, bool* accepted) override
        {
            shown.push_back(table);
            *accepted = true;
            return 0;
        }
        int16_t FormPosition(int16_t, const unsigned char*) override { return 0; }
        int16_t RunDialogForm(int16_t, int16_t, bool* accepted) override { *accepted = false; return 0; }
        std::vector<int16_t> shown;
    } lists;
    SetEntryFormDelegate(lists);
    static int32_t sStackLeft = 0;
    struct ShortStack final : NullMethodExecutionDelegate {
        bool MeasuresStack() override { return true; }
        int32_t StackLeft() override { return sStackLeft; }
    };
    static ShortStack methods;
    SetMethodExecutionDelegate(methods);
    struct Case {
        const char* what;
        bool forbidden;
        int32_t stackLeft;
        int16_t error;
        size_t shown;
    };
    const Case cases[] = {
        {"commands forbidden", true, 1000000, kErrCommandForbidden, 0},
        {"too little stack", false, 11999, kLanguageStackExhausted, 0},
        {"room enough", false, 12000, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lists.shown.clear();
        CurrentCommandProcess()->commandForbidden = c.forbidden ? 1 : 0;
        sStackLeft = c.stackLeft;
        for (const int16_t command : {kCommandPresentSelection, kCommandPresentSelectionEnterable}) {
            std::vector<TestArgument> arguments;
            arguments.push_back(TestArgument::Field(kCustomers, 0));
            EXPECT_EQ(Run(CmdPresentSelection, command, std::move(arguments)), c.error) << command;
        }
        EXPECT_EQ(lists.shown.size(), 2 * c.shown);
    }
    CurrentCommandProcess()->commandForbidden = 0;
    ResetMethodExecutionDelegate();
    ResetEntryFormDelegate();
}

// The aggregates of a field: the server's over the selection; over the
// subrecords of the current record (none: a maximum of -1e50, a minimum of
// +1e50, an average of 0); a token naming no table leaves the result as it
// was; the dispersion of a field outside any printing is that of no record.
TEST_P(DataCommandsTest, AggregatesComeFromTheServerOrTheSubrecords)
{
    std::vector<TestArgument> all;
    all.push_back(TestArgument::Field(kCustomers, 0));
    ASSERT_EQ(Run(CmdSelectAllRecords, kCommandSelectAllRecords, std::move(all)), 0);
    ASSERT_GE(CurrentAge(), 0);
    // Orders'Unit price of the current customer, who has no orders.
    auto unitPrice = [] {
        TestArgument a = TestArgument::Field(kCustomers, kCustomerOrders);
        auto* bytes = static_cast<uint8_t*>(a.Record());
        const int16_t depth = 1;
        const int16_t subfield = 2;
        std::memcpy(bytes + 6, &depth, 2);
        std::memcpy(bytes + 8, &subfield, 2);
        return a;
    };
    struct Case {
        const char* what;
        void (*handler)(CommandFrame*);
        int16_t command;
        std::function<TestArgument()> argument;
        int16_t error;
        uint8_t type;   // of the result
        double value;
    };
    const std::vector<Case> cases = {
        {"sum", CmdFieldAggregate, kCommandSum, [] { return TestArgument::Field(kCustomers, kCustomerAge); }, 0,
            kCellReal, 2415},
        {"average", CmdFieldAggregate, kCommandAverage, [] { return TestArgument::Field(kCustomers, kCustomerAge); },
            0, kCellReal, 34.5},
        {"maximum", CmdFieldAggregate, kCommandMax, [] { return TestArgument::Field(kCustomers, kCustomerAge); }, 0,
            kCellReal, 69},
        {"minimum", CmdFieldAggregate, kCommandMin, [] { return TestArgument::Field(kCustomers, kCustomerAge); }, 0,
            kCellReal, 0},
        {"a field of no table", CmdFieldAggregate, kCommandSum, [] { return TestArgument::Field(0, kCustomerAge); },
            0, kCellUndefined, 0},
        {"the maximum of no subrecord", CmdFieldAggregate, kCommandMax, unitPrice, 0, kCellReal, -1e50},
        {"the minimum of no subrecord", CmdFieldAggregate, kCommandMin, unitPrice, 0, kCellReal, 1e50},
        {"the average of no subrecord", CmdFieldAggregate, kCommandAverage, unitPrice, 0, kCellReal, 0},
        {"the variance of no subrecord", CmdFieldDispersion, kCommandVariance, unitPrice, 0, kCellReal, 0},
        {"the variance of a field not printed", CmdFieldDispersion, kCommandVariance,
            [] { return TestArgument::Field(kCustomers, kCustomerAge); }, 0, kCellReal, 0},
        {"the deviation of an alpha field", CmdFieldDispersion, kCommandStandardDeviation,
            [] { return TestArgument::Field(kCustomers, kCustomerName); }, kErrNotNumericField, kCellUndefined, 0},
        {"the deviation of a field outside the structure", CmdFieldDispersion, kCommandStandardDeviation,
            [] { return TestArgument::Field(kCustomers, 40); }, kErrNoAggregateField, kCellUndefined, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ValueCell result;
        ResetCell(&result);
        std::vector<TestArgument> arguments;
        arguments.push_back(c.argument());
        EXPECT_EQ(Run(c.handler, c.command, std::move(arguments), &result), c.error);
        EXPECT_EQ(CellType(&result), c.type);
        if (CellType(&result) == kCellReal)
            EXPECT_DOUBLE_EQ(CellReal(&result, kCellValueOffset), c.value);
        ClearValue(&result);
    }
}

// A query whose result goes into a set leaves the current record as it
// was, loaded or not; into the selection its first record becomes current.
TEST_P(DataCommandsTest, AQuerySentElsewhereLeavesTheCurrentRecord)
{
    std::vector<TestArgument> all;
    all.push_back(TestArgument::Field(kCustomers, 0));
    ASSERT_EQ(Run(CmdSelectAllRecords, kCommandSelectAllRecords, std::move(all)), 0);
    UnloadCurrentRecord(kCustomers);
    auto destination = [&](int32_t kind) {
        std::vector<TestArgument> a;
        a.push_back(TestArgument::Longint(kind));
        if (kind != 0)
            a.push_back(TestArgument::Text("$found"));
        return Run(CmdSetSearchDestination, kCommandSetQueryDestination, std::move(a));
    };
    auto query = [&] {
        std::vector<TestArgument> a;
        a.push_back(TestArgument::Field(kCustomers, kCustomerAge));
        a.push_back(TestArgument::Text(">="));
        a.push_back(TestArgument::Real(60));
        return Run(CmdSelectByCriteria, kCommandQueryCriteria, std::move(a));
    };
    ASSERT_EQ(destination(1), 0);
    ASSERT_EQ(query(), 0);
    EXPECT_EQ(GetTableState(kCustomers)->recordNumber, kNoRecord);
    EXPECT_EQ(GetTableState(kCustomers)->selectionSize, kCustomerCount);
    ASSERT_EQ(destination(0), 0);
    ASSERT_EQ(query(), 0);
    EXPECT_EQ(GetTableState(kCustomers)->selectionSize, 10);
    EXPECT_GE(CurrentAge(), 60);
}

// Modifying a record: without a table OK is 0 and nothing is shown, with
// the current position outside the selection too; modifying a selection
// needs a current record.
TEST_P(DataCommandsTest, ARecordIsModifiedOnlyAtAPositionOfTheSelection)
{
    class Forms final : public EntryFormDelegate {
    public:
        int16_t RunInputForm(int16_t table, bool, bool, bool* accepted) override
        {
            inputs.push_back(table);
            *accepted = true;
            return 0;
        }
        bool EndEntry(bool) override { return false; }
        int16_t RunListForm(int16_t table, bool, bool, bool, bool* accepted) override
        {
            lists.push_back(table);
            *accepted = true;
            return 0;
        }
        int16_t FormPosition(int16_t, const unsigned char*) override { return 0; }
        int16_t RunDialogForm(int16_t, int16_t, bool* accepted) override { *accepted = false; return 0; }
        std::vector<int16_t> inputs;
        std::vector<int16_t> lists;
    } forms;
    SetEntryFormDelegate(forms);
    auto table = [] {
        std::vector<TestArgument> a;
        a.push_back(TestArgument::Field(kCustomers, 0));
        return a;
    };
    ASSERT_EQ(Run(CmdSelectAllRecords, kCommandSelectAllRecords, table()), 0);
    struct Case {
        const char* what;
        bool withTable;
        int32_t position;   // -1: as the selection left it
        int16_t ok;
        size_t shown;
    };
    const Case cases[] = {
        {"no table", false, -1, 0, 0},
        {"past the end", true, kCustomerCount, 0, 0},
        {"the first record", true, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        forms.inputs.clear();
        fVariables.okVariable = 7;
        if (c.position >= 0)
            GetTableState(kCustomers)->selectionPosition = c.position;
        EXPECT_EQ(Run(CmdEditCurrentRecord, kCommandModifyRecord,
                      c.withTable ? table() : std::vector<TestArgument>{}), 0);
        EXPECT_EQ(fVariables.okVariable, c.ok);
        EXPECT_EQ(forms.inputs.size(), c.shown);
    }
    // Without a current record the selection is not shown for modifying;
    // for display it is.
    UnloadCurrentRecord(kCustomers);
    EXPECT_EQ(Run(CmdShowSelectionInListForm, kCommandModifySelection, table()), 0);
    EXPECT_TRUE(forms.lists.empty());
    EXPECT_EQ(Run(CmdShowSelectionInListForm, kCommandDisplaySelection, table()), 0);
    EXPECT_EQ(forms.lists.size(), 1u);
    ResetEntryFormDelegate();
}

// The record and selection commands on the whole selection of customers
// (record n aged n): going to a record number (refused outside the table),
// to a position (0 unloads, a position past the end leaves the position),
// truncating, the current record as the only one, the record stack, a
// clone, read-only tables and the input form refused to a web process.
TEST_P(DataCommandsTest, RecordsAndPositionsOfTheSelectionFollowTheirCommands)
{
    auto table = [] {
        std::vector<TestArgument> a;
        a.push_back(TestArgument::Field(kCustomers, 0));
        return a;
    };
    auto tableAnd = [](int32_t value) {
        std::vector<TestArgument> a;
        a.push_back(TestArgument::Field(kCustomers, 0));
        a.push_back(TestArgument::Longint(value));
        return a;
    };
    TableState* state = GetTableState(kCustomers);
    ASSERT_EQ(Run(CmdSelectAllRecords, kCommandSelectAllRecords, table()), 0);
    ASSERT_EQ(state->selectionSize, kCustomerCount);

    struct Case {
        const char* what;
        void (*handler)(CommandFrame*);
        int16_t command;
        int32_t argument;   // after the table; INT32_MIN: none
        int16_t error;
        int32_t selection;  // the selection's size afterwards
        int32_t position;   // the position afterwards
        int32_t age;        // the current record's age, -1 none
    };
    const Case cases[] = {
        {"a position", CmdMoveToSelectionPosition, kCommandGoToSelectedRecord, 4, 0, kCustomerCount, 3, 3},
        {"a position past the end", CmdMoveToSelectionPosition, kCommandGoToSelectedRecord, kCustomerCount + 1, 0,
            kCustomerCount, 3, 3},
        {"position 0", CmdMoveToSelectionPosition, kCommandGoToSelectedRecord, 0, 0, kCustomerCount, -1, -1},
        {"a negative record number", CmdMakeRecordNumberCurrent, kCommandGoToRecord, -1, kErrRecordNumberOutside,
            kCustomerCount, -1, -1},
        {"the record count as number", CmdMakeRecordNumberCurrent, kCommandGoToRecord, kCustomerCount,
            kErrRecordNumberOutside, kCustomerCount, -1, -1},
        {"a record number", CmdMakeRecordNumberCurrent, kCommandGoToRecord, 12, 0, 1, 0, 12},
        {"all again", CmdSelectAllRecords, kCommandSelectAllRecords, INT32_MIN, 0, kCustomerCount, 0, 0},
        {"a truncation", CmdTruncateSelection, kCommandReduceSelection, 5, 0, 5, 0, 0},
        {"a truncation to more", CmdTruncateSelection, kCommandReduceSelection, 50, 0, 5, 0, 0},
        {"the last", CmdMoveInSelection, kCommandLastRecord, INT32_MIN, 0, 5, 4, 4},
        {"the current record only", CmdSelectCurrentRecordOnly, kCommandSelectCurrentRecordOnly, INT32_MIN, 0, 1,
            0, 4},
        {"no record", CmdUnloadRecord, kCommandUnloadRecord, INT32_MIN, 0, 1, 0, -1},
        {"no record only", CmdSelectCurrentRecordOnly, kCommandSelectCurrentRecordOnly, INT32_MIN, 0, 0, 0, -1},
        {"a truncation to none", CmdTruncateSelection, kCommandReduceSelection, 0, 0, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Run(c.handler, c.command, c.argument == INT32_MIN ? table() : tableAnd(c.argument)), c.error);
        EXPECT_EQ(state->selectionSize, c.selection);
        EXPECT_EQ(state->selectionPosition, c.position);
        EXPECT_EQ(CurrentAge(), c.age);
    }

    // With a lower-numbered record deleted, the table holds fewer records
    // than its highest number: that record is still gone to, the number
    // past the highest still refused.
    ASSERT_EQ(Run(CmdMakeRecordNumberCurrent, kCommandGoToRecord, tableAnd(0)), 0);
    ASSERT_EQ(Run(CmdDeleteRecord, kCommandDeleteRecord, table()), 0);
    EXPECT_EQ(Run(CmdMakeRecordNumberCurrent, kCommandGoToRecord, tableAnd(kCustomerCount - 1)), 0);
    EXPECT_EQ(CurrentAge(), kCustomerCount - 1);
    EXPECT_EQ(Run(CmdMakeRecordNumberCurrent, kCommandGoToRecord, tableAnd(kCustomerCount)), kErrRecordNumberOutside);

    // The record stack: the pushed record comes back over another one.
    ASSERT_EQ(Run(CmdMakeRecordNumberCurrent, kCommandGoToRecord, tableAnd(20)), 0);
    EXPECT_EQ(Run(CmdPushRecord, kCommandPushRecord, table()), 0);
    ASSERT_EQ(Run(CmdMakeRecordNumberCurrent, kCommandGoToRecord, tableAnd(30)), 0);
    EXPECT_EQ(CurrentAge(), 30);
    EXPECT_EQ(Run(CmdPopRecord, kCommandPopRecord, table()), 0);
    EXPECT_EQ(CurrentAge(), 20);
    EXPECT_EQ(state->recordNumber, 20);
    // An empty stack leaves the record.
    EXPECT_EQ(Run(CmdPopRecord, kCommandPopRecord, table()), 0);
    EXPECT_EQ(state->recordNumber, 20);

    // A clone is a new, changed record with the same values.
    EXPECT_EQ(Run(CmdDuplicateRecord, kCommandDuplicateRecord, table()), 0);
    EXPECT_EQ(state->recordNumber, kNewRecord);
    EXPECT_EQ(state->modified, 1);
    EXPECT_EQ(CurrentAge(), 20);
    // Deleting a new record only unloads it.
    EXPECT_EQ(Run(CmdDeleteRecord, kCommandDeleteRecord, table()), 0);
    EXPECT_EQ(CurrentAge(), -1);
    EXPECT_TRUE(fReports.empty());

    // The star marks every table read-only, and read-write again.
    std::vector<TestArgument> star;
    star.push_back(TestArgument::Star());
    EXPECT_EQ(Run(CmdMakeTableReadOnly, kCommandMakeTableReadOnly, std::move(star)), 0);
    EXPECT_EQ(GetTableState(kCustomers)->tableReadOnly, 1);
    EXPECT_EQ(GetTableState(kCities)->tableReadOnly, 1);
    star.clear();
    star.push_back(TestArgument::Star());
    EXPECT_EQ(Run(CmdMakeTableReadOnly, kCommandMakeTableReadWrite, std::move(star)), 0);
    EXPECT_EQ(GetTableState(kCustomers)->tableReadOnly, 0);
    EXPECT_EQ(GetTableState(kCities)->tableReadOnly, 0);

    // The current record in the input form, but not in a web process.
    class Forms final : public EntryFormDelegate {
    public:
        int16_t RunInputForm(int16_t table, bool, bool, bool* accepted) override
        {
            inputs.push_back(table);
            *accepted = true;
            return 0;
        }
        bool EndEntry(bool) override { return false; }
        int16_t RunListForm(int16_t, bool, bool, bool, bool* accepted) override { *accepted = false; return 0; }
        int16_t FormPosition(int16_t, const unsigned char*) override { return 0; }
        int16_t RunDialogForm(int16_t, int16_t, bool* accepted) override { *accepted = false; return 0; }
        std::vector<int16_t> inputs;
    } forms;
    SetEntryFormDelegate(forms);
    EXPECT_EQ(Run(CmdMakeRecordNumberCurrent, kCommandGoToRecord, tableAnd(7)), 0);
    taskuser* before = CurrentLanguageContext();
    taskuser web;
    web.processKind = kWebProcessKind;
    SetCurrentLanguageContext(&web);
    EXPECT_EQ(Run(CmdEditRecordInForm, kCommandEditRecordInForm, table()), 0);
    SetCurrentLanguageContext(before);
    EXPECT_TRUE(forms.inputs.empty());
    EXPECT_EQ(Run(CmdEditRecordInForm, kCommandEditRecordInForm, table()), 0);
    EXPECT_EQ(forms.inputs.size(), 1u);
    ResetEntryFormDelegate();

    // A subrecord in the subtable's form: not in a web process, and the
    // form looked up by the first 80 characters of its name.
    class SubrecordForms final : public SubrecordFormDelegate {
    public:
        int16_t EnterSubrecord(int16_t, int16_t, const unsigned char* formName, bool, bool* accepted) override
        {
            names.push_back(formName[0]);
            *accepted = true;
            return 0;
        }
        std::vector<int> names;
    } subrecordForms;
    SetSubrecordFormDelegate(subrecordForms);
    auto orders = [] {
        std::vector<TestArgument> a;
        a.push_back(TestArgument::Field(kCustomers, kCustomerOrders));
        a.push_back(TestArgument::Text(std::string(90, 'f')));
        return a;
    };
    SetCurrentLanguageContext(&web);
    fVariables.okVariable = 7;
    EXPECT_EQ(Run(CmdEnterSubrecord, kCommandAddSubrecordInForm, orders()), 0);
    SetCurrentLanguageContext(before);
    EXPECT_EQ(fVariables.okVariable, 0);
    EXPECT_TRUE(subrecordForms.names.empty());
    EXPECT_EQ(Run(CmdEnterSubrecord, kCommandAddSubrecordInForm, orders()), 0);
    EXPECT_EQ(fVariables.okVariable, 1);
    EXPECT_EQ(subrecordForms.names, std::vector<int>{80});
    ResetSubrecordFormDelegate();

    // Without a table the commands take the process's default table.
    std::vector<TestArgument> cities;
    cities.push_back(TestArgument::Field(kCities, 0));
    ASSERT_EQ(Run(CmdSetDefaultTable, kCommandSetDefaultTable, std::move(cities)), 0);
    EXPECT_EQ(Run(CmdSelectAllRecords, kCommandSelectAllRecords, {}), 0);
    EXPECT_EQ(GetTableState(kCities)->selectionSize, 3);
    EXPECT_EQ(Run(CmdMoveInSelection, kCommandLastRecord, {}), 0);
    EXPECT_EQ(GetTableState(kCities)->recordNumber, 2);
    EXPECT_EQ(Run(CmdPrepareNewRecord, kCommandPrepareNewRecord, {}), 0);
    EXPECT_EQ(GetTableState(kCities)->recordNumber, kNewRecord);
    EXPECT_EQ(GetTableState(kCustomers)->recordNumber, 7);
    CurrentCommandProcess()->defaultTable = 0;
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, DataCommandsTest, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "OtherOrder" : "SameOrder"; });

} // namespace
