// kqclient: the client program.
#include "app/shell/SessionDatabase.h"
#include "app/shell/SessionLayers.h"
#include "app/shell/SessionLogIn.h"
#include "app/shell/ShellLayerServices.h"
#include "app/shell/ShellProgram.h"
#include "app/shell/WindowProcedures.h"
#include "app/kqclient/CallChainWiring.h"
#include "app/kqclient/ChartWiring.h"
#include "app/kqclient/DatabaseClientWiring.h"
#include "app/kqclient/FormsWiring.h"
#include "app/kqclient/LanguageWiring.h"
#include "app/kqclient/LooksWiring.h"
#include "app/kqclient/MenusWiring.h"
#include "app/kqclient/NameTablesWiring.h"
#include "app/kqclient/BackupServicesWiring.h"
#include "app/kqclient/PrintWiring.h"
#include "app/kqclient/ProcessGlobalsWiring.h"
#include "app/kqclient/SchedulerDatabaseWiring.h"
#include "app/kqclient/DialogsWiring.h"
#include "app/kqclient/KeyboardWiring.h"
#include "app/kqclient/PluginDialogsWiring.h"
#include "app/kqclient/ToolWindowWiring.h"
#include "language/runtime/StructureDefinitions.h"
#include "app/kqclient/ToolbarWiring.h"
#include "app/kqclient/ImportExportWiring.h"
#include "app/kqclient/XmlWiring.h"
#include "app/kqclient/ReportWiring.h"
#include "app/kqclient/ReportEditorWiring.h"
#include "app/kqclient/UserEnvironmentWiring.h"
#include "app/kqclient/FormulaCommandWiring.h"
#include "app/kqclient/WindowsWiring.h"
#include "app/kqclient/WebWiring.h"
#include "app/kqclient/PluginHostWiring.h"
#include "app/kqclient/FeatureMenusWiring.h"
#include "language/commands/LanguageCommands.h"
#include "language/commands/SessionCommands.h"
#include "plugins/PluginHostEntry.h"
#include "plugins/ProgramSessionLayers.h"
#include "plugins/ShowFormOption.h"
#include "web/WebRequestCommands.h"
#include "user/OpeningWindowOptions.h"
#include "process/ShellSession.h"
#include "language/commands/CommandHandlers.h"
#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/LanguageRuntime.h"
#include "language/runtime/ProgramMethodTable.h"
#include "language/runtime/ObjectsLists.h"
#include "language/runtime/VKQVariables.h"
#include "language/runtime/ValueCellText.h"
#include "language/runtime/VariableSets.h"
#include "db/session/DatabaseOpening.h"
#include "db/session/DatabaseSessionDelegate.h"
#include "forms/runtime/VFormObjectControl.h"
#include "db/engine/VEngineBridge.h"

#include "structure/MethodCode.h"
#include "structure/SecurityHooks.h"

#include "net/ClientFolders.h"
#include "net/ClientUpgrade.h"
#include "net/NetComponents.h"

#include "framework/controls/EditEngine.h"
#include "framework/controls/VDragDropProperties.h"
#include "framework/core/HandleHelpers.h"
#include "framework/util/ValueCell.h"

#include <cstdio>
#include <string>

// Under the leak checker of the sanitizer build: SDL keeps a connection to
// the session bus for the process's life; the bus library's own allocation
// for it is not ours to free. Unused in other builds.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

namespace {

void RegisterLogInDialog()
{
    SetSecurityDialogDelegate(SessionLogInDialogs());
}

// --- the language's side of the open database ---

void RegisterCodeStructure()
{
    SetCodeStructureDelegate(ProgramStructureCode());
    RegisterStructureNames();
}

// The database opening over the session's connection; its error.
int16_t OpenSessionDatabase(void*)
{
    const int16_t err = OpenSessionServerDatabase();
    if (err != 0)
        return err;
    StartWebServerAtOpening();
    RunSessionStartup();
    // What the command line asked for once the database is open.
    ShowFormAskedAtOpening();
    ShowWindowsAskedAtOpening();
    PrintFormAskedAtOpening();
    return 0;
}

void RegisterDatabaseLayers()
{
    RegisterDatabaseOpening();
    RegisterLogInDialog();
    RegisterCodeStructure();
    // The session's messages, the language's method table, the shell's
    // reactions to the opening and closing, and the start-up methods' code.
    static ShellDatabaseSession sessionDelegate;
    SetDatabaseSessionDelegate(sessionDelegate);
    // A method's Quit ends the session as the window's close box does.
    static class : public SessionQuitDelegate {
        bool QuitRequested() override { return ::QuitRequested; }
        void RequestQuit() override { PostQuitEvent(); }
    } sessionQuit;
    SetSessionQuitDelegate(&sessionQuit);

    // The session's database and the quit sequence's parts.
    static class : public ProgramSessionLayers {
        int16_t OpenDatabase() override { return OpenSessionDatabase(nullptr); }
    } session;
    SetSessionLayers(session);

    // The database client layer's reports, access checks, progress
    // exchange, busy counts and array sort.
    RegisterDatabaseClientHooks();
}

void UnregisterDatabaseLayers()
{
    UnregisterDatabaseClientHooks();
    ResetSessionLayers();
    ResetDatabaseSessionDelegate();
    UnregisterStructureNames();
    ResetCodeStructureDelegate();
    ReleaseStructureDefinitions();
    ResetSecurityDialogDelegate();
    ReleaseMethodTable();
}

} // namespace

int main(int argc, char** argv)
{
    // The foundation finds the client's folders through the connection
    // layer's.
    RegisterClientFolders();
    // The layers above the shell start after the shell's own services and
    // stop before them.
    static class : public UpperLayers {
    void Start() override {
        LanguageRuntimeStartup();
        // Each process keeps the language's process-wide words.
        RegisterLanguageProcessGlobals();
        // Each language process keeps the chain of its calls.
        RegisterCallChainHooks();
        // The command table, the parameter access over the runtime's
        // variables and the command handlers.
        StartLanguageCommands();
        // The commands that have no meaning here report their error.
        RegisterUnavailableCommands();
        // The framework asks the application through the host entry point.
        RegisterPluginHostEntry();
        // The language's alerts and dialogs.
        RegisterLanguageWiring();
        // The chart module, the built-in plug-in "Plotwell".
        RegisterChartWiring();
        // The program's own dialogs: the language's alert, confirmation
        // and request, and the program's alerts.
        RegisterDialogsWiring();
        // Alt and a letter press the dialogs' buttons marked with it.
        RegisterKeyboardWiring();
        // Plug-ins open the program's own dialogs, modal or modeless.
        RegisterPluginDialogsWiring();
        // The tool-window toolkit's kinds of view and window.
        RegisterToolWindowWiring();
        // The shared lists of design-object names, for the panes that show them.
        CreateObjectsLists();
        // The hidden editor that lays out and draws list rows' text.
        CreateSharedEditEngine();
        // Frames with drag-and-drop properties take the drags that offer
        // what they accept.
        RegisterDragDropHooks();
        RegisterPrintWiring();
        RegisterBackupWiring();
        // The look manager that draws and tracks form controls.
        RegisterLooks();
        RegisterDatabaseLayers();
        // The form runtime's seams.
        RegisterFormsWiring();
        // The window commands reach the shell's screen and the forms.
        RegisterWindowsWiring();
        // The holder of the exclusive transaction runs while another
        // process is exclusive.
        RegisterSchedulerDatabase();
        // The menu bars and menu commands of the application environment.
        RegisterMenusWiring();
        // The main toolbar that the language shows and hides.
        RegisterToolbarWiring();
        // The import and export commands reach the import and export engine.
        RegisterImportExportWiring();
        RegisterUserEnvironmentWiring();
        RegisterFormulaCommandWiring();
        // XSLT and the web service commands.
        RegisterXmlWiring();
        RegisterWebWiring();
        RegisterWebRequestCommands();
        RegisterFeatureMenusWiring();
        // The quick report area commands reach the report documents.
        RegisterReportWiring();
        RegisterReportEditorWiring();
        RegisterPluginHostWiring();
        // What a replacement of the client left beside its folder goes to
        // the trash; nothing is shown either way, so the result is no one's.
        (void)EmptyTrashFolder();
    }
    void Stop() override {
        UnregisterPluginHostWiring();
        UnregisterFeatureMenusWiring();
        UnregisterWebWiring();
        UnregisterUserEnvironmentWiring();
        UnregisterFormulaCommandWiring();
        UnregisterReportEditorWiring();
        UnregisterReportWiring();
        UnregisterImportExportWiring();
        UnregisterToolbarWiring();
        UnregisterMenusWiring();
        UnregisterSchedulerDatabase();
        UnregisterWindowsWiring();
        UnregisterFormsWiring();
        UnregisterDatabaseLayers();
        UnregisterLooks();
        UnregisterPrintWiring();
        UnregisterDragDropHooks();
        DisposeSharedEditEngine();
        // The forms' shared drawing editor, made by the first field or variable.
        VFormObject_Control::DisposeSharedDrawingEditor();
        DisposeObjectsLists();
        UnregisterToolWindowWiring();
        UnregisterKeyboardWiring();
        UnregisterPluginDialogsWiring();
        UnregisterDialogsWiring();
        UnregisterChartWiring();
        UnregisterLanguageWiring();
        UnregisterUnavailableCommands();
        StopLanguageCommands();
        UnregisterCallChainHooks();
        UnregisterLanguageProcessGlobals();
        LanguageRuntimeShutdown();
    }
    } upper;
    SetUpperLayers(upper);
    // The framework starts and reaches the engine bridge through its engine
    // services; the bridge lives as long as the program.
    static VEngineBridge engineBridge;
    SetEngineServices(&engineBridge);
    return RunShellProgram(argc, argv);
}
