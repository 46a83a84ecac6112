// VStr<N>: a UTF-16 string of at most N units held inside the object (the
// buffer form with its own buffer), for temporary texts on the stack. A copy
// or clone copies the text (see VFixedStr).
#pragma once

#include "framework/core/VFixedStr.h"
#include "framework/core/VStrInMem.h"

template <int32_t N>
class VStr : public VFixedStr<VStr<N>, VStrInMem, UniChar, N> {
public:
    using VStr::VFixedStr::VFixedStr;
    using VStr::VFixedStr::operator=;

private:
    static_assert(N > 0, "a fixed string holds at least one unit");
};
