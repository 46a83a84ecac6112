// A reference to a language variable or to one of its elements, as
// commands and runtime helpers pass it: the name (or, while compiled code
// runs, an encoded name), the element index, the element inside a row of
// an array of arrays, the variable kind and the call whose locals are meant.
#pragma once

#include "platform/toolbox/TbTypes.h"

// Variable kinds.
constexpr uint8_t kLocalVariableKind = 0;
constexpr uint8_t kProcessVariableKind = 1;
constexpr uint8_t kInterprocessVariableKind = 2;

// No index: the whole variable, or no element inside a row.
constexpr int32_t kNoIndex = -1;

struct VarRef {
    unsigned char name[32] = {};       // Pascal string, at most 31 characters
    int32_t index = kNoIndex;          // array index
    int32_t element = kNoIndex;        // element inside a row of an array of arrays
    uint8_t kind = kLocalVariableKind;
    uint8_t unused = 0;
    int32_t localsOwner = 0;           // call-chain key of the call whose locals are meant
};

// Fills a reference from a name (cut to 31 characters), a kind, an index
// and a locals owner; the element index is none.
void MakeVarRef(const unsigned char* name, uint8_t kind, int32_t index, int32_t localsOwner, VarRef* out);
