// The database client layer's hooks over the language and the process layer.
#include "language/commands/DatabaseClientAnswers.h"

#include "db/DatabaseClientHooks.h"
#include "db/ProgressExchange.h"
#include "db/RelatedLookup.h"
#include "db/StructureSync.h"
#include "framework/core/MemoryShortageHooks.h"
#include "framework/core/RealNumbers.h"
#include "framework/files/PseudoResManager.h"
#include "framework/util/RuntimeServiceHooks.h"
#include "language/commands/ArrayCommands.h"
#include "language/commands/SearchSettingCommands.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/LanguageVocabulary.h"
#include "language/runtime/MethodNameTables.h"
#include "language/runtime/VariableSets.h"
#include "platform/toolbox/TbResources.h"
#include "process/LocalSemaphores.h"
#include "process/ProcessControl.h"
#include "process/ProcessScheduler.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"
#include "structure/OpenStructure.h"
#include "structure/UserAccess.h"

#include <vector>

namespace {

// The scheduler's switch flags saved by each hold of the synchronisation,
// given back in turn when it lets go.
std::vector<bool> sSchedulerHolds;

void HoldScheduler(bool hold, void*)
{
    if (hold) {
        sSchedulerHolds.push_back(NoSwitchFlag);
        NoSwitchFlag = true;
    } else if (!sSchedulerHolds.empty()) {
        NoSwitchFlag = sSchedulerHolds.back();
        sSchedulerHolds.pop_back();
    }
}

void ReportWithDetail(int16_t message, int16_t error, int16_t table, int32_t record, void*)
{
    ReportErrorWithDetail(message, error, table, record);
}

void ReportRuntime(int16_t message, int16_t error, void*)
{
    ReportRuntimeError(message, error);
}

void SetLanguageError(int16_t error, void*)
{
    LastLanguageError = error;
}

void UpdateOK(int16_t ok, void*)
{
    CurrentProcessVariables()->okStatus = ok;
    UpdateOKVariable();
}

// The security manager's answer for the current process's token. Group 0
// is no group: every check passes, even for a process without a token
// (which belongs to no group).
bool UserInGroup(int16_t group, void*)
{
    return group == 0 || IsUserInGroup(group, nullptr);
}

void SyncStructure(void*)
{
    SyncStructureDefinitions();
}

// The open structure's tables, as the query-line conversion counts them.
int16_t OpenTableCount(void*)
{
    const VStructure* structure = OpenStructure();
    return structure != nullptr ? structure->CountTables() : int16_t(0);
}

int16_t OpenFieldCount(int16_t table, void*)
{
    const VStructure* structure = OpenStructure();
    if (structure == nullptr || !structure->IsValidTable(table) || structure->TableDef(table) == nullptr)
        return 0;
    return structure->TableDef(table)->CountFields();
}

void AdjustBusyCount(int16_t process, bool decrement, void*)
{
    AdjustProcessBusyCount(process, decrement);
}

void SortAscending(ValueCell* array, void*)
{
    SortedArray key;
    key.cell = array;
    key.direction = 1;
    // A value that is no array stays as it is (the sort refuses it).
    (void)SortMultipleArrays(&key, 1);
}

} // namespace

DatabaseClientHooks LanguageDatabaseClientHooks()
{
    DatabaseClientHooks hooks;
    hooks.reportErrorWithDetail = &ReportWithDetail;
    // A failed load names the table and the record, like any detailed
    // report, and leaves its error in the language error word.
    hooks.reportTableError = &ReportWithDetail;
    hooks.reportRuntimeError = &ReportRuntime;
    hooks.setLanguageError = &SetLanguageError;
    hooks.updateOKVariable = &UpdateOK;
    hooks.isUserInGroup = &UserInGroup;
    hooks.syncStructureDefinitions = &SyncStructure;
    hooks.adjustBusyCount = &AdjustBusyCount;
    hooks.sortArrayAscending = &SortAscending;
    // A query into a variable writes its count where the destination
    // command named it.
    hooks.assignQueryDestination = [](int32_t value, void*) { AssignQueryDestinationVariable(value); };
    // Automatic relations search their related record with the layer's
    // related-record search (the choice among several included).
    hooks.findRecordByFieldValue = &FindRelatedRecordForLoad;
    // The server progress exchange of queries, relations, joins and sorts.
    InstallServerProgressExchange(&hooks);
    return hooks;
}

// Query lines are converted against the open structure, brought up to
// date first.
void OpenStructureQueryLines::SyncStructure()
{
    SyncStructureDefinitions();
}

int16_t OpenStructureQueryLines::TableCount()
{
    return OpenTableCount(nullptr);
}

int16_t OpenStructureQueryLines::FieldCount(int16_t table)
{
    return OpenFieldCount(table, nullptr);
}

StructureSyncHooks ProcessStructureSyncHooks()
{
    // The structure's synchronisation takes the processes' structure lock
    // and holds the scheduler on the running process while the table
    // states change. Nothing suspends it: no natively compiled code runs.
    StructureSyncHooks sync;
    sync.lockStructure = [](void*) { return WaitStructureLock(); };
    sync.unlockStructure = [](void*) { ReleaseStructureLock(); };
    sync.holdScheduler = &HoldScheduler;
    return sync;
}

RuntimeServiceHooks LanguageRuntimeServiceHooks()
{
    // The foundation's server-message dispatch and project-method list
    // reach the same synchronisation and the language's method indexes.
    RuntimeServiceHooks runtime{};
    runtime.syncStructureDefinitions = &SyncStructure;
    runtime.resetLastSyncTime = [](void*) { ForgetLastStructureSync(); };
    runtime.rebuildMethodNameIndex = [](bool rebuild, void*) { RebuildMethodNameIndex(rebuild); };
    return runtime;
}

MemoryShortageHooks PseudoResourceShortageHooks()
{
    // On a memory shortage the pseudo resource manager gives back its
    // purgeable data; the other caches the shortage asks of are not built.
    MemoryShortageHooks shortage{};
    shortage.purgePseudoResources = [](int32_t bytes, void*) { return PseudoPurgeMemory(bytes); };
    return shortage;
}
