// The toolbox layer's clock: ticks (sixtieths of a second) from a monotonic
// clock, so that intervals measured in ticks never run backwards when the
// wall clock is changed.
#pragma once

#include <cstdint>

// Ticks since an arbitrary fixed moment (the system's boot); wraps at 2^32.
uint32_t TbTickCount();
