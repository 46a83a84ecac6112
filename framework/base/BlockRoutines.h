// Raw-memory routines: byte and 16-bit copies and fills, and bit arrays.
// Arguments come source first, then destination, then the count; counts of
// 0 or less do nothing. A bit array keeps bit n in byte n / 8 at bit n % 8,
// lowest bit first; negative bit numbers address nothing.
#pragma once

#include <cstdint>

// Overlap-safe byte copy: the destination ends up as the source was.
void BlockMoveBytes(const void* source, void* destination, int32_t count);
// Byte copy of ranges that do not overlap.
void BlockCopyBytes(const void* source, void* destination, int32_t count);
// Byte copy from the first byte to the last, one byte at a time (with
// overlapping ranges a later byte reads what an earlier one wrote).
void CopyBytes(const void* source, void* destination, int32_t count);
// Byte copy from the last byte to the first.
void CopyBytesBackward(const void* source, void* destination, int32_t count);
// Copies count 16-bit values forwards.
void CopyShorts(const void* source, void* destination, int32_t count);

// Clears count bytes.
void ZeroFill(void* destination, int32_t count);
// Clears count 16-bit units (2 x count bytes).
void ZeroShorts(void* destination, int32_t count);
// Sets count 16-bit units to 0xFFFF.
void FillShortsMinusOne(void* destination, int32_t count);
// Complements count 16-bit values in place.
void InvertShorts(void* buffer, int32_t count);

// Bit n lies in byte n / 8 under the mask 1 << (n & 7).
bool BitArrayTest(const void* bits, int32_t bit);
void BitArraySet(void* bits, int32_t bit);
void BitArrayClearB(void* bits, int32_t bit);
// The pseudo resource files' name for clearing a bit; the same as BitArrayClearB.
void BitArrayClear(void* bits, int32_t bit);
// Number of set bits among bits 0 to n - 1.
int32_t CountBitsSet(const void* bits, int32_t n);
// The first set bit at or after from and below limit; -1 when there is none.
int32_t FindNextSetBit(const void* bits, int32_t from, int32_t limit);
