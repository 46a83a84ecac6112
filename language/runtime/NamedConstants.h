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

// The value of an item of a list's bytes (a count word, then the items as
// Pascal strings; the items say where the list ends): item n when n is
// above 0, else the first item of that name (Pascal, compared without
// regard to case). False, the operand untouched, when the list has no such
// item or the item has no colon. The bytes may come from a plug-in's
// resource file: nothing past size is read.
bool ConstantListValue(const uint8_t* list, int32_t size, int16_t item, const unsigned char* name, ValueCell* operand);
