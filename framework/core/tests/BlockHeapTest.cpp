/*
 * Exercises a heap that carves blocks out of larger chunks, checking its results through
 * statistics and through CheckPointer. The tests follow a block's life: rounding of the request,
 * splitting of a free block, merging with free neighbours and reuse. Others cover growth by
 * chunks, the limit with its low-memory callback, and pointers the heap has to ignore. Where
 * blocks must not merge, a small used block is placed between them as a fence.
 */
#include "framework/core/BlockHeap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace BlockHeapTest_local {

namespace {

class BlockHeapTest : public testing::Test {
protected:
    // The assertion is fatal, so a heap that fails to initialise keeps the test body from running.
    // googletest builds a new fixture, and with it a new heap, for each test.
    void SetUp() override { ASSERT_TRUE(fHeap.Init()); }

    VBlockHeap::Statistics Stats() const
    {
        VBlockHeap::Statistics s;
        fHeap.GetStatistics(&s);
        return s;
    }

    VBlockHeap fHeap;
};

TEST_F(BlockHeapTest, InitGivesOneChunkWithOneFreeBlock)
{
    VBlockHeap::Statistics s = Stats();
    EXPECT_EQ(s.chunks, 1);
    EXPECT_EQ(s.blocks, 1);
    // Room and free bytes are equal, so the free block's own header is not counted in either.
    EXPECT_EQ(s.chunkBytes, VBlockHeap::kDefaultChunkRoom);
    EXPECT_EQ(s.freeBytes, VBlockHeap::kDefaultChunkRoom);
    EXPECT_EQ(s.usedBlocks, 0);
}

TEST_F(BlockHeapTest, RequestsAreRoundedToTheGranularityAndMinimum)
{
    struct Case {
        int32_t request;
        int32_t blockSize;
    };
    const Case cases[] = {
        {0, VBlockHeap::kMinimumData},
        {1, VBlockHeap::kMinimumData},
        {VBlockHeap::kMinimumData, VBlockHeap::kMinimumData},
        {VBlockHeap::kMinimumData + 1, VBlockHeap::kMinimumData + VBlockHeap::kGranularity},
        {100, 104},
    };
    for (const Case& c : cases) {
        // A new heap for each case, since GetLargestUsed would otherwise still see the larger
        // blocks of earlier cases.
        VBlockHeap heap;
        ASSERT_TRUE(heap.Init());
        void* p = heap.Allocate(c.request);
        ASSERT_NE(p, nullptr) << "request " << c.request;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % VBlockHeap::kGranularity, 0u) << "request " << c.request;
        EXPECT_EQ(heap.GetLargestUsed(), c.blockSize) << "request " << c.request;
        // The heap remembers the size asked for next to the rounded one: 100 is reported here
        // although the block holds 104.
        EXPECT_EQ(heap.GetRequestedSize(p), c.request) << "request " << c.request;
    }
}

TEST_F(BlockHeapTest, AFreeBlockIsSplitOnlyWhenTheRestCanHoldABlock)
{
    // Carve a hole of exactly hole bytes between two used blocks, then ask
    // for size bytes from it.
    const int32_t size = 64;
    // The first spare is one granule short of a header plus the smallest data area, the second is
    // exactly enough.
    for (int32_t spare : {VBlockHeap::kHeaderSize + VBlockHeap::kMinimumData - VBlockHeap::kGranularity,
             VBlockHeap::kHeaderSize + VBlockHeap::kMinimumData}) {
        VBlockHeap heap;
        ASSERT_TRUE(heap.Init());
        void* hole = heap.Allocate(size + spare);
        // Keeps the hole from merging with the rest of the chunk when it is freed.
        void* fence = heap.Allocate(8);
        ASSERT_NE(fence, nullptr);
        heap.Free(hole);
        void* p = heap.Allocate(size);
        EXPECT_EQ(p, hole) << "best fit takes the hole, spare " << spare;
        bool split = spare >= VBlockHeap::kHeaderSize + VBlockHeap::kMinimumData;
        const void* start = nullptr;
        // Probes where the data of a split-off block would begin, one header past the 64 bytes.
        // After a split that is the start of free data; without one the spare stays with p, so the
        // address lies inside used data.
        int16_t after = heap.CheckPointer(static_cast<char*>(p) + size + VBlockHeap::kHeaderSize, &start);
        EXPECT_EQ(after, split ? VBlockHeap::kPointerFreeData : VBlockHeap::kPointerInUsedData)
            << "spare " << spare;
    }
}

TEST_F(BlockHeapTest, FreeingAdjacentBlocksInAnyOrderMergesThem)
{
    // All six orders of three blocks. Freeing the middle one last makes it join both neighbours at
    // once; the other orders extend a hole on one side at a time.
    const std::array<int, 3> orders[] = {{0, 1, 2}, {2, 1, 0}, {1, 0, 2}, {0, 2, 1}, {2, 0, 1}, {1, 2, 0}};
    for (const auto& order : orders) {
        VBlockHeap heap;
        ASSERT_TRUE(heap.Init());
        void* blocks[3];
        for (void*& b : blocks)
            b = heap.Allocate(40);
        void* fence = heap.Allocate(40);
        for (int i : order)
            heap.Free(blocks[i]);
        VBlockHeap::Statistics s;
        heap.GetStatistics(&s);
        EXPECT_EQ(s.usedBlocks, 1) << order[0] << order[1] << order[2];
        EXPECT_EQ(s.freeBlocks, 2) << "the merged hole and the chunk's rest";
        // Merging turns the two inner headers into data, so the request equals the hole exactly.
        // It would not fit there if any of the three had stayed separate.
        void* again = heap.Allocate(3 * 40 + 2 * VBlockHeap::kHeaderSize);
        EXPECT_EQ(again, blocks[0]) << "one hole of the three blocks plus two headers";
        heap.Free(fence);
    }
}

TEST_F(BlockHeapTest, FreeingEverythingLeavesOneFreeBlock)
{
    std::vector<void*> blocks;
    // Sizes run through 1, 9, 17 and so on up to 49, so neighbours differ in size.
    for (int i = 0; i < 200; ++i)
        blocks.push_back(fHeap.Allocate(8 * (i % 7) + 1));
    // Free in an interleaved order so that merges go both ways.
    for (size_t i = 0; i < blocks.size(); i += 2)
        fHeap.Free(blocks[i]);
    // The first pass left holes between used blocks; each block freed now closes the gap between
    // free neighbours.
    for (size_t i = 1; i < blocks.size(); i += 2)
        fHeap.Free(blocks[i]);
    VBlockHeap::Statistics s = Stats();
    EXPECT_EQ(s.blocks, 1);
    EXPECT_EQ(s.freeBytes, VBlockHeap::kDefaultChunkRoom);
}

TEST_F(BlockHeapTest, SameSizeBlocksAreChainedAndAllReusable)
{
    std::vector<void*> blocks;
    for (int i = 0; i < 10; ++i) {
        blocks.push_back(fHeap.Allocate(48));
        blocks.push_back(fHeap.Allocate(8)); // fences keep the holes apart
    }
    for (size_t i = 0; i < blocks.size(); i += 2)
        fHeap.Free(blocks[i]);
    std::vector<void*> again;
    for (int i = 0; i < 10; ++i)
        again.push_back(fHeap.Allocate(48));
    std::vector<void*> freed;
    for (size_t i = 0; i < blocks.size(); i += 2)
        freed.push_back(blocks[i]);
    // The heap may hand the holes out in any order, so both lists are sorted before they are
    // compared.
    std::sort(freed.begin(), freed.end());
    std::sort(again.begin(), again.end());
    EXPECT_EQ(again, freed) << "every chained hole is found again";
}

TEST_F(BlockHeapTest, ALargeRequestGrowsByAChunkOfItsSize)
{
    const int32_t large = 100000;
    // More than the first chunk has free, so a second chunk is added whose room is exactly the
    // request.
    void* p = fHeap.Allocate(large);
    ASSERT_NE(p, nullptr);
    VBlockHeap::Statistics s = Stats();
    EXPECT_EQ(s.chunks, 2);
    EXPECT_EQ(s.chunkBytes, VBlockHeap::kDefaultChunkRoom + large);
    // Fills the block to its last byte; if its room were short, this would run over the heap's own
    // records and the Free below could fail.
    std::memset(p, 0xAB, large);
    fHeap.Free(p);
    EXPECT_EQ(fHeap.GetFreeBytes(), VBlockHeap::kDefaultChunkRoom + large);
}

TEST_F(BlockHeapTest, ALimitStopsGrowthAndTheCallbackIsAskedUntilItDeclines)
{
    // The limit equals the room already held, so no further chunk may be added.
    fHeap.SetLimit(VBlockHeap::kDefaultChunkRoom);
    // Static because a lambda that converts to a plain function pointer cannot capture a local; it
    // is reset in case the test is repeated in one process.
    static int sCalls;
    sCalls = 0;
    // Answers 1 on the first two calls and 0 on the third, which ends the retries.
    fHeap.SetLowMemoryCallback([](int32_t) -> int32_t { return ++sCalls < 3 ? 1 : 0; });
    EXPECT_EQ(fHeap.Allocate(VBlockHeap::kDefaultChunkRoom + 8), nullptr);
    EXPECT_EQ(fHeap.AllocateWithRetry(VBlockHeap::kDefaultChunkRoom + 8), nullptr);
    EXPECT_EQ(sCalls, 3);
    EXPECT_EQ(Stats().chunks, 1);
}

TEST_F(BlockHeapTest, CheckPointerTellsWhereAPointerLies)
{
    char* a = static_cast<char*>(fHeap.Allocate(64));
    char* b = static_cast<char*>(fHeap.Allocate(64));
    const void* start = nullptr;
    EXPECT_EQ(fHeap.CheckPointer(a, nullptr), VBlockHeap::kPointerUsedData);
    EXPECT_EQ(fHeap.CheckPointer(a - VBlockHeap::kHeaderSize, nullptr), VBlockHeap::kPointerBlockHeaderStart);
    EXPECT_EQ(fHeap.CheckPointer(a - 4, &start), VBlockHeap::kPointerInBlockHeader);
    // For a pointer into a header the reported start is the header's; for one into the data it is
    // the start of the data, as with a + 10 below.
    EXPECT_EQ(start, a - VBlockHeap::kHeaderSize);
    EXPECT_EQ(fHeap.CheckPointer(a + 10, &start), VBlockHeap::kPointerInUsedData);
    EXPECT_EQ(start, a);
    int local = 0;
    EXPECT_EQ(fHeap.CheckPointer(&local, nullptr), VBlockHeap::kPointerNowhere);

    fHeap.Free(a);
    // b is still in use, so the freed block cannot merge with what follows and its data still
    // starts at a.
    EXPECT_EQ(fHeap.CheckPointer(a, nullptr), VBlockHeap::kPointerFreeData);
    EXPECT_EQ(fHeap.CheckPointer(a + 10, &start), VBlockHeap::kPointerInFreeData);
    EXPECT_EQ(fHeap.CheckPointer(b, nullptr), VBlockHeap::kPointerUsedData);
}

TEST_F(BlockHeapTest, FreeIgnoresNullForeignAndAlreadyFreedPointers)
{
    void* a = fHeap.Allocate(64);
    void* b = fHeap.Allocate(64);
    fHeap.FreeBlock(nullptr);
    int local = 0;
    fHeap.Free(&local);
    fHeap.Free(a);
    // The second Free of the same pointer has to change nothing: one used block remains and b is
    // untouched.
    fHeap.Free(a);
    VBlockHeap::Statistics s = Stats();
    EXPECT_EQ(s.usedBlocks, 1);
    EXPECT_EQ(fHeap.CheckPointer(b, nullptr), VBlockHeap::kPointerUsedData);
}

TEST_F(BlockHeapTest, ReleaseAllGivesEverythingBackAndTheHeapGrowsAgain)
{
    fHeap.Allocate(64);
    fHeap.ReleaseAll();
    EXPECT_EQ(Stats().chunks, 0);
    // No new Init is needed; the allocation itself brings in the first chunk again.
    EXPECT_NE(fHeap.Allocate(64), nullptr);
    EXPECT_EQ(Stats().chunks, 1);
}

} // namespace

} // namespace BlockHeapTest_local
