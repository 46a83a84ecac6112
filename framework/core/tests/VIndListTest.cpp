/*
 * Checks lists that keep variable-length byte items packed end to end, and the variants built on
 * them: one sorted as text, one storing tagged strings, and one whose indexes stay fixed. Small
 * helpers fill a list and read it back as strings, so a test can compare the whole content after
 * each change. Data sizes and item offsets are checked as well, since deleting or resizing an item
 * has to move the bytes behind it. The fixture lifts the heap limit after each test, because that
 * limit outlives the list under test.
 */
#include "framework/core/VIndList.h"

#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace VIndListTest_local {

namespace {

// The string is built from the length GetAt reports, so an index outside the list gives an empty
// string. Items above 300 bytes would come back cut.
std::string ItemText(const VIndList& list, int32_t index)
{
    char buffer[300];
    int32_t length = 0;
    list.GetAt(index, buffer, sizeof(buffer), &length);
    return std::string(buffer, size_t(length));
}

std::vector<std::string> Items(const VIndList& list)
{
    std::vector<std::string> items;
    for (int32_t i = 0; i < list.GetCount(); ++i)
        items.push_back(ItemText(list, i));
    return items;
}

// Lengths come from strlen, so no terminator is stored and the data size is the plain sum of the
// characters.
void AddAll(VIndList& list, std::initializer_list<const char*> texts)
{
    for (const char* t : texts)
        list.Add(t, int32_t(std::strlen(t)));
}

// Measures from the address of item 0, so the list must not be empty.
int32_t OffsetOf(const VIndList& list, int32_t index)
{
    const char* base = static_cast<const char*>(list.GetItemPtr(0, nullptr));
    return int32_t(static_cast<const char*>(list.GetItemPtr(index, nullptr)) - base);
}

class VIndListTest : public testing::Test {
protected:
    void TearDown() override { TbSetHeapLimit(0); }
};

TEST_F(VIndListTest, DeletingAnItemShiftsTheLaterOffsets)
{
    VIndList list(4, 16, 0);
    AddAll(list, {"abc", "defgh", "ij"});
    // Removing the 5 bytes of "defgh" moves "ij" from offset 8 to 3 and takes the data size from
    // 10 to 5.
    list.DeleteAt(1);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(OffsetOf(list, 0), 0);
    EXPECT_EQ(OffsetOf(list, 1), 3);
    EXPECT_EQ(list.GetDataSize(), 5);
    EXPECT_EQ(ItemText(list, 1), "ij");
    list.DeleteLast();
    EXPECT_EQ(Items(list), (std::vector<std::string>{"abc"}));
    EXPECT_EQ(list.GetDataSize(), 3);
}

TEST_F(VIndListTest, DeleteRangeMustLieInsideTheList)
{
    struct Case {
        int32_t first;
        int32_t n;
        std::vector<std::string> expected;
        int32_t dataSize;
    };
    // The items are 1, 2, 3 and 4 bytes long, 10 in all. A range that reaches past either end is
    // refused whole, not clipped: {3, 2} leaves even item 3 in place.
    const Case cases[] = {
        {2, 2, {"a", "bb"}, 3},
        {1, 2, {"a", "dddd"}, 5},
        {0, 4, {}, 0},
        {3, 2, {"a", "bb", "ccc", "dddd"}, 10},
        {-1, 1, {"a", "bb", "ccc", "dddd"}, 10},
    };
    for (const Case& c : cases) {
        VIndList list(4, 16, 0);
        AddAll(list, {"a", "bb", "ccc", "dddd"});
        list.DeleteRange(c.first, c.n);
        EXPECT_EQ(Items(list), c.expected) << "first " << c.first << " n " << c.n;
        EXPECT_EQ(list.GetDataSize(), c.dataSize) << "first " << c.first << " n " << c.n;
    }
}

TEST_F(VIndListTest, InsertAtAndSetAt)
{
    VIndList list(4, 16, 0);
    AddAll(list, {"one", "three"});
    EXPECT_TRUE(list.InsertAt("two", 1, 3));
    // Index 3 equals the count at this point, which InsertAt accepts as appending. With four
    // items, 5 is then out of range.
    EXPECT_TRUE(list.InsertAt("four", 3, 4));
    EXPECT_FALSE(list.InsertAt("x", 5, 1));
    EXPECT_FALSE(list.InsertAt("x", -1, 1));
    EXPECT_EQ(Items(list), (std::vector<std::string>{"one", "two", "three", "four"}));

    // SetAt may change an item's length: 3 + 5 + 1 + 4 gives the 13 bytes checked below. Unlike
    // InsertAt, it refuses an index equal to the count.
    EXPECT_TRUE(list.SetAt(1, "TWO!!", 5));
    EXPECT_TRUE(list.SetAt(2, "3", 1));
    EXPECT_FALSE(list.SetAt(4, "x", 1));
    EXPECT_EQ(Items(list), (std::vector<std::string>{"one", "TWO!!", "3", "four"}));
    EXPECT_EQ(list.GetDataSize(), 13);
}

TEST_F(VIndListTest, GetAtCopiesAtMostTheMaximum)
{
    VIndList list(4, 16, 0);
    AddAll(list, {"abcdef"});
    char out[8] = {};
    int32_t length = -1;
    // The reported length is what was copied, not the 6 bytes the item holds.
    list.GetAt(0, out, 3, &length);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(std::string(out, 3), "abc");
    list.GetAt(1, out, 3, &length);
    EXPECT_EQ(length, 0) << "an index outside the list copies nothing";
}

TEST_F(VIndListTest, SetAtFromItsOwnDataAndFailuresKeepTheItem)
{
    VIndList list(4, 4, 0);
    AddAll(list, {"ab", "cdef"});
    int32_t length = 0;
    const void* second = list.GetItemPtr(1, &length);
    // The source points into the list's own storage. Item 0 grows from 2 to 4 bytes, which shifts
    // the item being read, so SetAt must not lose the source while making room.
    ASSERT_TRUE(list.SetAt(0, second, length));
    EXPECT_EQ(Items(list), (std::vector<std::string>{"cdef", "cdef"}));

    // With the limit at the present use, growing the list fails. SetAt reports that as false and
    // Append as -1, and both must leave the items as they were.
    TbSetHeapLimit(TbHeapUsed());
    std::string big(100, 'x');
    EXPECT_FALSE(list.SetAt(0, big.data(), int32_t(big.size())));
    EXPECT_EQ(list.Append(big.data(), int32_t(big.size())), -1);
    TbSetHeapLimit(0);
    EXPECT_EQ(Items(list), (std::vector<std::string>{"cdef", "cdef"}));
}

TEST_F(VIndListTest, IndStringSortsAsMacText)
{
    VIndString list(32, kArraySorted);
    AddAll(list, {"pear", "Apple", "banana", "apple"});
    EXPECT_EQ(Items(list), (std::vector<std::string>{"Apple", "apple", "banana", "pear"}));
    int32_t index = -1;
    EXPECT_TRUE(list.BinarySearch("banana", 6, &index));
    EXPECT_EQ(index, 2);
    // A miss still sets the index: "cherry" belongs between "banana" at 2 and "pear" at 3.
    EXPECT_FALSE(list.BinarySearch("cherry", 6, &index));
    EXPECT_EQ(index, 3) << "the insertion position";

    unsigned char p[256];
    list.GetPString(3, p, 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(p + 1), p[0]), "pe");
}

TEST_F(VIndListTest, TaggedStringsRoundTripAndSortByString)
{
    VTaggedIndString list(32, kArraySorted);
    const unsigned char zed[] = "\x03zed";
    // The literal is split because a, b and c are hex digits and would otherwise be read as part
    // of the \x03 escape. The z of "zed" ends the escape by itself.
    const unsigned char abc[] = "\x03" "abc";
    const unsigned char empty[] = "\x00";
    EXPECT_GE(list.AddTagged(zed, 7), 0);
    EXPECT_GE(list.AddTagged(abc, -2), 0);
    EXPECT_GE(list.AddTagged(empty, 99), 0);

    int32_t length = 0;
    // Item 1 is "abc" after sorting. Its length byte and characters already fill 4 bytes, so no
    // padding is added before the 4-byte tag.
    list.GetItemPtr(1, &length);
    EXPECT_EQ(length, 8) << "length byte, 3 characters, padding to 4, tag";

    struct Row {
        const char* text;
        int32_t tag;
    };
    const Row rows[] = {{"", 99}, {"abc", -2}, {"zed", 7}};
    for (int32_t i = 0; i < 3; ++i) {
        unsigned char s[256];
        int32_t tag = 0;
        ASSERT_TRUE(list.GetTagged(i, s, 255, &tag)) << "item " << i;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(s + 1), s[0]), rows[i].text) << "item " << i;
        EXPECT_EQ(tag, rows[i].tag) << "item " << i;
    }
    unsigned char cut[256];
    int32_t tag = 0;
    // Cutting the text to one character must not disturb the tag, which is stored behind the full
    // string.
    ASSERT_TRUE(list.GetTagged(2, cut, 1, &tag));
    EXPECT_EQ(cut[0], 1);
    EXPECT_EQ(tag, 7);
    EXPECT_FALSE(list.GetTagged(3, cut, 255, &tag));
}

TEST_F(VIndListTest, FreeIndexesAreReused)
{
    VFIIndString list;
    AddAll(list, {"a", "b", "c"});
    // Deleting frees index 1 without moving "c" down from 2. The count is then no longer the
    // highest index plus one, so looping up to GetCount would miss "c".
    list.DeleteAt(1);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(ItemText(list, 2), "c") << "other indexes stay";
    list.DeleteAt(1);
    EXPECT_EQ(list.GetCount(), 2) << "deleting a free index again does nothing";
    EXPECT_EQ(list.Add("new", 3), 1);
    EXPECT_EQ(ItemText(list, 1), "new");
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.Add("d", 1), 3);
    // RemoveAll also starts the numbering again, so the next Add gets index 0.
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.Add("x", 1), 0);
}

} // namespace

} // namespace VIndListTest_local
