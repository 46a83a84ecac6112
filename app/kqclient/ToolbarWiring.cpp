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

void FloaterTaskEvent(VTask*, const TbEventRecord& event, void*)
{
    // An event of no floating window is left.
    (void)MainToolbarTakesEvent(event);
}

ShellMainToolbar sMainToolbar;
ProgramToolbarsDialog sToolbarsDialog;

std::string TextOf(const VString& text)
{
    char buffer[256];
    text.ToCString(buffer, int32_t(sizeof buffer), kCharSetAnsi);
    return buffer;
}

} // namespace

void RegisterToolbarWiring()
{
    SetMainToolbarDelegate(sMainToolbar);
    SetToolbarsDialogDelegate(sToolbarsDialog);
    SetMainToolbarFloaterTasks(&MakeFloaterTask);
    VTaskEventHooks events;
    events.handleEvent = &FloaterTaskEvent;
    SetTaskEventHooks(events);
    // The engine bridge's tasks bring its expression-object dialog along.
    RegisterEngineObjectWiring();
}

void UnregisterToolbarWiring()
{
    ResetToolbarsDialogDelegate();
    ResetMainToolbarDelegate();
    ReleaseMainToolbar();
    SetMainToolbarFloaterTasks(nullptr);
    SetTaskEventHooks(VTaskEventHooks{});
    UnregisterEngineObjectWiring();
}

bool ShowToolbarsUserFromOption(const std::vector<std::string>& bars)
{
    VArrayBoolean visible;
    VArrayString names;
    for (const std::string& bar : bars) {
        const bool hidden = bar.size() > 2 && bar.compare(bar.size() - 2, 2, "=0") == 0;
        VStr<255> name;
        name.FromCString((hidden ? bar.substr(0, bar.size() - 2) : bar).c_str(), kSourceAnsi);
        // The arrays grow together: one that cannot grow leaves both a bar
        // short, and the dialog lists the bars it has.
        (void)visible.AppendBoolean(!hidden, false);
        (void)names.AppendString(name, false);
    }
    const bool accepted = RunToolbarsUserDialog(visible, names);
    std::string shown;
    for (int32_t i = 1; i <= names.GetCount(); ++i) {
        if (!visible.GetBoolean(i))
            continue;
        VStr<255> name;
        names.GetText(name, nullptr, i);
        shown += (shown.empty() ? "" : ", ") + TextOf(name);
    }
    ReportLine(std::string("dialog ToolbarsUser ") + (accepted ? "accepted" : "cancelled"));
    ReportLine("toolbars checked: " + shown);
    return true;
}
