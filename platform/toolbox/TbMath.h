// The toolbox layer's numeric environment: rounding of reals to integral
// values under a rounding direction, and the power function. The direction
// belongs to this layer alone: it steers TbRoundReal and leaves the
// processor's own rounding (every other computation) at round-to-nearest.
#pragma once

#include <cstdint>

// Rounding directions of the numeric environment.
constexpr int16_t kTbRoundToNearest = 0;    // ties to the even neighbour
constexpr int16_t kTbRoundUpward = 1;
constexpr int16_t kTbRoundDownward = 2;
constexpr int16_t kTbRoundTowardZero = 3;

// Sets the direction TbRoundReal uses; other values leave it unchanged.
void TbSetRoundingDirection(int16_t direction);
int16_t TbRoundingDirection();

// The integral value next to x in the current direction; NaN, infinities and
// zeros (with their sign) are answered unchanged.
double TbRoundReal(double x);

// x raised to the power y, as the C library's pow (pow(x, 0) is 1 for any x).
double TbPower(double x, double y);
