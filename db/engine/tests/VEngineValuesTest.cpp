// The variable records of the engine bridge as the framework reads and
// writes them without an engine: kind tables, the element routines of
// one- and two-dimensional arrays, text records and value conversions.
#include "db/engine/VEngineValues.h"

#include "db/engine/EnginePictures.h"
#include "db/engine/VEngine.h"
#include "db/engine/VEngineWrappers.h"
#include "framework/core/VArrayBoolean.h"
#include "framework/core/VArrayLong.h"
#include "framework/core/VArrayReal.h"
#include "framework/core/VArrayString.h"
#include "framework/core/VArrayWord.h"
#include "framework/core/VBoolean.h"
#include "framework/core/VDate.h"
#include "framework/core/VLong.h"
#include "framework/core/VPointer.h"
#include "framework/core/VReal.h"
#include "framework/core/VStr.h"
#include "framework/core/VText.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// The record is zeroed before its kind is set, so an array or text record starts with a null
// handle and a count of 0, and can be resized, filled or cleared at once.
HostVariable Record(uint8_t kind)
{
    HostVariable record;
    std::memset(&record, 0, sizeof record);
    SetHostVariableKind(&record, kind);
    return record;
}

// The cast is not checked, so the value must be a single one; an array value must not be passed
// here.
std::string TextOf(const VValue& value)
{
    VStr<255> text;
    static_cast<const VValueSingle&>(value).GetText(text, nullptr, -1);
    char bytes[256];
    text.ToCString(bytes, sizeof bytes, kCharSetMacRoman);
    return bytes;
}

TEST(VEngineValuesTest, KindTablesMapValueKindsBothWays)
{
    struct Case {
        int32_t valueKind;
        int32_t variableKind;
        int32_t backToValue;
    };
    // The two tables are not exact inverses. A time array is stored as a long array and comes back
    // as one, and money has no variable kind, so it becomes undefined and comes back empty.
    const Case cases[] = {
        { kValueBoolean, kVarBoolean, kValueBoolean }, { kValueWord, kVarInteger, kValueWord },
        { kValueLong, kVarLong, kValueLong }, { kValueReal, kVarReal, kValueReal },
        { kValueTime, kVarTime, kValueTime }, { kValueDate, kVarDate, kValueDate },
        { kValueString, kVarText, kValueString }, { kValueBlob, kVarBlob, kValueBlob },
        { kValuePicture, kVarPicture, kValuePicture }, { kValueArrayBoolean, kVarBooleanArray, kValueArrayBoolean },
        { kValueArrayWord, kVarIntegerArray, kValueArrayWord }, { kValueArrayLong, kVarLongArray, kValueArrayLong },
        { kValueArrayReal, kVarRealArray, kValueArrayReal }, { kValueArrayTime, kVarLongArray, kValueArrayLong },
        { kValueArrayDate, kVarDateArray, kValueArrayDate }, { kValueArrayString, kVarTextArray, kValueArrayString },
        { kValueMoney, kVarUndefined, kValueEmpty },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HostVariableKindOfValueKind(c.valueKind), c.variableKind) << "value kind " << c.valueKind;
        EXPECT_EQ(HostValueKindOfVariableKind(c.variableKind), c.backToValue) << "value kind " << c.valueKind;
    }
    // These two kinds do not come out of the table above. They are further stored forms of
    // strings, so they can be read as values but are not chosen when a value is written.
    EXPECT_EQ(HostValueKindOfVariableKind(kVarAlpha), kValueString);
    EXPECT_EQ(HostValueKindOfVariableKind(kVarStringArray), kValueArrayString);
}

TEST(VEngineValuesTest, ScopePrefixesOfVariableNames)
{
    struct Case {
        const char* name;
        int32_t kind;
        int32_t scope;
        const char* stripped;
    };
    // The interprocess mark is either the two characters '<>' or the single byte D7, and a lone
    // '<' is part of the name. In the last row the kind is not that of a name, so it comes back as
    // the scope and the '$' stays. A name that begins with a letter from a to f could not follow
    // the D7 escape directly, since it would be read as part of it.
    const Case cases[] = {
        { "count", kVariableKindName, kVariableScopeProcess, "count" },
        { "<>shared", kVariableKindName, kVariableScopeInterprocess, "shared" },
        { "\xD7shared", kVariableKindName, kVariableScopeInterprocess, "shared" },
        { "$local", kVariableKindName, kVariableScopeLocal, "local" },
        { "<", kVariableKindName, kVariableScopeProcess, "<" },
        { "", kVariableKindName, kVariableScopeProcess, "" },
        { "$kept", 3, 3, "$kept" },
    };
    for (const Case& c : cases) {
        VStr<255> name;
        name.FromMacCString(c.name);
        unsigned char out[256];
        // The name comes back as a Pascal string, which needs up to 256 bytes with its length
        // byte.
        EXPECT_EQ(StripVariablePrefix(out, name, c.kind), c.scope) << c.name;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), c.stripped) << c.name;
    }
}

TEST(VEngineValuesTest, NumberArraysConvertEveryElementToTheAskedType)
{
    for (uint8_t kind : { kVarRealArray, kVarIntegerArray, kVarLongArray }) {
        HostVariable record = Record(kind);
        ASSERT_TRUE(HostResizeArray(&record, 3));
        // The real array keeps the fraction and loses it on reading as a long, while the other two
        // have no room for it. Both ways must give -2, not the -3 that rounding would give.
        HostSetElementFromReal(&record, 1, -2.75);
        // 70000 does not fit in 16 bits, so element 2 is not compared for the integer array. For
        // the long array, reading it as a word gives 70000 - 65536 = 4464.
        HostSetElementFromLong(&record, 2, 70000);
        HostSetElementFromWord(&record, 3, -5);
        EXPECT_EQ(VEngine::GetElementAsLong(record, 1), -2) << int(kind) << ": reals truncate toward zero";
        EXPECT_EQ(VEngine::GetElementAsLong(record, 3), -5) << int(kind);
        // Elements are numbered from 1, so 4 is the first one past an array of three.
        EXPECT_EQ(VEngine::GetElementAsLong(record, 4), 0) << int(kind) << ": past the end reads 0";
        if (kind == kVarRealArray) {
            EXPECT_DOUBLE_EQ(HostGetElementAsReal(record, 1), -2.75);
        }
        if (kind == kVarLongArray) {
            EXPECT_EQ(VEngine::GetElementAsWord(record, 2), int16_t(70000 & 0xFFFF)) << "the low 16 bits";
        }
        EXPECT_TRUE(HostAppendLong(&record, 9));
        EXPECT_EQ(HostGetArraySize(record), 4);
        EXPECT_EQ(VEngine::GetElementAsLong(record, 4), 9);
        // Two elements are removed starting with the first. Of -2, 70000, -5 and 9 the last two
        // stay, and -5 becomes element 1.
        HostDeleteArrayElements(&record, 1, 2);
        EXPECT_EQ(HostGetArraySize(record), 2);
        EXPECT_EQ(VEngine::GetElementAsLong(record, 1), -5) << int(kind) << ": the tail moves down";
        // The elements live in a handle that belongs to the record, so each round has to clear its
        // own.
        VEngine::ClearVariableRecord(&record);
    }
}

TEST(VEngineValuesTest, BooleanArraysKeepOneBitPerElement)
{
    HostVariable record = Record(kVarBooleanArray);
    ASSERT_TRUE(HostResizeArray(&record, 9));
    EXPECT_EQ(TbGetHandleSize(HostVariableHandle(record)), 2) << "nine elements fill two bytes";
    // The element number itself, counted from 1, is the bit index: 8 / 8 = 1 gives the byte and 8
    // % 8 = 0 the bit.
    HostSetBooleanElement(&record, 8, true);
    EXPECT_EQ(uint8_t((*HostVariableHandle(record))[1]), 0x01) << "element 8 is bit 0 of the second byte";
    HostSetBooleanElement(&record, 3, true);
    // Removing element 2 moves 3 to 2 and 8 to 7. The second move carries a bit from the second
    // byte back into the first, and the unset element 9 becomes element 8.
    HostDeleteArrayElements(&record, 2, 1);
    EXPECT_TRUE(VEngine::GetBooleanElement(record, 2)) << "the bits above the removed one move down";
    EXPECT_TRUE(VEngine::GetBooleanElement(record, 7));
    EXPECT_FALSE(VEngine::GetBooleanElement(record, 8));
    VEngine::ClearVariableRecord(&record);
}

TEST(VEngineValuesTest, TextElementsHoldTextsOfAnyLength)
{
    HostVariable record = Record(kVarTextArray);
    // The length is beyond what a signed 16-bit count can hold, so a short length anywhere on the
    // way would show.
    const std::string longText(40000, 'q');
    VText text;
    text.FromMacCString(longText.c_str());
    ASSERT_TRUE(HostAppendText(&record, text));
    VText back;
    VEngine::GetTextElement(record, 1, back);
    EXPECT_EQ(back.GetLength(), 40000) << "no cut at 31,999 characters";
    VEngine::ClearVariableRecord(&record);

    // The same long text goes into a string array, whose elements are slots of a fixed size, so
    // here it is cut.
    HostVariable strings = Record(kVarStringArray);
    ASSERT_TRUE(HostAppendText(&strings, text));
    VStr<255> slot;
    VEngine::GetTextElement(strings, 1, slot);
    EXPECT_EQ(slot.GetLength(), kVarGrowSlotSize - 1) << "a string slot keeps its size less one";
    VEngine::ClearVariableRecord(&strings);
}

TEST(VEngineValuesTest, TwoDimensionalRowsWorkAsOneDimensionalArrays)
{
    HostVariable record = Record(kVarArray2D);
    // The block has three row records for a row count of 2. Rows are numbered from 1, so rows 1
    // and 2 can be used and row 3 counts as past the end. The first byte of each record is the
    // kind of the row's elements.
    Handle rows = TbNewHandleClear(3 * kVarRowRecordSize);
    for (int32_t r = 0; r < 3; ++r)
        (*rows)[r * kVarRowRecordSize] = char(kVarLongArray);
    SetHostVariableHandle(&record, rows);
    // For a two-dimensional array the value field holds the number of rows; the size of each row
    // is kept apart from it and set by Host2DResizeRow.
    SetHostVariableLong(&record, kVarValueOffset, 2);
    EXPECT_EQ(Host2DGetKind(record), kVarLongArray);
    ASSERT_TRUE(Host2DResizeRow(&record, 2, 4));
    EXPECT_EQ(Host2DRowSize(record, 2), 4);
    EXPECT_EQ(Host2DRowSize(record, 3), 0) << "past the rows";
    Host2DSetLong(&record, 2, 4, 77);
    // The write to element 0 has to be ignored, and reading it back gives 0 and not the 5.
    Host2DSetLong(&record, 2, 0, 5);
    EXPECT_EQ(Host2DGetLong(record, 2, 4), 77);
    EXPECT_EQ(Host2DGetLong(record, 2, 0), 0) << "element 0 of a row cannot be written";
    HostVariable plain = Record(kVarLong);
    // A record that is not two-dimensional gives -1, which keeps it apart from any real element
    // kind.
    EXPECT_EQ(Host2DGetKind(plain), -1);
    // This is the only release in the test, so it has to free the elements of row 2 as well as the
    // block of rows.
    VEngine::ClearVariableRecord(&record);
}

TEST(VEngineValuesTest, RecordsBecomeValuesOfTheirKind)
{
    HostVariable real = Record(kVarReal);
    SetHostVariableReal(&real, 2.5);
    HostVariable longint = Record(kVarLong);
    SetHostVariableLong(&longint, kVarValueOffset, -7);
    HostVariable boolean = Record(kVarBoolean);
    SetHostVariableLong(&boolean, kVarValueOffset, 1);
    HostVariable alpha = Record(kVarAlpha);
    // The literal is split because a, b and c are hexadecimal digits and would otherwise be read
    // as part of the escape. The characters lie inside the record itself, after their length byte.
    std::memcpy(alpha.bytes + kVarStringOffset, "\x03" "abc", 4);
    HostVariable date = Record(kVarDate);
    // The words at offsets 2, 4 and 6 are day, month and year. 14 cannot be a month, so a swap of
    // the first two would show.
    SetHostVariableWord(&date, 2, 14);
    SetHostVariableWord(&date, 4, 12);
    SetHostVariableWord(&date, 6, 2026);
    struct Case {
        HostVariable* record;
        int32_t valueKind;
    };
    const Case cases[] = {
        { &real, kValueReal }, { &longint, kValueLong }, { &boolean, kValueBoolean }, { &alpha, kValueString },
        { &date, kValueDate },
    };
    for (const Case& c : cases) {
        // Each record goes to a value, into a second record and back to a value. The values are
        // compared as text because the second record need not have the kind of the first: a string
        // from an alpha record may be stored in another form.
        std::unique_ptr<VValue> value(VEngine::VariableToValue(c.record, true, false));
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->GetValueKind(), c.valueKind);
        HostVariable again;
        std::memset(&again, 0, sizeof again);
        VEngine::ValueToParameter(*value, &again);
        std::unique_ptr<VValue> back(VEngine::VariableToValue(&again, false, false));
        EXPECT_EQ(TextOf(*back), TextOf(*value)) << "kind " << c.valueKind;
        // The second record may own a handle, so it is cleared in each round. The five source
        // records hold their values inline and need no release.
        VEngine::ClearVariableRecord(&again);
    }
}

TEST(VEngineValuesTest, LongTextsGoAsTextRecordsNotCutStrings)
{
    VText text;
    text.FromMacCString(std::string(300, 'x').c_str());
    HostVariable record;
    std::memset(&record, 0, sizeof record);
    // A text of 300 characters does not fit in a string record, whose limit is 255, so it becomes
    // a text record with its length in the value field.
    VEngine::ValueToParameter(text, &record);
    EXPECT_EQ(HostVariableKind(record), kVarText);
    EXPECT_EQ(HostVariableLong(record, kVarValueOffset), 300);
    VEngine::ClearVariableRecord(&record);

    VStr<255> shortText;
    shortText.FromMacCString("short");
    VEngine::ValueToParameter(shortText, &record);
    EXPECT_EQ(HostVariableKind(record), kVarString);
    // In a string record the value field holds the capacity, 255 for this string, and not the 5
    // characters of the text.
    EXPECT_EQ(HostVariableWord(record, kVarValueOffset), 255);
}

TEST(VEngineValuesTest, ArrayValuesFillRecordsAndComeBack)
{
    VArrayLong numbers(3);
    // The array classes take the value first and the element second, the other way round from the
    // element routines of the records.
    numbers.SetLong(30, 1);
    numbers.SetLong(10, 2);
    numbers.SetLong(20, 3);
    // No entry point is needed: filling a record from a value is done without asking the host.
    VEngine engine(nullptr);
    HostVariable record;
    std::memset(&record, 0, sizeof record);
    // An undefined record leaves the choice of kind to the fill, which takes it from the value;
    // here that is a long array.
    SetHostVariableKind(&record, kVarUndefined);
    engine.FillVariableFromValue(numbers, &record);
    EXPECT_EQ(HostVariableKind(record), kVarLongArray);
    EXPECT_EQ(HostGetArraySize(record), 3);
    std::unique_ptr<VValue> back(VEngine::VariableToValue(&record, false, false));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetValueKind(), kValueArrayLong);
    EXPECT_EQ(static_cast<VArrayLong&>(*back).GetLong(2), 10);
    // The old elements must be released before the record gets another kind, because setting the
    // kind does not free them.
    VEngine::ClearVariableRecord(&record);

    VArrayBoolean flags(9);
    // Nine flags reach into a second byte. Setting just the last one and checking element 8 beside
    // it shows a copy that is off by one bit.
    flags.SetBoolean(true, 9);
    SetHostVariableKind(&record, kVarUndefined);
    engine.FillVariableFromValue(flags, &record);
    EXPECT_TRUE(VEngine::GetBooleanElement(record, 9));
    EXPECT_FALSE(VEngine::GetBooleanElement(record, 8));
    VEngine::ClearVariableRecord(&record);
}

TEST(VEngineValuesTest, NumberArraysAreCopiedFromTheirBlockIntoEitherKindOfRecord)
{
    // Words, longs and reals read from the locked block, into a long and a
    // real array record; the block is unlocked again (it still grows).
    VArrayWord words(3);
    VArrayLong longs(3);
    VArrayReal reals(3);
    for (int32_t i = 1; i <= 3; ++i) {
        // The words are negative so that a copy that loses the sign shows: -7 read as unsigned
        // would be 65529. The longs are beyond 16 bits and the reals have a fraction, for the same
        // purpose.
        words.SetLong(-i * 7, i);
        longs.SetLong(100000 * i, i);
        reals.SetReal(i + 0.5, i);
    }
    struct Case {
        VArrayValue* array;
        uint8_t kind;
        double expected[3];
    };
    // For reals copied into a long array, the expected numbers come from the array's own GetLong,
    // so the copy has to follow the same rule for fractions as reading a single element. The
    // arrays must be filled before this table is built.
    const Case cases[] = {
        { &words, kVarLongArray, { -7, -14, -21 } }, { &words, kVarRealArray, { -7, -14, -21 } },
        { &longs, kVarLongArray, { 100000, 200000, 300000 } }, { &longs, kVarRealArray, { 100000, 200000, 300000 } },
        { &reals, kVarRealArray, { 1.5, 2.5, 3.5 } }, { &reals, kVarLongArray, { double(reals.GetLong(1)), double(reals.GetLong(2)), double(reals.GetLong(3)) } },
    };
    VEngine engine(nullptr);
    for (const Case& c : cases) {
        // The record already has an array kind, and the fill has to convert to it instead of
        // choosing one from the value.
        HostVariable record = Record(c.kind);
        engine.FillVariableFromValue(*c.array, &record);
        ASSERT_EQ(HostGetArraySize(record), 3);
        std::unique_ptr<VValue> back(VEngine::VariableToValue(&record, false, false));
        ASSERT_NE(back, nullptr);
        for (int32_t i = 1; i <= 3; ++i)
            EXPECT_DOUBLE_EQ(back->GetReal(i), c.expected[i - 1]) << "element " << i << " kind " << int(c.kind);
        VEngine::ClearVariableRecord(&record);
        c.array->SetCount(4000, true);
        EXPECT_EQ(c.array->GetCount(), 4000) << "the block was unlocked again: it grows";
        // Each array appears in two rows of the table, so it goes back to three elements for the
        // next one.
        c.array->SetCount(3, true);
    }
}

TEST(VEngineValuesTest, APointerTravelsAsAHandleOfItsRecord)
{
    // Field 2 and table 3 differ, so exchanging them would show. The offsets count from the start
    // of the record.
    uint8_t bytes[kPointerRecordSize + 2] = {};
    bytes[kPointerFieldOffset] = 2;
    bytes[kPointerTableOffset] = 3;
    const VPointer pointer(bytes);
    HostVariable record = Record(kVarUndefined);
    VEngine::ValueToParameter(pointer, &record);
    EXPECT_EQ(HostVariableKind(record), kVarPointer);
    Handle h = HostVariableHandle(record);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(TbGetHandleSize(h), kPointerRecordSize);
    EXPECT_EQ(std::memcmp(*h, pointer.Record(), kPointerRecordSize), 0);
    // The record owns the handle: clearing it frees it (the leak check).
    VEngine::ClearVariableRecord(&record);
    // The handle field must be null after clearing, so that clearing the record again cannot free
    // the same block twice.
    EXPECT_EQ(HostVariableHandle(record), nullptr);
}

TEST(VEngineValuesTest, PictureHandlesCarrySixSpareBytesOnlyWhenAsked)
{
    const uint8_t data[] = { 0, 12, 0, 0, 0, 0, 0, 10, 0, 10, 0x11, 0x01 };
    std::unique_ptr<VValue> picture(NewEnginePicture(data, int32_t(sizeof data)));
    for (const bool reserve : { true, false }) {
        // The size starts at -1, so the check below shows that the call has written it.
        int32_t size = -1;
        Handle h = VEngine::MakePictureHandle(static_cast<VValueSingle&>(*picture), &size, reserve);
        ASSERT_NE(h, nullptr);
        // The 12 bytes of data give a handle of 18 bytes with the reserve and of 12 without it.
        // The size reported includes the spare bytes.
        const int32_t expected = int32_t(sizeof data) + (reserve ? 6 : 0);
        EXPECT_EQ(size, expected);
        EXPECT_EQ(TbGetHandleSize(h), expected);
        EXPECT_EQ(std::memcmp(*h, data, sizeof data), 0);
        // The spare bytes must be cleared, not left with whatever the new block happened to hold.
        if (reserve)
            EXPECT_EQ(std::memcmp(*h + sizeof data, "\0\0\0\0\0\0", 6), 0);
        // The handle belongs to the caller, who has to dispose of it.
        TbDisposeHandle(h);
    }
    // A value that is not a picture gives no handle, and the size is set to 0 instead of staying
    // at -1.
    VLong notAPicture(5);
    int32_t size = -1;
    EXPECT_EQ(VEngine::MakePictureHandle(notAPicture, &size, true), nullptr);
    EXPECT_EQ(size, 0);
}

} // namespace
