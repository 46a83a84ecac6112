/*
 * Asks the server for backup and restore information, decodes each reply field by field into
 * file-level state, and answers two language commands from that state. Each command sends its
 * request first and then fills its variable arguments. Decoding backup information also updates
 * the backup state and the scheduler's skip count, and the scheduler later computes the next
 * backup from a schedule copied out of the settings. The replies are read by position alone, so
 * the order of the reads is the format.
 */
#include "app/kqclient/BackupWiring.h"

#include "backup/schedule/BackupState.h"
#include "backup/schedule/VBackupScheduler.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/VariableArguments.h"
#include "net/RequestChannel.h"
#include "protocol/SharedRequestCodes.h"

#include "framework/core/ByteSwap.h"
#include "framework/core/VArrayString.h"
#include "framework/core/VDate.h"
#include "framework/core/VHandleStream.h"
#include "framework/core/VHour.h"
#include "framework/core/VText.h"

#include <string>

namespace {

constexpr int16_t kCommandBackupInfo = 888;
constexpr int16_t kCommandRestoreInfo = 889;

// Shared by the fetch functions, the commands and callers of CurrentBackupSettings; a fetch
// overwrites it in place, field by field.
BackupSettings gSettings;
VBackupScheduler gScheduler;
BackupDate gRestoreDate;
// Seconds since midnight, which TimeRecordOf splits for the command.
int32_t gRestoreTime = 0;

std::string Utf8Of(const VString& text)
{
    // Room for four UTF-8 bytes per character plus the terminator, so 3 characters get 13 bytes.
    // The string is then cut at the first zero byte, which drops the unused tail.
    std::string bytes(size_t(text.GetLength()) * 4 + 1, '\0');
    text.ToCString(bytes.data(), int32_t(bytes.size()), kCharSetUTF8);
    bytes.resize(std::char_traits<char>::length(bytes.c_str()));
    return bytes;
}

// Each reader keeps the field as it was when the value cannot be read.
class ReplyReader {
public:
    explicit ReplyReader(VStream& stream) : fStream(stream) {}

    void Text(std::string* out)
    {
        VText text;
        const int16_t err = text.ReadFromStream(fStream, 0);
        // A stored length of 0 is the empty text.
        if (err == 0 || err == kStringErrStoredEmpty)
            *out = Utf8Of(text);
    }
    void Date(BackupDate* out)
    {
        VDate date;
        if (date.ReadFromStream(fStream, 0) != 0)
            return;
        const VDateRecord record = date.GetDate(-1);
        *out = BackupDate{record.day, record.month, record.year};
    }
    void Time(int32_t* out)
    {
        VHour time(0);
        if (time.ReadFromStream(fStream, 0) == 0)
            *out = time.GetLong(-1);
    }
    bool ReadLong(int32_t* out)
    {
        int32_t value = 0;
        if (fStream.GetLong(&value) != 0)
            return false;
        *out = value;
        return true;
    }
    // A value that cannot be read keeps the field as it was; the Read forms
    // say whether it was read.
    void Long(int32_t* out)
    {
        int32_t value = 0;
        if (fStream.GetLong(&value) == 0)
            *out = value;
    }
    void Unsigned(uint32_t* out)
    {
        // Read as signed and converted without a range check, so a stored -1 becomes 4294967295.
        int32_t value = 0;
        if (ReadLong(&value))
            *out = uint32_t(value);
    }
    bool ReadByte(bool* out)
    {
        int8_t value = 0;
        if (fStream.GetByte(&value) != 0)
            return false;
        *out = value != 0;
        return true;
    }
    void Byte(bool* out)
    {
        int8_t value = 0;
        if (fStream.GetByte(&value) == 0)
            *out = value != 0;
    }
    bool Word(int16_t* out)
    {
        int16_t value = 0;
        if (fStream.GetWord(&value) != 0)
            return false;
        *out = value;
        return true;
    }
    void Strings(std::vector<std::string>* out)
    {
        VArrayString array(0);
        if (array.ReadFromStream(fStream, 0) != 0)
            return;
        // Cleared only once the whole array has been read, so a failed read keeps the old list and
        // a good one replaces it rather than adding to it. The array's elements count from 1.
        out->clear();
        for (int32_t i = 1; i <= array.GetCount(); ++i) {
            VText text;
            array.GetText(text, nullptr, i);
            out->push_back(Utf8Of(text));
        }
    }

private:
    VStream& fStream;
};

// Every read moves the stream on by one value, so adding, dropping or swapping a line here shifts
// all the fields after it. A reply that ends early leaves the settings part new and part old,
// except for the last three values, which fall back to 0.
void ReadBackupInfo(VStream& stream, BackupSettings& s)
{
    ReplyReader r(stream);
    r.Text(&s.lastBackupPath);
    r.Text(&s.lastBackupLogPath);
    r.Date(&s.lastBackupDate);
    r.Time(&s.lastBackupTime);
    r.Long(&s.currentBackupSet);
    r.Byte(&s.includeStructureFile);
    r.Byte(&s.includeDataFile);
    r.Byte(&s.includeAltStructFile);
    r.Strings(&s.includesFiles);
    r.Text(&s.destinationFolder);
    r.Byte(&s.setNumberEnable);
    r.Long(&s.setNumberValue);
    r.Byte(&s.backupIfDataChange);
    r.Byte(&s.eraseOldBackupBefore);
    r.Unsigned(&s.fileSegmentationDefaultSize);
    r.Byte(&s.waitForEndOfTransaction);
    r.Time(&s.transactionTimeout);
    r.Byte(&s.tryBackupAtTheNextScheduledDate);
    r.Time(&s.tryToBackupAfter);
    r.Long(&s.frequency);
    r.Long(&s.hourlyEvery);
    r.Time(&s.hourlyStartingAt);
    r.Long(&s.dailyEvery);
    r.Time(&s.dailyHour);
    r.Long(&s.weeklyEvery);
    // All the day hours come first and then all the day flags, not in pairs, so the two loops
    // cannot be merged.
    for (int32_t& hour : s.dayHours)
        r.Time(&hour);
    for (bool& save : s.daySaves)
        r.Byte(&save);
    r.Long(&s.monthlyEvery);
    r.Time(&s.monthlyHour);
    r.Long(&s.monthlyDay);
    // Starts from the current state, and the state is set only when a word was really read.
    int16_t state = GetBackupState();
    if (r.Word(&state))
        SetBackupState(state);
    // The last three: 0 when the reply stops before them.
    if (!r.ReadByte(&s.abortIfBackupFail))
        s.abortIfBackupFail = false;
    if (!r.ReadLong(&s.retryCountBeforeAbort))
        s.retryCountBeforeAbort = 0;
    // The count goes to the scheduler rather than into the settings; a missing value resets it to
    // 0 instead of keeping the earlier count.
    int32_t skipped = 0;
    gScheduler.SetSkipCount(r.ReadLong(&skipped) ? skipped : 0);
}

// Reads the reply of a request into the stream reader; the request's error.
template <typename Read>
int16_t FetchInto(int16_t code, Read read)
{
    RequestResult answer = SendServerRequest(code, nullptr, 0, 0, 0);
    Handle reply = answer.Reply();
    // A request that succeeds without a reply also ends here: nothing is decoded and the request's
    // own error code is returned.
    if (!answer.Succeeded() || reply == nullptr)
        return answer.Error();
    VHandleStream stream(&reply);
    // The server's values come in this machine's order: read as they are.
    stream.SetByteOrder(kByteOrderLittle, kByteOrderLittle);
    // The result speaks for the request, not for the decoding: 0 is returned here as well,
    // although read has not run and the old values stand.
    if (stream.OpenReading() != 0)
        return 0;
    read(stream);
    (void)stream.CloseReading();   // a stream over memory: nothing to flush
    return 0;
}

// Copies the timing fields and the last backup's date and time into the scheduler's own type, so a
// new timing setting has to be added here too before ComputeNextBackup can take account of it.
BackupSchedule ScheduleOf(const BackupSettings& s)
{
    BackupSchedule schedule;
    schedule.frequency = s.frequency;
    schedule.hourlyEvery = s.hourlyEvery;
    schedule.hourlyStartingAt = s.hourlyStartingAt;
    schedule.dailyEvery = s.dailyEvery;
    schedule.dailyHour = s.dailyHour;
    schedule.weeklyEvery = s.weeklyEvery;
    for (int32_t day = 0; day < 7; ++day) {
        schedule.dayHours[day] = s.dayHours[day];
        schedule.daySaves[day] = s.daySaves[day];
    }
    schedule.monthlyEvery = s.monthlyEvery;
    schedule.monthlyHour = s.monthlyHour;
    schedule.monthlyDay = s.monthlyDay;
    schedule.lastBackupDate = BackupDay{s.lastBackupDate.day, s.lastBackupDate.month, s.lastBackupDate.year};
    schedule.lastBackupTime = s.lastBackupTime;
    return schedule;
}

DateTimeRecord DateRecordOf(int32_t day, int32_t month, int32_t year)
{
    DateTimeRecord record;
    record.day = int16_t(day);
    record.month = int16_t(month);
    record.year = int16_t(year);
    return record;
}

// Splits seconds since midnight: 3725 gives hour 1, minute 62 % 60 = 2 and second 5. Negative
// input counts as 0, and hours are not wrapped at 24, so 90000 gives hour 25.
DateTimeRecord TimeRecordOf(int32_t seconds)
{
    DateTimeRecord record;
    if (seconds < 0)
        seconds = 0;
    record.hour = int16_t(seconds / 3600);
    record.minute = int16_t((seconds / 60) % 60);
    record.second = int16_t(seconds % 60);
    return record;
}

void SetVarArgText(const CommandFrame* frame, int16_t n, const std::string& text)
{
    // A Pascal string: the length byte comes first, then at most 255 bytes of text. A text of 300
    // bytes loses its last 45; the cut counts bytes, not characters.
    unsigned char pascal[256];
    const size_t length = text.size() < 255 ? text.size() : 255;
    pascal[0] = uint8_t(length);
    for (size_t i = 0; i < length; ++i)
        pascal[i + 1] = uint8_t(text[i]);
    SetVarArgString(frame, n, pascal);
}

void BackupInfoCommand(CommandFrame* frame)
{
    // A failed request leaves the values as they were: the command reads those.
    (void)FetchBackupInfo();
    // Checked after the fetch, so a call with the wrong number of arguments still refreshes the
    // settings but sets no variable.
    if (frame->argumentCount != 3)
        return;
    const BackupSettings& s = gSettings;
    // The first argument selects what the other two receive; a selector without a case leaves both
    // variables untouched.
    switch (GetArgLong(frame, 1)) {
    case 0:
        // A current set of 0 answers a zero date and time, whatever last backup date the settings
        // hold.
        if (s.currentBackupSet != 0) {
            SetVarArgDate(frame, 2, DateRecordOf(s.lastBackupDate.day, s.lastBackupDate.month, s.lastBackupDate.year));
            SetVarArgTime(frame, 3, TimeRecordOf(s.lastBackupTime));
        } else {
            SetVarArgDate(frame, 2, DateRecordOf(0, 0, 0));
            SetVarArgTime(frame, 3, TimeRecordOf(0));
        }
        break;
    case 2:
        SetVarArgLong(frame, 2, GetBackupState());
        SetVarArgText(frame, 3, GetBackupStateText());
        break;
    // The next backup is worked out here from the fetched settings and the current day and time,
    // not read from the reply. The schedule is built anew for each call, so it reflects the fetch
    // just made.
    case 4: {
        BackupDay today;
        int32_t now = 0;
        LocalToday(&today, &now);
        BackupDay next;
        int32_t nextTime = 0;
        gScheduler.ComputeNextBackup(ScheduleOf(s), today, now, &next, &nextTime, false);
        SetVarArgDate(frame, 2, DateRecordOf(next.day, next.month, next.year));
        SetVarArgTime(frame, 3, TimeRecordOf(nextTime));
        break;
    }
    default:
        break;
    }
}

// Follows BackupInfoCommand, but answers the stored date and time without checking that a restore
// took place; until a fetch has filled them, those are the initial values.
void RestoreInfoCommand(CommandFrame* frame)
{
    // As above: the last values stay.
    (void)FetchRestoreInfo();
    if (frame->argumentCount != 3)
        return;
    switch (GetArgLong(frame, 1)) {
    case 0:
        SetVarArgDate(frame, 2, DateRecordOf(gRestoreDate.day, gRestoreDate.month, gRestoreDate.year));
        SetVarArgTime(frame, 3, TimeRecordOf(gRestoreTime));
        break;
    case 2:
        SetVarArgLong(frame, 2, 0);
        SetVarArgText(frame, 3, std::string());
        break;
    default:
        break;
    }
}

}  // namespace

// Hands out the live object, not a copy: a caller's change shows in the next schedule computed,
// unless a fetch overwrites it first, as BackupInfoCommand's own fetch does when it succeeds.
BackupSettings& CurrentBackupSettings()
{
    return gSettings;
}

VBackupScheduler& CurrentBackupScheduler()
{
    return gScheduler;
}

int16_t FetchBackupInfo()
{
    return FetchInto(req_getbackupinfo, [](VStream& stream) { ReadBackupInfo(stream, gSettings); });
}

int16_t FetchRestoreInfo()
{
    return FetchInto(req_getrestoreinfo, [](VStream& stream) {
        ReplyReader r(stream);
        // The date precedes the time in the reply. Each keeps its old value if its own read fails.
        r.Date(&gRestoreDate);
        r.Time(&gRestoreTime);
    });
}

void RegisterBackupWiring()
{
    RegisterCommand(kCommandBackupInfo, BackupInfoCommand);
    RegisterCommand(kCommandRestoreInfo, RestoreInfoCommand);
}
