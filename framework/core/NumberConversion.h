// The one rule by which the number-like values (scalars and arrays of
// booleans, words, longs, 64-bit longs, reals and times) turn one number type
// into another: booleans are 0 or 1 and any non-zero number is true; wider
// integers keep their low bits; reals are truncated toward zero (then keep
// their low bits); everything else widens. Included only by the value
// templates' sources.
#pragma once

#include "framework/core/ValueConversions.h"

#include <cstdint>
#include <type_traits>

template <typename To, typename From>
To ConvertNumber(From value)
{
    if constexpr (std::is_same_v<To, From>) {
        return value;
    } else if constexpr (std::is_same_v<To, bool> || std::is_same_v<To, uint8_t>) {
        return value != 0;
    } else if constexpr (std::is_same_v<To, double>) {
        return double(value);
    } else if constexpr (std::is_same_v<From, double>) {
        if constexpr (std::is_same_v<To, int64_t>)
            return TruncateRealToLong8(value);
        else
            return ConvertNumber<To>(TruncateRealToLong(value));
    } else if constexpr (sizeof(To) >= sizeof(From)) {
        return To(value);
    } else if constexpr (std::is_same_v<To, int16_t>) {
        return LowWord(value);
    } else {
        static_assert(std::is_same_v<To, int32_t>, "no rule for this pair of number types");
        return LowLong(value);
    }
}
