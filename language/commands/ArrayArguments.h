// Array variables given to commands that fill them with a list of names,
// values or items: the string arrays (TextArray, StringArray) built in
// ScratchCell, the numeric arrays (RealArray, IntegerArray, LongintArray)
// built in a cell the caller gives, and the emptying of either kind.
//
// A prepared array either is the variable's own array resized in place
// (the cell shares its storage) or a new array; the variable's old value
// is then kept aside until the new one is stored, so that a failure
// (memory short, a refused write) leaves the variable with its old value
// and releases only what the command made. Element indexes are checked
// against the array's block: an element outside it is neither read nor
// written. Memory errors while building are kept and reported when the
// array is stored (runtime error 62). One thread.
#pragma once

#include "platform/toolbox/TbTypes.h"

struct CommandFrame;
struct ValueCell;

// --- string arrays, built in ScratchCell ---

// Reads variable argument n into ScratchCell; its highest element number
// when it is a TextArray or StringArray, else -1.
int32_t GetStringArrayArgCount(const CommandFrame* frame, int16_t n);
// Element i of the array in ScratchCell (a text cut to 255 characters);
// empty outside the array.
void GetScratchArrayString(int32_t i, unsigned char* out);
// Makes ScratchCell the array for variable argument n with elements 0 to
// last, all cleared: a StringArray keeps its element size, anything else
// becomes a TextArray (compiled code: a value that is no string array must
// carry a pending array kind, else error 61).
void PrepareStringArrayArg(const CommandFrame* frame, int16_t n, int32_t last);
// A StringArray element takes at most its size - 1 characters; a
// TextArray element a new block (an empty string leaves it as it is).
void SetScratchArrayString(int32_t i, const unsigned char* string);
// One more element holding the string (an empty string in a TextArray
// gets an empty block).
void AppendScratchArrayString(const unsigned char* string);
// Stores ScratchCell into variable argument n; after a memory error while
// building, drops what was built and reports runtime error 62 instead.
void StoreScratchArrayToVarArg(const CommandFrame* frame, int16_t n);

// --- numeric arrays, in a cell of the caller ---

// Reads variable argument n into cell (a local cell when null); the
// highest element number of a RealArray, IntegerArray or LongintArray,
// else -1.
int32_t GetNumericArrayArgCount(const CommandFrame* frame, int16_t n, ValueCell* cell);
// An array read by GetNumericArrayArgCount, once looked at: released when
// it is a copy of the variable's, left to the variable when it shares its
// storage.
void ReleaseReadArray(ValueCell* cell);
// Makes cell the array for variable argument n with elements 0 to last,
// all cleared: those three keep their type, anything else becomes a
// RealArray (compiled code: error 61 unless a numeric array kind is
// pending). True when an error or a memory error is pending.
bool PrepareNumericArrayArg(const CommandFrame* frame, int16_t n, int32_t last, ValueCell* cell);
// Element i as a longint (a real truncated toward zero); 0 for other cells
// and outside the array.
int32_t GetNumericArrayElement(const ValueCell* cell, int32_t i);
// A LongintArray takes the value, an IntegerArray its low 16 bits, a
// RealArray the value as a real.
void SetNumericArrayElement(ValueCell* cell, int32_t i, int32_t value);
// StoreScratchArrayToVarArg for an array prepared in another cell.
void StoreArrayToVarArg(const CommandFrame* frame, int16_t n, ValueCell* cell);

// --- any array, element by element ---

// Stores a copy of the value into element i (from 1) of an array cell,
// with the assignment's conversions; false when refused.
bool StoreArrayElement(ValueCell* array, int32_t i, const ValueCell* value);

// --- emptying ---

// A string array variable is cut to no element beyond 0; any other value
// becomes an empty TextArray (compiled code: only an undefined value with
// a pending TextArray or StringArray kind; others are left alone).
void EmptyTextArrayArg(const uint8_t* argument);
// The same for the numeric arrays, other values becoming an empty
// RealArray.
void EmptyNumericArrayArg(const uint8_t* argument);
