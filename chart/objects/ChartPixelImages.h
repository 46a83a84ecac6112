// Pixel images of the module: offscreen pixel buffers (one locked block of
// rows, at depths 1, 2, 4, 8, 16 and 32), the rotation of a buffer by whole
// degrees into a new one (the inverse mapping: each destination pixel takes
// the source pixel it comes from, so the result has no holes), the scaled
// copy between buffers, and the ink rectangle of a one-bit image (the
// smallest rectangle holding its set bits), which trims pictures to what
// they show. Rows: 16-bit words, the first pixel in the high bits; a
// 32-bit pixel is a host-order 0xAARRGGBB value, a 16-bit one a host-order
// word. Coordinates in 16.16 are rounded half away from zero. Layer: chart.
#pragma once

#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdint>

namespace plotwell {

struct ChartArea;

// An offscreen pixel buffer: its block, byte size, temporary-memory flag
// (always 0), depth, row bytes and bounds. An empty record (pixels null)
// holds no image.
struct PixelBuffer {
    Handle pixels = nullptr;
    int32_t size = 0;
    uint8_t temporary = 0;
    int16_t depth = 0;
    int16_t rowBytes = 0;
    Rect bounds{};
};

// A bit-map header over a buffer's locked rows.
struct PixelBitMap {
    uint8_t* base = nullptr;
    int16_t rowBytes = 0;
    Rect bounds{};
    int16_t depth = 0;
};

// A new erased buffer of the depth and bounds: 25 when its rows would pass
// 8190 bytes, the parameter error for another depth or an empty rectangle,
// the memory error when the block cannot be made (the record stays empty).
[[nodiscard]] OSErr NewPixelBuffer(bool temporary, int16_t depth, const Rect& bounds, PixelBuffer* out);
void DisposePixelBuffer(PixelBuffer* buffer);
void LockPixelBuffer(const PixelBuffer& buffer);
void UnlockPixelBuffer(const PixelBuffer& buffer);
PixelBitMap PixelBufferBitMap(const PixelBuffer& buffer);
// A copy of the buffer's image in a new block (an empty source copies to
// an empty record).
[[nodiscard]] OSErr CopyPixelBufferRecord(const PixelBuffer& source, PixelBuffer* out);

// One pixel's value (0 outside the bounds) and its setting; h and v in the
// bit map's coordinates.
uint32_t GetPixelValue(const PixelBitMap& map, int32_t h, int32_t v);
void SetPixelValue(const PixelBitMap& map, int32_t h, int32_t v, uint32_t value);

// The rectangle erased: white, which is 0 at the indexed depths and all
// ones at 16 and 32 bits.
void EraseBufferRect(const PixelBuffer& buffer, const Rect& rect);

// The corner (h, v) relative to a rectangle's centre, v down, turned by the
// angle whose Fract sine and cosine are given: X = h cos + v sin, Y = h sin
// - v cos (Y up), in 16.16.
void RotateCornerPoint(int32_t h, int32_t v, int32_t sine, int32_t cosine, int32_t* x, int32_t* y);

// The steps and starts of the walk over a rectangle turned by the angle.
struct RotationSteps {
    int32_t columnX = 0;   // along the top edge, per pixel (16.16)
    int32_t columnY = 0;
    int32_t rowX = 0;      // along the left edge, per row
    int32_t rowY = 0;
    int32_t startX = 0;    // at the destination's top-left
    int32_t startY = 0;
};
// The destination rectangle of the rectangle turned by the angle (left and
// right the rounded smallest and largest X of the corners, top and bottom
// minus the largest and smallest Y), and the steps.
void RotationSetup(int32_t degrees, const Rect& rect, RotationSteps* steps, Rect* destination);

// The inverse walks: every destination pixel reads the source pixel it maps
// from (rows -round(y) and columns round(x) of the source, centred when the
// source differs from the target's size by the differences' halves), and
// those outside the source stay erased. RotateBits1 sets the destination
// bits of set source bits; RotatePixels writes the non-zero values of 2 and
// 4 bits and copies those of 8, 16 and 32.
void RotateBits1(const PixelBitMap& source, const PixelBitMap& destination, const RotationSteps& steps,
    int32_t targetWidth, int32_t targetHeight);
void RotatePixels(const PixelBitMap& source, const PixelBitMap& destination, const RotationSteps& steps,
    int32_t targetWidth, int32_t targetHeight);

// Copies the source rectangle of one buffer into the destination rectangle
// of the other, scaled by nearest pixel (column k of a width n takes source
// column (2k + 1) m / 2n of a width m), between any of the depths (a pixel
// changing depth keeps its colour: black, white and grey levels through
// their brightness); modes: 0 copy, 1 or (only the source's ink is
// written). The mask (a 1-bit buffer of the destination's bounds, or null)
// lets only its set pixels be written.
void CopyBetweenBuffers(const PixelBuffer& source, const PixelBuffer& destination, const Rect& sourceRect,
    const Rect& destinationRect, int16_t mode, const PixelBuffer* mask);

// Turns the source buffer by the angle into a new buffer of the same depth.
// The source is first copied, scaled, into a buffer of the target
// rectangle's size when its own rectangle or the source rectangle differs
// in size from the target. True when a destination was made (else it is
// empty and *err holds why).
bool RotatePixelBuffer(ChartArea* area, int32_t degrees, const Rect& target, const Rect& sourceRect,
    const PixelBuffer& source, PixelBuffer* destination, OSErr* err = nullptr);

// The ink rectangle of a one-bit bit map, in its coordinates: empty (bottom
// = top, right = left at the first row scanned) when no bit is set; other
// depths answer their bounds.
void ImageInkRect(Rect* out, const PixelBitMap& map);

} // namespace plotwell
