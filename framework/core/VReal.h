// Real values (kind 5): VRealInMem reads and writes an IEEE double owned
// elsewhere and never owns it; VReal holds it itself. Reals convert to
// integers by truncation toward zero; they compare exactly, and a pair
// without order (a NaN) answers -1. A value without a datum pointer answers
// zero values, ignores setters and streams as 0.0. Defined with the other
// scalars in VScalarValue.cpp.
#pragma once

#include "framework/core/VScalarValue.h"

struct VRealTraits;

class VRealInMem : public VScalarNumber<double, VRealTraits> {
public:
    using VScalarNumber::VScalarNumber;
};

class VReal : public VScalarOwner<VRealInMem, double> {
public:
    using VScalarOwner::VScalarOwner;
};
