#include "app/shell/DatabaseBackup.h"

#include "backup/ArchivePathList.h"
#include "backup/BackupRun.h"
#include "backup/VBackupJournal.h"
#include "backup/VFileFolderUnStream.h"
#include "backup/schedule/BackupState.h"
#include "backup/schedule/VBackupScheduler.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/VariableArguments.h"
#include "net/RequestChannel.h"
#include "net/RestoreInfo.h"
#include "net/ServerProgress.h"
#include "net/StructurePreferences.h"
#include "protocol/SharedRequestCodes.h"

#include "framework/core/ByteSwap.h"
#include "framework/core/VArrayString.h"
#include "framework/core/VDate.h"
#include "framework/core/VHandleStream.h"
#include "framework/core/VHour.h"
#include "framework/core/VText.h"
#include "framework/files/VFile.h"
#include "framework/core/VFileDialogFilter.h"
#include "framework/core/VSystem.h"
#include "framework/ui/VDialKQ.h"

#include "app/dialogs/FileDialogs.h"
#include "db/RecordRequests.h"
#include "db/TableState.h"
#include "db/session/DatabaseOpening.h"
#include "app/shell/PropertiesAtPage.h"
#include "app/shell/Diagnostics.h"
#include "app/shell/ProgramDialogs.h"
#include "app/shell/QuitSequence.h"
#include "language/runtime/DatabaseMethodCalls.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/ProcessWindowStack.h"
#include "process/LanguageProcess.h"
#include "process/ProcessControl.h"
#include "process/ProcessScheduler.h"
#include "process/ShellSession.h"
#include "platform/toolbox/HookRegistry.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include <string>
#include <type_traits>
#include <variant>

namespace {

// The last-error word's value while an error is pending.
constexpr int16_t kPendingLanguageError = -1;

BackupSettings gSettings;
VBackupScheduler gScheduler;

std::string Utf8Of(const VString& text)
{
    std::string bytes(size_t(text.GetLength()) * 4 + 1, '\0');
    text.ToCString(bytes.data(), int32_t(bytes.size()), kCharSetUTF8);
    bytes.resize(std::char_traits<char>::length(bytes.c_str()));
    return bytes;
}

// Each reader keeps the field as it was when the value cannot be read, and
// says whether it was read.
class ReplyReader {
public:
    explicit ReplyReader(VStream& stream) : fStream(stream) {}

    bool Text(std::string* out)
    {
        VText text;
        const int16_t err = text.ReadFromStream(fStream, 0);
        // A stored length of 0 is the empty text.
        return Take(err == 0 || err == kStringErrStoredEmpty, Utf8Of(text), out);
    }
    bool Date(BackupDate* out)
    {
        VDate date;
        if (date.ReadFromStream(fStream, 0) != 0)
            return false;
        const VDateRecord record = date.GetDate(-1);
        *out = BackupDate{record.day, record.month, record.year};
        return true;
    }
    bool Time(int32_t* out)
    {
        VHour time(0);
        const bool read = time.ReadFromStream(fStream, 0) == 0;
        return Take(read, read ? time.GetLong(-1) : 0, out);
    }
    bool Long(int32_t* out)
    {
        int32_t value = 0;
        return Take(fStream.GetLong(&value) == 0, value, out);
    }
    bool Unsigned(uint32_t* out)
    {
        int32_t value = 0;
        return Take(fStream.GetLong(&value) == 0, uint32_t(value), out);
    }
    bool Byte(bool* out)
    {
        int8_t value = 0;
        return Take(fStream.GetByte(&value) == 0, value != 0, out);
    }
    bool Word(int16_t* out)
    {
        int16_t value = 0;
        return Take(fStream.GetWord(&value) == 0, value, out);
    }
    bool Strings(std::vector<std::string>* out)
    {
        VArrayString array(0);
        if (array.ReadFromStream(fStream, 0) != 0)
            return false;
        out->clear();
        for (int32_t i = 1; i <= array.GetCount(); ++i) {
            VText text;
            array.GetText(text, nullptr, i);
            out->push_back(Utf8Of(text));
        }
        return true;
    }

private:
    template <typename T>
    static bool Take(bool read, T value, T* out)
    {
        if (read)
            *out = std::move(value);
        return read;
    }

    VStream& fStream;
};

// The settings of the reply in its order, each read in its own form; the
// week's hours and flags come between the two tables.
struct TimeOf {
    int32_t BackupSettings::*field;
};
using ReplyField = std::variant<std::string BackupSettings::*, BackupDate BackupSettings::*, TimeOf,
    int32_t BackupSettings::*, uint32_t BackupSettings::*, bool BackupSettings::*,
    std::vector<std::string> BackupSettings::*>;

const ReplyField kReplyFieldsBeforeDays[] = {
    &BackupSettings::lastBackupPath,
    &BackupSettings::lastBackupLogPath,
    &BackupSettings::lastBackupDate,
    TimeOf{&BackupSettings::lastBackupTime},
    &BackupSettings::currentBackupSet,
    &BackupSettings::includeStructureFile,
    &BackupSettings::includeDataFile,
    &BackupSettings::includeAltStructFile,
    &BackupSettings::includesFiles,
    &BackupSettings::destinationFolder,
    &BackupSettings::setNumberEnable,
    &BackupSettings::setNumberValue,
    &BackupSettings::backupIfDataChange,
    &BackupSettings::eraseOldBackupBefore,
    &BackupSettings::fileSegmentationDefaultSize,
    &BackupSettings::waitForEndOfTransaction,
    TimeOf{&BackupSettings::transactionTimeout},
    &BackupSettings::tryBackupAtTheNextScheduledDate,
    TimeOf{&BackupSettings::tryToBackupAfter},
    &BackupSettings::frequency,
    &BackupSettings::hourlyEvery,
    TimeOf{&BackupSettings::hourlyStartingAt},
    &BackupSettings::dailyEvery,
    TimeOf{&BackupSettings::dailyHour},
    &BackupSettings::weeklyEvery,
};
const ReplyField kReplyFieldsAfterDays[] = {
    &BackupSettings::monthlyEvery,
    TimeOf{&BackupSettings::monthlyHour},
    &BackupSettings::monthlyDay,
};

// Whether the field was read: one that was not keeps its value.
bool ReadField(ReplyReader& r, const ReplyField& field, BackupSettings& s)
{
    return std::visit(
        [&](auto member) {
            using Member = decltype(member);
            if constexpr (std::is_same_v<Member, TimeOf>)
                return r.Time(&(s.*member.field));
            else if constexpr (std::is_same_v<Member, std::string BackupSettings::*>)
                return r.Text(&(s.*member));
            else if constexpr (std::is_same_v<Member, BackupDate BackupSettings::*>)
                return r.Date(&(s.*member));
            else if constexpr (std::is_same_v<Member, int32_t BackupSettings::*>)
                return r.Long(&(s.*member));
            else if constexpr (std::is_same_v<Member, uint32_t BackupSettings::*>)
                return r.Unsigned(&(s.*member));
            else if constexpr (std::is_same_v<Member, bool BackupSettings::*>)
                return r.Byte(&(s.*member));
            else
                return r.Strings(&(s.*member));
        },
        field);
}

void ReadBackupInfo(VStream& stream, BackupSettings& s)
{
    ReplyReader r(stream);
    for (const ReplyField& field : kReplyFieldsBeforeDays)
        (void)ReadField(r, field, s);   // a field that does not read keeps its value
    for (int32_t& hour : s.dayHours)
        (void)r.Time(&hour);   // an hour that does not read keeps its value
    for (bool& save : s.daySaves)
        (void)r.Byte(&save);   // as the hours
    for (const ReplyField& field : kReplyFieldsAfterDays)
        (void)ReadField(r, field, s);   // as above
    int16_t state = GetBackupState();
    if (r.Word(&state))
        SetBackupState(state);
    // The last three: 0 when the reply stops before them.
    if (!r.Byte(&s.abortIfBackupFail))
        s.abortIfBackupFail = false;
    if (!r.Long(&s.retryCountBeforeAbort))
        s.retryCountBeforeAbort = 0;
    int32_t skipped = 0;
    gScheduler.SetSkipCount(r.Long(&skipped) ? skipped : 0);
}

// Reads the reply of a request into the stream reader; the request's error.
template <typename Read>
int16_t FetchInto(int16_t code, Read read)
{
    RequestResult answer = SendServerRequest(code, EmptyRequest{});
    Handle reply = answer.Reply();
    if (!answer.Succeeded() || reply == nullptr)
        return answer.Error();
    VHandleStream stream(&reply);
    // The server's values come in this machine's order: read as they are.
    stream.SetByteOrder(kByteOrderLittle, kByteOrderLittle);
    if (stream.OpenReading() != 0)
        return 0;
    read(stream);
    (void)stream.CloseReading();   // a stream over memory: nothing to flush
    return 0;
}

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
    if (frame->argumentCount != 3)
        return;
    const BackupSettings& s = gSettings;
    switch (GetArgLong(frame, 1)) {
    case 0:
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

void RestoreInfoCommand(CommandFrame* frame)
{
    // As above: the last values stay.
    (void)FetchRestoreInfo();
    if (frame->argumentCount != 3)
        return;
    switch (GetArgLong(frame, 1)) {
    case 0:
        SetVarArgDate(frame, 2, DateRecordOf(LastRestoreInfo().day, LastRestoreInfo().month, LastRestoreInfo().year));
        SetVarArgTime(frame, 3, TimeRecordOf(LastRestoreInfo().time));
        break;
    case 2:
        SetVarArgLong(frame, 2, 0);
        SetVarArgText(frame, 3, std::string());
        break;
    default:
        break;
    }
}

// --- the backup process and its dialog ---

constexpr const char* kBackupForm = "BackupPreferences";
constexpr const char* kRestoreForm = "BackupRestoreP";
constexpr int32_t kDialogTimerTicks = 15;
constexpr int32_t kProcessFlags = 10;
constexpr int32_t kProcessStack = 65536;
constexpr int16_t kRestoreGivenUp = 218;
constexpr int16_t kRestoreNoFolder = 208;
// The Database Properties' backup page: this program's dialog numbers its
// pages its own way, the backup page being its 17th (not the 13th).
constexpr int16_t kBackupPropertiesPage = kBackupPreferencesPage;
const char* const kChooseFolderPrompt = "Restore into the folder";
const char* const kChooseArchiveTitle = "Restore the archive";
const char* const kArchivesDescription = "Backup archives";
const char* const kLogArchivesDescription = "Log archives";

// The backup dialog's buttons: item 4 is Save's title while a backup runs.
constexpr int16_t kBackupButtonsList = 1065;
constexpr int16_t kStopTitleItem = 4;

// The subsystem's processes: started with their Pascal names (their
// number, 0 when none could start), and ended from their own bodies, which
// end without unwinding: their number is cleared first.
int16_t StartInternalProcess(ProcessEntry body, const char* name)
{
    const int16_t number = NewLanguageProcess(body, kProcessFlags, kProcessStack,
        reinterpret_cast<const unsigned char*>(name), false, kInternalProcessKind);
    SetProcessKind(number, kInternalProcessKind);
    return number;
}

void EndInternalProcess(int16_t* number)
{
    const int16_t context = *number;
    *number = 0;
    (void)EndProcessContext(context);   // a context already ended is fine
    EndCurrentProcess();
}

// Context numbers of the running processes, 0 when none runs.
int16_t gBackupProcess = 0;
int16_t gRestoreProcess = 0;
// The next run was forced: it runs once.
bool gRunForced = false;
// The database the objects were made for.
std::string gObjectsFor;
bool gObjectsMade = false;

std::string WithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// The folder of the open database's files. This client keeps none of its
// own: the folder of the store it is given stands in for the engine's.
std::string DatabaseFolder()
{
    const char* folder = std::getenv("KQ_DATABASE_FOLDER");
    return folder != nullptr ? WithSlash(folder) : std::string();
}

// The open database's backup journal, in its folder; none without one.
std::unique_ptr<VBackupJournal> gJournal;
constexpr const char* kJournalName = "Backup Journal.txt";

// A run leaves a note beside the journal while it goes on: one found when
// the database opens belongs to a run the program did not live to end
// (killed, or the machine stopped), which the journal then tells, since
// such a run wrote no entry of its own. The note holds the run's start.
constexpr const char* kRunNoteName = "Backup Running.txt";
const char* const kUnfinishedRunText =
    "The backup did not end: the program stopped during the run (found when the database was opened again).";

std::string RunNotePath()
{
    const std::string folder = DatabaseFolder();
    return folder.empty() ? std::string() : folder + kRunNoteName;
}

void NoteRunStarted()
{
    const std::string path = RunNotePath();
    if (path.empty())
        return;
    {
        std::ofstream note(path + ".part", std::ios::trunc);
        note << RunNoteText(JournalNow());
    }
    std::error_code error;
    std::filesystem::rename(path + ".part", path, error);   // without a note a killed run goes untold
}

void NoteRunEnded()
{
    const std::string path = RunNotePath();
    std::error_code error;
    if (!path.empty())
        (void)std::filesystem::remove(path, error);   // a note left behind tells one run too many
}

// The entry of a run that the program did not live to end.
void JournalUnfinishedRun()
{
    const std::string path = RunNotePath();
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error))
        return;
    JournalMoment start;
    {
        std::ifstream note(path, std::ios::binary);
        char text[64] = {};
        note.read(text, sizeof text - 1);
        (void)ParseRunNote(std::string(text, size_t(note.gcount())), &start);   // unread: told without its start
    }
    if (gJournal != nullptr)
        (void)gJournal->LogBackupAborted(kUnfinishedRunText, start, start, JournalNow());   // as the run's own entries
    ReportOutputLine("backup: an unfinished run was journalled");
    (void)std::filesystem::remove(path, error);   // a note left behind tells the run again
}

// The records' store, the data file the preferences' history names.
std::string DataFilePath()
{
    const std::string folder = DatabaseFolder();
    return folder.empty() ? std::string() : folder + "Records.sqlite";
}

// The settings as the backup preferences file of the database folder keeps
// them (the pages' and the last runs'), over those the server gave: the
// development server keeps none of its own and answers its defaults. A
// file that does not read leaves the server's settings rather than the
// defaults, and is named on the output rather than in an alert: it is read
// at every refresh (each run, each backup command), not once.
void ReadPreferencesFile(BackupSettings& s)
{
    const std::string folder = DatabaseFolder();
    if (folder.empty())
        return;
    const int16_t err = ReadBackupPrefs(GetBackupPrefsFilePath(folder), folder, DataFilePath(), &s);
    if (err != 0 && err != kBackupPrefsMissing)
        ReportOutputLine("backup: the preferences file does not read (" + std::to_string(err) + ")");
}

// The folder of the preferences file ("Preferences/Backup" of the
// database folder), made with its missing parents; 0, or 208.
int16_t CreateBackupPrefsFolder()
{
    const std::string folder = DatabaseFolder();
    return folder.empty() ? kBackupPrefsMissing : CreateFolderPath(folder + "Preferences/Backup/");
}

// The structure keeps a path as a Pascal string: one that does not fit is
// refused before anything is written.
constexpr size_t kStructurePathLimit = 255;

void StorePathInStructure(int16_t (*write)(const VString&), const char* what, const std::string& path)
{
    VText text;
    text.FromChars(path.data(), 0, int32_t(path.size()), kCharSetUTF8);
    if (text.GetLength() > int32_t(kStructurePathLimit)) {
        ReportOutputLine(std::string("backup: the path of ") + what + " is longer than 255 characters: not kept");
        return;
    }
    if (const int16_t err = write(text); err != 0)
        ReportOutputLine(std::string("backup: the path of ") + what + " was not kept (" + std::to_string(err) + ")");
}

// Writes the settings into the preferences file, whose path the structure
// then keeps; the skipped dates start again from the settings written.
int16_t SavePreferencesFile(const BackupSettings& s)
{
    const std::string folder = DatabaseFolder();
    int16_t err = 0;
    if (!folder.empty()) {
        const std::string path = GetBackupPrefsFilePath(folder);
        std::error_code missing;
        // Untouched settings make no file, nor its folder.
        if (std::filesystem::exists(path, missing) || !IsBackupAtDefaults(s, folder))
            err = CreateBackupPrefsFolder();
        if (err == 0)
            err = SaveBackupPrefs(s, path, folder, folder, DataFilePath());
        if (std::filesystem::exists(path, missing))
            StorePathInStructure(WriteBackupOtherPref, "the preferences file", path);
    }
    gScheduler.SetSkipCount(0);
    return err;
}

// The last archive of this database: the one the structure keeps when it
// still exists, else the one the history of the preferences file that the
// structure names keeps for the first data segment. 0, or 208 with the
// path empty.
void ListDataSegmentPaths(std::vector<std::string>* paths);
int16_t FindLastBackupPathInPrefs(std::string* path)
{
    path->clear();
    std::error_code error;
    VText kept;
    if (ReadBackupPathPref(kept) == 0) {
        const std::string last = Utf8Of(kept);
        if (!last.empty() && std::filesystem::is_regular_file(last, error)) {
            *path = last;
            return 0;
        }
    }
    VText prefs;
    std::vector<std::string> segments;
    ListDataSegmentPaths(&segments);
    if (ReadBackupOtherPref(prefs) == 0 && !segments.empty())
        *path = FindLastBackupPathInHistory(Utf8Of(prefs), segments.front());
    return path->empty() ? kBackupPrefsMissing : 0;
}

// The path lists live among the structure's preferences.
const PrefStreamMaker kStructurePrefStreams = [](uint32_t type) -> std::unique_ptr<VStream> {
    return std::make_unique<VDatabasePrefStream>(type);
};

void AppendToPathList(const std::string& path, int32_t kind)
{
    if (const int16_t err = AppendArchivePath(kStructurePrefStreams, path, kind); err != 0)
        ReportOutputLine("backup: the path list " + std::to_string(kind) + " was not written (" + std::to_string(err)
            + ")");
}

BackupRunSettings RunSettingsOf(const BackupSettings& s)
{
    BackupRunSettings r;
    r.includeStructureFile = s.includeStructureFile;
    r.includeDataFile = s.includeDataFile;
    r.includesFiles = s.includesFiles;
    r.destinationFolder = WithSlash(s.destinationFolder);
    r.setNumberEnable = s.setNumberEnable;
    r.setNumberValue = s.setNumberValue;
    r.eraseOldBackupBefore = s.eraseOldBackupBefore;
    r.fileSegmentationDefaultSize = s.fileSegmentationDefaultSize;
    r.compressionRate = s.compressionRate;
    r.redundancy = s.redundancy;
    r.interlacing = s.interlacing;
    r.checkArchiveFileDuringBackup = s.checkArchiveFileDuringBackup;
    r.backupJournalVerboseMode = s.backupJournalVerboseMode;
    r.currentBackupSet = s.currentBackupSet;
    r.lastBackupPath = s.lastBackupPath;
    r.lastBackupLogPath = s.lastBackupLogPath;
    r.lastBackupDate = BackupDay{s.lastBackupDate.day, s.lastBackupDate.month, s.lastBackupDate.year};
    r.lastBackupTime = s.lastBackupTime;
    r.schedule = ScheduleOf(s);
    return r;
}

class VBackupDialog;
VBackupDialog* gBackupDialog = nullptr;

void BackupProgress(int32_t stage, int32_t kind, uint64_t done, uint64_t total, uint8_t* cancel);
// The dialog's process and whether it was started for a run.
int16_t gDialProcess = 0;
bool gDialForRun = false;
// The running backup opened its own dialog.
bool gRunDialogOpened = false;
void StartBackupDialProcess(bool forRun);
void RestoreProgressCallback(int32_t kind, uint64_t done, uint64_t total);
// The stage of the run's progress that puts a log file back.
constexpr int32_t kLogRestoreStage = 4;

// The newest of the server's copies of its records in the folder.
std::string NewestServerCopy(const std::string& folder)
{
    std::string newest;
    std::filesystem::file_time_type newestTime{};
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code kindError;
        if (name.rfind("Records-", 0) != 0 || it->path().extension() != ".sqlite" || !it->is_regular_file(kindError))
            continue;
        const auto written = it->last_write_time(kindError);
        if (newest.empty() || written >= newestTime) {
            newest = it->path().string();
            newestTime = written;
        }
    }
    return newest;
}

// The settings come from the server before each run; the new set's
// numbers go back into the open database's record.
class ClientBackupHost final : public BackupRunHost {
public:
    void RefreshSettings(BackupRunSettings& settings) override
    {
        (void)FetchBackupInfo();   // a failed request leaves the settings as they were
        settings = RunSettingsOf(gSettings);
    }
    void RecordNewSet(const BackupRunSettings& settings, const BackupDatabaseFiles& files) override
    {
        StorePathInStructure(WriteBackupPathPref, "the last archive", settings.lastBackupPath);
        AppendToPathList(settings.lastBackupPath, kArchivePathsWritten);
        if (!files.dataSegments.empty())
            AppendToPathList(files.dataSegments.front(), kArchiveDataPaths);
        AppendToPathList(files.structurePath, kArchiveStructurePaths);
        gSettings.currentBackupSet = settings.currentBackupSet;
        gSettings.lastBackupPath = settings.lastBackupPath;
        gSettings.lastBackupLogPath = settings.lastBackupLogPath;
        gSettings.lastBackupDate = BackupDate{int16_t(settings.lastBackupDate.day),
            int16_t(settings.lastBackupDate.month), int16_t(settings.lastBackupDate.year)};
        gSettings.lastBackupTime = settings.lastBackupTime;
        if (const int16_t err = SavePreferencesFile(gSettings); err != 0)
            ReportOutputLine("backup: the preferences file was not written (" + std::to_string(err) + ")");
    }
    // The records are read from a consistent copy that the server makes of
    // its store (the store itself may be changing, and keeps part of its
    // pages in its write-ahead log); the copy goes once the run has ended.
    int16_t BeginBackup(bool structure, bool data, bool withLog, BackupDatabaseFiles& files) override
    {
        (void)structure, (void)withLog;
        if (!data || files.dataSegments.empty())
            return 0;
        if (!SendServerRequest(req_fullbackup, EmptyRequest{}).Succeeded())
            return kBackupArchiveFailed;
        fCopy = NewestServerCopy(files.databaseFolder + "Backups/");
        if (fCopy.empty())
            return kBackupArchiveFailed;
        files.dataSources = {fCopy};
        return 0;
    }
    void EndBackup(bool withLog) override
    {
        (void)withLog;
        std::error_code error;
        if (!fCopy.empty())
            (void)std::filesystem::remove(fCopy, error);   // a copy left behind is only space
        fCopy.clear();
    }
    // The database's backup start-up method may refuse the run: a result
    // other than 0 cancels it, and the shut-down method gets that result.
    int32_t RunOnBackupStartup() override { return RunDatabaseMethodForLong(kBackupStartupMethodKind, nullptr); }
    void RunOnBackupShutdown(int32_t state) override
    {
        (void)RunDatabaseMethodForLong(kBackupShutdownMethodKind, &state);   // its result means nothing
    }
    void CloseDialog() override;
    ArchiveProgressCallback Progress(int32_t stage) override
    {
        return [stage](int32_t kind, uint32_t doneLow, uint32_t doneHigh, uint32_t totalLow, uint32_t totalHigh,
                   uint8_t* cancel) {
            const uint64_t done = (uint64_t(doneHigh) << 32) | doneLow;
            const uint64_t total = (uint64_t(totalHigh) << 32) | totalLow;
            if (stage == kLogRestoreStage)
                RestoreProgressCallback(kind, done, total);
            else
                BackupProgress(stage, kind, done, total, cancel);
        };
    }

private:
    std::string fCopy;
};

// The full path of every data segment in segment order: the development
// server keeps its records in one store.
void ListDataSegmentPaths(std::vector<std::string>* paths)
{
    paths->clear();
    const std::string folder = DatabaseFolder();
    if (folder.empty())
        return;
    const std::string records = folder + "Records.sqlite";
    std::error_code error;
    if (std::filesystem::exists(records, error))
        paths->push_back(records);
}

// The database's files as the development server keeps them: the
// structure and the records' store in its folder.
BackupDatabaseFiles DatabaseFiles()
{
    BackupDatabaseFiles files;
    files.databaseFolder = DatabaseFolder();
    if (files.databaseFolder.empty())
        return files;
    files.structurePath = files.databaseFolder + "Structure";
    ListDataSegmentPaths(&files.dataSegments);
    return files;
}

class VBackupDialog final : public VDialKQ {
public:
    // forRun: opened by a run that no dialog started (a scheduled one),
    // which it shows until the run ends.
    explicit VBackupDialog(bool forRun = false) : VDialKQ(nullptr, kBackupForm), fForRun(forRun)
    {
        SetWindowType(5, false, false, 0);
    }

    void SetProgress(int32_t percent) { fProgress = percent; }
    bool IsCancelRequested() const { return fCancelRequested; }
    void SetMessage(const std::string& text) { fMessage = text; }
    // The dialog shows that a backup runs: Save stops it.
    void ShowRunning()
    {
        SetVarEnabled("b_Cancel", false);
        SetVarEnabled("b_Prefs", false);
        SetObjectTitle("b_Save", ListText(kBackupButtonsList, kStopTitleItem));
        SetTimer(kDialogTimerTicks);
    }

protected:
    bool OnAccepted() override { return true; }
    // Save never ends the dialog: it closes itself once the run has ended,
    // and is closed while none runs.
    bool CanAccept(const std::string&, int32_t) override { return false; }
    // One opened for a run only shows it: closed (or, with nobody to
    // answer, cancelled at once) it leaves the run going.
    bool CanCancel(const std::string&, int32_t) override { return fForRun || gBackupProcess == 0; }
    bool InitDialog() override
    {
        if (gSettings.currentBackupSet > 0) {
            SetTextVar("txt_LastSaveDate", DateText(gSettings.lastBackupDate));
            SetTextVar("txt_LastSaveTime", TimeText(gSettings.lastBackupTime));
        }
        SetLongTextVar("txt_BackupFullName", gSettings.destinationFolder);
        SetLongVar("thermo_Save", fProgress);
        // It waits for no one: its timer closes it once the run has ended,
        // even a run that ended before it opened.
        if (fForRun)
            ShowRunning();
        return true;
    }
    void DoObjectAction(const std::string& name, int32_t) override
    {
        if (name == "b_Save") {
            if (gBackupProcess != 0) {
                fCancelRequested = true;
                ReportOutputLine("backup: cancel requested");
                return;
            }
            StartBackupProcess();
            ShowRunning();
        } else if (name == "b_Prefs") {
            (void)OpenPropertiesAtPage(kBackupPropertiesPage);   // accepted or not, the dialog goes on
        } else if (name == "b_Cancel" && gBackupProcess == 0) {
            CancelDialog();
        }
    }
    void OnTimer(int32_t) override
    {
        SetTextVar("txt_Message", fMessage);
        SetLongVar("thermo_Save", fProgress);
        if (gBackupProcess != 0)
            return;
        fMessage.clear();
        SetTextVar("txt_Message", fMessage);
        StopTimer();
        SetVarEnabled("b_Cancel", true);
        SetVarEnabled("b_Prefs", true);
        CancelDialog();
    }

public:
    // forced: the run is not a scheduled one, whatever the schedule says.
    static void StartBackupProcess(bool forced = false);

private:
    static std::string DateText(const BackupDate& d)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%02d/%02d/%04d", d.day, d.month, d.year);
        return text;
    }
    static std::string TimeText(int32_t seconds)
    {
        if (seconds < 0)
            seconds = 0;
        char text[32];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, (seconds / 60) % 60, seconds % 60);
        return text;
    }

    std::string fMessage;
    int32_t fProgress = 0;
    bool fCancelRequested = false;
    bool fForRun = false;
};

void ClientBackupHost::CloseDialog()
{
    if (gBackupDialog != nullptr)
        gBackupDialog->CancelDialog();
}

// A backup run, once, or for a scheduled one again after its delay until
// it succeeds, fails too often or waits for the next date. False when the
// process found an error pending as it started: nothing ran then.
bool RunBackups()
{
    const BackupRunSettings planned = RunSettingsOf(gSettings);
    BackupDay today;
    int32_t now = 0;
    LocalToday(&today, &now);
    const bool scheduled = !gRunForced && gScheduler.IsBackupDue(planned.schedule, today, now);
    gRunForced = false;
    for (int32_t i = 0; i < 3; ++i)
        YieldNow();
    // No plug-in process event (11 here, 12 at the end) is sent: this
    // program's plug-in layer has no process event hook, and its plug-ins
    // hear of no process's start or end.
    if (LastLanguageError == kPendingLanguageError) {
        NoteRunEnded();
        ReportOutputLine("backup: an error was pending, no run");
        return false;
    }
    int32_t attempts = gSettings.retryCountBeforeAbort;
    ClientBackupHost host;
    for (;;) {
        BackupRunSettings settings = RunSettingsOf(gSettings);
        BackupDatabaseFiles files = DatabaseFiles();
        gRunDialogOpened = false;
        const BackupRunResult result = RunBackup(settings, files, host, gJournal.get(), &gScheduler);
        ReportOutputLine("backup: state " + std::to_string(GetBackupState())
            + (result.ok ? " archive " + result.archivePath : std::string()));
        if (GetBackupState() == kBackupCompleted) {
            if (!gScheduler.IsArmed()) {
                gScheduler.Arm();
                if (gJournal != nullptr)
                    (void)gJournal->LogSchedulerStarted();   // a journal that cannot be written loses the entry
            }
            break;
        }
        if (scheduled) {
            if (gBackupDialog != nullptr) {
                gBackupDialog->CancelDialog();
                while (gBackupDialog != nullptr)
                    YieldNow();
            }
            if (gSettings.abortIfBackupFail && GetBackupState() != kBackupCancelled && --attempts <= 0) {
                SetBackupState(kBackupSchedulerStopped);
                gScheduler.Disarm();
                if (gJournal != nullptr)
                    (void)gJournal->LogSchedulerStopped();   // as above
                break;
            }
            if (gSettings.tryBackupAtTheNextScheduledDate || GetBackupState() == kBackupCancelled) {
                gScheduler.IncrementSkip();
                break;
            }
            DelayProcess(CurrentProcessNumber(), gSettings.tryToBackupAfter * 60);
            YieldNow();
        }
        if (!scheduled || QuitRequested)
            break;
    }
    NoteRunEnded();
    ReportOutputLine("backup: " + std::string(scheduled ? "scheduled" : "single") + " run ended, state "
        + std::to_string(GetBackupState()));
    return true;
}

// The subsystem's process bodies clear no byte of a process context first:
// this program's scheduler keeps no such byte for them.
void BackupProcessBody(void*)
{
    // The process ends without unwinding: the run's values go before.
    if (RunBackups()) {
        // What the run's methods left of the process: its printing, its
        // windows and its records.
        CurrentBackupRunDelegate().CancelPrintingOfProcess();
        RestoreProcessWindowStack(1);
        ReleaseAllRecordBuffers();
    }
    EndInternalProcess(&gBackupProcess);
}

void VBackupDialog::StartBackupProcess(bool forced)
{
    gRunForced = forced;
    NoteRunStarted();
    gBackupProcess = StartInternalProcess(BackupProcessBody, "\x0d" "BackupProcess");
    if (gBackupProcess == 0)
        NoteRunEnded();   // no run started
}

// done of total on a scale (100: percent): both halved until the total
// fits in 31 bits, as the thermometers take them; 0 without a total.
int32_t ShareOf(uint64_t done, uint64_t total, int32_t scale)
{
    while (total > 0x7FFFFFFF) {
        done >>= 1;
        total >>= 1;
    }
    return total != 0 ? int32_t(done * uint64_t(scale) / total) : 0;
}

void BackupProgress(int32_t stage, int32_t kind, uint64_t done, uint64_t total, uint8_t* cancel)
{
    // A run without a dialog opens one in its own process; meanwhile the
    // run goes on and the program's other processes with it.
    if (gBackupDialog == nullptr) {
        if (gDialProcess != 0 || gRunDialogOpened)
            return;
        gRunDialogOpened = true;   // once a run: a closed one stays closed
        StartBackupDialProcess(/*forRun=*/true);
        while (gBackupDialog == nullptr && gDialProcess != 0)
            YieldNow();
        if (gBackupDialog == nullptr)
            return;
    }
    if (kind == 1) {
        *cancel = gBackupDialog->IsCancelRequested() ? 1 : 0;
        gBackupDialog->SetProgress(ShareOf(done, total, 100));
        YieldNow();
        return;
    }
    if (kind != 0)
        return;
    // A run the dialog did not start (a scheduled one) shows in it as its
    // own: the dialog closes itself once the run has ended.
    gBackupDialog->ShowRunning();
    // The phases' texts follow each other in the messages' list.
    if (stage >= 0 && stage < 4)
        gBackupDialog->SetMessage(BackupMessageText(int16_t(kPhaseArchiveItem + stage)));
}

// --- the scheduled backups ---

constexpr int32_t kMonitorTicks = 60;
int16_t gMonitorProcess = 0;

// Starts "BackupProcess" when the scheduler says a backup is due (or is
// forced), while the database is open and the session goes on. The force
// is taken by the run it starts.
void BackupMonitorBody(void*)
{
    while (!QuitRequested && gObjectsMade) {
        if (gBackupProcess == 0) {
            BackupDay today;
            int32_t now = 0;
            LocalToday(&today, &now);
            if (gScheduler.IsBackupDue(ScheduleOf(gSettings), today, now)) {
                const bool forced = gScheduler.GetForce();
                gScheduler.SetForce(false);
                VBackupDialog::StartBackupProcess(forced);
                ReportOutputLine(forced ? "backup: forced run starts" : "backup: scheduled run starts");
            }
        }
        DelayProcess(CurrentProcessNumber(), kMonitorTicks);
        YieldNow();
    }
    EndInternalProcess(&gMonitorProcess);
}

void StartBackupMonitor()
{
    if (gMonitorProcess != 0)
        return;
    gMonitorProcess = StartInternalProcess(BackupMonitorBody, "\x0d" "BackupMonitor");
}

// --- progress inside a form of the database ---

struct FormProgress {
    int32_t kind = 1;
    uint64_t done = 0;
    uint64_t total = 0;
    bool cancel = false;
    bool shown = true;
    uint32_t lastUpdate = 0;
};
FormProgress gFormProgress;
constexpr uint32_t kFormProgressTicks = 15;

}  // namespace

bool BackupFormProgress(VDialKQ* dialog, int32_t kind, uint64_t done, uint64_t total)
{
    FormProgress& p = gFormProgress;
    if (dialog == nullptr) {
        p.kind = kind;
        if (p.shown && kind == 1) {
            p.done = done;
            p.total = total;
        }
        return p.cancel;
    }
    if (kind == 3)
        p.cancel = true;
    if (p.kind == 0 || p.kind == 2) {
        const bool show = p.kind == 0;
        for (const char* name : {"vThermoBackup", "Lbl_BkProgression", "bCancelBackup"})
            dialog->SetObjectVisible(name, show);
        if (show)
            p.cancel = false;
    }
    const uint32_t now = VSystem::GetTicks();
    if (p.shown && now - p.lastUpdate > kFormProgressTicks) {
        p.lastUpdate = now;
        dialog->SetLongVar("vThermoBackup", ShareOf(p.done, p.total, 200));
    }
    p.kind = 1;
    return p.cancel;
}

namespace {

// --- restoring ---

constexpr const char* kManualForm = "BackupRestoreManual";
constexpr const char* kProgressForm = "BackupRestoreProgress";
// What the files a manual restore finds in its folder are kept under, at first.
const char* const kAsideEnding = ".old";

// What a restore puts back, and where. The files the folder already holds
// that the archive holds too are replaced only when that was asked for;
// else, with an ending, each is first kept under its name followed by it;
// else the restore refuses them and writes nothing.
struct RestoreOrder {
    std::string archive;
    std::string destination;
    bool replace = false;
    std::string asideEnding;
    // Journalled as an automatic restore by its dialog, not as a manual one.
    bool automatic = false;
};

// Whether the folder is the served database's or holds it: a restore
// never writes there, where its files could land over the served ones.
bool TouchesServedFolder(const std::string& destination)
{
    const std::string served = DatabaseFolder();
    if (served.empty())
        return false;
    std::error_code error;
    const std::string into = WithSlash(std::filesystem::weakly_canonical(destination, error).string());
    const std::string database = WithSlash(std::filesystem::weakly_canonical(served, error).string());
    return database.rfind(into, 0) == 0;
}

// Puts back the files kept aside, the last first.
void PutFilesBack(const std::vector<std::string>& kept, const std::string& ending)
{
    for (auto at = kept.rbegin(); at != kept.rend(); ++at) {
        std::error_code error;
        std::filesystem::rename(*at + ending, *at, error);   // nothing else can be done on an error
    }
}

// Keeps each target that exists under its name followed by the ending;
// false (and those already kept put back) when one is no plain file or its
// new name is taken.
bool KeepFilesAside(const std::vector<std::string>& targets, const std::string& ending, std::vector<std::string>* kept)
{
    for (const std::string& target : targets) {
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::symlink_status(target, error);
        if (!std::filesystem::exists(status))
            continue;
        bool moved = false;
        if (std::filesystem::is_regular_file(status)
            && !std::filesystem::exists(std::filesystem::symlink_status(target + ending, error))) {
            std::filesystem::rename(target, target + ending, error);
            moved = !error;
        }
        if (!moved) {
            PutFilesBack(*kept, ending);
            kept->clear();
            return false;
        }
        kept->push_back(target);
    }
    return true;
}

void RestoreProgressCallback(int32_t kind, uint64_t done, uint64_t total);
void SetRestoredPreferencesAside(const std::string& destination);

// The whole restore of an order, journalled when it succeeded: 0, 208 when
// the folder cannot be made or is the served database's, or the reader's
// error (nothing of the archive is then left in the folder, and the files
// kept aside are back under their names).
int32_t RestoreArchive(const RestoreOrder& order)
{
    if (order.destination.empty() || TouchesServedFolder(order.destination)
        || CreateFolderPath(WithSlash(order.destination)) != 0)
        return kRestoreNoFolder;
    VFileFolderUnStream reader;
    reader.SetProgressCallback([](int32_t kind, uint32_t doneLow, uint32_t doneHigh, uint32_t totalLow,
                                   uint32_t totalHigh, uint8_t*) {
        RestoreProgressCallback(kind, (uint64_t(doneHigh) << 32) | doneLow, (uint64_t(totalHigh) << 32) | totalLow);
    });
    PrepareArchiveReader(reader, order.archive);
    int32_t result = reader.SetArchivePath(order.archive);
    if (result == 0)
        result = reader.SetDestinationFolder(order.destination);
    const JournalMoment start = JournalNow();
    if (result == 0)
        result = reader.ReadCatalogue();
    std::vector<std::string> kept;
    const bool keepAside = !order.replace && !order.asideEnding.empty();
    if (result == 0 && keepAside && !KeepFilesAside(reader.GetTargetPaths(), order.asideEnding, &kept))
        result = kArchiveErrExists;
    reader.SetReplaceExisting(order.replace);
    if (result == 0)
        result = reader.ExtractAll();
    if (result != 0)
        PutFilesBack(kept, order.asideEnding);
    SetRestoredPreferencesAside(order.destination);
    if (result == 0 && gJournal != nullptr && !order.automatic)
        (void)gJournal->LogManualRestore(order.archive, start, JournalNow());   // as above
    return result;
}

class VBackupDialogRestorePath;
VBackupDialogRestorePath* gRestoreDialog = nullptr;
class VBackupDialogRestoreManual;
VBackupDialogRestoreManual* gManualDialog = nullptr;
class VBackupDialogBackupRestoreProgress;
VBackupDialogBackupRestoreProgress* gProgressWindow = nullptr;
// The manual restore's automatic mode, asked for by the caller.
int32_t gRestoreModeA = 0;
int32_t gRestoreModeB = 0;

void StartRestoreProcess();

class VBackupDialogRestorePath final : public VDialKQ {
public:
    VBackupDialogRestorePath() : VDialKQ(nullptr, kRestoreForm) {}

    void SetDestination(const std::string& text)
    {
        fDestination = text;
        if (IsOpen())
            SetLongTextVar("var_DestinationFolder", text);
    }
    const std::string& GetDestination() const { return fDestination; }
    void SetArchivePath(const std::string& path) { fArchive = path; }
    const std::string& GetArchivePath() const { return fArchive; }
    void SetResult(int32_t result) { fResult = result; }
    int32_t GetResult() const { return fResult; }
    void SetProgress(int32_t percent) { fProgress = percent; }
    void ShowProgress(bool shown) { SetObjectVisible("thermo_Restore", shown); }

protected:
    bool OnAccepted() override { return true; }
    // As the backup dialog: it closes itself once the restore has ended.
    bool CanAccept(const std::string&, int32_t) override { return false; }
    bool CanCancel(const std::string&, int32_t) override { return gRestoreProcess == 0; }
    bool InitDialog() override
    {
        SetLongTextVar("var_DestinationFolder", fDestination);
        SetLongVar("thermo_Restore", 0);
        return true;
    }
    void DoObjectAction(const std::string& name, int32_t) override;
    void OnTimer(int32_t) override
    {
        SetLongVar("thermo_Restore", fProgress);
        if (gRestoreProcess != 0)
            return;
        StopTimer();
        CancelDialog();
    }

private:
    std::string fDestination;
    std::string fArchive;
    int32_t fProgress = 0;
    // Closed before a restore ran: given up.
    int32_t fResult = kRestoreGivenUp;
};

// The manual restore: the last backup's archive put back into a folder the
// user chooses (its archive's name + "-Restore" at first). The files that
// folder holds already are kept under their name followed by the ending
// typed in var_DataFileName (rd_Rename, as it opens) or replaced (rd_Delete). In
// the automatic mode it starts at once, as it opened, and the choices stay
// disabled. It closes itself once the restore has ended.
class VBackupDialogRestoreManual final : public VDialKQ {
public:
    explicit VBackupDialogRestoreManual(const std::string& archive) : VDialKQ(nullptr, kManualForm), fArchive(archive)
    {
    }

    void SetProgress(int32_t percent) { fProgress = percent; }
    void ShowProgress(bool shown) { SetObjectVisible("thermo_Restore", shown); }
    void SetResult(int32_t result) { fResult = result; }
    int32_t GetResult() const { return fResult; }
    bool IsDeleteChosen() { return GetLongVar("rd_Delete") != 0; }
    const RestoreOrder& GetOrder() const { return fOrder; }

protected:
    bool OnAccepted() override { return true; }
    bool CanAccept(const std::string&, int32_t) override { return false; }
    bool CanCancel(const std::string&, int32_t) override { return gRestoreProcess == 0; }
    bool InitDialog() override;
    void DoObjectAction(const std::string& name, int32_t) override;
    void OnTimer(int32_t) override;
    // A click on either choice takes it: the other is cleared.
    void OnClicked(const std::string& name, int32_t page, int16_t, int16_t, bool, bool, bool) override
    {
        if ((name != "rd_Rename" && name != "rd_Delete") || gRestoreProcess != 0 || !IsVarEnabled(name.c_str()))
            return;
        SetLongVar("rd_Rename", name == "rd_Rename" ? 1 : 0);
        SetLongVar("rd_Delete", name == "rd_Delete" ? 1 : 0);
        DoObjectAction(name, page);
    }

private:
    void Start();

    std::string fArchive;
    RestoreOrder fOrder;
    int32_t fProgress = 0;
    int32_t fResult = kRestoreGivenUp;
    JournalMoment fStart{};
};

// The progress of a restore that has no dialog of its own: the restore of
// its order starts as it opens, and it closes itself once that has ended.
class VBackupDialogBackupRestoreProgress final : public VDialKQ {
public:
    explicit VBackupDialogBackupRestoreProgress(const RestoreOrder& order)
        : VDialKQ(nullptr, kProgressForm), fOrder(order)
    {
        SetWindowType(5, false, false, 0);
    }

    void SetProgress(int32_t percent) { fProgress = percent; }
    void SetResult(int32_t result) { fResult = result; }
    int32_t GetResult() const { return fResult; }
    const RestoreOrder& GetOrder() const { return fOrder; }

protected:
    bool OnAccepted() override { return true; }
    bool CanAccept(const std::string&, int32_t) override { return gRestoreProcess == 0; }
    bool CanCancel(const std::string&, int32_t) override { return gRestoreProcess == 0; }
    bool InitDialog() override
    {
        SetLongVar("thermo_Restore", fProgress);
        StartRestoreProcess();
        SetTimer(kDialogTimerTicks);
        return true;
    }
    void OnTimer(int32_t) override
    {
        SetLongVar("thermo_Restore", fProgress);
        if (gRestoreProcess != 0)
            return;
        StopTimer();
        CancelDialog();
    }

private:
    RestoreOrder fOrder;
    int32_t fProgress = 0;
    int32_t fResult = kRestoreGivenUp;
};

void RestoreProgressCallback(int32_t kind, uint64_t done, uint64_t total)
{
    // The dialog that asked for the restore shows its progress: the folder
    // dialog's first, then the manual one's, then the progress window.
    const int32_t percent = total != 0 ? int32_t(done * 100 / total) : 0;
    if (gRestoreDialog != nullptr) {
        if (kind == 0)
            gRestoreDialog->ShowProgress(true);
        else if (kind == 1 && total != 0)
            gRestoreDialog->SetProgress(percent);
        else if (kind == 2)
            gRestoreDialog->ShowProgress(false);
    } else if (gManualDialog != nullptr) {
        if (kind == 0)
            gManualDialog->ShowProgress(true);
        else if (kind == 1 && total != 0)
            gManualDialog->SetProgress(percent);
        else if (kind == 2)
            gManualDialog->ShowProgress(false);
    } else if (gProgressWindow != nullptr) {
        if (kind == 1 && total != 0)
            gProgressWindow->SetProgress(percent);
        else if (kind == 2)
            gProgressWindow->SetProgress(100);
    } else if (kind == 0) {
        // No restore dialog (a log file put back by a failed backup): the
        // process's own progress window.
        OpenProgress(reinterpret_cast<const unsigned char*>("\x0e\rRecovering..."), 0, 8, 1);
    } else if (kind == 1) {
        while (total > uint64_t(INT32_MAX)) {
            done >>= 1;
            total >>= 1;
        }
        (void)UpdateProgress(int32_t(std::min(done, total)), int32_t(total), 0);   // a restore is not stopped
    } else if (kind == 2) {
        CloseProgress();
    }
    CheckTimeSlice();
}

// The restored copy of the backup preferences must not act as the
// restored database's settings: it is kept aside as "Backup_.XML".
void SetRestoredPreferencesAside(const std::string& destination)
{
    const std::filesystem::path folder = std::filesystem::path(WithSlash(destination)) / "Preferences" / "Backup";
    std::error_code error;
    // Only inside the destination: no symbolic link is followed out of it.
    const std::filesystem::path preferences = folder.parent_path();
    if (std::filesystem::is_symlink(preferences, error) || std::filesystem::is_symlink(folder, error))
        return;
    bool oldRemoved = true;
    if (std::filesystem::exists(folder / "Backup_.XML", error))
        oldRemoved = std::filesystem::remove(folder / "Backup_.XML", error);
    for (const char* name : {"Backup.XML", "Backup.xml"}) {
        const std::filesystem::path restored = folder / name;
        if (!std::filesystem::exists(restored, error))
            continue;
        if (!oldRemoved)
            (void)std::filesystem::remove(restored, error);   // errors are not reported
        else
            std::filesystem::rename(restored, folder / "Backup_.XML", error);   // errors are not reported
    }
}

// The restore asked for by the open dialog, its result handed back to it.
void RestoreInto()
{
    for (int32_t i = 0; i < 3; ++i)
        YieldNow();
    if (gRestoreDialog != nullptr) {
        const RestoreOrder order{gRestoreDialog->GetArchivePath(), gRestoreDialog->GetDestination(), false, {}, false};
        const int32_t result = RestoreArchive(order);
        if (gRestoreDialog != nullptr)
            gRestoreDialog->SetResult(result);
    } else if (gManualDialog != nullptr) {
        const int32_t result = RestoreArchive(gManualDialog->GetOrder());
        if (gManualDialog != nullptr)
            gManualDialog->SetResult(result);
    } else if (gProgressWindow != nullptr) {
        const int32_t result = RestoreArchive(gProgressWindow->GetOrder());
        if (gProgressWindow != nullptr)
            gProgressWindow->SetResult(result);
    }
}

void RestoreProcessBody(void*)
{
    // As the backup's: the restore's values go before the process ends.
    RestoreInto();
    EndInternalProcess(&gRestoreProcess);
}

void StartRestoreProcess()
{
    gRestoreProcess = StartInternalProcess(RestoreProcessBody, "\x0e" "RestoreProcess");
}

void VBackupDialogRestorePath::DoObjectAction(const std::string& name, int32_t)
{
    if (name == "b_ok") {
        if (gRestoreProcess != 0)
            return;
        fDestination = GetLongTextVar("var_DestinationFolder");
        StartRestoreProcess();
        SetVarEnabled("b_ok", false);
        SetVarEnabled("b_Cancel", false);
        SetTimer(kDialogTimerTicks);
    } else if (name == "b_Choose" && gRestoreProcess == 0) {
        const std::string chosen = RunSelectFolderDialog(kChooseFolderPrompt);
        if (!chosen.empty())
            SetLongTextVar("var_DestinationFolder", chosen);
    } else if (name == "b_Cancel" && gRestoreProcess == 0) {
        fResult = kRestoreGivenUp;
        CancelDialog();
    }
}

bool VBackupDialogRestoreManual::InitDialog()
{
    SetLongTextVar("vArchive", fArchive);
    SetLongTextVar("var_DestinationFolder", fArchive.empty() ? std::string() : fArchive + "-Restore");
    SetLongTextVar("var_DataFileName", kAsideEnding);
    SetLongVar("rd_Rename", 1);
    SetLongVar("rd_Delete", 0);
    SetLongVar("thermo_Restore", 0);
    if (!gSettings.automaticRestore && gRestoreModeA == 0 && gRestoreModeB == 0)
        return true;
    for (const char* name : {"rd_Rename", "rd_Delete", "var_DataFileName", "var_DestinationFolder", "b_Choose", "b_cancel", "b_next"})
        SetVarEnabled(name, false);
    Start();
    return true;
}

// The restore of the dialog's choices, in its own process.
void VBackupDialogRestoreManual::Start()
{
    if (gRestoreProcess != 0)
        return;
    fOrder.archive = fArchive;
    fOrder.destination = GetLongTextVar("var_DestinationFolder");
    fOrder.replace = IsDeleteChosen();
    fOrder.automatic = gSettings.automaticRestore;
    fOrder.asideEnding = fOrder.replace ? std::string() : GetLongTextVar("var_DataFileName");
    // An ending that makes another folder's name is none: the files found
    // are then refused, not moved.
    if (fOrder.asideEnding.find('/') != std::string::npos)
        fOrder.asideEnding.clear();
    fStart = JournalNow();
    ReportOutputLine(std::string("restore: manual, the files found ") + (fOrder.replace ? "replaced" : "kept"));
    StartRestoreProcess();
    SetVarEnabled("b_next", false);
    SetVarEnabled("b_cancel", false);
    SetTimer(kDialogTimerTicks);
}

void VBackupDialogRestoreManual::DoObjectAction(const std::string& name, int32_t)
{
    if (gRestoreProcess != 0)
        return;
    if (name == "rd_Rename") {
        SetVarEnabled("var_DataFileName", true);
    } else if (name == "rd_Delete") {
        SetVarEnabled("var_DataFileName", false);
    } else if (name == "b_next") {
        Start();
    } else if (name == "b_Choose") {
        const std::string chosen = RunSelectFolderDialog(kChooseFolderPrompt);
        if (!chosen.empty())
            SetLongTextVar("var_DestinationFolder", chosen);
    } else if (name == "b_cancel") {
        fResult = kRestoreGivenUp;
        CancelDialog();
    }
}

void VBackupDialogRestoreManual::OnTimer(int32_t)
{
    SetLongVar("thermo_Restore", fProgress);
    if (gRestoreProcess != 0)
        return;
    if (fResult == 0 && gSettings.automaticRestore && gJournal != nullptr)
        (void)gJournal->LogAutomaticRestore(fArchive, fStart, JournalNow());   // the restore is done all the same
    StopTimer();
    CancelDialog();
}

// The restore folder dialog on the archive; its result, and the folder.
int32_t RunRestorePathDialog(const std::string& archive, std::string* destination)
{
    VBackupDialogRestorePath dialog;
    gRestoreDialog = &dialog;
    dialog.SetDestination(archive + "-Restore");
    dialog.SetArchivePath(archive);
    (void)dialog.DoModal(0, 1);   // the result says how it ended
    *destination = dialog.GetDestination();
    const int32_t result = dialog.GetResult();
    gRestoreDialog = nullptr;
    return result;
}

// The manual restore dialog on the last backup; its result.
int32_t RunRestoreManualDialog()
{
    // The structure and the preferences file keep the last archive even
    // when the settings lost it (a preferences file gone, another data file).
    std::string last;
    if (FindLastBackupPathInPrefs(&last) != 0)
        last = gSettings.lastBackupPath;
    VBackupDialogRestoreManual dialog(last);
    gManualDialog = &dialog;
    (void)dialog.DoModal(0, 1);   // the result says how it ended
    const int32_t result = dialog.GetResult();
    ReportOutputLine("restore: manual result " + std::to_string(result) + " into " + dialog.GetOrder().destination);
    gManualDialog = nullptr;
    return result;
}

int32_t SetRestoreManualMode(int32_t a, int32_t b)
{
    gRestoreModeA = a;
    gRestoreModeB = b;
    return RunRestoreManualDialog();
}

// The restore of an archive into a new folder beside it, "-Restore" added
// to its name, shown in the progress window; its result.
int32_t RunRestoreWithProgress(const std::string& archive)
{
    const RestoreOrder order{archive, archive + "-Restore", false, {}, false};
    VBackupDialogBackupRestoreProgress window(order);
    gProgressWindow = &window;
    (void)window.DoModal(0, 1);   // the result says how it ended
    const int32_t result = window.GetResult();
    ReportOutputLine("restore: result " + std::to_string(result) + " into " + order.destination);
    gProgressWindow = nullptr;
    return result;
}

// The archive chosen among the backup and log archives; empty when none.
std::string ChooseArchive()
{
    if (gSystem == nullptr)
        return std::string();
    // The archives' types, known for the time of the choice only.
    const uint32_t archiveType = gSystem->MakeTypeForExtension(0x2E4B424B);   // '.KBK'
    const uint32_t logType = gSystem->MakeTypeForExtension(0x2E4B424C);       // '.KBL'
    std::string path;
    {
        VGetFileDialogFilter filter({archiveType, logType}, {kArchivesDescription, kLogArchivesDescription},
            FileCodeKind::kType);
        filter.SetTitle(kChooseArchiveTitle);
        const std::unique_ptr<VFile> chosen(gSystem->GetFileDialog(&filter, nullptr));
        if (chosen != nullptr)
            path = NativePathOf(*chosen);
    }
    gSystem->RemoveFileType(archiveType);
    gSystem->RemoveFileType(logType);
    return path;
}

// What a restore's end says: nothing when it was given up, nor when the
// program's resources word no message for it.
void AlertRestoreResult(int32_t result)
{
    if (result == kRestoreGivenUp)
        return;
    const std::string text = BackupMessageText(result == 0 ? kRestoreDoneItem : kRestoreFailedItem);
    if (!text.empty())
        ShowProgramAlertDialog("alert", text);
}

void RestoreFromArchive(std::string archive)
{
    if (archive.empty())
        archive = ChooseArchive();
    if (archive.empty())
        return;   // nothing chosen
    std::string destination;
    const int32_t result = RunRestorePathDialog(archive, &destination);
    // The folder is named on the output rather than shown in a file
    // browser: the program hands nothing to the desktop's own programs.
    ReportOutputLine("restore: result " + std::to_string(result) + " into " + destination);
    AlertRestoreResult(result);
}

// --- the questions of a damaged database ---

constexpr const char* kDamagedForm = "BackupDataDamaged";
constexpr const char* kIntegrateForm = "BackupIntegrat";

// Whether the last backup is to be restored over a damaged data file: 1
// when accepted, 0 otherwise.
class VBackupDialogDataDamaged final : public VDialKQ {
public:
    explicit VBackupDialogDataDamaged(uint8_t* answer) : VDialKQ(nullptr, kDamagedForm), fAnswer(answer) {}

protected:
    bool OnAccepted() override
    {
        *fAnswer = 1;
        return true;
    }
    bool InitDialog() override
    {
        *fAnswer = 0;
        return true;
    }

private:
    uint8_t* fAnswer;
};

// Whether the log file is to be integrated after a restore: 1 when
// accepted with br_Integrate on, 2 when accepted with it off; 1 when the
// dialog is closed otherwise.
class VBackupDialogIntegrate final : public VDialKQ {
public:
    explicit VBackupDialogIntegrate(int32_t* answer) : VDialKQ(nullptr, kIntegrateForm), fAnswer(answer) {}

protected:
    bool OnAccepted() override
    {
        const std::string integrate = GetLongTextVar("br_Integrate");
        *fAnswer = !integrate.empty() && integrate != "0" ? 1 : 2;
        return true;
    }
    bool InitDialog() override
    {
        *fAnswer = 1;
        SetLongTextVar("br_Integrate", "1");
        return true;
    }

private:
    int32_t* fAnswer;
};

int32_t AskDataDamaged()
{
    uint8_t answer = 0;
    VBackupDialogDataDamaged dialog(&answer);
    (void)dialog.DoModal(0, 1);   // the answer says how it ended
    return answer;
}

int32_t AskLogIntegration()
{
    int32_t answer = 1;
    VBackupDialogIntegrate dialog(&answer);
    (void)dialog.DoModal(0, 1);   // the answer says how it ended
    return answer;
}

// The process "BackupDialProcess": the backup dialog, its window and its
// input the process's own, run to its end.
void RunBackupDialogOfProcess()
{
    const bool forRun = gDialForRun;
    for (int32_t i = 0; i < 3; ++i)
        YieldNow();
    VBackupDialog dialog(forRun);
    gBackupDialog = &dialog;
    (void)dialog.DoModal(0, 1);   // it closes itself once the run has ended
    gBackupDialog = nullptr;
    if (forRun)
        ReportOutputLine("backup: the run's dialog closed");
}

void BackupDialProcessBody(void*)
{
    RunBackupDialogOfProcess();
    EndInternalProcess(&gDialProcess);
}

void StartBackupDialProcess(bool forRun)
{
    gDialForRun = forRun;
    gDialProcess = StartInternalProcess(BackupDialProcessBody, "\x11" "BackupDialProcess");
}

void RunBackupDialog()
{
    (void)FetchBackupInfo();   // a failed request shows the settings as they were
    StartBackupDialProcess(/*forRun=*/false);
    // The dialog, and a run that goes on past it, end by themselves.
    while (gDialProcess != 0 || gBackupProcess != 0)
        YieldNow();
    ReportOutputLine("backup: dialog closed, state " + std::to_string(GetBackupState()));
}

// The Database Properties' backup page shows the open database's
// settings as the server and the preferences file give them, and stores
// what it edited into the preferences file.
class BackupPages final : public BackupPagesDelegate {
public:
    bool LoadSettings(BackupSettings* settings, BackupDate* next, int32_t* nextTime) override
    {
        if (!gObjectsMade)
            return false;
        (void)FetchBackupInfo();   // a failed request shows the settings as they were
        *settings = gSettings;
        BackupDay today;
        int32_t now = 0;
        LocalToday(&today, &now);
        BackupDay day;
        *nextTime = -1;
        gScheduler.ComputeNextBackup(ScheduleOf(gSettings), today, now, &day, nextTime, false);
        *next = BackupDate{int16_t(day.day), int16_t(day.month), int16_t(day.year)};
        return true;
    }
    int16_t StoreSettings(const BackupSettings& settings) override
    {
        gSettings = settings;
        const int16_t err = SavePreferencesFile(gSettings);
        ReportOutputLine("backup: settings stored (" + std::to_string(err) + ")");
        return err;
    }
    // The development server's structure and records' store; it keeps no
    // log file.
    void LoadFiles(BackupPageFiles* files) override
    {
        const BackupDatabaseFiles database = DatabaseFiles();
        files->structurePath = database.structurePath;
        files->dataSegments = database.dataSegments;
        files->logFilePath.clear();
        files->state = GetBackupState();
        files->stateText = GetBackupStateText();
    }
};
BackupPages gBackupPages;

}  // namespace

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
    const int16_t err = FetchInto(req_getbackupinfo, [](VStream& stream) { ReadBackupInfo(stream, gSettings); });
    ReadPreferencesFile(gSettings);
    return err;
}

int16_t SaveBackupSettings()
{
    return SavePreferencesFile(gSettings);
}

bool StartBackupAndWait()
{
    if (CurrentDatabaseProcess().inTransaction) {
        SetBackupState(kBackupInTransaction);
        return false;
    }
    if (gBackupProcess != 0) {
        DelayProcess(gBackupProcess, 0);
        YieldNow();
        SetBackupState(kBackupRunning);
        return false;
    }
    gScheduler.SetForce(true);
    if (gMonitorProcess != 0)
        DelayProcess(gMonitorProcess, 0);
    // The monitor takes the force at its next turn; it ends with the session.
    while (gBackupProcess == 0 && gScheduler.GetForce() && gMonitorProcess != 0)
        YieldNow();
    while (gBackupProcess != 0) {
        DelayProcess(CurrentProcessNumber(), 30);
        YieldNow();
    }
    return GetBackupState() == kBackupCompleted;
}

void DeleteBackupObjects(bool all)
{
    gSettings = BackupSettings();
    gScheduler = VBackupScheduler();
    gObjectsMade = false;
    gObjectsFor.clear();
    if (all) {
        if (gBackupDialog != nullptr)
            gBackupDialog->CancelDialog();
        gJournal.reset();
    }
}

int16_t FetchRestoreInfo()
{
    return FetchInto(req_getrestoreinfo, [](VStream& stream) {
        ReplyReader r(stream);
        RestoreInfo& info = LastRestoreInfo();
        BackupDate date{info.day, info.month, info.year};
        if (r.Date(&date))   // a value that does not read stays as it was
            info.day = date.day, info.month = date.month, info.year = date.year;
        (void)r.Time(&info.time);   // as the date: a time that does not read stays
    });
}

void RunBackupInfoCommand(CommandFrame* frame)
{
    BackupInfoCommand(frame);
}

void RunRestoreInfoCommand(CommandFrame* frame)
{
    RestoreInfoCommand(frame);
}

BackupPagesDelegate& OpenDatabaseBackupPages()
{
    return gBackupPages;
}

namespace {

NullBackupRunDelegate sNullRunDelegate;
BackupRunDelegate* sRunDelegate = &sNullRunDelegate;
const bool kRunSlotListed = (RegisterDelegateSlot("BackupRunDelegate",
    [](const void*) { return sRunDelegate != &sNullRunDelegate; }, nullptr), true);

}  // namespace

void SetBackupRunDelegate(BackupRunDelegate& delegate)
{
    sRunDelegate = &delegate;
}

BackupRunDelegate& CurrentBackupRunDelegate()
{
    return *sRunDelegate;
}

void LoadBackupSettingsAtOpen()
{
    // The same database opened again keeps its objects and their state;
    // another gets fresh ones.
    const std::string database = OpenDatabaseName() + "\n" + DatabaseFolder();
    if (!gObjectsMade || database != gObjectsFor) {
        gSettings = BackupSettings();
        gScheduler = VBackupScheduler();
        gObjectsFor = database;
        gObjectsMade = true;
    }
    gBackupProcess = 0;
    if (gJournal == nullptr && !DatabaseFolder().empty())
        gJournal = std::make_unique<VBackupJournal>(DatabaseFolder() + kJournalName);
    JournalUnfinishedRun();
    (void)FetchBackupInfo();   // a failed request leaves the defaults
    gScheduler.Arm();
    StartBackupMonitor();
}

bool ShowBackupDialogFromOption(const std::string& value)
{
    if (value == kBackupForm) {
        RunBackupDialog();
        return true;
    }
    if (value == kDamagedForm) {
        ReportOutputLine("backup: damaged data answer " + std::to_string(AskDataDamaged()));
        return true;
    }
    if (value == kIntegrateForm) {
        ReportOutputLine("backup: log integration answer " + std::to_string(AskLogIntegration()));
        return true;
    }
    // Without an archive the user chooses one.
    if (value == kRestoreForm) {
        RestoreFromArchive(std::string());
        return true;
    }
    if (value == kManualForm || value == std::string(kManualForm) + ";auto") {
        AlertRestoreResult(value == kManualForm ? RunRestoreManualDialog() : SetRestoreManualMode(1, 0));
        return true;
    }
    const std::string progress = std::string(kProgressForm) + ";";
    if (value.rfind(progress, 0) == 0) {
        AlertRestoreResult(RunRestoreWithProgress(value.substr(progress.size())));
        return true;
    }
    const std::string restore = std::string(kRestoreForm) + ";";
    if (value.rfind(restore, 0) == 0) {
        RestoreFromArchive(value.substr(restore.size()));
        return true;
    }
    return false;
}
