// A painter that draws nowhere useful: a memory device context with a
// 1 x 1 bitmap, for measuring text and laying out without output. It owns
// its device context and bitmap and frees them when it goes.
#pragma once

#include "framework/graphics/MemoryBitmapDC.h"
#include "framework/graphics/VPainter.h"

class VComputingPainter : public VPainter {
public:
    VComputingPainter();
    ~VComputingPainter() override;

private:
    MemoryBitmapDC fSurface;
};
