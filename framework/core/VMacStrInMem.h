// A Mac byte string in a Pascal-string buffer owned elsewhere: a length
// byte, up to capacity bytes (at most 255), then one zero byte. The string
// never frees the buffer; a clone points at the same buffer (see
// ByteBufferStorage and VByteStrInMem).
#pragma once

#include "framework/core/VMacString.h"
#include "framework/core/VByteStrForms.h"

class VMacStrInMem : public VByteStrInMem<VMacStrInMem, VMacString, kStringClassMacBuffer> {
public:
    using VByteStrInMem::VByteStrInMem;
};
