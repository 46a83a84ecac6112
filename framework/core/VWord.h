// 16-bit integer values (kind 2): VWordInMem reads and writes a signed
// 16-bit integer owned elsewhere and never owns it; VWord holds it itself.
// Wider integers and reals are stored by their low 16 bits (reals truncated
// toward zero first); compared with another value, the word is compared as
// a 32-bit integer with that value's. A value without a datum pointer
// answers zero values, ignores setters and streams as 0. Defined with the
// other scalars in VScalarValue.cpp.
#pragma once

#include "framework/core/VScalarValue.h"

struct VWordTraits;

class VWordInMem : public VScalarNumber<int16_t, VWordTraits> {
public:
    using VScalarNumber::VScalarNumber;
};

class VWord : public VScalarOwner<VWordInMem, int16_t> {
public:
    using VScalarOwner::VScalarOwner;
};
