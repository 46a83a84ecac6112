/*
 * Checks the conversions between C strings, which end in a zero byte, and Pascal strings, which
 * start with a length byte. Results are written into local buffers and read back by their length
 * byte or as C strings. The edge cases are null pointers, texts over 255 characters and odd
 * counts.
 */
#include "framework/core/CStrRoutines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace CStrRoutinesTest_local {

namespace {

std::string P(const unsigned char* p)
{
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

TEST(CStrRoutinesTest, InPlaceConversionsRoundTrip)
{
    unsigned char buffer[300];
    // Six bytes are the length and five characters, so the conversion must write the terminator
    // itself.
    std::memcpy(buffer, "\x05hello", 6);
    PStrToCStrInPlace(buffer);
    EXPECT_STREQ(reinterpret_cast<char*>(buffer), "hello");
    unsigned char* p = CStrToPStrInPlace(reinterpret_cast<char*>(buffer));
    EXPECT_EQ(p, buffer);
    EXPECT_EQ(P(buffer), "hello");
    EXPECT_EQ(CStrToPStrInPlace(nullptr), nullptr);

    std::string longText(280, 'x');
    std::memcpy(buffer, longText.c_str(), longText.size() + 1);
    CStrToPStrInPlace(reinterpret_cast<char*>(buffer));
    EXPECT_EQ(buffer[0], 255) << "cut to a Pascal string's length";
}

TEST(CStrRoutinesTest, CopiesAndComparisons)
{
    const unsigned char hello[] = "\x05hello";
    char c[16];
    PStrToCStr(hello, c);
    EXPECT_STREQ(c, "hello");
    PStrToCStr(hello, nullptr);

    unsigned char out[256];
    PStrFromBytes("abc", 3, out);
    EXPECT_EQ(P(out), "abc");
    MakePascalString("abcdef", out, 4);
    EXPECT_EQ(P(out), "abcd");
    MakePascalString("abcdef", out, 0x10000);
    EXPECT_EQ(out[0], 0) << "low 16 bits 0";
    // The low 16 bits of -2 are not 0, so the empty result shows that a negative count copies
    // nothing.
    MakePascalString("abcdef", out, -2);
    EXPECT_EQ(out[0], 0);
    std::string big(400, 'y');
    MakePascalString(big.data(), out, 400);
    EXPECT_EQ(out[0], 255) << "never more than a Pascal string holds";

    // The zeros already in the array end the string for the comparison, whether or not PascalChars
    // writes a terminator.
    char chars[8] = {};
    PascalChars(hello, chars);
    EXPECT_STREQ(chars, "hello");
    EXPECT_TRUE(CStrEqualsPStr("hello", hello));
    EXPECT_FALSE(CStrEqualsPStr("hell", hello));
    EXPECT_FALSE(CStrEqualsPStr("hellO", hello));
}

} // namespace

} // namespace CStrRoutinesTest_local
