// The stored extended form: exact bytes of chosen doubles, bit-exact round
// trips of every kind of double (zeros, subnormals, extremes, infinities,
// NaN payloads), rounding of values a double cannot hold (ties to even,
// carries, overflow, gradual underflow, unnormal encodings), and agreement
// with the processor's own 80-bit type where the compiler has one.
#include "framework/core/ExtendedReal.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace ExtendedRealTest_local {

namespace {

using Bytes10 = std::array<uint8_t, 10>;

// The stored form: the mantissa's four 16-bit words from the least
// significant, then the sign-and-exponent word, each high byte first.
Bytes10 Stored(uint16_t signAndExponent, uint64_t mantissa)
{
    Bytes10 bytes;
    for (int w = 0; w < 4; ++w) {
        bytes[2 * w] = uint8_t(mantissa >> (16 * w + 8));
        bytes[2 * w + 1] = uint8_t(mantissa >> (16 * w));
    }
    bytes[8] = uint8_t(signAndExponent >> 8);
    bytes[9] = uint8_t(signAndExponent);
    return bytes;
}

Bytes10 Widen(double value)
{
    Bytes10 bytes;
    bytes.fill(0xAA);
    DoubleToExtended80(value, bytes.data());
    return bytes;
}

uint64_t Narrow(const Bytes10& bytes)
{
    double value = 1234.5;
    Extended80ToDouble(bytes.data(), &value);
    return std::bit_cast<uint64_t>(value);
}

double FromBits(uint64_t bits)
{
    return std::bit_cast<double>(bits);
}

constexpr uint64_t kTop = uint64_t(1) << 63;

// Bytes written out by hand from the format: 12.5 is 1.5625 x 2^3 (exponent
// 16383 + 3 = 0x4002, mantissa 1.1001b = 0xC800...), 0.1 rounds its
// mantissa to ...CCCD followed by the bits a double lacks, the smallest
// subnormal 2^-1074 has exponent 16383 - 1074 = 0x3BCD.
TEST(ExtendedRealTest, StoresTheLeastSignificantWordFirst)
{
    struct Case {
        const char* name;
        double value;
        Bytes10 bytes;
    };
    const double infinity = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"12.5", 12.5, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC8, 0x00, 0x40, 0x02}},
        {"0.1", 0.1, {0xD0, 0x00, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0x3F, 0xFB}},
        {"-0.0", -0.0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00}},
        {"smallest subnormal", std::numeric_limits<double>::denorm_min(),
            {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x3B, 0xCD}},
        {"+infinity", infinity, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x7F, 0xFF}},
        {"-infinity", -infinity, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Widen(c.value), c.bytes);
        EXPECT_EQ(Narrow(c.bytes), std::bit_cast<uint64_t>(c.value));
        // Converting in place reads the bytes before it writes the double.
        alignas(double) uint8_t slot[kExtended80Size];
        std::memcpy(slot, c.bytes.data(), kExtended80Size);
        Extended80ToDouble(slot, reinterpret_cast<double*>(slot));
        uint64_t converted = 0;
        std::memcpy(&converted, slot, sizeof converted);
        EXPECT_EQ(converted, std::bit_cast<uint64_t>(c.value));

        // The big-endian layout holds the same words from the other end.
        Bytes10 bigEndian;
        DoubleToExtended80BigEndian(c.value, bigEndian.data());
        for (int w = 0; w < 5; ++w) {
            EXPECT_EQ(bigEndian[2 * w], c.bytes[8 - 2 * w]) << "word " << w;
            EXPECT_EQ(bigEndian[2 * w + 1], c.bytes[9 - 2 * w]) << "word " << w;
        }
        double back = 1234.5;
        Extended80BigEndianToDouble(bigEndian.data(), &back);
        EXPECT_EQ(std::bit_cast<uint64_t>(back), std::bit_cast<uint64_t>(c.value));
    }
}

TEST(ExtendedRealTest, WritesTheExactBytes)
{
    struct Case {
        double value;
        uint16_t signAndExponent;
        uint64_t mantissa;
    };
    const Case cases[] = {
        {1.0, 0x3FFF, kTop},
        {-2.0, 0xC000, kTop},
        {0.1, 0x3FFB, 0xCCCCCCCCCCCCD000},
        {0.0, 0x0000, 0},
        {-0.0, 0x8000, 0},
        {std::numeric_limits<double>::infinity(), 0x7FFF, kTop},
        {-std::numeric_limits<double>::infinity(), 0xFFFF, kTop},
        {DBL_MAX, 0x43FE, 0xFFFFFFFFFFFFF800},
        {DBL_MIN, 0x3C01, kTop},
        {std::numeric_limits<double>::denorm_min(), 0x3BCD, kTop},
        // The largest subnormal: 52 fraction bits, one step below DBL_MIN.
        {FromBits(0x000FFFFFFFFFFFFF), 0x3C00, 0xFFFFFFFFFFFFF000},
        {std::numeric_limits<double>::quiet_NaN(), 0x7FFF, 0xC000000000000000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Widen(c.value), Stored(c.signAndExponent, c.mantissa)) << c.value;
        EXPECT_EQ(Narrow(Stored(c.signAndExponent, c.mantissa)), std::bit_cast<uint64_t>(c.value))
            << c.value;
    }
}

TEST(ExtendedRealTest, EveryDoubleSurvivesTheRoundTrip)
{
    const uint64_t bitPatterns[] = {
        0x0000000000000000, 0x8000000000000000,   // zeros
        0x0000000000000001, 0x8000000000000001,   // smallest subnormals
        0x0008000000000000, 0x000FFFFFFFFFFFFF,   // subnormals with high bits
        0x0010000000000000, 0x7FEFFFFFFFFFFFFF,   // smallest and largest normal
        0xFFEFFFFFFFFFFFFF, 0x3FF0000000000001,   // neighbours of extremes and 1
        0x7FF0000000000000, 0xFFF0000000000000,   // infinities
        0x7FF8000000000000, 0xFFF8000000000123,   // quiet NaNs with payloads
        0x7FF0000000000001, 0x7FF4000000000000,   // signalling NaNs
        0x400921FB54442D18, 0xC1D2A05F20000000,   // pi, -1.25e9
    };
    for (uint64_t bits : bitPatterns)
        EXPECT_EQ(Narrow(Widen(FromBits(bits))), bits) << std::hex << bits;

    std::mt19937_64 random(20240117);
    for (int i = 0; i < 20000; ++i) {
        uint64_t bits = random();
        ASSERT_EQ(Narrow(Widen(FromBits(bits))), bits) << std::hex << bits;
    }
}

TEST(ExtendedRealTest, NarrowingRoundsToNearestEven)
{
    struct Case {
        const char* what;
        uint16_t signAndExponent;
        uint64_t mantissa;
        uint64_t expectedBits;
    };
    const Case cases[] = {
        {"1 + 2^-53, a tie, goes to even 1", 0x3FFF, kTop | 0x400, 0x3FF0000000000000},
        {"1 + 2^-53 + 2^-63 rounds up", 0x3FFF, kTop | 0x401, 0x3FF0000000000001},
        {"1 + 3 x 2^-53, a tie, goes to even", 0x3FFF, kTop | 0xC00, 0x3FF0000000000002},
        {"just below 1 + 2^-53 rounds down", 0x3FFF, kTop | 0x3FF, 0x3FF0000000000000},
        {"all ones carries into the exponent", 0x3FFF, ~uint64_t(0), 0x4000000000000000},
        {"negative values round by magnitude", 0xBFFF, kTop | 0x401, 0xBFF0000000000001},
        {"above DBL_MAX by a tie overflows", 0x43FE, ~uint64_t(0) << 10, 0x7FF0000000000000},
        {"just below that tie stays DBL_MAX", 0x43FE, (~uint64_t(0) << 10) - 1, 0x7FEFFFFFFFFFFFFF},
        {"2^1024 is infinite", 0x43FF, kTop, 0x7FF0000000000000},
        {"huge negative is -infinity", 0xFFFE, kTop, 0xFFF0000000000000},
        {"2^-1075, a tie, goes to zero", 0x3BCC, kTop, 0x0000000000000000},
        {"1.5 x 2^-1075 rounds to 2^-1074", 0x3BCC, 0xC000000000000000, 0x0000000000000001},
        {"3 x 2^-1075 goes to even 2^-1073", 0x3BCD, 0xC000000000000000, 0x0000000000000002},
        {"2^-1080 underflows to zero", 0x3BC7, kTop, 0x0000000000000000},
        {"negative underflow keeps its sign", 0xBBC7, kTop, 0x8000000000000000},
        {"far below the range is zero", 0x0001, kTop, 0x0000000000000000},
        {"a subnormal carry reaches DBL_MIN", 0x3C00, ~uint64_t(0), 0x0010000000000000},
        {"an unnormal is read by its value", 0x3FFF, uint64_t(1) << 62, 0x3FE0000000000000},
        {"a pseudo-denormal uses exponent 1", 0x0000, kTop, 0x0000000000000000},
        {"a NaN payload below a double's bits stays NaN", 0x7FFF, kTop | 1, 0x7FF8000000000000},
        {"infinity without the integer bit", 0x7FFF, 0, 0x7FF0000000000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Narrow(Stored(c.signAndExponent, c.mantissa)), c.expectedBits) << c.what;
}

#if LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__))
// The processor's extended type holds the same format in its own byte order;
// its conversion to double must agree with ours for every normal encoding.
TEST(ExtendedRealTest, AgreesWithTheProcessorsExtendedType)
{
    std::mt19937_64 random(77);
    std::uniform_int_distribution<int> exponents(0x3BB0, 0x4410);   // across the double range
    for (int i = 0; i < 20000; ++i) {
        uint64_t mantissa = random() | kTop;
        uint16_t signAndExponent = uint16_t(exponents(random) | ((random() & 1) << 15));
        unsigned char native[sizeof(long double)] = {};
        std::memcpy(native, &mantissa, 8);
        std::memcpy(native + 8, &signAndExponent, 2);
        long double wide;
        std::memcpy(&wide, native, sizeof wide);
        double expected = double(wide);
        ASSERT_EQ(Narrow(Stored(signAndExponent, mantissa)), std::bit_cast<uint64_t>(expected))
            << std::hex << signAndExponent << " " << mantissa;

        double value = double(wide);
        long double widened = value;
        unsigned char back[sizeof(long double)] = {};
        std::memcpy(back, &widened, sizeof widened);
        uint64_t nativeMantissa;
        uint16_t nativeExponent;
        std::memcpy(&nativeMantissa, back, 8);
        std::memcpy(&nativeExponent, back + 8, 2);
        ASSERT_EQ(Widen(value), Stored(nativeExponent, nativeMantissa)) << value;
    }
}
#endif

} // namespace

} // namespace ExtendedRealTest_local
