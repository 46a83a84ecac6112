// A UTF-16 string of one pointer's size whose character buffer is shared by
// copies and copied on the first change (copy on write). Indexes are 0-based,
// -1 meaning not found. Buffers come from the process heap; a negative
// reference count marks a buffer that is never shared (the shared empty
// string is the one such buffer). Single-threaded: counts are plain integers.
#pragma once

#include "framework/core/VString.h"

#include <cstdarg>

// The header in front of the characters of every buffer.
struct SharedUniStringHeader {
    int32_t count;      // strings referring to the buffer; negative = never shared
    int32_t length;     // characters; the character at index length is 0
    int32_t capacity;   // characters the buffer holds besides the closing zero
};

// Releases one reference on a bare buffer (nothing for the shared empty one).
void ReleaseUniStringData(SharedUniStringHeader* header);
// Compares two zero-terminated UTF-16 strings unit by unit as signed 16-bit
// numbers: -1, 0 or 1.
int32_t CompareUniCStrings(const UniChar* a, const UniChar* b);

class SharedUniString {
public:
    SharedUniString();
    // A zero-terminated UTF-16 string; null = empty.
    SharedUniString(const UniChar* text);
    // A zero-terminated ANSI string, converted.
    explicit SharedUniString(const char* ansiText);
    // count copies of unit.
    SharedUniString(UniChar unit, int32_t count);
    SharedUniString(const SharedUniString& other);
    // Takes the other's buffer; the other becomes empty.
    SharedUniString(SharedUniString&& other) noexcept;
    ~SharedUniString();
    SharedUniString& operator=(const SharedUniString& other);
    SharedUniString& operator=(SharedUniString&& other) noexcept;

    // --- assignment ---
    // Points at the shared empty string, dropping one reference.
    void Release();
    void Assign(const SharedUniString& other);
    // The assignments answer false when no memory was left (the string is
    // then empty).
    bool AssignCopy(int32_t count, const UniChar* units);
    bool AssignUniChars(const UniChar* units, int32_t count);
    bool AssignUniCString(const UniChar* text);
    bool AssignChar(UniChar unit);
    bool AssignMacPString(const unsigned char* text);
    bool AssignAnsiPString(const unsigned char* text);
    bool AssignMacCString(const char* text);
    bool AssignAnsiCString(const char* text);
    // Set 0 Mac Roman or 1 ANSI bytes (converted), 2 UTF-16 units; any other
    // set leaves the string empty.
    bool AssignChars(const void* chars, int32_t count, int32_t charSet);
    // Item index of the string list ('STR#') listId.
    bool LoadFromStringList(int16_t listId, int16_t index);
    void MakeEmpty();

    // --- making room ---
    // Gives this string a buffer of its own; false only when no memory is left.
    bool MakeUnique();
    // A private buffer of at least n characters; the old text is not kept.
    bool PrepareWrite(int32_t n);
    // A private buffer of at least max(n, length) characters keeping the
    // text; the caller writes through the pointer and then calls SetLength.
    // Null when no memory is left.
    UniChar* BeginWrite(int32_t n);
    // Sets the length of a private buffer (cut to its capacity) and closes
    // the text with a zero.
    void SetLength(int32_t length);

    // --- appending and joining ---
    bool AppendUniChars(int32_t count, const UniChar* units);
    bool AppendChar(UniChar unit);
    bool Append(const SharedUniString& other);
    bool AppendUniCString(const UniChar* text);
    bool AppendAnsiCString(const char* text);
    static SharedUniString Concatenate(const SharedUniString& a, const SharedUniString& b);
    static SharedUniString ConcatChar(const SharedUniString& a, UniChar unit);
    static SharedUniString ConcatCharFirst(UniChar unit, const SharedUniString& a);

    // --- editing ---
    int32_t InsertCharAt(int32_t index, UniChar unit);
    int32_t InsertUniCString(int32_t index, const UniChar* text);
    int32_t RemoveRange(int32_t start, int32_t count);
    int32_t ReplaceChar(UniChar oldUnit, UniChar newUnit);
    int32_t RemoveChar(UniChar unit);
    void ReverseChars();
    void TrimTrailingSpaces();
    void TrimLeadingSpaces();
    // Every occurrence compared without regard to case; answers replacements.
    int32_t ReplaceAllText(const SharedUniString& what, const SharedUniString& with);
    // Every occurrence compared exactly; with may be null (removes).
    int32_t ReplaceAll(const UniChar* what, const UniChar* with);
    int32_t ReplaceAllAnsi(const char* what, const char* with);

    // --- searching ---
    int32_t FindCharFrom(UniChar unit, int32_t start) const;
    int32_t FindFirstChar(UniChar unit) const;
    int32_t FindLastChar(UniChar unit) const;
    // Compared without regard to case; 0 for an empty what.
    int32_t FindText(const SharedUniString& what, int32_t start) const;

    // --- sub-strings ---
    SharedUniString Substring(int32_t start, int32_t count) const;
    SharedUniString SubstringFrom(int32_t start) const;
    SharedUniString Prefix(int32_t n) const;
    SharedUniString Suffix(int32_t n) const;

    // --- conversions out ---
    // At most max - 1 bytes; answers the length byte.
    uint8_t ToMacPString(unsigned char* out, int16_t max) const;
    uint8_t ToAnsiPString(unsigned char* out, int16_t max) const;
    // At most size - 1 bytes and a zero.
    void ToMacCString(char* out, int16_t size) const;
    void ToAnsiCString(char* out, int16_t size) const;
    // A new memory-manager handle holding the Mac Roman text (no zero); null
    // when no memory is left.
    Handle ToMacTextHandle() const;
    // A leading "-" negates; decimal digits accumulate up to the first other
    // character.
    int32_t ParseLong() const;

    // --- inline codes of tokenized method text ---
    int32_t SkipInlineCodes(int32_t index) const;
    int32_t IndexOfVisibleChar(int32_t n) const;
    int32_t CountVisibleChars(int32_t limit) const;
    int32_t CountVisibleCharsFromEnd() const;
    int32_t FindCharSkippingCodes(UniChar unit, int32_t start) const;
    int32_t FindCharSkippingCodes(UniChar unit) const;
    SharedUniString StripInlineCodes() const;

    // --- template tags ---
    int32_t FindTag(int32_t start, const SharedUniString& name, int32_t* outLength, bool closing,
        int32_t* outNumber, bool commentForm) const;
    // Index after the closing tag; -1 without an opening tag, -2 without a
    // closing one.
    int32_t ExtractTagContent(int32_t start, const SharedUniString& name, int32_t* outNumber,
        SharedUniString* outText, bool commentForm) const;

    // --- formatting ---
    // printf-style directives; %s takes a zero-terminated UTF-16 string, %S
    // an ANSI one, %c a UTF-16 unit, %C an ANSI character. The result has
    // exactly the length formatted (no fixed bound).
    void FormatPrintf(const char* format, ...);
    void FormatV(const char* format, va_list args);

    // --- accessors ---
    const UniChar* Chars() const { return fChars; }
    int32_t Length() const { return Header()->length; }
    int32_t Capacity() const { return Header()->capacity; }
    int32_t RefCount() const { return Header()->count; }
    bool IsEmpty() const { return Header()->length == 0; }
    // 0 outside 0..length - 1.
    UniChar CharAt(int32_t index) const;

private:
    explicit SharedUniString(SharedUniStringHeader* header);

    SharedUniStringHeader* Header() const;
    // A new buffer for n characters (count 1, length n, zero at n); the
    // shared empty string for n = 0; null when no memory is left.
    static SharedUniStringHeader* Allocate(int32_t n);
    // A new buffer holding a's units then b's.
    static SharedUniStringHeader* ConcatInto(const UniChar* a, int32_t aCount, const UniChar* b,
        int32_t bCount);
    bool IsShared() const;
    // Index of the first unit of what (as a run of count units) at or after
    // start, compared exactly or by the default manager; -1 when none.
    int32_t FindRun(const UniChar* what, int32_t count, int32_t start, bool exact) const;
    int32_t ReplaceRuns(const UniChar* what, int32_t whatCount, const UniChar* with,
        int32_t withCount, bool exact);

    UniChar* fChars;
};
