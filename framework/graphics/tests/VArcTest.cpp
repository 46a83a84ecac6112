// Arcs, pies and chords: the angles as they are kept.
#include "framework/graphics/VArc.h"

#include "framework/graphics/VChord.h"
#include "framework/graphics/VPie.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

// A whole angle is first brought into 0 to 359, then multiplied by pi / 360, half its value in
// radians: 450 becomes 90 and is kept as pi / 4, -90 becomes 270 and is kept as 3 pi / 4.
TEST(VArc, WholeAnglesAreReducedModulo360AndScaled)
{
    const struct {
        int16_t angle;
        double expected;
    } cases[] = {
        {0, 0.0}, {90, 90 * kPi / 360}, {360, 0.0}, {450, 90 * kPi / 360}, {-90, 270 * kPi / 360},
        {-720, 0.0}, {359, 359 * kPi / 360},
    };
    for (const auto& c : cases) {
        // The cast keeps both angles int16_t, which selects the whole-angle constructor.
        VArc arc(0, 0, 10, 10, c.angle, int16_t(0));
        EXPECT_DOUBLE_EQ(arc.StartAngle(), c.expected) << c.angle;
        VPie pie(0, 0, 10, 10, int16_t(0), c.angle);
        EXPECT_DOUBLE_EQ(pie.ArcAngle(), c.expected) << c.angle;
    }
}

// Float angles are taken in the kept unit without scaling, so -0.25 only gains one pi. NaN and
// infinity have no remainder and become 0.
TEST(VArc, FloatAnglesAreReducedModuloPi)
{
    const struct {
        double angle;
        double expected;
    } cases[] = {
        {0.5, 0.5}, {kPi + 0.25, 0.25}, {-0.25, kPi - 0.25}, {2 * kPi, 0.0}, {NAN, 0.0}, {INFINITY, 0.0},
    };
    for (const auto& c : cases) {
        VChord chord(1, 2, -3, 4, c.angle, c.angle);
        EXPECT_NEAR(chord.StartAngle(), c.expected, 1e-12) << c.angle;
        EXPECT_NEAR(chord.ArcAngle(), c.expected, 1e-12) << c.angle;
        EXPECT_GE(chord.StartAngle(), 0.0);
        EXPECT_LT(chord.StartAngle(), kPi);
    }
    // A width given as -3 is reported as 3.
    VChord chord(1, 2, -3, 4, 0.0, 0.0);
    EXPECT_EQ(chord.Width(), 3);
}

} // namespace
