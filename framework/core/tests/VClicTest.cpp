// The click value: moving its position keeps where it started; its flags.
#include "framework/core/VClic.h"

#include <gtest/gtest.h>

namespace {

TEST(VClicTest, OffsetMovesThePositionButNotTheStart)
{
    VClic click(10, 20, 5);
    click.Offset(-3, -5);
    EXPECT_EQ(click.X(), 7);
    EXPECT_EQ(click.Y(), 15);
    click.Offset(3, 5);
    int32_t x = 0, y = 0;
    click.GetPosition(&x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    click.SetPosition(1, 2);
    click.GetStartPosition(&x, &y);
    EXPECT_EQ(x, 10) << "the start stays where the click was made";
    EXPECT_EQ(y, 20);
    VClic edge(INT32_MAX, 0, 0);
    edge.Offset(1, 0);
    EXPECT_EQ(edge.X(), INT32_MIN) << "wraps like the geometry values";
}

TEST(VClicTest, FlagsStartClearAndReleasedIsTheCountedFlag)
{
    VClic click(0, 0, 7);
    EXPECT_FALSE(click.IsReleased());
    EXPECT_FALSE(click.IsRightButton());
    EXPECT_FALSE(click.IsShiftKey());
    EXPECT_EQ(click.GetWheelDelta(), 0);
    EXPECT_EQ(click.GetClickCount(), 0);
    EXPECT_EQ(click.GetTicks(), 7u);
    click.SetReleased(true);
    EXPECT_TRUE(click.WasCounted()) << "a released click counts 0";
    click.SetWheelDelta(-2);
    click.SetCommandKey(true);
    click.SetOptionKey(true);
    EXPECT_EQ(click.GetWheelDelta(), -2);
    EXPECT_TRUE(click.IsCommandKey());
    EXPECT_TRUE(click.IsOptionKey());
    EXPECT_TRUE(VClic(0, 0, 0, true).IsReleased());
}

} // namespace
