// The values of named constants: the items of the 'KQK#' lists of the
// resource chain, each a name, a colon and a value, optionally followed by
// a colon and a type letter (i or l long integer, r real with a point or a
// comma, s string, t text; without one a long integer). A constant token
// names its constant by a packed reference {list id, item} (lists below
// 15000) or by its name (the plug-ins' lists). One thread.
#pragma once

#include <cstdint>

struct ValueCell;

// The value of the constant the token (kind TokConstantRef) names; false,
// the operand untouched, when no list holds it.
bool ReadNamedConstant(const uint8_t* token, ValueCell* operand);
