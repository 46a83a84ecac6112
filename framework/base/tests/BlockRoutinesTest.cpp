/*
 * Checks the raw-memory routines on small local buffers, comparing whole buffers or the bytes next
 * to the range so that stray writes show up. The overlap cases pin down the copy direction, and
 * the bit array case builds up and takes down one array step by step, so its order matters.
 */
#include "framework/base/BlockRoutines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

namespace {

TEST(BlockRoutinesTest, BlockMoveBytesIsOverlapSafe)
{
    // The counts lie on both sides of the 16-byte threshold, and the shifts make the ranges
    // overlap in both directions.
    for (int32_t count : {10, 16, 17, 100}) {
        for (int32_t shift : {3, -3}) {
            std::vector<uint8_t> buffer(256);
            // Neighbouring bytes all differ, so a misplaced one is noticed.
            std::iota(buffer.begin(), buffer.end(), 0);
            std::vector<uint8_t> expected = buffer;
            uint8_t* source = buffer.data() + 50;
            // Going through a separate copy makes the expected result independent of overlap.
            std::vector<uint8_t> temp(source, source + count);
            std::memcpy(expected.data() + 50 + shift, temp.data(), size_t(count));
            BlockMoveBytes(source, source + shift, count);
            EXPECT_EQ(buffer, expected) << "count " << count << " shift " << shift;
        }
    }
}

TEST(BlockRoutinesTest, DirectedCopies)
{
    uint8_t forward[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    CopyBytes(forward, forward + 1, 4);
    EXPECT_EQ(std::vector<uint8_t>(forward, forward + 6), (std::vector<uint8_t>{1, 1, 1, 1, 1, 6}))
        << "a forward copy onto itself repeats the first byte";
    uint8_t backward[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Going down from the last byte, the 5 is written to index 3, then read back for index 2, and
    // so on to index 0.
    CopyBytesBackward(backward + 1, backward, 4);
    EXPECT_EQ(std::vector<uint8_t>(backward, backward + 6), (std::vector<uint8_t>{5, 5, 5, 5, 5, 6}));

    uint16_t shorts[3] = {1, 2, 3};
    uint16_t copy[3] = {};
    CopyShorts(shorts, copy, 3);
    EXPECT_EQ(copy[2], 3);
    uint8_t plain[4] = {};
    BlockCopyBytes("abcd", plain, 4);
    EXPECT_EQ(plain[3], 'd');
}

TEST(BlockRoutinesTest, FillsTouchExactlyTheirBytes)
{
    uint8_t buffer[10];
    std::memset(buffer, 0xAA, sizeof(buffer));
    // Starts at an odd offset: bytes 1 to 6 are cleared, and 0 and 7 must keep 0xAA.
    ZeroShorts(buffer + 1, 3);
    EXPECT_EQ(buffer[0], 0xAA);
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(buffer[i], 0) << "byte " << i;
    EXPECT_EQ(buffer[7], 0xAA);

    FillShortsMinusOne(buffer, 2);
    EXPECT_EQ(buffer[3], 0xFF);
    // Two units end at byte 3; byte 4 still holds the zero from ZeroShorts.
    EXPECT_EQ(buffer[4], 0);
    InvertShorts(buffer, 2);
    EXPECT_EQ(buffer[0], 0);
    ZeroFill(buffer, 10);
    EXPECT_EQ(std::accumulate(buffer, buffer + 10, 0), 0);
}

TEST(BlockRoutinesTest, BitArrays)
{
    uint8_t bits[8] = {};
    BitArraySet(bits, 40);
    EXPECT_EQ(bits[5], 0x01);
    EXPECT_EQ(FindNextSetBit(bits, 0, 64), 40);
    // The limit is exclusive, so bit 40 is not found with limit 40.
    EXPECT_EQ(FindNextSetBit(bits, 0, 40), -1);
    EXPECT_EQ(FindNextSetBit(bits, 41, 64), -1);
    BitArraySet(bits, 3);
    EXPECT_EQ(FindNextSetBit(bits, 0, 64), 3);
    EXPECT_EQ(FindNextSetBit(bits, 4, 64), 40);
    BitArrayClearB(bits, 40);
    BitArrayClear(bits, 3);
    BitArraySet(bits, -1); // addresses nothing
    EXPECT_EQ(FindNextSetBit(bits, 0, 64), -1);

    const uint8_t counted[2] = {0xFF, 0x01};
    // Eight bits from the first byte and bit 8 from the second; bits 9 to 11 are clear.
    EXPECT_EQ(CountBitsSet(counted, 12), 9);
    EXPECT_EQ(CountBitsSet(counted, 8), 8);
    EXPECT_EQ(CountBitsSet(counted, 0), 0);
}

} // namespace
