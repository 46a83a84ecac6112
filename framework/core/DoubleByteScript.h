// Whether the system script uses double-byte characters, and the byte
// classification that the string, search, number and date helpers consult
// to keep double-byte characters whole. With the flag clear (a single-byte
// system) every byte is a character of its own and the toolbox is not asked.
#pragma once

#include <cstdint>

// Set once at start-up by the application shell; non-zero for a double-byte
// system script.
extern int16_t DoubleByteScriptFlag;

// Class of text[offset] (judged from the start of text) in the current
// script: kTbSingleByte, kTbFirstByte or kTbSecondByte of
// "platform/toolbox/TbScript.h". Always kTbSingleByte while
// DoubleByteScriptFlag is 0.
int16_t CharByteClass(const unsigned char* text, int16_t offset);
