// Lines: the left end gives the corner, and the rises flag.
#include "framework/graphics/VLine.h"

#include <gtest/gtest.h>

namespace {

TEST(VLine, LeftEndGivesTheCornerAndTheRisesFlag)
{
    const struct {
        int32_t x1, y1, x2, y2;
        int32_t x, y, width, height;
        bool rises;
    } cases[] = {
        {10, 10, 0, 20, 0, 20, 10, 10, true},     // left end below the right one
        {0, 20, 10, 10, 0, 20, 10, 10, true},
        {0, 0, 10, 10, 0, 0, 10, 10, false},      // falls to the right
        {5, 3, 5, 9, 5, 3, 0, 6, false},          // vertical: the first end is the left one
        {5, 9, 5, 3, 5, 9, 0, 6, true},
        {0, 4, 7, 4, 0, 4, 7, 0, true},           // horizontal rises (equal y)
    };
    for (const auto& c : cases) {
        VLine line(c.x1, c.y1, c.x2, c.y2);
        const std::string where = std::to_string(c.x1) + "," + std::to_string(c.y1) + " to "
            + std::to_string(c.x2) + "," + std::to_string(c.y2);
        EXPECT_EQ(line.X(), c.x) << where;
        EXPECT_EQ(line.Y(), c.y) << where;
        EXPECT_EQ(line.Width(), c.width) << where;
        EXPECT_EQ(line.Height(), c.height) << where;
        EXPECT_EQ(line.Rises(), c.rises) << where;
    }
}

TEST(VLine, SetSizeTakesTheRiseFromTheHeightsSign)
{
    VLine line;
    EXPECT_FALSE(line.Rises());
    line.SetSize(-4, -6);
    EXPECT_FALSE(line.Rises());
    EXPECT_EQ(line.Width(), -4) << "the width is stored as given";
    EXPECT_EQ(line.Height(), 6);
    line.SetSize(4, 0);
    EXPECT_TRUE(line.Rises());
    // Through the shape's interface too.
    VShape& shape = line;
    shape.SetBounds(0, 0, 3, -2);
    EXPECT_FALSE(line.Rises());
    EXPECT_EQ(line.Height(), 2);
}

} // namespace
