// The developer-tools hook table and its guarded callers.
#include "language/runtime/DeveloperToolsHooks.h"

#include "platform/toolbox/HookRegistry.h"

namespace {

DeveloperToolsHooks sHooks{};

const HookTableRegistration kDeveloperToolsHooksRegistration("DeveloperToolsHooks", [] {
    return AnyHookSet(sHooks.logMethodEntry, sHooks.logMethodExit, sHooks.logErrorCallStart, sHooks.logErrorCallEnd,
        sHooks.logCommandCall, sHooks.logCommandReturn, sHooks.recordStackLowWater, sHooks.serviceDebugWindow);
});

} // namespace

void SetDeveloperToolsHooks(const DeveloperToolsHooks& hooks)
{
    sHooks = hooks;
}

bool MethodEntriesLogged()
{
    return sHooks.logMethodEntry != nullptr || sHooks.logMethodExit != nullptr;
}

void DebugLogMethodEntry(int16_t methodId)
{
    if (sHooks.logMethodEntry != nullptr)
        sHooks.logMethodEntry(methodId, sHooks.context);
}

void DebugLogMethodExit(int16_t methodId)
{
    if (sHooks.logMethodExit != nullptr)
        sHooks.logMethodExit(methodId, sHooks.context);
}

void DebugLogErrorCallStart()
{
    if (sHooks.logErrorCallStart != nullptr)
        sHooks.logErrorCallStart(sHooks.context);
}

void DebugLogErrorCallEnd()
{
    if (sHooks.logErrorCallEnd != nullptr)
        sHooks.logErrorCallEnd(sHooks.context);
}

void LogCommandCall(int16_t command)
{
    if (sHooks.logCommandCall != nullptr)
        sHooks.logCommandCall(command, sHooks.context);
}

void LogCommandReturn()
{
    if (sHooks.logCommandReturn != nullptr)
        sHooks.logCommandReturn(sHooks.context);
}

void RecordStackLowWater(int32_t bytesLeft)
{
    if (sHooks.recordStackLowWater != nullptr)
        sHooks.recordStackLowWater(bytesLeft, sHooks.context);
}

bool DebugWindowServiceInstalled()
{
    return sHooks.serviceDebugWindow != nullptr;
}

void ServiceDebugWindowIfOpen()
{
    if (sHooks.serviceDebugWindow != nullptr)
        sHooks.serviceDebugWindow(sHooks.context);
}
