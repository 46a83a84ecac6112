// Fields of the current record read and written by the language through
// the database client, against the built kqserver serving a table of every
// field type with a subtable. A record is made, written field by field,
// saved, loaded again and read back; the server runs in both byte orders.
#include "language/runtime/FieldValues.h"

#include "language/runtime/CodeBlock.h"
#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/VariableOperands.h"

#include "language/runtime/tests/VariableTestSupport.h"

#include "db/RecordSave.h"
#include "db/TableState.h"
#include "db/tests/DbServerTestSupport.h"

#include "protocol/RecordBuffer.h"
#include "protocol/VTableDef.h"

#include "platform/toolbox/OwnedHandle.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace FieldValuesTest_local {

using namespace vartest;

namespace {

constexpr int16_t kPeople = 1;
// One table of every field type and a subtable under field 12.
enum PeopleField : int16_t {
    // The numbers follow from the order of the fields in the structure text below, starting at 1,
    // so kChildren is 12. A field added in one place must be added at the same spot in the other.
    kName = 1, kHeight, kNotes, kPhoto, kBorn, kActive, kShoeSize, kVisits, kWakeUp, kBig, kData, kChildren
};
// Field numbers start at 1 again inside the subtable, where Age comes second.
constexpr int16_t kChildAge = 2;
// Must agree with the length given for Name in the structure text; longer values are expected to
// be cut to it.
constexpr int16_t kDeclaredNameLength = 20;

constexpr char kPeopleStructure[] = R"(table People
  field Name alpha length 20
  field Height real
  field Notes text
  field Photo picture
  field Born date
  field Active boolean
  field ShoeSize integer
  field Visits longint
  field WakeUp time
  field Big int64
  field Data blob
  subtable Children
    field Name alpha
    field Age longint
  end
end
)";

// The structure as the language sees it: a handle per definition.
struct StructureHandles {
    // The hooks use these handles only as keys and never look into the blocks, so a few zero bytes
    // are enough. What matters is that the two handles differ and live as long as the fixture.
    OwnedHandle people{TbNewHandleClear(4)};
    OwnedHandle children{TbNewHandleClear(4)};
    std::map<Handle, const VTableDef*> definitions;
};
// Set by the fixture's SetUp and cleared in TearDown. The hooks follow it without a null check, so
// they may be installed only in between.
StructureHandles* sHandles = nullptr;

const VTableDef* DefinitionOf(Handle handle)
{
    // A handle that is not in the map gives null, which the callers turn into no fields or a type
    // of -1.
    auto found = sHandles->definitions.find(handle);
    return found != sHandles->definitions.end() ? found->second : nullptr;
}

// The test's table of people with its subtable of children.
class StructureHooks final : public NullCodeStructureDelegate {
public:
    int16_t TableCount() override { return 1; }
    Handle TableDefinition(int16_t table) override { return table == kPeople ? sHandles->people.Get() : nullptr; }
    int16_t FieldCount(Handle definition) override
    {
        const VTableDef* found = DefinitionOf(definition);
        return found != nullptr ? found->CountFields() : int16_t(0);
    }
    int16_t FieldType(Handle definition, int16_t field) override
    {
        const VTableDef* found = DefinitionOf(definition);
        // The field number is checked before the type is asked for, so 0 or a number past the last
        // field gives -1.
        return found != nullptr && found->IsValidField(field) ? int16_t(found->FieldType(field)) : int16_t(-1);
    }
    Handle SubtableDefinition(Handle definition, int16_t field) override
    {
        // Both the table and the field have to match: only field 12 of the people table has a
        // subtable, and the children have none of their own.
        return definition == sHandles->people.Get() && field == kChildren ? sHandles->children.Get() : nullptr;
    }
};

std::vector<uint8_t> FieldToken(int16_t field, int16_t table, std::vector<int16_t> path = {})
{
    // Two bytes of kind and flag, then three words: the field at 2, the table at 4 and the path's
    // depth at 6. The path follows from offset 8, so a path of one field gives a token of 10
    // bytes.
    std::vector<uint8_t> token(8 + 2 * path.size(), 0);
    token[0] = TokField;
    const int16_t depth = int16_t(path.size());
    std::memcpy(token.data() + 2, &field, 2);
    std::memcpy(token.data() + 4, &table, 2);
    std::memcpy(token.data() + 6, &depth, 2);
    if (!path.empty())
        std::memcpy(token.data() + 8, path.data(), 2 * path.size());
    return token;
}

ValueCell DataCell(uint8_t type, const std::string& bytes)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, type);
    // The cell owns this block, so whoever receives the cell has to release it with ClearValue;
    // WriteField does so after the write.
    Handle h = TbNewHandle(int32_t(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    SetCellLong(&cell, kCellDataSizeOffset, int32_t(bytes.size()));
    SetCellHandle(&cell, kCellDataHandleOffset, h);
    return cell;
}

ValueCell Long64Cell(int64_t value)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellLong64);
    // The eight bytes are copied in the machine's own order; Describe reads them back the same
    // way.
    std::memcpy(cell.bytes + kCellValueOffset, &value, 8);
    return cell;
}

ValueCell TypedCell(uint8_t type)
{
    ValueCell cell;
    ResetCell(&cell);
    // Only the type is set; the rest is as ResetCell leaves it. Given to ReadField as the starting
    // cell, it says which type the reader should keep.
    SetCellType(&cell, type);
    return cell;
}

// A cell as "type:value", for comparing with the expected value.
std::string Describe(const ValueCell* cell)
{
    char number[64];
    switch (CellType(cell)) {
    case kCellText:
    case kCellFixedString:
        return "text:" + TextOf(cell);
    case kCellReal:
        // Ten significant digits print whole numbers without a decimal point, so 42.0 becomes
        // "real:42" and can be compared as text.
        std::snprintf(number, sizeof number, "real:%.10g", CellReal(cell, kCellValueOffset));
        return number;
    case kCellInteger:
        return "integer:" + std::to_string(CellWord(cell, kCellValueOffset));
    case kCellLongint:
        return "longint:" + std::to_string(CellLong(cell, kCellValueOffset));
    case kCellTime:
        return "time:" + std::to_string(CellLong(cell, kCellValueOffset));
    case kCellBoolean:
        return "bool:" + std::to_string(int(cell->bytes[kCellValueOffset]));
    case kCellDate:
        return "date:" + std::to_string(CellWord(cell, kCellDateOffset)) + "/"
            + std::to_string(CellWord(cell, kCellDateOffset + 2)) + "/"
            + std::to_string(CellWord(cell, kCellDateOffset + 4));
    case kCellLong64: {
        int64_t value = 0;
        std::memcpy(&value, cell->bytes + kCellValueOffset, 8);
        return "long64:" + std::to_string(value);
    }
    case kCellBlob:
    case kCellPicture: {
        Handle data = CellHandle(cell, kCellDataHandleOffset);
        const int32_t size = CellLong(cell, kCellDataSizeOffset);
        // A missing handle or a size of zero gives just the prefix, so an empty picture reads as
        // "picture:". The size decides the length, so zero bytes in the data are kept.
        return std::string(CellType(cell) == kCellBlob ? "blob:" : "picture:")
            + (data != nullptr && size > 0 ? std::string(*data, size_t(size)) : std::string());
    }
    case kCellUndefined:
        return "undefined";
    default:
        return "type " + std::to_string(CellType(cell));
    }
}

class FieldValuesTest : public DbServerTest {
protected:
    void SetUp() override
    {
        // The structure text has to be in place before the base class sets up the server with it.
        fStructureText = kPeopleStructure;
        DbServerTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it is checked
        // here; the rest needs the table definitions.
        if (HasFatalFailure())
            return;
        RegisterValueCellServices();
        SetNumericEnv(0);
        LastLanguageError = 0;
        ResetMethodExecutionDelegate();
        ResetVariableDelegate();
        *CurrentProcessState() = ProcessLanguageState{};
        sHandles = &fHandles;
        // Ties the handles the language sees to the client's definitions. Without these entries
        // the hooks would report no fields.
        fHandles.definitions[fHandles.people.Get()] = Definition(kPeople);
        fHandles.definitions[fHandles.children.Get()] = Definition(kPeople)->Subtable(kChildren);
        static StructureHooks structure;
        SetCodeStructureDelegate(structure);
        // The tests start on a new, unsaved record, so they can write fields at once and need
        // SaveAndReload to see what the server kept.
        ASSERT_TRUE(LoadCurrentRecord(kNewRecord, kPeople, false, false));
    }
    void TearDown() override
    {
        for (ValueCell& cell : fCells)
            ClearValue(&cell);
        // SetUp may have stopped early, so the table state is checked before its record is
        // unloaded. That happens while the structure hooks are still installed and the server
        // connection is still up.
        if (GetTableState(kPeople) != nullptr)
            UnloadCurrentRecord(kPeople);
        ResetCodeStructureDelegate();
        // Cleared after the delegate has been reset, so that no hook can run into the null
        // pointer.
        sHandles = nullptr;
        FieldReadKeepsType = false;
        ResetVariableDelegate();
        ReleaseProcessVariables(CurrentProcessVariables());
        *CurrentProcessVariables() = ProcessVariables{};
        LastLanguageError = 0;
        CurrentMethodFrame = nullptr;
        DbServerTest::TearDown();
    }

    TableState* People() const { return GetTableState(kPeople); }

    ValueCell& ReadField(int16_t field, int16_t table = kPeople, ValueCell start = TypedCell(kCellUndefined),
        std::vector<int16_t> path = {})
    {
        // The cells are kept in the fixture so that TearDown can release them. The reference
        // returned points into the vector, and the next ReadField may move its elements, so use
        // the result before reading another field.
        fCells.push_back(start);
        const auto token = FieldToken(field, table, path);
        ReadFieldArg(token.data(), &fCells.back());
        return fCells.back();
    }
    int16_t WriteField(int16_t field, ValueCell value, std::vector<int16_t> path = {})
    {
        const auto token = FieldToken(field, kPeople, path);
        // The write leaves the value with the caller, so it is released here whether or not the
        // write succeeded. A result of 0 means success.
        const int16_t result = WriteFieldArg(token.data(), &value);
        ClearValue(&value);
        return result;
    }
    // Saves the current record and makes it current again from the server.
    void SaveAndReload()
    {
        ASSERT_TRUE(SaveCurrentRecord(kPeople, nullptr, false));
        // A new record gets its number when it is saved, so the number is read after the save and
        // before the unload.
        const int32_t number = People()->recordNumber;
        ASSERT_GE(number, 0);
        UnloadCurrentRecord(kPeople);
        ASSERT_TRUE(LoadCurrentRecord(number, kPeople, false, false));
    }

    StructureHandles fHandles;
    std::vector<ValueCell> fCells;
};

TEST_P(FieldValuesTest, WritesConvertByTheFieldsTypeAndReadBackFromTheServer)
{
    struct Case {
        const char* what;
        int16_t field;
        // A function rather than a ready cell: the cell is made when its case runs, and WriteField
        // releases it right after use.
        std::function<ValueCell()> cell;
        std::string read;
    };
    // Integer and longint fields read back as Reals into an undefined cell, hence "real:42". A
    // Real stored in an integer field loses its fraction and its high bits: 70000.4 becomes 70000,
    // and 70000 - 65536 = 4464. A Real put into a 64-bit field stores 0.
    const Case cases[] = {
        {"a long text into a short alpha", kName, [] { return TextValue(std::string(100, 'z')); },
            "text:" + std::string(kDeclaredNameLength, 'z')},
        {"a string into an alpha", kName, [] { return FixedCell("Alexandra Ma", 40); }, "text:Alexandra Ma"},
        {"a longint into a real", kHeight, [] { return LongCell(2); }, "real:2"},
        {"a real into a real", kHeight, [] { return RealCell(1.75); }, "real:1.75"},
        {"a string into a text", kNotes, [] { return FixedCell("short", 10); }, "text:short"},
        {"a text into a text", kNotes, [] { return TextValue("some notes"); }, "text:some notes"},
        {"a date", kBorn, [] { return DateCell(1, 2, 2003); }, "date:1/2/2003"},
        {"a boolean", kActive, [] { return BoolCell(true); }, "bool:1"},
        {"a boolean into an integer", kShoeSize, [] { return BoolCell(true); }, "real:1"},
        {"a real into an integer, cut to 16 bits", kShoeSize, [] { return RealCell(70000.4); },
            "real:" + std::to_string(int16_t(70000))},
        {"an integer into an integer", kShoeSize, [] { return LongCell(42, kCellInteger); }, "real:42"},
        {"an integer into a longint", kVisits, [] { return LongCell(-5, kCellInteger); }, "real:-5"},
        {"a longint into a longint", kVisits, [] { return LongCell(123456); }, "real:123456"},
        {"a time", kWakeUp, [] { return LongCell(3600, kCellTime); }, "time:3600"},
        {"a real into a 64-bit integer: 0", kBig, [] { return RealCell(5); }, "real:0"},
        {"a 64-bit integer, read as a real 0", kBig, [] { return Long64Cell(1234567890123LL); }, "real:0"},
        {"a picture", kPhoto, [] { return DataCell(kCellPicture, "PICT"); }, "picture:PICT"},
        {"a BLOB", kData, [] { return DataCell(kCellBlob, "0123456789"); }, "blob:0123456789"},
    };
    // Several cases write the same field, and only the last value can come back from the server.
    // For ShoeSize that is 42, not the earlier 1 or 4464.
    std::map<int16_t, std::string> last;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(WriteField(c.field, c.cell()), 0);
        EXPECT_EQ(Describe(&ReadField(c.field)), c.read);
        EXPECT_EQ(LastResolvedField, c.field);
        last[c.field] = c.read;
    }
    // The 64-bit value is kept: a typed cell reads it.
    FieldReadKeepsType = true;
    // Into an undefined cell this field reads as a Real 0; with the flag set and a 64-bit cell to
    // start from, the full value appears, so the 0 comes from the reading and not from the
    // storage.
    EXPECT_EQ(Describe(&ReadField(kBig, kPeople, TypedCell(kCellLong64))), "long64:1234567890123");
    FieldReadKeepsType = false;

    SaveAndReload();
    for (const auto& [field, read] : last) {
        SCOPED_TRACE("field " + std::to_string(field) + " after the save");
        EXPECT_EQ(Describe(&ReadField(field)), read);
    }
    EXPECT_EQ(LastLanguageError, 0);
}

TEST_P(FieldValuesTest, KeepTypeLeavesTypedCellsTheirType)
{
    ASSERT_EQ(WriteField(kName, TextValue("Alexandra Ma")), 0);
    ASSERT_EQ(WriteField(kShoeSize, LongCell(42)), 0);
    ASSERT_EQ(WriteField(kHeight, RealCell(-3.9)), 0);
    SaveAndReload();
    // From here on the starting cell decides the type of the result. TearDown puts the flag back.
    FieldReadKeepsType = true;
    struct Case {
        int16_t field;
        ValueCell start;
        std::string read;
    };
    // A fixed string of capacity 5 takes the first five letters, "Alexa". A Real of -3.9 is cut
    // towards zero to -3, not rounded to -4. An undefined cell has no type to keep and gets the
    // Real, and a 64-bit cell receives 0 from a Real field.
    const Case cases[] = {
        {kName, FixedCell("", 5), "text:Alexa"},
        {kShoeSize, TypedCell(kCellInteger), "integer:42"},
        {kShoeSize, TypedCell(kCellLongint), "longint:42"},
        {kShoeSize, TypedCell(kCellUndefined), "real:42"},
        {kHeight, TypedCell(kCellInteger), "integer:-3"},
        {kHeight, TypedCell(kCellLong64), "long64:0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.field) + " into " + Describe(&c.start));
        EXPECT_EQ(Describe(&ReadField(c.field, kPeople, c.start)), c.read);
    }
}

TEST_P(FieldValuesTest, AnUnpairedWriteFailsButTheFieldIsMarked)
{
    ASSERT_EQ(WriteField(kNotes, TextValue("some notes")), 0);
    ASSERT_EQ(WriteField(kName, TextValue("Ann")), 0);
    SaveAndReload();
    TableState* state = People();
    ASSERT_NE(state->record, nullptr);
    // Saving and loading again gives a record without marks, so whatever is marked below was
    // marked by the failed writes.
    EXPECT_EQ(state->modified, 0);
    EXPECT_FALSE(TestBitInBuffer(state->record->changedFields, kNotes));

    struct Case {
        int16_t field;
        std::function<ValueCell()> cell;
        std::string unchanged;
    };
    const Case cases[] = {
        {kNotes, [] { return DateCell(1, 2, 2003); }, "text:some notes"},
        {kName, [] { return TypedCell(kCellString); }, "text:Ann"},   // never written to a field
        {kPhoto, [] { return DataCell(kCellBlob, "BLOB"); }, "picture:"},
        {kBorn, [] { return TextValue("1/2/2003"); }, "date:0/0/0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.field));
        EXPECT_NE(WriteField(c.field, c.cell()), 0);
        EXPECT_EQ(Describe(&ReadField(c.field)), c.unchanged);
        // The marks are set although the write failed, and the value read just before is the old
        // one: marking happens whether or not the value is taken.
        EXPECT_TRUE(TestBitInBuffer(state->record->changedFields, c.field));
        EXPECT_TRUE(TestBitInBuffer(state->record->assignedFields, c.field));
    }
    EXPECT_EQ(state->modified, 1);
    // Height was not touched, so its clear bit shows that the marks go to single fields and not to
    // the whole record.
    EXPECT_FALSE(TestBitInBuffer(state->record->changedFields, kHeight));
}

TEST_P(FieldValuesTest, WithoutACurrentRecordReadsAreEmptyAndWritesFail)
{
    ASSERT_EQ(WriteField(kShoeSize, LongCell(3)), 0);
    UnloadCurrentRecord(kPeople);
    EXPECT_EQ(Describe(&ReadField(kShoeSize)), "undefined");
    EXPECT_EQ(LastResolvedField, 0);
    EXPECT_NE(WriteField(kShoeSize, LongCell(3)), 0);
    // Without a record there is nothing to mark either, unlike a refused type, which does leave
    // the table modified.
    EXPECT_EQ(People()->modified, 0);
    // A null record reads every field as its empty value.
    ValueCell& empty = ReadField(kName);
    // Reads straight from a record pointer, past the token and the current record. With null the
    // field's type still decides the result, here an empty text in place of undefined.
    ASSERT_EQ(ReadFieldIntoValue(fHandles.people.Get(), nullptr, kName, &empty, false), 0);
    EXPECT_EQ(Describe(&empty), "text:");
    // Without the database client's structure there is no table state.
    const VStructure* structure = DatabaseStructure();
    SetDatabaseStructure(nullptr);
    TableRecordContext context = GetTableContext(fHandles.people.Get());
    EXPECT_EQ(context.table, nullptr);
    EXPECT_EQ(Describe(&ReadField(kName)), "undefined");
    // Put back before the test ends, because TearDown looks up the table state again.
    SetDatabaseStructure(structure);
}

TEST_P(FieldValuesTest, TableZeroUsesTheFramesTable)
{
    ASSERT_EQ(WriteField(kShoeSize, LongCell(42)), 0);
    // Without a frame table there is no context: field 0.
    EXPECT_EQ(Describe(&ReadField(kShoeSize, 0)), "undefined");
    EXPECT_EQ(LastResolvedField, 0);
    // The frame stands for a running method with a table of its own; a token with table 0 takes
    // its table from there, so the same read now finds 42.
    FrameScope frame;
    frame.Frame().tableNumber = kPeople;
    EXPECT_EQ(Describe(&ReadField(kShoeSize, 0)), "real:42");
    // WriteField puts the people table into its token, so this write builds its own token with
    // table 0 to go through the frame as well.
    const auto token = FieldToken(kVisits, 0);
    ValueCell visits = LongCell(7);
    EXPECT_EQ(WriteFieldArg(token.data(), &visits), 0);
    EXPECT_EQ(Describe(&ReadField(kVisits)), "real:7");
}

TEST_P(FieldValuesTest, SubtableFieldsResolveThroughTheirPathToTheCurrentSubrecord)
{
    const VTableDef* people = Definition(kPeople);
    const VTableDef* children = people->Subtable(kChildren);
    // No current subrecord yet: nothing to read or write.
    EXPECT_EQ(Describe(&ReadField(kChildren, kPeople, TypedCell(kCellUndefined), {kChildAge})), "undefined");
    EXPECT_NE(WriteField(kChildren, LongCell(9), {kChildAge}), 0);

    ASSERT_EQ(WriteField(kName, TextValue("Parent")), 0);
    RecordBuffer* child = NewRecordBuffer(children);
    ASSERT_NE(child, nullptr);
    // The subrecord carries its current mark in a byte of its changed-fields buffer, apart from
    // the bits of the fields.
    child->changedFields[63] |= kIsCurrentMark;
    FieldValue chain;
    chain.subrecords = child;
    // Three steps make the child the current subrecord: it becomes the field's chain, then the
    // subselection, and then the cursors are brought up to date. Until then the path resolves to
    // nothing, as the reads above showed.
    SetRecordFieldValue(people, People()->record, kChildren, chain);
    SetSubselection(people, People()->record, kChildren, child);
    UpdateSubrecordCursors(people, People()->record);

    ASSERT_EQ(WriteField(kChildren, LongCell(9), {kChildAge}), 0);
    EXPECT_EQ(Describe(&ReadField(kChildren, kPeople, TypedCell(kCellUndefined), {kChildAge})), "real:9");
    // The number kept is the last one of the path, the field inside the subtable, not the subtable
    // field 12.
    EXPECT_EQ(LastResolvedField, kChildAge);
    TableRecordContext context = GetTableContext(fHandles.children.Get());
    EXPECT_EQ(context.record, child);
    EXPECT_EQ(context.table, People());
    // The subtable field itself reads as nothing.
    EXPECT_EQ(Describe(&ReadField(kChildren)), "undefined");

    SaveAndReload();
    // The field table counts from 0 and field numbers from 1, so field 12 is entry 11.
    RecordBuffer* saved = People()->record->fieldTable[kChildren - 1].subrecords;
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->nextSubrecord, nullptr);
    // The reloaded record has its own subrecord buffer, so the mark, the subselection and the
    // cursors are set up anew before the path can find the 9.
    saved->changedFields[63] |= kIsCurrentMark;
    SetSubselection(people, People()->record, kChildren, saved);
    UpdateSubrecordCursors(people, People()->record);
    EXPECT_EQ(Describe(&ReadField(kChildren, kPeople, TypedCell(kCellUndefined), {kChildAge})), "real:9");

    int16_t field = 0;
    EXPECT_EQ(FindSubtableOwner(fHandles.children.Get(), &field, nullptr), fHandles.people.Get());
    EXPECT_EQ(field, kChildren);
    // Starts at -1 so that a depth of 0 for the table itself can be told from a value that was not
    // written. A direct subtable has depth 1.
    int16_t depth = -1;
    EXPECT_EQ(TableNumberOfDescriptor(fHandles.children.Get(), &depth), kPeople);
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(TableNumberOfDescriptor(fHandles.people.Get(), &depth), kPeople);
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(FindParentOfSubtable(fHandles.children.Get()), fHandles.people.Get());
}

TEST_P(FieldValuesTest, TheEvaluatorReadsFieldsAndPointersToThem)
{
    ASSERT_EQ(WriteField(kShoeSize, LongCell(42)), 0);
    ASSERT_EQ(WriteField(kVisits, LongCell(3)), 0);
    // The token names table 0, so the field is found through the table number handed to
    // EvaluateFormula below.
    const auto field = FieldToken(kShoeSize, 0);
    const uint8_t plus[] = {TokOperator, 0, 0, 0};
    // The value 1 is written byte by byte with the low byte first. The sum 42 + 1 comes out as the
    // Real 43, because the integer field reads as a Real.
    const uint8_t one[] = {TokConstant, 0, kConstantLongint, 0, 1, 0, 0, 0};
    OwnedHandle code(NewCodeBlock());
    AppendToken(code.Get(), field.data());
    AppendToken(code.Get(), plus);
    AppendToken(code.Get(), one);
    ValueCell result;
    EvaluateFormula(nullptr, nullptr, code.Get(), 0, &result, kPeople, 0, nullptr, -1, nullptr, nullptr);
    ASSERT_EQ(LastLanguageError, 0);
    EXPECT_EQ(CellReal(&result, kCellValueOffset), 43.0);
    ClearValue(&result);

    // ->[People]Visits, dereferenced.
    const uint8_t dereference[] = {TokDereference, 0};
    const auto visits = FieldToken(kVisits, 0);
    OwnedHandle pointer(NewCodeBlock());
    AppendToken(pointer.Get(), dereference);
    AppendToken(pointer.Get(), visits.data());
    EvaluateFormula(nullptr, nullptr, pointer.Get(), 0, &result, kPeople, 0, nullptr, -1, nullptr, nullptr);
    // The formula gives a pointer, not the field's value; dereferencing then replaces the pointer
    // in the same cell with the 3 it leads to.
    ASSERT_EQ(CellType(&result), kCellPointer);
    EvalContext context;
    context.tableNumber = kPeople;
    ASSERT_TRUE(DereferencePointer(&context, &result));
    EXPECT_EQ(CellReal(&result, kCellValueOffset), 3.0);
    ClearValue(&result);
}

TEST_P(FieldValuesTest, TheInterpretersFieldAssignmentsResolveStoreReadAndMark)
{
    EvalContext context;
    context.tableNumber = kPeople;
    ResolvedField field;
    // The interpreter hands a target's token without its kind and flag bytes.
    const auto token = FieldToken(kName, 0);
    const uint8_t* name = token.data() + 2;
    ASSERT_TRUE(ResolveStatementField(&context, name, &field));
    EXPECT_EQ(field.tableNumber, kPeople);
    EXPECT_EQ(field.field, kName);
    EXPECT_EQ(field.type, kFieldAlpha);
    EXPECT_EQ(field.declaredLength, kDeclaredNameLength);
    EXPECT_EQ(field.record, People()->record);

    // Marking is a step apart from storing: the table counts as modified and the bit is set before
    // a new value has been written.
    MarkStatementField(&field);
    EXPECT_EQ(People()->modified, 1);
    EXPECT_TRUE(TestBitInBuffer(People()->record->changedFields, kName));
    ValueCell text = TextValue("Zoe");
    WriteStatementField(&field, &text);   // takes the cell over
    ValueCell current;
    ReadStatementField(&field, &current);   // the interpreter never releases it
    EXPECT_EQ(Describe(&current), "text:Zoe");
    SaveAndReload();
    EXPECT_EQ(Describe(&ReadField(kName)), "text:Zoe");

    // A table reference, and a table without a current record, resolve to no field.
    EXPECT_FALSE(ResolveStatementField(&context, FieldToken(0, kPeople).data() + 2, &field));
    UnloadCurrentRecord(kPeople);
    EXPECT_FALSE(ResolveStatementField(&context, name, &field));
}

// Field targets of statements, run as statements of a formula over the
// current record: an alpha keeps its declared length, an integer its 16
// bits, a BLOB's byte takes the low 8 bits of the value (an index outside
// its data changes nothing), the table itself takes nothing, and a value of
// a type the field refuses leaves it as it was. Each store marks its field.
TEST_P(FieldValuesTest, FieldAssignmentsStoreThroughTheRecordLayer)
{
    // Gives the BLOB four zero bytes to index into. The reload also clears the marks, so those
    // found later come from the statements.
    ASSERT_EQ(WriteField(kData, DataCell(kCellBlob, std::string(4, '\0'))), 0);
    SaveAndReload();
    using Token = std::vector<uint8_t>;
    const Token assign = {TokAssign, 0};
    auto number = [](int32_t value) {
        Token token = {TokConstant, 0, kConstantLongint, 0, 0, 0, 0, 0};
        std::memcpy(token.data() + 4, &value, sizeof value);
        return token;
    };
    auto text = [](const std::string& characters) {
        Token token = {TokConstant, 0, kConstantString, 0, uint8_t(characters.size())};
        token.insert(token.end(), characters.begin(), characters.end());
        token.push_back(0);
        return token;
    };
    auto run = [](const std::vector<Token>& tokens) {
        OwnedHandle code(NewCodeBlock());
        for (Token token : tokens) {
            // AppendToken gets a pointer without a length, so tokens shorter than 8 bytes, such as
            // the two-byte assignment, are filled up with zeros to keep its reads inside the
            // vector.
            token.resize(std::max<size_t>(token.size(), 8));
            AppendToken(code.Get(), token.data());
        }
        // Reset for each run, so that the value returned belongs to this statement and an earlier
        // error does not keep it from running.
        LastLanguageError = 0;
        ValueCell result;
        EvaluateFormula(nullptr, nullptr, code.Get(), /*statement=*/1, &result, kPeople, 0, nullptr, -1, nullptr,
            nullptr);
        return int16_t(LastLanguageError);
    };
    const Token byteOpen = {TokOpenBrace, 0};
    const Token byteClose = {TokCloseBrace, 0};
    EXPECT_EQ(run({FieldToken(kName, kPeople), assign, text("hello world, and then some more")}), 0);
    // 65539 - 65536 leaves 3 in the 16-bit field, without an error.
    EXPECT_EQ(run({FieldToken(kShoeSize, kPeople), assign, number(65539)}), 0);
    // The low 8 bits of 321 are 321 - 256 = 65, the letter A. BLOB indexes count from 0, so it
    // becomes the third byte.
    EXPECT_EQ(run({FieldToken(kData, kPeople), byteOpen, number(2), byteClose, assign, number(321)}), 0);
    EXPECT_EQ(run({FieldToken(kData, kPeople), byteOpen, number(9), byteClose, assign, number(1)}), 0);
    EXPECT_EQ(run({FieldToken(0, kPeople), assign, number(1)}), 0);
    EXPECT_EQ(Describe(&ReadField(kName)), "text:hello world, and the");
    EXPECT_EQ(Describe(&ReadField(kShoeSize)), "real:3");
    // The expected text is built with an explicit length of 4, because it starts with zero bytes
    // that would otherwise end it.
    EXPECT_EQ(Describe(&ReadField(kData)), std::string("blob:") + std::string("\0\0A\0", 4));
    EXPECT_EQ(People()->modified, 1);
    for (const int16_t field : {kName, kShoeSize, kData})
        EXPECT_TRUE(TestBitInBuffer(People()->record->changedFields, field)) << field;
    EXPECT_FALSE(TestBitInBuffer(People()->record->changedFields, kHeight));

    // A time into an integer field is refused.
    EXPECT_EQ(run({FieldToken(kShoeSize, kPeople), assign, {TokConstant, 0, kConstantTime, 0, 60, 0, 0, 0}}),
        kErrFieldValue);
    EXPECT_EQ(Describe(&ReadField(kShoeSize)), "real:3");
}

// The parameter chooses the server's byte order, false for the same as the client's and true for
// the other, and names the runs accordingly.
INSTANTIATE_TEST_SUITE_P(ByteOrders, FieldValuesTest, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "OtherOrder" : "SameOrder"; });

// The form runtime's delegate: the null one answers no table, so the
// context's table is table 1.
class FormTables final : public FieldFormDelegate {
public:
    // Knows only itself as a context. For another pointer it answers 0, which ContextTableNumber
    // turns into table 1.
    int16_t FormTableNumber(void* formContext) override { return formContext == this ? 3 : 0; }
};

TEST(FieldFormDelegateTest, AFormContextsTableComesFromTheFormRuntime)
{
    int other = 0;
    EXPECT_EQ(ContextTableNumber(nullptr), 1);
    EXPECT_EQ(ContextTableNumber(&other), 1);
    FormTables forms;
    SetFieldFormDelegate(forms);
    EXPECT_EQ(ContextTableNumber(&forms), 3);
    EXPECT_EQ(ContextTableNumber(&other), 1);
    // The delegate is a local object, so it is removed before the test returns. The last check
    // passes the same pointer again and gets 1, which shows that the answer 3 came from the
    // delegate.
    ResetFieldFormDelegate();
    EXPECT_EQ(ContextTableNumber(&forms), 1);
}

} // namespace

} // namespace FieldValuesTest_local
