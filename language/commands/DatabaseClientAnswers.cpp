// The database client layer's delegate and hooks over the language and the process layer.
#include "language/commands/DatabaseClientAnswers.h"

#include "db/DatabaseClientHooks.h"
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

void HoldRunningProcess(bool hold)
{
    if (hold) {
        sSchedulerHolds.push_back(NoSwitchFlag);
        NoSwitchFlag = true;
    } else if (!sSchedulerHolds.empty()) {
        NoSwitchFlag = sSchedulerHolds.back();
        sSchedulerHolds.pop_back();
    }
}

void ReportWithDetail(int16_t message, int16_t error, int16_t table, int32_t record)
{
    ReportErrorWithDetail(message, error, table, record);
}

void ReportRuntime(int16_t message, int16_t error)
{
    ReportRuntimeError(message, error);
}

void SetLanguageErrorWord(int16_t error)
{
    LastLanguageError = error;
}

void UpdateOK(int16_t ok)
{
    CurrentProcessVariables()->okStatus = ok;
    UpdateOKVariable();
}

// The security manager's answer for the current process's token. Group 0
// is no group: every check passes, even for a process without a token
// (which belongs to no group).
bool UserInGroup(int16_t group)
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

void AdjustBusyCountOf(int16_t process, bool decrement)
{
    AdjustProcessBusyCount(process, decrement);
}

void SortAscending(ValueCell* array)
{
    SortedArray key;
    key.cell = array;
    key.direction = 1;
    // A value that is no array stays as it is (the sort refuses it).
    (void)SortMultipleArrays(&key, 1);
}

// The language's answers to the database client layer; its server
// progress exchange of queries, relations, joins and sorts is the layer's
// own. The structure's synchronisation takes the processes' structure lock
// and holds the scheduler on the running process while the table states
// change. Nothing suspends it: no natively compiled code runs.
class LanguageDatabaseClientDelegate final : public NullDatabaseClientDelegate {
public:
    bool Fills(Slot slot) const override { return slot != Slot::kSyncSuspended; }
    void ReportErrorWithDetail(int16_t message, int16_t error, int16_t table, int32_t record) override
    {
        ReportWithDetail(message, error, table, record);
    }
    // A failed load names the table and the record, like any detailed
    // report, and leaves its error in the language error word.
    void ReportTableError(int16_t message, int16_t error, int16_t table, int32_t record) override
    {
        ReportWithDetail(message, error, table, record);
    }
    void ReportRuntimeError(int16_t message, int16_t error) override { ReportRuntime(message, error); }
    void SetLanguageError(int16_t error) override { SetLanguageErrorWord(error); }
    void UpdateOKVariable(int16_t ok) override { UpdateOK(ok); }
    // A query into a variable writes its count where the destination
    // command named it.
    void AssignQueryDestination(int32_t value) override { AssignQueryDestinationVariable(value); }
    bool IsUserInGroup(int16_t group) override { return UserInGroup(group); }
    // Automatic relations search their related record with the layer's
    // related-record search (the choice among several included).
    int32_t FindRecordByFieldValue(int16_t table, int16_t field, const FieldValue& value, int16_t option) override
    {
        return FindRelatedRecordForLoad(table, field, value, option, nullptr);
    }
    void AdjustBusyCount(int16_t process, bool decrement) override { AdjustBusyCountOf(process, decrement); }
    void SortArrayAscending(ValueCell* array) override { SortAscending(array); }
    bool LockStructure() override { return WaitStructureLock(); }
    void UnlockStructure() override { ReleaseStructureLock(); }
    void HoldScheduler(bool hold) override { HoldRunningProcess(hold); }
};

LanguageDatabaseClientDelegate sDatabaseClient;

} // namespace

DatabaseClientDelegate& LanguageDatabaseClient()
{
    return sDatabaseClient;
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
