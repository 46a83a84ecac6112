/*
 * Stores the corner sizes that VRegion hands to the native round-rectangle call.
 */
#include "framework/graphics/VRoundRect.h"

VRoundRect::VRoundRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t cornerWidth,
    int32_t cornerHeight)
    : VRect(x, y, width, height)
    , fCornerWidth(cornerWidth)
    , fCornerHeight(cornerHeight)
{
}
