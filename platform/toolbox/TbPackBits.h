// PackBits, the run-length coding of QuickDraw pixel rows (the Mac
// format): a flag byte n of 0 to 127 is followed by n + 1 literal bytes, a
// flag of -1 to -127 by one byte repeated 1 - n times; -128 is skipped.
// Packing codes runs of three or more equal bytes as runs and the rest as
// literals of at most 128 bytes, so n bytes never pack to more than
// TbPackBitsBound(n). Unpacking reads bytes from outside: it checks every
// packet against the bytes present and the room left before copying.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstdint>

constexpr OSErr kTbPackedTruncatedErr = kTbEofErr;    // the packed bytes end inside a packet or row
constexpr OSErr kTbPackedOverrunErr = kTbParamErr;    // a packet reaches beyond the row

// The most bytes sourceSize bytes can pack to.
uint32_t TbPackBitsBound(uint32_t sourceSize);

// Packs the bytes into destination, refusing (kTbParamErr, nothing written)
// when destinationSize is below TbPackBitsBound(sourceSize) or a pointer is
// null with a size above 0. The packed length goes to written.
OSErr TbPackBits(const uint8_t* source, uint32_t sourceSize, uint8_t* destination, uint32_t destinationSize,
    uint32_t* written);

// Unpacks exactly destinationSize bytes (one row) from the packed bytes;
// the packed bytes used go to consumed. A packet that would write past the
// row gives kTbPackedOverrunErr, packed bytes that end first
// kTbPackedTruncatedErr; the row is then partly written.
OSErr TbUnpackBits(const uint8_t* source, uint32_t sourceSize, uint8_t* destination, uint32_t destinationSize,
    uint32_t* consumed);
