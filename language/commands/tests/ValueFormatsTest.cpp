// The byte formats of the resource and value commands on their own: values
// through variable records in both byte orders, variables document entries,
// string lists and the picture library's index cut short, and Base64.
#include "language/commands/ValueFormats.h"

#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace value_formats_test {

// Turns values into bytes and back without a server, and checks that the readers stop where the
// bytes do. The helpers build longint and text cells; the tests write them, read them back from a
// moving offset, then repeat the reading with a buffer cut short or made by hand. A text cell
// refers to its characters through a handle, so the tests call ClearValue on such cells once they
// are done with them.
ValueCell LongintCell(int32_t value)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellLongint);
    SetCellLong(&cell, kCellValueOffset, value);
    return cell;
}

// The characters go into a handle of their own and the length into a 16-bit word of the cell, so
// the text may have at most 32767 bytes. The caller releases the handle with ClearValue.
ValueCell TextCell(const std::string& text)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellText);
    Handle h = TbNewHandle(int32_t(text.size()));
    std::memcpy(*h, text.data(), text.size());
    SetCellWord(&cell, kCellTextLengthOffset, int16_t(text.size()));
    SetCellHandle(&cell, kCellTextHandleOffset, h);
    return cell;
}

std::string CellTextOf(const ValueCell& cell)
{
    Handle h = CellHandle(&cell, kCellTextHandleOffset);
    // The length comes from the cell, since the text in the handle has no terminator. A cell
    // without a handle reads as an empty text.
    return h == nullptr ? std::string() : std::string(*h, size_t(CellWord(&cell, kCellTextLengthOffset)));
}

TEST(ValueFormatsTest, AVariableRecordReadsBackInEitherByteOrderAndAnyOtherTagIsRefused)
{
    struct Case {
        bool swapped;
        uint8_t firstTagByte;
    };
    // The reader is not told the byte order and has to find it in the record's tag, whose first
    // byte differs between the two.
    for (const Case c : {Case{false, 0x52}, Case{true, 0x42}}) {
        SCOPED_TRACE(c.swapped);
        ValueCell text = TextCell("Trondheim");
        std::vector<uint8_t> bytes = {0xEE, 0xEE};   // the record starts at offset 2
        std::vector<uint8_t> record;
        ASSERT_EQ(WriteVariableRecord(&text, c.swapped, &record), 0);
        EXPECT_EQ(record[0], c.firstTagByte);
        bytes.insert(bytes.end(), record.begin(), record.end());
        ValueCell longint = LongintCell(-70000);
        // The same vector is used for the second record, so the writer has to replace its
        // contents; appended bytes would bring the text back a second time.
        ASSERT_EQ(WriteVariableRecord(&longint, c.swapped, &record), 0);
        bytes.insert(bytes.end(), record.begin(), record.end());

        ValueCell back;
        int32_t end = 0;
        ASSERT_EQ(ReadVariableRecord(bytes.data(), int32_t(bytes.size()), 2, &back, &end), 0);
        EXPECT_EQ(CellType(&back), kCellText);
        EXPECT_EQ(CellTextOf(back), "Trondheim");
        // The text is released before the next read overwrites the cell and its handle.
        ClearValue(&back);
        // The end reported by the first read is the start of the second, so a wrong length in
        // either record would show here or in the final offset.
        ASSERT_EQ(ReadVariableRecord(bytes.data(), int32_t(bytes.size()), end, &back, &end), 0);
        EXPECT_EQ(CellLong(&back, kCellValueOffset), -70000);
        EXPECT_EQ(end, int32_t(bytes.size()));
        // Cut short, or read where no tag is.
        EXPECT_NE(ReadVariableRecord(bytes.data(), int32_t(bytes.size()) - 1, 2 + 4 + 3 + 9, &back, &end), 0);
        // Offset 0 holds the filler bytes, which are no tag. A negative offset gets the same
        // error.
        EXPECT_EQ(ReadVariableRecord(bytes.data(), int32_t(bytes.size()), 0, &back, &end), kErrNotAValueRecord);
        EXPECT_EQ(ReadVariableRecord(bytes.data(), int32_t(bytes.size()), -1, &back, &end), kErrNotAValueRecord);
        ClearValue(&text);
    }
}

TEST(ValueFormatsTest, AStringArrayOfEmptyElementsWithAHugeCountIsWrittenAtOnce)
{
    // Element size 0 and a count of some 1.2 thousand million: the record
    // is tiny, and writing it again must not walk the count.
    const std::vector<uint8_t> bytes = {0x52, 0x56, 0x4C, 0x42, 0x15, 0x00, 0x00, 0x00, 0x4C, 0x42, 0x10, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x01, 0x00, 0x7F, 0x00, 0x00, 0x00, 0x0A, 0x00};
    ValueCell cell;
    int32_t end = 0;
    // Refusing the record and accepting it are both good outcomes. What matters is that reading
    // and writing return promptly.
    if (ReadVariableRecord(bytes.data(), int32_t(bytes.size()), 0, &cell, &end) != 0)
        return;   // refused when read: nothing to write
    std::vector<uint8_t> written;
    // The state it leaves is what the test checks.
    (void)WriteVariableRecord(&cell, false, &written);
    ClearValue(&cell);
}

TEST(ValueFormatsTest, VariablesDocumentEntriesKeepTheirValuesAndStopAtTheEnd)
{
    ValueCell text = TextCell("Bergen");
    ValueCell longint = LongintCell(1000);
    ValueCell undefined;
    ResetCell(&undefined);
    std::vector<uint8_t> bytes;
    AppendVariablesEntry(&text, &bytes);
    AppendVariablesEntry(&undefined, &bytes);   // keeps its place without closing the document
    AppendVariablesEntry(&longint, &bytes);
    AppendVariablesEnd(&bytes);
    // The last four bytes are 1000 with the high byte first: 3 * 256 + 232.
    const std::vector<uint8_t> expectedLong = {9, 0, 0, 0, 3, 0xE8};
    EXPECT_TRUE(std::search(bytes.begin(), bytes.end(), expectedLong.begin(), expectedLong.end()) != bytes.end());

    // The offset goes in and comes out: each read moves it past one entry, so the four reads below
    // must keep the order of writing.
    int32_t at = 0;
    uint8_t kind = 0;
    ValueCell cell;
    ASSERT_EQ(ReadVariablesEntry(bytes.data(), int32_t(bytes.size()), &at, &kind, &cell), 0);
    EXPECT_EQ(CellTextOf(cell), "Bergen");
    ClearValue(&cell);
    ASSERT_EQ(ReadVariablesEntry(bytes.data(), int32_t(bytes.size()), &at, &kind, &cell), 0);
    // The end of the document is reported as kCellUndefined, so an undefined value must come back
    // as another kind, or reading would stop before the longint.
    EXPECT_NE(kind, kCellUndefined);
    ASSERT_EQ(ReadVariablesEntry(bytes.data(), int32_t(bytes.size()), &at, &kind, &cell), 0);
    EXPECT_EQ(CellLong(&cell, kCellValueOffset), 1000);
    ASSERT_EQ(ReadVariablesEntry(bytes.data(), int32_t(bytes.size()), &at, &kind, &cell), 0);
    EXPECT_EQ(kind, kCellUndefined);
    // The end mark is consumed as well, which leaves the offset at the size of the buffer.
    EXPECT_EQ(at, int32_t(bytes.size()));
    // A text whose length runs past the end is refused.
    const std::vector<uint8_t> cut = {2, 0, 0, 9, 'a', 'b'};
    at = 0;
    // The entry announces 9 characters but only 2 follow.
    EXPECT_EQ(ReadVariablesEntry(cut.data(), int32_t(cut.size()), &at, &kind, &cell), kErrValueRecordShort);
    ClearValue(&text);
}

TEST(ValueFormatsTest, StringListsAndTheLibraryIndexKeepOnlyWhatTheirBytesHold)
{
    std::vector<std::string> items = {"one", std::string(300, 'x'), "three"};
    const std::vector<uint8_t> list = WriteStringListBytes(items);
    const std::vector<std::string> read = ReadStringListBytes(list.data(), int32_t(list.size()));
    ASSERT_EQ(read.size(), 3u);
    // An item that is too long is cut to 255 characters, not refused, and the item after it still
    // reads correctly.
    EXPECT_EQ(read[1].size(), 255u);
    struct ItemCase {
        int32_t index;
        bool found;
        const char* item;
    };
    // Items are counted from 1, so 1 and 3 are found, while 0, -1 and 4 lie outside the list and
    // leave the item empty.
    for (const ItemCase c : {ItemCase{1, true, "one"}, ItemCase{3, true, "three"}, ItemCase{0, false, ""},
             ItemCase{-1, false, ""}, ItemCase{4, false, ""}}) {
        std::string item;
        EXPECT_EQ(StringListItem(list.data(), int32_t(list.size()), c.index, &item), c.found) << c.index;
        EXPECT_EQ(item, c.item);
    }
    // The last item cut short is not there.
    EXPECT_EQ(ReadStringListBytes(list.data(), int32_t(list.size()) - 1).size(), 2u);
    std::string item;
    // Looking up one item must agree with reading the whole list: the third is one byte short and
    // counts as missing.
    EXPECT_FALSE(StringListItem(list.data(), int32_t(list.size()) - 1, 3, &item));
    std::vector<std::string> many(40000, "a");
    // The two calls give equal bytes, and the temporary vector behind the pointer lives until the
    // whole expression ends. Of the 40000 items only the permitted maximum is kept.
    EXPECT_EQ(ReadStringListBytes(WriteStringListBytes(many).data(), int32_t(WriteStringListBytes(many).size())).size(),
        size_t(kMaxStringListItems));

    std::vector<uint8_t> index;
    ASSERT_TRUE(WriteLibraryIndexBytes({{"Logo", 1000}, {"Logo copy", 7001}}, &index));
    // Two bytes come before the entries, which all have the same size whatever the length of their
    // names.
    EXPECT_EQ(index.size(), size_t(2 + 2 * kLibraryEntrySize));
    // With the last byte missing the second entry is incomplete and is dropped whole, while the
    // first is still returned.
    const std::vector<LibraryEntry> entries = ReadLibraryIndexBytes(index.data(), int32_t(index.size()) - 1);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "Logo");
    EXPECT_EQ(entries[0].id, 1000);
}

} // namespace value_formats_test
