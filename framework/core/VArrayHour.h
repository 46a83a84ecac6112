// Arrays of times (value kind 105): signed 32-bit seconds. Reals are
// stored truncated toward zero; a kept-sorted array re-sorts after every
// store. Unlike a single time, an element reads and stores booleans.
// Defined with the other number arrays in VArrayNumber.cpp.
#pragma once

#include "framework/core/VArrayNumber.h"

struct VArrayHourTraits;

class VArrayHour : public VArrayNumber<int32_t, VArrayHourTraits> {
public:
    explicit VArrayHour(int32_t count = 0);

    VValue* Clone() const override;

private:
    VArrayHour(const VArrayHour& source);
};
