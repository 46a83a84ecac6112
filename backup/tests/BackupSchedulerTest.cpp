// The scheduler's next backup, as a table: hourly, daily, weekly and monthly
// schedules across a month's end, a year's end, a leap day and the two
// clock changes of a year (the schedule keeps wall times), with skipped
// dates and the due test.
#include "backup/schedule/VBackupScheduler.h"

#include <gtest/gtest.h>

namespace backup_scheduler_test {

// Gives a clock time as seconds since midnight, the unit of every time in these tests: H(9, 30) is
// 9 * 3600 + 30 * 60 = 34200.
constexpr int32_t H(int32_t hours, int32_t minutes = 0)
{
    return hours * 3600 + minutes * 60;
}

// Takes day, month and year in that order. D(0, 0, 0) stands for no date, both as the last backup
// of a schedule that has not run yet and as the answer for one that has no next backup.
BackupDay D(int32_t day, int32_t month, int32_t year)
{
    return BackupDay{day, month, year};
}

// The last backup sits inside the schedule, today and now are the moment of asking, and next with
// nextTime is the expected answer.
struct NextCase {
    const char* what;
    BackupSchedule schedule;
    BackupDay today;
    int32_t now;
    int32_t skip;
    BackupDay next;
    int32_t nextTime;
};

// The slots of a day are from, then every so many hours until midnight. Every 3 hours from 08:00
// gives 8, 11, 14, 17, 20 and 23, so a question at 10:00 expects 11:00 and one at 23:30 expects
// 08:00 of the next day.
BackupSchedule Hourly(int32_t every, int32_t from, BackupDay last, int32_t lastTime)
{
    BackupSchedule s;
    s.frequency = kScheduleHourly;
    s.hourlyEvery = every;
    s.hourlyStartingAt = from;
    s.lastBackupDate = last;
    s.lastBackupTime = lastTime;
    return s;
}

// The expected date counts from the last backup, not from today: every 2 days after 10 May gives
// 12 May, although the row asks on 11 May.
BackupSchedule Daily(int32_t every, int32_t hour, BackupDay last)
{
    BackupSchedule s;
    s.frequency = kScheduleDaily;
    s.dailyEvery = every;
    s.dailyHour = hour;
    s.lastBackupDate = last;
    s.lastBackupTime = H(1);
    return s;
}

// Days Monday first.
BackupSchedule Weekly(int32_t every, std::initializer_list<int32_t> days, int32_t hour, BackupDay last,
    int32_t lastTime)
{
    BackupSchedule s;
    s.frequency = kScheduleWeekly;
    s.weeklyEvery = every;
    // The flags are cleared first, so that just the listed days count, whatever a new
    // BackupSchedule starts with.
    for (bool& save : s.daySaves)
        save = false;
    for (int32_t day : days) {
        // This index runs from Monday 0 to Sunday 6, while WeekDayOf counts from Sunday 0.
        // Thursday is 3 here and 4 there, so the two must not be mixed.
        s.daySaves[day] = true;
        s.dayHours[day] = hour;
    }
    s.lastBackupDate = last;
    s.lastBackupTime = lastTime;
    return s;
}

// Day 29 stands for the month's last day in these rows and gives 28 February in 2027 but 29
// February in 2028. Other days keep their number: day 5, every 2 months after 20 November, is 5
// January.
BackupSchedule Monthly(int32_t every, int32_t day, int32_t hour, BackupDay last)
{
    BackupSchedule s;
    s.frequency = kScheduleMonthly;
    s.monthlyEvery = every;
    s.monthlyDay = day;
    s.monthlyHour = hour;
    s.lastBackupDate = last;
    s.lastBackupTime = H(3);
    return s;
}

// In the weekly rows a week begins on Monday. From Sunday 17 January 2027 the next week starts on
// the 18th, the answer for every week, and a schedule of every two weeks passes over it to the
// 25th.
TEST(BackupSchedulerTest, TheNextBackupFollowsTheCalendar)
{
    // 2027-03-28 and 2027-10-31 are the Sundays of the clock changes here;
    // 2028 is a leap year; 2027-01-14 is a Thursday.
    const NextCase cases[] = {
        {"hourly, later today", Hourly(3, H(8), D(14, 1, 2027), H(9, 30)), D(14, 1, 2027), H(10), 0, D(14, 1, 2027),
            H(11)},
        {"hourly, past the day's last slot", Hourly(3, H(8), D(14, 1, 2027), H(23)), D(14, 1, 2027), H(23, 30), 0,
            D(15, 1, 2027), H(8)},
        {"hourly, a month's end", Hourly(3, H(8), D(31, 1, 2027), H(23)), D(31, 1, 2027), H(23, 30), 0,
            D(1, 2, 2027), H(8)},
        {"hourly, a year's end", Hourly(2, H(0), D(31, 12, 2027), H(23)), D(31, 12, 2027), H(23), 0, D(1, 1, 2028),
            H(0)},
        {"hourly, the hour the spring change skips", Hourly(1, H(0), D(28, 3, 2027), H(1)), D(28, 3, 2027), H(3), 0,
            D(28, 3, 2027), H(2)},
        {"hourly, the hour the autumn change repeats", Hourly(1, H(0), D(31, 10, 2027), H(2)), D(31, 10, 2027),
            H(2, 10), 0, D(31, 10, 2027), H(3)},
        {"daily, two days on", Daily(2, H(22), D(10, 5, 2027)), D(11, 5, 2027), H(9), 0, D(12, 5, 2027), H(22)},
        {"daily, a month's end", Daily(1, H(22), D(30, 4, 2027)), D(30, 4, 2027), H(23), 0, D(1, 5, 2027), H(22)},
        {"daily, onto a leap day", Daily(1, H(2), D(28, 2, 2028)), D(28, 2, 2028), H(3), 0, D(29, 2, 2028), H(2)},
        {"daily, past a leap day", Daily(1, H(2), D(29, 2, 2028)), D(29, 2, 2028), H(3), 0, D(1, 3, 2028), H(2)},
        {"daily, not a leap year", Daily(1, H(2), D(28, 2, 2027)), D(28, 2, 2027), H(3), 0, D(1, 3, 2027), H(2)},
        {"daily, the skipped hour of the spring change", Daily(1, H(2, 30), D(27, 3, 2027)), D(27, 3, 2027), H(3), 0,
            D(28, 3, 2027), H(2, 30)},
        {"daily, the repeated hour of the autumn change", Daily(1, H(2, 30), D(30, 10, 2027)), D(31, 10, 2027),
            H(1), 0, D(31, 10, 2027), H(2, 30)},
        {"daily, two dates skipped", Daily(1, H(22), D(10, 5, 2027)), D(14, 5, 2027), H(9), 2, D(16, 5, 2027),
            H(22)},
        // Monday 0 ... Sunday 6.
        {"weekly, Tuesday to Thursday", Weekly(1, {0, 3}, H(20), D(12, 1, 2027), H(20)), D(12, 1, 2027), H(21), 0,
            D(14, 1, 2027), H(20)},
        {"weekly, later the same flagged day", Weekly(1, {3}, H(20), D(14, 1, 2027), H(9)), D(14, 1, 2027), H(10), 0,
            D(14, 1, 2027), H(20)},
        {"weekly, from a Sunday, every week", Weekly(1, {0}, H(20), D(17, 1, 2027), H(20)), D(17, 1, 2027), H(21),
            0, D(18, 1, 2027), H(20)},
        {"weekly, from a Sunday, every two weeks", Weekly(2, {0}, H(20), D(17, 1, 2027), H(20)), D(17, 1, 2027),
            H(21), 0, D(25, 1, 2027), H(20)},
        {"weekly, across a month's end", Weekly(1, {0}, H(20), D(29, 1, 2027), H(20)), D(29, 1, 2027), H(21), 0,
            D(1, 2, 2027), H(20)},
        {"weekly, onto a leap day", Weekly(1, {1}, H(6), D(24, 2, 2028), H(6)), D(24, 2, 2028), H(7), 0,
            D(29, 2, 2028), H(6)},
        {"monthly, the last day of February", Monthly(1, 29, H(4), D(15, 1, 2027)), D(15, 1, 2027), H(5), 0,
            D(28, 2, 2027), H(4)},
        {"monthly, the last day of a leap February", Monthly(1, 29, H(4), D(15, 1, 2028)), D(15, 1, 2028), H(5), 0,
            D(29, 2, 2028), H(4)},
        {"monthly, the last day from a month's end", Monthly(1, 29, H(4), D(31, 1, 2027)), D(31, 1, 2027), H(5), 0,
            D(28, 2, 2027), H(4)},
        {"monthly, a fixed day across the year", Monthly(2, 5, H(4), D(20, 11, 2027)), D(20, 11, 2027), H(5), 0,
            D(5, 1, 2028), H(4)},
        {"no backup yet: now", Daily(1, H(22), D(0, 0, 0)), D(3, 3, 2027), H(9, 15), 0, D(3, 3, 2027), H(9, 15)},
        {"never", Daily(1, H(22), D(10, 5, 2027)), D(11, 5, 2027), H(9), 0, D(0, 0, 0), 0},
    };
    for (const NextCase& c : cases) {
        BackupSchedule schedule = c.schedule;
        // No builder makes a schedule without backups, so this row is built as a daily one and
        // switched here. The match is on the row's text: renamed, the row would be computed as a
        // daily backup and fail.
        if (std::string(c.what) == "never")
            schedule.frequency = kScheduleNever;
        // Each row gets a new scheduler, so the skip count of one row does not reach the next.
        VBackupScheduler scheduler;
        scheduler.SetSkipCount(c.skip);
        BackupDay next;
        // No row expects -1, so a time left unwritten shows up as a failure.
        int32_t nextTime = -1;
        scheduler.ComputeNextBackup(schedule, c.today, c.now, &next, &nextTime, false);
        EXPECT_EQ(next, c.next) << c.what << ": " << next.day << "/" << next.month << "/" << next.year;
        EXPECT_EQ(nextTime, c.nextTime) << c.what;
    }
}

// A backup is due when an armed scheduler has reached its next time, or when it is forced, which
// works unarmed and even on the day of the last backup. Reaching the exact second is enough, and a
// time missed days ago still counts.
TEST(BackupSchedulerTest, ABackupIsDueOnceItsTimeHasPassed)
{
    struct DueCase {
        const char* what;
        bool armed;
        bool force;
        BackupSchedule schedule;
        BackupDay today;
        int32_t now;
        bool due;
    };
    const DueCase cases[] = {
        {"not armed", false, false, Daily(1, H(2), D(1, 3, 2027)), D(5, 3, 2027), H(3), false},
        {"forced", false, true, Daily(1, H(2), D(1, 3, 2027)), D(1, 3, 2027), H(3), true},
        {"before its time", true, false, Daily(1, H(22), D(1, 3, 2027)), D(2, 3, 2027), H(21), false},
        {"at its time", true, false, Daily(1, H(22), D(1, 3, 2027)), D(2, 3, 2027), H(22), true},
        {"a day missed", true, false, Daily(1, H(22), D(1, 3, 2027)), D(4, 3, 2027), H(1), true},
        // The wall clock jumps from 02:00 to 03:00: the 02:30 backup runs at 03:00.
        {"the skipped hour caught up", true, false, Daily(1, H(2, 30), D(27, 3, 2027)), D(28, 3, 2027), H(3), true},
        {"no backup yet", true, false, Daily(1, H(22), D(0, 0, 0)), D(2, 3, 2027), H(1), true},
    };
    for (const DueCase& c : cases) {
        VBackupScheduler scheduler;
        if (c.armed)
            scheduler.Arm();
        scheduler.SetForce(c.force);
        EXPECT_EQ(scheduler.IsBackupDue(c.schedule, c.today, c.now), c.due) << c.what;
    }
    VBackupScheduler scheduler;
    scheduler.Arm();
    BackupSchedule never = Daily(1, H(22), D(1, 3, 2027));
    // As a daily schedule this one would have been due since 2 March. With this frequency, no
    // amount of time makes an armed scheduler due.
    never.frequency = kScheduleNever;
    EXPECT_FALSE(scheduler.IsBackupDue(never, D(9, 3, 2027), H(23)));
}

TEST(BackupSchedulerTest, TheCalendarCountsWeekDaysAndLeapYears)
{
    EXPECT_EQ(WeekDayOf(D(14, 1, 2027)), 4);   // Thursday
    EXPECT_EQ(WeekDayOf(D(28, 3, 2027)), 0);   // Sunday
    EXPECT_EQ(WeekDayOf(D(29, 2, 2028)), 2);   // Tuesday
    EXPECT_EQ(DaysInMonth(2, 2028), 29);
    // A century year is a leap year only when 400 divides it, so February has 28 days in 2100 and
    // 29 in 2000.
    EXPECT_EQ(DaysInMonth(2, 2100), 28);
    EXPECT_EQ(DaysInMonth(2, 2000), 29);
    EXPECT_EQ(AddDays(D(31, 12, 2027), 1), D(1, 1, 2028));
    EXPECT_EQ(AddDays(D(1, 3, 2028), -1), D(29, 2, 2028));
}

}  // namespace backup_scheduler_test
