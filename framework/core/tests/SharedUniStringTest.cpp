/*
 * Exercises a reference-counted string of 16-bit units whose copies share one buffer until one of
 * them is edited. The tests build strings from literals through U, run one group of calls, and
 * read the result back through Text, so length and contents are compared together. Pointer
 * comparisons on Chars() and the values of RefCount() show whether two strings share a buffer.
 * Later groups cover clamped indexes, searching, conversion to Mac and ANSI text, inline codes,
 * template tags and printf-style formatting. Tests that name exact converted bytes are skipped
 * when a default international manager is installed.
 */
#include "framework/core/SharedUniString.h"

#include "framework/core/VIntlMgr.h"
#include "framework/core/VMemoryMgr.h"

#include <gtest/gtest.h>

#include <string>

namespace SharedUniStringTest_local {

namespace {

// Only reinterprets the pointer, so the result lives as long as the literal behind it, and a null
// pointer stays null.
const UniChar* U(const char16_t* text)
{
    return reinterpret_cast<const UniChar*>(text);
}

// Copies by Length() and not up to the closing zero, so a wrong length or a stray zero unit shows
// up as a difference.
std::u16string Text(const SharedUniString& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.Chars()), size_t(s.Length()));
}

// --- sharing ---

TEST(SharedUniStringTest, CopiesShareUntilOneIsChanged)
{
    SharedUniString source(U(u"shared"));
    EXPECT_EQ(source.RefCount(), 1);
    SharedUniString copy(source);
    EXPECT_EQ(copy.Chars(), source.Chars());
    EXPECT_EQ(source.RefCount(), 2);

    // The append has to move copy to a buffer of its own. Both counts then return to 1: source
    // loses a sharer and copy owns a fresh buffer.
    copy.AppendChar('!');
    EXPECT_EQ(Text(source), u"shared");
    EXPECT_EQ(Text(copy), u"shared!");
    EXPECT_NE(copy.Chars(), source.Chars());
    EXPECT_EQ(copy.RefCount(), 1);
    EXPECT_EQ(source.RefCount(), 1);

    SharedUniString assigned;
    assigned = source;
    EXPECT_EQ(source.RefCount(), 2);
    assigned.RemoveRange(0, 1);
    EXPECT_EQ(Text(source), u"shared") << "every edit makes the buffer private first";
    EXPECT_EQ(Text(assigned), u"hared");
    SharedUniString& same = assigned;
    // Self-assignment through a reference. An assignment that let go of its old buffer before
    // taking the new one could lose the text here.
    assigned = same;
    EXPECT_EQ(Text(assigned), u"hared");
}

TEST(SharedUniStringTest, EditsOfASharedBufferLeaveTheOtherCopy)
{
    using Edit = void (*)(SharedUniString&);
    // Each entry must really alter " abc ", because the loop also expects the copy to differ. That
    // is why the text has a space at both ends for the two trims, and why "B" can remove 'b' in
    // ReplaceAllText, which ignores case.
    const std::pair<const char*, Edit> edits[] = {
        {"InsertCharAt", [](SharedUniString& s) { s.InsertCharAt(1, 'x'); }},
        {"InsertUniCString", [](SharedUniString& s) { s.InsertUniCString(0, U(u"yy")); }},
        {"ReplaceChar", [](SharedUniString& s) { s.ReplaceChar('b', 'B'); }},
        {"RemoveChar", [](SharedUniString& s) { s.RemoveChar('a'); }},
        {"ReverseChars", [](SharedUniString& s) { s.ReverseChars(); }},
        {"TrimTrailingSpaces", [](SharedUniString& s) { s.TrimTrailingSpaces(); }},
        {"TrimLeadingSpaces", [](SharedUniString& s) { s.TrimLeadingSpaces(); }},
        {"ReplaceAll", [](SharedUniString& s) { s.ReplaceAll(U(u"c"), U(u"CC")); }},
        {"ReplaceAllText", [](SharedUniString& s) { s.ReplaceAllText(SharedUniString(U(u"B")), SharedUniString()); }},
        {"MakeEmpty", [](SharedUniString& s) { s.MakeEmpty(); }},
        {"BeginWrite", [](SharedUniString& s) { s.BeginWrite(40)[0] = 'Q'; }},
    };
    for (const auto& edit : edits) {
        SharedUniString source(U(u" abc "));
        // The copy is made before the edit so that the buffer has two owners when the edit starts.
        // With a single owner the test would prove nothing.
        SharedUniString copy(source);
        edit.second(copy);
        EXPECT_EQ(Text(source), u" abc ") << edit.first;
        EXPECT_NE(Text(copy), u" abc ") << edit.first;
    }
}

TEST(SharedUniStringTest, CapacityStepsThenGrowthByAFifth)
{
    struct Case {
        int32_t length;
        int32_t capacity;
    };
    // Capacity counts the closing zero: 63 units fit in 64, while 64 units need the next step,
    // 128. From length 512 on the size is the length plus a fifth, less one: 512 + 102 - 1 = 613
    // and 600 + 120 - 1 = 719.
    const Case cases[] = {{1, 64}, {63, 64}, {64, 128}, {127, 128}, {128, 256}, {300, 512},
        {511, 512}, {512, 613}, {600, 719}};
    for (const Case& c : cases) {
        SharedUniString s('a', c.length);
        EXPECT_EQ(s.Length(), c.length);
        EXPECT_EQ(s.Capacity(), c.capacity) << "length " << c.length;
        EXPECT_EQ(s.Chars()[c.length], 0);
    }
    SharedUniString empty;
    EXPECT_EQ(empty.Capacity(), 0);
    EXPECT_EQ(empty.RefCount(), -1) << "the shared empty string is never shared by count";
    // A fill of zero characters must end at the same empty buffer as a default string, which the
    // pointer comparison shows.
    SharedUniString none('a', 0);
    EXPECT_EQ(none.Chars(), empty.Chars());
}

TEST(SharedUniStringTest, AppendingGrowsAndJoins)
{
    if (GetDefaultIntlMgr() != nullptr)
        GTEST_SKIP() << "the cases name the built-in conversions";
    SharedUniString s;
    for (int i = 0; i < 100; ++i)
        s.AppendChar(UniChar('a' + i % 26));
    EXPECT_EQ(s.Length(), 100);
    EXPECT_EQ(s.Capacity(), 128);
    s.AppendUniCString(nullptr);
    // The string is both source and target. 200 units do not fit in the capacity of 128, so the
    // buffer has to grow while its old text is still being read. Index 100 is then the first unit
    // of the second half, 'a'.
    s.Append(s);
    EXPECT_EQ(s.Length(), 200);
    EXPECT_EQ(s.CharAt(100), 'a');
    SharedUniString ab = SharedUniString::Concatenate(SharedUniString(U(u"a")), SharedUniString(U(u"b")));
    EXPECT_EQ(Text(SharedUniString::ConcatChar(ab, 'c')), u"abc");
    EXPECT_EQ(Text(SharedUniString::ConcatCharFirst('z', ab)), u"zab");
    SharedUniString ansi("caf\xE9");
    EXPECT_EQ(Text(ansi), u"caf\u00E9");
    ansi.AppendAnsiCString("!");
    EXPECT_EQ(Text(ansi), u"caf\u00E9!");
}

TEST(SharedUniStringTest, AssignmentsConvertOrCopy)
{
    if (GetDefaultIntlMgr() != nullptr)
        GTEST_SKIP() << "the cases name the built-in conversions";
    SharedUniString s;
    // A Pascal string: length byte 2, then 0x8E, which is é in Mac Roman, and 'a'. The literal is
    // split because a hex escape would otherwise take the 'a' as another digit.
    s.AssignMacPString(reinterpret_cast<const unsigned char*>("\x02\x8E" "a"));
    EXPECT_EQ(Text(s), u"\u00E9a");
    s.AssignAnsiCString("\xE9");
    EXPECT_EQ(Text(s), u"\u00E9");
    const UniChar units[] = {'x', 'y'};
    s.AssignChars(units, 2, kCharSetUnicode);
    EXPECT_EQ(Text(s), u"xy");
    s.AssignChars("zz", 2, 7);
    EXPECT_EQ(Text(s), u"") << "an unknown set leaves the string empty";
    s.AssignUniCString(U(u"abcdef"));
    // The source pointer lies inside the string's own buffer, at unit 2, so the three units must
    // survive whatever the assignment does to that buffer.
    s.AssignCopy(3, s.Chars() + 2);
    EXPECT_EQ(Text(s), u"cde") << "a run of the string's own text";
}

// --- editing ---

TEST(SharedUniStringTest, EditingClampsItsIndexes)
{
    SharedUniString s(U(u"abc"));
    // The inserts answer the new length: -5 counts as 0 and gives 4 units, 99 counts as the end
    // and gives 5.
    EXPECT_EQ(s.InsertCharAt(-5, '<'), 4);
    EXPECT_EQ(s.InsertCharAt(99, '>'), 5);
    EXPECT_EQ(Text(s), u"<abc>");
    EXPECT_EQ(s.InsertUniCString(2, nullptr), 5);
    // RemoveRange answers the length before the removal, unlike the inserts. The start -1 becomes
    // 0 but the count stays 2, so "<a" goes and "bc>" remains, while the answer is 5.
    EXPECT_EQ(s.RemoveRange(-1, 2), 5);
    EXPECT_EQ(Text(s), u"bc>");
    EXPECT_EQ(s.RemoveRange(1, 50), 3);
    EXPECT_EQ(Text(s), u"b");
    // The start equals the length, so nothing is removed and the answer is the unchanged length.
    EXPECT_EQ(s.RemoveRange(1, 1), 1);
    EXPECT_EQ(Text(s), u"b");
    SharedUniString spaces(U(u"\t x y \r\n"));
    spaces.TrimLeadingSpaces();
    spaces.TrimTrailingSpaces();
    EXPECT_EQ(Text(spaces), u"x y");
    // Replacing a character by itself counts as no replacement, although the text holds one space.
    EXPECT_EQ(spaces.ReplaceChar(' ', ' '), 0);
    EXPECT_EQ(spaces.RemoveChar(' '), 1);
    EXPECT_EQ(Text(spaces), u"xy");
}

TEST(SharedUniStringTest, ReplaceAllNeverRescansItsReplacement)
{
    struct Case {
        const char16_t* text;
        const char16_t* what;
        const char16_t* with;
        bool ignoreCase;
        const char16_t* result;
        int32_t count;
    };
    // "aaa" with "a" to "aa" gives six units and a count of 3, since the search goes on behind
    // each inserted text. "aaaa" with "aa" gives two matches that do not overlap. An empty search
    // text matches nothing, and a null replacement deletes the matches.
    const Case cases[] = {
        {u"AB-ab-aB", u"ab", u"X", true, u"X-X-X", 3},
        {u"AB-ab-aB", u"ab", u"X", false, u"AB-X-aB", 1},
        {u"aaa", u"a", u"aa", false, u"aaaaaa", 3},
        {u"aaaa", u"aa", u"b", false, u"bb", 2},
        {u"abc", u"", u"x", false, u"abc", 0},
        {u"a-b-c", u"-", nullptr, false, u"abc", 2},
    };
    for (const Case& c : cases) {
        SharedUniString s(U(c.text));
        // Shares the buffer with s, so the last check of the loop catches a replacement made in
        // place.
        SharedUniString keep(s);
        int32_t count = c.ignoreCase ? s.ReplaceAllText(SharedUniString(U(c.what)), SharedUniString(U(c.with)))
                                     : s.ReplaceAll(U(c.what), c.with != nullptr ? U(c.with) : nullptr);
        EXPECT_EQ(count, c.count) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
        EXPECT_EQ(Text(s), c.result);
        EXPECT_EQ(Text(keep), c.text);
    }
    SharedUniString ansi("one two one");
    EXPECT_EQ(ansi.ReplaceAllAnsi("one", "1"), 2);
    EXPECT_EQ(Text(ansi), u"1 two 1");
}

// --- searching and sub-strings ---

TEST(SharedUniStringTest, SearchesAnswerZeroBasedIndexes)
{
    SharedUniString s(U(u"caf\u00E9 CAF\u00E9"));
    EXPECT_EQ(s.FindFirstChar(0x00E9), 3);
    EXPECT_EQ(s.FindCharFrom(0x00E9, 4), 8);
    EXPECT_EQ(s.FindCharFrom(0x00E9, 9), -1);
    // Single characters are matched by case: the 'C' at index 5 is passed over and the answer is
    // 0. FindText below finds that same 'C' because it ignores case.
    EXPECT_EQ(s.FindLastChar('c'), 0);
    EXPECT_EQ(SharedUniString().FindFirstChar('a'), -1);
    EXPECT_EQ(s.FindText(SharedUniString(U(u"caf")), 1), 5) << "without regard to case";
    // An empty search text answers 0, not the start index 3.
    EXPECT_EQ(s.FindText(SharedUniString(), 3), 0);
    EXPECT_EQ(s.FindText(SharedUniString(U(u"x")), 99), -1);
    UniChar withZero[] = {'a', 0, 'b', 'c'};
    SharedUniString withZeroUnit;
    withZeroUnit.AssignUniChars(withZero, 4);
    EXPECT_EQ(withZeroUnit.FindText(SharedUniString(U(u"bc")), 0), -1) << "the scan stops at a zero unit";
    EXPECT_EQ(withZeroUnit.FindText(SharedUniString(U(u"bc")), 2), 2);
}

TEST(SharedUniStringTest, SubstringsShareTheWholeAndCutTheRest)
{
    SharedUniString s(U(u"abcdef"));
    SharedUniString whole = s.Substring(0, 100);
    EXPECT_EQ(whole.Chars(), s.Chars());
    EXPECT_EQ(Text(s.Substring(2, 2)), u"cd");
    // The negative start is moved to 0 and the count is kept at 2, so the result is "ab" and not
    // an empty string.
    EXPECT_EQ(Text(s.Substring(-3, 2)), u"ab");
    EXPECT_EQ(Text(s.Substring(4, -1)), u"");
    EXPECT_EQ(Text(s.Substring(9, 2)), u"");
    EXPECT_EQ(Text(s.SubstringFrom(4)), u"ef");
    EXPECT_EQ(Text(s.Prefix(2)), u"ab");
    EXPECT_EQ(Text(s.Suffix(2)), u"ef");
    // A suffix longer than the text is the whole string, and it shares the buffer instead of
    // copying it.
    EXPECT_EQ(s.Suffix(10).Chars(), s.Chars());
}

// --- conversions out ---

TEST(SharedUniStringTest, ConversionsOutRespectTheirRoom)
{
    if (GetDefaultIntlMgr() != nullptr)
        GTEST_SKIP() << "the cases name the built-in conversions";
    SharedUniString s(U(u"\u00E9t\u00E9s"));
    unsigned char p[8];
    // Room includes the length byte, so 3 bytes hold two characters. For C strings it includes the
    // closing zero: room 4 gives three characters, and room 1 gives only the zero.
    EXPECT_EQ(s.ToMacPString(p, 3), 2);
    EXPECT_EQ(p[1], 0x8E);
    EXPECT_EQ(s.ToAnsiPString(p, 8), 4);
    EXPECT_EQ(p[1], 0xE9);
    char c[4];
    s.ToAnsiCString(c, 4);
    EXPECT_EQ(std::string(c), "\xE9t\xE9");
    s.ToMacCString(c, 1);
    EXPECT_EQ(c[0], 0);
    Handle h = s.ToMacTextHandle();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(gMemoryMgr->GetHandleSize(h), 4u) << "the closing zero falls outside";
    EXPECT_EQ(uint8_t((*h)[0]), 0x8E);
    // The handle belongs to the caller, so the test has to dispose of it.
    gMemoryMgr->DisposeHandle(h);
}

TEST(SharedUniStringTest, ParseLongReadsTheSign)
{
    struct Case {
        const char16_t* text;
        int32_t value;
    };
    // Reading stops at the first unit that is not a digit, so "42abc" gives 42. Text without
    // leading digits gives 0, even after a minus sign.
    const Case cases[] = {{u"-5", -5}, {u"42abc", 42}, {u"", 0}, {u"-", 0}, {u"x9", 0}, {u"2147483647", 2147483647}};
    for (const Case& c : cases)
        EXPECT_EQ(SharedUniString(U(c.text)).ParseLong(), c.value) << int(c.value);
}

TEST(SharedUniStringTest, CompareUniCStringsOrdersAsSigned16Bit)
{
    EXPECT_EQ(CompareUniCStrings(U(u"abc"), U(u"abd")), -1);
    EXPECT_EQ(CompareUniCStrings(U(u"abc"), U(u"abc")), 0);
    EXPECT_EQ(CompareUniCStrings(U(u"ab"), U(u"a")), 1);
    // Read as a signed 16-bit number, 0x8000 is -32768 and so comes before 'a', which is 97.
    EXPECT_EQ(CompareUniCStrings(U(u"\u8000"), U(u"a")), -1) << "units from 0x8000 order first";
}

// --- inline codes ---

TEST(SharedUniStringTest, InlineCodesAreSkippedAsInvisible)
{
    // x, a code of value 2 (four units), y, z
    const UniChar units[] = {'x', 2, 'd', 'd', 2, 'y', 'z'};
    SharedUniString s;
    s.AssignUniChars(units, 7);
    EXPECT_EQ(s.CountVisibleChars(100), 3);
    EXPECT_EQ(s.CountVisibleChars(1), 1);
    EXPECT_EQ(s.CountVisibleCharsFromEnd(), 3);
    // The code takes up units 1 to 4, so skipping from its start lands on 'y' at 5. Visible
    // positions count from 0: position 1 is 'y', and position 3, past the three visible
    // characters, answers the length 7.
    EXPECT_EQ(s.SkipInlineCodes(1), 5);
    EXPECT_EQ(s.IndexOfVisibleChar(1), 5);
    EXPECT_EQ(s.IndexOfVisibleChar(3), 7);
    EXPECT_EQ(s.FindCharSkippingCodes('d'), -1) << "units inside a code are not found";
    EXPECT_EQ(s.FindCharSkippingCodes('z', 5), 6);
    EXPECT_EQ(Text(s.StripInlineCodes()), u"xyz");
    const UniChar cut[] = {'a', 4, 'b'};   // a code running past the end
    SharedUniString damaged;
    damaged.AssignUniChars(cut, 3);
    // Skipping stops at the string's length of 3 instead of running on past the buffer.
    EXPECT_EQ(damaged.SkipInlineCodes(1), 3);
    EXPECT_EQ(Text(damaged.StripInlineCodes()), u"a");
    EXPECT_EQ(damaged.CountVisibleChars(3), 1);
}

// --- template tags ---

TEST(SharedUniStringTest, TagsAreFoundWithTheirNumbers)
{
    SharedUniString page(U(u"<!--row5;1--> x <!--row;3-->body<!--/row-->"));
    SharedUniString name(U(u"row"));
    int32_t length = 0;
    int32_t number = -1;
    // The first tag is 13 units long and " x " adds 3, hence 16. The second tag "<!--row;3-->" has
    // 12 units, and its number follows the semicolon.
    int32_t at = page.FindTag(0, name, &length, /*closing=*/false, &number, /*commentForm=*/true);
    EXPECT_EQ(at, 16) << "a tag with a digit before the \";\" is skipped";
    EXPECT_EQ(length, 12);
    EXPECT_EQ(number, 3);
    SharedUniString body;
    // The answer is the position just behind the closing tag, which here is the end of the page.
    EXPECT_EQ(page.ExtractTagContent(0, name, &number, &body, true), int32_t(page.Length()));
    EXPECT_EQ(Text(body), u"body");

    SharedUniString plain(U(u"<cell;;2><cell>text"));
    // "<cell;;2>" does not count as a match, so the tag found starts behind its 9 units. A tag
    // without a number reports 0, and the name is matched without regard to case.
    EXPECT_EQ(plain.FindTag(0, SharedUniString(U(u"CELL")), &length, false, &number, false), 9);
    EXPECT_EQ(number, 0);
    body.AssignUniCString(U(u"old"));
    // -2 means the opening tag was found but no closing one, and the old body text is cleared. -1
    // means there was no opening tag at all.
    EXPECT_EQ(plain.ExtractTagContent(0, SharedUniString(U(u"cell")), &number, &body, false), -2);
    EXPECT_EQ(Text(body), u"");
    EXPECT_EQ(plain.ExtractTagContent(0, SharedUniString(U(u"row")), &number, &body, false), -1);
}

// --- formatting ---

TEST(SharedUniStringTest, FormatHasNoFixedBound)
{
    std::u16string longText(5000, u'w');
    SharedUniString s;
    s.FormatPrintf("[%s]", U(longText.c_str()));
    EXPECT_EQ(s.Length(), 5002);
    EXPECT_EQ(s.CharAt(5001), ']');
    // %s takes 16-bit text and %S takes narrow text, so swapping the two arguments would misread
    // memory. %c takes one 16-bit unit, and a precision such as %.2s limits the units copied.
    s.FormatPrintf("%d|%5d|%-4x|%05.1f|%c|%S|%%|%.2s", -12, 34, 255, 3.14159, 0x00E9, "ansi", U(u"abc"));
    EXPECT_EQ(Text(s), u"-12|   34|ff  |003.1|\u00E9|ansi|%|ab");
    s.FormatPrintf("%*d|%lld|%s", 4, 7, 1LL << 40, static_cast<const UniChar*>(nullptr));
    EXPECT_EQ(Text(s), u"   7|1099511627776|(null)");
    int written = 0;
    s.FormatPrintf("a%nb", &written);
    EXPECT_EQ(Text(s), u"ab");
    EXPECT_EQ(written, 0) << "%n stores nothing";
}

} // namespace

} // namespace SharedUniStringTest_local
