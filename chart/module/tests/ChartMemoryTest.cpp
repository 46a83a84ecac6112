// The chart module's memory wrappers: the validity test, blocks that stay
// locked, handle lists and their copies.
#include "chart/module/ChartMemory.h"

#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace plotwell;

namespace {

TEST(ChartMemoryTest, ValidityFollowsTheHandleAndItsMasterPointer)
{
    // Made-up addresses, picked for their lowest bit: 0x1001 is odd and 0x2000 even. The test
    // itself never reads through them.
    char* oddMaster = reinterpret_cast<char*>(uintptr_t(0x1001));
    char* nullMaster = nullptr;
    // The alignment makes the array's own address even, so adding one byte below is certain to
    // give an odd handle.
    alignas(8) char* evenMaster[1] = { reinterpret_cast<char*>(uintptr_t(0x2000)) };
    struct Case {
        const char* name;
        Handle handle;
        bool valid;
    } cases[] = {
        { "null", nullptr, false },
        { "odd handle", reinterpret_cast<Handle>(reinterpret_cast<char*>(evenMaster) + 1), false },
        { "odd master pointer", &oddMaster, false },
        { "null master pointer", &nullMaster, true },
        { "even master pointer", evenMaster, true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChartIsValidHandle(c.handle), c.valid) << c.name;
}

TEST(ChartMemoryTest, BlocksAreBornLockedAndStayLockedAcrossAResize)
{
    Handle h = ChartNewHandle(16);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(ChartIsHandleLocked(h));
    // Unlocked first, so that the lock seen after the resize must come from ChartSetHandleSize and
    // not from the block's creation.
    ChartUnlockHandle(h);
    EXPECT_FALSE(ChartIsHandleLocked(h));
    ChartSetHandleSize(h, 4096);
    EXPECT_EQ(TbMemError(), 0);
    EXPECT_EQ(TbGetHandleSize(h), 4096);
    EXPECT_TRUE(ChartIsHandleLocked(h));
    ChartDisposeHandle(h);
    ChartDisposeHandle(nullptr);   // ignored
}

TEST(ChartMemoryTest, DuplicatingAnInvalidHandleLeavesTheVariable)
{
    Handle none = nullptr;
    EXPECT_EQ(ChartDuplicateHandle(&none), kTbNilHandleErr);
    EXPECT_EQ(none, nullptr);
    Handle h = ChartNewHandle(3);
    std::memcpy(*h, "abc", 3);
    // The call replaces the handle in the variable it is given, so the variable starts as the
    // source, and h keeps the original for the comparison and its own disposal.
    Handle copy = h;
    ASSERT_EQ(ChartDuplicateHandle(&copy), 0);
    EXPECT_NE(copy, h);
    EXPECT_EQ(std::memcmp(*copy, "abc", 3), 0);
    ChartDisposeHandle(copy);
    ChartDisposeHandle(h);
}

TEST(ChartMemoryTest, MovingNothingLeavesTheDestination)
{
    char destination[4] = { 'w', 'x', 'y', 'z' };
    ChartMoveBytes("abcd", destination, 0);
    // A null source with a nonzero count must also leave all four bytes alone.
    ChartMoveBytes(nullptr, destination, 4);
    EXPECT_EQ(std::memcmp(destination, "wxyz", 4), 0);
    ChartMoveBytes("ab", destination + 1, 2);
    EXPECT_EQ(std::memcmp(destination, "wabz", 4), 0);
}

// A list of n blocks whose first word holds 10 * their position.
Handle NumberedList(int16_t count)
{
    Handle list = nullptr;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
    // used in a function that returns a Handle.
    EXPECT_EQ(NewHandleList(count, &list), 0);
    // List positions start at 1, so a count of 4 gives the words 10, 20, 30 and 40.
    for (int16_t i = 1; i <= count; ++i) {
        Handle entry = ChartNewHandle(2);
        const int16_t word = int16_t(10 * i);
        std::memcpy(*entry, &word, sizeof word);
        SetHandleListAt(list, i, entry);
    }
    return list;
}

int16_t FirstWord(Handle h)
{
    int16_t word = 0;
    std::memcpy(&word, *h, sizeof word);
    return word;
}

TEST(ChartMemoryTest, ListsKeepTheirCountAndCopiesLowerTheFirstWord)
{
    Handle list = NumberedList(4);
    EXPECT_EQ(HandleListCount(list), 4);

    Handle copy = nullptr;
    // Both ends of the range are included and 5 is taken from each first word: entries 2 and 3
    // hold 20 and 30, so the copies hold 15 and 25.
    ASSERT_EQ(CopyHandleListRange(2, 3, 5, list, &copy), 0);
    ASSERT_EQ(HandleListCount(copy), 2);
    EXPECT_EQ(FirstWord(HandleListAt(copy, 1)), 15);
    EXPECT_EQ(FirstWord(HandleListAt(copy, 2)), 25);
    EXPECT_EQ(FirstWord(HandleListAt(list, 2)), 20);   // the source is untouched
    DisposeHandleList(&copy);
    EXPECT_EQ(copy, nullptr);

    ASSERT_EQ(CopyHandleListRange(3, 3, 0, list, &copy), 0);
    EXPECT_EQ(HandleListCount(copy), 1);
    DisposeHandleList(&copy);

    // Position 0 lies before the first entry; the call still returns 0, but there is no list
    // afterwards.
    ASSERT_EQ(CopyHandleListRange(0, 3, 0, list, &copy), 0);
    EXPECT_EQ(copy, nullptr);

    // Growing from 4 to 6 leaves the new last entry null.
    ASSERT_EQ(ResizeHandleList(6, list), 0);
    EXPECT_EQ(HandleListCount(list), 6);
    EXPECT_EQ(HandleListAt(list, 6), nullptr);
    EXPECT_EQ(ResizeHandleList(3, nullptr), 0);
    DisposeHandleList(&list);
}

TEST(ChartMemoryTest, AReferenceRecordHoldsItsFourWords)
{
    Handle record = nullptr;
    ASSERT_EQ(NewReferenceRecord(7, 8, 3, 5, &record), 0);
    // The third and fourth arguments also count towards the size: 14 fixed bytes plus 3 and 5 make
    // 22.
    EXPECT_EQ(TbGetHandleSize(record), 14 + 3 + 5);
    int16_t words[4] = {};
    // The four words fill bytes 4 to 11 of the record, in argument order.
    std::memcpy(words, *record + 4, sizeof words);
    EXPECT_EQ(words[0], 7);
    EXPECT_EQ(words[1], 8);
    EXPECT_EQ(words[2], 3);
    EXPECT_EQ(words[3], 5);
    EXPECT_TRUE(ChartIsHandleLocked(record));
    ChartDisposeHandle(record);
}

TEST(ChartMemoryTest, AbsoluteValuesKeepTheMostNegativeNumber)
{
    EXPECT_EQ(ChartAbs(-5), 5);
    // The positive counterpart, 2147483648, is one more than an int32_t can hold, so the value
    // comes back unchanged and still negative.
    EXPECT_EQ(ChartAbs(INT32_MIN), INT32_MIN);
    EXPECT_EQ(ChartFabs(-2.5), 2.5);
}

} // namespace
