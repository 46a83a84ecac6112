/*
 * Checks how two texts are ordered, matched against a pattern with "@" as wildcard, searched and
 * split into words. The collation mode, sort tables, wildcard rule, double-byte switch and
 * name-reference bases are settings shared by the comparison calls, so the fixture resets them
 * around each test and a test sets what it needs before comparing. Most comparisons pass through
 * one helper that takes explicit lengths; the others use Pascal strings, name references or memory
 * handles. Results state where the first text stands relative to the second, while the folded
 * searches return a position counted from 1.
 */
#include "framework/core/TextCompare.h"

#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace TextCompareTest_local {

namespace {

// Settings back to the program's defaults around every test.
class TextCompareTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        SetCollationMode(kCollationTables);
        SetStructureSortTables(nullptr, nullptr);
        SetWildcardAtEndsOnly(false);
        SetDoubleByteCollation(false);
        SetNameReferences(false, 0, 0);
    }
};

// The wildcard is looked for in b, so a pattern goes second. CompareText takes both pointers first
// and then both lengths; sizes come from the strings, so no terminator is relied on.
int16_t Compare(const std::string& a, const std::string& b, bool wildcard)
{
    return CompareText(a.data(), b.data(), int32_t(a.size()), int32_t(b.size()), wildcard);
}

// Mac Roman spellings: \x8E e acute, \x8F e grave, \x83 E acute, \x90 e
// circumflex, \xA7 sharp s, \x9F u diaeresis, \x86 U diaeresis.
struct Case {
    const char* name;
    int16_t collation;
    // True installs the default equivalence and order tables as the structure's own, which selects
    // the two-level comparison; false passes null for both.
    bool structureTables;
    bool wildcard;
    std::string a;
    std::string b;
    // Where a stands relative to b, so swapping the texts of an unequal case without wildcard
    // would call for the opposite result.
    int16_t expected;
};

TEST_F(TextCompareTest, ComparisonsByCollation)
{
    // Literals such as "Stra\xA7" "e" are split because a hex escape takes in every hex digit that
    // follows, and the "e" would become part of it. In the backtracking case, the first "x" of
    // "axbxc" is followed by "b", so the matcher must go on to the second "x" to fit "a@xc". With
    // two levels, letters are compared first and case or accents break a tie: "\x8El" comes before
    // "em" because l precedes m.
    const Case cases[] = {
        // The table matcher (wildcard searches and lookups): case and accents fold.
        {"equal", kCollationTables, false, true, "abc", "abc", kTextEqual},
        {"case folds", kCollationTables, false, true, "abc", "ABC", kTextEqual},
        {"French accents fold", kCollationTables, false, true, "\x8El\x8Fve", "ELEVE", kTextEqual},
        {"before", kCollationTables, false, true, "abc", "abd", kTextBefore},
        {"after", kCollationTables, false, true, "abd", "abc", kTextAfter},
        {"shorter first", kCollationTables, false, true, "ab", "abc", kTextBefore},
        {"longer after", kCollationTables, false, true, "abc", "ab", kTextAfter},
        {"lone wildcard", kCollationTables, false, true, "anything", "@", kTextEqual},
        {"wildcard on empty", kCollationTables, false, true, "", "@", kTextEqual},
        {"prefix", kCollationTables, false, true, "abcdef", "abc@", kTextEqual},
        {"suffix", kCollationTables, false, true, "abcdef", "@def", kTextEqual},
        {"inside", kCollationTables, false, true, "abcdef", "@cd@", kTextEqual},
        {"middle", kCollationTables, false, true, "abcdef", "a@f", kTextEqual},
        {"backtracks", kCollationTables, false, true, "axbxc", "a@xc", kTextEqual},
        {"middle missing", kCollationTables, false, true, "abcdef", "a@x", kTextAfter},   // the longer text after
        {"sharp s is its own letter", kCollationTables, false, true, "Strasse", "Stra\xA7" "e", kTextBefore},
        // The German variant reads the sharp s as "ss".
        {"German Strasse", kCollationGerman, false, true, "Strasse", "Stra\xA7" "e", kTextEqual},
        {"German with wildcard", kCollationGerman, false, true, "Stra\xA7" "enbahn", "strasse@", kTextEqual},
        // The toolbox collation: end wildcards only, then the toolbox's order.
        {"toolbox prefix", kCollationToolbox, false, true, "abcdef", "abc@", kTextEqual},
        {"toolbox suffix", kCollationToolbox, false, true, "abcdef", "@def", kTextEqual},
        {"toolbox inner search folds", kCollationToolbox, false, true, "xxabcxx", "@ABC@", kTextEqual},
        {"toolbox inner missing", kCollationToolbox, false, true, "xxabxx", "@ABC@", kTextAfter},
        {"toolbox case counts", kCollationToolbox, false, true, "abc", "ABC", kTextAfter},
        // Ordered comparisons without wildcard and without the structure's tables.
        {"order before", kCollationTables, false, false, "abc", "abd", kTextBefore},
        {"order after", kCollationTables, false, false, "b", "abc", kTextAfter},
        {"order equal", kCollationTables, false, false, "abc", "abc", kTextEqual},
        {"upper case first", kCollationTables, false, false, "a", "A", kTextAfter},
        {"accent after the plain letter", kCollationTables, false, false, "\x8E", "e", kTextAfter},
        {"accent before the next letter", kCollationTables, false, false, "\x8E", "f", kTextBefore},
        {"no wildcard without the flag", kCollationTables, false, false, "abc", "a@", kTextAfter},
        // The structure's own tables: two levels.
        {"two levels: case decides last", kCollationTables, true, false, "abc", "ABC", kTextAfter},
        {"two levels: accents decide last", kCollationTables, true, false, "\x8Fl\x8Fve", "eleve", kTextAfter},
        {"two levels: letters first", kCollationTables, true, false, "\x8El", "em", kTextBefore},
        {"two levels: prefix", kCollationTables, true, false, "ELEV", "\x8Fl\x8Fve", kTextBefore},
        {"two levels German", kCollationGerman, true, false, "STRASSE", "stra\xA7" "e", kTextBefore},
        {"two levels German equal", kCollationGerman, true, false, "strasse", "stra\xA7" "e", kTextEqual},
    };
    // Mode and tables are both set for every case, the null tables included, because otherwise the
    // tables of one case would still apply to the next.
    for (const Case& c : cases) {
        SetCollationMode(c.collation);
        if (c.structureTables)
            SetStructureSortTables(DefaultEquivalenceTable(), DefaultOrderTable());
        else
            SetStructureSortTables(nullptr, nullptr);
        EXPECT_EQ(Compare(c.a, c.b, c.wildcard), c.expected) << c.name;
    }
}

TEST_F(TextCompareTest, WildcardOnlyAtTheEndsWhenAsked)
{
    SetWildcardAtEndsOnly(true);
    // With "@" taken literally, the second characters decide: "b" (0x62) sorts after "@" (0x40).
    EXPECT_EQ(Compare("abc", "a@c", true), kTextAfter) << "an ordinary character in the middle";
    EXPECT_EQ(Compare("a@c", "a@c", true), kTextEqual);
    EXPECT_EQ(Compare("abc", "ab@", true), kTextEqual);
    EXPECT_EQ(Compare("abc", "@bc", true), kTextEqual);
}

TEST_F(TextCompareTest, DoubleByteCollationFoldsSingleByteLetters)
{
    SetDoubleByteCollation(true);
    // The folded letters are equal, so the exact codes decide, and "a" (0x61) is above "A" (0x41).
    // In the next check the folded c and d already differ, so case plays no part.
    EXPECT_EQ(Compare("abc", "ABC", false), kTextAfter) << "equal but for case: the first exact difference";
    EXPECT_EQ(Compare("ABC", "abd", false), kTextBefore);
    EXPECT_EQ(Compare("ab", "abc", false), kTextBefore) << "the text that ends first sorts first";
    // Both texts share the first byte 0x88, so the second byte decides: 0x9F is below 0xA0.
    EXPECT_EQ(Compare("\x88\x9F", "\x88\xA0", false), kTextBefore) << "two-byte characters by code";
    EXPECT_EQ(Compare("\x88\x9F", "\x88\x9F", false), kTextEqual);
}

TEST_F(TextCompareTest, PascalStringsAndOrderedForms)
{
    // The first byte is the length and there is no terminator, so b is the pattern "a@", which
    // matches "abc".
    const unsigned char a[] = {3, 'a', 'b', 'c'};
    const unsigned char b[] = {2, 'a', '@'};
    EXPECT_EQ(CompareTextPStr(a, b, true), kTextEqual);
    // This form has no wildcard argument, yet "a@" still matches, so the wildcard is in force
    // here.
    EXPECT_EQ(ComparePStrOrdered(a, b), kTextEqual);
    // The result comes from c against D; the case difference in the earlier letters does not
    // decide.
    EXPECT_EQ(CompareTextOrdered("abc", "ABD", 3, 3), kTextBefore);
    EXPECT_EQ(CompareTextPStr(nullptr, b, true), kTextBefore) << "null reads as the empty text";
}

TEST_F(TextCompareTest, NameReferencesCompareByNumber)
{
    // Builds a reference as a Pascal string: the length 6 covers the kind byte, the sub-kind byte
    // and the four-byte number. memcpy stores the number in the machine's own byte order and copes
    // with its odd offset.
    auto reference = [](uint8_t subKind, int32_t number, unsigned char* out) {
        out[0] = 6;
        out[1] = kNameReferenceKind;
        out[2] = subKind;
        std::memcpy(out + 3, &number, 4);
    };
    unsigned char a[256];
    unsigned char b[256];
    reference(0, 42, a);
    reference(0, 42, b);
    // Length 8 takes in two bytes after the number. As text, b is then the longer one and a sorts
    // before it; as a reference, the number 42 alone counts.
    b[0] = 8;   // other text behind the same number
    b[7] = 'x';
    b[8] = 'y';
    EXPECT_EQ(CompareNameOrRef(a, b), kTextBefore) << "references off: compared as text";
    SetNameReferences(true, 100, 1000);
    EXPECT_EQ(CompareNameOrRef(a, b), kTextEqual);
    // Writing the reference again also sets the length back to 6, which drops the two extra bytes.
    reference(0, 41, b);
    EXPECT_EQ(CompareNameOrRef(a, b), kTextAfter) << "the second is smaller";
    // Sub-kind 1 adds the first base, 100 + 0, and sub-kind 7 the second, 1000 - 900, so both
    // stand for number 100.
    reference(1, 0, a);   // 100
    reference(7, -900, b);   // 100
    EXPECT_EQ(CompareNameOrRef(a, b), kTextEqual) << "sub-kinds 1 and 7 count from their bases";
    reference(8, 42, a);
    EXPECT_NE(CompareNameOrRef(a, b), kTextEqual) << "sub-kinds above 7 are plain names";
}

TEST_F(TextCompareTest, TextsInHandles)
{
    Handle a = TbNewHandle(5);
    Handle b = TbNewHandle(3);
    std::memcpy(*a, "abcde", 5);
    std::memcpy(*b, "abc", 3);
    // One block is locked and the other is not, so the later state checks would notice a
    // comparison that left both locked or both unlocked.
    TbLockHandle(b);
    EXPECT_EQ(CompareTextHandles(TextRef{5, a}, TextRef{3, b}), kTextAfter);
    // The length in the reference counts and not the size of the block: the first three bytes of
    // "abcde" equal "abc".
    EXPECT_EQ(CompareTextHandles(TextRef{3, a}, TextRef{3, b}), kTextEqual);
    EXPECT_EQ(TbGetHandleState(a) & kTbHandleLocked, 0) << "lock states are restored";
    EXPECT_NE(TbGetHandleState(b) & kTbHandleLocked, 0);
    EXPECT_EQ(CompareTextHandles(TextRef{50, a}, TextRef{5, a}), kTextEqual) << "lengths stop at the block";
    EXPECT_FALSE(TextRefsDiffer(TextRef{3, a}, TextRef{3, b}));
    EXPECT_TRUE(TextRefsDiffer(TextRef{4, a}, TextRef{3, b}));
    EXPECT_FALSE(TextCellsDiffer(TextCell{kTextCellKind, {3, a}}, TextCell{kTextCellKind, {3, b}}));
    // The texts are the same here; the differing kind alone makes the cells differ.
    EXPECT_TRUE(TextCellsDiffer(TextCell{1, {3, a}}, TextCell{kTextCellKind, {3, b}}));
    TbUnlockHandle(b);
    TbDisposeHandle(a);
    TbDisposeHandle(b);
}

TEST_F(TextCompareTest, FoldingAndCase)
{
    char text[] = "\x8El\x8Fve \xA7 x";
    // Folding happens in place and keeps the length: accents are dropped and letters raised, but
    // the sharp s stays one character and is not spelled out as "SS".
    FoldTextCase(text, 9);
    EXPECT_EQ(std::string(text, 9), "ELEVE \xA7 X");
    EXPECT_EQ(TextLengthWord, 9);
    EXPECT_EQ(UpperCaseChar(0x8E), 'E');
    EXPECT_EQ(CaseConvertChar(0x8E), 0x83) << "upper case keeping the accent";
    EXPECT_EQ(CaseConvertChar('q'), 'Q');
    EXPECT_EQ(CaseConvertChar('1'), '1');
    // The result is the position of the first argument within the second, counted from 1, with 0
    // for not found: "abc" starts at the third character of "xxABCxx".
    EXPECT_EQ(TextEqualsFolded("abc", "xxABCxx", 3, 7), 3);
    EXPECT_EQ(TextEqualsFolded("abc", "ABC", 3, 3), 1);
    EXPECT_EQ(TextEqualsFolded("abc", "ABD", 3, 3), 0);
    EXPECT_EQ(TextEqualsFolded("abcd", "abc", 4, 3), 0) << "the text is the shorter";
    EXPECT_EQ(TextEqualsFolded("\x8E", "tete", 1, 4), 2) << "accents fold";
    const unsigned char pattern[] = {2, 'B', 'c'};
    const unsigned char in[] = {4, 'a', 'b', 'c', 'd'};
    EXPECT_EQ(PStrEqualsFolded(pattern, in), 2);
}

TEST_F(TextCompareTest, WordBreaks)
{
    const unsigned char text[] = "<>name_1 x$y[0]+\xA7";
    int32_t length = int32_t(sizeof text - 1);
    // One digit for each of the 17 characters. Only the blank at position 8 and the "+" at 15 are
    // breaks; the pair "<>", the underscore, digits, "$", the square brackets and the sharp s
    // count as inside a word.
    const char* expected = "00000000100000010";   // 0 inside a word, 1 a break
    for (int32_t i = 0; i < length; ++i)
        EXPECT_EQ(IsWordBreakAt(text, length, i), expected[i] == '0' ? kInsideWord : kWordBreak)
            << "position " << i;
    // Positions just past the end and before the start are breaks too, so a caller scanning
    // outwards for a word's edges stops there.
    EXPECT_EQ(IsWordBreakAt(text, length, length), kWordBreak);
    EXPECT_EQ(IsWordBreakAt(text, length, -1), kWordBreak);
    const unsigned char lone[] = "a<b>";
    // "<" at position 1 is followed by "b", and ">" at 3 is preceded by it, so neither belongs to
    // a "<>" pair.
    EXPECT_EQ(IsWordBreakAt(lone, 4, 1), kWordBreak) << "< without > is a break";
    EXPECT_EQ(IsWordBreakAt(lone, 4, 3), kWordBreak);
}

} // namespace

} // namespace TextCompareTest_local
