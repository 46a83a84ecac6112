// Variables, their elements, fields and the name-of form as operands of
// the expression evaluator, pointers to them, and assignment to a variable
// target. The expression evaluator reads its operands here. One thread.
#pragma once

#include "platform/toolbox/TbTypes.h"

struct EvalContext;
struct ValueCell;
struct VarRef;

constexpr int16_t kErrNameOfWithoutText = 8;
constexpr int16_t kErrPointerWithoutTarget = 56;

// The variable kind of a variable token (26 local, 9 process, 35
// interprocess); false for any other token.
bool VariableKindOfToken(uint8_t tokenKind, uint8_t* kind);

// The operand that starts with token: a variable (with its optional
// element indexes), the name-of form, a field, or a pointer made by a
// dereference token. False when the token is none of these.
bool ReadVariableOperand(EvalContext* context, const uint8_t* token, ValueCell* operand);
// Replaces a Pointer operand by the value it designates; false (operand
// unchanged) when it designates nothing.
bool DereferencePointer(EvalContext* context, ValueCell* operand);

// Reads a variable token and its optional braced indexes into a reference
// (the element indexes as they are; a text index joins the name). False
// with an error raised when an index is not numeric.
bool ReadVariableTarget(EvalContext* context, const uint8_t* token, VarRef* reference);
// Assigns the value to the variable or element a target read by
// ReadVariableTarget designates: a whole variable converts it to its type
// or takes the new type, an element converts it to the array's type. False
// with error 54 raised when it cannot take the value (a fixed-type
// variable, an element of another type).
bool AssignVariableTarget(EvalContext* context, VarRef* reference, const ValueCell* value);
