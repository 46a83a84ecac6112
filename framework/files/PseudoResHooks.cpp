// The pseudo resource layer's hooks into the subsystems above it, as
// registered; unset hooks do nothing.
#include "framework/files/PseudoResHooks.h"

#include "platform/toolbox/HookRegistry.h"

namespace {

PseudoResHooks sHooks = {};

} // namespace

void SetPseudoResHooks(const PseudoResHooks& hooks)
{
    sHooks = hooks;
}

namespace {
const HookTableRegistration kPseudoResHooksRegistration("PseudoResHooks",
    [] {
        return AnyHookSet(sHooks.notifyResListeners);
    });
} // namespace

const PseudoResHooks& CurrentPseudoResHooks()
{
    return sHooks;
}

void NotifyResListeners(uint32_t type, int16_t id, int16_t kind)
{
    if (sHooks.notifyResListeners != nullptr)
        sHooks.notifyResListeners(type, id, kind, sHooks.context);
}
