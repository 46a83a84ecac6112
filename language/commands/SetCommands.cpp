// The set and named-selection commands.
#include "language/commands/SetCommands.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/ArrayArguments.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/CommandProcess.h"
#include "language/commands/DocumentCommands.h"
#include "language/commands/TableQueryCommands.h"

#include "language/runtime/ArrayValues.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/ValueCells.h"

#include "db/RecordRequests.h"
#include "db/SelectionCache.h"
#include "db/TableState.h"
#include "db/UserSets.h"
#include "db/session/UserRecordWindow.h"

#include "protocol/SharedRequestCodes.h"

#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstring>
#include <fstream>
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
        // A failed load is reported by the load.
        (void)MakeRecordCurrent(GetSelectedRecordNumber(position, table), table, false);
    else
        (void)MakeRecordCurrent(kNoRecord, table, false);   // a failed load is reported by the load
    state->selectionPosition = position;
}

int32_t CurrentRecordCount(int16_t table);

// The mode of a record-number list that becomes a named selection.
constexpr int16_t kNumbersToNamedSelection = 1;

// Whether a record number names a record of the table: below its record
// count or, in a transaction, one of the records the process created.
bool IsRecordOfTable(int16_t table, int32_t number, int32_t recordCount)
{
    if (number >= 0 && number < recordCount)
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
    std::vector<int32_t> numbers;
    if (kind == kCellBooleanArray) {
        // A boolean array marks records by position: element n stands for
        // record n, as far as the table has records. The set is built from
        // the marked numbers, which gives it the same bits as copying them.
        const int32_t marked = std::min(ArrayLastIndex(&array) + 1, CurrentRecordCount(table));
        for (int32_t n = 0; n < marked; ++n) {
            ValueCell element;
            ResetCell(&element);
            GetArrayElementValue(&array, n, -1, /*copy=*/true, &element);
            if (CellType(&element) == kCellBoolean && element.bytes[kCellValueOffset] != 0)
                numbers.push_back(n);
            ClearValue(&element);
        }
        ReleaseReadArray(&array);
    } else if (last < 0 || (kind != kCellLongintArray && kind != kCellRealArray)) {
        ReleaseReadArray(&array);
        RaiseCommandError(kErrArgElementType);
        return;
    } else {
        numbers.reserve(size_t(last));
        for (int32_t i = 1; i <= last; ++i)
            numbers.push_back(GetNumericArrayElement(&array, i));
        ReleaseReadArray(&array);
    }
    // The count as the server has it now, not as this client last saw it.
    const int32_t recordCount = CurrentRecordCount(table);
    for (int32_t number : numbers) {
        if (!IsRecordOfTable(table, number, recordCount)) {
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
    // No name argument leaves the name empty.
    (void)NameArgument(frame, next, name);
    // A refusal has been reported by the request.
    if (frame->commandNumber == kCommandCutNamedSelection) {
        (void)CutNamedSelection(name, table); // reported by the request
        UnloadCurrentRecord(table);
    } else {
        (void)CopyNamedSelection(name, table); // reported by the request
    }
}

void CmdRestoreNamedSelection(CommandFrame* frame)
{
    unsigned char name[kMaxSetNameLength + 1] = {};
    // No name argument leaves the name empty.
    (void)NameArgument(frame, 1, name);
    // The table's selection, position and record follow; -1: no such
    // named selection, nothing changes.
    (void)UseNamedSelection(name);
}

void CmdDeleteNamedSelection(CommandFrame* frame)
{
    unsigned char name[kMaxSetNameLength + 1] = {};
    // No name argument leaves the name empty.
    (void)NameArgument(frame, 1, name);
    const int16_t error = ClearNamedSelection(name);
    if (error > 0)
        RaiseCommandError(error);
    else if (error < 0)
        ReportRuntimeError(kMessageClearNamedSelectionFailed, error);
}

namespace {

constexpr int16_t kFileNotFound = -43;
constexpr int16_t kFileIoError = -36;
constexpr int32_t kSetDocumentHeader = 8;

void PutBigEndian32(uint8_t* at, int32_t value)
{
    const auto v = uint32_t(value);
    at[0] = uint8_t(v >> 24);
    at[1] = uint8_t(v >> 16);
    at[2] = uint8_t(v >> 8);
    at[3] = uint8_t(v);
}

int32_t GetBigEndian32(const uint8_t* at)
{
    return int32_t(uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | uint32_t(at[3]));
}

// The table's record-number range as the server has it now: the length of
// its bit tables.
int32_t CurrentRecordCount(int16_t table)
{
    return std::max<int32_t>(CurrentRecordNumberRange(table), 0);
}

} // namespace

void CmdSaveSet(CommandFrame* frame)
{
    SetOKStatus(0);
    unsigned char name[kMaxSetNameLength + 1] = {};
    NameOrUserSet(frame, 1, name);
    const std::string path = frame->argumentCount >= 2 ? ArgPStringText(frame, 2) : std::string();
    const int16_t table = GetSetTable(name);
    if (table <= 0 || path.empty())
        return;
    int32_t current = -1;
    std::vector<uint8_t> bits;
    int32_t count = 0;
    if (IsClientSetName(name)) {
        Handle node = FindSetNode(name);
        if (node == nullptr)
            return;
        current = SetNodeCurrent(node);
        count = std::max<int32_t>(SetNodeBitCount(node), 0);
        bits.assign(size_t(count / 8 + 2), 0);
        int16_t error = 0;
        for (int32_t n = 0; n < count && error == 0; ++n) {
            if (IsInSet(name, n, &error))
                bits[size_t(n / 8)] |= uint8_t(1u << (n & 7));
        }
    } else {
        int16_t error = 0;
        OwnedHandle numbers = GetRecordNumbers(table, name, &error);
        if (error != 0)
            return;
        count = CurrentRecordCount(table);
        bits.assign(size_t(count / 8 + 2), 0);
        if (numbers && *numbers.Get() != nullptr) {
            const int32_t n = TbGetHandleSize(numbers.Get()) / 4;
            const auto* values = reinterpret_cast<const int32_t*>(*numbers.Get());
            for (int32_t i = 0; i < n; ++i) {
                if (values[i] >= 0 && values[i] < count)
                    bits[size_t(values[i] / 8)] |= uint8_t(1u << (values[i] & 7));
            }
        }
    }
    uint8_t header[kSetDocumentHeader];
    PutBigEndian32(header, current);
    PutBigEndian32(header + 4, count);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) {
        out.write(reinterpret_cast<const char*>(header), kSetDocumentHeader);
        out.write(reinterpret_cast<const char*>(bits.data()), std::streamsize(bits.size()));
    }
    if (!out) {
        ReportDocumentError(kMessageSetDocumentWrite, kFileIoError, path);
        return;
    }
    SetOKStatus(1);
}

void CmdLoadSet(CommandFrame* frame)
{
    SetOKStatus(0);
    int16_t next = 1;
    const int16_t table = RequireTableArgument(frame, &next);
    if (table == 0)
        return;
    unsigned char name[kMaxSetNameLength + 1] = {};
    NameOrUserSet(frame, next, name);
    const std::string path = next + 1 <= frame->argumentCount ? ArgPStringText(frame, int16_t(next + 1)) : std::string();
    if (path.empty())
        return;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ReportDocumentError(kMessageSetDocumentRead, kFileNotFound, path);
        return;
    }
    uint8_t header[kSetDocumentHeader];
    if (!in.read(reinterpret_cast<char*>(header), kSetDocumentHeader)) {
        ReportDocumentError(kMessageSetDocumentRead, kFileIoError, path);
        return;
    }
    const int32_t stored = std::max<int32_t>(GetBigEndian32(header + 4), 0);
    // Only the records the table has now: the bits beyond are left out.
    const int32_t count = std::min(stored, CurrentRecordCount(table));
    std::vector<uint8_t> bits(size_t(count / 8 + 2), 0);
    in.read(reinterpret_cast<char*>(bits.data()), std::streamsize(bits.size()));
    if (in.gcount() < std::streamsize((count + 7) / 8)) {
        ReportDocumentError(kMessageSetDocumentRead, kFileIoError, path);
        return;
    }
    std::vector<int32_t> numbers;
    for (int32_t n = 0; n < count; ++n) {
        if ((bits[size_t(n / 8)] >> (n & 7)) & 1)
            numbers.push_back(n);
    }
    const int16_t error = MakeSetFromRecordNumbers(table, name, kNumbersToSet, int32_t(numbers.size()),
        numbers.data());
    if (error != 0) {
        RaiseSetError(error);
        return;
    }
    SetOKStatus(1);
}

void RegisterSetCommands()
{
    RegisterCommand(kCommandCreateSet, CmdCreateSet);
    RegisterCommand(kCommandCreateEmptySet, CmdCreateSet);
    RegisterCommand(kCommandAddToSet, CmdAddOrRemoveCurrent);
    RegisterCommand(kCommandRemoveFromSet, CmdAddOrRemoveCurrent);
    RegisterCommand(kCommandIsInSet, CmdIsCurrentRecordInSet);
    RegisterCommand(kCommandRecordsInSet, CmdCountRecordsInSet);
    RegisterCommand(kCommandClearSet, CmdDeleteSet);
    RegisterCommand(kCommandUseSet, CmdSelectionFromSet);
    RegisterCommand(kCommandUnion, CmdCombineSets);
    RegisterCommand(kCommandIntersection, CmdCombineSets);
    RegisterCommand(kCommandDifference, CmdCombineSets);
    RegisterCommand(kCommandCopySet, CmdCopySet);
    RegisterCommand(kCommandSaveSet, CmdSaveSet);
    RegisterCommand(kCommandLoadSet, CmdLoadSet);
    RegisterCommand(kCommandCopyNamedSelection, CmdStoreNamedSelection);
    RegisterCommand(kCommandCutNamedSelection, CmdStoreNamedSelection);
    RegisterCommand(kCommandUseNamedSelection, CmdRestoreNamedSelection);
    RegisterCommand(kCommandClearNamedSelection, CmdDeleteNamedSelection);
    RegisterCommand(kCommandArrayToSet, CmdSetFromArray);
    RegisterCommand(kCommandArrayToSelection, CmdSelectionFromArray);
}
