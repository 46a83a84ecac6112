// The shell's window services for the framework windows.
#include "app/shell/ShellWindowServices.h"

#include "framework/ui/WindowHostServices.h"
#include "framework/ui/WindowLayerHooks.h"
#include "platform/toolbox/TbWindows.h"

namespace {

// Only the part inside the window's port rectangle is added to the update
// area; the update event then reaches the process owning the window.
void InvalidateInWindow(TbWindowRecord* window, const Rect& rect, void*)
{
    if (!TbIsWindow(window))
        return;
    GrafPtr port = TbGetWindowPort(window);
    RgnHandle area = TbNewRegion();
    RgnHandle bounds = TbNewRegion();
    if (area != nullptr && bounds != nullptr) {
        TbRectRegion(area, rect);
        TbRectRegion(bounds, port->portRect);
        TbSectRegion(area, bounds, area);
        GrafPtr previous = TbGetPort();
        TbSetPort(port);
        TbInvalRegion(area);
        TbSetPort(previous);
    }
    TbDisposeRegion(bounds);
    TbDisposeRegion(area);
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
