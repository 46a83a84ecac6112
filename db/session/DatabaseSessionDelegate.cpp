// The database session's delegate and its slots.
#include "db/session/DatabaseSessionDelegate.h"

#include "platform/toolbox/HookRegistry.h"

namespace {

NullDatabaseSessionDelegate sNullDelegate;
// Not owned and never null: it starts at the null delegate and a reset returns it there, so
// callers need no check.
DatabaseSessionDelegate* sDelegate = &sNullDelegate;

using Slot = DatabaseSessionDelegate::Slot;
// Runs parallel to kSlotNames, so a new slot goes into both at the same position: kRunCode and its
// name both stand at index 10.
constexpr Slot kSlots[] = {Slot::kAlert, Slot::kRuntimeError, Slot::kUseCompiledCode, Slot::kStartCompiledCode,
    Slot::kMethodTableLoaded, Slot::kApplyLook, Slot::kDatabaseOpened, Slot::kDatabaseClosed,
    Slot::kQuitApplication, Slot::kCloseBackupSegments, Slot::kRunCode, Slot::kCompiled,
    Slot::kCompiledStartupMethod, Slot::kAfterMethod, Slot::kStartupDone, Slot::kUpdateMainWindow,
    Slot::kApplyPendingMenuBar};
constexpr const char* kSlotNames[] = {"DatabaseSessionDelegate.alert", "DatabaseSessionDelegate.runtimeError",
    "DatabaseSessionDelegate.useCompiledCode", "DatabaseSessionDelegate.startCompiledCode",
    "DatabaseSessionDelegate.methodTableLoaded", "DatabaseSessionDelegate.applyLook",
    "DatabaseSessionDelegate.databaseOpened", "DatabaseSessionDelegate.databaseClosed",
    "DatabaseSessionDelegate.quitApplication", "DatabaseSessionDelegate.closeBackupSegments",
    "DatabaseSessionDelegate.runCode", "DatabaseSessionDelegate.compiled",
    "DatabaseSessionDelegate.compiledStartupMethod", "DatabaseSessionDelegate.afterMethod",
    "DatabaseSessionDelegate.startupDone", "DatabaseSessionDelegate.updateMainWindow",
    "DatabaseSessionDelegate.applyPendingMenuBar"};
// The initializer is what registers the slots, during static initialization. The lambda reads
// sDelegate at each call, so the answer follows the delegate set at that moment.
const bool kSlotsListed = RegisterDelegateSlots(kSlotNames, kSlots,
    [](const void* slot) { return sDelegate->Fills(*static_cast<const Slot*>(slot)); });

} // namespace

void SetDatabaseSessionDelegate(DatabaseSessionDelegate& delegate)
{
    sDelegate = &delegate;
}

void ResetDatabaseSessionDelegate()
{
    sDelegate = &sNullDelegate;
}

// A reference kept across a set or reset still names the earlier delegate.
DatabaseSessionDelegate& SessionDelegate()
{
    return *sDelegate;
}
