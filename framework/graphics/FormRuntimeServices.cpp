// The form runtime's services for the drawing library: the registered hook,
// or the rule on the operating-system code when none is registered.
#include "framework/graphics/FormRuntimeServices.h"

#include "framework/core/VSystem.h"
#include "platform/toolbox/HookRegistry.h"

namespace {

VFormRuntimeHooks sHooks;

} // namespace

void SetFormRuntimeHooks(const VFormRuntimeHooks& hooks)
{
    sHooks = hooks;
}

namespace {
const HookTableRegistration kVFormRuntimeHooksRegistration("VFormRuntimeHooks",
    [] { return AnyHookSet(sHooks.isWindowsNT); });
} // namespace

bool IsWindowsNT()
{
    if (sHooks.isWindowsNT != nullptr)
        return sHooks.isWindowsNT(sHooks.context);
    switch (VSystem::GetOSVersionCode()) {
    case kOSVersionNT3:
    case kOSVersionNT4:
    case kOSVersion2000:
    case kOSVersionXP:
        return true;
    default:
        return false;
    }
}
