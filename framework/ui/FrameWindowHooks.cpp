#include "framework/ui/FrameWindowHooks.h"

#include "platform/toolbox/HookRegistry.h"

namespace {

NullFrameNativeWindow sNullWindow;
FrameNativeWindow* sWindow = &sNullWindow;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kWindowSlotListed = (RegisterDelegateSlot("FrameNativeWindow",
    [](const void*) { return sWindow != &sNullWindow; }, nullptr), true);

} // namespace

void SetFrameNativeWindow(FrameNativeWindow& window)
{
    sWindow = &window;
}

void ResetFrameNativeWindow()
{
    sWindow = &sNullWindow;
}

FrameNativeWindow& CurrentFrameNativeWindow()
{
    return *sWindow;
}
