/*
 * Checks byte-order conversions against byte patterns written out by hand: doubles to and from
 * 80-bit big-endian extended numbers, in-place swaps, and arrays with or without a leading count.
 * Widening a double loses nothing, so those tests demand exact round trips; narrowing has to
 * round, which gets its own table. Most expectations are compared as bytes in memory.
 */
#include "framework/core/ByteSwap.h"

#include "platform/toolbox/TbByteOrder.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace ByteSwapTest_local {

namespace {

// A double and its ten bytes. 3.0 is 1.5 times 2, so the exponent is 16383 + 1 = 0x4000 and the
// mantissa starts with 0xC0.
struct ExtendedCase {
    double value;
    uint8_t bytes[10];
};

// Expected bytes follow from the format: sign and exponent biased by 16383,
// then the mantissa with its integer bit.
const ExtendedCase kExtendedCases[] = {
    {1.0, {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
    {-2.0, {0xC0, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0}},
    {0.5, {0x3F, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0}},
    {3.0, {0x40, 0x00, 0xC0, 0, 0, 0, 0, 0, 0, 0}},
    {0.0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {-0.0, {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {std::numeric_limits<double>::infinity(), {0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
    // The smallest subnormal double, 2^-1074, is a normal extended number.
    {std::numeric_limits<double>::denorm_min(), {0x3B, 0xCD, 0x80, 0, 0, 0, 0, 0, 0, 0}},
    // 1 + 2^-52: the last mantissa bit of a double lands at bit 11.
    {1.0 + DBL_EPSILON, {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0x08, 0x00}},
};

TEST(ByteSwapTest, DoublesWidenToBigEndianExtendedAndBack)
{
    for (const ExtendedCase& c : kExtendedCases) {
        uint8_t bytes[10];
        DoubleToExtended80BE(&c.value, bytes);
        EXPECT_EQ(std::memcmp(bytes, c.bytes, 10), 0) << c.value;
        // A value outside the table, so a conversion that writes nothing is noticed.
        double back = 1234.5;
        Extended80BEToDouble(c.bytes, &back);
        // Compared as bytes because -0.0 == 0.0 would hide a lost sign.
        EXPECT_EQ(std::memcmp(&back, &c.value, 8), 0) << c.value;
    }
}

TEST(ByteSwapTest, ExtendedRoundTripKeepsEveryDouble)
{
    // Both ends of the range and three subnormals, which have no hidden leading bit and must be
    // normalised when widened.
    const double values[] = {DBL_MAX, -DBL_MAX, DBL_MIN, DBL_MIN / 3, 1e-310, -7.25e-320,
        3.141592653589793, 1e300, -123456.789};
    uint8_t records[10 * std::size(values)];
    DoublesToExtended80BE(values, records, int32_t(std::size(values)));
    double back[std::size(values)] = {};
    Extended80BEToDoubles(records, back, int32_t(std::size(values)));
    for (size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(back[i], values[i]) << "item " << i;

    const double nan = std::numeric_limits<double>::quiet_NaN();
    uint8_t bytes[10];
    DoubleToExtended80BE(&nan, bytes);
    double nanBack = 0;
    Extended80BEToDouble(bytes, &nanBack);
    // A NaN is unequal even to itself, so only its being a NaN is tested, not its bits.
    EXPECT_TRUE(std::isnan(nanBack));
}

TEST(ByteSwapTest, ExtendedToDoubleRoundsToNearestEven)
{
    // An extended mantissa has 64 bits and a double keeps 53, so the low 11 are rounded away and
    // 0x400 is exactly half. In 0x...C00 the last kept bit, 0x800, is set, so the tie goes up to
    // 0x1000, two units above 1.0.
    struct Case {
        uint64_t mantissa;
        uint16_t exponent;
        double expected;
    } cases[] = {
        {0x8000000000000400ULL, 0x3FFF, 1.0},                     // half an ulp: ties to even
        {0x8000000000000401ULL, 0x3FFF, 1.0 + DBL_EPSILON},       // above half: up
        {0x8000000000000C00ULL, 0x3FFF, 1.0 + 2 * DBL_EPSILON},   // half, odd below: up to even
        {0xFFFFFFFFFFFFFFFFULL, 0x3FFF, 2.0},                     // carry into the exponent
        {0x8000000000000000ULL, 0x7FFE, std::numeric_limits<double>::infinity()},
        {0x8000000000000000ULL, 0x0001, 0.0},                     // far below the subnormals
    };
    for (const Case& c : cases) {
        // Lays out the number most significant byte first; the sign bit stays clear in these
        // exponents.
        uint8_t bytes[10] = {uint8_t(c.exponent >> 8), uint8_t(c.exponent)};
        for (int i = 0; i < 8; ++i)
            bytes[2 + i] = uint8_t(c.mantissa >> (56 - 8 * i));
        double out = -1;
        Extended80BEToDouble(bytes, &out);
        EXPECT_EQ(out, c.expected) << std::hex << c.mantissa << " exponent " << c.exponent;
    }
}

TEST(ByteSwapTest, InPlaceSwapsByAddress)
{
    uint8_t b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The cast selects the overload that swaps at an address.
    SwapBytes16(static_cast<void*>(b));
    EXPECT_EQ(b[0], 2);
    EXPECT_EQ(b[1], 1);
    // An odd address, so the swap must not rely on alignment. Bytes 1, 3, 4, 5 become 5, 4, 3, 1.
    EXPECT_EQ(SwapBytes32(static_cast<void*>(b + 1)), b + 1);
    EXPECT_EQ(b[1], 5);
    EXPECT_EQ(b[4], 1);

    uint8_t c[4] = {0x11, 0x22, 0x33, 0x44};
    uint32_t expected;
    const uint8_t reversed[4] = {0x44, 0x33, 0x22, 0x11};
    // Building the expected value from reversed bytes keeps the check independent of the host's
    // byte order.
    std::memcpy(&expected, reversed, 4);
    EXPECT_EQ(SwapLongAt(c), expected);
    EXPECT_EQ(ByteSwapShortValue(0x1234), 0x3412);
    EXPECT_EQ(ByteSwapLongValue(0x11223344u), 0x44332211u);
}

TEST(ByteSwapTest, CountedShortsReadTheCountPerDirection)
{
    // Two items after a count of 2, all big-endian: in turns them to host.
    uint8_t data[8] = {0, 2, 0x12, 0x34, 0x56, 0x78, 0xEE, 0xEE};
    // Going in, the count is big-endian and has to be converted before it is used; the end is 2 +
    // 2 * 2 = 6 bytes on.
    uint8_t* after = static_cast<uint8_t*>(SwapCountedShorts(data, kSwapDirectionIn));
    EXPECT_EQ(after, data + 6);
    int16_t host[3];
    std::memcpy(host, data, 6);
    EXPECT_EQ(host[0], 2);
    EXPECT_EQ(host[1], 0x1234);
    EXPECT_EQ(host[2], 0x5678);
    EXPECT_EQ(data[6], 0xEE) << "nothing past the counted items";

    // Going out, the count is in host order and must be read before it is swapped; on a
    // little-endian host a swapped 2 would read as 512.
    after = static_cast<uint8_t*>(SwapCountedShorts(data, kSwapDirectionOut));
    EXPECT_EQ(after, data + 6);
    const uint8_t original[6] = {0, 2, 0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(std::memcmp(data, original, 6), 0);
}

TEST(ByteSwapTest, Long8ToBigEndianWritesMostSignificantFirst)
{
    int64_t values[2] = {0x0102030405060708LL, -2};
    Long8ArrayToBigEndian(values, 2);
    // -2 is all one bits but the lowest, so its final byte is 0xFE.
    const uint8_t expected[16] = {1, 2, 3, 4, 5, 6, 7, 8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE};
    EXPECT_EQ(std::memcmp(values, expected, 16), 0);
}

TEST(ByteSwapTest, ToolboxRangeSwapsLeaveAPartialItem)
{
    uint8_t b[7] = {1, 2, 3, 4, 5, 6, 7};
    // The 7 counts bytes, not items: three shorts are swapped and the last byte stays.
    TbSwapShortsInRange(b, 7);
    const uint8_t shorts[7] = {2, 1, 4, 3, 6, 5, 7};
    EXPECT_EQ(std::memcmp(b, shorts, 7), 0);
    uint8_t c[7] = {1, 2, 3, 4, 5, 6, 7};
    // One whole long fits into 7 bytes; the three bytes after it stay as they were.
    TbSwapLongArray(c, 7);
    const uint8_t longs[7] = {4, 3, 2, 1, 5, 6, 7};
    EXPECT_EQ(std::memcmp(c, longs, 7), 0);
}

} // namespace

} // namespace ByteSwapTest_local
