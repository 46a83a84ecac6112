// Conversion between doubles and the 80-bit extended form, done on the bits
// so that it gives the same result on every processor: widening is exact,
// narrowing rounds to nearest with ties to even. The value is split into
// sign, exponent and mantissa once; the two layouts only place the words.
#include "framework/core/ExtendedReal.h"

#include <bit>
#include <cstring>

namespace {

constexpr int32_t kDoubleBias = 1023;
constexpr int32_t kExtendedBias = 16383;
constexpr uint32_t kExtendedMaxExponent = 0x7FFF;
constexpr uint64_t kDoubleFractionMask = (uint64_t(1) << 52) - 1;
constexpr uint64_t kDoubleQuietBit = uint64_t(1) << 51;
constexpr uint64_t kIntegerBit = uint64_t(1) << 63;

// The five 16-bit words of the value: words[0] holds the sign and the
// exponent, words[1] to words[4] the mantissa from its most significant word.
struct Words {
    uint16_t w[5];
};

Words Split(bool negative, uint32_t exponent, uint64_t mantissa)
{
    Words words;
    words.w[0] = uint16_t((negative ? 0x8000u : 0u) | (exponent & kExtendedMaxExponent));
    for (int i = 0; i < 4; ++i)
        words.w[1 + i] = uint16_t(mantissa >> (48 - 16 * i));
    return words;
}

// Places the words, each high byte first: the stored form from the last
// word to the first, the big-endian layout from the first.
void Place(const Words& words, bool stored, uint8_t* out)
{
    for (int i = 0; i < 5; ++i) {
        uint16_t word = words.w[stored ? 4 - i : i];
        out[2 * i] = uint8_t(word >> 8);
        out[2 * i + 1] = uint8_t(word);
    }
}

Words Gather(const uint8_t* in, bool stored)
{
    Words words;
    for (int i = 0; i < 5; ++i)
        words.w[stored ? 4 - i : i] = uint16_t((in[2 * i] << 8) | in[2 * i + 1]);
    return words;
}

double FromBits(bool negative, uint64_t magnitudeBits)
{
    return std::bit_cast<double>((negative ? uint64_t(1) << 63 : 0) | magnitudeBits);
}

// Rounds value / 2^shift to an integer, ties to even; shift from 1 to 64.
uint64_t ShiftRounded(uint64_t value, int32_t shift)
{
    uint64_t kept = shift >= 64 ? 0 : value >> shift;
    uint64_t lost = shift >= 64 ? value : value & ((uint64_t(1) << shift) - 1);
    uint64_t half = uint64_t(1) << (shift - 1);
    if (lost > half || (lost == half && (kept & 1) != 0))
        ++kept;
    return kept;
}

Words Widen(double value)
{
    uint64_t bits = std::bit_cast<uint64_t>(value);
    bool negative = (bits >> 63) != 0;
    uint32_t exponent = uint32_t(bits >> 52) & 0x7FF;
    uint64_t fraction = bits & kDoubleFractionMask;

    if (exponent == 0x7FF) {
        // Infinity keeps a bare integer bit; a NaN keeps its payload.
        return Split(negative, kExtendedMaxExponent, kIntegerBit | (fraction << 11));
    }
    if (exponent != 0)
        return Split(negative, exponent - kDoubleBias + kExtendedBias, kIntegerBit | (fraction << 11));
    if (fraction == 0)
        return Split(negative, 0, 0);
    // A subnormal double is a normal extended value: move its leading bit up
    // to the integer bit and lower the exponent to match.
    int32_t shift = std::countl_zero(fraction);
    uint32_t extExponent = uint32_t(1 - kDoubleBias + kExtendedBias - (shift - 11));
    return Split(negative, extExponent, fraction << shift);
}

void Narrow(const Words& words, double* value)
{
    bool negative = (words.w[0] & 0x8000u) != 0;
    uint32_t exponent = words.w[0] & kExtendedMaxExponent;
    uint64_t mantissa = 0;
    for (int i = 0; i < 4; ++i)
        mantissa = (mantissa << 16) | words.w[1 + i];

    if (exponent == kExtendedMaxExponent) {
        uint64_t fraction = mantissa & ~kIntegerBit;
        if (fraction == 0) {
            *value = FromBits(negative, uint64_t(0x7FF) << 52);
            return;
        }
        // A NaN keeps the top of its payload; one whose payload lies wholly
        // in the bits a double lacks becomes a quiet NaN rather than infinity.
        uint64_t payload = (fraction >> 11) & kDoubleFractionMask;
        if (payload == 0)
            payload = kDoubleQuietBit;
        *value = FromBits(negative, (uint64_t(0x7FF) << 52) | payload);
        return;
    }
    if (mantissa == 0) {
        *value = FromBits(negative, 0);
        return;
    }

    // Normalise (denormal and unnormal encodings are read by their value):
    // the value is mantissa x 2^(unbiased - 63) with bit 63 of mantissa set.
    int32_t leading = std::countl_zero(mantissa);
    mantissa <<= leading;
    int32_t unbiased = (exponent == 0 ? 1 : int32_t(exponent)) - kExtendedBias - leading;

    if (unbiased > kDoubleBias) {
        *value = FromBits(negative, uint64_t(0x7FF) << 52);
        return;
    }
    if (unbiased >= 1 - kDoubleBias) {
        uint64_t significand = ShiftRounded(mantissa, 11);   // 53 bits, may carry to 2^53
        if (significand >> 53) {
            significand >>= 1;
            ++unbiased;
            if (unbiased > kDoubleBias) {
                *value = FromBits(negative, uint64_t(0x7FF) << 52);
                return;
            }
        }
        uint64_t biased = uint64_t(unbiased + kDoubleBias);
        *value = FromBits(negative, (biased << 52) | (significand & kDoubleFractionMask));
        return;
    }
    // Subnormal result: units of 2^-1074. A carry into bit 52 yields the
    // smallest normal number, whose encoding is exactly that bit pattern.
    int32_t shift = 63 - (unbiased + kDoubleBias + 51);
    if (shift > 64) {
        *value = FromBits(negative, 0);
        return;
    }
    *value = FromBits(negative, ShiftRounded(mantissa, shift));
}

} // namespace

void DoubleToExtended80(double value, void* stored)
{
    Place(Widen(value), /*stored=*/true, static_cast<uint8_t*>(stored));
}

void Extended80ToDouble(const void* stored, double* value)
{
    Narrow(Gather(static_cast<const uint8_t*>(stored), /*stored=*/true), value);
}

void DoubleToExtended80BigEndian(double value, void* out)
{
    Place(Widen(value), /*stored=*/false, static_cast<uint8_t*>(out));
}

void Extended80BigEndianToDouble(const void* in, double* value)
{
    Narrow(Gather(static_cast<const uint8_t*>(in), /*stored=*/false), value);
}
