// Pascal strings: a length byte (0 to 255) followed by that many bytes in the
// Mac character set; positions inside a string are 1-based. A function that
// writes into a caller's buffer and takes its size (length byte included)
// never writes more than size - 1 characters; the others write into full
// 256-byte buffers. Nothing here reports an error or allocates memory:
// overlong results are cut, out-of-range positions give an empty or unchanged
// result, and parsers skip what they do not understand.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int16_t kPStrBufferSize = 256;
constexpr int16_t kPStrMaxLength = 255;

// One item of a PStrConcat list: a character (0 to 255), the address of a
// Pascal string, or the end of the list (the character value -1, kPStrEnd).
// The constructors are implicit on purpose: a list is written as the plain
// items, PStrConcat(out, 256, name, ':', kPStrEnd). A plain char is taken as
// its unsigned byte, so '\xFF' is a character and not the end. Other int
// values and null strings are skipped.
class PStrItem {
public:
    constexpr PStrItem(const unsigned char* string)
        : fString(string)
        , fCharacter(kIsString)
    {
    }
    constexpr PStrItem(int character)
        : fString(nullptr)
        , fCharacter(character)
    {
    }
    constexpr PStrItem(char character)
        : fString(nullptr)
        , fCharacter(static_cast<unsigned char>(character))
    {
    }
    constexpr PStrItem(unsigned char character)
        : fString(nullptr)
        , fCharacter(character)
    {
    }

    constexpr bool IsEnd() const { return fCharacter == -1; }
    constexpr bool IsString() const { return fCharacter == kIsString; }
    constexpr bool IsCharacter() const { return fCharacter >= 0 && fCharacter <= 255; }
    constexpr const unsigned char* String() const { return fString; }
    constexpr unsigned char Character() const { return static_cast<unsigned char>(fCharacter); }

private:
    static constexpr int kIsString = -0x10000;

    const unsigned char* fString;
    int fCharacter;
};

constexpr PStrItem kPStrEnd{-1};

// --- copy and build ---

// Copies source, cut to size - 1 characters; size <= 0 leaves destination
// untouched. Source and destination may be the same buffer.
void PStrCopy(const unsigned char* source, unsigned char* destination, int16_t size);
// At most count characters of source from position first, cut to the end of
// source and to size - 1; empty when first lies past the end.
void PStrCopySub(unsigned char* destination, int16_t size, const unsigned char* source,
    int16_t first, int16_t count);
// count characters of source from position first into a destination of at
// least count + 1 bytes. A range reaching outside source is clamped to it.
void PStrMid(unsigned char* destination, const unsigned char* source, int16_t first, int16_t count);

// Appends the items in order up to kPStrEnd (or the end of the list), cut to
// size - 1 characters (size at most 256). An item may be destination itself.
template <typename... Items>
void PStrConcat(unsigned char* destination, int16_t size, const Items&... items);
void PStrConcatItems(unsigned char* destination, int16_t size, const PStrItem* items, size_t count);

// destination = the sources in order, cut to 255 characters; destination may
// be any of the sources and holds 256 bytes.
void PStrJoin(unsigned char* destination, const unsigned char* a, const unsigned char* b);
void PStrJoin3(unsigned char* destination, const unsigned char* a, const unsigned char* b,
    const unsigned char* c);
void PStrJoin4(unsigned char* destination, const unsigned char* a, const unsigned char* b,
    const unsigned char* c, const unsigned char* d);
void PStrJoin5(unsigned char* destination, const unsigned char* a, const unsigned char* b,
    const unsigned char* c, const unsigned char* d, const unsigned char* e);
void PStrJoin8(unsigned char* destination, const unsigned char* a, const unsigned char* b,
    const unsigned char* c, const unsigned char* d, const unsigned char* e, const unsigned char* f,
    const unsigned char* g, const unsigned char* h);

// Inserts what before position (1 to length + 1; clamped to that range) of a
// 256-byte target; only as many characters of what as fit in 255 go in.
void PStrInsert(const unsigned char* what, unsigned char* target, int16_t position);
// Removes count characters from position (1 to length), cut at the end.
void PStrDelete(unsigned char* target, int16_t position, int16_t count);
// Cuts to maximum characters when the string is at least that long, one
// fewer when the cut would keep the first byte of a double-byte character.
void PStrTruncate(unsigned char* string, int16_t maximum);
int16_t PStrLength(const unsigned char* string);
// Copies text with its first "^" replaced by the whole parameter (the message
// placeholder); all three are 256-byte strings and may be the same buffer.
void PStrReplaceCaret(unsigned char* destination, const unsigned char* text,
    const unsigned char* parameter);
// Replaces the leading interprocess mark 0xD7 of a name of two or more
// characters by "<>", in place (cut to 255).
void NormalizeInterprocessPrefix(unsigned char* name);

// --- search and compare ---

// Position of pattern in text by bytes, 0 when absent; an empty pattern is
// found at 1.
int16_t PStrPos(const unsigned char* pattern, const unsigned char* text);
// The same, never matching from inside a double-byte character; an empty
// pattern gives 0.
int16_t PStrFind(const unsigned char* pattern, const unsigned char* text);
// Position of the first single-byte character equal to character, 0 when absent.
int16_t PStrFindChar(unsigned char character, const unsigned char* string);
// 0-based index of the first single-byte character equal to character in
// text[start .. length - 1], -1 when absent.
int32_t FindCharInBuffer(unsigned char character, const unsigned char* text, int32_t length,
    int32_t start);
// -1 or +1 at the first differing byte (unsigned order), else the
// difference of the lengths; case and diacritics count.
int16_t PStrCompare(const unsigned char* a, const unsigned char* b);

// --- numbers and text ---

// Decimal text of value; destination holds at least 12 bytes.
void LongToPStr(int32_t value, unsigned char* destination);
void PStrFromLong(unsigned char* destination, int32_t value);
// Digits of the first 80 characters accumulate (wrapping), each "-" toggles
// the sign, everything else is skipped.
int32_t PStrToLong(const unsigned char* string);
// Upper-case hexadecimal digits of the unsigned value; with pad, "0x" and
// leading zeros up to 4 or 8 digits. destination holds at least 32 bytes.
void LongToHexPStr(int32_t value, unsigned char* destination, bool pad);
// Value of the hexadecimal digits of string, everything else skipped; wraps.
int32_t HexPStrToLong(const unsigned char* string);
// Removes trailing, then leading spaces, then replaces each control
// character but the last character by "_".
void PStrTrimSpaces(unsigned char* string);

// Appends to a 256-byte string the text a menu shows for a shortcut: a
// tab, "Ctrl+", "Alt+" and "Shift+" for the modifiers held (in that order),
// then the key of the framework's key code: codes -1 to 90 as the
// character of that code, 128 to 137 "NumPad" and the digit, 158 to 169 F1
// to F12, and the names of Home, End, Page Up, Page Down, the arrows, Back
// Space, Del, Ins, Enter, Esc, Help ('?') and Break. Any other code adds no
// key (155 and 157 tell the debugging messages "Shortcut not
// implemented"). The result is cut at 255 characters.
void AppendShortcutText(unsigned char* string, int16_t keyCode, bool control, bool alt, bool shift);

// --- inline definitions ---

template <typename... Items>
void PStrConcat(unsigned char* destination, int16_t size, const Items&... items)
{
    // The extra end item also ends a list written without one.
    const PStrItem list[] = {PStrItem{items}..., kPStrEnd};
    PStrConcatItems(destination, size, list, sizeof...(Items) + 1);
}
