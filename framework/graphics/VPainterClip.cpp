// The painter's clip: the stack of saved clip regions, clipping to shapes,
// regions and frames (intersecting with the clip or replacing it),
// visibility questions, regions mapped by the transform and single pixels.
#include "framework/graphics/VPainter.h"

#include "framework/graphics/GeometryArithmetic.h"
#include "framework/graphics/GraphicsWindowLayer.h"
#include "framework/graphics/VRegion.h"

#include <algorithm>
#include <vector>

namespace {

// The corner and size GetClip falls back on: -32768 + 65535 = 32767, so the rectangle runs from
// -32768 to 32767 on both axes.
constexpr int32_t kNoClipCorner = -32768;
constexpr int32_t kNoClipSize = 65535;

// The frame's corner in the device context (its place in its window less
// the buffer offset) and its size; false when its place is unknown.
bool FrameInDevice(const VPainter& painter, const VFrame& frame, int64_t* left, int64_t* top, int32_t* width,
    int32_t* height)
{
    // The subtraction is done in 64 bits because a far negative place less a positive offset could
    // leave the 32-bit range. A frame at 100 with a buffer offset of 30 gives 70. On false, left
    // and top are not written.
    int32_t x = 0, y = 0;
    if (!GetFrameWindowBounds(frame, &x, &y, width, height))
        return false;
    int32_t bufferX = 0, bufferY = 0;
    painter.GetBufferOffset(&bufferX, &bufferY);
    *left = int64_t(x) - bufferX;
    *top = int64_t(y) - bufferY;
    return true;
}

} // namespace

// Returns a new region that the caller must delete, or null when there is no source or a native
// step fails; the source itself is never altered. ClipToScaledRegion hands the result to a
// NativeRegionPtr for that reason.
NativeRegionRef VPainter::MapRegion(const VRegion& region, bool scale) const
{
    NativeRegionRef source = region.RegionHandle();
    if (source == nullptr)
        return nullptr;
    if (!scale || !IsScaling()) {
        NativeRegionRef copy = NativeRegionCreateCopy(source);
        // A copy that could not be moved is deleted here, so that it neither leaks nor reaches the
        // caller in the wrong place.
        if (copy != nullptr && !NativeRegionOffset(copy, fOriginX, fOriginY)) {
            NativeRegionDelete(copy);
            return nullptr;
        }
        return copy;
    }
    // Each rectangle's edges, relative to the box's corner, times the
    // combined factor; the box's corner mapped as a point.
    const NativeRegionRect box = NativeRegionBounds(source);
    // Asked without a buffer, the call gives only the number of rectangles; the second call fills
    // the vector sized from it.
    const int32_t count = NativeRegionGetRects(source, nullptr, 0);
    std::vector<NativeRegionRect> rects(size_t(count > 0 ? count : 0));
    NativeRegionGetRects(source, rects.data(), int32_t(rects.size()));
    const int32_t cornerX = MapX(box.left);
    const int32_t cornerY = MapY(box.top);
    for (NativeRegionRect& r : rects) {
        // Edges are scaled as distances, not widths, so neighbours sharing an edge still share it
        // afterwards. With factor 2, box.left 10 and cornerX 25, the spans 10..14 and 14..20
        // become 25..33 and 33..45.
        r.left = Wrap32(int64_t(cornerX) + ScaleWidth(Wrap32(int64_t(r.left) - box.left)));
        r.right = Wrap32(int64_t(cornerX) + ScaleWidth(Wrap32(int64_t(r.right) - box.left)));
        r.top = Wrap32(int64_t(cornerY) + ScaleHeight(Wrap32(int64_t(r.top) - box.top)));
        r.bottom = Wrap32(int64_t(cornerY) + ScaleHeight(Wrap32(int64_t(r.bottom) - box.top)));
    }
    return NativeRegionCreateFromRects(rects.data(), int32_t(rects.size()));
}

// --- the clip stack ---

void VPainter::SaveClip(bool exclude)
{
    NativeRegionRef copy = NativeRegionCreateEmpty();
    // Only the answer 1 means that a region was read. Otherwise null is pushed, so this save still
    // has its own entry for RestoreClip to pop.
    if (copy != nullptr && NativeDCGetClipRegion(fCurrentDC, copy) != 1) {
        NativeRegionDelete(copy);
        copy = nullptr;
    }
    // Once pushed, the copy belongs to the stack; after a failed push it is still ours to delete,
    // and the exclusion is skipped.
    if (!fClipStack.PushHandle(copy)) {
        NativeRegionDelete(copy);
        return;
    }
    // The clip lies wholly inside its own bounding box, so taking that box away leaves nothing to
    // draw on until the clip is restored or replaced.
    if (exclude && copy != nullptr) {
        const NativeRegionRect box = NativeRegionBounds(copy);
        NativeRegionPtr rect(NativeRegionCreateRect(box.left, box.top, box.right, box.bottom));
        NativeDCCombineClipRegion(fCurrentDC, rect.get(), NativeRegionMode::kDiff);
    }
}

// Takes back the newest entry, so calls must pair with SaveClip in reverse order. The popped
// region is owned here and is deleted on return.
void VPainter::RestoreClip()
{
    NativeRegionPtr saved(fClipStack.PopHandle<NativeRegion>());
    NativeDCSelectClipRegion(fCurrentDC, saved.get());
}

// --- clipping ---

void VPainter::ClipToNativeRegion(NativeRegionRef deviceRegion, bool intersect)
{
    // The ClipTo methods all end here. A null region leaves the clip as it was, even when
    // replacing, so a failed mapping or copy changes nothing. The region stays the caller's.
    if (fCurrentDC == nullptr || deviceRegion == nullptr)
        return;
    if (intersect)
        NativeDCCombineClipRegion(fCurrentDC, deviceRegion, NativeRegionMode::kAnd);
    else
        NativeDCSelectClipRegion(fCurrentDC, deviceRegion);
}

void VPainter::ClipToDeviceEdges(int32_t left, int32_t top, int32_t right, int32_t bottom, bool intersect)
{
    NativeRegionPtr rect(NativeRegionCreateRect(left, top, right, bottom));
    ClipToNativeRegion(rect.get(), intersect);
}

void VPainter::ClipToRect(const VShape& rect, bool intersect)
{
    int32_t left, top, right, bottom;
    MapRect(rect.X(), rect.Y(), rect.Width(), rect.Height(), &left, &top, &right, &bottom);
    ClipToDeviceEdges(left, top, right, bottom, intersect);
}

// Takes the shape as device coordinates, bypassing the transform that ClipToRect applies.
void VPainter::ClipToDeviceRect(const VShape& rect, bool intersect)
{
    ClipToDeviceEdges(rect.X(), rect.Y(), Wrap32(int64_t(rect.X()) + rect.Width()),
        Wrap32(int64_t(rect.Y()) + rect.Height()), intersect);
}

void VPainter::ClipToScaledRegion(const VRegion& region, bool intersect)
{
    NativeRegionPtr mapped(MapRegion(region, true));
    ClipToNativeRegion(mapped.get(), intersect);
}

void VPainter::ClipToDeviceRegion(const VRegion& region, bool intersect)
{
    ClipToNativeRegion(region.RegionHandle(), intersect);
}

void VPainter::ClipToFrame(const VFrame& frame, const VShape* rect, bool intersect)
{
    int64_t left = 0, top = 0;
    int32_t width = 0, height = 0;
    if (!FrameInDevice(*this, frame, &left, &top, &width, &height))
        return;
    int64_t right = left + width;
    int64_t bottom = top + height;
    if (rect != nullptr) {
        // The rectangle in the frame's coordinates, within the frame.
        const int64_t rectLeft = left + rect->X();
        const int64_t rectTop = top + rect->Y();
        // A frame at 100 of width 50 with a rect at 40 of width 30 gives 140..150, the part inside
        // the frame.
        right = std::min(right, rectLeft + rect->Width());
        bottom = std::min(bottom, rectTop + rect->Height());
        left = std::max(left, rectLeft);
        top = std::max(top, rectTop);
        // A rect wholly outside would cross the edges: at 60 in that frame, left is 160 and right
        // 150. Raising right to 160 makes the result empty instead.
        right = std::max(right, left);
        bottom = std::max(bottom, top);
    }
    ClipToDeviceEdges(ClampTo32(left), ClampTo32(top), ClampTo32(right), ClampTo32(bottom), intersect);
}

void VPainter::ClipToFrameRegion(const VFrame& frame, const VRegion& region, bool intersect)
{
    int64_t left = 0, top = 0;
    int32_t width = 0, height = 0;
    if (!FrameInDevice(*this, frame, &left, &top, &width, &height) || region.RegionHandle() == nullptr)
        return;
    // Offsetting works in place, so a copy is moved and the caller's region keeps its frame
    // coordinates.
    NativeRegionPtr moved(NativeRegionCreateCopy(region.RegionHandle()));
    if (moved == nullptr || !NativeRegionOffset(moved.get(), Wrap32(left), Wrap32(top)))
        return;
    ClipToNativeRegion(moved.get(), intersect);
}

// --- questions ---

void VPainter::GetClip(VRegion& out) const
{
    // The native call fills the handle directly, so the VRegion must then refresh its bounds.
    if (NativeDCGetClipRegion(fCurrentDC, out.RegionHandle()) == 1)
        out.UpdateBounds();
    else
        out.CopyFromRect(kNoClipCorner, kNoClipCorner, kNoClipSize, kNoClipSize);
}

bool VPainter::ClipIntersects(const VRegion& region) const
{
    if (fCurrentDC == nullptr || region.RegionHandle() == nullptr)
        return false;
    NativeRegionPtr clip(NativeRegionCreateEmpty());
    const int32_t answer = NativeDCGetClipRegion(fCurrentDC, clip.get());
    // Answer 0 is taken as no clip set: any region that isn't empty then intersects.
    if (answer == 0)
        return !NativeRegionIsEmpty(region.RegionHandle());
    // The result goes into the local copy, leaving the context's clip and the caller's region
    // untouched.
    if (answer != 1
        || !NativeRegionCombine(clip.get(), clip.get(), region.RegionHandle(), NativeRegionMode::kAnd))
        return false;
    return !NativeRegionIsEmpty(clip.get());
}

// Maps the shape as ClipToRect does, so both speak of the same device rectangle.
bool VPainter::IsRectVisible(const VShape& rect) const
{
    int32_t left, top, right, bottom;
    MapRect(rect.X(), rect.Y(), rect.Width(), rect.Height(), &left, &top, &right, &bottom);
    return NativeDCRectVisible(fCurrentDC, left, top, right, bottom);
}

bool VPainter::IsDeviceRectVisible(const VShape& rect) const
{
    return NativeDCRectVisible(fCurrentDC, rect.X(), rect.Y(), Wrap32(int64_t(rect.X()) + rect.Width()),
        Wrap32(int64_t(rect.Y()) + rect.Height()));
}

bool VPainter::IsFrameVisible(const VFrame& frame) const
{
    int64_t x = 0, y = 0;
    int32_t width = 0, height = 0;
    // A frame whose place is unknown counts as not visible.
    if (!FrameInDevice(*this, frame, &x, &y, &width, &height))
        return false;
    const int32_t left = Wrap32(x);
    const int32_t top = Wrap32(y);
    return NativeDCRectVisible(fCurrentDC, left, top, Wrap32(int64_t(left) + width), Wrap32(int64_t(top) + height));
}

// --- pixels ---

uint32_t VPainter::GetPixel(int32_t x, int32_t y) const
{
    // Only the origin is added, with no scaling: x 3 with origin 5 reads device column 8. SetPixel
    // does the same, so equal coordinates address the same pixel.
    return NativeDCGetPixel(fCurrentDC, Wrap32(int64_t(x) + fOriginX), Wrap32(int64_t(y) + fOriginY));
}

void VPainter::SetPixel(int32_t x, int32_t y, uint32_t colour)
{
    NativeDCSetPixel(fCurrentDC, Wrap32(int64_t(x) + fOriginX), Wrap32(int64_t(y) + fOriginY), colour);
}
