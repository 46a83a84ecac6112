// Picture and BLOB arguments by handle. A whole variable is read shallow
// (the cell's handle is the variable's own), so the readers and writers go
// through the parameter access's protocol (VariableArguments.h); an
// element of a picture or BLOB array would be read as a deep copy, so its
// handle is taken from the array's block instead, the array read shallow
// as a whole and forgotten afterwards.
#include "language/commands/ArgumentHandles.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandProcess.h"
#include "language/commands/VariableArguments.h"

#include "language/runtime/ArrayValues.h"
#include "language/runtime/CodeBlock.h"
#include "language/runtime/FieldValues.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/VariableSets.h"

#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>

namespace {

constexpr uint8_t kFieldTokenKind = 3;
constexpr uint8_t kPictureFieldType = 3;
constexpr uint8_t kBlobFieldType = 30;

bool IsFieldReferenceRecord(const uint8_t* record)
{
    return record[kArgTokenKindOffset] == kFieldTokenKind;
}

uint8_t HandleFieldType(uint8_t kind)
{
    return kind == kHandleKindPicture ? kPictureFieldType : kBlobFieldType;
}

uint8_t HandleArrayType(uint8_t kind)
{
    return kind == kHandleKindPicture ? kCellPictureArray : kCellBlobArray;
}

int32_t ReferencedElement(const uint8_t* record)
{
    int32_t index;
    std::memcpy(&index, record + kArgVariableIndexOffset, sizeof index);
    return index;
}

int32_t HandleBytes(Handle handle)
{
    return handle != nullptr && *handle != nullptr ? TbGetHandleSize(handle) : 0;
}

void ReleaseGivenHandle(Handle handle)
{
    if (handle != nullptr)
        TbDisposeHandle(handle);
}

// The reference record of argument n; null (nothing raised) beyond the
// count, null with error 30 for a value argument.
const uint8_t* HandleReferenceRecord(const CommandFrame* frame, int16_t n)
{
    const uint8_t* record = ArgRecord(frame, n);
    if (record == nullptr)
        return nullptr;
    if (!IsReferenceArg(record)) {
        RaiseCommandError(kErrArgNotAVariable);
        return nullptr;
    }
    return record;
}

// For a reference to an element: the whole variable read shallow into
// whole. True when it is an array of the kind, the element then being
// reached through the array's block; whole is to be forgotten (never
// released) by the caller either way.
bool ReadWholeArrayOfKind(const uint8_t* record, uint8_t kind, ValueCell* whole)
{
    ResetCell(whole);
    if (ReferencedElement(record) == -1)
        return false;
    VariableAccess access;
    access.reference = record;
    access.kind = record[kArgVariableKindOffset];
    const int16_t before = LastLanguageError;
    ReadVariableOfArg(access, whole);
    if (LastLanguageError != before) {
        ResetCell(whole);
        return false;
    }
    return CellType(whole) == HandleArrayType(kind);
}

// Gives a variable (not an element of an array of the kind) the handle:
// refused with error 64 when the variable's type is fixed to another kind;
// else the variable layer decides.
void GiveVariableHandle(const uint8_t* record, Handle handle, uint8_t kind)
{
    if (!ReadVariableArgument(record)) {
        ReleaseGivenHandle(handle);
        return;
    }
    ValueCell* current = VariableValueCell();
    if (LastLanguageError != 0) {
        ResetCell(current);
        ReleaseGivenHandle(handle);
        return;
    }
    const uint8_t type = CellType(current);
    if (CurrentProcessVariables()->fixedTypeFlag != 0 && type != kind && type != kCellUndefined) {
        ReleaseVariableValue(/*written=*/false);
        ReleaseGivenHandle(handle);
        RaiseCommandError(kErrArgWrongKind);
        return;
    }
    // A handle given back to the variable that holds it is not released
    // with the old value.
    if (type == kind && handle != nullptr && CellHandle(current, kCellDataHandleOffset) == handle)
        SetCellHandle(current, kCellDataHandleOffset, nullptr);
    ValueCell* scratch = ScratchCell();
    ResetCell(scratch);
    SetCellType(scratch, kind);
    SetCellLong(scratch, kCellDataSizeOffset, HandleBytes(handle));
    SetCellHandle(scratch, kCellDataHandleOffset, handle);
    AssignVariableArgument(record, scratch);
}

} // namespace

Handle GetArgHandleRef(const CommandFrame* frame, int16_t n, uint8_t kind, int16_t* valueType)
{
    int16_t ignored = 0;
    int16_t* type = valueType != nullptr ? valueType : &ignored;
    *type = -1;
    const uint8_t* record = HandleReferenceRecord(frame, n);
    if (record == nullptr)
        return nullptr;
    if (IsFieldReferenceRecord(record)) {
        *type = FieldArgType(record);
        return FieldArgDataHandle(record, HandleFieldType(kind));
    }
    ValueCell whole;
    if (ReadWholeArrayOfKind(record, kind, &whole)) {
        Handle handle = nullptr;
        if (ArrayElementHandle(&whole, ReferencedElement(record), &handle))
            *type = kind;
        else
            RaiseCommandError(kErrArgIndexOutOfRange);
        ResetCell(&whole);   // the variable's own array
        return handle;
    }
    if (!ReadVariableArgument(record))
        return nullptr;
    ValueCell* value = VariableValueCell();
    if (LastLanguageError != 0) {
        ResetCell(value);
        return nullptr;
    }
    *type = CellType(value);
    Handle handle = *type == kind ? CellHandle(value, kCellDataHandleOffset) : nullptr;
    // A whole variable's handle is its own; an element of another array
    // was copied and its copy goes (the answer is then null).
    ReleaseVariableValue(/*written=*/false);
    return handle;
}

Handle GetArgPictureRef(const CommandFrame* frame, int16_t n)
{
    return GetArgHandleRef(frame, n, kHandleKindPicture);
}

Handle GetArgBlobRef(const CommandFrame* frame, int16_t n)
{
    return GetArgHandleRef(frame, n, kHandleKindBlob);
}

void SetHandleArg(const CommandFrame* frame, int16_t n, Handle handle, uint8_t kind)
{
    const uint8_t* record = HandleReferenceRecord(frame, n);
    if (record == nullptr) {
        ReleaseGivenHandle(handle);
        return;
    }
    if (IsFieldReferenceRecord(record)) {
        const int16_t type = FieldArgType(record);
        if (type < 0) {
            // No such field, or no current record to store into.
            ReleaseGivenHandle(handle);
            return;
        }
        if (type != HandleFieldType(kind)) {
            ReleaseGivenHandle(handle);
            RaiseCommandError(kErrArgWrongKind);
            return;
        }
        if (const int16_t error = StoreHandleInFieldArg(record, handle); error != 0)
            LastLanguageError = error;
        return;
    }
    ValueCell whole;
    if (ReadWholeArrayOfKind(record, kind, &whole)) {
        if (!ReplaceArrayElementHandle(&whole, ReferencedElement(record), handle)) {
            ReleaseGivenHandle(handle);
            RaiseCommandError(kErrArgIndexOutOfRange);
        }
        ResetCell(&whole);   // the variable's own array, changed in place
        return;
    }
    GiveVariableHandle(record, handle, kind);
}

void SetBlobArg(const CommandFrame* frame, int16_t n, Handle handle)
{
    SetHandleArg(frame, n, handle, kHandleKindBlob);
}

void SetPictureArg(const CommandFrame* frame, int16_t n, Handle handle)
{
    SetHandleArg(frame, n, handle, kHandleKindPicture);
}

void GetHandleArg(const CommandFrame* frame, int16_t n, Handle handle, uint8_t kind, ValueCell* cell)
{
    const uint8_t* record = HandleReferenceRecord(frame, n);
    if (record == nullptr)
        return;
    if (IsFieldReferenceRecord(record)) {
        if (FieldArgType(record) != HandleFieldType(kind))
            return;
        if (const int16_t error = StoreHandleInFieldArg(record, handle); error != 0)
            LastLanguageError = error;
        return;
    }
    int16_t type = -1;
    (void)GetArgHandleRef(frame, n, kind, &type);   // only the type is wanted
    if (LastLanguageError != 0)
        return;
    if (CurrentProcessVariables()->fixedTypeFlag != 0 && type != kind && type != kCellUndefined)
        return;
    ResetCell(cell);
    SetCellType(cell, kind);
    SetCellLong(cell, kCellDataSizeOffset, HandleBytes(handle));
    SetCellHandle(cell, kCellDataHandleOffset, handle);
    VariableAccess access;
    access.reference = record;
    access.kind = record[kArgVariableKindOffset];
    access.index = ReferencedElement(record);
    WriteVariableOfArg(access, cell);
}

void StorePictureArgCell(const CommandFrame* frame, int16_t n, Handle handle, ValueCell* cell)
{
    GetHandleArg(frame, n, handle, kHandleKindPicture, cell);
}

void StoreBlobArgCell(const CommandFrame* frame, int16_t n, Handle handle, ValueCell* cell)
{
    GetHandleArg(frame, n, handle, kHandleKindBlob, cell);
}

const ValueCell* CallParameterCell(const CommandFrame* frame, int16_t k)
{
    const MethodFrame* call = frame->callFrame != nullptr ? frame->callFrame : CurrentMethodFrame;
    if (call == nullptr || call->parameterCells == nullptr || k < 1 || k > call->parameterCount)
        return nullptr;
    if (TbGetHandleSize(call->parameterCells) < int32_t((k + 1) * sizeof(ValueCell)))
        return nullptr;
    return reinterpret_cast<const ValueCell*>(*call->parameterCells) + k;
}

int16_t GetArgValueType(const CommandFrame* frame, int16_t n)
{
    const uint8_t* record = ArgRecord(frame, n);
    if (record == nullptr)
        return -1;
    if (!IsReferenceArg(record))
        return CellType(ArgValue(frame, n));
    if (IsFieldReferenceRecord(record))
        return FieldArgType(record);
    if (record[kArgTokenKindOffset] == TokParameter) {
        int16_t k = 0;
        std::memcpy(&k, record + kArgVariableNameOffset, sizeof k);
        const ValueCell* parameter = CallParameterCell(frame, int16_t(k < 0 ? -k : k));
        return parameter != nullptr ? CellType(parameter) : kCellUndefined;
    }
    if (!ReadVariableArgument(record))
        return -1;
    ValueCell* value = VariableValueCell();
    if (LastLanguageError != 0) {
        ResetCell(value);
        return -1;
    }
    const int16_t type = CellType(value);
    ReleaseVariableValue(/*written=*/false);
    return type;
}
