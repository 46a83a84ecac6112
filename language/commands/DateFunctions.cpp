// The date and time functions. Date arithmetic goes through the toolbox
// clock's day count, so months and leap years come out as the calendar
// has them; a day beyond the end of the month reached falls back to the
// month's last day.
#include "language/commands/DateFunctions.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/NumericFunctions.h"

#include "language/runtime/ExpressionEvaluator.h"
#include "language/runtime/ValueCells.h"

#include "net/RequestChannel.h"

#include "framework/core/Dates.h"
#include "framework/core/RealNumbers.h"
#include "framework/core/VValue.h"
#include "framework/core/ValueTextForms.h"
#include "framework/files/ServerRequests.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbIntl.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace {

constexpr int32_t kSecondsPerDay = 86400;
constexpr int32_t kSecondsPerHour = 3600;
constexpr int32_t kSecondsPerMinute = 60;
constexpr int32_t kMonthsPerYear = 12;
constexpr int32_t kMaxDateText = 80;
constexpr int16_t kDefaultTimeForm = 1;
// The longest a month is: the most steps the day's check back can take.
constexpr int32_t kMaxDayCheck = 31;
// No payload is sent, nothing to convert; the reply is one 32-bit value.
constexpr int16_t kNoSendDescription = 0;
constexpr int16_t kReplyLong = 66;

// The date lies in the cell as three 16-bit words, two bytes apart: day, month, year. A call
// without a result cell stores nothing.
void SetResultDate(CommandFrame* frame, const VDateRecord& date)
{
    if (frame->result == nullptr)
        return;
    ResetCell(frame->result);
    SetCellType(frame->result, kCellDate);
    SetCellWord(frame->result, kCellDateOffset, date.day);
    SetCellWord(frame->result, kCellDateOffset + 2, date.month);
    SetCellWord(frame->result, kCellDateOffset + 4, date.year);
}

void SetResultTime(CommandFrame* frame, int32_t seconds)
{
    if (frame->result == nullptr)
        return;
    ResetCell(frame->result);
    SetCellType(frame->result, kCellTime);
    SetCellLong(frame->result, kCellValueOffset, seconds);
}

VDateRecord ArgDate(const CommandFrame* frame, int16_t n)
{
    DateTimeRecord record;
    (void)GetOptionalArgDate(frame, n, &record);   // a missing or other argument is the null date
    return VDateRecord{record.day, record.month, record.year};
}

// The text of argument n, cut to what a date or time text may hold.
void ArgDateText(const CommandFrame* frame, int16_t n, unsigned char* text)
{
    // text must have room for 256 bytes: a Pascal string is a length byte and up to 255
    // characters. The cut only lowers the length byte; the characters beyond it stay in the
    // buffer.
    GetArgPString(frame, n, text);
    if (text[0] > kMaxDateText)
        text[0] = kMaxDateText;
}

// The server's clock: its seconds since 1 January 1904 (UTC), through the
// current-time request; false without a reply.
bool ServerSeconds(uint32_t* seconds)
{
    RequestResult result = SendServerRequest(req_currenttime, EmptyRequest{}, kReplyLong);
    const uint8_t* reply = result.ReplyBytes(4);
    if (!result.Succeeded() || reply == nullptr)
        return false;
    // Written only after both checks, so on failure the caller's 0 stays: CmdCurrentDate then
    // answers the null date and CmdCurrentTime answers 0, midnight.
    std::memcpy(seconds, reply, sizeof *seconds);
    return true;
}

int32_t DayOfWeek(const VDateRecord& date)
{
    // Answered before any conversion, since 0/0/0 is no calendar day; the number is the one a
    // Monday has.
    if (date.day == 0 && date.month == 0 && date.year == 0)
        return kNullDateDayNumber;
    // The weekday comes from a round trip: the date at midnight becomes seconds, and the seconds
    // become a record with its dayOfWeek filled in. Each branch keeps to one pair of calls, so the
    // seconds are read back by the counterpart of the call that made them.
    TbDateTimeRecord record{date.year, date.month, date.day, 0, 0, 0, 0};
    TbDateTimeRecord back{};
    if (DateConversionSwitch())
        TbSecondsToDate(TbDateToSeconds(record), &back);
    else
        TbLongSecondsToDate(TbLongDateToSeconds(record), &back);
    return back.dayOfWeek;
}

bool SameDate(const VDateRecord& a, const VDateRecord& b)
{
    return a.day == b.day && a.month == b.month && a.year == b.year;
}

} // namespace

// Years and months move first, then the day is fitted to the month, then the days are added. The
// order shows in the result: 31 January 2023 plus one month and one day becomes 31 February, falls
// back to 28 February and ends on 1 March.
VDateRecord AddToDate(const VDateRecord& date, int32_t years, int32_t months, int32_t days)
{
    int32_t day = date.day;
    int32_t month = date.month;
    int32_t year = date.year;
    if (months < 0) {
        // Negating INT32_MIN would overflow 32 bits, so the test is made in 64 bits and that one
        // value counts as INT32_MAX.
        const int32_t back = -int64_t(months) > INT32_MAX ? INT32_MAX : -months;
        year = year + years - back / kMonthsPerYear;
        // The remainder is at most 11, so borrowing one year is enough. March 2024 less 17 months:
        // one whole year gives 2023, 3 - 5 gives -2, which becomes month 10 of 2022.
        month -= back % kMonthsPerYear;
        if (month <= 0) {
            month += kMonthsPerYear;
            year -= 1;
        }
    } else {
        // Counted from 0 so that December stays in its year: November plus 3 gives t = 13, so
        // month 2 and one year more. Month 0 with no months added gives t = -1, which leaves the
        // month 0 and the year as it is.
        const int64_t t = int64_t(months) + month - 1;
        month = int32_t(t % kMonthsPerYear) + 1;
        year = int32_t(year + years + t / kMonthsPerYear);
    }
    // Must come before the casts to 16 bits, which would not keep a larger year. A null date moved
    // only by days has year 0 and comes back null here.
    if (year == 0 || year < INT16_MIN || year > INT16_MAX)
        return VDateRecord{0, 0, 0};
    VDateRecord moved{int16_t(day), int16_t(month), int16_t(year)};
    if (moved.day != 0) {
        // A date exists when it survives the trip to a day count and back. 31 February 2023 does
        // not, so the day steps through 30 and 29 to 28, where the loop stops. The day never drops
        // below 1, so the step limit ends the loop if no day matches.
        for (int32_t step = 0; step < kMaxDayCheck; ++step) {
            double count = 0.0;
            DateToDays(moved, &count);
            VDateRecord back{};
            DaysToDate(count, &back);
            if (SameDate(back, moved))
                break;
            moved.day = int16_t(moved.day > 1 ? moved.day - 1 : 1);
        }
    }
    // A date whose month is still 0 has no day count to add to, so it is returned without the
    // days.
    if (days != 0 && moved.month > 0) {
        double count = 0.0;
        DateToDays(moved, &count);
        DaysToDate(count + days, &moved);
    }
    return moved;
}

// --- the clock ---

void CmdCurrentDate(CommandFrame* frame)
{
    VDateRecord today{0, 0, 0};
    // The argument's presence alone selects the server's clock; its value is not looked at.
    if (frame->argumentCount >= 1) {
        uint32_t seconds = 0;
        if (ServerSeconds(&seconds)) {
            TbDateTimeRecord record{};
            TbSecondsToDate(seconds, &record);
            today = VDateRecord{record.day, record.month, record.year};
        }
    } else {
        const VLocalDateTime now = GetLocalDateTimeNow();
        today = VDateRecord{now.day, now.month, now.year};
    }
    SetResultDate(frame, today);
}

void CmdCurrentTime(CommandFrame* frame)
{
    int32_t seconds = 0;
    if (frame->argumentCount >= 1) {
        uint32_t clock = 0;
        // The count starts at a midnight, so the remainder is the time of day: 90061 gives 3661,
        // or 01:01:01. The clock stays unsigned because present-day counts from 1904 exceed a
        // signed 32-bit integer.
        if (ServerSeconds(&clock))
            seconds = int32_t(clock % kSecondsPerDay);
    } else {
        const VLocalDateTime now = GetLocalDateTimeNow();
        seconds = now.hour * kSecondsPerHour + now.minute * kSecondsPerMinute + now.second;
    }
    SetResultTime(frame, seconds);
}

// --- texts ---

void CmdTextToDate(CommandFrame* frame)
{
    unsigned char text[256] = {};
    ArgDateText(frame, 1, text);
    VDateRecord date{0, 0, 0};
    TextToDate(text, &date);
    SetResultDate(frame, date);
}

void CmdTextToTime(CommandFrame* frame)
{
    unsigned char text[256] = {};
    ArgDateText(frame, 1, text);
    int32_t seconds = 0;
    TextToTime(text, &seconds);
    SetResultTime(frame, seconds);
}

void CmdTimeToText(CommandFrame* frame)
{
    const ValueCell* value = ArgValue(frame, 1);
    int32_t seconds = 0;
    // Time and long integer cells hold the seconds as a 32-bit value and are read directly;
    // another type, or a missing argument, goes through the number conversion.
    if (value != nullptr && (CellType(value) == kCellTime || CellType(value) == kCellLongint))
        seconds = CellLong(value, kCellValueOffset);
    else
        seconds = RealToLong(CellNumber(value));
    unsigned char text[256] = {};
    FormatTime(seconds, text, kDefaultTimeForm);
    SetResultString(frame, text);
}

// --- parts and arithmetic ---

void CmdDatePart(CommandFrame* frame)
{
    const VDateRecord date = ArgDate(frame, 1);
    // One handler serves four commands, told apart by the number they were called with. For the
    // null date the three parts are 0.
    switch (frame->commandNumber) {
    case kCommandDayOf: SetResultLong(frame, date.day); break;
    case kCommandMonthOf: SetResultLong(frame, date.month); break;
    case kCommandYearOf: SetResultLong(frame, date.year); break;
    case kCommandDayNumber: SetResultLong(frame, DayOfWeek(date)); break;
    default: break;
    }
}

void CmdAddToDate(CommandFrame* frame)
{
    const VDateRecord date = ArgDate(frame, 1);
    SetResultDate(frame, AddToDate(date, ValueToLong(ArgValue(frame, 2)), ValueToLong(ArgValue(frame, 3)),
                             ValueToLong(ArgValue(frame, 4))));
}

void CmdSetDefaultCentury(CommandFrame* frame)
{
    int32_t century = ValueToLong(ArgValue(frame, 1));
    if (century < 0)
        century = 0;
    int32_t base = 0;
    int32_t pivot = 0;
    // Read first so that a call without a second argument keeps the pivot now in force.
    GetCenturyWindow(&base, &pivot);
    if (frame->argumentCount >= 2) {
        // Only the last two digits count: 1930 gives 30. A negative remainder, as from -5, becomes
        // 0.
        pivot = ValueToLong(ArgValue(frame, 2)) % 100;
        if (pivot < 0)
            pivot = 0;
    }
    SetDefaultCentury(century, pivot);
}

void RegisterDateFunctions()
{
    for (int16_t command : {kCommandDayOf, kCommandMonthOf, kCommandYearOf, kCommandDayNumber})
        RegisterCommand(command, CmdDatePart);
    RegisterCommand(kCommandCurrentDate, CmdCurrentDate);
    RegisterCommand(kCommandCurrentTime, CmdCurrentTime);
    RegisterCommand(kCommandTextToDate, CmdTextToDate);
    RegisterCommand(kCommandTextToTime, CmdTextToTime);
    RegisterCommand(kCommandTimeToText, CmdTimeToText);
    RegisterCommand(kCommandAddToDate, CmdAddToDate);
    RegisterCommand(kCommandSetDefaultCentury, CmdSetDefaultCentury);
}
