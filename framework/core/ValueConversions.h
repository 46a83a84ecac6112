// Conversions between the value kinds' data that C++ leaves undefined or
// implementation-defined: reals to integers (truncating toward zero; a NaN or
// a real outside the integer's range gives the smallest integer, as the
// processor's own conversion does) and integers to narrower widths (the low
// bits, two's complement).
#pragma once

#include <cstdint>

inline int32_t TruncateRealToLong(double value)
{
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return INT32_MIN;
    return int32_t(value);
}

inline int64_t TruncateRealToLong8(double value)
{
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0))
        return INT64_MIN;
    return int64_t(value);
}

inline int16_t LowWord(int64_t value)
{
    return int16_t(uint16_t(uint64_t(value) & 0xFFFFu));
}

inline int32_t LowLong(int64_t value)
{
    return int32_t(uint32_t(uint64_t(value) & 0xFFFFFFFFu));
}
