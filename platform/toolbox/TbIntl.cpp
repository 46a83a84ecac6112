// International settings, script variables and the proleptic Gregorian
// calendar of the toolbox clock.
#include "platform/toolbox/TbIntl.h"

#include <cstdio>
#include <cstring>

namespace {

void SetP(unsigned char* out, const char* text)
{
    size_t n = std::strlen(text);
    if (n > 15)
        n = 15;
    out[0] = uint8_t(n);
    std::memcpy(out + 1, text, n);
}

TbIntlSettings MakeUsEnglish()
{
    static const char* const kMonths[12] = {"January", "February", "March", "April", "May",
        "June", "July", "August", "September", "October", "November", "December"};
    static const char* const kDays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday",
        "Friday", "Saturday"};
    TbIntlSettings s{};
    s.decimalSeparator = '.';
    s.thousandsSeparator = ',';
    s.dateSeparator = '/';
    s.timeSeparator = ':';
    s.dateOrder = kTbDateOrderMDY;
    SetP(s.morning, "AM");
    SetP(s.evening, "PM");
    for (int i = 0; i < 12; ++i)
        SetP(s.monthNames[i], kMonths[i]);
    for (int i = 0; i < 7; ++i)
        SetP(s.dayNames[i], kDays[i]);
    s.abbreviationLength = 3;
    return s;
}

// Must stay above sSettings, which copies it at start-up: globals in one file are initialized in
// the order they are declared.
const TbIntlSettings kUsEnglish = MakeUsEnglish();
TbIntlSettings sSettings = kUsEnglish;

constexpr int kScriptVariableCount = 64;
int16_t sScriptVariables[kScriptVariableCount] = {};

// Seconds from 1 January 1904 to 1 January 1970.
constexpr int64_t kDaysFrom1904To1970 = 24107;
constexpr int64_t kSecondsPerDay = 86400;

// Days from 1 January 1970 of a proleptic Gregorian date (any month and day
// values: months carry into years, days simply add).
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day)
{
    int64_t m0 = month - 1;
    // Floors the month count into years. Month 13 gives m0 = 12 and adds a year; month 0 gives m0
    // = -1 and takes one away, leaving December.
    year += m0 >= 0 ? m0 / 12 : -((11 - m0) / 12);
    m0 = ((m0 % 12) + 12) % 12;
    int64_t m = m0 + 1;
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the very end.
    int64_t y = m <= 2 ? year - 1 : year;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t mp = (m + 9) % 12;
    // Days before the month in a March-based year: April has mp = 1 and gives 155 / 5 = 31.
    int64_t doy = (153 * mp + 2) / 5;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and 719468 days lie between 1 March of year 0 and 1
    // January 1970. The day is added last, so a value outside the month just moves the result.
    return era * 146097 + doe - 719468 + (day - 1);
}

// Reverses DaysFromCivil through the same March-based years and eras, so the two must change
// together.
void CivilFromDays(int64_t z, int64_t* year, int64_t* month, int64_t* day)
{
    z += 719468;
    // Subtracting 146096 makes the truncating division round down for negative days, which keeps
    // doe within 0..146096.
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    // Takes out the leap days so far before dividing by 365. The last day of an era, doe = 146096,
    // gives 145999 / 365 = 399, where a plain division would give 400.
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    *day = doy - (153 * mp + 2) / 5 + 1;
    *month = mp < 10 ? mp + 3 : mp - 9;
    *year = yoe + era * 400 + (*month <= 2 ? 1 : 0);
}

// Rounds the quotient down, where C++ division truncates toward zero; moments before 1904 depend
// on this.
int64_t FloorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// The length byte out[0] doubles as the write position, so it must be set before the first call.
// Text beyond 255 characters is dropped.
void AppendP(unsigned char* out, const unsigned char* text, int count)
{
    for (int i = 0; i < count && out[0] < 255; ++i)
        out[++out[0]] = text[i];
}

void AppendC(unsigned char* out, const char* text)
{
    AppendP(out, reinterpret_cast<const unsigned char*>(text), int(std::strlen(text)));
}

} // namespace

const TbIntlSettings& TbGetIntlResource()
{
    return sSettings;
}

void TbSetIntlResource(const TbIntlSettings* settings)
{
    sSettings = settings != nullptr ? *settings : kUsEnglish;
}

const TbIntlSettings& TbUsEnglishIntlSettings()
{
    return kUsEnglish;
}

int16_t TbGetScriptVariable(int16_t selector)
{
    if (selector < 0 || selector >= kScriptVariableCount)
        return 0;
    return sScriptVariables[selector];
}

void TbSetScriptVariable(int16_t selector, int16_t value)
{
    if (selector >= 0 && selector < kScriptVariableCount)
        sScriptVariables[selector] = value;
}

// Time fields are simply added, so hour 25 lands at 1:00 on the next day. dayOfWeek is not read.
int64_t TbLongDateToSeconds(const TbDateTimeRecord& date)
{
    int64_t days = DaysFromCivil(date.year, date.month, date.day) + kDaysFrom1904To1970;
    return days * kSecondsPerDay + int64_t(date.hour) * 3600 + int64_t(date.minute) * 60
        + int64_t(date.second);
}

void TbLongSecondsToDate(int64_t seconds, TbDateTimeRecord* date)
{
    if (date == nullptr)
        return;
    int64_t days = FloorDiv(seconds, kSecondsPerDay);
    // Stays within 0..86399 even before 1904: -1 second gives day -1 and rest 86399, which is
    // 23:59:59 on 31 December 1903.
    int64_t rest = seconds - days * kSecondsPerDay;
    int64_t y = 0;
    int64_t m = 0;
    int64_t d = 0;
    CivilFromDays(days - kDaysFrom1904To1970, &y, &m, &d);
    date->year = int16_t(y);
    date->month = int16_t(m);
    date->day = int16_t(d);
    date->hour = int16_t(rest / 3600);
    date->minute = int16_t(rest / 60 % 60);
    date->second = int16_t(rest % 60);
    // 1 January 1904 was a Friday.
    int64_t weekday = ((days + 5) % 7 + 7) % 7;
    // Day 0 gives weekday 5, stored as 6 for Friday.
    date->dayOfWeek = int16_t(weekday + 1);
}

uint32_t TbDateToSeconds(const TbDateTimeRecord& date)
{
    return uint32_t(uint64_t(TbLongDateToSeconds(date)));
}

void TbSecondsToDate(uint32_t seconds, TbDateTimeRecord* date)
{
    TbLongSecondsToDate(int64_t(seconds), date);
}

void TbDateString(int64_t seconds, int16_t form, unsigned char* out)
{
    if (out == nullptr)
        return;
    out[0] = 0;
    TbDateTimeRecord date{};
    TbLongSecondsToDate(seconds, &date);
    const TbIntlSettings& s = sSettings;
    char number[16];
    if (form == kTbShortDate) {
        char fields[3][16];
        std::snprintf(fields[0], sizeof fields[0], "%d", int(date.month));
        std::snprintf(fields[1], sizeof fields[1], "%d", int(date.day));
        std::snprintf(fields[2], sizeof fields[2], "%02d", int(((date.year % 100) + 100) % 100));
        // Index of month, day and year in each order.
        static const int kOrder[6][3] = {{0, 1, 2}, {1, 0, 2}, {2, 0, 1}, {0, 2, 1}, {1, 2, 0}, {2, 1, 0}};
        // An order outside 0..5 falls back to month, day, year. Order 2 picks fields 2, 0, 1, so 5
        // January 2004 becomes 04/1/5 with a slash as separator.
        const int* order = kOrder[s.dateOrder < 6 ? s.dateOrder : 0];
        for (int i = 0; i < 3; ++i) {
            if (i > 0)
                AppendP(out, &s.dateSeparator, 1);
            AppendC(out, fields[order[i]]);
        }
        return;
    }
    // Any form other than short or abbreviated is treated as long; 255 is above the 15 characters
    // a name can hold, so names are written whole.
    int nameLength = form == kTbAbbrevDate ? s.abbreviationLength : 255;
    const unsigned char* dayName = s.dayNames[(date.dayOfWeek + 6) % 7];
    const unsigned char* monthName = s.monthNames[(date.month + 11) % 12];
    AppendP(out, dayName + 1, dayName[0] < nameLength ? dayName[0] : nameLength);
    AppendC(out, ", ");
    AppendP(out, monthName + 1, monthName[0] < nameLength ? monthName[0] : nameLength);
    std::snprintf(number, sizeof number, " %d, %04d", int(date.day), int(((date.year % 10000) + 10000) % 10000));
    AppendC(out, number);
}
