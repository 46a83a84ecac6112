// The database layer's host delegate and its slots.
#include "db/DatabaseHostDelegate.h"

#include "platform/toolbox/HookRegistry.h"

#include <iterator>

namespace {

NullDatabaseHostDelegate sNullDelegate;
DatabaseHostDelegate* sDelegate = &sNullDelegate;

using Slot = DatabaseHostDelegate::Slot;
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
static_assert(std::size(kSlots) == std::size(kSlotNames));
const bool kSlotsListed = [] {
    for (size_t i = 0; i < std::size(kSlots); ++i)
        RegisterDelegateSlot(kSlotNames[i],
            [](const void* slot) { return sDelegate->Fills(*static_cast<const Slot*>(slot)); }, &kSlots[i]);
    return true;
}();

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
