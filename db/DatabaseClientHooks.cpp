/*
 * Routes the database layer's calls to the layers above through one replaceable delegate pointer,
 * shared by the whole program. The pointer starts at a built-in null delegate and returns to it on
 * reset, so the forwarding functions call through it without a null check. The null delegate keeps
 * busy counts in a map here, which can be read back whichever delegate is set. The structure
 * synchronisation call goes straight to its own routine instead of through the pointer.
 */
#include "db/DatabaseClientHooks.h"

#include "db/ProgressExchange.h"
#include "platform/toolbox/HookRegistry.h"
#include "db/StructureSync.h"

#include <map>

namespace {

NullDatabaseClientDelegate sNullDelegate;
DatabaseClientDelegate* sDelegate = &sNullDelegate;
std::map<int16_t, int32_t> sBusyCounts;

using Slot = DatabaseClientDelegate::Slot;
// Must keep the same order as kSlotNames: the two lists are matched by position, so a new slot
// goes at the same place in both.
constexpr Slot kSlots[] = {Slot::kReportErrorWithDetail, Slot::kReportTableError, Slot::kReportRuntimeError,
    Slot::kSetLanguageError, Slot::kUpdateOKVariable, Slot::kAssignQueryDestination, Slot::kIsUserInGroup,
    Slot::kFindRecordByFieldValue, Slot::kRunServerProgressExchange, Slot::kAdjustBusyCount, Slot::kSortArrayAscending,
    Slot::kSyncSuspended, Slot::kLockStructure, Slot::kUnlockStructure, Slot::kHoldScheduler};
constexpr const char* kSlotNames[] = {"DatabaseClientDelegate.reportErrorWithDetail",
    "DatabaseClientDelegate.reportTableError", "DatabaseClientDelegate.reportRuntimeError",
    "DatabaseClientDelegate.setLanguageError", "DatabaseClientDelegate.updateOKVariable",
    "DatabaseClientDelegate.assignQueryDestination", "DatabaseClientDelegate.isUserInGroup",
    "DatabaseClientDelegate.findRecordByFieldValue", "DatabaseClientDelegate.runServerProgressExchange",
    "DatabaseClientDelegate.adjustBusyCount", "DatabaseClientDelegate.sortArrayAscending",
    "DatabaseClientDelegate.syncSuspended", "DatabaseClientDelegate.lockStructure",
    "DatabaseClientDelegate.unlockStructure", "DatabaseClientDelegate.holdScheduler"};
// The initialiser is there for its side effect, registering the slots at static initialisation.
// The lambda reads sDelegate when it is called, so the answer follows the delegate set at that
// moment.
const bool kSlotsListed = RegisterDelegateSlots(kSlotNames, kSlots,
    [](const void* slot) { return sDelegate->Fills(*static_cast<const Slot*>(slot)); });

} // namespace

void NullDatabaseClientDelegate::AdjustBusyCount(int16_t process, bool decrement)
{
    // A process seen for the first time starts at 0. Two raises and one lowering leave 1; a
    // lowering that comes first leaves -1, as nothing clamps the count.
    sBusyCounts[process] += decrement ? -1 : 1;
}

bool NullDatabaseClientDelegate::RunServerProgressExchange(int16_t titleItem, int32_t maximum)
{
    return RunDatabaseProgressExchange(titleItem, maximum);
}

void SetDatabaseClientDelegate(DatabaseClientDelegate& delegate)
{
    // Only the address is kept, and sBusyCounts is neither cleared nor handed to the new delegate.
    sDelegate = &delegate;
}

void ResetDatabaseClientDelegate()
{
    sDelegate = &sNullDelegate;
}

DatabaseClientDelegate& DatabaseClient()
{
    return *sDelegate;
}

void DbReportErrorWithDetail(int16_t message, int16_t error, int16_t table, int32_t record)
{
    sDelegate->ReportErrorWithDetail(message, error, table, record);
}

void DbReportTableError(int16_t message, int16_t error, int16_t table, int32_t record)
{
    sDelegate->ReportTableError(message, error, table, record);
}

void DbReportRuntimeError(int16_t message, int16_t error)
{
    sDelegate->ReportRuntimeError(message, error);
}

void DbSetLanguageError(int16_t error)
{
    sDelegate->SetLanguageError(error);
}

void DbUpdateOKVariable(int16_t ok)
{
    sDelegate->UpdateOKVariable(ok);
}

void DbAssignQueryDestination(int32_t value)
{
    sDelegate->AssignQueryDestination(value);
}

bool DbIsUserInGroup(int16_t group)
{
    return sDelegate->IsUserInGroup(group);
}

void DbSyncStructureDefinitions()
{
    SyncStructureDefinitions();
}

int32_t DbFindRecordByFieldValue(int16_t table, int16_t field, const FieldValue& value, int16_t option)
{
    return sDelegate->FindRecordByFieldValue(table, field, value, option);
}

bool DbRunServerProgressExchange(int16_t titleItem, int32_t maximum)
{
    return sDelegate->RunServerProgressExchange(titleItem, maximum);
}

void DbAdjustBusyCount(int16_t process, bool decrement)
{
    sDelegate->AdjustBusyCount(process, decrement);
}

void DbSortArrayAscending(ValueCell* array)
{
    sDelegate->SortArrayAscending(array);
}

int32_t DatabaseBusyCount(int16_t process)
{
    // Uses find rather than the index operator, so asking about an unknown process answers 0
    // without adding an entry.
    auto it = sBusyCounts.find(process);
    return it == sBusyCounts.end() ? 0 : it->second;
}
