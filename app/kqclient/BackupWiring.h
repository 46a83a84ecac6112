// The backup subsystem's place in kqclient: the backup information the
// server gives (requests 197 and 198) read into the open database's backup
// settings, the backup state, the scheduler's skipped dates and the last
// restore, and the two commands that read them from a method (888 and 889).
#pragma once

#include "app/shell/PreferencePagesBackup.h"

#include <cstdint>

class VBackupScheduler;

void RegisterBackupWiring();

BackupSettings& CurrentBackupSettings();
VBackupScheduler& CurrentBackupScheduler();
// Sends request 197 (198) and reads its reply; a failed request changes
// nothing and answers its error.
int16_t FetchBackupInfo();
int16_t FetchRestoreInfo();
