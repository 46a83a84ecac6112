// Fuzz target: the backup preferences file (Backup.xml), a file on disk in
// the database's folder. The input is the file; it is read over the
// settings as the backup pages take them, the words and the destination must
// come out within their forms, and the settings read, written into a fresh
// file and read again, come back the same.
#include "fuzz/FuzzSupport.h"

#include "app/shell/PreferencePagesBackup.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

bool OneOf(int32_t value, std::initializer_list<int32_t> allowed)
{
    for (const int32_t a : allowed)
        if (a == value)
            return true;
    return false;
}

void Check(const BackupSettings& s)
{
    if (!OneOf(s.compressionRate, {0, 1, 2}) || !OneOf(s.redundancy, {0, 8, 16, 32})
        || !OneOf(s.interlacing, {0, 16, 32, 64}) || s.frequency < 0 || s.frequency > 4
        || s.destinationFolder.empty() || s.destinationFolder.back() != '/')
        std::abort();
}

bool Same(const BackupSettings& a, const BackupSettings& b)
{
    bool days = true;
    for (int32_t i = 0; i < kBackupWeekDays; ++i)
        days = days && a.daySaves[i] == b.daySaves[i] && a.dayHours[i] == b.dayHours[i];
    return days && a.compressionRate == b.compressionRate && a.redundancy == b.redundancy
        && a.interlacing == b.interlacing && a.frequency == b.frequency && a.monthlyDay == b.monthlyDay
        && a.setNumberValue == b.setNumberValue && a.retryCountBeforeAbort == b.retryCountBeforeAbort
        && a.transactionTimeout == b.transactionTimeout && a.tryToBackupAfter == b.tryToBackupAfter
        && a.includeStructureFile == b.includeStructureFile && a.abortIfBackupFail == b.abortIfBackupFail
        && a.fileSegmentationDefaultSize == b.fileSegmentationDefaultSize
        && a.includesFiles.size() == b.includesFiles.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    const std::string database = FuzzScratchPath("db") + "/";
    const std::string path = GetBackupPrefsFilePath(database);
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    if (!FuzzWriteFile(path, data, size))
        return 0;
    const std::string dataFile = database + "Data.4DD";
    BackupSettings read;
    SetBackupDefaults(&read, database, BackupDate{}, 0);
    if (ReadBackupPrefs(path, database, dataFile, &read) != 0)
        return 0;
    Check(read);
    const std::string again = FuzzScratchPath("again") + "/Backup.xml";
    std::filesystem::remove(again, error);
    // Settings that differ from the untouched ones are always written.
    read.currentBackupSet = 1;
    if (SaveBackupPrefs(read, again, database, database, dataFile) != 0)
        std::abort();
    BackupSettings back;
    if (ReadBackupPrefs(again, database, dataFile, &back) != 0 || !Same(read, back))
        std::abort();
    return 0;
}
