// The fixed-point arithmetic the chart module computes in: Fixed 16.16
// (0x10000 = 1.0) and Fract 2.30 (0x40000000 = 1.0), with the toolbox's
// rules: products and quotients round to nearest, halves away from zero,
// and a result that does not fit (or a division by 0) saturates to the
// largest value of its sign. Layer: chart.
#pragma once

#include <cstdint>

namespace plotwell {

constexpr int32_t kFixedOne = 0x10000;
constexpr int32_t kFractOne = 0x40000000;

int32_t FixMul(int32_t a, int32_t b);
int32_t FixDiv(int32_t a, int32_t b);
int32_t FracMul(int32_t a, int32_t b);
// Sine and cosine of an angle in Fixed radians, as Fract values.
int32_t FracSin(int32_t radians);
int32_t FracCos(int32_t radians);
// Whole degrees to Fixed radians: the Fixed degrees divided by 57.275
// (0x394668), the constant the stored documents were drawn with.
int32_t DegreesToFixedRadians(int32_t degrees);

} // namespace plotwell
