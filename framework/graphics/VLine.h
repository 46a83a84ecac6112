// A straight line between two points, kept as the bounding box of its left
// end (x, y) with the horizontal and vertical distances as width and height,
// and a flag telling whether the line rises from its left end to its right
// one (screen y grows downward).
#pragma once

#include "framework/graphics/VShape.h"

class VLine : public VShape {
public:
    VLine() = default;
    // The end with the smaller x (the first when both are equal) is the
    // left end and gives x and y; rises when its y >= the right end's y.
    VLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

    // Rises when height >= 0; the height's absolute value is stored.
    void SetSize(int32_t width, int32_t height) override;

    bool Rises() const { return fRises != 0; }

private:
    uint8_t fRises = 0;
};
