// A VText that holds a file path: the same behaviour and class code; the
// class says what the text is for.
#pragma once

#include "framework/core/VText.h"

class VTextPath : public VText {
public:
    VTextPath() = default;
    VTextPath(const VTextPath& other) = default;
    explicit VTextPath(const VString& other)
        : VText(other)
    {
    }
    VTextPath& operator=(const VTextPath& other) = default;

    // A copy of the handle and length; no clone is null.
    VValue* Clone() const override
    {
        auto* copy = new VTextPath(*this);
        copy->MarkNotNull();
        return copy;
    }
};
