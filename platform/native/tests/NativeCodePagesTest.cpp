// Code pages by Windows number over ICU: which converter serves each, and
// conversion of code-page bytes to UTF-16.
#include "platform/native/NativeCodePages.h"

#include <gtest/gtest.h>

#include <unicode/ucnv.h>

#include <cstring>
#include <string>

namespace {

std::string CanonicalName(const char* name)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(name, &status);
    if (U_FAILURE(status))
        return std::string();
    const std::string canonical = ucnv_getName(converter, &status);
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
    EXPECT_EQ(NativeCodePageToUtf16(1252, bytes, 3, out, 4), 3);
    EXPECT_EQ(out[1], 0x20AC);
    EXPECT_EQ(out[2], 0x00E9);
    EXPECT_EQ(NativeCodePageToUtf16(1252, bytes, 3, out, 2), 2);
    EXPECT_EQ(NativeCodePageToUtf16(4242, bytes, 3, out, 4), 0);
    const uint8_t sjis[] = {0x82, 0xA0, 0x82};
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
    EXPECT_FALSE(converter.FromUnicode(0x4E00, bytes, &length));
    EXPECT_FALSE(converter.FromUnicode(0xD800, bytes, &length));
    uint16_t units[2];
    EXPECT_EQ(converter.ToUnicode(bytes, 1, units, 2), 1);
    EXPECT_EQ(units[0], 0x00E9);
    EXPECT_FALSE(converter.Open(777));
}
