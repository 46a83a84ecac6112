// Bit transfers of the native drawing layer: block copies and stretches
// under the 256 ternary raster operations, pattern fills, transparent
// copies, alpha blending and scrolling of a device context, over the
// bitmaps and device contexts of NativeDC.h.
//
// Rules (all rectangles in logical coordinates of their DC; device pixel =
// logical + viewport origin):
// - A ternary raster operation code holds its truth table in bits 16 to
//   23; the lower 16 bits are ignored. For pattern P, source S and
//   destination D, the result bit is bit ((P << 2) | (S << 1) | D) of that
//   byte, taken for each of the 24 colour bits. The result pixel is opaque,
//   except that kNativeRopSrcCopy copies the source pixel with its alpha.
// - The pattern is the destination DC's brush aligned to the device origin
//   (as NativeDC.h paints it; hatch gaps take the back colour). An
//   operation that uses the pattern draws nothing with the null brush.
// - Monochrome bitmaps hold black and white pixels as far as bit transfers
//   and DIB writes go (other drawing paints its colours as given). A monochrome
//   source drawn on a colour destination gives the destination DC's text
//   colour for black and its back colour for white; a colour source drawn
//   on a monochrome destination gives white where the pixel equals the
//   source DC's back colour and black elsewhere; brush colours on a
//   monochrome destination become white when their components sum to 384
//   or more, else black.
// - Stretching picks, for destination column k of a width dw, the source
//   column (2k + 1) * sw / (2 dw) rounded down (the pixel under the
//   destination pixel's centre), rows alike (COLORONCOLOR). A negative
//   width or height covers the pixels from the corner plus the width up to
//   the corner, and when the signs of the source and destination sizes
//   differ the image is mirrored along that axis.
// - A source or destination rectangle of zero width or height draws
//   nothing and answers false; so do a null DC, a DC without bitmap and a
//   missing source for an operation that reads one. Destination pixels
//   whose source pixel lies outside the source bitmap are left alone.
// - Nothing is drawn outside the destination bitmap or its clip. A copy
//   within one bitmap reads every source pixel before writing.
#pragma once

#include "platform/native/NativeDC.h"

#include <cstdint>

// The raster operations the program uses, by their usual names.
constexpr uint32_t kNativeRopSrcCopy = 0x00CC0020;      // S
constexpr uint32_t kNativeRopSrcPaint = 0x00EE0086;     // S | D
constexpr uint32_t kNativeRopSrcAnd = 0x008800C6;       // S & D
constexpr uint32_t kNativeRopSrcInvert = 0x00660046;    // S ^ D
constexpr uint32_t kNativeRopSrcErase = 0x00440328;     // S & ~D
constexpr uint32_t kNativeRopNotSrcCopy = 0x00330008;   // ~S
constexpr uint32_t kNativeRopNotSrcErase = 0x001100A6;  // ~(S | D)
constexpr uint32_t kNativeRopMergeCopy = 0x00C000CA;    // P & S
constexpr uint32_t kNativeRopMergePaint = 0x00BB0226;   // ~S | D
constexpr uint32_t kNativeRopPatCopy = 0x00F00021;      // P
constexpr uint32_t kNativeRopPatPaint = 0x00FB0A09;     // P | ~S | D
constexpr uint32_t kNativeRopPatInvert = 0x005A0049;    // P ^ D
constexpr uint32_t kNativeRopDstInvert = 0x00550009;    // ~D
constexpr uint32_t kNativeRopBlackness = 0x00000042;    // 0
constexpr uint32_t kNativeRopWhiteness = 0x00FF0062;    // 1
constexpr uint32_t kNativeRopMaskPattern = 0x00B8074A;  // S ? D : P (the pattern where the source is 0)

// The operation applied to every bit of the three values.
uint32_t NativeRop3Apply(uint32_t rop, uint32_t pattern, uint32_t source, uint32_t destination);
bool NativeRop3UsesSource(uint32_t rop);
bool NativeRop3UsesPattern(uint32_t rop);

// --- monochrome bitmaps ---
// A new all-black monochrome bitmap; null as NativeBitmapCreate.
NativeBitmapRef NativeBitmapCreateMonochrome(int32_t width, int32_t height);
bool NativeBitmapIsMonochrome(NativeBitmapRef bitmap);

// --- transfers ---
// The destination rectangle combined with the pattern alone (false for an
// operation that reads the source).
bool NativeDCPatBlt(NativeDCRef dc, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rop);
// The source may be null when the operation does not read it.
bool NativeDCBitBlt(NativeDCRef destination, int32_t x, int32_t y, int32_t width, int32_t height,
    NativeDCRef source, int32_t sourceX, int32_t sourceY, uint32_t rop);
bool NativeDCStretchBlt(NativeDCRef destination, int32_t x, int32_t y, int32_t width, int32_t height,
    NativeDCRef source, int32_t sourceX, int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight, uint32_t rop);
// A stretched copy that leaves the destination alone where the source
// pixel's colour bits equal the transparent colour. Sizes must be positive.
bool NativeDCTransparentBlt(NativeDCRef destination, int32_t x, int32_t y, int32_t width, int32_t height,
    NativeDCRef source, int32_t sourceX, int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight,
    NativeColor transparent);

// Alpha blending: the source over the destination, with the source's
// pixels (a8r8g8b8, premultiplied) when the flags say kNativeBlendSourceAlpha,
// else the source taken as opaque; the constant alpha scales the source in
// both cases. The arithmetic is pixman's OVER operator (8-bit, rounded),
// the destination's alpha included; stretching picks pixels by the rule
// above (no mirroring). Sizes must be positive, the only operation is
// kNativeBlendOver, and a monochrome destination is refused.
constexpr uint8_t kNativeBlendOver = 0;
constexpr uint8_t kNativeBlendSourceAlpha = 1;
struct NativeBlendFunction {
    uint8_t operation = kNativeBlendOver;
    uint8_t flags = 0;
    uint8_t constantAlpha = 255;
    uint8_t alphaFormat = 0;    // kNativeBlendSourceAlpha for per-pixel alpha
};
bool NativeDCAlphaBlend(NativeDCRef destination, int32_t x, int32_t y, int32_t width, int32_t height,
    NativeDCRef source, int32_t sourceX, int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight,
    const NativeBlendFunction& blend);

// Scrolling: the visible pixels of the scroll rectangle (null: the whole
// bitmap) within the clip rectangle (null: no limit beyond the scroll
// rectangle) move by (dx, dy); only pixels within the clip rectangle and the
// DC's clip are written. The update area is the part of the scroll
// rectangle within the clip rectangle that the move did not write: its
// region in device pixels goes to update and its bounds in logical
// coordinates to updateRect (each when not null).
bool NativeDCScroll(NativeDCRef dc, int32_t dx, int32_t dy, const NativeRegionRect* scroll,
    const NativeRegionRect* clip, NativeRegionRef update, NativeRegionRect* updateRect);
