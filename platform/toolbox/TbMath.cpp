// Rounding under the layer's own direction and the power function, on the C
// library's exact operations (floor, ceil, trunc and pow).
#include "platform/toolbox/TbMath.h"

#include <cmath>

namespace {

int16_t sDirection = kTbRoundToNearest;

// Round to nearest, ties to even, without relying on the processor's
// rounding mode.
double RoundHalfEven(double x)
{
    double down = std::floor(x);
    double diff = x - down;   // exact for every finite double
    if (diff < 0.5)
        return down;
    if (diff > 0.5)
        return down + 1.0;
    return std::fmod(down, 2.0) == 0.0 ? down : down + 1.0;
}

} // namespace

void TbSetRoundingDirection(int16_t direction)
{
    if (direction >= kTbRoundToNearest && direction <= kTbRoundTowardZero)
        sDirection = direction;
}

int16_t TbRoundingDirection()
{
    return sDirection;
}

double TbRoundReal(double x)
{
    if (!std::isfinite(x) || x == 0.0)
        return x;
    double result;
    switch (sDirection) {
    case kTbRoundUpward:
        result = std::ceil(x);
        break;
    case kTbRoundDownward:
        result = std::floor(x);
        break;
    case kTbRoundTowardZero:
        result = std::trunc(x);
        break;
    default:
        result = RoundHalfEven(x);
        break;
    }
    // Keep the sign of a negative value that rounds to zero, as IEEE rounding does.
    return result == 0.0 ? std::copysign(0.0, x) : result;
}

double TbPower(double x, double y)
{
    return std::pow(x, y);
}
