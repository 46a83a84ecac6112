// Rounding under each direction of the numeric environment (ties to even in
// the default one, signs of zero kept), refusal of unknown directions, and
// the power function.
#include "platform/toolbox/TbMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

class TbMathTest : public testing::Test {
protected:
    // The direction outlives a test, so the default is put back for the next one.
    void TearDown() override { TbSetRoundingDirection(kTbRoundToNearest); }
};

// One input with the result expected under each of the four directions.
struct RoundCase {
    double value;
    double nearest;
    double upward;
    double downward;
    double towardZero;
};

// 2.5 and 3.5 are ties going to the even neighbour, 2 and 4. The value just below 0.5 catches
// rounding done by adding 0.5 and cutting off, which would give 1. From 4503599627370496 upward
// doubles have no fractional part, so the large values must come back unchanged.
const RoundCase kRoundCases[] = {
    {2.5, 2.0, 3.0, 2.0, 2.0},
    {3.5, 4.0, 4.0, 3.0, 3.0},
    {-2.5, -2.0, -2.0, -3.0, -2.0},
    {2.4999999999999996, 2.0, 3.0, 2.0, 2.0},
    {0.49999999999999994, 0.0, 1.0, 0.0, 0.0},
    {-1.5, -2.0, -1.0, -2.0, -1.0},
    {7.0, 7.0, 7.0, 7.0, 7.0},
    {4503599627370497.0, 4503599627370497.0, 4503599627370497.0, 4503599627370497.0,
        4503599627370497.0},
    {1e300, 1e300, 1e300, 1e300, 1e300},
};

TEST_F(TbMathTest, RoundsInEachDirection)
{
    for (const RoundCase& c : kRoundCases) {
        TbSetRoundingDirection(kTbRoundToNearest);
        EXPECT_EQ(TbRoundReal(c.value), c.nearest) << c.value << " nearest";
        TbSetRoundingDirection(kTbRoundUpward);
        EXPECT_EQ(TbRoundReal(c.value), c.upward) << c.value << " upward";
        TbSetRoundingDirection(kTbRoundDownward);
        EXPECT_EQ(TbRoundReal(c.value), c.downward) << c.value << " downward";
        TbSetRoundingDirection(kTbRoundTowardZero);
        EXPECT_EQ(TbRoundReal(c.value), c.towardZero) << c.value << " toward zero";
    }
}

TEST_F(TbMathTest, KeepsSignOfZeroAndSpecialValues)
{
    double minusZero = TbRoundReal(-0.4);
    // Negative zero compares equal to zero, so the sign needs the separate signbit check.
    EXPECT_EQ(minusZero, 0.0);
    EXPECT_TRUE(std::signbit(minusZero));
    EXPECT_TRUE(std::isnan(TbRoundReal(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ(TbRoundReal(-std::numeric_limits<double>::infinity()),
        -std::numeric_limits<double>::infinity());
    TbSetRoundingDirection(kTbRoundUpward);
    // Rounding -0.7 upward also ends at zero and must keep the minus sign.
    EXPECT_TRUE(std::signbit(TbRoundReal(-0.7)));
}

TEST_F(TbMathTest, UnknownDirectionLeavesTheCurrentOne)
{
    TbSetRoundingDirection(kTbRoundDownward);
    // Both 4 and -1 lie outside the known directions.
    TbSetRoundingDirection(4);
    TbSetRoundingDirection(-1);
    EXPECT_EQ(TbRoundingDirection(), kTbRoundDownward);
    // Downward gives 2, where the default direction would give 3.
    EXPECT_EQ(TbRoundReal(2.9), 2.0);
}

TEST_F(TbMathTest, PowerFollowsTheLibrary)
{
    EXPECT_EQ(TbPower(2.0, 10.0), 1024.0);
    EXPECT_EQ(TbPower(9.0, 0.5), 3.0);
    // A zero exponent gives 1 even for a NaN base.
    EXPECT_EQ(TbPower(std::numeric_limits<double>::quiet_NaN(), 0.0), 1.0);
    // One third is not exact in binary, so this is a negative base with a non-integer exponent,
    // not a cube root of -2.
    EXPECT_TRUE(std::isnan(TbPower(-8.0, 1.0 / 3.0)));
}

} // namespace
