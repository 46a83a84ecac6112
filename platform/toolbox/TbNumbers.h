// The toolbox layer's conversions between numbers and text.
#pragma once

#include <cstdint>

// Writes the plain signed decimal text of value ("-" first when negative, no
// leading zeros) as a Pascal string; pstr must hold at least 12 bytes.
void TbNumToString(int32_t value, unsigned char* pstr);

// Reads the signed decimal number at the start of text (length bytes):
// blanks, one '-' or '+', then digits; the first other byte ends it. 0 when
// no digit follows; a number past the 32-bit range is held at its limit
// (2147483647, or -2147483647 with '-').
int32_t TbParseNumber(const char* text, int32_t length);
