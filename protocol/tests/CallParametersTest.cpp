// A call's parameters as typed values: each type's bytes are those the
// value transfer writes for the same cell behind a plain value's descriptor,
// in either wire order; every value reads back as it went; a value cut
// short, a length past what remains or an array of arrays is refused.
#include "protocol/CallParameters.h"

#include "protocol/WireBuffer.h"

#include "framework/files/ByteBuffer.h"
#include "framework/files/ValueSerialisation.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

Handle HandleOf(const std::vector<uint8_t>& bytes)
{
    // The handle gets exactly the size of the bytes, and one more dereference gives the block that
    // is filled.
    Handle h = TbNewHandle(int32_t(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

// One value both ways: as the typed value and as the cell the value
// transfer writes.
struct Case {
    // The label is printed when a check fails, as the loops would not otherwise tell which type
    // went wrong.
    const char* what;
    CallValue value;
    ValueCell cell;
};

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    // Each case is added with a function that fills the cell from the typed value, so both forms
    // come from one source and cannot drift apart.
    auto add = [&](const char* what, CallValue value, auto fill) {
        // The value is moved into the case here, so the lines below read c.value and no longer the
        // parameter.
        Case c{what, std::move(value), {}};
        // The cell is reset before its type is set, and the type is set before the content is
        // filled in.
        ResetCell(&c.cell);
        SetCellType(&c.cell, c.value.type);
        fill(&c.cell, c.value);
        cases.push_back(std::move(c));
    };
    // An undefined value has no content beyond its type, so its cell needs no filling.
    const auto nothing = [](ValueCell*, const CallValue&) {};
    CallValue v;
    v.type = kCellReal;
    // The fraction is 9/16, which binary holds exactly, so the value can be compared for equality
    // after a change of floating format.
    v.real = -1234.5625;
    add("a real", v, [](ValueCell* cell, const CallValue& value) { SetCellReal(cell, kCellValueOffset, value.real); });
    // Starting from an empty value keeps the previous case's members out of this one; leftovers
    // would take part in the comparison when values are read back.
    v = {};
    v.type = kCellText;
    // The last byte lies above 0x7F, so a text that was treated as plain ASCII on the way would
    // not come back the same.
    v.bytes = {'H', 'e', 'l', 'l', 'o', ' ', 0xE9};
    add("a text", v, [](ValueCell* cell, const CallValue& value) {
        SetCellWord(cell, kCellTextLengthOffset, int16_t(value.bytes.size()));
        SetCellHandle(cell, kCellTextHandleOffset, HandleOf(value.bytes));
    });
    v = {};
    v.type = kCellDate;
    v.date = {20, 12, 2026};
    add("a date", v, [](ValueCell* cell, const CallValue& value) {
        // Six bytes are three 16-bit words: day, month and year.
        std::memcpy(cell->bytes + kCellDateOffset, value.date.data(), 6);
    });
    v = {};
    v.type = kCellBoolean;
    v.number = 1;
    add("a boolean", v, [](ValueCell* cell, const CallValue&) { cell->bytes[kCellValueOffset] = 1; });
    // A longint and a time keep their number at the same place in the cell, so one filling serves
    // both and only the type differs.
    for (const uint8_t type : {kCellLongint, kCellTime}) {
        v = {};
        v.type = type;
        v.number = 0x01020304;
        add(type == kCellLongint ? "a longint" : "a time", v,
            [](ValueCell* cell, const CallValue& value) { SetCellLong(cell, kCellValueOffset, value.number); });
    }
    for (const uint8_t type : {kCellPicture, kCellBlob}) {
        v = {};
        v.type = type;
        v.bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};   // a picture's header words swap
        add(type == kCellPicture ? "a picture" : "a BLOB", v, [](ValueCell* cell, const CallValue& value) {
            SetCellLong(cell, kCellDataSizeOffset, int32_t(value.bytes.size()));
            SetCellHandle(cell, kCellDataHandleOffset, HandleOf(value.bytes));
        });
    }
    v = {};
    v.type = kCellFixedString;
    v.capacity = 80;
    v.bytes = {'a', 'b', 'c'};
    add("a fixed string", v, [](ValueCell* cell, const CallValue& value) {
        SetCellWord(cell, kCellFixedCapacityOffset, value.capacity);
        // The string is stored as a length byte and its characters, here 3, 'a', 'b', 'c'. The
        // capacity of 80 is kept apart from the length, so the two cannot be mistaken for each
        // other.
        cell->bytes[kCellFixedStringOffset] = uint8_t(value.bytes.size());
        std::memcpy(cell->bytes + kCellFixedStringOffset + 1, value.bytes.data(), value.bytes.size());
    });
    v = {};
    v.type = kCellUndefined;
    add("an undefined value", v, nothing);
    return cases;
}

std::vector<uint8_t> Encoded(const std::vector<CallParameter>& parameters, bool swap)
{
    WireWriter writer(swap);
    // This has to be an EXPECT, because the ASSERT macros return without a value and so work only
    // in void functions.
    EXPECT_TRUE(EncodeCallParameters(parameters, writer));
    return writer.Bytes();
}

TEST(CallParametersTest, EachValueIsWrittenAsTheValueTransferWritesItsCell)
{
    for (const bool swap : {false, true}) {
        for (Case& c : Cases()) {
            ByteBuffer buffer;
            BufferInit(&buffer, swap, false);
            uint8_t descriptor[kVariableDescriptorSize];
            const std::array<uint8_t, kCallDescriptorSize> plain = PlainValueDescriptor();
            // The copy takes the size of the destination, so kVariableDescriptorSize must not be
            // larger than kCallDescriptorSize.
            std::memcpy(descriptor, plain.data(), sizeof descriptor);
            ASSERT_EQ(BufferPutDescriptor(&buffer, descriptor, &c.cell), 0) << c.what;
            const auto* written = static_cast<const uint8_t*>(BufferLock(&buffer));
            // The bytes are copied out while the buffer still exists; the pointer from BufferLock
            // is of no use after BufferDispose.
            const std::vector<uint8_t> transfer(written, written + buffer.used);
            BufferDispose(&buffer);
            CallParameter parameter;
            parameter.value = c.value;
            // Descriptor, type and content are compared as a whole. The encoder writes no count in
            // front, or these bytes could not match.
            EXPECT_EQ(Encoded({parameter}, swap), transfer) << c.what << (swap ? " swapped" : "");
            ClearValue(&c.cell);
        }
    }
}

TEST(CallParametersTest, ParametersReadBackInEitherOrder)
{
    std::vector<CallParameter> parameters;
    for (const Case& c : Cases()) {
        CallParameter parameter;
        parameter.value = c.value;
        parameters.push_back(parameter);
    }
    // An array has no counterpart among the cases, so only this test covers it. Its kind is given
    // twice, as the value's type and in the array itself, and highest 2 goes with the three
    // numbers 0 to 2.
    CallParameter array;
    array.value.type = kCellLongintArray;
    array.value.array.kind = kCellLongintArray;
    array.value.array.highest = 2;
    array.value.array.current = 1;
    array.value.array.numbers = {0, -5, 70000};
    parameters.push_back(array);
    std::vector<Case> cases = Cases();
    for (Case& c : cases)
        ClearValue(&c.cell);
    for (const bool swap : {false, true}) {
        const std::vector<uint8_t> bytes = Encoded(parameters, swap);
        WireReader reader(bytes.data(), int32_t(bytes.size()), swap);
        std::vector<CallParameter> read;
        // The number of parameters is passed in, because the bytes do not carry it.
        ASSERT_TRUE(DecodeCallParameters(reader, int32_t(parameters.size()), &read));
        EXPECT_EQ(reader.Remaining(), 0);
        EXPECT_EQ(read, parameters);
    }
}

TEST(CallParametersTest, CutAndOverlongValuesAreRefused)
{
    CallParameter text;
    text.value.type = kCellText;
    text.value.bytes = {'x', 'y'};
    const std::vector<uint8_t> bytes = Encoded({text}, false);
    // The list starts with one entry, so the size check after the loop shows that refused payloads
    // add nothing to it.
    std::vector<CallParameter> read{text};
    // The payload is cut at every possible length: inside the descriptor, before the type, within
    // the length word and within the text.
    for (int32_t length = 0; length < int32_t(bytes.size()); ++length) {
        WireReader reader(bytes.data(), length, false);
        EXPECT_FALSE(DecodeCallParameters(reader, 1, &read)) << length;
    }
    EXPECT_EQ(read.size(), 1u) << "nothing kept from a refused list";

    std::vector<uint8_t> overlong = bytes;
    // The type byte follows the descriptor and the length word comes next. On a little-endian
    // machine the length 02 00 becomes 7F 00, so 127 bytes are announced where two remain.
    overlong[kCallDescriptorSize + 1] = 0x7F;   // a text length past the bytes
    WireReader overlongReader(overlong.data(), int32_t(overlong.size()), false);
    EXPECT_FALSE(DecodeCallParameters(overlongReader, 1, &read));

    std::vector<uint8_t> arrays = bytes;
    // Only the type byte changes, so the refusal comes from the type.
    arrays[kCallDescriptorSize] = kCellArrayOfArrays;
    WireReader arraysReader(arrays.data(), int32_t(arrays.size()), false);
    EXPECT_FALSE(DecodeCallParameters(arraysReader, 1, &read));

    CallParameter tooLong;
    tooLong.value.type = kCellText;
    // The text is one byte longer than 32,767, the most a signed 16-bit length can state, so the
    // encoder refuses it and does not cut it.
    tooLong.value.bytes.assign(32768, 'z');
    WireWriter writer(false);
    EXPECT_FALSE(EncodeCallParameters({tooLong}, writer));
}

} // namespace
