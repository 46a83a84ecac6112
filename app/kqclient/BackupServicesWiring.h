// The backup subsystem's place in kqclient: its two commands, the
// Database Properties' backup page and the printing a run's process leaves.
#pragma once

#include "app/shell/DatabaseBackup.h"

void RegisterBackupWiring();
