// Pascal-string helpers. They run in inner loops of the interpreter and of
// list building: straight byte loops and block moves on the caller's buffers
// or on at most two 256-byte locals, never the heap. Whenever a result may
// overlap one of its inputs it is built in a local buffer first.
#include "framework/core/PStr.h"

#include "framework/core/DoubleByteScript.h"

#include "platform/toolbox/TbDebug.h"
#include "platform/toolbox/TbNumbers.h"
#include "platform/toolbox/TbScript.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// Copies, joins, edits, searches and converts strings whose byte 0 holds the length. The joins and
// item lists funnel through AppendBytes, which clips each piece against one running total, and
// they store the length byte only after the characters. Character searches, trimming and decimal
// parsing ask CharByteClass what a byte is, so that half of a double-byte character is not taken
// for a character of its own; PStrPos and the hexadecimal parser look at raw bytes. No call
// depends on an earlier one, but the editing functions and AppendShortcutText need a target that
// already has a valid length byte.
constexpr unsigned char kInterprocessMark = 0xD7;
constexpr int kPStrToLongScanLimit = 80;
// LongToPStr copies this text for INT32_MIN, the one value whose magnitude does not fit in an
// int32_t. The leading 0x0B is the length: a sign and ten digits.
const unsigned char kMinLongText[] = "\x0B-2147483648";

int Min(int a, int b)
{
    return a < b ? a : b;
}

// Tests where string begins, not where it ends; null counts as outside the buffer. The one caller
// uses the answer to choose between writing in place and writing through a local.
bool Overlaps(const unsigned char* string, const unsigned char* buffer, int size)
{
    return string != nullptr && string >= buffer && string < buffer + size;
}

// Appends up to limit characters in total; answers the new length.
int AppendBytes(unsigned char* out, int length, int limit, const unsigned char* bytes, int count)
{
    // The room left is limit - length, so a piece is cut rather than refused: with length 250,
    // limit 255 and count 10, five bytes go in. A full buffer or a count of zero or less leaves
    // the length as it was.
    int n = Min(count, limit - length);
    if (n <= 0)
        return length;
    std::memmove(out + 1 + length, bytes, size_t(n));
    return length + n;
}

// Null parts are skipped. Destination is written only by the last copy, after every part has been
// read, so a part may be destination itself.
void JoinStrings(unsigned char* destination, const unsigned char* const* parts, int count)
{
    if (destination == nullptr)
        return;
    unsigned char joined[kPStrBufferSize];
    int length = 0;
    for (int i = 0; i < count; ++i) {
        if (parts[i] != nullptr)
            length = AppendBytes(joined, length, kPStrMaxLength, parts[i] + 1, parts[i][0]);
    }
    joined[0] = static_cast<unsigned char>(length);
    std::memcpy(destination, joined, size_t(length) + 1);
}

bool IsSingleByteAt(const unsigned char* string, int position)
{
    // Positions count from 1 because byte 0 is the length, while CharByteClass takes an offset
    // from 0 into the characters.
    return CharByteClass(string + 1, int16_t(position - 1)) == kTbSingleByte;
}

int HexDigitValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

// --- copy and build ---

void PStrCopy(const unsigned char* source, unsigned char* destination, int16_t size)
{
    if (size <= 0 || source == nullptr || destination == nullptr)
        return;
    int n = Min(source[0], size - 1);
    // The characters move before the length byte is stored, and memmove allows both arguments to
    // be the same buffer.
    std::memmove(destination + 1, source + 1, size_t(n));
    destination[0] = static_cast<unsigned char>(n);
}

void PStrCopySub(unsigned char* destination, int16_t size, const unsigned char* source,
    int16_t first, int16_t count)
{
    if (size <= 0 || source == nullptr || destination == nullptr)
        return;
    // A first below 1 is raised without shortening count: first 0 with count 3 gives characters 1
    // to 3.
    if (first < 1)
        first = 1;
    // What remains from first to the end of source: length 5 and first 4 leave 2. A first past the
    // end makes this zero or negative, which ends in the empty result below.
    int available = source[0] - first + 1;
    int n = Min(Min(count, available), size - 1);
    if (n > 0)
        std::memmove(destination + 1, source + first, size_t(n));
    else
        n = 0;
    destination[0] = static_cast<unsigned char>(n);
}

void PStrMid(unsigned char* destination, const unsigned char* source, int16_t first, int16_t count)
{
    // Callers promise a range inside source; clamping to source costs nothing
    // and keeps a broken promise from reading or writing past the strings.
    PStrCopySub(destination, kPStrBufferSize, source, first, count);
}

void PStrConcatItems(unsigned char* destination, int16_t size, const PStrItem* items, size_t count)
{
    if (destination == nullptr || size <= 0)
        return;
    // The local buffer holds 256 bytes and the length must fit in one byte, so a larger size
    // brings no more room.
    if (size > kPStrBufferSize)
        size = kPStrBufferSize;
    int limit = size - 1;

    // This first pass finds the end of the list and whether an item refers to destination; it must
    // finish before anything is written, since writing in place would overwrite that item before
    // it is read.
    size_t end = 0;
    bool mentionsDestination = false;
    for (; end < count && !items[end].IsEnd(); ++end) {
        if (items[end].IsString() && Overlaps(items[end].String(), destination, size))
            mentionsDestination = true;
    }

    unsigned char local[kPStrBufferSize];
    unsigned char* out = mentionsDestination ? local : destination;
    int length = 0;
    for (size_t i = 0; i < end; ++i) {
        const PStrItem& item = items[i];
        // An item that is neither a character nor a non-null string falls through both branches
        // and adds nothing.
        if (item.IsCharacter()) {
            if (length < limit)
                out[1 + length++] = item.Character();
        } else if (item.IsString() && item.String() != nullptr) {
            length = AppendBytes(out, length, limit, item.String() + 1, item.String()[0]);
        }
    }
    out[0] = static_cast<unsigned char>(length);
    if (mentionsDestination)
        std::memcpy(destination, local, size_t(length) + 1);
}

// The joins build in a local buffer in every case, so the result is the
// first 255 characters of the sources in order whichever of them is also
// the destination.
void PStrJoin(unsigned char* destination, const unsigned char* a, const unsigned char* b)
{
    const unsigned char* parts[] = {a, b};
    JoinStrings(destination, parts, 2);
}

void PStrJoin3(unsigned char* destination, const unsigned char* a, const unsigned char* b,
    const unsigned char* c)
{
    const unsigned char* parts[] = {a, b, c};
    JoinStrings(destination, parts, 3);
}

void PStrJoin4(unsigned char* destination, const unsigned char* a, const unsigned char* b,
    const unsigned char* c, const unsigned char* d)
{
    const unsigned char* parts[] = {a, b, c, d};
    JoinStrings(destination, parts, 4);
}

void PStrJoin5(unsigned char* destination, const unsigned char* a, const unsigned char* b,
    const unsigned char* c, const unsigned char* d, const unsigned char* e)
{
    const unsigned char* parts[] = {a, b, c, d, e};
    JoinStrings(destination, parts, 5);
}

void PStrJoin8(unsigned char* destination, const unsigned char* a, const unsigned char* b,
    const unsigned char* c, const unsigned char* d, const unsigned char* e, const unsigned char* f,
    const unsigned char* g, const unsigned char* h)
{
    const unsigned char* parts[] = {a, b, c, d, e, f, g, h};
    JoinStrings(destination, parts, 8);
}

void PStrInsert(const unsigned char* what, unsigned char* target, int16_t position)
{
    if (what == nullptr || target == nullptr)
        return;
    unsigned char inserted[kPStrBufferSize];
    // Copying first keeps the inserted characters intact while the tail of target moves.
    PStrCopy(what, inserted, kPStrBufferSize);   // what may be target itself
    int length = target[0];
    if (position < 1)
        position = 1;
    if (position > length + 1)
        position = int16_t(length + 1);
    // The existing characters take precedence: a target of 250 accepts at most 5 new ones, so the
    // shifted tail ends at byte 255 at the latest.
    int n = Min(inserted[0], kPStrMaxLength - length);
    if (n <= 0)
        return;
    // Opens a gap of n bytes. The count is that of the characters from position to the end, zero
    // when appending at length + 1.
    std::memmove(target + position + n, target + position, size_t(length - position + 1));
    std::memcpy(target + position, inserted + 1, size_t(n));
    target[0] = static_cast<unsigned char>(length + n);
}

void PStrDelete(unsigned char* target, int16_t position, int16_t count)
{
    if (target == nullptr)
        return;
    int length = target[0];
    if (position < 1 || position > length || count <= 0)
        return;
    // Cuts count to what exists from position on. For "abcdef" with position 3 and count 2, the
    // two bytes "ef" move from 5 to 3 and the length becomes 4.
    int n = Min(count, length - position + 1);
    std::memmove(target + position, target + position + n, size_t(length - position - n + 1));
    target[0] = static_cast<unsigned char>(length - n);
}

void PStrTruncate(unsigned char* string, int16_t maximum)
{
    if (string == nullptr || string[0] < maximum)
        return;
    int length = maximum < 0 ? 0 : maximum;
    // Offset length - 1 is the last byte that would be kept. If it is the first half of a
    // double-byte character, it goes too, so the string does not end in half a character.
    if (length > 0 && CharByteClass(string + 1, int16_t(length - 1)) == kTbFirstByte)
        --length;
    string[0] = static_cast<unsigned char>(length);
}

int16_t PStrLength(const unsigned char* string)
{
    return string != nullptr ? string[0] : 0;
}

void PStrReplaceCaret(unsigned char* destination, const unsigned char* text,
    const unsigned char* parameter)
{
    if (destination == nullptr || text == nullptr)
        return;
    // Only the first caret is looked for, and carets inside the parameter are copied as they are.
    // With "Delete ^?" seven characters precede the caret and one follows it.
    const unsigned char* caret = static_cast<const unsigned char*>(std::memchr(text + 1, '^', text[0]));
    // Without a caret or a parameter the text is copied unchanged, so a null parameter leaves the
    // caret visible.
    if (caret == nullptr || parameter == nullptr) {
        PStrCopy(text, destination, kPStrBufferSize);
        return;
    }
    unsigned char result[kPStrBufferSize];
    int before = int(caret - (text + 1));
    int length = AppendBytes(result, 0, kPStrMaxLength, text + 1, before);
    length = AppendBytes(result, length, kPStrMaxLength, parameter + 1, parameter[0]);
    length = AppendBytes(result, length, kPStrMaxLength, caret + 1, text[0] - before - 1);
    result[0] = static_cast<unsigned char>(length);
    std::memcpy(destination, result, size_t(length) + 1);
}

void NormalizeInterprocessPrefix(unsigned char* name)
{
    if (name == nullptr || name[0] <= 1 || name[1] != kInterprocessMark)
        return;
    // One mark becomes two characters, so the length grows by one. A name of 5 becomes 6, and its
    // characters 2 to 5 move to 3 to 6.
    int length = Min(name[0] + 1, kPStrMaxLength);
    // The rest moves one place up; at 255 characters its last one drops.
    std::memmove(name + 3, name + 2, size_t(length - 2));
    name[1] = '<';
    name[2] = '>';
    name[0] = static_cast<unsigned char>(length);
}

// --- search and compare ---

int16_t PStrPos(const unsigned char* pattern, const unsigned char* text)
{
    if (pattern == nullptr || text == nullptr)
        return 0;
    int patternLength = pattern[0];
    if (patternLength == 0)
        return 1;
    // A pattern longer than the text makes the upper bound less than 1, so the loop does not run
    // and the answer is 0.
    for (int start = 1; start <= text[0] - patternLength + 1; ++start) {
        if (std::memcmp(text + start, pattern + 1, size_t(patternLength)) == 0)
            return int16_t(start);
    }
    return 0;
}

int16_t PStrFind(const unsigned char* pattern, const unsigned char* text)
{
    if (pattern == nullptr || text == nullptr)
        return 0;
    unsigned char p[kPStrBufferSize];
    unsigned char t[kPStrBufferSize];
    PStrCopy(pattern, p, kPStrBufferSize);
    PStrCopy(text, t, kPStrBufferSize);
    int patternLength = p[0];
    if (patternLength == 0)
        return 0;
    if (PStrCompare(p, t) == 0)
        return 1;
    // A match must start on a byte of the same class as the pattern's first byte. Equal byte
    // values are not enough, because the second half of a double-byte character can have the value
    // of an ordinary character.
    int16_t firstClass = CharByteClass(p + 1, 0);
    for (int start = 1; start <= t[0] - patternLength + 1; ++start) {
        if (t[start] != p[1])
            continue;
        if (CharByteClass(t + 1, int16_t(start - 1)) != firstClass)
            continue;
        if (std::memcmp(t + start + 1, p + 2, size_t(patternLength - 1)) == 0)
            return int16_t(start);
    }
    return 0;
}

int16_t PStrFindChar(unsigned char character, const unsigned char* string)
{
    if (string == nullptr)
        return 0;
    for (int i = 1; i <= string[0]; ++i) {
        if (string[i] == character && IsSingleByteAt(string, i))
            return int16_t(i);
    }
    return 0;
}

int32_t FindCharInBuffer(unsigned char character, const unsigned char* text, int32_t length,
    int32_t start)
{
    if (text == nullptr || length <= 0)
        return -1;
    if (start < 0)
        start = 0;
    // Without double-byte script each byte is a character, so a plain memchr from start will do.
    // The hit is turned back into an index from the beginning of text, not from start.
    if (DoubleByteScriptFlag == 0) {
        if (start >= length)
            return -1;
        const void* hit = std::memchr(text + start, character, size_t(length - start));
        return hit != nullptr ? int32_t(static_cast<const unsigned char*>(hit) - text) : -1;
    }
    // Walk from the start of the text, a whole character at a time, so that
    // the classification holds beyond the 16-bit offsets of the toolbox call
    // and a start inside a double-byte character is handled.
    for (int32_t i = 0; i < length;) {
        if (CharByteClass(text + i, 0) == kTbFirstByte) {
            i += 2;
            continue;
        }
        if (i >= start && text[i] == character)
            return i;
        ++i;
    }
    return -1;
}

int16_t PStrCompare(const unsigned char* a, const unsigned char* b)
{
    static const unsigned char kEmpty[1] = {0};
    if (a == nullptr)
        a = kEmpty;
    if (b == nullptr)
        b = kEmpty;
    int common = Min(a[0], b[0]);
    for (int i = 1; i <= common; ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    // With all common bytes equal the shorter string sorts first, and the result may exceed 1 in
    // size: "ab" against "abcd" gives -2. Callers should test the sign, not compare with -1 or 1.
    // A null string compares as an empty one.
    return int16_t(a[0] - b[0]);
}

// --- numbers and text ---

void LongToPStr(int32_t value, unsigned char* destination)
{
    if (destination == nullptr)
        return;
    if (value == INT32_MIN)
        PStrCopy(kMinLongText, destination, kPStrBufferSize);
    else
        TbNumToString(value, destination);
}

void PStrFromLong(unsigned char* destination, int32_t value)
{
    LongToPStr(value, destination);
}

int32_t PStrToLong(const unsigned char* string)
{
    if (string == nullptr)
        return 0;
    // Unsigned arithmetic makes overflow wrap modulo 2^32 instead of being undefined: "4294967297"
    // reads as 1.
    uint32_t value = 0;
    bool negative = false;
    int end = Min(string[0], kPStrToLongScanLimit);
    for (int i = 1; i <= end; ++i) {
        int16_t byteClass = CharByteClass(string + 1, int16_t(i - 1));
        if (byteClass == kTbFirstByte) {
            ++i;                        // skip the following byte too
            continue;
        }
        if (byteClass != kTbSingleByte)
            continue;
        unsigned char c = string[i];
        // Signs count wherever they stand and separators vanish, so "1-2" reads as -12 and
        // "1,234.50" as 123450.
        if (c >= '0' && c <= '9')
            value = value * 10 + uint32_t(c - '0');
        else if (c == '-')
            negative = !negative;
    }
    return int32_t(negative ? 0u - value : value);
}

void LongToHexPStr(int32_t value, unsigned char* destination, bool pad)
{
    if (destination == nullptr)
        return;
    static const char kDigits[] = "0123456789ABCDEF";
    uint32_t bits = uint32_t(value);
    int digitCount = 1;
    // Counts the significant digits, at least one so that zero shows "0". Stopping at 8 keeps the
    // shift at 28 or less, since shifting a 32-bit value by 32 is undefined.
    while (digitCount < 8 && (bits >> (4 * digitCount)) != 0)
        ++digitCount;
    int length = 0;
    int width = digitCount;
    if (pad) {
        // 0x1F has two digits and pads to "0x001F"; 0x12345 has five and pads to "0x00012345".
        width = digitCount <= 4 ? 4 : 8;
        destination[++length] = '0';
        destination[++length] = 'x';
    }
    for (int i = width - 1; i >= 0; --i)
        destination[++length] = static_cast<unsigned char>(kDigits[(bits >> (4 * i)) & 0xF]);
    destination[0] = static_cast<unsigned char>(length);
}

int32_t HexPStrToLong(const unsigned char* string)
{
    if (string == nullptr)
        return 0;
    uint32_t value = 0;
    for (int i = 1; i <= string[0]; ++i) {
        // A "0x" prefix needs no special case: the zero adds nothing and the "x" is not a digit,
        // so it is skipped.
        int digit = HexDigitValue(string[i]);
        if (digit >= 0)
            value = value * 16 + uint32_t(digit);
    }
    return int32_t(value);
}

void PStrTrimSpaces(unsigned char* string)
{
    if (string == nullptr)
        return;
    // Trimming the end first settles the all-spaces case: end reaches 0, start stays at 1 and the
    // length comes out as 0. A space value inside a double-byte character stops either loop.
    int end = string[0];
    while (end > 0 && string[end] == ' ' && IsSingleByteAt(string, end))
        --end;
    int start = 1;
    while (start <= end && string[start] == ' ' && IsSingleByteAt(string, start))
        ++start;
    int length = end - start + 1;
    std::memmove(string + 1, string + start, size_t(length));
    string[0] = static_cast<unsigned char>(length);
    // Runs after the move and the new length, so positions refer to the trimmed text. The bound
    // leaves the last character alone, even if it is a control character.
    for (int i = 1; i < length; ++i) {
        if (string[i] < 32 && IsSingleByteAt(string, i))
            string[i] = '_';
    }
}

namespace {

// The length byte doubles as the write position and is raised with each character, so the string
// is valid after every step and stops growing at 255.
void AppendText(unsigned char* string, const char* text)
{
    for (; *text != 0 && string[0] < kPStrMaxLength; ++text)
        string[++string[0]] = uint8_t(*text);
}

// The names of the keys 138 to 156 (null: none).
const char* const kNamedKeys[] = {"Home", "End", "Page Up", "Page Down", "Left Arrow", "Right Arrow", "Up Arrow",
    "Down Arrow", nullptr, nullptr, nullptr, "Back Space", "Del", "Ins", "Enter", "Esc", "?", nullptr, "Break"};
constexpr int16_t kFirstNamedKey = 138;
constexpr int16_t kFirstNumPadKey = 128;
constexpr int16_t kFirstFunctionKey = 158;
constexpr int16_t kLastFunctionKey = 169;

} // namespace

void AppendShortcutText(unsigned char* string, int16_t keyCode, bool control, bool alt, bool shift)
{
    AppendText(string, "\t");
    if (control)
        AppendText(string, "Ctrl+");
    if (alt)
        AppendText(string, "Alt+");
    if (shift)
        AppendText(string, "Shift+");
    char key[8] = {};
    if (keyCode >= -1 && keyCode <= 90) {
        // The code is stored as a single byte, so -1 becomes 0xFF.
        if (string[0] < kPStrMaxLength)
            string[++string[0]] = uint8_t(keyCode);
        return;
    }
    if (keyCode >= kFirstNumPadKey && keyCode < kFirstNumPadKey + 10) {
        AppendText(string, "NumPad");
        // Only the first element is set; the zeros from the initialiser end the text. Code 131
        // gives "NumPad3".
        key[0] = char('0' + (keyCode - kFirstNumPadKey));
        AppendText(string, key);
        return;
    }
    if (keyCode >= kFirstFunctionKey && keyCode <= kLastFunctionKey) {
        std::snprintf(key, sizeof key, "F%d", keyCode - kFirstFunctionKey + 1);
        AppendText(string, key);
        return;
    }
    constexpr int16_t kUnnamedA = 155;
    constexpr int16_t kUnnamedB = 157;
    // The tab and modifier names are already in the string at this point and stay there; only the
    // key name is left out.
    if (keyCode == kUnnamedA || keyCode == kUnnamedB) {
        TbDebugString(reinterpret_cast<const unsigned char*>("\x18Shortcut not implemented"));
        return;
    }
    // The table is indexed by code minus 138, so the order and the null gaps in kNamedKeys must be
    // kept: 149 gives index 11, "Back Space". Codes outside the table, or on a null entry, add
    // nothing.
    const int32_t named = keyCode - kFirstNamedKey;
    if (named >= 0 && named < int32_t(std::size(kNamedKeys)) && kNamedKeys[named] != nullptr)
        AppendText(string, kNamedKeys[named]);
}
