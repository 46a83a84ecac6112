// Reading and writing variables and their elements through a VarRef. The
// plain forms copy the reference's kind, index and element into the
// process's access state and call the Ex forms, which work from that state
// (commands that set the state themselves call the Ex forms directly). An
// index on a variable that is not an array designates the variable named
// by the name followed by the index when ElementNameCompatibility is on
// (the reference is renamed in place), else error 52 is raised first.
// A whole variable is read as a shallow copy the caller does not clear; an
// element as a deep copy (release it with ReleaseArgValue). Writing a whole
// variable hands the cell over to it; writing an element stores a copy.
// The typed writers release the value they replace. One thread.
#pragma once

#include "platform/toolbox/TbTypes.h"

struct ValueCell;
struct VarRef;

// Sets the process's access state (kind, index, element).
void SetVariableAccessState(uint8_t kind, int32_t index, int32_t element);

void ReadVarRef(VarRef* reference, ValueCell* out);
void ReadVarRefEx(VarRef* reference, ValueCell* out, int32_t localsOwner);
bool WriteVarRef(VarRef* reference, ValueCell* cell);
bool WriteVarRefEx(VarRef* reference, ValueCell* cell, int32_t localsOwner);
// The element at the state's index and element of an array, deep-copied.
void ReadVarRefAtCurrentIndex(const ValueCell* array, ValueCell* out);
// Assignment with conversion to the variable's (or the element's) type;
// answers whether the value converted.
bool AssignVarRefConverted(VarRef* reference, const ValueCell* cell, bool lenient);

// --- typed writers ---
// Number: a Longint variable stays Longint (rounded), else a Real.
void WriteVarRefNumber(VarRef* reference, double value);
void WriteVarRefReal(VarRef* reference, double value);
void WriteVarRefTime(VarRef* reference, int32_t seconds);
void WriteVarRefBool(VarRef* reference, uint8_t value);
// day, month, year.
void WriteVarRefDate(VarRef* reference, int16_t day, int16_t month, int16_t year);
// A FixedString keeps its capacity (the string cut to it); anything else
// becomes a Text.
void WriteVarRefString(VarRef* reference, const unsigned char* string);
void WriteVarRefTextHandle(VarRef* reference, Handle text);

// The value as a real: Real, Boolean (1 or 0), Integer, Longint and Time;
// 0 for anything else.
double ReadVarRefNumber(VarRef* reference);
// After a read through the reference: an element copy is released (unless
// it is a shared row); the cell is left undefined.
void ReleaseArgValue(const VarRef& reference, ValueCell* cell);
