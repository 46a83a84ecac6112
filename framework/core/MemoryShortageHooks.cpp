// The registered release routines and the shell's state that the
// memory-shortage handler shares with the application shell.
#include "framework/core/MemoryShortageHooks.h"

#include "platform/toolbox/HookRegistry.h"

namespace {
// Value-initialised, so each routine pointer and the context start as null, the unset state.
MemoryShortageHooks sHooks{};
}

int32_t gFrameworkStartedMarker = 0;
Handle gEmergencyReserve = nullptr;
bool gMemoryWasShort = false;
int32_t gMemoryShortageMinimum = kDefaultMemoryShortageMinimum;
uint32_t gLastMemoryShortageTicks = 0;

void SetMemoryShortageHooks(const MemoryShortageHooks& hooks)
{
    // A plain copy of the whole struct: a subsystem that adds one routine starts from
    // CurrentMemoryShortageHooks, fills in its field and passes the result back, or the routines
    // set before it are lost.
    sHooks = hooks;
}

namespace {
const HookTableRegistration kMemoryShortageHooksRegistration("MemoryShortageHooks",
    [] {
        // The context is left out: a table holding nothing else counts as unset.
        return AnyHookSet(
            sHooks.releasePictureCache, sHooks.releaseIconCache, sHooks.purgePseudoResources,
            sHooks.releaseProgramResources, sHooks.callPluginMemoryCallback, sHooks.releaseWebCacheA,
            sHooks.releaseWebCacheB, sHooks.releaseFormDrawingCaches, sHooks.flushSelectionCaches,
            sHooks.debuggerReleaseMemory, sHooks.showOutOfMemoryAlert);
    });
} // namespace

const MemoryShortageHooks& CurrentMemoryShortageHooks()
{
    return sHooks;
}
