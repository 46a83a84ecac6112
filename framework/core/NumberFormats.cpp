/*
 * Turns reals into text and back, and lays numbers or plain text into format patterns. Strings
 * come in and go out with a leading length byte and are worked on as std::string in between.
 * RealToText puts the raw double right behind the last character and ApplyNumberFormat reads it
 * from there, so the text has to be handed on unchanged in a buffer with room for both. A format
 * starting with '|' is first looked up by name in the current source; special formats are then
 * handled directly, and the others are laid out cell by cell. The format characters, noise digit
 * count and source are shared by all calls.
 */
#include "framework/core/NumberFormats.h"

#include "framework/core/CStrRoutines.h"
#include "framework/core/Dates.h"
#include "framework/core/PStr.h"
#include "framework/core/RealNumbers.h"
#include "framework/core/StringLists.h"
#include "framework/core/TextCompare.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbIntl.h"
#include "platform/toolbox/TbMath.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Longest text handed back by default. With the length byte before it and the eight-byte double
// behind it, 89 bytes hold any RealToText result.
constexpr int32_t kMaxResult = 80;
constexpr int32_t kMaxPart = 31;
constexpr uint8_t kDefaultFormatChars[kFormatCharCount] = {'#', '^', '0', '*', '.', ';', ' ', '&', '!', '-'};

uint8_t sFormatChars[kFormatCharCount] = {'#', '^', '0', '*', '.', ';', ' ', '&', '!', '-'};
int16_t sNoiseDigits = 5;
NullNumberFormatSource sNullSource;
NumberFormatSource* sSource = &sNullSource;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kSourceSlotListed = (RegisterDelegateSlot("NumberFormatSource",
    [](const void*) { return sSource != &sNullSource; }, nullptr), true);

using Text = std::string;

Text FromP(const unsigned char* p)
{
    return p != nullptr ? Text(reinterpret_cast<const char*>(p + 1), p[0]) : Text();
}

// Cuts the text to max bytes and adds no terminating zero, so only the length byte tells where it
// ends.
void ToP(const Text& text, unsigned char* out, size_t max = kMaxResult)
{
    size_t n = text.size() < max ? text.size() : max;
    out[0] = uint8_t(n);
    std::memcpy(out + 1, text.data(), n);
}

char DecimalChar()
{
    return char(TbGetIntlResource().decimalSeparator);
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The exponent of a floating text ("d.ddde+x"), 0 when it has none.
int32_t ExponentOf(const Text& text, size_t* at)
{
    size_t e = text.find_first_of("eE");
    *at = e;
    if (e == Text::npos)
        return 0;
    return int32_t(std::strtol(text.c_str() + e + 1, nullptr, 10));
}

// Adds one to the decimal digits of text (a non-negative integer text).
Text AddOneToDigits(Text digits)
{
    int32_t k = int32_t(digits.size()) - 1;
    while (k >= 0) {
        if (digits[size_t(k)] == '9') {
            digits[size_t(k)] = '0';
            --k;
            continue;
        }
        ++digits[size_t(k)];
        return digits;
    }
    // Reached when every digit was a 9: 999 has become 000 and grows to 1000. An empty text gives
    // 1.
    return "1" + digits;
}

// RealToText removes the noise of binary fractions in one of its last steps.
Text RemoveNoise(Text text, char decimal)
{
    // Looks at one digit a fixed distance from the end and, if it is 0 or 9, takes the whole run
    // it belongs to as rounding noise. With 5 noise digits, 0.1 arrives as 0.1000000000000000056;
    // the digit at index 15 is a 0 whose run reaches back to the 1, so 0.1 remains. Likewise
    // 0.2999999999999999889 becomes 0.3.
    size_t point = text.find(decimal);
    if (text.size() <= 15 || point == Text::npos)
        return text;
    int32_t noise = sNoiseDigits < 1 ? 5 : sNoiseDigits;
    int32_t at = int32_t(text.size()) - 1 - noise;   // 0-based
    // The digit looked at has to lie in the fraction; integer digits are not noise.
    if (at <= int32_t(point) || at >= int32_t(text.size()))
        return text;
    char c = text[size_t(at)];
    if (c == '9') {
        int32_t start = at;
        while (start - 1 > int32_t(point) && text[size_t(start - 1)] == '9')
            --start;
        // Nothing of the fraction is left, so the separator goes too: 2.999999999999999556 becomes
        // 3.
        if (start - 1 == int32_t(point)) {
            // The carry reaches the separator: into the integer digits.
            return AddOneToDigits(text.substr(0, point));
        }
        // The digit before the run is not a 9, so adding one cannot carry past the separator or
        // change the length of the fraction.
        Text kept = text.substr(0, size_t(start));
        Text fraction = AddOneToDigits(kept.substr(point + 1));
        return kept.substr(0, point + 1) + fraction;
    }
    if (c == '0') {
        int32_t start = at;
        while (start - 1 > int32_t(point) && text[size_t(start - 1)] == '0')
            --start;
        if (start - 1 == int32_t(point))
            return text.substr(0, point);
        return text.substr(0, size_t(start));
    }
    return text;
}

// The byte of a role.
uint8_t Role(int32_t role)
{
    return sFormatChars[role];
}

// Answers -1 for a character that is no placeholder. When two roles share a character, the lower
// role number wins.
int32_t PlaceholderRole(uint8_t c)
{
    for (int32_t role = kFormatDigitOrNothing; role <= kFormatDigitAsIs; ++role)
        if (c == sFormatChars[role])
            return role;
    return -1;
}

// --- the format engine ---

enum class CellKind : uint8_t { Literal, Digit, Minus, Point, Placeholder };

// One character of the result with its origin. The kind matters after filling: a run of unused
// placeholders takes in the literals and minus signs that follow it, but stops at a Digit.
struct Cell {
    char c;
    CellKind kind;
    int8_t role;   // placeholders: 0 to 3
};

using Cells = std::vector<Cell>;

// Filling a placeholder replaces its cell with one of another kind, so a cell that is still a
// Placeholder got no character of the value.
bool IsUnused(const Cell& cell, int32_t role)
{
    return cell.kind == CellKind::Placeholder && cell.role == role;
}

// Resolves the unused placeholders of one role inside [zoneStart, zoneEnd)
// of the integer part (see ApplyNumberFormat).
void ResolveIntegerRole(Cells& cells, int32_t zoneEnd, int32_t role, bool sections)
{
    int32_t first = -1;
    int32_t last = -1;
    for (int32_t k = 0; k < zoneEnd; ++k) {
        if (IsUnused(cells[size_t(k)], role)) {
            if (first < 0)
                first = k;
            last = k;
        }
    }
    bool leadingMinus = false;
    if (first < 0) {
        // The minus may have used up the first placeholder, leaving none unused. For -123 in
        // "#,###", with '#' as digit-or-nothing, the cells read "-,123"; treating the minus as the
        // run lets the comma be dropped and gives -123.
        if (role != kFormatDigitOrNothing || sections || zoneEnd == 0
            || cells[0].kind != CellKind::Minus)
            return;
        first = last = 0;
        leadingMinus = true;
    }
    // The run grows to the right up to the next digit, so a grouping character with no digits
    // before it goes as well: 123 in "###,###" loses three placeholders and the comma. A minus met
    // on the way is noted, to be put back afterwards.
    int32_t end = last;
    bool minusInExtension = false;
    while (end + 1 < zoneEnd && cells[size_t(end + 1)].kind != CellKind::Digit) {
        ++end;
        if (cells[size_t(end)].kind == CellKind::Minus)
            minusInExtension = true;
    }
    bool putMinus = !sections && (minusInExtension || leadingMinus);
    if (role == kFormatDigitOrNothing) {
        cells.erase(cells.begin() + first, cells.begin() + end + 1);
        if (putMinus)
            cells.insert(cells.begin() + first, Cell{'-', CellKind::Minus, -1});
        return;
    }
    // Zeros count as digits, so they stop the runs of the roles resolved later; fill characters
    // are literals and can still be taken in by such a run.
    char fill = char(role == kFormatDigitOrZero ? Role(kFormatDigitOrZero) : Role(kFormatFillChar));
    for (int32_t k = first; k <= end; ++k)
        cells[size_t(k)] = Cell{fill, role == kFormatDigitOrZero ? CellKind::Digit : CellKind::Literal, -1};
    // The last cell of the run is the one right before the first digit.
    if (putMinus)
        cells[size_t(end)] = Cell{'-', CellKind::Minus, -1};
}

// Resolves the unused placeholders after the decimal point at index point.
void ResolveFraction(Cells& cells, int32_t point, bool fractionZero)
{
    // Gives the first and last unused cell of a role after the point, or -1 for both. The cells in
    // between are filled or erased along with them, literals included; literals after the last one
    // stay.
    auto span = [&](int32_t role, int32_t* first, int32_t* last) {
        *first = -1;
        *last = -1;
        for (int32_t k = point + 1; k < int32_t(cells.size()); ++k) {
            if (IsUnused(cells[size_t(k)], role)) {
                if (*first < 0)
                    *first = k;
                *last = k;
            }
        }
    };
    int32_t first = 0;
    int32_t last = 0;
    span(kFormatDigitOrZero, &first, &last);
    if (first >= 0)
        for (int32_t k = first; k <= last; ++k)
            cells[size_t(k)] = Cell{char(Role(kFormatDigitOrZero)), CellKind::Digit, -1};
    span(kFormatDigitOrFill, &first, &last);
    // With a zero fraction the separator is overwritten as well, so the width is kept but no lone
    // separator shows.
    if (first >= 0) {
        if (fractionZero)
            first = point;
        for (int32_t k = first; k <= last; ++k)
            cells[size_t(k)] = Cell{char(Role(kFormatFillChar)), CellKind::Literal, -1};
    }
    span(kFormatDigitOrNothing, &first, &last);
    if (first >= 0) {
        // A fraction that vanishes completely takes its separator along: 3 in "#.##" gives 3. If
        // the fill step has already replaced the separator, its cell stays.
        if (fractionZero && first == point + 1 && cells[size_t(point)].kind == CellKind::Point)
            first = point;
        cells.erase(cells.begin() + first, cells.begin() + last + 1);
    }
}

// Lays a value into one section of a format: the fraction runs rightwards from the point, the
// integer part leftwards from it, then the placeholders left over are resolved by role. Fraction
// digits beyond the last placeholder are cut, not rounded: 1.29 in "#.#" gives 1.2.
Text LayIntoSection(const Text& section, const Text& value, bool sections)
{
    char decimal = DecimalChar();
    size_t split = value.find(decimal);
    Text integer = value.substr(0, split).substr(0, kMaxPart);
    Text fraction = split == Text::npos ? Text() : value.substr(split + 1).substr(0, kMaxPart);

    Cells cells;
    int32_t point = -1;
    for (char c : section) {
        auto byte = uint8_t(c);
        int32_t role = PlaceholderRole(byte);
        if (role >= 0)
            cells.push_back(Cell{c, CellKind::Placeholder, int8_t(role)});
        else if (byte == Role(kFormatDecimalPoint) && point < 0) {
            // Only the first point character of the section separates the parts, and it is written
            // as the system's decimal separator; later ones are plain literals.
            point = int32_t(cells.size());
            cells.push_back(Cell{decimal, CellKind::Point, -1});
        } else
            cells.push_back(Cell{c, CellKind::Literal, -1});
    }

    // The fraction, left to right; a zero fraction leaves its placeholders.
    bool fractionZero = true;
    if (point >= 0) {
        Cells before = cells;
        size_t next = 0;
        for (size_t k = size_t(point) + 1; k < cells.size() && next < fraction.size(); ++k) {
            if (cells[k].kind != CellKind::Placeholder)
                continue;
            char digit = fraction[next++];
            if (digit >= '1' && digit <= '9')
                fractionZero = false;
            cells[k] = Cell{digit, IsDigit(digit) ? CellKind::Digit : CellKind::Literal, -1};
        }
        // Only the digits that found a placeholder count. For 1.004 in "#.##" both placed digits
        // are 0, so they are taken back, the fraction resolves as empty and the result is 1.
        if (fractionZero)
            cells = before;
    }

    // The integer part, right to left; a lone "0" is not written.
    int32_t zoneEnd = point >= 0 ? point : int32_t(cells.size());
    // Leaving out the lone 0 lets the format decide whether it shows: 0.5 gives .5 in "#.##",
    // while a digit-or-zero placeholder before the point brings the 0 back.
    int32_t remaining = integer == "0" ? 0 : int32_t(integer.size());
    for (int32_t k = zoneEnd - 1; k >= 0 && remaining > 0; --k) {
        if (cells[size_t(k)].kind != CellKind::Placeholder)
            continue;
        char c = integer[size_t(--remaining)];
        cells[size_t(k)] = Cell{c, c == '-' ? CellKind::Minus : (IsDigit(c) ? CellKind::Digit : CellKind::Literal), -1};
    }
    // Set when part of the integer was placed and part was left over, the minus counting as a
    // character: 1234 in "##" becomes "<<" and -5 in "#" becomes "<". A section without integer
    // placeholders leaves everything over and does not count as an overflow.
    bool overflow = remaining > 0 && remaining < int32_t(integer.size());

    if (point >= 0)
        ResolveFraction(cells, point, fractionZero);
    // The two filling roles come first because they keep the number of cells. The digit-or-nothing
    // pass erases cells, after which zoneEnd would no longer mark the end of the integer part.
    ResolveIntegerRole(cells, zoneEnd, kFormatDigitOrZero, sections);
    ResolveIntegerRole(cells, zoneEnd, kFormatDigitOrFill, sections);
    // The fraction's changes lie at or after the point: the zone is unchanged.
    ResolveIntegerRole(cells, zoneEnd, kFormatDigitOrNothing, sections);

    Text out;
    for (const Cell& cell : cells)
        out.push_back(cell.c);
    if (overflow)
        out.assign(out.size(), '<');
    return out;
}

Text HexText(uint32_t value)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%X", value);
    return digits;
}

} // namespace

// --- settings ---

void SetNumberFormatChars(const uint8_t* chars)
{
    // Reads kFormatCharCount bytes in role order; null brings the default characters back.
    std::memcpy(sFormatChars, chars != nullptr ? chars : kDefaultFormatChars, kFormatCharCount);
}

const uint8_t* NumberFormatChars()
{
    // Points at the live table, so a later SetNumberFormatChars changes what the caller sees.
    return sFormatChars;
}

void SetNoiseDigitCount(int16_t count)
{
    sNoiseDigits = count < 1 ? 5 : count;
}

int16_t NoiseDigitCount()
{
    return sNoiseDigits < 1 ? int16_t(5) : sNoiseDigits;
}

void SetNumberFormatSource(NumberFormatSource& source)
{
    // Only the address is kept: the source has to live until another one is set or
    // ResetNumberFormatSource is called.
    sSource = &source;
}

void ResetNumberFormatSource()
{
    sSource = &sNullSource;
}

// --- reals and text ---

void ConvertRealToText(const DecimalForm& form, double value, unsigned char* destination)
{
    if (destination == nullptr)
        return;
    // Large enough for the longest fixed form: a sign, 309 integer digits, the point and 30
    // decimals make 341 characters. The result is cut to 255 at the end.
    char text[400];
    if (std::isnan(value))
        std::snprintf(text, sizeof text, "NAN");
    else if (std::isinf(value))
        std::snprintf(text, sizeof text, value < 0 ? "-INF" : "INF");
    else if (form.style == kDecimalFixed) {
        int digits = form.digits < 0 ? 0 : (form.digits > 30 ? 30 : form.digits);
        std::snprintf(text, sizeof text, "%.*f", digits, value);
    } else {
        // In the floating style the digits are significant digits, one of them before the point,
        // so 6 asks printf for five decimals.
        int digits = form.digits < 1 ? 1 : (form.digits > 19 ? 19 : form.digits);
        char raw[64];
        std::snprintf(raw, sizeof raw, "%.*e", digits - 1, value);
        // The exponent without leading zeros: 1.5e+03 becomes 1.5e+3.
        char* e = std::strchr(raw, 'e');
        if (e != nullptr) {
            long exponent = std::strtol(e + 1, nullptr, 10);
            std::snprintf(e, sizeof raw - size_t(e - raw), "e%c%ld", exponent < 0 ? '-' : '+',
                exponent < 0 ? -exponent : exponent);
        }
        std::snprintf(text, sizeof text, "%s", raw);
    }
    ToP(text, destination, 255);
}

void RealToText(double value, unsigned char* destination, int16_t mode)
{
    if (destination == nullptr)
        return;
    destination[0] = 0;
    // Leaves an empty text with no double behind it; ApplyNumberFormat returns at once on an empty
    // text.
    if (std::isnan(value))
        return;
    char decimal = mode == 0 ? DecimalChar() : '.';
    // Negative zero counts as positive, so it is not written as "-0".
    bool negative = std::signbit(value) && value != 0.0;
    double magnitude = std::fabs(value);
    // A whole number below 10^15 is its digits: the nineteen digits the
    // general way takes hold it exactly, with only zeros after it.
    if (magnitude < 1e15 && magnitude == std::floor(magnitude)) {
        // Filled from the end backwards, since the last digit comes out first; at most 15 digits
        // and a sign are needed. The do loop runs once even for 0, which gives "0".
        char digits[24];
        int32_t at = int32_t(sizeof digits);
        auto whole = uint64_t(magnitude);
        do {
            digits[--at] = char('0' + whole % 10);
            whole /= 10;
        } while (whole != 0);
        if (negative)
            digits[--at] = '-';
        destination[0] = uint8_t(int32_t(sizeof digits) - at);
        std::memcpy(destination + 1, digits + at, destination[0]);
        // The exact value goes right behind the text, at an address that need not be aligned for a
        // double, hence the memcpy here and in ApplyNumberFormat.
        std::memcpy(destination + 1 + destination[0], &value, sizeof value);
        return;
    }
    unsigned char converted[256];
    // Nineteen digits are more than a double holds exactly; the surplus shows up as the noise that
    // RemoveNoise takes off below.
    ConvertRealToText(DecimalForm{kDecimalFloating, 19}, magnitude, converted);
    Text text = FromP(converted);
    if (magnitude == 0.0 || text == " 0.0") {
        // Moved from a new string: g++ 12 warns falsely (-Wrestrict) on a
        // literal assigned over a string's own characters.
        text = Text("0");
    } else {
        Text packed;
        for (char c : text)
            if (c != ' ')
                packed.push_back(c);
        text = packed;
        size_t e = Text::npos;
        int32_t exponent = ExponentOf(text, &e);
        // Very large and very small values stay in floating form with six digits: 1.5e20 becomes
        // 1.50000e+20, with the separator chosen above. ApplyNumberFormat recognises such a text
        // by its "e" and lays it into no pattern.
        if (e != Text::npos && (exponent < -15 || exponent > 15) && std::isfinite(magnitude)) {
            ConvertRealToText(DecimalForm{kDecimalFloating, 6}, magnitude, converted);
            text = FromP(converted);
            for (char& c : text)
                if (c == '.')
                    c = decimal;
            if (negative)
                text = "-" + text;
            ToP(text, destination);
            std::memcpy(destination + 1 + destination[0], &value, sizeof value);
            return;
        }
        if (e != Text::npos) {
            Text digits;
            for (size_t k = 0; k < e; ++k)
                if (IsDigit(text[k]))
                    digits.push_back(text[k]);
            if (exponent >= 0) {
                // The separator goes behind exponent + 1 digits: 1234.5 has exponent 3, so four
                // digits stand before it.
                int32_t shift = exponent > 30 ? 30 : exponent;
                while (int32_t(digits.size()) < shift + 1)
                    digits.push_back('0');
                text = digits.substr(0, size_t(shift) + 1) + decimal + digits.substr(size_t(shift) + 1);
                if (text.back() == decimal)
                    text.pop_back();
            } else {
                // An exponent of -3 puts two zeros between the separator and the first digit:
                // 0.0015 starts as 0.00 followed by 15.
                int32_t zeros = -exponent - 1;
                text = Text("0") + decimal + Text(size_t(zeros), '0') + digits;
            }
        }
        text = RemoveNoise(text, decimal);
    }
    if (negative && text != "0")
        text = "-" + text;
    // Trailing zeros may go only when there is a fraction; without this test a text such as 100
    // would shrink to 1.
    if (text.find(decimal) != Text::npos) {
        while (!text.empty() && text.back() == '0')
            text.pop_back();
        if (!text.empty() && text.back() == decimal)
            text.pop_back();
    }
    ToP(text, destination);
    std::memcpy(destination + 1 + destination[0], &value, sizeof value);
}

namespace {

// Whether the whole text can begin a number: [-]digits[.digits][e[-]digits].
bool IsValidNumberPrefix(const Text& text)
{
    // Each part may be missing, so the empty text, "-" and "1e" pass as well; strtod makes 0, 0
    // and 1 of them.
    size_t k = 0;
    if (k < text.size() && text[k] == '-')
        ++k;
    while (k < text.size() && IsDigit(text[k]))
        ++k;
    if (k < text.size() && text[k] == '.') {
        ++k;
        while (k < text.size() && IsDigit(text[k]))
            ++k;
    }
    if (k < text.size() && (text[k] == 'e' || text[k] == 'E')) {
        ++k;
        if (k < text.size() && (text[k] == '-' || text[k] == '+'))
            ++k;
        while (k < text.size() && IsDigit(text[k]))
            ++k;
    }
    return k == text.size();
}

} // namespace

int16_t TextToReal(const unsigned char* text, double* value, bool dot)
{
    if (value == nullptr)
        return 0;
    char decimal = dot ? '.' : DecimalChar();
    Text kept;
    // Everything but digits, the decimal separator, minus and e is dropped, so 1,234.5 is read as
    // 1234.5 when the separator is a point. A plus sign goes too, which leaves the meaning of 1e+5
    // unchanged.
    for (char c : FromP(text)) {
        if (c == decimal)
            kept.push_back('.');
        else if (IsDigit(c) || c == '-' || c == 'E' || c == 'e')
            kept.push_back(c);
    }
    if (kept == ".")
        kept.clear();
    // "0" is moved in from a new string (see RealToText).
    if (kept.empty())
        kept = Text("0");
    // Characters are taken off the front until the rest has the shape of a number: 12-34 loses 1
    // and 2 and is read as -34.
    while (!kept.empty() && !IsValidNumberPrefix(kept))
        kept.erase(0, 1);
    if (kept.empty())
        kept = Text("0");
    *value = std::strtod(kept.c_str(), nullptr);
    return 0;
}

// Finds a format by its name, given with or without the leading '|'. The destination needs 256
// bytes and stays empty when the name is not found, which makes ApplyNumberFormat leave its value
// as it is.
void LookupNamedFormat(unsigned char* destination, const unsigned char* format)
{
    if (destination == nullptr)
        return;
    destination[0] = 0;
    if (format == nullptr)
        return;
    Text name = FromP(format);
    if (!name.empty() && name[0] == '|')
        name.erase(0, 1);
    unsigned char wanted[256];
    ToP(name, wanted, 255);
    Handle formats = sSource->NamedFormats();
    if (formats == nullptr || *formats == nullptr)
        return;
    // The loop reads through a raw pointer into the handle's block, so the block must not move
    // before the function returns.
    HandleLockGuard lock(formats);
    const auto* bytes = reinterpret_cast<const uint8_t*>(lock.Data());
    int32_t size = TbGetHandleSize(formats);
    if (size < 2)
        return;
    int16_t count = 0;
    std::memcpy(&count, bytes, 2);
    for (int32_t i = 0; i < count; ++i) {
        int32_t offset = 2 + i * kNamedFormatEntrySize;
        // The count stored in front may promise more entries than the block holds; the search ends
        // at the last complete one.
        if (offset + kNamedFormatEntrySize > size)
            break;
        unsigned char entryName[256];
        unsigned char entryFormat[256];
        // An entry holds the name first, a length byte and up to 31 characters, and from byte 32
        // the format, a length byte and up to 81 characters. Longer stored lengths are cut so that
        // no read leaves its field.
        PStrFromBytes(bytes + offset + 1, bytes[offset] > 31 ? 31 : bytes[offset], entryName);
        PStrFromBytes(bytes + offset + 33, bytes[offset + 32] > 81 ? 81 : bytes[offset + 32], entryFormat);
        if (CompareNameOrRef(entryName, wanted) != kTextEqual)
            continue;
        PStrCopy(entryFormat, destination, 256);
        // A format starting with ':' is a reference that the source replaces in place; it is cut
        // to 40 characters beforehand.
        if (destination[0] > 0 && destination[1] == ':') {
            if (destination[0] > 40)
                destination[0] = 40;
            sSource->ResolveStringRef(destination);
        }
        return;
    }
}

// Rewrites valueText in place, which has to come from RealToText with the double still behind it.
// The result is written without a new double, so formatting it a second time would not find the
// value.
void ApplyNumberFormat(unsigned char* valueText, const unsigned char* format)
{
    if (valueText == nullptr || format == nullptr || valueText[0] == 0)
        return;
    double stored = 0.0;
    std::memcpy(&stored, valueText + 1 + valueText[0], sizeof stored);
    Text fmt = FromP(format).substr(0, kMaxResult);
    // A format of one control character counts as no format.
    if (fmt.size() < 2 && !fmt.empty() && uint8_t(fmt[0]) < 32)
        fmt.clear();
    if (!fmt.empty() && fmt[0] == '|') {
        unsigned char named[256];
        LookupNamedFormat(named, format);
        fmt = FromP(named).substr(0, kMaxResult);
    }
    Text value = FromP(valueText);
    Text result;

    if (fmt.size() > 1 && uint8_t(fmt[0]) == Role(kFormatSpecialPrefix)) {
        char kind = fmt[1];
        if (kind == '$') {
            int32_t number = PStrToLong(valueText);
            Text digits = HexText(uint32_t(number));
            // The characters after the '$' give the least number of digits, at most 32: four of
            // them turn 255 into $00FF. Negative numbers show their 32-bit pattern, so -1 is
            // $FFFFFFFF.
            size_t width = fmt.size() < 35 ? fmt.size() - 2 : 32;
            if (digits.size() < width)
                digits = Text(width - digits.size(), '0') + digits;
            result = ("$" + digits).substr(0, 31);
        } else if (kind == 'X' || kind == 'x') {
            unsigned char hex[256];
            LongToHexPStr(PStrToLong(valueText), hex, true);
            result = FromP(hex);
        } else if (kind == '/') {
            int32_t seconds = 0;
            // A text with a fraction goes through TextToReal first; whole seconds are read
            // directly.
            if (value.find(DecimalChar()) != Text::npos) {
                double real = 0.0;
                (void)TextToReal(valueText, &real, false);   // always 0
                seconds = RealToLong(real);
            } else {
                seconds = PStrToLong(valueText);
            }
            unsigned char time[256];
            FormatTime(seconds, time, int16_t(fmt.size() > 2 ? fmt[2] - '0' : 0));
            result = FromP(time);
        } else {
            unsigned char digitsText[256];
            ToP(fmt.substr(1), digitsText, 255);
            // What follows the prefix is the number of significant digits, 3 when it is below 1
            // and 18 at most. The digits come from the stored double, because the text may already
            // be rounded.
            int32_t digits = PStrToLong(digitsText);
            digits = digits < 1 ? 3 : (digits > 18 ? 18 : digits);
            unsigned char text[256];
            ConvertRealToText(DecimalForm{kDecimalFloating, int16_t(digits)}, stored, text);
            result = FromP(text);
        }
        ToP(result, valueText);
        return;
    }

    if (value.find_first_of("e") != Text::npos || fmt.empty())
        return;
    char separator = char(Role(kFormatSectionSeparator));
    size_t first = fmt.find(separator);
    bool sections = first != Text::npos;
    Text section = fmt;
    if (sections) {
        size_t second = fmt.find(separator, first + 1);
        // The third section serves zero and is copied as it stands, without filling any
        // placeholders.
        if (second != Text::npos && value == "0") {
            ToP(fmt.substr(second + 1), valueText);
            return;
        }
        // Cuts the zero section off, or the negative section below would run on into it.
        if (second != Text::npos)
            fmt = fmt.substr(0, second);
        size_t minus = value.find('-');
        if (minus != Text::npos) {
            // The negative section brings its own sign, so the minus is taken out: with the
            // default characters, -5 in "#;(#)" gives (5). Without sections the minus stays in the
            // value and uses up a placeholder.
            value.erase(minus, 1);
            section = fmt.substr(first + 1);
        } else {
            section = fmt.substr(0, first);
        }
    }
    result = LayIntoSection(section, value, sections);
    ToP(result, valueText);
}

int16_t ApplyTextFormat(unsigned char* text, const unsigned char* format)
{
    if (text == nullptr || format == nullptr)
        return 0;
    Text fmt = FromP(format).substr(0, kMaxResult);
    if (fmt.size() <= 1 || text[0] == 0)
        return 0;
    if (fmt[0] == '|') {
        unsigned char named[256];
        LookupNamedFormat(named, format);
        fmt = FromP(named).substr(0, kMaxResult);
        if (fmt.size() <= 1)
            return 0;
    }
    Text value = FromP(text);
    Cells cells;
    for (char c : fmt) {
        int32_t role = PlaceholderRole(uint8_t(c));
        cells.push_back(Cell{c, role >= 0 ? CellKind::Placeholder : CellKind::Literal, int8_t(role)});
    }
    int32_t remaining = int32_t(value.size());
    // Filled from the right, so a text longer than the placeholders loses its front: 12345 in
    // "###" becomes 345.
    for (int32_t k = int32_t(cells.size()) - 1; k >= 0 && remaining > 0; --k) {
        if (cells[size_t(k)].kind == CellKind::Placeholder)
            cells[size_t(k)] = Cell{value[size_t(--remaining)], CellKind::Literal, -1};
    }
    int32_t firstUnused = -1;
    int32_t lastUnused = -1;
    for (int32_t k = 0; k < int32_t(cells.size()); ++k) {
        if (IsUnused(cells[size_t(k)], kFormatDigitOrNothing)) {
            if (firstUnused < 0)
                firstUnused = k;
            lastUnused = k;
        }
    }
    // Literals between the first and last unused placeholder go too, those outside stay: 5551234
    // in "(###) ###-####" becomes "() 555-1234". Unused placeholders of other roles outside that
    // range remain as their own characters.
    if (firstUnused >= 0)
        cells.erase(cells.begin() + firstUnused, cells.begin() + lastUnused + 1);
    Text out;
    for (const Cell& cell : cells)
        out.push_back(cell.c);
    ToP(out, text);
    // 1 tells the caller that unused placeholders were removed, not that formatting succeeded; a
    // text that fills the pattern gives 0.
    return firstUnused >= 0 ? 1 : 0;
}

void GetBooleanText(bool value, unsigned char* destination)
{
    if (destination == nullptr)
        return;
    int16_t list = sSource->LanguageNamesListId();
    GetListString(destination, list, value ? kBooleanTrueItem : kBooleanFalseItem);
    // The built-in words need both an empty answer and a missing list; an empty item in an
    // existing list stays empty.
    if (destination[0] == 0 && TbGetResource(FourCC("STR#"), list) == nullptr)
        ToP(value ? "True" : "False", destination);   // the program's words while the list is missing
}
