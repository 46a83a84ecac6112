// The character coders over hand-made tables: file tables of kinds 1 and 2
// and the resource layouts, including tables that are damaged or missing.
#include "framework/core/IntlCoders.h"

#include "framework/core/UcvtFormat.h"
#include "framework/core/tests/IntlTestSupport.h"

#include <gtest/gtest.h>

using namespace intltest;

namespace {

VIntlTable TableOf(const std::vector<uint8_t>& bytes)
{
    VIntlTable table;
    table.data = bytes.data();
    table.size = static_cast<int32_t>(bytes.size());
    return table;
}

std::vector<uint16_t> DecodeAll(VIntlDecoder decoder, const std::vector<uint8_t>& table,
    const std::vector<uint8_t>& bytes, size_t* consumed = nullptr)
{
    std::vector<uint16_t> out(bytes.size() + 2);
    const uint8_t* s = bytes.data();
    const uint8_t* end = bytes.data() + bytes.size();
    uint16_t* d = out.data();
    while (s < end)
        EXPECT_TRUE(decoder(TableOf(table), &s, end, &d, out.data() + out.size()));
    if (consumed != nullptr)
        *consumed = static_cast<size_t>(s - bytes.data());
    out.resize(static_cast<size_t>(d - out.data()));
    return out;
}

std::vector<uint8_t> EncodeAll(VIntlEncoder encoder, const std::vector<uint8_t>& table,
    const std::vector<uint16_t>& units)
{
    std::vector<uint8_t> out(units.size() * 4 + 2);
    const uint16_t* s = units.data();
    uint8_t* d = out.data();
    for (size_t i = 0; i < units.size(); ++i)
        EXPECT_TRUE(encoder(TableOf(table), &s, &d, out.data() + out.size()));
    out.resize(static_cast<size_t>(d - out.data()));
    return out;
}

} // namespace

TEST(FileCoders, SingleByteTable)
{
    std::vector<uint8_t> from(kUcvtFromUnicodeSize1, 0);
    from[kUcvtEntriesOffset + 'A'] = 'A';
    from[kUcvtEntriesOffset + 0xE9] = 0x8E;
    EXPECT_EQ(EncodeAll(EncodeSingleByte, from, {0, 'A', 0xE9, 0x4E00}),
        (std::vector<uint8_t>{0, 'A', 0x8E, '?'}));

    std::vector<uint8_t> to(kUcvtToUnicodeSize1, 0);
    UcvtWrite16(to.data() + kUcvtEntriesOffset + 2 * 0x8E, 0xE9);
    UcvtWrite16(to.data() + kUcvtEntriesOffset + 2 * 'A', 'A');
    EXPECT_EQ(DecodeAll(DecodeSingleByte, to, {0, 'A', 0x8E, 0x8F}),
        (std::vector<uint16_t>{0, 'A', 0xE9, kIntlReplacementChar}));
}

TEST(FileCoders, DoubleByteTable)
{
    std::vector<uint8_t> to(kUcvtToUnicodeSize2, 0);
    to[kUcvtLeadFlagsOffset + 0x88] = 1;
    to[kUcvtTrailFlagsOffset + 0x9F] = 1;
    UcvtWrite16(to.data() + kUcvtDoubleByteUnitsOffset + 2 * 0x889F, 0x4E9C);
    UcvtWrite16(to.data() + kUcvtDoubleByteUnitsOffset + 2 * 0xB1, 0xFF71);
    EXPECT_EQ(DecodeAll(DecodeDoubleByte, to, {0x41, 0x88, 0x9F}),
        (std::vector<uint16_t>{0x41, 0x4E9C}));
    EXPECT_EQ(DecodeAll(DecodeDoubleByte, to, {0xB1, 0x88}),
        (std::vector<uint16_t>{0xFF71, kIntlReplacementChar}));

    std::vector<uint8_t> from(kUcvtFromUnicodeSize2, 0);
    UcvtWrite16(from.data() + kUcvtEntriesOffset + 2 * 0x4E9C, 0x889F);
    UcvtWrite16(from.data() + kUcvtEntriesOffset + 2 * 0xFF71, 0xB1);
    EXPECT_EQ(EncodeAll(EncodeDoubleByte, from, {'a', 0x4E9C, 0xFF71, 0x4E00}),
        (std::vector<uint8_t>{'a', 0x88, 0x9F, 0xB1, '?'}));

    // One byte of room is not enough for a two-byte character.
    uint8_t out[2] = {0xEE, 0xEE};
    const uint16_t unit = 0x4E9C;
    const uint16_t* s = &unit;
    uint8_t* d = out;
    EXPECT_FALSE(EncodeDoubleByte(TableOf(from), &s, &d, out + 1));
    EXPECT_EQ(d, out);
    EXPECT_EQ(s, &unit);
    EXPECT_EQ(out[0], 0xEE);
}

TEST(ResourceCoders, OneBytePerCharacter)
{
    std::vector<uint16_t> words(1 + 256, 0);
    words[0] = 1;
    words[1 + 0x8E] = 0xE9;
    std::vector<uint8_t> to(words.size() * 2);
    std::memcpy(to.data(), words.data(), to.size());
    EXPECT_EQ(DecodeAll(DecodeFromResource, to, {'z', 0x8E}), (std::vector<uint16_t>{'z', 0xE9}));
    // A table too short for its 256 entries converts only ASCII.
    to.resize(100);
    EXPECT_EQ(DecodeAll(DecodeFromResource, to, {'z', 0x8E}), (std::vector<uint16_t>{'z'}));
}

// n = 2: entries of 4 bytes {unit, two bytes}, sorted by bytes.
TEST(ResourceCoders, SearchedSequences)
{
    std::vector<uint8_t> table = Words({2, 3});
    const struct {
        uint16_t unit;
        uint8_t b0, b1;
    } entries[] = {{0x3042, 0x82, 0xA0}, {0x3044, 0x82, 0xA2}, {0xFF71, 0xB1, 0x00}};
    for (const auto& e : entries) {
        const std::vector<uint8_t> unit = Words({e.unit});
        table.insert(table.end(), unit.begin(), unit.end());
        table.push_back(e.b0);
        table.push_back(e.b1);
    }
    size_t consumed = 0;
    EXPECT_EQ(DecodeAll(DecodeFromResource, table, {'A', 0x82, 0xA2, 0xB1, 0x82, 0xA0}, &consumed),
        (std::vector<uint16_t>{'A', 0x3044, 0xFF71, 0x3042}));
    EXPECT_EQ(consumed, 6u);
    // An unknown sequence is dropped one byte at a time.
    EXPECT_EQ(DecodeAll(DecodeFromResource, table, {0x83, 0x41}), (std::vector<uint16_t>{0x41}));
    // A sequence cut by the source's end is not completed from beyond it.
    EXPECT_EQ(DecodeAll(DecodeFromResource, table, {0x82}), (std::vector<uint16_t>{}));
    // A count larger than the table is held to the table's size.
    std::vector<uint8_t> lying = table;
    const std::vector<uint8_t> bigCount = Words({2, 500});
    std::copy(bigCount.begin(), bigCount.end(), lying.begin());
    EXPECT_EQ(DecodeAll(DecodeFromResource, lying, {0xB1}), (std::vector<uint16_t>{0xFF71}));
}

TEST(ResourceCoders, Ranges)
{
    // n = 2, one range U+3042..U+3043 with two entries of two bytes.
    std::vector<uint8_t> table = Words({2, 1, 0x3042, 0x3043});
    table.insert(table.end(), {0x82, 0xA0, 0x82, 0xA1});
    EXPECT_EQ(EncodeAll(EncodeFromResource, table, {'x', 0x3043, 0x4E00, 0x3042}),
        (std::vector<uint8_t>{'x', 0x82, 0xA1, 0x82, 0xA0}));
    // A range whose entries run past the table's end is not read.
    std::vector<uint8_t> cut(table.begin(), table.end() - 1);
    EXPECT_EQ(EncodeAll(EncodeFromResource, cut, {0x3043}), (std::vector<uint8_t>{}));
    // A missing table writes only ASCII.
    EXPECT_EQ(EncodeAll(EncodeFromResource, {}, {'q', 0x3042}), (std::vector<uint8_t>{'q'}));
}
