#include "framework/core/ValueTextForms.h"

#include "framework/core/VString.h"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <ctime>

void RealToValueText(double value, VString& out)
{
    // TODO: the utility layer's real-to-text conversion (system decimal
    // separator, default number of decimals) replaces this plain form when
    // the number formats arrive.
    char text[64];
    auto result = std::to_chars(text, text + sizeof text - 1, value);
    *result.ptr = '\0';
    out.FromCString(text, kSourceMacRoman);
}

void TimeToValueText(int32_t seconds, int32_t format, VString& out)
{
    // TODO: the text forms of times take the format number when they arrive;
    // the string's own time text stands for every format until then.
    (void)format;
    out.SetTime(seconds);
}

void DateToValueText(const VDateRecord& date, int32_t format, VString& out)
{
    // TODO: as for times, the format number is honoured by the text forms.
    (void)format;
    out.SetDate(&date);
}

int32_t FormatNumberOf(const VValueSingle* format)
{
    return format != nullptr ? format->GetLong() : 0;
}

void ApplyNumberDisplayFormat(VString&, const VValueSingle*)
{
    // TODO: display formats are laid in by the number formats of the utility
    // layer; until they exist a value's text stays as it is.
}

void ApplyTextDisplayFormat(VString&, const VValueSingle*)
{
    // TODO: as ApplyNumberDisplayFormat, with the text form of the formats.
}

VLocalDateTime GetLocalDateTimeNow()
{
    VLocalDateTime now{};
    auto clock = std::chrono::system_clock::now();
    time_t seconds = std::chrono::system_clock::to_time_t(clock);
    auto sinceEpoch = clock.time_since_epoch();
    auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch)
        - std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
    struct tm local {};
    if (localtime_r(&seconds, &local) == nullptr)
        return now;
    now.year = int16_t(local.tm_year + 1900);
    now.month = int16_t(local.tm_mon + 1);
    now.day = int16_t(local.tm_mday);
    now.dayOfWeek = int16_t(local.tm_wday);
    now.hour = int16_t(local.tm_hour);
    now.minute = int16_t(local.tm_min);
    now.second = int16_t(local.tm_sec);
    now.milliseconds = int16_t(millis.count() < 0 ? 0 : millis.count() % 1000);
    return now;
}

int32_t LocalDayOfWeek(const VDateRecord& date)
{
    struct tm when {};
    when.tm_year = date.year - 1900;
    when.tm_mon = date.month - 1;
    when.tm_mday = date.day;
    when.tm_isdst = 0;
    time_t t = mktime(&when);
    if (t == time_t(-1) || t < 0 || t > time_t(INT32_MAX))
        return 0;
    struct tm back {};
    if (localtime_r(&t, &back) == nullptr)
        return 0;
    return back.tm_wday;
}

int32_t TextToTimeSeconds(const VString& text)
{
    // TODO: the engine bridge's text-to-time conversion replaces this parser
    // of "h:mm:ss" when the database client layer is in place.
    int32_t length = text.GetLength();
    int32_t position = 1;
    bool negative = false;
    if (length > 0 && text.GetUniChar(1) == '-') {
        negative = true;
        ++position;
    }
    int64_t fields[3] = {0, 0, 0};
    int field = 0;
    bool digits = false;
    for (; position <= length; ++position) {
        UniChar c = text.GetUniChar(position);
        if (c >= '0' && c <= '9') {
            fields[field] = fields[field] * 10 + (c - '0');
            if (fields[field] > INT32_MAX)
                return 0;
            digits = true;
        } else if (c == ':' && field < 2 && digits) {
            ++field;
            digits = false;
        } else {
            return 0;
        }
    }
    if (!digits || fields[1] > 59 || fields[2] > 59)
        return 0;
    int64_t seconds = fields[0] * 3600 + fields[1] * 60 + fields[2];
    if (seconds > INT32_MAX)
        return 0;
    return int32_t(negative ? -seconds : seconds);
}
