// The backup subsystem in the shell: the backup information the
// server gives (requests 197 and 198) read into the open database's backup
// settings, the backup state, the scheduler's skipped dates and the last
// restore, and the two commands that read them from a method (888 and 889).
#pragma once

#include "app/shell/PreferencePagesBackup.h"

#include <cstdint>
#include <string>

class VBackupScheduler;
class VDialKQ;
struct CommandFrame;

constexpr int16_t kCommandBackupInfo = 888;
constexpr int16_t kCommandRestoreInfo = 889;
// The two commands' handlers: the backup settings and state, and the last
// restore, read into the method's variables.
void RunBackupInfoCommand(CommandFrame* frame);
void RunRestoreInfoCommand(CommandFrame* frame);
// The Database Properties' backup page on the open database's settings.
BackupPagesDelegate& OpenDatabaseBackupPages();

// What a backup run's process leaves of its methods when the run ends:
// the printing it owns, which the printing layer above cancels; nothing by
// default.
class BackupRunDelegate {
public:
    virtual ~BackupRunDelegate() = default;
    virtual void CancelPrintingOfProcess() = 0;
};
class NullBackupRunDelegate final : public BackupRunDelegate {
public:
    void CancelPrintingOfProcess() override {}
};
void SetBackupRunDelegate(BackupRunDelegate& delegate);
BackupRunDelegate& CurrentBackupRunDelegate();

BackupSettings& CurrentBackupSettings();
VBackupScheduler& CurrentBackupScheduler();
// Sends request 197 (198) and reads its reply; a failed request changes
// nothing and answers its error.
int16_t FetchBackupInfo();
int16_t FetchRestoreInfo();
// The server's settings are read over by those of the backup preferences
// file of the database folder ("Preferences/Backup/Backup.xml") when there
// is one: the development server keeps no backup settings of its own.
// Writes the current settings into that file (the skipped dates reset); 0
// or the file's error.
int16_t SaveBackupSettings();
// The database is open: its backup objects (kept for the same database
// opened again) take the server's settings, the journal ("Backup
// Journal.txt" in the database folder) is opened, the scheduler is armed
// and the process "BackupMonitor" starts the runs the schedule makes due.
void LoadBackupSettingsAtOpen();
// The database closes: its settings and scheduler go (the monitor ends at
// its next turn); with all, the backup dialog and the journal as well.
void DeleteBackupObjects(bool all);
// Forces a backup and waits, yielding, for its end; true when it
// succeeded. Inside a transaction the state is 1404 at once; while a
// backup runs, -1.
bool StartBackupAndWait();
// The progress of a backup inside a form that has the objects
// vThermoBackup, Lbl_BkProgression and bCancelBackup. Without a dialog (a
// stream reporting): the kind and the progress are remembered; with one
// (the form's timer): kind 3 asks to cancel, the objects are shown after a
// start and hidden after an end, the thermometer (0 to 200) updated at
// most every 15 ticks. Answers whether a cancel was asked.
bool BackupFormProgress(VDialKQ* dialog, int32_t kind, uint64_t done, uint64_t total);

// --show-dialog "BackupPreferences": the backup dialog, whose Save button
// runs a backup of the database folder in the process "BackupProcess"
// (a second press cancels it); "BackupRestoreP;ARCHIVE": the restore of
// that archive through the restore folder dialog ("BackupRestoreP" alone:
// of the archive the user chooses); "BackupRestoreManual": the manual
// restore of the last backup ("BackupRestoreManual;auto": in the automatic
// mode); "BackupRestoreProgress;ARCHIVE": the restore of that archive into
// a new folder beside it, shown in the progress window. False for other
// names.
// Each says how it ended on the output.
bool ShowBackupDialogFromOption(const std::string& value);
