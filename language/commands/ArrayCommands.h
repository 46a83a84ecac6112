// Commands on the language's arrays: declaring (creating or resizing) typed
// arrays, sorting one array or several together, the size of an array, and
// the random number that fills them in tests and methods. Every handler
// reads its array arguments through the variable-argument protocol
// (VariableArguments.h) and writes a changed array back, so the variable
// holds the new value or, after any error, its old one. Sorting is a merge
// sort over the element numbers: n log n comparisons whatever the order or
// repetition of the keys, and sound for any comparison. One thread.
#pragma once

#include "platform/toolbox/TbTypes.h"

struct CommandFrame;
struct ValueCell;

// Command numbers.
constexpr int16_t kCommandRandom = 100;
constexpr int16_t kCommandStringArray = 218;
constexpr int16_t kCommandRealArray = 219;
constexpr int16_t kCommandIntegerArray = 220;
constexpr int16_t kCommandLongintArray = 221;
constexpr int16_t kCommandTextArray = 222;
constexpr int16_t kCommandBooleanArray = 223;
constexpr int16_t kCommandDateArray = 224;
constexpr int16_t kCommandCopyArray = 226;
constexpr int16_t kCommandInsertInArray = 227;
constexpr int16_t kCommandDeleteFromArray = 228;
constexpr int16_t kCommandSortArray = 229;
constexpr int16_t kCommandFindInArray = 230;
constexpr int16_t kCommandArraySize = 274;
constexpr int16_t kCommandPictureArray = 279;
constexpr int16_t kCommandPointerArray = 280;
constexpr int16_t kCommandSortArrays = 718;
constexpr int16_t kCommandCountInArray = 907;
constexpr int16_t kCommandAppendToArray = 911;

// Language errors of the sort commands.
constexpr int16_t kErrSortNotANumberArray = 73;
constexpr int16_t kErrSortCountsDiffer = 74;
constexpr int16_t kErrSortUndefinedPointer = 75;
constexpr int16_t kErrSortNotAnArray = 76;
constexpr int16_t kErrSortDirection = 78;
// The largest number Random gives (it gives 0 to this).
constexpr int32_t kRandomMask = 0x7FFF;

// Declares the array kind (14 to 22) in the value of variable argument n
// with count elements (the string element size from stringLength for kind
// 21): created when the value is of another kind, else resized keeping
// elements 1 to count. The value is written back to the variable. Answers
// false (the variable unchanged) after an error.
bool DeclareArrayValue(const CommandFrame* frame, int16_t n, uint8_t kind, int32_t count, int32_t stringLength,
    int32_t columns);

// Inserts count empty elements at position (from 1; past the end they are
// appended), or deletes count elements from position (cut at the end),
// the following elements moving. 0, or the language error: 52 not an
// array (an array of arrays included), 53 a position outside, 62 memory
// short. A count below 1 changes nothing.
int16_t InsertDeleteArrayElements(ValueCell* array, int32_t count, bool insert, int32_t position);

// One array of a sort: 1 an ascending key, -1 a descending key, 0 sorted
// along. Keys count in the order given.
struct SortedArray {
    ValueCell* cell = nullptr;
    int8_t direction = 0;
};
// Sorts elements 1 to n of the arrays together, in place in their blocks;
// 0, or kErrSortNotAnArray or kErrSortCountsDiffer with nothing changed.
// With rows 0 or more, n is rows and every array must have at least that
// many elements (the elements after it stay where they are: a list box
// sorts the rows it shows); otherwise the arrays must be of one count.
int16_t SortMultipleArrays(const SortedArray* arrays, int32_t count, int32_t rows = -1);

// The handlers: (variable; count {; columns}), for strings (length;
// variable; count {; columns}).
void CmdDeclareArray(CommandFrame* frame);
// (array {; array or > or <}): arrays of one count sorted together; the
// keys are the arrays a marker follows, ascending (>) or descending (<).
// Command 718 needs at least one marker (error 78); command 229 sorts by
// the first array, ascending, when none is given.
void CmdSortArrays(CommandFrame* frame);
// (array): the highest element number; error 52 for a value that is no
// array.
void CmdArraySize(CommandFrame* frame);
// A number from 0 to kRandomMask.
void CmdRandom(CommandFrame* frame);

// Registers the handlers above in the command table.
void RegisterArrayCommands();
