// An open line of several segments, known only by its bounding box; kept
// for completeness of the shape family (nothing builds or draws its points).
#pragma once

#include "framework/graphics/VShape.h"

class VPolyLine : public VShape {
public:
    VPolyLine() = default;
    // The sizes' absolute values are stored.
    VPolyLine(int32_t x, int32_t y, int32_t width, int32_t height);
};
