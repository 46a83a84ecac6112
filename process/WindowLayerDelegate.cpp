// The scheduler's window-layer delegate slot.
#include "process/WindowLayerDelegate.h"

#include "platform/toolbox/HookRegistry.h"

namespace {

NullWindowLayerDelegate sNullLayer;
WindowLayerDelegate* sLayer = &sNullLayer;
// The comma expression makes the registration an initializer, so it runs when the statics are set
// up; the probe reports whether a delegate other than the null one is set.
const bool kLayerSlotListed = (RegisterDelegateSlot("WindowLayerDelegate",
    [](const void*) { return sLayer != &sNullLayer; }, nullptr), true);

} // namespace

void SetWindowLayerDelegate(WindowLayerDelegate& delegate)
{
    sLayer = &delegate;
}

void ResetWindowLayerDelegate()
{
    sLayer = &sNullLayer;
}

WindowLayerDelegate& CurrentWindowLayerDelegate()
{
    return *sLayer;
}
