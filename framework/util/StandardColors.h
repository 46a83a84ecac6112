// The framework's seventeen standard colours (greys from white to black,
// then red, green, blue, yellow, a magenta and cyan) and the questions to the
// current look object for a colour or a user-interface font; the split of a
// 24-bit colour into its bytes. Colours are Windows colour values, 0x00BBGGRR,
// as the painter takes them.
#pragma once

#include "framework/core/Forward.h"

#include <cstdint>

constexpr int16_t kStandardColorCount = 17;
// The answer for an index without a colour: all bits set.
constexpr int32_t kNoStandardColor = -1;
// The user-interface element whose font the edit frames ask for.
constexpr int16_t kLookFontEditFrame = 5;

// The current look object's colour for index when there is a current look
// (and the look objects answer); otherwise the framework's table for 0 to 16
// and kNoStandardColor for any other index.
int32_t GetStandardColor(int16_t index);
// Bits 0-7, 8-15 and 16-23 of value into out0, out1 and out2 (each may be
// null); answers value.
int32_t SplitLong3Bytes(int32_t value, uint8_t* out0, uint8_t* out1, uint8_t* out2);
// The current look object's font of a user-interface element: its name,
// size, style and face. False when there is no current look object (the
// outputs are then untouched) or the look has no such font.
bool GetLookFont(VObject* owner, int16_t element, VString* name, int16_t* size, int16_t* style,
    int16_t* face);
