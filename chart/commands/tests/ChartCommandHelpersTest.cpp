// The chart commands' small rules: the language's axis numbers and side
// positions, the nearest palette entry, and the -32000 answers a command
// writes when it finds no area.
#include "chart/charts/ChartRecord.h"
#include "chart/commands/ChartAxisCommands.h"
#include "chart/commands/ChartCommandSupport.h"
#include "chart/commands/ChartObjectCommands.h"
#include "chart/commands/ChartPartCommands.h"
#include "chart/objects/ChartPartMessages.h"

#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace plotwell {

TEST(ChartCommandHelpersTest, AxisNumbersMapByTheChartsDimension)
{
    ChartRecord flat{};
    flat.twoDimensional = 1;
    ChartRecord deep{};
    const struct {
        const ChartRecord* chart;
        int16_t axis;
        int16_t index;
        int16_t error;
    } cases[] = { { &flat, 0, 0, 0 }, { &flat, 2, 1, 0 }, { &flat, 1, -1, 47 }, { &flat, 3, -1, 47 },
        { &deep, 0, 0, 0 }, { &deep, 1, 2, 0 }, { &deep, 2, 1, 0 }, { &deep, -1, -1, 47 } };
    for (const auto& c : cases) {
        int16_t index = 99;
        EXPECT_EQ(MapAxisNumber(*c.chart, c.axis, &index), c.error) << c.axis;
        EXPECT_EQ(index, c.index) << c.axis;
    }
}

TEST(ChartCommandHelpersTest, SidesReadAndWriteAsTheLanguagesPositions)
{
    // Across: near 3, far 1; upright: near 2, far 4.
    EXPECT_EQ(PositionOfCode(1, true), 3);
    EXPECT_EQ(PositionOfCode(2, true), 1);
    EXPECT_EQ(PositionOfCode(1, false), 2);
    EXPECT_EQ(PositionOfCode(2, false), 4);
    EXPECT_EQ(PositionOfCode(0, false), 0);
    EXPECT_EQ(PositionOfCode(7, false), -32000);
    EXPECT_EQ(CodeOfPosition(3, true, 2), 1);
    EXPECT_EQ(CodeOfPosition(1, true, 0), 2);
    EXPECT_EQ(CodeOfPosition(4, false, 0), 2);
    EXPECT_EQ(CodeOfPosition(0, false, 1), 0);
    EXPECT_EQ(CodeOfPosition(3, false, 2), 2);   // no side of an upright axis: unchanged
}

TEST(ChartCommandHelpersTest, TheFirstNearestPaletteEntryWins)
{
    // A 16-byte header (the count first), then 16-byte entries, their words
    // high byte first as the resource is written.
    const uint16_t colors[][3] = { { 0, 0, 0 }, { 0xFF00, 0, 0 }, { 0x1200, 0x3400, 0x5600 }, { 0x1200, 0x3400, 0x5600 },
        { 0xFFFF, 0xFFFF, 0xFFFF } };
    const int16_t count = int16_t(std::size(colors));
    Handle palette = TbNewHandleClear(16 + 16 * count);
    ASSERT_NE(palette, nullptr);
    auto* bytes = reinterpret_cast<uint8_t*>(*palette);
    bytes[1] = uint8_t(count);
    for (int16_t i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c) {
            bytes[16 + 16 * i + 2 * c] = uint8_t(colors[i][c] >> 8);
            bytes[16 + 16 * i + 2 * c + 1] = uint8_t(colors[i][c]);
        }
    EXPECT_EQ(NearestPaletteIndex(palette, 0x12345600u), 3);   // entry 4 is equal too
    EXPECT_EQ(NearestPaletteIndex(palette, 0xFE000000u), 2);   // one step from red
    EXPECT_EQ(NearestPaletteIndex(palette, 0x80808000u), 3);   // the nearest, though far
    TbDisposeHandle(palette);
}

TEST(ChartCommandHelpersTest, QueriesWithoutAnAreaAnswerMinus32000)
{
    int32_t area = 999;
    int32_t id = 1;
    int16_t flags[4] = { 1, 1, 1, 1 };
    double reals[4] = { 1, 1, 1, 1 };
    void* args[] = { &area, &id, &flags[0], &flags[1], &flags[2], &flags[3], &reals[0], &reals[1], &reals[2],
        &reals[3] };
    PresetUnanswered(40, args);
    for (int16_t flag : flags)
        EXPECT_EQ(flag, -32000);
    for (double real : reals)
        EXPECT_EQ(real, -32000.0);
    EXPECT_EQ(id, 1);   // the arguments given stay
}

TEST(ChartCommandHelpersTest, PatternChoicesBecomeFillsAndBack)
{
    ChartFill fill;
    EXPECT_EQ(FillOfPatternChoice(1, &fill), kChangePattern);
    EXPECT_EQ(PatternChoiceOf(fill), 1);
    EXPECT_EQ(FillOfPatternChoice(2, &fill), kChangeShade);
    EXPECT_EQ(PatternChoiceOf(fill), 2);
    EXPECT_EQ(FillOfPatternChoice(3, &fill), kChangeShade);
    EXPECT_EQ(PatternChoiceOf(fill), 3);
    EXPECT_EQ(FillOfPatternChoice(0, &fill), 0);
    EXPECT_EQ(FillOfPatternChoice(37, &fill), 0);
}

} // namespace plotwell
