// Arrays of signed 16-bit integers (value kind 101). Wider integers and
// reals are stored by their low 16 bits (reals truncated toward zero
// first); a kept-sorted array re-sorts after every store. Compared with
// another value, an element is compared with that value's word.
// Defined with the other number arrays in VArrayNumber.cpp.
#pragma once

#include "framework/core/VArrayNumber.h"

struct VArrayWordTraits;

class VArrayWord : public VArrayNumber<int16_t, VArrayWordTraits> {
public:
    explicit VArrayWord(int32_t count = 0);

    VValue* Clone() const override;

private:
    VArrayWord(const VArrayWord& source);
};
