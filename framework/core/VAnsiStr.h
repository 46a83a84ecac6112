// VAnsiStr<N>: an ANSI byte string of at most N bytes (N <= 255) held inside
// the object, for temporary texts on the stack. A copy or clone copies the
// text (see VFixedStr).
#pragma once

#include "framework/core/VAnsiStrInMem.h"
#include "framework/core/VFixedStr.h"

template <int32_t N>
class VAnsiStr : public VFixedStr<VAnsiStr<N>, VAnsiStrInMem, unsigned char, N> {
public:
    using VAnsiStr::VFixedStr::VFixedStr;
    using VAnsiStr::VFixedStr::operator=;

private:
    static_assert(N > 0 && N <= kByteStringMaxCapacity, "a byte string holds 1 to 255 bytes");
};
