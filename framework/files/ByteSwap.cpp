/*
 * Reverses the bytes of every item in 16-, 32- and 64-bit arrays through one template, and tells
 * the host's byte order from std::endian.
 */
#include "framework/files/ByteSwap.h"

#include <bit>
#include <cstring>

namespace {
template <typename T, T (*Swap)(T)>
void SwapArray(void* data, int32_t count)
{
    auto* bytes = static_cast<unsigned char*>(data);
    for (int32_t i = 0; i < count; ++i) {
        // Copying through a local avoids a T pointer into the buffer, which would be undefined
        // behaviour where data is not aligned for T.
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
