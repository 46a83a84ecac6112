// Byte strings in the Windows ANSI code page (character set 1): fixes the set of the
// byte-string operations; the storage forms below it say where the bytes live.
#pragma once

#include "framework/core/VByteString.h"

class VAnsiString : public VByteString {
public:
    bool IsAnsi() const override;
    bool IsMacRoman() const override;
    int32_t GetCharSet() const override;

protected:
    explicit VAnsiString(int32_t capacity);
    VAnsiString(const VAnsiString& other) = default;
};
