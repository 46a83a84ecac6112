// The language's date and time functions: the current date and time of
// the client (or, with the star argument, of the server), dates and times
// from text and back, the parts of a date, the day of the week, date
// arithmetic by years, months and days, and the default century of dates
// typed with two digits. Dates are day, month and year words (0/0/0 the
// null date); times are seconds since midnight. One thread.
#pragma once

#include <cstdint>

struct CommandFrame;
struct VDateRecord;

// Command numbers.
constexpr int16_t kCommandDayOf = 23;
constexpr int16_t kCommandMonthOf = 24;
constexpr int16_t kCommandYearOf = 25;
constexpr int16_t kCommandCurrentDate = 33;
constexpr int16_t kCommandTextToDate = 102;
constexpr int16_t kCommandDayNumber = 114;
constexpr int16_t kCommandCurrentTime = 178;
constexpr int16_t kCommandTextToTime = 179;
constexpr int16_t kCommandTimeToText = 180;
constexpr int16_t kCommandSetDefaultCentury = 392;
constexpr int16_t kCommandAddToDate = 393;

// The day of the week of the null date.
constexpr int32_t kNullDateDayNumber = 2;

// {*}: today, by the client's clock or the server's.
void CmdCurrentDate(CommandFrame* frame);
// {*}: the time of day, by the client's clock or the server's.
void CmdCurrentTime(CommandFrame* frame);
// Text: the date or time it reads as.
void CmdTextToDate(CommandFrame* frame);
void CmdTextToTime(CommandFrame* frame);
// Time: its text in the default form.
void CmdTimeToText(CommandFrame* frame);
// Date: 23 its day, 24 its month, 25 its year, 114 its day of the week
// (1 Sunday .. 7 Saturday).
void CmdDatePart(CommandFrame* frame);
// Date; years; months; days: the date moved by them, the day kept within
// the month reached.
void CmdAddToDate(CommandFrame* frame);
// Century {; pivot year}.
void CmdSetDefaultCentury(CommandFrame* frame);

// The date moved by years, months and days, as the language does it.
VDateRecord AddToDate(const VDateRecord& date, int32_t years, int32_t months, int32_t days);

void RegisterDateFunctions();
