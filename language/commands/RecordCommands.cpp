// The record commands.
#include "language/commands/RecordCommands.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"

#include "language/commands/TableQueryCommands.h"

#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/FieldValues.h"
#include "language/runtime/MethodExecution.h"

#include "db/TableState.h"
#include "protocol/RecordBuffer.h"

namespace {

// The table of an optional first argument (a table reference), else the
// process's default table, else the running method's table; 0 when none
// gives one.
int16_t TableArgument(const CommandFrame* frame)
{
    FieldReference reference;
    if (FieldReferenceFromToken(ArgRecord(frame, 1), &reference) && reference.table > 0)
        return reference.table;
    return OptionalTableArgument(frame);
}

} // namespace

void CmdPrepareNewRecord(CommandFrame* frame)
{
    const int16_t table = TableArgument(frame);
    if (table == 0 || GetTableState(table) == nullptr) {
        RaiseCommandError(kErrNoTable);
        return;
    }
    const DatabaseProcess& process = CurrentDatabaseProcess();
    (void)LoadCurrentRecord(kNewRecord, table, process.allManyToOne, process.allOneToMany);   // errors reported by the load
}

// True when the field's bit is set in the current record's change set;
// false when the field does not resolve to a current record.
void CmdIsFieldModified(CommandFrame* frame)
{
    const MethodFrame* method = CurrentMethodFrame;
    const int16_t tableNumber = method != nullptr ? method->tableNumber : 0;
    Handle contextTable = tableNumber > 0 ? StructureTableDefinition(tableNumber) : nullptr;
    Handle table = nullptr;
    TableRecordContext context;
    const int16_t field = ResolveFieldArg(ArgRecord(frame, 1), &table, &context, contextTable);
    const bool modified = field > 0 && context.record != nullptr && !context.record->IsPlaceholder()
        && TestBitInBuffer(context.record->changedFields, field);
    SetResultBooleanValue(frame, modified);
}

void RegisterRecordCommands()
{
    RegisterCommand(kCommandIsFieldModified, CmdIsFieldModified);
    RegisterCommand(kCommandPrepareNewRecord, CmdPrepareNewRecord);
}
