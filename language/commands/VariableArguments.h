// Variable arguments of commands: reading a variable the method passed and
// assigning it a new value. Every setter follows one protocol:
// 1. GetVarArg checks that the argument is a variable reference, sets the
//    process's current variable kind and index from it and reads the
//    variable's current value into VariableValueCell (a whole variable: a
//    shallow copy of its own value; an element: a deep copy);
// 2. the setter builds the new value in ScratchCell, in the form that suits
//    the current value's type;
// 3. StoreScratchToVar hands ScratchCell to the variable (which takes over
//    its storage) and clears VariableValueCell, which releases the old
//    value, except for a row of an array of arrays read through an index.
// After an error (30 not a variable; 52, 53, 54 from the variable layer)
// the setter does nothing more and the variable keeps its old value. One
// thread; no setter yields.
#pragma once

#include "platform/toolbox/TbTypes.h"

struct CommandFrame;
struct DateTimeRecord;
struct ValueCell;

// The record of variable argument n, after step 1; null when n is beyond
// the count (silently) or the argument is not a variable (error 30).
const uint8_t* GetVarArg(const CommandFrame* frame, int16_t n);
// Step 3 for the argument GetVarArg answered.
void StoreScratchToVar(const uint8_t* argument);

void SetVarArgLong(const CommandFrame* frame, int16_t n, int32_t value);
// A Longint variable takes the value truncated toward zero.
void SetVarArgReal(const CommandFrame* frame, int16_t n, double value);
void SetVarArgBool(const CommandFrame* frame, int16_t n, uint8_t value);
void SetVarArgTime(const CommandFrame* frame, int16_t n, const DateTimeRecord& record);
void SetVarArgDate(const CommandFrame* frame, int16_t n, const DateTimeRecord& record);
// A FixedString variable keeps its capacity and takes the string cut to
// it; any other becomes a Text (empty when memory is short).
void SetVarArgString(const CommandFrame* frame, int16_t n, const unsigned char* string);
// As SetVarArgString with the handle's characters, at most 32000 for a
// Text; the handle stays the caller's. A null handle changes nothing.
void SetVarArgTextHandle(const CommandFrame* frame, int16_t n, Handle text);
// As SetVarArgTextHandle with a buffer; a Text takes at most the 32767
// characters a text holds. A null buffer changes nothing.
void SetVarArgBytes(const CommandFrame* frame, int16_t n, const void* bytes, int32_t length);
// Assigns the cell as it stands (no conversion); the variable takes over
// its storage.
void WriteVarArgCell(const CommandFrame* frame, int16_t n, ValueCell* cell);
// The same for an argument record already in hand.
void WriteVarArgValue(const uint8_t* argument, ValueCell* cell);
// False (silently) when n is beyond the count, false with error 30 when
// it is not a variable, false for a value that is not a number; else the
// Longint or Time value, or the Real truncated toward zero.
bool GetVarArgLong(const CommandFrame* frame, int16_t n, int32_t* out);

// --- the typed writers under the names the other command shares call ---
// Each is the setter above of the same kind (one code, two names).
void SetArgText(const CommandFrame* frame, int16_t n, Handle text);           // SetVarArgTextHandle
void SetArgString(const CommandFrame* frame, int16_t n, const unsigned char* string);  // SetVarArgString
void SetArgBoolean(const CommandFrame* frame, int16_t n, uint8_t value);       // SetVarArgBool
void SetArgReal(const CommandFrame* frame, int16_t n, double value);           // SetVarArgReal
void SetArgDate(const CommandFrame* frame, int16_t n, const DateTimeRecord& record);  // SetVarArgDate
void SetArgNumber(const CommandFrame* frame, int16_t n, int32_t value);        // SetVarArgLong
// A Time value of the seconds; SetVarArgTime writes through it.
void SetArgLong11(const CommandFrame* frame, int16_t n, int32_t seconds);

// --- the protocol's steps, for the array helpers ---

// Step 1 for a record in hand: false (error 30) when it is not a variable;
// otherwise the value is in VariableValueCell, or the variable layer's
// error is pending (and the cell undefined).
bool ReadVariableArgument(const uint8_t* argument);
// Step 3 with the given cell: the variable takes it over (what it does not
// take is released), then VariableValueCell is released or forgotten.
void AssignVariableArgument(const uint8_t* argument, ValueCell* value);
// VariableValueCell after an assignment (written) or without one.
void ReleaseVariableValue(bool written);

// Assigns the process variable DOCUMENT: a FixedString takes the string
// in place, cut to its capacity; any other value is replaced by a Text.
void SetDocumentVariable(const unsigned char* string);
