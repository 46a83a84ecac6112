// The set and named-selection commands.
#include "language/commands/SetCommands.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/ArrayArguments.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/CommandProcess.h"
#include "language/commands/TableQueryCommands.h"

#include "language/runtime/LanguageErrors.h"
#include "language/runtime/ValueCells.h"

#include "db/RecordRequests.h"
#include "db/SelectionCache.h"
#include "db/TableState.h"
#include "db/UserSets.h"

#include "protocol/SharedRequestCodes.h"

#include "framework/util/ValueCell.h"

#include <cstring>
#include <vector>

namespace {

// Argument n as a set or selection name, cut to the longest name; false
// when the argument is missing or omitted.
bool NameArgument(const CommandFrame* frame, int16_t n, unsigned char* name)
{
    unsigned char text[256] = {};
    if (!GetOptionalArgPString(frame, n, text))
        return false;
    const uint8_t length = uint8_t(text[0] > kMaxSetNameLength ? kMaxSetNameLength : text[0]);
    name[0] = length;
    std::memcpy(name + 1, text + 1, length);
    return true;
}

// Argument n as a name, "UserSet" when missing.
void NameOrUserSet(const CommandFrame* frame, int16_t n, unsigned char* name)
{
    if (!NameArgument(frame, n, name))
        std::memcpy(name, kUserSetName, size_t(kUserSetName[0]) + 1);
}

// [table;] name: the table (0, the error raised, when none) and the name.
int16_t TableAndName(const CommandFrame* frame, unsigned char* name)
{
    int16_t next = 1;
    const int16_t table = RequireTableArgument(frame, &next);
    if (table == 0)
        return 0;
    NameOrUserSet(frame, next, name);
    return table;
}

// A positive code of the set layer is a language error; the layer itself
// has reported the server's and the memory errors.
void RaiseSetError(int16_t error)
{
    if (error > 0)
        RaiseCommandError(error);
}

// Loads the record at the table's current position; none outside the
// selection.
void LoadRecordAtPosition(int16_t table)
{
    TableState* state = GetTableState(table);
    if (state == nullptr)
        return;
    const int32_t position = state->selectionPosition;
    if (position >= 0 && position < state->selectionSize && position != kBeforeFirstPosition)
        (void)MakeRecordCurrent(GetSelectedRecordNumber(position, table), table, false);
    else
        (void)MakeRecordCurrent(kNoRecord, table, false);
    state->selectionPosition = position;
}

// The mode of a record-number list that becomes a named selection.
constexpr int16_t kNumbersToNamedSelection = 1;

// Whether a record number names a record of the table: below its record
// count or, in a transaction, one of the records the process created.
bool IsRecordOfTable(int16_t table, int32_t number)
{
    if (number >= 0 && number < TableRecordCount(table))
        return true;
    const TableState* state = GetTableState(table);
    return CurrentDatabaseProcess().inTransaction && state != nullptr && number >= kFirstTransactionRecord
        && number < kFirstTransactionRecord + state->newRecordCount;
}

// [table;] array; [name]: the record numbers of a long-integer or real
// array become the set (toSet; "UserSet" without a name), the named
// selection or the table's selection. The first number outside the table
// is reported and nothing is built.
void RecordNumbersFromArray(CommandFrame* frame, bool toSet)
{
    int16_t next = 1;
    const int16_t table = RequireTableArgument(frame, &next);
    if (table == 0)
        return;
    unsigned char name[kMaxSetNameLength + 1] = {};
    const bool named = NameArgument(frame, int16_t(next + 1), name);
    if (toSet && !named)
        std::memcpy(name, kUserSetName, size_t(kUserSetName[0]) + 1);
    ValueCell array;
    ResetCell(&array);
    const int32_t last = GetNumericArrayArgCount(frame, next, &array);
    const uint8_t kind = CellType(&array);
    if (last < 0 || (kind != kCellLongintArray && kind != kCellRealArray)) {
        ReleaseReadArray(&array);
        RaiseCommandError(kErrArgElementType);
        return;
    }
    std::vector<int32_t> numbers;
    numbers.reserve(size_t(last));
    for (int32_t i = 1; i <= last; ++i)
        numbers.push_back(GetNumericArrayElement(&array, i));
    ReleaseReadArray(&array);
    for (int32_t number : numbers) {
        if (!IsRecordOfTable(table, number)) {
            ReportErrorWithDetail(kMessageArrayConversionFailed, kErrSetRecordOutside, table, number);
            return;
        }
    }
    const int16_t mode = toSet ? kNumbersToSet : named ? kNumbersToNamedSelection : kNumbersToSelection;
    const int16_t error = MakeSetFromRecordNumbers(table, named || toSet ? name : nullptr, mode,
        int32_t(numbers.size()), numbers.data());
    if (error > 0)
        RaiseCommandError(error);
    else if (error < 0)
        ReportErrorWithDetail(kMessageArrayConversionFailed, error, table, -1);
}

} // namespace

void CmdSetFromArray(CommandFrame* frame)
{
    RecordNumbersFromArray(frame, true);
}

void CmdSelectionFromArray(CommandFrame* frame)
{
    RecordNumbersFromArray(frame, false);
}

void CmdCreateSet(CommandFrame* frame)
{
    unsigned char name[kMaxSetNameLength + 1] = {};
    const int16_t table = TableAndName(frame, name);
    if (table == 0)
        return;
    if (frame->commandNumber == kCommandCreateEmptySet) {
        RaiseSetError(CreateEmptySet(name, table));
        return;
    }
    const TableState* state = GetTableState(table);
    RaiseSetError(CreateSet(name, table, state->selectionPosition));
}

void CmdAddOrRemoveCurrent(CommandFrame* frame)
{
    unsigned char name[kMaxSetNameLength + 1] = {};
    const int16_t table = TableAndName(frame, name);
    if (table == 0)
        return;
    RaiseSetError(AddToSet(name, table, frame->commandNumber == kCommandAddToSet));
}

void CmdIsCurrentRecordInSet(CommandFrame* frame)
{
    unsigned char name[kMaxSetNameLength + 1] = {};
    NameOrUserSet(frame, 1, name);
    // The set's table's current record, not the one at its position.
    const int16_t table = GetSetTable(name);
    const TableState* state = table > 0 ? GetTableState(table) : nullptr;
    if (state == nullptr) {
        SetResultBooleanValue(frame, false);
        RaiseCommandError(kErrSetMissing);
        return;
    }
    int16_t error = 0;
    const bool member = state->recordNumber >= 0 && IsInSet(name, state->recordNumber, &error);
    SetResultBooleanValue(frame, error == 0 && member);
    RaiseSetError(error);
}

void CmdCountRecordsInSet(CommandFrame* frame)
{
    unsigned char name[kMaxSetNameLength + 1] = {};
    NameOrUserSet(frame, 1, name);
    if (GetSetTable(name) == 0) {
        SetResultLong(frame, 0);
        RaiseCommandError(kErrSetMissing);
        return;
    }
    SetResultLong(frame, CountSet(name));
}

void CmdDeleteSet(CommandFrame* frame)
{
    unsigned char name[kMaxSetNameLength + 1] = {};
    NameOrUserSet(frame, 1, name);
    RaiseSetError(ClearSet(name));
}

void CmdSelectionFromSet(CommandFrame* frame)
{
    unsigned char name[kMaxSetNameLength + 1] = {};
    NameOrUserSet(frame, 1, name);
    int16_t table = 0;
    int32_t position = -1;
    const int16_t error = UseSet(name, &table, &position);
    if (error != 0) {
        RaiseSetError(error);
        return;
    }
    TableState* state = GetTableState(table);
    if (state == nullptr)
        return;
    state->selectionPosition = position < 0 ? 0 : position;
    LoadRecordAtPosition(table);
}

void CmdCombineSets(CommandFrame* frame)
{
    unsigned char first[kMaxSetNameLength + 1] = {};
    unsigned char second[kMaxSetNameLength + 1] = {};
    unsigned char result[kMaxSetNameLength + 1] = {};
    NameOrUserSet(frame, 1, first);
    NameOrUserSet(frame, 2, second);
    NameOrUserSet(frame, 3, result);
    int16_t operation = kSetUnion;
    if (frame->commandNumber == kCommandIntersection)
        operation = kSetIntersection;
    else if (frame->commandNumber == kCommandDifference)
        operation = kSetDifference;
    RaiseSetError(CombineSets(operation, first, second, result));
}

void CmdCopySet(CommandFrame* frame)
{
    unsigned char source[kMaxSetNameLength + 1] = {};
    unsigned char destination[kMaxSetNameLength + 1] = {};
    NameOrUserSet(frame, 1, source);
    NameOrUserSet(frame, 2, destination);
    RaiseSetError(CopySet(source, destination));
}

void CmdStoreNamedSelection(CommandFrame* frame)
{
    unsigned char name[kMaxSetNameLength + 1] = {};
    int16_t next = 1;
    const int16_t table = RequireTableArgument(frame, &next);
    if (table == 0)
        return;
    (void)NameArgument(frame, next, name);
    // A refusal has been reported by the request.
    if (frame->commandNumber == kCommandCutNamedSelection) {
        (void)CutNamedSelection(name, table);
        UnloadCurrentRecord(table);
    } else {
        (void)CopyNamedSelection(name, table);
    }
}

void CmdRestoreNamedSelection(CommandFrame* frame)
{
    unsigned char name[kMaxSetNameLength + 1] = {};
    (void)NameArgument(frame, 1, name);
    // The table's selection, position and record follow; -1: no such
    // named selection, nothing changes.
    (void)UseNamedSelection(name);
}

void CmdDeleteNamedSelection(CommandFrame* frame)
{
    unsigned char name[kMaxSetNameLength + 1] = {};
    (void)NameArgument(frame, 1, name);
    const int16_t error = ClearNamedSelection(name);
    if (error > 0)
        RaiseCommandError(error);
    else if (error < 0)
        ReportRuntimeError(kMessageClearNamedSelectionFailed, error);
}

void RegisterSetCommands()
{
    // The command numbers are constants within range: registration cannot fail.
    (void)RegisterCommandHandler(kCommandCreateSet, CmdCreateSet);
    (void)RegisterCommandHandler(kCommandCreateEmptySet, CmdCreateSet);
    (void)RegisterCommandHandler(kCommandAddToSet, CmdAddOrRemoveCurrent);
    (void)RegisterCommandHandler(kCommandRemoveFromSet, CmdAddOrRemoveCurrent);
    (void)RegisterCommandHandler(kCommandIsInSet, CmdIsCurrentRecordInSet);
    (void)RegisterCommandHandler(kCommandRecordsInSet, CmdCountRecordsInSet);
    (void)RegisterCommandHandler(kCommandClearSet, CmdDeleteSet);
    (void)RegisterCommandHandler(kCommandUseSet, CmdSelectionFromSet);
    (void)RegisterCommandHandler(kCommandUnion, CmdCombineSets);
    (void)RegisterCommandHandler(kCommandIntersection, CmdCombineSets);
    (void)RegisterCommandHandler(kCommandDifference, CmdCombineSets);
    (void)RegisterCommandHandler(kCommandCopySet, CmdCopySet);
    (void)RegisterCommandHandler(kCommandCopyNamedSelection, CmdStoreNamedSelection);
    (void)RegisterCommandHandler(kCommandCutNamedSelection, CmdStoreNamedSelection);
    (void)RegisterCommandHandler(kCommandUseNamedSelection, CmdRestoreNamedSelection);
    (void)RegisterCommandHandler(kCommandClearNamedSelection, CmdDeleteNamedSelection);
    (void)RegisterCommandHandler(kCommandArrayToSet, CmdSetFromArray);
    (void)RegisterCommandHandler(kCommandArrayToSelection, CmdSelectionFromArray);
}
