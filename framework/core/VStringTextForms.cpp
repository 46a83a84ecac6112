// The string's text forms of numbers, dates and times (writing) and the
// display formats laid into its text. The routines behind them are in
// StringTextForms; the formats themselves are the utility layer's.
#include "framework/core/VString.h"

#include "framework/core/Dates.h"
#include "framework/core/NumberFormats.h"
#include "framework/core/StringTextForms.h"
#include "framework/core/VHour.h"

#include <cmath>
#include <cstring>

// --- integers ---

void VString::FromLong(int32_t value, int32_t format)
{
    Clear();
    AppendLong(value, format);
    MarkNotNull();
}

void VString::AppendLong(int32_t value, int32_t format)
{
    AppendIntegerText(*this, value, false, 32, format);
}

void VString::FromULong(uint32_t value, int32_t format)
{
    Clear();
    AppendULong(value, format);
    MarkNotNull();
}

void VString::AppendULong(uint32_t value, int32_t format)
{
    AppendIntegerText(*this, int64_t(value), true, 32, format);
}

void VString::FromLong8(int64_t value, int32_t format)
{
    Clear();
    AppendLong8(value, format);
    MarkNotNull();
}

void VString::AppendLong8(int64_t value, int32_t format)
{
    AppendIntegerText(*this, value, false, 64, format);
}

void VString::FromFourCharCode(uint32_t code)
{
    FromLong(int32_t(code), 16);
}

uint32_t VString::GetFourCharCode() const
{
    char bytes[5] = {0, 0, 0, 0, 0};
    ToCString(bytes, sizeof bytes, kCharSetAnsi);
    return (uint32_t(uint8_t(bytes[0])) << 24) | (uint32_t(uint8_t(bytes[1])) << 16)
        | (uint32_t(uint8_t(bytes[2])) << 8) | uint32_t(uint8_t(bytes[3]));
}

// --- reals ---

void VString::AppendReal(double value, int32_t format)
{
    if (format > 3) {
        // The truncated value; beyond the 32-bit range it stops at the ends.
        double truncated = std::trunc(value);
        int32_t integer = 0;
        if (truncated >= 2147483647.0)
            integer = 2147483647;
        else if (truncated <= -2147483648.0)
            integer = -2147483647 - 1;
        else if (truncated == truncated)
            integer = int32_t(truncated);
        AppendLong(integer, format);
        return;
    }
    AppendRealText(*this, value);
}

void VString::FromReal(double value, int32_t format)
{
    Clear();
    AppendReal(value, format);
    MarkNotNull();
}

// --- dates and times ---

void VString::AppendDate(const VDateRecord& date, int32_t format)
{
    unsigned char text[256];
    FormatDate(date, text, int16_t(format));
    AppendPString(text, kSourceMacRoman);
}

void VString::FromDate(const VDateRecord& date, int32_t format)
{
    Clear();
    AppendDate(date, format);
}

void VString::AppendTime(const VValueSingle& time, int32_t format)
{
    unsigned char text[256];
    FormatTime(time.GetTime(), text, int16_t(format));
    AppendPString(text, kSourceMacRoman);
}

void VString::FromTime(int32_t seconds, int32_t format)
{
    FromTimeValue(VHour(seconds), format);
}

void VString::FromTimeValue(const VValueSingle& time, int32_t format)
{
    Clear();
    AppendTime(time, format);
}

void VString::AppendDateValue(const VValueSingle& date, int32_t format)
{
    AppendDate(date.GetDate(), format);
}

void VString::FromDateValue(const VValueSingle& date, int32_t format)
{
    Clear();
    AppendDateValue(date, format);
}

// --- display formats ---

namespace {

// The format and the text as Mac Roman Pascal strings; the text's value
// follows it, as the number formats expect after a number's text.
bool PrepareFormat(const VString& text, const VString& format, unsigned char* value,
    unsigned char* pattern)
{
    format.ToPString(pattern, 255, kCharSetMacRoman);
    if (pattern[0] == 0)
        return false;
    text.ToPString(value, 255, kCharSetMacRoman);
    return true;
}

} // namespace

void VString::FormatAsNumber(const VString& format)
{
    unsigned char value[256 + 8];
    unsigned char pattern[256];
    if (!PrepareFormat(*this, format, value, pattern))
        return;
    // The scientific display reads the number behind the text.
    double number = 0.0;
    (void)TextToReal(value, &number, false);   // always 0
    std::memcpy(value + 1 + value[0], &number, sizeof number);
    ApplyNumberFormat(value, pattern);
    FromMacPString(value);
}

void VString::FormatAsText(const VString& format)
{
    unsigned char value[256];
    unsigned char pattern[256];
    if (!PrepareFormat(*this, format, value, pattern))
        return;
    ApplyTextFormat(value, pattern);
    FromMacPString(value);
}
