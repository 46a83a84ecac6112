// Reversal of the byte order of 16-, 32- and 64-bit items, in place or by
// value, and of arrays of them.
#pragma once

#include <cstdint>

constexpr uint16_t SwapBytes16(uint16_t v)
{
    return uint16_t((v >> 8) | (v << 8));
}

constexpr uint32_t SwapBytes32(uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

constexpr uint64_t SwapBytes64(uint64_t v)
{
    return (uint64_t(SwapBytes32(uint32_t(v))) << 32) | SwapBytes32(uint32_t(v >> 32));
}

// Reverse count items starting at data; data need not be aligned.
void SwapBytes16Array(void* data, int32_t count);
void SwapBytes32Array(void* data, int32_t count);
void SwapBytes64Array(void* data, int32_t count);

// The byte order of this machine: 1 big-endian, 2 little-endian.
constexpr int16_t kByteOrderBig = 1;
constexpr int16_t kByteOrderLittle = 2;
int16_t HostByteOrder();
