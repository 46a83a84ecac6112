// The record and selection commands.
#include "language/commands/RecordSelectionCommands.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/TableQueryCommands.h"

#include "language/runtime/FieldValues.h"
#include "language/runtime/LanguageErrors.h"

#include "db/RecordRequests.h"
#include "db/RecordKeys.h"
#include "db/RecordSave.h"
#include "db/SelectionCache.h"
#include "db/TableState.h"

#include "net/RequestChannel.h"

#include "protocol/RelationRequests.h"

#include <cstring>
#include <vector>

namespace {

// Request 124's payload {s32, s16, s16} and what it is reported with.
constexpr int16_t kReqScanIndex = 124;   // req_scanindex
constexpr int16_t kMessageScanFailed = 83;
// A field given through a subtable; the operator "<" (its code).
constexpr int16_t kErrSubtablePath = 62;
constexpr int32_t kLessOperatorCode = 4;
// What a server answers for a request it does not know.
constexpr int16_t kErrUnknownRequest = -20010;

// Loads the record at the table's current position, with the records its
// automatic many-to-one relations lead to; none outside the selection.
void LoadRecordAtPosition(int16_t table)
{
    TableState* state = GetTableState(table);
    const int32_t position = state->selectionPosition;
    if (position >= 0 && position < state->selectionSize && position != kBeforeFirstPosition)
        // A failed load is reported by the load.
        (void)MakeRecordCurrent(GetSelectedRecordNumber(position, table), table, false, /*manyToOne=*/true);
    else
        (void)MakeRecordCurrent(kNoRecord, table, false);   // a failed load is reported by the load
    // The load keeps the position the command chose.
    state->selectionPosition = position;
}

} // namespace

void CmdMoveInSelection(CommandFrame* frame)
{
    const int16_t table = RequireTableArgument(frame);
    if (table == 0)
        return;
    TableState* state = GetTableState(table);
    int32_t& position = state->selectionPosition;
    const bool beforeFirst = position == kBeforeFirstPosition || position < 0;
    switch (frame->commandNumber) {
    case kCommandFirstRecord:
        position = 0;
        break;
    case kCommandNextRecord:
        position = beforeFirst ? 0 : position + 1;
        break;
    case kCommandPreviousRecord:
        if (beforeFirst || position == 0)
            position = kBeforeFirstPosition;
        else
            --position;
        break;
    case kCommandLastRecord:
        position = state->selectionSize > 0 ? state->selectionSize - 1 : 0;
        break;
    default:
        return;
    }
    LoadRecordAtPosition(table);
}

void CmdSelectAllRecords(CommandFrame* frame)
{
    const int16_t table = RequireTableArgument(frame);
    if (table == 0)
        return;
    // A refused request leaves an empty selection, which the methods see.
    (void)SelectAllRecords(table);
    TakeFirstRecordStep(table);
}

void CmdSaveRecord(CommandFrame* frame)
{
    const int16_t table = RequireTableArgument(frame);
    if (table == 0)
        return;
    TableState* state = GetTableState(table);
    const bool wasNew = state->recordNumber == kNewRecord;
    // A failed save has been reported by the save; the record stays as it is.
    if (!SaveCurrentRecord(table, nullptr, false))
        return;
    if (wasNew && state->recordNumber >= 0) {
        SelectOnlyRecord(table, state->recordNumber);
        state->selectionPosition = 0;
    }
}

void CmdReloadCurrentRecord(CommandFrame* frame)
{
    const int16_t table = RequireTableArgument(frame);
    if (table == 0)
        return;
    LoadRecordAtPosition(table);
}

void CmdDeleteRecord(CommandFrame* frame)
{
    const int16_t table = RequireTableArgument(frame);
    if (table == 0)
        return;
    TableState* state = GetTableState(table);
    if (state->record != nullptr) {
        if (state->recordNumber >= 0)
            (void)DeleteRecordOnServer(table, state->recordNumber, true);   // a failure is reported there
        else
            UnloadCurrentRecord(table);
        return;
    }
    const int32_t position = state->selectionPosition;
    if (position >= 0 && position < state->selectionSize && position != kBeforeFirstPosition) {
        const int32_t record = GetSelectedRecordNumber(position, table);
        if (record >= 0)
            (void)DeleteRecordOnServer(table, record, false);   // a failure is reported there
    }
    UnloadCurrentRecord(table);
}

void CmdDeleteSelection(CommandFrame* frame)
{
    const int16_t table = RequireTableArgument(frame);
    if (table == 0)
        return;
    int16_t err = SendTableNumberRequest(kReqDeleteSelection, table).Error();
    if (err == kErrUnknownRequest) {
        // A server without the request: the records go one by one, each
        // failure reported by the deletion.
        err = 0;
        UnloadCurrentRecord(table);
        std::vector<int32_t> records;
        const TableState* state = GetTableState(table);
        for (int32_t position = 0; position < state->selectionSize; ++position)
            records.push_back(GetSelectedRecordNumber(position, table));
        for (int32_t record : records) {
            if (record >= 0)
                // A refusal (a locked record) leaves that record, as deleting one by one does.
                (void)DeleteRecordOnServer(table, record, false);
        }
    } else if (err != 0) {
        ReportErrorWithDetail(kMessageDeletionFailed, err, table, -1);
    }
    UnloadCurrentRecord(table);
    SyncSelectionStates(table);
}

void CmdUnloadRecord(CommandFrame* frame)
{
    const int16_t table = RequireTableArgument(frame);
    if (table != 0)
        UnloadCurrentRecord(table);
}

void CmdPushRecord(CommandFrame* frame)
{
    const int16_t table = RequireTableArgument(frame);
    if (table != 0)
        (void)PushRecord(table);   // nothing is pushed without a current record
}

void CmdPopRecord(CommandFrame* frame)
{
    const int16_t table = RequireTableArgument(frame);
    if (table != 0)
        PopRecord(table);
}

void CmdSelectCurrentRecordOnly(CommandFrame* frame)
{
    const int16_t table = RequireTableArgument(frame);
    if (table == 0)
        return;
    TableState* state = GetTableState(table);
    state->selectionPosition = 0;
    if (state->recordNumber < 0) {
        TruncateSelection(table, 0);
        return;
    }
    SelectOnlyRecord(table, state->recordNumber);
}

void CmdMakeRecordNumberCurrent(CommandFrame* frame)
{
    int16_t next = 1;
    const int16_t table = RequireTableArgument(frame, &next);
    if (table == 0 || next > frame->argumentCount)
        return;
    const int32_t record = GetArgLong(frame, next);
    TableState* state = GetTableState(table);
    // The bound is the table's record-number range (its highest number + 1),
    // not the records it holds: once a lower-numbered record is deleted
    // (by this client or another), the highest ones lie at or past that count.
    UpdateRecordCounts(table);
    const int32_t count = TableRecordCount(table);
    const bool stored = record >= 0 && record < count;
    const bool created = CurrentDatabaseProcess().inTransaction && record >= kFirstTransactionRecord
        && record - kFirstTransactionRecord < state->newRecordCount;
    if (!stored && !created) {
        ReportErrorWithDetail(kMessageBadRecordNumber, kErrRecordNumberOutside, table, record);
        return;
    }
    SyncSelectionStates(table);
    state->selectionPosition = 0;
    // The load reduces the selection to the record; a record it cannot make
    // current (the table context's refusal) empties the selection instead.
    (void)MakeRecordCurrent(record, table, true);   // a record that does not load is reported by the load
    state->selectionPosition = 0;
}

void CmdMoveToSelectionPosition(CommandFrame* frame)
{
    int16_t next = 1;
    const int16_t table = RequireTableArgument(frame, &next);
    if (table == 0 || next > frame->argumentCount)
        return;
    const int32_t wanted = GetArgLong(frame, next);
    TableState* state = GetTableState(table);
    UnloadCurrentRecord(table);
    if (wanted == 0) {
        state->selectionPosition = -1;
        return;
    }
    if (wanted >= 1 && wanted <= state->selectionSize)
        state->selectionPosition = wanted - 1;
    LoadRecordAtPosition(table);
}

void CmdTruncateSelection(CommandFrame* frame)
{
    int16_t next = 1;
    const int16_t table = RequireTableArgument(frame, &next);
    if (table == 0 || next > frame->argumentCount)
        return;
    const int32_t count = GetArgLong(frame, next);
    TableState* state = GetTableState(table);
    // Only a shorter count goes to the server: the reduction can keep no more
    // records than the selection has, and a negative count names none, so
    // both leave the selection as it is without the exchange.
    if (count >= 0 && count < state->selectionSize)
        TruncateSelection(table, count);
    SyncSelectionStates(table);
    TakeFirstRecordStep(table);
}

void CmdUnlockTableRecords(CommandFrame* frame)
{
    const int16_t table = RequireTableArgument(frame);
    if (table == 0)
        return;
    const TableState* state = GetTableState(table);
    const int32_t record = state->loaded != 0 && state->readOnly == 0 ? state->recordNumber : kNoRecord;
    // A refused request leaves the client error; the command reports nothing.
    (void)SendRecordKeyRequest(kReqUnlockRecords, record, table).Error();
}

void CmdSelectFirstByIndex(CommandFrame* frame)
{
    const uint8_t* record = ArgRecord(frame, 1);
    FieldReference reference;
    if (record != nullptr && IsReferenceArg(record) && FieldReferenceFromToken(record, &reference)
        && reference.depth != 0) {
        RaiseCommandError(kErrSubtablePath);
        return;
    }
    int16_t table = 0;
    int16_t field = 0;
    if (frame->argumentCount < 2 || !FieldArgument(frame, 1, &table, &field)) {
        RaiseCommandError(kErrBadTableOrField);
        return;
    }
    const int32_t count = GetArgLong(frame, 2);
    int32_t code = 0;
    const bool highest = frame->argumentCount >= 3 && OperatorArgument(frame, 3, &code) && code == kLessOperatorCode;
    const auto payload = ScanIndexRequest{count, highest ? int16_t(-table) : table, field};
    const int16_t error = SendServerRequest(kReqScanIndex, payload).Error();
    // A refused scan is reported and OK stays 0, so that a method can tell
    // the unchanged selection from the one it asked for.
    if (error != 0)
        ReportErrorWithDetail(kMessageScanFailed, error, table, -1);
    SyncSelectionStates(table);
    TakeFirstRecordStep(table);
    SetOKStatus(error == 0 ? 1 : 0);
}

void RegisterRecordSelectionCommands()
{
    for (int16_t command : {kCommandFirstRecord, kCommandNextRecord, kCommandPreviousRecord, kCommandLastRecord})
        RegisterCommand(command, CmdMoveInSelection);
    RegisterCommand(kCommandSelectAllRecords, CmdSelectAllRecords);
    RegisterCommand(kCommandSaveRecord, CmdSaveRecord);
    RegisterCommand(kCommandReloadRecord, CmdReloadCurrentRecord);
    RegisterCommand(kCommandDeleteRecord, CmdDeleteRecord);
    RegisterCommand(kCommandDeleteSelection, CmdDeleteSelection);
    RegisterCommand(kCommandUnloadRecord, CmdUnloadRecord);
    RegisterCommand(kCommandPushRecord, CmdPushRecord);
    RegisterCommand(kCommandPopRecord, CmdPopRecord);
    RegisterCommand(kCommandSelectCurrentRecordOnly, CmdSelectCurrentRecordOnly);
    RegisterCommand(kCommandGoToRecord, CmdMakeRecordNumberCurrent);
    RegisterCommand(kCommandGoToSelectedRecord, CmdMoveToSelectionPosition);
    RegisterCommand(kCommandReduceSelection, CmdTruncateSelection);
    RegisterCommand(kCommandUnlockTableRecords, CmdUnlockTableRecords);
    RegisterCommand(kCommandSelectFirstByIndex, CmdSelectFirstByIndex);
}
