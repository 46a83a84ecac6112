/*
 * Thin bridges from the scalar values to text: reals, times and dates become strings, and display
 * formats are laid over finished text. The local clock is read here too, broken down into 16-bit
 * fields.
 */
#include "framework/core/ValueTextForms.h"

#include "framework/core/NumberFormats.h"
#include "framework/core/StringTextForms.h"
#include "framework/core/VString.h"

#include <chrono>
#include <cstdint>
#include <ctime>

void RealToValueText(double value, VString& out)
{
    // Room for a Pascal string at its longest: a length byte and 255 characters.
    unsigned char text[256];
    RealToText(value, text, 0);
    out.FromMacPString(text);
}

void TimeToValueText(int32_t seconds, int32_t format, VString& out)
{
    out.FromTime(seconds, format);
}

void DateToValueText(const VDateRecord& date, int32_t format, VString& out)
{
    out.FromDate(date, format);
}

int32_t FormatNumberOf(const VValueSingle* format)
{
    return format != nullptr ? format->GetLong() : 0;
}

void ApplyNumberDisplayFormat(VString& text, const VValueSingle* format)
{
    // The cast gives null both for a null format and for one that is not a string, so one test
    // covers both and the text stays as it is.
    if (const auto* pattern = dynamic_cast<const VString*>(format))
        text.FormatAsNumber(*pattern);
}

void ApplyTextDisplayFormat(VString& text, const VValueSingle* format)
{
    if (const auto* pattern = dynamic_cast<const VString*>(format))
        text.FormatAsText(*pattern);
}

VLocalDateTime GetLocalDateTimeNow()
{
    VLocalDateTime now{};
    auto clock = std::chrono::system_clock::now();
    time_t seconds = std::chrono::system_clock::to_time_t(clock);
    auto sinceEpoch = clock.time_since_epoch();
    // What remains after the whole seconds: 12.345 s gives 12345 - 12000 = 345 ms.
    auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch)
        - std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
    struct tm local {};
    // If the conversion fails, the caller gets a record with every field zero, recognisable by
    // month 0.
    if (localtime_r(&seconds, &local) == nullptr)
        return now;
    // struct tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1; tm_wday
    // already starts at 0 for Sunday.
    now.year = int16_t(local.tm_year + 1900);
    now.month = int16_t(local.tm_mon + 1);
    now.day = int16_t(local.tm_mday);
    now.dayOfWeek = int16_t(local.tm_wday);
    now.hour = int16_t(local.tm_hour);
    now.minute = int16_t(local.tm_min);
    now.second = int16_t(local.tm_sec);
    // A clock before the epoch leaves a negative remainder, which is reported as 0.
    now.milliseconds = int16_t(millis.count() < 0 ? 0 : millis.count() % 1000);
    return now;
}

int32_t TextToTimeSeconds(const VString& text)
{
    return EngineTextToTime(text);
}
