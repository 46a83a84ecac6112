// The palette menus' geometry: the pattern menu's 36 cells and the item
// under a point (beyond the last row and column the last cell, outside
// the menu none), the colour menus' grids by screen depth and their items.
#include "chart/module/ChartPalettes.h"

#include <gtest/gtest.h>

namespace plotwell {

TEST(ChartPalettesTest, ThePatternMenuFindsItsCells)
{
    const Rect first = PatternCellRect(1);
    EXPECT_EQ(first.top, 6);
    EXPECT_EQ(first.left, 6);
    EXPECT_EQ(first.bottom, 21);
    EXPECT_EQ(first.right, 36);
    const Rect last = PatternCellRect(36);
    EXPECT_EQ(last.top, 6 + 19 * 5);
    EXPECT_EQ(last.left, 6 + 34 * 5);
    const struct {
        int16_t h;
        int16_t v;
        int16_t item;
    } cases[] = { { 0, 0, 1 }, { 10, 10, 1 }, { 40, 10, 2 }, { 6 + 34 * 2 + 1, 6 + 19 + 1, 9 }, { 211, 121, 36 },
        { 200, 110, 36 }, { -1, 10, 0 }, { 10, -1, 0 }, { 212, 10, 0 }, { 10, 122, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ(PatternItemAt(c.h, c.v), c.item) << c.h << "," << c.v;
}

TEST(ChartPalettesTest, TheColourMenusFollowTheScreenDepth)
{
    int16_t width = 0;
    int16_t height = 0;
    const ColorMenuLayout sixteen = ColorLayout(16);
    EXPECT_EQ(sixteen.columns, 2);
    EXPECT_EQ(sixteen.rows, 8);
    ColorMenuSize(sixteen, &width, &height);
    EXPECT_EQ(width, 4 + 2 * 30 + 12);
    EXPECT_EQ(height, 8 * 15 + 7 * 4 + 12);
    EXPECT_EQ(ColorItemAt(sixteen, 16, 6, 6), 1);
    EXPECT_EQ(ColorItemAt(sixteen, 16, 6 + 34, 6), 2);
    EXPECT_EQ(ColorItemAt(sixteen, 16, 6, 6 + 19 * 7), 15);
    EXPECT_EQ(ColorItemAt(sixteen, 16, width - 1, height - 1), 16);
    const ColorMenuLayout many = ColorLayout(256);
    ColorMenuSize(many, &width, &height);
    EXPECT_EQ(width, 15 * 2 + 16 * 8 + 8);
    EXPECT_EQ(height, 16 * 8 + 15 * 2 + 8);
    EXPECT_EQ(ColorItemAt(many, 256, 4 + 10 * 3, 4 + 10 * 2), 4 + 16 * 2);
    EXPECT_EQ(ColorItemAt(many, 256, width - 1, height - 1), 256);
    // Two colours: no cells at all.
    const ColorMenuLayout none = ColorLayout(2);
    EXPECT_EQ(none.columns, 0);
    ColorMenuSize(none, &width, &height);
    EXPECT_EQ(ColorItemAt(none, 2, 0, 0), 0);
}

} // namespace plotwell

namespace plotwell {

TEST(ChartPalettesTest, TheLineMenuHasSixRowsAndRoomForItsSamples)
{
    const int16_t row = LineMenuRowHeight(12);
    EXPECT_EQ(row, 9 + 3 + 1);
    EXPECT_EQ(LineItemAt(row, 100, 5, 0), 1);
    EXPECT_EQ(LineItemAt(row, 100, 5, row * 2 + 1), 3);
    EXPECT_EQ(LineItemAt(row, 100, 5, row * 6 - 1), 6);
    EXPECT_EQ(LineItemAt(row, 100, 5, row * 6), 0);
    EXPECT_EQ(LineItemAt(row, 100, 100, 1), 0);
    EXPECT_EQ(LineItemAt(row, 100, -1, 1), 0);
    // Item 1 is the widest text, item 3 with its sample the widest item.
    const int16_t widths[kLineMenuItems] = { 90, 20, 50, 30, 30, 40 };
    EXPECT_EQ(LineMenuWidth(widths, 12), 50 + kLineSampleWidth + 12 + 14);
}

} // namespace plotwell
