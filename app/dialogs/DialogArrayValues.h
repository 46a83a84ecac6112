// Array values on their own (no dialog involved): the cell operations the
// dialogs' array variables are filled, changed, searched and read with
// (DialogArrays.h). They stand on the language's array code, so an array
// made here is the language's own; none raises a language error: a cell
// of a kind that does not take the value is left unchanged and the answer
// says so. Elements count from 1 (element 0 always exists); texts are Mac
// Roman. One thread.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstdint>
#include <string>

struct ValueCell;

// --- empty arrays ---
// The cell (taken as empty: its old contents are not released) becomes an
// empty array of the kind (real 14 to Boolean 22; elementSize only for a
// string array, 2 to 256 with the length byte); false for another kind or
// when memory is short (the cell is then undefined).
bool InitArrayValue(ValueCell* cell, uint8_t kind, int32_t elementSize);
bool InitRealArrayValue(ValueCell* cell);
bool InitIntegerArrayValue(ValueCell* cell);
bool InitLongintArrayValue(ValueCell* cell);
bool InitDateArrayValue(ValueCell* cell);
bool InitTextArrayValue(ValueCell* cell);
bool InitPictureArrayValue(ValueCell* cell);
bool InitPointerArrayValue(ValueCell* cell);
bool InitBooleanArrayValue(ValueCell* cell);
bool InitStringArrayValue(ValueCell* cell, int32_t elementSize);
// A text or string array emptied in place; any other cell released and
// made an empty text array. ResetToNumberArray the same for real, integer
// and long-integer arrays, others becoming an empty long-integer array.
void ResetToTextArray(ValueCell* cell);
void ResetToNumberArray(ValueCell* cell);

// --- appending (false, the array unchanged, for a kind that does not
// take the value or when memory is short) ---
// Text and string arrays (a string array cuts the text to its element
// size less one).
bool AppendTextArrayElement(ValueCell* cell, const std::string& text);
// The handle's bytes as a text (null: an empty one); the caller keeps it.
bool AppendTextHandleElement(ValueCell* cell, Handle text);
// Integer arrays take the low 16 bits; other numeric and Boolean arrays
// through AppendNumberArrayElement.
bool AppendIntegerArrayElement(ValueCell* cell, int16_t value);
// Real, integer, long-integer and Boolean (non-zero) arrays.
bool AppendNumberArrayElement(ValueCell* cell, int32_t value);
// Real arrays; other numeric arrays the value truncated toward zero.
bool AppendRealArrayElement(ValueCell* cell, double value);
// Date arrays: day, month, year.
bool AppendDateArrayElement(ValueCell* cell, const int16_t date[3]);
// Picture arrays: a copy of the picture (null: an empty element).
bool AppendPictureArrayElement(ValueCell* cell, Handle picture);
// Pointer arrays: a copy of the pointer value (null: an empty element).
bool AppendPointerArrayElement(ValueCell* cell, const ValueCell* pointer);
// Boolean arrays; other numeric arrays 0 or 1.
bool AppendBooleanArrayElement(ValueCell* cell, bool value);
// The value appended by its kind: texts and strings to text and string
// arrays, numbers to numeric arrays, a date, a Boolean, a picture, a
// pointer; any other value: false.
bool AppendValueToArray(ValueCell* array, const ValueCell* value);

// --- changing element n (0 to the count; others change nothing) ---
bool SetTextArrayElement(ValueCell* cell, int32_t n, const std::string& text);
bool SetTextHandleElement(ValueCell* cell, int32_t n, Handle text);
// Real arrays the value converted, integer arrays its low 16 bits.
bool SetNumberArrayElement(ValueCell* cell, int32_t n, int32_t value);
bool SetPictureArrayElement(ValueCell* cell, int32_t n, Handle picture);

// --- reading element n (0 to the count): empty, 0, false or a zero date
// outside the array or for another kind ---
// At most max characters of a text or string array's element.
std::string GetTextArrayElement(const ValueCell* cell, int32_t n, int32_t max);
// A string array's element only.
std::string GetStringArrayElement(const ValueCell* cell, int32_t n, int32_t max);
// The element's characters into the handle (resized to them; emptied
// first); false when the handle could not take them.
bool GetTextElementHandle(const ValueCell* cell, int32_t n, Handle text);
int16_t GetIntegerElement(const ValueCell* cell, int32_t n);
// Long-integer, integer and real (truncated toward zero) elements.
int32_t GetNumberArrayElement(const ValueCell* cell, int32_t n);
double GetRealArrayElement(const ValueCell* cell, int32_t n);
void GetDateArrayElement(const ValueCell* cell, int32_t n, int16_t date[3]);
bool GetBooleanArrayElement(const ValueCell* cell, int32_t n);

// --- searching: the first element from max(start, 1) that equals the
// value, -1 when none; numbers in real, integer and long-integer arrays,
// texts in text and string arrays (element 0 is never reported) ---
int32_t FindRealInArray(const ValueCell* cell, double value, int32_t start);
int32_t FindLongInArray(const ValueCell* cell, int32_t value, int32_t start);
int32_t FindIntegerInArray(const ValueCell* cell, int16_t value, int32_t start);
int32_t FindTextInArray(const ValueCell* cell, const std::string& text, int32_t start);

// --- deleting ---
// count elements from from on (from below 1 becomes 1, the count held to
// the array); the later ones move down and what the deleted ones owned is
// released. Nothing when from lies beyond the count. False for a cell
// that is no array of one dimension.
bool DeleteArrayElements(ValueCell* cell, int32_t from, int32_t count);
