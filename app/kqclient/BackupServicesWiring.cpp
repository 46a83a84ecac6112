/*
 * Registers the backup and restore information commands and hands the backup subsystem its two
 * delegates, for pages and printing.
 */
#include "app/kqclient/BackupServicesWiring.h"

#include "language/commands/CommandHandlers.h"
#include "user/PrintJobs.h"

namespace {

class BackupRunPrinting final : public BackupRunDelegate {
public:
    // The leading :: reaches the free function; without it the method would call itself.
    void CancelPrintingOfProcess() override { ::CancelPrintingOfProcess(); }
};
BackupRunPrinting gBackupRunPrinting;

}  // namespace

void RegisterBackupWiring()
{
    RegisterCommand(kCommandBackupInfo, RunBackupInfoCommand);
    SetBackupPagesDelegate(OpenDatabaseBackupPages());
    RegisterCommand(kCommandRestoreInfo, RunRestoreInfoCommand);
    SetBackupRunDelegate(gBackupRunPrinting);
}
