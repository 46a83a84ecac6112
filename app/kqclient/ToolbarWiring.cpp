#include "app/kqclient/ToolbarWiring.h"

#include "app/shell/Diagnostics.h"

#include "app/kqclient/EngineObjectWiring.h"

#include "app/dialogs/ToolbarsUserDialog.h"
#include "app/shell/MainToolbar.h"
#include "db/engine/VTask.h"
#include "framework/controls/VDockView.h"
#include "framework/core/VArrayBoolean.h"
#include "framework/core/VArrayString.h"
#include "framework/core/VStr.h"
#include "language/commands/ToolbarCommands.h"

#include <cstdio>

namespace {

class ShellMainToolbar final : public MainToolbarDelegate {
public:
    void ShowMainToolbar(bool show) override { (void)::ShowMainToolbar(show); }   // no window: nothing to show
};

// The dock views' toolbars dialog is the program's form "ToolbarsUser".
class ProgramToolbarsDialog final : public ToolbarsDialogDelegate {
public:
    bool RunToolbarsDialog(VArrayBoolean& visible, VArrayString& names) override
    {
        const bool accepted = RunToolbarsUserDialog(visible, names);
        ReportLine(std::string("toolbars dialog ") + (accepted ? "accepted" : "cancelled"));
        return accepted;
    }
};

// The floating windows of the main toolbar run in a floater task's process
// of the engine bridge: the task's event loop hands the toolbar the events
// of its windows.
VTask_Root* MakeFloaterTask(VObject* owner)
{
    return new VFloaterTask(owner);
}

ShellMainToolbar sMainToolbar;
ProgramToolbarsDialog sToolbarsDialog;

} // namespace

void RegisterToolbarWiring()
{
    SetMainToolbarDelegate(sMainToolbar);
    SetToolbarsDialogDelegate(sToolbarsDialog);
    SetMainToolbarFloaterTasks(&MakeFloaterTask);
    // The engine bridge's tasks bring their window events and the
    // expression-object dialog along.
    RegisterEngineObjectWiring();
}

void UnregisterToolbarWiring()
{
    ResetToolbarsDialogDelegate();
    ResetMainToolbarDelegate();
    ReleaseMainToolbar();
    SetMainToolbarFloaterTasks(nullptr);
    UnregisterEngineObjectWiring();
}
