// Integer helpers of the geometry classes: coordinates are 32-bit values
// that wrap on overflow as the machine's integers do (never undefined
// behaviour), and conversions from 64-bit floats truncate toward zero
// within the 32-bit range.
#pragma once

#include <cstdint>

inline int32_t Wrap32(int64_t value)
{
    return int32_t(uint32_t(uint64_t(value)));
}

// The absolute value; the most negative value stays as it is.
inline int32_t Abs32(int32_t value)
{
    return value < 0 ? Wrap32(-int64_t(value)) : value;
}

inline int32_t ClampTo32(int64_t value)
{
    return value < INT32_MIN ? INT32_MIN : (value > INT32_MAX ? INT32_MAX : int32_t(value));
}

// Truncated toward zero; out-of-range values are clamped and NaN gives 0.
inline int32_t TruncTo32(double value)
{
    if (!(value == value))
        return 0;
    if (value <= double(INT32_MIN))
        return INT32_MIN;
    if (value >= double(INT32_MAX))
        return INT32_MAX;
    return int32_t(value);
}
