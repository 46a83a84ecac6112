/*
 * Checks small text helpers by comparing their results with fixed examples: wildcard patterns,
 * valid names, array kinds, numbers in brackets and HTTP dates. The tests are independent of each
 * other, apart from the web time-out delegate, which is global and has to be reset after use.
 */
#include "db/TextPatterns.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/core/VStr.h"

namespace TextPatternsTest_local {

namespace {

std::string Text(const unsigned char* p)
{
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

TEST(TextPatterns, PatternsMatchWithStarsAndQuestionMarks)
{
    struct Case {
        const char* text;
        const char* pattern;
        bool plain;
        bool any;
    };
    // The two flags are the expected results without and with '?' as a wildcard, so "a?c" matches
    // "abc" only in the second. In "abcbc" against "a*bc" the star must not settle for the first
    // "bc", because text would be left over.
    const Case cases[] = {
        {"abc", "a*", true, true},
        {"abc", "*c", true, true},
        {"abc", "abc*", true, true},
        {"abc", "a*b", false, false},
        {"", "*", true, true},
        {"abc", "A*", false, false},
        {"abc", "a?c", false, true},
        {"ac", "a?c", false, false},
        {"abcbc", "a*bc", true, true},
        {"axbxc", "a*b*c", true, true},
        {"abc", "", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchPattern(c.text, c.pattern), c.plain) << c.text << " ~ " << c.pattern;
        EXPECT_EQ(MatchPatternWithAny(c.text, c.pattern), c.any) << c.text << " ~? " << c.pattern;
    }
}

TEST(TextPatterns, NamesKindsAndBrackets)
{
    // The first byte is the length. An octal escape takes at most three digits, so "\0042abc" is
    // length 4 followed by "2abc", a name refused for its leading digit.
    EXPECT_FALSE(IsValidName(reinterpret_cast<const unsigned char*>("\0042abc")));
    EXPECT_FALSE(IsValidName(reinterpret_cast<const unsigned char*>("\003a b")));
    EXPECT_FALSE(IsValidName(reinterpret_cast<const unsigned char*>("\000")));
    EXPECT_TRUE(IsValidName(reinterpret_cast<const unsigned char*>("\004a123")));

    EXPECT_EQ(ArrayElementKind(14), 1);
    EXPECT_EQ(ArrayElementKind(15), 9);
    EXPECT_EQ(ArrayElementKind(18), 2);
    EXPECT_TRUE(IsArrayKind(18));
    EXPECT_FALSE(IsArrayKind(19));
    EXPECT_FALSE(IsArrayKind(13));

    struct Case {
        const char* text;
        int32_t number;
    };
    // Only a closed pair counts and the first one wins: "a]b[3" never closes its bracket and gives
    // 0, "x[7]y[9]" gives 7.
    for (const Case& c : {Case{"item[12]", 12}, Case{"a]b[3", 0}, Case{"plain", 0}, Case{"x[7]y[9]", 7}}) {
        VStr<255> text;
        text.FromChars(c.text, 0, int32_t(std::strlen(c.text)), 3);
        EXPECT_EQ(NumberInBrackets(text), c.number) << c.text;
    }
}

TEST(TextPatterns, HttpDates)
{
    unsigned char out[256];
    // The last value is the weekday, with 1 for Sunday.
    FormatHttpDate({1994, 11, 6, 8, 49, 37, 1}, out);
    EXPECT_EQ(Text(out), "Sun, 06 Nov 1994 08:49:37 GMT");

    FormatHttpDateFromNow(out, 2);
    EXPECT_EQ(Text(out), "") << "no time-out";
    FormatHttpDateFromNow(out, -1);
    // A date in this format has 29 characters.
    EXPECT_EQ(out[0], 29);
    class HourlyTimeout final : public WebTimeoutDelegate {
    public:
        int32_t ProcessWebTimeout() override { return 60 * 3600; }
    } timeout;
    SetWebTimeoutDelegate(timeout);
    FormatHttpDateFromNow(out, 1);
    EXPECT_EQ(out[0], 29);
    // The delegate is a local object, so it must be uninstalled before this scope ends.
    ResetWebTimeoutDelegate();
    int32_t offset = LocalUtcOffset();
    // The offset is in seconds, and the bounds are 14 hours either way, or 50400.
    EXPECT_GE(offset, -14 * 3600);
    EXPECT_LE(offset, 14 * 3600);
}

} // namespace

} // namespace TextPatternsTest_local
