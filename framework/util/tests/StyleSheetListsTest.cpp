// Style-sheet lists: telling the two layouts apart by size (and by the part
// counts where the size fits both) and converting old lists.
#include "framework/util/StyleSheetLists.h"

#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace StyleSheetListsTest_local {

namespace {

// A list block of count entries of entrySize, every entry's bytes a pattern
// of its index, and (for the new layout) the part count given.
Handle MakeList(int32_t count, int32_t entrySize, int16_t partCount = kStyleSheetPartCount)
{
    // A list is a header of two words, the count and the entry size, followed directly by the
    // entries.
    std::vector<char> bytes(size_t(kStyleSheetListHeaderSize + count * entrySize));
    int16_t header[2] = { int16_t(count), int16_t(entrySize) };
    std::memcpy(bytes.data(), header, sizeof header);
    for (int32_t i = 0; i < count; ++i) {
        char* entry = bytes.data() + kStyleSheetListHeaderSize + i * entrySize;
        // Neighbouring entries start 31 apart in the pattern, so bytes copied from the wrong entry
        // or place do not match.
        for (int32_t b = 0; b < entrySize; ++b)
            entry[b] = char(i * 31 + b);
        // Written over the pattern, since the new layout is recognised by this word. An old entry
        // has no such word and keeps the pattern throughout.
        if (entrySize == kStyleSheetNewEntrySize)
            std::memcpy(entry + kStyleSheetPartCountOffset, &partCount, sizeof partCount);
    }
    Handle h = nullptr;
    EXPECT_EQ(TbPtrToHand(bytes.data(), &h, int32_t(bytes.size())), 0);
    return h;
}

int16_t WordAt(const char* p)
{
    int16_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

TEST(StyleSheetListsTest, ConvertsAnOldListToFiveParts)
{
    Handle old = MakeList(2, kStyleSheetOldEntrySize);
    Handle converted = ConvertStyleSheetList(old);
    ASSERT_NE(converted, nullptr);
    ASSERT_NE(converted, old);
    ASSERT_EQ(TbGetHandleSize(converted), 4 + 2 * kStyleSheetNewEntrySize);
    EXPECT_EQ(WordAt(*converted), 2);
    EXPECT_EQ(WordAt(*converted + 2), kStyleSheetNewEntrySize);
    // The name and the two bytes after it are the same in both layouts. In a new entry the part
    // count follows, and then the parts.
    const int32_t head = kStyleSheetNameSize + 2;
    // Which old part each new one is copied from. An old entry has three, so new part 3 repeats
    // old part 0 and new part 4 repeats old part 2.
    const int32_t order[5] = { 0, 1, 2, 0, 2 };
    for (int32_t i = 0; i < 2; ++i) {
        const char* from = *old + 4 + i * kStyleSheetOldEntrySize;
        const char* to = *converted + 4 + i * kStyleSheetNewEntrySize;
        EXPECT_EQ(std::memcmp(to, from, size_t(head)), 0) << "entry " << i;
        EXPECT_EQ(WordAt(to + head), 5) << "entry " << i;
        for (int32_t p = 0; p < 5; ++p)
            EXPECT_EQ(std::memcmp(to + head + 2 + p * kStyleSheetPartSize,
                          from + head + order[p] * kStyleSheetPartSize, kStyleSheetPartSize),
                0)
                << "entry " << i << " part " << p;
    }
    EXPECT_TRUE(StyleSheetListIsNew(converted));
    // The conversion leaves its source alone, so the caller has two handles to free.
    EXPECT_EQ(TbGetHandleSize(old), 4 + 2 * kStyleSheetOldEntrySize) << "the old list stays";
    TbDisposeHandle(converted);
    TbDisposeHandle(old);
}

TEST(StyleSheetListsTest, ANewListIsReturnedAsItIs)
{
    Handle list = MakeList(3, kStyleSheetNewEntrySize);
    // The same handle comes back, not a copy, so it must be freed just once. Callers have to
    // compare the two handles before disposing both.
    EXPECT_EQ(ConvertStyleSheetList(list), list);
    TbDisposeHandle(list);
    // A list without entries is a bare header of 4 bytes, and no part count speaks against the new
    // layout.
    Handle empty = MakeList(0, kStyleSheetNewEntrySize);
    EXPECT_EQ(ConvertStyleSheetList(empty), empty);
    TbDisposeHandle(empty);
}

TEST(StyleSheetListsTest, RefusesWhatFitsNeitherLayout)
{
    EXPECT_EQ(ConvertStyleSheetList(nullptr), nullptr);
    // 0 and 3 are too short for the header, and 5 leaves one stray byte after it. The others miss
    // a whole entry by one byte: an old entry takes 238 bytes and a new one 376.
    for (int32_t size : { 0, 3, 5, 4 + 237, 4 + 375, 4 + 239 }) {
        Handle h = TbNewHandleClear(size);
        EXPECT_EQ(ConvertStyleSheetList(h), nullptr) << size;
        EXPECT_FALSE(StyleSheetListIsOld(h)) << size;
        EXPECT_FALSE(StyleSheetListIsNew(h)) << size;
        TbDisposeHandle(h);
    }
}

TEST(StyleSheetListsTest, ASizeFittingBothIsToldByThePartCounts)
{
    // 119 new entries take as many bytes as 188 old ones.
    const int32_t newCount = 119;
    // Makes sure the sizes still coincide, as the rest of the test depends on it: 119 x 376 and
    // 188 x 238 are both 44,744.
    ASSERT_EQ(newCount * kStyleSheetNewEntrySize % kStyleSheetOldEntrySize, 0);
    Handle current = MakeList(newCount, kStyleSheetNewEntrySize);
    // By size alone the block could be old, so both questions are answered yes; the conversion
    // then goes by the new layout and leaves the list alone.
    EXPECT_TRUE(StyleSheetListIsOld(current));
    EXPECT_TRUE(StyleSheetListIsNew(current));
    EXPECT_EQ(ConvertStyleSheetList(current), current);

    int16_t three = 3;
    // One entry with a part count other than 5 is enough to rule out the new layout for the whole
    // list.
    std::memcpy(*current + 4 + 50 * kStyleSheetNewEntrySize + kStyleSheetPartCountOffset, &three, 2);
    EXPECT_FALSE(StyleSheetListIsNew(current));
    Handle converted = ConvertStyleSheetList(current);
    ASSERT_NE(converted, nullptr);
    EXPECT_NE(converted, current);
    // The block is now read as 188 old entries, which become 188 new ones: 4 + 188 x 376 = 70,692
    // bytes. The number comes from the block's size, as the header still says 119.
    EXPECT_EQ(TbGetHandleSize(converted),
        4 + newCount * kStyleSheetNewEntrySize / kStyleSheetOldEntrySize * kStyleSheetNewEntrySize);
    TbDisposeHandle(converted);
    TbDisposeHandle(current);
}

} // namespace

} // namespace StyleSheetListsTest_local
