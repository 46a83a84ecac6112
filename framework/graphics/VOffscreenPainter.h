// A painter on an offscreen bitmap of its own, of a given size and bit
// depth, which it can write out as a QuickDraw picture (version 2). The
// drawing surface is true colour; the depth decides the picture's pixel
// format, and for 2 to 8 bits its colour table (white then black for 1
// bit, the toolbox layer's palette otherwise), to which the pixels are
// matched when the picture is made. The bitmap is at least 8 x 1 pixels;
// the painter still answers the size it was asked for.
#pragma once

#include "framework/graphics/MemoryBitmapDC.h"
#include "framework/graphics/VPainter.h"
#include "platform/toolbox/TbTypes.h"

#include <vector>

class VPictData;

class VOffscreenPainter : public VPainter {
public:
    // Depth 0 is the screen's (32 bits). Depths other than 1, 2, 4, 8,
    // 16, 24 and 32 make no bitmap: nothing is attached.
    VOffscreenPainter(int32_t width, int32_t height, int32_t depth);
    ~VOffscreenPainter() override;

    int32_t GetBufferWidth() const override;
    int32_t GetBufferHeight() const override;

    // The bitmap as a QuickDraw picture (the caller's), or null when there
    // is no bitmap, the stream fails or the depth has no picture form, and
    // when the picture's fields cannot hold the bitmap: a width or height
    // past 32,767 (16-bit frame and bounds) or row bytes past 0x3FFF (14
    // bits); nothing is written then.
    VPictData* MakePictData() const;
    // Answers the previous constant alpha.
    uint8_t SetBlendAlpha(uint8_t alpha);
    uint8_t GetBlendAlpha() const { return fBlendAlpha; }

    int32_t GetDepth() const { return fDepth; }
    bool HasBitmap() const { return fSurface.Bitmap() != nullptr; }
    NativeBitmapRef GetBitmap() const { return fSurface.Bitmap(); }
    // The colour table (Windows colour values), empty above 8 bits.
    const std::vector<uint32_t>& GetColorTable() const { return fColorTable; }
    // The index of the table colour nearest to the pixel's (0 without a table).
    int32_t ColorIndexOf(uint32_t pixel) const;

private:
    MemoryBitmapDC fSurface;
    int32_t fWidth = 0;
    int32_t fHeight = 0;
    int32_t fDepth = 0;
    std::vector<uint32_t> fColorTable;
};
