/*
 * Connects the printing layer to the print commands, the printer access of processes and the form
 * runtime by handing each its delegate. Unregistering finishes an open print job before it takes
 * any of these away.
 */
#include "app/kqclient/PrintWiring.h"

#include "user/CommandPrintJob.h"
#include "user/PrintJobs.h"

#include "forms/runtime/FormEvents.h"
#include "framework/graphics/VPrintSession.h"
#include "language/commands/PrintCommands.h"

namespace {

// The forms ask at their events whose print job is open.
class OpenPrintJobOfForms final : public FormPrintingDelegate {
public:
    int16_t PrintingProcess() override { return OpenPrintJobProcess(); }
};
OpenPrintJobOfForms sFormPrinting;

} // namespace

void RegisterPrintWiring()
{
    SetPrintCommandDelegate(PrintCommandsOfForms());
    SetPrintJobDelegate(PrintJobsOfCommands());
    SetPrinterAccess(&PrintersOfProcesses());
    SetFormPrintingDelegate(sFormPrinting);
}

void UnregisterPrintWiring()
{
    // Comes first, while the delegates and the printer access are still set.
    FinishOpenPrintJob();
    ResetFormPrintingDelegate();
    SetPrinterAccess(nullptr);
    ResetPrintCommandDelegate();
    ResetPrintJobDelegate();
}
