/*
 * Compares, orders, searches and case-folds byte texts in Mac Roman or a double-byte script. Two
 * 256-byte tables drive most of it: one maps each character to its class, without case or accent,
 * the other ranks characters for sorting. The public comparisons clean up their input and then
 * choose between table matching, two-level table order, double-byte order and the toolbox,
 * according to settings kept in file statics. Those settings apply to every later comparison, so
 * changing one while sorted data is in use changes the order that data is expected to have.
 * Folding and folded searches stay with the built-in tables whatever the settings.
 */
#include "framework/core/TextCompare.h"

#include "framework/core/DoubleByteScript.h"
#include "framework/core/ToolboxGlue.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbScript.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Set by FoldTextCase to the length it was last given, with negative lengths recorded as 0.
int32_t TextLengthWord = 0;

namespace {

// --- the default tables (Mac Roman) ---

// Upper-case form of 0x80..0xFF keeping accents (0 keeps the byte).
constexpr uint8_t kMacUpper[128] = {
    // 0x80: Ä Å Ç É Ñ Ö Ü á à â ä ã å ç é è
    0, 0, 0, 0, 0, 0, 0, 0xE7, 0xCB, 0xE5, 0x80, 0xCC, 0x81, 0x82, 0x83, 0xE9,
    // 0x90: ê ë í ì î ï ñ ó ò ô ö õ ú ù û ü
    0xE6, 0xE8, 0xEA, 0xED, 0xEB, 0xEC, 0x84, 0xEE, 0xF1, 0xEF, 0x85, 0xCD, 0xF2, 0xF4, 0xF3, 0x86,
    // 0xA0: † ° ¢ £ § • ¶ ß ® © ™ ´ ¨ ≠ Æ Ø
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0xB0: ∞ ± ≤ ≥ ¥ µ ∂ ∑ ∏ π ∫ ª º Ω æ ø
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xAE, 0xAF,
    // 0xC0: ¿ ¡ ¬ √ ƒ ≈ ∆ « » … nbsp À Ã Õ Œ œ
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xCE,
    // 0xD0: – — “ ” ‘ ’ ÷ ◊ ÿ Ÿ ⁄ € ‹ › ﬁ ﬂ
    0, 0, 0, 0, 0, 0, 0, 0, 0xD9, 0, 0, 0, 0, 0, 0, 0,
    // 0xE0 .. 0xFF: upper-case letters and symbols
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

// Base letter of the accented letters among 0x80..0xFF (0: none). The
// ligatures and the sharp s are letters of their own.
constexpr char kMacBase[128] = {
    'A', 'A', 'C', 'E', 'N', 'O', 'U', 'A', 'A', 'A', 'A', 'A', 'A', 'C', 'E', 'E',
    'E', 'E', 'I', 'I', 'I', 'I', 'N', 'O', 'O', 'O', 'O', 'O', 'U', 'U', 'U', 'U',
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'O',
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'O',
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'A', 'A', 'O', 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 'Y', 'Y', 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 'A', 'E', 'A', 'E', 'E', 'I', 'I', 'I', 'I', 'O', 'O',
    0, 'O', 'U', 'U', 'U', 'I', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

// Gives the capital and leaves the accent: 0x8A (ä) becomes 0x80 (Ä). A 0 in the table means the
// byte has no other capital and stays as it is.
uint8_t UpperKeepingAccent(uint8_t c)
{
    if (c >= 'a' && c <= 'z')
        return uint8_t(c - 'a' + 'A');
    if (c >= 0x80 && kMacUpper[c - 0x80] != 0)
        return kMacUpper[c - 0x80];
    return c;
}

// Takes the capital first and then its base letter, so 0x8E (é) becomes 0x83 (É) and then "E".
// Characters without a base letter keep their capital form: æ becomes Æ.
uint8_t Folded(uint8_t c)
{
    uint8_t upper = UpperKeepingAccent(c);
    if (upper >= 0x80 && kMacBase[upper - 0x80] != 0)
        return uint8_t(kMacBase[upper - 0x80]);
    return upper;
}

// Builds the two built-in tables: equivalence holds each character's folded form, order its rank
// from 0 to 255. No two characters share a rank, so order can tell apart what equivalence treats
// as the same.
struct DefaultTables {
    uint8_t equivalence[256];
    uint8_t order[256];
    DefaultTables()
    {
        int order16[256];
        for (int c = 0; c < 256; ++c) {
            equivalence[c] = Folded(uint8_t(c));
            order16[c] = c;
        }
        // Classes in the order of their folded form; inside a class the
        // plain character, then the accented ones, then lower case.
        auto key = [this](int c) {
            // The accent bit weighs more than the case bit, so the class of "A" runs A, a, the
            // accented capitals, then the accented small letters. The character code in the low
            // bits makes every key unique, so the result does not depend on how the sort treats
            // ties.
            int accented = UpperKeepingAccent(uint8_t(c)) != equivalence[c] ? 1 : 0;
            int lower = UpperKeepingAccent(uint8_t(c)) != c ? 1 : 0;
            return (equivalence[c] << 12) | (accented << 10) | (lower << 9) | c;
        };
        std::sort(order16, order16 + 256, [&](int x, int y) { return key(x) < key(y); });
        // order16 lists characters by rank; this inverts it into a rank for each character.
        for (int rank = 0; rank < 256; ++rank)
            order[order16[rank]] = uint8_t(rank);
    }
};

// The tables are built on the first call, so they are ready even for callers that run during
// static initialization, and pointers into them stay valid.
const DefaultTables& Defaults()
{
    static const DefaultTables tables;
    return tables;
}

// --- settings ---

int16_t sCollation = kCollationTables;
// The two arrays below are meaningful only while this is true.
bool sHasStructureTables = false;
uint8_t sStructureEquivalence[256];
uint8_t sStructureOrder[256];
// Read by TableMatch only; the toolbox path knows wildcards at the ends anyway.
bool sWildcardEndsOnly = false;
bool sDoubleByteCollation = false;
// While this is off, names that look like references are compared as plain text, and the two bases
// are not used.
bool sReferencesEnabled = false;
int32_t sReferenceBase1 = 0;
int32_t sReferenceBase7 = 0;

using Bytes = std::vector<uint8_t>;

// Every sharp s becomes "ss".
Bytes GermanReplacement(const void* text, int32_t length)
{
    // Works on a copy that can be up to twice as long, so callers must go on with the copy's size:
    // the six bytes of "Straße" become seven. Null gives an empty copy.
    Bytes out;
    const auto* p = static_cast<const uint8_t*>(text);
    for (int32_t i = 0; i < length && p != nullptr; ++i) {
        if (p[i] == kMacSharpS) {
            out.push_back('s');
            out.push_back('s');
        } else {
            out.push_back(p[i]);
        }
    }
    return out;
}

int16_t FromOrder(int32_t order)
{
    return order < 0 ? kTextBefore : (order > 0 ? kTextAfter : kTextEqual);
}

int16_t Length16(int32_t length)
{
    // The toolbox calls get 16-bit lengths, so only the first 32767 bytes of longer texts are
    // looked at there.
    return int16_t(length < 0 ? 0 : (length > 32767 ? 32767 : length));
}

int16_t ToolboxOrder(const uint8_t* a, const uint8_t* b, int32_t la, int32_t lb)
{
    return FromOrder(ToolboxCompareText(a, b, Length16(la), Length16(lb)));
}

// Equality by the toolbox (identical bytes), else its order.
int16_t ToolboxWhole(const uint8_t* a, const uint8_t* b, int32_t la, int32_t lb)
{
    // Two texts that differ but that the toolbox ranks alike still must not count as equal, so the
    // shorter one comes first and, at equal length, the answer is kTextAfter.
    if (CompareTextRuns(a, b, Length16(la), Length16(lb)) == 0)
        return kTextEqual;
    int16_t result = ToolboxOrder(a, b, la, lb);
    return result == kTextEqual ? (la < lb ? kTextBefore : kTextAfter) : result;
}

// Orders by class first, then by length, and lets case and accents decide only between texts that
// agree in both. "ab" comes before "AC" because B and C differ in class, while "a" comes after "A"
// only through the second loop.
int16_t TwoLevelCompare(const uint8_t* a, const uint8_t* b, int32_t la, int32_t lb, const uint8_t* t,
    const uint8_t* o)
{
    int32_t n = std::min(la, lb);
    for (int32_t i = 0; i < n; ++i) {
        if (t[a[i]] != t[b[i]])
            return o[b[i]] < o[a[i]] ? kTextAfter : kTextBefore;
    }
    if (la != lb)
        return la > lb ? kTextAfter : kTextBefore;
    for (int32_t i = 0; i < n; ++i) {
        if (o[a[i]] != o[b[i]])
            return o[a[i]] > o[b[i]] ? kTextAfter : kTextBefore;
    }
    return kTextEqual;
}

// The single-star backtracking matcher: "@" of b matches any run of a; the
// last "@" met is the restart point when a later character does not match.
int16_t TableMatch(const uint8_t* a, const uint8_t* b, int32_t la, int32_t lb, const uint8_t* t,
    const uint8_t* o, bool wildcards = true)
{
    // i walks a, j walks b. restart is the place in b after the last "@", or -1 before one was
    // met; saved is where in a the current try after that "@" began; seeking means that a is being
    // scanned for the character at restart.
    int32_t i = 0;
    int32_t j = 0;
    int32_t restart = -1;
    int32_t saved = 0;
    bool seeking = false;
    auto wildcardAt = [&](int32_t k) {
        // With the ends-only setting an "@" inside the pattern is an ordinary character.
        return wildcards && k < lb && t[b[k]] == kWildcardChar && (!sWildcardEndsOnly || k == 0 || k == lb - 1);
    };
    while (i < la) {
        if (seeking) {
            // When the pattern ends with "@", restart equals lb and nothing is looked for: the
            // scan runs to the end of a, and the final test reports a match.
            if (restart < lb && t[a[i]] == t[b[restart]]) {
                saved = i;
                j = restart + 1;
                seeking = false;
            }
            ++i;
            continue;
        }
        bool backtrack = false;
        if (j >= lb) {
            // Text is left over after the pattern's end. Without an "@" the text is simply longer;
            // with one, a later occurrence may still reach the end, as for "abab" against "@ab".
            if (restart < 0)
                return kTextAfter;
            backtrack = true;
        } else if (wildcardAt(j)) {
            restart = j + 1;
            saved = i;
            seeking = true;
            continue;
        } else if (t[a[i]] != t[b[j]] && restart >= 0) {
            backtrack = true;
        }
        if (backtrack) {
            // Tries again one character after the last start. With "abcbd" against "a@bd" the
            // first "b" fails on "c", and the retry finds the "b" before "d". Since saved grows
            // with every retry, the loop ends.
            i = saved + 1;
            saved = i;
            seeking = true;
            continue;
        }
        // Ranks the classes, not the characters, so case and accents do not matter here. A
        // difference can only show up before the first "@", because later ones were sent back
        // above.
        uint8_t x = o[t[a[i]]];
        uint8_t y = o[t[b[j]]];
        if (x != y)
            return x > y ? kTextAfter : kTextBefore;
        ++i;
        ++j;
    }
    // The text is used up. It matches if the pattern is used up too or only a closing "@" remains,
    // which may stand for nothing: "abc" matches "abc@".
    if (seeking ? restart >= lb : (j >= lb || (j == lb - 1 && wildcardAt(j))))
        return kTextEqual;
    return la <= lb ? kTextBefore : kTextAfter;
}

// Characters of one or two bytes (a first byte with the high bit set).
int32_t DoubleByteCharLength(const uint8_t* text, int32_t i, int32_t length)
{
    // A first byte at the very end counts as a character of one byte, which keeps the callers from
    // reading past the text.
    return (text[i] & 0x80) != 0 && i + 1 < length ? 2 : 1;
}

int16_t DoubleByteCollation(const uint8_t* a, const uint8_t* b, int32_t la, int32_t lb)
{
    // Compares character codes with a to z raised to capitals. Two-byte codes are 0x8000 or more,
    // so they sort after all one-byte characters.
    int32_t i = 0;
    int32_t j = 0;
    int16_t firstExact = kTextEqual;
    while (i < la && j < lb) {
        int32_t na = DoubleByteCharLength(a, i, la);
        int32_t nb = DoubleByteCharLength(b, j, lb);
        uint32_t ca = na == 2 ? (uint32_t(a[i]) << 8 | a[i + 1]) : a[i];
        uint32_t cb = nb == 2 ? (uint32_t(b[j]) << 8 | b[j + 1]) : b[j];
        // Remembers the first exact difference before the case is removed. It decides only when
        // all else is equal: "ab" against "AB" gives kTextAfter, as "a" has the higher code.
        if (firstExact == kTextEqual && ca != cb)
            firstExact = ca > cb ? kTextAfter : kTextBefore;
        if (na == 1 && ca >= 'a' && ca <= 'z')
            ca -= 'a' - 'A';
        if (nb == 1 && cb >= 'a' && cb <= 'z')
            cb -= 'a' - 'A';
        if (ca != cb)
            return ca > cb ? kTextAfter : kTextBefore;
        i += na;
        j += nb;
    }
    // A text that is the beginning of the other comes first, whatever their differences in case.
    if (i < la || j < lb)
        return i < la ? kTextAfter : kTextBefore;
    return firstExact;
}

// Returns the position from 1 of the first match, or 0. The built-in folding is used even when
// structure tables are set.
int32_t FindFolded(const uint8_t* pattern, int32_t lp, const uint8_t* text, int32_t lt)
{
    const uint8_t* fold = Defaults().equivalence;
    for (int32_t p = 0; p + lp <= lt; ++p) {
        int32_t k = 0;
        while (k < lp && fold[text[p + k]] == fold[pattern[k]])
            ++k;
        if (k == lp)
            return p + 1;
    }
    return 0;
}

// Knows "@" only as the first or last byte of b: "@x@" asks whether a contains x, "x@" whether it
// begins with x and "@x" whether it ends with x. An inner "@" is compared as it stands.
int16_t CompareWithEndWildcards(const uint8_t* a, const uint8_t* b, int32_t la, int32_t lb, bool wildcards = true)
{
    if (!wildcards)
        return ToolboxWhole(a, b, la, lb);
    bool starts = lb >= 1 && b[0] == kWildcardChar;
    bool ends = lb >= 1 && b[lb - 1] == kWildcardChar;
    if (starts && ends && lb >= 2) {
        // An empty inner part is found everywhere.
        if (lb == 2)
            return kTextEqual;
        return FindFolded(b + 1, lb - 2, a, la) != 0 ? kTextEqual : kTextAfter;
    }
    if (ends) {
        int32_t n = lb - 1;
        // Cuts a to the pattern's length, so "abcdef" against "abc@" compares "abc" with "abc". A
        // shorter text keeps its own length and so does not match.
        return ToolboxWhole(a, b, std::min(la, n), n);
    }
    if (starts) {
        int32_t n = lb - 1;
        // Limiting the cut to the text's length keeps the start from falling before the first byte
        // of a.
        int32_t take = std::min(la, n);
        return ToolboxWhole(a + la - take, b + 1, take, n);
    }
    return ToolboxWhole(a, b, la, lb);
}

} // namespace

// --- settings ---

void SetCollationMode(int16_t mode)
{
    // In matching comparisons any mode other than toolbox or German means plain table matching.
    sCollation = mode;
}

int16_t CollationMode()
{
    return sCollation;
}

void SetStructureSortTables(const uint8_t* equivalence, const uint8_t* order)
{
    // Both tables are needed; a null for either returns to the built-in ones. The tables are
    // copied, so the caller may release its own afterwards.
    sHasStructureTables = equivalence != nullptr && order != nullptr;
    if (sHasStructureTables) {
        std::memcpy(sStructureEquivalence, equivalence, 256);
        std::memcpy(sStructureOrder, order, 256);
    }
}

bool HasStructureSortTables()
{
    return sHasStructureTables;
}

void SetWildcardAtEndsOnly(bool endsOnly)
{
    sWildcardEndsOnly = endsOnly;
}

void SetDoubleByteCollation(bool on)
{
    // Consulted only for comparisons without wildcards and only while no structure tables are set;
    // matching depends on DoubleByteScriptFlag instead.
    sDoubleByteCollation = on;
}

void SetNameReferences(bool enabled, int32_t baseOfKind1, int32_t baseOfKind7)
{
    sReferencesEnabled = enabled;
    sReferenceBase1 = baseOfKind1;
    sReferenceBase7 = baseOfKind7;
}

const uint8_t* DefaultEquivalenceTable()
{
    return Defaults().equivalence;
}

const uint8_t* DefaultOrderTable()
{
    return Defaults().order;
}

const uint8_t* FoldingTable()
{
    return Defaults().equivalence;
}

// --- comparison ---

namespace {

// The comparison of the matching mode by the collation in force; without
// wildcards "@" is an ordinary character.
int16_t MatchingCompare(const uint8_t* x, const uint8_t* y, int32_t lengthA, int32_t lengthB, const uint8_t* t,
    const uint8_t* o, bool wildcards)
{
    // A double-byte script overrides the collation mode, because the tables classify single bytes.
    // On this path t and o are not used.
    if (DoubleByteScriptFlag != 0 || sCollation == kCollationToolbox)
        return CompareWithEndWildcards(x, y, lengthA, lengthB, wildcards);
    if (sCollation == kCollationGerman) {
        // Both sides are expanded, so ß and "ss" match in either direction.
        Bytes ga = GermanReplacement(x, lengthA);
        Bytes gb = GermanReplacement(y, lengthB);
        return TableMatch(ga.data(), gb.data(), int32_t(ga.size()), int32_t(gb.size()), t, o, wildcards);
    }
    return TableMatch(x, y, lengthA, lengthB, t, o, wildcards);
}

} // namespace

int16_t CompareText(const void* a, const void* b, int32_t lengthA, int32_t lengthB, bool wildcard)
{
    // Null or negative lengths count as empty, and an empty side points at a static byte, so the
    // routines below never receive a null pointer.
    if (lengthA < 0 || a == nullptr)
        lengthA = 0;
    if (lengthB < 0 || b == nullptr)
        lengthB = 0;
    static const uint8_t kNothing = 0;
    const auto* x = lengthA > 0 ? static_cast<const uint8_t*>(a) : &kNothing;
    const auto* y = lengthB > 0 ? static_cast<const uint8_t*>(b) : &kNothing;

    const uint8_t* t = sHasStructureTables ? sStructureEquivalence : Defaults().equivalence;
    const uint8_t* o = sHasStructureTables ? sStructureOrder : Defaults().order;
    if (wildcard)
        return MatchingCompare(x, y, lengthA, lengthB, t, o, /*wildcards=*/true);
    // Structure tables win over the double-byte setting; the toolbox order applies only when
    // neither is set.
    if (sHasStructureTables) {
        if (sCollation == kCollationGerman) {
            Bytes ga = GermanReplacement(x, lengthA);
            Bytes gb = GermanReplacement(y, lengthB);
            return TwoLevelCompare(ga.data(), gb.data(), int32_t(ga.size()), int32_t(gb.size()), t, o);
        }
        return TwoLevelCompare(x, y, lengthA, lengthB, t, o);
    }
    if (sDoubleByteCollation)
        return DoubleByteCollation(x, y, lengthA, lengthB);
    return ToolboxOrder(x, y, lengthA, lengthB);
}

int16_t CompareTextPStr(const unsigned char* a, const unsigned char* b, bool wildcard)
{
    // A null name becomes an empty string through the zeroed length byte. The length is at most
    // 255, so it and the text always fit the 256 bytes.
    unsigned char first[256] = {0};
    unsigned char second[256] = {0};
    if (a != nullptr)
        std::memcpy(first, a, size_t(a[0]) + 1);
    if (b != nullptr)
        std::memcpy(second, b, size_t(b[0]) + 1);
    return CompareText(first + 1, second + 1, first[0], second[0], wildcard);
}

int16_t CompareNamesLiteral(const unsigned char* a, const unsigned char* b)
{
    // Unlike CompareText without wildcards, this goes through the matching comparison, so with
    // table matching names differing only in case or accents are equal, while "@" matches only
    // itself.
    const uint8_t* t = sHasStructureTables ? sStructureEquivalence : Defaults().equivalence;
    const uint8_t* o = sHasStructureTables ? sStructureOrder : Defaults().order;
    static const uint8_t kNothing = 0;
    const int32_t la = a != nullptr ? a[0] : 0;
    const int32_t lb = b != nullptr ? b[0] : 0;
    return MatchingCompare(la > 0 ? a + 1 : &kNothing, lb > 0 ? b + 1 : &kNothing, la, lb, t, o, /*wildcards=*/false);
}

int16_t ComparePStrOrdered(const unsigned char* a, const unsigned char* b)
{
    // Only b is searched for "@", so the pattern has to be the second argument.
    return CompareTextPStr(a, b, true);
}

int16_t CompareTextOrdered(const void* a, const void* b, int32_t lengthA, int32_t lengthB)
{
    return CompareText(a, b, lengthA, lengthB, true);
}

namespace {

// Recognises a name that holds a reference: the kind byte, a sub-kind from 0 to 7 and a 32-bit
// number in host order, six bytes in all. Sub-kinds 1 and 7 count from their bases: with base
// 1000, number 5 of sub-kind 1 is 1005. The output is written only on success.
bool ReadReference(const unsigned char* name, int64_t* number)
{
    if (name == nullptr || name[0] < 6 || name[1] != kNameReferenceKind || name[2] > 7)
        return false;
    int32_t value = 0;
    // Copied bytewise because the number may lie at an odd address; the 64-bit sum cannot overflow
    // when a base is added.
    std::memcpy(&value, name + 3, 4);
    int64_t n = value;
    if (name[2] == 1)
        n += sReferenceBase1;
    else if (name[2] == 7)
        n += sReferenceBase7;
    *number = n;
    return true;
}

} // namespace

int16_t CompareNameOrRef(const unsigned char* a, const unsigned char* b)
{
    int64_t first = 0;
    int64_t second = 0;
    // Numbers are compared only if both names are references; a mixed pair is compared as text.
    if (sReferencesEnabled && ReadReference(a, &first) && ReadReference(b, &second)) {
        if (first == second)
            return kTextEqual;
        return second < first ? kTextAfter : kTextBefore;
    }
    return CompareTextPStr(a, b, true);
}

namespace {

// The bytes of a reference, at most its handle's size.
int32_t RefLength(const TextRef& ref)
{
    if (ref.text == nullptr || *ref.text == nullptr || ref.length <= 0)
        return 0;
    int32_t size = int32_t(TbGetHandleSize(ref.text));
    return ref.length < size ? ref.length : size;
}

} // namespace

int16_t CompareTextHandles(const TextRef& a, const TextRef& b)
{
    // The guards last until the return, since the comparison works on raw pointers into both
    // blocks.
    HandleLockGuard lockA(a.text);
    HandleLockGuard lockB(b.text);
    return CompareText(lockA.Data(), lockB.Data(), RefLength(a), RefLength(b), true);
}

bool TextRefsDiffer(const TextRef& a, const TextRef& b)
{
    int32_t la = RefLength(a);
    int32_t lb = RefLength(b);
    // A reference whose stated length is negative or greater than its block counts as different
    // from everything, itself included. Two references of length 0 are the same even with null
    // handles.
    if (la != lb || la != a.length || lb != b.length)
        return true;
    if (la == 0)
        return false;
    // Exact bytes count here, so "a" and "A" differ, unlike in CompareTextHandles.
    return std::memcmp(*a.text, *b.text, size_t(la)) != 0;
}

bool TextCellsDiffer(const TextCell& a, const TextCell& b)
{
    // Cells that do not hold text are reported as different even from each other.
    if (a.kind != kTextCellKind || b.kind != kTextCellKind)
        return true;
    return TextRefsDiffer(a.ref, b.ref);
}

// --- case folding ---

void FoldTextCase(void* text, int32_t length)
{
    TextLengthWord = length < 0 ? 0 : length;
    auto* p = static_cast<uint8_t*>(text);
    if (p == nullptr)
        return;
    const uint8_t* fold = Defaults().equivalence;
    for (int32_t i = 0; i < length; ++i) {
        // Both bytes of a double-byte character are left alone, as folding one of them would make
        // another character. The offset is limited to what the 16-bit parameter can hold.
        if (DoubleByteScriptFlag != 0 && CharByteClass(p, int16_t(std::min(i, 32767))) != kTbSingleByte)
            continue;
        p[i] = fold[p[i]];
    }
}

unsigned char UpperCaseChar(unsigned char c)
{
    // Drops the accent, so ä gives "A", whereas CaseConvertChar gives Ä.
    return Folded(c);
}

unsigned char CaseConvertChar(unsigned char c)
{
    return UpperKeepingAccent(c);
}

int32_t TextEqualsFolded(const void* pattern, const void* text, int32_t patternLength, int32_t textLength)
{
    const auto* p = static_cast<const uint8_t*>(pattern);
    const auto* t = static_cast<const uint8_t*>(text);
    if (patternLength < 0 || p == nullptr)
        patternLength = 0;
    if (textLength < 0 || t == nullptr)
        textLength = 0;
    const uint8_t* fold = Defaults().equivalence;
    // Texts of equal length are compared whole and give 1 or 0. Otherwise the result is the
    // position, from 1, where the pattern first occurs: "cafe" in "Le Café" gives 4. An empty
    // pattern is found at 1.
    if (patternLength == textLength) {
        for (int32_t i = 0; i < textLength; ++i)
            if (fold[p[i]] != fold[t[i]])
                return 0;
        return 1;
    }
    if (textLength < patternLength)
        return 0;
    for (int32_t at = 0; at + patternLength <= textLength; ++at) {
        // A match may not begin on the second byte of a double-byte character, where it would join
        // halves of two characters.
        if (DoubleByteScriptFlag != 0 && CharByteClass(t, int16_t(std::min(at, 32767))) == kTbSecondByte)
            continue;
        int32_t k = 0;
        while (k < patternLength && fold[t[at + k]] == fold[p[k]])
            ++k;
        if (k == patternLength)
            return at + 1;
    }
    return 0;
}

int32_t PStrEqualsFolded(const unsigned char* pattern, const unsigned char* text)
{
    // A null gives 0, whereas two empty strings count as equal and give 1.
    if (pattern == nullptr || text == nullptr)
        return 0;
    return TextEqualsFolded(pattern + 1, text + 1, pattern[0], text[0]);
}

// --- word breaks ---

namespace {

// Marks the bytes that belong to words: letters, digits, the accented letters from 128 to 159, and
// a few single letters and signs such as ß, Æ, "$", "_", brackets and the apostrophe.
struct WordChars {
    bool inWord[256] = {};
    WordChars()
    {
        for (int c = 'A'; c <= 'Z'; ++c)
            inWord[c] = inWord[c + 32] = true;
        for (int c = '0'; c <= '9'; ++c)
            inWord[c] = true;
        for (int c = 128; c <= 159; ++c)
            inWord[c] = true;
        for (int c : {int('$'), 0xD7, 0xCB, 0xCC, 0xCD, 0xA7, 0xBE, 0xAE, int('_'), int(']'), int('['), int('\'')})
            inWord[c] = true;
    }
};

} // namespace

int16_t IsWordBreakAt(const unsigned char* text, int32_t length, int32_t position)
{
    // Positions count from 0; one outside the text is a break, so callers may ask about the places
    // just before and after it.
    if (text == nullptr || position < 0 || position >= length)
        return kWordBreak;
    // Each byte of a double-byte character is a break, so such characters never join into a word.
    // Positions beyond 32767 do not fit the 16-bit offset and go straight to the table.
    if (DoubleByteScriptFlag != 0 && position <= 32767
        && CharByteClass(text, int16_t(position)) != kTbSingleByte)
        return kWordBreak;
    unsigned char c = text[position];
    // The pair "<>" counts as part of a word, seen from either of its bytes; a single "<" or ">"
    // is a break.
    if (c == '<' && position + 1 < length && text[position + 1] == '>')
        return kInsideWord;
    if (c == '>' && position > 0 && text[position - 1] == '<')
        return kInsideWord;
    static const WordChars kWordChars;
    return kWordChars.inWord[c] ? kInsideWord : kWordBreak;
}
