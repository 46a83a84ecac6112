// Boolean values (kind 1): VBoolInMem reads and writes a byte owned
// elsewhere (0 false, any other value true) and never owns it; VBoolean
// holds the byte itself. Copied into another value, a boolean sets it as a
// long of its byte. A value without a datum pointer answers zero values,
// ignores setters and streams as false. Defined with the other scalars in
// VScalarValue.cpp.
#pragma once

#include "framework/core/VScalarValue.h"

struct VBooleanTraits;

class VBoolInMem : public VScalarNumber<uint8_t, VBooleanTraits> {
public:
    using VScalarNumber::VScalarNumber;
};

class VBoolean : public VScalarOwner<VBoolInMem, uint8_t> {
public:
    // The byte is 1 for true, 0 for false.
    explicit VBoolean(bool value)
        : VScalarOwner(value ? 1 : 0)
    {
    }
};
