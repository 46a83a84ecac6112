/*
 * Wraps a native region and keeps the shape's box in step with it. Shapes are first turned into
 * temporary native regions by the New...Region helpers; CombineTemporary merges such a temporary
 * into fHandle and deletes it, while Combine works with another region's handle and leaves that
 * alone. Both finish with UpdateBounds, which any new code that changes the area must call too,
 * since the position, size and emptiness answers come from the stored box and not from the handle.
 * fOwned decides whether fHandle is deleted.
 */
#include "framework/graphics/VRegion.h"

#include "framework/graphics/GeometryArithmetic.h"
#include "framework/graphics/VOval.h"
#include "framework/graphics/VPoint.h"
#include "framework/graphics/VPolygon.h"
#include "framework/graphics/VRect.h"
#include "framework/graphics/VRoundRect.h"

#include "framework/core/VMemoryMgr.h"
#include "platform/toolbox/HandleLockGuard.h"

#include <cstring>
#include <vector>

namespace {

// The right or bottom edge of a box, kept within 32 bits.
int32_t Edge(int32_t start, int32_t size)
{
    // The sum is made in 64 bits: 2147483640 + 100 gives 2147483647 instead of a negative edge.
    return ClampTo32(int64_t(start) + size);
}

NativeRegionRef NewRectRegion(const VShape& shape)
{
    return NativeRegionCreateRect(shape.X(), shape.Y(), Edge(shape.X(), shape.Width()),
        Edge(shape.Y(), shape.Height()));
}

NativeRegionRef NewOvalRegion(const VOval& oval)
{
    return NativeRegionCreateEllipse(oval.X(), oval.Y(), Edge(oval.X(), oval.Width()),
        Edge(oval.Y(), oval.Height()));
}

NativeRegionRef NewRoundRectRegion(const VRoundRect& shape)
{
    return NativeRegionCreateRoundRect(shape.X(), shape.Y(), Edge(shape.X(), shape.Width()),
        Edge(shape.Y(), shape.Height()), shape.CornerWidth(), shape.CornerHeight());
}

NativeRegionRef NewPolygonRegion(const VPolygon& polygon)
{
    Handle block = polygon.VertexBlock();
    // A polygon without vertices gives an empty region, not null. The difference matters in
    // CombineTemporary: intersecting with an empty region clears the area, while null leaves it as
    // it was.
    if (block == nullptr || polygon.CountVertices() == 0)
        return NativeRegionCreateEmpty();
    // The vertex block holds (x, y) pairs of int32, the layout of a region point.
    static_assert(sizeof(NativeRegionPoint) == 2 * sizeof(int32_t));
    // The lock has to last through the create call, which reads the points straight from the
    // block.
    HandleLockGuard lock(block);
    return NativeRegionCreatePolygon(reinterpret_cast<const NativeRegionPoint*>(lock.Data()),
        polygon.CountVertices(), NativeRegionFill::kWinding);
}

// Copies bytes, so the address needs no 32-bit alignment.
void PutLong(char* at, int32_t value)
{
    std::memcpy(at, &value, sizeof value);
}

int32_t GetLong(const char* at)
{
    int32_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

} // namespace

// --- construction ---

VRegion::VRegion()
    : fHandle(NativeRegionCreateEmpty())
    , fOwned(1)
{
}

// The sizes keep their signs here, unlike those of a VRect.
VRegion::VRegion(int32_t x, int32_t y, int32_t width, int32_t height)
    : fHandle(NativeRegionCreateRect(x, y, Edge(x, width), Edge(y, height)))
    , fOwned(1)
{
    UpdateBounds();
}

VRegion::VRegion(const VShape& shape)
    : fHandle(NewRectRegion(shape))
    , fOwned(1)
{
    UpdateBounds();
}

VRegion::VRegion(const VOval& oval)
    : fHandle(NewOvalRegion(oval))
    , fOwned(1)
{
    UpdateBounds();
}

VRegion::VRegion(const VRoundRect& roundRect)
    : fHandle(NewRoundRectRegion(roundRect))
    , fOwned(1)
{
    UpdateBounds();
}

VRegion::VRegion(const VPolygon& polygon)
    : fHandle(NewPolygonRegion(polygon))
    , fOwned(1)
{
    UpdateBounds();
}

// The shape part starts out plain; the box is then read from the copied handle, not from the other
// object.
VRegion::VRegion(const VRegion& other)
    : VShape()
    , fHandle(NativeRegionCreateCopy(other.fHandle))
    , fOwned(1)
{
    UpdateBounds();
}

// The box is computed once here. If the handle's owner changes the area later, UpdateBounds must
// be called to bring the box up to date.
VRegion::VRegion(NativeRegionRef handle, bool owned)
    : fHandle(handle)
    , fOwned(owned ? 1 : 0)
{
    UpdateBounds();
}

VRegion::~VRegion()
{
    if (fOwned != 0)
        NativeRegionDelete(fHandle);
}

VRegion& VRegion::operator=(const VRegion& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

// --- shape operations ---

void VRegion::SetPosition(int32_t x, int32_t y)
{
    if (fHandle == nullptr)
        return;
    // Offsets by the difference from the stored corner: a box at (10, 20) sent to (15, 5) moves by
    // (5, -15). A stale box would therefore move the area to the wrong place.
    NativeRegionOffset(fHandle, ClampTo32(int64_t(x) - X()), ClampTo32(int64_t(y) - Y()));
    StoreBounds(x, y, Width(), Height());
}

void VRegion::SetSize(int32_t, int32_t)
{
}

bool VRegion::ContainsPoint(const VPoint& point) const
{
    return NativeRegionContainsPoint(fHandle, point.X(), point.Y());
}

bool VRegion::ContainsLocalPoint(const VPoint& point) const
{
    // Local points count from the box's corner: with the box at (10, 20), the point (2, 3) tests
    // pixel (12, 23).
    return NativeRegionContainsPoint(fHandle, ClampTo32(int64_t(point.X()) + X()),
        ClampTo32(int64_t(point.Y()) + Y()));
}

void VRegion::Inset(int32_t, int32_t)
{
}

bool VRegion::Intersects(const VShape& other) const
{
    const NativeRegionRect rect{other.X(), other.Y(), Edge(other.X(), other.Width()),
        Edge(other.Y(), other.Height())};
    return NativeRegionIntersectsRect(fHandle, rect);
}

void VRegion::SetEmpty()
{
    // After this an owned region has a different handle, so one obtained earlier from RegionHandle
    // is no longer valid. A borrowed handle stays the same.
    if (fOwned != 0) {
        NativeRegionDelete(fHandle);
        fHandle = NativeRegionCreateEmpty();
    } else {
        NativeRegionSetEmpty(fHandle);
    }
    StoreBounds(0, 0, 0, 0);
}

bool VRegion::IsEmpty() const
{
    // Both must be 0: a box of width 0 and height 5 does not count as empty.
    return Width() == 0 && Height() == 0;
}

// --- the handle ---

void VRegion::SetRegionHandle(NativeRegionRef handle, bool take)
{
    if (take) {
        // Taking the handle already held must not delete it; such a call just turns a borrowed
        // handle into an owned one.
        if (handle != fHandle && fOwned != 0)
            NativeRegionDelete(fHandle);
        fHandle = handle;
        fOwned = 1;
    } else if (handle != fHandle) {
        // A copy reads only its first source, so the second is null.
        NativeRegionCombine(fHandle, handle, nullptr, NativeRegionMode::kCopy);
    }
    UpdateBounds();
}

NativeRegionRef VRegion::DetachRegionHandle(bool replace)
{
    NativeRegionRef handle = fHandle;
    // With replace, ownership passes to the caller and this object will not delete the handle any
    // more. Without it fOwned is untouched, so the caller must not delete an owned handle.
    if (replace) {
        fHandle = NativeRegionCreateEmpty();
        fOwned = 1;
        UpdateBounds();
    }
    return handle;
}

void VRegion::UpdateBounds()
{
    const NativeRegionRect bounds = NativeRegionBounds(fHandle);
    StoreBounds(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
}

// --- combinations ---

void VRegion::Combine(NativeRegionRef other, NativeRegionMode mode)
{
    // The region is both target and first operand, which makes kDiff mean this minus other.
    NativeRegionCombine(fHandle, fHandle, other, mode);
    UpdateBounds();
}

void VRegion::CombineTemporary(NativeRegionRef temporary, NativeRegionMode mode)
{
    // A temporary that could not be made changes nothing. A copy takes its
    // first operand, the temporary.
    if (temporary != nullptr && mode == NativeRegionMode::kCopy)
        NativeRegionCombine(fHandle, temporary, nullptr, mode);
    else if (temporary != nullptr)
        NativeRegionCombine(fHandle, fHandle, temporary, mode);
    // Deleted on every path, so callers hand the temporary over and must not use it afterwards.
    NativeRegionDelete(temporary);
    UpdateBounds();
}

void VRegion::CopyFrom(const VRegion& other)
{
    // Two objects may share one handle when one of them borrows it; then there is nothing to copy.
    // A source without a handle leaves the area unchanged.
    if (other.fHandle != nullptr && other.fHandle != fHandle)
        NativeRegionCombine(fHandle, other.fHandle, nullptr, NativeRegionMode::kCopy);
    UpdateBounds();
}

void VRegion::CopyFromOval(const VOval& oval)
{
    CombineTemporary(NewOvalRegion(oval), NativeRegionMode::kCopy);
}

void VRegion::CopyFromPolygon(const VPolygon& polygon)
{
    CombineTemporary(NewPolygonRegion(polygon), NativeRegionMode::kCopy);
}

void VRegion::CopyFromRoundRect(const VRoundRect& roundRect)
{
    CombineTemporary(NewRoundRectRegion(roundRect), NativeRegionMode::kCopy);
}

void VRegion::CopyFromShape(const VShape& shape)
{
    CombineTemporary(NewRectRegion(shape), NativeRegionMode::kCopy);
}

void VRegion::CopyFromRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // Going through VRect makes the sizes positive: x 10 with width -4 covers 10 to 14.
    CombineTemporary(NewRectRegion(VRect(x, y, width, height)), NativeRegionMode::kCopy);
}

void VRegion::XorWith(const VRegion& other)
{
    // Keeps the pixels that lie in exactly one of the two regions, so a region combined with an
    // equal one becomes empty.
    Combine(other.fHandle, NativeRegionMode::kXor);
}

void VRegion::XorWithOval(const VOval& oval)
{
    CombineTemporary(NewOvalRegion(oval), NativeRegionMode::kXor);
}

void VRegion::XorWithPolygon(const VPolygon& polygon)
{
    CombineTemporary(NewPolygonRegion(polygon), NativeRegionMode::kXor);
}

void VRegion::XorWithRoundRect(const VRoundRect& roundRect)
{
    CombineTemporary(NewRoundRectRegion(roundRect), NativeRegionMode::kXor);
}

void VRegion::XorWithShape(const VShape& shape)
{
    CombineTemporary(NewRectRegion(shape), NativeRegionMode::kXor);
}

void VRegion::XorWithRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // Built without a VRect, so the sizes keep their signs: x 10 with width -4 has the edges 10
    // and 6, not 10 and 14.
    CombineTemporary(NativeRegionCreateRect(x, y, Edge(x, width), Edge(y, height)), NativeRegionMode::kXor);
}

void VRegion::Subtract(const VRegion& other)
{
    Combine(other.fHandle, NativeRegionMode::kDiff);
}

void VRegion::SubtractOval(const VOval& oval)
{
    CombineTemporary(NewOvalRegion(oval), NativeRegionMode::kDiff);
}

void VRegion::SubtractPolygon(const VPolygon& polygon)
{
    CombineTemporary(NewPolygonRegion(polygon), NativeRegionMode::kDiff);
}

void VRegion::SubtractRoundRect(const VRoundRect& roundRect)
{
    CombineTemporary(NewRoundRectRegion(roundRect), NativeRegionMode::kDiff);
}

void VRegion::SubtractShape(const VShape& shape)
{
    CombineTemporary(NewRectRegion(shape), NativeRegionMode::kDiff);
}

void VRegion::SubtractRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    CombineTemporary(NewRectRegion(VRect(x, y, width, height)), NativeRegionMode::kDiff);
}

void VRegion::IntersectWith(const VRegion& other)
{
    // Regions that do not overlap leave an empty area with the box 0, 0, 0, 0.
    Combine(other.fHandle, NativeRegionMode::kAnd);
}

void VRegion::IntersectWithOval(const VOval& oval)
{
    CombineTemporary(NewOvalRegion(oval), NativeRegionMode::kAnd);
}

void VRegion::IntersectWithPolygon(const VPolygon& polygon)
{
    CombineTemporary(NewPolygonRegion(polygon), NativeRegionMode::kAnd);
}

void VRegion::IntersectWithRoundRect(const VRoundRect& roundRect)
{
    CombineTemporary(NewRoundRectRegion(roundRect), NativeRegionMode::kAnd);
}

void VRegion::IntersectWithShape(const VShape& shape)
{
    // Only the shape's bounding box takes part, not its outline; ovals, polygons and rounded
    // rectangles have their own methods for that.
    CombineTemporary(NewRectRegion(shape), NativeRegionMode::kAnd);
}

void VRegion::IntersectWithRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    CombineTemporary(NewRectRegion(VRect(x, y, width, height)), NativeRegionMode::kAnd);
}

void VRegion::UnionWith(const VRegion& other)
{
    // The box spans both parts: joining columns 0 to 10 with 20 to 30 gives a box from 0 to 30,
    // though the gap is not in the region.
    Combine(other.fHandle, NativeRegionMode::kOr);
}

void VRegion::UnionWithOval(const VOval& oval)
{
    CombineTemporary(NewOvalRegion(oval), NativeRegionMode::kOr);
}

void VRegion::UnionWithPolygon(const VPolygon& polygon)
{
    CombineTemporary(NewPolygonRegion(polygon), NativeRegionMode::kOr);
}

void VRegion::UnionWithRoundRect(const VRoundRect& roundRect)
{
    CombineTemporary(NewRoundRectRegion(roundRect), NativeRegionMode::kOr);
}

void VRegion::UnionWithShape(const VShape& shape)
{
    CombineTemporary(NewRectRegion(shape), NativeRegionMode::kOr);
}

void VRegion::UnionWithRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    CombineTemporary(NewRectRegion(VRect(x, y, width, height)), NativeRegionMode::kOr);
}

// --- stored form ---

Handle VRegion::ToHandle() const
{
    if (fHandle == nullptr || gMemoryMgr == nullptr)
        return nullptr;
    // The first call only counts the rectangles; the second fills the array of that size.
    const int32_t count = NativeRegionGetRects(fHandle, nullptr, 0);
    // Tag, header and 16 bytes for each rectangle: three rectangles need 4 + 32 + 48 = 84 bytes.
    // The sum is 64-bit so that the limit test below sees the true size.
    const int64_t size = 4 + int64_t(kRegionDataHeaderSize) + int64_t(count) * kRegionDataRectSize;
    if (size > INT32_MAX)
        return nullptr;
    std::vector<NativeRegionRect> rects(static_cast<size_t>(count));
    NativeRegionGetRects(fHandle, rects.data(), count);

    Handle block = gMemoryMgr->NewHandle(uint32_t(size), 0);
    if (block == nullptr)
        return nullptr;
    const NativeRegionRect bounds = NativeRegionBounds(fHandle);
    // The block is written through its bare pointer without a lock, so keep memory manager calls
    // out of the stretch from here to the return.
    char* at = *block;
    PutLong(at, kRegionBlockTag);
    PutLong(at + 4, kRegionDataHeaderSize);
    PutLong(at + 8, kRegionDataRectangles);
    PutLong(at + 12, count);
    // Fits in 32 bits because the whole size passed the limit test above.
    PutLong(at + 16, count * kRegionDataRectSize);
    PutLong(at + 20, bounds.left);
    PutLong(at + 24, bounds.top);
    PutLong(at + 28, bounds.right);
    PutLong(at + 32, bounds.bottom);
    char* rect = at + 4 + kRegionDataHeaderSize;
    for (const NativeRegionRect& r : rects) {
        PutLong(rect, r.left);
        PutLong(rect + 4, r.top);
        PutLong(rect + 8, r.right);
        PutLong(rect + 12, r.bottom);
        rect += kRegionDataRectSize;
    }
    return block;
}

int16_t VRegion::FromHandle(Handle block)
{
    if (block == nullptr || *block == nullptr || gMemoryMgr == nullptr)
        return kRegionErrNotRegionData;
    HandleLockGuard lock(block);
    const char* data = lock.Data();
    const uint32_t size = gMemoryMgr->GetHandleSize(block);
    // The size test comes first, so the tag is read only when its four bytes exist.
    if (size < 4 || GetLong(data) != kRegionBlockTag)
        return kRegionErrNotRegionData;
    // The header and the rectangle count must fit the block: a damaged
    // block is refused before any rectangle is read.
    if (size < 4u + kRegionDataHeaderSize)
        return kRegionErrDamaged;
    const char* header = data + 4;
    const int32_t headerSize = GetLong(header);
    const int32_t type = GetLong(header + 4);
    const int32_t count = GetLong(header + 8);
    // Dividing the space avoids the overflow that count * 16 could have. A 100-byte block has room
    // for (100 - 4 - 32) / 16 = 4 rectangles, so a count of 5 is refused; spare bytes at the end
    // are accepted.
    const uint32_t room = (size - 4u - kRegionDataHeaderSize) / kRegionDataRectSize;
    if (headerSize != kRegionDataHeaderSize || type != kRegionDataRectangles || count < 0
        || uint32_t(count) > room)
        return kRegionErrDamaged;

    std::vector<NativeRegionRect> rects(static_cast<size_t>(count));
    const char* rect = header + kRegionDataHeaderSize;
    for (NativeRegionRect& r : rects) {
        r = {GetLong(rect), GetLong(rect + 4), GetLong(rect + 8), GetLong(rect + 12)};
        rect += kRegionDataRectSize;
    }
    // The new region is complete before the current one is touched, which is what keeps it
    // unchanged on errors. The stored box is not read; it is recomputed on taking the handle.
    NativeRegionRef region = NativeRegionCreateFromRects(rects.data(), count);
    if (region == nullptr)
        return kRegionErrMemory;
    // A region that borrowed its handle lets go of it here, unchanged, and owns the new one.
    SetRegionHandle(region, /*take=*/true);
    return kRegionNoErr;
}
