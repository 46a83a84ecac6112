// The controls library's answers to the window framework.
#include "framework/ui/ControlsLayer.h"

#include "platform/toolbox/HookRegistry.h"

namespace {

NullControlsLayer sNullLayer;
ControlsLayer* sLayer = &sNullLayer;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kLayerSlotListed = (RegisterDelegateSlot("ControlsLayer",
    [](const void*) { return sLayer != &sNullLayer; }, nullptr), true);

} // namespace

void SetControlsLayer(ControlsLayer& layer)
{
    sLayer = &layer;
}

void ResetControlsLayer()
{
    sLayer = &sNullLayer;
}

ControlsLayer& CurrentControlsLayer()
{
    return *sLayer;
}
