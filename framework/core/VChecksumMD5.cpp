/*
 * Digests a message as a stream of 64-byte blocks. Update counts the bits, completes any block
 * pending in fBuffer and passes whole blocks to Transform, which folds them into the four words of
 * fState. Final sends its padding and the length through Update too, then writes the state out and
 * resets. How many bytes wait in fBuffer is not stored but worked out from fBitCount, so the count
 * and the buffer must change together.
 */
#include "framework/core/VChecksumMD5.h"

#include <cstring>

namespace {

// The four round functions of RFC 1321. G is written with an addition in
// place of the OR: its two terms never share a bit, and the sum lets the
// processor start on the terms independently.
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z)
{
    // Picks bit by bit: where x is 1 the result is z ^ (y ^ z) = y, where x is 0 it is z.
    return z ^ (x & (y ^ z));
}
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z)
{
    return (x & z) + (y & ~z);
}
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z)
{
    return x ^ y ^ z;
}
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z)
{
    return y ^ (x | ~z);
}

// n must stay within 1..31, since a shift of a 32-bit value by 32 is undefined. The steps pass 4
// to 23.
inline uint32_t RotateLeft(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// One step: a = b + ((a + fn(b, c, d) + word + constant) <<< shift).
template <uint32_t (*Fn)(uint32_t, uint32_t, uint32_t)>
inline void Step(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t word, uint32_t constant, int shift)
{
    a = b + RotateLeft(a + Fn(b, c, d) + word + constant, shift);
}

// Built from single bytes, so neither the host's byte order nor the alignment of p matters: 01 02
// 03 04 gives 0x04030201.
uint32_t ReadLittle32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void WriteLittle32(uint32_t value, uint8_t* p)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(value >> (8 * i));
}

} // namespace

VChecksumMD5::VChecksumMD5()
{
    Reset();
}

void VChecksumMD5::Reset()
{
    fBitCount[0] = 0;
    fBitCount[1] = 0;
    fState[0] = 0x67452301;
    fState[1] = 0xefcdab89;
    fState[2] = 0x98badcfe;
    fState[3] = 0x10325476;
    std::memset(fBuffer, 0, sizeof fBuffer);
}

// Folds one block of 64 readable bytes into fState. It leaves fBitCount alone; Update has already
// counted the bytes.
void VChecksumMD5::Transform(const uint8_t* block)
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = ReadLittle32(block + 4 * i);
    // Work on copies: the old state is still needed for the additions at the end.
    uint32_t a = fState[0], b = fState[1], c = fState[2], d = fState[3];

    // Round 1.
    Step<F>(a, b, c, d, x[0], 0xd76aa478, 7);
    // The variables change roles instead of values being moved: steps write a, d, c, b in turn,
    // and each uses the results of those before it, so their order is fixed.
    Step<F>(d, a, b, c, x[1], 0xe8c7b756, 12);
    Step<F>(c, d, a, b, x[2], 0x242070db, 17);
    Step<F>(b, c, d, a, x[3], 0xc1bdceee, 22);
    Step<F>(a, b, c, d, x[4], 0xf57c0faf, 7);
    Step<F>(d, a, b, c, x[5], 0x4787c62a, 12);
    Step<F>(c, d, a, b, x[6], 0xa8304613, 17);
    Step<F>(b, c, d, a, x[7], 0xfd469501, 22);
    Step<F>(a, b, c, d, x[8], 0x698098d8, 7);
    Step<F>(d, a, b, c, x[9], 0x8b44f7af, 12);
    Step<F>(c, d, a, b, x[10], 0xffff5bb1, 17);
    Step<F>(b, c, d, a, x[11], 0x895cd7be, 22);
    Step<F>(a, b, c, d, x[12], 0x6b901122, 7);
    Step<F>(d, a, b, c, x[13], 0xfd987193, 12);
    Step<F>(c, d, a, b, x[14], 0xa679438e, 17);
    Step<F>(b, c, d, a, x[15], 0x49b40821, 22);

    // Round 2.
    Step<G>(a, b, c, d, x[1], 0xf61e2562, 5);
    // The word index advances by 5 modulo 16 in this round: 1, 6, 11, 0 and so on.
    Step<G>(d, a, b, c, x[6], 0xc040b340, 9);
    Step<G>(c, d, a, b, x[11], 0x265e5a51, 14);
    Step<G>(b, c, d, a, x[0], 0xe9b6c7aa, 20);
    Step<G>(a, b, c, d, x[5], 0xd62f105d, 5);
    Step<G>(d, a, b, c, x[10], 0x02441453, 9);
    Step<G>(c, d, a, b, x[15], 0xd8a1e681, 14);
    Step<G>(b, c, d, a, x[4], 0xe7d3fbc8, 20);
    Step<G>(a, b, c, d, x[9], 0x21e1cde6, 5);
    Step<G>(d, a, b, c, x[14], 0xc33707d6, 9);
    Step<G>(c, d, a, b, x[3], 0xf4d50d87, 14);
    Step<G>(b, c, d, a, x[8], 0x455a14ed, 20);
    Step<G>(a, b, c, d, x[13], 0xa9e3e905, 5);
    Step<G>(d, a, b, c, x[2], 0xfcefa3f8, 9);
    Step<G>(c, d, a, b, x[7], 0x676f02d9, 14);
    Step<G>(b, c, d, a, x[12], 0x8d2a4c8a, 20);

    // Round 3.
    Step<H>(a, b, c, d, x[5], 0xfffa3942, 4);
    // Here the index advances by 3 modulo 16, starting at 5.
    Step<H>(d, a, b, c, x[8], 0x8771f681, 11);
    Step<H>(c, d, a, b, x[11], 0x6d9d6122, 16);
    Step<H>(b, c, d, a, x[14], 0xfde5380c, 23);
    Step<H>(a, b, c, d, x[1], 0xa4beea44, 4);
    Step<H>(d, a, b, c, x[4], 0x4bdecfa9, 11);
    Step<H>(c, d, a, b, x[7], 0xf6bb4b60, 16);
    Step<H>(b, c, d, a, x[10], 0xbebfbc70, 23);
    Step<H>(a, b, c, d, x[13], 0x289b7ec6, 4);
    Step<H>(d, a, b, c, x[0], 0xeaa127fa, 11);
    Step<H>(c, d, a, b, x[3], 0xd4ef3085, 16);
    Step<H>(b, c, d, a, x[6], 0x04881d05, 23);
    Step<H>(a, b, c, d, x[9], 0xd9d4d039, 4);
    Step<H>(d, a, b, c, x[12], 0xe6db99e5, 11);
    Step<H>(c, d, a, b, x[15], 0x1fa27cf8, 16);
    Step<H>(b, c, d, a, x[2], 0xc4ac5665, 23);

    // Round 4.
    Step<I>(a, b, c, d, x[0], 0xf4292244, 6);
    // Here it advances by 7 modulo 16, starting at 0.
    Step<I>(d, a, b, c, x[7], 0x432aff97, 10);
    Step<I>(c, d, a, b, x[14], 0xab9423a7, 15);
    Step<I>(b, c, d, a, x[5], 0xfc93a039, 21);
    Step<I>(a, b, c, d, x[12], 0x655b59c3, 6);
    Step<I>(d, a, b, c, x[3], 0x8f0ccc92, 10);
    Step<I>(c, d, a, b, x[10], 0xffeff47d, 15);
    Step<I>(b, c, d, a, x[1], 0x85845dd1, 21);
    Step<I>(a, b, c, d, x[8], 0x6fa87e4f, 6);
    Step<I>(d, a, b, c, x[15], 0xfe2ce6e0, 10);
    Step<I>(c, d, a, b, x[6], 0xa3014314, 15);
    Step<I>(b, c, d, a, x[13], 0x4e0811a1, 21);
    Step<I>(a, b, c, d, x[4], 0xf7537e82, 6);
    Step<I>(d, a, b, c, x[11], 0xbd3af235, 10);
    Step<I>(c, d, a, b, x[2], 0x2ad7d2bb, 15);
    Step<I>(b, c, d, a, x[9], 0xeb86d391, 21);

    // Adding the incoming state chains this block to the ones before it; the sums wrap modulo 2^32
    // as the algorithm requires.
    fState[0] += a;
    fState[1] += b;
    fState[2] += c;
    fState[3] += d;
}

void VChecksumMD5::Update(const void* data, int64_t length)
{
    if (data == nullptr || length <= 0)
        return;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // Bytes already pending, read before the count moves on. After 100 bytes the count is 800
    // bits, and 100 & 63 = 36. The low word is enough, as a block's 512 bits divide 2^32.
    uint32_t position = (fBitCount[0] >> 3) & 63;
    // Summed in 64 bits so that a carry out of the low word reaches the high one.
    uint64_t bits = (uint64_t(fBitCount[1]) << 32 | fBitCount[0]) + uint64_t(length) * 8;
    fBitCount[0] = uint32_t(bits);
    fBitCount[1] = uint32_t(bits >> 32);

    uint64_t remaining = uint64_t(length);
    // Complete a pending block first, then transform whole blocks straight
    // from the input, and keep the tail.
    if (position > 0) {
        // With 60 bytes pending and 10 new ones, 4 complete the block and the other 6 go to the
        // start of the buffer below.
        uint64_t take = 64 - position;
        if (take > remaining)
            take = remaining;
        std::memcpy(fBuffer + position, bytes, size_t(take));
        position += uint32_t(take);
        bytes += take;
        remaining -= take;
        // The block is still short; transforming it now would digest stale bytes behind the new
        // ones.
        if (position < 64)
            return;
        Transform(fBuffer);
    }
    for (; remaining >= 64; remaining -= 64, bytes += 64)
        Transform(bytes);
    // No block is pending here, so the tail starts at offset 0, where the next call's position
    // expects it.
    if (remaining > 0)
        std::memcpy(fBuffer, bytes, size_t(remaining));
}

uint8_t* VChecksumMD5::Final(uint8_t* out)
{
    if (out == nullptr)
        return nullptr;
    // Saved before padding, because Update adds the padding to fBitCount as well.
    uint8_t lengthBytes[8];
    WriteLittle32(fBitCount[0], lengthBytes);
    WriteLittle32(fBitCount[1], lengthBytes + 4);

    static const uint8_t kPadding[64] = {0x80};
    uint32_t position = (fBitCount[0] >> 3) & 63;
    // Pads to 56 bytes modulo 64, leaving room for the length. It is at least 1 byte, so the 0x80
    // mark always goes in: position 55 gives 1, position 56 gives 64.
    uint32_t padLength = position < 56 ? 56 - position : 120 - position;
    Update(kPadding, padLength);
    // These 8 bytes fill the block exactly, so its Transform has run before fState is read.
    Update(lengthBytes, 8);

    for (int i = 0; i < 4; ++i)
        WriteLittle32(fState[i], out + 4 * i);
    // Nothing of the message stays behind, and the object is ready again.
    Reset();
    return out;
}

// Drops any message still in progress on this object before digesting the new one.
uint8_t* VChecksumMD5::Digest(const void* data, int64_t length, uint8_t* out)
{
    Reset();
    Update(data, length);
    return Final(out);
}

bool VChecksumMD5::SameDigest(const uint8_t* a, const uint8_t* b)
{
    if (a == nullptr || b == nullptr)
        return false;
    return std::memcmp(a, b, kMD5DigestSize) == 0;
}
