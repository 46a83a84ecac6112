// The runtime services' hooks into the subsystems above, as registered;
// unset hooks keep their documented defaults.
#include "framework/util/RuntimeServiceHooks.h"

#include "platform/toolbox/HookRegistry.h"

namespace {

// Zero-initialised, so every hook starts as a null pointer, which is what unset means here.
RuntimeServiceHooks sHooks = {};

} // namespace

void SetRuntimeServiceHooks(const RuntimeServiceHooks& hooks)
{
    // The table is copied, so the caller's struct may be a temporary, but what its context points
    // to must stay valid while the hooks are in use. A hook left null in the new table becomes
    // unset even if it was set before.
    sHooks = hooks;
}

namespace {
const HookTableRegistration kRuntimeServiceHooksRegistration("RuntimeServiceHooks",
    [] {
        // Evaluated when the lambda is called, so it sees the table as it is then. Each hook is
        // named by hand, context excepted: a hook added to the struct must be added here too, or a
        // table holding only that one would count as unset.
        return AnyHookSet(
            sHooks.specialProcess, sHooks.restorePatchedTrap, sHooks.shutdownSchedulerEvents,
            sHooks.processTableCount, sHooks.processRecordAt, sHooks.disposeProcessRecord,
            sHooks.disposeProcessTable, sHooks.schedulerFinalCleanup, sHooks.terminateApplication,
            sHooks.modalSectionMarker, sHooks.clearShellModalFlag, sHooks.shellModeByte,
            sHooks.shellModeSwitch, sHooks.programResFile, sHooks.languageContextFlags,
            sHooks.resolveRelatedFieldPath, sHooks.rebuildMethodNameIndex,
            sHooks.refreshLanguageDefinitions, sHooks.syncStructureDefinitions,
            sHooks.resetLastSyncTime, sHooks.refreshTableDefinition, sHooks.passwordSystemOn,
            sHooks.userOrGroupRecord, sHooks.userNumberOfListIndex, sHooks.userListEntryName,
            sHooks.explorerRefreshA, sHooks.explorerRefreshB, sHooks.explorerRefreshC,
            sHooks.explorerRefreshD, sHooks.designListener, sHooks.resNotification,
            sHooks.debuggerForgetFormObjects, sHooks.toolboxSlotInit);
    });
} // namespace

const RuntimeServiceHooks& CurrentRuntimeServiceHooks()
{
    return sHooks;
}
