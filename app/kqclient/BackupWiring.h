// The backup subsystem's place in kqclient: the backup information the
// server gives (requests 197 and 198) read into the open database's backup
// settings, the backup state, the scheduler's skipped dates and the last
// restore, and the two commands that read them from a method (888 and 889).
#pragma once

#include "app/shell/PreferencePagesBackup.h"

#include <cstdint>
#include <string>

class VBackupScheduler;

void RegisterBackupWiring();

BackupSettings& CurrentBackupSettings();
VBackupScheduler& CurrentBackupScheduler();
// Sends request 197 (198) and reads its reply; a failed request changes
// nothing and answers its error.
int16_t FetchBackupInfo();
int16_t FetchRestoreInfo();
// The database is open: its backup objects (kept for the same database
// opened again) take the server's settings, and the scheduler is armed.
void LoadBackupSettingsAtOpen();

// --show-dialog "BackupPreferences": the backup dialog, whose Save button
// runs a backup of the database folder in the process "BackupProcess"
// (a second press cancels it); "BackupRestoreP;ARCHIVE": the restore of
// that archive through the restore folder dialog ("BackupRestoreP" alone:
// of the archive the user chooses). False for other names.
// Each says how it ended on the output.
bool ShowBackupDialogFromOption(const std::string& value);
