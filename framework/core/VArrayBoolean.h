// Arrays of booleans (value kind 100): one bit an element, least
// significant bit first. Boolean arrays neither sort nor reverse, and their
// text is the value default (empty).
// Defined with the other number arrays in VArrayNumber.cpp.
#pragma once

#include "framework/core/VArrayNumber.h"

struct VArrayBooleanTraits;

class VArrayBoolean : public VArrayNumber<bool, VArrayBooleanTraits> {
public:
    explicit VArrayBoolean(int32_t count = 0);

    VValue* Clone() const override;
    // Nothing: boolean arrays keep their order.
    void Sort(bool descending) override;
    void Reverse() override;

private:
    VArrayBoolean(const VArrayBoolean& source);
};
