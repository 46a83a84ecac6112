// The session's layers above the shell, as the composition root hands them in.
#include "app/shell/SessionLayers.h"

#include "platform/toolbox/HookRegistry.h"

namespace {

NullSessionLayers sNullLayers;
SessionLayers* sLayers = &sNullLayers;
// Listed with the program's delegate slots: unset while the null ones hold it.
const bool kLayersSlotListed = (RegisterDelegateSlot("SessionLayers",
    [](const void*) { return sLayers != &sNullLayers; }, nullptr), true);

} // namespace

void SetSessionLayers(SessionLayers& layers)
{
    sLayers = &layers;
}

void ResetSessionLayers()
{
    sLayers = &sNullLayers;
}

SessionLayers& CurrentSessionLayers()
{
    return *sLayers;
}
