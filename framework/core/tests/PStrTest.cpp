// Pascal-string helpers: limits at 255 characters and at the caller's size,
// aliasing of outputs with inputs, positions out of range, and the
// double-byte paths under the Japanese system script.
#include "framework/core/PStr.h"

#include "framework/core/DoubleByteScript.h"

#include "platform/toolbox/TbIntl.h"
#include "platform/toolbox/TbScript.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace PStrTest_local {

namespace {

using PBuffer = std::array<unsigned char, 256>;

// Builds a Pascal string in a full 256-byte buffer. Longer text is cut to 255, the most a length
// byte can state. The buffer is returned by value, so P("abc").data() is valid until the end of
// the full expression, which is enough for a direct call but not for keeping the pointer.
PBuffer P(const std::string& text)
{
    PBuffer buffer{};
    size_t n = text.size() > 255 ? 255 : text.size();
    buffer[0] = static_cast<unsigned char>(n);
    std::memcpy(buffer.data() + 1, text.data(), n);
    return buffer;
}

// Goes by the length byte and not by a terminator, so characters of value 0 survive in the
// comparison.
std::string S(const unsigned char* pstr)
{
    return std::string(reinterpret_cast<const char*>(pstr + 1), pstr[0]);
}

std::string Repeat(char c, size_t n)
{
    return std::string(n, c);
}

// A run of distinct letters, so that a cut at the wrong place shows.
std::string Letters(size_t n, char first = 'a')
{
    // The letters repeat after 26, and `first` selects the case: with 'A' the run is in capitals,
    // which lets a test tell two joined sources apart.
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += char(first + i % 26);
    return s;
}

// No test string contains this byte, so a write into the guarded area shows up as a changed value.
constexpr unsigned char kGuard = 0xEE;

// A destination of `size` bytes followed by guard bytes that must survive.
struct GuardedBuffer {
    explicit GuardedBuffer(int size)
        : size(size)
    {
        // The destination part is filled as well, so its length byte starts at 238, and a function
        // that forgot to set it would give a wrong string.
        bytes.fill(kGuard);
    }
    unsigned char* data() { return bytes.data(); }
    bool GuardIntact() const
    {
        // A size of zero or less leaves no room at all, so then the whole buffer counts as guard.
        for (size_t i = size_t(size < 0 ? 0 : size); i < bytes.size(); ++i) {
            if (bytes[i] != kGuard)
                return false;
        }
        return true;
    }
    int size;
    // The largest string buffer is 256 bytes, so even that one is followed by 44 guard bytes.
    std::array<unsigned char, 300> bytes;
};

// The Japanese system script: 0x81..0x9F and 0xE0..0xFC start a two-byte
// character (Shift-JIS); the classification walks from the text's start.
class PStrDoubleByteTest : public ::testing::Test {
protected:
    // The flag and the system script are set together and put back together in TearDown. Both are
    // shared by the process, and the tests of single-byte behaviour rely on the Roman state.
    void SetUp() override
    {
        DoubleByteScriptFlag = 1;
        TbSetScriptVariable(kTbScriptSysScript, kTbScriptJapanese);
    }
    void TearDown() override
    {
        DoubleByteScriptFlag = 0;
        TbSetScriptVariable(kTbScriptSysScript, kTbScriptRoman);
    }
};

} // namespace

// --- copy and build ---

TEST(PStrCopyTest, CutsToSizeAndWritesNothingBeyond)
{
    struct Case {
        std::string source;
        int16_t size;
        std::string expected;
    };
    // The size counts the length byte too, so size 5 leaves room for 4 characters and size 1 for
    // an empty string. Letters(255) with size 81 comes out as 80 letters.
    const Case cases[] = {
        {"hello", 256, "hello"},
        {"hello", 6, "hello"},
        {"hello", 5, "hell"},
        {"hello", 3, "he"},
        {"hello", 1, ""},
        {"", 10, ""},
        {Letters(255), 256, Letters(255)},
        {Letters(255), 81, Letters(80)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("source length " + std::to_string(c.source.size()) + ", size " + std::to_string(c.size));
        PBuffer source = P(c.source);
        GuardedBuffer out(c.size);
        PStrCopy(source.data(), out.data(), c.size);
        EXPECT_EQ(S(out.data()), c.expected);
        EXPECT_TRUE(out.GuardIntact());
    }
}

TEST(PStrCopyTest, SizeZeroOrNegativeLeavesDestinationUntouched)
{
    // Without room for the length byte, not even an empty string may be written.
    for (int16_t size : {0, -1, -256}) {
        SCOPED_TRACE(size);
        PBuffer source = P("abc");
        GuardedBuffer out(0);
        PStrCopy(source.data(), out.data(), size);
        EXPECT_TRUE(out.GuardIntact());
    }
}

TEST(PStrCopyTest, SameBufferKeepsOrCutsString)
{
    // With source and destination the same, a large size changes nothing, and size 4 shortens the
    // string to 3 characters.
    PBuffer s = P("abcdef");
    PStrCopy(s.data(), s.data(), 256);
    EXPECT_EQ(S(s.data()), "abcdef");
    PStrCopy(s.data(), s.data(), 4);
    EXPECT_EQ(S(s.data()), "abc");
}

TEST(PStrCopySubTest, TakesTheSmallestOfCountRestAndSize)
{
    struct Case {
        std::string source;
        int16_t size;
        int16_t first;
        int16_t count;
        std::string expected;
    };
    // The number of characters copied is the least of the count, what is left from the first
    // position, and size - 1. For size 3, first 1 and count 5 that is min(5, 6, 2) = 2, giving
    // "ab". Raising a first position of 0 to 1 does not shorten the count.
    const Case cases[] = {
        {"abcdef", 256, 2, 3, "bcd"},
        {"abcdef", 256, 5, 10, "ef"},
        {"abcdef", 256, 6, 1, "f"},
        {"abcdef", 256, 7, 1, ""},
        {"abcdef", 256, 100, 5, ""},
        {"abcdef", 256, 3, 0, ""},
        {"abcdef", 3, 1, 5, "ab"},
        {"abcdef", 1, 1, 5, ""},
        {"abcdef", 256, 0, 2, "ab"},     // a first position below 1 counts as 1
        {"abcdef", 256, 2, -3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + " size " + std::to_string(c.size) + " first " + std::to_string(c.first)
            + " count " + std::to_string(c.count));
        PBuffer source = P(c.source);
        GuardedBuffer out(c.size);
        PStrCopySub(out.data(), c.size, source.data(), c.first, c.count);
        EXPECT_EQ(S(out.data()), c.expected);
        EXPECT_TRUE(out.GuardIntact());
    }
}

TEST(PStrCopySubTest, WorksInPlace)
{
    // The ranges overlap: characters 3 to 5 move down to 1 to 3 within the same buffer.
    PBuffer s = P("abcdef");
    PStrCopySub(s.data(), 256, s.data(), 3, 3);
    EXPECT_EQ(S(s.data()), "cde");
}

TEST(PStrMidTest, CopiesRangeAndClampsOneOutsideSource)
{
    struct Case {
        std::string source;
        int16_t first;
        int16_t count;
        std::string expected;
    };
    // This call takes no size, so it has to keep to count + 1 bytes by itself. Asking for 10
    // characters from position 2 of "abc" gives the 2 that exist, and a start past the end gives
    // an empty string.
    const Case cases[] = {
        {"abcdef", 2, 3, "bcd"},
        {"abcdef", 1, 6, "abcdef"},
        {"abc", 2, 10, "bc"},
        {"abc", 4, 2, ""},
        {"abc", 0, 2, "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + " first " + std::to_string(c.first) + " count " + std::to_string(c.count));
        PBuffer source = P(c.source);
        // The destination holds just count + 1 bytes, as callers promise.
        GuardedBuffer out(c.count + 1);
        PStrMid(out.data(), source.data(), c.first, c.count);
        EXPECT_EQ(S(out.data()), c.expected);
        EXPECT_TRUE(out.GuardIntact());
    }
}

TEST(PStrConcatTest, AppendsItemsWithinSize)
{
    static const PBuffer ab = P("ab");
    static const PBuffer cd = P("cd");
    static const PBuffer ef = P("ef");
    static const PBuffer long200 = P(Letters(200));
    static const PBuffer other200 = P(Letters(200, 'A'));
    struct Case {
        const char* name;
        int16_t size;
        std::vector<PStrItem> items;
        std::string expected;
    };
    // The type of an item decides its meaning. The char 0xFF is a character, but the int -1 ends
    // the list, although both may have the same numeric value where char is signed. Ints such as
    // 300 and -2 are neither a character nor the end and are passed over. In the long cases 200
    // letters fit whole, and 55 of the next 200 fill the string up to 255.
    const Case cases[] = {
        {"strings cut at size 5", 5, {ab.data(), cd.data(), ef.data(), kPStrEnd}, "abcd"},
        {"character dropped once full", 3, {ab.data(), 'c', kPStrEnd}, "ab"},
        {"characters and strings", 256, {'<', ab.data(), '>', kPStrEnd}, "<ab>"},
        {"list starting with the end", 256, {kPStrEnd, ab.data()}, ""},
        {"items after the end are not read", 256, {ab.data(), kPStrEnd, cd.data()}, "ab"},
        {"int -1 ends the list", 256, {ab.data(), -1, cd.data()}, "ab"},
        {"char 0xFF is a character", 256, {'\xFF', kPStrEnd}, "\xFF"},
        {"character 0 is a character", 256, {0, kPStrEnd}, std::string(1, '\0')},
        {"other values are skipped", 256, {ab.data(), 300, -2, cd.data(), kPStrEnd}, "abcd"},
        {"null strings are skipped", 256, {static_cast<const unsigned char*>(nullptr), ab.data(), kPStrEnd},
            "ab"},
        {"list without an end", 256, {ab.data(), cd.data()}, "abcd"},
        {"cut at 255", 256, {long200.data(), other200.data(), kPStrEnd},
            Letters(200) + Letters(55, 'A')},
        {"size above 256 is 256", 1000, {long200.data(), other200.data(), kPStrEnd},
            Letters(200) + Letters(55, 'A')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A size of 1000 is treated as 256, so the guard starts there and would show a write past
        // the longest Pascal string.
        GuardedBuffer out(c.size > 256 ? 256 : c.size);
        PStrConcatItems(out.data(), c.size, c.items.data(), c.items.size());
        EXPECT_EQ(S(out.data()), c.expected);
        EXPECT_TRUE(out.GuardIntact());
    }
}

TEST(PStrConcatTest, SizeZeroWritesNothing)
{
    PBuffer ab = P("ab");
    GuardedBuffer out(0);
    PStrConcat(out.data(), 0, ab.data(), kPStrEnd);
    EXPECT_TRUE(out.GuardIntact());
}

TEST(PStrConcatTest, ListMayMentionTheDestination)
{
    // The destination is also the second item here, so its old text must still be readable after
    // "x" has gone in front of it.
    PBuffer x = P("x");
    PBuffer s = P("abc");
    PStrConcat(s.data(), 256, x.data(), s.data(), kPStrEnd);
    EXPECT_EQ(S(s.data()), "xabc");

    s = P("abc");
    // Both mentions of the destination mean its text before the call, not the partly built result.
    PStrConcat(s.data(), 256, s.data(), '-', s.data(), kPStrEnd);
    EXPECT_EQ(S(s.data()), "abc-abc");

    s = P("abcdef");
    // Size 4 allows 3 characters: the '>' takes one and the first two letters of the old text take
    // the rest.
    PStrConcat(s.data(), 4, '>', s.data(), kPStrEnd);
    EXPECT_EQ(S(s.data()), ">ab");

    s = P(Letters(200));
    // The string is doubled and cut at 255: all 200 letters, then the first 55 again.
    PStrConcat(s.data(), 256, s.data(), s.data(), kPStrEnd);
    EXPECT_EQ(S(s.data()), Letters(200) + Letters(55));
}

TEST(PStrConcatTest, AcceptsCharacterVariablesOfEveryWidth)
{
    unsigned char u = 0xA5;
    char c = 'z';
    int i = 'q';
    PBuffer ab = P("ab");
    PBuffer out{};
    // Variables of type unsigned char, char and int each add one character. The list has no end
    // mark and stops after its last argument.
    PStrConcat(out.data(), 256, ab.data(), u, c, i);
    EXPECT_EQ(S(out.data()), "ab\xA5zq");
}

TEST(PStrJoinTest, ResultIsTheFirst255CharactersWhicheverSourceIsTheDestination)
{
    // 200 + 200 characters exceed the limit, so the result is all of a and the first 55 characters
    // of b.
    const std::string a = Letters(200, 'a');
    const std::string b = Letters(200, 'A');
    const std::string expected = (a + b).substr(0, 255);
    // When the destination is b, writing a into it first would destroy the text still to be
    // appended, so this is the case that depends on the order of copying.
    for (int alias = 0; alias < 3; ++alias) {
        SCOPED_TRACE(alias == 0 ? "separate destination" : alias == 1 ? "destination is a" : "destination is b");
        PBuffer pa = P(a);
        PBuffer pb = P(b);
        PBuffer separate{};
        unsigned char* destination = alias == 0 ? separate.data() : alias == 1 ? pa.data() : pb.data();
        PStrJoin(destination, pa.data(), pb.data());
        EXPECT_EQ(S(destination), expected);
    }
}

TEST(PStrJoinTest, JoinsEveryArityInOrder)
{
    // Each string starts at a different letter, so a swapped, repeated or missing source changes
    // the result. All eight together have 320 characters.
    PBuffer p[8];
    std::string all;
    for (int i = 0; i < 8; ++i) {
        p[i] = P(Letters(40, char('a' + i)));
        all += S(p[i].data());
    }
    struct Case {
        int arity;
        int destinationIndex;          // -1: a separate buffer
    };
    // The destination is tried as a separate buffer and as a first, middle or last source, because
    // each overwrites a different part of the input.
    const Case cases[] = {{2, -1}, {3, -1}, {3, 2}, {3, 0}, {4, -1}, {4, 3}, {5, -1}, {5, 4}, {5, 1},
        {8, -1}, {8, 0}, {8, 7}, {8, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE("arity " + std::to_string(c.arity) + ", destination " + std::to_string(c.destinationIndex));
        // A join may overwrite one of its sources, so each case works on fresh copies.
        PBuffer q[8];
        for (int i = 0; i < 8; ++i)
            q[i] = p[i];
        PBuffer separate{};
        unsigned char* d = c.destinationIndex < 0 ? separate.data() : q[c.destinationIndex].data();
        switch (c.arity) {
        case 2:
            PStrJoin(d, q[0].data(), q[1].data());
            break;
        case 3:
            PStrJoin3(d, q[0].data(), q[1].data(), q[2].data());
            break;
        case 4:
            PStrJoin4(d, q[0].data(), q[1].data(), q[2].data(), q[3].data());
            break;
        case 5:
            PStrJoin5(d, q[0].data(), q[1].data(), q[2].data(), q[3].data(), q[4].data());
            break;
        case 8:
            PStrJoin8(d, q[0].data(), q[1].data(), q[2].data(), q[3].data(), q[4].data(), q[5].data(),
                q[6].data(), q[7].data());
            break;
        }
        // Up to five strings fit whole (5 * 40 = 200). With eight, the cut at 255 leaves six whole
        // strings and 15 letters of the seventh.
        EXPECT_EQ(S(d), all.substr(0, size_t(c.arity * 40 > 255 ? 255 : c.arity * 40)));
    }
}

TEST(PStrJoinTest, JoinsAStringWithItself)
{
    PBuffer s = P("ab");
    // All three sources are the destination, and each must contribute the original "ab".
    PStrJoin3(s.data(), s.data(), s.data(), s.data());
    EXPECT_EQ(S(s.data()), "ababab");
}

TEST(PStrInsertTest, InsertsBeforePositionWithinLimit)
{
    struct Case {
        std::string target;
        std::string what;
        int16_t position;
        std::string expected;
    };
    // When there is too little room, the inserted text is cut and the target stays whole: 250
    // characters leave room for 5, so "0123456789" goes in as "01234". A full target takes
    // nothing. Positions outside the string are moved to its start or end.
    const Case cases[] = {
        {"abc", "XY", 1, "XYabc"},
        {"abc", "XY", 2, "aXYbc"},
        {"abc", "XY", 4, "abcXY"},
        {"", "XY", 1, "XY"},
        {"abc", "", 2, "abc"},
        {"abc", "XY", 0, "XYabc"},       // clamped to the first position
        {"abc", "XY", 10, "abcXY"},      // clamped to appending
        {Repeat('a', 250), "0123456789", 1, "01234" + Repeat('a', 250)},
        {Repeat('a', 255), "XY", 3, Repeat('a', 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.target.size()) + " + " + c.what + " at " + std::to_string(c.position));
        PBuffer target = P(c.target);
        PBuffer what = P(c.what);
        PStrInsert(what.data(), target.data(), c.position);
        EXPECT_EQ(S(target.data()), c.expected);
    }
}

TEST(PStrInsertTest, InsertsAStringIntoItself)
{
    PBuffer s = P("ab");
    // Opening the gap moves part of the text being inserted. Still, "ab" put before the second
    // character must give a + ab + b.
    PStrInsert(s.data(), s.data(), 2);
    EXPECT_EQ(S(s.data()), "aabb");
}

TEST(PStrDeleteTest, RemovesCountCutAtTheEnd)
{
    struct Case {
        int16_t position;
        int16_t count;
        std::string expected;
    };
    // A position outside the string or a count below 1 changes nothing, unlike PStrInsert, which
    // moves the position into range. A count past the end is cut, so position 3 with count 100
    // leaves "ab".
    const Case cases[] = {
        {3, 100, "ab"},
        {1, 1, "bcdef"},
        {6, 1, "abcde"},
        {2, 3, "aef"},
        {1, 6, ""},
        {7, 1, "abcdef"},
        {0, 2, "abcdef"},
        {2, 0, "abcdef"},
        {2, -1, "abcdef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("position " + std::to_string(c.position) + " count " + std::to_string(c.count));
        PBuffer s = P("abcdef");
        PStrDelete(s.data(), c.position, c.count);
        EXPECT_EQ(S(s.data()), c.expected);
    }
}

TEST(PStrTruncateTest, CutsAtMaximum)
{
    struct Case {
        std::string text;
        int16_t maximum;
        std::string expected;
    };
    // A maximum below 0 acts like 0 and empties the string. A maximum above the length does not
    // lengthen it.
    const Case cases[] = {
        {"abcdef", 3, "abc"},
        {"abc", 3, "abc"},
        {"abc", 5, "abc"},
        {"abc", 0, ""},
        {"abc", -1, ""},
        {"a\x81\x40", 2, "a\x81"},       // single-byte script: bytes are characters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " to " + std::to_string(c.maximum));
        PBuffer s = P(c.text);
        PStrTruncate(s.data(), c.maximum);
        EXPECT_EQ(S(s.data()), c.expected);
    }
}

TEST_F(PStrDoubleByteTest, TruncateKeepsDoubleByteCharactersWhole)
{
    struct Case {
        std::string text;
        int16_t maximum;
        std::string expected;
    };
    // In a 81 40 z a cut after 2 bytes would split the pair 81 40, so the first byte of the pair
    // goes too and just "a" remains. In 81 81 40 the first two bytes already form a pair, so a cut
    // after them is clean and the 0x40 is dropped.
    const Case cases[] = {
        {"a\x81\x40z", 2, "a"},
        {"a\x81\x40z", 3, "a\x81\x40"},
        {"\x81\x81\x40", 2, "\x81\x81"},  // the second 0x81 follows a first byte
        {"ab", 1, "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.text.size()) + " bytes to " + std::to_string(c.maximum));
        PBuffer s = P(c.text);
        PStrTruncate(s.data(), c.maximum);
        EXPECT_EQ(S(s.data()), c.expected);
    }
}

TEST(PStrLengthTest, AnswersTheLengthByte)
{
    EXPECT_EQ(PStrLength(P("").data()), 0);
    // The length is read as an unsigned byte: 255 must not come back as -1.
    EXPECT_EQ(PStrLength(P(Letters(255)).data()), 255);
}

TEST(PStrReplaceCaretTest, ReplacesTheFirstCaret)
{
    struct Case {
        std::string text;
        std::string parameter;
        std::string expected;
    };
    // A second caret stays as text, and an empty parameter simply removes the first. In the long
    // case the parameter takes 100 characters, so 155 of the 200 letters behind the caret fit.
    const Case cases[] = {
        {"File ^ not found", "data", "File data not found"},
        {"no placeholder", "x", "no placeholder"},
        {"^^", "a", "a^"},
        {"^", "", ""},
        {"end^", "x", "endx"},
        {"^" + Letters(200), Letters(100, 'A'), (Letters(100, 'A') + Letters(200)).substr(0, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        PBuffer text = P(c.text);
        PBuffer parameter = P(c.parameter);
        PBuffer out{};
        PStrReplaceCaret(out.data(), text.data(), parameter.data());
        EXPECT_EQ(S(out.data()), c.expected);
    }
}

TEST(PStrReplaceCaretTest, DestinationMayBeTextOrParameter)
{
    // The text is read and written in the same buffer here, and in the second call the same holds
    // for the parameter.
    PBuffer text = P("a^c");
    PBuffer parameter = P("B");
    PStrReplaceCaret(text.data(), text.data(), parameter.data());
    EXPECT_EQ(S(text.data()), "aBc");

    // The first call replaced the caret, so the text has to be built again.
    text = P("a^c");
    PStrReplaceCaret(parameter.data(), text.data(), parameter.data());
    EXPECT_EQ(S(parameter.data()), "aBc");
}

TEST(NormalizeInterprocessPrefixTest, ReplacesTheLozengeOfLongerNames)
{
    struct Case {
        std::string name;
        std::string expected;
    };
    // One byte turns into two, so a full name of 255 characters loses its last one: the 254
    // letters after the 0xD7 become 253. A name that is just this byte stays as it is, and so does
    // the byte at any later position.
    const Case cases[] = {
        {"\xD7", "\xD7"},
        {"\xD7x", "<>x"},
        {"\xD7total", "<>total"},
        {"x\xD7", "x\xD7"},
        {"", ""},
        {"\xD7" + Letters(254), "<>" + Letters(253)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.name.size()) + " characters");
        PBuffer name = P(c.name);
        NormalizeInterprocessPrefix(name.data());
        EXPECT_EQ(S(name.data()), c.expected);
    }
}

// --- search and compare ---

TEST(PStrSearchTest, PosAndFindAgreeExceptForTheEmptyPattern)
{
    struct Case {
        std::string pattern;
        std::string text;
        int16_t pos;
        int16_t find;
    };
    // Positions count from 1, and 0 means not found. An empty pattern is found at 1 by PStrPos but
    // not at all by PStrFind. For "aab" in "aaab" the attempt at 1 fails on its third character,
    // and the search must go on at 2 rather than behind the part already compared.
    const Case cases[] = {
        {"", "abc", 1, 0},
        {"", "", 1, 0},
        {"b", "abc", 2, 2},
        {"c", "abc", 3, 3},
        {"abc", "abc", 1, 1},
        {"abcd", "abc", 0, 0},
        {"x", "", 0, 0},
        {"aab", "aaab", 2, 2},
        {"bc", "abcbc", 2, 2},
        {"B", "abc", 0, 0},
        {Letters(255), Letters(255), 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.pattern.substr(0, 10) + "' in '" + c.text.substr(0, 10) + "'");
        PBuffer pattern = P(c.pattern);
        PBuffer text = P(c.text);
        EXPECT_EQ(PStrPos(pattern.data(), text.data()), c.pos);
        EXPECT_EQ(PStrFind(pattern.data(), text.data()), c.find);
    }
}

TEST_F(PStrDoubleByteTest, FindNeverMatchesInsideADoubleByteCharacter)
{
    struct Case {
        std::string pattern;
        std::string text;
        int16_t find;
        int16_t pos;                     // the byte search ignores the script
    };
    // In the first text 81 and the first 'a' form one character, so PStrFind answers 3 where the
    // byte search answers 2. In 81 81 81 40 the pairs are 81 81 and 81 40, so the match at 3
    // starts on a character and both agree. The literal is split because 'a' would otherwise be
    // read as part of the hex escape.
    const Case cases[] = {
        {"a", "\x81" "aa", 3, 2},
        {"\x81\x40", "x\x81\x40", 2, 2},
        {"\x81\x40", "\x81\x81\x40", 0, 2},     // the match would start on a following byte
        {"\x81\x40", "\x81\x81\x81\x40", 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pattern.size()) + "-byte pattern in " + std::to_string(c.text.size())
            + " bytes");
        PBuffer pattern = P(c.pattern);
        PBuffer text = P(c.text);
        EXPECT_EQ(PStrFind(pattern.data(), text.data()), c.find);
        EXPECT_EQ(PStrPos(pattern.data(), text.data()), c.pos);
    }
}

TEST(PStrFindCharTest, FindsTheFirstByte)
{
    EXPECT_EQ(PStrFindChar('b', P("abcb").data()), 2);
    EXPECT_EQ(PStrFindChar('z', P("abc").data()), 0);
    EXPECT_EQ(PStrFindChar('a', P("").data()), 0);
    // Under the Roman script 0x81 is an ordinary character, so the byte after it can be found. The
    // Japanese test below expects 0 for the same string.
    EXPECT_EQ(PStrFindChar('\x40', P("\x81\x40").data()), 2);
}

TEST_F(PStrDoubleByteTest, FindCharSkipsBytesOfDoubleByteCharacters)
{
    // Neither byte of a pair can be found on its own: not the second one (0x40, or the first 'b'
    // below) and not the leading 0x81.
    EXPECT_EQ(PStrFindChar('\x40', P("\x81\x40").data()), 0);
    EXPECT_EQ(PStrFindChar('b', P("\x81" "bb").data()), 3);
    EXPECT_EQ(PStrFindChar('\x81', P("\x81\x40").data()), 0);
}

TEST(FindCharInBufferTest, SearchesFromStartToLength)
{
    // This is plain text without a length byte, so results are offsets from 0 and a miss is -1,
    // unlike the 1-based positions of the string searches.
    const unsigned char text[] = "abcabc";
    struct Case {
        int32_t length;
        int32_t start;
        unsigned char character;
        int32_t expected;
    };
    // The length is an end offset for the search, not a count from the start: with length 2 the
    // 'c' at offset 2 is out of reach. A negative start counts as 0, and a start at or past the
    // length finds nothing.
    const Case cases[] = {
        {6, 0, 'c', 2},
        {6, 3, 'c', 5},
        {6, 6, 'c', -1},
        {6, 100, 'c', -1},
        {6, -5, 'c', 2},
        {6, 0, 'z', -1},
        {2, 0, 'c', -1},
        {0, 0, 'a', -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("length " + std::to_string(c.length) + " start " + std::to_string(c.start) + " '"
            + char(c.character) + "'");
        EXPECT_EQ(FindCharInBuffer(c.character, text, c.length, c.start), c.expected);
    }
}

TEST_F(PStrDoubleByteTest, FindCharInBufferKeepsDoubleByteCharactersWhole)
{
    // The bytes are 81 63 63: a pair, then a single 'c' at offset 2.
    const unsigned char text[] = "\x81" "cc";
    EXPECT_EQ(FindCharInBuffer('c', text, 3, 0), 2);
    // Taken by itself, offset 1 looks like a 'c'. The bytes before the start must be looked at to
    // see that it belongs to a pair.
    EXPECT_EQ(FindCharInBuffer('c', text, 3, 1), 2);      // start inside the character
    EXPECT_EQ(FindCharInBuffer('c', text, 2, 0), -1);

    // Offsets beyond 16 bits keep their classification.
    std::vector<unsigned char> big(40000, 'x');
    // The pair lies beyond 32767, the largest signed 16-bit offset. The 'c' at 39001 must still be
    // recognised as its second byte, so nothing is found until a single 'c' is put at 39500.
    big[39000] = 0x81;
    big[39001] = 'c';
    EXPECT_EQ(FindCharInBuffer('c', big.data(), int32_t(big.size()), 0), -1);
    big[39500] = 'c';
    EXPECT_EQ(FindCharInBuffer('c', big.data(), int32_t(big.size()), 0), 39500);
}

TEST(PStrCompareTest, ComparesBytesThenLengths)
{
    struct Case {
        std::string a;
        std::string b;
        int16_t expected;
    };
    // The first differing byte gives -1 or 1. If the shorter string is the start of the longer,
    // the result is the difference of the lengths: "abcde" against "abc" gives 5 - 3 = 2, and ""
    // against "a" gives -1. Callers can rely on the sign but not on the size.
    const Case cases[] = {
        {"abc", "abd", -1},
        {"abd", "abc", 1},
        {"abcde", "abc", 2},
        {"abc", "abcde", -2},
        {"abc", "abc", 0},
        {"B", "a", -1},
        {"\xE9", "z", 1},               // unsigned byte order
        {"", "", 0},
        {"", "a", -1},
        {"azzzz", "b", -1},              // the first difference wins over the lengths
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.a + "' vs '" + c.b + "'");
        EXPECT_EQ(PStrCompare(P(c.a).data(), P(c.b).data()), c.expected);
    }
}

// --- numbers and text ---

TEST(PStrNumberTest, LongToPStrWritesDecimal)
{
    struct Case {
        int32_t value;
        std::string expected;
    };
    // The smallest 32-bit value has no positive counterpart, so it cannot be converted by simply
    // negating it first.
    const Case cases[] = {
        {0, "0"},
        {7, "7"},
        {-1, "-1"},
        {1000, "1000"},
        {2147483647, "2147483647"},
        {-2147483647, "-2147483647"},
        {INT32_MIN, "-2147483648"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        PBuffer a{};
        PBuffer b{};
        // Two functions with opposite argument orders must write the same text.
        LongToPStr(c.value, a.data());
        PStrFromLong(b.data(), c.value);
        EXPECT_EQ(S(a.data()), c.expected);
        EXPECT_EQ(S(b.data()), c.expected);
    }
}

TEST(PStrNumberTest, PStrToLongAccumulatesDigitsAndTogglesSign)
{
    struct Case {
        std::string text;
        int32_t expected;
    };
    // Characters other than digits and '-' are skipped, and each '-' flips the sign wherever it
    // stands: "-1-2" collects the digits 12 and flips twice, giving 12. Large numbers wrap at 32
    // bits, so 4294967296, which is 2 to the power 32, gives 0.
    const Case cases[] = {
        {"", 0},
        {"123", 123},
        {"-12", -12},
        {"-1-2", 12},
        {"--5", 5},
        {"1a2b3", 123},
        {"1 000", 1000},
        {"x", 0},
        {"2147483647", 2147483647},
        {"2147483648", INT32_MIN},       // wraps
        {"4294967296", 0},
        {Repeat(' ', 79) + "7", 7},
        {Repeat(' ', 80) + "7", 0},      // only the first 80 characters count
        {"\x81" "53", 53},               // single-byte script: every byte counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.text.substr(0, 12) + "' of " + std::to_string(c.text.size()));
        EXPECT_EQ(PStrToLong(P(c.text).data()), c.expected);
    }
}

TEST_F(PStrDoubleByteTest, PStrToLongSkipsDoubleByteCharacters)
{
    // The '5' is the second byte of a pair and does not count as a digit, which leaves 3.
    EXPECT_EQ(PStrToLong(P("\x81" "53").data()), 3);
    // The '-' belongs to the pair as well, so the sign is not flipped.
    EXPECT_EQ(PStrToLong(P("1\x81-2").data()), 12);
}

TEST(PStrNumberTest, LongToHexPStrPadsToFourOrEightDigits)
{
    struct Case {
        int32_t value;
        bool pad;
        std::string expected;
    };
    // Padding adds the "0x" prefix and picks the width by value: four digits up to 0xFFFF, eight
    // from 0x10000 on. Negative values are shown by their 32-bit pattern, so -1 has eight digits
    // with or without padding.
    const Case cases[] = {
        {31, true, "0x001F"},
        {74565, true, "0x00012345"},
        {74565, false, "12345"},
        {0, false, "0"},
        {0, true, "0x0000"},
        {0xFFFF, true, "0xFFFF"},
        {0x10000, true, "0x00010000"},
        {-1, false, "FFFFFFFF"},
        {-1, true, "0xFFFFFFFF"},
        {INT32_MIN, false, "80000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + (c.pad ? " padded" : ""));
        // The longest result is "0x" and eight digits, which takes 11 bytes with the length byte.
        GuardedBuffer out(32);
        LongToHexPStr(c.value, out.data(), c.pad);
        EXPECT_EQ(S(out.data()), c.expected);
        EXPECT_TRUE(out.GuardIntact());
    }
}

TEST(PStrNumberTest, HexPStrToLongSkipsNonDigits)
{
    struct Case {
        std::string text;
        int32_t expected;
    };
    // The 'x' of a prefix is skipped like any other character that is no hex digit, and the 0
    // before it adds nothing. Eight digits fill 32 bits, so "ffffffff" is -1, and in "100000000"
    // the leading 1 is shifted out.
    const Case cases[] = {
        {"0x1f", 31},
        {"FF", 255},
        {"aBc", 0xABC},
        {"ffffffff", -1},
        {"100000000", 0},               // wraps
        {"1 2", 0x12},
        {"g-", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(HexPStrToLong(P(c.text).data()), c.expected);
    }
}

TEST(PStrTrimSpacesTest, TrimsAndReplacesControlCharactersButTheLast)
{
    struct Case {
        std::string text;
        std::string expected;
    };
    // Spaces are removed at both ends, and tabs are not. In what remains, control characters
    // become '_' except in the last place: "  a\tb\t " is first trimmed to "a\tb\t", then the
    // inner tab is replaced and the final one stays.
    const Case cases[] = {
        {"  a\tb\t ", "a_b\t"},
        {"   ", ""},
        {"", ""},
        {" a ", "a"},
        {"\t", "\t"},
        {"\ta", "_a"},
        {"a\x01\x02", "a_\x02"},
        {"a b", "a b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.text + "'");
        PBuffer s = P(c.text);
        PStrTrimSpaces(s.data());
        EXPECT_EQ(S(s.data()), c.expected);
    }
}

TEST_F(PStrDoubleByteTest, TrimSpacesKeepsBytesOfDoubleByteCharacters)
{
    struct Case {
        std::string text;
        std::string expected;
    };
    // In the first text the pair is 81 20, so one space is part of a character and just the other
    // is trimmed. In the last text the single 0x01 is replaced, while the one following 0x81 is
    // left alone.
    const Case cases[] = {
        {"x\x81  ", "x\x81 "},           // the first space belongs to the character
        {"\x81\x01x", "\x81\x01x"},      // a following byte below 32 stays
        {"\x01\x81\x01x", "_\x81\x01x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.text.size()) + " bytes");
        PBuffer s = P(c.text);
        PStrTrimSpaces(s.data());
        EXPECT_EQ(S(s.data()), c.expected);
    }
}

// The text a menu shows for a shortcut: the modifiers in their order, then
// the key by its code; codes without a name add only the tab.
TEST(AppendShortcutTextTest, ModifiersThenTheKeysNameOrCharacter)
{
    struct Case {
        int16_t code;
        bool control;
        bool alt;
        bool shift;
        const char* text;
    };
    // The tab always comes first, and the modifiers follow as Ctrl, Alt, Shift, each with its '+'.
    // Function keys are named from their code: 160 is F3 and 169 is F12. Code 9 adds its own
    // character, hence two tabs. Code 155 has no name, so "Ctrl+" is left with nothing behind it.
    const Case cases[] = {
        {65, true, false, true, "\tCtrl+Shift+A"},
        {65, true, true, true, "\tCtrl+Alt+Shift+A"},
        {131, false, false, false, "\tNumPad3"},
        {160, false, true, false, "\tAlt+F3"},
        {169, false, false, false, "\tF12"},
        {9, false, false, false, "\t\t"},
        {138, false, false, false, "\tHome"},
        {149, false, false, false, "\tBack Space"},
        {154, false, false, false, "\t?"},
        {156, false, false, false, "\tBreak"},
        {155, true, false, false, "\tCtrl+"},
        {146, false, false, false, "\t"},
        {200, false, false, false, "\t"},
    };
    for (const Case& c : cases) {
        // The string starts with "Menu" so that the test also shows that existing text is kept and
        // the length byte grows.
        unsigned char text[256] = {4, 'M', 'e', 'n', 'u'};
        AppendShortcutText(text, c.code, c.control, c.alt, c.shift);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(text + 1), text[0]), std::string("Menu") + c.text)
            << c.code;
    }
    // A full string takes nothing more.
    unsigned char full[256];
    // With 254 characters there is room for one more. The tab takes it, and the modifiers and key
    // name are dropped. Counting further would wrap the length byte and write past the buffer.
    full[0] = 254;
    std::memset(full + 1, 'x', 254);
    AppendShortcutText(full, 160, true, true, true);
    EXPECT_EQ(full[0], 255);
    EXPECT_EQ(full[255], '\t');
}

} // namespace PStrTest_local
