/*
 * Works on raw bytes through caller-supplied pointers and keeps no state between calls. The copies
 * differ in how they treat overlapping ranges, so one cannot simply stand in for another. The
 * fills turn a count of 16-bit units into bytes, and the bit array functions reduce a bit number
 * to a byte index and a mask. Buffer sizes are not known here, so the caller must make sure the
 * whole range exists.
 */
#include "framework/base/BlockRoutines.h"

#include "platform/toolbox/TbMemory.h"

#include <cstring>

namespace {

// Short moves are done by hand; longer ones go to the toolbox layer.
constexpr int32_t kShortMove = 16;

} // namespace

// --- copies ---

void BlockMoveBytes(const void* source, void* destination, int32_t count)
{
    if (count <= 0 || source == destination)
        return;
    // Exactly 16 bytes are still moved by the loops below; 17 go to the toolbox.
    if (count > kShortMove) {
        TbMoveBytes(source, destination, count);
        return;
    }
    const unsigned char* s = static_cast<const unsigned char*>(source);
    unsigned char* d = static_cast<unsigned char*>(destination);
    // With the destination above the source, copying from the end reads each overlapped source
    // byte before it is overwritten. Below the source, the forward loop does the same.
    if (d >= s) {
        for (int32_t i = count - 1; i >= 0; --i)
            d[i] = s[i];
    } else {
        for (int32_t i = 0; i < count; ++i)
            d[i] = s[i];
    }
}

void BlockCopyBytes(const void* source, void* destination, int32_t count)
{
    // The test must precede the cast, since a negative count would become a huge size_t.
    if (count > 0)
        std::memmove(destination, source, size_t(count));
}

void CopyBytes(const void* source, void* destination, int32_t count)
{
    const unsigned char* s = static_cast<const unsigned char*>(source);
    unsigned char* d = static_cast<unsigned char*>(destination);
    // The strict byte order is part of the result, so memmove is no substitute. Copying 4 bytes of
    // 1 2 3 4 5 one place up gives 1 1 1 1 1.
    for (int32_t i = 0; i < count; ++i)
        d[i] = s[i];
}

void CopyBytesBackward(const void* source, void* destination, int32_t count)
{
    const unsigned char* s = static_cast<const unsigned char*>(source);
    unsigned char* d = static_cast<unsigned char*>(destination);
    for (int32_t i = count - 1; i >= 0; --i)
        d[i] = s[i];
}

void CopyShorts(const void* source, void* destination, int32_t count)
{
    // Byte pairs, so that unaligned buffers are fine.
    CopyBytes(source, destination, count > 0 ? count * 2 : 0);
}

// --- fills ---

void ZeroFill(void* destination, int32_t count)
{
    if (count > 0)
        std::memset(destination, 0, size_t(count));
}

void ZeroShorts(void* destination, int32_t count)
{
    if (count > 0)
        std::memset(destination, 0, size_t(count) * 2);
}

void FillShortsMinusOne(void* destination, int32_t count)
{
    // Both bytes of 0xFFFF are 0xFF, so a byte fill works in either byte order.
    if (count > 0)
        std::memset(destination, 0xFF, size_t(count) * 2);
}

void InvertShorts(void* buffer, int32_t count)
{
    unsigned char* b = static_cast<unsigned char*>(buffer);
    // Complementing byte by byte gives the same result as by 16-bit value, and works at odd
    // addresses.
    for (int32_t i = 0; i < count * 2; ++i)
        b[i] = static_cast<unsigned char>(~b[i]);
}

// --- bit arrays ---

bool BitArrayTest(const void* bits, int32_t bit)
{
    // Division truncates towards zero, so bit -1 would give byte 0 and a negative shift, which is
    // undefined.
    if (bit < 0)
        return false;
    return (static_cast<const unsigned char*>(bits)[bit / 8] & (1u << (bit % 8))) != 0;
}

void BitArraySet(void* bits, int32_t bit)
{
    if (bit < 0)
        return;
    static_cast<unsigned char*>(bits)[bit / 8] |= static_cast<unsigned char>(1u << (bit % 8));
}

void BitArrayClearB(void* bits, int32_t bit)
{
    if (bit < 0)
        return;
    static_cast<unsigned char*>(bits)[bit / 8] &= static_cast<unsigned char>(~(1u << (bit % 8)));
}

void BitArrayClear(void* bits, int32_t bit)
{
    BitArrayClearB(bits, bit);
}

int32_t CountBitsSet(const void* bits, int32_t n)
{
    const unsigned char* b = static_cast<const unsigned char*>(bits);
    int32_t count = 0;
    int32_t wholeBytes = n > 0 ? n / 8 : 0;
    for (int32_t i = 0; i < wholeBytes; ++i)
        count += __builtin_popcount(b[i]);
    // The bits left after the whole bytes are counted singly, so bits at n and beyond are ignored.
    // With n = 12, byte 0 is counted whole, then bits 8 to 11.
    for (int32_t bit = wholeBytes * 8; bit < n; ++bit)
        count += (b[bit / 8] >> (bit % 8)) & 1;
    return count;
}

int32_t FindNextSetBit(const void* bits, int32_t from, int32_t limit)
{
    const unsigned char* b = static_cast<const unsigned char*>(bits);
    int32_t bit = from < 0 ? 0 : from;
    while (bit < limit) {
        // Whole zero 32-bit words are skipped at 32-bit boundaries.
        if (bit % 32 == 0 && bit + 32 <= limit) {
            const unsigned char* word = b + bit / 8;
            // The word is read as four bytes, so alignment and byte order do not matter. From 4
            // with only bit 40 set, bits 4 to 31 are stepped singly; the word at 32 is not zero,
            // so stepping goes on to 40.
            if ((word[0] | word[1] | word[2] | word[3]) == 0) {
                bit += 32;
                continue;
            }
        }
        if ((b[bit / 8] >> (bit % 8)) & 1)
            return bit;
        ++bit;
    }
    return -1;
}
