#include "language/runtime/FieldValues.h"

#include "language/runtime/CodeBlock.h"
#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/VariableOperands.h"

#include "language/runtime/tests/VariableTestSupport.h"

#include "platform/toolbox/OwnedHandle.h"

#include <map>
#include <vector>

using namespace vartest;

namespace {

// One table of every field type and a subtable under field 12.
enum PeopleField : int16_t {
    kName = 1, kHeight, kNotes, kPhoto, kBorn, kActive, kShoeSize, kVisits, kWakeUp, kBig, kData, kChildren
};
const int16_t kPeopleTypes[] = {kFieldAlpha, kFieldReal, kFieldText, kFieldPicture, kFieldDate, kFieldBoolean,
    kFieldInteger, kFieldLongint, kFieldTime, kFieldLong64, kFieldBlob, kFieldSubtable};
const int16_t kChildTypes[] = {kFieldAlpha, kFieldLongint};

struct FakeDatabase {
    OwnedHandle people{TbNewHandleClear(4)};
    OwnedHandle children{TbNewHandleClear(4)};
    bool loaded = true;
    int tableContext = 0;
    std::map<int16_t, FieldStorage> record;
    std::map<int16_t, FieldStorage> childRecord;
    std::vector<int16_t> marked;

    std::map<int16_t, FieldStorage>& StoreOf(void* context)
    {
        return context == &childRecord ? childRecord : record;
    }
    void Release()
    {
        for (auto* store : {&record, &childRecord})
            for (auto& [field, value] : *store)
                if (value.data != nullptr)
                    TbDisposeHandle(value.data);
        record.clear();
        childRecord.clear();
    }
};
FakeDatabase* sDatabase = nullptr;

CodeStructureHooks StructureHooks()
{
    CodeStructureHooks hooks;
    hooks.tableCount = [](void*) -> int16_t { return 1; };
    hooks.tableDefinition = [](int16_t table, void*) { return table == 1 ? sDatabase->people.Get() : nullptr; };
    hooks.fieldCount = [](Handle definition, void*) -> int16_t {
        return definition == sDatabase->people.Get() ? 12 : (definition == sDatabase->children.Get() ? 2 : 0);
    };
    hooks.fieldType = [](Handle definition, int16_t field, void*) -> int16_t {
        if (definition == sDatabase->people.Get() && field >= 1 && field <= 12)
            return kPeopleTypes[field - 1];
        if (definition == sDatabase->children.Get() && field >= 1 && field <= 2)
            return kChildTypes[field - 1];
        return -1;
    };
    hooks.subtableDefinition = [](Handle definition, int16_t field, void*) {
        return definition == sDatabase->people.Get() && field == kChildren ? sDatabase->children.Get() : nullptr;
    };
    return hooks;
}

FieldRecordHooks RecordHooks()
{
    FieldRecordHooks hooks;
    hooks.tableContext = [](int16_t table, void*) -> void* { return table == 1 ? &sDatabase->tableContext : nullptr; };
    hooks.recordLoaded = [](void*, void*) { return sDatabase->loaded; };
    hooks.recordContext = [](void*, void*) -> void* { return &sDatabase->record; };
    hooks.subtableRecordContext = [](Handle, void* owner, void*) -> void* {
        return owner == &sDatabase->record ? &sDatabase->childRecord : nullptr;
    };
    hooks.getFieldValue = [](Handle, void* record, int16_t field, FieldStorage* value, void*) {
        auto& store = sDatabase->StoreOf(record);
        if (store.count(field) != 0)
            *value = store[field];
    };
    hooks.setFieldValue = [](Handle, void* record, int16_t field, const FieldStorage& value, void*) -> int16_t {
        auto& store = sDatabase->StoreOf(record);
        if (store.count(field) != 0 && store[field].data != nullptr && store[field].data != value.data)
            TbDisposeHandle(store[field].data);
        store[field] = value;
        return 0;
    };
    hooks.markFieldModified = [](void*, void*, int16_t field, void*) { sDatabase->marked.push_back(field); };
    hooks.alphaLength = [](Handle, int16_t, void*) -> int16_t { return 20; };
    return hooks;
}

std::vector<uint8_t> FieldToken(int16_t field, int16_t table, std::vector<int16_t> path = {})
{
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

Handle BytesHandle(const std::string& bytes)
{
    Handle h = TbNewHandle(int32_t(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

class FieldValuesTest : public RuntimeStateTest {
protected:
    void SetUp() override
    {
        RuntimeStateTest::SetUp();
        fDatabase = new FakeDatabase;
        sDatabase = fDatabase;
        SetCodeStructureHooks(StructureHooks());
        SetFieldRecordHooks(RecordHooks());
        FieldStorage name;
        PName alpha("Alexandra Ma");   // 12 characters
        std::memcpy(name.alpha, alpha.Get(), 13);
        fDatabase->record[kName] = name;
        fDatabase->record[kShoeSize].longValue = 42;
        fDatabase->record[kHeight].real = 1.75;
        fDatabase->record[kNotes].data = BytesHandle("some notes");
        fDatabase->record[kNotes].size = 10;
        fDatabase->record[kData].data = BytesHandle("0123456789");
        fDatabase->record[kData].size = kWholeHandleSize;
        fDatabase->record[kActive].longValue = 1;
        fDatabase->record[kBig].long64 = 1234567890123LL;
        fDatabase->childRecord[2].longValue = 9;
    }
    void TearDown() override
    {
        for (ValueCell& cell : fCells)
            ClearValue(&cell);
        fDatabase->Release();
        delete fDatabase;
        sDatabase = nullptr;
        SetCodeStructureHooks({});
        SetFieldRecordHooks({});
        FieldReadKeepsType = false;
        RuntimeStateTest::TearDown();
    }
    ValueCell& ReadField(
        int16_t field, int16_t table = 1, ValueCell start = ValueCell{}, std::vector<int16_t> path = {})
    {
        if (CellType(&start) == 0 && start.bytes[1] == 0 && start.bytes[2] == 0)
            ResetCell(&start);
        fCells.push_back(start);
        const auto token = FieldToken(field, table, path);
        ReadFieldArg(token.data(), &fCells.back());
        return fCells.back();
    }
    int16_t WriteField(int16_t field, ValueCell value)
    {
        const auto token = FieldToken(field, 1);
        const int16_t result = WriteFieldArg(token.data(), &value);
        ClearValue(&value);
        return result;
    }

    FakeDatabase* fDatabase = nullptr;
    std::vector<ValueCell> fCells;
};

TEST_F(FieldValuesTest, FieldsReadAsTheValueOfTheirType)
{
    ValueCell& name = ReadField(kName);
    EXPECT_EQ(CellType(&name), kCellText);
    EXPECT_EQ(TextOf(&name), "Alexandra Ma");
    EXPECT_EQ(CellReal(&ReadField(kHeight), kCellValueOffset), 1.75);
    EXPECT_EQ(TextOf(&ReadField(kNotes)), "some notes");
    ValueCell& data = ReadField(kData);
    EXPECT_EQ(CellType(&data), kCellBlob);
    EXPECT_EQ(CellLong(&data, kCellDataSizeOffset), 10);   // -1 stored: the handle's size
    EXPECT_EQ(ReadField(kActive).bytes[kCellValueOffset], 1);
    ValueCell& shoe = ReadField(kShoeSize);
    EXPECT_EQ(CellType(&shoe), kCellReal);
    EXPECT_EQ(CellReal(&shoe, kCellValueOffset), 42.0);
    EXPECT_EQ(CellReal(&ReadField(kBig), kCellValueOffset), 0.0);
    EXPECT_EQ(CellType(&ReadField(kChildren)), kCellUndefined);
    EXPECT_EQ(CellType(&ReadField(99)), kCellUndefined);
    EXPECT_EQ(LastResolvedField, 99);
}

TEST_F(FieldValuesTest, KeepTypeLeavesTypedCellsTheirType)
{
    FieldReadKeepsType = true;
    ValueCell& fixed = ReadField(kName, 1, FixedCell("", 5));
    EXPECT_EQ(CellType(&fixed), kCellFixedString);
    EXPECT_EQ(TextOf(&fixed), "Alexa");
    ValueCell& integer = ReadField(kShoeSize, 1, [] {
        ValueCell cell;
        ResetCell(&cell);
        SetCellType(&cell, kCellInteger);
        return cell;
    }());
    EXPECT_EQ(CellType(&integer), kCellInteger);
    EXPECT_EQ(CellWord(&integer, kCellValueOffset), 42);
    ValueCell big;
    ResetCell(&big);
    SetCellType(&big, kCellLong64);
    ValueCell& wide = ReadField(kBig, 1, big);
    int64_t value = 0;
    std::memcpy(&value, wide.bytes + kCellValueOffset, 8);
    EXPECT_EQ(value, 1234567890123LL);
}

TEST_F(FieldValuesTest, WritesConvertByTheFieldsType)
{
    ASSERT_EQ(WriteField(kName, TextValue(std::string(100, 'z'))), 0);
    EXPECT_EQ(fDatabase->record[kName].alpha[0], 20);
    ASSERT_EQ(WriteField(kShoeSize, BoolCell(true)), 0);
    EXPECT_EQ(fDatabase->record[kShoeSize].longValue, 1);
    ASSERT_EQ(WriteField(kShoeSize, RealCell(70000.4)), 0);
    EXPECT_EQ(fDatabase->record[kShoeSize].longValue, int16_t(70000));
    ASSERT_EQ(WriteField(kHeight, LongCell(2)), 0);
    EXPECT_EQ(fDatabase->record[kHeight].real, 2.0);
    ASSERT_EQ(WriteField(kNotes, FixedCell("short", 10)), 0);
    EXPECT_EQ(TextOf(&ReadField(kNotes)), "short");
    ASSERT_EQ(WriteField(kBig, RealCell(5)), 0);
    EXPECT_EQ(fDatabase->record[kBig].long64, 0);
}

TEST_F(FieldValuesTest, AnUnpairedWriteFailsButTheFieldIsMarked)
{
    EXPECT_NE(WriteField(kNotes, DateCell(1, 2, 2003)), 0);
    EXPECT_EQ(TextOf(&ReadField(kNotes)), "some notes");
    EXPECT_EQ(fDatabase->marked, std::vector<int16_t>{kNotes});
    ValueCell string;
    ResetCell(&string);
    SetCellType(&string, kCellString);
    EXPECT_NE(WriteField(kName, string), 0);
}

TEST_F(FieldValuesTest, WithoutACurrentRecordReadsAreEmptyAndWritesFail)
{
    fDatabase->loaded = false;
    EXPECT_EQ(CellType(&ReadField(kName)), kCellUndefined);
    EXPECT_EQ(LastResolvedField, 0);
    EXPECT_NE(WriteField(kShoeSize, LongCell(3)), 0);
    EXPECT_TRUE(fDatabase->marked.empty());
    // A null record reads every field as its empty value.
    ValueCell empty;
    ResetCell(&empty);
    ASSERT_EQ(ReadFieldIntoValue(fDatabase->people.Get(), nullptr, kName, &empty, false), 0);
    EXPECT_EQ(TextOf(&empty), "");
    ClearValue(&empty);
}

TEST_F(FieldValuesTest, TableZeroUsesTheFramesTable)
{
    // Without a frame table there is no context: field 0.
    EXPECT_EQ(CellType(&ReadField(kShoeSize, 0)), kCellUndefined);
    EXPECT_EQ(LastResolvedField, 0);
    FrameScope frame;
    frame.Frame().tableNumber = 1;
    EXPECT_EQ(CellReal(&ReadField(kShoeSize, 0), kCellValueOffset), 42.0);
}

TEST_F(FieldValuesTest, SubtableFieldsResolveThroughTheirPath)
{
    EXPECT_EQ(CellReal(&ReadField(kChildren, 1, ValueCell{}, {2}), kCellValueOffset), 9.0);
    int16_t field = 0;
    EXPECT_EQ(FindSubtableOwner(fDatabase->children.Get(), &field, nullptr), fDatabase->people.Get());
    EXPECT_EQ(field, kChildren);
    int16_t depth = -1;
    EXPECT_EQ(TableNumberOfDescriptor(fDatabase->children.Get(), &depth), 1);
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(TableNumberOfDescriptor(fDatabase->people.Get(), &depth), 1);
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(FindParentOfSubtable(fDatabase->children.Get()), fDatabase->people.Get());
    TableRecordContext context = GetTableContext(fDatabase->children.Get());
    EXPECT_EQ(context.record, &fDatabase->childRecord);
}

TEST_F(FieldValuesTest, TheEvaluatorReadsFieldsAndPointersToThem)
{
    EvaluatorHooks hooks;
    InstallVariableEvaluatorHooks(&hooks);
    SetEvaluatorHooks(hooks);
    const auto field = FieldToken(kShoeSize, 0);
    const uint8_t plus[] = {TokOperator, 0, 0, 0};
    const uint8_t one[] = {TokConstant, 0, kConstantLongint, 0, 1, 0, 0, 0};
    OwnedHandle code(NewCodeBlock());
    AppendToken(code.Get(), field.data());
    AppendToken(code.Get(), plus);
    AppendToken(code.Get(), one);
    ValueCell result;
    EvaluateFormula(nullptr, nullptr, code.Get(), 0, &result, 1, 0, nullptr, -1, nullptr, nullptr);
    ASSERT_EQ(LastLanguageError, 0);
    EXPECT_EQ(CellReal(&result, kCellValueOffset), 43.0);
    ClearValue(&result);

    // ->[People]Visits, dereferenced.
    const uint8_t dereference[] = {TokDereference, 0};
    const auto visits = FieldToken(kVisits, 0);
    fDatabase->record[kVisits].longValue = 3;
    OwnedHandle pointer(NewCodeBlock());
    AppendToken(pointer.Get(), dereference);
    AppendToken(pointer.Get(), visits.data());
    EvaluateFormula(nullptr, nullptr, pointer.Get(), 0, &result, 1, 0, nullptr, -1, nullptr, nullptr);
    ASSERT_EQ(CellType(&result), kCellPointer);
    EvalContext context;
    context.tableNumber = 1;
    ASSERT_TRUE(DereferencePointer(&context, &result));
    EXPECT_EQ(CellReal(&result, kCellValueOffset), 3.0);
    ClearValue(&result);
}

} // namespace
