#include "app/kqclient/PrintWiring.h"

#include "user/CommandPrintJob.h"
#include "user/PrintJobs.h"

#include "forms/runtime/FormEvents.h"
#include "framework/graphics/VPrintSession.h"
#include "language/commands/PrintCommands.h"

void RegisterPrintWiring()
{
    SetPrintCommandDelegate(PrintCommandsOfForms());
    SetPrintJobDelegate(PrintJobsOfCommands());
    SetPrinterAccess(&PrintersOfProcesses());
    // The forms ask at their events whose print job is open.
    FormPrintingHooks printing;
    printing.printingProcess = OpenPrintJobProcess;
    SetFormPrintingHooks(printing);
}

void UnregisterPrintWiring()
{
    FinishOpenPrintJob();
    SetFormPrintingHooks({});
    SetPrinterAccess(nullptr);
    ResetPrintCommandDelegate();
    ResetPrintJobDelegate();
}
