// Arrays of reals (value kind 104). Reads as integers truncate toward
// zero; a kept-sorted array re-sorts after every store. A pair without
// order (a NaN) compares as equal.
// Defined with the other number arrays in VArrayNumber.cpp.
#pragma once

#include "framework/core/VArrayNumber.h"

struct VArrayRealTraits;

class VArrayReal : public VArrayNumber<double, VArrayRealTraits> {
public:
    explicit VArrayReal(int32_t count = 0);

    VValue* Clone() const override;

private:
    VArrayReal(const VArrayReal& source);
};
