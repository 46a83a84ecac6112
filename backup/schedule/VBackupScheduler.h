// When the next scheduled backup is due. Dates are calendar days and times
// seconds since midnight, both on the local wall clock: a schedule names
// wall times, so a clock change moves no backup; a time that a change
// skips is caught up at the first moment after it (the backup is due as
// soon as the next time lies in the past), and an hour that repeats does
// not run a backup twice (the last backup's wall time is already past the
// repeated slots).
// One thread: the processes of the program's scheduler.
#pragma once

#include <cstdint>

struct BackupDay {
    int32_t day = 0;
    int32_t month = 0;
    int32_t year = 0;   // 0 or less: none

    bool operator==(const BackupDay& other) const = default;
};

constexpr int32_t kScheduleNever = 0;
constexpr int32_t kScheduleHourly = 1;
constexpr int32_t kScheduleDaily = 2;
constexpr int32_t kScheduleWeekly = 3;
constexpr int32_t kScheduleMonthly = 4;
// The monthly day that means the month's last day.
constexpr int32_t kScheduleLastDayOfMonth = 29;

// The fields of the backup settings the schedule is made of; days Monday first.
struct BackupSchedule {
    int32_t frequency = kScheduleNever;
    int32_t hourlyEvery = 12;
    int32_t hourlyStartingAt = 0;
    int32_t dailyEvery = 1;
    int32_t dailyHour = 0;
    int32_t weeklyEvery = 1;
    int32_t dayHours[7] = {};
    bool daySaves[7] = {false, false, false, false, false, false, true};
    int32_t monthlyEvery = 1;
    int32_t monthlyHour = 0;
    int32_t monthlyDay = 1;
    BackupDay lastBackupDate;
    int32_t lastBackupTime = -1;
};

// --- the calendar ---
int64_t DaysFromCivil(const BackupDay& day);
BackupDay CivilFromDays(int64_t days);
// 0 Sunday, 1 Monday ... 6 Saturday.
int32_t WeekDayOf(const BackupDay& day);
BackupDay AddDays(const BackupDay& day, int64_t count);
int32_t DaysInMonth(int32_t month, int32_t year);
bool DayBefore(const BackupDay& a, const BackupDay& b);
// Today and the seconds since midnight on the local wall clock.
void LocalToday(BackupDay* today, int32_t* now);

class VBackupScheduler {
public:
    void Arm() { fArmed = true; }
    void Disarm() { fArmed = false; }
    bool IsArmed() const { return fArmed; }
    void SetForce(bool force) { fForce = force; }
    bool GetForce() const { return fForce; }
    void IncrementSkip() { ++fSkipCount; }
    int32_t SkipCount() const { return fSkipCount; }
    void SetSkipCount(int32_t count) { fSkipCount = count; }

    // The next backup after the base: with fromGiven the incoming date and
    // time, else the last backup (or, with scheduled dates skipped, today
    // moved on by them). No last backup: today, now. Never (or hourly with
    // no positive step): date and time 0.
    void ComputeNextBackup(const BackupSchedule& schedule, const BackupDay& today, int32_t now, BackupDay* date,
        int32_t* time, bool fromGiven) const;
    bool IsBackupDue(const BackupSchedule& schedule, const BackupDay& today, int32_t now) const;

private:
    bool fForce = false;
    int32_t fSkipCount = 0;
    bool fArmed = false;
};
