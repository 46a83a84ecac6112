// Reads and writes through variable references, and the typed writers.
#include "language/runtime/VariableReferences.h"

#include "language/runtime/ArrayValues.h"
#include "language/runtime/CellReset.h"
#include "language/runtime/ExpressionEvaluator.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableSets.h"

#include "framework/core/HandleHelpers.h"
#include "framework/core/RealNumbers.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbMemory.h"

#include <cstdio>
#include <cstring>

namespace {

// Moves values between cells and the variables or array elements that a VarRef designates. A plain
// call loads the process's access state from the reference; the Ex form then settles the kind for
// an encoded name, reads the whole variable to see whether the index applies, and goes on to the
// array functions or to GetVarRefValue and SetVarRefValue. The state is shared by the accesses of
// a process, so it has to be set just before an Ex call. A typed writer reads the old value,
// builds a new cell, writes it and then releases what nobody owns. An access can rename the
// reference and clear its index, so later steps test the index again.
bool IsIndexable(uint8_t type)
{
    return IsArrayCellType(type) || type == kCellBlob;
}

// The kind an encoded name of compiled code designates.
void AdjustKindForEncodedName(const VarRef* reference)
{
    EncodedVariableName encoded;
    // Only the kind in the access state changes; reference->kind stays as it was. Any code other
    // than the interprocess offset, an absolute address included, selects the process kind.
    if (CompiledCodeActive() && DecodeVariableName(reference->name, &encoded))
        CurrentProcessVariables()->currentKind =
            encoded.kindCode == kEncodedInterprocessOffset ? kInterprocessVariableKind : kProcessVariableKind;
}

// An index on a variable that is not an array: error 52 unless the
// compatibility switch is on, then the name followed by the index.
void RenameForIndex(VarRef* reference)
{
    ProcessVariables* state = CurrentProcessVariables();
    // No return follows the raise: if it comes back, the renaming below still takes place and the
    // access goes on with a plain name.
    if (!ElementNameCompatibility)
        RaiseErrorAtCurrentFrame(kErrNotAnArray);
    // The longest int32_t text, -2147483648, takes 11 characters and a terminator, so snprintf
    // never cuts it and length is the count really written.
    char digits[16];
    const int length = std::snprintf(digits, sizeof digits, "%d", int(state->currentIndex));
    // A name holds at most 31 characters. With 30 characters and index 12 the total of 32 is cut
    // to 31, and only the digit 1 is appended.
    int32_t total = reference->name[0] + length;
    if (total > 31)
        total = 31;
    const int32_t copied = total - reference->name[0];
    if (copied > 0)
        std::memcpy(reference->name + 1 + reference->name[0], digits, size_t(copied));
    // The length byte changes after the copy, because the copy finds the end of the name through
    // the old length.
    reference->name[0] = uint8_t(total);
    // Both indexes go: the state's so that the access under way treats the new name as a whole
    // variable, the reference's so that callers deciding about ownership afterwards see the same.
    state->currentIndex = kNoIndex;
    reference->index = kNoIndex;
}

// Reads the whole variable into local; renames the reference when the
// index cannot apply. Answers whether an element access remains.
bool ResolveElementAccess(VarRef* reference, ValueCell* local, int32_t localsOwner)
{
    // The index comes from the state and not from the reference, since a caller of an Ex form may
    // have set the state itself.
    ProcessVariables* state = CurrentProcessVariables();
    if (state->currentIndex == kNoIndex)
        return false;
    (void)GetVarRefValue(state->currentKind, reference->name, local, localsOwner);   // missing: undefined
    if (IsIndexable(CellType(local)))
        return true;
    RenameForIndex(reference);
    return false;
}

// Reads the variable before a typed write: the old value (to release once
// the new one is stored) and whether the access is to an element.
struct OldValue {
    // For a whole variable this shares its blocks with the variable, so it must stay untouched
    // until the new value is stored.
    ValueCell cell;
    bool element = false;
};

void ReadForWrite(VarRef* reference, OldValue* old)
{
    SetVariableAccessState(reference->kind, reference->index, reference->element);
    ReadVarRefEx(reference, &old->cell, reference->localsOwner);
    // Taken after the read, which may have renamed the reference: X with index 3, when X is not an
    // array, is now the whole variable X3 and counts as no element.
    old->element = reference->index != kNoIndex;
}

// Writes the built value and releases what it replaced.
void WriteBuilt(VarRef* reference, OldValue* old, ValueCell* built)
{
    // The write starts from the reference again, not from what the read left in the state.
    SetVariableAccessState(reference->kind, reference->index, reference->element);
    const bool element = reference->index != kNoIndex;
    const bool stored = WriteVarRefEx(reference, built, reference->localsOwner);
    // An element's old value is a private deep copy and goes whether or not the write succeeded;
    // an array here is a row that still shares its block with the outer array and must stay. A
    // whole variable's old value may go only once it was replaced, otherwise the variable still
    // uses it.
    if (old->element) {
        if (!IsArrayCellType(CellType(&old->cell)))
            ClearValue(&old->cell);
    } else if (stored) {
        ClearValue(&old->cell);
    }
    // Only a stored whole write passes the built blocks to the variable. An element write stored a
    // copy, so the original is released here.
    if (element || !stored)
        ClearValue(built);
}

} // namespace

void SetVariableAccessState(uint8_t kind, int32_t index, int32_t element)
{
    ProcessVariables* state = CurrentProcessVariables();
    state->currentKind = kind;
    state->currentIndex = index;
    state->currentElement = element;
}

void ReadVarRef(VarRef* reference, ValueCell* out)
{
    SetVariableAccessState(reference->kind, reference->index, reference->element);
    ReadVarRefEx(reference, out, reference->localsOwner);
}

void ReadVarRefEx(VarRef* reference, ValueCell* out, int32_t localsOwner)
{
    // This has to come before currentKind is used, as it may replace the kind that the caller set.
    AdjustKindForEncodedName(reference);
    ProcessVariables* state = CurrentProcessVariables();
    ValueCell local;
    // The local cell only gives access to the array's block. It is a shallow copy and is therefore
    // not cleared after the element is taken.
    if (ResolveElementAccess(reference, &local, localsOwner)) {
        ResetCellFields(out);
        GetArrayElementValue(&local, state->currentIndex, state->currentElement, /*copy=*/true, out);
        return;
    }
    (void)GetVarRefValue(state->currentKind, reference->name, out, localsOwner);   // missing: undefined
}

bool WriteVarRef(VarRef* reference, ValueCell* cell)
{
    SetVariableAccessState(reference->kind, reference->index, reference->element);
    return WriteVarRefEx(reference, cell, reference->localsOwner);
}

bool WriteVarRefEx(VarRef* reference, ValueCell* cell, int32_t localsOwner)
{
    AdjustKindForEncodedName(reference);
    ProcessVariables* state = CurrentProcessVariables();
    ValueCell local;
    // False also covers a reference that was just renamed; its name is read after the call, so the
    // value goes to the variable with the index in its name.
    if (!ResolveElementAccess(reference, &local, localsOwner))
        return SetVarRefValue(state->currentKind, reference->name, cell, localsOwner);
    // When the element cannot take the value, nothing is written back and the variable's change
    // counter does not move.
    if (!ArrayElementAssign(&local, cell))
        return false;
    // The local cell shares its block with the variable: writing it back
    // moves the variable's change counter.
    return SetVarRefValue(state->currentKind, reference->name, &local, localsOwner);
}

void ReadVarRefAtCurrentIndex(const ValueCell* array, ValueCell* out)
{
    // Index and element come from the access state, so the caller sets them first; no renaming
    // takes place here.
    ProcessVariables* state = CurrentProcessVariables();
    GetArrayElementValue(array, state->currentIndex, state->currentElement, /*copy=*/true, out);
}

bool AssignVarRefConverted(VarRef* reference, const ValueCell* cell, bool lenient)
{
    if (reference->index == kNoIndex)
        return AssignVariableByRef(nullptr, reference->kind, *reference, cell, lenient, /*force=*/false);
    // The element is read first because its type decides how the value is converted.
    ValueCell element;
    ReadVarRef(reference, &element);
    bool converted = false;
    if (reference->index == kNoIndex) {
        // Renamed for compatibility: the whole variable of the new name.
        converted = AssignVariableByRef(nullptr, reference->kind, *reference, cell, lenient, /*force=*/false);
    } else if (IsArrayCellType(CellType(&element))) {
        // A whole row of an array of arrays: a scalar replaces it, an
        // array is stored as a copy that the row takes over.
        if (!IsArrayCellType(CellType(cell)))
            return WriteVarRef(reference, const_cast<ValueCell*>(cell));
        ValueCell copy;
        ResetCellFields(&copy);
        DuplicateValue(cell, &copy);
        converted = WriteVarRef(reference, &copy);
        if (!converted)
            ClearValue(&copy);
        return converted;
    } else {
        // The conversion works on the private copy of the element, so a value that does not
        // convert leaves the array as it was.
        converted = AssignWithConversion(cell, &element, lenient);
        if (converted)
            converted = WriteVarRef(reference, &element);
        // The write stored a copy, so this one is released on success and on failure alike.
        ClearValue(&element);
        return converted;
    }
    ClearValue(&element);
    return converted;
}

// --- typed writers ---

void WriteVarRefNumber(VarRef* reference, double value)
{
    OldValue old;
    ReadForWrite(reference, &old);
    ValueCell built;
    ResetCellFields(&built);
    // Only a variable that is a Longint now keeps its type: 2.6 is stored as 3 in it, but as the
    // Real 2.6 in a Text or missing variable.
    if (CellType(&old.cell) == kCellLongint) {
        SetCellType(&built, kCellLongint);
        SetCellLong(&built, kCellValueOffset, RealToLong(value));
    } else {
        SetCellType(&built, kCellReal);
        SetCellReal(&built, kCellValueOffset, value);
    }
    WriteBuilt(reference, &old, &built);
}

void WriteVarRefReal(VarRef* reference, double value)
{
    // The old value is read so that WriteBuilt can release it. Its type is not looked at, so
    // unlike WriteVarRefNumber this builds a Real for a Longint variable too.
    OldValue old;
    ReadForWrite(reference, &old);
    ValueCell built;
    ResetCellFields(&built);
    SetCellType(&built, kCellReal);
    SetCellReal(&built, kCellValueOffset, value);
    WriteBuilt(reference, &old, &built);
}

void WriteVarRefTime(VarRef* reference, int32_t seconds)
{
    OldValue old;
    ReadForWrite(reference, &old);
    ValueCell built;
    ResetCellFields(&built);
    SetCellType(&built, kCellTime);
    SetCellLong(&built, kCellValueOffset, seconds);
    WriteBuilt(reference, &old, &built);
}

void WriteVarRefBool(VarRef* reference, uint8_t value)
{
    OldValue old;
    ReadForWrite(reference, &old);
    ValueCell built;
    ResetCellFields(&built);
    SetCellType(&built, kCellBoolean);
    built.bytes[kCellValueOffset] = value;
    WriteBuilt(reference, &old, &built);
}

void WriteVarRefDate(VarRef* reference, int16_t day, int16_t month, int16_t year)
{
    OldValue old;
    ReadForWrite(reference, &old);
    ValueCell built;
    ResetCellFields(&built);
    SetCellType(&built, kCellDate);
    // The date is three consecutive 16-bit words, two bytes apart.
    SetCellWord(&built, kCellDateOffset, day);
    SetCellWord(&built, kCellDateOffset + 2, month);
    SetCellWord(&built, kCellDateOffset + 4, year);
    WriteBuilt(reference, &old, &built);
}

void WriteVarRefString(VarRef* reference, const unsigned char* string)
{
    OldValue old;
    ReadForWrite(reference, &old);
    ValueCell built;
    ResetCellFields(&built);
    // Type and capacity are put in before the text is converted, so that the string can be cut to
    // the capacity the variable already has.
    if (CellType(&old.cell) == kCellFixedString) {
        SetCellType(&built, kCellFixedString);
        SetCellWord(&built, kCellFixedCapacityOffset, CellWord(&old.cell, kCellFixedCapacityOffset));
    }
    PStringToTextValue(string, &built);
    WriteBuilt(reference, &old, &built);
}

void WriteVarRefTextHandle(VarRef* reference, Handle text)
{
    OldValue old;
    ReadForWrite(reference, &old);
    ValueCell built;
    ResetCellFields(&built);
    const int32_t size = text != nullptr && *text != nullptr ? TbGetHandleSize(text) : 0;
    if (CellType(&old.cell) == kCellFixedString) {
        const int16_t capacity = CellWord(&old.cell, kCellFixedCapacityOffset);
        // The length byte allows 255 at most: 300 bytes of text give 10 with a capacity of 10, and
        // 255 with a capacity of 400. A negative capacity gives an empty string.
        int32_t kept = size < capacity ? size : capacity;
        if (kept > 255)
            kept = 255;
        if (kept < 0)
            kept = 0;
        SetCellType(&built, kCellFixedString);
        SetCellWord(&built, kCellFixedCapacityOffset, capacity);
        built.bytes[kCellFixedStringOffset] = uint8_t(kept);
        if (kept > 0)
            std::memcpy(built.bytes + kCellFixedStringOffset + 1, *text, size_t(kept));
    } else {
        Handle copy = nullptr;
        // The caller keeps its handle; the variable gets a clone.
        if (size > 0)
            CloneHandle(text, &copy);
        // Empty text, a null handle and a failed clone all end as an empty Text with a handle of
        // its own, provided that one can be allocated.
        if (copy == nullptr)
            copy = NewHandleKeepErr(0);
        int32_t length = copy != nullptr ? TbGetHandleSize(copy) : 0;
        // The length field is a signed 16-bit word, so 40000 bytes are recorded as 32767.
        if (length > 32767)
            length = 32767;
        SetCellType(&built, kCellText);
        SetCellWord(&built, kCellTextLengthOffset, int16_t(length));
        SetCellHandle(&built, kCellTextHandleOffset, copy);
    }
    WriteBuilt(reference, &old, &built);
}

double ReadVarRefNumber(VarRef* reference)
{
    ValueCell cell;
    ReadVarRef(reference, &cell);
    double value = 0;
    switch (CellType(&cell)) {
    case kCellReal:
        value = CellReal(&cell, kCellValueOffset);
        break;
    case kCellBoolean:
        value = cell.bytes[kCellValueOffset] != 0 ? 1 : 0;
        break;
    case kCellInteger:
        value = CellWord(&cell, kCellValueOffset);
        break;
    case kCellLongint:
    case kCellTime:
        value = CellLong(&cell, kCellValueOffset);
        break;
    default:
        break;
    }
    // The number is taken out before this call, which resets the cell.
    ReleaseArgValue(*reference, &cell);
    return value;
}

void ReleaseArgValue(const VarRef& reference, ValueCell* cell)
{
    // This relies on the index as the read left it, so pass the same reference that was read. For
    // a whole variable only the cell's fields are reset and the blocks stay with the variable.
    if (reference.index != kNoIndex && !IsArrayCellType(CellType(cell)))
        ClearValue(cell);
    ResetCellFields(cell);
}
