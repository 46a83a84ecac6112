// Arrays of signed 32-bit integers (value kind 102). Reals are stored
// truncated toward zero; a kept-sorted array re-sorts after every store.
// Defined with the other number arrays in VArrayNumber.cpp.
#pragma once

#include "framework/core/VArrayNumber.h"

struct VArrayLongTraits;

class VArrayLong : public VArrayNumber<int32_t, VArrayLongTraits> {
public:
    explicit VArrayLong(int32_t count = 0);

    VValue* Clone() const override;

private:
    VArrayLong(const VArrayLong& source);
};
