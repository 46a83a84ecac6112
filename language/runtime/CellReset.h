// The cheap form of making a value cell undefined, for the cells the
// evaluator, the statements and the variable sets make and fill many times
// per line. Every kind keeps its fixed fields (numbers, lengths, handles,
// element numbers) within the first kArrayElementCellSize bytes, so zeroing
// those leaves a cell that reads exactly as ResetCell's for every kind; a
// string's characters past its length byte are not touched (no kind reads
// them). Cells written out whole, or given the handle-block kind, take
// ResetCell.
#pragma once

#include "framework/util/ValueCell.h"

#include <cstdint>
#include <cstring>

constexpr int32_t kCellFixedFieldsSize = 16;

inline void ResetCellFields(ValueCell* cell)
{
    std::memset(cell->bytes, 0, kCellFixedFieldsSize);
    cell->bytes[kCellTypeOffset] = kCellUndefined;
}

// A Real's cell as ResetCellFields, the type, the number and the argument
// kind leave it, written in one move of its fixed fields: a reader of the
// whole fields right after (a call's result taken from its cell) then gets
// them from the one store instead of waiting for several to land.
[[gnu::always_inline]] inline void StoreRealCellFields(ValueCell* cell, double number, uint8_t argumentKind)
{
    static_assert(kCellTypeOffset == 0 && kCellArgumentKindOffset == 1 && kCellValueOffset == 2
        && kCellFixedFieldsSize == 16);
    uint64_t bits;
    std::memcpy(&bits, &number, sizeof bits);
    using Fields = uint64_t __attribute__((vector_size(16)));
    const Fields fields = {uint64_t(kCellReal) | uint64_t(argumentKind) << 8 | bits << 16, bits >> 48};
    std::memcpy(cell->bytes, &fields, sizeof fields);
}

// The bytes of a cell that its kind reads: the fixed fields, a string's
// characters up to its length, and the whole cell for the kinds whose
// layout is not of fixed fields (handle blocks, subtables, opaque values).
constexpr uint32_t kCellsBeyondFixedFields = (1u << kCellString) | (1u << kCellFixedString)
    | (1u << kCellHandleBlock) | (1u << kCellSubtable) | (1u << kCellOpaque);
[[gnu::always_inline]] inline int32_t CellUsedSize(const ValueCell* cell)
{
    const uint8_t type = cell->bytes[kCellTypeOffset];
    // Most kinds are fixed fields alone: one test.
    if (type >= 32 || (kCellsBeyondFixedFields & (1u << type)) == 0)
        return kCellFixedFieldsSize;
    switch (type) {
    case kCellString:
        return kCellPayloadOffset + 1 + cell->bytes[kCellPayloadOffset];
    case kCellFixedString: {
        const int32_t used = kCellFixedStringOffset + 1 + cell->bytes[kCellFixedStringOffset];
        return used < kCellFixedFieldsSize ? kCellFixedFieldsSize : used;
    }
    case kCellHandleBlock:
    case kCellSubtable:
    case kCellOpaque:
        return kValueCellSize;
    default:
        return kCellFixedFieldsSize;
    }
}

// Copies what the source's kind reads into the destination (a shallow copy,
// as a whole-cell copy would make).
[[gnu::always_inline]] inline void CopyCellFields(ValueCell* destination, const ValueCell* source)
{
    const int32_t used = CellUsedSize(source);
    // Most cells are fixed fields alone: one move of a known size.
    if (used == kCellFixedFieldsSize)
        std::memcpy(destination->bytes, source->bytes, kCellFixedFieldsSize);
    else
        std::memcpy(destination->bytes, source->bytes, size_t(used));
}
