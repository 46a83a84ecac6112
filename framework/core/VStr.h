// VStr<N>: a UTF-16 string of at most N units held inside the object (the
// buffer form with its own buffer), for temporary texts on the stack. A copy
// or clone copies the text.
#pragma once

#include "framework/core/VStrInMem.h"

template <int32_t N>
class VStr : public VStrInMem {
public:
    VStr()
        : VStrInMem(nullptr, N, /*clear=*/false)
    {
        SetBuffer(fStorage);
        ClearChars(/*shrink=*/false);
        MarkNotNull();
    }
    VStr(const VStr& other)
        : VStr()
    {
        FromVString(other);
    }
    explicit VStr(const VString& other)
        : VStr()
    {
        FromVString(other);
    }
    VStr& operator=(const VStr& other)
    {
        if (this != &other)
            FromVString(other);
        return *this;
    }
    VStr& operator=(const VString& other)
    {
        if (this != &other)
            FromVString(other);
        return *this;
    }

    VValue* Clone() const override
    {
        VStr* copy = new VStr();
        copy->FromUniChars(static_cast<const UniChar*>(Buffer()) + 1, 0, GetLength());
        return copy;
    }

private:
    static_assert(N > 0, "a fixed string holds at least one unit");
    UniChar fStorage[N + 2];
};
