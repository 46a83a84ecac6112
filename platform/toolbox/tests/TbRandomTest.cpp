/*
 * Checks that a seed fixes the sequence and that draws stay in range and vary, including for zero
 * and negative seeds.
 */
#include "platform/toolbox/TbRandom.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

TEST(TbRandomTest, SameSeedSameSequence)
{
    TbSetRandomSeed(12345);
    std::vector<int16_t> first;
    for (int i = 0; i < 20; ++i)
        first.push_back(TbRandom());
    TbSetRandomSeed(12345);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(TbRandom(), first[size_t(i)]) << i;
}

TEST(TbRandomTest, StaysInRangeAndVaries)
{
    for (int32_t seed : {0, 1, -5, 2147483647}) {
        TbSetRandomSeed(seed);
        EXPECT_NE(TbRandomSeed(), 0) << seed;
        std::set<int16_t> seen;
        for (int i = 0; i < 1000; ++i) {
            int16_t value = TbRandom();
            // The type would also allow -32768, which must not occur.
            EXPECT_GE(value, -32767) << seed;
            seen.insert(value);
        }
        // Among 1000 draws from about 65,000 values, only a few repeats are expected.
        EXPECT_GT(seen.size(), 900u) << seed;
    }
}

} // namespace
