// The toolbox layer's conversions between numbers and text.
#pragma once

#include <cstdint>

// Writes the plain signed decimal text of value ("-" first when negative, no
// leading zeros) as a Pascal string; pstr must hold at least 12 bytes.
void TbNumToString(int32_t value, unsigned char* pstr);
