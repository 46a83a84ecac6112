// The shell's window services for the framework windows.
#include "app/shell/ShellWindowServices.h"

#include "app/process/PendingUpdates.h"
#include "framework/ui/WindowHostServices.h"
#include "framework/ui/WindowLayerHooks.h"
#include "platform/toolbox/TbWindows.h"

namespace {

// The framework windows invalidate through the shell's pending updates like
// every other window: only the part inside the port rectangle counts, and
// the owning process gets one update event for it.
void InvalidateInWindow(TbWindowRecord* window, const Rect& rect, void*)
{
    if (TbIsWindow(window))
        InvalWindowRect(static_cast<ShellWindow>(window), rect);
}

} // namespace

void RegisterShellWindowServices()
{
    RegisterWindowLayerHooks();
    VShellWindowHooks hooks;
    hooks.invalWindowRect = InvalidateInWindow;
    SetShellWindowHooks(hooks);
}

void UnregisterShellWindowServices()
{
    SetShellWindowHooks(VShellWindowHooks{});
    UnregisterWindowLayerHooks();
}
