// The toolbox layer's selection highlight colour: the colour in which
// selected text and items are marked. The layer starts with a light blue
// (red 0x9999, green 0xCCCC, blue 0xFFFF); a settings layer may replace it.
#pragma once

#include "platform/toolbox/TbPalette.h"

constexpr RGBColor kTbDefaultHighlightColor = {0x9999, 0xCCCC, 0xFFFF};

// Null is ignored.
void TbGetHighlightColor(RGBColor* out);
// Null goes back to the default.
void TbSetHighlightColor(const RGBColor* colour);
