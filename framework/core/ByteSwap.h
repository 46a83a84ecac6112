// Reversal of the byte order of 16-, 32- and 64-bit items, in place or by
// value, and of arrays of them; big-endian 64-bit integers; doubles to and
// from the 10-byte big-endian extended format. Items need not be aligned.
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

// Directions of the converters that read a count out of the data they
// convert: in turns data of the other order into host order (a count is read
// after its own bytes were swapped), out the reverse (read before).
constexpr int16_t kSwapDirectionOut = 0;
constexpr int16_t kSwapDirectionIn = 1;

// --- in place, by address ---

// Swaps the 16-bit item at p.
void SwapBytes16(void* p);
// Reverses the 32-bit item at p; answers p.
void* SwapBytes32(void* p);
// Reverses the 8-byte item at p; answers p.
void* SwapBytes64(void* p);
void SwapBytes16ArrayAlias(void* data, int32_t count);

uint32_t ByteSwapLongValue(uint32_t value);
uint16_t ByteSwapShortValue(uint16_t value);
// Swaps the 16-bit item at p; answers p.
void* SwapShortAt(void* p);
// Reverses the 32-bit item at p; answers its new value.
uint32_t SwapLongAt(void* p);
void SwapShortItems(int32_t count, void* p);
// A 16-bit count followed by that many 16-bit items: swaps the count and the
// items (the count read in host order per direction; below 0 counts as 0).
// Answers the address after the last item.
void* SwapCountedShorts(void* p, int16_t direction);

// Stores the host-order 64-bit integer at p as 8 big-endian bytes; answers p.
void* Long8ToBigEndian(void* p);
void Long8ArrayToBigEndian(void* p, int32_t count);

// The double widened to the 80-bit extended format, most significant byte
// first: sign and 15-bit exponent in bytes 0-1, the 64-bit mantissa with its
// explicit integer bit in bytes 2-9.
void DoubleToExtended80BE(const double* value, uint8_t* out10);
// The reverse, rounded to the nearest double (ties to even); too large
// values become infinities, too small ones zero or subnormals.
void Extended80BEToDouble(const uint8_t* in10, double* out);
void DoublesToExtended80BE(const double* values, uint8_t* out, int32_t count);
void Extended80BEToDoubles(const uint8_t* in, double* out, int32_t count);

// The byte order of this machine: 1 big-endian, 2 little-endian.
constexpr int16_t kByteOrderBig = 1;
constexpr int16_t kByteOrderLittle = 2;
int16_t HostByteOrder();
