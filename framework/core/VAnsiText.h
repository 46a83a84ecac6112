// An ANSI byte string of any length in a memory handle (through the memory
// manager): the bytes followed by one zero byte. The string owns its handle
// from construction to destruction (see ByteTextStorage and VByteText).
// A new empty (0-byte) handle, emptied to 1 byte.
#pragma once

#include "framework/core/VAnsiString.h"
#include "framework/core/VByteStrForms.h"

class VAnsiText : public VByteText<VAnsiText, VAnsiString, kStringClassAnsiText, /*NewBytes=*/0, /*EmptiedBytes=*/1> {
public:
    using VByteText::VByteText;
    using VByteText::operator=;
};
