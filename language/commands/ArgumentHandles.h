// Picture and BLOB arguments reached by their handles, and the type of a
// referenced value. An argument that a command reads or writes this way is
// a field of the running method's table (or of one it names), a process or
// interprocess variable, a local of the calling method, or an element of a
// picture or BLOB array held by one of them. The handle a reader answers is
// the field's or variable's own (an element's own too): it is never a copy
// and stays theirs. A handle given to a writer becomes the field's or
// variable's; when it cannot be stored it is released, so that the caller
// never has to ask. Errors: 64 a field or a typed variable of another kind,
// 53 an element number outside 0 to the array's last, 30 an argument that
// is no reference; raised with RaiseCommandError. One thread.
#pragma once

#include "platform/toolbox/TbTypes.h"

struct CommandFrame;
struct ValueCell;

// The two kinds of handle values: their cell types.
constexpr uint8_t kHandleKindPicture = 10;
constexpr uint8_t kHandleKindBlob = 30;
constexpr int16_t kErrArgWrongKind = 64;

// The handle of the picture (kind 10) or BLOB (kind 30) argument n holds,
// without a copy; null when it is empty, of another kind or no reference
// (an element number outside raises 53). valueType, when given, receives
// the referenced value's type (a field's type, 5 for an undefined
// variable, the kind for an element of the matching array, -1 when n is
// no reference).
Handle GetArgHandleRef(const CommandFrame* frame, int16_t n, uint8_t kind, int16_t* valueType = nullptr);
Handle GetArgPictureRef(const CommandFrame* frame, int16_t n);
Handle GetArgBlobRef(const CommandFrame* frame, int16_t n);

// Gives argument n the handle (null: an empty value) as its picture or
// BLOB: a field of the matching type or a variable (an element of the
// matching array in place) takes it over and releases what it held. A
// handle the argument already holds (from GetArgHandleRef) may be given
// back. Refused (the handle released): a field of another type (64), a
// variable whose type is fixed to another kind (64), an element outside
// (53); silently, a field without a current record and a local that does
// not exist.
void SetHandleArg(const CommandFrame* frame, int16_t n, Handle handle, uint8_t kind);
void SetBlobArg(const CommandFrame* frame, int16_t n, Handle handle);
void SetPictureArg(const CommandFrame* frame, int16_t n, Handle handle);

// The variant for a handler that holds the variable's old value in a cell
// of its own: the cell is set to the kind, the handle and its size and
// assigned to the variable, which does not release the old value (the
// handler's cell held it). A field of the matching type takes the handle
// as SetHandleArg does; a field of another type, or a variable whose type
// is fixed to another kind, is left alone (the handle stays the caller's).
void GetHandleArg(const CommandFrame* frame, int16_t n, Handle handle, uint8_t kind, ValueCell* cell);
void StorePictureArgCell(const CommandFrame* frame, int16_t n, Handle handle, ValueCell* cell);
void StoreBlobArgCell(const CommandFrame* frame, int16_t n, Handle handle, ValueCell* cell);

// The parameter cell k of the running call ($k), null when the call has
// fewer parameters.
const ValueCell* CallParameterCell(const CommandFrame* frame, int16_t k);
// The type of the value argument n refers to: a field's type (-1 without
// a current record), a variable's cell type (5 for a variable or a
// parameter that does not exist), a value argument's own; -1 beyond the
// count or after an error.
int16_t GetArgValueType(const CommandFrame* frame, int16_t n);
