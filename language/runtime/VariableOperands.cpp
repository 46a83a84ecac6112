// Variable, field and pointer operands of the evaluator.
//  - A variable token may be followed by a braced index: a number selects
//    an element, a text joins the name (x{"a"} reads xa). On a variable
//    that is not an array, a numeric index joins the name as digits when
//    ElementNameCompatibility is on, else error 52 comes first.
//  - An element that is itself an array (a row of an array of arrays)
//    takes a second braced index; without one the operand is the row's
//    current element number.
//  - A whole variable is adapted for use as an operand: texts, pictures,
//    BLOBs and pointers get their own copies, a handle block reads as an
//    empty picture and an array as its current element number.
#include "language/runtime/VariableOperands.h"

#include "language/runtime/ArrayValues.h"
#include "language/runtime/CellReset.h"
#include "language/runtime/CodeBlock.h"
#include "language/runtime/ExpressionEvaluator.h"
#include "language/runtime/FieldValues.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/ResolvedVariables.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableReferences.h"
#include "language/runtime/VariableSets.h"

#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbMemory.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int16_t kErrIndexNotNumber = 7;
constexpr int16_t kErrBraceNotNumber = 46;
constexpr int16_t kErrCompiledOnly = 60;
static_assert(kPointerRecordSize == kPointerTargetSize);

// A copy of a field token in place, kept to its own size and the buffer.
void CopyFieldToken(const uint8_t* token, TokenBuffer* copy)
{
    std::memset(copy->bytes, 0, kTokenBufferSize);
    int32_t size = TokenSize(token);
    if (size <= 0 || size > kTokenBufferSize)
        size = size <= 0 ? 8 : kTokenBufferSize;
    std::memcpy(copy->bytes, token, size_t(size));
    int16_t depth;
    std::memcpy(&depth, copy->bytes + 6, sizeof depth);
    if (depth < 0 || depth > kMaxCopiedFieldPath || 8 + 2 * int32_t(depth) > size) {
        depth = depth < 0 || size < 8 ? int16_t(0) : int16_t((size - 8) / 2);
        std::memcpy(copy->bytes + 6, &depth, sizeof depth);
    }
}

bool IsNumber(const ValueCell* cell)
{
    const uint8_t type = CellType(cell);
    return type == kCellReal || type == kCellLongint || type == kCellInteger;
}

int32_t IndexOf(const ValueCell* cell)
{
    return CellType(cell) == kCellInteger ? CellWord(cell, kCellValueOffset) : ValueToLong(cell);
}

bool IsTextValue(const ValueCell* cell)
{
    const uint8_t type = CellType(cell);
    return type == kCellText || type == kCellString || type == kCellFixedString;
}

bool IsIndexable(uint8_t type)
{
    return IsArrayCellType(type) || type == kCellBlob;
}

void AppendToName(unsigned char* name, const unsigned char* text)
{
    int32_t room = kMaxTokenName - name[0];
    if (room <= 0)
        return;
    const int32_t copied = text[0] < room ? text[0] : room;
    std::memcpy(name + 1 + name[0], text + 1, size_t(copied));
    name[0] = uint8_t(name[0] + copied);
}

void AppendDigits(unsigned char* name, int32_t index)
{
    char digits[16];
    const int length = std::snprintf(digits, sizeof digits, "%d", int(index));
    unsigned char text[16];
    text[0] = uint8_t(length);
    std::memcpy(text + 1, digits, size_t(length));
    AppendToName(name, text);
}

// Evaluates a braced index into value; false when an error is pending.
bool EvaluateIndex(EvalContext* context, ValueCell* value)
{
    ResetCellFields(value);
    EvaluateExpression(value, context);
    return LastLanguageError == 0;
}

bool NextIs(EvalContext* context, uint8_t kind)
{
    const uint8_t* token = nullptr;
    PeekEvalToken(context, &token);
    return token[0] == kind;
}

// A whole variable's value as an operand, from a shallow copy.
void AdaptWholeValue(const ValueCell* value, ValueCell* operand)
{
    ResetCellFields(operand);
    const uint8_t type = CellType(value);
    switch (type) {
    case kCellText:
    case kCellPicture:
    case kCellBlob:
    case kCellPointer:
        DuplicateValue(value, operand);
        return;
    case kCellHandleBlock:
        SetCellType(operand, kCellPicture);
        return;
    default:
        break;
    }
    if (IsArrayCellType(type)) {
        SetCellType(operand, kCellReal);
        SetCellReal(operand, kCellValueOffset, double(CellWord(value, kCellArrayCurrentOffset)));
        return;
    }
    CopyValue(value, operand);
}

// The whole variable a reference names, shallow.
void ReadWhole(const VarRef& reference, ValueCell* value)
{
    (void)GetVarRefValue(reference.kind, reference.name, value, reference.localsOwner);   // missing: undefined
}

// An index that cannot apply: error 52 unless compatibility is on, then
// the digits join the name.
void DropIndexValue(EvalContext* context, VarRef* reference, int32_t index)
{
    if (!ElementNameCompatibility)
        RaiseEvalError(context, kErrNotAnArray);
    AppendDigits(reference->name, index);
    reference->index = kNoIndex;
    reference->element = kNoIndex;
}

void DropIndex(EvalContext* context, VarRef* reference)
{
    DropIndexValue(context, reference, reference->index);
}

// Reads what a reference designates as an operand.
void ReadReferenceOperand(EvalContext* context, VarRef* reference, ValueCell* operand)
{
    ValueCell whole;
    ReadWhole(*reference, &whole);
    if (reference->index != kNoIndex && !IsIndexable(CellType(&whole))) {
        DropIndex(context, reference);
        ReadWhole(*reference, &whole);
    }
    if (reference->index == kNoIndex) {
        AdaptWholeValue(&whole, operand);
        return;
    }
    SetVariableAccessState(reference->kind, reference->index, reference->element);
    ResetCellFields(operand);
    ReadVarRefAtCurrentIndex(&whole, operand);
    if (IsArrayCellType(CellType(operand))) {
        // A row without a second index: its current element number. The
        // row is shared with the variable and not released.
        const int16_t current = CellWord(operand, kCellArrayCurrentOffset);
        ResetCellFields(operand);
        SetCellType(operand, kCellReal);
        SetCellReal(operand, kCellValueOffset, double(current));
    }
}

void FillPointerToVariable(const VarRef& reference, ValueCell* operand)
{
    Handle target = TbNewHandleClear(kPointerTargetSize);
    ResetCellFields(operand);
    SetCellType(operand, kCellPointer);
    if (target == nullptr)
        return;
    PointerRecord record;
    VariableTargetFromRef(reference, &record);
    std::memcpy(*target, record.bytes, sizeof record.bytes);
    SetCellHandle(operand, kCellPointerHandleOffset, target);
}

void FillPointerToField(EvalContext* context, const uint8_t* token, ValueCell* operand)
{
    Handle target = TbNewHandleClear(kPointerTargetSize);
    ResetCellFields(operand);
    SetCellType(operand, kCellPointer);
    if (target == nullptr)
        return;
    int16_t words[4];
    std::memcpy(words, token + 2, sizeof words);
    if (words[1] == 0)
        words[1] = context->tableNumber < 0 ? int16_t(-context->tableNumber) : context->tableNumber;
    int16_t depth = words[2] < 0 ? 0 : words[2];
    if (depth > kMaxTargetPath)
        depth = kMaxTargetPath;
    words[2] = depth;
    std::memcpy(*target + kTargetFieldOffset, words, 6);
    std::memcpy(*target + kTargetFieldOffset + 6, token + 8, size_t(depth) * 2);
    SetCellHandle(operand, kCellPointerHandleOffset, target);
}

// The operand form of a dereference token: a pointer to what follows.
void MakePointer(EvalContext* context, ValueCell* operand)
{
    const uint8_t* next = nullptr;
    NextEvalToken(context, &next);
    uint8_t kind = 0;
    if (next[0] == TokField) {
        TokenBuffer copy;
        CopyFieldToken(next, &copy);
        FillPointerToField(context, copy.bytes, operand);
        return;
    }
    if (!VariableKindOfToken(next[0], &kind)) {
        RaiseEvalError(context, kErrPointerWithoutTarget);
        return;
    }
    VarRef reference;
    if (!ReadVariableTarget(context, next, &reference))
        return;
    if (reference.index != kNoIndex) {
        ValueCell whole;
        ReadWhole(reference, &whole);
        if (!IsIndexable(CellType(&whole)))
            DropIndex(context, &reference);
    }
    if (reference.kind == kLocalVariableKind)
        reference.localsOwner = CurrentLocalsKey();
    FillPointerToVariable(reference, operand);
}

void NameOfOperand(EvalContext* context, ValueCell* operand)
{
    const uint8_t* open = nullptr;
    NextEvalToken(context, &open);
    if (open[0] != TokOpenParen) {
        RaiseEvalError(context, kErrNameOfWithoutText);
        return;
    }
    ValueCell text;
    ResetCellFields(&text);
    EvaluateExpression(&text, context);
    if (LastLanguageError != 0) {
        ClearValue(&text);
        return;
    }
    if (!IsTextValue(&text)) {
        ClearValue(&text);
        RaiseEvalError(context, kErrNameOfWithoutText);
        return;
    }
    unsigned char name[256];
    ValueToName(&text, name);
    ClearValue(&text);
    ValueCell value;
    (void)GetVariableByName(nullptr, kProcessVariableKind, name, &value);   // missing: undefined
    AdaptWholeValue(&value, operand);
}

} // namespace

bool VariableKindOfToken(uint8_t tokenKind, uint8_t* kind)
{
    switch (tokenKind) {
    case TokLocalVar:
        *kind = kLocalVariableKind;
        return true;
    case TokProcessVar:
        *kind = kProcessVariableKind;
        return true;
    case TokInterprocessVar:
        *kind = kInterprocessVariableKind;
        return true;
    default:
        return false;
    }
}

bool ReadVariableTarget(EvalContext* context, const uint8_t* token, VarRef* reference)
{
    *reference = VarRef{};
    if (!VariableKindOfToken(token[0], &reference->kind))
        return false;
    if (token[0] == TokLocalVar && CompiledCodeActive()) {
        RaiseEvalError(context, kErrCompiledOnly);
        return false;
    }
    const uint8_t length = token[2] > kMaxTokenName ? kMaxTokenName : token[2];
    reference->name[0] = length;
    std::memcpy(reference->name + 1, token + 3, length);
    if (!NextIs(context, TokOpenBrace))
        return true;
    const uint8_t* brace = nullptr;
    NextEvalToken(context, &brace);
    ValueCell index;
    if (!EvaluateIndex(context, &index)) {
        ClearValue(&index);
        return false;
    }
    if (IsNumber(&index) && IndexOf(&index) < 0) {
        // No element has a negative number (and -1 would read as the whole
        // variable): refused on an array, a name suffix on anything else.
        const int32_t negative = IndexOf(&index);
        ClearValue(&index);
        ValueCell whole;
        ReadWhole(*reference, &whole);
        if (IsIndexable(CellType(&whole))) {
            RaiseEvalError(context, kErrIndexOutOfRange);
            return false;
        }
        DropIndexValue(context, reference, negative);
        return LastLanguageError == 0;
    }
    if (IsNumber(&index)) {
        reference->index = IndexOf(&index);
    } else if (IsTextValue(&index)) {
        unsigned char text[256];
        (void)ValueToPString(&index, text);   // one of its types
        AppendToName(reference->name, text);
    } else {
        ClearValue(&index);
        RaiseEvalError(context, kErrBraceNotNumber);
        return false;
    }
    ClearValue(&index);
    if (reference->index == kNoIndex || !NextIs(context, TokOpenBrace))
        return true;
    // A second index only for a row of an array of arrays.
    ValueCell whole;
    ReadWhole(*reference, &whole);
    if (CellType(&whole) != kCellArrayOfArrays)
        return true;
    NextEvalToken(context, &brace);
    if (!EvaluateIndex(context, &index)) {
        ClearValue(&index);
        return false;
    }
    const bool numeric = IsNumber(&index);
    if (numeric)
        reference->element = IndexOf(&index);
    ClearValue(&index);
    if (!numeric)
        RaiseEvalError(context, kErrIndexNotNumber);
    return numeric;
}

namespace {

// Variables read as operands keep their resolved records by the place of
// their token in its line: a direct-mapped table, each slot holding the
// kind and name it resolved, so that a slot another token took over is
// resolved again and the answer is always the record a read by name finds.
struct OperandSlot {
    Handle code = nullptr;
    const uint8_t* token = nullptr;
    uint8_t kind = 0;
    unsigned char name[kMaxTokenName + 1] = {};
    ResolvedVariable resolved;
};
constexpr size_t kOperandSlots = 512;
OperandSlot sOperandSlots[kOperandSlots];

// Reads a variable without an index through its resolved record, as the
// read by name below reads it (the same value, the same fixed-type word);
// false, with nothing read, when the caller must take the read by name
// (the quick access is off, an index follows, no such variable exists).
bool ReadResolvedOperand(EvalContext* context, const uint8_t* token, uint8_t kind, ValueCell* operand)
{
    if (!QuickVariableAccess() || context->code == nullptr || NextIs(context, TokOpenBrace))
        return false;
    const uint8_t length = token[2] > kMaxTokenName ? kMaxTokenName : token[2];
    if (length == 0)
        return false;
    const uintptr_t key = reinterpret_cast<uintptr_t>(token) ^ (reinterpret_cast<uintptr_t>(context->code) >> 3);
    OperandSlot& slot = sOperandSlots[(key ^ (key >> 9)) % kOperandSlots];
    if (slot.code != context->code || slot.token != token || slot.kind != kind || slot.name[0] != length
        || std::memcmp(slot.name + 1, token + 3, length) != 0) {
        slot.code = context->code;
        slot.token = token;
        slot.kind = kind;
        slot.name[0] = length;
        std::memcpy(slot.name + 1, token + 3, length);
        ForgetResolvedVariable(&slot.resolved);
    }
    Handle record = ResolveVariable(&slot.resolved, kind, slot.name);
    if (record == nullptr)
        return false;
    ValueCell whole;
    LoadVariableRecordValue(record, &whole);
    CurrentProcessVariables()->fixedTypeFlag = (VariableRecordFlags(record) & kVariableFixedTypeFlag) != 0 ? 1 : 0;
    AdaptWholeValue(&whole, operand);
    return true;
}

} // namespace

bool ReadVariableOperand(EvalContext* context, const uint8_t* token, ValueCell* operand)
{
    uint8_t kind = 0;
    if (VariableKindOfToken(token[0], &kind)) {
        if (ReadResolvedOperand(context, token, kind, operand))
            return true;
        VarRef reference;
        if (ReadVariableTarget(context, token, &reference))
            ReadReferenceOperand(context, &reference, operand);
        return true;
    }
    switch (token[0]) {
    case TokNameOf:
        NameOfOperand(context, operand);
        return true;
    case TokDereference:
        MakePointer(context, operand);
        return true;
    case TokField: {
        TokenBuffer copy;
        CopyFieldToken(token, &copy);
        ReadFieldOperand(context, copy.bytes, operand);
        return true;
    }
    default:
        return false;
    }
}

bool DereferencePointer(EvalContext* context, ValueCell* operand)
{
    Handle handle = CellHandle(operand, kCellPointerHandleOffset);
    if (CellType(operand) != kCellPointer || handle == nullptr || *handle == nullptr
        || TbGetHandleSize(handle) < kPointerTargetSize)
        return false;
    PointerRecord target;
    std::memcpy(target.bytes, *handle, sizeof target.bytes);
    const uint8_t* record = target.bytes;
    ValueCell value;
    ResetCellFields(&value);
    if (record[kTargetKindOffset] != 0) {
        VarRef reference;
        if (!RefFromVariableTarget(target, &reference))
            return false;
        ReadReferenceOperand(context, &reference, &value);
    } else {
        int16_t words[4];
        std::memcpy(words, record + kTargetFieldOffset, sizeof words);
        if (words[0] == 0 && words[1] == 0)
            return false;
        uint8_t token[kTokenBufferSize] = {};
        token[0] = TokField;
        const int16_t depth = words[2] < 0 ? 0 : (words[2] > kMaxTargetPath ? int16_t(kMaxTargetPath) : words[2]);
        std::memcpy(token + 2, words, 4);
        std::memcpy(token + 6, &depth, 2);
        std::memcpy(token + 8, record + kTargetFieldOffset + 6, size_t(depth) * 2);
        ReadFieldOperand(context, token, &value);
    }
    ClearValue(operand);
    std::memcpy(operand, &value, sizeof value);
    return true;
}

bool AssignVariableTarget(EvalContext* context, VarRef* reference, const ValueCell* value)
{
    if (reference->index != kNoIndex) {
        ValueCell whole;
        ReadWhole(*reference, &whole);
        if (!IsIndexable(CellType(&whole)))
            DropIndex(context, reference);
    }
    if (LastLanguageError != 0)
        return false;
    if (AssignVarRefConverted(reference, value, /*lenient=*/false))
        return true;
    RaiseEvalError(context, kErrValueNotAccepted);
    return false;
}
