// The database layer's host delegate and its slots.
#include "db/DatabaseHostDelegate.h"

#include "platform/toolbox/HookRegistry.h"

namespace {

NullDatabaseHostDelegate sNullDelegate;
// Starts on the null delegate, so DatabaseHost() has an object to return before a host layer is
// set and again after a reset.
DatabaseHostDelegate* sDelegate = &sNullDelegate;

using Slot = DatabaseHostDelegate::Slot;
// kSlots[i] and kSlotNames[i] must describe the same routine. RegisterDelegateSlots takes both
// arrays with one N, so a missing entry fails to compile, but entries in a different order would
// be registered under each other's names.
constexpr Slot kSlots[] = {Slot::kChartEntryPoint, Slot::kOpenExternalWindow, Slot::kFindExternalWindowIndex,
    Slot::kCloseExternalWindow, Slot::kMoveExternalWindow, Slot::kScreenBounds, Slot::kTableWindowSize,
    Slot::kWindowStagger, Slot::kIsTableVisible, Slot::kPrepareWizard, Slot::kRunWizard,
    Slot::kBroadcastFormEvent, Slot::kLanguageError, Slot::kClearLanguageError, Slot::kSaveRejected};
constexpr const char* kSlotNames[] = {"DatabaseHostDelegate.chartEntryPoint",
    "DatabaseHostDelegate.openExternalWindow", "DatabaseHostDelegate.findExternalWindowIndex",
    "DatabaseHostDelegate.closeExternalWindow", "DatabaseHostDelegate.moveExternalWindow",
    "DatabaseHostDelegate.screenBounds", "DatabaseHostDelegate.tableWindowSize",
    "DatabaseHostDelegate.windowStagger", "DatabaseHostDelegate.isTableVisible",
    "DatabaseHostDelegate.prepareWizard", "DatabaseHostDelegate.runWizard",
    "DatabaseHostDelegate.broadcastFormEvent", "DatabaseHostDelegate.languageError",
    "DatabaseHostDelegate.clearLanguageError", "DatabaseHostDelegate.saveRejected"};
// The lambda reads sDelegate when it is asked, not at registration, so the answer follows later
// Set and Reset calls. It gets back the address of an element of kSlots.
const bool kSlotsListed = RegisterDelegateSlots(kSlotNames, kSlots,
    [](const void* slot) { return sDelegate->Fills(*static_cast<const Slot*>(slot)); });

} // namespace

void SetDatabaseHostDelegate(DatabaseHostDelegate& delegate)
{
    sDelegate = &delegate;
}

void ResetDatabaseHostDelegate()
{
    sDelegate = &sNullDelegate;
}

DatabaseHostDelegate& DatabaseHost()
{
    return *sDelegate;
}
