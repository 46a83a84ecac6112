// Declaration commands. A variable argument is read whole through the
// variable protocol of VariableArguments.h; a parameter is changed in
// place in the running call's parameter cells.
#include "language/commands/VariableDeclarations.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/CommandProcess.h"
#include "language/commands/VariableArguments.h"

#include "language/runtime/CodeBlock.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/VKQVariables.h"
#include "language/runtime/VariableSets.h"

#include "framework/core/HandleHelpers.h"
#include "framework/core/RealNumbers.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The second byte of a parameter cell once its type is declared: an
// assignment to the parameter then converts to that type.
constexpr uint8_t kDeclaredParameter = 1;

// Whether the value already has the declared type (and, for a FixedString,
// the declared capacity).
bool HasDeclaredType(const ValueCell* value, uint8_t type, int32_t capacity)
{
    if (CellType(value) != type)
        return false;
    return type != kCellFixedString || CellWord(value, kCellFixedCapacityOffset) == capacity;
}

// Rounded to nearest, ties to even; 0 outside the 32-bit range.
int32_t RoundedLong(double value)
{
    const double rounded = std::nearbyint(value);
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0))
        return 0;
    return int32_t(rounded);
}

// The writable parameter cell k of the call, null when it has none.
ValueCell* WritableParameter(MethodFrame* call, int32_t k)
{
    if (call == nullptr || call->parameterCells == nullptr || k < 1 || k > call->parameterCount)
        return nullptr;
    if (TbGetHandleSize(call->parameterCells) < int32_t((k + 1) * int32_t(sizeof(ValueCell))))
        return nullptr;
    return reinterpret_cast<ValueCell*>(*call->parameterCells) + k;
}

// Declares parameter cell in place. False when memory is short (error
// raised, the parameter unchanged).
bool DeclareParameter(ValueCell* cell, uint8_t type, int32_t capacity)
{
    if (!HasDeclaredType(cell, type, capacity)) {
        ValueCell declared;
        if (!ConvertToDeclaredType(cell, type, capacity, &declared)) {
            RaiseCommandError(kErrArgArrayMemory);
            return false;
        }
        ClearValue(cell);
        std::memcpy(cell, &declared, sizeof declared);
    }
    cell->bytes[kCellArgumentKindOffset] = kDeclaredParameter;
    return true;
}

// The set a variable argument lives in (null when none is open).
VKQVariables* SetOfArgument(const uint8_t* record)
{
    switch (record[kArgVariableKindOffset]) {
    case kArgProcessVariable:
        return GetVariableSet(nullptr, kArgProcessVariable);
    case kArgInterprocessVariable:
        return InterprocessVariables();
    default: {
        int32_t owner = 0;
        std::memcpy(&owner, record + kArgVariableOwnerOffset, sizeof owner);
        return owner != 0 ? FindLocalsByKey(owner) : CurrentLocalVariables();
    }
    }
}

// Declares a variable argument. False when the statement must stop.
bool DeclareVariable(const uint8_t* argument, uint8_t type, int32_t capacity)
{
    // The whole variable, whatever index the reference carries.
    uint8_t whole[kArgReferenceSize];
    std::memcpy(whole, argument, sizeof whole);
    const int32_t noIndex = -1;
    std::memcpy(whole + kArgVariableIndexOffset, &noIndex, sizeof noIndex);
    if (!ReadVariableArgument(whole))
        return false;
    if (LastLanguageError != 0) {
        ResetCell(VariableValueCell());
        return false;
    }
    const ValueCell* current = VariableValueCell();
    if (HasDeclaredType(current, type, capacity)) {
        ReleaseVariableValue(false);
        return true;
    }
    ValueCell declared;
    if (!ConvertToDeclaredType(current, type, capacity, &declared)) {
        ReleaseVariableValue(false);
        RaiseCommandError(kErrArgArrayMemory);
        return false;
    }
    const int16_t before = LastLanguageError;
    AssignVariableArgument(whole, &declared);
    if (LastLanguageError != before)
        return false;
    if (VKQVariables* set = SetOfArgument(whole))
        // A variable already of another type keeps it; the declaration reports that.
        (void)set->FixType(whole + kArgVariableNameOffset);
    return true;
}

} // namespace

uint8_t DeclaredTypeOfCommand(int16_t command)
{
    switch (command) {
    case kCommandTextVariables:
        return kCellText;
    case kCommandRealVariables:
        return kCellReal;
    case kCommandPictureVariables:
        return kCellPicture;
    case kCommandStringVariables:
        return kCellFixedString;
    case kCommandPointerVariables:
        return kCellPointer;
    case kCommandBooleanVariables:
        return kCellBoolean;
    case kCommandTimeVariables:
        return kCellTime;
    case kCommandDateVariables:
        return kCellDate;
    case kCommandLong64Variables:
        return kCellLong64;
    case kCommandBlobVariables:
        return kCellBlob;
    default:   // 282, 283 and 352
        return kCellLongint;
    }
}

bool ConvertToDeclaredType(const ValueCell* from, uint8_t type, int32_t capacity, ValueCell* out)
{
    ResetCell(out);
    const uint8_t source = CellType(from);
    unsigned char string[256];
    switch (type) {
    case kCellReal:
        SetCellType(out, kCellReal);
        SetCellReal(out, kCellValueOffset,
            source == kCellLongint || source == kCellTime ? double(CellLong(from, kCellValueOffset)) : 0.0);
        return true;
    case kCellText:
        SetCellType(out, kCellText);
        if (source == kCellFixedString) {
            (void)ValueToPString(from, string);   // a value without a text gives an empty one
            PStringToTextValue(string, out);
            if (string[0] != 0 && CellHandle(out, kCellTextHandleOffset) == nullptr) {
                ResetCell(out);
                return false;
            }
        }
        return true;
    case kCellLongint:
    case kCellTime:
        SetCellType(out, type);
        SetCellLong(out, kCellValueOffset, source == kCellReal ? RoundedLong(CellReal(from, kCellValueOffset)) : 0);
        return true;
    case kCellFixedString:
        SetCellType(out, kCellFixedString);
        SetCellWord(out, kCellFixedCapacityOffset, int16_t(capacity));
        if (source == kCellText || source == kCellFixedString) {
            (void)ValueToPString(from, string);   // a value without a text gives an empty one
            if (string[0] > capacity)
                string[0] = uint8_t(capacity);
            std::memcpy(out->bytes + kCellFixedStringOffset, string, size_t(string[0]) + 1);
        }
        return true;
    case kCellPointer: {
        // A new cleared target: a field target with both numbers 0, nil.
        Handle target = NewHandleKeepErr(kPointerTargetSize);
        if (target == nullptr)
            return false;
        std::memset(*target, 0, kPointerTargetSize);
        SetCellType(out, kCellPointer);
        SetCellHandle(out, kCellPointerHandleOffset, target);
        return true;
    }
    default:
        // Date 0/0/0, Boolean false, Long64 0, an empty Picture or Blob:
        // the type with every field 0.
        SetCellType(out, type);
        return true;
    }
}

void CmdDeclareVariables(CommandFrame* frame)
{
    const uint8_t type = DeclaredTypeOfCommand(frame->commandNumber);
    int16_t first = 1;
    int32_t capacity = 0;
    if (type == kCellFixedString) {
        // The capacity is the cell's fixed-width field: refused before
        // anything is declared when the cell cannot hold it.
        capacity = GetArgLong(frame, 1);
        if (capacity < 1 || capacity > kMaxDeclaredStringCapacity) {
            RaiseCommandError(kErrArgElementType);
            return;
        }
        first = 2;
    }
    for (int16_t n = first; n <= frame->argumentCount && LastLanguageError == 0; ++n) {
        const uint8_t* record = ArgRecord(frame, n);
        if (record == nullptr)
            return;
        // A parameter of interpreted code arrives as its value (the
        // argument walk gives a parameter's value where a variable is
        // asked for): there is nothing to declare.
        if (!IsReferenceArg(record))
            continue;
        if (record[kArgTokenKindOffset] == TokParameter) {
            int16_t k = 0;
            std::memcpy(&k, record + 2, sizeof k);
            MethodFrame* call = frame->callFrame != nullptr ? frame->callFrame : CurrentMethodFrame;
            if (call == nullptr || call->parameterCells == nullptr)
                continue;
            // $-k stands for every parameter from k to the call's last.
            const int32_t from = std::abs(int32_t(k));
            const int32_t to = k < 0 ? call->parameterCount : from;
            HandleLockGuard lock(call->parameterCells);
            for (int32_t p = from; p <= to; ++p) {
                ValueCell* cell = WritableParameter(call, p);
                if (cell != nullptr && !DeclareParameter(cell, type, capacity))
                    return;
            }
            continue;
        }
        if (!DeclareVariable(record, type, capacity))
            return;
    }
}

void RegisterVariableDeclarations()
{
    const int16_t commands[] = {kCommandIntegerVariables, kCommandLongintVariables, kCommandTextVariables,
        kCommandRealVariables, kCommandPictureVariables, kCommandStringVariables, kCommandPointerVariables,
        kCommandBooleanVariables, kCommandTimeVariables, kCommandDateVariables, kCommandLongintParameters,
        kCommandLong64Variables, kCommandBlobVariables};
    for (const int16_t command : commands)
        RegisterCommand(command, CmdDeclareVariables);
}
