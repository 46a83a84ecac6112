// 64-bit integer values (kind 12): VLong8InMem reads and writes a signed
// 64-bit integer owned elsewhere and never owns it; VLong8 holds it itself.
// Narrower integers are sign-extended, reals truncated toward zero. A value
// without a datum pointer answers zero values, ignores setters and streams
// as 0. Defined with the other scalars in VScalarValue.cpp.
#pragma once

#include "framework/core/VScalarValue.h"

struct VLong8Traits;

class VLong8InMem : public VScalarNumber<int64_t, VLong8Traits> {
public:
    using VScalarNumber::VScalarNumber;
};

class VLong8 : public VScalarOwner<VLong8InMem, int64_t> {
public:
    using VScalarOwner::VScalarOwner;
};
