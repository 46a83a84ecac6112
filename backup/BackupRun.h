// One complete backup of the open database: the log archive (.KBL) when a
// log file is in use, then the archive (.KBK) of a new backup set in the
// destination folder, both checked; the set that falls out of the kept
// window deleted; the new set recorded; everything journalled; the outcome
// in the backup state. A failure after the archive was started deletes the
// new set's files and puts a cut log file back, so the kept sets and the
// log stay as they were; a run killed midway leaves at worst a new set's
// partial files, which the next run of the same set number replaces and
// which a restore reports damaged (the sets before stay whole).
// One thread: the process "BackupProcess".
#pragma once

#include "backup/ArchiveFormat.h"
#include "backup/DatabaseLogFile.h"
#include "backup/VBackupJournal.h"
#include "backup/schedule/VBackupScheduler.h"

#include <cstdint>
#include <string>
#include <vector>

// What a run reads of the backup settings and writes back (the last
// backup and the set number). Folders end with "/".
struct BackupRunSettings {
    bool includeStructureFile = true;
    bool includeDataFile = true;
    std::vector<std::string> includesFiles;   // "./" for the database folder, folders end with "/"
    std::string destinationFolder;
    bool setNumberEnable = true;
    int32_t setNumberValue = 3;
    bool eraseOldBackupBefore = false;
    uint32_t fileSegmentationDefaultSize = 0;   // MB
    int32_t compressionRate = 0;
    int32_t redundancy = 0;
    int32_t interlacing = 0;
    bool checkArchiveFileDuringBackup = true;
    bool backupJournalVerboseMode = true;
    int32_t currentBackupSet = 0;
    std::string lastBackupPath;
    std::string lastBackupLogPath;
    BackupDay lastBackupDate;
    int32_t lastBackupTime = -1;
    BackupSchedule schedule;
};

// The open database's files. A data segment's source is the file the
// archive reads (a consistent copy the engine made, or the file itself);
// it is stored under the segment's own path.
struct BackupDatabaseFiles {
    std::string databaseFolder;
    std::vector<std::string> dataSegments;
    std::vector<std::string> dataSources;
    std::string structurePath;
    // The log file; its path empty: no log in use.
    DatabaseLog* log = nullptr;
};

// What the run asks of the layers above it: the settings from the server,
// the database methods of the backup's start and end, the engine's begin
// and end of a backup, the records kept of a new set, the progress and the
// cancel button. The null host answers 0 and does nothing.
class BackupRunHost {
public:
    virtual ~BackupRunHost() = default;
    virtual void RefreshSettings(BackupRunSettings& settings) { (void)settings; }
    virtual int32_t RunOnBackupStartup() { return 0; }
    virtual void RunOnBackupShutdown(int32_t state) { (void)state; }
    // 0, 1405 (transactions running) or 1406 (cancelled); may fill the
    // data segments' consistent copies.
    virtual int16_t BeginBackup(bool structure, bool data, bool withLog, BackupDatabaseFiles& files)
    {
        (void)structure, (void)data, (void)withLog, (void)files;
        return 0;
    }
    virtual void EndBackup(bool withLog) { (void)withLog; }
    virtual void WriteStructureResources() {}
    // The new set is in place: the path lists, the structure's 'LBKP', the
    // preferences file.
    virtual void RecordNewSet(const BackupRunSettings& settings, const BackupDatabaseFiles& files)
    {
        (void)settings, (void)files;
    }
    virtual void CloseDialog() {}
    // Progress of the archive (stage 0), the log archive (1), their checks
    // (2, 3) and the log's restore (4).
    virtual ArchiveProgressCallback Progress(int32_t stage)
    {
        (void)stage;
        return nullptr;
    }
    // The planned moment of a scheduled backup (the run's start without one).
    virtual bool PlannedMoment(const BackupRunSettings& settings, JournalMoment* planned)
    {
        (void)settings, (void)planned;
        return false;
    }
};

struct BackupRunResult {
    int16_t state = -1;
    bool ok = false;
    std::string archivePath;
    std::string logArchivePath;
};

// Archive names: DestinationFolder + data file name without extension +
// "[NNNN]" (the next set) + ".KBK"; the log archive "[NNNN]" (the current
// set) or "[NNNN-LLLL]" (with the log file number when it is not 1) +
// ".KBL"; with current, the log file's own name "[NNNN-LLLL].KQL" alone.
std::string MakeArchiveFileName(const BackupRunSettings& settings, const BackupDatabaseFiles& files);
std::string MakeLogArchiveFileName(const BackupRunSettings& settings, const BackupDatabaseFiles& files,
    bool current);
// Deletes the archives (and, with logs, the log archives of the set
// before) of set n in the destination folder; every segment file counts.
void DeleteBackupSet(const BackupRunSettings& settings, const BackupDatabaseFiles& files, int32_t set,
    std::vector<std::string>* archives, std::vector<std::string>* logArchives);

// Gives a reader of the archive at the path the segment names the run
// writes it with: a backup archive's (".KBK") segments are named after
// its set, Base[0005-0002].KBK; a log archive's keep the stream's own.
class VFileFolderUnStream;
void PrepareArchiveReader(VFileFolderUnStream& reader, const std::string& path);

// Runs one backup. The journal may be null. Not reentrant: a run asked for
// while one runs answers at once with the state -1.
BackupRunResult RunBackup(BackupRunSettings& settings, BackupDatabaseFiles& files, BackupRunHost& host,
    VBackupJournal* journal, VBackupScheduler* scheduler);
