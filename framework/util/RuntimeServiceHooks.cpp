// The runtime services' hooks into the subsystems above, as registered;
// unset hooks keep their documented defaults.
#include "framework/util/RuntimeServiceHooks.h"

#include "framework/files/PseudoResHooks.h"
#include "platform/toolbox/HookRegistry.h"

namespace {

RuntimeServiceHooks sHooks = {};

} // namespace

void SetRuntimeServiceHooks(const RuntimeServiceHooks& hooks)
{
    sHooks = hooks;
}

namespace {
const HookTableRegistration kRuntimeServiceHooksRegistration("RuntimeServiceHooks",
    [] {
        return AnyHookSet(
            sHooks.setProcessWaitFlag, sHooks.frontProcess, sHooks.specialProcess, sHooks.processState,
            sHooks.checkTimeSlice, sHooks.restorePatchedTrap, sHooks.shutdownSchedulerEvents,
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

int16_t HookCurrentProcess()
{
    const PseudoResHooks& pseudo = CurrentPseudoResHooks();
    return pseudo.currentProcessNumber != nullptr ? pseudo.currentProcessNumber(pseudo.context) : 0;
}

int16_t HookFrontProcess()
{
    return sHooks.frontProcess != nullptr ? sHooks.frontProcess(sHooks.context) : 0;
}
