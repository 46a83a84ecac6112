#include "app/kqclient/ToolbarWiring.h"

#include "app/shell/MainToolbar.h"
#include "language/commands/ToolbarCommands.h"

namespace {

class ShellMainToolbar final : public MainToolbarDelegate {
public:
    void ShowMainToolbar(bool show) override { (void)::ShowMainToolbar(show); }   // no window: nothing to show
};

ShellMainToolbar sMainToolbar;

} // namespace

void RegisterToolbarWiring()
{
    SetMainToolbarDelegate(sMainToolbar);
}

void UnregisterToolbarWiring()
{
    ResetMainToolbarDelegate();
    ReleaseMainToolbar();
}
