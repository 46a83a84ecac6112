#include "platform/toolbox/TbPort.h"

#include <algorithm>
#include <new>
#include <vector>

struct TbRegion {
    std::vector<Rect> rects; // non-overlapping, none empty
};

namespace {

GrafPtr gCurrentPort = nullptr;

constexpr TbDrawingGlobals kStandardGlobals = {
    {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}},
    {{0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22}},
    {{0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD}},
};

const TbDrawingGlobals* gDrawingGlobals = &kStandardGlobals;

bool IsEmptyRect(const Rect& r)
{
    return r.bottom <= r.top || r.right <= r.left;
}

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
            Rect r = {std::max(x.top, y.top), std::max(x.left, y.left), std::min(x.bottom, y.bottom),
                std::min(x.right, y.right)};
            if (!IsEmptyRect(r))
                out.push_back(r);
        }
    }
    return out;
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
    if (!IsEmptyRect(rect))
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
    destination->rects = Intersect(a->rects, b->rects);
}

bool TbPointInRegion(int16_t h, int16_t v, RgnHandle region)
{
    if (region == nullptr)
        return false;
    for (const Rect& r : region->rects) {
        if (h >= r.left && h < r.right && v >= r.top && v < r.bottom)
            return true;
    }
    return false;
}

bool TbIsEmptyRegion(RgnHandle region)
{
    return region == nullptr || region->rects.empty();
}

bool TbEqualRegion(RgnHandle a, RgnHandle b)
{
    if (TbIsEmptyRegion(a) || TbIsEmptyRegion(b))
        return TbIsEmptyRegion(a) && TbIsEmptyRegion(b);
    // Equal sets: equal areas, and the intersection covers all of a.
    int64_t areaA = Area(*a);
    if (areaA != Area(*b))
        return false;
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

// --- ports ---

void TbOpenPort(GrafPtr port)
{
    if (port == nullptr)
        return;
    port->portRect = Rect{0, 0, 0, 0};
    port->clipRgn = TbNewRegion();
    TbRectRegion(port->clipRgn, kTbWideOpenRect);
    port->txFont = 0;
    port->txFace = 0;
    port->txSize = 0;
    port->rgbFgColor = RGBColor{0, 0, 0};
    port->rgbBkColor = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
    gCurrentPort = port;
}

void TbClosePort(GrafPtr port)
{
    if (port == nullptr)
        return;
    TbDisposeRegion(port->clipRgn);
    port->clipRgn = nullptr;
    if (gCurrentPort == port)
        gCurrentPort = nullptr;
}

GrafPtr TbGetPort()
{
    return gCurrentPort;
}

void TbSetPort(GrafPtr port)
{
    gCurrentPort = port;
}

void TbSetClip(RgnHandle region)
{
    GrafPtr port = gCurrentPort;
    if (port == nullptr || region == nullptr)
        return;
    if (port->clipRgn == nullptr)
        port->clipRgn = TbNewRegion();
    TbCopyRegion(region, port->clipRgn);
}

void TbGetClip(RgnHandle region)
{
    GrafPtr port = gCurrentPort;
    if (port == nullptr || region == nullptr)
        return;
    if (port->clipRgn == nullptr)
        TbSetEmptyRegion(region);
    else
        TbCopyRegion(port->clipRgn, region);
}

void TbClipRect(const Rect& rect)
{
    GrafPtr port = gCurrentPort;
    if (port == nullptr)
        return;
    if (port->clipRgn == nullptr)
        port->clipRgn = TbNewRegion();
    TbRectRegion(port->clipRgn, rect);
}

void TbTextFont(int16_t font)
{
    if (gCurrentPort != nullptr)
        gCurrentPort->txFont = font;
}

void TbTextSize(int16_t size)
{
    if (gCurrentPort != nullptr)
        gCurrentPort->txSize = size;
}

void TbTextFace(uint8_t face)
{
    if (gCurrentPort != nullptr)
        gCurrentPort->txFace = face;
}

// --- standard patterns ---

const TbDrawingGlobals& TbGetDrawingGlobals()
{
    return *gDrawingGlobals;
}

void TbSetDrawingGlobals(const TbDrawingGlobals* globals)
{
    gDrawingGlobals = globals != nullptr ? globals : &kStandardGlobals;
}
