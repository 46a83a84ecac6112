// Selections, sets and indexes to and from arrays.
#include "language/commands/SelectionArrayCommands.h"

#include "language/commands/ArrayCommands.h"
#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/CommandProcess.h"
#include "language/commands/NumericFunctions.h"
#include "language/commands/TableQueryCommands.h"
#include "language/commands/VariableArguments.h"

#include "language/runtime/ArrayValues.h"
#include "language/runtime/FieldValues.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/VariableSets.h"

#include "db/ArrayTransfers.h"
#include "db/RecordRequests.h"
#include "db/SelectionCache.h"
#include "db/TableState.h"
#include "db/UserSets.h"
#include "db/session/UserRecordWindow.h"

#include "protocol/RecordBuffer.h"

#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The array kinds a transfer asks for by the variable's own kind.
bool IsTransferKind(uint8_t type)
{
    return type == kCellRealArray || type == kCellIntegerArray || type == kCellLongintArray
        || type == kCellDateArray || type == kCellTextArray || type == kCellBooleanArray;
}

// The kind of array variable argument n already holds (undefined when it
// holds no array or cannot be read).
uint8_t VariableArrayKind(const CommandFrame* frame, int16_t n)
{
    const uint8_t* argument = ArgRecord(frame, n);
    if (argument == nullptr || !ReadVariableArgument(argument))
        return kCellUndefined;
    const uint8_t type = CellType(VariableValueCell());
    ReleaseVariableValue(false);
    return type;
}

// Stores the value into element i of the array (an array of scalars).
bool AssignElement(ValueCell* array, int32_t i, const ValueCell* value)
{
    ProcessVariables* variables = CurrentProcessVariables();
    const int32_t savedIndex = variables->currentIndex;
    const int32_t savedElement = variables->currentElement;
    variables->currentIndex = i;
    variables->currentElement = -1;
    const bool stored = ArrayElementAssign(array, value);
    variables->currentIndex = savedIndex;
    variables->currentElement = savedElement;
    return stored;
}

// A new array of the kind with elements 0 to last, all empty; false (an
// error raised) when it cannot be made.
bool NewArray(uint8_t kind, int32_t last, ValueCell* cell)
{
    ResetCell(cell);
    return DeclareArrayVariable(cell, kind, last, false, 0, true);
}

// The value of argument n read as a key of the field's type; false when
// its type does not suit the field.
bool KeyOfValue(const ValueCell* cell, uint8_t fieldType, FieldValue* key)
{
    const uint8_t type = CellType(cell);
    const bool text = type == kCellText || type == kCellString || type == kCellFixedString;
    const bool number = type == kCellReal || type == kCellLongint || type == kCellInteger || type == kCellTime;
    switch (fieldType) {
    case kFieldAlpha:
    case kFieldText: {
        if (!text)
            return false;
        unsigned char string[256] = {};
        (void)ValueToPString(cell, string);   // a value without a text gives an empty one
        key->alpha[0] = std::min<uint8_t>(string[0], 80);
        std::memcpy(key->alpha + 1, string + 1, key->alpha[0]);
        return true;
    }
    case kFieldReal:
    case kFieldInteger:
    case kFieldLongint:
    case kFieldTime: {
        if (!number)
            return false;
        const double value = CellNumber(cell);
        key->real = value;
        key->longValue = int32_t(value);
        key->word = int16_t(key->longValue);
        return true;
    }
    case kFieldDate:
        if (type != kCellDate)
            return false;
        for (int32_t i = 0; i < 3; ++i)
            key->date[i] = CellWord(cell, kCellDateOffset + 2 * i);
        return true;
    case kFieldBoolean:
        if (type != kCellBoolean)
            return false;
        key->word = cell->bytes[kCellValueOffset] != 0 ? 1 : 0;
        return true;
    default:
        return false;
    }
}

// Whether an array of the kind holds values of the field's type.
bool ArraySuitsField(uint8_t arrayType, uint8_t fieldType)
{
    switch (fieldType) {
    case kFieldReal: return arrayType == kCellRealArray;
    case kFieldInteger: return arrayType == kCellIntegerArray;
    case kFieldLongint: case kFieldTime: return arrayType == kCellLongintArray;
    case kFieldDate: return arrayType == kCellDateArray;
    case kFieldAlpha: case kFieldText: return arrayType == kCellTextArray || arrayType == kCellStringArray;
    case kFieldBoolean: return arrayType == kCellBooleanArray;
    case kFieldLong64: return arrayType == kCellLong64Array;
    default: return false;
    }
}

// The values of the field over positions first to last of the table's
// selection, as an array of the kind asked (undefined: the field's own);
// false when the transfer failed (it has reported why).
bool FieldValuesOfSelection(int16_t table, int16_t field, uint8_t kind, int32_t first, int32_t last,
    ValueCell* out)
{
    ACVCritArray transfer(table);
    transfer.SetMainTable(table);
    ValueCell asked;
    ResetCell(&asked);
    if (IsTransferKind(kind))
        SetCellType(&asked, kind);
    // A refused pair is left out of the transfer.
    (void)transfer.AddValuePair(asked, table, field);
    if (transfer.SelectionToArrays(first, last, /*quiet=*/false) != 0)
        return false;
    ValueCell value;
    if (!transfer.GetValue(0, &value))
        return false;
    // The transfer keeps its own values until it ends.
    ResetCell(out);
    DuplicateValue(&value, out);
    return true;
}

// Whether two elements of one array hold the same value (texts by their
// characters, each of the others by its type's equality).
bool SameValue(const ValueCell* a, const ValueCell* b)
{
    const uint8_t type = CellType(a);
    if (type == kCellText && CellType(b) == kCellText) {
        const OwnedHandle first = ValueToTextHandle(a);
        const OwnedHandle second = ValueToTextHandle(b);
        const int32_t length = first ? TbGetHandleSize(first.Get()) : 0;
        if (length != (second ? TbGetHandleSize(second.Get()) : 0))
            return false;
        return length == 0 || std::memcmp(*first.Get(), *second.Get(), size_t(length)) == 0;
    }
    return !ValuesDiffer(a, b);
}

} // namespace

void CmdDistinctValues(CommandFrame* frame)
{
    SetOKStatus(0);
    const uint8_t* record = ArgRecord(frame, 1);
    FieldReference reference;
    if (record != nullptr && IsReferenceArg(record) && FieldReferenceFromToken(record, &reference)
        && reference.depth != 0) {
        RaiseCommandError(kErrFieldThroughPath);
        return;
    }
    int16_t table = 0;
    int16_t field = 0;
    if (frame->argumentCount < 2 || !FieldArgument(frame, 1, &table, &field)) {
        RaiseCommandError(kErrBadTableOrField);
        return;
    }
    const uint8_t type = FieldTypeOf(table, field);
    if (type == kFieldPicture || type == kFieldBlob || type == kFieldSubtable) {
        RaiseCommandError(kErrNoDistinctValues);
        return;
    }
    // The distinct values are gathered here from the selection's values:
    // the server keeps no distinct-values request, and the sorted array
    // without repeats is what that request answers.
    ValueCell values;
    if (!FieldValuesOfSelection(table, field, VariableArrayKind(frame, 2), 0, kToSelectionEnd, &values))
        return;
    SortedArray sorted;
    sorted.cell = &values;
    sorted.direction = 1;
    // Values of one kind always sort.
    (void)SortMultipleArrays(&sorted, 1);
    // Each value once: the sorted run keeps its first element.
    const int32_t last = ArrayLastIndex(&values);
    int32_t kept = 0;
    ValueCell previous;
    ResetCell(&previous);
    for (int32_t i = 1; i <= last; ++i) {
        ValueCell value;
        ResetCell(&value);
        GetArrayElementValue(&values, i, -1, /*copy=*/true, &value);
        if (kept > 0 && SameValue(&previous, &value)) {
            ClearValue(&value);
            continue;
        }
        ++kept;
        if (kept != i)
            // Same kind of element: the assignment cannot be refused.
            (void)AssignElement(&values, kept, &value);
        ClearValue(&previous);
        previous = value;
    }
    ClearValue(&previous);
    if (!DeclareArrayVariable(&values, kCellUndefined, kept, false, 0, false)) {
        ClearValue(&values);
        return;
    }
    WriteVarArgCell(frame, 2, &values);
    SetOKStatus(1);
}

void CmdSelectionToArrays(CommandFrame* frame)
{
    int32_t first = 0;
    int32_t last = kToSelectionEnd;
    int16_t pairsFrom = 1;
    if (frame->commandNumber == kCommandSelectionRangeToArrays) {
        if (frame->argumentCount < 2)
            return;
        first = GetArgLong(frame, 1) - 1;
        last = GetArgLong(frame, 2) - 1;
        pairsFrom = 3;
        if (first < 0)
            first = 0;
    }
    struct Pair {
        int16_t table;
        int16_t field;
        int16_t variable;
    };
    std::vector<Pair> pairs;
    for (int16_t n = pairsFrom; n + 1 <= frame->argumentCount; n = int16_t(n + 2)) {
        Pair pair{0, 0, int16_t(n + 1)};
        const uint8_t* record = ArgRecord(frame, n);
        FieldReference reference;
        if (record != nullptr && IsReferenceArg(record) && FieldReferenceFromToken(record, &reference)
            && reference.depth != 0) {
            RaiseCommandError(kErrFieldThroughPath);
            return;
        }
        if (!FieldArgument(frame, n, &pair.table, &pair.field)) {
            RaiseCommandError(kErrBadTableOrField);
            return;
        }
        pairs.push_back(pair);
    }
    if (pairs.empty())
        return;
    // The first pair's table is the main one; a pair of another table
    // takes the field of the record its automatic relations lead to.
    const int16_t table = pairs.front().table;
    // The variables' own kinds are asked for; an undefined variable (or
    // one of another kind) gets the kind the field's type gives.
    std::vector<ValueCell> arrays(pairs.size());
    if (last < first) {
        for (size_t i = 0; i < pairs.size(); ++i) {
            uint8_t kind = VariableArrayKind(frame, pairs[i].variable);
            if (!IsTransferKind(kind))
                kind = FieldTypeOf(pairs[i].table, pairs[i].field) == kFieldAlpha ? kCellTextArray : kCellRealArray;
            if (NewArray(kind, 0, &arrays[i]))
                WriteVarArgCell(frame, pairs[i].variable, &arrays[i]);
        }
        return;
    }
    ACVCritArray transfer(table);
    transfer.SetMainTable(table);
    for (size_t i = 0; i < pairs.size(); ++i) {
        ValueCell asked;
        ResetCell(&asked);
        const uint8_t kind = VariableArrayKind(frame, pairs[i].variable);
        if (IsTransferKind(kind))
            SetCellType(&asked, kind);
        // A refused pair is left out of the transfer.
        (void)transfer.AddValuePair(asked, pairs[i].table, pairs[i].field);
    }
    // A failed request has been reported by the transfer.
    if (transfer.SelectionToArrays(first, last, /*quiet=*/false) != 0)
        return;
    for (size_t i = 0; i < pairs.size(); ++i) {
        ValueCell value;
        if (!transfer.GetValue(int32_t(i), &value))
            continue;
        // The transfer keeps its own values until it ends.
        ValueCell copy;
        ResetCell(&copy);
        DuplicateValue(&value, &copy);
        WriteVarArgCell(frame, pairs[i].variable, &copy);
    }
}

void CmdArraysToSelection(CommandFrame* frame)
{
    constexpr int16_t kMessageBadPair = 2;
    const MethodFrame* method = CurrentMethodFrame;
    ACVCritArray transfer(method != nullptr && method->tableNumber > 0 ? method->tableNumber : int16_t(0));
    if (frame->argumentCount < 2) {
        (void)transfer.ArraysToSelection(/*quiet=*/false, /*mode=*/false);   // no pair: nothing to send
        return;
    }
    // The variables' values stay theirs: the transfer reads them as they are.
    std::vector<ValueCell> values;
    values.reserve(size_t(frame->argumentCount / 2));
    for (int16_t n = 1; n + 1 <= frame->argumentCount; n += 2) {
        const uint8_t* field = ArgRecord(frame, int16_t(n + 1));
        FieldReference reference;
        if (field == nullptr || !IsReferenceArg(field) || !FieldReferenceFromToken(field, &reference)
            || reference.field == 0) {
            RaiseCommandError(kErrNotAField);
            return;
        }
        const int16_t table = reference.table > 0 ? reference.table : transfer.MainTable();
        if (reference.depth != 0 || FieldTypeOf(table, reference.field) == kFieldSubtable) {
            ReportRuntimeError(kMessageBadPair, 0);
            return;
        }
        const uint8_t* array = ArgRecord(frame, n);
        if (array == nullptr || !ReadVariableArgument(array))
            return;
        values.push_back(*VariableValueCell());
        ReleaseVariableValue(false);
        if (transfer.AddValuePair(values.back(), table, reference.field) < 0)
            return;
    }
    // A failed transfer has been reported by it.
    (void)transfer.ArraysToSelection(/*quiet=*/false, /*mode=*/false);
}

void CmdSelectByArray(CommandFrame* frame)
{
    int16_t table = 0;
    int16_t field = 0;
    if (!FieldArgument(frame, 1, &table, &field)) {
        RaiseCommandError(kErrBadTableOrField);
        return;
    }
    if (!IsFieldIndexed(table, field)) {
        RaiseCommandError(kErrFieldNotIndexed);
        return;
    }
    const uint8_t* argument = ArgRecord(frame, 2);
    if (argument == nullptr || !ReadVariableArgument(argument))
        return;
    const ValueCell* held = VariableValueCell();
    if (!ArraySuitsField(CellType(held), FieldTypeOf(table, field))) {
        ReleaseVariableValue(false);
        RaiseCommandError(kErrArgElementType);
        return;
    }
    ValueCell copy;
    ResetCell(&copy);
    DuplicateValue(held, &copy);
    ReleaseVariableValue(false);
    // The field's reference as the token holds it, its table filled in.
    uint8_t reference[kFieldReferenceSize] = {};
    std::memcpy(reference, ArgRecord(frame, 1), kFieldReferenceSize);
    std::memcpy(reference + 4, &table, 2);
    const int16_t error = QueryWithArray(reference, table, &copy);
    ClearValue(&copy);
    if (error != 0)
        ReportErrorWithDetail(kMessageSelectionToNumbers, error, table, -1);
}

void CmdSetToBooleanArray(CommandFrame* frame)
{
    unsigned char name[kMaxSetNameLength + 1] = {};
    unsigned char text[256] = {};
    if (GetOptionalArgPString(frame, 2, text)) {
        name[0] = uint8_t(std::min<int32_t>(text[0], kMaxSetNameLength));
        std::memcpy(name + 1, text + 1, name[0]);
    } else {
        std::memcpy(name, kUserSetName, size_t(kUserSetName[0]) + 1);
    }
    const int16_t table = GetSetTable(name);
    // Which records are members, by record number.
    std::vector<uint8_t> members;
    int16_t error = table > 0 ? 0 : kErrSetMissing;
    if (error == 0 && IsClientSetName(name)) {
        Handle node = FindSetNode(name);
        const int32_t count = node != nullptr ? SetNodeBitCount(node) : 0;
        members.assign(size_t(std::max<int32_t>(count, 0)), 0);
        for (int32_t n = 0; n < count && error == 0; ++n)
            members[size_t(n)] = IsInSet(name, n, &error) ? 1 : 0;
    } else if (error == 0) {
        OwnedHandle numbers = GetRecordNumbers(table, name, &error);
        const int32_t count = CurrentRecordNumberRange(table);
        members.assign(size_t(std::max<int32_t>(count, 0)), 0);
        if (error == 0 && numbers && *numbers.Get() != nullptr) {
            const int32_t n = TbGetHandleSize(numbers.Get()) / 4;
            const auto* values = reinterpret_cast<const int32_t*>(*numbers.Get());
            for (int32_t i = 0; i < n; ++i) {
                if (values[i] >= 0 && values[i] < count)
                    members[size_t(values[i])] = 1;
            }
        }
    }
    ValueCell array;
    if (error != 0 || members.empty()) {
        if (NewArray(kCellBooleanArray, 0, &array))
            WriteVarArgCell(frame, 1, &array);
        if (error > 0)
            RaiseCommandError(error);
        return;
    }
    // Element n stands for record n: elements 0 to the bit count - 1.
    if (!NewArray(kCellBooleanArray, int32_t(members.size()) - 1, &array))
        return;
    ValueCell yes;
    ResetCell(&yes);
    SetCellType(&yes, kCellBoolean);
    yes.bytes[kCellValueOffset] = 1;
    for (size_t n = 0; n < members.size(); ++n) {
        if (members[n] != 0 && !AssignElement(&array, int32_t(n), &yes))
            break;
    }
    WriteVarArgCell(frame, 1, &array);
}

void CmdSelectionToRecordNumbers(CommandFrame* frame)
{
    int16_t next = 1;
    int16_t table = TableReferenceArgument(frame, 1);
    if (table != 0)
        next = 2;
    unsigned char name[kMaxSetNameLength + 1] = {};
    unsigned char text[256] = {};
    const bool named = GetOptionalArgPString(frame, int16_t(next + 1), text);
    if (named) {
        name[0] = uint8_t(std::min<int32_t>(text[0], kMaxSetNameLength));
        std::memcpy(name + 1, text + 1, name[0]);
    }
    if (table == 0 && !named) {
        table = RequireTableArgument(frame);
        if (table == 0)
            return;
    }
    int16_t error = 0;
    OwnedHandle numbers = GetRecordNumbers(table, named ? name : nullptr, &error);
    if (error != 0) {
        ReportRuntimeError(kMessageSelectionToNumbers, error);
        return;
    }
    const int32_t count = numbers && *numbers.Get() != nullptr ? TbGetHandleSize(numbers.Get()) / 4 : 0;
    ValueCell array;
    if (!NewArray(kCellLongintArray, count, &array))
        return;
    const auto* values = count > 0 ? reinterpret_cast<const int32_t*>(*numbers.Get()) : nullptr;
    ValueCell element;
    ResetCell(&element);
    SetCellType(&element, kCellLongint);
    SetCellLong(&element, kCellValueOffset, -1);
    // Same kind of element: the assignment cannot be refused.
    (void)AssignElement(&array, 0, &element);
    for (int32_t i = 0; i < count; ++i) {
        SetCellLong(&element, kCellValueOffset, values[i]);
        if (!AssignElement(&array, i + 1, &element))
            break;
    }
    WriteVarArgCell(frame, next, &array);
}

void CmdFindIndexKey(CommandFrame* frame)
{
    SetResultLong(frame, 1);
    int16_t table = 0;
    int16_t field = 0;
    if (frame->argumentCount < 2 || !FieldArgument(frame, 1, &table, &field))
        return;
    if (!IsFieldIndexed(table, field)) {
        RaiseCommandError(kErrFieldNotIndexed);
        return;
    }
    const uint8_t type = FieldTypeOf(table, field);
    const uint8_t* second = ArgRecord(frame, 2);
    int16_t secondTable = 0;
    int16_t secondField = 0;
    const bool secondIsField = FieldArgument(frame, 2, &secondTable, &secondField);
    ValueCell value;
    ResetCell(&value);
    if (secondIsField) {
        ReadFieldArg(second, &value);
    } else {
        if (second == nullptr || !ReadVariableArgument(second))
            return;
        DuplicateValue(VariableValueCell(), &value);
        ReleaseVariableValue(false);
    }
    FieldValue key;
    const bool suits = KeyOfValue(&value, type, &key);
    ClearValue(&value);
    if (!suits) {
        RaiseCommandError(kErrKeyTypeMismatch);
        return;
    }
    const int32_t found = FindKeyValue(&key, type == kFieldText ? uint8_t(kFieldAlpha) : type, field, table);
    if (found >= 0 && type == kFieldAlpha) {
        // The key as the index holds it goes back into the argument.
        ValueCell completed;
        ResetCell(&completed);
        PStringToTextValue(key.alpha, &completed);
        if (secondIsField) {
            // A refused value is reported by the write.
            (void)WriteFieldArg(second, &completed);
            ClearValue(&completed);
        } else {
            WriteVarArgCell(frame, 2, &completed);
        }
    }
    SetResultLong(frame, found);
}

void RegisterSelectionArrayCommands()
{
    RegisterCommand(kCommandSelectionToArrays, CmdSelectionToArrays);
    RegisterCommand(kCommandSelectionRangeToArrays, CmdSelectionToArrays);
    RegisterCommand(kCommandArraysToSelection, CmdArraysToSelection);
    RegisterCommand(kCommandSelectByArray, CmdSelectByArray);
    RegisterCommand(kCommandDistinctValues, CmdDistinctValues);
    RegisterCommand(kCommandSetToBooleanArray, CmdSetToBooleanArray);
    RegisterCommand(kCommandSelectionToRecordNumbers, CmdSelectionToRecordNumbers);
    RegisterCommand(kCommandFindIndexKey, CmdFindIndexKey);
}
