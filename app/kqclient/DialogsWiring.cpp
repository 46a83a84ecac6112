// The program's own dialogs.
#include "app/kqclient/DialogsWiring.h"

#include "app/dialogs/DialogLayer.h"
#include "app/dialogs/OpenDocumentDialog.h"
#include "app/dialogs/ProgressDial.h"
#include "app/kqclient/ConnectionWiring.h"
#include "app/shell/ProgramDialogs.h"
#include "app/shell/ShellProgram.h"
#include "framework/core/VSystem.h"
#include "framework/util/AlertHooks.h"
#include "language/commands/CommandDialogs.h"
#include "net/ConnectionDialog.h"
#include "plugins/ExternalWindows.h"
#include "process/ProcessScheduler.h"
#include "process/WindowLayerDelegate.h"
#include "structure/SharedServices.h"

namespace {

// A process disposed of while its dialog waits: its records go with it,
// and so do the plug-in windows it opened.
class DialogProcessDisposal : public ProcessDisposalDelegate {
public:
    // How many closed is of no interest.
    void ProcessDisposing(int16_t n) override
    {
        (void)CloseDialogsOfProcess(n); // how many closed is of no interest
        // The plug-ins' windows it opened close with it.
        CloseProcessExternalWindows(n);
    }
};
DialogProcessDisposal sDisposal;

} // namespace

void RegisterDialogsWiring()
{
    SetDialogHostDelegate(ProgramDialogHostDelegate());
    // Modeless dialogs take their windows' events through the windows' kind.
    RegisterDialogKindHandler();
    SetWindowLayerDelegate(KindWindowLayer());
    SetProcessDisposalDelegate(sDisposal);
    SetCommandDialogs(ProgramCommandDialogs());
    SetSystemDialogHooks(ProgramFileDialogHooks());
    SetAlertHooks(ProgramAlertHooks());
    // No server named: the connection sequence asks through the dialog.
    SetServerChoiceDelegate(ConnectionDialogServerChoice());
    SetConnectionDialogHooks(ConnectionDialogRunHooks());
    RegisterConnectionWiring();
    // Long operations show their progress in the process's dial.
    RegisterProgressDial();
    SetProgressDialObserver(&ProgressDialReporter());
    SetDialogContextDelegate(DialogLayerContext());
}

void UnregisterDialogsWiring()
{
    SetSystemDialogHooks({});
    ForgetDocumentFolders();
    ResetServerChoiceDelegate();
    SetConnectionDialogHooks({});
    UnregisterConnectionWiring();
    ResetDialogContextDelegate();
    SetAlertHooks({});
    ResetCommandDialogs();
    ResetProcessDisposalDelegate();
    ResetWindowLayerDelegate();
    UnregisterDialogKindHandler();
    ResetDialogHostDelegate();
    SetProgressDialObserver(nullptr);
    UnregisterProgressDial();
}
