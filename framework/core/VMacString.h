// Byte strings in Mac Roman (character set 0): fixes the set of the
// byte-string operations; the storage forms below it say where the bytes live.
#pragma once

#include "framework/core/VByteString.h"

class VMacString : public VByteString {
public:
    bool IsAnsi() const override;
    bool IsMacRoman() const override;
    int32_t GetCharSet() const override;

protected:
    explicit VMacString(int32_t capacity);
    VMacString(const VMacString& other) = default;
};
