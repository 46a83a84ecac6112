// The values of one report cell on their way to an output, in their order
// of display: an owning array of value objects. Values go in by Append;
// Add is refused. The output that receives an array deletes it. A run
// makes one a cell, most of them with one value: the storage is made with
// the first value, or is that of an array gone before.
// Layer: the quick report.
#pragma once

#include "framework/core/VObjectArray.h"

class VValueSingle;

class CGenValueArray : public VObjectArray {
public:
    CGenValueArray();
    ~CGenValueArray() override;

    // Takes the value (null is kept as an empty place).
    void AppendValue(VValueSingle* value);
    // The value at index; null outside the array.
    VValueSingle* ValueAt(int32_t index) const;
    int32_t CountValues() const { return GetCount(); }
};
