// Device contexts of the native drawing layer: a drawing state (pen, brush,
// mix mode, background and text colours, clip region, viewport origin,
// current position) over a bitmap of 32-bit ARGB pixels, with the figures,
// lines and region operations the painter draws with. Bitmaps, pens,
// brushes and device contexts are opaque objects owned by whoever created
// them; a device context keeps what is selected into it alive until it is
// deselected, so deleting a selected object never leaves it dangling.
//
// Colours are Windows colour values 0x00BBGGRR; the high byte (the
// palette-relative flag among others) is ignored, the surfaces being true
// colour. A pixel is 0xAARRGGBB with alpha 0xFF: every drawing operation
// writes opaque pixels. Drawing never fails loudly: an operation that
// cannot draw (no bitmap, no memory, a figure beyond the size limit)
// answers false and leaves the pixels as they were.
//
// Coordinates. Drawing operations take logical coordinates: device pixel =
// logical + viewport origin. Clip regions are in device pixels. The pixel
// (x, y) is the unit square from (x, y) to (x + 1, y + 1).
//
// Pixel rules.
// - Figures (rectangle, ellipse, round rectangle, pie, chord) cover the
//   pixels of the region NativeRegion builds for their box (corners put in
//   order first). With the null pen the box loses its last column and row
//   (right - 1, bottom - 1), as Windows draws filled figures without
//   outline one pixel smaller. With a pen of width w (a width below 1
//   counting as 1), the outline is the figure's pixels that lie within w
//   pixels horizontally or vertically of a pixel outside it (the figure
//   less its erosion by a plus sign of arm w), drawn with the pen; the rest,
//   the interior, is filled with the brush. Outlines therefore lie inside
//   the figure, and a filled and outlined figure covers exactly its region.
// - Polygons fill the pixels of NativeRegionCreatePolygon with the DC's
//   fill mode (alternate by default); their outline is the closed line
//   through the points, drawn with the line rules below.
// - Arcs: the outline of the ellipse (as above) restricted to the pixels
//   whose centres lie in the angular sector from the start radial to the
//   end radial, counter-clockwise as the screen shows it (y grows
//   downward). Pies are the ellipse's pixels in that sector, chords those
//   on the arc's side of the line between the arc's ends (the line
//   included); equal radials give the whole ellipse. Both then follow the
//   figure rule.
// - Lines of a pen of width 0 or 1: from the start point included to the end
//   point excluded (as Windows draws them), one pixel per step along the
//   major axis (the axis of the larger distance; x on a tie). At step k the
//   minor coordinate is start + round(k * dminor / dmajor), halves rounded
//   up (toward larger coordinates), in exact integers. A polyline or
//   polygon outline is its segments drawn one after the other, so a point
//   shared by two segments is drawn once.
// - Wide lines (width w >= 2): a line's point (x, y) is the centre of pixel
//   (x, y). A segment covers the pixels whose centres lie in the rectangle
//   around it: along it from the start included to the end excluded (the
//   end included when another segment of the same line joins there), and
//   across it from -w/2 included to +w/2 excluded, measured along the
//   normal pointing down, or right for vertical lines (on slanted lines a
//   centre exactly on an edge counts as moved by a hair toward the lower
//   right). Round caps add the pixels whose centres are within w/2 of an
//   end (by the same hair); flat caps add nothing. Joins of polylines and
//   polygon outlines are mitred (beyond a mitre length of 10 times the half
//   width they are bevelled), and each wide line is painted once as one
//   area.
// - Brushes and pattern pens are aligned to the device origin: the pixel
//   (x, y) takes bit (7 - x mod 8) of row y mod 8. Monochrome patterns paint
//   their 0 bits in the DC's text colour and their 1 bits in its background
//   colour. Hatches paint their lines in the brush colour and the gaps in
//   the background colour when the background mode is opaque (else the
//   gaps are left alone). Hatch rows (1 = line, bit 7 leftmost):
//   horizontal 00 00 00 FF 00 00 00 00; vertical 08 in every row; forward
//   diagonal 80 40 20 10 08 04 02 01; backward diagonal 01 02 04 08 10 20
//   40 80; cross 08 08 08 FF 08 08 08 08; diagonal cross 81 42 24 18 18 24
//   42 81.
// - Every pixel a pen or brush paints is combined with the pixel below by
//   the DC's mix mode (NativeRop2, the 16 binary raster operations) on the
//   24 colour bits; invert operations use kNot. Setting a pixel and
//   copying pixels do not mix; a flood fill paints its area like a region.
// - Nothing is drawn outside the bitmap or outside the clip region.
// - Figures and polygons whose box is wider or taller than
//   kNativeDCMaxFigureSize are not drawn (answer false).
#pragma once

#include "platform/native/NativeRegion.h"

#include <cstdint>
#include <memory>

struct NativeBitmap;
struct NativeDeviceContext;
struct NativePen;
struct NativeBrush;
using NativeBitmapRef = NativeBitmap*;
using NativeDCRef = NativeDeviceContext*;
using NativePenRef = NativePen*;
using NativeBrushRef = NativeBrush*;

// Owns a region and deletes it at the end of its scope.
struct NativeRegionDeleter {
    void operator()(NativeRegion* region) const { NativeRegionDelete(region); }
};
using NativeRegionPtr = std::unique_ptr<NativeRegion, NativeRegionDeleter>;

// A Windows colour value 0x00BBGGRR.
using NativeColor = uint32_t;
// The answer for a pixel that cannot be read.
constexpr NativeColor kNativeInvalidColor = 0xFFFFFFFFu;

constexpr int32_t kNativeBitmapMaxSide = 1 << 15;
constexpr int32_t kNativeDCMaxFigureSize = 1 << 20;

inline uint32_t NativeColorToPixel(NativeColor colour)
{
    return 0xFF000000u | ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}

inline NativeColor NativePixelToColor(uint32_t pixel)
{
    return ((pixel >> 16) & 0xFFu) | (pixel & 0xFF00u) | ((pixel & 0xFFu) << 16);
}

// --- bitmaps: width x height pixels, rows top down, width pixels a row ---
// A new bitmap of opaque black; null when a side is below 1 or above
// kNativeBitmapMaxSide, or memory is short.
NativeBitmapRef NativeBitmapCreate(int32_t width, int32_t height);
// Null is ignored. A bitmap selected into a DC lives on until deselected.
void NativeBitmapDelete(NativeBitmapRef bitmap);
int32_t NativeBitmapWidth(NativeBitmapRef bitmap);
int32_t NativeBitmapHeight(NativeBitmapRef bitmap);
// The first row, to read and write; null for a null bitmap. Rows kept
// track of as plain are forgotten: the caller may write any of them.
uint32_t* NativeBitmapPixels(NativeBitmapRef bitmap);
// The first row, to read only (what was known of the rows stays known).
const uint32_t* NativeBitmapReadPixels(NativeBitmapRef bitmap);
// Whether the bitmap keeps track of its plain rows: rows that a fill left
// one pixel value at every column, until something else is drawn there.
// A fill of a row with the value it is known to hold already changes
// nothing and is left out. Turned on, no row is known yet; turned off,
// what was known is dropped. Drawing through the bitmap's DCs, the bit
// transfers and NativeBitmapSetPixel keep track; whoever takes the pixels
// through NativeBitmapPixels makes every row unknown.
void NativeBitmapTrackPlainRows(NativeBitmapRef bitmap, bool track);
// Whether the row is known to hold one value at every column, that value
// in *pixel; false when the bitmap keeps no track, or the row is unknown.
bool NativeBitmapRowIsPlain(NativeBitmapRef bitmap, int32_t row, uint32_t* pixel);
// 0 outside the bitmap.
uint32_t NativeBitmapGetPixel(NativeBitmapRef bitmap, int32_t x, int32_t y);
// Nothing outside the bitmap.
void NativeBitmapSetPixel(NativeBitmapRef bitmap, int32_t x, int32_t y, uint32_t pixel);
void NativeBitmapFill(NativeBitmapRef bitmap, uint32_t pixel);

// --- stock objects: always there, never deleted (deleting them does nothing) ---
enum class NativeStockBrushKind : int32_t {
    kWhite,       // 0xFFFFFF
    kLightGray,   // 0xC0C0C0
    kGray,        // 0x808080
    kDarkGray,    // 0x404040
    kBlack,
    kNull,        // paints nothing
};
enum class NativeStockPenKind : int32_t {
    kWhite,
    kBlack,
    kNull,        // draws nothing
};
NativeBrushRef NativeStockBrush(NativeStockBrushKind kind);
NativePenRef NativeStockPen(NativeStockPenKind kind);

// --- brushes ---
enum class NativeHatch : int32_t {
    kHorizontal = 0,
    kVertical = 1,
    kForwardDiagonal = 2,
    kBackwardDiagonal = 3,
    kCross = 4,
    kDiagonalCross = 5,
};
NativeBrushRef NativeBrushCreateSolid(NativeColor colour);
// Null for a kind outside the six.
NativeBrushRef NativeBrushCreateHatch(NativeHatch kind, NativeColor colour);
// An 8 x 8 monochrome pattern, one byte a row, bit 7 leftmost.
NativeBrushRef NativeBrushCreatePattern(const uint8_t rows[8]);
void NativeBrushDelete(NativeBrushRef brush);

// --- pens ---
enum class NativeLineCap : int32_t {
    kRound,
    kFlat,
};
enum class NativeLineJoin : int32_t {
    kMiter,
    kBevel,
};
// A pen of the given width (0 and 1: one pixel) painting the colour, or,
// with pattern rows, the monochrome pattern (0 bits text colour, 1 bits
// background colour). Caps and joins matter from width 2.
NativePenRef NativePenCreate(int32_t width, NativeColor colour, const uint8_t* patternRows,
    NativeLineCap cap, NativeLineJoin join);
void NativePenDelete(NativePenRef pen);

// --- device contexts ---
// Draws into the bitmap (kept alive while selected). Null without a bitmap.
NativeDCRef NativeDCCreateForBitmap(NativeBitmapRef bitmap);
// A memory DC without bitmap: it draws nothing until one is selected.
NativeDCRef NativeDCCreateMemory();
void NativeDCDelete(NativeDCRef dc);
// Each selection answers the object it replaces; selecting null changes
// nothing and answers null. A new DC has the black pen, the white brush,
// background white and opaque, text black, mix kCopyPen, alternate fill,
// text alignment 0, no clip, viewport origin and position (0, 0).
NativeBitmapRef NativeDCSelectBitmap(NativeDCRef dc, NativeBitmapRef bitmap);
NativePenRef NativeDCSelectPen(NativeDCRef dc, NativePenRef pen);
NativeBrushRef NativeDCSelectBrush(NativeDCRef dc, NativeBrushRef brush);
NativeBitmapRef NativeDCGetBitmap(NativeDCRef dc);
NativePenRef NativeDCGetPen(NativeDCRef dc);
NativeBrushRef NativeDCGetBrush(NativeDCRef dc);

// The binary raster operations (Windows' numbering): P pen, D destination.
enum class NativeRop2 : int32_t {
    kBlack = 1,
    kNotMergePen = 2,   // ~(P | D)
    kMaskNotPen = 3,    // ~P & D
    kNotCopyPen = 4,    // ~P
    kMaskPenNot = 5,    // P & ~D
    kNot = 6,           // ~D
    kXorPen = 7,        // P ^ D
    kNotMaskPen = 8,    // ~(P & D)
    kMaskPen = 9,       // P & D
    kNotXorPen = 10,    // ~(P ^ D)
    kNop = 11,          // D
    kMergeNotPen = 12,  // ~P | D
    kCopyPen = 13,      // P
    kMergePenNot = 14,  // P | ~D
    kMergePen = 15,     // P | D
    kWhite = 16,
};
enum class NativeBackMode : int32_t {
    kTransparent = 1,
    kOpaque = 2,
};
// Text alignment flags kept for the text drawing.
constexpr uint32_t kNativeTextAlignUpdateCP = 1;
constexpr uint32_t kNativeTextAlignBaseline = 24;

// Each setter answers the previous value; a value outside the enumeration
// changes nothing and answers the current one.
NativeRop2 NativeDCSetRop2(NativeDCRef dc, NativeRop2 rop);
NativeRop2 NativeDCGetRop2(NativeDCRef dc);
NativeBackMode NativeDCSetBackMode(NativeDCRef dc, NativeBackMode mode);
NativeBackMode NativeDCGetBackMode(NativeDCRef dc);
NativeColor NativeDCSetBackColor(NativeDCRef dc, NativeColor colour);
NativeColor NativeDCGetBackColor(NativeDCRef dc);
NativeColor NativeDCSetTextColor(NativeDCRef dc, NativeColor colour);
NativeColor NativeDCGetTextColor(NativeDCRef dc);
NativeRegionFill NativeDCSetPolyFillMode(NativeDCRef dc, NativeRegionFill mode);
uint32_t NativeDCSetTextAlign(NativeDCRef dc, uint32_t align);
uint32_t NativeDCGetTextAlign(NativeDCRef dc);
// The previous origin goes to oldX, oldY when they are not null.
void NativeDCSetViewportOrigin(NativeDCRef dc, int32_t x, int32_t y, int32_t* oldX, int32_t* oldY);
void NativeDCGetViewportOrigin(NativeDCRef dc, int32_t* x, int32_t* y);
// The bitmap's rectangle in device pixels (0, 0, 0, 0 without bitmap).
NativeRegionRect NativeDCSurfaceRect(NativeDCRef dc);

// --- clip, in device pixels ---
// A copy of the region becomes the clip; null removes the clip.
bool NativeDCSelectClipRegion(NativeDCRef dc, NativeRegionRef region);
// clip = clip <mode> region; without a clip the bitmap's rectangle stands
// for it. kCopy selects a copy of the region (null removes the clip).
bool NativeDCCombineClipRegion(NativeDCRef dc, NativeRegionRef region, NativeRegionMode mode);
// 1 with the clip copied into out, 0 when the DC has no clip (out
// unchanged), -1 on a null argument or when memory is short.
int32_t NativeDCGetClipRegion(NativeDCRef dc, NativeRegionRef out);
// Rectangles in logical coordinates, as Windows takes them.
bool NativeDCExcludeClipRect(NativeDCRef dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
bool NativeDCIntersectClipRect(NativeDCRef dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
// Whether any pixel of the logical rectangle is on the bitmap and in the clip.
bool NativeDCRectVisible(NativeDCRef dc, int32_t left, int32_t top, int32_t right, int32_t bottom);

// --- pixels (logical coordinates; no mixing) ---
// kNativeInvalidColor outside the bitmap or the clip.
NativeColor NativeDCGetPixel(NativeDCRef dc, int32_t x, int32_t y);
// Answers the colour set, kNativeInvalidColor when nothing was set.
NativeColor NativeDCSetPixel(NativeDCRef dc, int32_t x, int32_t y, NativeColor colour);

// --- lines ---
void NativeDCMoveTo(NativeDCRef dc, int32_t x, int32_t y, int32_t* oldX, int32_t* oldY);
void NativeDCGetCurrentPosition(NativeDCRef dc, int32_t* x, int32_t* y);
// From the current position to (x, y) with the pen, which becomes the
// current position.
bool NativeDCLineTo(NativeDCRef dc, int32_t x, int32_t y);
// The open line through the points (at least 2), with joins; the current
// position is not used nor changed.
bool NativeDCPolyline(NativeDCRef dc, const NativeRegionPoint* points, int32_t count);
// The points of the one-pixel line rule from (x0, y0) to (x1, y1), end
// excluded, in order, limited to those on the DC's bitmap (logical
// coordinates): what Windows' line walker hands its callback.
using NativeLinePointVisitor = void (*)(int32_t x, int32_t y, void* context);
void NativeDCLinePoints(NativeDCRef dc, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
    NativeLinePointVisitor visit, void* context);

// --- figures: outlined with the pen, filled with the brush ---
bool NativeDCRectangle(NativeDCRef dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
// What NativeDCRectangle draws with the null pen and the brush selected
// (null: the null brush), leaving the DC's selections as they are.
bool NativeDCFillRectangle(NativeDCRef dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
    NativeBrushRef brush);
bool NativeDCEllipse(NativeDCRef dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
bool NativeDCRoundRect(NativeDCRef dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
    int32_t cornerWidth, int32_t cornerHeight);
// Fewer than 2 points draw nothing (and answer false).
bool NativeDCPolygon(NativeDCRef dc, const NativeRegionPoint* points, int32_t count);
// The radials run from the box's centre through the start and end points.
bool NativeDCArc(NativeDCRef dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
    int32_t startX, int32_t startY, int32_t endX, int32_t endY);
bool NativeDCPie(NativeDCRef dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
    int32_t startX, int32_t startY, int32_t endX, int32_t endY);
bool NativeDCChord(NativeDCRef dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
    int32_t startX, int32_t startY, int32_t endX, int32_t endY);

// --- regions (logical coordinates), painted with the mix mode ---
// With the selected brush.
bool NativeDCPaintRegion(NativeDCRef dc, NativeRegionRef region);
bool NativeDCFillRegion(NativeDCRef dc, NativeRegionRef region, NativeBrushRef brush);
// The region's pixels within width pixels horizontally or height pixels
// vertically of a pixel outside it, painted with the brush.
bool NativeDCFrameRegion(NativeDCRef dc, NativeRegionRef region, NativeBrushRef brush, int32_t width,
    int32_t height);
bool NativeDCInvertRegion(NativeDCRef dc, NativeRegionRef region);
bool NativeDCInvertRect(NativeDCRef dc, int32_t left, int32_t top, int32_t right, int32_t bottom);

enum class NativeFloodFill : int32_t {
    kBorder = 0,    // the area around (x, y) up to pixels of the colour
    kSurface = 1,   // the area around (x, y) of pixels of the colour
};
// The 4-connected area from (x, y) within the bitmap and the clip, painted
// with the selected brush; false when (x, y) is not visible or its pixel
// does not qualify.
bool NativeDCFloodFill(NativeDCRef dc, int32_t x, int32_t y, NativeColor colour, NativeFloodFill kind);

// --- copies ---
// Copies width x height pixels from (sourceX, sourceY) of the source DC
// to (x, y) of the destination (both logical), within the destination's
// clip; source pixels outside the source bitmap are not copied.
bool NativeDCCopyBits(NativeDCRef destination, int32_t x, int32_t y, int32_t width, int32_t height,
    NativeDCRef source, int32_t sourceX, int32_t sourceY);
