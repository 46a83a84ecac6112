// The stored form of choice lists: a list written and read back is the same
// tree, texts of 32 characters or more leave the record, and damaged bytes
// keep what was read before the fault.
#include "language/runtime/ChoiceLists.h"

#include "language/runtime/HierList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace ChoiceListsTest_local {

namespace {

using hier::HListItem;
using hier::HListRecord;

// Finds the tail afresh on each call, so it serves the top level and a child chain alike: the
// caller passes the address of the chain's first pointer, and an empty chain leaves last null. The
// text must be at most 255 characters, the most that fits behind the length byte in pascal.
void AppendChoiceItem(HListRecord* list, HListItem** first, const std::string& text, int32_t reference)
{
    unsigned char pascal[256];
    pascal[0] = uint8_t(text.size());
    std::memcpy(pascal + 1, text.data(), text.size());
    HListItem* last = *first;
    while (last != nullptr && last->next != nullptr)
        last = last->next;
    HListItem* item = hier::HListAppendItem(list, pascal, 0, 0, 0, 0, 0, 0, first, &last);
    ASSERT_NE(item, nullptr);
    item->reference = reference;
    item->enterable = 1;
}

// The tree as "text:reference(children)" in order.
std::string ChoiceTreeShape(const HListItem* chain)
{
    // Children stand in parentheses before the item's semicolon, so France with its two cities
    // gives "France:1(Paris:11;Lyon:12;);". An empty chain gives an empty string.
    std::string shape;
    for (const HListItem* item = chain; item != nullptr; item = item->next) {
        shape += std::string(reinterpret_cast<const char*>(item->text + 1), item->text[0]) + ":"
            + std::to_string(item->reference);
        if (const HListItem* children = hier::HListChildren(item))
            shape += "(" + ChoiceTreeShape(children) + ")";
        shape += ";";
    }
    return shape;
}

class ChoiceListsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fList = hier::HListNewLanguageList(255);
        fBack = hier::HListNewLanguageList(255);
    }
    void TearDown() override
    {
        // gtest runs this after a failed ASSERT too, so both lists are freed on that path as well.
        hier::HListFreeLanguageList(fList);
        hier::HListFreeLanguageList(fBack);
    }
    HListRecord* fList = nullptr;
    HListRecord* fBack = nullptr;
};

TEST_F(ChoiceListsTest, AListComesBackWithItsTreeAndProperties)
{
    AppendChoiceItem(fList, &fList->firstItem, "France", 1);
    // 31 and 32 characters stand on either side of the length at which a text leaves its record,
    // and the negative reference checks that the sign survives.
    AppendChoiceItem(fList, &fList->firstItem, std::string(31, 'a'), 2);
    AppendChoiceItem(fList, &fList->firstItem, std::string(32, 'b'), -3);
    AppendChoiceItem(fList, &fList->firstItem->firstChild, "Paris", 11);
    AppendChoiceItem(fList, &fList->firstItem->firstChild, "Lyon", 12);
    fList->nodeGlyph = 0x20007;
    fList->lineHeight = 22;
    fList->editable = 1;
    std::vector<uint8_t> bytes;
    ASSERT_EQ(WriteChoiceListBytes(fList, &bytes), 0);
    // Header, then the items: the 32-character text follows its record.
    EXPECT_EQ(bytes[36], 255);
    // 44 header bytes, five items of 52, 33 for the long text with its length byte and 4 more make
    // 341.
    EXPECT_EQ(bytes.size(), size_t(44 + 5 * (2 + 50) + 33 + 2 * 2));
    ASSERT_EQ(ReadChoiceListBytes(bytes.data(), int32_t(bytes.size()), fBack, /*takeEditable=*/true), 0);
    EXPECT_EQ(ChoiceTreeShape(fBack->firstItem), ChoiceTreeShape(fList->firstItem));
    EXPECT_EQ(fBack->nodeGlyph, 0x20007);
    EXPECT_EQ(fBack->lineHeight, 22);
    EXPECT_EQ(fBack->editable, 1);
    EXPECT_EQ(fBack->selected, 1);
}

TEST_F(ChoiceListsTest, DamagedBytesKeepTheItemsReadBeforeTheFault)
{
    AppendChoiceItem(fList, &fList->firstItem, "one", 1);
    AppendChoiceItem(fList, &fList->firstItem, "two", 2);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(WriteChoiceListBytes(fList, &bytes), 0);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int16_t error;
        const char* shape;
    };
    // Both texts are short, so an item is 52 bytes and the second starts at 96. The cut at 106
    // leaves it 10 bytes; the marker changed below is its first byte.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 44 + 52 + 10);
    std::vector<uint8_t> badMarker = bytes;
    badMarker[44 + 52] = 7;
    std::vector<uint8_t> longShortText = bytes;
    // Byte 10 of a record is the text's length, and 40 is over the 31 characters a record can
    // hold.
    longShortText[44 + 2 + 10] = 40;
    const Case cases[] = {
        {"a short header", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 20), kErrChoiceListTruncated, ""},
        {"cut inside the second record", cut, kErrChoiceListTruncated, "one:1;"},
        {"a marker that is no stream's", badMarker, kErrChoiceListMalformed, "one:1;"},
        {"a record text too long for the record", longShortText, kErrChoiceListMalformed, ""},
    };
    // Every case reads into the same fBack. The last expects an empty tree after "one:1;", so a
    // read must drop the old items even when it fails.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadChoiceListBytes(c.bytes.data(), int32_t(c.bytes.size()), fBack, true), c.error);
        EXPECT_EQ(ChoiceTreeShape(fBack->firstItem), c.shape);
    }
}

TEST_F(ChoiceListsTest, NestingDeeperThanTheLimitIsRefused)
{
    // The loop adds kMaxChoiceListDepth + 2 records, with byte 46 set so that the next record is
    // read as a child. No level is closed, so the depth error has to come before the input runs
    // out.
    std::vector<uint8_t> bytes(44, 0);
    for (int32_t depth = 0; depth <= kMaxChoiceListDepth + 1; ++depth) {
        bytes.push_back(0);
        bytes.push_back(1);
        std::vector<uint8_t> record(50, 0);
        record[10] = 1;
        record[11] = 'x';
        record[46] = 1;
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    EXPECT_EQ(ReadChoiceListBytes(bytes.data(), int32_t(bytes.size()), fBack, true), kErrChoiceListTooDeep);
}

} // namespace

} // namespace ChoiceListsTest_local
