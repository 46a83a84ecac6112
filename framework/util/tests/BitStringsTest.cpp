// Bit strings counted from the first byte: word-set operations, listing set
// bits across byte boundaries, the allocation-map search (runs across byte
// and word boundaries, runs carried in from a previous map and out to the
// next), byte search, the nibble text form and the forward 16-bit copy.
#include "framework/util/BitStrings.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace BitStringsTest_local {

namespace {

using Map = std::array<uint8_t, kAllocationMapBytes>;

void SetBits(Map& map, int first, int last)
{
    for (int bit = first; bit <= last; ++bit)
        map[size_t(bit / 8)] |= uint8_t(1u << (bit % 8));
}

TEST(BitStringsTest, WordSets)
{
    const uint16_t source[3] = {0xFF00, 0x0F0F, 0x0001};
    uint16_t both[3] = {0xF0F0, 0xFFFF, 0x0003};
    AndWords(both, source, 3);
    EXPECT_EQ(both[0], 0xF000);
    EXPECT_EQ(both[1], 0x0F0F);
    EXPECT_EQ(both[2], 0x0001);

    uint16_t either[3] = {0x00F0, 0x0000, 0x8000};
    OrWords(either, source, 2);
    EXPECT_EQ(either[0], 0xFFF0);
    EXPECT_EQ(either[1], 0x0F0F);
    EXPECT_EQ(either[2], 0x8000);

    uint16_t without[3] = {0xFFFF, 0xFFFF, 0xFFFF};
    AndNotWords(without, source, 3);
    EXPECT_EQ(without[0], 0x00FF);
    EXPECT_EQ(without[1], 0xF0F0);
    EXPECT_EQ(without[2], 0xFFFE);
}

TEST(BitStringsTest, ListsSetBitsInOrderUpToTheCount)
{
    const uint8_t bits[4] = {0x81, 0x00, 0x14, 0xFF};
    int32_t indices[32] = {};
    struct Case {
        int32_t bitCount;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {0, {}},
        {1, {0}},
        {7, {0}},
        {8, {0, 7}},
        {19, {0, 7, 18}},
        {21, {0, 7, 18, 20}},
        {26, {0, 7, 18, 20, 24, 25}},
        {32, {0, 7, 18, 20, 24, 25, 26, 27, 28, 29, 30, 31}},
    };
    for (const Case& c : cases) {
        int32_t listed = ListSetBits(bits, indices, c.bitCount);
        EXPECT_EQ(std::vector<int32_t>(indices, indices + listed), c.expected) << c.bitCount << " bits";
    }
}

struct RunCase {
    const char* what;
    std::vector<std::pair<int, int>> used;   // ranges of set bits
    int32_t carried;
    int32_t needed;
    int32_t expectedStart;
    int32_t expectedRun;
};

TEST(BitStringsTest, FindClearRun)
{
    const RunCase cases[] = {
        {"an empty map stops after its first word", {}, 0, 10, 0, 32},
        {"a carried run below needed restarts after bit 0", {{0, 0}}, 5, 10, 1, 31},
        {"a carried run that suffices ends the search at once", {{0, 0}}, 5, 5, -1, 5},
        {"a carried run continues into the map", {{7, 7}}, 3, 10, -1, 10},
        {"a carried run continues across a clear word", {{40, 40}}, 3, 30, -1, 35},
        {"a run crosses a word boundary", {{0, 29}, {41, 41}}, 0, 11, 30, 11},
        {"a run crosses byte boundaries inside a word", {{0, 2}, {14, 20}}, 0, 10, 3, 11},
        {"whole used words are skipped", {{0, 95}}, 0, 8, 96, 32},
        {"a word mixes used bits before the run", {{0, 63}, {66, 66}, {70, 70}}, 0, 20, 71, 25},
        {"too-short runs are abandoned", {{5, 5}, {9, 31}}, 0, 6, 32, 32},
        {"a map that ends used answers its end", {{0, 4095}}, 7, 10, 4096, 0},
        {"a map that ends free answers its last run", {{0, 4075}}, 0, 100, 4076, 20},
        {"a fully free map carried in stays open", {}, 20, 100, -1, 116},
    };
    for (const RunCase& c : cases) {
        Map map = {};
        for (auto [first, last] : c.used)
            SetBits(map, first, last);
        int32_t run = c.carried;
        EXPECT_EQ(FindClearRun(map.data(), &run, c.needed), c.expectedStart) << c.what;
        EXPECT_EQ(run, c.expectedRun) << c.what;
    }
}

TEST(BitStringsTest, FreeBitRunContinuesFromThePreviousMap)
{
    // The first map ends with 20 free blocks, the second starts with 50 more,
    // then a used block: a 60-block request spans both maps.
    Map first = {};
    SetBits(first, 0, 4075);
    Map second = {};
    SetBits(second, 50, 50);

    int32_t run = 0;
    EXPECT_EQ(FindFreeBitRun(first.data(), &run, 60), 4076);
    EXPECT_EQ(run, 20);
    EXPECT_EQ(FindFreeBitRun(second.data(), &run, 60), -1);
    EXPECT_EQ(run, 70);

    // A request the carried run cannot meet starts over inside the second map.
    run = 20;
    EXPECT_EQ(FindFreeBitRun(second.data(), &run, 100), 51);
    EXPECT_EQ(run, 13 + 3 * 32);   // stops at the first word boundary past 100 free bits
}

TEST(BitStringsTest, FindByteFrom)
{
    const uint8_t bytes[] = {1, 2, 3, 2, 5};
    EXPECT_EQ(FindByteFrom(2, bytes, 0, 5), 1);
    EXPECT_EQ(FindByteFrom(2, bytes, 2, 5), 3);
    EXPECT_EQ(FindByteFrom(2, bytes, 2, 3), -1);
    EXPECT_EQ(FindByteFrom(5, bytes, 0, 4), -1);
    EXPECT_EQ(FindByteFrom(1, bytes, 3, 1), -1);
}

TEST(BitStringsTest, NibbleTextForm)
{
    const char pair[2] = {0x41, 0x46};
    uint8_t byte = 0;
    DecodeNibbles(pair, 1, &byte);
    EXPECT_EQ(byte, 0x16);

    uint8_t all[256];
    for (int i = 0; i < 256; ++i)
        all[i] = uint8_t(i);
    char text[512];
    EncodeNibbles(all, 256, text);
    for (int i = 0; i < 512; ++i) {
        ASSERT_GE(uint8_t(text[i]), 0x40) << "character " << i;
        ASSERT_LE(uint8_t(text[i]), 0x4F) << "character " << i;
    }
    EXPECT_EQ(text[2 * 0xA7], 0x4A);
    EXPECT_EQ(text[2 * 0xA7 + 1], 0x47);
    uint8_t back[256] = {};
    DecodeNibbles(text, 256, back);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(back[i], all[i]) << "byte " << i;
}

TEST(BitStringsTest, CopyShortsForward)
{
    uint8_t source[5] = {1, 2, 3, 4, 5};
    uint8_t destination[5] = {};
    EXPECT_EQ(CopyShortsForward(destination, source, 5), destination + 4);
    EXPECT_EQ(destination[3], 4);
    EXPECT_EQ(destination[4], 0);   // the odd last byte is not copied
    EXPECT_EQ(CopyShortsForward(destination, source, 1), nullptr);
    EXPECT_EQ(CopyShortsForward(destination, source, 0), nullptr);

    // Copying forward onto itself one unit higher repeats the first unit.
    uint8_t buffer[8] = {9, 8, 0, 0, 0, 0, 0, 0};
    CopyShortsForward(buffer + 2, buffer, 6);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 8),
        (std::vector<uint8_t>{9, 8, 9, 8, 9, 8, 9, 8}));
}

} // namespace

} // namespace BitStringsTest_local
