// An oval: the ellipse inscribed in its bounding box. It draws and builds
// regions as an ellipse; its box arithmetic is the shape's.
#pragma once

#include "framework/graphics/VShape.h"

class VOval : public VShape {
public:
    VOval() = default;
    // The sizes' absolute values are stored.
    VOval(int32_t x, int32_t y, int32_t width, int32_t height);
};
