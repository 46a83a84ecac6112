// The rulers' steps and ticks: a step doubled until 24 points fit, the
// labelled lines from the step at or before the visible start, and the
// subdivisions of even and odd divisions down to 3 pixels of spacing.
#include "chart/module/ChartRulers.h"

#include <gtest/gtest.h>

#include <vector>

namespace plotwell {
namespace {

TEST(ChartRulersTest, AStepDoublesUntilTwentyFourPointsFit)
{
    struct Case {
        int32_t pixels;
        int32_t minimum;
        int32_t pixelsAfter;
        int32_t docAfter;
    };
    for (const Case& c : { Case{ 10, 24, 40, 4096 }, Case{ 72, 24, 72, 1024 }, Case{ 24, 24, 24, 1024 },
             Case{ 0, 24, 0, 1024 }, Case{ 1, 100, 128, 131072 } }) {
        int32_t doc = 1024;
        int32_t pixels = c.pixels;
        RulerStep(&doc, &pixels, c.minimum);
        EXPECT_EQ(pixels, c.pixelsAfter) << c.pixels;
        EXPECT_EQ(doc, c.docAfter) << c.pixels;
    }
}

TEST(ChartRulersTest, EighthsHalveDownToThreePixels)
{
    const std::vector<RulerTick> ticks = RulerTicks(0, 40, 1, 8, 0, 40);
    // 0 and 40 labelled; 20 (8 long), 10 and 30 (5), the quarters' halves
    // (2); the next halves would be 2.5 pixels apart.
    std::vector<std::pair<int32_t, int16_t>> got;
    for (const RulerTick& t : ticks)
        got.emplace_back(t.position, t.length);
    const std::vector<std::pair<int32_t, int16_t>> want = { { 0, 0 }, { 20, 8 }, { 10, 5 }, { 5, 2 }, { 15, 2 },
        { 30, 5 }, { 25, 2 }, { 35, 2 }, { 40, 0 }, { 60, 8 }, { 50, 5 }, { 45, 2 }, { 55, 2 }, { 70, 5 }, { 65, 2 },
        { 75, 2 } };
    EXPECT_EQ(got, want);
    EXPECT_EQ(ticks[8].label, 1);
}

TEST(ChartRulersTest, TheFirstLineIsTheStepAtOrBeforeTheStart)
{
    // The page's corner at 100: the visible start 30 lies two steps of 40
    // before it, labelled -2 (twice the units per step: -4).
    const std::vector<RulerTick> ticks = RulerTicks(100, 40, 2, 1, 30, 100);
    std::vector<int32_t> lines;
    std::vector<int32_t> labels;
    for (const RulerTick& t : ticks) {
        lines.push_back(t.position);
        labels.push_back(t.label);
    }
    EXPECT_EQ(lines, (std::vector<int32_t>{ 20, 60, 100 }));
    EXPECT_EQ(labels, (std::vector<int32_t>{ -4, -2, 0 }));
}

TEST(ChartRulersTest, AnOddDivisionHasEvenlySpacedShortTicks)
{
    const std::vector<RulerTick> thirds = RulerTicks(0, 30, 1, 3, 0, 29);
    ASSERT_EQ(thirds.size(), 3u);
    EXPECT_EQ(thirds[1].position, 10);
    EXPECT_EQ(thirds[2].position, 20);
    EXPECT_EQ(thirds[2].length, 2);
    // Under 3 pixels apart: no ticks at all.
    EXPECT_EQ(RulerTicks(0, 8, 1, 3, 0, 7).size(), 1u);
    EXPECT_TRUE(RulerTicks(0, 0, 1, 8, 0, 100).empty());
}

} // namespace
} // namespace plotwell
