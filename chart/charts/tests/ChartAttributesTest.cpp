// The charts' attribute records and tables: stored sizes, defaults, growth
// that initialises only what it adds, and fills taken from the defaults in
// turn.
#include "chart/charts/ChartAttributes.h"

#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

using namespace plotwell;

namespace {

TEST(ChartAttributesTest, RecordsKeepTheirFieldsThroughTheirStoredBytes)
{
    // The record goes through a plain byte buffer of exactly kPenBytes, so a field missing from
    // the stored form comes back wrong.
    uint8_t bytes[kPenBytes] = {};
    ChartFill pattern;
    pattern.kind = kFillPattern;
    // The four bytes all differ and the top bit is set, so swapped bytes or a lost high byte would
    // show.
    pattern.color = 0xAB12FF00u;
    // The bytes run 0x00, 0x11 up to 0x77; checking the last one below catches a pattern copied
    // short.
    for (int i = 0; i < 8; ++i)
        pattern.pattern[i] = uint8_t(0x11 * i);
    WritePen(ChartPen{ pattern, 512 }, bytes);
    const ChartPen back = ReadPen(bytes);
    EXPECT_EQ(back.fill.kind, kFillPattern);
    EXPECT_EQ(back.fill.color, 0xAB12FF00u);
    EXPECT_EQ(back.fill.pattern[7], 0x77);
    EXPECT_EQ(back.width, 512);

    uint8_t style[kTextStyleBytes] = {};
    WriteTextStyle(ChartTextStyle{ 3, 14, 1, 0x00FF0000u }, style);
    const ChartTextStyle read = ReadTextStyle(style);
    EXPECT_EQ(read.font, 3);
    EXPECT_EQ(read.size, 14);
    EXPECT_EQ(read.face, 1);
    EXPECT_EQ(read.color, 0x00FF0000u);
}

TEST(ChartAttributesTest, TablesStartAtTheirDefaultsAndGrowOnlyWhatTheyAdd)
{
    Handle pens = nullptr;
    ASSERT_EQ(NewAttributeTable(AttributeTable::Pens, 2, &pens), 0);
    // Two bytes come ahead of the entries, which are packed at kPenBytes each.
    EXPECT_EQ(TbGetHandleSize(pens), 2 + 2 * kPenBytes);
    ChartPen pen;
    ASSERT_TRUE(GetPenEntry(pens, 2, &pen));
    EXPECT_EQ(pen.width, kDefaultPenWidth);
    EXPECT_EQ(pen.fill.shade, kFullShade);
    pen.width = 1024;
    // The pen read above is a local copy, so the new width reaches the table only through this
    // call.
    SetPenEntry(pens, 2, pen);
    ASSERT_EQ(ResizePenTable(4, pens), 0);
    ASSERT_TRUE(GetPenEntry(pens, 2, &pen));
    EXPECT_EQ(pen.width, 1024);   // kept
    ASSERT_TRUE(GetPenEntry(pens, 4, &pen));
    EXPECT_EQ(pen.width, kDefaultPenWidth);
    // Entries count from 1, so with four entries index 5 is the first one refused.
    EXPECT_FALSE(GetPenEntry(pens, 5, &pen));
    ASSERT_EQ(ResizePenTable(1, pens), 0);
    EXPECT_EQ(AttributeTableCount(pens), 1);
    Handle copy = nullptr;
    ASSERT_EQ(DuplicateAttributeTable(pens, &copy), 0);
    EXPECT_EQ(AttributeTableCount(copy), 1);
    DisposeAttributeTable(&copy);
    EXPECT_EQ(copy, nullptr);
    DisposeAttributeTable(&pens);
}

TEST(ChartAttributesTest, NewFillsTakeTheDefaultsInTurn)
{
    Handle defaults = nullptr;
    ASSERT_EQ(NewAttributeTable(AttributeTable::Fills, 3, &defaults), 0);
    for (int16_t i = 1; i <= 3; ++i) {
        ChartFill fill = FullShadeFill();
        // The entry's number goes in the top byte, 2 giving 0x02000000, so each colour tells which
        // default it came from.
        fill.color = uint32_t(i) << 24;
        SetFillEntry(defaults, i, fill);
    }
    Handle fills = nullptr;
    ASSERT_EQ(NewAttributeTable(AttributeTable::Fills, 2, &fills), 0);
    ASSERT_EQ(ResizeFillTable(6, fills), 0);
    // Filling starts at entry 3: entries 3, 4 and 5 take defaults 1, 2 and 3, and entry 6 wraps
    // round to default 1. Entries 1 and 2 keep colour 0.
    FillEntriesFromDefaults(3, fills, defaults);
    const uint32_t expected[] = { 0, 0, 1u << 24, 2u << 24, 3u << 24, 1u << 24 };
    for (int16_t i = 1; i <= 6; ++i) {
        ChartFill fill;
        ASSERT_TRUE(GetFillEntry(fills, i, &fill));
        EXPECT_EQ(fill.color, expected[i - 1]) << "entry " << i;
    }
    DisposeAttributeTable(&fills);
    DisposeAttributeTable(&defaults);
}

} // namespace
