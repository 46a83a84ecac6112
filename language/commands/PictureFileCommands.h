// The picture document commands and the beep. A picture document is 512
// zero bytes, then the picture's data without its trailer, with the size
// word and the frame (the first 10 bytes) in big-endian order.
#pragma once

#include <cstdint>

// The codec types the picture commands know, normalised: one of the table
// as it stands, or made lower case when that gives one; any other code
// unchanged.
uint32_t NormaliseCodecType(uint32_t code);

void RegisterPictureFileCommands();
