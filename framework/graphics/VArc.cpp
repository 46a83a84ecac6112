/*
 * Brings both kinds of angle into one stored range, so the constructors differ only in the
 * reduction they apply.
 */
#include "framework/graphics/VArc.h"

#include <cmath>
#include <numbers>

namespace {

// The remainder keeps the sign of the angle, hence the correction: -90 becomes 270 and is stored
// as 0.75 pi.
double FromWholeAngle(int16_t angle)
{
    int32_t reduced = angle % 360;
    if (reduced < 0)
        reduced += 360;
    return reduced * (std::numbers::pi / 360.0);
}

double FromFloatAngle(double angle)
{
    // An infinity or NaN has no usable remainder, so it counts as 0.
    if (!std::isfinite(angle))
        return 0.0;
    double reduced = std::fmod(angle, std::numbers::pi);
    if (reduced < 0.0)
        reduced += std::numbers::pi;
    // Adding pi to a tiny negative remainder can round up to pi itself.
    return reduced >= std::numbers::pi ? 0.0 : reduced;
}

} // namespace

VArc::VArc(int32_t x, int32_t y, int32_t width, int32_t height, int16_t startAngle, int16_t arcAngle)
    : VShape(x, y, width, height)
    , fStartAngle(FromWholeAngle(startAngle))
    , fArcAngle(FromWholeAngle(arcAngle))
{
}

VArc::VArc(int32_t x, int32_t y, int32_t width, int32_t height, double startAngle, double arcAngle)
    : VShape(x, y, width, height)
    , fStartAngle(FromFloatAngle(startAngle))
    , fArcAngle(FromFloatAngle(arcAngle))
{
}
