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
#include "plugins/ProcessDisposal.h"
#include "process/ProcessScheduler.h"
#include "process/WindowLayerDelegate.h"
#include "structure/SharedServices.h"

void RegisterDialogsWiring()
{
    SetDialogHostDelegate(ProgramDialogHostDelegate());
    // Modeless dialogs take their windows' events through the windows' kind.
    RegisterDialogKindHandler();
    SetWindowLayerDelegate(KindWindowLayer());
    SetProcessDisposalDelegate(DialogAndWindowDisposal());
    SetCommandDialogs(ProgramCommandDialogs());
    SetSystemDialogs(ProgramFileDialogs());
    SetAlertHooks(ProgramAlertHooks());
    // No server named: the connection sequence asks through the dialog.
    SetServerChoiceDelegate(ConnectionDialogServerChoice());
    SetConnectionDialogRunner(ConnectionDialogForm());
    RegisterConnectionWiring();
    // Long operations show their progress in the process's dial.
    RegisterProgressDial();
    SetProgressDialObserver(&ProgressDialReporter());
    SetDialogContextDelegate(DialogLayerContext());
}

void UnregisterDialogsWiring()
{
    ResetSystemDialogs();
    ForgetDocumentFolders();
    ResetServerChoiceDelegate();
    ResetConnectionDialogRunner();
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
