// The tracking loops of the window parts.
#include "platform/toolbox/TbWindowTracking.h"

#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbWindowsInternal.h"

#include <algorithm>

namespace {

// Ticks a tracking step waits for input: short enough to follow the mouse.
constexpr uint32_t kTrackStepTicks = 1;

// Saturates to the 16-bit coordinate range, so that 40000 becomes 32767 instead of wrapping to
// -25536.
int16_t Clamp16(int32_t value)
{
    return int16_t(std::clamp<int32_t>(value, -32768, 32767));
}

// The global mouse location.
Point GlobalMouse()
{
    Point mouse{0, 0};
    GrafPtr port = TbGetPort();
    // The port is set aside so that the answer is not relative to a window, and put back
    // afterwards for the caller's drawing.
    TbSetPort(nullptr);
    TbGetMouse(&mouse);
    TbSetPort(port);
    return mouse;
}

// One step: lets input arrive; false once the button is up. The release
// event is then taken out of the queue.
bool StepWhileDown()
{
    // Input is let in before the button is tested, so a release arriving in this step also ends
    // the loop in this step.
    TbPumpInput(kTrackStepTicks);
    if (TbMouseStillDown())
        return true;
    TbFlushEvents(TbEventMaskOf(kTbMouseUpEvent), 0);
    return false;
}

// A null outline hides the one on screen. Without the hook a drag still works, only without
// feedback.
void ShowOutline(RgnHandle outline)
{
    const TbScreenHooks& hooks = TbGetScreenHooks();
    if (hooks.showOutline != nullptr)
        hooks.showOutline(outline, hooks.context);
}

// Keeps a point within a rectangle (its last row and column included).
Point Pin(Point p, const Rect& r)
{
    // An empty rectangle would give std::clamp a lower bound above its upper one, which is
    // undefined, so the point passes unchanged.
    if (r.right <= r.left || r.bottom <= r.top)
        return p;
    return Point{std::clamp<int16_t>(p.v, r.top, int16_t(r.bottom - 1)),
        std::clamp<int16_t>(p.h, r.left, int16_t(r.right - 1))};
}

// The casts to 16 bits keep a negative low half from spilling its sign into the high half: Pack(2,
// -3) is 0x0002FFFD.
int32_t Pack(int32_t high, int32_t low)
{
    return int32_t((uint32_t(uint16_t(high)) << 16) | uint16_t(low));
}

// Follows the mouse over a box while the button is down; whether it was
// released inside.
bool TrackInside(const Rect& box)
{
    while (StepWhileDown()) {
    }
    // Only the place of the release counts; the mouse may leave the box and come back before it.
    return TbPtInRect(GlobalMouse(), box);
}

} // namespace

int32_t TbDragGrayRegion(RgnHandle region, Point start, const Rect& limit, const Rect& slop, int16_t axis)
{
    if (region == nullptr || !TbMouseStillDown())
        return 0;
    RgnHandle outline = TbNewRegion();
    if (outline == nullptr)
        return 0;
    Point mouse = start;
    // The offset from start to the pinned mouse, with the locked axis forced to 0. With start.h 50
    // and limit.right 200, a mouse at 260 is pinned to 199 and gives 149.
    auto offsetOf = [&](Point p) {
        Point pinned = Pin(p, limit);
        int32_t dh = axis == kTbVerticalAxisOnly ? 0 : int32_t(pinned.h) - start.h;
        int32_t dv = axis == kTbHorizontalAxisOnly ? 0 : int32_t(pinned.v) - start.v;
        return std::pair<int32_t, int32_t>(dh, dv);
    };
    auto show = [&](Point p) {
        auto [dh, dv] = offsetOf(p);
        // Each step starts again from the untouched region, because the offset is measured from
        // start and would otherwise add up.
        TbCopyRegion(region, outline);
        TbOffsetRegion(outline, Clamp16(dh), Clamp16(dv));
        ShowOutline(outline);
    };
    show(mouse);
    while (StepWhileDown()) {
        Point now = GlobalMouse();
        if (now.h != mouse.h || now.v != mouse.v) {
            mouse = now;
            show(mouse);
        }
    }
    // Read once more, since the mouse may have moved between the last step of the loop and the
    // release.
    mouse = GlobalMouse();
    ShowOutline(nullptr);
    TbDisposeRegion(outline);
    // The slop test takes the mouse as it is, not pinned: a release beyond limit but within slop
    // still answers the pinned offset.
    if (!TbPtInRect(mouse, slop))
        return kTbDragCancelled;
    auto [dh, dv] = offsetOf(mouse);
    return Pack(dv, dh);
}

void TbDragWindow(WindowPtr window, Point start, const Rect& limits)
{
    if (!TbIsWindow(window))
        return;
    if (!TbIsKeyDown(kTbVirtualKeyControl))
        TbSelectWindow(window);
    TbDragWindowInPlace(window, start, limits);
}

void TbDragWindowInPlace(WindowPtr window, Point start, const Rect& limits)
{
    if (!TbIsWindow(window))
        return;
    RgnHandle structure = TbNewRegion();
    if (structure == nullptr)
        return;
    TbGetWindowStructureRegion(window, structure);
    // The limits serve as slop too, so releasing outside them cancels the move.
    const int32_t offset = TbDragGrayRegion(structure, start, limits, limits, kTbNoConstraint);
    TbDisposeRegion(structure);
    if (offset == 0 || offset == kTbDragCancelled)
        return;
    // Undoes Pack: 0x0002FFFD gives dv 2 and dh -3, the casts restoring the signs.
    const int16_t dv = int16_t(uint32_t(offset) >> 16);
    const int16_t dh = int16_t(offset & 0xFFFF);
    // The outline was that of the whole frame, but TbMoveWindow places the content's corner, so
    // the offset is added to that corner.
    const Rect content = TbGetWindowContentRect(window);
    TbMoveWindow(window, Clamp16(int32_t(content.left) + dh), Clamp16(int32_t(content.top) + dv), false);
}

int32_t TbGrowWindow(WindowPtr window, Point start, const Rect& sizeLimits)
{
    if (!TbIsWindow(window) || !TbMouseStillDown())
        return 0;
    RgnHandle outline = TbNewRegion();
    if (outline == nullptr)
        return 0;
    const Rect content = TbGetWindowContentRect(window);
    const TbWindowFrameWidths frame = TbGetWindowFrameWidths(window);
    const int32_t oldWidth = int32_t(content.right) - content.left;
    const int32_t oldHeight = int32_t(content.bottom) - content.top;
    auto sizeAt = [&](Point p) {
        // The old size plus the mouse's travel, held within the limits: width 300 dragged 60 to
        // the right under a largest width of 320 gives 320. The std::max keeps the bounds in
        // order, so the smallest size wins over a lower largest one.
        int32_t width = std::clamp<int32_t>(oldWidth + p.h - start.h, sizeLimits.left,
            std::max(sizeLimits.left, sizeLimits.right));
        int32_t height = std::clamp<int32_t>(oldHeight + p.v - start.v, sizeLimits.top,
            std::max(sizeLimits.top, sizeLimits.bottom));
        return std::pair<int32_t, int32_t>(width, height);
    };
    auto show = [&](Point p) {
        auto [width, height] = sizeAt(p);
        // The top-left corner stays put; the frame widths are added around the new content size
        // because the outline shows the whole window.
        TbSetRectRegion(outline, Clamp16(int32_t(content.left) - frame.left), Clamp16(int32_t(content.top) - frame.top),
            Clamp16(int32_t(content.left) + width + frame.right), Clamp16(int32_t(content.top) + height + frame.bottom));
        ShowOutline(outline);
    };
    Point mouse = start;
    show(mouse);
    while (StepWhileDown()) {
        Point now = GlobalMouse();
        if (now.h != mouse.h || now.v != mouse.v) {
            mouse = now;
            show(mouse);
        }
    }
    ShowOutline(nullptr);
    TbDisposeRegion(outline);
    auto [width, height] = sizeAt(GlobalMouse());
    if (width == oldWidth && height == oldHeight)
        return 0;
    // Height 200 and width 300 answer 0x00C8012C.
    return Pack(height, width);
}

bool TbTrackGoAway(WindowPtr window, Point start)
{
    (void)start;
    // The flag is false for a window not in the list as well, so this one test covers both cases.
    if (!TbGetWindowGoAwayFlag(window))
        return false;
    return TrackInside(TbGetWindowGoAwayRect(window));
}

bool TbTrackBox(WindowPtr window, Point start, int16_t part)
{
    (void)start;
    // Both zoom parts are tracked alike; the part only has to be one of them.
    if ((part != kTbInZoomIn && part != kTbInZoomOut) || !TbHasWindowZoomBox(window))
        return false;
    return TrackInside(TbGetWindowZoomRect(window));
}
