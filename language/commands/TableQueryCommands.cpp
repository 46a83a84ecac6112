// The table, selection and record state commands, and the helpers of the
// data commands.
#include "language/commands/TableQueryCommands.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/CommandProcess.h"
#include "language/commands/DataSessionCommands.h"
#include "language/commands/VariableArguments.h"

#include "language/runtime/CodeBlock.h"
#include "language/runtime/FieldValues.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodExecution.h"

#include "db/RecordKeys.h"
#include "db/SelectionCache.h"
#include "db/StructureSync.h"
#include "db/TableState.h"
#include "db/RecordRequests.h"
#include "db/session/UserRecordWindow.h"

#include "net/RequestChannel.h"
#include "protocol/StructureFormat.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>
#include <vector>

namespace {

// Byte-order descriptions of the payloads sent here: a table word.
constexpr int16_t kSwapLong = 66;

// A pointer's target record (a field or table target: kind byte 0, then
// s16 field at 2 and s16 table at 4).
constexpr int32_t kPointerFieldOffset = 2;
// The last word of the target. Designation derives the smallest valid target from it: 4 + 2 = 6
// bytes.
constexpr int32_t kPointerTableOffset = 4;

// The running method's table wins over the process's default table. The result can still be 0,
// which callers must treat as no table.
int16_t MethodTable()
{
    const MethodFrame* method = CurrentMethodFrame;
    if (method != nullptr && method->tableNumber > 0)
        return method->tableNumber;
    // Otherwise the process's own default table, when one was set.
    return CurrentCommandProcess()->defaultTable;
}

// Gives 0 without an open structure, so that range checks against it refuse every positive table
// number.
int16_t TableCount()
{
    const VStructure* structure = DatabaseStructure();
    return structure != nullptr ? structure->CountTables() : int16_t(0);
}

// Both the marker value and any negative position count as standing before the first record.
bool BeforeFirst(const TableState& state)
{
    return state.selectionPosition == kBeforeFirstPosition || state.selectionPosition < 0;
}

} // namespace

// --- helpers ---

int16_t TableReferenceArgument(const CommandFrame* frame, int16_t n)
{
    // An answer of 0 means that this argument is not a table, which is no error here:
    // OptionalTableArgument then treats the argument as the command's first ordinary one.
    if (n < 1 || n > frame->argumentCount)
        return 0;
    FieldReference reference;
    // The record is tested for being a reference before it is decoded. A reference to a field is
    // turned down as well, since only field 0 stands for a table.
    const uint8_t* record = ArgRecord(frame, n);
    if (record == nullptr || !IsReferenceArg(record) || !FieldReferenceFromToken(record, &reference)
        || reference.field != 0)
        return 0;
    return reference.table > 0 ? reference.table : MethodTable();
}

int16_t OptionalTableArgument(const CommandFrame* frame, int16_t* next)
{
    // Through next the caller learns where its other arguments begin: at 2 when argument 1 was a
    // table, at 1 when the table was left out.
    const int16_t table = TableReferenceArgument(frame, 1);
    if (next != nullptr)
        *next = table != 0 ? int16_t(2) : int16_t(1);
    if (table != 0)
        return table;
    // The process's default table, else the running method's own table.
    const int16_t chosen = ProcessDefaultTable();
    // ProcessDefaultTable is asked first, so a default set for the process comes before the
    // method's own table here, the reverse of the order inside MethodTable.
    return chosen > 0 ? chosen : MethodTable();
}

// A nonzero answer promises a table within the structure that has a TableState, so callers may
// dereference GetTableState without a test. With 0 the error has already been raised and the
// caller just returns.
int16_t RequireTableArgument(const CommandFrame* frame, int16_t* next)
{
    const int16_t table = OptionalTableArgument(frame, next);
    if (table == 0) {
        RaiseCommandError(kErrNoTable);
        return 0;
    }
    // A number past the last table and a table without state give the same error, distinct from
    // the one for no table at all.
    if (table > TableCount() || GetTableState(table) == nullptr) {
        RaiseCommandError(kErrBadTableOrField);
        return 0;
    }
    return table;
}

// Accepts a field of a main table only; a reference through a subtable path is refused. A
// reference without a table takes the one MethodTable gives.
bool FieldArgument(const CommandFrame* frame, int16_t n, int16_t* table, int16_t* field)
{
    if (n < 1 || n > frame->argumentCount)
        return false;
    const uint8_t* record = ArgRecord(frame, n);
    FieldReference reference;
    if (record == nullptr || !IsReferenceArg(record) || !FieldReferenceFromToken(record, &reference)
        || reference.field <= 0 || reference.depth != 0)
        return false;
    *table = reference.table > 0 ? reference.table : MethodTable();
    *field = reference.field;
    // The outputs are already written when the field is looked up, so their contents mean nothing
    // unless the answer is true.
    return FieldTypeOf(*table, *field) != 0xFF;
}

// Hands out the numbers as they stand in the reference: no table is filled in, field 0 passes, and
// nothing is looked up in the structure. FieldArgument is the checked form.
bool FieldTokenArgument(const CommandFrame* frame, int16_t n, int16_t* table, int16_t* field)
{
    if (n < 1 || n > frame->argumentCount)
        return false;
    const uint8_t* record = ArgRecord(frame, n);
    FieldReference reference;
    if (record == nullptr || !IsReferenceArg(record) || !FieldReferenceFromToken(record, &reference)
        || reference.depth != 0)
        return false;
    *table = reference.table;
    *field = reference.field;
    return true;
}

// The value 0xFF means that there is no such table or field. FieldArgument and Designation use
// this as their test for existence, so no real field type may take that value.
uint8_t FieldTypeOf(int16_t table, int16_t field)
{
    const VStructure* structure = DatabaseStructure();
    if (structure == nullptr || !structure->IsValidTable(table))
        return 0xFF;
    const VTableDef* definition = structure->TableDef(table);
    if (definition == nullptr || !definition->IsValidField(field))
        return 0xFF;
    return definition->FieldType(field);
}

// An unknown table or field counts as not indexed instead of raising an error.
bool IsFieldIndexed(int16_t table, int16_t field)
{
    const VStructure* structure = DatabaseStructure();
    if (structure == nullptr || !structure->IsValidTable(table))
        return false;
    const VTableDef* definition = structure->TableDef(table);
    return definition != nullptr && definition->IsValidField(field)
        && (definition->FieldOptions(field) & kFieldOptionIndexed) != 0;
}

void TakeFirstRecordStep(int16_t table)
{
    TableState* state = GetTableState(table);
    if (state == nullptr)
        return;
    state->selectionPosition = 0;
    // An empty selection has no first record, so the record still loaded from before is let go and
    // the position stays 0.
    if (state->selectionSize <= 0) {
        UnloadCurrentRecord(table);
        return;
    }
    // The outcome shows in the table's state; a record that does not load
    // has been reported by the load.
    (void)MakeRecordCurrent(GetSelectedRecordNumber(0, table), table, false);
    // Set again so that the step ends on the first record whatever the load did to the position.
    state->selectionPosition = 0;
}

// Writes only the type and the value byte. Without a result cell the call does nothing.
void SetResultBooleanValue(CommandFrame* frame, bool value)
{
    if (frame->result == nullptr)
        return;
    SetCellType(frame->result, kCellBoolean);
    frame->result->bytes[kCellValueOffset] = value ? 1 : 0;
}

// --- the commands ---

void CmdSelectionState(CommandFrame* frame)
{
    // One handler answers six commands, told apart by the number in the frame.
    // RequireTableArgument has made sure that the state below exists.
    const int16_t table = RequireTableArgument(frame);
    if (table == 0)
        return;
    const TableState& state = *GetTableState(table);
    switch (frame->commandNumber) {
    case kCommandAtEndOfSelection:
        // The before-first marker is ruled out first, so its number is not compared with the size.
        // With 3 records the positions 0 to 2 are records, and 3 or more is past the end.
        SetResultBooleanValue(frame, state.selectionPosition != kBeforeFirstPosition
            && state.selectionPosition >= state.selectionSize);
        break;
    case kCommandIsSelectionEmpty:
        // A selection standing before its first record also counts as empty, even when it holds
        // records.
        SetResultBooleanValue(frame, BeforeFirst(state) || state.selectionSize <= 0);
        break;
    case kCommandRecordsInSelection:
        SetResultLong(frame, state.selectionSize);
        break;
    case kCommandIsTableReadOnly:
        SetResultBooleanValue(frame, state.readOnly != 0);
        break;
    case kCommandIsTableModified:
        SetResultBooleanValue(frame, state.modified != 0);
        break;
    case kCommandIsTableFlagged:
        // This answers from tableReadOnly, a different flag from the readOnly that
        // kCommandIsTableReadOnly looks at.
        SetResultBooleanValue(frame, state.tableReadOnly != 0);
        break;
    default:
        break;
    }
}

void CmdRecordsInTable(CommandFrame* frame)
{
    const int16_t table = RequireTableArgument(frame);
    if (table == 0)
        return;
    int32_t count = 0;
    // The count is requested anew on each call, not taken from the table's state.
    const int16_t err = RequestTableRecordCount(table, &count);
    if (err != 0) {
        // A failed request is reported with its error and the table number. The result is -1,
        // which tells it from an empty table's 0.
        ReportErrorWithDetail(kMessageCountFailed, err, table, -1);
        SetResultLong(frame, -1);
        return;
    }
    // The fresh count is also handed to the table's bookkeeping before it is returned.
    SetTableRecordCount(table, count);
    SetResultLong(frame, count);
}

void CmdCurrentRecordNumber(CommandFrame* frame)
{
    const int16_t table = RequireTableArgument(frame);
    if (table == 0)
        return;
    const TableState& state = *GetTableState(table);
    switch (frame->commandNumber) {
    case kCommandRecordNumber:
        SetResultLong(frame, state.recordNumber);
        break;
    case kCommandNextSequenceNumber: {
        RequestResult answer = SendTableNumberRequest(req_autosequence, table, kSwapLong);
        const uint8_t* reply = answer.ReplyBytes(4);
        int32_t number = 0;
        // The request must have succeeded and its four bytes must be there. The answer is one more
        // than the number received: a reply of 41 gives 42. A failure shows only as
        // kNoSequenceNumber.
        if (answer.Succeeded() && reply != nullptr) {
            std::memcpy(&number, reply, 4);
            SetResultLong(frame, number + 1);
        } else {
            SetResultLong(frame, kNoSequenceNumber);
        }
        break;
    }
    case kCommandSelectedRecordNumber:
        // Positions count from 0 and the answer from 1. In a selection of 5, position 0 gives 1
        // and position 4 gives 5, while anything past the end gives 6. An empty selection, or one
        // before its first record, gives 0.
        if (BeforeFirst(state) || state.selectionSize <= 0)
            SetResultLong(frame, 0);
        else if (state.selectionPosition < state.selectionSize)
            SetResultLong(frame, state.selectionPosition + 1);
        else
            SetResultLong(frame, state.selectionSize + 1);
        break;
    default:
        break;
    }
}

void CmdIsNewRecord(CommandFrame* frame)
{
    const int16_t table = RequireTableArgument(frame);
    if (table == 0)
        return;
    const TableState& state = *GetTableState(table);
    // Serves two commands: the first asks for a new record, the other whether there is a current
    // record of any kind.
    if (frame->commandNumber == kCommandIsNewRecord)
        SetResultBooleanValue(frame, state.recordNumber == kNewRecord);
    else
        SetResultBooleanValue(frame, state.recordNumber != kNoRecord);
}

namespace {

// The table (and field) a designation gives: a number, or a pointer to a
// table (or a field); *next is the first output argument. False when it
// designates nothing the command can describe.
bool Designation(const CommandFrame* frame, bool withField, int16_t* table, int16_t* field, int16_t* next)
{
    *table = 0;
    *field = 0;
    const ValueCell* value = ArgValue(frame, 1);
    if (value == nullptr)
        return false;
    // A pointer carries both table and field in one argument, so the outputs start at argument 2.
    // Numbers take one argument, or two when a field is wanted and given, and then the outputs
    // start at 3.
    if (CellType(value) == kCellPointer) {
        Handle target = CellHandle(value, kCellPointerHandleOffset);
        // The size is tested before any byte is read: the kind byte and both words must lie within
        // the block.
        if (target == nullptr || *target == nullptr || TbGetHandleSize(target) < kPointerTableOffset + 2
            || reinterpret_cast<const uint8_t*>(*target)[0] != 0)
            return false;   // a pointer to a variable describes nothing
        std::memcpy(field, *target + kPointerFieldOffset, 2);
        std::memcpy(table, *target + kPointerTableOffset, 2);
        *next = 2;
    } else {
        *table = int16_t(GetArgLong(frame, 1));
        *next = 2;
        // Without withField the second argument is left unread, because for such a command it is
        // already an output variable.
        if (withField && frame->argumentCount >= 2 && ArgValue(frame, 2) != nullptr) {
            *field = int16_t(GetArgLong(frame, 2));
            *next = 3;
        }
    }
    if (*table < 1 || *table > TableCount())
        return false;
    // When no field is wanted the field is not checked, so a pointer to a field passes with a
    // nonzero field. CmdGetTableState turns that case down itself.
    return !withField || FieldTypeOf(*table, *field) != 0xFF;
}

} // namespace

void CmdGetFieldProperties(CommandFrame* frame)
{
    // Definitions are brought up to date before the designation is checked, so the check and the
    // reads below see the same structure.
    SyncStructureDefinitions();
    int16_t table = 0;
    int16_t field = 0;
    int16_t next = 0;
    if (!Designation(frame, true, &table, &field, &next))
        return;
    // Designation has already found this field's type, which needs both the structure and the
    // definition, so neither is tested again.
    const VTableDef* definition = DatabaseStructure()->TableDef(table);
    const uint8_t type = definition->FieldType(field);
    const bool subtable = type == kFieldSubtable;
    // The length is given for alpha fields only; other types report 0.
    const int32_t outputs[] = {type, type == kFieldAlpha ? definition->AlphaLength(field) : 0};
    // Outputs are optional from the end. With a table and a field number given, next is 3, so a
    // call with five arguments gets type, length and the indexed flag, and the last two flags are
    // dropped. An error stops further stores.
    for (int16_t i = 0; i < 2 && next + i <= frame->argumentCount && LastLanguageError == 0; ++i)
        SetVarArgLong(frame, int16_t(next + i), outputs[i]);
    // A subtable field reports false for all three, without its options or flags being read.
    const bool flags[] = {!subtable && (definition->FieldOptions(field) & kFieldOptionIndexed) != 0,
        !subtable && (definition->FieldFlags(field) & kFieldUnique) != 0,
        !subtable && (definition->FieldFlags(field) & kFieldInvisible) != 0};
    for (int16_t i = 0; i < 3 && next + 2 + i <= frame->argumentCount && LastLanguageError == 0; ++i)
        SetVarArgBool(frame, int16_t(next + 2 + i), flags[i] ? 1 : 0);
}

void CmdGetFieldEntryProperties(CommandFrame* frame)
{
    SyncStructureDefinitions();
    int16_t table = 0;
    int16_t field = 0;
    int16_t next = 0;
    if (!Designation(frame, true, &table, &field, &next))
        return;
    const VTableDef* definition = DatabaseStructure()->TableDef(table);
    const uint8_t type = definition->FieldType(field);
    // No field of this structure's format carries a choice list.
    unsigned char list[1] = {0};
    if (next <= frame->argumentCount)
        SetVarArgString(frame, next, list);
    // For a subtable field only the list variable has been written; the three flag variables keep
    // their values.
    if (type == kFieldSubtable)
        return;
    const uint8_t flags = definition->FieldFlags(field);
    // The second and third flags are turned round: the structure marks what is forbidden, and the
    // command answers what is allowed. A field with no bits set gives false, true, true.
    const bool outputs[] = {(flags & kFieldMandatory) != 0, (flags & kFieldNonEnterable) == 0,
        (flags & kFieldReadOnly) == 0};
    for (int16_t i = 0; i < 3 && next + 1 + i <= frame->argumentCount && LastLanguageError == 0; ++i)
        SetVarArgBool(frame, int16_t(next + 1 + i), outputs[i] ? 1 : 0);
}

void CmdGetFieldDisplayProperties(CommandFrame* frame)
{
    SyncStructureDefinitions();
    int16_t table = 0;
    int16_t field = 0;
    int16_t next = 0;
    if (!Designation(frame, true, &table, &field, &next))
        return;
    const VTableDef* definition = DatabaseStructure()->TableDef(table);
    const uint8_t type = definition->FieldType(field);
    // The zeros are real answers: for picture, subtable and blob fields the output variables are
    // overwritten with them.
    int32_t numbers[3] = {0, 0, 0};
    bool flags[2] = {false, false};
    if (type != kFieldPicture && type != kFieldSubtable && type != kFieldBlob) {
        // The entry's display words (offsets 44, 46 and 62) and flag bits 6
        // and 5 (unique, mandatory).
        const std::vector<uint8_t>& bytes = definition->Bytes();
        // Fields count from 1, so field 1 begins directly behind the header and field 3 begins two
        // entries further on.
        const size_t entry = size_t(kTableDefHeaderSize) + size_t(kFieldEntrySize) * size_t(field - 1);
        const size_t offsets[3] = {44, 46, 62};
        for (size_t i = 0; i < 3; ++i) {
            int16_t word = 0;
            // Each word is checked against the end of the definition on its own, so one that lies
            // beyond it reads as 0 and the others still count.
            if (entry + offsets[i] + 2 <= bytes.size())
                std::memcpy(&word, bytes.data() + entry + offsets[i], 2);
            numbers[i] = word;
        }
        const uint8_t fieldFlags = definition->FieldFlags(field);
        flags[0] = (fieldFlags & 0x40) != 0;
        flags[1] = (fieldFlags & 0x20) != 0;
    }
    for (int16_t i = 0; i < 3 && next + i <= frame->argumentCount && LastLanguageError == 0; ++i)
        SetVarArgLong(frame, int16_t(next + i), numbers[i]);
    // The flags follow the three numbers. With next at 3 the numbers go to arguments 3 to 5 and
    // the flags to 6 and 7.
    for (int16_t i = 0; i < 2 && next + 3 + i <= frame->argumentCount && LastLanguageError == 0; ++i)
        SetVarArgBool(frame, int16_t(next + 3 + i), flags[i] ? 1 : 0);
}

void CmdGetTableState(CommandFrame* frame)
{
    SyncStructureDefinitions();
    int16_t table = 0;
    int16_t field = 0;
    int16_t next = 0;
    // Only a table will do: a pointer to a field leaves its field number set and ends the command
    // with the outputs untouched.
    if (!Designation(frame, false, &table, &field, &next) || field != 0)
        return;
    const TableDirectoryEntry* entry = DatabaseStructure()->DirectoryEntry(table);
    const TableState* state = GetTableState(table);
    if (state == nullptr)
        return;
    // The first output is a number, 1 for an invisible table. A table without a directory entry
    // gives 0.
    if (next <= frame->argumentCount)
        SetVarArgLong(frame, next, entry != nullptr && entry->invisible ? 1 : 0);
    // The order of this array is the order of the output arguments, so it must not be changed on
    // its own.
    const uint8_t bytes[] = {state->loaded, state->readOnly, state->tableReadOnly, state->modified};
    for (int16_t i = 0; i < 4 && next + 1 + i <= frame->argumentCount && LastLanguageError == 0; ++i)
        SetVarArgBool(frame, int16_t(next + 1 + i), bytes[i] != 0 ? 1 : 0);
}

void RegisterTableQueryCommands()
{
    // These numbers share one handler, which tells them apart with a switch. A number added here
    // needs a case there too, or the command would return without setting a result.
    for (int16_t command : {kCommandAtEndOfSelection, kCommandIsSelectionEmpty, kCommandRecordsInSelection,
             kCommandIsTableReadOnly, kCommandIsTableModified, kCommandIsTableFlagged})
        RegisterCommand(command, CmdSelectionState);
    RegisterCommand(kCommandRecordsInTable, CmdRecordsInTable);
    for (int16_t command : {kCommandRecordNumber, kCommandNextSequenceNumber, kCommandSelectedRecordNumber})
        RegisterCommand(command, CmdCurrentRecordNumber);
    // Both numbers go to the same handler, which tests for kCommandIsNewRecord and treats any
    // other number as the question for a current record.
    RegisterCommand(kCommandIsNewRecord, CmdIsNewRecord);
    RegisterCommand(kCommandHasCurrentRecord, CmdIsNewRecord);
    RegisterCommand(kCommandGetFieldProperties, CmdGetFieldProperties);
    RegisterCommand(kCommandGetTableState, CmdGetTableState);
    RegisterCommand(kCommandGetFieldEntryProperties, CmdGetFieldEntryProperties);
    RegisterCommand(kCommandGetFieldDisplayProperties, CmdGetFieldDisplayProperties);
}
