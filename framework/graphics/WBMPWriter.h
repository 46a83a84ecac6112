// The wireless bitmap writer (WBMP type 0, the pictures of WAP pages): a
// QuickDraw picture drawn into a 32-bit offscreen world, reduced to black
// and white through a one-bit bit map, and written as rows of bits, a set
// bit for a pixel that is not black. At most 255 by 255 pixels are
// written: a larger picture keeps its top-left part.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstdint>
#include <vector>

// The picture (a toolbox handle, header words in the machine's order; null:
// one white pixel) as WBMP bytes in a new toolbox handle the caller owns;
// null when the picture is too short to hold a frame, its frame is empty
// or too large to draw, or the world, the bit map or the output cannot be
// made.
Handle PictureToWBMP(Handle picture);

// Appends a WBMP multi-byte integer: seven bits a byte, the most
// significant first, the top bit set on every byte but the last.
void AppendWBMPInteger(uint32_t value, std::vector<uint8_t>* out);
