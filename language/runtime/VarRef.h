// A reference to a language variable or to one of its elements, as
// commands and runtime helpers pass it: the name (or, while compiled code
// runs, an encoded name), the element index, the element inside a row of
// an array of arrays, the variable kind and the call whose locals are meant.
#pragma once

#include "platform/toolbox/TbTypes.h"

struct ValueCell;

// Variable kinds.
constexpr uint8_t kLocalVariableKind = 0;
constexpr uint8_t kProcessVariableKind = 1;
constexpr uint8_t kInterprocessVariableKind = 2;

// No index: the whole variable, or no element inside a row.
constexpr int32_t kNoIndex = -1;

struct VarRef {
    unsigned char name[32] = {};       // Pascal string, at most 31 characters
    int32_t index = kNoIndex;          // array index
    int32_t element = kNoIndex;        // element inside a row of an array of arrays
    uint8_t kind = kLocalVariableKind;
    uint8_t unused = 0;
    int32_t localsOwner = 0;           // call-chain key of the call whose locals are meant
};

// The target of a Pointer value and the element of a pointer array: 42
// bytes. A variable target: byte 0 non-zero, the variable kind at 1, the
// name (32 bytes) at 2, the s32 element index at 34 (-1 none) and, for a
// local, the s32 key of its call at 38. A field or table target: byte 0
// zero, then the field, table, depth and subtable field numbers (s16) as
// in a field reference from byte 2.
constexpr int32_t kPointerRecordSize = 42;
struct PointerRecord {
    uint8_t bytes[kPointerRecordSize] = {};
};
constexpr int32_t kTargetKindOffset = 0;
constexpr int32_t kTargetVariableKindOffset = 1;
constexpr int32_t kTargetNameOffset = 2;
constexpr int32_t kTargetIndexOffset = 34;
constexpr int32_t kTargetLocalsOffset = 38;
constexpr int32_t kTargetFieldOffset = 2;
// Subtable levels a field target holds.
constexpr int16_t kMaxTargetPath = (kPointerRecordSize - kTargetFieldOffset - 6) / 2;

// A variable target from a reference, and back (false for a field target
// or an empty name).
void VariableTargetFromRef(const VarRef& reference, PointerRecord* target);
bool RefFromVariableTarget(const PointerRecord& target, VarRef* reference);
// The target of a field of a table (field 0: the table), no subtable level.
PointerRecord FieldTarget(int16_t table, int16_t field);
// Makes the cell (whose value the caller has released) a Pointer value to
// a new block holding the target; it stays without a block (nil) when
// memory is short.
void MakePointerCell(const PointerRecord& target, ValueCell* cell);

// Fills a reference from a name (cut to 31 characters), a kind, an index
// and a locals owner; the element index is none.
void MakeVarRef(const unsigned char* name, uint8_t kind, int32_t index, int32_t localsOwner, VarRef* out);
