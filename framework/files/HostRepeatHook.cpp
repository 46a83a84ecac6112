// The one registered host routine and its context; none until start-up
// registers it.
#include "framework/files/HostRepeatHook.h"

#include "platform/toolbox/HookRegistry.h"

namespace {
VHostRepeatHooks sHooks;
} // namespace

void SetHostRepeatHooks(const VHostRepeatHooks& hooks)
{
    sHooks = hooks;
}

namespace {
const HookTableRegistration kVHostRepeatHooksRegistration("VHostRepeatHooks",
    [] { return AnyHookSet(sHooks.repeat); });
} // namespace

void CallHostRepeated(int32_t count)
{
    if (sHooks.repeat != nullptr)
        sHooks.repeat(count, sHooks.context);
}
