/*
 * Answers point and overlap questions about a bounding box and changes it by edge arithmetic.
 * Right and bottom edges are worked out in 64 bits and wrapped only when stored, so boxes near the
 * 32-bit limits still compare correctly. Assignment, SetEmpty and Inset write the fields directly,
 * while the other box operations end in the virtual SetPosition and then SetSize, so a subclass
 * override sees them as two separate calls.
 */
#include "framework/graphics/VShape.h"

#include "framework/graphics/GeometryArithmetic.h"
#include "framework/graphics/GeometryRecords.h"
#include "framework/graphics/GraphicsWindowLayer.h"
#include "framework/graphics/VPoint.h"

#include <algorithm>

// A negative size is mirrored, not moved: x 10 with width -5 covers 10 to 15, since the corner
// stays where it was given.
VShape::VShape(int32_t x, int32_t y, int32_t width, int32_t height)
    : fX(x)
    , fY(y)
    , fWidth(Abs32(width))
    , fHeight(Abs32(height))
{
}

// The root object is built afresh; only the box is copied, and a negative size set earlier stays
// negative here.
VShape::VShape(const VShape& other)
    : VObject()
    , fX(other.fX)
    , fY(other.fY)
    , fWidth(other.fWidth)
    , fHeight(other.fHeight)
{
}

VShape& VShape::operator=(const VShape& other)
{
    StoreBounds(other.fX, other.fY, other.fWidth, other.fHeight);
    return *this;
}

void VShape::StoreBounds(int32_t x, int32_t y, int32_t width, int32_t height)
{
    fX = x;
    fY = y;
    fWidth = width;
    fHeight = height;
}

// --- shape operations ---

void VShape::SetPosition(int32_t x, int32_t y)
{
    fX = x;
    fY = y;
}

void VShape::SetSize(int32_t width, int32_t height)
{
    fWidth = width;
    fHeight = height;
}

bool VShape::ContainsPoint(const VPoint& point) const
{
    // With x 2147483640 and width 100 the right edge does not fit 32 bits; a 32-bit sum would put
    // it left of x. A width or height of 0 or less holds no point.
    const int64_t px = point.X(), py = point.Y();
    return fX <= px && px < int64_t(fX) + fWidth && fY <= py && py < int64_t(fY) + fHeight;
}

bool VShape::ContainsLocalPoint(const VPoint& point) const
{
    return 0 <= point.X() && point.X() < fWidth && 0 <= point.Y() && point.Y() < fHeight;
}

void VShape::Inset(int32_t dx, int32_t dy)
{
    // A box 10 wide inset by 3 becomes 4 wide; by 6 it becomes -2, which counts as empty and is
    // not clamped.
    fX = Wrap32(int64_t(fX) + dx);
    fY = Wrap32(int64_t(fY) + dy);
    fWidth = Wrap32(int64_t(fWidth) - 2 * int64_t(dx));
    fHeight = Wrap32(int64_t(fHeight) - 2 * int64_t(dy));
}

bool VShape::Intersects(const VShape& other) const
{
    // Boxes spanning 0 to 10 and 10 to 20 intersect here, yet IntersectWith gives an empty result
    // for them.
    return other.fX <= int64_t(fX) + fWidth && fX <= int64_t(other.fX) + other.fWidth
        && other.fY <= int64_t(fY) + fHeight && fY <= int64_t(other.fY) + other.fHeight;
}

void VShape::SetEmpty()
{
    StoreBounds(0, 0, 0, 0);
}

bool VShape::IsEmpty() const
{
    return fWidth <= 0 || fHeight <= 0;
}

// --- box arithmetic ---

void VShape::AssignBounds(const VShape& other)
{
    // Read first: other may be this shape.
    const int32_t x = other.fX, y = other.fY, width = other.fWidth, height = other.fHeight;
    SetPosition(x, y);
    SetSize(width, height);
}

void VShape::SetBounds(int32_t x, int32_t y, int32_t width, int32_t height)
{
    SetPosition(x, y);
    SetSize(width, height);
}

VShape& VShape::UnionWith(const VShape& other)
{
    // Every edge is taken before the setters run, as they overwrite the fields and other may be
    // this shape. An empty box at the origin still counts: joined with (50, 50, 10, 10) it gives
    // (0, 0, 60, 60).
    const int64_t left = std::min(fX, other.fX);
    const int64_t top = std::min(fY, other.fY);
    const int64_t right = std::max(int64_t(fX) + fWidth, int64_t(other.fX) + other.fWidth);
    const int64_t bottom = std::max(int64_t(fY) + fHeight, int64_t(other.fY) + other.fHeight);
    SetPosition(int32_t(left), int32_t(top));
    SetSize(Wrap32(right - left), Wrap32(bottom - top));
    return *this;
}

VShape& VShape::IntersectWith(const VShape& other)
{
    const int64_t left = std::max(fX, other.fX);
    const int64_t top = std::max(fY, other.fY);
    const int64_t right = std::min(int64_t(fX) + fWidth, int64_t(other.fX) + other.fWidth);
    const int64_t bottom = std::min(int64_t(fY) + fHeight, int64_t(other.fY) + other.fHeight);
    // (0, 0, 10, 10) with (6, 4, 10, 10) leaves edges 6, 4, 10, 10, so a box 4 wide and 6 high.
    if (left < right && top < bottom) {
        SetPosition(int32_t(left), int32_t(top));
        SetSize(Wrap32(right - left), Wrap32(bottom - top));
    } else {
        SetPosition(0, 0);
        SetSize(0, 0);
    }
    return *this;
}

void VShape::SetFromFrame(const VFrame& frame)
{
    int32_t x = 0, y = 0, width = 0, height = 0;
    if (!GetFrameBounds(frame, &x, &y, &width, &height))
        return;
    SetPosition(x, y);
    SetSize(width, height);
}

bool VShape::Equals(const VShape& other) const
{
    return fX == other.fX && fY == other.fY && fWidth == other.fWidth && fHeight == other.fHeight;
}

void VShape::GetQDRect(Rect* out) const
{
    // Edges beyond 16 bits come out wrapped, not clamped: x 40000 becomes -25536.
    out->top = int16_t(fY);
    out->left = int16_t(fX);
    out->bottom = int16_t(Wrap32(int64_t(fY) + fHeight));
    out->right = int16_t(Wrap32(int64_t(fX) + fWidth));
}

void VShape::GetWinRect(WinRect* out) const
{
    out->left = fX;
    out->top = fY;
    out->right = Wrap32(int64_t(fX) + fWidth);
    out->bottom = Wrap32(int64_t(fY) + fHeight);
}
