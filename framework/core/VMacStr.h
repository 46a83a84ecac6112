// VMacStr<N>: a Mac byte string of at most N bytes (N <= 255) held inside
// the object, for temporary texts on the stack. A copy or clone copies the
// text.
#pragma once

#include "framework/core/VMacStrInMem.h"

template <int32_t N>
class VMacStr : public VMacStrInMem {
public:
    VMacStr()
        : VMacStrInMem(nullptr, N, /*clear=*/false)
    {
        SetBuffer(fStorage);
        ClearChars(/*shrink=*/false);
        MarkNotNull();
    }
    VMacStr(const VMacStr& other)
        : VMacStr()
    {
        FromVString(other);
    }
    explicit VMacStr(const VString& other)
        : VMacStr()
    {
        FromVString(other);
    }
    VMacStr& operator=(const VMacStr& other)
    {
        if (this != &other)
            FromVString(other);
        return *this;
    }
    VMacStr& operator=(const VString& other)
    {
        if (this != &other)
            FromVString(other);
        return *this;
    }

    VValue* Clone() const override
    {
        VMacStr* copy = new VMacStr();
        copy->FromChars(Buffer() + 1, 0, GetLength(), kCharSetOwn);
        return copy;
    }

private:
    static_assert(N > 0 && N <= kByteStringMaxCapacity, "a byte string holds 1 to 255 bytes");
    unsigned char fStorage[N + 2];
};
