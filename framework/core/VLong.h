// 32-bit integer values (kind 3): VLongInMem reads and writes a signed
// 32-bit integer owned elsewhere and never owns it; VLong holds it itself.
// 64-bit integers are stored by their low 32 bits, reals truncated toward
// zero. A value without a datum pointer answers zero values, ignores
// setters and streams as 0. Defined with the other scalars in
// VScalarValue.cpp.
#pragma once

#include "framework/core/VScalarValue.h"

struct VLongTraits;

class VLongInMem : public VScalarNumber<int32_t, VLongTraits> {
public:
    using VScalarNumber::VScalarNumber;
};

class VLong : public VScalarOwner<VLongInMem, int32_t> {
public:
    using VScalarOwner::VScalarOwner;
};
