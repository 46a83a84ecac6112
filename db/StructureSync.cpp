/*
 * Re-reads the table list and the table definitions from a source the caller sets, no more often
 * than the interval allows, and refits the table states to what changed.
 * SyncStructureDefinitionsCore tests the cheap conditions first, takes the structure lock, tests
 * the interval again, then contacts the server, reloads the list and refreshes the tables one by
 * one. The structure, the source, the time of the last run and the replaced definitions are shared
 * file-level state, so SetStructureSyncSource must come before a synchronisation can run. The
 * remaining functions search definitions with their nested subtables and follow relations from
 * table to table.
 */
#include "db/StructureSync.h"

#include "db/DatabaseClientHooks.h"
#include "db/TableState.h"

#include "net/RequestChannel.h"

#include "protocol/FieldTypes.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/util/BitFields.h"
#include "platform/toolbox/TbTime.h"

#include <memory>
#include <vector>

namespace {

constexpr int32_t kTableBits = kBitField256Size;

VStructure* sStructure = nullptr;
VStructureSource* sSource = nullptr;
// Definitions' contents a synchronisation replaced, kept for whatever may
// still point into their subtables.
std::vector<std::unique_ptr<VTableDef>> sRetired;
uint32_t sLastSync = 0;
bool sSynced = false;
bool sRunning = false;
int32_t sSyncCount = 0;

// The subtraction is unsigned, so it survives a wrap of the tick counter: a last run at 0xFFFFFF00
// and a present tick of 0x100 give 0x200, or 512 ticks, which is not yet past 600. The comparison
// is strict, so exactly 600 ticks are still too early.
bool IntervalPassed()
{
    return !sSynced || TbTickCount() - sLastSync > kStructureSyncInterval;
}

// Holds the scheduler on the running process for as long as it lives.
class SchedulerHold {
public:
    SchedulerHold()
    {
        DatabaseClient().HoldScheduler(true);
    }
    ~SchedulerHold()
    {
        DatabaseClient().HoldScheduler(false);
    }
    // A copy would release the hold a second time when it was destroyed.
    SchedulerHold(const SchedulerHold&) = delete;
    SchedulerHold& operator=(const SchedulerHold&) = delete;
};

// Equality is tested separately because FindTableDefContaining compares subtables only, not the
// definition it starts from.
bool Contains(const VTableDef* definition, const VTableDef* target, int depth)
{
    return definition == target || (depth < 8 && FindTableDefContaining(definition, target) != nullptr);
}

} // namespace

void SetStructureSyncSource(VStructure* structure, VStructureSource* source)
{
    sStructure = structure;
    sSource = source;
    // This frees the replaced definitions, so nothing may still use a pointer into them when the
    // source is set.
    sRetired.clear();
    sSynced = false;
    if (structure != nullptr && source != nullptr) {
        // Setting a source counts as a synchronisation: the next one waits for the interval unless
        // ForgetLastStructureSync is called.
        sLastSync = TbTickCount();
        sSynced = true;
    }
}

void ForgetLastStructureSync()
{
    sSynced = false;
}

int32_t StructureSyncCount()
{
    return sSyncCount;
}

// --- synchronisation ---

void SyncStructureDefinitions()
{
    SyncStructureDefinitionsCore();
}

void SyncStructureDefinitionsB(int32_t)
{
    SyncStructureDefinitionsCore();
}

void SyncStructureDefinitionsC()
{
    SyncStructureDefinitionsCore();
}

void SyncStructureDefinitionsCore()
{
    // sRunning turns away a call made from within a running synchronisation. The comparison with
    // DatabaseStructure keeps a refit from reaching states that describe another structure.
    if (sStructure == nullptr || sSource == nullptr || sRunning || DatabaseStructure() != sStructure)
        return;
    if (DatabaseClient().SyncSuspended())
        return;
    if (!IntervalPassed())
        return;
    if (!DatabaseClient().LockStructure())
        return;
    // Another process may have synchronised while this one waited for the lock.
    if (IntervalPassed()) {
        sRunning = true;
        // The reply brings the notices of the resources other clients
        // changed; the request channel hands them to the structure file.
        // A hello that fails brings no notices; the tables are read again
        // all the same, and the next interval asks once more.
        (void)SendServerRequest(req_hello, EmptyRequest{});
        {
            SchedulerHold hold;
            // A list that does not reload keeps the tables already known; the next
            // interval tries again.
            (void)ReloadTableList();
            // The count is read again on each pass, so tables that ReloadTableList has just
            // appended are visited too.
            for (int16_t table = 1; table <= sStructure->CountTables(); ++table)
                RefreshTableDef(table);
        }
        // Taken after the work, so the interval runs from the end of a synchronisation.
        sLastSync = TbTickCount();
        sSynced = true;
        ++sSyncCount;
        sRunning = false;
    }
    DatabaseClient().UnlockStructure();
}

bool ReloadTableList()
{
    if (sStructure == nullptr || sSource == nullptr)
        return true;
    const int16_t oldCount = sStructure->CountTables();
    int16_t added = 0;
    // A failed read and an unchanged list give the same answer, so true does not prove that the
    // list was read.
    if (sStructure->AddNewTables(*sSource, &added) != 0 || added == 0)
        return true;
    // The structure has the new tables; a failure to make their states leaves
    // them unusable until the next synchronisation, which tries again.
    (void)AddNewTables(oldCount);
    return false;
}

bool AddNewTables(int16_t oldCount)
{
    if (sStructure == nullptr || sStructure->CountTables() <= oldCount)
        return false;
    UpdateAllRecordBuffers();
    return true;
}

void RefreshTableDef(int16_t table)
{
    if (sStructure == nullptr || sSource == nullptr)
        return;
    std::unique_ptr<VTableDef> retired;
    // Without a retired definition nothing was replaced, and the states need no refit.
    if (sStructure->ReloadTableDef(*sSource, table, &retired) != 0 || retired == nullptr)
        return;
    // The old definition is stored before the refit, so it is still alive while the states are
    // being adjusted.
    sRetired.push_back(std::move(retired));
    RefitTableStates(table);
}

void UpdateRecordBuffersForDef(const VTableDef* definition)
{
    const int16_t table = TableNumberOfDef(definition);
    // 0 means "no owner" here but "every table" to RefitTableStates, so it must not be passed on.
    if (table != 0)
        RefitTableStates(table);
}

void UpdateAllRecordBuffers()
{
    RefitTableStates(0);
}

void UpdateRecordBuffer(TableState& state)
{
    RefitTableState(state);
}

// --- definitions and contexts ---

const VTableDef* FindTableDefContaining(const VTableDef* definition, const VTableDef* target)
{
    if (definition == nullptr || target == nullptr)
        return nullptr;
    // The search goes depth first and returns the direct holder, not the outermost table: if a
    // table holds subtable A and A holds subtable B, a search for B from the table returns A.
    for (int16_t field = 1; field <= definition->CountFields(); ++field) {
        const VTableDef* subtable = definition->Subtable(field);
        if (subtable == nullptr)
            continue;
        if (subtable == target)
            return definition;
        if (const VTableDef* found = FindTableDefContaining(subtable, target))
            return found;
    }
    return nullptr;
}

const VTableDef* FindParentDef(const VTableDef* target)
{
    const VStructure* structure = DatabaseStructure();
    if (structure == nullptr)
        return nullptr;
    for (int16_t table = 1; table <= structure->CountTables(); ++table)
        if (const VTableDef* found = FindTableDefContaining(structure->TableDef(table), target))
            return found;
    return nullptr;
}

int16_t TableNumberOfDef(const VTableDef* definition)
{
    const VStructure* structure = DatabaseStructure();
    if (structure == nullptr || definition == nullptr)
        return 0;
    for (int16_t table = 1; table <= structure->CountTables(); ++table)
        if (Contains(structure->TableDef(table), definition, 0))
            return table;
    return 0;
}

FieldContextBlock* FindSubtableContext(const VTableDef* subtable)
{
    return TableContextOfDef(subtable);
}

// Example: table 1 relates to 2, 2 relates to 3, and set holds 3. Walking table 1 goes into 2,
// which finds 3 in set and returns true, so 2 is added to set and the call for 1 returns true.
// Table 1 itself is not added; that is left to the caller.
bool MarkReachableTables(uint8_t set[32], uint8_t visited[32], const VTableDef* definition)
{
    const VStructure* structure = DatabaseStructure();
    if (definition == nullptr || structure == nullptr)
        return false;
    bool reached = false;
    for (int16_t field = 1; field <= definition->CountFields(); ++field) {
        if (const VTableDef* subtable = definition->Subtable(field)) {
            // The call stands before the "or" so that it runs even when reached is already true;
            // otherwise tables behind this subtable would not be marked.
            reached = MarkReachableTables(set, visited, subtable) || reached;
            continue;
        }
        const int16_t related = definition->RelatedTable(field);
        if (related <= 0 || !structure->IsValidTable(related) || definition->FieldType(field) == kFieldSubtable)
            continue;
        // Tested before visited: a table already walked and found to lead to a member is in both
        // sets and must count as reached.
        if (BitFieldTest(set, related, kTableBits)) {
            reached = true;
            continue;
        }
        if (BitFieldTest(visited, related, kTableBits))
            continue;
        // Marked before the descent, so relations that form a circle end instead of recursing
        // forever.
        BitFieldSet(visited, related, kTableBits);
        if (MarkReachableTables(set, visited, structure->TableDef(related))) {
            BitFieldSet(set, related, kTableBits);
            reached = true;
        }
    }
    return reached;
}
