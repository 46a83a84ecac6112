// The language runtime's value cell as far as the layers below the runtime
// use it: a 260-byte record whose byte 0 is the type, byte 1 the argument
// kind, and whose payload (from byte 2, packed, numbers in host order,
// handles pointer-sized) depends on the type. The offsets below are the
// cell's layout; the runtime, built later, works on the same offsets and
// registers its own ClearValue and compiled-code services through the hook
// table. Without the runtime, ClearValue releases the handles the payload
// tables name and no compiled code is ever active.
#pragma once

#include "platform/toolbox/TbTypes.h"

constexpr int32_t kValueCellSize = 260;

struct ValueCell {
    uint8_t bytes[kValueCellSize];
};

// --- type bytes ---
constexpr uint8_t kCellString = 0;
constexpr uint8_t kCellReal = 1;
constexpr uint8_t kCellText = 2;
constexpr uint8_t kCellHandleBlock = 3;
constexpr uint8_t kCellDate = 4;
constexpr uint8_t kCellUndefined = 5;
constexpr uint8_t kCellBoolean = 6;
constexpr uint8_t kCellSubtable = 7;
constexpr uint8_t kCellInteger = 8;
constexpr uint8_t kCellLongint = 9;
constexpr uint8_t kCellPicture = 10;
constexpr uint8_t kCellTime = 11;
constexpr uint8_t kCellOpaque = 12;
constexpr uint8_t kCellArrayOfArrays = 13;
constexpr uint8_t kCellRealArray = 14;
constexpr uint8_t kCellIntegerArray = 15;
constexpr uint8_t kCellLongintArray = 16;
constexpr uint8_t kCellDateArray = 17;
constexpr uint8_t kCellTextArray = 18;
constexpr uint8_t kCellPictureArray = 19;
constexpr uint8_t kCellPointerArray = 20;
constexpr uint8_t kCellStringArray = 21;
constexpr uint8_t kCellBooleanArray = 22;
constexpr uint8_t kCellPointer = 23;
constexpr uint8_t kCellFixedString = 24;
constexpr uint8_t kCellLong64 = 25;
constexpr uint8_t kCellLong64Array = 26;
constexpr uint8_t kCellBlob = 30;
constexpr uint8_t kCellBlobArray = 31;
constexpr uint8_t kCellTimeArray = 32;

// --- payload offsets ---
constexpr int32_t kCellTypeOffset = 0;
constexpr int32_t kCellArgumentKindOffset = 1;
constexpr int32_t kCellPayloadOffset = 2;
// Real: a double. Boolean: one byte. Integer: s16. Longint, Time: s32.
constexpr int32_t kCellValueOffset = 2;
// Text: s16 length, then the handle of exactly the characters.
constexpr int32_t kCellTextLengthOffset = 2;
constexpr int32_t kCellTextHandleOffset = 4;
// Picture, Blob: s32 size, then the handle of the bytes.
constexpr int32_t kCellDataSizeOffset = 2;
constexpr int32_t kCellDataHandleOffset = 6;
// Date: day, month, year (s16 each).
constexpr int32_t kCellDateOffset = 2;
// Pointer: handle of the pointer target record.
constexpr int32_t kCellPointerHandleOffset = 2;
// FixedString: s16 capacity, then the Pascal string.
constexpr int32_t kCellFixedCapacityOffset = 2;
constexpr int32_t kCellFixedStringOffset = 4;
// Arrays: s32 highest element number n (elements 0 to n), the handle of the
// element block, and the s16 current element number.
constexpr int32_t kCellArrayLastOffset = 2;
constexpr int32_t kCellArrayBlockOffset = 6;
constexpr int32_t kCellArrayCurrentOffset = kCellArrayBlockOffset + int32_t(sizeof(Handle));
// Elements of a text array: s16 length, then the handle.
constexpr int32_t kCellTextElementSize = 2 + int32_t(sizeof(Handle));
// A string array's block starts with the s16 element size.
constexpr int32_t kCellStringArrayHeader = 2;

// --- field access (unaligned, host order) ---
uint8_t CellType(const ValueCell* cell);
void SetCellType(ValueCell* cell, uint8_t type);
int16_t CellWord(const ValueCell* cell, int32_t offset);
void SetCellWord(ValueCell* cell, int32_t offset, int16_t value);
int32_t CellLong(const ValueCell* cell, int32_t offset);
void SetCellLong(ValueCell* cell, int32_t offset, int32_t value);
double CellReal(const ValueCell* cell, int32_t offset);
void SetCellReal(ValueCell* cell, int32_t offset, double value);
Handle CellHandle(const ValueCell* cell, int32_t offset);
void SetCellHandle(ValueCell* cell, int32_t offset, Handle value);
// An undefined cell: type 5, argument kind 0, payload zeroed.
void ResetCell(ValueCell* cell);
// True for the array types (13 to 22, 26, 31, 32).
bool IsArrayCellType(uint8_t type);
// Releases the one handle of a text, picture, BLOB or pointer cell and
// clears its length; false (nothing done) for other types. The type stays.
bool ReleaseScalarCellHandle(ValueCell* cell);

// --- services of the runtime ---

// It stays a table of routines rather than a delegate: the value cells are
// raw bytes released by free routines (ClearValue, the value serialisation of
// the file layer) at the bottom of the foundation, with no service object
// at hand.
struct ValueCellHooks {
    // Releases what the cell owns and leaves it undefined.
    void (*clearValue)(ValueCell* cell, void* context);
    // Whether natively compiled code is active.
    bool (*compiledCodeActive)(void* context);
    // Makes the absolute variable address of a 46-byte descriptor relative
    // (in place); only called while compiled code is active.
    void (*relativizeDescriptor)(uint8_t* descriptor, void* context);
    void* context;
};

void SetValueCellHooks(const ValueCellHooks& hooks);
const ValueCellHooks& CurrentValueCellHooks();

// Releases what the cell owns (by its type) and sets the type to undefined.
// The kinds whose payload holds no handle own nothing: clearing them only
// makes them undefined, here without a call.
void ClearOwningValue(ValueCell* cell);
constexpr uint32_t kCellsOwningNothing = (1u << kCellString) | (1u << kCellReal) | (1u << kCellDate)
    | (1u << kCellUndefined) | (1u << kCellBoolean) | (1u << kCellInteger) | (1u << kCellLongint)
    | (1u << kCellTime) | (1u << kCellFixedString) | (1u << kCellLong64);
inline void ClearValue(ValueCell* cell)
{
    if (cell == nullptr)
        return;
    const uint8_t type = cell->bytes[kCellTypeOffset];
    if (type < 32 && (kCellsOwningNothing & (1u << type)) != 0) {
        cell->bytes[kCellTypeOffset] = kCellUndefined;
        return;
    }
    ClearOwningValue(cell);
}
// The hooks' compiled-code question and its context as set: asked inline,
// many times on each method call.
extern bool (*gCompiledCodeActiveRoutine)(void* context);
extern void* gCompiledCodeActiveContext;
inline bool CompiledCodeActive()
{
    return gCompiledCodeActiveRoutine != nullptr && gCompiledCodeActiveRoutine(gCompiledCodeActiveContext);
}
void RelativizeVariableDescriptor(uint8_t* descriptor);
