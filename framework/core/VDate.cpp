/*
 * Converts dates to and from day numbers and second counts, and builds the date values' setters,
 * arithmetic and text forms on that. Normalising is a round trip: SecondsOf carries months and
 * days that are out of range, and DateOfSeconds turns the result back into a calendar date. The
 * setters that take a date from outside store it through this trip, while the XML reader rejects
 * an invalid date instead of carrying it. Comparison and validity work on the fields as they
 * stand.
 */
#include "framework/core/VDate.h"

#include "framework/core/VStr.h"
#include "framework/core/ValueConversions.h"
#include "framework/core/ValueTextForms.h"

#include <cstdio>

// Day numbers count days continuously (1 January 2000 is 2451544). Every
// division below is an exact integer floor division: the equivalent
// floating-point forms (multiplying by 1/3652425 and 1/36525) round the
// wrong way on 1 March of some century years (700, 1500, 2700, ...).

namespace {

// Days from 1 March to the first of each month; 0 for any other month.
constexpr int32_t kMonthOffset[13] = {0, 306, 337, 0, 31, 61, 92, 122, 153, 184, 214, 245, 275};

constexpr int64_t kSecondsPerDay = 86400;
// The years the calendar holds.
constexpr int32_t kFirstCalendarYear = 1;
constexpr int32_t kLastCalendarYear = 9999;

constexpr int64_t FloorDiv(int64_t a, int64_t b)
{
    // C++ division rounds toward zero, so -1 / 4 gives 0; the step down makes it -1, which years
    // before 0 need.
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

bool IsLeapYear(int64_t year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int32_t MonthLength(int64_t month, int64_t year)
{
    static const int32_t kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 31;
    if (month == 2 && IsLeapYear(year))
        return 29;
    return kLengths[month - 1];
}

constexpr int64_t DayNumber(int64_t day, int64_t month, int64_t year)
{
    // Years are counted from March, so January and February belong to the year before and the leap
    // day falls at the year's end, where it shifts no month offset.
    int64_t a = month < 3 ? year - 1 : year;
    int64_t offset = (month >= 1 && month <= 12) ? kMonthOffset[month] : 0;
    // The day is simply added, so one past the month's end runs on: 31 April equals 1 May. For 1
    // January 2000, a is 1999 and the sum 499 + 1 + 729635 + 306 - 19 + 4 + 1721118 gives 2451544.
    return FloorDiv(a, 4) + day + 365 * a + offset - FloorDiv(a, 100) + FloorDiv(a, 400) + 1721118;
}

// Day number of 1 January of year 0.
constexpr int64_t kDayNumberOfYearZero = DayNumber(1, 1, 0);

bool IsEmpty(const VDateRecord& date)
{
    return date.day == 0 && date.month == 0 && date.year == 0;
}

// The normalised form of a date; the empty date stays empty.
VDateRecord Normalized(const VDateRecord& date)
{
    // Without this test month 0 and day 0 would carry back into an earlier year, and the empty
    // date would be lost.
    if (IsEmpty(date))
        return date;
    return VDateInMem::DateOfSeconds(VDateInMem::SecondsOf(date));
}

} // namespace

// --- calendar arithmetic ---

int32_t VDateInMem::DayNumberOf(const VDateRecord& date)
{
    return LowLong(DayNumber(date.day, date.month, date.year));
}

VDateRecord VDateInMem::DateOfDayNumber(int32_t dayNumber)
{
    int64_t b = int64_t(dayNumber) - 1721118;
    // Works in hundredths of a day to stay in integers: a century averages 3652425 of them and a
    // Julian year 36525. t counts whole centuries and g the leap days that the century rule left
    // out, which are added back before the year is taken.
    int64_t c = 100 * b - 25;
    int64_t t = FloorDiv(c, 3652425);
    int64_t g = t - FloorDiv(t, 4);
    int64_t year = FloorDiv(c + 100 * g, 36525);
    int64_t r = g + b - 365 * year - FloorDiv(year, 4);
    int64_t month = (5 * r + 456) / 153;
    int64_t day = r - (153 * month - 457) / 5;
    // Months run from 3 to 14 here, 13 and 14 being January and February of the next calendar
    // year. Day number 2451544 gives year 1999, r = 307, month 13 and day 1, which becomes 1
    // January 2000.
    if (month > 12) {
        month -= 12;
        year += 1;
    }
    return VDateRecord{LowWord(day), LowWord(month), LowWord(year)};
}

int64_t VDateInMem::SecondsOf(const VDateRecord& date)
{
    int64_t day = date.day;
    int64_t month = date.month;
    int64_t year = date.year;
    // Months outside 1..12 carry into the year (below 1: into earlier years).
    if (month > 12) {
        // Subtracting 1 first keeps December in its own year: month 24 carries one year and leaves
        // 12, month 25 carries two and leaves 1.
        year += (month - 1) / 12;
        month -= 12 * ((month - 1) / 12);
    } else if (month < 1) {
        // Month 0 becomes December of the year before, month -12 December two years before.
        int64_t back = (12 - month) / 12;
        year -= back;
        month += 12 * back;
    }
    // Day 0 is the last day of the previous month.
    if (day == 0) {
        // Runs after the month carry, so the month is in 1..12 here. Day 0 of March 2000 becomes
        // 29 February.
        if (month == 1) {
            day = 31;
            month = 12;
            year -= 1;
        } else {
            month -= 1;
            day = MonthLength(month, year);
        }
    }
    if (year < 0)
        return -(DayNumber(day, month, -year - 1) - kDayNumberOfYearZero) * kSecondsPerDay;
    return (DayNumber(day, month, year) - kDayNumberOfYearZero) * kSecondsPerDay;
}

VDateRecord VDateInMem::DateOfSeconds(int64_t seconds)
{
    int64_t days = seconds / kSecondsPerDay;
    return DateOfDayNumber(LowLong(kDayNumberOfYearZero + days));
}

bool VDateInMem::IsValidDate(const VDateRecord& date)
{
    // The month is tested before its length is looked up. The empty date fails on its year.
    return date.year > 0 && date.month >= 1 && date.month <= 12 && date.day >= 1
        && date.day <= MonthLength(date.month, date.year);
}

int32_t VDateInMem::CompareDates(const VDateRecord& a, const VDateRecord& b)
{
    if (a.year != b.year)
        return a.year > b.year ? 1 : -1;
    if (a.month != b.month)
        return a.month > b.month ? 1 : -1;
    if (a.day != b.day)
        return a.day > b.day ? 1 : -1;
    return 0;
}

// --- value ---

VDateRecord VDateInMem::GetDate(int32_t) const
{
    return Value();
}

void VDateInMem::GetText(VString& out, const VValueSingle* format, int32_t) const
{
    DateToValueText(Value(), FormatNumberOf(format), out);
}

void VDateInMem::CopyToSingle(VValueSingle& target, int32_t) const
{
    VDateRecord date = Value();
    target.SetDate(&date, -1);
}

void VDateInMem::SetDate(const VDateRecord* date, int32_t)
{
    if (date == nullptr || Datum() == nullptr)
        return;
    Put(Normalized(*date));
    SetNull(false);
}

void VDateInMem::FromVString(const VString& source, int32_t)
{
    // A null source passes on only its null flag; the stored date stays.
    SetNull(source.IsNull(-1));
    if (source.IsNull(-1) || Datum() == nullptr)
        return;
    Put(Normalized(source.GetDate(-1)));
    SetNull(false);
}

void VDateInMem::FromValue(const VValue& source, int32_t index)
{
    bool null = source.IsNull(index);
    VDateRecord date = source.GetDate(index);
    if (Datum() != nullptr) {
        // A null source's date is copied as it stands. The SetNull after this block decides the
        // final flag, with or without a datum.
        Put(null ? date : Normalized(date));
        SetNull(false);
    }
    SetNull(null);
}

// --- calendar operations ---

void VDateInMem::SetToCurrentDate()
{
    VLocalDateTime now = GetLocalDateTimeNow();
    VDateRecord today{now.day, now.month, now.year};
    if (Datum() == nullptr)
        return;
    Put(today);
    SetNull(false);
}

int32_t VDateInMem::ToDayNumber() const
{
    return DayNumberOf(Value());
}

void VDateInMem::FromDayNumber(int32_t dayNumber)
{
    Put(DateOfDayNumber(dayNumber));
}

int64_t VDateInMem::ToSeconds() const
{
    return SecondsOf(Value());
}

void VDateInMem::FromSeconds(int64_t seconds)
{
    Put(DateOfSeconds(seconds));
}

void VDateInMem::Normalize()
{
    Put(Normalized(Value()));
}

void VDateInMem::AddToDate(int16_t years, int16_t months, int16_t days)
{
    VDateRecord date = Value();
    // All three fields are changed before the single carry, so 31 January 2023 plus one month is
    // 31 February, stored as 3 March.
    date.year = LowWord(int32_t(date.year) + years);
    date.month = LowWord(int32_t(date.month) + months);
    date.day = LowWord(int32_t(date.day) + days);
    Put(Normalized(date));
}

int32_t VDateInMem::GetDayOfWeek() const
{
    // A calendar day is the same weekday in every time zone, so the answer
    // comes from the day number alone: no clock, no zone, no 32-bit range.
    const VDateRecord date = Normalized(Value());
    // The empty date has year 0 and leaves here. For the rest, adding 2 puts Sunday at 0: 2451546
    // % 7 is 6, a Saturday.
    if (date.year < kFirstCalendarYear || date.year > kLastCalendarYear)
        return 0;
    // Day number 2451544 (1 January 2000) was a Saturday; the day numbers
    // of these years are all positive.
    return static_cast<int32_t>((DayNumber(date.day, date.month, date.year) + 2) % 7);
}

bool VDateInMem::IsValid() const
{
    return IsValidDate(Value());
}

int32_t VDateInMem::CompareToDate(const VDateRecord& date) const
{
    return CompareDates(Value(), date);
}

void VDateInMem::ToXMLDateTime(VString& out) const
{
    VDateRecord date = Value();
    // Three signed 16-bit fields take at most 6 characters each, so the longest text is 29
    // characters plus the terminator.
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT00:00:00", int(date.year), int(date.month), int(date.day));
    out.FromCString(text, kSourceAnsi);
}

// --- owning form ---

void VDate::FromXMLText(const VString& text, int32_t)
{
    SetNull(text.IsNull(-1));
    if (text.IsNull(-1))
        return;
    // Positions count from 1, and the separators at 5 and 8 are never read.
    auto group = [&text](int32_t first, int32_t last) {
        VStr<8> digits;
        for (int32_t position = first; position <= last; ++position) {
            if (UniChar c = text.GetUniChar(position); c != 0)
                digits.AppendUniChar(c);
        }
        return digits.GetWord(-1);
    };
    VDateRecord date{group(9, 10), group(6, 7), group(1, 4)};
    // No carrying here: "2023-02-30" is stored as the empty date, not as 2 March.
    Put(IsValidDate(date) ? date : VDateRecord{0, 0, 0});
}
