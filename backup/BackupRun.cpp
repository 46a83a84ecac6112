/*
 * Carries out one backup run and names, checks and deletes the archive files of numbered sets.
 * RunBackup drives it: it asks the host to begin, archives the log, then the database files, reads
 * archives back, and only then raises currentBackupSet and has the host record the set. When the
 * main archive or a check fails, it instead deletes the new set's files and restores an archived
 * log. Names are built from currentBackupSet, so its increase has to come after they are made and
 * old sets are deleted. gBackupRunning and the backup state are shared between calls.
 */
#include "backup/BackupRun.h"

#include "backup/schedule/BackupState.h"
#include "backup/ArchiveNames.h"
#include "backup/VFileFolderStream.h"
#include "backup/VFileFolderUnStream.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

// Set for the length of a run and cleared on both ways out after it is set; an added early return
// must clear it too, or every later backup is refused.
bool gBackupRunning = false;

constexpr const char* kCancelledText = "Backup canceled by user.";
constexpr const char* kTransactionsText = "Process with transactions are running. The backup can not be started.";
constexpr const char* kNoFolderText = "Destination folder can not be created : ";
constexpr const char* kFailedText = "Error during Backup.";

std::string RunNameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string RunFolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string RunLower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The error_code form does not throw for a failed lookup; a path that cannot be examined counts as
// missing.
bool RunExists(const std::string& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::exists(path, error);
}

std::string RunWithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder.push_back('/');
    return folder;
}

// The data file's name without its extension: the stem of every set's names.
std::string SetStem(const BackupDatabaseFiles& files)
{
    const std::string data = files.dataSegments.empty() ? std::string("Backup") : RunNameOf(files.dataSegments.front());
    return StripExtension(data);
}

std::string SetBracket(int32_t set)
{
    char text[16];
    std::snprintf(text, sizeof text, "[%04d]", set);
    return text;
}

// The name an entry of the database folder is stored under.
std::string StoredName(const std::string& path, const std::string& databaseFolder)
{
    // With the folder "/db/", "/db/Data/a.KDD" is stored as "./Data/a.KDD"; a file outside it
    // keeps only its name. The folder must end in a slash, or the stored name would get two.
    if (!databaseFolder.empty() && path.compare(0, databaseFolder.size(), databaseFolder) == 0)
        return "./" + path.substr(databaseFolder.size());
    return "./" + RunNameOf(path);
}

// Backup archives name their segments after their set (ArchiveNames.h);
// log archives, whose bracket may already hold a log number, keep the
// segmented stream's own names (".part001").
bool NamesSegmentsAfterSet(const std::string& path)
{
    return path.size() >= 4 && RunLower(path.substr(path.size() - 4)) == ".kbk";
}

// The archive file a check opens: the archive itself, or its first segment
// once it split.
std::string FirstSegmentOf(const std::string& archive)
{
    if (RunExists(archive))
        return archive;
    const size_t dot = archive.rfind('.');
    const size_t slash = archive.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    std::string basePath = archive.substr(0, dot);
    std::string baseName = slash == std::string::npos ? basePath : basePath.substr(slash + 1);
    std::string extension = archive.substr(dot);
    std::string first = basePath + ".part001" + extension;
    if (NamesSegmentsAfterSet(archive)) {
        ArchiveSegmentName(basePath, baseName, extension, first, 1, true);
        // Segment 1's name comes back without a folder. With no slash in the path, npos + 1 is 0
        // and the prefix is empty.
        first = archive.substr(0, slash + 1) + first;
    }
    return RunExists(first) ? first : std::string();
}

void Configure(VFileFolderStream& writer, const BackupRunSettings& settings, const BackupDatabaseFiles& files,
    bool log)
{
    writer.SetFileType(log ? kLogBackupFileType : kBackupFileType);
    writer.SetCreator(kBackupCreator);
    writer.SetCompressionRate(settings.compressionRate);
    // Negative settings would turn into huge unsigned values, hence the floor of 0; log archives
    // get 0 for both.
    writer.SetRedundancy(log ? 0 : uint32_t(std::max(settings.redundancy, 0)));
    writer.SetInterlacing(log ? 0 : uint32_t(std::max(settings.interlacing, 0)));
    // The setting is shifted in 64 bits, one unit being 1048576 bytes: 2047 gives 2146435072 and
    // is used, 2048 reaches 0x80000000 and is passed as 0.
    const uint64_t segment = uint64_t(settings.fileSegmentationDefaultSize) << 20;
    writer.SetSegmentSize(segment >= 0x80000000u ? 0 : uint32_t(segment));
    writer.SetBaseFolder(RunWithSlash(files.databaseFolder));
    if (!log)
        writer.SetSegmentNameCallback(ArchiveSegmentName);
}

// What each journal entry about a failed run needs: when it was planned and when it started. The
// end time is taken at the moment Failure is called, and without a journal the call does nothing.
struct RunJournal {
    VBackupJournal* journal;
    JournalMoment planned;
    JournalMoment start;

    void Failure(const std::string& text)
    {
        if (journal != nullptr)
            (void)journal->LogBackupAborted(text, planned, start, JournalNow());   // a journal that cannot be written does not stop the backup
    }
    void Cancelled() { Failure(kCancelledText); }
};

// Reads the archive through every layer (the catalogue, then, when asked,
// every byte); 0, 218 or the first error.
int16_t CheckArchive(const std::string& path, ArchiveProgressCallback progress, bool data,
    std::vector<std::string>* names, std::vector<uint64_t>* sizes, VBackupJournal* journal)
{
    VFileFolderUnStream reader;
    PrepareArchiveReader(reader, path);
    int16_t err = reader.SetArchivePath(path);
    reader.SetProgressCallback(std::move(progress));
    if (err == 0)
        err = reader.ReadCatalogue();
    // A null names also leaves sizes alone; a caller passing names must pass sizes as well.
    if (err == 0 && names != nullptr) {
        for (size_t i = 0; i < reader.GetStoredNames().size(); ++i) {
            names->push_back(reader.GetStoredNames()[i]);
            // A missing size becomes 0, which keeps both lists the same length and index.
            sizes->push_back(i < reader.GetDataSizes().size() ? reader.GetDataSizes()[i] : 0);
        }
    }
    if (err == 0 && data)
        err = reader.ExtractAll();
    if (err != 0 && err != kArchiveErrCancelled && journal != nullptr)
        journal->AddErrors(reader.ErrorStack());
    return err;
}

}  // namespace

void PrepareArchiveReader(VFileFolderUnStream& reader, const std::string& path)
{
    if (NamesSegmentsAfterSet(path))
        reader.SetSegmentNameCallback(ArchiveSegmentName);
}

std::string MakeArchiveFileName(const BackupRunSettings& settings, const BackupDatabaseFiles& files)
{
    // The set being made is one past the last finished one: currentBackupSet 4 gives
    // Main[0005].KBK.
    return RunWithSlash(settings.destinationFolder) + SetStem(files) + SetBracket(settings.currentBackupSet + 1)
        + ".KBK";
}

std::string MakeLogArchiveFileName(const BackupRunSettings& settings, const BackupDatabaseFiles& files, bool current)
{
    // The log belongs to the set already finished, so its number is used without the + 1. With set
    // 4, log 1 is archived as Main[0004].KBL and log 2 as Main[0004-0002].KBL; the current form
    // always carries both numbers, has no folder and ends in .KQL.
    const int32_t logNumber = files.log != nullptr ? files.log->logNumber : 1;
    char bracket[32];
    if (current || logNumber != 1)
        std::snprintf(bracket, sizeof bracket, "[%04d-%04d]", settings.currentBackupSet, logNumber);
    else
        std::snprintf(bracket, sizeof bracket, "[%04d]", settings.currentBackupSet);
    if (current)
        return SetStem(files) + bracket + ".KQL";
    return RunWithSlash(settings.destinationFolder) + SetStem(files) + bracket + ".KBL";
}

void DeleteBackupSet(const BackupRunSettings& settings, const BackupDatabaseFiles& files, int32_t set,
    std::vector<std::string>* archives, std::vector<std::string>* logArchives)
{
    const std::string stem = RunLower(SetStem(files));
    // The mark stops before the closing bracket: for set 5 it is "main[0005", which matches both
    // Main[0005].KBK and the segment Main[0005-0002].KBK. Log archives carry the number of the set
    // before, so theirs is "main[0004".
    const std::string archiveMark = stem + RunLower(SetBracket(set)).substr(0, 5);
    const std::string logMark = stem + RunLower(SetBracket(set - 1)).substr(0, 5);
    // The first occurrence must also be the end, so "x.kbk.old" does not match.
    auto endsWithFirst = [](const std::string& path, const std::string& extension) {
        const size_t at = path.find(extension);
        return at != std::string::npos && at + extension.size() == path.size();
    };
    std::error_code error;
    // Paths are gathered before any is removed, because whether a directory iterator notices
    // changes made during the walk is unspecified. Sorting gives the deletions and the returned
    // lists a steady order.
    std::vector<std::string> doomed;
    for (std::filesystem::directory_iterator it(RunWithSlash(settings.destinationFolder), error), end;
         !error && it != end; it.increment(error)) {
        std::error_code kindError;
        if (!it->is_regular_file(kindError))
            continue;
        doomed.push_back(it->path().string());
    }
    std::sort(doomed.begin(), doomed.end());
    for (const std::string& path : doomed) {
        // Only the name is compared: the folder's own name may hold anything.
        const std::string name = RunLower(RunNameOf(path));
        std::error_code removeError;
        // A null list spares that kind of file altogether, which the failure path of RunBackup
        // uses to delete archives and logs at different times. Only files really removed are
        // listed.
        if (archives != nullptr && name.find(archiveMark) != std::string::npos && endsWithFirst(name, ".kbk")) {
            if (std::filesystem::remove(path, removeError))
                archives->push_back(path);
        } else if (logArchives != nullptr && name.find(logMark) != std::string::npos
            && endsWithFirst(name, ".kbl")) {
            if (std::filesystem::remove(path, removeError))
                logArchives->push_back(path);
        }
    }
}

BackupRunResult RunBackup(BackupRunSettings& settings, BackupDatabaseFiles& files, BackupRunHost& host,
    VBackupJournal* journal, VBackupScheduler* scheduler)
{
    BackupRunResult result;
    SetBackupState(kBackupRunning);
    // A call made during a run, say from one of the host's callbacks, gets the default result and
    // starts nothing.
    if (gBackupRunning)
        return result;

    RunJournal log{journal, JournalNow(), JournalNow()};
    // The host's planned moment comes first, the scheduler's calculation second; log.planned
    // starts out as the current time for the case where neither is to be had.
    if (!host.PlannedMoment(settings, &log.planned) && scheduler != nullptr) {
        JournalMoment planned;
        scheduler->ComputeNextBackup(settings.schedule, log.start.date, log.start.time, &planned.date, &planned.time,
            false);
        log.planned = planned;
    }
    gBackupRunning = true;
    host.RefreshSettings(settings);

    const int32_t startup = host.RunOnBackupStartup();
    // Any answer but 0 vetoes the backup. BeginBackup has not run yet, so this exit leaves out
    // EndBackup and hands the handler's own code to the shutdown handler.
    if (startup != 0) {
        log.Cancelled();
        SetBackupState(kBackupCancelled);
        host.RunOnBackupShutdown(startup);
        gBackupRunning = false;
        result.state = kBackupCancelled;
        return result;
    }

    // Fixed once here, since the log file is exchanged during the run and later steps must agree
    // on whether there was one.
    const bool logInUse = files.log != nullptr && RunExists(files.log->path);
    std::vector<std::string> oldArchives;
    std::vector<std::string> oldLogArchives;
    std::vector<std::string> entryNames;
    std::vector<uint64_t> entrySizes;
    bool succeeded = false;
    bool logArchived = false;
    bool cancelled = false;
    std::string archivePath;
    std::string logArchivePath;

    const int16_t begun = host.BeginBackup(settings.includeStructureFile, settings.includeDataFile, logInUse, files);
    if (begun == kBackupTransactionsRunning) {
        log.Failure(kTransactionsText);
        SetBackupState(kBackupTransactionsRunning);
        host.CloseDialog();
    } else if (begun == kBackupCancelled) {
        log.Cancelled();
        SetBackupState(kBackupCancelled);
    } else if (begun == 0) {
        host.WriteStructureResources();
        const bool keepWindow = settings.setNumberEnable && settings.setNumberValue > 0;
        if (CreateFolderPath(RunWithSlash(settings.destinationFolder)) != 0) {
            log.Failure(kNoFolderText + settings.destinationFolder);
            SetBackupState(kBackupNoDestination);
        } else {
            // Keeping 3 sets with currentBackupSet 7 deletes set 7 - 3 + 1 = 5, leaving 6 and 7
            // beside the coming 8. Erasing at this point comes before anything is written, so the
            // old set is gone even if the new one fails.
            if (settings.eraseOldBackupBefore && keepWindow)
                DeleteBackupSet(settings, files, settings.currentBackupSet - settings.setNumberValue + 1,
                    &oldArchives, &oldLogArchives);
            archivePath = MakeArchiveFileName(settings, files);
            int16_t failure = 0;

            // The log archive first: the log it holds starts anew once it is written.
            if (settings.includeDataFile && logInUse) {
                logArchivePath = MakeLogArchiveFileName(settings, files, false);
                VFileFolderStream writer;
                int16_t err = writer.SetArchivePath(logArchivePath);
                Configure(writer, settings, files, true);
                // The number tells the host which stage reports: 0 the main archive, 1 the log
                // archive, 2 and 3 their checks, 4 putting the log back.
                writer.SetProgressCallback(host.Progress(1));
                // Stored by bare name, so that the failure path can restore it into the log's own
                // folder.
                if (err == 0)
                    err = writer.AddFileNamed(files.log->path, "./" + RunNameOf(files.log->path), std::string());
                if (err == 0)
                    err = writer.WriteArchive();
                if (err == kArchiveErrCancelled) {
                    SetBackupState(kBackupCancelled);
                } else if (err != 0) {
                    if (journal != nullptr)
                        journal->AddErrors(writer.ErrorStack());
                    SetBackupState(kBackupLogArchiveFailed);
                } else if (StartNewLogFile(files.log) == 0) {
                    // True only once the archive is written and the new log started; the failure
                    // path decides by this flag whether there is a log to put back.
                    logArchived = true;
                    if (journal != nullptr)
                        (void)journal->LogNewLogFile(JournalNow());   // as every entry: the backup goes on
                }
            }

            {
                VFileFolderStream writer;
                failure = writer.SetArchivePath(archivePath);
                Configure(writer, settings, files, false);
                writer.SetProgressCallback(host.Progress(0));
                const std::string base = RunWithSlash(files.databaseFolder);
                if (failure == 0 && settings.includeDataFile) {
                    for (size_t i = 0; i < files.dataSegments.size() && failure == 0; ++i) {
                        const std::string& segment = files.dataSegments[i];
                        // The bytes may come from another file than the segment, but the entry is
                        // stored under the segment's name. A short dataSources or an empty item
                        // means the segment itself is read.
                        const std::string& source
                            = i < files.dataSources.size() && !files.dataSources[i].empty() ? files.dataSources[i]
                                                                                            : segment;
                        char tag[16];
                        // Padded with blanks, not zeros: the first segment is tagged "Data-   1".
                        std::snprintf(tag, sizeof tag, "Data-%4d", int(i + 1));
                        if (RunExists(source))
                            failure = writer.AddFileNamed(source, StoredName(segment, base), tag);
                        if (i == 0) {
                            const std::string resources = StripExtension(segment) + ".KQR";
                            if (RunExists(resources))
                                failure = writer.AddFileNamed(resources, StoredName(resources, base), "RezData");
                        }
                    }
                }
                if (failure == 0 && settings.includeStructureFile && RunExists(files.structurePath)) {
                    const std::string resources = StripExtension(files.structurePath) + ".RSR";
                    if (RunExists(resources))
                        failure = writer.AddFileNamed(resources, StoredName(resources, base), "StructRezFile");
                    if (failure == 0)
                        failure = writer.AddFileNamed(files.structurePath, StoredName(files.structurePath, base),
                            "StructFile");
                }
                // Files and folders that do not exist are passed over here and below without an
                // error.
                if (failure == 0 && RunExists(base + "Preferences/"))
                    failure = writer.AddFolder(base + "Preferences/");
                // The list is walked backwards; i is compared with 0 before it is lowered, so the
                // body sees size - 1 down to 0.
                for (size_t i = settings.includesFiles.size(); i-- > 0 && failure == 0;) {
                    std::string item = settings.includesFiles[i];
                    if (item.compare(0, 2, "./") == 0)
                        item = base + item.substr(2);
                    for (char& c : item)
                        c = c == '\\' ? '/' : c;
                    if (!item.empty() && item.back() == '/')
                        failure = RunExists(item) ? writer.AddFolder(item) : 0;
                    else if (RunExists(item))
                        failure = writer.AddFile(item);
                }
                if (failure == 0)
                    failure = writer.WriteArchive();
                if (failure == kArchiveErrCancelled) {
                    SetBackupState(kBackupCancelled);
                } else if (failure != 0) {
                    if (journal != nullptr)
                        journal->AddErrors(writer.ErrorStack());
                    SetBackupState(kBackupArchiveFailed);
                }
            }

            if (failure == 0) {
                const std::string first = FirstSegmentOf(archivePath);
                if (!first.empty()) {
                    // The catalogue is read back in either case; the setting decides whether the
                    // file data is read too. entrySizes fills only along with entryNames, in
                    // verbose mode.
                    failure = CheckArchive(first, host.Progress(2), settings.checkArchiveFileDuringBackup,
                        settings.backupJournalVerboseMode ? &entryNames : nullptr, &entrySizes, journal);
                    if (failure == kArchiveErrCancelled)
                        SetBackupState(kBackupCancelled);
                    else if (failure != 0)
                        SetBackupState(kBackupCheckFailed);
                }
            }
            // Without the setting the log archive is not opened at all; with it, every byte is
            // read.
            if (failure == 0 && logInUse && settings.includeDataFile && settings.checkArchiveFileDuringBackup) {
                const std::string first = FirstSegmentOf(logArchivePath);
                if (!first.empty()) {
                    failure = CheckArchive(first, host.Progress(3), true, nullptr, nullptr, journal);
                    if (failure == kArchiveErrCancelled)
                        SetBackupState(kBackupCancelled);
                    else if (failure != 0)
                        SetBackupState(kBackupLogCheckFailed);
                }
            }

            if (failure == 0) {
                // Has to come before currentBackupSet is raised below, so that the same formula as
                // above picks the same old set.
                if (!settings.eraseOldBackupBefore && keepWindow)
                    DeleteBackupSet(settings, files, settings.currentBackupSet - settings.setNumberValue + 1,
                        &oldArchives, &oldLogArchives);
                settings.lastBackupPath = archivePath;
                settings.lastBackupLogPath = logInUse ? logArchivePath : std::string();
                // Drops what is left over a multiple of 60: 37230 is recorded as 37200.
                settings.lastBackupTime = log.start.time - log.start.time % 60;
                settings.lastBackupDate = log.start.date;
                // From here on the new set is the current one, and the host is handed the raised
                // number to record.
                settings.currentBackupSet += 1;
                // The current log record's "backed up" flag is not set: the
                // development server keeps no log file, so there is no
                // current record to mark (nothing reads the flag either).
                host.RecordNewSet(settings, files);
                // A journal that cannot be written does not undo the set.
                if (journal != nullptr)
                    (void)journal->LogFullBackup(archivePath, oldArchives, logInUse ? logArchivePath : std::string(),
                        oldLogArchives, entryNames, entrySizes, log.planned, log.start, JournalNow());
                succeeded = true;
                result.archivePath = archivePath;
                result.logArchivePath = settings.lastBackupLogPath;
            } else {
                // Nothing of the new set stays; the log it archived goes back.
                DeleteBackupSet(settings, files, settings.currentBackupSet + 1, &oldArchives, nullptr);
                if (logArchived) {
                    const std::string first = FirstSegmentOf(logArchivePath);
                    VFileFolderUnStream reader;
                    PrepareArchiveReader(reader, first);
                    int16_t err = reader.SetArchivePath(first);
                    if (err == 0)
                        err = reader.SetDestinationFolder(RunFolderOf(files.log->path));
                    // A file already at the log's path must not stop the restore with
                    // kArchiveErrExists.
                    reader.SetReplaceExisting(true);
                    reader.SetProgressCallback(host.Progress(4));
                    if (err == 0)
                        err = reader.RestoreAll();
                    if (err == 0 && files.log->logNumber > 1)
                        files.log->logNumber -= 1;
                    if (err != 0 && journal != nullptr)
                        journal->AddError(files.log->path, "The log file could not be put back.");
                }
                // Comes after the restore, which reads this archive. The function subtracts 1 for
                // logs and so arrives at the currentBackupSet in the log archive's name.
                DeleteBackupSet(settings, files, settings.currentBackupSet + 1, nullptr, &oldLogArchives);
                cancelled = failure == kArchiveErrCancelled;
                if (cancelled) {
                    log.Cancelled();
                    SetBackupState(kBackupCancelled);
                } else {
                    log.Failure(kFailedText);
                }
            }
        }
    }

    // Reached whatever BeginBackup answered, unlike the startup veto above.
    host.EndBackup(logInUse);
    if (succeeded) {
        SetBackupState(kBackupCompleted);
        result.ok = true;
        if (scheduler != nullptr)
            scheduler->SetSkipCount(0);
    }
    result.state = GetBackupState();
    host.RunOnBackupShutdown(result.state);
    // Lowered after the shutdown handler returns, so a backup started from inside the handler is
    // refused.
    gBackupRunning = false;
    return result;
}
