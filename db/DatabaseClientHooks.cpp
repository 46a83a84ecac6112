#include "db/DatabaseClientHooks.h"

#include "db/StructureSync.h"

#include "platform/toolbox/HookRegistry.h"

#include <map>

namespace {

DatabaseClientHooks sHooks;
std::map<int16_t, int32_t> sBusyCounts;

const HookTableRegistration kDatabaseClientHooksRegistration("DatabaseClientHooks", [] {
    return AnyHookSet(sHooks.reportErrorWithDetail, sHooks.reportTableError, sHooks.reportRuntimeError,
        sHooks.setLanguageError, sHooks.updateOKVariable, sHooks.assignQueryDestination, sHooks.isUserInGroup,
        sHooks.syncStructureDefinitions, sHooks.findRecordByFieldValue, sHooks.runServerProgressExchange,
        sHooks.adjustBusyCount, sHooks.sortArrayAscending);
});

} // namespace

void SetDatabaseClientHooks(const DatabaseClientHooks& hooks)
{
    sHooks = hooks;
}

void DbReportErrorWithDetail(int16_t message, int16_t error, int16_t table, int32_t record)
{
    if (sHooks.reportErrorWithDetail != nullptr)
        sHooks.reportErrorWithDetail(message, error, table, record, sHooks.context);
}

void DbReportTableError(int16_t message, int16_t error, int16_t table, int32_t record)
{
    if (sHooks.reportTableError != nullptr)
        sHooks.reportTableError(message, error, table, record, sHooks.context);
}

void DbReportRuntimeError(int16_t message, int16_t error)
{
    if (sHooks.reportRuntimeError != nullptr)
        sHooks.reportRuntimeError(message, error, sHooks.context);
}

void DbSetLanguageError(int16_t error)
{
    if (sHooks.setLanguageError != nullptr)
        sHooks.setLanguageError(error, sHooks.context);
}

void DbUpdateOKVariable(int16_t ok)
{
    if (sHooks.updateOKVariable != nullptr)
        sHooks.updateOKVariable(ok, sHooks.context);
}

void DbAssignQueryDestination(int32_t value)
{
    if (sHooks.assignQueryDestination != nullptr)
        sHooks.assignQueryDestination(value, sHooks.context);
}

bool DbIsUserInGroup(int16_t group)
{
    return sHooks.isUserInGroup == nullptr || sHooks.isUserInGroup(group, sHooks.context);
}

void DbSyncStructureDefinitions()
{
    if (sHooks.syncStructureDefinitions != nullptr)
        sHooks.syncStructureDefinitions(sHooks.context);
    else
        SyncStructureDefinitions();
}

int32_t DbFindRecordByFieldValue(int16_t table, int16_t field, const FieldValue& value, int16_t option)
{
    if (sHooks.findRecordByFieldValue == nullptr)
        return -2;
    return sHooks.findRecordByFieldValue(table, field, value, option, sHooks.context);
}

bool DbRunServerProgressExchange(int16_t titleItem, int32_t maximum)
{
    return sHooks.runServerProgressExchange != nullptr
        && sHooks.runServerProgressExchange(titleItem, maximum, sHooks.context);
}

void DbAdjustBusyCount(int16_t process, bool decrement)
{
    if (sHooks.adjustBusyCount != nullptr) {
        sHooks.adjustBusyCount(process, decrement, sHooks.context);
        return;
    }
    sBusyCounts[process] += decrement ? -1 : 1;
}

void DbSortArrayAscending(ValueCell* array)
{
    if (sHooks.sortArrayAscending != nullptr)
        sHooks.sortArrayAscending(array, sHooks.context);
}

int32_t DatabaseBusyCount(int16_t process)
{
    auto it = sBusyCounts.find(process);
    return it == sBusyCounts.end() ? 0 : it->second;
}
