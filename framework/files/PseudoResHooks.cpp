// The pseudo resource layer's resource listeners, as handed in; the null
// ones do nothing.
#include "framework/files/PseudoResHooks.h"

#include "platform/toolbox/HookRegistry.h"

namespace {

NullPseudoResListeners sNullListeners;
PseudoResListeners* sListeners = &sNullListeners;
// Listed with the program's delegate slots: unset while the null ones hold it.
const bool kListenersSlotListed = (RegisterDelegateSlot("PseudoResListeners",
    [](const void*) { return sListeners != &sNullListeners; }, nullptr), true);

} // namespace

void SetPseudoResListeners(PseudoResListeners& listeners)
{
    sListeners = &listeners;
}

void ResetPseudoResListeners()
{
    sListeners = &sNullListeners;
}

void NotifyResListeners(uint32_t type, int16_t id, int16_t kind)
{
    sListeners->NotifyResListeners(type, id, kind);
}
