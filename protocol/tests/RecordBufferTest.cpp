/*
 * Tests the life of a record buffer: field values are set in it, packed into a byte image, read
 * back from that image and compared. RoundTrip carries most of this: it computes the size, packs,
 * checks the size against the bytes written, and reads the image into a second record that the
 * caller must release. Other tests read or assign a record through a table definition that differs
 * from the one it was made with, and check which reads leave the stored slot alone and which
 * rewrite it. The rest cover refused packing, before images, change stamps and placeholders.
 * Fields are numbered from 1 in calls, while fieldTable is indexed from 0, so field 4 is
 * fieldTable[3].
 */
#include "protocol/FieldTypes.h"
#include "protocol/RecordBuffer.h"
#include "protocol/StructureBytes.h"
#include "protocol/VTableDef.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "protocol/tests/RecordBufferTestSupport.h"

#include "framework/core/HandleHelpers.h"
#include "platform/toolbox/TbMemory.h"

namespace {

// Fields 1..12: one of every type; field 12 a subtable of (Item alpha,
// Count integer).
StructureDescription EveryType()
{
    StructureDescription d;
    TableDescription t;
    t.name = "Everything";
    // The tests address fields by literal number, which is the position in this list counted from
    // 1. Inserting a field anywhere but at the end shifts the numbers used throughout the tests.
    t.fields = {MakeField("Alpha", kFieldAlpha), MakeField("Real", kFieldReal), MakeField("Text", kFieldText),
        MakeField("Picture", kFieldPicture), MakeField("Date", kFieldDate), MakeField("Boolean", kFieldBoolean),
        MakeField("Integer", kFieldInteger), MakeField("Long", kFieldLongInteger), MakeField("Time", kFieldTime),
        MakeField("Int64", kFieldInteger64), MakeField("Blob", kFieldBlob)};
    FieldDescription lines = MakeField("Lines", kFieldSubtable);
    lines.subtableFields = {MakeField("Item", kFieldAlpha), MakeField("Count", kFieldInteger)};
    // Appended after the eleven fields above, so the subtable becomes field 12, the number passed
    // to Subtable and GetSubselection.
    t.fields.push_back(lines);
    d.tables.push_back(t);
    return d;
}

// Builds a length-prefixed string: byte 0 holds the count and the characters follow, so "abc" is
// stored as 3, a, b, c. The length is not checked, so s must fit in the alpha array and in one
// byte. The longest used here is 80 characters.
FieldValue Alpha(const std::string& s)
{
    FieldValue v;
    v.alpha[0] = uint8_t(s.size());
    std::memcpy(v.alpha + 1, s.data(), s.size());
    return v;
}

// Takes the length from byte 0, not from a terminating zero, so anything left behind the counted
// characters is ignored.
std::string AlphaOf(const FieldValue& v) { return std::string(reinterpret_cast<const char*>(v.alpha + 1), v.alpha[0]); }

// Puts the bytes into a new handle and records their count in blockLength. The tests pass the
// result straight to SetRecordFieldValue and do not dispose of the handle themselves.
FieldValue Block(const std::string& bytes)
{
    FieldValue v;
    v.block = TbNewHandle(int32_t(bytes.size()));
    std::memcpy(*v.block, bytes.data(), bytes.size());
    v.blockLength = int32_t(bytes.size());
    return v;
}

std::string BlockOf(const FieldValue& v)
{
    // No block and a block of zero bytes both give an empty string, so a test that must tell them
    // apart compares v.block with nullptr.
    if (v.block == nullptr)
        return "";
    // The length comes from the handle itself and not from blockLength, so comparing both, as the
    // 40000 character case does, checks that the two agree.
    return std::string(*v.block, size_t(TbGetHandleSize(v.block)));
}

// Packs the record and reads the image back; checks the packed size
// against the computed one.
RecordBuffer* RoundTrip(const VTableDef* def, RecordBuffer* record, std::vector<uint8_t>* imageOut = nullptr)
{
    // Asked for before packing, because the buffer is sized from it and both positions are
    // compared with it afterwards.
    int32_t computed = ComputePackedRecordSize(def, record, -2);
    // The 16 spare bytes let a record that packs longer than computed still fit, up to that
    // margin, so the error shows up as a wrong position and not only as a refusal.
    std::vector<uint8_t> image(size_t(computed) + 16, 0xEE);
    int32_t position = 0;
    EXPECT_EQ(PackRecord(def, record, -1, image.data(), int32_t(image.size()), &position), 0);
    EXPECT_EQ(position, computed);
    // Cuts the spare bytes off, so the reader gets exactly what was packed and would run out of
    // data if it needed more.
    image.resize(size_t(position));
    if (imageOut != nullptr)
        *imageOut = image;
    int32_t readPosition = 0;
    RecordBuffer* back = nullptr;
    // These are EXPECT checks, which do not stop the test, so back may still be null on return.
    // Callers assert on it before using it.
    EXPECT_EQ(ReadRecordImage(def, image.data(), int32_t(image.size()), &readPosition, false, &back), 0);
    EXPECT_EQ(readPosition, computed);
    return back;
}

// Gives each test a freshly loaded structure with the twelve fields. fDef comes from fStructure
// and is used only while fStructure is alive.
class RecordBufferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fStructure = LoadDescription(EveryType());
        // A fatal failure here makes the framework skip the test body, so TableDef is not called
        // on a null structure. Tables are numbered from 1.
        ASSERT_NE(fStructure, nullptr);
        fDef = fStructure->TableDef(1);
    }

    std::unique_ptr<VStructure> fStructure;
    VTableDef* fDef = nullptr;
};

// Every field type: a value set in a new record comes back unchanged from
// its record image, and the image is exactly as long as computed.
TEST_F(RecordBufferTest, ImagesRoundTripEveryFieldType)
{
    // The members are plain function pointers, so the lambdas in the table must not capture
    // anything. check runs twice per case, first on the value read from the new record and then on
    // the value read from its packed copy.
    struct Case {
        const char* what;
        int16_t field;
        FieldValue (*make)();
        void (*check)(const FieldValue&);
    };
    const Case cases[] = {
        {"alpha, 3 characters", 1, [] { return Alpha("abc"); }, [](const FieldValue& v) { EXPECT_EQ(AlphaOf(v), "abc"); }},
        {"alpha, 80 characters", 1, [] { return Alpha(std::string(80, 'z')); },
            [](const FieldValue& v) { EXPECT_EQ(AlphaOf(v), std::string(80, 'z')); }},
        {"alpha, empty", 1, [] { return Alpha(""); }, [](const FieldValue& v) { EXPECT_EQ(AlphaOf(v), ""); }},
        {"real", 2, [] { FieldValue v; v.real = -1234.5678e-3; return v; },
            [](const FieldValue& v) { EXPECT_EQ(v.real, -1234.5678e-3); }},
        {"real, huge", 2, [] { FieldValue v; v.real = 1.5e300; return v; },
            [](const FieldValue& v) { EXPECT_EQ(v.real, 1.5e300); }},
        {"text", 3, [] { return Block("hello"); }, [](const FieldValue& v) { EXPECT_EQ(BlockOf(v), "hello"); }},
        {"text of 40000 characters keeps its 32-bit length", 3, [] { return Block(std::string(40000, 't')); },
            [](const FieldValue& v) {
                // 40000 is above 32767, the largest signed 16-bit value, so a length cut to 16
                // bits would come back as -25536.
                EXPECT_EQ(v.blockLength, 40000);
                EXPECT_EQ(BlockOf(v), std::string(40000, 't'));
            }},
        {"picture", 4, [] { return Block("0123456789ABCDEF"); },
            [](const FieldValue& v) { EXPECT_EQ(BlockOf(v), "0123456789ABCDEF"); }},
        {"date", 5, [] { FieldValue v; v.date[0] = 31; v.date[1] = 12; v.date[2] = 2026; return v; },
            [](const FieldValue& v) {
                EXPECT_EQ(v.date[0], 31);
                EXPECT_EQ(v.date[1], 12);
                EXPECT_EQ(v.date[2], 2026);
            }},
        {"boolean", 6, [] { FieldValue v; v.word = 7; return v; }, [](const FieldValue& v) { EXPECT_EQ(v.word, 1); }},
        {"integer", 7, [] { FieldValue v; v.word = -32768; return v; }, [](const FieldValue& v) { EXPECT_EQ(v.word, -32768); }},
        {"long integer", 8, [] { FieldValue v; v.longValue = -2000000000; return v; },
            [](const FieldValue& v) { EXPECT_EQ(v.longValue, -2000000000); }},
        {"time", 9, [] { FieldValue v; v.longValue = 86399; return v; }, [](const FieldValue& v) { EXPECT_EQ(v.longValue, 86399); }},
        {"integer 64", 10, [] { FieldValue v; v.integer64 = INT64_MIN + 5; return v; },
            [](const FieldValue& v) { EXPECT_EQ(v.integer64, INT64_MIN + 5); }},
        {"BLOB of 70000 bytes", 11, [] { return Block(std::string(70000, '\x01')); },
            [](const FieldValue& v) { EXPECT_EQ(v.blockLength, 70000); }},
        {"BLOB, empty", 11, [] { return FieldValue(); }, [](const FieldValue& v) { EXPECT_EQ(v.block, nullptr); }},
    };
    // Each case gets its own record with just one field assigned. The boolean case sets 7 and
    // expects 1 from the first check on, so the value is already reduced to 0 or 1 before any
    // packing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordBuffer* record = NewRecordBuffer(fDef);
        ASSERT_NE(record, nullptr);
        // make() runs once and its result is handed over here. A block it creates is not touched
        // again by the test, only read back through the record.
        SetRecordFieldValue(fDef, record, c.field, c.make());
        FieldValue before;
        GetRecordFieldValue(fDef, record, c.field, &before);
        // Checking before the round trip separates a fault in setting or getting from one in
        // packing or reading the image.
        c.check(before);
        RecordBuffer* back = RoundTrip(fDef, record);
        ASSERT_NE(back, nullptr);
        FieldValue after;
        GetRecordFieldValue(fDef, back, c.field, &after);
        c.check(after);
        // The image of the copy read back is the same again.
        EXPECT_EQ(ComputePackedRecordSize(fDef, back, 0), ComputePackedRecordSize(fDef, record, 0));
        ReleaseRecordBuffer(fDef, back);
        ReleaseRecordBuffer(fDef, record);
    }
}

TEST_F(RecordBufferTest, SubrecordsTravelWithTheirRecord)
{
    // Subrecords have their own definition with their own numbering: field 1 is Item and field 2
    // is Count. Calls on a subrecord must pass lines, not fDef.
    const VTableDef* lines = fDef->Subtable(12);
    ASSERT_NE(lines, nullptr);
    RecordBuffer* record = NewRecordBuffer(fDef);
    RecordBuffer* first = NewRecordBuffer(lines);
    RecordBuffer* second = NewRecordBuffer(lines);
    SetRecordFieldValue(lines, first, 1, Alpha("one"));
    SetRecordFieldValue(lines, second, 1, Alpha("two"));
    FieldValue count;
    count.word = 2;
    SetRecordFieldValue(lines, second, 2, count);
    // Subrecords form a singly linked list through nextSubrecord. The parent's field holds just
    // the first one, so the chain is linked up before it is assigned to field 12.
    first->nextSubrecord = second;
    FieldValue chain;
    chain.subrecords = first;
    // From here on the chain goes with the parent: the test releases only record, not first or
    // second.
    SetRecordFieldValue(fDef, record, 12, chain);
    SetRecordFieldValue(fDef, record, 3, Block("notes"));

    RecordBuffer* back = RoundTrip(fDef, record);
    ASSERT_NE(back, nullptr);
    FieldValue value;
    GetRecordFieldValue(fDef, back, 12, &value);
    ASSERT_NE(value.subrecords, nullptr);
    ASSERT_NE(value.subrecords->nextSubrecord, nullptr);
    // The second subrecord must end the list, so reading the image may not add a third.
    EXPECT_EQ(value.subrecords->nextSubrecord->nextSubrecord, nullptr);
    // GetSubselection must return the very chain the field holds, not a copy, hence the pointer
    // comparison.
    EXPECT_EQ(GetSubselection(fDef, back, 12), value.subrecords);
    FieldValue item;
    GetRecordFieldValue(lines, value.subrecords->nextSubrecord, 1, &item);
    EXPECT_EQ(AlphaOf(item), "two");
    GetRecordFieldValue(lines, value.subrecords->nextSubrecord, 2, &item);
    EXPECT_EQ(item.word, 2);
    GetRecordFieldValue(fDef, back, 3, &item);
    EXPECT_EQ(BlockOf(item), "notes");

    // Clones the record that came out of the image, then looks at the subrecords and the text,
    // which are reached through pointers and not stored among the plain values. The clone is a
    // separate record with its own release.
    RecordBuffer* copy = CloneRecordBuffer(fDef, back, true, true);
    ASSERT_NE(copy, nullptr);
    GetRecordFieldValue(fDef, copy, 12, &value);
    ASSERT_NE(value.subrecords, nullptr);
    GetRecordFieldValue(lines, value.subrecords, 1, &item);
    EXPECT_EQ(AlphaOf(item), "one");
    GetRecordFieldValue(fDef, copy, 3, &item);
    EXPECT_EQ(BlockOf(item), "notes");
    ReleaseRecordBuffer(fDef, copy);
    ReleaseRecordBuffer(fDef, back);
    ReleaseRecordBuffer(fDef, record);
}

// The buffer is one byte shorter than the record needs. The call must fail with position still 0
// and all filler bytes intact, so a caller can retry with a larger buffer at the same position.
TEST_F(RecordBufferTest, PackingRefusesTooLittleRoomBeforeWriting)
{
    RecordBuffer* record = NewRecordBuffer(fDef);
    SetRecordFieldValue(fDef, record, 1, Alpha("abc"));
    int32_t size = ComputePackedRecordSize(fDef, record, -2);
    std::vector<uint8_t> image(size_t(size) - 1, 0xEE);
    int32_t position = 0;
    EXPECT_EQ(PackRecord(fDef, record, -1, image.data(), int32_t(image.size()), &position), kErrImageDoesNotFit);
    EXPECT_EQ(position, 0);
    for (uint8_t byte : image)
        ASSERT_EQ(byte, 0xEE);
    ReleaseRecordBuffer(fDef, record);
}

// 511 alpha fields of 80 characters need 41902 bytes of data block, more
// than the image's 16-bit size can give.
TEST_F(RecordBufferTest, PackingRefusesADataBlockOver32767Bytes)
{
    // The image is built by hand, without a table definition: 8 bytes of header, a 4-byte entry
    // per field and 2 data bytes per field, or 8 + 2044 + 1022 = 3074 bytes. All data is zero, so
    // the fields start as empty alphas.
    std::vector<uint8_t> image(8 + 4 * 511 + 2 * 511, 0);
    StoreI16(image.data(), 1);
    // The data block size, 2 * 511 = 1022, followed below by the field count.
    StoreI16(image.data() + 2, 2 * 511);
    StoreI16(image.data() + 4, 511);
    // The second half of each 4-byte entry is the offset of the field's value in the data block:
    // 0, 2, 4 and so on up to 1020.
    for (int i = 0; i < 511; ++i)
        StoreI16(image.data() + 8 + 4 * i + 2, int16_t(2 * i));
    int32_t position = 0;
    RecordBuffer* record = nullptr;
    ASSERT_EQ(ReadRecordImage(nullptr, image.data(), int32_t(image.size()), &position, false, &record), 0);
    // Each value takes 1 length byte and 80 characters, padded from 81 to 82 bytes, which gives
    // 511 * 82 = 41902. Stored in a signed 16-bit size this would turn into -23634.
    for (int16_t field = 1; field <= 511; ++field)
        SetRecordFieldValue(nullptr, record, field, Alpha(std::string(80, 'a')));
    // The buffer takes its size from the computation, so that the limit on the data block is what
    // gets tested and not a short buffer.
    std::vector<uint8_t> out(size_t(ComputePackedRecordSize(nullptr, record, 0)), 0xEE);
    position = 0;
    EXPECT_EQ(PackRecord(nullptr, record, -1, out.data(), int32_t(out.size()), &position), kErrImageDoesNotFit);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(out[0], 0xEE);
    ReleaseRecordBuffer(nullptr, record);
}

// Passes 5 as the third argument of PackRecord where the other tests pass -1. After that call the
// change mark is gone and the packed value serves as the old one.
TEST_F(RecordBufferTest, PackingASavedRecordTakesItsBeforeImage)
{
    RecordBuffer* record = NewRecordBuffer(fDef);
    FieldValue v;
    v.longValue = 10;
    SetRecordFieldValue(fDef, record, 8, v);
    // Bit 0 of changedFields is set by assigning field 8, so it marks the record as changed as a
    // whole. Single fields have the bit of their own number.
    EXPECT_TRUE(TestBitInBuffer(record->changedFields, 0));
    std::vector<uint8_t> image(size_t(ComputePackedRecordSize(fDef, record, -2)));
    int32_t position = 0;
    ASSERT_EQ(PackRecord(fDef, record, 5, image.data(), int32_t(image.size()), &position), 0);
    EXPECT_FALSE(TestBitInBuffer(record->changedFields, 0));
    v.longValue = 11;
    SetRecordFieldValue(fDef, record, 8, v);
    FieldValue old;
    // The record now holds 11, but the old value must be 10, the one present when the record was
    // packed, and not the 0 of a new record.
    GetOldFieldValue(fDef, record, 8, &old);
    EXPECT_EQ(old.longValue, 10);
    ReleaseRecordBuffer(fDef, record);
}

// A record laid out as its image: values sit one after the other.
RecordBuffer* TightRecord(const VTableDef* def, const std::string& alpha)
{
    // In a new record an assigned alpha is kept out of line in a value block. Packing and reading
    // back puts it into the data block, which is the state the callers need. They own the returned
    // record.
    RecordBuffer* record = NewRecordBuffer(def);
    SetRecordFieldValue(def, record, 1, Alpha(alpha));
    RecordBuffer* back = RoundTrip(def, record);
    ReleaseRecordBuffer(def, record);
    return back;
}

// Overwriting in place requires the new value, with its length byte, to have exactly the size of
// its place, padding included. A shorter value moves out too: "xy" needs 3 bytes and the place of
// "abc" has 4, while "wxyz" needs 5.
TEST_F(RecordBufferTest, AlphaStaysInPlaceOnlyWhenItFillsItsPlace)
{
    struct Case {
        const char* stored;
        const char* assigned;
        bool inPlace;
    } const cases[] = {
        {"abc", "xyz", true},   // 4 bytes over 4 bytes
        {"ab", "xy", false},    // 3 bytes over a padded place of 4
        {"abc", "xy", false},
        {"abc", "wxyz", false},
    };
    for (const Case& c : cases) {
        RecordBuffer* record = TightRecord(fDef, c.stored);
        ASSERT_NE(record, nullptr);
        // Precondition for the checks below: a record fresh from its image has an unchanged
        // layout, so a 1 seen later comes from the assignment.
        ASSERT_EQ(record->layoutChanged, 0);
        SetRecordFieldValue(fDef, record, 1, Alpha(c.assigned));
        EXPECT_EQ(record->fieldTable[0].outOfLine == 0, c.inPlace) << c.stored << " <- " << c.assigned;
        EXPECT_EQ(record->layoutChanged == 0, c.inPlace) << c.stored << " <- " << c.assigned;
        FieldValue v;
        GetRecordFieldValue(fDef, record, 1, &v);
        EXPECT_EQ(AlphaOf(v), c.assigned);
        // Packs the record with its value in place or out of line, to show that both forms give
        // the same text in the image.
        RecordBuffer* back = RoundTrip(fDef, record);
        ASSERT_NE(back, nullptr);
        GetRecordFieldValue(fDef, back, 1, &v);
        EXPECT_EQ(AlphaOf(v), c.assigned);
        ReleaseRecordBuffer(fDef, back);
        ReleaseRecordBuffer(fDef, record);
    }
}

// A structure whose field 1 changed type since the record was stored as a
// long integer.
std::unique_ptr<VStructure> Retyped(uint8_t type)
{
    StructureDescription d;
    TableDescription t;
    t.name = "T";
    // The second field is a long integer in every variant, so two structures made here differ in
    // field 1 alone.
    t.fields = {MakeField("F", type), MakeField("Other", kFieldLongInteger)};
    d.tables.push_back(t);
    return LoadDescription(d);
}

// Stores a long integer under one definition and reads it under another. For an integer, 40000 is
// out of range and gives 0, as does -32768 although it would fit in 16 bits, while 32767 passes.
// Any nonzero number becomes boolean 1. For a date or a 64-bit integer no value is carried over
// and the result is zero.
TEST_F(RecordBufferTest, ValuesConvertToTheTypeTheStructureNowDeclares)
{
    std::unique_ptr<VStructure> longs = Retyped(kFieldLongInteger);
    const VTableDef* asLong = longs->TableDef(1);
    struct Case {
        int32_t stored;
        uint8_t declared;
        void (*check)(const FieldValue&);
    } const cases[] = {
        {40000, kFieldInteger, [](const FieldValue& v) { EXPECT_EQ(v.word, 0); }},
        {-32768, kFieldInteger, [](const FieldValue& v) { EXPECT_EQ(v.word, 0); }},
        {32767, kFieldInteger, [](const FieldValue& v) { EXPECT_EQ(v.word, 32767); }},
        {-42, kFieldAlpha, [](const FieldValue& v) { EXPECT_EQ(AlphaOf(v), "-42"); }},
        {42, kFieldReal, [](const FieldValue& v) { EXPECT_EQ(v.real, 42.0); }},
        {3, kFieldBoolean, [](const FieldValue& v) { EXPECT_EQ(v.word, 1); }},
        {0, kFieldBoolean, [](const FieldValue& v) { EXPECT_EQ(v.word, 0); }},
        {3600, kFieldTime, [](const FieldValue& v) { EXPECT_EQ(v.longValue, 3600); }},
        {5, kFieldDate, [](const FieldValue& v) { EXPECT_EQ(v.date[0] | v.date[1] | v.date[2], 0); }},
        {5, kFieldInteger64, [](const FieldValue& v) { EXPECT_EQ(v.integer64, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        RecordBuffer* record = NewRecordBuffer(asLong);
        FieldValue v;
        v.longValue = c.stored;
        SetRecordFieldValue(asLong, record, 1, v);
        std::unique_ptr<VStructure> now = Retyped(c.declared);
        FieldValue read;
        // Preset to something other than the expected result, so that the 0 of the 64-bit case
        // proves the read wrote its output and did not merely leave it alone.
        read.integer64 = 99;
        GetRecordFieldValue(now->TableDef(1), record, 1, &read);
        // now must live until the read is done, because the table definition is taken from it.
        c.check(read);
        // Reading converted leaves the stored value as it was.
        GetRecordFieldValue(asLong, record, 1, &v);
        EXPECT_EQ(v.longValue, c.stored);
        ReleaseRecordBuffer(asLong, record);
    }
}

// Unlike the conversions above, reading as text rewrites the record: the slot changes its type and
// keeps the new text block. A read can therefore change a record.
TEST_F(RecordBufferTest, LongReadAsTextBecomesATextSlot)
{
    std::unique_ptr<VStructure> longs = Retyped(kFieldLongInteger);
    std::unique_ptr<VStructure> texts = Retyped(kFieldText);
    RecordBuffer* record = NewRecordBuffer(longs->TableDef(1));
    FieldValue v;
    v.longValue = 1234;
    SetRecordFieldValue(longs->TableDef(1), record, 1, v);
    GetRecordFieldValue(texts->TableDef(1), record, 1, &v);
    EXPECT_EQ(BlockOf(v), "1234");
    EXPECT_EQ(record->fieldTable[0].type, kFieldText);
    // The returned handle is the record's own, not a copy, so the reader must not dispose of it.
    EXPECT_EQ(record->fieldTable[0].value, v.block);
    EXPECT_EQ(record->layoutChanged, 1);
    // From here on the record is used with the text definition, since its slot is now a text slot.
    RecordBuffer* back = RoundTrip(texts->TableDef(1), record);
    ASSERT_NE(back, nullptr);
    GetRecordFieldValue(texts->TableDef(1), back, 1, &v);
    EXPECT_EQ(BlockOf(v), "1234");
    ReleaseRecordBuffer(texts->TableDef(1), back);
    ReleaseRecordBuffer(texts->TableDef(1), record);
}

// Reading a picture or a BLOB from a slot that stores another type yields
// no value and must leave the stored value and its place alone.
TEST_F(RecordBufferTest, PictureOrBlobReadFromAnotherTypeKeepsTheStoredValue)
{
    std::unique_ptr<VStructure> longs = Retyped(kFieldLongInteger);
    const VTableDef* asLong = longs->TableDef(1);
    for (uint8_t declared : {kFieldPicture, kFieldBlob}) {
        RecordBuffer* record = NewRecordBuffer(asLong);
        FieldValue v;
        v.longValue = 77;
        // Field 2 gets a value of its own so that the test would notice a read of field 1 spilling
        // over into its neighbour.
        SetRecordFieldValue(asLong, record, 2, v);
        v.longValue = 99;
        SetRecordFieldValue(asLong, record, 1, v);
        // The offset is remembered because a block type is kept through a handle, and a read that
        // turned the slot into one could lose the place of the long integer.
        int16_t offset = record->fieldTable[0].offset;
        std::unique_ptr<VStructure> now = Retyped(declared);
        FieldValue read;
        GetRecordFieldValue(now->TableDef(1), record, 1, &read);
        EXPECT_EQ(read.block, nullptr);
        EXPECT_EQ(read.blockLength, 0);
        EXPECT_EQ(record->fieldTable[0].offset, offset);
        GetRecordFieldValue(asLong, record, 1, &read);
        EXPECT_EQ(read.longValue, 99);
        GetRecordFieldValue(asLong, record, 2, &read);
        EXPECT_EQ(read.longValue, 77);
        ReleaseRecordBuffer(asLong, record);
    }
}

// An alpha value kept in a value block goes with the old type when the
// field is retyped, read as text or assigned as another type (the leak
// check of the tests sees a block left behind).
TEST_F(RecordBufferTest, RetypingDropsTheOldValueBlock)
{
    std::unique_ptr<VStructure> alphas = Retyped(kFieldAlpha);
    std::unique_ptr<VStructure> longs = Retyped(kFieldLongInteger);
    std::unique_ptr<VStructure> texts = Retyped(kFieldText);
    const VTableDef* asAlpha = alphas->TableDef(1);

    RecordBuffer* record = NewRecordBuffer(asAlpha);
    SetRecordFieldValue(asAlpha, record, 1, Alpha("123"));
    // Makes sure there is a value block to drop. With the alpha in place the checks below would
    // prove nothing.
    ASSERT_EQ(record->fieldTable[0].outOfLine, 1);
    FieldValue v;
    v.longValue = 77;
    SetRecordFieldValue(longs->TableDef(1), record, 1, v);
    EXPECT_EQ(record->fieldTable[0].type, kFieldLongInteger);
    // The pointer must be cleared together with the type. A long integer slot still pointing to
    // the old block would leave it to be mistaken for a value later.
    EXPECT_EQ(record->fieldTable[0].value, nullptr);
    GetRecordFieldValue(longs->TableDef(1), record, 1, &v);
    EXPECT_EQ(v.longValue, 77);
    ReleaseRecordBuffer(longs->TableDef(1), record);

    record = NewRecordBuffer(asAlpha);
    SetRecordFieldValue(asAlpha, record, 1, Alpha("words"));
    // The second way to lose the alpha block is a read: "words" is converted to a text block,
    // which takes the slot over.
    GetRecordFieldValue(texts->TableDef(1), record, 1, &v);
    EXPECT_EQ(BlockOf(v), "words");
    EXPECT_EQ(record->fieldTable[0].type, kFieldText);
    ReleaseRecordBuffer(texts->TableDef(1), record);
}

// The record is stored with two fields and then used with a definition of four. Reading a field
// the record does not have yields an empty value, while assigning one extends the record up to
// that field.
TEST_F(RecordBufferTest, AssigningAFieldAddedLaterGrowsTheRecord)
{
    std::unique_ptr<VStructure> two = Retyped(kFieldInteger);
    StructureDescription d;
    TableDescription t;
    t.name = "T";
    t.fields = {MakeField("F", kFieldInteger), MakeField("Other", kFieldLongInteger), MakeField("New", kFieldReal),
        MakeField("Newer", kFieldAlpha)};
    d.tables.push_back(t);
    std::unique_ptr<VStructure> four = LoadDescription(d);
    const VTableDef* now = four->TableDef(1);

    RecordBuffer* record = TightRecord(two->TableDef(1), "");
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->fieldCount, 2);
    FieldValue v;
    // Filled in beforehand so that the empty alpha expected below has to come from the read.
    v.real = 9;
    GetRecordFieldValue(now, record, 4, &v);
    EXPECT_EQ(AlphaOf(v), "");
    SetRecordFieldValue(now, record, 4, Alpha("late"));
    EXPECT_EQ(record->fieldCount, 4);
    // Growing to field 4 also creates field 3, which nobody assigned. It must not count as changed
    // and reads as 0, while field 4 is marked both changed and assigned.
    EXPECT_FALSE(TestBitInBuffer(record->changedFields, 3));
    EXPECT_TRUE(TestBitInBuffer(record->changedFields, 4));
    EXPECT_TRUE(TestBitInBuffer(record->assignedFields, 4));
    GetRecordFieldValue(now, record, 4, &v);
    EXPECT_EQ(AlphaOf(v), "late");
    GetRecordFieldValue(now, record, 3, &v);
    EXPECT_EQ(v.real, 0);
    RecordBuffer* back = RoundTrip(now, record);
    ASSERT_NE(back, nullptr);
    GetRecordFieldValue(now, back, 4, &v);
    EXPECT_EQ(AlphaOf(v), "late");
    ReleaseRecordBuffer(now, back);
    ReleaseRecordBuffer(now, record);
}

// A null record and a prefetched placeholder have the stamp 0. For a loaded record, each
// assignment adds 1 to the stamp of the assigned field.
TEST_F(RecordBufferTest, ChangeStampsCountAssignments)
{
    RecordBuffer placeholder;
    placeholder.state = kRecordPrefetchedPlaceholder;
    EXPECT_EQ(FieldChangeStamp(&placeholder, 1), 0);
    EXPECT_EQ(FieldChangeStamp(nullptr, 1), 0);
    RecordBuffer* record = NewRecordBuffer(fDef);
    int32_t before = FieldChangeStamp(record, 7);
    FieldValue v;
    v.word = 1;
    SetRecordFieldValue(fDef, record, 7, v);
    EXPECT_EQ(FieldChangeStamp(record, 7), before + 1);
    // Field 600 does not exist in this record, so only the upper 16 bits of the stamp remain, the
    // part it shares with field 7. The lower 16 bits hold the count of the single field.
    EXPECT_EQ(FieldChangeStamp(record, 600), before & int32_t(0xFFFF0000));
    ClearAssignedFields(fDef, record);
    // After clearing, bit 0 is set while the bit of field 7 is gone, so bit 0 must not be read as
    // a sign that some field is still assigned.
    EXPECT_TRUE(TestBitInBuffer(record->assignedFields, 0));
    EXPECT_FALSE(TestBitInBuffer(record->assignedFields, 7));
    ReleaseRecordBuffer(fDef, record);
}

// Without a connection the fetch gets no answer: the placeholder becomes an
// empty record in place.
TEST_F(RecordBufferTest, PlaceholderWithoutAnswerBecomesAnEmptyRecord)
{
    for (int32_t state : {kRecordPlaceholder, kRecordPrefetchedPlaceholder}) {
        // Allocated with new because the same object lives on as the loaded record and is handed
        // to ReleaseRecordBuffer at the end.
        auto* placeholder = new RecordBuffer;
        placeholder->state = state;
        placeholder->link = 12;
        placeholder->fieldCount = fDef->CountFields();
        FieldValue v;
        v.longValue = 5;
        // Reading a field is what triggers the fetch. The 5 put into v shows that the 0 comes from
        // the emptied record, and the pointer stays valid because the record is filled in place.
        GetRecordFieldValue(fDef, placeholder, 8, &v);
        EXPECT_EQ(v.longValue, 0);
        EXPECT_EQ(placeholder->state, kRecordLoaded);
        EXPECT_EQ(placeholder->fieldCount, fDef->CountFields());
        EXPECT_EQ(placeholder->dataSize, fDef->RecordSize());
        ReleaseRecordBuffer(fDef, placeholder);
    }
}

TEST_F(RecordBufferTest, PictureTheRecordDoesNotCarryReadsAsNone)
{
    RecordBuffer* record = NewRecordBuffer(fDef);
    // Written directly into the slot of field 4, since no setter used here produces such an
    // offset. The read must then return no block and report the reason through LastToolboxError.
    record->fieldTable[3].offset = -30001;
    // Cleared first, so that an error left by an earlier call cannot satisfy the check below.
    LastToolboxError = 0;
    FieldValue v;
    GetRecordFieldValue(fDef, record, 4, &v);
    EXPECT_EQ(v.block, nullptr);
    EXPECT_EQ(LastToolboxError, kErrPictureNotCarried);
    ReleaseRecordBuffer(fDef, record);
}

} // namespace
