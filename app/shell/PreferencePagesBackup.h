// The backup settings of the open database as the Database Properties'
// backup pages show them and as the backup preferences file keeps them
// (Backup.xml, in the folder "Preferences/Backup" of the database's
// folder): the record, its defaults, the conversions between the record and
// the pages' pop-ups and units, and the file's writer and reader. The
// backup subsystem (its scheduler, its run and the server's backup
// information) is the one that fills the record from the server and reads
// the file; until it exists, the record holds the defaults.
// One thread: the process that runs the dialog.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct BackupDate {
    int16_t day = 0;
    int16_t month = 0;
    int16_t year = 0;   // 0 or less: no backup yet
};

// The days of the weekly backups, Monday first.
constexpr int32_t kBackupWeekDays = 7;
// Frequencies.
constexpr int32_t kBackupNever = 0;
constexpr int32_t kBackupHourly = 1;
constexpr int32_t kBackupDaily = 2;
constexpr int32_t kBackupWeekly = 3;
constexpr int32_t kBackupMonthly = 4;
// The monthly day that means the month's last day.
constexpr int32_t kBackupLastDayOfMonth = 29;

// Times are seconds since midnight (-1: none); folders end with "/".
struct BackupSettings {
    std::string lastBackupPath;
    std::string lastBackupLogPath;
    BackupDate lastBackupDate;
    int32_t lastBackupTime = -1;
    int32_t currentBackupSet = 0;
    bool includeStructureFile = true;
    bool includeDataFile = true;
    bool includeAltStructFile = false;
    std::vector<std::string> includesFiles;
    std::string destinationFolder;
    bool setNumberEnable = true;
    int32_t setNumberValue = 3;
    bool backupIfDataChange = false;
    bool eraseOldBackupBefore = false;
    uint32_t fileSegmentationDefaultSize = 0;   // MB, 0: no segments
    bool waitForEndOfTransaction = false;
    int32_t transactionTimeout = 180;           // seconds
    bool tryBackupAtTheNextScheduledDate = false;
    int32_t tryToBackupAfter = 60;              // seconds
    bool abortIfBackupFail = false;
    int32_t retryCountBeforeAbort = 5;
    int32_t compressionRate = 0;                // 0 none, 1 fast, 2 compact
    int32_t redundancy = 0;                     // 0 none, 32 low, 16 medium, 8 high
    int32_t interlacing = 0;                    // 0 none, 16 low, 32 medium, 64 high
    bool automaticRestore = false;
    bool automaticLogIntegration = true;
    bool automaticRestart = true;
    int32_t frequency = kBackupNever;
    int32_t hourlyEvery = 12;
    int32_t hourlyStartingAt = 0;
    int32_t dailyEvery = 1;
    int32_t dailyHour = 0;
    int32_t weeklyEvery = 1;
    int32_t dayHours[kBackupWeekDays] = {};
    bool daySaves[kBackupWeekDays] = {false, false, false, false, false, false, true};
    int32_t monthlyEvery = 1;
    int32_t monthlyHour = 0;
    int32_t monthlyDay = 1;
    bool checkArchiveFileDuringBackup = true;
    bool backupJournalVerboseMode = true;
};

// The defaults, the last backup being the data file's creation; the two
// last paths are kept.
void SetBackupDefaults(BackupSettings* settings, const std::string& databaseFolder, const BackupDate& created,
    int32_t createdTime);
// The same defaults for weekly backups: Frequency weekly, DailyEvery 7.
void SetBackupWeeklyDefaults(BackupSettings* settings, const std::string& databaseFolder, const BackupDate& created,
    int32_t createdTime);
// The untouched settings the preferences file is not made for (the four
// Every fields 0, no day flagged: not what SetBackupDefaults gives).
bool IsBackupAtDefaults(const BackupSettings& settings, const std::string& databaseFolder);

// --- the pages' pop-ups and units ---
// The pop-up item of a setting (an unknown value shows the item given);
// the setting of an item (an item outside the pop-up keeps the setting).
int32_t CompressionItemOf(int32_t rate);
int32_t CompressionRateOfItem(int32_t item, int32_t current);
int32_t InterlacingItemOf(int32_t interlacing);
int32_t InterlacingOfItem(int32_t item, int32_t current);
int32_t RedundancyItemOf(int32_t redundancy);
int32_t RedundancyOfItem(int32_t item, int32_t current);
// A duration as the pages show it: a number and its unit's item (1
// seconds, 2 minutes, 3 hours). The transaction time-out: minutes when the
// seconds are whole minutes, else seconds; the retry delay also hours when
// they are whole hours (0 too).
struct BackupDuration {
    int32_t value = 0;
    int32_t unit = 1;
};
BackupDuration TransactionTimeoutShown(int32_t seconds);
BackupDuration RetryDelayShown(int32_t seconds);
// The seconds of a number and unit item; 0 for another unit (the transaction
// time-out has no hours), or when the seconds pass 32 bits.
int32_t TransactionTimeoutOf(const BackupDuration& shown);
int32_t RetryDelayOf(const BackupDuration& shown);

// --- the backup preferences file ---
// The file of a database folder (ending with "/"): Preferences/Backup/Backup.xml.
std::string GetBackupPrefsFilePath(const std::string& databaseFolder);
// The destination as stored: inside the structure's folder, "./" and the
// rest of its path (absolute paths here begin with "/"); elsewhere as it is.
std::string MakeRelativeDestination(const std::string& destination, const std::string& structureFolder);
std::string ResolveDestination(const std::string& stored, const std::string& structureFolder);
// Writes the settings (with the last backup of the data file in the
// file's history) into the file, made with its folder when missing; an
// absent file is not made for untouched settings (0 then too). 0, or the
// error: -1 when the folder cannot be made, the XML layer's code when the
// file does not load or save (an unreadable file is left as it is).
int16_t SaveBackupPrefs(const BackupSettings& settings, const std::string& path, const std::string& databaseFolder,
    const std::string& structureFolder, const std::string& dataFilePath);
// Reads the file over the settings (a key that is missing keeps its field,
// but for the keys with a default of their own); 208 when the file does not
// exist, -3 when it does not parse (the settings then as they were), else 0.
constexpr int16_t kBackupPrefsMissing = 208;
int16_t ReadBackupPrefs(const std::string& path, const std::string& structureFolder, const std::string& dataFilePath,
    BackupSettings* settings);

// The last archive the file's history keeps for the data file (its
// DatabaseName and LastBackupPath arrays, of one count); empty when the
// file does not load or names none.
std::string FindLastBackupPathInHistory(const std::string& path, const std::string& dataFilePath);

// --- the backup page of the Database Properties ---
// Its page number in the dialog.
constexpr int16_t kBackupPreferencesPage = 17;
// Its second page, reached by the first page's More (its Back returns),
// and the schedule's page, reached by the second page's Schedule.
constexpr int16_t kBackupMorePage = 18;
constexpr const char* kBackupMoreButton = "pgBkMore";
constexpr int16_t kBackupSchedulePage = 19;
constexpr const char* kBackupScheduleButton = "pgBkSched";
// The database's files and the last run's state, as the second page shows
// them beside the settings.
struct BackupPageFiles {
    std::string structurePath;               // empty: none
    std::vector<std::string> dataSegments;   // full paths, in segment order
    std::string logFilePath;                 // empty: the database keeps no log file
    int16_t state = 0;                       // the last run's state code
    std::string stateText;                   // and its text
};
// The open database's settings come from the backup subsystem when the
// dialog opens and go back to it when the dialog is accepted (which writes
// the preferences file); with the null delegate the page shows defaults
// and stores nothing.
class BackupPagesDelegate {
public:
    virtual ~BackupPagesDelegate() = default;
    // The settings to show, with the next backup's date and time (year 0:
    // none); false when no database's backup objects exist.
    virtual bool LoadSettings(BackupSettings* settings, BackupDate* next, int32_t* nextTime) = 0;
    // Stores the edited settings; 0 or the preferences file's error.
    virtual int16_t StoreSettings(const BackupSettings& settings) = 0;
    // The open database's files and the last run's state; none by default.
    virtual void LoadFiles(BackupPageFiles*) {}
};
class NullBackupPagesDelegate final : public BackupPagesDelegate {
public:
    bool LoadSettings(BackupSettings*, BackupDate*, int32_t*) override { return false; }
    int16_t StoreSettings(const BackupSettings&) override { return 0; }
};
void SetBackupPagesDelegate(BackupPagesDelegate& delegate);
void ResetBackupPagesDelegate();
BackupPagesDelegate& CurrentBackupPagesDelegate();

// What the page shows: the settings with the last and next backups.
struct BackupPageValues {
    bool loaded = false;   // the subsystem gave settings: they are stored back when accepted
    // Weekly backups were accepted with no day chosen: the dialog is shown
    // again with the alert below.
    bool noWeeklyDay = false;
    BackupSettings settings;
    BackupDate next;
    int32_t nextTime = -1;
    BackupPageFiles files;
};

struct DialogRecord;
// Sets the page's variables from the values; reads them back over the
// settings (a value that does not read keeps its setting; weekly backups
// with no day keep the days as they were).
void PresetBackupPage(DialogRecord* record, const BackupPageValues& values);
void ReadBackupPage(DialogRecord* record, BackupSettings* settings, bool* noWeeklyDay);
// What the user is told of weekly backups without a day.
extern const char* const kNoWeeklyDayText;
// The page's values as the dialog reports them.
std::string DescribeBackupPage(const BackupPageValues& values);
// The second page: the files with their sizes in KB, the destination's
// volume in MB, the last archives and state, the transactions, the old
// sets, the automatic restores, the attached files and each day's backup;
// and the schedule's page: the frequency's radio buttons, every step, the
// hourly, daily and monthly times, the monthly day and the last and next
// backups' dates and times. Shown only: nothing of them is read back.
void PresetBackupMorePage(DialogRecord* record, const BackupPageValues& values);
std::string DescribeBackupMorePage(const BackupPageValues& values);

// --- the backup pages' enabling and object actions ---
// What the actions need of the program: the folder and file choosers (the
// chooser's code given; false when nothing was chosen), the attention
// alert, the question asked before the log file is given up (null: no), and
// the open database's folder (ending with "/"), structure file name and log
// file path. Null choosers and alert: none chosen, nothing shown.
struct BackupPageActionHost {
    std::function<bool(const char* code, std::string* path)> chooseFolder;
    std::function<bool(const char* code, std::string* path)> chooseFile;
    std::function<void(const std::string& text)> alert;
    std::function<bool()> confirmLogFileOff;
    std::string databaseFolder;
    std::string structureName;
    std::string logFilePath;
    std::string folderRefusedText;   // a folder that cannot be attached
};
// The host of the running program: the attention alert, the folder and
// file choosers, the log file always kept; the database's folder and files
// are the caller's to fill.
BackupPageActionHost DefaultBackupPageActionHost();
// The pages' objects (the accept button answers to "Apply" and "bOK").
extern const char* const kAttachRefusedText;
extern const char* const kNetworkFolderText;
class VBackupPref {
public:
    VBackupPref(DialogRecord* record, BackupSettings* settings, BackupPageActionHost host);
    // Each schedule object enabled or disabled by the values the dialog
    // holds now.
    void UpdateScheduleEnabling();
    // Every object of the three pages disabled, one by one.
    void DisablePageObjects();
    // What a press of the object does; *accept is cleared when the dialog
    // must stay open.
    void DoPageAction(const std::string& name, bool* accept);
    // The names DisablePageObjects disables.
    static const std::vector<std::string>& PageObjects();

private:
    bool On(const std::string& name) const;
    void Enable(const std::string& name, bool enabled);
    void FillAttachedList();
    void AddFolder();
    void AddFile();
    DialogRecord* fRecord;
    BackupSettings* fSettings;
    BackupPageActionHost fHost;
};
// The used and free megabytes of the folder's volume into the second
// page's texts (emptied when no volume is found).
void ShowBackupDiskSpace(DialogRecord* record, const std::string& folder);
// When the Database Properties opens: the enabling computed, then every
// object of the backup pages disabled (the pages show the settings only).
// What it did: the schedule objects the enabling left enabled, then how
// many objects were left disabled.
std::string BackupPrefsPageInit(DialogRecord* record, BackupSettings* settings);
