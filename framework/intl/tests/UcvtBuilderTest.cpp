// The file-form table builder and the converter file layout.
#include "framework/intl/UcvtBuilder.h"

#include "framework/core/UcvtFormat.h"
#include "framework/core/tests/IntlTestSupport.h"

#include <gtest/gtest.h>

using namespace intltest;

namespace {

// Maps plain arguments onto the builder's options so that a test names just what it varies. A
// failed build is recorded without stopping the test, and the code page is printed with it; the
// tables come back as the builder left them.
UcvtSideTables Build(int32_t codePage, int32_t entryMac, bool mac, bool check = false, bool euro = false,
    std::string* diagnostics = nullptr)
{
    UcvtBuildOptions options;
    options.codePage = codePage;
    options.entryMacCodePage = entryMac;
    options.macTables = mac;
    options.checkReversible = check;
    options.patchEuro = euro;
    UcvtSideTables tables;
    EXPECT_TRUE(BuildUcvtTables(options, tables, diagnostics)) << codePage;
    return tables;
}

// Valid for single-byte tables, where a unit has one byte and so is its own offset. Double-byte
// tables hold two bytes per unit and are read in place with a factor of 2.
uint8_t FromSingle(const UcvtSideTables& t, uint16_t u)
{
    return t.fromUnicode[kUcvtEntriesOffset + u];
}

// Units are 16 bits wide, so byte 0xC3 (195) is found 390 bytes into the entries.
uint16_t ToSingle(const UcvtSideTables& t, uint8_t b)
{
    return UcvtRead16(t.toUnicode.data() + kUcvtEntriesOffset + 2 * b);
}

} // namespace

TEST(UcvtBuilder, TableHeaders)
{
    const UcvtSideTables mac = Build(10000, 10000, true);
    ASSERT_EQ(mac.toUnicode.size(), static_cast<size_t>(kUcvtToUnicodeSize1));
    ASSERT_EQ(mac.fromUnicode.size(), static_cast<size_t>(kUcvtFromUnicodeSize1));
    // Numbers are stored high byte first: 0x27, 0x10 is 0x2710, the code page 10000.
    const uint8_t expected[10] = {'m', 'a', 'c', 'u', 0, 1, 0x27, 0x10, 0, 1};
    EXPECT_TRUE(std::equal(expected, expected + 10, mac.toUnicode.begin()));
    EXPECT_EQ(UcvtRead32(mac.fromUnicode.data()), kUcvtTableUnicodeToMac);
    EXPECT_EQ(UcvtRead16(mac.toUnicode.data() + kUcvtTableCountOffset), 256);

    const UcvtSideTables sjis = Build(932, 932, false);
    EXPECT_EQ(UcvtRead32(sjis.toUnicode.data()), kUcvtTableWinToUnicode);
    EXPECT_EQ(UcvtRead16(sjis.toUnicode.data() + kUcvtTableKindOffset), kUcvtKindDoubleByte);
    EXPECT_EQ(sjis.toUnicode.size(), static_cast<size_t>(kUcvtToUnicodeSize2));
    // In code page 932 the byte 0x82 starts a two-byte character, while 0xB1 is a complete
    // half-width katakana, so just the first is flagged as a lead byte.
    EXPECT_EQ(sjis.toUnicode[kUcvtLeadFlagsOffset + 0x82], 1);
    EXPECT_EQ(sjis.toUnicode[kUcvtLeadFlagsOffset + 0xB1], 0);
    EXPECT_EQ(UcvtRead16(sjis.fromUnicode.data() + kUcvtEntriesOffset + 2 * 0x3042), 0x82A0);
    // The yen sign U+00A5 has no exact code here and lands on 0x818F, the full-width yen sign.
    EXPECT_EQ(UcvtRead16(sjis.fromUnicode.data() + kUcvtEntriesOffset + 2 * 0x00A5), 0x818F);
}

TEST(UcvtBuilder, MacRomanCorrections)
{
    std::string diagnostics;
    const UcvtSideTables mac = Build(10000, 10000, true, false, false, &diagnostics);
    // Two units share byte 0xC3, but the byte can decode to one of them only, and the correction
    // picks U+00B2 over the square root. Byte 0xDA is shared in the same way by U+00BD and U+2044.
    EXPECT_EQ(FromSingle(mac, 0x00B2), 0xC3);
    EXPECT_EQ(FromSingle(mac, 0x221A), 0xC3);
    EXPECT_EQ(ToSingle(mac, 0xC3), 0x00B2);
    EXPECT_EQ(FromSingle(mac, 0x00BD), 0xDA);
    EXPECT_EQ(FromSingle(mac, 0x2044), 0xDA);
    EXPECT_EQ(ToSingle(mac, 0xDA), 0x00BD);
    EXPECT_EQ(FromSingle(mac, 0x20AC), 0xDB);
    EXPECT_EQ(ToSingle(mac, 0xDB), 0x20AC);
    EXPECT_EQ(ToSingle(mac, 0xF0), 0xF8FF);
    EXPECT_NE(diagnostics.find("MAC \r\nfound exposant 2\r\nfound 0x221a 2\r\n"), std::string::npos);

    // The same code page built as the Windows side of a script without
    // corrections keeps ICU's square root.
    const UcvtSideTables plain = Build(10000, 0, false);
    EXPECT_EQ(ToSingle(plain, 0xC3), 0x221A);
    // Without the correction no byte stands for U+00B2, which shows as entry 0.
    EXPECT_EQ(FromSingle(plain, 0x00B2), 0);
}

TEST(UcvtBuilder, EuroFlagWritesFromUnicodeOnly)
{
    const UcvtSideTables mac = Build(10000, 10000, true, false, /*euro=*/true);
    EXPECT_EQ(FromSingle(mac, 0x20AC), 0xDB);
    // The same byte decodes to U+20AC when the flag is off, as the corrections test expects; with
    // it on, the entry stays 0.
    EXPECT_EQ(ToSingle(mac, 0xDB), 0);
    const UcvtSideTables windows = Build(1252, 10000, false, false, /*euro=*/true);
    EXPECT_EQ(FromSingle(windows, 0x20AC), 0x80);
}

TEST(UcvtBuilder, CheckFlagLeavesOutIrreversibleUnits)
{
    std::string diagnostics;
    const UcvtSideTables loose = Build(932, 932, false, false, false, &diagnostics);
    // The round trip starts at U+F86F and ends at U+2116, so the unit is reported. The report
    // appears even with checking off, when the entry is still written.
    EXPECT_NE(diagnostics.find("no reversible :0xF86F -> 0x8782 -> 0x2116\r\n"), std::string::npos);
    EXPECT_EQ(UcvtRead16(loose.fromUnicode.data() + kUcvtEntriesOffset + 2 * 0xF86F), 0x8782);
    const UcvtSideTables strict = Build(932, 932, false, /*check=*/true);
    EXPECT_EQ(UcvtRead16(strict.fromUnicode.data() + kUcvtEntriesOffset + 2 * 0xF86F), 0);
    // Checking removes the from-Unicode entry alone; the code still decodes. Double-byte units are
    // indexed by the whole code, lead byte included.
    EXPECT_EQ(UcvtRead16(strict.toUnicode.data() + kUcvtDoubleByteUnitsOffset + 2 * 0x8782), 0x2116);
}

TEST(UcvtBuilder, FileImageLayout)
{
    const UcvtSideTables mac = Build(10000, 10000, true);
    const UcvtSideTables windows = Build(1252, 10000, false);
    const std::vector<uint8_t> image = UcvtFileImage(0, mac, windows);
    ASSERT_EQ(image.size(), 44u + 2 * 524 + 2 * 65548);
    // The last four numbers are table offsets, each the previous one plus a table size: 44, 44 +
    // 524 = 0x0238, 0x0238 + 65548 = 0x10244, 0x10244 + 524 = 0x10450. Both tables of the Mac side
    // come before those of the Windows side.
    const uint8_t header[28] = {'U', 'C', 'V', 'T', 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 44, 0, 0, 0x02, 0x38, 0, 1, 0x02, 0x44, 0, 1, 0x04, 0x50};
    EXPECT_TRUE(std::equal(header, header + 28, image.begin()));
    EXPECT_TRUE(std::all_of(image.begin() + 28, image.begin() + 44, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(UcvtRead32(image.data() + 0x0238), kUcvtTableUnicodeToMac);
    EXPECT_EQ(UcvtRead32(image.data() + 0x10244), kUcvtTableWinToUnicode);

    // The build's generated file is exactly what the builder lays out.
    EXPECT_EQ(ReadBytes(std::string(KQ_CONVERTER_DIR) + "/us-european.uni"), image);
}

TEST(UcvtBuilder, UnknownCodePageBuildsNothing)
{
    UcvtBuildOptions options;
    options.codePage = 12345;
    UcvtSideTables tables;
    EXPECT_FALSE(BuildUcvtTables(options, tables, nullptr));
    EXPECT_TRUE(tables.toUnicode.empty());
}
