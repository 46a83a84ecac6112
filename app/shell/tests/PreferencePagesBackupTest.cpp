// The backup pages' conversions and the backup preferences file: the pop-up
// items and units by table, the defaults, and the file written and read
// back in a temporary database folder.
#include "app/shell/PreferencePagesBackup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace PreferencePagesBackupTest_local {

namespace {

// Owns one temporary directory and removes it with all its contents when it goes out of scope, so
// files do not pass from one test or table case to the next. Path() ends in a slash; callers
// append file names to it directly.
class Folder {
public:
    Folder()
    {
        // mkdtemp replaces the six X characters in place, so this has to be a writable array
        // rather than a pointer to a literal.
        char pattern[] = "/tmp/kqbackupXXXXXX";
        fPath = mkdtemp(pattern) != nullptr ? std::string(pattern) + "/" : "/tmp/";
    }
    ~Folder()
    {
        // The error_code overload reports a failed removal here instead of throwing; an exception
        // leaving a destructor would end the whole test program.
        std::error_code error;
        std::filesystem::remove_all(fPath, error);
    }
    const std::string& Path() const { return fPath; }

private:
    std::string fPath;
};

// Binary mode keeps the bytes as they are, for the exact comparison with the damaged file. A file
// that cannot be opened gives an empty string, not an error.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    // The preferences file lies two folders below the database folder, and ofstream does not
    // create directories itself.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // next read sees all the bytes.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(PreferencePagesBackupTest, PopUpsAndUnitsConvertBothWays)
{
    struct Duration {
        int32_t seconds;
        // Chooses the pair of conversions: the retry delay when true, the transaction time-out
        // when false.
        bool retry;
        BackupDuration shown;
    };
    // Units are 1 for seconds, 2 for minutes and 3 for hours, and the largest one that divides
    // evenly is shown. 7200 becomes 2 hours, but 5400 is no whole number of hours and becomes 90
    // minutes. The time-out stops at minutes, so 3600 shows as 60. Zero takes the largest unit its
    // kind has.
    const Duration durations[] = {
        {3600, false, {60, 2}}, {90, false, {90, 1}}, {0, false, {0, 2}},
        {5400, true, {90, 2}}, {7200, true, {2, 3}}, {0, true, {0, 3}}, {45, true, {45, 1}},
    };
    for (const Duration& d : durations) {
        const BackupDuration shown = d.retry ? RetryDelayShown(d.seconds) : TransactionTimeoutShown(d.seconds);
        EXPECT_EQ(shown.value, d.shown.value) << d.seconds;
        EXPECT_EQ(shown.unit, d.shown.unit) << d.seconds;
        // Converting back must give the exact seconds, so showing a value and saving it again does
        // not change it.
        EXPECT_EQ(d.retry ? RetryDelayOf(shown) : TransactionTimeoutOf(shown), d.seconds) << d.seconds;
    }
    EXPECT_EQ(TransactionTimeoutOf({2, 3}), 0) << "the time-out has no hours";
    // 1000000 hours are 3,600,000,000 seconds, more than the 2,147,483,647 an int32_t holds; the
    // answer is 0, not a wrapped number.
    EXPECT_EQ(RetryDelayOf({1000000, 3}), 0) << "past 32 bits";

    struct Item {
        const char* name;
        int32_t (*itemOf)(int32_t);
        int32_t (*valueOf)(int32_t, int32_t);
        // savedBack differs from value only in the unknown cases: compression 7 shows as item 2,
        // and saving that item stores 1, so the unknown number is not preserved.
        int32_t value, item, savedBack;
    };
    const Item items[] = {
        {"compact", &CompressionItemOf, &CompressionRateOfItem, 2, 3, 2},
        {"unknown compression", &CompressionItemOf, &CompressionRateOfItem, 7, 2, 1},
        {"interlacing medium", &InterlacingItemOf, &InterlacingOfItem, 32, 3, 32},
        {"unknown interlacing", &InterlacingItemOf, &InterlacingOfItem, 24, 1, 0},
        {"redundancy high", &RedundancyItemOf, &RedundancyOfItem, 8, 4, 8},
        {"redundancy low", &RedundancyItemOf, &RedundancyOfItem, 32, 2, 32},
    };
    for (const Item& c : items) {
        EXPECT_EQ(c.itemOf(c.value), c.item) << c.name;
        EXPECT_EQ(c.valueOf(c.item, -5), c.savedBack) << c.name;
        // No table here has an item 9. The second argument is the present setting, and -5 is not a
        // value any row saves, so getting it back shows that it was passed through.
        EXPECT_EQ(c.valueOf(9, -5), -5) << c.name << ": an item outside keeps the setting";
    }
}

TEST(PreferencePagesBackupTest, TheDefaultsAreNotTheUntouchedSettings)
{
    BackupSettings settings;
    settings.lastBackupPath = "/b/last.kbk";
    SetBackupDefaults(&settings, "/db/", BackupDate{2, 3, 2024}, 3600);
    EXPECT_EQ(settings.lastBackupPath, "/b/last.kbk") << "kept";
    EXPECT_EQ(settings.destinationFolder, "/db/");
    EXPECT_EQ(settings.lastBackupDate.year, 2024);
    // SetBackupDefaults fills in the repeat counts and sets daySaves[6], while IsBackupAtDefaults
    // wants them cleared, so settings fresh from the first function do not satisfy the second.
    EXPECT_FALSE(IsBackupAtDefaults(settings, "/db/")) << "HourlyEvery 12 and the Sunday flag";
    settings.hourlyEvery = settings.dailyEvery = settings.weeklyEvery = settings.monthlyEvery = 0;
    settings.daySaves[6] = false;
    // The last backup's path and date are still set here, so that history does not count as a
    // departure from the defaults.
    EXPECT_TRUE(IsBackupAtDefaults(settings, "/db/"));
    // The destination is compared with the database folder passed in, so the same settings can be
    // at their defaults for one database and not for another.
    EXPECT_FALSE(IsBackupAtDefaults(settings, "/other/"));
}

TEST(PreferencePagesBackupTest, TheWeeklyDefaultsDifferOnlyInFrequencyAndDays)
{
    BackupSettings plain;
    BackupSettings weekly;
    plain.lastBackupLogPath = weekly.lastBackupLogPath = "/b/last.kbl";
    // Both start from a frequency neither function should leave, so the checks below show that
    // each one sets it.
    plain.frequency = weekly.frequency = kBackupMonthly;
    SetBackupDefaults(&plain, "/db/", BackupDate{2, 3, 2024}, 3600);
    SetBackupWeeklyDefaults(&weekly, "/db/", BackupDate{2, 3, 2024}, 3600);
    EXPECT_EQ(plain.frequency, kBackupNever);
    EXPECT_EQ(weekly.frequency, kBackupWeekly);
    EXPECT_EQ(weekly.dailyEvery, 7);
    EXPECT_EQ(weekly.lastBackupLogPath, "/b/last.kbl") << "kept";
    // With the two expected differences levelled, the page descriptions must match as text; a
    // difference in any other setting they show would fail here.
    weekly.frequency = plain.frequency;
    weekly.dailyEvery = plain.dailyEvery;
    EXPECT_EQ(DescribeBackupPage(BackupPageValues{true, false, weekly, {}, -1}),
        DescribeBackupPage(BackupPageValues{true, false, plain, {}, -1}));
}

TEST(PreferencePagesBackupTest, TheFileKeepsTheSettingsAndTheDataFilesHistory)
{
    Folder folder;
    const std::string db = folder.Path();
    const std::string path = GetBackupPrefsFilePath(db);
    EXPECT_EQ(path, db + "Preferences/Backup/Backup.xml");
    const std::string data = db + "Sample.4DD";

    // Untouched settings make no file.
    BackupSettings untouched;
    SetBackupDefaults(&untouched, db, BackupDate{}, 0);
    // The same clearing as in the defaults test, which brings the settings to the state
    // IsBackupAtDefaults accepts. Saving then answers 0 without creating a file.
    untouched.hourlyEvery = untouched.dailyEvery = untouched.weeklyEvery = untouched.monthlyEvery = 0;
    untouched.daySaves[6] = false;
    EXPECT_EQ(SaveBackupPrefs(untouched, path, db, db, data), 0);
    EXPECT_FALSE(std::filesystem::exists(path));

    BackupSettings s;
    SetBackupDefaults(&s, db, BackupDate{1, 2, 2020}, 0);
    s.destinationFolder = db + "Backups/";
    // One entry is relative and one is absolute; both must come back exactly as written.
    s.includesFiles = {"./Extras/a.txt", "/srv/shared/"};
    s.compressionRate = 2;
    s.redundancy = 16;
    s.interlacing = 64;
    s.fileSegmentationDefaultSize = 650;
    s.frequency = kBackupWeekly;
    s.daySaves[0] = true;
    s.dayHours[0] = 3600 * 22;
    s.monthlyDay = kBackupLastDayOfMonth;
    s.transactionTimeout = 90;
    s.abortIfBackupFail = true;
    s.retryCountBeforeAbort = 9;
    s.lastBackupPath = db + "Backups/Sample[0004].kbk";
    s.currentBackupSet = 4;
    s.lastBackupDate = BackupDate{5, 6, 2026};
    s.lastBackupTime = 3600 * 9 + 30;
    ASSERT_EQ(SaveBackupPrefs(s, path, db, db, data), 0);
    const std::string text = ReadAll(path);
    // The file holds words where the settings hold numbers: compression 2 is Compact, redundancy
    // 16 is Medium and interlacing 64 is High. A path under the database folder is written
    // relative to it, and reading makes the destination absolute again.
    for (const char* part : {"Compact", "Medium", "High", "Weekly", "Last day of month", "./Backups/", "True"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;

    BackupSettings read;
    ASSERT_EQ(ReadBackupPrefs(path, db, data, &read), 0);
    EXPECT_EQ(read.destinationFolder, db + "Backups/");
    EXPECT_EQ(read.includesFiles, s.includesFiles);
    EXPECT_EQ(read.compressionRate, 2);
    EXPECT_EQ(read.redundancy, 16);
    EXPECT_EQ(read.interlacing, 64);
    EXPECT_EQ(read.fileSegmentationDefaultSize, 650u);
    EXPECT_EQ(read.frequency, kBackupWeekly);
    EXPECT_TRUE(read.daySaves[0]);
    // This test never sets day 6 itself; the flag comes from SetBackupDefaults and has to survive
    // beside day 0.
    EXPECT_TRUE(read.daySaves[6]);
    EXPECT_EQ(read.dayHours[0], 3600 * 22);
    EXPECT_EQ(read.monthlyDay, kBackupLastDayOfMonth);
    EXPECT_EQ(read.transactionTimeout, 90);
    EXPECT_TRUE(read.abortIfBackupFail);
    EXPECT_EQ(read.retryCountBeforeAbort, 9);
    EXPECT_EQ(read.lastBackupPath, s.lastBackupPath);
    EXPECT_EQ(read.currentBackupSet, 4);
    EXPECT_EQ(read.lastBackupDate.year, 2026);
    EXPECT_EQ(read.lastBackupTime, 3600 * 9 + 30);

    // Another data file finds no history of its own.
    BackupSettings other;
    // The 7 must be replaced by 0: history is looked up by data file, and when there is none the
    // reader resets these fields instead of leaving the caller's values.
    other.currentBackupSet = 7;
    ASSERT_EQ(ReadBackupPrefs(path, db, db + "Other.4DD", &other), 0);
    EXPECT_EQ(other.currentBackupSet, 0);
    EXPECT_EQ(other.lastBackupPath, "");
}

TEST(PreferencePagesBackupTest, OlderSpellingsAreReadAndADamagedFileIsLeftAsItIs)
{
    Folder folder;
    const std::string db = folder.Path();
    const std::string path = GetBackupPrefsFilePath(db);
    BackupSettings s;
    EXPECT_EQ(ReadBackupPrefs(path, db, db + "d", &s), kBackupPrefsMissing);
    // The empty Redundancy element must not hide the filled Redondancy after it. The day is
    // matched whatever its case, and the destination, given without a final slash, gains one.
    WriteAll(path, "<PreferencesKQ><Backup><Settings><Advanced><Redundancy></Redundancy>"
                   "<Redondancy>High</Redondancy></Advanced><Scheduler><Monthly><Day>LAST DAY OF MONTH</Day>"
                   "</Monthly></Scheduler><General><DestinationFolder>/abs/dest</DestinationFolder></General>"
                   "</Settings></Backup></PreferencesKQ>");
    // The file has no retry count, so reading must replace this 2 with the default of 5.
    s.retryCountBeforeAbort = 2;
    ASSERT_EQ(ReadBackupPrefs(path, db, db + "d", &s), 0);
    EXPECT_EQ(s.redundancy, 8);
    EXPECT_EQ(s.monthlyDay, kBackupLastDayOfMonth);
    EXPECT_EQ(s.destinationFolder, "/abs/dest/");
    EXPECT_EQ(s.retryCountBeforeAbort, 5) << "its own default";

    const std::string damaged = "<PreferencesKQ><Backup>";
    WriteAll(path, damaged);
    EXPECT_LT(ReadBackupPrefs(path, db, db + "d", &s), 0);
    // A daily frequency is not the default, so there is something to save and the refusal below
    // comes from the damaged file.
    s.frequency = kBackupDaily;
    EXPECT_LT(SaveBackupPrefs(s, path, db, db, db + "d"), 0);
    EXPECT_EQ(ReadAll(path), damaged) << "an unreadable file is left as it is";
}

// The second and schedule pages by table: each case changes the settings
// or the files and names what the pages then show.
struct MoreCase {
    const char* name;
    // Runs after the common values are set, so a case can override them, and gets its own folder's
    // path for creating files.
    void (*change)(BackupPageValues*, const std::string& folder);
    // Each part is searched for as a substring. The commas count: "txt_BkTimeOut 90," would not
    // match 900, and a name followed directly by " ," means an empty field.
    std::vector<std::string> shown;
};

TEST(PreferencePagesBackupTest, TheFurtherPagesShowTheSettingsAndTheFiles)
{
    const MoreCase cases[] = {
        {"NinetySecondsStayInSeconds", [](BackupPageValues* v, const std::string&) {
             v->settings.transactionTimeout = 90;
         }, {"txt_BkTimeOut 90, pop_BkAbortUM 1,"}},
        {"AnHourShowsInMinutes", [](BackupPageValues* v, const std::string&) {
             v->settings.transactionTimeout = 3600;
             v->settings.waitForEndOfTransaction = true;
         }, {"brd1_AlwaysWait 1, brd1_AbortAfterWait 0, txt_BkTimeOut 60, pop_BkAbortUM 2,"}},
        {"NoSetAndAFailureShowNotAvailable", [](BackupPageValues* v, const std::string&) {
             v->settings.currentBackupSet = 0;
             v->settings.lastBackupPath = "/b/Base[0001].KBK";
             // With no current set, a non-zero state hides the archive path and the status text
             // even though both are filled in. The next case leaves the state alone and shows
             // them.
             v->files.state = 1401;
             v->files.stateText = "failed";
         }, {"txt_LastBkName N.A., txt_LastLogBkName N.A., txt_LastBkStatusExpl ,", "txt_LastSaveDate N.A., txt_LastSaveTime N.A.,"}},
        {"ASucceededRunShowsTheLastArchive", [](BackupPageValues* v, const std::string&) {
             v->settings.currentBackupSet = 0;
             v->settings.lastBackupPath = "/b/Base[0001].KBK";
             v->settings.lastBackupDate = BackupDate{2, 3, 2026};
             v->settings.lastBackupTime = 3600;
             v->files.stateText = "done";
         }, {"txt_LastBkName /b/Base[0001].KBK, txt_LastLogBkName , txt_LastBkStatusExpl done,",
                "txt_LastSaveDate 02/03/2026, txt_LastSaveTime 01:00:00,"}},
        {"NoScheduleLeavesTheNextBackupEmpty", [](BackupPageValues* v, const std::string&) {
             // A next date is supplied, but with the frequency at never the page must leave it
             // out.
             v->next = BackupDate{4, 5, 2026};
             v->nextTime = 60;
         }, {"brd_NeverBackup 1, brd_EveryXHoursBackup 0,", "txt_NextSaveDate , txt_NextSaveTime "}},
        {"AnUnknownFrequencyIsNever", [](BackupPageValues* v, const std::string&) {
             v->settings.frequency = 7;
         }, {"brd_NeverBackup 1, brd_EveryXHoursBackup 0, brd_EveryDayBackup 0, brd_EveryWeekBackup 0, brd_EveryMonthBackup 0,"}},
        {"AWeeklyScheduleShowsItsNextBackup", [](BackupPageValues* v, const std::string&) {
             v->settings.frequency = kBackupWeekly;
             v->next = BackupDate{4, 5, 2026};
             v->nextTime = 60;
         }, {"brd_EveryWeekBackup 1,", "txt_NextSaveDate 04/05/2026, txt_NextSaveTime 00:01:00"}},
        {"TheFilesShowTheirNamesAndKilobytes", [](BackupPageValues* v, const std::string& folder) {
             std::ofstream(folder + "Base.kqs") << std::string(2048, 's');
             // This file is never named in the values; the page finds it beside the structure file
             // by its extension. Sizes are cut to whole kilobytes, so 1500 bytes show as 1KB.
             std::ofstream(folder + "Base.kqa") << std::string(1500, 'a');
             std::ofstream(folder + "Base.data") << std::string(1024, 'd');
             std::ofstream(folder + "Base.data2") << std::string(2048, 'd');
             v->files.structurePath = folder + "Base.kqs";
             // The sizes of the segments are added, 1024 + 2048 = 3072 bytes or 3KB, but only the
             // first segment's name is shown.
             v->files.dataSegments = {folder + "Base.data", folder + "Base.data2"};
         }, {"txt_StructFileName Base.kqs, txt_StructFileSize 2KB, txt_AltStructFileName Base.kqa, txt_AltStructFileSize 1KB, txt_DataFileName Base.data, "
             "txt_DataFileSize 3KB,"}},
        {"NoAlternativeStructureShowsNothing", [](BackupPageValues* v, const std::string& folder) {
             std::ofstream(folder + "Base.kqs") << "s";
             v->files.structurePath = folder + "Base.kqs";
         }, {"txt_StructFileSize 0KB, txt_AltStructFileName , txt_AltStructFileSize , txt_DataFileName , txt_DataFileSize ,"}},
        {"TheOldSetIsErasedBefore", [](BackupPageValues* v, const std::string&) {
             v->settings.eraseOldBackupBefore = true;
             v->settings.includesFiles = {"./a.txt", "/x/"};
         }, {"lst_JointedFile ./a.txt; /x/,", "chk_EraseOldBackup 1, pop_DelOldBk 2,"}},
        {"TheVolumeOfAFolderStillToBeMadeIsItsParents", [](BackupPageValues* v, const std::string& folder) {
             // Neither folder level exists, so the volume has to be found from an existing folder
             // above. The sizes depend on the machine, so only their unit is checked.
             v->settings.destinationFolder = folder + "not/yet/";
         }, {" MB, txt_FreeSize ", " MB, brd1_AlwaysWait "}},
    };
    for (const MoreCase& c : cases) {
        // A new folder for each case keeps the Base.kqa of one case from turning up as the
        // alternative structure in another.
        Folder folder;
        BackupPageValues values;
        values.loaded = true;
        values.settings.destinationFolder = folder.Path();
        c.change(&values, folder.Path());
        const std::string described = DescribeBackupMorePage(values);
        for (const std::string& part : c.shown)
            EXPECT_NE(described.find(part), std::string::npos) << c.name << ": " << part << "\n" << described;
    }
}

} // namespace

} // namespace PreferencePagesBackupTest_local
