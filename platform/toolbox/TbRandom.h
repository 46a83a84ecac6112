// The toolbox layer's pseudo-random numbers: a process-wide seed advanced
// by the minimal standard generator (seed x 16,807 modulo 2^31 - 1). The
// same seed gives the same sequence.
#pragma once

#include <cstdint>

// A number in -32,767 .. 32,767.
int16_t TbRandom();
// Sets the seed; 0 and values at or above 2^31 - 1 are folded into range.
void TbSetRandomSeed(int32_t seed);
int32_t TbRandomSeed();
