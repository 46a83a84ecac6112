// Device contexts: their state, selections, clip, single pixels and copies,
// and the pixel painting every drawing operation ends in (paint colour at a
// pixel, mix mode, visible region).
#include "platform/native/NativeDCInternal.h"

#include <pixman.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

namespace nativedc {

namespace {

// Keeps the low 32 bits of a 64-bit sum, so a coordinate that runs over wraps around instead of
// overflowing a signed type: 2147483647 + 1 becomes -2147483648.
int32_t Wrap(int64_t value)
{
    return int32_t(uint32_t(uint64_t(value)));
}

// Solid fills at least this wide go to pixman's fill.
constexpr size_t kWideFill = 64;

bool ValidRop(NativeRop2 rop)
{
    // The enum can carry any integer a caller casts to it. NativeDCSetRop2 uses this test to
    // ignore numbers outside the range.
    return int32_t(rop) >= 1 && int32_t(rop) <= 16;
}

// Combines pen and destination bit by bit over the 24 colour bits. With kXorPen, pen 0x00FF00 over
// 0xFF00FF gives 0xFFFFFF, and painting the same pen again brings 0xFF00FF back.
uint32_t Mix(uint32_t pen, uint32_t destination, NativeRop2 rop)
{
    uint32_t p = pen & 0xFFFFFF;
    uint32_t d = destination & 0xFFFFFF;
    // A mode that matches no case leaves the destination colour as it was.
    uint32_t r = d;
    switch (rop) {
    case NativeRop2::kBlack: r = 0; break;
    case NativeRop2::kNotMergePen: r = ~(p | d); break;
    case NativeRop2::kMaskNotPen: r = ~p & d; break;
    case NativeRop2::kNotCopyPen: r = ~p; break;
    case NativeRop2::kMaskPenNot: r = p & ~d; break;
    case NativeRop2::kNot: r = ~d; break;
    case NativeRop2::kXorPen: r = p ^ d; break;
    case NativeRop2::kNotMaskPen: r = ~(p & d); break;
    case NativeRop2::kMaskPen: r = p & d; break;
    case NativeRop2::kNotXorPen: r = ~(p ^ d); break;
    case NativeRop2::kNop: r = d; break;
    case NativeRop2::kMergeNotPen: r = ~p | d; break;
    case NativeRop2::kCopyPen: r = p; break;
    case NativeRop2::kMergePenNot: r = p | ~d; break;
    case NativeRop2::kMergePen: r = p | d; break;
    case NativeRop2::kWhite: r = 0xFFFFFF; break;
    }
    // The inversions above also set bits in the top byte, so it is masked off and then forced to
    // 0xFF whatever the mode.
    return 0xFF000000u | (r & 0xFFFFFF);
}

// The 32-bit pixel the paint gives at a device pixel; false when it leaves
// the pixel alone.
bool PaintPixelValue(NativeDCRef dc, const NativePaint& paint, int32_t deviceX, int32_t deviceY,
    uint32_t* pixel)
{
    switch (paint.kind) {
    case NativePaintKind::kNone:
        return false;
    case NativePaintKind::kSolid:
        *pixel = NativeColorToPixel(paint.colour);
        return true;
    case NativePaintKind::kHatch:
    case NativePaintKind::kPattern: {
        // The 8 by 8 tile is anchored at the device origin, not at the shape, so neighbouring
        // shapes continue one pattern. The highest bit is the leftmost column: at deviceX 10 the
        // column is 2 and the row is shifted right by 5.
        const bool bit = ((paint.rows[deviceY & 7] >> (7 - (deviceX & 7))) & 1) != 0;
        if (paint.kind == NativePaintKind::kHatch) {
            if (bit)
                *pixel = NativeColorToPixel(paint.colour);
            else if (dc->backMode == NativeBackMode::kOpaque)
                *pixel = NativeColorToPixel(dc->backColor);
            else
                return false;
            return true;
        }
        *pixel = NativeColorToPixel(bit ? dc->backColor : dc->textColor);
        return true;
    }
    }
    return false;
}

} // namespace

int32_t DeviceX(NativeDCRef dc, int32_t x)
{
    // Added in 64 bits first, so that a large coordinate plus the origin cannot overflow before
    // Wrap cuts it.
    return Wrap(int64_t(x) + dc->originX);
}

int32_t DeviceY(NativeDCRef dc, int32_t y)
{
    return Wrap(int64_t(y) + dc->originY);
}

// Builds the bitmap's rectangle cut by the clip, in device coordinates, as a new region the caller
// owns. Null means no DC, no bitmap or a failed region call; a clip that hides everything gives an
// empty region instead.
RegionPtr VisibleRegion(NativeDCRef dc)
{
    if (dc == nullptr || dc->bitmap == nullptr)
        return nullptr;
    RegionPtr visible(NativeRegionCreateRect(0, 0, dc->bitmap->width, dc->bitmap->height));
    if (visible == nullptr)
        return nullptr;
    if (dc->clip != nullptr && !NativeRegionCombine(visible.get(), visible.get(), dc->clip, NativeRegionMode::kAnd))
        return nullptr;
    return visible;
}

bool IsVisiblePixel(NativeDCRef dc, int32_t deviceX, int32_t deviceY)
{
    if (dc == nullptr || dc->bitmap == nullptr)
        return false;
    // The bitmap's bounds are tested even when there is a clip, since a clip may reach beyond the
    // bitmap.
    if (deviceX < 0 || deviceY < 0 || deviceX >= dc->bitmap->width || deviceY >= dc->bitmap->height)
        return false;
    return dc->clip == nullptr || NativeRegionContainsPoint(dc->clip, deviceX, deviceY);
}

// Turns a logical point into a device pixel that may be read or written. The outputs are set only
// when the answer is true.
bool VisibleDevicePixel(NativeDCRef dc, int32_t x, int32_t y, int32_t* deviceX, int32_t* deviceY)
{
    if (dc == nullptr)
        return false;
    const int32_t dx = DeviceX(dc, x);
    const int32_t dy = DeviceY(dc, y);
    if (!IsVisiblePixel(dc, dx, dy))
        return false;
    *deviceX = dx;
    *deviceY = dy;
    return true;
}

std::vector<NativeRegionRect> RectsOf(NativeRegionRef region)
{
    std::vector<NativeRegionRect> rects;
    // The first call only asks for the count, and the second fills a vector of exactly that size.
    int32_t count = NativeRegionGetRects(region, nullptr, 0);
    if (count <= 0)
        return rects;
    try {
        rects.resize(size_t(count));
    } catch (const std::bad_alloc&) {
        // Running out of memory gives an empty list, just as an empty region does.
        return rects;
    }
    NativeRegionGetRects(region, rects.data(), count);
    return rects;
}

// Works on two DC fields chosen by member pointers, so one function can serve different pairs of
// coordinates. The old values are handed out before the new ones are stored, and either output may
// be null.
void SetPointPair(NativeDCRef dc, PointField fieldX, PointField fieldY, int32_t x, int32_t y, int32_t* oldX,
    int32_t* oldY)
{
    if (dc == nullptr)
        return;
    if (oldX != nullptr)
        *oldX = dc->*fieldX;
    if (oldY != nullptr)
        *oldY = dc->*fieldY;
    dc->*fieldX = x;
    dc->*fieldY = y;
}

void GetPointPair(NativeDCRef dc, PointField fieldX, PointField fieldY, int32_t* x, int32_t* y)
{
    // Without a DC the outputs become 0 rather than staying unset.
    if (x != nullptr)
        *x = dc != nullptr ? dc->*fieldX : 0;
    if (y != nullptr)
        *y = dc != nullptr ? dc->*fieldY : 0;
}

// Does no clipping or bounds check: the pixel must lie inside the DC's bitmap, and callers cut
// their area to the visible region first.
void PaintPixel(NativeDCRef dc, const NativePaint& paint, int32_t deviceX, int32_t deviceY, NativeRop2 rop)
{
    uint32_t pixel = 0;
    if (!PaintPixelValue(dc, paint, deviceX, deviceY, &pixel))
        return;
    // Rows follow each other without padding, so the index is y * width + x.
    uint32_t& target = dc->bitmap->pixels[size_t(deviceY) * size_t(dc->bitmap->width) + size_t(deviceX)];
    target = Mix(pixel, target, rop);
    // One pixel may break a row that was recorded as holding a single colour. Without this, a
    // later solid fill could skip the row wrongly.
    ForgetPlainRows(dc->bitmap, deviceY, deviceY + 1);
}

bool PaintDeviceRegion(NativeDCRef dc, NativeRegionRef region, const NativePaint& paint, NativeRop2 rop)
{
    if (dc == nullptr || region == nullptr)
        return false;
    // Cutting the region to the visible area first is what lets PaintDeviceRect write without any
    // checks.
    RegionPtr area = VisibleRegion(dc);
    if (area == nullptr || !NativeRegionCombine(area.get(), area.get(), region, NativeRegionMode::kAnd))
        return false;
    // An empty paint still succeeds, but only after the region work has, so a DC without a bitmap
    // is reported as a failure either way.
    if (paint.kind == NativePaintKind::kNone)
        return true;
    for (const NativeRegionRect& rect : RectsOf(area.get()))
        PaintDeviceRect(dc, rect, paint, rop);
    return true;
}

// Expects a rectangle already inside the bitmap and the clip, as PaintDeviceRegion passes it.
// Solid copies are filled in whole rows; every other paint or mix mode goes pixel by pixel.
void PaintDeviceRect(NativeDCRef dc, const NativeRegionRect& rect, const NativePaint& paint, NativeRop2 rop)
{
    // Also keeps the conversion of the width to size_t below from turning a negative number into a
    // huge one.
    if (rect.left >= rect.right || rect.top >= rect.bottom)
        return;
    NativeBitmap* bitmap = dc->bitmap;
    const size_t stride = size_t(bitmap->width);
    // Only here is the result one fixed value, independent of both the old pixel and the position,
    // so whole rows can be overwritten.
    if (paint.kind == NativePaintKind::kSolid && rop == NativeRop2::kCopyPen) {
        const uint32_t pixel = NativeColorToPixel(paint.colour);
        // An empty plainKnown means the bitmap keeps no record of single-colour rows. Otherwise it
        // and plainPixels are indexed by row.
        const bool tracked = !bitmap->plainKnown.empty();
        if (tracked) {
            // Rows known to hold the pixel already are left as they are.
            int32_t y = rect.top;
            // The fill is skipped only if every row of the rectangle already matches. At the first
            // row that differs the search stops and the whole rectangle is filled.
            while (y < rect.bottom && bitmap->plainKnown[size_t(y)] != 0 && bitmap->plainPixels[size_t(y)] == pixel)
                ++y;
            if (y == rect.bottom)
                return;
        }
        const size_t width = size_t(rect.right - rect.left);
        if (width >= kWideFill) {
            // pixman counts the stride in 32-bit words, so the bitmap's width in pixels serves as
            // it is; 32 is the depth in bits.
            pixman_fill(bitmap->pixels.data(), bitmap->width, 32, rect.left, rect.top, rect.right - rect.left,
                rect.bottom - rect.top, pixel);
        } else {
            // Narrow rows are filled in place: a call into pixman for each
            // would cost more than their pixels.
            uint32_t* row = bitmap->pixels.data() + size_t(rect.top) * stride + size_t(rect.left);
            for (int32_t y = rect.top; y < rect.bottom; ++y, row += stride)
                std::fill_n(row, width, pixel);
        }
        if (tracked) {
            // Rows filled across the whole bitmap hold the pixel alone.
            const bool whole = rect.left <= 0 && rect.right >= bitmap->width;
            for (int32_t y = rect.top; y < rect.bottom; ++y) {
                // A row filled only in part loses its record, since the rest of it may hold other
                // colours. The pixel stored beside a 0 is not looked at.
                bitmap->plainKnown[size_t(y)] = whole ? 1 : 0;
                bitmap->plainPixels[size_t(y)] = pixel;
            }
        }
        return;
    }
    // Hatches, patterns and mixes depend on the position or on the old pixel, so each pixel is
    // worked out on its own.
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        for (int32_t x = rect.left; x < rect.right; ++x)
            PaintPixel(dc, paint, x, y, rop);
    }
}

// Gives the visible area as one rectangle when the clip allows it. False means there is no bitmap
// or the clip has several rectangles, and then only VisibleRegion describes the area.
bool VisibleRect(NativeDCRef dc, NativeRegionRect* rect)
{
    if (dc == nullptr || dc->bitmap == nullptr)
        return false;
    NativeRegionRect visible{0, 0, dc->bitmap->width, dc->bitmap->height};
    if (dc->clip != nullptr) {
        const int32_t count = NativeRegionGetRects(dc->clip, nullptr, 0);
        if (count > 1)
            return false;
        // An empty clip is still a valid answer: an empty rectangle and true.
        if (count == 0) {
            visible = NativeRegionRect{0, 0, 0, 0};
        } else {
            const NativeRegionRect clip = NativeRegionBounds(dc->clip);
            visible.left = std::max(visible.left, clip.left);
            visible.top = std::max(visible.top, clip.top);
            // Keeps the right edge from falling left of the left one. On a bitmap 100 wide with a
            // clip from 150 to 200, left is 150 and right would be 100; it is raised to 150, which
            // makes the rectangle empty.
            visible.right = std::max(visible.left, std::min(visible.right, clip.right));
            visible.bottom = std::max(visible.top, std::min(visible.bottom, clip.bottom));
        }
    }
    *rect = visible;
    return true;
}

bool PaintLogicalRegion(NativeDCRef dc, NativeRegionRef region, const NativePaint& paint, NativeRop2 rop)
{
    if (dc == nullptr || region == nullptr)
        return false;
    // With the origin at zero, logical and device coordinates agree and the copy can be saved.
    if (dc->originX == 0 && dc->originY == 0)
        return PaintDeviceRegion(dc, region, paint, rop);
    // The region belongs to the caller, so a copy is moved by the origin and the original stays
    // where it was.
    RegionPtr moved(NativeRegionCreateCopy(region));
    if (moved == nullptr || !NativeRegionOffset(moved.get(), dc->originX, dc->originY))
        return false;
    return PaintDeviceRegion(dc, moved.get(), paint, rop);
}

RegionPtr ErodeRegion(NativeRegionRef region, int32_t armX, int32_t armY)
{
    const NativeRegionRect bounds = NativeRegionBounds(region);
    // Arms as long as the region is wide (or tall) leave nothing.
    armX = std::clamp(armX, 0, bounds.right - bounds.left);
    // The clamp also bounds the number of passes below, and a negative arm becomes 0, which leaves
    // that axis alone.
    armY = std::clamp(armY, 0, bounds.bottom - bounds.top);
    // Scratch regions shared by both erosions. Each pass overwrites them before reading them, so
    // nothing carries over from one axis to the other.
    RegionPtr before(NativeRegionCreateEmpty());
    RegionPtr shifted(NativeRegionCreateEmpty());
    if (before == nullptr || shifted == nullptr)
        return nullptr;
    // What is left of the region where every point within the arm along one
    // axis lies in it. Eroding by the arm reached so far, then by the three
    // points -step, 0 and +step, erodes by the arm plus step as long as the
    // step is at most one more than twice the arm: the arm grows threefold
    // each pass, so a wide pen takes a few passes, not one a pixel.
    auto erodeAlong = [&](int32_t arm, bool across) -> RegionPtr {
        RegionPtr eroded(NativeRegionCreateCopy(region));
        if (eroded == nullptr)
            return nullptr;
        // Shifts the state from the start of the pass, not the region being narrowed. Both
        // directions must start from the same state, or the second shift would erode what the
        // first had already cut.
        auto intersectShifted = [&](int32_t offset) {
            return NativeRegionCombine(shifted.get(), before.get(), nullptr, NativeRegionMode::kCopy)
                && NativeRegionOffset(shifted.get(), across ? offset : 0, across ? 0 : offset)
                && NativeRegionCombine(eroded.get(), eroded.get(), shifted.get(), NativeRegionMode::kAnd);
        };
        for (int32_t reached = 0; reached < arm && !NativeRegionIsEmpty(eroded.get());) {
            // For an arm of 10 the steps are 1, 3 and 6, reaching 1, 4 and 10 in three passes. The
            // second limit keeps the last step from going past the arm.
            const int32_t step = std::min(2 * reached + 1, arm - reached);
            if (!NativeRegionCombine(before.get(), eroded.get(), nullptr, NativeRegionMode::kCopy)
                || !intersectShifted(step) || !intersectShifted(-step))
                return nullptr;
            reached += step;
        }
        return eroded;
    };
    // The points within the horizontal arm and those within the vertical
    // one: both erosions must keep a point.
    RegionPtr result = erodeAlong(armX, true);
    RegionPtr vertical = erodeAlong(armY, false);
    // A null from either erosion means a region call failed. An empty region is a proper result
    // and goes through.
    if (result == nullptr || vertical == nullptr
        || !NativeRegionCombine(result.get(), result.get(), vertical.get(), NativeRegionMode::kAnd))
        return nullptr;
    return result;
}

// The frame is the region less its eroded inside. A 10 by 10 square with arms of 2 leaves a 6 by 6
// inside and a frame 2 pixels wide. The caller owns both results.
RegionPtr FrameOfRegion(NativeRegionRef region, int32_t armX, int32_t armY, RegionPtr* inner)
{
    RegionPtr eroded = ErodeRegion(region, armX, armY);
    RegionPtr frame(NativeRegionCreateEmpty());
    if (eroded == nullptr || frame == nullptr
        || !NativeRegionCombine(frame.get(), region, eroded.get(), NativeRegionMode::kDiff))
        return nullptr;
    // Handed over only after the difference has been taken from it; on failure the caller's inner
    // region is left untouched.
    if (inner != nullptr)
        *inner = std::move(eroded);
    return frame;
}

} // namespace nativedc

using namespace nativedc;

// --- life ---

NativeDCRef NativeDCCreateForBitmap(NativeBitmapRef bitmap)
{
    if (bitmap == nullptr)
        return nullptr;
    // The DC takes its own reference to the bitmap through the selection, and NativeDCDelete gives
    // it back.
    NativeDCRef dc = NativeDCCreateMemory();
    if (dc != nullptr)
        NativeDCSelectBitmap(dc, bitmap);
    return dc;
}

NativeDCRef NativeDCCreateMemory()
{
    auto* dc = new (std::nothrow) NativeDeviceContext;
    if (dc == nullptr)
        return nullptr;
    // Stock objects fill the pen and brush slots from the start. No bitmap is selected here, and
    // without one VisibleRegion answers null and painting fails.
    dc->pen = NativeStockPen(NativeStockPenKind::kBlack);
    dc->brush = NativeStockBrush(NativeStockBrushKind::kWhite);
    return dc;
}

void NativeDCDelete(NativeDCRef dc)
{
    if (dc == nullptr)
        return;
    // Gives up the DC's references to the shared objects, which live on if others hold them. The
    // clip is the DC's private copy and is deleted outright.
    Release(dc->bitmap);
    Release(dc->pen);
    Release(dc->brush);
    NativeRegionDelete(dc->clip);
    NativeFontRelease(dc->font);
    delete dc;
}

// --- selections: an object whose last reference was the DC's is freed on
// deselection and answered as null, never as a dangling pointer ---

namespace {

// Puts the object in the DC's slot and answers the one it replaces.
template <typename Object>
Object* SelectInto(Object*& slot, Object* object)
{
    Object* previous = slot;
    // Retained before the old object is released, so that selecting the object already in the slot
    // cannot free it: its count goes from 1 to 2 and back to 1.
    Retain(object);
    slot = object;
    // A count of 1 means the DC holds the last reference, so releasing it ends the object and its
    // pointer must not be handed out. Stock objects are left out of this test and are answered as
    // usual.
    if (previous != nullptr && !previous->stock && previous->refs == 1) {
        Release(previous);
        return nullptr;
    }
    Release(previous);
    return previous;
}

} // namespace

NativeBitmapRef NativeDCSelectBitmap(NativeDCRef dc, NativeBitmapRef bitmap)
{
    // A null object is refused, so a slot can be given another object but not emptied this way.
    return dc != nullptr && bitmap != nullptr ? SelectInto(dc->bitmap, bitmap) : nullptr;
}

NativePenRef NativeDCSelectPen(NativeDCRef dc, NativePenRef pen)
{
    return dc != nullptr && pen != nullptr ? SelectInto(dc->pen, pen) : nullptr;
}

NativeBrushRef NativeDCSelectBrush(NativeDCRef dc, NativeBrushRef brush)
{
    return dc != nullptr && brush != nullptr ? SelectInto(dc->brush, brush) : nullptr;
}

NativeBitmapRef NativeDCGetBitmap(NativeDCRef dc)
{
    // The pointer is borrowed: no reference is added, so it is good only as long as someone keeps
    // the bitmap alive.
    return dc != nullptr ? dc->bitmap : nullptr;
}

NativePenRef NativeDCGetPen(NativeDCRef dc)
{
    return dc != nullptr ? dc->pen : nullptr;
}

NativeBrushRef NativeDCGetBrush(NativeDCRef dc)
{
    return dc != nullptr ? dc->brush : nullptr;
}

// --- state ---

namespace {

// Sets the DC's field when the value is valid and answers the previous
// value; without a DC answers absent.
template <typename Value>
Value Exchange(NativeDCRef dc, Value NativeDeviceContext::*field, Value value, bool valid, Value absent)
{
    if (dc == nullptr)
        return absent;
    // An invalid value changes nothing, yet the answer is still the current setting: setting mix
    // mode 17 while kCopyPen is active answers kCopyPen and leaves it active.
    const Value previous = dc->*field;
    if (valid)
        dc->*field = value;
    return previous;
}

} // namespace

NativeRop2 NativeDCSetRop2(NativeDCRef dc, NativeRop2 rop)
{
    return Exchange(dc, &NativeDeviceContext::rop, rop, ValidRop(rop), NativeRop2::kCopyPen);
}

NativeRop2 NativeDCGetRop2(NativeDCRef dc)
{
    return dc != nullptr ? dc->rop : NativeRop2::kCopyPen;
}

NativeBackMode NativeDCSetBackMode(NativeDCRef dc, NativeBackMode mode)
{
    const bool valid = mode == NativeBackMode::kOpaque || mode == NativeBackMode::kTransparent;
    return Exchange(dc, &NativeDeviceContext::backMode, mode, valid, NativeBackMode::kOpaque);
}

NativeBackMode NativeDCGetBackMode(NativeDCRef dc)
{
    return dc != nullptr ? dc->backMode : NativeBackMode::kOpaque;
}

NativeColor NativeDCSetBackColor(NativeDCRef dc, NativeColor colour)
{
    // The top byte is dropped before storing, so 0x02123456 is kept as 0x123456. Every value
    // counts as valid after that.
    return Exchange(dc, &NativeDeviceContext::backColor, colour & 0xFFFFFF, true, kNativeInvalidColor);
}

NativeColor NativeDCGetBackColor(NativeDCRef dc)
{
    return dc != nullptr ? dc->backColor : kNativeInvalidColor;
}

NativeColor NativeDCSetTextColor(NativeDCRef dc, NativeColor colour)
{
    return Exchange(dc, &NativeDeviceContext::textColor, colour & 0xFFFFFF, true, kNativeInvalidColor);
}

NativeColor NativeDCGetTextColor(NativeDCRef dc)
{
    return dc != nullptr ? dc->textColor : kNativeInvalidColor;
}

NativeRegionFill NativeDCSetPolyFillMode(NativeDCRef dc, NativeRegionFill mode)
{
    const bool valid = mode == NativeRegionFill::kAlternate || mode == NativeRegionFill::kWinding;
    return Exchange(dc, &NativeDeviceContext::fillMode, mode, valid, NativeRegionFill::kAlternate);
}

uint32_t NativeDCSetTextAlign(NativeDCRef dc, uint32_t align)
{
    // Any combination of bits is stored without a check.
    return Exchange(dc, &NativeDeviceContext::textAlign, align, true, 0u);
}

uint32_t NativeDCGetTextAlign(NativeDCRef dc)
{
    return dc != nullptr ? dc->textAlign : 0;
}

void NativeDCSetViewportOrigin(NativeDCRef dc, int32_t x, int32_t y, int32_t* oldX, int32_t* oldY)
{
    // Moves later logical coordinates only. The clip is held in device coordinates and does not
    // follow the origin.
    SetPointPair(dc, &NativeDeviceContext::originX, &NativeDeviceContext::originY, x, y, oldX, oldY);
}

void NativeDCGetViewportOrigin(NativeDCRef dc, int32_t* x, int32_t* y)
{
    GetPointPair(dc, &NativeDeviceContext::originX, &NativeDeviceContext::originY, x, y);
}

NativeRegionRect NativeDCSurfaceRect(NativeDCRef dc)
{
    // Without a bitmap the surface is an empty rectangle, so a first clip combination starts from
    // nothing.
    if (dc == nullptr || dc->bitmap == nullptr)
        return NativeRegionRect{0, 0, 0, 0};
    return NativeRegionRect{0, 0, dc->bitmap->width, dc->bitmap->height};
}

// --- clip ---

bool NativeDCSelectClipRegion(NativeDCRef dc, NativeRegionRef region)
{
    if (dc == nullptr)
        return false;
    // A null region removes the clip, which makes the whole bitmap visible again.
    if (region == nullptr) {
        NativeRegionDelete(dc->clip);
        dc->clip = nullptr;
        return true;
    }
    // Copied before the old clip is deleted: a failed copy leaves the clip as it was, and passing
    // the DC's own clip works too. The caller keeps its region.
    NativeRegionRef copy = NativeRegionCreateCopy(region);
    if (copy == nullptr)
        return false;
    NativeRegionDelete(dc->clip);
    dc->clip = copy;
    return true;
}

bool NativeDCCombineClipRegion(NativeDCRef dc, NativeRegionRef region, NativeRegionMode mode)
{
    if (dc == nullptr)
        return false;
    // Copying replaces the clip without looking at the old one, and only in this mode is a null
    // region accepted, to clear it.
    if (mode == NativeRegionMode::kCopy)
        return NativeDCSelectClipRegion(dc, region);
    if (region == nullptr)
        return false;
    RegionPtr result;
    if (dc->clip != nullptr) {
        result.reset(NativeRegionCreateCopy(dc->clip));
    } else {
        // Having no clip counts as a clip of the whole surface, so that excluding or intersecting
        // has something to start from.
        const NativeRegionRect surface = NativeDCSurfaceRect(dc);
        result.reset(NativeRegionCreateRect(surface.left, surface.top, surface.right, surface.bottom));
    }
    // The work is done on a separate region, so the current clip survives a failure and is
    // replaced only by a complete result.
    if (result == nullptr || !NativeRegionCombine(result.get(), result.get(), region, mode))
        return false;
    NativeRegionDelete(dc->clip);
    dc->clip = result.release();
    return true;
}

// Answers 1 with the clip copied to out, 0 when there is no clip, in which case out is left alone,
// and -1 on failure.
int32_t NativeDCGetClipRegion(NativeDCRef dc, NativeRegionRef out)
{
    if (dc == nullptr || out == nullptr)
        return -1;
    if (dc->clip == nullptr)
        return 0;
    return NativeRegionCombine(out, dc->clip, nullptr, NativeRegionMode::kCopy) ? 1 : -1;
}

namespace {

bool CombineClipWithLogicalRect(NativeDCRef dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
    NativeRegionMode mode)
{
    if (dc == nullptr)
        return false;
    // The corners are given in logical coordinates while the clip is in device ones, so the origin
    // is added before combining.
    RegionPtr rect(NativeRegionCreateRect(DeviceX(dc, left), DeviceY(dc, top), DeviceX(dc, right),
        DeviceY(dc, bottom)));
    return rect != nullptr && NativeDCCombineClipRegion(dc, rect.get(), mode);
}

} // namespace

bool NativeDCExcludeClipRect(NativeDCRef dc, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // On a 100 by 50 bitmap with no clip and a zero origin, excluding 0, 0, 10, 50 leaves columns
    // 10 to 99 visible.
    return CombineClipWithLogicalRect(dc, left, top, right, bottom, NativeRegionMode::kDiff);
}

bool NativeDCIntersectClipRect(NativeDCRef dc, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // Can only shrink the visible area. The result stays a clip even if the rectangle covers the
    // whole bitmap.
    return CombineClipWithLogicalRect(dc, left, top, right, bottom, NativeRegionMode::kAnd);
}

bool NativeDCRectVisible(NativeDCRef dc, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    RegionPtr visible = VisibleRegion(dc);
    if (visible == nullptr)
        return false;
    NativeRegionRect rect{DeviceX(dc, left), DeviceY(dc, top), DeviceX(dc, right), DeviceY(dc, bottom)};
    // A rectangle without width or height covers no pixel. It is judged after the origin is added,
    // in the coordinates of the visible region.
    if (rect.left == rect.right || rect.top == rect.bottom)
        return false;
    return NativeRegionIntersectsRect(visible.get(), rect);
}

// --- pixels ---

NativeColor NativeDCGetPixel(NativeDCRef dc, int32_t x, int32_t y)
{
    int32_t dx = 0, dy = 0;
    // A pixel hidden by the clip cannot be read either and gives the invalid colour, like one
    // outside the bitmap.
    if (!VisibleDevicePixel(dc, x, y, &dx, &dy))
        return kNativeInvalidColor;
    return NativePixelToColor(NativeBitmapGetPixel(dc->bitmap, dx, dy));
}

NativeColor NativeDCSetPixel(NativeDCRef dc, int32_t x, int32_t y, NativeColor colour)
{
    int32_t dx = 0, dy = 0;
    if (!VisibleDevicePixel(dc, x, y, &dx, &dy))
        return kNativeInvalidColor;
    // Writes the colour directly; the DC's mix mode does not apply to single pixels set this way.
    NativeBitmapSetPixel(dc->bitmap, dx, dy, NativeColorToPixel(colour));
    return colour & 0xFFFFFF;
}

// --- copies ---

bool NativeDCCopyBits(NativeDCRef destination, int32_t x, int32_t y, int32_t width, int32_t height,
    NativeDCRef source, int32_t sourceX, int32_t sourceY)
{
    // The destination's bitmap is not tested here: without one VisibleRegion answers null and the
    // copy fails below.
    if (destination == nullptr || source == nullptr || source->bitmap == nullptr || width <= 0 || height <= 0)
        return false;
    const int32_t left = DeviceX(destination, x);
    const int32_t top = DeviceY(destination, y);
    // The distance from a destination pixel to its source pixel, in device coordinates. Copying
    // from source x 30 to destination x 10 gives 20, and a source bitmap 100 wide then spans -20
    // to 80 in destination coordinates.
    const int64_t shiftX = int64_t(DeviceX(source, sourceX)) - left;
    const int64_t shiftY = int64_t(DeviceY(source, sourceY)) - top;
    RegionPtr area = VisibleRegion(destination);
    RegionPtr rect(NativeRegionCreateRect(left, top, Wrap(int64_t(left) + width), Wrap(int64_t(top) + height)));
    // The source bitmap's pixels, in destination coordinates.
    RegionPtr sourceArea(NativeRegionCreateRect(0, 0, source->bitmap->width, source->bitmap->height));
    // The order matters: the shifts are checked against the limit before they are narrowed to 32
    // bits for the offset. The area ends up inside the destination's visible region, the requested
    // rectangle and the source bitmap; the source's clip is not consulted. If nothing is left, the
    // copy succeeds without writing.
    if (area == nullptr || rect == nullptr || sourceArea == nullptr
        || std::abs(shiftX) > kNativeRegionCoordinateLimit || std::abs(shiftY) > kNativeRegionCoordinateLimit
        || !NativeRegionOffset(sourceArea.get(), int32_t(-shiftX), int32_t(-shiftY))
        || !NativeRegionCombine(area.get(), area.get(), rect.get(), NativeRegionMode::kAnd)
        || !NativeRegionCombine(area.get(), area.get(), sourceArea.get(), NativeRegionMode::kAnd))
        return false;
    const NativeBitmap* from = source->bitmap;
    // Read every source pixel before writing, so that a copy within one
    // bitmap sees the pixels as they were.
    std::vector<NativeRegionRect> rects = RectsOf(area.get());
    // Holds the pixels packed row after row. The writing loop below goes through the same
    // rectangles in the same order, so no positions need to be stored.
    std::vector<uint32_t> pixels;
    for (const NativeRegionRect& r : rects) {
        for (int32_t row = r.top; row < r.bottom; ++row) {
            // The area was cut to the shifted source bitmap, so row + shiftY and the shifted
            // columns stay within it.
            const uint32_t* line = from->pixels.data() + size_t(row + shiftY) * size_t(from->width);
            pixels.insert(pixels.end(), line + (r.left + shiftX), line + (r.right + shiftX));
        }
    }
    size_t next = 0;
    NativeBitmap* to = destination->bitmap;
    for (const NativeRegionRect& r : rects) {
        // The copied pixels may differ along a row, so the record of single-colour rows is dropped
        // for the rows written.
        ForgetPlainRows(to, r.top, r.bottom);
        for (int32_t row = r.top; row < r.bottom; ++row) {
            uint32_t* line = to->pixels.data() + size_t(row) * size_t(to->width);
            // Pixels replace the destination as they are, without the DC's mix mode.
            std::copy(pixels.begin() + next, pixels.begin() + next + size_t(r.right - r.left), line + r.left);
            next += size_t(r.right - r.left);
        }
    }
    return true;
}
