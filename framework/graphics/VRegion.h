// An arbitrary area: a set of pixels of any shape, kept as a native region
// with the bounding box every shape carries. The box is recomputed from the
// region after every change of the area (0, 0, 0, 0 when it is empty);
// SetSize and Inset do not change a region. A region either owns its
// native handle (and deletes it) or borrows one that belongs to someone
// else and only operates on it. When no native region could be made the
// object holds none: its box is 0, 0, 0, 0, it contains and intersects
// nothing, and combinations into it have no effect.
//
// Stored form (ToHandle, FromHandle), in the machine's own byte order: the
// tag 'Wrgn' (32 bits), then the region data: a 32-byte header (header
// size 32, type 1 for rectangles, rectangle count, size of the rectangles
// in bytes, bounding rectangle) followed by that many rectangles (left,
// top, right, bottom, 32 bits each).
#pragma once

#include "framework/graphics/VShape.h"
#include "platform/native/NativeRegion.h"

class VOval;
class VPolygon;
class VRoundRect;

constexpr int32_t kRegionBlockTag = FourCC("Wrgn");
constexpr int32_t kRegionDataHeaderSize = 32;
constexpr int32_t kRegionDataRectangles = 1;
constexpr int32_t kRegionDataRectSize = 16;

// Answers of FromHandle.
constexpr int16_t kRegionNoErr = 0;
constexpr int16_t kRegionErrMemory = 100;           // no region could be made
constexpr int16_t kRegionErrDamaged = 200;          // header or count do not fit the block
constexpr int16_t kRegionErrNotRegionData = 400;    // no block, or no 'Wrgn' tag

class VRegion : public VShape {
public:
    // Each constructor makes and owns its handle unless it says otherwise.
    VRegion();
    // The rectangle from (x, y) to (x + width, y + height).
    VRegion(int32_t x, int32_t y, int32_t width, int32_t height);
    // The rectangle of the shape's bounding box.
    explicit VRegion(const VShape& shape);
    explicit VRegion(const VOval& oval);
    explicit VRegion(const VRoundRect& roundRect);
    // Through the vertices in order with the nonzero winding rule.
    explicit VRegion(const VPolygon& polygon);
    // A new handle with the same area.
    VRegion(const VRegion& other);
    // Wraps the handle without copying it; deletes it later only when owned.
    VRegion(NativeRegionRef handle, bool owned);
    ~VRegion() override;

    // The other region's area copied into this region's handle (CopyFrom).
    VRegion& operator=(const VRegion& other);

    // --- shape operations ---
    // Moves every pixel by the change of the corner, then stores the corner.
    void SetPosition(int32_t x, int32_t y) override;
    void SetSize(int32_t width, int32_t height) override;
    bool ContainsPoint(const VPoint& point) const override;
    bool ContainsLocalPoint(const VPoint& point) const override;
    void Inset(int32_t dx, int32_t dy) override;
    // Whether any pixel of the shape's bounding box lies in the region.
    bool Intersects(const VShape& other) const override;
    // Owned: a new empty handle replaces the old one; borrowed: the
    // borrowed handle is emptied and kept.
    void SetEmpty() override;
    // True when width and height are both 0.
    bool IsEmpty() const override;

    // --- the handle ---
    // take: the handle becomes this region's (owned), the current one is
    // deleted when owned. Otherwise its area is copied into the current
    // handle and the caller keeps it.
    void SetRegionHandle(NativeRegionRef handle, bool take);
    // replace: the caller gets the handle and the region takes a new empty
    // one; otherwise the region goes on using (and owning) it.
    NativeRegionRef DetachRegionHandle(bool replace);
    NativeRegionRef RegionHandle() const { return fHandle; }
    bool IsOwned() const { return fOwned != 0; }
    void UpdateBounds();

    // --- combinations: the result replaces this region's area ---
    void CopyFrom(const VRegion& other);
    void CopyFromOval(const VOval& oval);
    void CopyFromPolygon(const VPolygon& polygon);
    void CopyFromRoundRect(const VRoundRect& roundRect);
    void CopyFromShape(const VShape& shape);
    // The rectangle as a VRect makes it: sizes by their absolute values.
    void CopyFromRect(int32_t x, int32_t y, int32_t width, int32_t height);

    void XorWith(const VRegion& other);
    void XorWithOval(const VOval& oval);
    void XorWithPolygon(const VPolygon& polygon);
    void XorWithRoundRect(const VRoundRect& roundRect);
    void XorWithShape(const VShape& shape);
    // The rectangle from (x, y) to (x + width, y + height), whatever the signs.
    void XorWithRect(int32_t x, int32_t y, int32_t width, int32_t height);

    // This region minus the other.
    void Subtract(const VRegion& other);
    void SubtractOval(const VOval& oval);
    void SubtractPolygon(const VPolygon& polygon);
    void SubtractRoundRect(const VRoundRect& roundRect);
    void SubtractShape(const VShape& shape);
    void SubtractRect(int32_t x, int32_t y, int32_t width, int32_t height);

    void IntersectWith(const VRegion& other);
    void IntersectWithOval(const VOval& oval);
    void IntersectWithPolygon(const VPolygon& polygon);
    void IntersectWithRoundRect(const VRoundRect& roundRect);
    void IntersectWithShape(const VShape& shape);
    void IntersectWithRect(int32_t x, int32_t y, int32_t width, int32_t height);

    void UnionWith(const VRegion& other);
    void UnionWithOval(const VOval& oval);
    void UnionWithPolygon(const VPolygon& polygon);
    void UnionWithRoundRect(const VRoundRect& roundRect);
    void UnionWithShape(const VShape& shape);
    void UnionWithRect(int32_t x, int32_t y, int32_t width, int32_t height);

    // --- stored form ---
    // A new block of the memory manager; null without a handle or memory.
    Handle ToHandle() const;
    // Takes the area stored in the block (which stays the caller's). On any
    // error the region is unchanged.
    [[nodiscard]] int16_t FromHandle(Handle block);

private:
    // Combines a temporary region into this one and deletes the temporary.
    void CombineTemporary(NativeRegionRef temporary, NativeRegionMode mode);
    void Combine(NativeRegionRef other, NativeRegionMode mode);

    NativeRegionRef fHandle = nullptr;
    uint8_t fOwned = 0;
};
