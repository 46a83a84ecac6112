// Array values of the language: declaring or resizing an array in place,
// reading and storing one element, searching, and the byte access of
// BLOBs. Element 0 always exists (an array of n elements holds 0 to n).
// Every element access keeps to the bytes the array's block holds, so an
// index past the block is refused like an index past n. Errors are
// language errors at the current statement (52 not an array, 53 index out
// of range, 54 value not accepted, 61 array change refused while compiled
// code runs; runtime error 62 when memory is short while declaring); the
// array keeps its previous value whenever one is raised. One thread.
#pragma once

#include "db/session/StructureChecks.h"
#include "platform/toolbox/TbTypes.h"

struct ValueCell;

constexpr int16_t kErrNotAnArray = 52;
constexpr int16_t kErrIndexOutOfRange = 53;
constexpr int16_t kErrValueNotAccepted = 54;
constexpr int16_t kErrArrayChangeInCompiledMode = 61;
constexpr int16_t kArrayMemoryMessage = 62;

// ElementNameCompatibility: the structure's switch (StructureChecks.h).

// Raises a language error at the statement of the current method frame;
// nothing without a frame.
void RaiseErrorAtCurrentFrame(int16_t code);

// Element size in bytes of an array type: 14: 8, 15: 2, 16: 4, 17: 6,
// 18: a length and a handle, 19: a handle, 20: 42, 22: 1; a string array
// (21) from the length cell's Longint L (at most 255): L + 2 rounded down
// to even, 2 without a cell or for L <= 0; other types 0.
int32_t ArrayElementSize(uint8_t arrayType, const ValueCell* lengthCell);

// Creates or resizes an array in the cell. elementType is a value or array
// type (5: the cell's current type), last the highest element number,
// stringLength the declared length of string elements; force makes a new
// array even when the type and size stay. A string array keeps its element
// size when redeclared as a string array unless force is set. False (error
// 61 or runtime error 62 unless silent) when refused.
[[nodiscard]] bool DeclareArrayVariable(ValueCell* cell, uint8_t elementType, int32_t last, bool silent,
    int32_t stringLength, bool force);
// A two-dimensional array: an array of arrays of rows + 1 rows (row 0
// included), each an array of the element type with columns + 1 elements.
[[nodiscard]] bool DeclareTwoDimensionalArray(ValueCell* cell, uint8_t elementType, int32_t rows, int32_t columns,
    bool silent, int32_t stringLength);

// Stores the value into the element at the process's current index (and
// current element inside a row); false when an error was raised.
bool ArrayElementAssign(ValueCell* array, const ValueCell* value);
// Reads element index (and element inside a row, -1 none) into out, which
// is taken as empty: a deep copy with copy set, else a shallow one. An
// index outside raises 53 and leaves out undefined.
void GetArrayElementValue(const ValueCell* array, int32_t index, int32_t element, bool copy, ValueCell* out);
// The first index from start that holds the value (converted to the
// element type), -1 when none or when the value does not convert. With a
// count, every element is examined: the count of matches and the last one.
int32_t FindInArray(const ValueCell* array, const ValueCell* value, int32_t start, int32_t* count = nullptr);
// The handle element index of a picture or BLOB array holds (its own, not
// a copy; null when empty); false for another type or an index outside 0
// to the last element.
bool ArrayElementHandle(const ValueCell* array, int32_t index, Handle* out);
// The element takes the handle over (null: empty) and releases the one it
// held; false, nothing changed, for another type or an index outside.
bool ReplaceArrayElementHandle(const ValueCell* array, int32_t index, Handle handle);
// The highest element number of an array (-1 for other cells).
int32_t ArrayLastIndex(const ValueCell* array);
