// A rectangle with rounded corners: each corner is rounded by an ellipse of
// the corner width and corner height.
#pragma once

#include "framework/graphics/VRect.h"

class VRoundRect : public VRect {
public:
    // The sizes' absolute values are stored; the corner sizes as given.
    VRoundRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t cornerWidth,
        int32_t cornerHeight);

    int32_t CornerWidth() const { return fCornerWidth; }
    int32_t CornerHeight() const { return fCornerHeight; }

private:
    int32_t fCornerWidth = 0;
    int32_t fCornerHeight = 0;
};
