/*
 * Each operation widens its operands to 64 bits, or to double for the trigonometry, rounds to
 * nearest there and narrows through Saturate; division by zero is answered before that.
 */
#include "chart/module/ChartFixed.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace plotwell {

namespace {

constexpr int32_t kDegreesPerRadian = 0x394668;

int32_t Saturate(int64_t value)
{
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return int32_t(value);
}

// value / 2^shift, halves away from zero.
int64_t RoundShift(int64_t value, int shift)
{
    const int64_t half = int64_t(1) << (shift - 1);
    return value >= 0 ? (value + half) >> shift : -((-value + half) >> shift);
}

} // namespace

int32_t FixMul(int32_t a, int32_t b)
{
    return Saturate(RoundShift(int64_t(a) * b, 16));
}

int32_t FixDiv(int32_t a, int32_t b)
{
    if (b == 0)
        return a >= 0 ? INT32_MAX : INT32_MIN;
    const int64_t numerator = int64_t(a) * kFixedOne;
    // The quotient is taken on magnitudes and the sign put back after: -1 / 0x20000 gives (65536 +
    // 65536) / 131072 = 1, hence -1.
    const int64_t magnitude = (std::llabs(numerator) + std::llabs(int64_t(b)) / 2) / std::llabs(int64_t(b));
    return Saturate((numerator < 0) != (b < 0) ? -magnitude : magnitude);
}

int32_t FracMul(int32_t a, int32_t b)
{
    return Saturate(RoundShift(int64_t(a) * b, 30));
}

int32_t FracSin(int32_t radians)
{
    return Saturate(std::llround(std::sin(double(radians) / kFixedOne) * kFractOne));
}

int32_t FracCos(int32_t radians)
{
    return Saturate(std::llround(std::cos(double(radians) / kFixedOne) * kFractOne));
}

int32_t DegreesToFixedRadians(int32_t degrees)
{
    // Beyond 32767 degrees the product saturates before the division; 180 gives 205962, about
    // 3.1427.
    return FixDiv(Saturate(int64_t(degrees) * kFixedOne), kDegreesPerRadian);
}

} // namespace plotwell
