#include "platform/toolbox/TbTextCompare.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

int16_t Order(const char* a, const char* b)
{
    return TbCompareTextOrder(a, b, int16_t(std::strlen(a)), int16_t(std::strlen(b)));
}

TEST(TbTextCompareTest, IdentityCountsCaseAndLength)
{
    EXPECT_EQ(TbCompareText("abc", "abc", 3, 3), 0);
    EXPECT_EQ(TbCompareText("abc", "ABC", 3, 3), 1);
    EXPECT_EQ(TbCompareText("abc", "abcd", 3, 4), 1);
    EXPECT_EQ(TbCompareText("", "", 0, -4), 0);
}

TEST(TbTextCompareTest, MacOrderComparesBaseLettersFirst)
{
    struct Case {
        const char* a;
        const char* b;
        int16_t expected;
    };
    const Case cases[] = {
        {"apple", "Banana", -1},
        {"Apple", "apple", -1},      // same letters: upper case first
        {"apple", "apple", 0},
        {"app", "apple", -1},
        {"\x8E" "t\x8E", "ete", 1},  // été after ete: same letters, diacritics second
        {"\x8E" "t\x8E", "etf", -1}, // but before etf: the letters decide first
        {"zebra", "\x80" "b", 1},    // Ä sorts as A
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Order(c.a, c.b), c.expected) << c.a << " / " << c.b;
        EXPECT_EQ(Order(c.b, c.a), -c.expected) << c.b << " / " << c.a;
    }
}

} // namespace
