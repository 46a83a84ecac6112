// Text comparison, case folding and word breaks of Mac Roman text runs: the
// ordered comparison used for sorting and equality and the comparison in
// which "@" of the second text is a wildcard (searches, name lookups), both
// by the collation the structure asks for (sort tables, the toolbox's
// order, the German variant that reads the sharp s as "ss", or the simple
// double-byte collation); folding to upper case without accents; and the
// test that decides where an identifier ends. Every input gives a result;
// temporary copies are freed before returning.
#pragma once

#include "platform/toolbox/TbTypes.h"

// Results of the comparisons.
constexpr int16_t kTextEqual = 0;
constexpr int16_t kTextAfter = 1;    // the first text sorts after the second
constexpr int16_t kTextBefore = 2;   // the first text sorts before the second

// Collation settings (byte 54 of the customisation block).
constexpr int16_t kCollationTables = 0;     // any value not listed below
constexpr int16_t kCollationToolbox = 128;
constexpr int16_t kCollationGerman = 130;
constexpr int16_t kCollationDoubleByteA = 10;
constexpr int16_t kCollationDoubleByteB = 11;
constexpr int16_t kCollationDoubleByteC = 12;

constexpr unsigned char kWildcardChar = '@';
constexpr unsigned char kMacSharpS = 167;

// Word-break answers of IsWordBreakAt.
constexpr int16_t kInsideWord = 0;
constexpr int16_t kWordBreak = 257;

// --- settings ---

void SetCollationMode(int16_t mode);
int16_t CollationMode();
// The structure's own pair of 256-byte tables (equivalence, order), copied;
// null for either clears them and the default pair is used.
void SetStructureSortTables(const uint8_t* equivalence, const uint8_t* order);
bool HasStructureSortTables();
// Restricts "@" to the first and the last position of the second text.
void SetWildcardAtEndsOnly(bool endsOnly);
// The double-byte collation switch: the ordered comparison without sort
// tables compares by character codes (single-byte letters folded).
void SetDoubleByteCollation(bool on);
// Encoded references in names: when enabled, a name that is a reference
// compares by its number; sub-kinds 1 and 7 count from the two bases.
void SetNameReferences(bool enabled, int32_t baseOfKind1, int32_t baseOfKind7);

// The program's default pair (equivalence: every character to its upper-case
// unaccented form; order: classes in that order, within a class the plain
// letter first, then accented, then lower case) and the folding table.
const uint8_t* DefaultEquivalenceTable();
const uint8_t* DefaultOrderTable();
const uint8_t* FoldingTable();

// --- comparison ---

// The comparison of two runs; with wildcard, "@" in b matches any run of a.
int16_t CompareText(const void* a, const void* b, int32_t lengthA, int32_t lengthB, bool wildcard);
int16_t CompareTextPStr(const unsigned char* a, const unsigned char* b, bool wildcard);
int16_t ComparePStrOrdered(const unsigned char* a, const unsigned char* b);
// The same comparison with "@" an ordinary character: for names, which are
// never patterns (a variable "a@" is not every variable that starts with a).
int16_t CompareNamesLiteral(const unsigned char* a, const unsigned char* b);
int16_t CompareTextOrdered(const void* a, const void* b, int32_t lengthA, int32_t lengthB);
// Names that may be encoded references (kind byte 5, sub-kind 0..7, a 32-bit
// number in host order): two references compare by number (0 equal, 1 when
// the second is smaller, 2 when larger); otherwise CompareTextPStr with
// wildcard.
constexpr unsigned char kNameReferenceKind = 5;
int16_t CompareNameOrRef(const unsigned char* a, const unsigned char* b);

// A text held in a handle.
struct TextRef {
    int16_t length;
    Handle text;
};
// A cell of a value table; kind 2 holds a text.
struct TextCell {
    int16_t kind;
    TextRef ref;
};
constexpr int16_t kTextCellKind = 2;
// Compared with wildcard; the handles' lock states are restored.
int16_t CompareTextHandles(const TextRef& a, const TextRef& b);
// False only when both hold the same bytes (same length).
bool TextRefsDiffer(const TextRef& a, const TextRef& b);
bool TextCellsDiffer(const TextCell& a, const TextCell& b);

// --- case folding ---

// Folds the run in place (upper case, accents removed); the resulting length
// is left in TextLengthWord.
void FoldTextCase(void* text, int32_t length);
extern int32_t TextLengthWord;
// One character in upper case: without its accent (UpperCaseChar), or
// keeping it (CaseConvertChar).
unsigned char UpperCaseChar(unsigned char c);
unsigned char CaseConvertChar(unsigned char c);
// Equal lengths: 1 when both are equal after folding, else 0. Different
// lengths: the 1-based position of the pattern in the folded text, 0 when
// absent or when the text is the shorter.
int32_t TextEqualsFolded(const void* pattern, const void* text, int32_t patternLength, int32_t textLength);
int32_t PStrEqualsFolded(const unsigned char* pattern, const unsigned char* text);

// --- word breaks ---

// kInsideWord when the character at the 0-based position belongs to a word
// (letters, digits, "_" and the identifier characters; "<>" of an
// interprocess name), else kWordBreak. Positions outside the text are breaks.
int16_t IsWordBreakAt(const unsigned char* text, int32_t length, int32_t position);
