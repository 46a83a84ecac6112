// Pointer commands: pointers to a variable named by a text, to a table or
// to a field, taken apart again into a name, a table and a field number,
// the table's and field's numbers and names, and whether a pointer is nil.
// A pointer's target is a 42-byte record: byte 0 non-zero for a variable
// (byte 1 its kind, its Pascal name from 2, the s32 array index at 34), 0
// for a field or table (s16 field, table, subtable depth and subtable
// field from 2). One thread.
#pragma once

#include "language/runtime/VarRef.h"

#include <cstdint>

struct CommandFrame;

// Command numbers.
constexpr int16_t kCommandTablePointerOrNumber = 252;
constexpr int16_t kCommandFieldPointerOrNumber = 253;
constexpr int16_t kCommandTableNumber = 255;
constexpr int16_t kCommandTableName = 256;
constexpr int16_t kCommandFieldName = 257;
constexpr int16_t kCommandPointerFromName = 304;
constexpr int16_t kCommandIsNilPointer = 315;
constexpr int16_t kCommandDefaultTablePointer = 363;
constexpr int16_t kCommandResolvePointer = 394;

// A name whose braces hold no plain index.
constexpr int16_t kErrBadVariableName = 77;

// The target record.
// The record (kPointerRecordSize bytes) beyond the offsets of
// VarRef.h.
constexpr int32_t kPointerTargetBytes = kPointerRecordSize;
constexpr int32_t kTargetTableOffset = 4;
constexpr int32_t kTargetDepthOffset = 6;
constexpr int32_t kTargetSubfieldOffset = 8;
// The longest name a variable target holds.
constexpr int32_t kMaxTargetName = 31;

// Splits a trailing {digits} off a variable name typed by the user: the
// name keeps what precedes the brace and *index takes the number (-1
// without braces). False, name unchanged, for braces in any other
// arrangement, anything but digits between them or a number beyond the
// longint range.
bool SplitVariableIndex(unsigned char* name, int32_t* index);

// The result becomes a pointer to the field (field 0: the table), or to
// the variable of the kind (kArgProcessVariable, kArgInterprocessVariable;
// a name of at most 31 characters, index -1 for none); a null name makes
// the nil pointer (a variable target without a name). The result stays as
// it was when memory is short.
void SetResultFieldPointer(CommandFrame* frame, int16_t table, int16_t field);
void SetResultVariablePointer(CommandFrame* frame, uint8_t kind, const unsigned char* name, int32_t index);

// 304: a pointer to the process or interprocess variable a text names,
// with an optional {index} at its end.
void CmdPointerFromName(CommandFrame* frame);
// 315: whether a pointer is nil.
void CmdIsNilPointer(CommandFrame* frame);
// 394: pointer; name, table and field variables.
void CmdResolvePointer(CommandFrame* frame);
// 363: a pointer to the running method's table (a nil variable target
// without one).
void CmdDefaultTablePointer(CommandFrame* frame);
// 252, 255, 256: a table's pointer, number or name.
void CmdTablePointerOrNumber(CommandFrame* frame);
// 253, 257: a field's pointer (from numbers), number (from a pointer) or
// name.
void CmdFieldPointerOrNumber(CommandFrame* frame);

void RegisterPointerCommands();
