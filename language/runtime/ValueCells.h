// The language's typed values held in value cells (framework/util/ValueCell.h
// gives the layout): releasing, shallow and deep copies, conversions on
// assignment, copies into existing storage, and the text forms. A cell owns
// the handles its type names; a shallow copy (CopyValue) shares them, and
// exactly one of the two may be cleared later; a deep copy
// (DuplicateValue) owns fresh copies. A cell an operation could not fill is
// left undefined, never half-filled, with the memory error in
// LastToolboxError. Every element walk keeps to the bytes the array's
// block holds, whatever its highest element number says. One thread.
#pragma once

#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbTypes.h"

struct ValueCell;

// The type byte of a cell by name (the foundation's kCell constants hold
// the same numbers).
enum class ValueType : uint8_t {
    String = 0,
    Real = 1,
    Text = 2,
    HandleBlock = 3,
    Date = 4,
    Undefined = 5,
    Boolean = 6,
    Subtable = 7,
    Integer = 8,
    Longint = 9,
    Picture = 10,
    Time = 11,
    Opaque = 12,
    ArrayOfArrays = 13,
    RealArray = 14,
    IntegerArray = 15,
    LongintArray = 16,
    DateArray = 17,
    TextArray = 18,
    PictureArray = 19,
    PointerArray = 20,
    StringArray = 21,
    BooleanArray = 22,
    Pointer = 23,
    FixedString = 24,
    Long64 = 25,
    Long64Array = 26,
    Blob = 30,
    BlobArray = 31,
    TimeArray = 32,
};

// An element of an array of arrays is a short cell: type, argument kind and
// the largest payload that is not a string (an array's header).
constexpr int32_t kArrayElementCellSize = 16;
// The target record of a pointer and of a pointer array's element.
constexpr int32_t kPointerTargetSize = 42;
// Fields of a handle block: s16 count at 2, two handles from 52, the
// counted handles from 500.
constexpr int32_t kHandleBlockCountOffset = 2;
constexpr int32_t kHandleBlockExtraOffset = 52;
constexpr int32_t kHandleBlockListOffset = 500;
// The largest string a String cell takes in an assignment or an in-place
// copy, and the largest name.
constexpr int32_t kMaxAssignedString = 81;
constexpr int32_t kMaxAssignedTextToString = 80;
constexpr int32_t kMaxValueName = 80;
// A variable record's size before its value.
constexpr int32_t kVariableRecordHeader = 40;

// Registers the runtime's release of cells (arrays of arrays element by
// element, handle blocks with their handles) as the foundation's ClearValue.
void RegisterValueCellServices();

// Size in bytes of one element of an array type (0 for a boolean array,
// which holds bits, and for other types); for a string array, the element
// size its block holds.
int32_t ArrayElementSize(const ValueCell* cell);
// The bytes one element of an array type takes (a string array's elements
// take the size given); 0 for a type that is no array of elements.
int32_t ArrayElementStride(uint8_t type, int32_t stringElementSize);

// Shallow copy into the destination, which is not cleared first.
void CopyValue(const ValueCell* source, ValueCell* destination);
// Clears the destination, then copies the source deeply; on a memory
// failure the destination is left undefined. A cell copied onto itself is
// left as it is.
void DuplicateValue(const ValueCell* source, ValueCell* destination);
// Converts the source into the destination's type, in place; false (and
// nothing changed) when the types do not convert. lenient lets Booleans and
// numbers convert into each other.
[[nodiscard]] bool AssignWithConversion(const ValueCell* source, ValueCell* destination, bool lenient);
// Copies the source into the destination's storage when both have the same
// type (handles resized, not replaced); false when they cannot share it.
[[nodiscard]] bool CopyValueInPlace(const ValueCell* source, ValueCell* destination);
// A FixedString takes the string cut to its capacity; any other cell
// becomes a Text of the string (empty when memory is short). What the cell
// held is not released.
void PStringToTextValue(const unsigned char* string, ValueCell* cell);
// Text (its first 255 characters), String or FixedString into a 256-byte
// buffer; false and an empty string for any other type.
bool ValueToPString(const ValueCell* cell, unsigned char* out);
// The same cut to 80 characters, into a buffer of at least 81 bytes.
void ValueToName(const ValueCell* cell, unsigned char* out);
// A new block of the characters of a non-empty Text or FixedString.
OwnedHandle ValueToTextHandle(const ValueCell* cell);
// While compiled code runs: an undefined cell with a pending array type
// (13 to 22) in byte 2 becomes that array with element 0 only. False, and
// the cell unchanged, otherwise or when memory is short.
[[nodiscard]] bool InitArrayValueOfKind(ValueCell* cell);
// The size of a variable record holding the value: 40 plus its payload.
int32_t ValueStoredSize(const ValueCell* cell);
// A number cell's value as a real (a Boolean 1 or 0); 0 for other cells.
double CellNumberValue(const ValueCell* cell);
// False only when both cells have the same type and equal values (reals,
// dates, Booleans, longints, times, 64-bit integers and the two strings).
bool ValuesDiffer(const ValueCell* a, const ValueCell* b);
