// Variable references and pointer targets to variables.
#include "language/runtime/VarRef.h"

#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>

void MakeVarRef(const unsigned char* name, uint8_t kind, int32_t index, int32_t localsOwner, VarRef* out)
{
    *out = VarRef{};
    // The cut keeps the length byte and the characters inside the 32-byte name: a 40-character
    // name keeps its first 31.
    const uint8_t length = name[0] > 31 ? 31 : name[0];
    out->name[0] = length;
    std::memcpy(out->name + 1, name + 1, length);
    out->kind = kind;
    out->index = index;
    out->element = kNoIndex;
    // While compiled code runs, the owner passed in is ignored and 0 is stored.
    out->localsOwner = CompiledCodeActive() ? 0 : localsOwner;
}

PointerRecord FieldTarget(int16_t table, int16_t field)
{
    PointerRecord target;
    // The order is field, table, depth, landing at bytes 2, 4 and 6; byte 0 stays zero, which
    // marks a field target.
    const int16_t words[3] = {field, table, 0};
    std::memcpy(target.bytes + kTargetFieldOffset, words, sizeof words);
    return target;
}

void MakePointerCell(const PointerRecord& target, ValueCell* cell)
{
    // The type is set before the allocation, so the early return still leaves a Pointer cell, with
    // no block.
    ResetCell(cell);
    SetCellType(cell, kCellPointer);
    Handle block = TbNewHandleClear(kPointerRecordSize);
    if (block == nullptr)
        return;
    std::memcpy(*block, target.bytes, sizeof target.bytes);
    SetCellHandle(cell, kCellPointerHandleOffset, block);
}

void VariableTargetFromRef(const VarRef& reference, PointerRecord* target)
{
    *target = PointerRecord{};
    target->bytes[kTargetKindOffset] = 1;
    target->bytes[kTargetVariableKindOffset] = reference.kind;
    const uint8_t length = reference.name[0] > 31 ? 31 : reference.name[0];
    target->bytes[kTargetNameOffset] = length;
    std::memcpy(target->bytes + kTargetNameOffset + 1, reference.name + 1, length);
    std::memcpy(target->bytes + kTargetIndexOffset, &reference.index, sizeof reference.index);
    std::memcpy(target->bytes + kTargetLocalsOffset, &reference.localsOwner, sizeof reference.localsOwner);
}

// The record has no place for the element inside a row, so element comes back as kNoIndex.
bool RefFromVariableTarget(const PointerRecord& target, VarRef* reference)
{
    *reference = VarRef{};
    if (target.bytes[kTargetKindOffset] == 0)
        return false;
    reference->kind = target.bytes[kTargetVariableKindOffset];
    // The stored length is limited again, so the copy ends at byte 33, just before the index at
    // 34.
    const uint8_t length = target.bytes[kTargetNameOffset] > 31 ? 31 : target.bytes[kTargetNameOffset];
    reference->name[0] = length;
    std::memcpy(reference->name + 1, target.bytes + kTargetNameOffset + 1, length);
    std::memcpy(&reference->index, target.bytes + kTargetIndexOffset, sizeof reference->index);
    std::memcpy(&reference->localsOwner, target.bytes + kTargetLocalsOffset, sizeof reference->localsOwner);
    if (reference->kind != kLocalVariableKind)
        reference->localsOwner = 0;
    // With an empty name the answer is false, although kind, index and owner are already filled
    // in.
    return length > 0;
}
