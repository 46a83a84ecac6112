// The outcome of the last backup or restore, one process-wide 16-bit code,
// with its message text, and two small services of the backup run: the
// extension stripper and the folder maker.
#pragma once

#include <cstdint>
#include <string>

constexpr int16_t kBackupRunning = -1;               // a backup runs, or one was asked for while it ran
constexpr int16_t kBackupCompleted = 0;
constexpr int16_t kBackupSchedulerStopped = 1401;    // scheduled backups stopped after too many failures
constexpr int16_t kBackupInTransaction = 1404;       // the requesting process is inside a transaction
constexpr int16_t kBackupTransactionsRunning = 1405;
constexpr int16_t kBackupCancelled = 1406;           // by the user, the progress or the start-up method
constexpr int16_t kBackupNoDestination = 1407;       // the destination folder cannot be made
constexpr int16_t kBackupLogArchiveFailed = 1408;
constexpr int16_t kBackupArchiveFailed = 1409;
constexpr int16_t kBackupArchiveMissing = 1410;
constexpr int16_t kBackupCheckFailed = 1411;
constexpr int16_t kBackupLogArchiveMissing = 1412;
constexpr int16_t kBackupLogCheckFailed = 1413;

// The string list of the states' texts, and the item of a state (0: none).
constexpr int16_t kBackupStateStringList = 3100;
int16_t BackupStateTextItem(int16_t state);

int16_t GetBackupState();
void SetBackupState(int16_t state);
// The text of the current state (empty for a code without one). The
// program's resources give the wording; without them the built-in one.
std::string GetBackupStateText();
std::string BackupStateText(int16_t state);
// An item of the backup messages' list (the state texts' list), as the
// program's resources word it; empty when they carry none.
constexpr int16_t kRestoreDoneItem = 80;
constexpr int16_t kAttachRefusedItem = 81;
constexpr int16_t kRestoreFailedItem = 83;
constexpr int16_t kPhaseArchiveItem = 91;   // 92 the log archive, 93 and 94 their checks
std::string BackupMessageText(int16_t item);
// An item of another of the program's string lists; empty when missing.
std::string ListText(int16_t list, int16_t item);

// The text without its last '.' and everything after it.
std::string StripExtension(const std::string& text);
// Makes the folder and its missing parents; 0, or 208 when it cannot be made.
[[nodiscard]] int16_t CreateFolderPath(const std::string& path);
