#include "app/kqclient/PrintWiring.h"

#include "forms/runtime/FormEvents.h"
#include "framework/graphics/VPrintSession.h"
#include "language/commands/PrintCommands.h"
#include "plugins/PrintCommandAnswers.h"

void RegisterPrintWiring()
{
    SetPrintCommandDelegate(PrintCommandsOfForms());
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
}

