// The backup page of the Database Properties: the settings of the open
// database as the page's variables (switches typed 1 or 0, the pop-ups'
// items as numbers, times as hh:mm:ss), and the delegate through which the
// backup subsystem hands them in and takes them back.
#include "app/shell/PreferencePagesBackup.h"

#include "app/dialogs/DialogLayer.h"
#include "platform/toolbox/HookRegistry.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

namespace {

NullBackupPagesDelegate sNullPagesDelegate;
BackupPagesDelegate* sPagesDelegate = &sNullPagesDelegate;
// The constant exists for its initializer: the comma operator registers the slot during static
// initialization and then yields true. The lambda reports a delegate as present once the pointer
// has left the null one.
const bool kPagesSlotListed = (RegisterDelegateSlot("BackupPagesDelegate",
    [](const void*) { return sPagesDelegate != &sNullPagesDelegate; }, nullptr), true);

const char* Switch(bool on)
{
    return on ? "1" : "0";
}

// 45000 seconds give "12:30:00". A negative time gives an empty text, and the hours are taken
// modulo 100 to stay at two digits.
std::string TimeText(int32_t seconds)
{
    if (seconds < 0)
        return std::string();
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600 % 100, seconds / 60 % 60, seconds % 60);
    return text;
}

std::string DateText(const BackupDate& date)
{
    if (date.year <= 0)
        return "N.A.";
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", date.day, date.month, date.year);
    return text;
}

// A whole number of the text, within the bounds; false when it has none.
bool NumberIn(const std::string& text, int64_t low, int64_t high, int64_t* out)
{
    if (text.empty())
        return false;
    // strtoll reports overflow through errno and does not clear it on success, so a value left by
    // an earlier call would reject a good number.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    while (end != nullptr && *end == ' ')
        ++end;
    if (errno != 0 || end == text.c_str() || *end != '\0' || value < low || value > high)
        return false;
    *out = value;
    return true;
}

// Text that is not a number within the bounds leaves the field as it was, so a caller first sets
// the field to the value it wants to keep. The bounds must fit 32 bits, as the cast does not
// check.
void ReadNumber(DialogRecord* record, const char* name, int64_t low, int64_t high, int32_t* field)
{
    int64_t value = 0;
    if (NumberIn(GetDialogText(record, name), low, high, &value))
        *field = int32_t(value);
}

void ReadSwitch(DialogRecord* record, const char* name, bool* field)
{
    const std::string text = GetDialogText(record, name);
    if (text == "0" || text == "1")
        *field = text == "1";
}

// hh:mm or hh:mm:ss within a day; false for anything else.
bool ReadTime(DialogRecord* record, const char* name, int32_t* field)
{
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    char tail = 0;
    const std::string text = GetDialogText(record, name);
    // The count tells the forms apart: "08:30" gives 2 and 30600 seconds, "08:30:15" gives 3, and
    // text after the seconds fills tail and gives 4, which is refused.
    const int n = std::sscanf(text.c_str(), "%d:%d:%d%c", &hours, &minutes, &seconds, &tail);
    if ((n != 2 && n != 3) || hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59)
        return false;
    *field = hours * 3600 + minutes * 60 + (n == 3 ? seconds : 0);
    return true;
}

// The step and the time of the frequency chosen.
int32_t* EveryOf(BackupSettings& s)
{
    // The pointer leads into the settings passed in, so ReadBackupPage stores the step through it.
    // It is null with no schedule, and callers must test for that.
    switch (s.frequency) {
    case kBackupHourly: return &s.hourlyEvery;
    case kBackupDaily: return &s.dailyEvery;
    case kBackupWeekly: return &s.weeklyEvery;
    case kBackupMonthly: return &s.monthlyEvery;
    default: return nullptr;
    }
}

// One time stands for the whole week in "bkAt", so the first day switched on, counting from
// Monday, supplies it; with no day on, Monday's hour does.
int32_t FirstWeekHour(const BackupSettings& s)
{
    for (int32_t day = 0; day < kBackupWeekDays; ++day)
        if (s.daySaves[day])
            return s.dayHours[day];
    return s.dayHours[0];
}

int32_t TimeOf(const BackupSettings& s)
{
    switch (s.frequency) {
    case kBackupHourly: return s.hourlyStartingAt;
    case kBackupDaily: return s.dailyHour;
    case kBackupWeekly: return FirstWeekHour(s);
    case kBackupMonthly: return s.monthlyHour;
    default: return s.dailyHour;
    }
}

// The day field: the weekly days as seven switches, Monday first; the
// monthly day (29 the last).
std::string DayOf(const BackupSettings& s)
{
    if (s.frequency == kBackupMonthly)
        return std::to_string(s.monthlyDay);
    // With Monday and Saturday on this gives "1000010", the form ReadBackupPage parses. The
    // frequencies other than monthly give the switches too.
    std::string days;
    for (const bool save : s.daySaves)
        days += save ? '1' : '0';
    return days;
}

// The values PresetBackupPage and DescribeBackupPage both present, worked out by ShownOf so that
// page and description agree. The settings are a copy, which lets EveryOf take a pointer into them
// although the caller's are const.
struct Shown {
    BackupSettings s;
    std::string every;
    std::string at;
    std::string day;
    BackupDuration retry;
    std::string last;
    std::string next;
};

Shown ShownOf(const BackupPageValues& values)
{
    Shown shown{values.settings, {}, {}, {}, {}, {}, {}};
    BackupSettings& s = shown.s;
    const int32_t* every = EveryOf(s);
    shown.every = std::to_string(every != nullptr ? *every : s.dailyEvery);
    shown.at = TimeText(TimeOf(s));
    shown.day = DayOf(s);
    shown.retry = RetryDelayShown(s.tryToBackupAfter);
    // The last backup once there is one (a set written, or a run that
    // succeeded); the next only with a schedule.
    shown.last = s.currentBackupSet != 0 ? DateText(s.lastBackupDate) + " " + TimeText(s.lastBackupTime)
                                         : std::string("N.A.");
    shown.next = s.frequency != kBackupNever ? DateText(values.next) + " " + TimeText(values.nextTime) : std::string();
    return shown;
}

}  // namespace

void SetBackupPagesDelegate(BackupPagesDelegate& delegate)
{
    sPagesDelegate = &delegate;
}

void ResetBackupPagesDelegate()
{
    sPagesDelegate = &sNullPagesDelegate;
}

BackupPagesDelegate& CurrentBackupPagesDelegate()
{
    return *sPagesDelegate;
}

// Writes the variables under the names ReadBackupPage reads back; bkLast and bkNext are for
// display and are not read. The compression, redundancy and interlacing pop-ups get item numbers
// derived from the stored values, which ReadBackupPage turns back.
void PresetBackupPage(DialogRecord* record, const BackupPageValues& values)
{
    const Shown shown = ShownOf(values);
    const BackupSettings& s = shown.s;
    SetDialogText(record, "txt_DestFolder", s.destinationFolder);
    SetDialogText(record, "chk_StructFile", Switch(s.includeStructureFile));
    SetDialogText(record, "chk_DataFile", Switch(s.includeDataFile));
    SetDialogText(record, "chk_KeepLastBackup", Switch(s.setNumberEnable));
    SetDialogText(record, "txt_SetNumber", std::to_string(s.setNumberValue));
    SetDialogText(record, "pop_CompressionRate", std::to_string(CompressionItemOf(s.compressionRate)));
    SetDialogText(record, "pop_Redundancy", std::to_string(RedundancyItemOf(s.redundancy)));
    SetDialogText(record, "pop_Interlacing", std::to_string(InterlacingItemOf(s.interlacing)));
    SetDialogText(record, "pop_Segment", std::to_string(s.fileSegmentationDefaultSize));
    SetDialogText(record, "bkFreq", std::to_string(s.frequency));
    SetDialogText(record, "bkEvery", shown.every);
    SetDialogText(record, "bkAt", shown.at);
    SetDialogText(record, "bkDay", shown.day);
    SetDialogText(record, "txt_BkRetry", std::to_string(shown.retry.value));
    SetDialogText(record, "pop_BkRetryUM", std::to_string(shown.retry.unit));
    // 0 attempts stands for not aborting: the stored count is hidden while the switch is off, and
    // ReadBackupPage takes a 0 as that switch off.
    SetDialogText(record, "txt_NumberAttempts", std::to_string(s.abortIfBackupFail ? s.retryCountBeforeAbort : 0));
    SetDialogText(record, "bkLast", shown.last);
    SetDialogText(record, "bkNext", shown.next);
}

const char* const kNoWeeklyDayText =
    "_You have to choose at least one day for the weekly settings of the backup scheduler.";

// Changes the settings field by field and keeps the stored value where a text is empty, malformed
// or out of range. noWeeklyDay must not be null; it becomes true when the weekly frequency comes
// with seven switches off, and the other fields are still stored then.
void ReadBackupPage(DialogRecord* record, BackupSettings* s, bool* noWeeklyDay)
{
    *noWeeklyDay = false;
    // An empty folder keeps the stored one, and a missing final slash is added, so "/Backups" is
    // stored as "/Backups/".
    std::string destination = GetDialogText(record, "txt_DestFolder");
    if (!destination.empty()) {
        if (destination.back() != '/')
            destination += '/';
        s->destinationFolder = destination;
    }
    ReadSwitch(record, "chk_StructFile", &s->includeStructureFile);
    ReadSwitch(record, "chk_DataFile", &s->includeDataFile);
    ReadSwitch(record, "chk_KeepLastBackup", &s->setNumberEnable);
    ReadNumber(record, "txt_SetNumber", 1, INT32_MAX, &s->setNumberValue);
    // item goes back to 0 before each pop-up; otherwise an unreadable one would inherit the item
    // number of the pop-up before it. The stored value goes along as the second argument of each
    // conversion.
    int32_t item = 0;
    ReadNumber(record, "pop_CompressionRate", 1, 3, &item);
    s->compressionRate = CompressionRateOfItem(item, s->compressionRate);
    item = 0;
    ReadNumber(record, "pop_Redundancy", 1, 4, &item);
    s->redundancy = RedundancyOfItem(item, s->redundancy);
    item = 0;
    ReadNumber(record, "pop_Interlacing", 1, 4, &item);
    s->interlacing = InterlacingOfItem(item, s->interlacing);
    // A size above INT32_MAX is shown but falls outside the bounds when read. The two casts then
    // cancel out: 4294967295 becomes -1 here and 4294967295 again below.
    int32_t segment = int32_t(s->fileSegmentationDefaultSize);
    ReadNumber(record, "pop_Segment", 0, INT32_MAX, &segment);
    s->fileSegmentationDefaultSize = uint32_t(segment);
    // The frequency is read before the step, the time and the day, because it decides which of the
    // settings those three shared fields go to.
    ReadNumber(record, "bkFreq", kBackupNever, kBackupMonthly, &s->frequency);
    if (int32_t* every = EveryOf(*s))
        ReadNumber(record, "bkEvery", 1, INT32_MAX, every);
    // Parsed once here and applied per frequency below; timeRead separates midnight, which is a
    // valid 0, from a text that was no time.
    int32_t time = 0;
    const bool timeRead = ReadTime(record, "bkAt", &time);
    const std::string day = GetDialogText(record, "bkDay");
    switch (s->frequency) {
    case kBackupHourly:
        if (timeRead)
            s->hourlyStartingAt = time;
        break;
    case kBackupDaily:
        if (timeRead)
            s->dailyHour = time;
        break;
    case kBackupWeekly:
        // Seven switches; with no day on, the days stay and the user is
        // asked for one. Another text keeps the days.
        if (day.size() == size_t(kBackupWeekDays) && day.find_first_not_of("01") == std::string::npos) {
            // For example "1000001" leaves Monday and Sunday on and the other five off, while
            // "0000000" is reported and leaves daySaves untouched.
            if (day.find('1') == std::string::npos)
                *noWeeklyDay = true;
            else
                for (int32_t d = 0; d < kBackupWeekDays; ++d)
                    s->daySaves[d] = day[size_t(d)] == '1';
        }
        if (timeRead)
            for (int32_t& hour : s->dayHours)
                hour = time;
        break;
    case kBackupMonthly:
        ReadNumber(record, "bkDay", 1, kBackupLastDayOfMonth, &s->monthlyDay);
        if (timeRead)
            s->monthlyHour = time;
        break;
    default:
        break;
    }
    BackupDuration retry = RetryDelayShown(s->tryToBackupAfter);
    ReadNumber(record, "txt_BkRetry", 0, INT32_MAX, &retry.value);
    ReadNumber(record, "pop_BkRetryUM", 1, 3, &retry.unit);
    // A delay that passes 32 bits keeps the one stored.
    const int32_t seconds = RetryDelayOf(retry);
    // Zero seconds from a value other than zero marks a delay that did not fit; a zero typed by
    // the user is a real setting and is stored.
    if (seconds != 0 || retry.value == 0)
        s->tryToBackupAfter = seconds;
    // 5 switches the abort on with 5 attempts. 0 switches it off and leaves retryCountBeforeAbort
    // alone, so the old count is still there if the switch returns.
    int32_t attempts = s->abortIfBackupFail ? s->retryCountBeforeAbort : 0;
    ReadNumber(record, "txt_NumberAttempts", 0, INT32_MAX, &attempts);
    s->abortIfBackupFail = attempts > 0;
    if (attempts > 0)
        s->retryCountBeforeAbort = attempts;
}

// Lists what PresetBackupPage shows, from the same Shown, but names the fields itself, so a field
// added to one has to be added to the other by hand.
std::string DescribeBackupPage(const BackupPageValues& values)
{
    const Shown shown = ShownOf(values);
    const BackupSettings& s = shown.s;
    return "destination " + s.destinationFolder + ", structure " + Switch(s.includeStructureFile) + ", data "
        + Switch(s.includeDataFile) + ", keep " + Switch(s.setNumberEnable) + " " + std::to_string(s.setNumberValue)
        + ", compression " + std::to_string(CompressionItemOf(s.compressionRate)) + ", redundancy "
        + std::to_string(RedundancyItemOf(s.redundancy)) + ", interlacing "
        + std::to_string(InterlacingItemOf(s.interlacing)) + ", segment "
        + std::to_string(s.fileSegmentationDefaultSize) + ", frequency " + std::to_string(s.frequency) + " every "
        + shown.every + " at " + shown.at + " day " + shown.day + ", retry " + std::to_string(shown.retry.value)
        + " " + std::to_string(shown.retry.unit) + ", attempts "
        + std::to_string(s.abortIfBackupFail ? s.retryCountBeforeAbort : 0) + ", last " + shown.last + ", next "
        + shown.next;
}

// --- the second page ---

namespace {

std::string FileName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A size in kilobytes as the page shows it (no blank before the unit).
std::string KilobytesText(uintmax_t bytes)
{
    return std::to_string(bytes >> 10) + "KB";
}

// The size of a file, false when it is not a regular file.
bool FileSize(const std::string& path, uintmax_t* size)
{
    // The error_code forms return instead of throwing. When file_size fails, the size holds no
    // usable value, so callers must read it after a true result.
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error))
        return false;
    *size = std::filesystem::file_size(path, error);
    return !error;
}

// The path without its last extension (a dot in a folder's name is kept).
std::string WithoutExtension(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path : path.substr(0, dot);
}

// The volume that holds the folder, or the nearest folder above it that
// exists: its used and free megabytes; false when none is found.
bool VolumeMegabytes(const std::string& folder, uint32_t* used, uint32_t* free)
{
    // A destination that has yet to be created is measured by the folder above it: without
    // /Backups/New the loop tries /Backups, then /. has_relative_path turns false at the root, or
    // at an emptied relative path, and so ends the loop; space then reports an error if nothing
    // was found.
    std::filesystem::path at(folder.empty() ? std::string("/") : folder);
    std::error_code error;
    while (!std::filesystem::exists(at, error) && at.has_relative_path())
        at = at.parent_path();
    // Free is what an ordinary process may use, and used is the rest of the capacity: 500 MB with
    // 120 MB available gives 380 used.
    const std::filesystem::space_info space = std::filesystem::space(at, error);
    if (error)
        return false;
    *free = uint32_t(space.available >> 20);
    *used = uint32_t(space.capacity >> 20) - *free;
    return true;
}

constexpr const char* kDayNames[kBackupWeekDays] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday",
    "Saturday", "Sunday"};
constexpr const char* kDayHourNames[kBackupWeekDays] = {"pop_MondaySaveHour", "pop_TuesdaySaveHour",
    "pop_WednesdaySaveHour", "pop_ThursdaySaveHour", "pop_FridaySaveHour", "pop_SaturdaySaveHour",
    "pop_SundaySaveHour"};

// The page's objects with their texts, in the page's order.
std::vector<std::pair<std::string, std::string>> MoreShown(const BackupPageValues& values)
{
    // Both PresetBackupMorePage and DescribeBackupMorePage walk this list, so an object added here
    // reaches the page and the description together.
    const BackupSettings& s = values.settings;
    const BackupPageFiles& f = values.files;
    std::vector<std::pair<std::string, std::string>> shown;
    // Shared by the file lookups below, so each size must be used before the next FileSize call
    // overwrites it.
    uintmax_t size = 0;
    const bool structure = FileSize(f.structurePath, &size);
    shown.emplace_back("txt_StructFileName", structure ? FileName(f.structurePath) : std::string());
    shown.emplace_back("txt_StructFileSize", structure ? KilobytesText(size) : std::string());
    // The alternative structure: the structure's path with ".kqa".
    const std::string alternative = WithoutExtension(f.structurePath) + ".kqa";
    // Without a structure path the alternative would be a bare ".kqa", looked up in the current
    // directory, so the path is tested first.
    const bool hasAlternative = !f.structurePath.empty() && FileSize(alternative, &size);
    shown.emplace_back("txt_AltStructFileName", hasAlternative ? FileName(alternative) : std::string());
    shown.emplace_back("txt_AltStructFileSize", hasAlternative ? KilobytesText(size) : std::string());
    // The bytes are added before rounding: two segments of 1536 bytes give "3KB", not 1 and 1. A
    // segment that is not found adds nothing, and the name shown is the first segment's.
    uintmax_t data = 0;
    for (const std::string& segment : f.dataSegments)
        if (FileSize(segment, &size))
            data += size;
    shown.emplace_back("txt_DataFileName", f.dataSegments.empty() ? std::string() : FileName(f.dataSegments.front()));
    shown.emplace_back("txt_DataFileSize", f.dataSegments.empty() ? std::string() : KilobytesText(data));
    // The last archives once there is a set, or a run that succeeded.
    const bool last = s.currentBackupSet != 0 || f.state == 0;
    // last also decides the date and time near the end of the list. Without a backup the names,
    // date and time read "N.A." while the status is left empty.
    shown.emplace_back("txt_LastBkName", last ? s.lastBackupPath : std::string("N.A."));
    shown.emplace_back("txt_LastLogBkName", last ? s.lastBackupLogPath : std::string("N.A."));
    shown.emplace_back("txt_LastBkStatusExpl", last ? f.stateText : std::string());
    std::string attached;
    for (const std::string& file : s.includesFiles)
        attached += (attached.empty() ? "" : "; ") + file;
    shown.emplace_back("lst_JointedFile", attached);
    shown.emplace_back("chk_AltStructFile", Switch(s.includeAltStructFile));
    uint32_t used = 0;
    uint32_t free = 0;
    const bool volume = VolumeMegabytes(s.destinationFolder, &used, &free);
    shown.emplace_back("txt_UsedSize", volume ? std::to_string(used) + " MB" : std::string());
    shown.emplace_back("txt_FreeSize", volume ? std::to_string(free) + " MB" : std::string());
    // Each pair of wait and retry buttons comes from one setting and its negation, so exactly one
    // of the two is on.
    shown.emplace_back("brd1_AlwaysWait", Switch(s.waitForEndOfTransaction));
    shown.emplace_back("brd1_AbortAfterWait", Switch(!s.waitForEndOfTransaction));
    const BackupDuration timeout = TransactionTimeoutShown(s.transactionTimeout);
    shown.emplace_back("txt_BkTimeOut", std::to_string(timeout.value));
    shown.emplace_back("pop_BkAbortUM", std::to_string(timeout.unit));
    shown.emplace_back("chk_EraseOldBackup", Switch(s.eraseOldBackupBefore));
    shown.emplace_back("pop_DelOldBk", s.eraseOldBackupBefore ? "2" : "1");
    shown.emplace_back("chk_BackupIfDataChange", Switch(s.backupIfDataChange));
    shown.emplace_back("chk_AbortAfter", Switch(s.abortIfBackupFail));
    shown.emplace_back("ard2_RetryToScheduled", Switch(s.tryBackupAtTheNextScheduledDate));
    shown.emplace_back("ard2_RetryAfter", Switch(!s.tryBackupAtTheNextScheduledDate));
    shown.emplace_back("chk_AutoRestore", Switch(s.automaticRestore));
    shown.emplace_back("chk_AutoLogIntegration", Switch(s.automaticLogIntegration));
    shown.emplace_back("chk_AutoRestDBStart", Switch(s.automaticRestart));
    shown.emplace_back("chk_UseLogFile", Switch(!f.logFilePath.empty()));
    shown.emplace_back("txt_LogFileName", f.logFilePath);
    for (int32_t day = 0; day < kBackupWeekDays; ++day) {
        shown.emplace_back(std::string("chk_") + kDayNames[day], Switch(s.daySaves[day]));
        shown.emplace_back(kDayHourNames[day], TimeText(s.dayHours[day]));
    }
    // The schedule's page: one radio button per frequency (another value
    // is never), each step and time, and the monthly day as its item.
    const char* const radios[] = {"brd_NeverBackup", "brd_EveryXHoursBackup", "brd_EveryDayBackup", "brd_EveryWeekBackup", "brd_EveryMonthBackup"};
    // radios is indexed by the frequency, so the kBackup values must run from 0 in its order. A
    // value outside the range leaves known false and turns brd_NeverBackup on, so one button is
    // lit whatever is stored.
    const bool known = s.frequency >= kBackupHourly && s.frequency <= kBackupMonthly;
    for (int32_t frequency = kBackupNever; frequency <= kBackupMonthly; ++frequency)
        shown.emplace_back(radios[frequency], Switch(known ? s.frequency == frequency : frequency == kBackupNever));
    shown.emplace_back("txt_BkHours", std::to_string(s.hourlyEvery));
    shown.emplace_back("pop_StartingTime", TimeText(s.hourlyStartingAt));
    shown.emplace_back("txt_BkDays", std::to_string(s.dailyEvery));
    shown.emplace_back("pop_DailySaveHour", TimeText(s.dailyHour));
    shown.emplace_back("txt_BkWeeks", std::to_string(s.weeklyEvery));
    shown.emplace_back("txt_BkMonth", std::to_string(s.monthlyEvery));
    shown.emplace_back("pop_MonthlySaveDay", std::to_string(s.monthlyDay));
    shown.emplace_back("pop_MonthlySaveHour", TimeText(s.monthlyHour));
    // The last backup as its archives are, the next only with a schedule.
    shown.emplace_back("txt_LastSaveDate", last ? DateText(s.lastBackupDate) : std::string("N.A."));
    shown.emplace_back("txt_LastSaveTime", last ? TimeText(s.lastBackupTime) : std::string("N.A."));
    shown.emplace_back("txt_NextSaveDate", s.frequency != kBackupNever ? DateText(values.next) : std::string());
    shown.emplace_back("txt_NextSaveTime", s.frequency != kBackupNever ? TimeText(values.nextTime) : std::string());
    return shown;
}

}  // namespace

// Repeats the two disk texts of MoreShown for a folder just chosen, before it is stored in the
// settings, so both places must keep the same wording. A folder whose volume cannot be measured
// clears the texts, and the former folder's sizes do not stay.
void ShowBackupDiskSpace(DialogRecord* record, const std::string& folder)
{
    uint32_t used = 0;
    uint32_t free = 0;
    const bool volume = VolumeMegabytes(folder, &used, &free);
    SetDialogText(record, "txt_UsedSize", volume ? std::to_string(used) + " MB" : std::string());
    SetDialogText(record, "txt_FreeSize", volume ? std::to_string(free) + " MB" : std::string());
}

void PresetBackupMorePage(DialogRecord* record, const BackupPageValues& values)
{
    for (const auto& [name, text] : MoreShown(values))
        SetDialogText(record, name, text);
}

// The pairs read like "txt_BkDays 1, pop_DailySaveHour 12:30:00"; an empty text leaves the name
// followed by a blank.
std::string DescribeBackupMorePage(const BackupPageValues& values)
{
    std::string described;
    for (const auto& [name, text] : MoreShown(values))
        described += (described.empty() ? "" : ", ") + name + " " + text;
    return described;
}
