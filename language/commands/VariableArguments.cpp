// Variable arguments: the check, the read into VariableValueCell, the
// value built in ScratchCell and the assignment (protocol in the header).
//
// Releasing VariableValueCell after the assignment follows what it holds:
// - a whole variable read shallow: its storage was the variable's; once a
//   new value is written it belongs to nobody and is released, but when
//   nothing was written (a reader, or a write the variable refused) it is
//   still the variable's and is only forgotten;
// - an element read through an index: a deep copy, always released;
// - a row of an array of arrays read through an index: shallow, forgotten.
#include "language/commands/VariableArguments.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandProcess.h"

#include "language/runtime/LanguageErrors.h"

#include "framework/core/HandleHelpers.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"

#include <cmath>
#include <cstring>

namespace {

constexpr uint8_t kVariableTokenKind = 9;
constexpr int32_t kSecondsPerHour = 3600;
constexpr int32_t kSecondsPerMinute = 60;
const unsigned char kDocumentVariableName[] = "\x08" "DOCUMENT";

int32_t RecordLong(const uint8_t* record, int32_t offset)
{
    int32_t value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

VariableAccess CurrentAccess(const uint8_t* argument)
{
    const CommandProcessState* state = CurrentCommandProcess();
    VariableAccess access;
    access.reference = argument;
    access.kind = state->currentVariableKind;
    access.index = state->currentArrayIndex;
    access.element = state->currentElementIndex;
    return access;
}

// The process's current kind and index from the argument; element -1.
void TakeAccessFrom(const uint8_t* argument)
{
    CommandProcessState* state = CurrentCommandProcess();
    state->currentVariableKind = argument[kArgVariableKindOffset];
    state->currentArrayIndex = RecordLong(argument, kArgVariableIndexOffset);
    state->currentElementIndex = -1;
}

bool IsVariableRecord(const uint8_t* record)
{
    if (!IsReferenceArg(record))
        return false;
    return !CompiledCodeActive() || record[kArgTokenKindOffset] == kVariableTokenKind;
}

// Steps 1 and 2 begun: the argument with its current value in
// VariableValueCell and ScratchCell empty; null after any error.
const uint8_t* BeginAssignment(const CommandFrame* frame, int16_t n)
{
    const uint8_t* argument = GetVarArg(frame, n);
    if (argument == nullptr)
        return nullptr;
    if (LastLanguageError != 0) {
        ResetCell(VariableValueCell());   // the read left nothing
        return nullptr;
    }
    ResetCell(ScratchCell());
    return argument;
}

int32_t TruncateToLong(double value)
{
    if (std::isnan(value) || value >= 2147483648.0 || value <= -2147483649.0)
        return INT32_MIN;
    return int32_t(std::trunc(value));
}

// The new value of a string setter in ScratchCell: a FixedString of the
// current value's capacity, or a Text of at most textLimit characters.
void BuildStringValue(const void* characters, int32_t length, int32_t textLimit)
{
    const ValueCell* current = VariableValueCell();
    ValueCell* scratch = ScratchCell();
    if (length < 0)
        length = 0;
    if (CellType(current) == kCellFixedString) {
        int32_t capacity = CellWord(current, kCellFixedCapacityOffset);
        capacity = capacity < 0 ? 0 : (capacity > 255 ? 255 : capacity);
        int32_t kept = length < capacity ? length : capacity;
        SetCellType(scratch, kCellFixedString);
        SetCellWord(scratch, kCellFixedCapacityOffset, int16_t(capacity));
        scratch->bytes[kCellFixedStringOffset] = uint8_t(kept);
        if (kept > 0)
            std::memcpy(scratch->bytes + kCellFixedStringOffset + 1, characters, size_t(kept));
        return;
    }
    if (length > textLimit)
        length = textLimit;
    Handle text = NewHandleKeepErr(length);
    if (text != nullptr && length > 0)
        std::memcpy(*text, characters, size_t(length));
    SetCellType(scratch, kCellText);
    SetCellWord(scratch, kCellTextLengthOffset, text != nullptr ? int16_t(length) : 0);
    SetCellHandle(scratch, kCellTextHandleOffset, text);
}

void SetVarArgCharacters(const CommandFrame* frame, int16_t n, const void* characters, int32_t length,
    int32_t textLimit)
{
    const uint8_t* argument = BeginAssignment(frame, n);
    if (argument == nullptr)
        return;
    BuildStringValue(characters, length, textLimit);
    StoreScratchToVar(argument);
}

} // namespace

// --- the protocol's steps ---

bool ReadVariableArgument(const uint8_t* argument)
{
    if (!IsVariableRecord(argument)) {
        RaiseCommandError(kErrArgNotAVariable);
        return false;
    }
    TakeAccessFrom(argument);
    ReadVariableOfArg(CurrentAccess(argument), VariableValueCell());
    return true;
}

void ReleaseVariableValue(bool written)
{
    const CommandProcessState* state = CurrentCommandProcess();
    ValueCell* old = VariableValueCell();
    bool shallow = state->currentArrayIndex == -1 ? !written : IsArrayCellType(CellType(old));
    if (shallow)
        ResetCell(old);
    else
        ClearValue(old);
}

void AssignVariableArgument(const uint8_t* argument, ValueCell* value)
{
    int16_t before = LastLanguageError;
    WriteVariableOfArg(CurrentAccess(argument), value);
    bool written = LastLanguageError == before;
    if (CellType(value) != kCellUndefined)
        ClearValue(value);   // storage the variable did not take
    ReleaseVariableValue(written);
}

// --- the setters ---

const uint8_t* GetVarArg(const CommandFrame* frame, int16_t n)
{
    const uint8_t* argument = ArgRecord(frame, n);
    if (argument == nullptr)
        return nullptr;
    return ReadVariableArgument(argument) ? argument : nullptr;
}

void StoreScratchToVar(const uint8_t* argument)
{
    AssignVariableArgument(argument, ScratchCell());
}

void SetVarArgLong(const CommandFrame* frame, int16_t n, int32_t value)
{
    const uint8_t* argument = BeginAssignment(frame, n);
    if (argument == nullptr)
        return;
    ValueCell* scratch = ScratchCell();
    if (CellType(VariableValueCell()) == kCellLongint) {
        SetCellType(scratch, kCellLongint);
        SetCellLong(scratch, kCellValueOffset, value);
    } else {
        SetCellType(scratch, kCellReal);
        SetCellReal(scratch, kCellValueOffset, double(value));
    }
    StoreScratchToVar(argument);
}

void SetVarArgReal(const CommandFrame* frame, int16_t n, double value)
{
    const uint8_t* argument = BeginAssignment(frame, n);
    if (argument == nullptr)
        return;
    ValueCell* scratch = ScratchCell();
    if (CellType(VariableValueCell()) == kCellLongint) {
        SetCellType(scratch, kCellLongint);
        SetCellLong(scratch, kCellValueOffset, TruncateToLong(value));
    } else {
        SetCellType(scratch, kCellReal);
        SetCellReal(scratch, kCellValueOffset, value);
    }
    StoreScratchToVar(argument);
}

void SetVarArgBool(const CommandFrame* frame, int16_t n, uint8_t value)
{
    const uint8_t* argument = BeginAssignment(frame, n);
    if (argument == nullptr)
        return;
    ValueCell* scratch = ScratchCell();
    SetCellType(scratch, kCellBoolean);
    scratch->bytes[kCellValueOffset] = value;
    StoreScratchToVar(argument);
}

void SetArgLong11(const CommandFrame* frame, int16_t n, int32_t seconds)
{
    const uint8_t* argument = BeginAssignment(frame, n);
    if (argument == nullptr)
        return;
    ValueCell* scratch = ScratchCell();
    SetCellType(scratch, kCellTime);
    SetCellLong(scratch, kCellValueOffset, seconds);
    StoreScratchToVar(argument);
}

void SetVarArgTime(const CommandFrame* frame, int16_t n, const DateTimeRecord& record)
{
    SetArgLong11(frame, n,
        int32_t(record.hour) * kSecondsPerHour + int32_t(record.minute) * kSecondsPerMinute + record.second);
}

void SetVarArgDate(const CommandFrame* frame, int16_t n, const DateTimeRecord& record)
{
    const uint8_t* argument = BeginAssignment(frame, n);
    if (argument == nullptr)
        return;
    ValueCell* scratch = ScratchCell();
    SetCellType(scratch, kCellDate);
    SetCellWord(scratch, kCellDateOffset, record.day);
    SetCellWord(scratch, kCellDateOffset + 2, record.month);
    SetCellWord(scratch, kCellDateOffset + 4, record.year);
    StoreScratchToVar(argument);
}

void SetVarArgString(const CommandFrame* frame, int16_t n, const unsigned char* string)
{
    SetVarArgCharacters(frame, n, string + 1, string[0], kMaxCellText);
}

void SetVarArgTextHandle(const CommandFrame* frame, int16_t n, Handle text)
{
    if (text == nullptr)
        return;
    int32_t length = *text != nullptr ? TbGetHandleSize(text) : 0;
    HandleLockGuard lock(text);
    SetVarArgCharacters(frame, n, lock.Data(), length, kMaxVarArgText);
}

void SetVarArgBytes(const CommandFrame* frame, int16_t n, const void* bytes, int32_t length)
{
    if (bytes == nullptr)
        return;
    SetVarArgCharacters(frame, n, bytes, length, kMaxCellText);
}

void WriteVarArgCell(const CommandFrame* frame, int16_t n, ValueCell* cell)
{
    const uint8_t* argument = BeginAssignment(frame, n);
    if (argument == nullptr)
        return;
    AssignVariableArgument(argument, cell);
}

void WriteVarArgValue(const uint8_t* argument, ValueCell* cell)
{
    if (argument == nullptr || !ReadVariableArgument(argument))
        return;
    if (LastLanguageError != 0) {
        ResetCell(VariableValueCell());
        return;
    }
    AssignVariableArgument(argument, cell);
}

// The typed writers go one road for locals and other variables alike: a
// variable keeps its kind where the conversion allows it (a fixed-length
// string takes the text cut to its length, a longint the real truncated),
// so a typed local behaves as a typed process variable does.
void SetArgText(const CommandFrame* frame, int16_t n, Handle text)
{
    SetVarArgTextHandle(frame, n, text);
}

void SetArgString(const CommandFrame* frame, int16_t n, const unsigned char* string)
{
    SetVarArgString(frame, n, string);
}

void SetArgBoolean(const CommandFrame* frame, int16_t n, uint8_t value)
{
    SetVarArgBool(frame, n, value);
}

void SetArgReal(const CommandFrame* frame, int16_t n, double value)
{
    SetVarArgReal(frame, n, value);
}

void SetArgDate(const CommandFrame* frame, int16_t n, const DateTimeRecord& record)
{
    SetVarArgDate(frame, n, record);
}

void SetArgNumber(const CommandFrame* frame, int16_t n, int32_t value)
{
    SetVarArgLong(frame, n, value);
}

bool GetVarArgLong(const CommandFrame* frame, int16_t n, int32_t* out)
{
    if (GetVarArg(frame, n) == nullptr)
        return false;
    if (LastLanguageError != 0) {
        ResetCell(VariableValueCell());
        return false;
    }
    const ValueCell* value = VariableValueCell();
    bool number = true;
    switch (CellType(value)) {
    case kCellReal:
        *out = TruncateToLong(CellReal(value, kCellValueOffset));
        break;
    case kCellLongint:
    case kCellTime:
        *out = CellLong(value, kCellValueOffset);
        break;
    default:
        number = false;
        break;
    }
    ReleaseVariableValue(/*written=*/false);
    return number;
}

void SetDocumentVariable(const unsigned char* string)
{
    uint8_t record[kArgReferenceSize] = {};
    record[kArgTokenKindOffset] = kVariableTokenKind;
    record[kArgReferenceFlagOffset] = kArgIsReference;
    std::memcpy(record + kArgVariableNameOffset, kDocumentVariableName, sizeof kDocumentVariableName - 1);
    int32_t whole = -1;
    std::memcpy(record + kArgVariableIndexOffset, &whole, sizeof whole);
    record[kArgVariableKindOffset] = kArgProcessVariable;
    if (!ReadVariableArgument(record))
        return;
    if (LastLanguageError != 0) {
        ResetCell(VariableValueCell());
        return;
    }
    ResetCell(ScratchCell());
    BuildStringValue(string + 1, string[0], kMaxCellText);
    StoreScratchToVar(record);
}
