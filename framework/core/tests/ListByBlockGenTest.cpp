/*
 * Exercises a list that keeps fixed-size records in a chain of blocks taken from the heap that
 * gBlockHeap points to. The fixture puts its own heap there and restores the earlier pointer, so
 * the heap's count of used blocks shows when the list takes and returns memory. Iteration state
 * lives in the list: ResetIteration comes first, then Next or Previous moves to a record, and
 * RemoveCurrent acts on the record last reached.
 */
#include "framework/core/ListByBlockGen.h"

#include "framework/core/BlockHeap.h"
#include "platform/toolbox/TbTypes.h"

#include <gtest/gtest.h>

#include <vector>

namespace ListByBlockGenTest_local {

namespace {

// The list takes its blocks from the program's heap: one for each test.
class ListByBlockGenTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The old pointer is saved before the assertion, because TearDown runs even when SetUp
        // fails and would otherwise restore null.
        fSaved = gBlockHeap;
        ASSERT_TRUE(fHeap.Init());
        gBlockHeap = &fHeap;
    }
    void TearDown() override { gBlockHeap = fSaved; }

    int32_t UsedBlocks() const
    {
        VBlockHeap::Statistics s;
        fHeap.GetStatistics(&s);
        return s.usedBlocks;
    }

    VBlockHeap fHeap;
    VBlockHeap* fSaved = nullptr;
};

// Next gives a pointer to a record, or null after the last one, so the loop copies the values out.
// The helper moves the list's own iteration position, so a test cannot call it in the middle of a
// walk.
std::vector<int32_t> Forwards(ListByBlockGen& list)
{
    std::vector<int32_t> values;
    list.ResetIteration();
    while (void* r = list.Next())
        values.push_back(*static_cast<int32_t*>(r));
    return values;
}

std::vector<int32_t> Backwards(ListByBlockGen& list)
{
    std::vector<int32_t> values;
    // The reset position serves both directions: from it Previous starts at the last record, just
    // as Next starts at the first.
    list.ResetIteration();
    while (void* r = list.Previous())
        values.push_back(*static_cast<int32_t*>(r));
    return values;
}

TEST_F(ListByBlockGenTest, AppendsIntoChainedBlocksAndIteratesBothWays)
{
    // Records of 4 bytes, 3 to a block: 7 records fill two blocks and put one record in a third,
    // hence the 3 used blocks.
    ListByBlockGen list(4, 3);
    for (int32_t v = 1; v <= 7; ++v)
        ASSERT_EQ(list.Append(&v), 0);
    EXPECT_EQ(list.GetCount(), 7);
    EXPECT_EQ(UsedBlocks(), 3);
    EXPECT_EQ(Forwards(list), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(Backwards(list), (std::vector<int32_t>{7, 6, 5, 4, 3, 2, 1}));
}

TEST_F(ListByBlockGenTest, RemovingClosesTheGapAndFreesEmptiedBlocks)
{
    ListByBlockGen list(4, 3);
    for (int32_t v = 1; v <= 7; ++v)
        ASSERT_EQ(list.Append(&v), 0);
    // Remove 2, then 4, 5 and 6 (a whole block), then 7.
    list.ResetIteration();
    // Removing while walking must not skip the record that moves into the gap. After 4 is removed,
    // Next has to give 5, even though the whole block empties during the walk.
    while (void* r = list.Next()) {
        int32_t v = *static_cast<int32_t*>(r);
        if (v == 2 || v >= 4)
            list.RemoveCurrent();
    }
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(Forwards(list), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(UsedBlocks(), 1);

    int32_t eight = 8;
    ASSERT_EQ(list.Append(&eight), 0);
    EXPECT_EQ(Forwards(list), (std::vector<int32_t>{1, 3, 8}));
    EXPECT_EQ(Backwards(list), (std::vector<int32_t>{8, 3, 1}));
}

TEST_F(ListByBlockGenTest, RemovingTheFirstRecordLetsNextGiveTheFollowingOne)
{
    ListByBlockGen list(4, 2);
    for (int32_t v = 1; v <= 3; ++v)
        ASSERT_EQ(list.Append(&v), 0);
    list.ResetIteration();
    list.Next();
    list.RemoveCurrent();
    // With the first record gone there is no earlier one to stand on, so nothing is current until
    // Next moves to 2.
    EXPECT_EQ(list.Current(), nullptr);
    ASSERT_NE(list.Next(), nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(list.Current()), 2);
    list.RemoveCurrent();
    list.RemoveCurrent(); // nothing current: nothing happens
    EXPECT_EQ(Forwards(list), (std::vector<int32_t>{3}));
}

TEST_F(ListByBlockGenTest, NoBlockMeansNoMemoryAndTheDestructorGivesBlocksBack)
{
    {
        ListByBlockGen list(8, 4);
        int64_t r = 1;
        ASSERT_EQ(list.Append(&r), 0);
        // The limit makes the heap refuse the block for the 100000-byte record. The append then
        // reports an error and leaves the count at 0, and the one used block belongs to the first
        // list.
        fHeap.SetLimit(1);
        ListByBlockGen huge(100000, 1);
        EXPECT_EQ(huge.Append(&r), kTbMemFullErr);
        EXPECT_EQ(huge.GetCount(), 0);
        EXPECT_EQ(UsedBlocks(), 1);
    }
    EXPECT_EQ(UsedBlocks(), 0);

    // Without a heap the append reports full memory instead of using the null pointer. The list is
    // also destroyed while the pointer is still null, since TearDown comes after the test body.
    gBlockHeap = nullptr;
    ListByBlockGen orphan(4, 4);
    int32_t v = 1;
    EXPECT_EQ(orphan.Append(&v), kTbMemFullErr);
}

} // namespace

} // namespace ListByBlockGenTest_local
