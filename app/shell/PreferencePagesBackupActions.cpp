// The backup pages' enabling and object actions: which schedule objects a
// frequency and its days enable, the pages' objects disabled once loaded,
// and what each object does when pressed (attaching folders and files with
// their refusals, the log file kept, the retry and time-out objects
// following their radio buttons).
#include "app/shell/PreferencePagesBackup.h"

#include "app/dialogs/DialogAlerts.h"
#include "app/dialogs/DialogArrays.h"
#include "app/dialogs/DialogByName.h"
#include "app/dialogs/DialogLayer.h"
#include "app/dialogs/DialogVariables.h"
#include "app/dialogs/FileDialogs.h"
#include "framework/core/VFileDialogFilter.h"
#include "framework/core/StringLists.h"
#include "framework/files/VFile.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <iterator>
#include <utility>

const char* const kAttachRefusedText =
    "__This file is allready in the list or is a database file, you can't add this file.\rFile : ";
const char* const kNetworkFolderText = "Please choose a folder on your computer.";

namespace {

// Monday comes first, and UpdateScheduleEnabling pairs each box with its hour in kDayHours by
// position, so both arrays must keep the same order.
constexpr const char* kDayBoxes[kBackupWeekDays] = {"chk_Monday", "chk_Tuesday", "chk_Wednesday", "chk_Thursday",
    "chk_Friday", "chk_Saturday", "chk_Sunday"};
constexpr const char* kDayHours[kBackupWeekDays] = {"pop_MondaySaveHour", "pop_TuesdaySaveHour",
    "pop_WednesdaySaveHour", "pop_ThursdaySaveHour", "pop_FridaySaveHour", "pop_SaturdaySaveHour",
    "pop_SundaySaveHour"};
// Pressing one of these, or one of kDayBoxes, makes DoPageAction recompute the whole schedule's
// enabling. The array is searched by name, so its order is free.
constexpr const char* kScheduleRadios[] = {"brd_EveryWeekBackup", "brd_NeverBackup", "brd_EveryXHoursBackup", "brd_EveryDayBackup",
    "brd_EveryMonthBackup"};
constexpr const char* kAttachedList = "lst_JointedFile";

std::string Lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool Same(const std::string& a, const std::string& b)
{
    return Lower(a) == Lower(b);
}

// An empty part counts as not found, although std::string::find would report it at 0. A host
// without a database folder therefore makes AddFolder treat the chosen path as lying outside it.
bool Contains(const std::string& text, const std::string& part)
{
    return !part.empty() && text.find(part) != std::string::npos;
}

std::string WithSlash(std::string path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

// A path inside the database folder as it is attached: "./" and the rest.
std::string AsAttached(std::string path, const std::string& folder)
{
    // With folder "/db/", "/db/Docs/a.txt" becomes "./Docs/a.txt". A path that does not contain
    // the folder, or an empty folder, leaves the path whole.
    const size_t at = folder.empty() ? std::string::npos : path.find(folder);
    if (at != std::string::npos)
        path.replace(at, folder.size(), "./");
    return path;
}

std::string StemOf(const std::string& name)
{
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// One bracket of dialog changes, drawn when it ends.
class Update {
public:
    explicit Update(DialogRecord* record) : fRecord(BeginDialogUpdate(record)) {}
    ~Update() { EndDialogUpdate(fRecord); }
    Update(const Update&) = delete;
    Update& operator=(const Update&) = delete;

private:
    DialogRecord* fRecord;
};

}  // namespace

namespace {

std::string ListString(int16_t list, int16_t item)
{
    // The string arrives with its length in byte 0 and at most 255 characters after it, which the
    // 256 bytes hold. Zeroing the buffer gives an empty string if nothing is written.
    unsigned char text[256] = {};
    GetListString(text, list, item);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

}  // namespace

// Fills the alert, the refusal text and the two choosers. The database folder, structure name, log
// file path and confirmLogFileOff are not assigned here, so a caller that wants those checks sets
// them before handing the host to VBackupPref.
BackupPageActionHost DefaultBackupPageActionHost()
{
    BackupPageActionHost host;
    host.alert = [](const std::string& text) { ShowAttentionAlert(text); };
    host.folderRefusedText = ListString(3100, 81);
    host.chooseFolder = [](const char*, std::string* path) {
        *path = RunSelectFolderDialog(ListString(3010, 1));
        return !path->empty();
    };
    host.chooseFile = [](const char*, std::string* path) {
        VFileDialogFilter filter;   // any type of file
        VFile* chosen = RunOpenFileDialog(&filter, nullptr);
        if (chosen == nullptr)
            return false;
        *path = NativePathOf(*chosen);
        delete chosen;
        return true;
    };
    return host;
}

// The record and the settings are borrowed, so both must outlive the object. Attaching and
// removing change the settings at once, while the other actions work on the dialog and leave the
// settings alone.
VBackupPref::VBackupPref(DialogRecord* record, BackupSettings* settings, BackupPageActionHost host)
    : fRecord(record), fSettings(settings), fHost(std::move(host))
{
}

const std::vector<std::string>& VBackupPref::PageObjects()
{
    // Built on first use and shared by later calls. DisablePageObjects and BackupPrefsPageInit
    // both walk this list, so an object left out of it is neither disabled nor counted.
    static const std::vector<std::string> objects = [] {
        std::vector<std::string> names = {"txt_StructFileName", "txt_StructFileSize", "txt_AltStructFileName",
            "txt_AltStructFileSize", "chk_AltStructFile", "txt_DataFileName", "txt_DataFileSize", "chk_StructFile",
            "chk_DataFile", kAttachedList, "txt_DestFolder", "txt_LastSaveDate", "txt_LastSaveTime", "txt_LastBkName",
            "txt_LastLogBkName", "txt_NextSaveDate", "txt_NextSaveTime", "b_AddFolder", "b_Add", "b_Remove",
            "b_Choose_Log", "b_Choose_Bk", "chk_UseLogFile", "txt_Hours1", "pop_StartingTime", "chk_KeepLastBackup",
            "txt_SetNumber", "chk_BackupIfDataChange", "chk_EraseOldBackup", "brd1_AlwaysWait", "brd1_AbortAfterWait",
            "ard2_RetryToScheduled", "ard2_RetryAfter", "pop_DelOldBk", "txt_BkTimeOut", "pop_BkRetryUM",
            "pop_BkAbortUM", "txt_BkRetry", "pop_CompressionRate", "pop_Interlacing", "pop_Redundancy", "pop_Segment",
            "chk_AutoRestore", "chk_AutoLogIntegration", "chk_AutoRestDBStart", "txt_BkHours", "txt_BkDays",
            "txt_BkWeeks", "txt_BkMonth", "brd_EveryXHoursBackup", "brd_EveryDayBackup", "brd_EveryWeekBackup",
            "brd_EveryMonthBackup", "pop_DailySaveHour"};
        for (int32_t day = 0; day < kBackupWeekDays; ++day) {
            names.emplace_back(kDayBoxes[day]);
            names.emplace_back(kDayHours[day]);
        }
        // The first page's summary of the schedule and of the last and next
        // backups, and the second page's texts, are the pages' objects too.
        for (const char* name : {"pop_MonthlySaveHour", "pop_MonthlySaveDay", "brd_NeverBackup", "chk_AbortAfter",
                 "txt_NumberAttempts", "bkFreq", "bkEvery", "bkAt", "bkDay", "bkNext", "bkLast",
                 "txt_LastBkStatusExpl", "txt_LogFileName", "txt_UsedSize", "txt_FreeSize"})
            names.emplace_back(name);
        return names;
    }();
    return objects;
}

bool VBackupPref::On(const std::string& name) const
{
    // A switch counts as on when its text is "1" or its number is not zero, so variables typed
    // either way can be tested by the same call.
    const std::string text = GetDialogText(fRecord, name);
    return text == "1" || GetDialogNumber(fRecord, name) != 0;
}

void VBackupPref::Enable(const std::string& name, bool enabled)
{
    (void)EnableDialogObject(fRecord, name, enabled);   // false only when the setting was already so
}

// Sets the objects of each frequency on or off in one pass, so those of the previous frequency go
// off as the new ones come on. It reads the dialog, not fSettings, and therefore must run after
// the variables have been preset.
void VBackupPref::UpdateScheduleEnabling()
{
    const bool hourly = On("brd_EveryXHoursBackup");
    Enable("txt_BkHours", hourly);
    Enable("pop_StartingTime", hourly);
    const bool daily = On("brd_EveryDayBackup");
    Enable("txt_BkDays", daily);
    Enable("pop_DailySaveHour", daily);
    const bool weekly = On("brd_EveryWeekBackup");
    Enable("txt_BkWeeks", weekly);
    for (int32_t day = 0; day < kBackupWeekDays; ++day) {
        Enable(kDayBoxes[day], weekly);
        // A day's hour needs both the weekly frequency and that day's box. With weekly on and just
        // Monday checked, all seven boxes are enabled but Monday's hour alone is.
        Enable(kDayHours[day], weekly && On(kDayBoxes[day]));
    }
    const bool monthly = On("brd_EveryMonthBackup");
    Enable("txt_BkMonth", monthly);
    Enable("pop_MonthlySaveDay", monthly);
    Enable("pop_MonthlySaveHour", monthly);
}

void VBackupPref::DisablePageObjects()
{
    for (const std::string& name : PageObjects())
        Enable(name, false);
}

void VBackupPref::FillAttachedList()
{
    Update update(fRecord);
    // Clearing before appending keeps row n equal to includesFiles[n - 1], which "b_Remove" relies
    // on. The cut to 80 bytes affects the row shown; the settings keep the whole path.
    ClearDialogTextArray(fRecord, kAttachedList);
    for (const std::string& file : fSettings->includesFiles)
        SetDialogArrayElementText(fRecord, kAttachedList, -1, file.substr(0, 80));   // appended
}

void VBackupPref::AddFolder()
{
    std::string chosen;
    if (!fHost.chooseFolder || !fHost.chooseFolder("bkAF", &chosen))
        return;
    const std::string path = WithSlash(chosen);
    // Compared as it stands with a path that ends in a slash, so databaseFolder needs its own
    // trailing slash for the equality below to hold.
    const std::string& folder = fHost.databaseFolder;
    std::vector<std::string>& files = fSettings->includesFiles;
    // With database folder "/db/", the path "/" is refused as a folder above it, "/db/" as the
    // folder itself and "/db/Preferences/" by its name, while "/db/Docs/" and "/other/" are
    // accepted.
    bool refused = false;
    if (!Contains(path, folder))
        refused = Contains(folder, path);   // the database's folder or one above it
    else if (path != folder)
        refused = Contains(path, folder + "Preferences");
    else
        refused = true;
    if (refused) {
        if (fHost.alert)
            fHost.alert(fHost.folderRefusedText);
    } else if (std::find(files.begin(), files.end(), path) == files.end()) {
        files.push_back(path);
    }
    FillAttachedList();
}

void VBackupPref::AddFile()
{
    std::string chosen;
    if (!fHost.chooseFile || !fHost.chooseFile("AFBk", &chosen))
        return;
    // The path is put in its attached form first, because the list, the log file and the
    // database's file names are all compared in that form.
    const std::string path = AsAttached(chosen, fHost.databaseFolder);
    const std::string stem = StemOf(fHost.structureName);
    std::vector<std::string>& files = fSettings->includesFiles;
    // For a structure named "Shop.abc" this refuses "./Shop.abc", "./Shop.kqr" and "./Shop.rsr",
    // whatever the case of their letters. The list and the log file are compared with case.
    const bool databaseFile = !fHost.structureName.empty()
        && (Same(path, "./" + fHost.structureName) || Same(path, "./" + stem + ".kqr")
            || Same(path, "./" + stem + ".rsr"));
    const bool logFile = !fHost.logFilePath.empty() && path == AsAttached(fHost.logFilePath, fHost.databaseFolder);
    if (databaseFile || logFile || std::find(files.begin(), files.end(), path) != files.end()) {
        if (fHost.alert)
            fHost.alert((kAttachRefusedText + path).substr(0, 255));
    } else {
        files.push_back(path);
    }
    FillAttachedList();
}

// Handles one pressed object by its name, ignoring case; a name not listed does nothing. For
// "Apply" and "bOK" accept must point to a value: it is cleared when weekly is chosen with no day
// checked, and a press already refused gets no second alert.
void VBackupPref::DoPageAction(const std::string& name, bool* accept)
{
    if ((Same(name, "Apply") || Same(name, "bOK")) && *accept && On("brd_EveryWeekBackup")
        && std::none_of(std::begin(kDayBoxes), std::end(kDayBoxes), [this](const char* box) { return On(box); })) {
        *accept = false;
        if (fHost.alert)
            fHost.alert(kNoWeeklyDayText);
    }
    const auto any = [&name](std::initializer_list<const char*> names) {
        return std::any_of(names.begin(), names.end(), [&name](const char* n) { return Same(name, n); });
    };
    const bool schedule = std::any_of(std::begin(kDayBoxes), std::end(kDayBoxes),
                              [&name](const char* n) { return Same(name, n); })
        || std::any_of(std::begin(kScheduleRadios), std::end(kScheduleRadios),
            [&name](const char* n) { return Same(name, n); });
    if (schedule) {
        Update update(fRecord);
        UpdateScheduleEnabling();
    } else if (Same(name, "b_Choose_Bk")) {
        std::string chosen;
        if (!fHost.chooseFolder || !fHost.chooseFolder("bkCB", &chosen))
            return;
        // Checked before the update begins, so a refused folder changes neither the destination
        // nor the disk sizes.
        if (Contains(chosen, "//")) {
            if (fHost.alert)
                fHost.alert(kNetworkFolderText);
            return;
        }
        Update update(fRecord);
        SetDialogText(fRecord, "txt_DestFolder", chosen);
        ShowBackupDiskSpace(fRecord, chosen);
    } else if (Same(name, "b_AddFolder")) {
        AddFolder();
    } else if (Same(name, "b_Add")) {
        AddFile();
    } else if (Same(name, "b_Remove")) {
        // The selection counts from 1, so row 3 erases index 2; 0 or a row past the end erases
        // nothing.
        const int16_t n = DialogArraySelection(fRecord, kAttachedList);
        std::vector<std::string>& files = fSettings->includesFiles;
        if (n > 0 && size_t(n) <= files.size()) {
            files.erase(files.begin() + (n - 1));
            FillAttachedList();
        }
    } else if (Same(name, "chk_UseLogFile")) {
        Update update(fRecord);
        // Turning the log file off needs a confirmation. Without one, or with no callback to ask,
        // the box is put back to "1" and the name is kept, which is why the enabling below reads
        // the box again instead of assuming it is off.
        if (!On("chk_UseLogFile")) {
            if (fHost.confirmLogFileOff && fHost.confirmLogFileOff())
                SetDialogText(fRecord, "txt_LogFileName", "");
            else
                SetDialogText(fRecord, "chk_UseLogFile", "1");
        }
        Enable("b_Choose_Log", On("chk_UseLogFile"));
    } else if (Same(name, "chk_AbortAfter")) {
        Update update(fRecord);
        Enable("txt_NumberAttempts", On("chk_AbortAfter"));
    } else if (Same(name, "chk_KeepLastBackup")) {
        Update update(fRecord);
        Enable("txt_SetNumber", On("chk_KeepLastBackup"));
    } else if (any({"brd1_AlwaysWait", "brd1_AbortAfterWait"})) {
        Update update(fRecord);
        const bool waitLimited = On("brd1_AbortAfterWait");
        Enable("txt_BkTimeOut", waitLimited);
        Enable("pop_BkAbortUM", waitLimited);
    } else if (any({"ard2_RetryToScheduled", "ard2_RetryAfter"})) {
        Update update(fRecord);
        const bool retryAfter = On("ard2_RetryAfter");
        Enable("pop_BkRetryUM", retryAfter);
        Enable("txt_BkRetry", retryAfter);
    }
}

// Enables by schedule, notes the result, then disables the page. The names must be gathered before
// DisablePageObjects, which switches those same objects off. With a daily schedule the text starts
// "schedule enabled txt_BkDays pop_DailySaveHour; then disabled".
std::string BackupPrefsPageInit(DialogRecord* record, BackupSettings* settings)
{
    VBackupPref pref(record, settings, DefaultBackupPageActionHost());
    pref.UpdateScheduleEnabling();
    std::string done = "schedule enabled";
    std::vector<std::string> schedule = {"txt_BkHours", "pop_StartingTime", "txt_BkDays", "pop_DailySaveHour", "txt_BkWeeks"};
    schedule.insert(schedule.end(), std::begin(kDayBoxes), std::end(kDayBoxes));
    schedule.insert(schedule.end(), std::begin(kDayHours), std::end(kDayHours));
    schedule.insert(schedule.end(), {"txt_BkMonth", "pop_MonthlySaveDay", "pop_MonthlySaveHour"});
    for (const std::string& name : schedule)
        if (IsDialogObjectEnabled(record, name))
            done += " " + name;
    pref.DisablePageObjects();
    size_t disabled = 0;
    for (const std::string& name : VBackupPref::PageObjects())
        disabled += IsDialogObjectEnabled(record, name) ? 0 : 1;
    return done + "; then disabled " + std::to_string(disabled) + " of "
        + std::to_string(VBackupPref::PageObjects().size());
}
