// A rectangle: a shape that is its own bounding box. Besides the shape's
// constructors it is made from another shape's box (a region's included),
// a frame's position and size, a toolbox rectangle or four edges.
#pragma once

#include "framework/graphics/VShape.h"

class VRect : public VShape {
public:
    VRect() = default;
    // The sizes' absolute values are stored.
    VRect(int32_t x, int32_t y, int32_t width, int32_t height);
    // The other shape's box exactly as it stands.
    explicit VRect(const VShape& shape);
    // The frame's position and size; all zero while no frame reader is
    // registered (GraphicsWindowLayer.h).
    explicit VRect(const VFrame& frame);
    // x = left, y = top, width = right - left, height = bottom - top, as they come.
    explicit VRect(const Rect& rect);
    VRect(const VRect& other) = default;
    VRect& operator=(const VRect& other) = default;

    // width = right - left and height = bottom - top by their absolute
    // values; x = left and y = top as given.
    static VRect FromEdges(int32_t left, int32_t top, int32_t right, int32_t bottom);
};
