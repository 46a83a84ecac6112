// The toolbox layer's conversion of text between the Mac character set (Mac
// Roman) and the native character set of file names and paths (UTF-8). A
// conversion never writes past the destination's size and never cuts a
// character in two: what does not fit is left out.
#pragma once

#include <cstdint>

// Converts length Mac Roman bytes into UTF-8 at out (size bytes); answers
// the bytes written.
int32_t TbTextMacToNative(const uint8_t* text, int32_t length, uint8_t* out, int32_t size);
// Converts length UTF-8 bytes into Mac Roman at out (size bytes); a
// character Mac Roman lacks, or a malformed sequence, becomes '?'. Answers
// the bytes written.
int32_t TbTextNativeToMac(const uint8_t* text, int32_t length, uint8_t* out, int32_t size);
