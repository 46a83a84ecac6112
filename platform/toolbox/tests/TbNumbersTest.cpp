// Decimal text of 32-bit numbers, the extremes included.
#include "platform/toolbox/TbNumbers.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

TEST(TbNumbersTest, NumToStringWritesPlainSignedDecimal)
{
    struct Case {
        int32_t value;
        std::string expected;
    };
    const Case cases[] = {
        {0, "0"},
        {9, "9"},
        {10, "10"},
        {-7, "-7"},
        {1000000, "1000000"},
        {2147483647, "2147483647"},
        {-2147483647, "-2147483647"},
        {INT32_MIN, "-2147483648"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::array<unsigned char, 16> out;
        out.fill(0xEE);
        TbNumToString(c.value, out.data());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()) + 1, out[0]), c.expected);
        EXPECT_EQ(out[12], 0xEE);       // 12 bytes are enough for every value
    }
}

TEST(TbNumbersTest, ParseNumberReadsTheLeadingSignedDecimal)
{
    struct Case {
        std::string text;
        int32_t expected;
    };
    const Case cases[] = {
        {"", 0},
        {"12", 12},
        {"  -7", -7},
        {"+40", 40},
        {"3x9", 3},             // the first other byte ends the number
        {"x3", 0},
        {"-", 0},
        {" - 5", 0},            // blanks only before the sign
        {"2147483647", INT32_MAX},
        {"99999999999999999999", INT32_MAX},
        {"-99999999999999999999", -INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TbParseNumber(c.text.data(), int32_t(c.text.size())), c.expected);
    }
    // Only the length given is read.
    EXPECT_EQ(TbParseNumber("123", 2), 12);
    EXPECT_EQ(TbParseNumber(nullptr, 4), 0);
}

} // namespace
