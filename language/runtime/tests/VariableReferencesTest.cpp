/*
 * Checks variable references by writing through them and then reading the result back, either by
 * name or through the same reference. Tests first put variables in place by name, then build a
 * reference from a name, an optional index and a kind, and pass it to the typed writers, the
 * converting assignment or the reader. The base fixture compares heap use before and after each
 * test, so a text that is replaced without being released fails the test even when the values are
 * right.
 */
#include "language/runtime/VariableReferences.h"

#include "language/runtime/VarRef.h"
#include "language/runtime/VariableSets.h"

#include "language/runtime/tests/VariableTestSupport.h"

#include "framework/core/HandleHelpers.h"

namespace VariableReferencesTest_local {

using namespace vartest;

namespace {

class VariableReferencesTest : public RuntimeStateTest {
protected:
    // Without an index the reference means the whole variable. The owner key is 0, as these
    // references are not tied to a call's locals.
    VarRef Ref(const std::string& name, int32_t index = kNoIndex, uint8_t kind = kProcessVariableKind)
    {
        VarRef reference;
        MakeVarRef(PName(name), kind, index, 0, &reference);
        return reference;
    }
    // A text cell passed in is not released here: its handle belongs to the variable from then on.
    void Store(const std::string& name, ValueCell cell)
    {
        ASSERT_TRUE(SetVariableByName(nullptr, kProcessVariableKind, PName(name), &cell));
    }
    ValueCell Read(const std::string& name)
    {
        ValueCell cell;
        // The state it leaves is what the test checks.
        (void)GetVariableByName(nullptr, kProcessVariableKind, PName(name), &cell);
        return cell;
    }
    void StoreArray(const std::string& name, uint8_t type, int32_t last)
    {
        ValueCell cell;
        ResetCell(&cell);
        ASSERT_TRUE(DeclareArrayVariable(&cell, type, last, false, 0, false));
        Store(name, cell);
    }

    // As a member it is built before SetUp and destroyed after TearDown, so a frame is current for
    // the whole test body.
    FrameScope fFrame;
};

TEST_F(VariableReferencesTest, TypedWritersKeepTheTypesTheyPromise)
{
    Store("count", LongCell(1));
    VarRef count = Ref("count");
    // An existing longint keeps its type and takes the rounded value: 41.6 becomes 42.
    WriteVarRefNumber(&count, 41.6);
    ValueCell now = Read("count");
    EXPECT_EQ(CellType(&now), kCellLongint);
    EXPECT_EQ(CellLong(&now, kCellValueOffset), 42);

    VarRef fresh = Ref("fresh");
    // With no variable of that name there is no type to keep, so one is created as a real.
    WriteVarRefNumber(&fresh, 2.5);
    now = Read("fresh");
    EXPECT_EQ(CellType(&now), kCellReal);

    // The capacity of 4 outlives the write, so "ABCDEFG" is cut to "ABCD".
    Store("code", FixedCell("", 4));
    VarRef code = Ref("code");
    WriteVarRefString(&code, PName("ABCDEFG"));
    now = Read("code");
    EXPECT_EQ(CellType(&now), kCellFixedString);
    EXPECT_EQ(TextOf(&now), "ABCD");

    // A text replaces a real; writing again releases the first text.
    Store("note", RealCell(1));
    VarRef note = Ref("note");
    WriteVarRefString(&note, PName("first"));
    Handle text = nullptr;
    int16_t length = 0;
    PStrToNewHandle(PName("second text"), &text, &length);
    WriteVarRefTextHandle(&note, text);
    // The text is still readable after this, so the writer made its own copy and the caller keeps
    // ownership of the handle it passed.
    TbDisposeHandle(text);
    now = Read("note");
    EXPECT_EQ(TextOf(&now), "second text");
    // A null handle stores an empty text, not an undefined value.
    WriteVarRefTextHandle(&note, nullptr);
    now = Read("note");
    EXPECT_EQ(CellType(&now), kCellText);
    EXPECT_EQ(TextOf(&now), "");

    VarRef when = Ref("when");
    WriteVarRefDate(&when, 24, 12, 2026);
    WriteVarRefTime(&count, 3600);
    VarRef flag = Ref("flag");
    WriteVarRefBool(&flag, 1);
    EXPECT_EQ(ReadVarRefNumber(&flag), 1.0);
    EXPECT_EQ(ReadVarRefNumber(&count), 3600.0);
    // A date has no numeric reading and gives 0, while a boolean gives 1 and a time its 3600.
    EXPECT_EQ(ReadVarRefNumber(&when), 0.0);
}

TEST_F(VariableReferencesTest, WritersReachElementsOfArrays)
{
    StoreArray("names", kCellText, 3);
    VarRef second = Ref("names", 2);
    WriteVarRefString(&second, PName("two"));
    // The second write has to release "two"; otherwise the heap check at the end fails.
    WriteVarRefString(&second, PName("deux"));
    ValueCell element;
    ReadVarRef(&second, &element);
    EXPECT_EQ(TextOf(&element), "deux");
    // The release takes the reference along with the cell, and leaves the cell undefined.
    ReleaseArgValue(second, &element);
    EXPECT_EQ(CellType(&element), kCellUndefined);

    StoreArray("reals", kCellReal, 2);
    VarRef first = Ref("reals", 1);
    WriteVarRefReal(&first, 0.25);
    EXPECT_EQ(ReadVarRefNumber(&first), 0.25);
    // The last element is 2. The writer returns nothing, so the error word is the one sign that
    // index 3 was refused.
    VarRef past = Ref("reals", 3);
    WriteVarRefReal(&past, 1);
    EXPECT_EQ(LastLanguageError, kErrIndexOutOfRange);
}

TEST_F(VariableReferencesTest, AssignmentConvertsToTheElementOrVariableType)
{
    StoreArray("small", kCellInteger, 2);
    VarRef element = Ref("small", 1);
    ValueCell real = RealCell(3.6);
    // The integer element decides the type, so 3.6 becomes 4. A date cannot be converted to it and
    // the call answers false.
    EXPECT_TRUE(AssignVarRefConverted(&element, &real, false));
    EXPECT_EQ(ReadVarRefNumber(&element), 4.0);
    ValueCell date = DateCell(1, 1, 2001);
    EXPECT_FALSE(AssignVarRefConverted(&element, &date, false));

    Store("whole", LongCell(0));
    VarRef whole = Ref("whole");
    EXPECT_TRUE(AssignVarRefConverted(&whole, &real, false));
    ValueCell now = Read("whole");
    EXPECT_EQ(CellType(&now), kCellLongint);
    EXPECT_EQ(CellLong(&now, kCellValueOffset), 4);
}

TEST_F(VariableReferencesTest, ReleasingAWholeVariableReadReleasesNothing)
{
    Store("t", TextValue("kept"));
    VarRef reference = Ref("t");
    ValueCell value;
    ReadVarRef(&reference, &value);
    // Reading a whole variable lends its text handle, so the release may only clear the cell.
    // Freeing the handle would destroy the variable's own text.
    ReleaseArgValue(reference, &value);
    EXPECT_EQ(CellType(&value), kCellUndefined);
    ValueCell now = Read("t");
    EXPECT_EQ(TextOf(&now), "kept");
}

TEST_F(VariableReferencesTest, ReferencesAndPointerTargetsCarryTheSameVariable)
{
    VarRef local;
    // The name is cut to 31 characters, the length byte at name[0] saying so. The index 7 and the
    // owner key 12 must survive the trip to a pointer target and back.
    MakeVarRef(PName(std::string(40, 'v')), kLocalVariableKind, 7, 12, &local);
    EXPECT_EQ(local.name[0], 31);
    EXPECT_EQ(local.element, kNoIndex);
    PointerRecord target;
    VariableTargetFromRef(local, &target);
    VarRef back;
    ASSERT_TRUE(RefFromVariableTarget(target, &back));
    EXPECT_EQ(PString(back.name), PString(local.name));
    EXPECT_EQ(back.index, 7);
    EXPECT_EQ(back.localsOwner, 12);
    // Only a local keeps the key of its call.
    local.kind = kProcessVariableKind;
    VariableTargetFromRef(local, &target);
    ASSERT_TRUE(RefFromVariableTarget(target, &back));
    EXPECT_EQ(back.localsOwner, 0);
    // Kind 0 is no variable kind, so the target cannot be turned back into a reference.
    target.bytes[kTargetKindOffset] = 0;
    EXPECT_FALSE(RefFromVariableTarget(target, &back));
}

TEST_F(VariableReferencesTest, AnIndexOnAScalarRenamesTheReference)
{
    Store("x", RealCell(1));
    Store("x12", RealCell(12));
    VarRef reference = Ref("x", 12);
    ValueCell value;
    // Since x is no array, the read changes the reference itself: x with index 12 becomes x12
    // without an index, and the value read is 12.
    ReadVarRef(&reference, &value);
    EXPECT_EQ(CellReal(&value, kCellValueOffset), 12.0);
    EXPECT_EQ(PString(reference.name), "x12");
    EXPECT_EQ(reference.index, kNoIndex);
    EXPECT_EQ(LastLanguageError, 0);

    ElementNameCompatibility = false;
    // A new reference is needed, because the first one now names x12. With compatibility off, the
    // same index on x is an error.
    VarRef strict = Ref("x", 12);
    ReadVarRef(&strict, &value);
    EXPECT_EQ(LastLanguageError, kErrNotAnArray);
}

} // namespace

} // namespace VariableReferencesTest_local
