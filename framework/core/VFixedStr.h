// The fixed forms of the three character sets (VStr<N>, VMacStr<N>,
// VAnsiStr<N>) written once: the buffer form whose buffer (the length, N
// units and a zero unit) lies inside the object, for temporary texts on the
// stack. A copy or clone copies the text. Self is the class built on the
// template (what a clone is), InMem the buffer form of its character set.
#pragma once

#include "framework/core/VString.h"

#include <type_traits>

template <typename Self, typename InMem, typename Unit, int32_t N>
class VFixedStr : public InMem {
public:
    VFixedStr()
        : InMem(nullptr, N, /*clear=*/false)
    {
        this->SetBuffer(fStorage);
        this->ClearChars(/*shrink=*/false);
        this->MarkNotNull();
    }
    VFixedStr(const VFixedStr& other)
        : VFixedStr()
    {
        this->FromVString(other);
    }
    explicit VFixedStr(const VString& other)
        : VFixedStr()
    {
        this->FromVString(other);
    }
    VFixedStr& operator=(const VFixedStr& other)
    {
        if (this != &other)
            this->FromVString(other);
        return *this;
    }
    Self& operator=(const VString& other)
    {
        if (this != &other)
            this->FromVString(other);
        return static_cast<Self&>(*this);
    }

    VValue* Clone() const override
    {
        Self* copy = new Self();
        if constexpr (std::is_same_v<Unit, UniChar>)
            copy->FromUniChars(this->Buffer() + 1, 0, this->GetLength());
        else
            copy->FromChars(this->Buffer() + 1, 0, this->GetLength(), kCharSetOwn);
        return copy;
    }

private:
    Unit fStorage[N + 2];
};
