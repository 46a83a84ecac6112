// A Mac byte string of any length in a memory handle (through the memory
// manager): the bytes followed by one zero byte. The string owns its handle
// from construction to destruction (see ByteTextStorage and VByteText).
// A new 2-byte handle, emptied to 2 bytes.
#pragma once

#include "framework/core/VMacString.h"
#include "framework/core/VByteStrForms.h"

class VMacText : public VByteText<VMacText, VMacString, kStringClassMacText, /*NewBytes=*/2, /*EmptiedBytes=*/2> {
public:
    using VByteText::VByteText;
    using VByteText::operator=;
};
