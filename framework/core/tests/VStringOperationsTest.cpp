// The string operations: copying out, handles, case, counting and
// containment, comparisons (with and without the international manager),
// templates, replacing, the UTF-16 byte forms and the plain primitives.
#include "framework/core/VString.h"

#include "framework/core/VAnsiStr.h"
#include "framework/core/VAnsiText.h"
#include "framework/core/VIntlMgr.h"
#include "framework/core/VMacStr.h"
#include "framework/core/VMacText.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/VStr.h"
#include "framework/core/VStringPrimitives.h"
#include "framework/core/VText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace VStringOperationsTest_local {

namespace {

// Positions in a VString run from 1 to GetLength(), so the loop starts at 1 and includes the last
// one. GetUniChar answers a UTF-16 unit whatever the string's own set, which lets one u"" literal
// check Mac, ANSI and UTF-16 strings alike.
std::u16string Units(const VString& s)
{
    std::u16string out;
    for (int32_t i = 1; i <= s.GetLength(); ++i)
        out.push_back(char16_t(s.GetUniChar(i)));
    return out;
}

// Replaces the text from a literal by offset 0 and an explicit count, so no closing zero is
// needed. The cast is there because char16_t and UniChar are distinct types of the same width.
void SetUnits(VString& s, const std::u16string& text)
{
    s.FromUniChars(reinterpret_cast<const UniChar*>(text.data()), 0, int32_t(text.size()));
}

// A buffer form and a handle form for each of the three character sets. Tests that loop over this
// list expect the same text from all six.
const int32_t kAllClasses[] = {kStringClassUniBuffer, kStringClassUniText, kStringClassMacBuffer,
    kStringClassMacText, kStringClassAnsiBuffer, kStringClassAnsiText};

// The factory hands over a new object, and the unique_ptr frees it at the end of each loop pass.
std::unique_ptr<VString> NewOfClass(int32_t code)
{
    return std::unique_ptr<VString>(NewStringOfClass(code));
}

// With the program's international manager running.
class VStringIntlTest : public ::testing::Test {
protected:
    // The manager is global state. It has to be shut down after each test, because the tests
    // without this fixture, and those that skip themselves while a manager runs, would otherwise
    // see it.
    void SetUp() override { InitIntlManager(kDialectEnglishUS); }
    void TearDown() override { ShutdownIntlManager(); }
};

// --- comparing ---

TEST_F(VStringIntlTest, CompareTextGoesThroughTheManager)
{
    // Options 0 ignores case and options 1 compares exactly. The expected value is the sign from
    // the receiver's side: -1 when a sorts before b, 1 when it sorts after.
    struct Case {
        std::u16string a;
        std::u16string b;
        int32_t options;
        int32_t expected;
    };
    // Case does not order the same way in each exact row: plain "abc" sorts after "ABC" (1), while
    // the accented lower-case word sorts before its capitals (-1). In the wildcard rows "abc@"
    // accepts "abcdef", but "ab" already ends before the c and stays smaller.
    const Case cases[] = {
        {u"abc", u"ABC", 0, 0},
        {u"abc", u"ABC", 1, 1},
        {u"abc", u"abd", 0, -1},
        {u"\u00E9l\u00E8ve", u"\u00C9L\u00C8VE", 0, 0},    // French: case folds
        {u"\u00E9l\u00E8ve", u"\u00C9L\u00C8VE", 1, -1},         // exact: lower case first
        {u"\u00E9l\u00E8ve", u"ELEVE", 0, 1},              // accents count
        {u"abcdef", u"abc@", 0, 0},                         // the manager's wildcard
        {u"ab", u"abc@", 0, -1},
    };
    // Both UTF-16 storage forms are the receiver in turn, while the argument stays a handle text.
    for (int32_t code : {kStringClassUniBuffer, kStringClassUniText}) {
        for (const Case& c : cases) {
            auto a = NewOfClass(code);
            VText b;
            SetUnits(*a, c.a);
            SetUnits(b, c.b);
            EXPECT_EQ(a->CompareText(b, c.options), c.expected)
                << std::string(c.a.begin(), c.a.end()) << " options " << c.options;
        }
    }
    VStr<31> a;
    VStr<31> pattern;
    SetUnits(a, u"abcdef");
    SetUnits(pattern, u"abc@");
    // These are the operands that compare equal through the manager in the table above. The check
    // after it makes sure that the plain comparison leaves the manager's wildcard setting on for
    // later callers.
    EXPECT_NE(a.CompareTextPlain(pattern, 0), 0) << "no wildcard for the plain comparison";
    EXPECT_TRUE(GetDefaultIntlMgr()->IsWildcardEnabled()) << "the switch is put back";
    VMacText mac;
    mac.FromMacCString("ABCDEF");
    EXPECT_EQ(mac.CompareText(pattern, 0), 0) << "byte strings compare as UTF-16 copies";
}

TEST_F(VStringIntlTest, FindComparesEachCandidateAsCompareText)
{
    VStr<31> text;
    VStr<31> pattern;
    SetUnits(text, u"xxABCx");
    SetUnits(pattern, u"abc");
    // The result is a position counted from 1, and 0 means not found. With options 0 "abc" matches
    // "ABC" at 3; with options 1 it matches nowhere.
    EXPECT_EQ(text.Find(pattern, 1, 0), 3);
    EXPECT_EQ(text.Find(pattern, 1, 1), 0);
    // The pattern has three characters, so the candidate at 4 is "BCx" and the @ stands for the x.
    // The candidate at 3, "ABC", already fails on its first character.
    SetUnits(pattern, u"bc@");
    EXPECT_EQ(text.Find(pattern, 1, 0), 4) << "a final wildcard matches the candidate's last character";
    VText text300;
    // 300 units are more than the 255 that a fixed string holds, so a pattern copied into one
    // would be cut. The match must start right after the two x.
    std::u16string body(300, u'p');
    SetUnits(text300, u"xx" + body);
    VText long300;
    SetUnits(long300, body);
    EXPECT_EQ(text300.Find(long300, 1, 0), 3) << "long patterns are found whole";
}

TEST(VStringCompareTest, CompareToCStringsPascalStringsAndUnits)
{
    VAnsiText text;
    text.FromAnsiCString("Caf\xE9");
    EXPECT_EQ(text.CompareTextToCString("caf\xE9", kCharSetAnsi, 0), 0);
    // Byte 0x8E in Mac Roman and 0xE9 in ANSI are the same letter, so the set argument decides how
    // the C string's bytes are read before comparing.
    EXPECT_EQ(text.CompareTextToCString("caf\x8E", kCharSetMacRoman, 0), 0) << "the Mac e acute";
    EXPECT_EQ(text.CompareTextToCString("cafe", kCharSetAnsi, 1), -1) << "exact: C before c";
    // At 300 characters, cutting just one side to a fixed length would make the result non-zero.
    std::string longText(300, 'q');
    VText q;
    q.FromAnsiCString(longText.c_str());
    EXPECT_EQ(q.CompareTextToCString(longText.c_str(), kCharSetOwn, 1), 0);

    VStr<31> u;
    SetUnits(u, u"Zeta");
    // The first byte is the length, 4, and no closing zero follows. Exactly compared, Z (0x5A)
    // comes before z (0x7A), hence -1 with options 1.
    const unsigned char pascal[] = {4, 'z', 'e', 't', 'a'};
    EXPECT_EQ(static_cast<VUniString&>(u).CompareToPString(pascal, kCharSetAnsi, 0), 0);
    EXPECT_EQ(static_cast<VUniString&>(u).CompareToPString(pascal, kCharSetAnsi, 1), -1);
    // "Zet" is a prefix of "Zeta", so the longer receiver is the greater one.
    const UniChar units[] = {'Z', 'e', 't', 0};
    EXPECT_EQ(static_cast<VUniString&>(u).CompareToUniCString(units, 1), 1);

    // The sign is taken from the argument's side, the reverse of CompareTextToCString: for the
    // text "abc" the shorter "ab" gives -1 and the later "abd" gives 1. Case is ignored.
    struct LengthCase {
        const char* text;
        const char* other;
        int32_t expected;
    };
    const LengthCase lengthCases[] = {
        {"abc", "ab", -1}, {"abc", "abcd", 1}, {"abc", "ABC", 0}, {"abc", "abd", 1}, {"abd", "abc", -1},
    };
    for (const LengthCase& c : lengthCases) {
        VStr<31> s;
        s.FromAnsiCString(c.text);
        EXPECT_EQ(s.CompareLengthFirst(c.other), c.expected) << c.other << " against " << c.text;
    }
}

// --- copying out ---

TEST(VStringCopyOutTest, UniPascalStringsAndHandles)
{
    for (int32_t code : kAllClasses) {
        auto s = NewOfClass(code);
        s->FromAnsiCString("abcdef");
        UniChar out[16] = {};
        // The limit counts characters and not the length unit. Of "abcdef" four are kept, out[0]
        // holds 4 and the characters fill out[1] to out[4].
        s->ToUniPString(out, 4);
        EXPECT_EQ(out[0], 4) << "class " << code;
        EXPECT_EQ(out[4], 'd') << "class " << code;

        struct HandleCase {
            int32_t set;
            bool terminator;
            uint32_t size;
        };
        // The size is the six characters, plus one for the terminator if asked for, times the
        // width of the set: 6, 7, 12 and 14 bytes. It depends on the requested set and not on the
        // string's class.
        const HandleCase handleCases[] = {
            {kCharSetMacRoman, false, 6}, {kCharSetAnsi, true, 7}, {kCharSetUnicode, false, 12},
            {kCharSetUnicode, true, 14},
        };
        for (const HandleCase& c : handleCases) {
            // The caller owns the returned handle and has to dispose it in each pass.
            Handle h = s->NewHandleWithText(c.set, c.terminator);
            ASSERT_NE(h, nullptr);
            EXPECT_EQ(gMemoryMgr->GetHandleSize(h), c.size) << "class " << code << " set " << c.set;
            // The content is read by count, because two of the four cases have no closing zero to
            // stop at.
            if (c.set == kCharSetUnicode)
                EXPECT_EQ(reinterpret_cast<UniChar*>(*h)[5], 'f');
            else
                EXPECT_EQ(std::string(*h, 6), "abcdef");
            gMemoryMgr->DisposeHandle(h);
        }
    }
    VStr<8> s;
    s.FromAnsiCString("abc");
    char one[1] = {'x'};
    s.ToCString(one, 1, kCharSetAnsi);
    EXPECT_EQ(one[0], 0) << "size 1 holds only the zero";
    // Three characters of two bytes each and no terminator make 6 bytes.
    Handle h = s.NewHandleWithText(kCharSetOwn, false);
    EXPECT_EQ(gMemoryMgr->GetHandleSize(h), 6u) << "own set of a UTF-16 string";
    gMemoryMgr->DisposeHandle(h);
}

TEST(VStringCopyOutTest, UniStringBytesBothWays)
{
    VText text;
    const char utf8[] = "gr\xC3\xBC\xC3\x9F";   // "grüß"
    // The size is in bytes: two letters and two pairs make 6, and the -1 leaves out the literal's
    // closing zero.
    text.FromBytes(utf8, int32_t(sizeof utf8 - 1), kCharSetUTF8);
    EXPECT_EQ(Units(text), u"gr\u00FC\u00DF");
    text.FromBytes("!", 1, kCharSetAnsi);
    EXPECT_EQ(Units(text), u"gr\u00FC\u00DF!") << "appends without emptying";
    const UniChar units[] = {'x', 'y'};
    // Three bytes hold one whole UTF-16 unit, so x is appended and the odd byte is dropped.
    text.FromBytes(units, 3, kCharSetOwn);
    EXPECT_EQ(Units(text), u"gr\u00FC\u00DF!x") << "size / 2 units";
    char out[32] = {};
    // The six characters take 8 bytes in UTF-8, as two of them need a pair. In the own set below,
    // a room of 5 bytes takes two units, and the answer is the 4 bytes used.
    EXPECT_EQ(text.ToChars(out, 0, sizeof out, kCharSetUTF8), 8);
    EXPECT_EQ(std::string(out, 8), "gr\xC3\xBC\xC3\x9F!x");
    EXPECT_EQ(text.ToChars(out, 0, 5, kCharSetOwn), 4) << "whole units only";
    VText null;
    null.SetNull(true);
    // Appending no bytes at all still turns a null string into an empty one.
    null.FromBytes(nullptr, 0, kCharSetAnsi);
    EXPECT_FALSE(null.IsNull());
}

// --- editing and search helpers ---

TEST(VStringEditTest, CaseMappingInEverySet)
{
    for (int32_t code : kAllClasses) {
        auto s = NewOfClass(code);
        s->FromAnsiCString("Caf\xE9 au lait");
        s->ToUpperCase(false);
        EXPECT_EQ(Units(*s), u"CAF\u00C9 AU LAIT") << "class " << code;
        s->ToLowerCase(false);
        EXPECT_EQ(Units(*s), u"caf\u00E9 au lait") << "class " << code;
        // Case mapping differs from the setters here: it must not clear the null flag.
        s->SetNull(true);
        s->ToUpperCase(false);
        EXPECT_TRUE(s->IsNull()) << "an empty text is left alone";
    }
    VText longText;
    longText.FromAnsiCString(std::string(100, 'm').c_str());
    longText.ToUpperCase(false);
    EXPECT_EQ(Units(longText), std::u16string(100, u'M'));
}

TEST(VStringEditTest, ReplaceAllNeverRescansAReplacement)
{
    VText text;
    VStr<8> find;
    VStr<8> replace;
    SetUnits(text, u"aXa");
    SetUnits(find, u"a");
    SetUnits(replace, u"aa");
    // Two matches exist and up to three are allowed. If the search resumed inside the inserted
    // "aa", the third replacement would be spent there and give "aaaXaa" or the like.
    text.ReplaceAll(find, replace, 1, 3);
    EXPECT_EQ(Units(text), u"aaXaa");
    SetUnits(text, u"a-a-a-a");
    SetUnits(replace, u"");
    // The text is "a-a-a-a": the a at 1 lies before the start, those at 3 and 5 are removed, and
    // the limit of 2 leaves the one at 7.
    text.ReplaceAll(find, replace, 3, 2);
    EXPECT_EQ(Units(text), u"a---a") << "from the start position, at most max count times";
    SetUnits(find, u"");
    SetUnits(replace, u"+");
    // The maximum count is what bounds an empty pattern: the five characters grow by two plus
    // signs to 7.
    text.ReplaceAll(find, replace, 1, 2);
    EXPECT_EQ(text.GetLength(), 7) << "an empty pattern still ends";
}

TEST(VStringEditTest, BackslashCountAndContains)
{
    VStr<31> path;
    path.FromAnsiCString("C:\\dir");
    // The result tells whether the backslash was there before the call. With false nothing is
    // changed; with true it is appended, so the first such call answers false and the second true.
    EXPECT_FALSE(path.EnsureTrailingBackslash(false));
    EXPECT_EQ(Units(path), u"C:\\dir");
    EXPECT_FALSE(path.EnsureTrailingBackslash(true));
    EXPECT_TRUE(path.EnsureTrailingBackslash(true));
    EXPECT_EQ(Units(path), u"C:\\dir\\");

    VMacStr<31> mac;
    // The literal is split because the hex escape would otherwise take the following b as another
    // digit.
    mac.FromAnsiCString("a\xE9" "b\xE9");
    EXPECT_EQ(mac.CountChar('\xE9'), 2) << "the ANSI e acute in a Mac text";
    EXPECT_EQ(mac.CountChar('A'), 0) << "counted exactly";

    struct Case {
        const char* text;
        const char* pattern;
        bool expected;
    };
    // Case is ignored, an empty pattern is contained in any text, even an empty one, and a pattern
    // longer than the text is not.
    const Case cases[] = {
        {"aab", "ab", false},   // the restart skips the second a
        {"xab", "ab", true},
        {"XAB", "ab", true},
        {"abc", "", true},
        {"ab", "abc", false},
        {"", "", true},
    };
    for (const Case& c : cases) {
        VAnsiText s;
        s.FromAnsiCString(c.text);
        EXPECT_EQ(s.ContainsCString(c.pattern), c.expected) << c.pattern << " in " << c.text;
    }
}

// --- templates ---

TEST(VStringTemplateTest, FormatArgsFillsDirectives)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    VStr<31> name;
    name.FromAnsiCString("Ann");
    // All rows get the same three arguments in the same order: a string, -42 and a C string. %S
    // takes a string, %d an integer and %s a C string. In the last row three mismatched arguments
    // leave only the three spaces, and the fourth directive, with no argument left, stays as
    // written.
    const Case cases[] = {
        {"%S is %d %s", "Ann is -42 (ok)"},
        {"100%% of %S", "100%% of Ann"},   // a doubled percent stays; the directive behind is replaced
        {"%x%d", "%x-42"},                 // an unknown directive consumes an argument
        {"end %", "end %"},
        {"%d %S %S %S", "   %S"},          // arguments of another kind give empty texts, then run out
    };
    for (const Case& c : cases) {
        VText text;
        text.FromAnsiCString(c.text);
        text.FormatArgs(1, name, int32_t(-42), "(ok)");
        VText expected;
        expected.FromAnsiCString(c.expected);
        EXPECT_EQ(Units(text), Units(expected)) << c.text;
    }
    VText self;
    self.FromAnsiCString("%S!");
    // The argument has to be read before the text changes. The inserted "%S!" is followed by the
    // old "!", and the %S within it is not filled again.
    self.FormatArgs(1, self);
    EXPECT_EQ(Units(self), u"%S!!") << "a string may fill itself";
    VText start;
    start.FromAnsiCString("%d %d");
    // Position 3 is the blank, so the first directive is passed over and uses up no argument; 7
    // goes to the second.
    start.FormatArgs(3, int32_t(7));
    EXPECT_EQ(Units(start), u"%d 7") << "scanning begins at the start position";
}

// --- resources ---

TEST(VStringResourceTest, WithoutAFileTheTextIsEmptyAndNotNull)
{
    VText text;
    text.FromAnsiCString("old");
    // Starting from null shows that a failed load still clears the flag.
    text.SetNull(true);
    text.LoadFromSTRList(nullptr, 128, 1, nullptr);
    EXPECT_FALSE(text.IsNull());
    EXPECT_EQ(text.GetLength(), 0);
    text.FromAnsiCString("old");
    text.LoadFromTEXT(nullptr, 128, nullptr);
    EXPECT_EQ(text.GetLength(), 0);
}

// --- primitives ---

TEST(VStringPrimitivesTest, BoundsAndTerminators)
{
    EXPECT_EQ(CStringLength("abc"), 3);
    EXPECT_EQ(CStringLength(nullptr), 0);
    const uint16_t units[] = {'a', 'b', 0};
    EXPECT_EQ(UniCStringLength(units), 2);
    char copy[8];
    CopyCString("xyz", copy);
    EXPECT_STREQ(copy, "xyz");

    unsigned char p[256];
    // The offset counts from 0, unlike VString positions: "hello " is six characters, and the next
    // five are taken.
    ExtractToPString(p, "hello world", 6, 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(p + 1), p[0]), "world");

    // The size is the whole room, including the length byte or the closing zero, so size 4 leaves
    // three characters and size 1 none. The three copy functions share this rule.
    struct Case {
        const char* source;
        int16_t size;
        const char* expected;
    };
    const Case cases[] = {{"abcdef", 4, "abc"}, {"abc", 10, "abc"}, {"abc", 1, ""}};
    for (const Case& c : cases) {
        unsigned char source[256];
        // The Pascal source is built by hand without a closing zero, so PStringToCStringMax must
        // go by the length byte and add the zero itself.
        source[0] = uint8_t(std::strlen(c.source));
        std::memcpy(source + 1, c.source, source[0]);
        // The false length 0xEE would show up in the comparison if the copy left the length byte
        // unwritten.
        unsigned char out[256] = {0xEE};
        CopyPStringMax(source, out, c.size);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), c.expected) << c.size;
        CStringToPStringMax(c.source, out, c.size);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), c.expected) << c.size;
        char cOut[256];
        PStringToCStringMax(source, cOut, c.size);
        EXPECT_STREQ(cOut, c.expected) << c.size;
    }
    unsigned char untouched[2] = {7, 7};
    CopyPStringMax(untouched, untouched, 0);
    EXPECT_EQ(untouched[0], 7) << "size 0 writes nothing";
}

} // namespace

} // namespace VStringOperationsTest_local
