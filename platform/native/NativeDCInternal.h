// The records behind the native device-context handles and the pixel
// painting they share, for the NativeDC*.cpp units only. Objects are
// reference counted: the creator holds one reference, every DC that selects
// an object another; stock objects are static and never counted.
#pragma once

#include "platform/native/NativeDC.h"

#include <memory>
#include <vector>

enum class NativePaintKind : int32_t {
    kNone,      // paints nothing (null pen, null brush)
    kSolid,     // the colour
    kHatch,     // rows' 1 bits the colour, 0 bits the background when opaque
    kPattern,   // rows' 0 bits the text colour, 1 bits the background colour
};

struct NativePaint {
    NativePaintKind kind = NativePaintKind::kNone;
    NativeColor colour = 0;
    uint8_t rows[8] = {};
};

struct NativeBitmap {
    int32_t refs = 1;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
};

struct NativeBrush {
    int32_t refs = 1;
    bool stock = false;
    NativePaint paint;
};

struct NativePen {
    int32_t refs = 1;
    bool stock = false;
    int32_t width = 1;
    NativePaint paint;
    NativeLineCap cap = NativeLineCap::kRound;
    NativeLineJoin join = NativeLineJoin::kMiter;
};

struct NativeDeviceContext {
    NativeBitmapRef bitmap = nullptr;
    NativePenRef pen = nullptr;
    NativeBrushRef brush = nullptr;
    NativeRegionRef clip = nullptr;   // owned; null: no clip
    NativeRop2 rop = NativeRop2::kCopyPen;
    NativeBackMode backMode = NativeBackMode::kOpaque;
    NativeColor backColor = 0xFFFFFF;
    NativeColor textColor = 0;
    NativeRegionFill fillMode = NativeRegionFill::kAlternate;
    uint32_t textAlign = 0;
    int32_t originX = 0;
    int32_t originY = 0;
    int32_t positionX = 0;
    int32_t positionY = 0;
};

namespace nativedc {

struct RegionDeleter {
    void operator()(NativeRegion* region) const { NativeRegionDelete(region); }
};
using RegionPtr = std::unique_ptr<NativeRegion, RegionDeleter>;

void RetainBitmap(NativeBitmapRef bitmap);
void ReleaseBitmap(NativeBitmapRef bitmap);
void RetainPen(NativePenRef pen);
void ReleasePen(NativePenRef pen);
void RetainBrush(NativeBrushRef brush);
void ReleaseBrush(NativeBrushRef brush);

// Device = logical + origin, kept within 32 bits.
int32_t DeviceX(NativeDCRef dc, int32_t x);
int32_t DeviceY(NativeDCRef dc, int32_t y);

// The pixels that may be drawn: the bitmap's rectangle within the clip
// (device pixels); null when nothing can be drawn.
RegionPtr VisibleRegion(NativeDCRef dc);
bool IsVisiblePixel(NativeDCRef dc, int32_t deviceX, int32_t deviceY);

// The 32-bit pixel the paint gives at a device pixel; false when it leaves
// the pixel alone.
bool PaintPixelValue(NativeDCRef dc, const NativePaint& paint, int32_t deviceX, int32_t deviceY,
    uint32_t* pixel);
// Mixes the pixel into the bitmap at a device pixel known to be visible.
void MixPixel(NativeDCRef dc, int32_t deviceX, int32_t deviceY, uint32_t pixel, NativeRop2 rop);

// Paints the region (device pixels) with the paint and the mix mode,
// within the visible region.
bool PaintDeviceRegion(NativeDCRef dc, NativeRegionRef region, const NativePaint& paint, NativeRop2 rop);
// The same for a region in logical coordinates (the region is not changed).
bool PaintLogicalRegion(NativeDCRef dc, NativeRegionRef region, const NativePaint& paint, NativeRop2 rop);

// The region less its erosion by a plus sign of arms armX and armY.
RegionPtr FrameOfRegion(NativeRegionRef region, int32_t armX, int32_t armY);
// The erosion itself: the pixels whose arm neighbours all belong.
RegionPtr ErodeRegion(NativeRegionRef region, int32_t armX, int32_t armY);

} // namespace nativedc
