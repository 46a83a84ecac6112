/*
 * Builds rectangles from several sources, all ending in the shape's stored box.
 */
#include "framework/graphics/VRect.h"

#include "framework/graphics/GeometryArithmetic.h"
#include "framework/graphics/GeometryRecords.h"
#include "framework/graphics/GraphicsWindowLayer.h"

VRect::VRect(int32_t x, int32_t y, int32_t width, int32_t height)
    : VShape(x, y, width, height)
{
}

VRect::VRect(const VShape& shape)
    : VShape(shape)
{
}

VRect::VRect(const VFrame& frame)
{
    int32_t x = 0, y = 0, width = 0, height = 0;
    if (GetFrameBounds(frame, &x, &y, &width, &height))
        StoreBounds(x, y, width, height);
}

VRect::VRect(const Rect& rect)
{
    StoreBounds(rect.left, rect.top, int32_t(rect.right) - rect.left, int32_t(rect.bottom) - rect.top);
}

VRect VRect::FromEdges(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // Subtracting in 64 bits cannot overflow. Edges 10 and 4 give width -6, stored as 6, while x
    // stays 10.
    return VRect(left, top, Wrap32(int64_t(right) - left), Wrap32(int64_t(bottom) - top));
}
