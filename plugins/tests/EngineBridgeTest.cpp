// The framework's engine bridge against the real host entry point, over the
// database layer's test structure with its records served by kqserver on a
// loopback port: structure questions, records and selections, field values
// of every kind, the record field stream and the selection sort.
#include "plugins/PluginHostEntry.h"

#include "db/tests/DbServerTestSupport.h"

#include "db/RecordRequests.h"
#include "language/commands/DatabaseParameterCommands.h"
#include "db/SelectionCache.h"
#include "db/TableState.h"

#include "protocol/FieldTypes.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/core/VBlob.h"
#include "framework/core/VDate.h"
#include "db/engine/VEngine.h"
#include "db/engine/VEngineValues.h"
#include "db/engine/VEngineWrappers.h"
#include "framework/core/VLong.h"
#include "db/engine/VRecordStream.h"
#include "framework/core/VReal.h"
#include "db/engine/VSelectionSort.h"
#include "framework/core/VStr.h"
#include "framework/core/VText.h"
#include "framework/core/VWord.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

// Field numbers count from 1 within their own table: Notes is a text field of Customers, Founded a
// date field of Cities.
constexpr int16_t kCustomerNotes = 4;
constexpr int16_t kCityFounded = 3;

// Every call the bridge makes, counted by selector, then answered by the
// real entry point.
std::map<int16_t, int32_t> sCalls;
// The related-tables switch of every selection sort sent.
std::vector<int> sSortSwitches;

// SetUp gives this function to VEngine as its entry point. A test that calls CallPluginEntry
// directly goes past it, so such a call shows neither in sCalls nor in sSortSwitches.
int32_t CountingEntry(int16_t selector, HostParamBlock* block)
{
    ++sCalls[selector];
    // The constant has the opposite sign of the selector that arrives here, which is 13 for a
    // sort. The switch is read before the call goes on, so what is kept is what the bridge sent,
    // not what the host left in the block.
    if (selector == -kSelSortSelection)
        sSortSwitches.push_back(block->switch1);
    return CallPluginEntry(selector, block);
}

// Turns a value into text so that values of different kinds can be compared in one way. The value
// must be a VValueSingle, as the cast does not check it; null gives a marker that shows up
// readably in a failed expectation.
std::string Text(const VValue* value)
{
    if (value == nullptr)
        return "<null>";
    VText text;
    static_cast<const VValueSingle*>(value)->GetText(text, nullptr, -1);
    std::string out;
    // Character positions start at 1. Each character is narrowed to one byte, which is enough for
    // the plain ASCII texts used here.
    for (int32_t i = 1; i <= text.GetLength(); ++i)
        out.push_back(char(text.GetUniChar(i)));
    return out;
}

std::string Text(const VString& string)
{
    // Room for the 255 characters a VStr<255> can hold and the closing zero.
    char bytes[256];
    string.ToCString(bytes, sizeof bytes, kCharSetMacRoman);
    return bytes;
}

VStr<255> Str(const char* text)
{
    VStr<255> s;
    s.FromMacCString(text);
    return s;
}

// Writes a length byte and then the characters, without a closing zero. The length must fit in one
// byte, so the text has to stay under 256 bytes, and out needs one byte more than the text.
void SetPascal(unsigned char* out, const char* text)
{
    out[0] = uint8_t(std::strlen(text));
    std::memcpy(out + 1, text, out[0]);
}

// Gives each test a new VEngine over the served test database, with its calls routed through
// CountingEntry. fEngine owns the engine and gEngine only points to it, so the two have to be set
// and cleared together.
class EngineBridgeTest : public DbServerTest {
protected:
    // The automatic relations' searches answer through the server's
    // progress exchange.
    EngineBridgeTest() { fWithProgressExchange = true; }

    void SetUp() override
    {
        // The base class comes first, since the engine answers from the database it opens. The
        // counters are file-wide and outlive a test, so they are emptied before the new engine can
        // make its first call.
        DbServerTest::SetUp();
        sCalls.clear();
        sSortSwitches.clear();
        fEngine = std::make_unique<VEngine>(&CountingEntry);
        gEngine = fEngine.get();
    }

    void TearDown() override
    {
        // The reverse order of SetUp: the engine goes while the database is still there. The
        // globals are cleared afterwards so that nothing run later can reach the destroyed engine
        // or the counting function.
        fEngine.reset();
        gEngine = nullptr;
        gHostEntryPoint = nullptr;
        DbServerTest::TearDown();
    }

    std::unique_ptr<VEngine> fEngine;
};

TEST_P(EngineBridgeTest, UnknownSelectorsAnswerMinusOneAndIgnoredOnesZero)
{
    HostParamBlock block = NewClearedHostBlock();
    // A recognisable value in a slot the call must leave alone; of the slots checked below, only
    // error and hostCall are written.
    block.param2 = 1234;
    CallPluginEntry(-9999, &block);
    EXPECT_EQ(block.error, kHostErrUnknownSelector);
    EXPECT_EQ(block.hostCall, 1);
    EXPECT_EQ(block.param2, 1234) << "the block is otherwise unchanged";

    HostParamBlock ignored = NewClearedHostBlock();
    CallPluginEntry(kSelCall181, &ignored);
    EXPECT_EQ(ignored.error, 0);
    // The two ignored calls with outputs answer what a cleared block holds,
    // never bytes left behind by an earlier call.
    EXPECT_EQ(HostCall344(kCustomers, kCustomerName, &block, true), 0);
    // The outputs start at values that differ from the expected ones, 99, 99 and a real address,
    // so an output left unwritten fails the checks.
    int16_t table = 99;
    int16_t field = 99;
    void* pointer = &block;
    HostCall345(7, false, &table, &field, &pointer);
    EXPECT_EQ(table, 0);
    EXPECT_EQ(field, 0);
    EXPECT_EQ(pointer, nullptr);
    EXPECT_EQ(HostCall107(), kHostErrUnknownSelector);
    EXPECT_EQ(fEngine->BackupCommand(1, 0, 0, 0), kHostErrUnknownSelector);
}

TEST_P(EngineBridgeTest, StructureQuestionsAnswerFromTheOpenStructure)
{
    EXPECT_EQ(HostCountTables(false), 2);
    EXPECT_EQ(HostCountTables(true), 2) << "no presentation of its own: the same numbering";
    EXPECT_EQ(fEngine->CountFields(kCustomers, false), 6);
    EXPECT_EQ(fEngine->CountFields(9, false), 0);

    VStr<255> name;
    fEngine->GetTableName(name, kCities, false);
    EXPECT_EQ(Text(name), "Cities");
    fEngine->GetFieldName(name, kCustomers, kCustomerCity, false);
    EXPECT_EQ(Text(name), "City");
    fEngine->GetFieldName(name, kCustomers, 40, false);
    EXPECT_EQ(Text(name), "") << "an unknown field clears the value";

    struct TypeCase {
        int16_t table;
        int16_t field;
        int16_t type;
    };
    // The last four rows expect -1, one for each way of missing a field: field 0, table 0, a field
    // number past the end of its table, and a table number past the two tables of the structure.
    const TypeCase types[] = {
        { kCustomers, kCustomerName, 0 }, { kCustomers, kCustomerAge, 8 }, { kCustomers, kCustomerCity, 9 },
        { kCustomers, kCustomerNotes, 2 }, { kCustomers, kCustomerPhoto, 3 }, { kCustomers, kCustomerOrders, 7 },
        { kCities, kCityFounded, 4 }, { kCustomers, 0, -1 }, { 0, 1, -1 }, { kCustomers, 30, -1 }, { 7, 1, -1 },
    };
    for (const TypeCase& c : types)
        EXPECT_EQ(HostGetFieldType(c.table, c.field, false), c.type) << c.table << "." << c.field;

    VStr<255> reference;
    fEngine->GetFieldReferenceText(reference, kCustomers, kCustomerName, false);
    EXPECT_EQ(Text(reference), "[Customers]Name");
    fEngine->GetFieldReferenceText(reference, kCustomers, 30, false);
    EXPECT_EQ(Text(reference), "") << "not the table's name alone";

    EXPECT_EQ(fEngine->TableFromName(Str("Cities"), false), kCities);
    EXPECT_EQ(fEngine->TableFromName(Str("Nowhere"), false), 0);
    int16_t table = 0;
    int16_t field = 0;
    EXPECT_TRUE(fEngine->FieldFromName(Str("[Customers]Age"), &table, &field, false));
    EXPECT_EQ(table, kCustomers);
    EXPECT_EQ(field, kCustomerAge);
    // table still holds kCustomers from the lookup that succeeded just before, so finding 0 in it
    // afterwards proves that a failed lookup resets it.
    EXPECT_FALSE(fEngine->FieldFromName(Str("[Customers]Height"), &table, &field, false));
    EXPECT_EQ(table, 0);

    EXPECT_TRUE(fEngine->IsFieldIndexed(kCustomers, kCustomerName, false));
    EXPECT_FALSE(fEngine->IsFieldIndexed(kCustomers, kCustomerAge, false));
    EXPECT_TRUE(fEngine->IsFieldVisible(kCustomers, kCustomerAge, false));
    EXPECT_TRUE(fEngine->IsTableVisible(kCities, false));
    int16_t relatedTable = 0;
    int16_t relatedField = 0;
    int32_t list = 0;
    EXPECT_TRUE(fEngine->GetFieldRelation(kCustomers, kCustomerCity, false, &relatedTable, &relatedField, &list));
    EXPECT_EQ(relatedTable, kCities);
    EXPECT_EQ(relatedField, kCityNumber);

    // Both numbers are passed in and replaced in place. They come back the same because this
    // structure has no presentation of its own that would renumber tables or fields.
    int16_t virtualTable = kCities;
    int16_t virtualField = kCityName;
    EXPECT_TRUE(fEngine->RealToVirtualField(&virtualTable, &virtualField));
    EXPECT_EQ(virtualTable, kCities);
    EXPECT_EQ(virtualField, kCityName);
}

// A subtable field hands its field list on; the structure calls that
// accept one read it with table 0, and refuse any other address.
TEST_P(EngineBridgeTest, ASubtablesFieldListIsReadWithTableZero)
{
    // The address taken straight from the structure is the yardstick: selector 12 has to answer
    // exactly this pointer, and the later calls hand it back as their field list.
    const VTableDef* orders = Definition(kCustomers)->Subtable(kCustomerOrders);
    ASSERT_NE(orders, nullptr);
    HostParamBlock field = NewClearedHostBlock();
    field.table = kCustomers;
    field.field = kCustomerOrders;
    CallPluginEntry(12, &field);
    EXPECT_EQ(field.error, 0);
    EXPECT_EQ(field.pointer, orders);
    // The same block is used again, so pointer still holds the list from the call before. Null
    // afterwards means the call cleared the slot, not merely that it had nothing to write.
    field.field = kCustomerName;
    CallPluginEntry(12, &field);
    EXPECT_EQ(field.pointer, nullptr) << "no list for another field";

    HostParamBlock count = NewClearedHostBlock();
    count.pointer = const_cast<VTableDef*>(orders);
    CallPluginEntry(10, &count);
    EXPECT_EQ(count.error, 0);
    EXPECT_EQ(count.param1, orders->CountFields());
    unsigned char expected[32] = {};
    orders->FieldName(1, expected);
    // These selectors accept a field list in the same way, with the table left at 0 by the cleared
    // block. Each is asked for a valid field, then for one past the last, then with two addresses
    // that are no list.
    for (int16_t selector : {12, 131, 353}) {
        HostParamBlock inner = NewClearedHostBlock();
        inner.pointer = const_cast<VTableDef*>(orders);
        inner.field = 1;
        CallPluginEntry(selector, &inner);
        EXPECT_EQ(inner.error, 0) << selector;
        if (selector == 12)
            EXPECT_EQ(std::string(reinterpret_cast<char*>(inner.name + 1), inner.name[0]),
                std::string(reinterpret_cast<char*>(expected + 1), expected[0]));
        // 12 answers in the pointer (null for a field that is no subtable).
        inner.pointer = const_cast<VTableDef*>(orders);
        // Fields count from 1, so the count plus one is the first number outside the list. The
        // answer is a bad field and not a bad table, which shows that the list itself was
        // accepted.
        inner.field = int16_t(orders->CountFields() + 1);
        CallPluginEntry(selector, &inner);
        EXPECT_EQ(inner.error, kHostErrBadField) << selector;
        // An address that is no subtable's list, and none at all.
        for (void* forged : {static_cast<void*>(&inner), static_cast<void*>(nullptr)}) {
            // The address of a parameter block is neither null nor a field list, so a plain null
            // test in the host would not be enough to give this answer. A fresh block for each
            // address keeps the earlier error out of the check.
            HostParamBlock wrong = NewClearedHostBlock();
            wrong.pointer = forged;
            wrong.field = 1;
            CallPluginEntry(selector, &wrong);
            EXPECT_EQ(wrong.error, kHostErrBadTable) << selector;
        }
    }
}

TEST_P(EngineBridgeTest, RecordsOfTheSelectionAreReachedByPosition)
{
    SelectAllRecords(kCustomers);
    EXPECT_EQ(fEngine->RecordsInSelection(kCustomers), kCustomerCount);
    EXPECT_EQ(HostGotoSelectedRecord(kCustomers, 1, false, false), 0) << "position 1 is the first record";
    EXPECT_EQ(HostSelectedRecordPosition(kCustomers), 1);
    // GetFieldValue hands over an object that the caller has to delete, hence the unique_ptr here
    // and in the other tests.
    std::unique_ptr<VValue> name(fEngine->GetFieldValue(kCustomers, kCustomerName, false));
    EXPECT_EQ(Text(name.get()), "C00");

    fEngine->NextRecord(kCustomers, false, false);
    EXPECT_EQ(HostSelectedRecordPosition(kCustomers), 2);
    name.reset(fEngine->GetFieldValue(kCustomers, kCustomerName, false));
    EXPECT_EQ(Text(name.get()), "C01");
    EXPECT_EQ(HostCurrentRecordNumber(kCustomers), GetTableState(kCustomers)->recordNumber);

    // The relation is followed from the current customer, so this step relies on NextRecord having
    // moved to C01. It makes the related city the current record of Cities, which the next line
    // reads.
    HostRelateOne(kCustomers);
    std::unique_ptr<VValue> cityName(fEngine->GetFieldValue(kCities, kCityName, false));
    EXPECT_EQ(Text(cityName.get()), "Rome") << "C01 lives in city 20";

    // Positions run from 1 to kCustomerCount, so this is the first one outside the selection.
    EXPECT_EQ(HostGotoSelectedRecord(kCustomers, kCustomerCount + 1, false, false), kHostErrBadPosition);
    EXPECT_EQ(HostGotoSelectedRecord(9, 1, false, false), kHostErrBadTable);
    EXPECT_EQ(HostSelectedRecordPosition(9), 0) << "an error reads as position 0";
    EXPECT_EQ(fEngine->GetFieldValue(kCustomers, 40, false), nullptr);
}

// The record calls a plug-in makes with its own block: what each answers
// in which slot, checked call by call against the records the server holds.
TEST_P(EngineBridgeTest, RecordCallsAnswerInTheSlotsOfTheirKinds)
{
    const VTableDef* customers = DatabaseStructure()->TableDef(kCustomers);
    ASSERT_NE(customers, nullptr);
    const int16_t nameLength = customers->AlphaLength(kCustomerName);
    // The record image check below expects the three-character name C00 in this field, so the
    // field has to be long enough to hold it whole.
    ASSERT_GT(nameLength, 3);
    // The shorter of the two alpha fields shows the cut.
    const VTableDef* cities = DatabaseStructure()->TableDef(kCities);
    ASSERT_NE(cities, nullptr);
    // Selector 18 is later given 80 characters. The cut shows only if the declared length is below
    // that, so the shorter field is the better choice, and its table decides which record gets
    // written.
    const bool cityShorter = cities->AlphaLength(kCityName) < nameLength;
    const int16_t cutTable = cityShorter ? kCities : kCustomers;
    const int16_t cutField = cityShorter ? kCityName : kCustomerName;
    const int16_t cutLength = cityShorter ? cities->AlphaLength(kCityName) : nameLength;
    // Sends one call in a block of its own and returns the block by value, so that no row of the
    // tables below sees answers left by another.
    auto call = [](int16_t selector, int16_t table, int16_t field, int32_t param1 = 0, int32_t param2 = 0) {
        HostParamBlock block = NewClearedHostBlock();
        block.table = table;
        block.field = field;
        block.param1 = param1;
        block.param2 = param2;
        CallPluginEntry(selector, &block);
        return block;
    };
    // param1 and param2 carry arguments in and answers out. A 7 sent in shows whether a slot was
    // written: the table properties call turns 7 and 7 into 0 and 1, while the call on table 9
    // fails and leaves its 7 in place. An answer3 of -1 means that slot is not compared.
    struct Case {
        const char* what;
        int16_t selector;
        int16_t table;
        int16_t field;
        int32_t param1;
        int32_t param2;
        int16_t error;
        int32_t answer1;
        int32_t answer2;
        int32_t answer3;
    };
    SelectAllRecords(kCustomers);
    // The selection stays but no record is current, which is the state the rows below are about.
    // It has to come before them, as a loaded record would change what the subrecord count is
    // asked about.
    UnloadCurrentRecord(kCustomers);
    const Case withoutRecord[] = {
        { "subrecords without a record are none", 36, kCustomers, kCustomerOrders, 7, 0, 0, 0, 0, 0 },
        { "a table outside the structure", 36, 9, kCustomerOrders, 7, 0, 4001, 7, 0, 0 },
        { "table properties: visible, flags clear", 11, kCustomers, 0, 7, 7, 0, 0, 1, 1 },
        { "an alpha field's declared length", 12, kCustomers, kCustomerName, 0, 0, 0, kFieldAlpha, nameLength, -1 },
        { "a field outside the table", 12, kCustomers, 40, 0, 0, 4003, 0, 0, 0 },
        { "table 0 without a field list", 17, 0, 1, 0, 0, 4001, 0, 0, 0 },
        { "a subtable field relates to nothing", 131, kCustomers, kCustomerOrders, 7, 7, 0, 0, 0, 0 },
        { "table parameter 13", 554, 0, 0, kCustomers, 0, 0,
            AccessDatabaseParameter(kCustomers, 13, false, 0, nullptr), 0, -1 },
    };
    for (const Case& c : withoutRecord) {
        const HostParamBlock block = call(c.selector, c.table, c.field, c.param1, c.param2);
        EXPECT_EQ(block.error, c.error) << c.what;
        EXPECT_EQ(block.param1, c.answer1) << c.what;
        EXPECT_EQ(block.param2, c.answer2) << c.what;
        if (c.answer3 >= 0)
            EXPECT_EQ(block.param3, c.answer3) << c.what;
    }

    // Table 0 with a subtable's field list names fields, never a record.
    const HostParamBlock orders = call(12, kCustomers, kCustomerOrders);
    ASSERT_NE(orders.pointer, nullptr);
    // Neither field has a record behind it, yet the answers differ: 1 exists in the subtable and
    // gives 4004 for the missing record, while 40 gives 4003, so the field number is what gets
    // reported first.
    for (const auto& [field, error] : { std::pair<int16_t, int16_t>{ 1, 4004 }, { 40, 4003 } }) {
        HostParamBlock block = NewClearedHostBlock();
        block.field = field;
        block.pointer = orders.pointer;
        CallPluginEntry(17, &block);
        EXPECT_EQ(block.error, error) << "subtable field " << field;
    }

    // From here on both tables need a current record, because the alpha set further down goes to
    // cutTable, which may be either of them.
    ASSERT_EQ(HostGotoSelectedRecord(kCustomers, 1, false, false), 0);
    SelectAllRecords(kCities);
    ASSERT_EQ(HostGotoSelectedRecord(kCities, 1, false, false), 0);
    // Subrecord values: a subrecord or subfield that is not there reads
    // as kind 5 with no error.
    const Case subrecords[] = {
        { "no such subrecord", 559, kCustomers, kCustomerOrders, 1, 999, 0, 5, 999, 0 },
        { "subrecord 0", 559, kCustomers, kCustomerOrders, 1, 0, 0, 5, 0, 0 },
        { "no such subfield", 559, kCustomers, kCustomerOrders, 99, 1, 0, 5, 1, 0 },
        { "not a subtable field", 559, kCustomers, kCustomerName, 1, 1, 0, 5, 1, 0 },
    };
    for (const Case& c : subrecords) {
        const HostParamBlock block = call(c.selector, c.table, c.field, c.param1, c.param2);
        EXPECT_EQ(block.error, c.error) << c.what;
        EXPECT_EQ(block.param1, c.answer1) << c.what;
    }

    // A record image's fields as text; a field outside the table, or no
    // image, gives an empty text.
    const HostParamBlock image = call(26, kCustomers, 0);
    // The image is a handle that the test now owns. Selector 128 reads from it in three of the
    // four rows and must not dispose it.
    ASSERT_EQ(image.error, 0);
    ASSERT_NE(image.pointer, nullptr);
    struct ImageCase {
        int16_t field;
        bool withImage;
        const char* text;
    };
    for (const ImageCase& c : { ImageCase{ kCustomerName, true, "C00" }, ImageCase{ kCustomerAge, true, "0" },
             ImageCase{ 40, true, "" }, ImageCase{ kCustomerName, false, "" } }) {
        // Selector 128 takes the field number in param2, not in field. The answer slot is filled
        // with an old text first, so the two rows that expect an empty text prove that the slot is
        // cleared and not just skipped.
        HostParamBlock block = NewClearedHostBlock();
        block.table = kCustomers;
        block.param2 = c.field;
        block.pointer = c.withImage ? image.pointer : nullptr;
        SetPascal(block.shortText, "old");
        CallPluginEntry(128, &block);
        EXPECT_EQ(block.error, 0) << c.field;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.shortText + 1), block.shortText[0]), c.text)
            << c.field;
    }
    TbDisposeHandle(static_cast<Handle>(image.pointer));

    // Setting: the field's kind comes back in param1; an alpha is cut to
    // the field's length; a text is copied and the caller's handle goes.
    HostParamBlock alpha = NewClearedHostBlock();
    alpha.table = cutTable;
    alpha.field = cutField;
    const std::string longName(80, 'x');
    // 80 fits in the single length byte, so the text reaches the host whole and any shortening is
    // done there.
    alpha.shortText[0] = uint8_t(longName.size());
    std::memcpy(alpha.shortText + 1, longName.data(), longName.size());
    CallPluginEntry(18, &alpha);
    EXPECT_EQ(alpha.error, 0);
    EXPECT_EQ(alpha.param1, kFieldAlpha);
    // Read back with selector 17 in a new block, so the length checked is that of the value in the
    // record and not what the setting call left in its own block.
    HostParamBlock back = call(17, cutTable, cutField);
    EXPECT_EQ(back.shortText[0], std::min<int16_t>(cutLength, 80)) << "cut to the declared length";

    // The five bytes have no closing zero; dataLength alone says where the text ends. Selector 18
    // takes the handle over, so the test must neither use nor dispose it after the call.
    Handle caller = TbNewHandle(5);
    std::memcpy(*caller, "notes", 5);
    HostParamBlock text = NewClearedHostBlock();
    text.table = kCustomers;
    text.field = kCustomerNotes;
    text.dataHandle = caller;
    text.dataLength = 5;
    CallPluginEntry(18, &text);
    EXPECT_EQ(text.error, 0);
    EXPECT_EQ(text.param1, kFieldText);
    EXPECT_FALSE(TbIsLiveHandle(caller)) << "the caller's handle is disposed";
    ASSERT_NE(text.dataHandle, nullptr);
    EXPECT_TRUE(TbIsLiveHandle(text.dataHandle));
    EXPECT_EQ(text.pointer, static_cast<void*>(text.dataHandle)) << "both slots name the host's copy";
    // The handle answered is the very one the record holds, not a copy made for the reader, so it
    // is left undisposed here.
    back = call(17, kCustomers, kCustomerNotes);
    EXPECT_EQ(back.dataHandle, text.dataHandle) << "the record keeps the copy";
    ASSERT_EQ(back.dataLength, 5);
    EXPECT_EQ(std::string(*back.dataHandle, 5), "notes");

    // Sort lines: a line on a text field is left out, so a sort of that
    // line alone changes nothing; with an age line the selection is sorted
    // by the database layer, oldest first.
    struct SortCase {
        std::vector<std::pair<int16_t, uint8_t>> lines;   // field, order code
        int32_t firstRecord;                               // -1: as before
    };
    // Positions count from 0 in this database layer call, while the host calls count from 1; both
    // name the first record of the selection. The number is taken before any sort so that the row
    // with only a text line can be compared with it.
    const int32_t before = GetSelectedRecordNumber(0, kCustomers);
    for (const SortCase& c : { SortCase{ { { kCustomerNotes, 5 } }, -1 },
             SortCase{ { { kCustomerNotes, 5 }, { kCustomerAge, 5 } }, kCustomerCount - 1 },
             SortCase{ { { kCustomerAge, 0 } }, 0 } }) {
        // The sort lines lie directly behind the block in the same memory. With two lines the
        // buffer is the block plus twice the entry size, and the block is built in place at its
        // start. The vector fills the entries with zeros, so bytes not set below are 0.
        std::vector<unsigned char> memory(sizeof(HostParamBlock) + c.lines.size() * kHostBlockEntrySize);
        auto* sort = new (memory.data()) HostParamBlock(NewClearedHostBlock());
        sort->table = kCustomers;
        sort->count = int16_t(c.lines.size());
        for (size_t i = 0; i < c.lines.size(); ++i) {
            unsigned char* entry = HostBlockEntries(sort) + i * kHostBlockEntrySize;
            // In an entry the field number takes two bytes at offset 2 and the order code one byte
            // at offset 6. The number is copied with memcpy because a position in a byte buffer
            // need not be aligned for a 16-bit access.
            std::memcpy(entry + 2, &c.lines[i].first, 2);
            entry[6] = c.lines[i].second;
        }
        CallPluginEntry(13, sort);
        EXPECT_EQ(sort->error, 0) << c.lines.size();
        // Customers grow older with their record number, so the oldest first puts the last record,
        // kCustomerCount - 1, in front. The third row sorts with code 0 and brings record 0 back,
        // undoing the second.
        EXPECT_EQ(GetSelectedRecordNumber(0, kCustomers), c.firstRecord < 0 ? before : c.firstRecord)
            << c.lines.size();
    }
}

TEST_P(EngineBridgeTest, FieldValuesOfEveryKindGoAndComeBack)
{
    // Values are set in and read from the current record, so both tables need one: the date row
    // goes to Cities, the others to Customers.
    SelectAllRecords(kCustomers);
    SelectAllRecords(kCities);
    VStr<255> alpha = Str("Zed");
    VWord age(42);
    VLong city(30);
    VText notes;
    notes.FromMacCString("first line");
    VDate founded;
    // Day, month, year: 21 can only be the day.
    const VDateRecord date = { 21, 4, 1753 };
    founded.SetDate(&date);
    struct Case {
        const char* what;
        int16_t table;
        int16_t field;
        const VValueSingle* value;
        // The kind expected on reading, which need not name the field's type: alpha and text
        // fields both come back as kValueString.
        int32_t readKind;
    };
    const Case cases[] = {
        { "alpha", kCustomers, kCustomerName, &alpha, kValueString },
        { "integer", kCustomers, kCustomerAge, &age, kValueWord },
        { "long integer", kCustomers, kCustomerCity, &city, kValueLong },
        { "text", kCustomers, kCustomerNotes, &notes, kValueString },
        { "date", kCities, kCityFounded, &founded, kValueDate },
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(fEngine->SetFieldValue(*c.value, c.table, c.field, false)) << c.what;
        std::unique_ptr<VValue> back(fEngine->GetFieldValue(c.table, c.field, false));
        ASSERT_NE(back, nullptr) << c.what;
        EXPECT_EQ(back->GetValueKind(), c.readKind) << c.what;
        // Comparing the texts lets one check serve all kinds, whatever class the value read back
        // has.
        EXPECT_EQ(Text(back.get()), Text(c.value)) << c.what;
    }
    VEmpty untyped;
    EXPECT_FALSE(fEngine->SetFieldValue(untyped, kCustomers, kCustomerAge, false)) << "an untyped value";
    VBlob blob("xyz", 3);
    EXPECT_FALSE(fEngine->SetFieldValue(blob, kCustomers, kCustomerOrders, false)) << "a subtable field";
    EXPECT_FALSE(fEngine->SetFieldValue(age, kCustomers, 40, false));
}

TEST_P(EngineBridgeTest, TheFieldStreamCarriesTextsPastSixteenBits)
{
    SelectAllRecords(kCustomers);
    // 40,000 bytes: past what a 16-bit length can say.
    std::string data(40000, ' ');
    // The letters repeat every 26 bytes, so a block lost or shifted on the way would nearly always
    // show in the final comparison, which a run of one character would hide.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = char('a' + i % 26);
    {
        // The writer lives in a scope of its own and is gone before the field is read back.
        VRecordStream stream(kCustomers, kCustomerNotes, false);
        ASSERT_EQ(stream.OpenWriting(), 0);
        ASSERT_EQ(stream.PutData(data.data(), 10), 0);
        EXPECT_EQ(stream.Capacity(), 1034) << "the handle grows by what is needed plus 1024";
        EXPECT_EQ(stream.GetSize(), 10u);
        ASSERT_EQ(stream.PutData(data.data() + 10, uint32_t(data.size() - 10)), 0);
        // The handle still has spare room behind the data at this point. Without setSize the host
        // has to go by the length the stream states, not by the size of the handle; the 40000
        // checked below shows that it does.
        EXPECT_EQ(stream.CloseWriting(/*setSize=*/false), 0) << "handed over at full capacity";
        EXPECT_EQ(stream.GetError(), kStreamErrNotOpen);
    }
    std::unique_ptr<VValue> value(fEngine->GetFieldValue(kCustomers, kCustomerNotes, false));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(static_cast<VText*>(value.get())->GetLength(), 40000) << "exactly the data, nothing cut";

    VRecordStream reader(kCustomers, kCustomerNotes, false);
    ASSERT_EQ(reader.OpenReading(), 0);
    // A second opening is refused but does no harm to the first: the size and the reads that
    // follow still work.
    EXPECT_EQ(reader.OpenReading(), kStreamErrAlreadyOpen);
    EXPECT_EQ(reader.GetSize(), 40000u);
    // The answer counts the byte found, so a match right at the position is 1 and not 0. The
    // search leaves the position where it is, as GetData below still delivers all 40,000 bytes.
    EXPECT_EQ(reader.FindByte('a'), 1u) << "a byte at the position itself";
    std::string back(40000, '\0');
    // count goes in as the number of bytes wanted and comes back as the number read. Asking for
    // exactly what is left is not yet an error; the single byte asked for after that is, and sets
    // count to 0.
    uint32_t count = uint32_t(back.size());
    EXPECT_EQ(reader.GetData(back.data(), &count), 0) << "exactly the bytes left";
    EXPECT_EQ(back, data);
    char extra = 0;
    count = 1;
    EXPECT_EQ(reader.DoGetData(&extra, &count), kStreamErrEnd);
    EXPECT_EQ(count, 0u);
    // Closing reports the error left by the read past the end, so a caller that checks only the
    // close still learns of it.
    EXPECT_EQ(reader.CloseReading(), kStreamErrEnd);

    VRecordStream alpha(kCustomers, kCustomerName, false);
    EXPECT_EQ(alpha.OpenReading(), kStreamErrNothing) << "not a text, picture or BLOB field";
    // Writing is not refused on opening, unlike reading. The data is gathered first, and the
    // field's type matters only when closing hands it to the engine, so a writer has to check the
    // result of CloseWriting.
    ASSERT_EQ(alpha.OpenWriting(), 0);
    ASSERT_EQ(alpha.PutData("abc", 3), 0);
    EXPECT_EQ(alpha.CloseWriting(true), kStreamErrEngineRefused);
}

TEST_P(EngineBridgeTest, ASelectionSortsThroughTheBridge)
{
    SelectAllRecords(kCustomers);
    VSelectionSort none(kCustomers);
    EXPECT_EQ(none.Sort(), 0);
    // Looking up a selector that was never called adds it to the map with 0, so the check needs no
    // test for its presence.
    EXPECT_EQ(sCalls[13], 0) << "without lines nothing is sent";

    VSelectionSort byAge(kCustomers);
    byAge.AddField(kCustomers, kCustomerAge, /*ascending=*/false);
    byAge.Sort();
    EXPECT_EQ(sCalls[13], 1);
    std::vector<std::string> first;
    for (int32_t position = 1; position <= 3; ++position) {
        ASSERT_EQ(HostGotoSelectedRecord(kCustomers, position, false, false), 0);
        std::unique_ptr<VValue> name(fEngine->GetFieldValue(kCustomers, kCustomerName, false));
        first.push_back(Text(name.get()));
    }
    EXPECT_EQ(first, (std::vector<std::string>{ "C69", "C68", "C67" }));

    VSelectionSort twoKeys(kCustomers);
    // Lines count in the order they are added. Cities ascending put C69, of city 10, in the first
    // group and C02, of city 30, in the last; names descending within a city then make C69 the
    // very first and C02 the very last.
    twoKeys.AddField(kCustomers, kCustomerCity, true);
    twoKeys.AddField(kCustomers, kCustomerName, false);
    twoKeys.Sort();
    ASSERT_EQ(HostGotoSelectedRecord(kCustomers, 1, false, false), 0);
    std::unique_ptr<VValue> name(fEngine->GetFieldValue(kCustomers, kCustomerName, false));
    EXPECT_EQ(Text(name.get()), "C69") << "city 10 first, then names from the last";
    ASSERT_EQ(HostGotoSelectedRecord(kCustomers, kCustomerCount, false, false), 0);
    name.reset(fEngine->GetFieldValue(kCustomers, kCustomerName, false));
    EXPECT_EQ(Text(name.get()), "C02") << "city 30 last, its lowest name at the end";

    VSelectionSort wrong(kCustomers);
    wrong.AddField(kCustomers, 40, true);
    // The unknown field is found out by the host, not by AddField or Sort, so this call is sent as
    // well and accounts for the third 0 in sSortSwitches.
    wrong.Sort();
    ASSERT_EQ(HostGotoSelectedRecord(kCustomers, 1, false, false), 0);
    name.reset(fEngine->GetFieldValue(kCustomers, kCustomerName, false));
    EXPECT_EQ(Text(name.get()), "C69") << "a refused sort leaves the order as it was";

    VSelectionSort byCity(kCustomers);
    // The age is the first key and alone decides that C00 leads. The line on Cities is there to
    // make the sort cross a relation, which is what turns the switch to 1.
    byCity.AddField(kCustomers, kCustomerAge, true);
    byCity.AddField(kCities, kCityName, true);
    byCity.Sort();
    EXPECT_EQ(sSortSwitches, (std::vector<int>{ 0, 0, 0, 1 })) << "a line on a related table sets the switch";
    ASSERT_EQ(HostGotoSelectedRecord(kCustomers, 1, false, false), 0);
    name.reset(fEngine->GetFieldValue(kCustomers, kCustomerName, false));
    EXPECT_EQ(Text(name.get()), "C00");
}

TEST_P(EngineBridgeTest, FieldsOfARangeOfTheSelectionBecomeArrays)
{
    SelectAllRecords(kCustomers);
    VSelectionToArrayRequest request(kCustomers);
    EXPECT_EQ(request.GetFieldCount(), 0);
    ASSERT_TRUE(request.AddField(kCustomers, kCustomerName));
    ASSERT_TRUE(request.AddField(kCustomers, kCustomerAge));
    EXPECT_EQ(request.GetFieldCount(), 2);
    // A pair takes 4 bytes, so 12 + 2 * 4 = 20. The size is checked before the third field is
    // added, which would make it longer.
    EXPECT_EQ(TbGetHandleSize(request.RequestData()), 20) << "two pairs after the 12-byte head";
    ASSERT_TRUE(request.AddField(kCities, kCityName));

    // The arguments are a first position and a count, not a first and a last: three records from
    // position 2 are C01, C02 and C03.
    Handle result = request.Execute(2, 3);
    ASSERT_NE(result, nullptr);
    int16_t kind = 0;
    HostVariable names;
    // Result arrays are numbered from 1 in the order the fields were added, and kind tells which
    // element calls suit the array.
    ASSERT_TRUE(HostGetResultArray(result, 1, &kind, &names));
    EXPECT_EQ(kind, kVarTextArray);
    ASSERT_EQ(HostGetArraySize(names), 3);
    VStr<255> text;
    VEngine::GetTextElement(names, 1, text);
    EXPECT_EQ(Text(text), "C01") << "position 2 is the first asked";
    HostVariable ages;
    ASSERT_TRUE(HostGetResultArray(result, 2, &kind, &ages));
    EXPECT_EQ(kind, kVarIntegerArray);
    // The third element belongs to C03, whose age is 3.
    EXPECT_EQ(VEngine::GetElementAsLong(ages, 3), 3);
    HostVariable cities;
    ASSERT_TRUE(HostGetResultArray(result, 3, &kind, &cities));
    VEngine::GetTextElement(cities, 1, text);
    EXPECT_EQ(Text(text), "Rome") << "another table's field is read through the relation";
    EXPECT_FALSE(HostGetResultArray(result, 4, &kind, &cities));
    HostDisposeResult(result);

    // A request can be run again with another range; its fields stay. Each result is a separate
    // handle, which the test disposes once its arrays have been read.
    result = request.Execute(0, 0);
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(HostGetResultArray(result, 1, &kind, &names));
    EXPECT_EQ(HostGetArraySize(names), kCustomerCount) << "0 asks for the whole selection";
    HostDisposeResult(result);

    VSelectionToArrayRequest wrong(kCustomers);
    // AddField takes the number without checking it against the table. The request fails as a
    // whole when it runs, and null leaves nothing to dispose.
    ASSERT_TRUE(wrong.AddField(kCustomers, 40));
    EXPECT_EQ(wrong.Execute(0, 0), nullptr);
}

TEST_P(EngineBridgeTest, TextComparisonKeepsTheWildcardSecond)
{
    const unsigned char a[] = "abc";
    const unsigned char b[] = "abd";
    const unsigned char wild[] = "ab@";
    // The lengths are passed along, so the closing zero of the literals takes no part in the
    // comparison.
    EXPECT_EQ(HostCompareText(a, 3, b, 3), -1);
    EXPECT_EQ(HostCompareText(b, 3, a, 3), 1);
    EXPECT_EQ(HostCompareText(a, 3, a, 3), 0);
    // The texts are swapped before the call and the answer turned back, so
    // the order seen by the caller stays that of its own arguments.
    EXPECT_EQ(HostCompareText(wild, 3, a, 3), -HostCompareText(a, 3, wild, 3));
}

TEST_P(EngineBridgeTest, RepeatedCallsGiveTheProcessorAwayAsAsked)
{
    struct Case {
        int32_t count;
        int32_t yields;
        int32_t checks;
    };
    // A count of 0 or less gives one immediate yield and no checks; a positive count gives that
    // many time slice checks and no yield, so 3 means three.
    const Case cases[] = { { 0, 1, 0 }, { -1, 1, 0 }, { 3, 0, 3 } };
    for (const Case& c : cases) {
        // Emptied for each row, or the yields of the first two rows would add up to 2.
        sCalls.clear();
        fEngine->CallHostRepeated(c.count);
        EXPECT_EQ(sCalls[kHostSelectorYieldNow], c.yields) << c.count;
        EXPECT_EQ(sCalls[kHostSelectorCheckTimeSlice], c.checks) << c.count;
    }
}

TEST_P(EngineBridgeTest, EngineInformationIsKeptByTheEngineObject)
{
    EXPECT_EQ(fEngine->ClientVersion(), kHostClientVersion);
    EXPECT_FALSE(fEngine->IsCompiled());
    // Both start at 0, which neither answer is, so the call must have written them.
    int32_t pivot = 0;
    int32_t century = 0;
    fEngine->GetCenturySettings(&pivot, &century);
    EXPECT_EQ(pivot, 30);
    EXPECT_EQ(century, 19);
    EXPECT_TRUE(fEngine->CanAccessData());
    VStr<255> listName;
    HostGetListName(0, listName);
    // The text is compared exactly as the host answers it, so a change to its spelling there has
    // to be made here too.
    EXPECT_EQ(Text(listName), "Unknow");
    EXPECT_FALSE(fEngine->GetStructureFolder(listName)) << "the structure is the server's: no folder here";
}

// Each test runs twice, false as SameOrder and true as OtherOrder. No expectation above looks at
// the parameter, so the bridge has to give the same results with either byte order.
INSTANTIATE_TEST_SUITE_P(ByteOrders, EngineBridgeTest, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "OtherOrder" : "SameOrder"; });

} // namespace
