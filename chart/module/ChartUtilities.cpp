/*
 * Small helpers for the chart code: colour conversion, bits and rounding, Pascal strings, numbers
 * as text, handle blocks, patterns, the key map and page sizes. Strings carry their length in byte
 * 0 and their characters from index 1, at most 255, and the editing functions work in place, so a
 * buffer that may grow to full length needs 256 bytes. FormatReal, StripZeros and ParseReal share
 * one decimal point, taken from gChart, and so read each other's output. The handle functions
 * report failure through an error code or a null handle.
 */
#include "chart/module/ChartUtilities.h"

#include "chart/module/ChartGlobals.h"
#include "chart/module/ChartMemory.h"

#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbNumbers.h"
#include "platform/toolbox/TbPort.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace plotwell {

namespace {

struct ColorRow {
    int32_t constant;
    ChartRGB rgb;
};
// Searched in both directions, by constant and by exact colour. Components run from 0 to 65535.
constexpr ColorRow kColors[] = {
    { kColorBlack, { 0, 0, 0 } },
    { kColorWhite, { 65535, 65535, 65535 } },
    { kColorRed, { 56683, 2242, 1698 } },
    { kColorGreen, { 0, 32768, 4528 } },
    { kColorBlue, { 0, 0, 54272 } },
    { kColorCyan, { 577, 43860, 60159 } },
    { kColorMagenta, { 62167, 2134, 34028 } },
    { kColorYellow, { 64512, 62333, 1327 } },
};

// One in 16.16 fixed point: 1.5 is 0x18000.
constexpr int32_t kFixedOne = 0x10000;

unsigned char DecimalPoint()
{
    // Falls back to a full stop while the globals do not exist or hold no character, so numbers
    // can be formatted before they are set up.
    return gChart != nullptr && gChart->decimalPoint != 0 ? uint8_t(gChart->decimalPoint) : '.';
}

void SetText(unsigned char* text, const char* source)
{
    // Longer text is cut to 255 characters, the most a length byte can express.
    const size_t length = std::min<size_t>(std::strlen(source), 255);
    text[0] = uint8_t(length);
    std::memcpy(text + 1, source, length);
}

void FillPattern(Pattern* pattern, uint8_t even, uint8_t odd)
{
    for (int row = 0; row < 8; ++row)
        pattern->pat[row] = row % 2 == 0 ? even : odd;
}

TbKeyMap Keys()
{
    TbKeyMap keys{};
    TbGetKeys(&keys);
    return keys;
}

} // namespace

// --- colours ---

ChartRGB ColorConstantToRGB(int32_t constant)
{
    for (const ColorRow& row : kColors) {
        if (row.constant == constant)
            return row.rgb;
    }
    // An unknown constant comes out as black.
    return { 0, 0, 0 };
}

int32_t RGBToColorConstant(const ChartRGB& rgb)
{
    // All three components must match exactly; a colour close to a row's is not found and gives 0.
    for (const ColorRow& row : kColors) {
        if (row.rgb.red == rgb.red && row.rgb.green == rgb.green && row.rgb.blue == rgb.blue)
            return row.constant;
    }
    return 0;
}

uint32_t PackRGB(const ChartRGB& rgb)
{
    // Keeps the high byte of each component, with red on top and the low byte zero: 56683, 2242,
    // 1698 becomes 0xDD080600.
    return (uint32_t(rgb.red >> 8) << 24) | (uint32_t(rgb.green >> 8) << 16) | (uint32_t(rgb.blue >> 8) << 8);
}

ChartRGB UnpackRGB(uint32_t packed)
{
    // Multiplying by 257 repeats the byte in both halves, so 255 gives the full 65535 where a
    // plain shift would stop at 65280.
    const auto component = [packed](int shift) { return uint16_t(((packed >> shift) & 0xFF) * 257); };
    return { component(24), component(16), component(8) };
}

uint32_t PackedColorOfConstant(int32_t constant)
{
    return PackRGB(ColorConstantToRGB(constant));
}

int32_t ConstantOfPackedColor(uint32_t packed)
{
    return RGBToColorConstant(UnpackRGB(packed));
}

// --- bits and numbers ---

uint16_t SetBit16(uint16_t word, int16_t bit) { return uint16_t(word | (1u << (bit & 15))); }
// The bit number wraps instead of shifting out of range: 17 acts on bit 1. The 32-bit forms wrap
// at 32.
uint16_t ClearBit16(uint16_t word, int16_t bit) { return uint16_t(word & ~(1u << (bit & 15))); }
bool TestBit16(uint16_t word, int16_t bit) { return (word >> (bit & 15) & 1u) != 0; }
uint32_t SetBit32(uint32_t word, int16_t bit) { return word | (1u << (bit & 31)); }
uint32_t ClearBit32(uint32_t word, int16_t bit) { return word & ~(1u << (bit & 31)); }
bool TestBit32(uint32_t word, int16_t bit) { return (word >> (bit & 31) & 1u) != 0; }
bool TestBit11(uint16_t value) { return TestBit16(value, 11); }

int32_t RoundFixed(int32_t value)
{
    // Halves go away from zero: 0x18000 gives 2 and -0x18000 gives -2. The 64-bit copy keeps the
    // added half, and the negation of the smallest value, from overflowing.
    const int64_t v = value;
    return int32_t(v >= 0 ? (v + kFixedOne / 2) / kFixedOne : -((-v + kFixedOne / 2) / kFixedOne));
}

int32_t RoundToMultiple(int32_t a, int32_t b)
{
    // A zero step returns the value unchanged. Work is done on magnitudes, so the sign of the step
    // does not matter, and an exact half goes towards zero: with step 10, 15 gives 10, 16 gives 20
    // and -16 gives -20.
    if (b == 0)
        return a;
    const int64_t magnitude = std::llabs(int64_t(a));
    const int64_t step = std::llabs(int64_t(b));
    const int64_t down = magnitude / step * step;
    const int64_t rest = magnitude - down;
    const int64_t rounded = rest * 2 > step ? down + step : down;
    return int32_t(a < 0 ? -rounded : rounded);
}

// --- Pascal strings ---

void CopyPString(const unsigned char* source, unsigned char* destination, int16_t max)
{
    // A negative maximum gives an empty string. The destination needs one byte more than the
    // maximum, for the length; overlapping strings are allowed.
    const uint8_t length = uint8_t(std::clamp<int32_t>(std::min<int32_t>(source[0], max), 0, 255));
    std::memmove(destination + 1, source + 1, length);
    destination[0] = length;
}

void AppendPString(unsigned char* destination, const unsigned char* source)
{
    // What does not fit in 255 characters is dropped from the end of the source.
    const int32_t room = 255 - destination[0];
    const int32_t length = std::min<int32_t>(source[0], room);
    std::memmove(destination + 1 + destination[0], source + 1, size_t(length));
    destination[0] = uint8_t(destination[0] + length);
}

void AppendPChar(unsigned char* destination, unsigned char c)
{
    if (destination[0] < 255)
        destination[++destination[0]] = c;
}

int16_t FindPString(const unsigned char* text, const unsigned char* pattern)
{
    // Positions count from 1, which leaves 0 free for not found: "ca" in "abcabc" gives 3. An
    // empty pattern is never found.
    if (pattern[0] == 0 || pattern[0] > text[0])
        return 0;
    for (int32_t i = 1; i + pattern[0] - 1 <= text[0]; ++i) {
        if (std::memcmp(text + i, pattern + 1, pattern[0]) == 0)
            return int16_t(i);
    }
    return 0;
}

void DeletePChars(int16_t start, int16_t count, unsigned char* text)
{
    if (start < 1 || start > text[0] || count <= 0)
        return;
    // A count running past the end is cut to the characters there are. Deleting 2 from position 3
    // of "abcdef" moves "ef" down and leaves "abef".
    count = int16_t(std::min<int32_t>(count, text[0] - start + 1));
    std::memmove(text + start, text + start + count, size_t(text[0] - start - count + 1));
    text[0] = uint8_t(text[0] - count);
}

void InsertPString(unsigned char* text, int16_t count, int16_t position, const unsigned char* insert)
{
    // The position is held between 1 and one past the end, where inserting means appending. If
    // room runs out, the inserted text is shortened, not the existing tail. The tail moves up
    // first, as the new characters would overwrite it.
    position = int16_t(std::clamp<int32_t>(position, 1, text[0] + 1));
    count = int16_t(std::clamp<int32_t>(std::min<int32_t>(count, insert[0]), 0, 255 - text[0]));
    std::memmove(text + position + count, text + position, size_t(text[0] - position + 1));
    std::memcpy(text + position, insert + 1, size_t(count));
    text[0] = uint8_t(text[0] + count);
}

void ReplacePString(const unsigned char* pattern, const unsigned char* replacement, unsigned char* text)
{
    // Replaces the first occurrence only. Deleting before inserting frees the pattern's room for
    // the replacement.
    const int16_t at = FindPString(text, pattern);
    if (at == 0)
        return;
    DeletePChars(at, pattern[0], text);
    InsertPString(text, replacement[0], at, replacement);
}

uint16_t FindChar(unsigned char c, int16_t from, int16_t to, const unsigned char* text)
{
    // The range is cut to the string. Not found is 0xFFFF here, unlike the 0 of FindPString.
    for (int32_t i = std::max<int16_t>(from, 1); i <= std::min<int32_t>(to, text[0]); ++i) {
        if (text[i] == c)
            return uint16_t(i);
    }
    return 0xFFFF;
}

void NumToPString(int32_t value, unsigned char* text)
{
    TbNumToString(value, text);
}

void FormatReal(double value, int16_t digits, unsigned char* text)
{
    // Large enough for the longest double, 309 digits before the point, with a sign and 30
    // decimals; SetText then cuts to 255.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", std::clamp<int>(digits, 0, 30), value);
    SetText(text, buffer);
    const unsigned char point[2] = { 1, '.' };
    const int16_t at = FindPString(text, point);
    if (at != 0)
        text[at] = DecimalPoint();
}

void FormatFixed(int32_t value, int16_t digits, unsigned char* text)
{
    FormatReal(double(value) / kFixedOne, digits, text);
    // The cut to 15 characters comes after the full text is written, so the buffer has to hold the
    // uncut text.
    text[0] = std::min<uint8_t>(text[0], 15);
}

void StripZeros(unsigned char* text)
{
    const unsigned char point = DecimalPoint();
    // Without a decimal point nothing is stripped, so "100" keeps its zeros. "2.500" becomes
    // "2.5", and "3.00" loses its point too and becomes "3".
    if (FindChar(point, 1, text[0], text) == 0xFFFF)
        return;
    while (text[0] > 0 && text[text[0]] == '0')
        --text[0];
    if (text[0] > 0 && text[text[0]] == point)
        --text[0];
}

bool ParseReal(const unsigned char* text, double* value)
{
    // Room for 255 characters and the terminating zero strtod needs.
    char buffer[257];
    std::memcpy(buffer, text + 1, text[0]);
    buffer[text[0]] = 0;
    const unsigned char point = DecimalPoint();
    if (point != '.') {
        for (int i = 0; i < text[0]; ++i) {
            if (uint8_t(buffer[i]) == point)
                buffer[i] = '.';
        }
    }
    char* end = nullptr;
    const double parsed = std::strtod(buffer, &end);
    // Nothing parsed, as for an empty string. Trailing blanks are accepted, other leftovers are
    // not, and on failure the caller's value stays untouched.
    if (end == buffer)
        return false;
    while (*end == ' ')
        ++end;
    if (*end != 0)
        return false;
    *value = parsed;
    return true;
}

bool ParseSmallNumber(const unsigned char* text, int16_t* value)
{
    // Digits alone, no sign or blanks. Five digits reach at most 99999, which the 32-bit sum
    // holds, so the limit of 32767 can be tested afterwards.
    if (text[0] < 1 || text[0] > 5)
        return false;
    int32_t number = 0;
    for (int i = 1; i <= text[0]; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        number = number * 10 + (text[i] - '0');
    }
    if (number > 32767)
        return false;
    *value = int16_t(number);
    return true;
}

// --- memory ---

void ZeroBlock(void* address, int32_t count)
{
    if (address != nullptr && count > 0)
        std::memset(address, 0, size_t(count));
}

bool EqualBytes(const void* a, const void* b, int32_t count)
{
    return count <= 0 || std::memcmp(a, b, size_t(count)) == 0;
}

OSErr ResizeHandleZeroed(Handle h, int32_t size)
{
    if (h == nullptr)
        return 0;
    // The old size must be read before resizing to know where the new bytes begin. The block may
    // move, so *h is read again after it. A null handle counts as success.
    const int32_t old = TbGetHandleSize(h);
    ChartSetHandleSize(h, size);
    const OSErr err = TbMemError();
    if (err == 0 && size > old)
        ZeroBlock(*h + old, size - old);
    return err;
}

OSErr CopyToNewHandle(int32_t offset, int32_t size, const void* base, Handle* out)
{
    *out = nullptr;
    if (size < 0 || offset < 0)
        return kTbMemFullErr;
    Handle copy = ChartNewHandle(size);
    // Gives an error even if the memory error reads 0, so a caller never sees success with a null
    // handle.
    if (copy == nullptr)
        return TbMemError() != 0 ? TbMemError() : kTbMemFullErr;
    ChartMoveBytes(static_cast<const char*>(base) + offset, *copy, size);
    *out = copy;
    return 0;
}

OSErr DeleteBytes(int32_t offset, int32_t count, Handle h)
{
    const int32_t size = TbGetHandleSize(h);
    if (offset < 0 || count <= 0 || offset >= size)
        return 0;
    // The tail moves down before the handle shrinks, or its end would be lost. With size 10,
    // removing 3 at offset 2 moves 5 bytes from 5 to 2 and leaves 7.
    count = std::min(count, size - offset);
    ChartMoveBytes(*h + offset + count, *h + offset, size - offset - count);
    ChartSetHandleSize(h, size - count);
    return TbMemError();
}

OSErr InsertBytes(int32_t offset, int32_t count, Handle h)
{
    const int32_t size = TbGetHandleSize(h);
    if (offset < 0 || offset > size || count <= 0)
        return 0;
    // Grows first so the tail has somewhere to go; the gap still holds old bytes after the move
    // and is zeroed last. With size 10, inserting 3 at offset 4 moves 6 bytes to 7. An offset
    // equal to the size appends.
    const OSErr err = ResizeHandleZeroed(h, size + count);
    if (err != 0)
        return err;
    ChartMoveBytes(*h + offset, *h + offset + count, size - offset);
    ZeroBlock(*h + offset, count);
    return 0;
}

Handle DuplicateHandleChecked(Handle h)
{
    if (!ChartIsValidHandle(h))
        return nullptr;
    // The call takes the handle and returns the duplicate through the same variable, so a local
    // one is passed.
    Handle copy = h;
    return ChartDuplicateHandle(&copy) == 0 ? copy : nullptr;
}

int16_t PixelBufferRowBytes(int16_t depth, int16_t width)
{
    // Rounds a row up to whole 16-bit words: 10 pixels of 8 bits are 80 bits, 5 words, 10 bytes.
    // The result is 0 when the row would exceed 8190 bytes.
    const int32_t words = (int32_t(depth) * width - 1) / 16;
    if (words >= 4095)
        return 0;
    return int16_t(words * 2 + 2);
}

// --- standard patterns ---

void WhitePattern(Pattern* pattern) { FillPattern(pattern, 0x00, 0x00); }
void BlackPattern(Pattern* pattern) { FillPattern(pattern, 0xFF, 0xFF); }
void GrayPattern(Pattern* pattern) { FillPattern(pattern, 0x55, 0xAA); }
void LightGrayPattern(Pattern* pattern) { FillPattern(pattern, 0x22, 0x88); }
void DarkGrayPattern(Pattern* pattern) { FillPattern(pattern, 0xDD, 0x77); }

// --- the key map ---

bool KeyDown(int16_t code)
{
    if (code < 0 || code >= 128)
        return false;
    // Eight keys to a byte, lowest bit first: code 56 is bit 0 of byte 7.
    return (Keys().bytes[code / 8] >> (code % 8) & 1) != 0;
}
bool ShiftDown() { return (Keys().bytes[kTbKeyMapModifierByte] & kTbKeyMapShiftBit) != 0; }
bool OptionDown() { return (Keys().bytes[kTbKeyMapModifierByte] & kTbKeyMapOptionBit) != 0; }
bool CommandDown() { return (Keys().bytes[kTbKeyMapCommandByte] & kTbKeyMapCommandBit) != 0; }
bool ControlDown() { return (Keys().bytes[kTbKeyMapModifierByte] & kTbKeyMapControlBit) != 0; }

// --- the port ---

void ClipToPortRect()
{
    if (GrafPtr port = TbGetPort())
        TbClipRect(port->portRect);
}

// --- page geometry ---

Rect DefaultPageRect() { return { 0, 0, 756, 576 }; }
// The paper extends 18 beyond the page on each side, giving 612 by 792, the same size the
// fixed-point paper functions below return; change them together.
Rect DefaultPaperRect() { return { -18, -18, 774, 594 }; }
int32_t DefaultPageWidth() { return 576 * kFixedOne; }
int32_t DefaultPageHeight() { return 756 * kFixedOne; }
int32_t DefaultPaperWidth() { return 612 * kFixedOne; }
int32_t DefaultPaperHeight() { return 792 * kFixedOne; }

} // namespace plotwell
