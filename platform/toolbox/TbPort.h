// The toolbox layer's drawing ports as far as their state goes: the current
// port, each port's clip region and text settings (font number, size, face),
// regions as sets of pixels, and the standard patterns. Drawing itself comes
// with the drawing layer. A region is a list of non-overlapping rectangles;
// operations on regions and ports never fail on a null argument (they do
// nothing, or answer the empty value).
#pragma once

#include "platform/toolbox/TbPalette.h"
#include "platform/toolbox/TbProcessWords.h"

#include <cstdint>

// QuickDraw-style rectangle (a pixel lies inside when top <= v < bottom and
// left <= h < right) and point.
struct Rect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

struct Point {
    int16_t v;
    int16_t h;
};

// Whether the pixel at p lies inside r.
inline bool TbPtInRect(Point p, const Rect& r)
{
    return p.v >= r.top && p.v < r.bottom && p.h >= r.left && p.h < r.right;
}

// Whether r holds no pixel.
inline bool TbEmptyRect(const Rect& r)
{
    return r.bottom <= r.top || r.right <= r.left;
}

// The rectangle of a wide-open clip region.
constexpr Rect kTbWideOpenRect = {-32767, -32767, 32767, 32767};

// --- regions ---

struct TbRegion;
using RgnHandle = TbRegion*;

// A new empty region; null when memory is short.
RgnHandle TbNewRegion();
void TbDisposeRegion(RgnHandle region);
// The region becomes the rectangle (empty for an empty rectangle).
void TbRectRegion(RgnHandle region, const Rect& rect);
void TbSetEmptyRegion(RgnHandle region);
void TbCopyRegion(RgnHandle source, RgnHandle destination);
// destination = a intersected with b; destination may be a or b.
void TbSectRegion(RgnHandle a, RgnHandle b, RgnHandle destination);
bool TbIsEmptyRegion(RgnHandle region);
// Whether the pixel (h, v) lies in the region (false for null).
bool TbPointInRegion(int16_t h, int16_t v, RgnHandle region);
// Same set of pixels, whatever the rectangles they were built from.
bool TbEqualRegion(RgnHandle a, RgnHandle b);
// The smallest rectangle holding the region; all zero for an empty region.
Rect TbRegionBounds(RgnHandle region);
// The region becomes the rectangle (left, top, right, bottom).
void TbSetRectRegion(RgnHandle region, int16_t left, int16_t top, int16_t right, int16_t bottom);
// destination = a united with b, or a less b; destination may be a or b.
void TbUnionRegion(RgnHandle a, RgnHandle b, RgnHandle destination);
// The region grows by the rectangle, as TbUnionRegion with a region of the
// rectangle would make it (nothing for an empty rectangle).
void TbUnionRectRegion(RgnHandle region, const Rect& rect);
void TbDiffRegion(RgnHandle a, RgnHandle b, RgnHandle destination);
// Moves the region by (dh, dv); pixels pushed beyond the 16-bit coordinate
// range are dropped.
void TbOffsetRegion(RgnHandle region, int16_t dh, int16_t dv);
// The same question for a point.
bool TbPointInRegion(Point point, RgnHandle region);
// The region's rectangles (non-overlapping, in no particular order): answers
// their count and copies at most capacity of them to out (null with 0).
int32_t TbGetRegionRects(RgnHandle region, Rect* out, int32_t capacity);

// --- ports ---

// A port record. Open it with TbOpenPort before use (a zero-filled record is
// a valid closed port) and close it with TbClosePort before freeing it.
struct TbPortRecord {
    Rect portRect;
    RgnHandle clipRgn;
    int16_t txFont;
    uint8_t txFace;
    int16_t txSize;
    RGBColor rgbFgColor;   // fore and back colours (TbPortColor.h); black and white when opened
    RGBColor rgbBkColor;
    Point pnLoc;           // the pen's location (local); (0, 0) when opened
};
using GrafPtr = TbPortRecord*;

// Text face bits of txFace.
constexpr uint8_t kTbFaceBold = 0x01;
constexpr uint8_t kTbFaceItalic = 0x02;
constexpr uint8_t kTbFaceUnderline = 0x04;
constexpr uint8_t kTbFaceOutline = 0x08;     // hollow glyphs with a ring in the text colour
constexpr uint8_t kTbFaceShadow = 0x10;      // the outline with a second ring one pixel right and down
constexpr uint8_t kTbFaceCondensed = 0x20;   // each character one pixel narrower
constexpr uint8_t kTbFaceExtended = 0x40;    // each character one pixel wider

// Initialises the record (empty port rectangle, wide-open clip, font 0, size
// 0, plain face) and makes it the current port.
void TbOpenPort(GrafPtr port);
// Disposes the port's regions; the current port becomes null when it was this one.
void TbClosePort(GrafPtr port);

// The current port, one of the running process's words (TbProcessWords.h).
inline GrafPtr TbGetPort() { return gTbProcessWords->port; }
void TbSetPort(GrafPtr port);

// Clip of the current port: set from a copy of region, or copied into region.
void TbSetClip(RgnHandle region);
void TbGetClip(RgnHandle region);
void TbClipRect(const Rect& rect);

// The current port's pen location (local coordinates); (0, 0) without a port.
void TbMoveTo(int16_t h, int16_t v);
void TbGetPen(Point* location);

// Text settings of the current port.
void TbTextFont(int16_t font);
void TbTextSize(int16_t size);
void TbTextFace(uint8_t face);

// --- standard patterns ---

struct Pattern {
    uint8_t pat[8];
};

// The drawing globals the program registers at start-up; the layer's own
// standard set is in effect until then.
struct TbDrawingGlobals {
    Pattern black;
    Pattern white;
    Pattern gray;
    Pattern ltGray;
    Pattern dkGray;
};

const TbDrawingGlobals& TbGetDrawingGlobals();
// Null puts the layer's standard set back. The globals must outlive their use.
void TbSetDrawingGlobals(const TbDrawingGlobals* globals);
