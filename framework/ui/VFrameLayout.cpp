// The frame's geometry: moving and resizing with their invalidations, the
// cached window origin, containment, and the conversions between local,
// window, top-window and screen coordinates. The native window's place and
// style come from the native window's answers (FrameWindowHooks.h).
#include "framework/ui/VFrame.h"

#include "framework/ui/FrameWindowHooks.h"
#include "framework/ui/VView.h"

#include "framework/graphics/GeometryArithmetic.h"
#include "framework/graphics/VPoint.h"
#include "framework/graphics/VRect.h"

#include "framework/core/VSystem.h"
#include "platform/native/NativeMessage.h"

namespace {

// How close (on both axes) a frame's corner must be to the window's
// bottom-right corner to touch the grow box.
constexpr int64_t kGrowBoxReach = 2;

} // namespace

// --- moving and resizing ---

void VFrame::MoveTo(int32_t x, int32_t y, int16_t redraw)
{
    // An unchanged position costs no invalidation.
    if (x == fX && y == fY)
        return;
    // Without a parent the frame is the origin of its own window coordinates, so the cached origin
    // is 0, 0 whatever its position, and nothing is invalidated.
    if (fParent == nullptr) {
        fX = x;
        fY = y;
        fWindowX = 0;
        fWindowY = 0;
        return;
    }
    // The old area must be invalidated before fX and fY change, since the frame keeps no record of
    // its former place. The new area follows below with the caller's own redraw mode.
    if (redraw != kInvalidateNone)
        InvalidateAll(kInvalidateLater);
    fX = x;
    fY = y;
    UpdateWindowOrigin(fParent->IsScroller());
    InvalidateAll(redraw);
}

void VFrame::Resize(int32_t width, int32_t height, int16_t redraw)
{
    if (width == fWidth && height == fHeight)
        return;
    // As in MoveTo, the old extent is invalidated before it is overwritten; when the frame
    // shrinks, the strip it gives up is covered only by this call.
    if (IsShown() && redraw != kInvalidateNone)
        InvalidateAll(kInvalidateLater);
    fWidth = width;
    fHeight = height;
    if (IsShown())
        InvalidateAll(redraw);
}

void VFrame::UpdateWindowOrigin(bool parentIsScroller)
{
    // A frame without a parent keeps its cached origin as it is; MoveTo sets that to zero itself.
    if (fParent == nullptr)
        return;
    int32_t parentX = 0, parentY = 0;
    // Builds on the parent's own window origin, so that one has to be up to date first. With the
    // parent at 100, fX 30 and a scroll position of 50, the result is 80.
    fParent->GetWindowOrigin(&parentX, &parentY);
    int64_t x = int64_t(parentX) + fX;
    int64_t y = int64_t(parentY) + fY;
    if (parentIsScroller) {
        int32_t scrollX = 0, scrollY = 0;
        fParent->GetScrollPosition(&scrollX, &scrollY);
        x -= scrollX;
        y -= scrollY;
    }
    fWindowX = Wrap32(x);
    fWindowY = Wrap32(y);
}

// --- containment ---

bool VFrame::ContainsLocalPoint(const VPoint& point) const
{
    // The right and bottom edges are outside: a width of 10 holds x from 0 to 9, and a width of 0
    // holds no point.
    return point.X() >= 0 && point.X() < fWidth && point.Y() >= 0 && point.Y() < fHeight;
}

bool VFrame::ContainsPoint(const VPoint& point) const
{
    // The point is in the parent's coordinates, like fX and fY. The sums are made in 64 bits so
    // that a frame near the 32-bit limit does not overflow.
    const int64_t px = point.X();
    const int64_t py = point.Y();
    return px >= fX && px < int64_t(fX) + fWidth && py >= fY && py < int64_t(fY) + fHeight;
}

bool VFrame::Overlaps(const VFrame& other) const
{
    // Window coordinates let frames with different parents be compared. Edges count as
    // overlapping: a frame from 0 to 10 overlaps one that starts at 10.
    const int64_t left = fWindowX;
    const int64_t top = fWindowY;
    const int64_t otherLeft = other.fWindowX;
    const int64_t otherTop = other.fWindowY;
    return left <= otherLeft + other.fWidth && otherLeft <= left + fWidth && top <= otherTop + other.fHeight
        && otherTop <= top + fHeight;
}

bool VFrame::TouchesGrowBox() const
{
    void* native = GetNativeWindow();
    const VFrame* window = WindowFrame();
    if (native == nullptr || window == nullptr || !CurrentFrameNativeWindow().IsResizable(native))
        return false;
    // Distance between the right edges, negative while the frame ends inside the window. In a
    // window ending at 400, a frame ending at 399 gives -1 and is within reach; one ending at 397
    // gives -3 and is not.
    const int64_t dx = int64_t(fWindowX) + fWidth - (int64_t(window->fWindowX) + window->fWidth);
    const int64_t dy = int64_t(fWindowY) + fHeight - (int64_t(window->fWindowY) + window->fHeight);
    return dx >= -kGrowBoxReach && dx <= kGrowBoxReach && dy >= -kGrowBoxReach && dy <= kGrowBoxReach;
}

// --- rectangles and origins ---

VRect VFrame::Frame() const
{
    // In the parent's coordinates, whereas Bounds gives the same size in the frame's own, starting
    // at 0, 0.
    return VRect(fX, fY, fWidth, fHeight);
}

VRect VFrame::Bounds() const
{
    return VRect(0, 0, fWidth, fHeight);
}

void VFrame::GetWindowOrigin(int32_t* x, int32_t* y) const
{
    // Either pointer may be null when the caller needs just one coordinate.
    if (x != nullptr)
        *x = fWindowX;
    if (y != nullptr)
        *y = fWindowY;
}

void VFrame::GetWindowOriginAsPoint(VPoint& out) const
{
    out.SetPosition(fWindowX, fWindowY);
}

void VFrame::GetPosition(int32_t* x, int32_t* y) const
{
    if (x != nullptr)
        *x = fX;
    if (y != nullptr)
        *y = fY;
}

void VFrame::GetPositionAsPoint(VPoint& out) const
{
    out.SetPosition(fX, fY);
}

void VFrame::GetGlobalOrigin(int32_t* x, int32_t* y) const
{
    int32_t globalX = fWindowX;
    int32_t globalY = fWindowY;
    void* native = GetNativeWindow();
    // Without a native window the plain window coordinates are the answer. Otherwise the
    // conversion rewrites both values in place, and the port corner, if there is one, is
    // subtracted: 230 on screen with a corner of 5 gives 225.
    if (native != nullptr) {
        NativeClientToScreen(native, &globalX, &globalY);
        int32_t cornerX = 0, cornerY = 0;
        if (CurrentFrameNativeWindow().PortCorner(native, &cornerX, &cornerY)) {
            globalX = Wrap32(int64_t(globalX) - cornerX);
            globalY = Wrap32(int64_t(globalY) - cornerY);
        }
    }
    if (x != nullptr)
        *x = globalX;
    if (y != nullptr)
        *y = globalY;
}

void VFrame::GetGlobalOriginAsPoint(VPoint& out) const
{
    int32_t x = 0, y = 0;
    GetGlobalOrigin(&x, &y);
    out.SetPosition(x, y);
}

void VFrame::ConvertPointTo(const VFrame* other, VPoint& point) const
{
    int32_t x = 0, y = 0;
    // Goes by way of the screen: this frame's global origin is added and the other's subtracted.
    // With origins 150 and 100, a local x of 10 becomes 60. A null other leaves the point in
    // global coordinates.
    GetGlobalOrigin(&x, &y);
    int64_t dx = x;
    int64_t dy = y;
    if (other != nullptr) {
        other->GetGlobalOrigin(&x, &y);
        dx -= x;
        dy -= y;
    }
    point.Offset(Wrap32(dx), Wrap32(dy));
}

void VFrame::ConvertShapeTo(const VFrame* other, VShape& shape) const
{
    // Only the position is converted; the shape's size is left alone.
    VPoint corner(shape.X(), shape.Y());
    ConvertPointTo(other, corner);
    shape.SetPosition(corner.X(), corner.Y());
}

void VFrame::GetOriginInTopWindow(int32_t* x, int32_t* y) const
{
    int32_t topX = fWindowX;
    int32_t topY = fWindowY;
    void* native = GetNativeWindow();
    int32_t offsetX = 0, offsetY = 0;
    // If there is no native window, or it gives no offset, the origin within the frame's own
    // window is returned unchanged.
    if (native != nullptr && CurrentFrameNativeWindow().OriginInTopWindow(native, &offsetX, &offsetY)) {
        topX = Wrap32(int64_t(topX) + offsetX);
        topY = Wrap32(int64_t(topY) + offsetY);
    }
    if (x != nullptr)
        *x = topX;
    if (y != nullptr)
        *y = topY;
}

void VFrame::GetOriginInTopWindowAsPoint(VPoint& out) const
{
    int32_t x = 0, y = 0;
    GetOriginInTopWindow(&x, &y);
    out.SetPosition(x, y);
}

// --- the mouse ---

bool VFrame::IsMirrored() const
{
    void* native = GetNativeWindow();
    return native != nullptr && CurrentFrameNativeWindow().IsRightToLeft(native);
}

void VFrame::GetMouseLocal(int32_t* x, int32_t* y) const
{
    int32_t mouseX = 0, mouseY = 0;
    VSystem::GetMousePosition(&mouseX, &mouseY);
    int32_t originX = 0, originY = 0;
    GetGlobalOrigin(&originX, &originY);
    // In a right-to-left window local x grows leftward, so the subtraction is turned round: origin
    // 500 and mouse 480 give 20. The vertical axis is the same in both cases.
    const int64_t localX = IsMirrored() ? int64_t(originX) - mouseX : int64_t(mouseX) - originX;
    if (x != nullptr)
        *x = Wrap32(localX);
    if (y != nullptr)
        *y = Wrap32(int64_t(mouseY) - originY);
}
