// An ANSI byte string in a Pascal-string buffer owned elsewhere: a length
// byte, up to capacity bytes (at most 255), then one zero byte. The string
// never frees the buffer; a clone points at the same buffer (see
// ByteBufferStorage and VByteStrInMem).
#pragma once

#include "framework/core/VAnsiString.h"
#include "framework/core/VByteStrForms.h"

class VAnsiStrInMem : public VByteStrInMem<VAnsiStrInMem, VAnsiString, kStringClassAnsiBuffer> {
public:
    using VByteStrInMem::VByteStrInMem;
};
