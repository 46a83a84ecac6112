// The developer tools' delegate and its callers.
#include "language/runtime/DeveloperToolsHooks.h"

#include "platform/toolbox/HookRegistry.h"

namespace {

NullDeveloperToolsDelegate sNullDelegate;
DeveloperToolsDelegate* sDelegate = &sNullDelegate;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kDelegateSlotListed = (RegisterDelegateSlot("DeveloperToolsDelegate",
    [](const void*) { return sDelegate != &sNullDelegate; }, nullptr), true);

} // namespace

void SetDeveloperToolsDelegate(DeveloperToolsDelegate& delegate)
{
    sDelegate = &delegate;
}

void ResetDeveloperToolsDelegate()
{
    sDelegate = &sNullDelegate;
}

bool MethodEntriesLogged()
{
    return sDelegate->LogsMethods();
}

void DebugLogMethodEntry(int16_t methodId)
{
    sDelegate->LogMethodEntry(methodId);
}

void DebugLogMethodExit(int16_t methodId)
{
    sDelegate->LogMethodExit(methodId);
}

void DebugLogErrorCallStart()
{
    sDelegate->LogErrorCallStart();
}

void DebugLogErrorCallEnd()
{
    sDelegate->LogErrorCallEnd();
}

void LogCommandCall(int16_t command)
{
    sDelegate->LogCommandCall(command);
}

void LogCommandReturn()
{
    sDelegate->LogCommandReturn();
}

void RecordStackLowWater(int32_t bytesLeft)
{
    sDelegate->RecordStackLowWater(bytesLeft);
}

bool DebugWindowServiceInstalled()
{
    return sDelegate->ServicesDebugWindow();
}

void ServiceDebugWindowIfOpen()
{
    sDelegate->ServiceDebugWindow();
}
