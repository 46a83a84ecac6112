// The runtime services' hooks into the subsystems above, as registered;
// unset hooks keep their documented defaults.
#include "framework/util/RuntimeServiceHooks.h"

#include "framework/files/PseudoResHooks.h"

namespace {

RuntimeServiceHooks sHooks = {};

} // namespace

void SetRuntimeServiceHooks(const RuntimeServiceHooks& hooks)
{
    sHooks = hooks;
}

const RuntimeServiceHooks& CurrentRuntimeServiceHooks()
{
    return sHooks;
}

int16_t HookCurrentProcess()
{
    const PseudoResHooks& pseudo = CurrentPseudoResHooks();
    return pseudo.currentProcessNumber != nullptr ? pseudo.currentProcessNumber(pseudo.context) : 0;
}

int16_t HookFrontProcess()
{
    return sHooks.frontProcess != nullptr ? sHooks.frontProcess(sHooks.context) : 0;
}
