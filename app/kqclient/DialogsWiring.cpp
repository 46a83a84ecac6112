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
#include "importexport/odbc/ODBCCommands.h"
#include "language/commands/CommandDialogs.h"
#include "net/ConnectionDialog.h"
#include "net/RequestChannel.h"
#include "plugins/ProcessDisposal.h"
#include "process/ProcessScheduler.h"
#include "process/WindowLayerDelegate.h"
#include "structure/SharedServices.h"
#include "web/WebServer.h"

namespace {

// A process disposed of takes its dialogs and plug-in windows with it,
// closes the data source connection it opened and its own link to the
// server (whose locks and selections the server then lets go of, even for
// a process ended by force), and, as a web process ended by force, no
// longer counts among the web server's.
class ProgramProcessDisposal final : public ProcessDisposalDelegate {
public:
    void ProcessDisposing(int16_t n) override
    {
        DialogAndWindowDisposal().ProcessDisposing(n);
        ReleaseODBCContextOf(n);
        CloseProcessLink(n);
        WebProcessDisposed(n);
    }
};
ProgramProcessDisposal sProcessDisposal;

} // namespace

void RegisterDialogsWiring()
{
    SetDialogHostDelegate(ProgramDialogHostDelegate());
    // Modeless dialogs take their windows' events through the windows' kind.
    RegisterDialogKindHandler();
    SetWindowLayerDelegate(KindWindowLayer());
    SetProcessDisposalDelegate(sProcessDisposal);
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
