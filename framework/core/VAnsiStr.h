// VAnsiStr<N>: a Ansi byte string of at most N bytes (N <= 255) held inside
// the object, for temporary texts on the stack. A copy or clone copies the
// text.
#pragma once

#include "framework/core/VAnsiStrInMem.h"

template <int32_t N>
class VAnsiStr : public VAnsiStrInMem {
public:
    VAnsiStr()
        : VAnsiStrInMem(nullptr, N, /*clear=*/false)
    {
        SetBuffer(fStorage);
        ClearChars(/*shrink=*/false);
        MarkNotNull();
    }
    VAnsiStr(const VAnsiStr& other)
        : VAnsiStr()
    {
        FromVString(other);
    }
    explicit VAnsiStr(const VString& other)
        : VAnsiStr()
    {
        FromVString(other);
    }
    VAnsiStr& operator=(const VAnsiStr& other)
    {
        if (this != &other)
            FromVString(other);
        return *this;
    }
    VAnsiStr& operator=(const VString& other)
    {
        if (this != &other)
            FromVString(other);
        return *this;
    }

    VValue* Clone() const override
    {
        VAnsiStr* copy = new VAnsiStr();
        copy->FromChars(Buffer() + 1, 0, GetLength(), kCharSetOwn);
        return copy;
    }

private:
    static_assert(N > 0 && N <= kByteStringMaxCapacity, "a byte string holds 1 to 255 bytes");
    unsigned char fStorage[N + 2];
};
