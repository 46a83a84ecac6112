/*
 * Stores the backup settings of a database in an XML preferences file, reads them back, and
 * converts them for the pop-ups and unit choices of the dialog pages. SaveBackupPrefs and
 * ReadBackupPrefs walk the same key tables, so a field listed there is written and read under one
 * key. The file also holds a history with one entry per data file, kept as six parallel arrays;
 * the writer loads the old file, takes the history out, clears the rest and writes everything
 * anew. Compression, redundancy and interlacing are stored as words, through tables whose values
 * must agree with the pop-up tables further down.
 */
#include "app/shell/PreferencePagesBackup.h"

#include "framework/core/VArrayDate.h"
#include "framework/core/VArrayHour.h"
#include "framework/core/VArrayLong.h"
#include "framework/core/VArrayString.h"
#include "framework/core/VDate.h"
#include "framework/core/VHour.h"
#include "framework/core/VIntlMgr.h"
#include "framework/core/VText.h"
#include "framework/files/VFile.h"
#include "xml/VXmlPrefsFile.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

constexpr const char* kNamespace = "http://www.korvana.com/namespace/backup";
constexpr const char* kPrefix = "/PreferencesKQ/Backup";
constexpr int32_t kSecondsPerMinute = 60;
constexpr int32_t kSecondsPerHour = 3600;
// The unit codes are also pop-up items and positions: SecondsOf looks a unit up at code - 1 and
// takes kUnitMinutes or kUnitHours as the highest code allowed. They must stay 1, 2, 3 in this
// order.
constexpr int32_t kUnitSeconds = 1;
constexpr int32_t kUnitMinutes = 2;
constexpr int32_t kUnitHours = 3;
constexpr const char* kLastDayText = "Last day of month";

// --- texts in and out of the framework's strings (UTF-8 outside) ---

VText TextOf(const std::string& utf8)
{
    VText text;
    // The framework takes a 32-bit length, so a longer text is cut at INT32_MAX bytes rather than
    // given a wrapped length.
    text.FromChars(utf8.data(), 0, int32_t(std::min<size_t>(utf8.size(), INT32_MAX)), kCharSetUTF8);
    return text;
}

// Goes through UTF-16 units. A text that does not convert comes back empty, so callers cannot tell
// it from an empty one.
std::string Utf8Of(const VString& text)
{
    // One unit more than the length, so that the buffer is never empty and data() can be written
    // to.
    std::vector<UniChar> units(size_t(std::max(text.GetLength(), 0)) + 1);
    const int32_t count = text.ToUniChars(units.data(), 0, int32_t(units.size()));
    // A UTF-16 unit needs at most 3 bytes in UTF-8 (a surrogate pair takes 4 for its two units),
    // so this size holds every result; 10 units get 31 bytes.
    std::string out(size_t(count) * 3 + 1, '\0');
    const uint16_t* from = reinterpret_cast<const uint16_t*>(units.data());
    uint8_t* to = reinterpret_cast<uint8_t*>(out.data());
    if (!ConvertUTF16ToUTF8(&from, from + count, &to, to + out.size()))
        return std::string();
    // The converter moves the output pointer to the end of what it wrote; the distance from the
    // start is the real length.
    out.resize(size_t(to - reinterpret_cast<uint8_t*>(out.data())));
    return out;
}

std::string Lower(std::string text)
{
    // Works byte by byte, so it is meant for comparing keys, words and paths, not for full Unicode
    // case folding. The cast matters: tolower is undefined for negative char values, which the
    // bytes of multi-byte UTF-8 letters can be.
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Key(const char* rest)
{
    // The tables hold keys without their common start: "/DataBase/DatabaseName" becomes
    // "/PreferencesKQ/Backup/DataBase/DatabaseName".
    return std::string(kPrefix) + rest;
}

// --- the keys: switches, numbers and times of the record ---

struct SwitchKey {
    const char* key;
    // A pointer to member, so that one table row serves the writer (s.*field) and the reader
    // (s->*field) alike.
    bool BackupSettings::*field;
};
struct NumberKey {
    const char* key;
    int32_t BackupSettings::*field;
    bool time;   // a time of the preference layer rather than a number
};
// A switch added here is both saved and read, a missing key keeping the field. AbortIfBackupFail,
// CheckArchiveFileDuringBackup and BackupJournalVerboseMode are handled apart because a missing
// key sets them to a fixed default instead.
const SwitchKey kSwitchKeys[] = {
    {"/Settings/Advanced/Transaction/WaitForEndOfTransaction", &BackupSettings::waitForEndOfTransaction},
    {"/Settings/Advanced/BackupFailure/TryBackupAtTheNextScheduledDate",
        &BackupSettings::tryBackupAtTheNextScheduledDate},
    {"/Settings/Advanced/AutomaticRestore", &BackupSettings::automaticRestore},
    {"/Settings/Advanced/AutomaticLogIntegration", &BackupSettings::automaticLogIntegration},
    {"/Settings/Advanced/AutomaticRestart", &BackupSettings::automaticRestart},
    {"/Settings/General/IncludeStructureFile", &BackupSettings::includeStructureFile},
    {"/Settings/General/IncludeDataFile", &BackupSettings::includeDataFile},
    {"/Settings/General/IncludeAltStructFile", &BackupSettings::includeAltStructFile},
    {"/Settings/Advanced/BackupIfDataChange", &BackupSettings::backupIfDataChange},
    {"/Settings/Advanced/SetNumber/Enable", &BackupSettings::setNumberEnable},
    {"/Settings/Advanced/EraseOldBackupBefore", &BackupSettings::eraseOldBackupBefore},
};
// The last column must fit the field's meaning: it selects the time calls or the plain number
// calls on both sides, so changing it for a key changes how the stored value is written and
// parsed.
const NumberKey kNumberKeys[] = {
    {"/Settings/Advanced/Transaction/Timeout", &BackupSettings::transactionTimeout, true},
    {"/Settings/Advanced/BackupFailure/TryToBackupAfter", &BackupSettings::tryToBackupAfter, true},
    {"/Settings/Advanced/SetNumber/Value", &BackupSettings::setNumberValue, false},
    {"/Settings/Scheduler/Hourly/Every", &BackupSettings::hourlyEvery, false},
    {"/Settings/Scheduler/Hourly/StartingAt", &BackupSettings::hourlyStartingAt, true},
    {"/Settings/Scheduler/Daily/Every", &BackupSettings::dailyEvery, false},
    {"/Settings/Scheduler/Daily/Hour", &BackupSettings::dailyHour, true},
    {"/Settings/Scheduler/Weekly/Every", &BackupSettings::weeklyEvery, false},
    {"/Settings/Scheduler/Monthly/Every", &BackupSettings::monthlyEvery, false},
    {"/Settings/Scheduler/Monthly/Hour", &BackupSettings::monthlyHour, true},
};
// The index is the index into daySaves and dayHours (0 Monday, 6 Sunday), and the names are parts
// of the stored keys, so neither order nor spelling can change without losing the days of existing
// files.
constexpr const char* kDayNames[kBackupWeekDays] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday",
    "Saturday", "Sunday"};
// The words of the word keys, by value; the first is what other values write.
struct Word {
    int32_t value;
    const char* text;
};
// "Fast" stands first on purpose of the fallback in WordOf: a rate of 7 is written as "Fast", just
// as CompressionItemOf shows item 2 for it.
const Word kCompressionWords[] = {{1, "Fast"}, {0, "None"}, {2, "Compact"}};
// The numbers fall as the level rises (32 low, 8 high), the reverse of the interlacing table
// below; the two cannot share one table.
const Word kRedundancyWords[] = {{0, "None"}, {32, "Low"}, {16, "Medium"}, {8, "High"}};
const Word kInterlacingWords[] = {{0, "None"}, {16, "Low"}, {32, "Medium"}, {64, "High"}};
const Word kFrequencyWords[] = {{0, "Never"}, {1, "Hourly"}, {2, "Daily"}, {3, "Weekly"}, {4, "Monthly"}};

// Looks the value up and falls back to the first row, so the writer has a valid word for any
// number. The order of rows matters only for which one is first.
template <size_t N>
const char* WordOf(const Word (&words)[N], int32_t value)
{
    for (const Word& word : words)
        if (word.value == value)
            return word.text;
    return words[0].text;
}

// The value of a word read (any case); 0 for any other word.
template <size_t N>
int32_t ValueOfWord(const Word (&words)[N], const std::string& text)
{
    for (const Word& word : words)
        if (Lower(word.text) == Lower(text))
            return word.value;
    // Not the first row's value as in WordOf: an unknown compression word reads as 0 (none),
    // although an unknown rate is written as "Fast". An empty text, which stands for a missing
    // key, ends here too.
    return 0;
}

// On failure *out is left alone; the readers below keep the same rule, and ReadBackupPrefs relies
// on it to keep fields whose key is missing.
bool ReadText(VXmlPrefs& prefs, const std::string& key, std::string* out)
{
    VText value;
    if (!prefs.GetValueAsText(key.c_str(), value))
        return false;
    *out = Utf8Of(value);
    return true;
}

// A switch read as "true" or "false" in any case; other texts count as missing.
bool ReadSwitch(VXmlPrefs& prefs, const std::string& key, bool* out)
{
    std::string text;
    if (!ReadText(prefs, key, &text))
        return false;
    const std::string lower = Lower(text);
    if (lower != "true" && lower != "false")
        return false;
    *out = lower == "true";
    return true;
}

// Reads into a local first, so that a failed read cannot disturb *out. Times pass through VHour
// and come out as a plain count of seconds.
bool ReadNumber(VXmlPrefs& prefs, const std::string& key, bool time, int32_t* out)
{
    if (time) {
        VHour value(0);
        if (!prefs.GetTimeAt(key.c_str(), value))
            return false;
        *out = value.GetLong();
        return true;
    }
    int32_t value = 0;
    if (!prefs.GetValueAsLong(key.c_str(), value))
        return false;
    *out = value;
    return true;
}

// The six history arrays: one entry per data file.
struct History {
    VArrayString databases;
    VArrayString paths;
    VArrayString logPaths;
    VArrayLong sets;
    VArrayDate dates;
    VArrayHour times;
};
// The positions match the members of History in order (0 databases, 1 paths, 2 logPaths, 3 sets, 4
// dates, 5 times). The code picks keys by literal index, so a reordering here would mix up the
// arrays.
const char* const kHistoryKeys[6] = {"/DataBase/DatabaseName", "/DataBase/LastBackupPath",
    "/DataBase/LastBackupLogPath", "/DataBase/CurrentBackupSet", "/DataBase/LastBackupDate",
    "/DataBase/LastBackupTime"};

// The history's entry (from 1) of the data file; 0 when the arrays are not
// all there with one count, or the file has none.
int32_t ReadHistory(VXmlPrefs& prefs, const std::string& dataFilePath, History* history)
{
    // The chain stops at the first array that cannot be read, so the later ones may stay empty and
    // the earlier ones filled. A caller that gets 0 must not assume that the arrays are empty.
    const bool all = prefs.GetStringArrayAt(Key(kHistoryKeys[0]).c_str(), history->databases)
        && prefs.GetStringArrayAt(Key(kHistoryKeys[1]).c_str(), history->paths)
        && prefs.GetStringArrayAt(Key(kHistoryKeys[2]).c_str(), history->logPaths)
        && prefs.GetLongArrayAt(Key(kHistoryKeys[3]).c_str(), history->sets)
        && prefs.GetDateArrayAt(Key(kHistoryKeys[4]).c_str(), history->dates)
        && prefs.GetTimeArrayAt(Key(kHistoryKeys[5]).c_str(), history->times);
    const int32_t count = history->databases.GetCount();
    // The arrays are joined by index alone. With unequal counts an index could point past the end
    // of one of them, so the whole history is refused.
    if (!all || history->paths.GetCount() != count || history->logPaths.GetCount() != count
        || history->sets.GetCount() != count || history->dates.GetCount() != count
        || history->times.GetCount() != count)
        return 0;
    const std::string wanted = Lower(dataFilePath);
    // Framework arrays count from 1, which leaves 0 free to mean "no entry". With several matching
    // names the first wins; case is ignored through Lower.
    for (int32_t i = 1; i <= count; ++i) {
        const VString* name = history->databases.GetStringElement(i);
        if (name != nullptr && Lower(Utf8Of(*name)) == wanted)
            return i;
    }
    return 0;
}

void FillStringArray(const std::vector<std::string>& items, VArrayString* array)
{
    for (const std::string& item : items)
        array->AppendString(TextOf(item), false);
}

} // namespace

void SetBackupDefaults(BackupSettings* settings, const std::string& databaseFolder, const BackupDate& created,
    int32_t createdTime)
{
    // Starting from a fresh record resets every field not named below to its initial value. The
    // two paths have to be copied out before the assignment at the end overwrites them.
    BackupSettings defaults;
    defaults.lastBackupPath = settings->lastBackupPath;
    defaults.lastBackupLogPath = settings->lastBackupLogPath;
    defaults.lastBackupDate = created;
    defaults.lastBackupTime = createdTime;
    defaults.destinationFolder = databaseFolder;
    *settings = defaults;
}

void SetBackupWeeklyDefaults(BackupSettings* settings, const std::string& databaseFolder, const BackupDate& created,
    int32_t createdTime)
{
    SetBackupDefaults(settings, databaseFolder, created, createdTime);
    // Must follow SetBackupDefaults, which would set the frequency back to never. The fresh record
    // already flags Sunday, so a day is chosen.
    settings->frequency = kBackupWeekly;
    settings->dailyEvery = 7;
}

// Compares against a fixed set of values, not against a fresh BackupSettings. A fresh record has
// hourlyEvery 12, dailyEvery 1 and Sunday flagged, so it gives false here and SaveBackupPrefs
// makes a file for it.
bool IsBackupAtDefaults(const BackupSettings& s, const std::string& databaseFolder)
{
    const bool noDay = std::none_of(std::begin(s.daySaves), std::end(s.daySaves), [](bool on) { return on; });
    return s.includeStructureFile && s.includeDataFile && !s.includeAltStructFile && s.setNumberEnable
        && s.setNumberValue == 3 && s.currentBackupSet == 0 && !s.automaticRestore && s.automaticLogIntegration
        && s.automaticRestart && s.destinationFolder == databaseFolder && s.includesFiles.empty()
        && s.compressionRate == 0 && s.redundancy == 0 && s.interlacing == 0 && s.fileSegmentationDefaultSize == 0
        && !s.backupIfDataChange && !s.eraseOldBackupBefore && s.frequency == 0 && s.dailyEvery == 0
        && s.hourlyEvery == 0 && s.monthlyEvery == 0 && s.weeklyEvery == 0 && noDay && s.monthlyDay == 1
        && !s.abortIfBackupFail && s.retryCountBeforeAbort == 5;
}

// --- pop-ups and units ---

namespace {

// The settings of the items 1, 2, ...
constexpr int32_t kCompressionOfItem[] = {0, 1, 2};
// Item n is at index n - 1. The values must be those of kInterlacingWords, or a choice made in the
// pop-up would be stored under the fallback word.
constexpr int32_t kInterlacingOfItem[] = {0, 16, 32, 64};
constexpr int32_t kRedundancyOfItem[] = {0, 32, 16, 8};

// Turns a value into its 1-based item: interlacing 32 is at index 2 and gives item 3. A value
// outside the table gives the item passed as unknown.
template <size_t N>
int32_t ItemOf(const int32_t (&table)[N], int32_t value, int32_t unknown)
{
    for (size_t i = 0; i < N; ++i)
        if (table[i] == value)
            return int32_t(i) + 1;
    return unknown;
}

// The inverse of ItemOf: interlacing item 3 gives table[2], which is 32. Item 0 or 5 returns
// current, so an unusable selection leaves the setting alone. The test for 1 comes first because a
// negative item cast to size_t would be huge.
template <size_t N>
int32_t ValueOfItem(const int32_t (&table)[N], int32_t item, int32_t current)
{
    return item >= 1 && size_t(item) <= N ? table[item - 1] : current;
}

} // namespace

int32_t CompressionItemOf(int32_t rate)
{
    // Item 2 is rate 1, the same choice WordOf makes for an unknown rate, so the page and the file
    // agree.
    return ItemOf(kCompressionOfItem, rate, 2);
}

int32_t CompressionRateOfItem(int32_t item, int32_t current)
{
    return ValueOfItem(kCompressionOfItem, item, current);
}

int32_t InterlacingItemOf(int32_t interlacing)
{
    // Unknown values show item 1, which is 0 (none), again matching the word written for them.
    return ItemOf(kInterlacingOfItem, interlacing, 1);
}

int32_t InterlacingOfItem(int32_t item, int32_t current)
{
    return ValueOfItem(kInterlacingOfItem, item, current);
}

int32_t RedundancyItemOf(int32_t redundancy)
{
    return ItemOf(kRedundancyOfItem, redundancy, 1);
}

int32_t RedundancyOfItem(int32_t item, int32_t current)
{
    return ValueOfItem(kRedundancyOfItem, item, current);
}

// 180 shows as 3 minutes and 90 stays 90 seconds. Hours are not offered, so 7200 shows as 120
// minutes; 0 shows as 0 minutes.
BackupDuration TransactionTimeoutShown(int32_t seconds)
{
    if (seconds % kSecondsPerMinute != 0)
        return {seconds, kUnitSeconds};
    return {seconds / kSecondsPerMinute, kUnitMinutes};
}

// Picks the largest unit that divides evenly, so no seconds are lost: 90 stays 90 seconds, 5400
// becomes 90 minutes, 7200 becomes 2 hours.
BackupDuration RetryDelayShown(int32_t seconds)
{
    if (seconds % kSecondsPerMinute != 0)
        return {seconds, kUnitSeconds};
    if (seconds % kSecondsPerHour != 0)
        return {seconds / kSecondsPerMinute, kUnitMinutes};
    return {seconds / kSecondsPerHour, kUnitHours};
}

namespace {

// Undoes the two functions above. unitCount is the highest unit code accepted, so unit 3 gives 0
// when the caller allows minutes at most.
int32_t SecondsOf(const BackupDuration& shown, int32_t unitCount)
{
    constexpr int64_t kUnitSizes[] = {1, kSecondsPerMinute, kSecondsPerHour};
    if (shown.unit < 1 || shown.unit > unitCount)
        return 0;
    // Multiplied in 64 bits so that the range test sees the true product: 600000 hours are
    // 2160000000 seconds, above INT32_MAX, and give 0 instead of overflowing.
    const int64_t seconds = int64_t(shown.value) * kUnitSizes[shown.unit - 1];
    return seconds >= INT32_MIN && seconds <= INT32_MAX ? int32_t(seconds) : 0;
}

} // namespace

int32_t TransactionTimeoutOf(const BackupDuration& shown)
{
    return SecondsOf(shown, kUnitMinutes);
}

int32_t RetryDelayOf(const BackupDuration& shown)
{
    return SecondsOf(shown, kUnitHours);
}

// --- the file ---

std::string GetBackupPrefsFilePath(const std::string& databaseFolder)
{
    return databaseFolder + "Preferences/Backup/Backup.xml";
}

// With the structure folder "/a/db/", "/a/db/Out/" becomes "./Out/" and the folder itself "./".
// The folder must end with "/", or "/a/db2/" would count as inside "/a/db". An empty folder is
// excluded since it would match every path.
std::string MakeRelativeDestination(const std::string& destination, const std::string& structureFolder)
{
    if (!structureFolder.empty() && destination.compare(0, structureFolder.size(), structureFolder) == 0)
        return "./" + destination.substr(structureFolder.size());
    return destination;
}

// The inverse of MakeRelativeDestination: "./Out/" with the folder "/a/db/" gives "/a/db/Out/".
// Because the stored form is relative, the destination follows a database folder that is moved.
std::string ResolveDestination(const std::string& stored, const std::string& structureFolder)
{
    if (stored.compare(0, 2, "./") == 0)
        return structureFolder + stored.substr(2);
    return stored;
}

int16_t SaveBackupPrefs(const BackupSettings& s, const std::string& path, const std::string& databaseFolder,
    const std::string& structureFolder, const std::string& dataFilePath)
{
    std::error_code error;
    const bool exists = std::filesystem::exists(path, error);
    // Only an absent file is skipped. An existing one is rewritten even for untouched settings,
    // since it would otherwise keep the former values.
    if (!exists && IsBackupAtDefaults(s, databaseFolder))
        return 0;
    // A folder that is already there is not an error, and the call then returns false; that is why
    // the error code is tested and not the result.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    if (error)
        return -1;
    VFile file(path.c_str(), kCharSetUTF8);
    VXmlPrefsFile prefs(&file, kNamespace);
    // The old content is needed for the history of the other data files, so a failed load ends
    // here, before anything is written.
    if (!prefs.Load())
        return kXmlPrefsErrUnparsedFile;
    // The history: this data file's entry replaced, or the history made of
    // it alone.
    History history;
    const int32_t entry = ReadHistory(prefs, dataFilePath, &history);
    if (entry == 0) {
        // ReadHistory may have stopped halfway and left some arrays filled. All six are emptied so
        // that they end with exactly one entry each and equal counts, as the next read requires.
        for (VArrayValue* array : {static_cast<VArrayValue*>(&history.databases), static_cast<VArrayValue*>(&history.paths),
                 static_cast<VArrayValue*>(&history.logPaths), static_cast<VArrayValue*>(&history.sets),
                 static_cast<VArrayValue*>(&history.dates), static_cast<VArrayValue*>(&history.times)})
            array->Clear();
        history.databases.AppendString(TextOf(dataFilePath), false);
        history.paths.AppendString(TextOf(s.lastBackupPath), false);
        history.logPaths.AppendString(TextOf(s.lastBackupLogPath), false);
        history.sets.AppendLong(s.currentBackupSet, false);
        history.dates.AppendDate(VDateRecord{s.lastBackupDate.day, s.lastBackupDate.month, s.lastBackupDate.year}, false);
        // A time of -1 (none) is stored as 0, so it reads back as midnight; the year of the date
        // is what still tells that there was no backup.
        history.times.AppendTime(std::max(s.lastBackupTime, 0), false);
    } else {
        // The name in databases is left as stored, since it already matched; only the five other
        // arrays change, at the same index, and the entries of other data files stay.
        history.paths.SetStringElement(new VText(TextOf(s.lastBackupPath)), entry);
        history.logPaths.SetStringElement(new VText(TextOf(s.lastBackupLogPath)), entry);
        history.sets.SetLong(s.currentBackupSet, entry);
        const VDateRecord date{s.lastBackupDate.day, s.lastBackupDate.month, s.lastBackupDate.year};
        history.dates.SetDate(&date, entry);
        history.times.SetLong(std::max(s.lastBackupTime, 0), entry);
    }
    // Has to come after ReadHistory, which took its data from the loaded content. From here on,
    // what is not set again is not carried over.
    prefs.Clear();
    VArrayString files;
    FillStringArray(s.includesFiles, &files);
    // From here to the test of written, the && chains skip every further write after the first
    // failure, and Save is then not reached.
    bool written = prefs.SetStringArrayAt(Key(kHistoryKeys[0]).c_str(), history.databases)
        && prefs.SetStringArrayAt(Key(kHistoryKeys[1]).c_str(), history.paths)
        && prefs.SetStringArrayAt(Key(kHistoryKeys[2]).c_str(), history.logPaths)
        && prefs.SetLongArrayAt(Key(kHistoryKeys[3]).c_str(), history.sets)
        && prefs.SetDateArrayAt(Key(kHistoryKeys[4]).c_str(), history.dates)
        && prefs.SetTimeArrayAt(Key(kHistoryKeys[5]).c_str(), history.times);
    // The member is reached as s.*(key.field): the dot binds tighter than the .* operator.
    for (const SwitchKey& key : kSwitchKeys)
        written = written && prefs.SetBooleanAt(Key(key.key).c_str(), s.*key.field);
    for (const NumberKey& key : kNumberKeys)
        written = written
            && (key.time ? prefs.SetTimeAt(Key(key.key).c_str(), VHour(s.*key.field))
                         : prefs.SetLongAt(Key(key.key).c_str(), s.*key.field));
    // The segment size is unsigned in the record but stored as a signed 32-bit number, so larger
    // values are capped at INT32_MAX to keep them from turning negative.
    written = written
        && prefs.SetTextAt(Key("/Settings/General/DestinationFolder").c_str(),
            TextOf(MakeRelativeDestination(s.destinationFolder, structureFolder)))
        && prefs.SetStringArrayAt(Key("/Settings/General/IncludesFiles").c_str(), files)
        && prefs.SetTextAt(Key("/Settings/Advanced/CompressionRate").c_str(), WordOf(kCompressionWords, s.compressionRate))
        && prefs.SetTextAt(Key("/Settings/Advanced/Redundancy").c_str(), WordOf(kRedundancyWords, s.redundancy))
        && prefs.SetTextAt(Key("/Settings/Advanced/Interlacing").c_str(), WordOf(kInterlacingWords, s.interlacing))
        && prefs.SetLongAt(Key("/Settings/Advanced/FileSegmentation/DefaultSize").c_str(),
            int32_t(std::min<uint32_t>(s.fileSegmentationDefaultSize, INT32_MAX)))
        && prefs.SetTextAt(Key("/Settings/Scheduler/Frequency").c_str(), WordOf(kFrequencyWords, s.frequency));
    for (int32_t day = 0; day < kBackupWeekDays; ++day) {
        // Each day has two keys under its name, such as "/Settings/Scheduler/Weekly/Monday/Save"
        // and ".../Monday/Hour" after the prefix. The hour is written even for a day that is not
        // flagged, so the choice is not lost.
        const std::string stem = Key("/Settings/Scheduler/Weekly/") + kDayNames[day];
        written = written && prefs.SetBooleanAt((stem + "/Save").c_str(), s.daySaves[day])
            && prefs.SetTimeAt((stem + "/Hour").c_str(), VHour(s.dayHours[day]));
    }
    // Day 15 is written as "15" and day 29 as the last-day text. The temporary strings live until
    // the end of the whole statement, so the pointers from c_str() stay valid during the call.
    written = written
        && prefs.SetTextAt(Key("/Settings/Scheduler/Monthly/Day").c_str(),
            s.monthlyDay == kBackupLastDayOfMonth ? std::string(kLastDayText).c_str()
                                                  : std::to_string(s.monthlyDay).c_str())
        && prefs.SetBooleanAt(Key("/Settings/Advanced/BackupFailure/AbortIfBackupFail").c_str(), s.abortIfBackupFail)
        && prefs.SetLongAt(Key("/Settings/Advanced/BackupFailure/RetryCountBeforeAbort").c_str(), s.retryCountBeforeAbort)
        && prefs.SetBooleanAt(Key("/Settings/Advanced/CheckArchiveFileDuringBackup").c_str(),
            s.checkArchiveFileDuringBackup)
        && prefs.SetBooleanAt(Key("/Settings/Advanced/BackupJournalVerboseMode").c_str(), s.backupJournalVerboseMode);
    if (!written)
        return kXmlPrefsErrSerialize;
    return prefs.Save();
}

// Needs only the names and the paths, so it still answers when the other four history arrays are
// missing or of another length. Every failure gives the same empty string.
std::string FindLastBackupPathInHistory(const std::string& path, const std::string& dataFilePath)
{
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error))
        return std::string();
    VFile file(path.c_str(), kCharSetUTF8);
    VXmlPrefsFile prefs(&file, kNamespace);
    if (!prefs.Load())
        return std::string();
    VArrayString databases;
    VArrayString paths;
    if (!prefs.GetStringArrayAt(Key(kHistoryKeys[0]).c_str(), databases)
        || !prefs.GetStringArrayAt(Key(kHistoryKeys[1]).c_str(), paths) || databases.GetCount() != paths.GetCount())
        return std::string();
    for (int32_t i = 1; i <= databases.GetCount(); ++i) {
        const VString* name = databases.GetStringElement(i);
        const VString* last = paths.GetStringElement(i);
        // The name must match byte for byte here, case included, whereas ReadHistory ignores case.
        if (name != nullptr && last != nullptr && Utf8Of(*name) == dataFilePath)
            return Utf8Of(*last);
    }
    return std::string();
}

int16_t ReadBackupPrefs(const std::string& path, const std::string& structureFolder, const std::string& dataFilePath,
    BackupSettings* s)
{
    std::error_code error;
    // This and the load below return before the first assignment to *s, so a caller can go on
    // using its record after an error.
    if (path.empty() || !std::filesystem::is_regular_file(path, error))
        return kBackupPrefsMissing;
    VFile file(path.c_str(), kCharSetUTF8);
    VXmlPrefsFile prefs(&file, kNamespace);
    if (!prefs.Load())
        return kXmlPrefsErrUnparsedFile;
    History history;
    const int32_t entry = ReadHistory(prefs, dataFilePath, &history);
    // The last backup comes from this data file's history entry; the other settings in the file
    // are shared by all its data files.
    if (entry > 0) {
        s->currentBackupSet = history.sets.GetLong(entry);
        const VDateRecord date = history.dates.GetDate(entry);
        s->lastBackupDate = BackupDate{date.day, date.month, date.year};
        s->lastBackupTime = history.times.GetLong(entry);
        const VString* backup = history.paths.GetStringElement(entry);
        const VString* log = history.logPaths.GetStringElement(entry);
        s->lastBackupPath = backup != nullptr ? Utf8Of(*backup) : std::string();
        s->lastBackupLogPath = log != nullptr ? Utf8Of(*log) : std::string();
    } else {
        // Without an entry the values must be reset, or the record would go on showing a last
        // backup it held before. Year 0 and time -1 mean that there was none.
        s->lastBackupPath.clear();
        s->lastBackupLogPath.clear();
        s->lastBackupDate = BackupDate();
        s->lastBackupTime = -1;
        s->currentBackupSet = 0;
    }
    for (const SwitchKey& key : kSwitchKeys)
        (void)ReadSwitch(prefs, Key(key.key), &(s->*key.field));   // a missing key keeps the field
    for (const NumberKey& key : kNumberKeys)
        (void)ReadNumber(prefs, Key(key.key), key.time, &(s->*key.field));   // a missing key keeps the field
    std::string text;
    // A missing key does not keep the former folder: it becomes "/".
    s->destinationFolder = ReadText(prefs, Key("/Settings/General/DestinationFolder"), &text)
        ? ResolveDestination(text, structureFolder)
        : std::string("/");
    // Keeps the rule that folders end with "/": "/a/Out" becomes "/a/Out/" and an empty text
    // becomes "/". The test for empty comes first because back() on an empty string is undefined.
    if (s->destinationFolder.empty() || s->destinationFolder.back() != '/')
        s->destinationFolder += '/';
    // Cleared before the read, so a missing key leaves an empty list instead of the former files.
    s->includesFiles.clear();
    VArrayString files;
    if (prefs.GetStringArrayAt(Key("/Settings/General/IncludesFiles").c_str(), files))
        for (int32_t i = 1; i <= files.GetCount(); ++i)
            if (const VString* item = files.GetStringElement(i))
                s->includesFiles.push_back(Utf8Of(*item));
    // Gives an empty text for a missing key, which ValueOfWord turns into 0. The word settings
    // therefore fall back to none or never and do not keep their field.
    const auto word = [&prefs](const char* key) {
        std::string read;
        return ReadText(prefs, Key(key), &read) ? read : std::string();
    };
    s->compressionRate = ValueOfWord(kCompressionWords, word("/Settings/Advanced/CompressionRate"));
    // The key is accepted under two spellings; the second is tried only when the first is missing
    // or empty. The writer uses only the first.
    std::string redundancy = word("/Settings/Advanced/Redundancy");
    if (redundancy.empty())
        redundancy = word("/Settings/Advanced/Redondancy");
    s->redundancy = ValueOfWord(kRedundancyWords, redundancy);
    s->interlacing = ValueOfWord(kInterlacingWords, word("/Settings/Advanced/Interlacing"));
    int32_t segments = 0;
    // A negative number counts as 0 (no segments); cast directly to unsigned it would become a
    // huge size. A missing key keeps the field.
    if (ReadNumber(prefs, Key("/Settings/Advanced/FileSegmentation/DefaultSize"), false, &segments))
        s->fileSegmentationDefaultSize = uint32_t(std::max(segments, 0));
    s->frequency = ValueOfWord(kFrequencyWords, word("/Settings/Scheduler/Frequency"));
    for (int32_t day = 0; day < kBackupWeekDays; ++day) {
        const std::string stem = Key("/Settings/Scheduler/Weekly/") + kDayNames[day];
        (void)ReadSwitch(prefs, stem + "/Save", &s->daySaves[day]);   // a missing key keeps the flag
        (void)ReadNumber(prefs, stem + "/Hour", true, &s->dayHours[day]);   // a missing key keeps the hour
    }
    const std::string day = word("/Settings/Scheduler/Monthly/Day");
    // The last-day text is matched in any case. A plain "29" gives the same result, since 29 is
    // the value of kBackupLastDayOfMonth; a missing key gives an empty text and so day 0.
    if (Lower(day) == Lower(kLastDayText)) {
        s->monthlyDay = kBackupLastDayOfMonth;
    } else {
        // The decimal value of the text, 0 for none; kept within 32 bits.
        const long long value = std::strtoll(day.c_str(), nullptr, 10);
        s->monthlyDay = int32_t(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
    }
    // The four fields from here on are set to their default before the read. As a failed read
    // leaves its target alone, a missing or unreadable key yields the default and not the caller's
    // former value.
    s->abortIfBackupFail = false;
    (void)ReadSwitch(prefs, Key("/Settings/Advanced/BackupFailure/AbortIfBackupFail"), &s->abortIfBackupFail);   // default off
    s->retryCountBeforeAbort = 5;
    (void)ReadNumber(prefs, Key("/Settings/Advanced/BackupFailure/RetryCountBeforeAbort"), false,
        &s->retryCountBeforeAbort);   // default 5
    s->checkArchiveFileDuringBackup = true;
    (void)ReadSwitch(prefs, Key("/Settings/Advanced/CheckArchiveFileDuringBackup"),
        &s->checkArchiveFileDuringBackup);   // default on
    s->backupJournalVerboseMode = true;
    (void)ReadSwitch(prefs, Key("/Settings/Advanced/BackupJournalVerboseMode"), &s->backupJournalVerboseMode);   // default on
    return 0;
}
