// The form runtime's services for the drawing library: the delegate handed
// in, or the rule on the operating-system code while the null one holds it.
#include "framework/graphics/FormRuntimeServices.h"

#include "framework/core/VSystem.h"
#include "platform/toolbox/HookRegistry.h"

namespace {

NullFormRuntimeSystem sNullSystem;
FormRuntimeSystem* sSystem = &sNullSystem;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kSystemSlotListed = (RegisterDelegateSlot("FormRuntimeSystem",
    [](const void*) { return sSystem != &sNullSystem; }, nullptr), true);

} // namespace

bool NullFormRuntimeSystem::IsWindowsNT()
{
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

void SetFormRuntimeSystem(FormRuntimeSystem& system)
{
    sSystem = &system;
}

void ResetFormRuntimeSystem()
{
    sSystem = &sNullSystem;
}

bool IsWindowsNT()
{
    return sSystem->IsWindowsNT();
}
