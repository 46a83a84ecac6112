#include "framework/core/VChecksumMD5.h"

#include <cstring>

namespace {

// Per-round shift amounts and the sine-derived constants of RFC 1321.
constexpr uint8_t kShift[64] = {
    7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
    5, 9, 14, 20, 5, 9, 14, 20, 5, 9, 14, 20, 5, 9, 14, 20,
    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
    6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21,
};

constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

uint32_t RotateLeft(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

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

void VChecksumMD5::Transform(const uint8_t* block)
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = ReadLittle32(block + 4 * i);
    uint32_t a = fState[0], b = fState[1], c = fState[2], d = fState[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int k;
        switch (i / 16) {
        case 0: f = (b & c) | (~b & d); k = i; break;
        case 1: f = (b & d) | (c & ~d); k = (5 * i + 1) % 16; break;
        case 2: f = b ^ c ^ d; k = (3 * i + 5) % 16; break;
        default: f = c ^ (b | ~d); k = (7 * i) % 16; break;
        }
        uint32_t next = b + RotateLeft(a + f + kSine[i] + x[k], kShift[i]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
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
    uint32_t position = (fBitCount[0] >> 3) & 63;
    uint64_t bits = (uint64_t(fBitCount[1]) << 32 | fBitCount[0]) + uint64_t(length) * 8;
    fBitCount[0] = uint32_t(bits);
    fBitCount[1] = uint32_t(bits >> 32);

    uint64_t remaining = uint64_t(length);
    // Complete a pending block first, then transform whole blocks straight
    // from the input, and keep the tail.
    if (position > 0) {
        uint64_t take = 64 - position;
        if (take > remaining)
            take = remaining;
        std::memcpy(fBuffer + position, bytes, size_t(take));
        position += uint32_t(take);
        bytes += take;
        remaining -= take;
        if (position < 64)
            return;
        Transform(fBuffer);
    }
    for (; remaining >= 64; remaining -= 64, bytes += 64)
        Transform(bytes);
    if (remaining > 0)
        std::memcpy(fBuffer, bytes, size_t(remaining));
}

uint8_t* VChecksumMD5::Final(uint8_t* out)
{
    if (out == nullptr)
        return nullptr;
    uint8_t lengthBytes[8];
    WriteLittle32(fBitCount[0], lengthBytes);
    WriteLittle32(fBitCount[1], lengthBytes + 4);

    static const uint8_t kPadding[64] = {0x80};
    uint32_t position = (fBitCount[0] >> 3) & 63;
    uint32_t padLength = position < 56 ? 56 - position : 120 - position;
    Update(kPadding, padLength);
    Update(lengthBytes, 8);

    for (int i = 0; i < 4; ++i)
        WriteLittle32(fState[i], out + 4 * i);
    // Nothing of the message stays behind, and the object is ready again.
    Reset();
    return out;
}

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
