// The developer tools' delegate and its callers.
#include "language/runtime/DeveloperToolsHooks.h"

#include "platform/toolbox/HookRegistry.h"

namespace {

NullDeveloperToolsDelegate sNullDelegate;
DeveloperToolsDelegate* sDelegate = &sNullDelegate;
// Whether a delegate other than the null one holds the slot, set as one is
// handed in: while none does, every routine below answers as the null one
// would (nothing logged, no debug window, no low-water mark) without a call
// through it; while one does, it is asked each time.
bool sToolsHandedIn = false;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kDelegateSlotListed = (RegisterDelegateSlot("DeveloperToolsDelegate",
    [](const void*) { return sDelegate != &sNullDelegate; }, nullptr), true);

} // namespace

void SetDeveloperToolsDelegate(DeveloperToolsDelegate& delegate)
{
    sDelegate = &delegate;
    sToolsHandedIn = sDelegate != &sNullDelegate;
}

void ResetDeveloperToolsDelegate()
{
    sDelegate = &sNullDelegate;
    sToolsHandedIn = false;
}

bool MethodEntriesLogged()
{
    return sToolsHandedIn && sDelegate->LogsMethods();
}

void DebugLogMethodEntry(int16_t methodId)
{
    if (sToolsHandedIn)
        sDelegate->LogMethodEntry(methodId);
}

void DebugLogMethodExit(int16_t methodId)
{
    if (sToolsHandedIn)
        sDelegate->LogMethodExit(methodId);
}

void DebugLogErrorCallStart()
{
    if (sToolsHandedIn)
        sDelegate->LogErrorCallStart();
}

void DebugLogErrorCallEnd()
{
    if (sToolsHandedIn)
        sDelegate->LogErrorCallEnd();
}

void LogCommandCall(int16_t command)
{
    if (sToolsHandedIn)
        sDelegate->LogCommandCall(command);
}

void LogCommandReturn()
{
    if (sToolsHandedIn)
        sDelegate->LogCommandReturn();
}

void RecordStackLowWater(int32_t bytesLeft)
{
    if (sToolsHandedIn)
        sDelegate->RecordStackLowWater(bytesLeft);
}

bool DebugWindowServiceInstalled()
{
    return sToolsHandedIn && sDelegate->ServicesDebugWindow();
}

void ServiceDebugWindowIfOpen()
{
    if (sToolsHandedIn)
        sDelegate->ServiceDebugWindow();
}
