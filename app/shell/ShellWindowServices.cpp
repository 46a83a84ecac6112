// The shell's window services for the framework windows.
#include "app/shell/ShellWindowServices.h"

#include "process/PendingUpdates.h"
#include "app/shell/WindowServices.h"
#include "framework/ui/FrameWindowHooks.h"
#include "framework/ui/WindowHostServices.h"
#include "framework/ui/WindowLayerHooks.h"
#include "platform/toolbox/TbWindows.h"

namespace {

// The framework windows invalidate through the shell's pending updates like
// every other window: only the part inside the port rectangle counts, and
// the owning process gets one update event for it.
class PendingUpdateHost final : public ShellWindowHost {
public:
    void InvalWindowRect(TbWindowRecord* window, const Rect& rect) override
    {
        if (TbIsWindow(window))
            ::InvalWindowRect(static_cast<ShellWindow>(window), rect);
    }
};
PendingUpdateHost sShellWindowHost;

// The right-to-left layout as the window layer answers it: a window marked
// laid out right to left (SetWindowRightToLeft), and the frame (no window)
// while the layout is applied to it.
class RightToLeftWindows final : public FrameNativeWindowOverlay {
public:
    using FrameNativeWindowOverlay::FrameNativeWindowOverlay;
    bool IsRightToLeft(void* nativeWindow) override
    {
        constexpr int32_t kApplied = 2;
        if (nativeWindow == nullptr)
            return AppliedRightToLeftState() == kApplied;
        WindowPtr window = TbWindowFromNative(nativeWindow);
        return window != nullptr && IsWindowRightToLeft(window);
    }
};
NullFrameNativeWindow sNoWindows;
RightToLeftWindows sFrameWindows(sNoWindows);

} // namespace

void RegisterShellWindowServices()
{
    RegisterWindowLayerHooks();
    // The window layer's answers, with the shell's right-to-left layout.
    sFrameWindows.SetBase(CurrentFrameNativeWindow());
    SetFrameNativeWindow(sFrameWindows);
    SetShellWindowHost(sShellWindowHost);
}

void UnregisterShellWindowServices()
{
    ResetShellWindowHost();
    UnregisterWindowLayerHooks();
}
