// Bit fields of a fixed byte size (sets of small numbers such as tables,
// fields or character codes) and operations on whole byte arrays. A field is
// numbered as one big-endian integer: bit n lies in byte (size - 1 - n / 8)
// under the mask 1 << (n mod 8), so bit 0 is the lowest bit of the last byte.
// Bit numbers outside 0 .. size x 8 - 1 are ignored (tests answer false).
#pragma once

#include <cstdint>

// A 256-member set (one bit per character code or table number).
constexpr int32_t kBitField256Size = 32;

void BitFieldSet(void* field, int16_t bit, int32_t size);
void BitFieldClear(void* field, int16_t bit, int32_t size);
bool BitFieldTest(const void* field, int16_t bit, int32_t size);
// Sets bits first..last: a negative first counts as 0, last is cut to the
// last bit; nothing when last is negative, first lies past the last bit or
// last is below first.
void BitFieldSetRange(void* field, int16_t first, int16_t last, int32_t size);
// The byte and mask of a bit, without a range check: the caller makes sure
// the bit lies in the field before touching the byte.
void BitAddress(void* field, int16_t bit, int32_t size, uint8_t** byteAddress, uint8_t* mask);

// Bit (bit mod 32) of a 32-bit value, bit 0 the least significant.
bool LongBitTest(int32_t value, int16_t bit);
void LongBitClear(int32_t* variable, int16_t bit);

// Byte arrays; a count of 0 or less does nothing (BytesEqual answers true).
void ClearBytes(void* buffer, int32_t n);
void FillBytesFF(void* buffer, int32_t n);
void InvertBytes(void* buffer, int32_t n);
void AndBytes(void* destination, const void* source, int32_t n);
void OrBytes(void* destination, const void* source, int32_t n);
bool BytesEqual(const void* a, const void* b, int32_t n);

// Absolute values in two's complement: the most negative value, which has
// no positive counterpart, is answered unchanged.
int16_t AbsShort(int16_t value);
int32_t AbsLong(int32_t value);
