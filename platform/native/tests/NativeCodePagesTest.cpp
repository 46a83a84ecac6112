// Code pages by Windows number over ICU and loaded mappings: which converter
// serves each, and conversion of code-page bytes to UTF-16.
#include "platform/native/NativeCodePages.h"

#include <gtest/gtest.h>

#include <unicode/ucnv.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

// ICU knows one converter by many aliases, so names are compared through the one ucnv_getName
// gives. A name that cannot be opened yields an empty string, while ucnv_open takes a null name as
// the default converter.
std::string CanonicalName(const char* name)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(name, &status);
    if (U_FAILURE(status))
        return std::string();
    const std::string canonical = ucnv_getName(converter, &status);
    // The name is copied into the string first, as ICU's pointer lives only as long as the
    // converter.
    ucnv_close(converter);
    return canonical;
}

} // namespace

TEST(NativeCodePages, ConverterOfEachCodePage)
{
    const struct {
        int32_t codePage;
        const char* canonical;
        bool standIn;
    } cases[] = {
        {1252, "ibm-5348_P100-1997", false},
        {1250, "ibm-5346_P100-1998", false},
        {932, "ibm-943_P15A-2003", false},
        {10000, "macos-0_2-10.2", false},
        {10006, "macos-6_2-10.4", false},
        {10007, "macos-7_3-10.2", false},
        {10029, "macos-29-10.2", false},
        {10081, "macos-35-10.2", false},
        {10079, "macos-0_2-10.2", true},
        {10005, "ibm-5012_P100-1999", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CanonicalName(NativeCodePageConverterOrStandIn(c.codePage)), c.canonical) << c.codePage;
        EXPECT_EQ(NativeCodePageIsStandIn(c.codePage), c.standIn) << c.codePage;
    }
    EXPECT_EQ(NativeCodePageConverterOrStandIn(0), nullptr);
    EXPECT_EQ(NativeCodePageConverterOrStandIn(437), nullptr);
}

TEST(NativeCodePages, BytesToUtf16)
{
    const uint8_t bytes[] = {'a', 0x80, 0xE9};
    uint16_t out[4] = {};
    // In 1252 each byte gives one unit, and 0x80 is the euro sign, U+20AC.
    EXPECT_EQ(NativeCodePageToUtf16(1252, bytes, 3, out, 4), 3);
    EXPECT_EQ(out[1], 0x20AC);
    EXPECT_EQ(out[2], 0x00E9);
    // With room for two units the answer is the two written, not the three that the input would
    // need.
    EXPECT_EQ(NativeCodePageToUtf16(1252, bytes, 3, out, 2), 2);
    EXPECT_EQ(NativeCodePageToUtf16(4242, bytes, 3, out, 4), 0);
    const uint8_t sjis[] = {0x82, 0xA0, 0x82};
    // 0x82 0xA0 is one character and the last 0x82 lacks its second byte, so three bytes give two
    // units.
    EXPECT_EQ(NativeCodePageToUtf16(932, sjis, 3, out, 4), 2);
    EXPECT_EQ(out[0], 0x3042);
    EXPECT_TRUE(out[1] == 0xFFFD || out[1] == 0x001A) << "a cut character is substituted";
}

TEST(NativeCodePages, CharacterConverter)
{
    NativeCodePageConverter converter;
    ASSERT_TRUE(converter.Open(10000));
    EXPECT_EQ(converter.MaxCharSize(), 1);
    uint8_t bytes[4];
    int32_t length = 0;
    ASSERT_TRUE(converter.FromUnicode(0x00E9, bytes, &length));
    EXPECT_EQ(length, 1);
    EXPECT_EQ(bytes[0], 0x8E);
    // Neither failed call may touch bytes[0]: the ToUnicode below still reads the 0x8E written for
    // U+00E9. U+4E00 has no place in this page, and 0xD800 alone is half a surrogate pair.
    EXPECT_FALSE(converter.FromUnicode(0x4E00, bytes, &length));
    EXPECT_FALSE(converter.FromUnicode(0xD800, bytes, &length));
    uint16_t units[2];
    EXPECT_EQ(converter.ToUnicode(bytes, 1, units, 2), 1);
    EXPECT_EQ(units[0], 0x00E9);
    EXPECT_FALSE(converter.Open(777));
}

// Windows code pages keep ASCII, also where ICU's Shift-JIS moves the
// control codes 0x1A, 0x1C and 0x7F.
TEST(NativeCodePages, WindowsCodePagesKeepAscii)
{
    const uint8_t controls[] = {0x1A, 0x1C, 0x7F, 0x82, 0xA0, 0x1A};
    uint16_t out[8] = {};
    // Six bytes give five units because 0x82 0xA0 joins into U+3042. The controls around it must
    // not disturb the pairing.
    ASSERT_EQ(NativeCodePageToUtf16(932, controls, 6, out, 8), 5);
    EXPECT_EQ(out[0], 0x001A);
    EXPECT_EQ(out[1], 0x001C);
    EXPECT_EQ(out[2], 0x007F);
    EXPECT_EQ(out[3], 0x3042);
    EXPECT_EQ(out[4], 0x001A);

    NativeCodePageConverter converter;
    ASSERT_TRUE(converter.Open(932));
    // Each ASCII unit must go out as the same single byte and come back unchanged, so a swap of
    // two codes in both directions would still be caught.
    for (uint16_t unit = 0; unit < 0x80; ++unit) {
        uint8_t bytes[4];
        int32_t length = 0;
        ASSERT_TRUE(converter.FromUnicode(unit, bytes, &length)) << unit;
        EXPECT_EQ(length, 1) << unit;
        EXPECT_EQ(bytes[0], unit) << unit;
        uint16_t back[2];
        ASSERT_EQ(converter.ToUnicode(bytes, 1, back, 2), 1) << unit;
        EXPECT_EQ(back[0], unit) << unit;
    }
}

// A loaded mapping serves its code page in place of the stand-in, until it
// is dropped again.
TEST(NativeCodePages, LoadedTableServesItsCodePage)
{
    // The table would stay loaded for the rest of the process: dropped
    // however the test ends.
    struct DropTable {
        // A failed ASSERT returns from the test early, and the destructor runs then too. After a
        // full run it drops a table that is already gone.
        ~DropTable() { NativeCodePageDropTable(10021); }
    } dropTable;
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char folder[] = "/tmp/kqcodepageXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string good = std::string(folder) + "/good.txt";
    const std::string bad = std::string(folder) + "/bad.txt";
    const std::string empty = std::string(folder) + "/empty.txt";
    std::FILE* file = std::fopen(good.c_str(), "w");
    ASSERT_NE(file, nullptr);
    // A "d" line maps code-page bytes to a UTF-16 unit and an "e" line maps a unit to bytes, both
    // in hex. The directions are listed separately.
    std::fputs("# a small double-byte page\nd 41 41\nd 80 E9\nd 8141 3042\ne 41 41\ne E9 80\ne 3042 8141\n", file);
    std::fclose(file);
    file = std::fopen(bad.c_str(), "w");
    // The first line is valid, so a load that fails on the second must leave nothing behind, as
    // NativeCodePageHasTable confirms below.
    std::fputs("d 41 41\nx 42 42\n", file);
    std::fclose(file);
    file = std::fopen(empty.c_str(), "w");
    std::fputs("# nothing\n", file);
    std::fclose(file);

    EXPECT_FALSE(NativeCodePageLoadTable(10021, bad.c_str())) << "a line of another form";
    EXPECT_FALSE(NativeCodePageLoadTable(10021, empty.c_str())) << "no mapping";
    EXPECT_FALSE(NativeCodePageLoadTable(10021, (std::string(folder) + "/missing.txt").c_str()));
    EXPECT_FALSE(NativeCodePageHasTable(10021));
    EXPECT_TRUE(NativeCodePageIsStandIn(10021));

    ASSERT_TRUE(NativeCodePageLoadTable(10021, good.c_str()));
    EXPECT_TRUE(NativeCodePageHasTable(10021));
    EXPECT_FALSE(NativeCodePageIsStandIn(10021));

    NativeCodePageConverter converter;
    ASSERT_TRUE(converter.Open(10021));
    EXPECT_EQ(converter.MaxCharSize(), 2);
    uint8_t bytes[4];
    int32_t length = 0;
    ASSERT_TRUE(converter.FromUnicode(0x3042, bytes, &length));
    EXPECT_EQ(length, 2);
    EXPECT_EQ(bytes[0], 0x81);
    EXPECT_EQ(bytes[1], 0x41);
    EXPECT_FALSE(converter.FromUnicode(0x0042, bytes, &length)) << "a Mac page keeps only its table";
    uint16_t units[4];
    EXPECT_EQ(converter.ToUnicode(bytes, 2, units, 4), 1);
    EXPECT_EQ(units[0], 0x3042);
    const uint8_t unknown[] = {0x81, 0x42};
    // The single-character call answers 0 for an unmapped pair, where NativeCodePageToUtf16 below
    // puts in U+FFFD.
    EXPECT_EQ(converter.ToUnicode(unknown, 2, units, 4), 0);

    const uint8_t text[] = {0x41, 0x80, 0x81, 0x41, 0x99, 0x81};
    uint16_t out[8] = {};
    // The six bytes split as 41, 80, 81 41, 99 and 81, which makes five units.
    ASSERT_EQ(NativeCodePageToUtf16(10021, text, 6, out, 8), 5);
    EXPECT_EQ(out[0], 0x0041);
    EXPECT_EQ(out[1], 0x00E9);
    EXPECT_EQ(out[2], 0x3042);
    EXPECT_EQ(out[3], 0xFFFD) << "a byte without a mapping";
    EXPECT_EQ(out[4], 0xFFFD) << "a lead byte at the end";

    NativeCodePageDropTable(10021);
    EXPECT_FALSE(NativeCodePageHasTable(10021));
    EXPECT_TRUE(NativeCodePageIsStandIn(10021)) << "the stand-in again";

    std::remove(good.c_str());
    std::remove(bad.c_str());
    std::remove(empty.c_str());
    // rmdir removes only an empty folder, so the three files go first.
    rmdir(folder);
}
