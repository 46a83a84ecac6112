// The backup journal: a text file to which every backup, failed backup,
// restore, log integration and scheduler event appends one entry (a line
// "*** ...", detail lines, an empty line; CR LF line ends, lines of at most
// 2047 bytes). Each entry opens the file, appends and closes it, so the
// journal can be read or copied at any time. Files are named from the path
// given: its first ".txt" becomes "[NNN].txt" with the journal number; a
// file past 10 MB starts the next number at the next entry, and only the
// last ten files are kept. Lines are 8-bit ANSI text.
// One thread: the processes of the program's scheduler.
#pragma once

#include "backup/schedule/VBackupScheduler.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class VFileErrorStack;

constexpr int16_t kJournalNoFile = 213;
constexpr int64_t kJournalFileLimit = 10485760;
constexpr int32_t kJournalFilesKept = 10;

// A day and a time of an entry (time -1: none).
struct JournalMoment {
    BackupDay date;
    int32_t time = -1;
};
JournalMoment JournalNow();

// The note a backup run leaves beside the journal while it goes on: its
// start as "day month year seconds" on one line. Reading takes exactly
// that (a day 1 to 31, a month 1 to 12, a year 1 to 9999, seconds 0 to
// 86399, blanks between, an optional line end) and is false for anything
// else, *start then untouched.
std::string RunNoteText(const JournalMoment& start);
bool ParseRunNote(const std::string& text, JournalMoment* start);

class VBackupJournal {
public:
    explicit VBackupJournal(const std::string& path);
    ~VBackupJournal();
    VBackupJournal(const VBackupJournal&) = delete;
    VBackupJournal& operator=(const VBackupJournal&) = delete;

    int32_t Number() const { return fNumber; }
    std::string CurrentPath() const { return NumberedPath(fNumber); }
    std::string NumberedPath(int32_t number) const;

    // Keeps copies of the errors; the next entry lists them (a failure
    // entry) and every entry forgets them.
    void AddErrors(const VFileErrorStack& errors);
    void AddError(const std::string& path, const std::string& message);

    int16_t LogFullBackup(const std::string& archivePath, const std::vector<std::string>& oldArchives,
        const std::string& logBackupPath, const std::vector<std::string>& oldLogBackups,
        const std::vector<std::string>& archivedFiles, const std::vector<uint64_t>& sizes,
        const JournalMoment& scheduled, const JournalMoment& start, const JournalMoment& end);
    int16_t LogBackupAborted(const std::string& errorText, const JournalMoment& scheduled,
        const JournalMoment& start, const JournalMoment& end);
    int16_t LogAutomaticLogIntegration(const std::string& logPath, const JournalMoment& start,
        const JournalMoment& end);
    int16_t LogManualLogIntegration(const std::string& logPath, const JournalMoment& start, const JournalMoment& end);
    int16_t LogAutomaticRestore(const std::string& archivePath, const JournalMoment& start, const JournalMoment& end);
    int16_t LogManualRestore(const std::string& archivePath, const JournalMoment& start, const JournalMoment& end);
    int16_t LogNewLogFile(const JournalMoment& start);
    int16_t LogSchedulerStarted();
    int16_t LogSchedulerStopped();
    int16_t LogLockedRecords(const std::vector<std::string>& tables, const std::vector<int32_t>& counts);

    // A byte count's short form: "1.5KB", "1.00KB", "2MB", "10B" (two decimals at most).
    static std::string FormatSize(uint64_t bytes);
    static std::string DateText(const BackupDay& date);
    static std::string TimeText(int32_t time);

private:
    void PrepareFile();
    int16_t Write(const std::string& first, const std::vector<std::string>& details);

    std::string fPath;
    std::string fName;
    int32_t fNumber = 1;
    int16_t fLastResult = 0;
    std::vector<std::pair<std::string, std::string>> fErrors;
};
