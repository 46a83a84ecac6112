/*
 * Reduces two end points, or a signed size, to a box of absolute distances plus a flag for the
 * line's slope.
 */
#include "framework/graphics/VLine.h"

#include "framework/graphics/GeometryArithmetic.h"

VLine::VLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const bool firstIsLeft = x1 <= x2;
    const int32_t leftX = firstIsLeft ? x1 : x2;
    const int32_t leftY = firstIsLeft ? y1 : y2;
    const int32_t rightY = firstIsLeft ? y2 : y1;
    StoreBounds(leftX, leftY, Abs32(Wrap32(int64_t(x2) - x1)), Abs32(Wrap32(int64_t(y2) - y1)));
    // From (10, 50) to (30, 20) the box is 10, 50, 20, 30 and 50 >= 20 sets the flag; swapping the
    // ends gives the same.
    fRises = leftY >= rightY ? 1 : 0;
}

void VLine::SetSize(int32_t width, int32_t height)
{
    fRises = height >= 0 ? 1 : 0;
    VShape::SetSize(width, Abs32(height));
}
