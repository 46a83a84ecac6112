/*
 * Checks that value cells and variable descriptors survive the trip through a ByteBuffer, that
 * their bytes have a fixed layout for either swap setting, and that damaged bytes are refused.
 * Small builders make cells whose data sits in newly made handles; Written turns a cell into wire
 * bytes and ReadBack turns bytes into a cell. Describe renders a cell as text by following its
 * handles, so two cells with equal contents but different handles compare equal. Cells that own
 * handles have to go through ClearValue once a test is done with them. The last test also replaces
 * the global value-cell hooks and needs them emptied again for its second half.
 */
#include "framework/files/ValueSerialisation.h"

#include "framework/files/ByteBuffer.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace ValueSerialisationTest_local {

namespace {

// Copies the bytes into a new handle that belongs to the caller. An empty string gives a handle of
// size zero, not a null one, and the copy is skipped.
Handle HandleOf(const std::string& bytes)
{
    Handle h = TbNewHandle(int32_t(bytes.size()));
    if (!bytes.empty())
        std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

// A null handle and a handle with a null master pointer both read as the empty string, so
// comparisons built on this do not tell a missing handle from an empty one.
std::string BytesOf(Handle h)
{
    return h != nullptr && *h != nullptr ? std::string(*h, size_t(TbGetHandleSize(h))) : "";
}

// The memory image of the values, in the byte order of the host. It serves both for the blocks
// inside cells and for wire bytes that are read without swapping.
template <typename T>
std::string Raw(const std::vector<T>& values)
{
    return std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
}

// --- cells ---

ValueCell Cell(uint8_t type)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, type);
    return cell;
}

// The length field is a signed 16-bit word, so a test text must stay below 32768 bytes. An empty
// text gets length 0 and a null handle, which DataCell does differently: there even empty data has
// a handle.
ValueCell TextCell(const std::string& text)
{
    ValueCell cell = Cell(kCellText);
    SetCellWord(&cell, kCellTextLengthOffset, int16_t(text.size()));
    SetCellHandle(&cell, kCellTextHandleOffset, text.empty() ? nullptr : HandleOf(text));
    return cell;
}

ValueCell DataCell(uint8_t type, const std::string& bytes)
{
    ValueCell cell = Cell(type);
    SetCellLong(&cell, kCellDataSizeOffset, int32_t(bytes.size()));
    SetCellHandle(&cell, kCellDataHandleOffset, HandleOf(bytes));
    return cell;
}

// The parameter last is the index of the last element, not a count: elements run from 0 to last,
// so the block must hold last + 1 of them. With last = 2 a block of doubles holds three values, 24
// bytes.
ValueCell ArrayCell(uint8_t type, int32_t last, const std::string& block, int16_t current = 0)
{
    ValueCell cell = Cell(type);
    SetCellLong(&cell, kCellArrayLastOffset, last);
    SetCellHandle(&cell, kCellArrayBlockOffset, HandleOf(block));
    SetCellWord(&cell, kCellArrayCurrentOffset, current);
    return cell;
}

// Text elements {s16 length, handle}.
std::string TextElements(const std::vector<std::string>& texts)
{
    std::string block;
    for (const std::string& t : texts) {
        // Length and handle are appended without padding, because Describe looks for the handle 2
        // bytes after the start of the element.
        int16_t length = int16_t(t.size());
        Handle h = t.empty() ? nullptr : HandleOf(t);
        block += std::string(reinterpret_cast<const char*>(&length), 2);
        block += std::string(reinterpret_cast<const char*>(&h), sizeof h);
    }
    return block;
}

// The block holds the handles themselves, one after the other, and not the bytes of the items. An
// empty item is stored as a null handle.
std::string HandleElements(const std::vector<std::string>& items)
{
    std::string block;
    for (const std::string& item : items) {
        Handle h = item.empty() ? nullptr : HandleOf(item);
        block += std::string(reinterpret_cast<const char*>(&h), sizeof h);
    }
    return block;
}

// A text that tells two cells apart by their values, following handles.
std::string Describe(const ValueCell& cell)
{
    std::ostringstream out;
    uint8_t type = CellType(&cell);
    out << int(type) << ":";
    // These two are read before the type is looked at. For a cell that is not an array they are
    // meaningless, and just the array cases below use them.
    Handle block = CellHandle(&cell, kCellArrayBlockOffset);
    int32_t last = CellLong(&cell, kCellArrayLastOffset);
    switch (type) {
    case kCellReal: out << CellReal(&cell, kCellValueOffset); break;
    case kCellText:
        out << CellWord(&cell, kCellTextLengthOffset) << "=" << BytesOf(CellHandle(&cell, kCellTextHandleOffset));
        break;
    case kCellDate:
        out << CellWord(&cell, 2) << "/" << CellWord(&cell, 4) << "/" << CellWord(&cell, 6);
        break;
    case kCellBoolean: out << int(cell.bytes[kCellValueOffset]); break;
    case kCellLongint:
    case kCellTime: out << CellLong(&cell, kCellValueOffset); break;
    case kCellPicture:
    case kCellBlob:
        out << CellLong(&cell, kCellDataSizeOffset) << "=" << BytesOf(CellHandle(&cell, kCellDataHandleOffset));
        break;
    case kCellFixedString:
        // The capacity is printed beside the text, so a lost capacity shows even when the
        // characters agree. The string starts with its length byte, hence the + 1 for the first
        // character.
        out << CellWord(&cell, kCellFixedCapacityOffset) << "="
            << std::string(reinterpret_cast<const char*>(cell.bytes + kCellFixedStringOffset + 1),
                   cell.bytes[kCellFixedStringOffset]);
        break;
    case kCellTextArray:
        out << last << "," << CellWord(&cell, kCellArrayCurrentOffset);
        // The loop includes last, since it is an index; with last = -1 nothing is printed after
        // the header.
        for (int32_t i = 0; i <= last; ++i) {
            int16_t length;
            Handle h;
            // Copied with memcpy because the 2-byte length in front leaves the handle at an
            // address that need not be aligned for a pointer.
            std::memcpy(&length, *block + i * kCellTextElementSize, 2);
            std::memcpy(&h, *block + i * kCellTextElementSize + 2, sizeof h);
            out << "|" << length << "=" << BytesOf(h);
        }
        break;
    case kCellPictureArray:
        out << last << "," << CellWord(&cell, kCellArrayCurrentOffset);
        for (int32_t i = 0; i <= last; ++i) {
            Handle h;
            std::memcpy(&h, *block + i * int32_t(sizeof h), sizeof h);
            out << "|" << BytesOf(h);
        }
        break;
    default:
        // A type with neither a case above nor an array block is described by its number alone, so
        // its value would not be compared.
        if (IsArrayCellType(type)) {
            std::string bytes = BytesOf(block);
            // Booleans are packed eight to a byte, and last + 1 bits need (last + 8) / 8 bytes:
            // for last = 9 that is 17 / 8 = 2. Cutting to this length leaves out spare bytes that
            // a handle may have at its end.
            if (type == kCellBooleanArray)
                bytes.resize(size_t((last + 8) / 8));
            out << last << "," << CellWord(&cell, kCellArrayCurrentOffset) << "=" << bytes;
        }
        break;
    }
    return out.str();
}

// Returns whatever bytes reached the buffer, even when the put failed, so a caller that expects a
// failure has to pass err. Without err the result code is dropped.
std::string Written(const ValueCell& cell, bool swap, int16_t* err = nullptr)
{
    ByteBuffer buffer;
    BufferInit(&buffer, swap, false);
    int16_t result = BufferPutTypedValue(&buffer, &cell);
    if (err != nullptr)
        *err = result;
    // The bytes are copied out before BufferDispose, and up to buffer.used, because the handle may
    // be larger than what was written.
    std::string bytes(*buffer.handle, size_t(buffer.used));
    BufferDispose(&buffer);
    return bytes;
}

int16_t ReadBack(const std::string& bytes, bool swap, ValueCell* cell)
{
    // The handle is made here and disposed here, without BufferDispose. It is gone before the
    // caller looks at the cell, so the cell must have copies of its own of any text or data.
    Handle h = HandleOf(bytes);
    ByteBuffer buffer;
    BufferInitOnHandle(&buffer, swap, h);
    int16_t err = BufferReadTypedValue(&buffer, cell);
    TbDisposeHandle(h);
    return err;
}

// Runs every cell through a write and a read with the same swap flag. This proves that writer and
// reader agree with each other; the exact bytes are fixed by the layout test that follows.
TEST(ValueSerialisationTest, EveryKindOfCellRoundTrips)
{
    // Ten bytes for the size word and the four words of the frame, then two bytes of data. The
    // length 12 is given because the literal contains zero bytes and would otherwise end at the
    // first.
    const std::string picture("\x00\x0C\x00\x01\x00\x02\x00\x03\x00\x04pq", 12);
    ValueCell real = Cell(kCellReal);
    SetCellReal(&real, kCellValueOffset, -3.25);
    ValueCell date = Cell(kCellDate);
    SetCellWord(&date, 2, 13);
    SetCellWord(&date, 4, 7);
    SetCellWord(&date, 6, 2024);
    ValueCell boolean = Cell(kCellBoolean);
    boolean.bytes[kCellValueOffset] = 1;
    ValueCell longint = Cell(kCellLongint);
    SetCellLong(&longint, kCellValueOffset, -123456);
    ValueCell time = Cell(kCellTime);
    SetCellLong(&time, kCellValueOffset, 3600);
    ValueCell fixed = Cell(kCellFixedString);
    SetCellWord(&fixed, kCellFixedCapacityOffset, 10);
    // The literal is split after \x03 because a, b and c are hex digits and would be taken into
    // the escape. Four bytes are copied: the length 3 and the text.
    std::memcpy(fixed.bytes + kCellFixedStringOffset, "\x03" "abc", 4);
    // Kept out of the list below, since its value 5 is not written and could not come back.
    ValueCell integer = Cell(kCellInteger);
    SetCellWord(&integer, kCellValueOffset, 5);

    // A string array's block begins with the size of one element. Here 4 means a length byte and
    // up to three characters, so three elements take 3 * 4 = 12 bytes after the 2-byte size.
    int16_t stringSize = 4;
    std::vector<ValueCell> cells = {
        real, TextCell("hello"), TextCell(""), date, boolean, longint, time,
        DataCell(kCellPicture, picture), DataCell(kCellBlob, "blob!"),
        ArrayCell(kCellRealArray, 2, Raw<double>({0, 1.5, -2}), 1),
        ArrayCell(kCellIntegerArray, 2, Raw<int16_t>({0, 7, -8}), 2),
        ArrayCell(kCellLongintArray, 1, Raw<int32_t>({0, 0x01020304})),
        ArrayCell(kCellDateArray, 1, Raw<int16_t>({0, 0, 0, 1, 2, 2000})),
        ArrayCell(kCellTextArray, 2, TextElements({"", "ab", "cde"}), 1),
        ArrayCell(kCellPictureArray, 1, HandleElements({"", picture})),
        ArrayCell(kCellStringArray, 2, Raw<int16_t>({stringSize}) + std::string("\x01" "a\0\0\x02" "bc\0\x03" "def", 12)),
        ArrayCell(kCellBooleanArray, 9, std::string("\x05\x01", 2)),
        fixed,
    };
    for (bool swap : {false, true}) {
        for (ValueCell& cell : cells) {
            std::string before = Describe(cell);
            std::string bytes = Written(cell, swap);
            EXPECT_EQ(Describe(cell), before) << "the written cell is not changed";
            ValueCell back;
            // A failed read ends the test here, because Describe would otherwise follow handles in
            // a cell that was not filled.
            ASSERT_EQ(ReadBack(bytes, swap, &back), 0) << before << " swap " << swap;
            EXPECT_EQ(Describe(back), before) << "swap " << swap;
            ClearValue(&back);
            EXPECT_EQ(CellType(&back), kCellUndefined);
        }
    }
    // A type without data travels as its type byte alone.
    EXPECT_EQ(Written(integer, false), std::string("\x08", 1));
    // By reference, so that the cells in the vector are cleared and not copies of them.
    for (ValueCell& cell : cells)
        ClearValue(&cell);
}

// Fixes the bytes themselves. The expected strings assume a little-endian host, where swapping
// puts the most significant byte first and not swapping leaves the least significant byte first.
TEST(ValueSerialisationTest, WireLayoutFollowsTheSwapFlag)
{
    ValueCell integers = ArrayCell(kCellIntegerArray, 2, Raw<int16_t>({0, 0x0102, 0x0304}));
    std::string plain = Written(integers, false);
    EXPECT_EQ(plain.size(), 15u) << "1 + 4 + 4 + 3 * 2";
    // Type byte 0F, the last index 2 as a long, a second long that is zero here, then the words
    // 0000, 0102 and 0304: 1 + 4 + 4 + 6 = 15 bytes.
    EXPECT_EQ(Written(integers, true), std::string("\x0F\x00\x00\x00\x02\x00\x00\x00\x00\x00\x00\x01\x02\x03\x04", 15));
    ClearValue(&integers);

    ValueCell longint = Cell(kCellLongint);
    SetCellLong(&longint, kCellValueOffset, 0x01020304);
    EXPECT_EQ(Written(longint, true), std::string("\x09\x01\x02\x03\x04", 5));
    EXPECT_EQ(Written(longint, false), std::string("\x09\x04\x03\x02\x01", 5));

    // A real goes as the 10-byte stored real in either order: the mantissa's
    // words from the least significant, then the sign-and-exponent word
    // (12.5 = 1.5625 x 2^3: mantissa 0xC800..., exponent 0x4002).
    ValueCell real = Cell(kCellReal);
    SetCellReal(&real, kCellValueOffset, 12.5);
    // Although the words run from the least significant, each has its high byte first: C8 00 is
    // the mantissa's top word. The exponent word is the bias 0x3FFF plus 3, which gives 40 02.
    const std::string stored("\x00\x00\x00\x00\x00\x00\xC8\x00\x40\x02", 10);
    for (bool swap : {false, true})
        EXPECT_EQ(Written(real, swap), std::string(1, char(kCellReal)) + stored) << swap;

    // A picture's size word and frame are converted in the buffer only.
    ValueCell picture = DataCell(kCellPicture, std::string("\x0A\x00\x01\x00\x02\x00\x03\x00\x04\x00", 10));
    std::string bytes = Written(picture, true);
    // The first five bytes are skipped: the type byte and the 4-byte data size. What follows is
    // the picture itself, its five words now high byte first.
    EXPECT_EQ(bytes.substr(5), std::string("\x00\x0A\x00\x01\x00\x02\x00\x03\x00\x04", 10));
    EXPECT_EQ(BytesOf(CellHandle(&picture, kCellDataHandleOffset)).substr(0, 2), std::string("\x0A\x00", 2));
    ClearValue(&picture);

    // An array of arrays is refused, but its type byte has already gone into the buffer by then.
    // The error code is what tells the caller that the single byte is not a complete value.
    ValueCell nested = ArrayCell(kCellArrayOfArrays, 0, std::string(16, '\0'));
    int16_t err = 0;
    EXPECT_EQ(Written(nested, false, &err), std::string("\x0D", 1));
    EXPECT_EQ(err, kTbMemFullErr);
    ClearValue(&nested);
}

// Each case gives bytes that end too early, carry an impossible size or name a type that cannot be
// read. The reader must return the expected error and leave the cell undefined, even where the
// first elements of an array could be read.
TEST(ValueSerialisationTest, DamagedDataLeavesTheCellUndefined)
{
    // Both helpers write in host order, which fits because the cases are read with swap off.
    auto longs = [](std::vector<int32_t> values) { return Raw<int32_t>(values); };
    auto words = [](std::vector<int16_t> values) { return Raw<int16_t>(values); };
    struct Case {
        const char* what;
        std::string bytes;
        int16_t error;
    };
    // Array headers carry the last index, so the cut text array announces three elements: "ab" is
    // complete, the next claims 5 bytes and has one. A last index of -1 counts as damage here and
    // not as an empty array. The real has two of its ten bytes.
    const Case cases[] = {
        {"nothing at all", "", kBufferErrReadPast},
        {"text longer than the data", "\x02" + words({10}) + "abc", kBufferErrReadPast},
        {"negative text length", "\x02" + words({-1}), kBufferErrReadPast},
        {"negative BLOB size", "\x1E" + longs({-1}), kBufferErrReadPast},
        {"BLOB larger than the data", "\x1E" + longs({1000}) + "abcde", kBufferErrReadPast},
        {"huge array count", "\x0F" + longs({1000000000, 0}) + words({1, 2}), kBufferErrReadPast},
        {"negative array count", "\x10" + longs({-1, 0}), kBufferErrReadPast},
        {"text array cut short", "\x12" + longs({2, 0}) + words({2}) + "ab" + words({5}) + "x", kBufferErrReadPast},
        {"picture array cut short", "\x13" + longs({1, 0}) + longs({3}) + "abc" + longs({9}), kBufferErrReadPast},
        {"negative string size", "\x15" + longs({0, 0}) + words({-1}), kBufferErrReadPast},
        {"real cut short", std::string("\x01\x3F\xFF", 3), kBufferErrReadPast},
        {"array of arrays", "\x0D" + longs({0}), kTbMemFullErr},
    };
    for (const Case& c : cases) {
        ValueCell cell;
        EXPECT_EQ(ReadBack(c.bytes, false, &cell), c.error) << c.what;
        EXPECT_EQ(CellType(&cell), kCellUndefined) << c.what;
    }
}

// Fills the descriptor with 0, 1, 2 and so on, so that every byte's value tells where it came from
// and a moved byte shows at once.
TEST(ValueSerialisationTest, DescriptorsSwapTheirAddressFields)
{
    uint8_t descriptor[kVariableDescriptorSize];
    for (int i = 0; i < kVariableDescriptorSize; ++i)
        descriptor[i] = uint8_t(i);
    uint8_t original[kVariableDescriptorSize];
    std::memcpy(original, descriptor, sizeof original);

    ByteBuffer buffer;
    BufferInit(&buffer, /*swap=*/true, false);
    ValueCell boolean = Cell(kCellBoolean);
    boolean.bytes[kCellValueOffset] = 1;
    ASSERT_EQ(BufferPutDescriptor(&buffer, descriptor, &boolean), 0);
    EXPECT_EQ(std::memcmp(descriptor, original, sizeof original), 0) << "the caller's record is unchanged";
    // The two extra bytes are the boolean cell that follows the descriptor: its type byte and its
    // value byte.
    ASSERT_EQ(buffer.used, kVariableDescriptorSize + 2);
    const auto* wire = reinterpret_cast<const uint8_t*>(*buffer.handle);
    for (int i = 0; i < kVariableDescriptorSize; ++i) {
        // Bytes stay in place except in the 4-byte fields at 32, 36 and 42, which are reversed. In
        // the field at 32, byte 32 must hold 2 * 32 + 3 - 32 = 35 and byte 33 must hold 34. The
        // long at offset 2 is expected unswapped, as no compiled-code hook is set in this test.
        int expected = i;
        for (int field : {32, 36, 42})
            if (i >= field && i < field + 4)
                expected = 2 * field + 3 - i;
        EXPECT_EQ(wire[i], expected) << "byte " << i;
    }

    uint8_t back[kVariableDescriptorSize];
    ValueCell cell;
    // Reads from the buffer just written, with no rewind between: writing does not move the read
    // position.
    ASSERT_EQ(BufferReadDescriptor(&buffer, back, &cell), 0);
    EXPECT_EQ(std::memcmp(back, original, sizeof back), 0);
    EXPECT_EQ(Describe(cell), "6:1");
    BufferDispose(&buffer);
}

// With the compiled-code hook answering true, a put first lets the other hook rewrite the
// descriptor and then swaps the long at offset 2 as well. The second half repeats the put with
// empty hooks to show that this long is then copied as it stands.
TEST(ValueSerialisationTest, CompiledCodeMakesAddressesRelative)
{
    ValueCellHooks hooks{};
    hooks.compiledCodeActive = [](void*) { return true; };
    hooks.relativizeDescriptor = [](uint8_t* descriptor, void*) {
        descriptor[1] = 1;
        const int32_t relative = 0x11223344;
        std::memcpy(descriptor + 2, &relative, 4);
    };
    SetValueCellHooks(hooks);
    // Byte 1 starts as 3, so the 1 seen after the put can only come from the hook. Unlike in the
    // test above, the caller's own record is changed.
    uint8_t descriptor[kVariableDescriptorSize] = {5, 3};
    ByteBuffer buffer;
    BufferInit(&buffer, /*swap=*/true, false);
    ASSERT_EQ(BufferPutDescriptor(&buffer, descriptor, nullptr), 0);
    EXPECT_EQ(descriptor[1], 1) << "made relative in place";
    EXPECT_EQ(std::string(*buffer.handle + 2, 4), "\x11\x22\x33\x44") << "the address is swapped too";
    uint8_t back[kVariableDescriptorSize];
    ASSERT_EQ(BufferReadDescriptor(&buffer, back, nullptr), 0);
    // The comparison is with the descriptor as the hook left it, so the reader must swap the long
    // at offset 2 back to host order.
    EXPECT_EQ(std::memcmp(back, descriptor, sizeof back), 0);
    BufferDispose(&buffer);

    // Empty hooks come back before the second put. The descriptor still holds 0x11223344 from the
    // first half, which lies in little-endian memory as 44 33 22 11.
    SetValueCellHooks(ValueCellHooks{});
    BufferInit(&buffer, /*swap=*/true, false);
    EXPECT_EQ(BufferPutDescriptor(&buffer, descriptor, nullptr), 0);
    EXPECT_EQ(std::string(*buffer.handle + 2, 4), "\x44\x33\x22\x11") << "no compiled code: left alone";
    BufferDispose(&buffer);
}

} // namespace

} // namespace ValueSerialisationTest_local
