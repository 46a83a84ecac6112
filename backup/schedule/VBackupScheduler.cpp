/*
 * Finds the next moment a backup schedule falls due and tells whether it has come. IsBackupDue
 * answers for a forced or disarmed scheduler at once and otherwise compares today and now with the
 * result of ComputeNextBackup, which picks a base moment and applies the rule of the schedule's
 * frequency to it. Dates move by way of a day count from 1970 and back, so month ends and leap
 * years come out right.
 */
#include "backup/schedule/VBackupScheduler.h"

#include <ctime>

namespace {

constexpr int32_t kDaySeconds = 86400;

// The flag and hour index (Monday first) of a weekday (Sunday 0).
int32_t DayIndex(int32_t weekDay)
{
    return weekDay == 0 ? 6 : weekDay - 1;
}

// The day comes from newDay, not from the given date, and is cut to the length of the month
// reached. From 15 January 2027 with one month and newDay 31, index 24325 gives February 2027 and
// day 28.
BackupDay AddMonthsKeepingDay(const BackupDay& day, int32_t months, int32_t newDay)
{
    int64_t index = int64_t(day.year) * 12 + (day.month - 1) + months;
    BackupDay result;
    result.year = int32_t(index / 12);
    result.month = int32_t(index % 12) + 1;
    const int32_t last = DaysInMonth(result.month, result.year);
    result.day = newDay > last ? last : newDay;
    return result;
}

void ComputeHourly(const BackupSchedule& schedule, const BackupDay& base, int32_t baseTime, BackupDay* date,
    int32_t* time)
{
    const int64_t step = int64_t(schedule.hourlyEvery) * 3600;
    if (step <= 0) {
        // No later slot exists: treated as never.
        *date = BackupDay();
        *time = 0;
        return;
    }
    // With a start at midnight, a step of 5 hours and a base of 10:00, the slots 0:00, 5:00 and
    // 10:00 are passed over and 15:00 is taken. From 22:00 the step crosses midnight, so the loop
    // does not run and the next day opens at hourlyStartingAt.
    int64_t slot = schedule.hourlyStartingAt;
    *date = AddDays(base, (baseTime + step) / kDaySeconds);
    // The slots of day D, one step apart; the first later than T. (While
    // T + step stays on day D such a slot comes before midnight.)
    for (int32_t guard = 0; slot <= baseTime && *date == base && guard < 2 * 24 * 3600; ++guard) {
        slot += step;
        while (slot >= kDaySeconds)
            slot -= kDaySeconds;
        *date = AddDays(base, slot / kDaySeconds);
    }
    *time = *date == base ? int32_t(slot) : schedule.hourlyStartingAt;
}

void ComputeWeekly(const BackupSchedule& schedule, const BackupDay& base, int32_t baseTime, const BackupDay& today,
    BackupDay* date, int32_t* time)
{
    // A slot on the base's own day counts only when that day is today and its hour is still ahead.
    if (base == today) {
        const int32_t index = DayIndex(WeekDayOf(today));
        if (schedule.daySaves[index]) {
            *time = schedule.dayHours[index];
            if (baseTime < *time) {
                *date = today;
                return;
            }
        }
    }
    *date = base;
    *time = baseTime;
    if (WeekDayOf(base) != 0) {
        for (;;) {
            *date = AddDays(*date, 1);
            const int32_t weekDay = WeekDayOf(*date);
            if (schedule.daySaves[DayIndex(weekDay)]) {
                *time = schedule.dayHours[DayIndex(weekDay)];
                return;
            }
            if (weekDay == 0)
                break;
        }
    }
    // Here the date is the Sunday that closes the base's week. With weeklyEvery 2, Sunday 7 March
    // 2027 leads to the 21st and back to Monday the 15th, so one whole week is left out.
    BackupDay monday = AddDays(*date, int64_t(7) * schedule.weeklyEvery);
    monday = AddDays(monday, -int64_t(DayIndex(WeekDayOf(monday))));
    *date = monday;
    for (int32_t index = 0; index < 7; ++index) {
        if (schedule.daySaves[index]) {
            *date = AddDays(monday, index);
            *time = schedule.dayHours[index];
            return;
        }
    }
}

}  // namespace

int64_t DaysFromCivil(const BackupDay& day)
{
    // Days since 1970-01-01 of the proleptic Gregorian calendar.
    const int64_t y = int64_t(day.year) - (day.month <= 2 ? 1 : 0);
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t m = day.month;
    // Months count from March, which puts a leap day at the end of the counted year. April is
    // month 1 of that count: (153 + 2) / 5 = 31 days lie before it.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + day.day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

BackupDay CivilFromDays(int64_t days)
{
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    // The terms take out the leap days before dividing. The last day of an era, 146096, leaves
    // 145999 and so year 399; without the last term it would come out as 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    BackupDay result;
    result.day = int32_t(doy - (153 * mp + 2) / 5 + 1);
    result.month = int32_t(mp < 10 ? mp + 3 : mp - 9);
    result.year = int32_t(yoe + era * 400 + (result.month <= 2 ? 1 : 0));
    return result;
}

int32_t WeekDayOf(const BackupDay& day)
{
    const int64_t days = DaysFromCivil(day);
    // 1970-01-01 was a Thursday.
    return int32_t(((days % 7) + 7 + 4) % 7);
}

BackupDay AddDays(const BackupDay& day, int64_t count)
{
    return CivilFromDays(DaysFromCivil(day) + count);
}

int32_t DaysInMonth(int32_t month, int32_t year)
{
    static const int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 31;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

bool DayBefore(const BackupDay& a, const BackupDay& b)
{
    return DaysFromCivil(a) < DaysFromCivil(b);
}

void LocalToday(BackupDay* today, int32_t* now)
{
    // Day and time come from one reading of the clock, so they belong together even at midnight.
    const std::time_t clock = std::time(nullptr);
    std::tm parts{};
    (void)localtime_r(&clock, &parts);   // a time_t of now always converts
    today->day = parts.tm_mday;
    today->month = parts.tm_mon + 1;
    today->year = parts.tm_year + 1900;
    *now = parts.tm_hour * 3600 + parts.tm_min * 60 + parts.tm_sec;
}

void VBackupScheduler::ComputeNextBackup(const BackupSchedule& schedule, const BackupDay& today, int32_t now,
    BackupDay* date, int32_t* time, bool fromGiven) const
{
    BackupDay base;
    int32_t baseTime = 0;
    if (fromGiven) {
        base = *date;
        baseTime = *time;
    } else if (fSkipCount <= 0) {
        base = schedule.lastBackupDate;
        baseTime = schedule.lastBackupTime;
    } else {
        base = today;
        baseTime = now;
        // The last step below already passes one date, so counting starts at 1. On a daily
        // schedule with a skip count of 2 on 2 March, one pass gives the 3rd and the last step the
        // 4th. An hourly schedule that ran today starts at 0 and makes one pass more.
        int32_t passed = schedule.frequency == kScheduleHourly && schedule.lastBackupDate == today ? 0 : 1;
        while (passed < fSkipCount) {
            ++passed;
            ComputeNextBackup(schedule, today, now, &base, &baseTime, true);
        }
    }
    if (base.year <= 0) {
        *date = today;
        *time = now;
        return;
    }
    switch (schedule.frequency) {
    case kScheduleNever:
        *date = BackupDay();
        *time = 0;
        return;
    case kScheduleHourly:
        ComputeHourly(schedule, base, baseTime, date, time);
        return;
    case kScheduleDaily:
        *date = AddDays(base, schedule.dailyEvery);
        *time = schedule.dailyHour;
        return;
    case kScheduleWeekly:
        ComputeWeekly(schedule, base, baseTime, today, date, time);
        return;
    case kScheduleMonthly: {
        // The last day is that of the month the months lead to; days past a
        // month's length (only from a hand-edited file) keep to its last day.
        const int32_t day = schedule.monthlyDay == kScheduleLastDayOfMonth ? 31 : schedule.monthlyDay;
        *date = AddMonthsKeepingDay(base, schedule.monthlyEvery, day < 1 ? 1 : day);
        *time = schedule.monthlyHour;
        return;
    }
    // An unknown frequency leaves date and time as the caller set them; IsBackupDue passes year 0
    // and so finds nothing due.
    default:
        return;
    }
}

bool VBackupScheduler::IsBackupDue(const BackupSchedule& schedule, const BackupDay& today, int32_t now) const
{
    if (fForce)
        return true;
    if (!fArmed)
        return false;
    BackupDay next;
    int32_t nextTime = -1;
    ComputeNextBackup(schedule, today, now, &next, &nextTime, false);
    // Without a last backup ComputeNextBackup answers today before it looks at the frequency, so
    // this test must come before the next one.
    if (schedule.frequency == kScheduleNever)
        return false;
    if (schedule.lastBackupDate.year <= 0)
        return true;
    if (next.year <= 0)
        return false;
    if (DayBefore(next, today))
        return true;
    return next == today && now >= nextTime;
}
