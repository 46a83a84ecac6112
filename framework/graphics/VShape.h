// The base of every shape: one bounding box in integer pixels, x and y the
// top-left corner, the right edge x + width and the bottom edge y + height
// both excluded. A shape is empty when its width or height is 0 or less.
// The four-value constructor stores the sizes' absolute values; the
// setters store what they are given. Shapes are plain values owned by
// their creator; they do not stream (the root class's operations answer -2)
// unless a subclass says otherwise.
#pragma once

#include "framework/core/VObject.h"

class VFrame;
class VPoint;
struct Rect;
struct WinRect;

class VShape : public VObject {
public:
    VShape() = default;
    VShape(int32_t x, int32_t y, int32_t width, int32_t height);
    VShape(const VShape& other);
    ~VShape() override = default;

    // --- the shape operations subclasses may override ---
    virtual void SetPosition(int32_t x, int32_t y);
    virtual void SetSize(int32_t width, int32_t height);
    virtual bool ContainsPoint(const VPoint& point) const;
    // The point relative to the corner: 0 <= x < width, 0 <= y < height.
    virtual bool ContainsLocalPoint(const VPoint& point) const;
    // Moves each edge inward by (dx, dy); negative values grow the shape.
    virtual void Inset(int32_t dx, int32_t dy);
    // Edges that only touch count; empty shapes are not excluded.
    virtual bool Intersects(const VShape& other) const;
    virtual void SetEmpty();
    virtual bool IsEmpty() const;

    // --- box arithmetic, through SetPosition and SetSize ---
    // Moves the shape by the offset through its own SetPosition (a region
    // moves its area with it), even by (0, 0). The sums wrap as 32-bit
    // numbers do: a far offset gives a far position, never a fault.
    void CallMoveWithOffset(int32_t dx, int32_t dy)
    {
        SetPosition(int32_t(uint32_t(fX) + uint32_t(dx)), int32_t(uint32_t(fY) + uint32_t(dy)));
    }
    void AssignBounds(const VShape& other);
    void SetBounds(int32_t x, int32_t y, int32_t width, int32_t height);
    // The smallest box holding both; empty operands are not skipped.
    VShape& UnionWith(const VShape& other);
    // The common part; 0, 0, 0, 0 when the boxes do not overlap (touching
    // edges do not overlap).
    VShape& IntersectWith(const VShape& other);
    // From the frame's position and size; unchanged while no frame reader
    // is registered (GraphicsWindowLayer.h).
    void SetFromFrame(const VFrame& frame);

    bool Equals(const VShape& other) const;
    bool Differs(const VShape& other) const { return !Equals(other); }

    // The box as a toolbox rectangle, each edge truncated to 16 bits.
    void GetQDRect(Rect* out) const;
    void GetWinRect(WinRect* out) const;

    int32_t X() const { return fX; }
    int32_t Y() const { return fY; }
    int32_t Width() const { return fWidth; }
    int32_t Height() const { return fHeight; }

protected:
    // Copies the box only; subclasses with more state define their own.
    VShape& operator=(const VShape& other);
    // Stores the box without the virtual setters' side effects.
    void StoreBounds(int32_t x, int32_t y, int32_t width, int32_t height);

private:
    int32_t fX = 0;
    int32_t fY = 0;
    int32_t fWidth = 0;
    int32_t fHeight = 0;
};
