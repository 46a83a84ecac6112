/*
 * Keeps regions as lists of rectangles and ports as drawing state reached through one current
 * port. Union, difference and intersection all reduce to cutting rectangle lists against each
 * other, and their results stay free of overlap, which the area comparison in TbEqualRegion
 * depends on. The port setters act on the port held in gTbProcessWords, which TbOpenPort and
 * TbSetPort choose and TbClosePort clears if it is the one closing; without a current port they do
 * nothing. A port owns its clip region, so clips are copied in and out, never shared.
 */
#include "platform/toolbox/TbPort.h"

#include <algorithm>
#include <new>
#include <vector>

// Bottom and right edges are exclusive. The same set of points can be cut up in different ways, so
// two lists must not be compared rectangle by rectangle.
struct TbRegion {
    std::vector<Rect> rects; // non-overlapping, none empty
};

TbProcessWords gTbThreadWords;
TbProcessWords* gTbProcessWords = &gTbThreadWords;

namespace {

constexpr TbDrawingGlobals kStandardGlobals = {
    {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}},
    {{0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22}},
    {{0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD}},
};

const TbDrawingGlobals* gDrawingGlobals = &kStandardGlobals;

// The plain sum is right only because the rectangles do not overlap. It is 64-bit because a single
// rectangle of 65535 by 65535 already exceeds 32 bits.
int64_t Area(const TbRegion& region)
{
    int64_t area = 0;
    for (const Rect& r : region.rects)
        area += int64_t(r.bottom - r.top) * (r.right - r.left);
    return area;
}

// Pairwise intersections of two lists of non-overlapping rectangles are
// themselves non-overlapping.
std::vector<Rect> Intersect(const std::vector<Rect>& a, const std::vector<Rect>& b)
{
    std::vector<Rect> out;
    for (const Rect& x : a) {
        for (const Rect& y : b) {
            // Rectangles that do not meet give a top at or below the bottom, or a left at or past
            // the right, and are dropped as empty.
            Rect r = {std::max(x.top, y.top), std::max(x.left, y.left), std::min(x.bottom, y.bottom),
                std::min(x.right, y.right)};
            if (!TbEmptyRect(r))
                out.push_back(r);
        }
    }
    return out;
}

// The parts of x outside y: at most four rectangles, none overlapping.
void Subtract(const Rect& x, const Rect& y, std::vector<Rect>& out)
{
    Rect common = {std::max(x.top, y.top), std::max(x.left, y.left), std::min(x.bottom, y.bottom),
        std::min(x.right, y.right)};
    if (TbEmptyRect(common)) {
        out.push_back(x);
        return;
    }
    // Above and below take the full width of x, left and right only the height of the common part,
    // so no corner is counted twice. In top, left, bottom, right order, x = 0,0,10,10 and y =
    // 2,3,6,20 share 2,3,6,10; what remains is 0,0,2,10, then 6,0,10,10, then 2,0,6,3, and the
    // right piece is empty.
    const Rect pieces[4] = {
        {x.top, x.left, common.top, x.right},                  // above
        {common.bottom, x.left, x.bottom, x.right},            // below
        {common.top, x.left, common.bottom, common.left},      // left
        {common.top, common.right, common.bottom, x.right},    // right
    };
    for (const Rect& piece : pieces) {
        if (!TbEmptyRect(piece))
            out.push_back(piece);
    }
}

std::vector<Rect> Difference(const std::vector<Rect>& a, const std::vector<Rect>& b)
{
    std::vector<Rect> remaining = a;
    // Each round cuts all that survived so far against one rectangle of b, so what is left at the
    // end lies outside every one of them. The pieces stay disjoint because each lies within a
    // single rectangle of a.
    for (const Rect& y : b) {
        std::vector<Rect> next;
        for (const Rect& x : remaining)
            Subtract(x, y, next);
        remaining.swap(next);
    }
    return remaining;
}

int16_t ClampCoordinate(int32_t value)
{
    return int16_t(std::clamp<int32_t>(value, -32768, 32767));
}

} // namespace

// --- regions ---

RgnHandle TbNewRegion()
{
    return new (std::nothrow) TbRegion();
}

void TbDisposeRegion(RgnHandle region)
{
    delete region;
}

void TbRectRegion(RgnHandle region, const Rect& rect)
{
    if (region == nullptr)
        return;
    region->rects.clear();
    if (!TbEmptyRect(rect))
        region->rects.push_back(rect);
}

void TbSetEmptyRegion(RgnHandle region)
{
    if (region != nullptr)
        region->rects.clear();
}

void TbCopyRegion(RgnHandle source, RgnHandle destination)
{
    if (source == nullptr || destination == nullptr || source == destination)
        return;
    destination->rects = source->rects;
}

void TbSectRegion(RgnHandle a, RgnHandle b, RgnHandle destination)
{
    if (destination == nullptr)
        return;
    if (a == nullptr || b == nullptr) {
        destination->rects.clear();
        return;
    }
    // The result is built in full before it is assigned, so destination may be a or b.
    destination->rects = Intersect(a->rects, b->rects);
}

bool TbPointInRegion(int16_t h, int16_t v, RgnHandle region)
{
    // Point stores v first, hence the swapped order.
    return TbPointInRegion(Point{v, h}, region);
}

bool TbIsEmptyRegion(RgnHandle region)
{
    return region == nullptr || region->rects.empty();
}

bool TbEqualRegion(RgnHandle a, RgnHandle b)
{
    // A null region equals an empty one; past this test both pointers can be dereferenced.
    if (TbIsEmptyRegion(a) || TbIsEmptyRegion(b))
        return TbIsEmptyRegion(a) && TbIsEmptyRegion(b);
    // Equal sets: equal areas, and the intersection covers all of a.
    int64_t areaA = Area(*a);
    if (areaA != Area(*b))
        return false;
    // The intersection lies within a, so if its area is that of a, then a lies within b, and equal
    // areas make them the same set. A 10 by 10 square thus equals its two 5 by 10 halves.
    TbRegion common{Intersect(a->rects, b->rects)};
    return Area(common) == areaA;
}

Rect TbRegionBounds(RgnHandle region)
{
    if (TbIsEmptyRegion(region))
        return Rect{0, 0, 0, 0};
    Rect bounds = region->rects.front();
    for (const Rect& r : region->rects) {
        bounds.top = std::min(bounds.top, r.top);
        bounds.left = std::min(bounds.left, r.left);
        bounds.bottom = std::max(bounds.bottom, r.bottom);
        bounds.right = std::max(bounds.right, r.right);
    }
    return bounds;
}

void TbSetRectRegion(RgnHandle region, int16_t left, int16_t top, int16_t right, int16_t bottom)
{
    TbRectRegion(region, Rect{top, left, bottom, right});
}

void TbUnionRegion(RgnHandle a, RgnHandle b, RgnHandle destination)
{
    if (destination == nullptr)
        return;
    // Working on copies lets destination be a or b. Only the parts of b outside a are added to a,
    // which keeps the list free of overlap.
    std::vector<Rect> first = a != nullptr ? a->rects : std::vector<Rect>();
    std::vector<Rect> second = b != nullptr ? b->rects : std::vector<Rect>();
    std::vector<Rect> united = Difference(second, first);
    united.insert(united.end(), first.begin(), first.end());
    destination->rects.swap(united);
}

void TbUnionRectRegion(RgnHandle region, const Rect& rect)
{
    if (region == nullptr || TbEmptyRect(rect))
        return;
    // A region that holds the rectangle already stays as it is; an empty
    // one becomes it (the common cases of invalidating a window).
    for (const Rect& r : region->rects)
        if (r.top <= rect.top && r.left <= rect.left && r.bottom >= rect.bottom && r.right >= rect.right)
            return;
    if (region->rects.empty()) {
        region->rects.push_back(rect);
        return;
    }
    // Only the uncovered parts of the new rectangle are added. If several rectangles together
    // cover it, the difference is empty and the region keeps the same area.
    std::vector<Rect> united = Difference(std::vector<Rect>{rect}, region->rects);
    united.insert(united.end(), region->rects.begin(), region->rects.end());
    region->rects.swap(united);
}

void TbDiffRegion(RgnHandle a, RgnHandle b, RgnHandle destination)
{
    if (destination == nullptr)
        return;
    if (a == nullptr) {
        destination->rects.clear();
        return;
    }
    std::vector<Rect> rest = b != nullptr ? Difference(a->rects, b->rects) : a->rects;
    destination->rects.swap(rest);
}

void TbOffsetRegion(RgnHandle region, int16_t dh, int16_t dv)
{
    if (region == nullptr)
        return;
    std::vector<Rect> moved;
    for (const Rect& r : region->rects) {
        // The sums are made as int and then clamped, so coordinates stop at the 16-bit limits
        // instead of wrapping. What is pushed past the edge is lost, and moving back does not
        // restore it: left 32700 and right 32760 moved by 100 both become 32767, and the rectangle
        // is dropped.
        Rect m = {ClampCoordinate(r.top + dv), ClampCoordinate(r.left + dh), ClampCoordinate(r.bottom + dv),
            ClampCoordinate(r.right + dh)};
        if (!TbEmptyRect(m))
            moved.push_back(m);
    }
    region->rects.swap(moved);
}

bool TbPointInRegion(Point point, RgnHandle region)
{
    if (region == nullptr)
        return false;
    for (const Rect& r : region->rects) {
        if (point.v >= r.top && point.v < r.bottom && point.h >= r.left && point.h < r.right)
            return true;
    }
    return false;
}

int32_t TbGetRegionRects(RgnHandle region, Rect* out, int32_t capacity)
{
    if (region == nullptr)
        return 0;
    const int32_t count = int32_t(region->rects.size());
    // At most capacity rectangles are copied, yet the full count is returned, so a call with a
    // null out tells the caller how much room is needed.
    for (int32_t i = 0; i < count && i < capacity && out != nullptr; ++i)
        out[i] = region->rects[size_t(i)];
    return count;
}

// --- ports ---

void TbOpenPort(GrafPtr port)
{
    if (port == nullptr)
        return;
    port->portRect = Rect{0, 0, 0, 0};
    // The old clipRgn value is overwritten without being disposed, so the port must not own a
    // region when it is opened. If memory is short the clip stays null, and TbSetClip and
    // TbClipRect try again to make one.
    port->clipRgn = TbNewRegion();
    TbRectRegion(port->clipRgn, kTbWideOpenRect);
    port->txFont = 0;
    port->txFace = 0;
    port->txSize = 0;
    port->rgbFgColor = RGBColor{0, 0, 0};
    port->rgbBkColor = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
    port->pnLoc = Point{0, 0};
    gTbProcessWords->port = port;
}

void TbMoveTo(int16_t h, int16_t v)
{
    if (gTbProcessWords->port != nullptr)
        gTbProcessWords->port->pnLoc = Point{v, h};
}

void TbGetPen(Point* location)
{
    if (location == nullptr)
        return;
    *location = gTbProcessWords->port != nullptr ? gTbProcessWords->port->pnLoc : Point{0, 0};
}

void TbClosePort(GrafPtr port)
{
    if (port == nullptr)
        return;
    TbDisposeRegion(port->clipRgn);
    // Cleared so that a second close deletes only null and a later TbSetClip makes a new region.
    port->clipRgn = nullptr;
    // Otherwise the setters would go on writing through a pointer to a port its owner may already
    // have freed.
    if (gTbProcessWords->port == port)
        gTbProcessWords->port = nullptr;
}

void TbSetPort(GrafPtr port)
{
    gTbProcessWords->port = port;
}

void TbSetClip(RgnHandle region)
{
    GrafPtr port = gTbProcessWords->port;
    if (port == nullptr || region == nullptr)
        return;
    if (port->clipRgn == nullptr)
        port->clipRgn = TbNewRegion();
    // The contents are copied, so the caller still owns region and may change or dispose it
    // afterwards.
    TbCopyRegion(region, port->clipRgn);
}

void TbGetClip(RgnHandle region)
{
    GrafPtr port = gTbProcessWords->port;
    if (port == nullptr || region == nullptr)
        return;
    // A port without a clip region reads back as an empty clip, not as the wide-open one.
    if (port->clipRgn == nullptr)
        TbSetEmptyRegion(region);
    else
        TbCopyRegion(port->clipRgn, region);
}

void TbClipRect(const Rect& rect)
{
    GrafPtr port = gTbProcessWords->port;
    if (port == nullptr)
        return;
    if (port->clipRgn == nullptr)
        port->clipRgn = TbNewRegion();
    TbRectRegion(port->clipRgn, rect);
}

void TbTextFont(int16_t font)
{
    if (gTbProcessWords->port != nullptr)
        gTbProcessWords->port->txFont = font;
}

void TbTextSize(int16_t size)
{
    if (gTbProcessWords->port != nullptr)
        gTbProcessWords->port->txSize = size;
}

void TbTextFace(uint8_t face)
{
    if (gTbProcessWords->port != nullptr)
        gTbProcessWords->port->txFace = face;
}

// --- standard patterns ---

const TbDrawingGlobals& TbGetDrawingGlobals()
{
    return *gDrawingGlobals;
}

void TbSetDrawingGlobals(const TbDrawingGlobals* globals)
{
    // The pointer is kept, not the patterns, so the caller's table must outlive its use here; null
    // brings back the standard ones.
    gDrawingGlobals = globals != nullptr ? globals : &kStandardGlobals;
}
