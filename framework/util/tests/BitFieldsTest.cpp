// Bit fields numbered from the last byte: placement of bits, range setting
// with its clipping rules, bits outside the field, the 32-bit bit helpers,
// byte-array operations and absolute values at the edges.
#include "framework/util/BitFields.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace BitFieldsTest_local {

namespace {

using Set256 = std::array<uint8_t, kBitField256Size>;

// Reads the set back bit by bit in ascending order, so the result compares directly with a list
// from Span.
std::vector<int> MembersOf(const Set256& set)
{
    std::vector<int> members;
    for (int bit = 0; bit < 256; ++bit) {
        if (BitFieldTest(set.data(), int16_t(bit), kBitField256Size))
            members.push_back(bit);
    }
    return members;
}

// Both ends are included; a last below first gives an empty list.
std::vector<int> Span(int first, int last)
{
    std::vector<int> members;
    for (int bit = first; bit <= last; ++bit)
        members.push_back(bit);
    return members;
}

TEST(BitFieldsTest, BitZeroIsTheLowestBitOfTheLastByte)
{
    std::array<uint8_t, 4> field = {};
    BitFieldSet(field.data(), 0, 4);
    EXPECT_EQ(field, (std::array<uint8_t, 4>{0x00, 0x00, 0x00, 0x01}));
    BitFieldSet(field.data(), 31, 4);
    // Bit 9 is bit 1 of the second byte from the end, so index 2 becomes 0x02, while bit 31 is the
    // top bit of index 0.
    BitFieldSet(field.data(), 9, 4);
    EXPECT_EQ(field, (std::array<uint8_t, 4>{0x80, 0x00, 0x02, 0x01}));
    EXPECT_TRUE(BitFieldTest(field.data(), 9, 4));
    BitFieldClear(field.data(), 9, 4);
    EXPECT_EQ(field, (std::array<uint8_t, 4>{0x80, 0x00, 0x00, 0x01}));

    uint8_t* byte = nullptr;
    uint8_t mask = 0;
    // 12 / 8 = 1 byte back from the last index 3 gives index 2, and 12 % 8 = 4 gives the mask 1 <<
    // 4 = 0x10.
    BitAddress(field.data(), 12, 4, &byte, &mask);
    EXPECT_EQ(byte, field.data() + 2);
    EXPECT_EQ(mask, 0x10);
}

TEST(BitFieldsTest, BitsOutsideTheFieldAreIgnored)
{
    Set256 set;
    // The pattern mixes ones and zeros in every byte, so a stray set or a stray clear has bits it
    // could change.
    set.fill(0x5A);
    const Set256 before = set;
    // The values just outside either end of the field are joined by the two extremes of int16_t.
    for (int16_t bit : {int16_t(-1), int16_t(256), int16_t(-32768), int16_t(32767)}) {
        BitFieldSet(set.data(), bit, kBitField256Size);
        BitFieldClear(set.data(), bit, kBitField256Size);
        EXPECT_FALSE(BitFieldTest(set.data(), bit, kBitField256Size)) << "bit " << bit;
    }
    EXPECT_EQ(set, before);
    // A field of size 0 has no bits, so even bit 0 lies outside it.
    EXPECT_FALSE(BitFieldTest(set.data(), 0, 0));
}

TEST(BitFieldsTest, SetRangeClipsAndRefusesEmptyRanges)
{
    struct Case {
        int16_t first;
        int16_t last;
        std::vector<int> members;
    };
    // Ranges that overlap the field are cut to it, so -5 to 3 keeps 0 to 3 and 250 to 4000 keeps
    // 250 to 255. Reversed ranges and ranges wholly outside on either side must set nothing.
    const Case cases[] = {
        {65, 90, Span('A', 'Z')},
        {-5, 3, Span(0, 3)},
        {250, 4000, Span(250, 255)},
        {7, 7, {7}},
        {5, 4, {}},
        {0, -1, {}},
        {256, 300, {}},
        {-10, -2, {}},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty set, so members cannot carry over from the case before.
        Set256 set = {};
        BitFieldSetRange(set.data(), c.first, c.last, kBitField256Size);
        EXPECT_EQ(MembersOf(set), c.members) << c.first << ".." << c.last;
    }
}

TEST(BitFieldsTest, LongBitsCountModulo32)
{
    EXPECT_TRUE(LongBitTest(0x00000002, 1));
    // 33 modulo 32 is 1, the same bit as in the line above.
    EXPECT_TRUE(LongBitTest(0x00000002, 33));
    EXPECT_TRUE(LongBitTest(int32_t(0x80000000), 31));
    EXPECT_FALSE(LongBitTest(0x00000002, 0));
    // A negative number wraps as well: -1 selects bit 31.
    EXPECT_TRUE(LongBitTest(int32_t(0x80000000), -1));

    int32_t value = -1;
    LongBitClear(&value, 31);
    EXPECT_EQ(value, 0x7FFFFFFF);
    // Bit 32 wraps to bit 0, so the last digit falls from F to E while bit 31 stays cleared from
    // the step before.
    LongBitClear(&value, 32);
    EXPECT_EQ(value, 0x7FFFFFFE);
}

TEST(BitFieldsTest, ByteArrays)
{
    std::array<uint8_t, 4> a = {0xF0, 0x0F, 0xAA, 0x55};
    const std::array<uint8_t, 4> b = {0xFF, 0x01, 0x0F, 0x00};

    // The AND and OR checks work on copies because the operations write into their first argument;
    // a itself must be intact for InvertBytes.
    std::array<uint8_t, 4> both = a;
    AndBytes(both.data(), b.data(), 4);
    EXPECT_EQ(both, (std::array<uint8_t, 4>{0xF0, 0x01, 0x0A, 0x00}));
    std::array<uint8_t, 4> either = a;
    OrBytes(either.data(), b.data(), 3);
    EXPECT_EQ(either, (std::array<uint8_t, 4>{0xFF, 0x0F, 0xAF, 0x55}));
    InvertBytes(a.data(), 4);
    EXPECT_EQ(a, (std::array<uint8_t, 4>{0x0F, 0xF0, 0x55, 0xAA}));

    // From here each step builds on the bytes the previous one left in a, so the order of the
    // calls matters.
    FillBytesFF(a.data(), 2);
    EXPECT_EQ(a, (std::array<uint8_t, 4>{0xFF, 0xFF, 0x55, 0xAA}));
    ClearBytes(a.data() + 1, 3);
    EXPECT_EQ(a, (std::array<uint8_t, 4>{0xFF, 0x00, 0x00, 0x00}));
    // Counts of zero and below must leave the array alone; the two bytes checked next would show a
    // write by either call.
    ClearBytes(a.data(), 0);
    FillBytesFF(a.data(), -3);
    EXPECT_EQ(a[0], 0xFF);
    EXPECT_EQ(a[1], 0x00);

    // The arrays now start FF 00 and FF 01, so they agree over one byte and differ over two, and a
    // length of zero compares equal.
    EXPECT_TRUE(BytesEqual(a.data(), b.data(), 0));
    EXPECT_TRUE(BytesEqual(a.data(), b.data(), 1));
    EXPECT_FALSE(BytesEqual(a.data(), b.data(), 2));
}

TEST(BitFieldsTest, AbsoluteValues)
{
    EXPECT_EQ(AbsShort(-5), 5);
    EXPECT_EQ(AbsShort(32767), 32767);
    EXPECT_EQ(AbsShort(-32767), 32767);
    // 32768 does not fit in 16 signed bits, so the lowest value is expected back unchanged;
    // INT32_MIN below is the same case in 32 bits.
    EXPECT_EQ(AbsShort(-32768), -32768);
    EXPECT_EQ(AbsLong(-2147483647), 2147483647);
    EXPECT_EQ(AbsLong(INT32_MIN), INT32_MIN);
    EXPECT_EQ(AbsLong(0), 0);
}

} // namespace

} // namespace BitFieldsTest_local
