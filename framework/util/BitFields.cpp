// Bit fields numbered from the last byte and byte-array operations; every
// bit access is checked against the field's size, except BitAddress, whose
// callers check.
#include "framework/util/BitFields.h"

#include <cstring>

namespace {

// Bit numbers are 16-bit but a field may be larger than 8,192 bytes; compare
// in 64 bits so that no size overflows.
bool InField(int32_t bit, int32_t size)
{
    return bit >= 0 && int64_t(bit) < int64_t(size) * 8;
}

// Bytes count backwards from the end: with size 32, bit 0 falls in byte 31 and bit 255 in byte 0.
// There is no range check here, so setters and tests call InField first; a bit past the field
// would give a pointer before it.
uint8_t* ByteOf(void* field, int32_t bit, int32_t size)
{
    return static_cast<uint8_t*>(field) + (size - 1 - (bit >> 3));
}

uint8_t MaskOf(int32_t bit)
{
    return uint8_t(1u << (bit & 7));
}

} // namespace

// --- bit fields ---

void BitFieldSet(void* field, int16_t bit, int32_t size)
{
    if (field != nullptr && InField(bit, size))
        *ByteOf(field, bit, size) |= MaskOf(bit);
}

void BitFieldClear(void* field, int16_t bit, int32_t size)
{
    if (field != nullptr && InField(bit, size))
        *ByteOf(field, bit, size) &= uint8_t(~MaskOf(bit));
}

bool BitFieldTest(const void* field, int16_t bit, int32_t size)
{
    if (field == nullptr || !InField(bit, size))
        return false;
    // The const_cast only lets the test share ByteOf with the setters; the byte is read and not
    // written.
    return (*ByteOf(const_cast<void*>(field), bit, size) & MaskOf(bit)) != 0;
}

void BitFieldSetRange(void* field, int16_t first, int16_t last, int32_t size)
{
    if (field == nullptr || size <= 0)
        return;
    // The last bit is worked out in 64 bits because size * 8 can pass the 32-bit range. With size
    // 2, first -3 and last 40, the range becomes 0..15.
    int64_t lastBit = int64_t(size) * 8 - 1;
    int64_t from = first < 0 ? 0 : first;
    int64_t to = last;
    if (to < 0 || from > lastBit || to < from)
        return;
    if (to > lastBit)
        to = lastBit;
    for (int64_t bit = from; bit <= to; ++bit)
        *ByteOf(field, int32_t(bit), size) |= MaskOf(int32_t(bit));
}

void BitAddress(void* field, int16_t bit, int32_t size, uint8_t** byteAddress, uint8_t* mask)
{
    if (byteAddress != nullptr)
        *byteAddress = ByteOf(field, bit, size);
    if (mask != nullptr)
        *mask = MaskOf(bit);
}

bool LongBitTest(int32_t value, int16_t bit)
{
    // Masking with 31 keeps the shift count in range, negative numbers included: bit -1 tests bit
    // 31. The unsigned cast keeps the sign bit from being copied down.
    return ((uint32_t(value) >> (bit & 31)) & 1u) != 0;
}

void LongBitClear(int32_t* variable, int16_t bit)
{
    if (variable != nullptr)
        *variable = int32_t(uint32_t(*variable) & ~(1u << (bit & 31)));
}

// --- byte arrays ---

void ClearBytes(void* buffer, int32_t n)
{
    if (buffer != nullptr && n > 0)
        std::memset(buffer, 0x00, size_t(n));
}

void FillBytesFF(void* buffer, int32_t n)
{
    if (buffer != nullptr && n > 0)
        std::memset(buffer, 0xFF, size_t(n));
}

void InvertBytes(void* buffer, int32_t n)
{
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    for (int32_t i = 0; bytes != nullptr && i < n; ++i)
        bytes[i] = uint8_t(~bytes[i]);
}

void AndBytes(void* destination, const void* source, int32_t n)
{
    uint8_t* to = static_cast<uint8_t*>(destination);
    const uint8_t* from = static_cast<const uint8_t*>(source);
    if (to == nullptr || from == nullptr)
        return;
    for (int32_t i = 0; i < n; ++i)
        to[i] &= from[i];
}

void OrBytes(void* destination, const void* source, int32_t n)
{
    uint8_t* to = static_cast<uint8_t*>(destination);
    const uint8_t* from = static_cast<const uint8_t*>(source);
    if (to == nullptr || from == nullptr)
        return;
    for (int32_t i = 0; i < n; ++i)
        to[i] |= from[i];
}

bool BytesEqual(const void* a, const void* b, int32_t n)
{
    if (n <= 0)
        return true;
    // Reached only for a positive count: two null arrays are equal, and a null one differs from a
    // real one without either being read.
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::memcmp(a, b, size_t(n)) == 0;
}

// --- absolute values ---

int16_t AbsShort(int16_t value)
{
    // The negation is done in 32 bits, where -32768 becomes 32768; the cast back to 16 bits turns
    // that into -32768 again.
    return value < 0 ? int16_t(-int32_t(value)) : value;
}

int32_t AbsLong(int32_t value)
{
    // Subtracting as unsigned wraps, where negating the most negative value as a signed number
    // would be undefined.
    return value < 0 ? int32_t(0u - uint32_t(value)) : value;
}
