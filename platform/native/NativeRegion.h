// Regions of the native drawing layer: arbitrary sets of pixels kept as
// y-x banded lists of non-overlapping rectangles, built from rectangles,
// ellipses, round rectangles and polygons, combined in five modes, moved,
// hit-tested and read back as their rectangle list. A region is an opaque
// object owned by whoever created it; NativeRegionDelete frees it.
//
// Pixel rules (every rectangle excludes its right and bottom edges):
// - Coordinates are limited to +-kNativeRegionCoordinateLimit; arguments
//   beyond are clamped to it and every region stays inside that square.
// - Rectangle (left, top, right, bottom): the pixels left <= x < right,
//   top <= y < bottom; the corners are put in order first, so a reversed
//   rectangle covers the same pixels as the ordered one.
// - Ellipse inscribed in a rectangle of width w and height h: the pixel
//   (x, y) belongs to it when its centre (x + 0.5, y + 0.5) lies inside the
//   ellipse or on its outline. In exact integers, with dx = 2x + 1 -
//   (left + right) and dy = 2y + 1 - (top + bottom):
//   dx*dx*h*h + dy*dy*w*w <= w*w*h*h.
// - Round rectangle: the rectangle whose four corners are cut along the
//   quarters of an ellipse of the corner width and height (each taken by
//   its absolute value and limited to the rectangle's size), with the same
//   pixel-centre rule; corner sizes of 0 give the plain rectangle, and
//   corner sizes equal to the rectangle's give exactly its ellipse.
// - Polygon: the closed outline through the points in order (the last
//   joined to the first); a pixel belongs to it when its centre lies inside
//   by the fill rule (nonzero winding or alternate, that is even-odd).
//   Points have integer coordinates and centres half-integer ones, so a
//   centre never lies on a vertex; a centre exactly on a non-horizontal
//   edge belongs to the area on the edge's right. Fewer than three points
//   give the empty region.
#pragma once

#include <cstdint>

struct NativeRegion;
using NativeRegionRef = NativeRegion*;

struct NativeRegionRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct NativeRegionPoint {
    int32_t x;
    int32_t y;
};

constexpr int32_t kNativeRegionCoordinateLimit = 1 << 27;

// Combination modes of NativeRegionCombine.
enum class NativeRegionMode : int32_t {
    kAnd = 1,    // the pixels in both
    kOr = 2,     // the pixels in either
    kXor = 3,    // the pixels in exactly one
    kDiff = 4,   // the pixels of the first that are not in the second
    kCopy = 5,   // the pixels of the first; the second is not used
};

enum class NativeRegionFill : int32_t {
    kAlternate = 1,
    kWinding = 2,
};

// --- creation: each answers a new region, or null when memory is short ---
NativeRegionRef NativeRegionCreateEmpty();
NativeRegionRef NativeRegionCreateRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
NativeRegionRef NativeRegionCreateEllipse(int32_t left, int32_t top, int32_t right, int32_t bottom);
NativeRegionRef NativeRegionCreateRoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom,
    int32_t cornerWidth, int32_t cornerHeight);
NativeRegionRef NativeRegionCreatePolygon(const NativeRegionPoint* points, int32_t count,
    NativeRegionFill fill);
// The rows top to bottom - 1 of the polygon's region, the same pixels as the
// whole region has there; its cost follows the rows asked for, not the
// polygon's height (a drawing asks for the rows its destination shows).
NativeRegionRef NativeRegionCreatePolygonInRows(const NativeRegionPoint* points, int32_t count,
    NativeRegionFill fill, int32_t top, int32_t bottom);
// The union of the rectangles (they may overlap; empty ones are skipped).
// count < 0, or rects null with count > 0, answers null.
NativeRegionRef NativeRegionCreateFromRects(const NativeRegionRect* rects, int32_t count);
NativeRegionRef NativeRegionCreateCopy(NativeRegionRef source);
// Null is accepted and ignored.
void NativeRegionDelete(NativeRegionRef region);

// --- changes: false (and the destination unchanged) on a null argument
// or when memory is short ---
// destination = first <mode> second; destination may be either operand.
// second may be null for kCopy.
bool NativeRegionCombine(NativeRegionRef destination, NativeRegionRef first, NativeRegionRef second,
    NativeRegionMode mode);
bool NativeRegionSetEmpty(NativeRegionRef region);
// Moves every pixel by (dx, dy); pixels pushed past the coordinate limit
// are dropped.
bool NativeRegionOffset(NativeRegionRef region, int32_t dx, int32_t dy);

// --- questions: a null region is empty ---
bool NativeRegionIsEmpty(NativeRegionRef region);
bool NativeRegionContainsPoint(NativeRegionRef region, int32_t x, int32_t y);
// Whether any pixel of the rectangle (corners put in order) is in the region.
bool NativeRegionIntersectsRect(NativeRegionRef region, const NativeRegionRect& rect);
bool NativeRegionEqual(NativeRegionRef a, NativeRegionRef b);
// The smallest rectangle holding the region; all zero when it is empty.
NativeRegionRect NativeRegionBounds(NativeRegionRef region);
// The region's rectangles, top band first and left to right within a band:
// answers their count and copies at most capacity of them to out (which
// may be null when capacity is 0).
int32_t NativeRegionGetRects(NativeRegionRef region, NativeRegionRect* out, int32_t capacity);
