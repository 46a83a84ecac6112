/*
 * Tests the runtime's named variables from the bottom up. The first fixture works on one set
 * directly: sorted names, cached lookups, growth, memory shortage, assignment between types,
 * change counters and release. The second goes through the by-name calls, which pick a set from
 * the owner, the running process, the current call and the variable kind. Both rest on the shared
 * runtime fixture, so sets, delegates, sort tables and heap limits are state that a test changes
 * and then puts back. Values pass as cells: a stored cell is handed over to the set, while a cell
 * filled by a lookup is never cleared by the tests.
 */
#include "language/runtime/VKQVariables.h"
#include "language/runtime/VariableOwner.h"

#include "language/runtime/FieldValues.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableSets.h"

#include "language/runtime/tests/VariableTestSupport.h"

#include "framework/core/TextCompare.h"
#include "platform/toolbox/OwnedHandle.h"

#include <vector>

namespace VKQVariablesTest_local {

using namespace vartest;

namespace {

// Holds a single set that is created on first use, so a test that never touches it allocates
// nothing. The parameterized assignment tests reuse the same fixture.
class VKQVariablesTest : public RuntimeStateTest {
protected:
    void TearDown() override
    {
        // The heap limit goes first, since a test that stopped early may have left it low. The set
        // is released before the base class tears down, so its records no longer count as
        // allocated by then.
        TbSetHeapLimit(0);
        if (fSet != nullptr)
            fSet->Release();
        fSet = nullptr;
        RuntimeStateTest::TearDown();
    }
    // Creates the set on the first call and returns the same one afterwards. The fixture holds the
    // reference that TearDown releases.
    VKQVariables& Set()
    {
        if (fSet == nullptr)
            fSet = new VKQVariables();
        return *fSet;
    }
    // Reads the names in stored order, so comparing the result with a literal list checks the
    // order as well as the contents. Positions run from 1 to CountVariables() inclusive.
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        unsigned char name[256];
        for (int32_t i = 1; i <= Set().CountVariables(); ++i) {
            VariableRecordName(Set().RecordAt(i), name);
            names.push_back(PString(name));
        }
        return names;
    }
    // The cell is taken by value and not cleared here, because SetValue takes over what it holds.
    // A failed assertion returns from this helper only; the calling test goes on.
    void Store(const std::string& name, ValueCell cell) { ASSERT_TRUE(Set().SetValue(PName(name), &cell)); }

    VKQVariables* fSet = nullptr;
};

TEST_F(VKQVariablesTest, VariablesAreKeptSortedByName)
{
    Store("b", RealCell(2));
    Store("a", RealCell(1));
    Store("c", RealCell(3));
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c"}));

    ValueCell cell;
    ASSERT_TRUE(Set().GetValue(PName("b"), &cell));
    EXPECT_EQ(CellReal(&cell, kCellValueOffset), 2.0);
    EXPECT_FALSE(Set().GetValue(PName("d"), &cell));
    // The cell still held the 2.0 of "b", so an undefined type here shows that a failed lookup
    // overwrites its output.
    EXPECT_EQ(CellType(&cell), kCellUndefined);
    EXPECT_EQ(cell.bytes[kCellPayloadOffset], kCellUndefined);   // the not-found mark
}

TEST_F(VKQVariablesTest, TheSecondLookupOfANameComesFromTheCache)
{
    Store("alpha", RealCell(1));
    Store("beta", RealCell(2));
    int32_t position = 0;
    // Storing "beta" was itself an insertion, so this first lookup has to search.
    ASSERT_TRUE(Set().FindIndex(PName("beta"), &position));
    EXPECT_FALSE(Set().LastLookupCached());
    ASSERT_TRUE(Set().FindIndex(PName("beta"), &position));
    EXPECT_TRUE(Set().LastLookupCached());
    EXPECT_EQ(position, 2);
    // An insertion resets the cache.
    Store("aaa", RealCell(0));
    ASSERT_TRUE(Set().FindIndex(PName("beta"), &position));
    EXPECT_FALSE(Set().LastLookupCached());
    // The order is now "aaa", "alpha", "beta", which moves "beta" from 2 to 3. A position kept
    // from before the insertion would name "alpha".
    EXPECT_EQ(position, 3);
}

TEST_F(VKQVariablesTest, NamesCompareByTheDatabaseCollation)
{
    Store("b", RealCell(2));
    // The default collation ignores case: "B" finds "b".
    ValueCell cell;
    // The expectation is computed with the same comparison, so the test holds whether or not the
    // active collation folds case.
    const bool foldsCase = CompareTextPStr(PName("B"), PName("b"), true) == kTextEqual;
    EXPECT_EQ(Set().GetValue(PName("B"), &cell), foldsCase);
    // Sort tables that order upper before lower case keep them apart.
    uint8_t equivalence[256];
    uint8_t order[256];
    // Identity tables give every byte its own class and rank: "B" is 66 and "b" is 98, so the two
    // can no longer compare equal.
    for (int i = 0; i < 256; ++i)
        equivalence[i] = order[i] = uint8_t(i);
    SetStructureSortTables(equivalence, order);
    EXPECT_TRUE(Set().GetValue(PName("b"), &cell));
    EXPECT_FALSE(Set().GetValue(PName("B"), &cell));
    // The tables are global to the process, so they must be reset or later tests would sort by
    // them. The checks above use EXPECT, which lets this line run even when one fails.
    SetStructureSortTables(nullptr, nullptr);
}

TEST_F(VKQVariablesTest, AnAtSignInANameIsOneOfItsCharacters)
{
    // A plug-in can name any variable: "a@" is not a pattern over the set.
    Store("abc", RealCell(1));
    ValueCell cell;
    // Only "abc" is stored, so a lookup that read "@" as a wildcard would succeed here.
    EXPECT_FALSE(Set().GetValue(PName("a@"), &cell));
    Store("a@", RealCell(2));
    // The new name sorts ahead of "abc", which moves to position 2. Both must still be found by
    // their exact names.
    EXPECT_EQ(Names(), (std::vector<std::string>{"a@", "abc"}));
    ASSERT_TRUE(Set().GetValue(PName("abc"), &cell));
    EXPECT_EQ(CellReal(&cell, kCellValueOffset), 1.0);
    ASSERT_TRUE(Set().GetValue(PName("a@"), &cell));
    EXPECT_EQ(CellReal(&cell, kCellValueOffset), 2.0);
    // Case still folds as the collation says.
    const bool foldsCase = CompareTextPStr(PName("A"), PName("a"), true) == kTextEqual;
    EXPECT_EQ(Set().GetValue(PName("A@"), &cell), foldsCase);
    // Names of "@" alone take their place in one order with the others, so
    // every name is still found after them.
    Store("vList", RealCell(3));
    Store("@@@@", RealCell(4));
    Store("@", RealCell(5));
    // Looks up every name after the last insertion. A comparison that ranked "@" differently from
    // one pair to the next would break the sorted order, and some name would be missed.
    for (const auto& [name, value] : std::vector<std::pair<std::string, double>>{
             {"abc", 1}, {"a@", 2}, {"vList", 3}, {"@@@@", 4}, {"@", 5}}) {
        ASSERT_TRUE(Set().GetValue(PName(name), &cell)) << name;
        EXPECT_EQ(CellReal(&cell, kCellValueOffset), value) << name;
    }
}

TEST_F(VKQVariablesTest, TheNinthVariableGrowsTheRecordsToSixtyFourEntries)
{
    for (int i = 0; i < 8; ++i)
        Store("v" + std::to_string(i), RealCell(i));
    // Capacity is counted in bytes, one Handle per entry. Eight variables exactly fill the first
    // allocation.
    EXPECT_EQ(Set().RecordsCapacityBytes(), 8 * int32_t(sizeof(Handle)));
    Store("v8", RealCell(8));
    EXPECT_EQ(Set().RecordsCapacityBytes(), 64 * int32_t(sizeof(Handle)));
    // Capacity and count are separate: 64 entries are reserved but only nine are in use.
    EXPECT_EQ(Set().CountVariables(), 9);
}

TEST_F(VKQVariablesTest, MemoryShortageLeavesTheSetAsItWas)
{
    // Eight variables fill the records array, so the next insertion needs both a new record and a
    // larger array. The two limits below make each of these allocations fail in turn.
    for (int i = 0; i < 8; ++i)
        Store("v" + std::to_string(i), RealCell(i));
    // Room for the record, not for the grown records array.
    TbSetHeapLimit(TbHeapUsed() + 100);
    ValueCell value = RealCell(8);
    EXPECT_FALSE(Set().SetValue(PName("v8"), &value));
    EXPECT_EQ(LastLanguageError, kLanguageErrorReported);
    // Cleared so that the reported error does not carry over into the following steps.
    LastLanguageError = 0;
    EXPECT_EQ(Set().CountVariables(), 8);
    // No room for the record itself.
    TbSetHeapLimit(TbHeapUsed() + 8);
    // The margin is now 8 bytes instead of 100, so the insertion fails earlier, at the record. The
    // count must stay at 8 either way.
    EXPECT_FALSE(Set().SetValue(PName("w"), &value));
    EXPECT_EQ(Set().CountVariables(), 8);
    // A record that cannot grow for a text keeps its real.
    ValueCell text = TextValue("abc");
    // With the limit equal to current use, no additional byte can be allocated, so both ways of
    // writing the text must fail.
    TbSetHeapLimit(TbHeapUsed());
    EXPECT_FALSE(Set().AssignValue(PName("v3"), &text, false, false));
    EXPECT_FALSE(Set().SetValue(PName("v3"), &text));
    TbSetHeapLimit(0);
    LastLanguageError = 0;
    ClearValue(&text);
    ValueCell now;
    // A write that changed the type or dropped the old value before it had the memory would show
    // here. "v3" must still be the real 3.0.
    ASSERT_TRUE(Set().GetValue(PName("v3"), &now));
    EXPECT_EQ(CellType(&now), kCellReal);
    EXPECT_EQ(CellReal(&now, kCellValueOffset), 3.0);
}

TEST_F(VKQVariablesTest, AnEmptyNameFindsAndCreatesNothing)
{
    ValueCell cell = RealCell(1);
    // The refusal comes before anything is created, so the set stays at zero variables.
    EXPECT_FALSE(Set().SetValue(PName(""), &cell));
    EXPECT_FALSE(Set().GetValue(PName(""), &cell));
    EXPECT_EQ(Set().CountVariables(), 0);
}

// One row of the assignment table: a starting value, the value assigned to it and the expected
// outcome.
struct AssignCase {
    const char* name;
    // Functions rather than ready cells, so that each value is built inside the running test,
    // after the fixture's set-up, and not when the cases are registered.
    ValueCell (*existing)();
    ValueCell (*assigned)();
    // When true, the test marks the record as fixed in type before assigning, so the new value
    // must convert or be refused.
    bool fixedType;
    bool accepted;
    // Also selects which expected value is compared. For a type other than text, fixed string,
    // real or longint, only the type itself is checked.
    uint8_t typeAfter;
    std::string textAfter;   // for texts
    double numberAfter;      // for reals and longints
};

class VKQVariablesAssignTest : public VKQVariablesTest, public ::testing::WithParamInterface<AssignCase> {};

TEST_P(VKQVariablesAssignTest, AssignmentConvertsOrReplaces)
{
    const AssignCase& c = GetParam();
    Store("x", c.existing());
    if (c.fixedType) {
        Handle record = Set().FindVariable(PName("x"));
        // The flag is OR-ed in so that the record's other flags survive.
        SetVariableRecordFlags(record, VariableRecordFlags(record) | kVariableFixedTypeFlag);
    }
    ValueCell value = c.assigned();
    EXPECT_EQ(Set().AssignValue(PName("x"), &value, /*lenient=*/false, /*force=*/false), c.accepted);
    // AssignValue leaves the source cell with the caller, unlike SetValue, so the test clears it
    // whether or not the assignment was accepted.
    ClearValue(&value);
    ValueCell now;
    ASSERT_TRUE(Set().GetValue(PName("x"), &now));
    EXPECT_EQ(CellType(&now), c.typeAfter);
    if (c.typeAfter == kCellText || c.typeAfter == kCellFixedString) {
        EXPECT_EQ(TextOf(&now), c.textAfter);
    } else if (c.typeAfter == kCellReal) {
        EXPECT_EQ(CellReal(&now, kCellValueOffset), c.numberAfter);
    } else if (c.typeAfter == kCellLongint) {
        EXPECT_EQ(CellLong(&now, kCellValueOffset), int32_t(c.numberAfter));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, VKQVariablesAssignTest,
    ::testing::Values(
        AssignCase{"TextReplacesReal", [] { return RealCell(1.5); }, [] { return TextValue("abc"); }, false, true,
            kCellText, "abc", 0},
        AssignCase{"FixedRealRefusesText", [] { return RealCell(1.5); }, [] { return TextValue("abc"); }, true, false,
            kCellReal, "", 1.5},
        AssignCase{"LongintTakesRealRounded", [] { return LongCell(1); }, [] { return RealCell(2.6); }, true, true,
            kCellLongint, "", 3},
        AssignCase{"RealTakesLongint", [] { return RealCell(0); }, [] { return LongCell(7); }, false, true, kCellReal,
            "", 7},
        AssignCase{"FixedStringCutsToCapacity", [] { return FixedCell("", 3); }, [] { return TextValue("abcdef"); },
            true, true, kCellFixedString, "abc", 0},
        AssignCase{"TextTakesText", [] { return TextValue("old"); }, [] { return TextValue("new text"); }, false, true,
            kCellText, "new text", 0},
        AssignCase{"BooleanRefusesNumberWhenFixed", [] { return BoolCell(true); }, [] { return RealCell(0); }, true,
            false, kCellBoolean, "", 0}),
    [](const ::testing::TestParamInfo<AssignCase>& info) { return std::string(info.param.name); });

TEST_F(VKQVariablesTest, AVariableAssignedItsOwnValueKeepsIt)
{
    Store("t", TextValue("itself"));
    ValueCell shallow;
    ASSERT_TRUE(Set().GetValue(PName("t"), &shallow));
    // The source cell comes straight from the variable being written. Releasing the old text
    // before copying the new one would destroy the very value being assigned.
    EXPECT_TRUE(Set().AssignValue(PName("t"), &shallow, false, false));
    ValueCell now;
    ASSERT_TRUE(Set().GetValue(PName("t"), &now));
    EXPECT_EQ(TextOf(&now), "itself");
}

TEST_F(VKQVariablesTest, TheCounterMovesWithEveryChangeOrWhenForced)
{
    Store("n", RealCell(1));
    Handle record = Set().FindVariable(PName("n"));
    const int32_t first = VariableRecordCounter(record);
    ValueCell same = RealCell(1);
    ASSERT_TRUE(Set().StoreInRecord(record, &same, /*force=*/false));
    // Storing an equal value without force is not a change, so the counter stays where it was.
    EXPECT_EQ(VariableRecordCounter(record), first);
    ValueCell other = RealCell(2);
    ASSERT_TRUE(Set().StoreInRecord(record, &other, /*force=*/false));
    EXPECT_EQ(VariableRecordCounter(record), first + 1);
    ASSERT_TRUE(Set().StoreInRecord(record, &other, /*force=*/true));
    // The value is 2 both before and after, so only force accounts for this step.
    EXPECT_EQ(VariableRecordCounter(record), first + 2);
    const int32_t given = 40;
    // A null cell brings no new value. The call sets the marker, and the counter takes the given
    // 40 instead of advancing by one.
    ASSERT_TRUE(Set().StoreInRecord(record, nullptr, false, /*marker=*/1, &given));
    EXPECT_EQ(VariableRecordCounter(record), 40);
    uint8_t marker = 0;
    ValueCell cell;
    ASSERT_TRUE(Set().GetValue(PName("n"), &cell, nullptr, &marker));
    EXPECT_EQ(marker, 1);
}

TEST_F(VKQVariablesTest, RemovingAVariableReleasesItsValue)
{
    Store("t", TextValue("some text"));
    Store("u", RealCell(1));
    // The removed record owned a text, which has to be freed along with it.
    Set().RemoveVariable(PName("t"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"u"}));
    // Removing an unknown name does nothing: "u" stays and the count remains 1.
    Set().RemoveVariable(PName("missing"));
    EXPECT_EQ(Set().CountVariables(), 1);
}

TEST_F(VKQVariablesTest, ALongStringResizesItsRecord)
{
    // The capacity is 200 but only two characters are present. The record is sized by the actual
    // length, as the growth below shows.
    Store("s", FixedCell("ab", 200));
    Handle record = Set().FindVariable(PName("s"));
    const int32_t small = TbGetHandleSize(record);
    ValueCell longer = FixedCell(std::string(150, 'x'), 200);
    ASSERT_TRUE(Set().SetValue(PName("s"), &longer));
    // Going from 2 to 150 characters adds 148 bytes. The handle taken before the store is used
    // again, so the record is resized behind the same handle.
    EXPECT_EQ(TbGetHandleSize(record), small + 148);
    ValueCell now;
    ASSERT_TRUE(Set().GetValue(PName("s"), &now));
    EXPECT_EQ(TextOf(&now), std::string(150, 'x'));
}

// --- sets by process, call and kind ---

class VariableSetsTest : public RuntimeStateTest {};

TEST_F(VariableSetsTest, EachProcessKeepsItsOwnProcessVariables)
{
    // Static, because the member function of the local struct below cannot use automatic variables
    // of the test.
    static ProcessVariables processes[2];
    static int running = 0;
    struct Running final : NullVariableDelegate {
        ProcessVariables* RunningProcessVariables() override { return &processes[running]; }
    };
    static Running hooks;
    SetVariableDelegate(hooks);

    // The loop counter doubles as the process switch: the delegate returns processes[running], so
    // each pass writes to a different process.
    for (running = 0; running < 2; ++running) {
        ValueCell value = RealCell(10 + running);
        ASSERT_TRUE(SetVariableByName(nullptr, kProcessVariableKind, PName("count"), &value));
    }
    ValueCell shared = TextValue("both");
    // The loop left the index at 2, past the end of the array, so it must be set back before the
    // next access.
    running = 0;
    ASSERT_TRUE(SetVariableByName(nullptr, kInterprocessVariableKind, PName("common"), &shared));

    for (running = 0; running < 2; ++running) {
        ValueCell cell;
        ASSERT_TRUE(GetVariableByName(nullptr, kProcessVariableKind, PName("count"), &cell));
        // Process 0 must read 10 and process 1 must read 11, while both see the one interprocess
        // text that was written from process 0.
        EXPECT_EQ(CellReal(&cell, kCellValueOffset), 10 + running);
        ASSERT_TRUE(GetVariableByName(nullptr, kInterprocessVariableKind, PName("common"), &cell));
        EXPECT_EQ(TextOf(&cell), "both");
    }
    running = 0;
    // The delegate is dropped before its processes are released, so the runtime no longer resolves
    // the running process to one of them.
    ResetVariableDelegate();
    for (ProcessVariables& process : processes) {
        ReleaseProcessVariables(&process);
        // The array is static and outlives the test, so each entry is returned to its initial
        // state and holds no pointer to a released set.
        process = ProcessVariables{};
    }
}

TEST_F(VariableSetsTest, LocalsBelongToTheirCall)
{
    ValueCell cell;
    // Declared outside the block because it is used again after the outer scope, and the set
    // behind it, are gone.
    int32_t outerKey = 0;
    {
        LocalVariablesScope outer;
        outerKey = outer.Key();
        ValueCell value = RealCell(1);
        ASSERT_TRUE(SetVariableByName(nullptr, kLocalVariableKind, PName("$x"), &value));
        {
            LocalVariablesScope inner;
            // A plain lookup searches the current call only and does not fall back to the caller's
            // locals.
            EXPECT_FALSE(GetVariableByName(nullptr, kLocalVariableKind, PName("$x"), &cell));
            // The outer call's local through its key.
            ASSERT_TRUE(GetVarRefValue(kLocalVariableKind, PName("$x"), &cell, outerKey));
            EXPECT_EQ(CellReal(&cell, kCellValueOffset), 1.0);
        }
        // Once the inner scope ends, the outer call is current again and its local is found
        // without the key.
        ASSERT_TRUE(GetVariableByName(nullptr, kLocalVariableKind, PName("$x"), &cell));
    }
    // The call has returned: undefined, reported found with a fixed type.
    EXPECT_TRUE(GetVarRefValue(kLocalVariableKind, PName("$x"), &cell, outerKey));
    EXPECT_EQ(CellType(&cell), kCellUndefined);
    EXPECT_EQ(CurrentProcessVariables()->fixedTypeFlag, 1);
    // Writing there releases the value instead of storing it.
    ValueCell text = TextValue("dropped");
    EXPECT_FALSE(SetVarRefValue(kLocalVariableKind, PName("$x"), &text, outerKey));
    // An undefined cell shows that the callee disposed of the text despite returning false, so
    // there is nothing left to clear.
    EXPECT_EQ(CellType(&text), kCellUndefined);
}

TEST_F(VariableSetsTest, LocalSetsLeftOnTheChainAreReleasedWithTheProcess)
{
    // Two pushes without a matching pop leave an empty set under one that owns a text. Release has
    // to walk the whole chain, not just its top.
    PushLocalVariables();
    PushLocalVariables();
    ValueCell text = TextValue("left behind");
    ASSERT_TRUE(SetVariableByName(nullptr, kLocalVariableKind, PName("$t"), &text));
    // TearDown releases the process's variables; the heap check proves it.
}

TEST_F(VariableSetsTest, ACallsLocalsAreItsOwnWhetherItNamesThemFirstOrLast)
{
    // The outer call writes its local, the inner call names none until the
    // outer one's is read through its key; then the inner one writes its
    // own, which stays apart from the outer one's and goes with its call.
    const int32_t outer = PushLocalVariables();
    ValueCell five = RealCell(5);
    ASSERT_TRUE(SetVariableByName(nullptr, kLocalVariableKind, PName("$x"), &five));
    const int32_t inner = PushLocalVariables();
    // The pushed key is current at once, although this call has not named a local yet.
    EXPECT_EQ(CurrentLocalsKey(), inner);
    ValueCell cell;
    ASSERT_TRUE(GetVarRefValue(kLocalVariableKind, PName("$x"), &cell, outer));
    EXPECT_EQ(CellReal(&cell, kCellValueOffset), 5);
    // Reading through the outer key must not make the outer set the current one, otherwise "$x"
    // would be found here with the value 5.
    EXPECT_FALSE(GetVariableByName(nullptr, kLocalVariableKind, PName("$x"), &cell));
    ValueCell seven = RealCell(7);
    ASSERT_TRUE(SetVariableByName(nullptr, kLocalVariableKind, PName("$x"), &seven));
    ASSERT_NE(FindLocalsByKey(inner), FindLocalsByKey(outer));
    EXPECT_EQ(FindLocalsByKey(inner), CurrentLocalVariables());
    // Calls are popped innermost first. The 7 goes with the inner call, and the outer 5 shows
    // again.
    PopLocalVariables(inner);
    ASSERT_TRUE(GetVariableByName(nullptr, kLocalVariableKind, PName("$x"), &cell));
    EXPECT_EQ(CellReal(&cell, kCellValueOffset), 5);
    PopLocalVariables(outer);
    EXPECT_EQ(CurrentLocalVariables(), nullptr);
}

// An owner passed to the by-name calls supplies the set for each kind, and null means that it has
// none.
TEST_F(VariableSetsTest, AnOwnerWithPrivateVariablesAnswersForItsKinds)
{
    class DialogVariables : public VariableOwner {
    public:
        ~DialogVariables() override { fSet->Release(); }
        VKQVariables* VariablesOfKind(uint8_t kind) override { return kind == kProcessVariableKind ? fSet : nullptr; }
        VKQVariables* fSet = new VKQVariables();
    } dialog;
    ValueCell value = RealCell(5);
    ASSERT_TRUE(SetVariableByName(&dialog, kProcessVariableKind, PName("v"), &value));
    ValueCell cell;
    // Without the owner the lookup goes to the process's own set, where "v" was never stored.
    EXPECT_FALSE(GetVariableByName(nullptr, kProcessVariableKind, PName("v"), &cell));
    EXPECT_TRUE(GetVariableByName(&dialog, kProcessVariableKind, PName("v"), &cell));
    // The owner returns null for this kind, and the write fails instead of falling back to the
    // shared interprocess set.
    EXPECT_FALSE(SetVariableByName(&dialog, kInterprocessVariableKind, PName("v"), &value));
}

TEST_F(VariableSetsTest, OKIsCreatedAsARealAndKeptLongintWhenItIsOne)
{
    // The status lives in the process variables as a plain number and reaches the named variable
    // only through UpdateOKVariable.
    CurrentProcessVariables()->okStatus = 1;
    UpdateOKVariable();
    ValueCell cell;
    ASSERT_TRUE(GetVariableByName(nullptr, kProcessVariableKind, kOKVariableName, &cell));
    EXPECT_EQ(CellType(&cell), kCellReal);
    EXPECT_EQ(CellReal(&cell, kCellValueOffset), 1.0);

    ValueCell longint = LongCell(0);
    // Storing a longint replaces the real, and the next update must write in that type instead of
    // changing it back.
    ASSERT_TRUE(SetVariableByName(nullptr, kProcessVariableKind, kOKVariableName, &longint));
    CurrentProcessVariables()->okStatus = 0;
    UpdateOKVariable();
    ASSERT_TRUE(GetVariableByName(nullptr, kProcessVariableKind, kOKVariableName, &cell));
    EXPECT_EQ(CellType(&cell), kCellLongint);
    EXPECT_EQ(CellLong(&cell, kCellValueOffset), 0);

    // A text in ERROR is released when the number replaces it.
    ValueCell text = TextValue("not a number");
    ASSERT_TRUE(SetVariableByName(nullptr, kProcessVariableKind, kErrorVariableName, &text));
    SetErrorVariable(-43);
    ASSERT_TRUE(GetVariableByName(nullptr, kProcessVariableKind, kErrorVariableName, &cell));
    EXPECT_EQ(CellReal(&cell, kCellValueOffset), -43.0);
}

TEST_F(VariableSetsTest, CompiledCodesTableIsAskedFirstForProcessKinds)
{
    // Static so that the hook lambda below can read it without a capture.
    static bool compiled = true;
    ValueCellHooks cellHooks = CurrentValueCellHooks();
    // The hooks are global, so a copy is kept and put back at the end of the test.
    ValueCellHooks saved = cellHooks;
    cellHooks.compiledCodeActive = [](void*) { return compiled; };
    SetValueCellHooks(cellHooks);
    struct Compiled : NullVariableDelegate {
        bool CompiledGet(const unsigned char* name, uint8_t, ValueCell* cell) override
        {
            // False means the table does not know the name.
            if (PString(name) != "known")
                return false;
            SetCellType(cell, kCellLongint);
            SetCellLong(cell, kCellValueOffset, 99);
            return true;
        }
    };
    static Compiled hooks;
    SetVariableDelegate(hooks);
    ValueCell cell;
    uint8_t fixedType = 0;
    ASSERT_TRUE(GetVariableByName(nullptr, kProcessVariableKind, PName("known"), &cell, &fixedType));
    EXPECT_EQ(CellLong(&cell, kCellValueOffset), 99);
    // A variable answered by the compiled table is reported with a fixed type.
    EXPECT_EQ(fixedType, 1);
    // Locals never go to the compiled table.
    EXPECT_FALSE(GetVariableByName(nullptr, kLocalVariableKind, PName("known"), &cell));
    // Names become absolute addresses.
    struct WithBase final : Compiled {
        // Gives the two kinds different bases, so that using the wrong one shows up in the
        // resulting number.
        int32_t CompiledBase(uint8_t kindCode) override { return kindCode == 1 ? 1000 : 5000; }
    };
    static WithBase withBase;
    SetVariableDelegate(withBase);
    unsigned char encoded[256];
    EncodeVariableName({kEncodedInterprocessOffset, 24}, encoded);
    unsigned char absolute[256];
    MakePointerToVariable(encoded, absolute, false);
    EncodedVariableName decoded;
    ASSERT_TRUE(DecodeVariableName(absolute, &decoded));
    EXPECT_EQ(decoded.kindCode, kEncodedAbsoluteAddress);
    // Base 1000 plus offset 24 gives 1024. The other base would have given 5024.
    EXPECT_EQ(decoded.number, 1024);
    VarRef reference;
    // Six bytes are enough to carry the encoded name, as the decoding below shows.
    std::memcpy(reference.name, absolute, 6);
    reference.kind = kInterprocessVariableKind;
    // Reverses the conversion: the reference's kind selects base 1000, and 1024 - 1000 gives the
    // offset 24 again.
    RelativizeCompiledRef(&reference);
    ASSERT_TRUE(DecodeVariableName(reference.name, &decoded));
    EXPECT_EQ(decoded.kindCode, kEncodedInterprocessOffset);
    EXPECT_EQ(decoded.number, 24);
    EXPECT_EQ(CompiledRefKind(reference), kInterprocessVariableKind);
    SetValueCellHooks(saved);
}

TEST_F(VariableSetsTest, DelimitersAreStoredInTheFormTheirVariablesHave)
{
    uint8_t field = 0;
    uint8_t record = 0;
    // Neither variable exists yet, so both defaults are returned.
    GetDelimiterVariables(&field, &record);
    EXPECT_EQ(field, kDefaultFieldDelimiter);
    EXPECT_EQ(record, kDefaultRecordDelimiter);

    // The variables are created as longints holding the character codes, here 44 for a comma and
    // 10 for a line feed.
    SetDelimiterVariables(44, 10);
    ValueCell cell;
    ASSERT_TRUE(GetVariableByName(nullptr, kProcessVariableKind, kFieldDelimiterName, &cell));
    EXPECT_EQ(CellType(&cell), kCellLongint);
    EXPECT_EQ(CellLong(&cell, kCellValueOffset), 44);
    ASSERT_TRUE(GetVariableByName(nullptr, kProcessVariableKind, kRecordDelimiterName, &cell));
    EXPECT_EQ(CellLong(&cell, kCellValueOffset), 10);

    ValueCell text = TextValue("xy");
    // Turns the field delimiter into a text, while the record delimiter stays a longint. The next
    // update has to handle each in its own form.
    ASSERT_TRUE(SetVariableByName(nullptr, kProcessVariableKind, kFieldDelimiterName, &text));
    SetDelimiterVariables(59, 13);
    ASSERT_TRUE(GetVariableByName(nullptr, kProcessVariableKind, kFieldDelimiterName, &cell));
    // Code 59 is written as the single character ";" and replaces both characters of "xy".
    EXPECT_EQ(TextOf(&cell), ";");
    GetDelimiterVariables(&field, &record);
    // Reading converts back: the text ";" yields 59, while the record delimiter's longint yields
    // 13 directly.
    EXPECT_EQ(field, 59);
    EXPECT_EQ(record, 13);
}

} // namespace

} // namespace VKQVariablesTest_local
