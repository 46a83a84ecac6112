// Variable commands. A variable argument is read through the variable
// protocol of VariableArguments.h: VariableValueCell holds the value read
// (the variable's own for a whole variable, a copy for an element) until it
// is written back or released.
#include "language/commands/VariableCommands.h"

#include "language/commands/ArgumentHandles.h"
#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/CommandProcess.h"
#include "language/commands/TableQueryCommands.h"
#include "language/commands/VariableArguments.h"
#include "language/commands/VariableDeclarations.h"

#include "language/runtime/CodeBlock.h"
#include "language/runtime/FieldValues.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/VKQVariables.h"
#include "language/runtime/VariableSets.h"

#include "process/LanguageProcess.h"
#include "process/ProcessScheduler.h"

#include "db/StructureSync.h"
#include "db/TableState.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbMemory.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int32_t kMaxClearedName = 80;

bool IsElementArrayType(uint8_t type)
{
    return type >= kCellRealArray && type <= kCellBooleanArray;
}

int32_t ArgumentIndex(const uint8_t* record)
{
    int32_t index = -1;
    std::memcpy(&index, record + kArgVariableIndexOffset, sizeof index);
    return index;
}

int32_t FieldTypeOf(const uint8_t* record)
{
    FieldReference reference;
    if (!FieldReferenceFromToken(record, &reference))
        return -1;
    SyncStructureDefinitions();
    int16_t table = reference.table;
    if (table <= 0 && CurrentMethodFrame != nullptr)
        table = CurrentMethodFrame->tableNumber;
    const VStructure* structure = DatabaseStructure();
    if (structure == nullptr || table < 1 || table > structure->CountTables())
        return -1;
    const VTableDef* definition = structure->TableDef(table);
    if (definition == nullptr || reference.field < 1 || reference.field > definition->CountFields())
        return -1;
    return definition->FieldType(reference.field);
}

// Assigns the value to the variable of the argument, in the running
// process: an undefined variable takes it as it is, a variable of another
// type converted to its type when the value converts, else nothing
// changes. The value is released.
void AssignConvertedTo(const uint8_t* record, ValueCell* value)
{
    if (record == nullptr || !ReadVariableArgument(record)) {
        ClearValue(value);
        return;
    }
    if (LastLanguageError != 0) {
        ResetCell(VariableValueCell());
        ClearValue(value);
        return;
    }
    if (CellType(VariableValueCell()) == kCellUndefined) {
        AssignVariableArgument(record, value);
        ClearValue(value);
        return;
    }
    ValueCell converted;
    ResetCell(&converted);
    DuplicateValue(VariableValueCell(), &converted);
    if (CellType(&converted) != kCellUndefined && AssignWithConversion(value, &converted, /*lenient=*/true)) {
        AssignVariableArgument(record, &converted);
    } else {
        ClearValue(&converted);
        ReleaseVariableValue(false);
    }
    ClearValue(value);
}

// A deep copy of the argument's variable (or value) into out, read in the
// running process; false when it could not be read.
bool CopyOfArgument(const CommandFrame* frame, int16_t n, ValueCell* out)
{
    ResetCell(out);
    if (const ValueCell* cell = ArgValue(frame, n)) {
        DuplicateValue(cell, out);
        return true;
    }
    if (!ReadVariableArgument(ArgRecord(frame, n)))
        return false;
    if (LastLanguageError != 0) {
        ResetCell(VariableValueCell());
        return false;
    }
    DuplicateValue(VariableValueCell(), out);
    ReleaseVariableValue(false);
    return true;
}

// The live language context of a process of this client, null for any
// other number.
taskuser* LocalProcessContext(int32_t number)
{
    if (number < 1 || number > CountProcesses())
        return nullptr;
    taskuser* context = FindContextOfProcess(int16_t(number));
    return context != nullptr && !context->ended ? context : nullptr;
}

// The variables of the process in the pairs from argument 2 on: set (each
// value goes there) or got (each variable there comes here).
void TransferProcessVariables(CommandFrame* frame, bool get)
{
    taskuser* target = LocalProcessContext(GetArgLong(frame, 1));
    if (target == nullptr)
        return;
    if ((frame->argumentCount - 1) % 2 != 0) {
        RaiseCommandError(kErrArgElementType);
        return;
    }
    taskuser* const caller = CurrentLanguageContext();
    for (int16_t n = 2; n + 1 <= frame->argumentCount && LastLanguageError == 0; n += 2) {
        ValueCell value;
        if (get) {
            // The other process's variable is read among its variables.
            SetCurrentLanguageContext(target);
            const bool read = CopyOfArgument(frame, n, &value);
            SetCurrentLanguageContext(caller);
            if (!read)
                return;
            AssignConvertedTo(ArgRecord(frame, n + 1), &value);
        } else {
            if (!CopyOfArgument(frame, n + 1, &value))
                return;
            SetCurrentLanguageContext(target);
            AssignConvertedTo(ArgRecord(frame, n), &value);
            SetCurrentLanguageContext(caller);
        }
    }
}

} // namespace

uint8_t ReportedTypeOf(uint8_t type, bool throughIndex)
{
    if (throughIndex && IsElementArrayType(type)) {
        static const uint8_t kElementTypes[] = {1, 8, 9, 4, 2, 3, 23, 24, 6};
        return kElementTypes[type - kCellRealArray];
    }
    return type == kCellPicture ? uint8_t(3) : type;
}

void CmdIsUndefined(CommandFrame* frame)
{
    const uint8_t* record = ArgRecord(frame, 1);
    if (record == nullptr)
        return;
    bool undefined = false;
    if (!IsReferenceArg(record)) {
        undefined = CellType(ArgValue(frame, 1)) == kCellUndefined;
    } else if (record[kArgTokenKindOffset] != TokField) {
        if (!ReadVariableArgument(record))
            return;
        undefined = CellType(VariableValueCell()) == kCellUndefined;
        ReleaseVariableValue(false);
        if (LastLanguageError != 0)
            return;
    }
    SetResultBooleanValue(frame, undefined);
}

void CmdClearVariable(CommandFrame* frame)
{
    const uint8_t* record = ArgRecord(frame, 1);
    if (record == nullptr)
        return;
    if (!IsReferenceArg(record)) {
        // A name: the process variable of that name goes away.
        unsigned char name[256] = {};
        ValueToName(ArgValue(frame, 1), name);
        if (name[0] > kMaxClearedName)
            name[0] = kMaxClearedName;
        ProcessVariables* variables = CurrentProcessVariables();
        if (name[0] > 0 && variables->processSet != nullptr)
            variables->processSet->RemoveVariable(name);
        return;
    }
    if (!ReadVariableArgument(record))
        return;
    ValueCell* held = VariableValueCell();
    if (LastLanguageError != 0) {
        ClearValue(held);
        ResetCell(held);
        return;
    }
    // A whole variable gives up its storage and becomes Undefined. An
    // element read through an index is a copy, released the same way; an
    // array cannot hold an Undefined element, so the element takes the
    // empty value of its type (0, an empty text, a nil pointer).
    const uint8_t read = CellType(held);
    const bool element = ArgumentIndex(record) != -1 && !IsArrayCellType(read) && read != kCellUndefined;
    ValueCell cleared;
    ResetCell(&cleared);
    SetCellType(&cleared, element ? read : kCellUndefined);
    AssignVariableArgument(record, &cleared);
}

void CmdTypeOf(CommandFrame* frame)
{
    const uint8_t* record = ArgRecord(frame, 1);
    if (record == nullptr)
        return;
    int32_t type = -1;
    if (!IsReferenceArg(record)) {
        type = ReportedTypeOf(CellType(ArgValue(frame, 1)), false);
    } else if (record[kArgTokenKindOffset] == TokField) {
        type = FieldTypeOf(record);
        if (type < 0) {
            RaiseCommandError(kErrArgNotAVariable);
            return;
        }
    } else {
        // A parameter beyond the call's count reads as undefined.
        const int16_t read = GetArgValueType(frame, 1);
        if (LastLanguageError != 0 || read < 0)
            return;
        type = record[kArgTokenKindOffset] == TokParameter
            ? read
            : ReportedTypeOf(uint8_t(read), ArgumentIndex(record) != -1);
    }
    SetResultLong(frame, type);
}

void CmdCountParameters(CommandFrame* frame)
{
    const MethodFrame* call = frame->callFrame != nullptr ? frame->callFrame : CurrentMethodFrame;
    SetResultLong(frame, call != nullptr && call->parameterCount > 0 ? call->parameterCount : 0);
}

// This client runs every method interpreted: the compiled-code steps
// (relative addresses, the compiled process block) never apply.
void CmdSetVariablesOfProcess(CommandFrame* frame)
{
    TransferProcessVariables(frame, /*get=*/false);
}

void CmdGetProcessVariables(CommandFrame* frame)
{
    TransferProcessVariables(frame, /*get=*/true);
}

void RegisterVariableCommands()
{
    RegisterCommand(kCommandIsUndefined, CmdIsUndefined);
    RegisterCommand(kCommandClearVariable, CmdClearVariable);
    RegisterCommand(kCommandTypeOf, CmdTypeOf);
    RegisterCommand(kCommandCountParameters, CmdCountParameters);
    RegisterCommand(kCommandSetVariablesOfProcess, CmdSetVariablesOfProcess);
    RegisterCommand(kCommandGetProcessVariables, CmdGetProcessVariables);
    RegisterVariableDeclarations();
}
