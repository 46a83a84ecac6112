// The records behind the native device-context handles and the pixel
// painting they share, for the NativeDC*.cpp units only. Objects are
// reference counted: the creator holds one reference, every DC that selects
// an object another; stock objects are static and never counted.
#pragma once

#include "platform/native/NativeDC.h"
#include "platform/native/NativeFont.h"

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

// What every object shares: its reference count and whether it is a stock
// object (never counted, never deleted; no bitmap is).
class NativeTextCapture;

struct NativeObject {
    int32_t refs = 1;
    bool stock = false;
};

struct NativeBitmap : NativeObject {
    int32_t width = 0;
    int32_t height = 0;
    bool monochrome = false;   // every pixel black or white (bit transfers keep it so)
    std::vector<uint32_t> pixels;
    // Text drawn into the bitmap is recorded here instead (NativePrintSurface.h).
    NativeTextCapture* textCapture = nullptr;
    // While the bitmap keeps track of its plain rows (none when empty): for
    // each row, whether it is known to hold plainPixels[row] at every column.
    // Whatever writes pixels forgets the rows it reaches; whoever takes the
    // pixels to write them itself, the whole bitmap.
    std::vector<uint8_t> plainKnown;
    std::vector<uint32_t> plainPixels;
};

struct NativeBrush : NativeObject {
    NativePaint paint;
};

struct NativePen : NativeObject {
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
    NativeFontRef font = nullptr;     // retained; null: the stock system font
    int32_t logPixelsX = 0;           // 0: the screen's
    int32_t logPixelsY = 0;
};

namespace nativedc {

using RegionPtr = NativeRegionPtr;

// Retain adds a reference; Release drops one and frees the object with the
// last. Stock objects are not counted.
template <typename Object>
void Retain(Object* object)
{
    if (object != nullptr && !object->stock)
        ++object->refs;
}

template <typename Object>
void Release(Object* object)
{
    if (object != nullptr && !object->stock && --object->refs <= 0)
        delete object;
}

// Device = logical + origin, kept within 32 bits.
int32_t DeviceX(NativeDCRef dc, int32_t x);
int32_t DeviceY(NativeDCRef dc, int32_t y);

// The pixels that may be drawn: the bitmap's rectangle within the clip
// (device pixels); null when nothing can be drawn.
RegionPtr VisibleRegion(NativeDCRef dc);
bool IsVisiblePixel(NativeDCRef dc, int32_t deviceX, int32_t deviceY);
// The device pixel of a logical point; false (outputs untouched) when it
// is not visible or there is no DC.
bool VisibleDevicePixel(NativeDCRef dc, int32_t x, int32_t y, int32_t* deviceX, int32_t* deviceY);
// The region's rectangles; none when memory is short.
std::vector<NativeRegionRect> RectsOf(NativeRegionRef region);

// A point pair of the DC (the viewport origin, the current position): the
// setter puts the previous values to oldX, oldY when they are not null;
// without a DC it does nothing and the reader answers (0, 0).
using PointField = int32_t NativeDeviceContext::*;
void SetPointPair(NativeDCRef dc, PointField fieldX, PointField fieldY, int32_t x, int32_t y, int32_t* oldX,
    int32_t* oldY);
void GetPointPair(NativeDCRef dc, PointField fieldX, PointField fieldY, int32_t* x, int32_t* y);

// Paints the paint's pixel (when it gives one) at a device pixel known to
// be visible, mixed with what is there.
void PaintPixel(NativeDCRef dc, const NativePaint& paint, int32_t deviceX, int32_t deviceY, NativeRop2 rop);

// The rows top to bottom (excluded) of the bitmap may have been written: no
// longer known to be plain. Nothing while the bitmap keeps no track.
inline void ForgetPlainRows(NativeBitmap* bitmap, int32_t top, int32_t bottom)
{
    if (bitmap == nullptr || bitmap->plainKnown.empty())
        return;
    top = top < 0 ? 0 : top;
    bottom = bottom > bitmap->height ? bitmap->height : bottom;
    for (int32_t row = top; row < bottom; ++row)
        bitmap->plainKnown[size_t(row)] = 0;
}

// Paints the rectangle (device pixels, known to be visible; may be empty)
// with the paint and the mix mode.
void PaintDeviceRect(NativeDCRef dc, const NativeRegionRect& rect, const NativePaint& paint, NativeRop2 rop);
// When the visible region is one rectangle (no clip, or a clip of at most
// one rectangle), true with that rectangle (device pixels, possibly empty)
// in rect; false when it is not, or there is no DC or bitmap.
bool VisibleRect(NativeDCRef dc, NativeRegionRect* rect);

// Paints the region (device pixels) with the paint and the mix mode,
// within the visible region.
bool PaintDeviceRegion(NativeDCRef dc, NativeRegionRef region, const NativePaint& paint, NativeRop2 rop);
// The same for a region in logical coordinates (the region is not changed).
bool PaintLogicalRegion(NativeDCRef dc, NativeRegionRef region, const NativePaint& paint, NativeRop2 rop);

// The region less its erosion by a plus sign of arms armX and armY; the
// erosion goes to inner when it is not null.
RegionPtr FrameOfRegion(NativeRegionRef region, int32_t armX, int32_t armY, RegionPtr* inner = nullptr);
// The erosion itself: the pixels whose arm neighbours all belong.
RegionPtr ErodeRegion(NativeRegionRef region, int32_t armX, int32_t armY);

} // namespace nativedc
