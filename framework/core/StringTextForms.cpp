/*
 * Converts between strings and integers, reals, booleans, dates and times. Parsing takes
 * separators, date order and designators from one shared locale; a hook, where set, replaces the
 * built-in way for boolean words, real to text, the engine's text to time and the century window.
 * Both are file statics read at each call, so they must be set before the first conversion that
 * depends on them. Numbers are scanned leniently from a short ANSI copy, skipping characters that
 * mean nothing to them; dates and times are read from the string itself and rejected when a
 * character does not fit.
 */
#include "framework/core/StringTextForms.h"

#include "framework/core/Dates.h"
#include "framework/core/NumberFormats.h"
#include "framework/core/VHour.h"
#include "framework/core/VStr.h"
#include "framework/core/VString.h"
#include "framework/core/ValueTextForms.h"
#include "platform/toolbox/HookRegistry.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

VSystemTextLocale sLocale;
VTextFormHooks sHooks{};

// The text as a zero-terminated ANSI string of at most 79 characters.
struct ParseText {
    explicit ParseText(const VString& text)
    {
        // The size passed is 80: the 79 characters plus the terminating zero at which every scan
        // stops.
        text.ToCString(chars, sizeof chars, kCharSetAnsi);
    }
    char chars[kTextFormParseChars + 1];
};

// The low byte of a separator, as the ANSI parse text holds it.
char LowByte(uint16_t separator)
{
    return char(separator & 0xFF);
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Converts with the fraction dropped and the range clamped. The bounds are tested before the cast
// because casting a double outside the int32 range is undefined; a NaN, the only value unequal to
// itself, gives 0.
int32_t SaturatedInt32(double value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return 2147483647;
    if (value <= -2147483648.0)
        return -2147483647 - 1;
    return int32_t(value);
}

} // namespace

void SetSystemTextLocale(const VSystemTextLocale* locale)
{
    // The locale is copied, so the caller's structure need not outlive the call.
    sLocale = locale != nullptr ? *locale : VSystemTextLocale{};
}

const VSystemTextLocale& SystemTextLocale()
{
    return sLocale;
}

void SetTextFormHooks(const VTextFormHooks& hooks)
{
    sHooks = hooks;
}

namespace {
// The lambda looks at sHooks when it is called, so hooks set after this object was built are seen.
// The context pointer alone does not count as a hook.
const HookTableRegistration kVTextFormHooksRegistration("VTextFormHooks",
    [] { return AnyHookSet(sHooks.booleanText, sHooks.textToTime, sHooks.realToText, sHooks.dateWindow); });
} // namespace

// --- numbers ---

int32_t TextToLongValue(const VString& text)
{
    // Collects digits up to the decimal separator or an exponent mark and skips other characters,
    // so "-1,234.56" gives -1234. An exponent is applied to the integer part only: "1.5e2" gives 1
    // * 100 = 100, not 150.
    ParseText parse(text);
    const char* s = parse.chars;
    const char decimal = LowByte(sLocale.decimalSeparator);
    uint32_t value = 0;   // wraps as the 32-bit accumulation does
    bool negative = false;
    const char* exponentMark = nullptr;
    for (const char* p = s; *p != 0; ++p) {
        char c = *p;
        // A minus counts as long as the value is still 0, so blanks, signs or zeros may stand
        // before it; after a digit other than 0 it is skipped.
        if (value == 0 && c == '-') {
            negative = true;
            continue;
        }
        if (c == decimal) {
            // The fraction is dropped; an exponent after it still counts.
            for (const char* q = p + 1; *q != 0 && exponentMark == nullptr; ++q)
                if (*q == 'e' || *q == 'E')
                    exponentMark = q;
            break;
        }
        if (c == 'e' || c == 'E') {
            exponentMark = p;
            break;
        }
        if (IsDigit(c))
            value = value * 10 + uint32_t(c - '0');
    }
    int32_t result = int32_t(value);
    if (exponentMark != nullptr) {
        // The limit of 100000 lets the exponent grow to six digits at most, which keeps the int32
        // from overflowing while still being far beyond what a double can hold.
        int32_t exponent = 0;
        bool negativeExponent = false;
        for (const char* q = exponentMark + 1; *q != 0; ++q) {
            if (*q == '-')
                negativeExponent = true;
            else if (IsDigit(*q) && exponent < 100000)
                exponent = exponent * 10 + (*q - '0');
        }
        // The power can be infinite; times 0 that is a NaN, which becomes 0, so "0e999" gives 0.
        // "1234e-2" gives 12.34 and then 12.
        result = SaturatedInt32(std::trunc(std::pow(10.0, negativeExponent ? -exponent : exponent) * double(result)));
    }
    // The sign is applied last and through unsigned arithmetic, since negating the smallest int32
    // directly would overflow. "-1e10" is first clamped to 2147483647 and so gives -2147483647.
    return negative ? int32_t(0u - uint32_t(result)) : result;
}

int64_t TextToLong8Value(const VString& text)
{
    // Works like TextToLongValue without exponents: an "e" is skipped like any other character, so
    // "12e2" gives 122 here and 1200 there. The accumulation wraps at 64 bits.
    ParseText parse(text);
    const char decimal = LowByte(sLocale.decimalSeparator);
    uint64_t value = 0;
    bool negative = false;
    for (const char* p = parse.chars; *p != 0; ++p) {
        if (value == 0 && *p == '-')
            negative = true;
        else if (*p == decimal)
            break;
        else if (IsDigit(*p))
            value = value * 10 + uint64_t(*p - '0');
    }
    return negative ? int64_t(0 - value) : int64_t(value);
}

// The digits read as the scan describes them, converted once (correctly
// rounded) instead of adding up weights digit by digit.
double TextToRealValue(const VString& text)
{
    // Sorts the characters into integer digits, fraction digits and exponent, then has the library
    // convert the rebuilt number. "1,234.5e-2" becomes "1234.5e-2" and gives 12.345.
    ParseText parse(text);
    const char decimal = LowByte(sLocale.decimalSeparator);
    std::string integer;
    std::string fraction;
    bool negative = false;
    bool negativeExponent = false;
    int32_t exponent = 0;
    const char* p = parse.chars;
    bool inExponent = false;
    bool inFraction = false;
    for (; *p != 0; ++p) {
        // A minus anywhere before the decimal separator or exponent mark makes the result
        // negative, even after digits; inside the fraction it is skipped.
        if (*p == '-')
            negative = true;
        else if (*p == decimal) {
            inFraction = true;
            // Steps past the mark before leaving, so that the next loop starts on the character
            // after it.
            ++p;
            break;
        } else if (*p == 'e' || *p == 'E') {
            inExponent = true;
            ++p;
            break;
        } else if (IsDigit(*p))
            integer.push_back(*p);
    }
    if (inFraction) {
        for (; *p != 0; ++p) {
            // A second decimal separator ends the whole number, and an exponent behind it is not
            // read: "1.2.3e4" gives 1.2.
            if (*p == decimal)
                break;
            if (*p == 'e' || *p == 'E') {
                inExponent = true;
                ++p;
                break;
            }
            if (IsDigit(*p))
                fraction.push_back(*p);
        }
    }
    if (inExponent) {
        for (; *p != 0; ++p) {
            if (*p == '-')
                negativeExponent = true;
            else if (IsDigit(*p) && exponent < 100000)
                exponent = exponent * 10 + (*p - '0');
        }
    }
    // The rebuilt number has a "." whatever the locale's separator is, which is what strtod reads
    // under the C library's "C" locale. The "0" stands in for missing integer digits, so an empty
    // text becomes "0.e0" and gives 0.
    std::string number = (integer.empty() ? "0" : integer) + "." + fraction + "e"
        + (negativeExponent ? "-" : "") + std::to_string(exponent);
    double value = std::strtod(number.c_str(), nullptr);
    return negative ? -value : value;
}

// --- times ---

namespace {

// Where the text (units, length n) ends with the designator, ignoring the
// designator's leading blanks: the new length before it and its blanks.
bool EndsWithDesignator(const VString& text, const uint16_t* designator, int32_t* n)
{
    // Leading blanks are dropped so that "9PM" matches as well as "9 PM". A designator that is
    // empty or all blanks never matches.
    while (*designator == ' ')
        ++designator;
    VStr<32> word;
    word.FromUniCString(designator);
    int32_t length = word.GetLength();
    if (length == 0 || length > *n)
        return false;
    // Positions count from 1. For "9:30 PM" and "PM" the search starts at 7 - 2 + 1 = 6; a hit
    // there leaves 5, and dropping the blank leaves 4. On failure n keeps its value.
    int32_t at = *n - length + 1;
    if (text.Find(word, at, 0) != at)
        return false;
    *n = at - 1;
    while (*n > 0 && text.GetUniChar(*n) == ' ')
        --*n;
    return true;
}

} // namespace

int32_t TextToTimeValue(const VString& text)
{
    int32_t n = text.GetLength();
    // The evening is tried only when the morning did not match, because a match shortens n and a
    // second one would cut the text again.
    bool morning = EndsWithDesignator(text, sLocale.morning, &n);
    bool evening = !morning && EndsWithDesignator(text, sLocale.evening, &n);
    bool designator = morning || evening;
    if (n == 0 && !designator)
        return kNotATime;

    // Hours, minutes and seconds as read; -1 marks a field without digits, which differs from a 0.
    int64_t fields[3] = {-1, -1, -1};
    int32_t separators = 0;
    bool negative = false;
    for (int32_t i = 1; i <= n; ++i) {
        UniChar c = text.GetUniChar(i);
        if (i == 1 && c == '-') {
            negative = true;
        } else if (i > 1 && c == sLocale.timeSeparator) {
            // Refusing the third separator also keeps the index into fields within 0 to 2.
            if (++separators > 2)
                return kNotATime;
        } else if (c >= '0' && c <= '9') {
            int64_t& field = fields[separators];
            field = (field < 0 ? 0 : field) * 10 + (c - '0');
            // Checked after each digit, so a long run of digits cannot overflow the 64-bit field.
            if (field > 2147483647)
                return kNotATime;
        } else {
            return kNotATime;
        }
    }
    // A bare number is no time, but with a designator it is an hour: "9 PM" gives 21 * 3600 =
    // 75600.
    if (separators == 0 && !designator)
        return kNotATime;
    int64_t hours = fields[0];
    int64_t minutes = 0;
    int64_t seconds = 0;
    if (separators >= 1) {
        // The -1 of an empty field is refused too, so "9:" is not a time. Hours have no upper
        // limit: "100:00" gives 360000 seconds.
        if (fields[1] < 0 || fields[1] > 59)
            return kNotATime;
        minutes = fields[1];
    }
    if (separators == 2) {
        if (fields[2] < 0 || fields[2] > 59)
            return kNotATime;
        seconds = fields[2];
    }
    // On the 12-hour clock 12 is the hour before 1: 12 in the morning is
    // midnight and 12 in the evening is noon.
    if (designator && hours == 12)
        hours = 0;
    // Runs after 12 was turned into 0, so "12:15 PM" becomes 0 + 12 hours and 15 minutes, 44100
    // seconds.
    if (evening)
        hours += 12;
    int64_t total = (hours * 60 + minutes) * 60 + seconds;
    if (negative)
        total = -total;
    // The lower limit is one above the smallest int32, so a real result can never be mistaken for
    // kNotATime.
    if (total > 2147483647 || total < -2147483647)
        return kNotATime;
    return int32_t(total);
}

// --- dates ---

VDateRecord TextToDateValue(const VString& text)
{
    const VDateRecord kEmpty{0, 0, 0};
    int32_t length = text.GetLength();
    int64_t numbers[3] = {-1, -1, -1};
    int32_t separators = 0;
    bool minus = false;
    for (int32_t i = 1; i <= length; ++i) {
        UniChar c = text.GetUniChar(i);
        // Tested before the minus, so that a locale with "-" as its separator splits the text
        // here.
        if (i > 1 && c == sLocale.dateSeparator) {
            if (++separators > 2)
                return kEmpty;
        } else if (c >= '0' && c <= '9') {
            int64_t& number = numbers[separators];
            number = (number < 0 ? 0 : number) * 10 + (c - '0');
            // Clamping at each digit prevents overflow and keeps day and month within the int16
            // fields of the record.
            if (number > 32767)
                number = 32767;
        } else if (c == '-' && numbers[separators] < 0) {
            minus = true;
        } else {
            return kEmpty;
        }
    }
    if (separators == 0 || minus)
        return kEmpty;
    int64_t day = 0;
    int64_t month = 0;
    int64_t year = 0;
    const int64_t* g = numbers;
    // Assigns the three numbers by the locale's order; 0 and unknown values read month, day, year.
    // With order 1, "3/4/2020" is day 3, month 4.
    switch (sLocale.dateOrder) {
    case 1: day = g[0]; month = g[1]; year = g[2]; break;
    case 2: year = g[0]; month = g[1]; day = g[2]; break;
    case 3: month = g[0]; year = g[1]; day = g[2]; break;
    case 4: day = g[0]; year = g[1]; month = g[2]; break;
    case 5: year = g[0]; day = g[1]; month = g[2]; break;
    default: month = g[0]; day = g[1]; year = g[2]; break;
    }
    if (day < 0 || month < 0 || year < 0)
        return kEmpty;   // a number is missing
    // The value decides, not the number of digits, so "0085" is completed with a century like
    // "85".
    if (year <= 99) {
        int32_t pivot = 0;
        int32_t baseCentury = 0;
        if (sHooks.dateWindow != nullptr) {
            sHooks.dateWindow(&pivot, &baseCentury, sHooks.context);
        } else {
            int32_t base = 0;
            GetCenturyWindow(&base, &pivot);
            baseCentury = base / 100;
        }
        // With pivot 30 and century 19, year 25 becomes 2025 and year 85 becomes 1985. Pivot 0
        // puts the year in the clock's current century.
        if (pivot != 0)
            year += 100 * (year < pivot ? baseCentury + 1 : baseCentury);
        else
            year += 100 * (GetLocalDateTimeNow().year / 100);
    }
    if (day < 1 || month < 1 || year < 0)
        return kEmpty;
    return VDateRecord{int16_t(day), int16_t(month), int16_t(year > 32767 ? 32767 : year)};
}

// --- booleans ---

void BooleanValueText(bool value, VString& out)
{
    if (sHooks.booleanText != nullptr) {
        VStr<255> text;
        sHooks.booleanText(value, text, sHooks.context);
        out.FromString(text);
        return;
    }
    out.FromAnsiCString(value ? "True" : "False");
}

bool TextToBooleanValue(const VString& text)
{
    // Accepts the current word for true, so what BooleanValueText writes for true reads back as
    // true, then "1" and "true" in any locale. Every other text is false.
    VStr<255> localTrue;
    BooleanValueText(true, localTrue);
    if (text.CompareText(localTrue, 0) == 0)
        return true;
    return text.CompareTextToCString("1", kCharSetAnsi, 0) == 0
        || text.CompareTextToCString("true", kCharSetAnsi, 0) == 0;
}

// --- integers and reals to text ---

void AppendIntegerText(VString& out, int64_t value, bool isUnsigned, int32_t bits, int32_t format)
{
    unsigned char text[256];
    text[0] = 0;
    // Shifting a 64-bit value by 64 is undefined, hence the separate case. The mask removes the
    // sign extension: -1 with 32 bits becomes 0xFFFFFFFF, not sixteen F digits.
    uint64_t mask = bits >= 64 ? ~uint64_t(0) : ((uint64_t(1) << bits) - 1);
    uint64_t raw = uint64_t(value) & mask;
    auto push = [&](char c) {
        if (text[0] < 255)
            text[++text[0]] = uint8_t(c);
    };
    // The digits are pushed lowest first, so the finished text has to be turned round.
    auto reverse = [&]() {
        for (int32_t i = 1, j = text[0]; i < j; ++i, --j) {
            unsigned char t = text[i];
            text[i] = text[j];
            text[j] = t;
        }
    };
    static const char kHex[] = "0123456789ABCDEF";
    switch (format) {
    case 1:
    case 2:
    case 3:
        // A signed value is passed unmasked, since the mask would turn a negative 32-bit number
        // into a large positive one.
        out.AppendReal(isUnsigned ? double(raw) : double(value), format);
        return;
    case 16: {
        // The four bytes of the 32-bit value, high byte first.
        char code[5];
        // 0x54455854 gives "TEXT", on hosts of either byte order because the bytes are taken by
        // shifting.
        uint32_t v = uint32_t(raw);
        for (int i = 0; i < 4; ++i)
            code[i] = char((v >> (24 - 8 * i)) & 0xFF);
        for (int i = 0; i < 4; ++i)
            out.AppendChar(code[i], kSourceAnsi);
        return;
    }
    case 17: {
        uint64_t v = raw;
        // The body runs at least once, so 0 gives "0"; leading zeros are not written.
        do {
            push(kHex[v & 0xF]);
            v >>= 4;
        } while (v != 0);
        reverse();
        break;
    }
    case 18:
    case 19:
    case 20:
    case 21: {
        // Fixed widths for formats 18 to 21: 255 in format 19 gives "00FF", and 0x1234 in format
        // 18 keeps only the low digits, "34".
        static const int kDigits[] = {2, 4, 8, 16};
        uint64_t v = raw;
        for (int i = 0; i < kDigits[format - 18]; ++i) {
            push(kHex[v & 0xF]);
            v >>= 4;
        }
        reverse();
        break;
    }
    default: {
        bool negative = !isUnsigned && value < 0;
        // Negating as unsigned also works for the smallest int64, whose magnitude no int64 can
        // hold. The minus is pushed after the digits because the reversal brings it to the front.
        uint64_t magnitude = isUnsigned ? raw : (negative ? 0 - uint64_t(value) : uint64_t(value));
        do {
            push(char('0' + magnitude % 10));
            magnitude /= 10;
        } while (magnitude != 0);
        if (negative)
            push('-');
        reverse();
        break;
    }
    }
    out.AppendPString(text, kSourceAnsi);
}

void AppendRealText(VString& out, double value)
{
    if (sHooks.realToText != nullptr) {
        VStr<255> empty;
        VStr<255> text;
        sHooks.realToText(value, empty, text, sHooks.context);
        out.CopyChars(text);
        return;
    }
    unsigned char text[256];
    RealToText(value, text, 0);
    out.AppendPString(text, kSourceMacRoman);
}

int32_t EngineTextToTime(const VValueSingle& text)
{
    if (sHooks.textToTime != nullptr)
        return sHooks.textToTime(text, sHooks.context);
    // The engine reads a Mac Roman Pascal string of at most 81 characters.
    VStr<255> copy;
    text.GetText(copy, nullptr, -1);
    unsigned char pascal[256];
    copy.ToPString(pascal, 81, kCharSetMacRoman);
    // Starts at 0, which is the answer if TextToTime stores nothing.
    int32_t seconds = 0;
    TextToTime(pascal, &seconds);
    return seconds;
}
