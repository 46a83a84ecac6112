/*
 * Reverses byte order in place for single values, arrays and counted runs, and converts doubles to
 * and from 10-byte big-endian extended reals. Values are loaded and stored with memcpy, so the
 * swapped data needs no alignment. Swapping is unconditional except in the two Long8 functions,
 * which first check the host's order.
 */
#include "framework/core/ByteSwap.h"

#include "framework/core/ExtendedReal.h"

#include <bit>
#include <cstring>

namespace {
// The swap is a template argument, so one loop serves all three widths. A count of zero or less
// leaves the data untouched.
template <typename T, T (*Swap)(T)>
void SwapArray(void* data, int32_t count)
{
    auto* bytes = static_cast<unsigned char*>(data);
    for (int32_t i = 0; i < count; ++i) {
        T v;
        std::memcpy(&v, bytes + size_t(i) * sizeof(T), sizeof(T));
        v = Swap(v);
        std::memcpy(bytes + size_t(i) * sizeof(T), &v, sizeof(T));
    }
}

uint16_t Swap16(uint16_t v) { return SwapBytes16(v); }
uint32_t Swap32(uint32_t v) { return SwapBytes32(v); }
uint64_t Swap64(uint64_t v) { return SwapBytes64(v); }
} // namespace

void SwapBytes16Array(void* data, int32_t count)
{
    SwapArray<uint16_t, Swap16>(data, count);
}

void SwapBytes32Array(void* data, int32_t count)
{
    SwapArray<uint32_t, Swap32>(data, count);
}

void SwapBytes64Array(void* data, int32_t count)
{
    SwapArray<uint64_t, Swap64>(data, count);
}

int16_t HostByteOrder()
{
    return std::endian::native == std::endian::big ? kByteOrderBig : kByteOrderLittle;
}

// --- in place, by address ---

namespace {
uint16_t Load16(const void* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

void Store16(void* p, uint16_t v)
{
    std::memcpy(p, &v, 2);
}

uint32_t Load32(const void* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void Store32(void* p, uint32_t v)
{
    std::memcpy(p, &v, 4);
}
} // namespace

void SwapBytes16(void* p)
{
    Store16(p, SwapBytes16(Load16(p)));
}

void* SwapBytes32(void* p)
{
    Store32(p, SwapBytes32(Load32(p)));
    return p;
}

void* SwapBytes64(void* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    v = SwapBytes64(v);
    std::memcpy(p, &v, 8);
    return p;
}

void SwapBytes16ArrayAlias(void* data, int32_t count)
{
    SwapBytes16Array(data, count);
}

uint32_t ByteSwapLongValue(uint32_t value)
{
    return SwapBytes32(value);
}

uint16_t ByteSwapShortValue(uint16_t value)
{
    return SwapBytes16(value);
}

void* SwapShortAt(void* p)
{
    SwapBytes16(p);
    return p;
}

uint32_t SwapLongAt(void* p)
{
    SwapBytes32(p);
    return Load32(p);
}

void SwapShortItems(int32_t count, void* p)
{
    SwapBytes16Array(p, count);
}

// Swaps a 16-bit count and the items after it, and returns the address behind the last item. The
// count must be read while it is in host order: after its swap on the way in, before it on the way
// out. Incoming bytes 00 03 on a little-endian host read as 768 unswapped and as 3 afterwards,
// giving p + 8 as the result.
void* SwapCountedShorts(void* p, int16_t direction)
{
    auto* bytes = static_cast<unsigned char*>(p);
    int16_t count;
    if (direction != kSwapDirectionOut) {
        SwapBytes16(bytes);
        count = int16_t(Load16(bytes));
    } else {
        count = int16_t(Load16(bytes));
        SwapBytes16(bytes);
    }
    // A negative count is treated as no items, so the result is then p + 2.
    if (count < 0)
        count = 0;
    SwapBytes16Array(bytes + 2, count);
    return bytes + 2 + 2 * size_t(count);
}

void* Long8ToBigEndian(void* p)
{
    if (HostByteOrder() == kByteOrderLittle)
        SwapBytes64(p);
    return p;
}

// On a big-endian host the items already have the wanted order and stay unchanged.
void Long8ArrayToBigEndian(void* p, int32_t count)
{
    if (HostByteOrder() == kByteOrderLittle)
        SwapBytes64Array(p, count);
}

// --- 80-bit extended ---

void DoubleToExtended80BE(const double* value, uint8_t* out10)
{
    DoubleToExtended80BigEndian(*value, out10);
}

void Extended80BEToDouble(const uint8_t* in10, double* out)
{
    Extended80BigEndianToDouble(in10, out);
}

void DoublesToExtended80BE(const double* values, uint8_t* out, int32_t count)
{
    // The extended values are packed 10 bytes apart without padding, so item 3 starts at byte 30.
    for (int32_t i = 0; i < count; ++i)
        DoubleToExtended80BE(values + i, out + 10 * size_t(i));
}

void Extended80BEToDoubles(const uint8_t* in, double* out, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        Extended80BEToDouble(in + 10 * size_t(i), out + i);
}
