/*
 * Runs a mouse drag as one blocking loop: Run fixes the start point, finds the first drop frame,
 * calls Begin, and then calls Step for each change until the button goes up and End receives the
 * last drop frame. Step scrolls the scroll target when the point is outside it, locates the drop
 * frame again and reports both to Move. Points are kept in global coordinates in fCurrentX and
 * fCurrentY, while fDropX and fDropY hold the same point local to fDrop. Subclasses change what is
 * found and told through FindDropFrame, Begin, Move and End.
 */
#include "framework/controls/VDragger.h"

#include "framework/controls/VScrolledView.h"
#include "framework/ui/FrameMessages.h"
#include "framework/ui/VView.h"

#include "framework/graphics/VPoint.h"
#include "framework/graphics/VRegion.h"

#include "framework/core/VCursor.h"
#include "framework/core/VSystem.h"

#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"

#include <algorithm>

namespace {

// Within this many pixels outside the scroll target a drag scrolls by a
// line, beyond by a page.
constexpr int32_t kLineScrollZone = 32;

// Climbs the parents to the topmost frame; null gives null.
VFrame* RootOf(VFrame* frame)
{
    while (frame != nullptr && frame->GetParent() != nullptr)
        frame = frame->GetParent();
    return frame;
}

} // namespace

VFrame* VDropFrameLocator::Locate(VFrame* root, const VPoint& point)
{
    if (root == nullptr || !root->ContainsLocalPoint(point))
        return nullptr;
    VFrame* found = root->FindFrameAt(point);
    // A point inside the root but over none of its frames still counts as the root, so null means
    // the point is outside it.
    return found != nullptr ? found : root;
}

VFrame* VDropFrameLocator::LocateTarget(VDragDropDragger* drag, VFrame* root, const VPoint& point)
{
    return root != nullptr ? root->FindDropTargetAt(drag, point) : nullptr;
}

namespace {

int32_t CurrentCursorId()
{
    return gCursor != nullptr ? gCursor->GetCursorId() : -1;
}

// The offset between a frame's global origin and its origin of the kind.
void OriginOffset(const VFrame* frame, int32_t originKind, int32_t* dx, int32_t* dy)
{
    *dx = *dy = 0;
    // Subtracting this offset turns a global point into one of the asked kind. It is zero for
    // global points and when there is no frame to measure from.
    if (frame == nullptr || originKind == kDragOriginGlobal)
        return;
    int32_t gx = 0, gy = 0, ox = 0, oy = 0;
    frame->GetGlobalOrigin(&gx, &gy);
    if (originKind == kDragOriginTopWindow)
        frame->GetOriginInTopWindow(&ox, &oy);
    else
        frame->GetWindowOrigin(&ox, &oy);
    *dx = gx - ox;
    *dy = gy - oy;
}

// The frame's origin of the kind.
void OriginOf(const VFrame* frame, int32_t originKind, int32_t* x, int32_t* y)
{
    if (originKind == kDragOriginTopWindow)
        frame->GetOriginInTopWindow(x, y);
    else if (originKind == kDragOriginWindow)
        frame->GetWindowOrigin(x, y);
    else
        frame->GetGlobalOrigin(x, y);
}

} // namespace

VDragger::VDragger()
    : fDragCursor(CurrentCursorId())
    , fSavedCursor(fDragCursor)
{
}

VDragger::VDragger(VFrame* dragged, int32_t x, int32_t y)
    : fDragged(dragged)
    , fGrabX(x)
    , fGrabY(y)
    , fHideWhileScrolling(true)
    , fDragCursor(CurrentCursorId())
    , fSavedCursor(fDragCursor)
    , fOutlineOption(true)
{
}

void VDragger::GetGrabPointIn(VPoint& out, int32_t originKind) const
{
    int32_t x = 0, y = 0;
    // Without a dragged frame the grab point is returned as it was given, with no origin added.
    if (fDragged != nullptr)
        OriginOf(fDragged, originKind, &x, &y);
    out = VPoint(x + fGrabX, y + fGrabY);
}

void VDragger::GetDropPointIn(VPoint& out, int32_t originKind) const
{
    if (fDrop != nullptr) {
        int32_t x = 0, y = 0;
        OriginOf(fDrop, originKind, &x, &y);
        out = VPoint(x + fDropX, y + fDropY);
        return;
    }
    // Over no drop frame there is no origin to build on, so the current global point is converted
    // with the dragged frame's offset instead.
    int32_t dx = 0, dy = 0;
    OriginOffset(fDragged, originKind, &dx, &dy);
    out = VPoint(fCurrentX - dx, fCurrentY - dy);
}

void VDragger::SetDragCursor(int32_t id)
{
    fDragCursor = id;
    // While the drag runs the new cursor shows at once; before that it is just kept for Run to
    // set.
    if (fTracking && gCursor != nullptr)
        gCursor->SetCursorId(id);
}

void VDragger::SetOutline(VRegion* outline)
{
    fOutline.reset(outline);
}

VDragger::~VDragger() = default;

void VDragger::SetDropLocator(std::unique_ptr<VDropFrameLocator> locator)
{
    fLocator = std::move(locator);
}

void VDragger::SetNotifyTarget(VScrolledView* target, bool noHorizontal, bool noVertical)
{
    fScrollTarget = target;
    fNoHorizontalScroll = noHorizontal;
    fNoVerticalScroll = noVertical;
}

void VDragger::SetWatchedModifiers(bool control, bool alt, bool shift)
{
    fWatchControl = control;
    fWatchAlt = alt;
    fWatchShift = shift;
}

VFrame* VDragger::GetDropFrame(int32_t* x, int32_t* y) const
{
    if (x != nullptr)
        *x = fDropX;
    if (y != nullptr)
        *y = fDropY;
    return fDrop;
}

void VDragger::GetDelta(int32_t* dx, int32_t* dy) const
{
    *dx = fCurrentX - fStartX;
    *dy = fCurrentY - fStartY;
}

void VDragger::GetStartPoint(int32_t* x, int32_t* y) const
{
    *x = fStartX;
    *y = fStartY;
}

void VDragger::ReadMouse(int32_t* x, int32_t* y) const
{
    int32_t h = 0, v = 0;
    // The offset taken at the start is removed, so that the drag's point begins exactly at the
    // grab point even if the mouse has moved since the press.
    VSystem::GetMousePosition(&h, &v);
    *x = h - fMouseOffsetX;
    *y = v - fMouseOffsetY;
}

uint16_t VDragger::WatchedModifiers() const
{
    const uint16_t held = TbCurrentModifiers();
    uint16_t mask = 0;
    if (fWatchControl)
        mask |= kTbCommandKeyModifier;
    if (fWatchAlt)
        mask |= kTbOptionKeyModifier;
    if (fWatchShift)
        mask |= kTbShiftKeyModifier;
    // Keys that are not watched are masked out, so pressing them causes no step.
    return held & mask;
}

// --- tracking ---

void VDragger::Run()
{
    if (fLocator == nullptr)
        fLocator = std::make_unique<VDropFrameLocator>();
    fTracking = true;
    // With a dragged frame the grab point is the start and the mouse's distance from it is kept.
    // With the grab point at 300 and the mouse at 305 the offset is 5, so a mouse at 325 later
    // reads as 320.
    if (fDragged != nullptr) {
        int32_t ox = 0, oy = 0;
        fDragged->GetGlobalOrigin(&ox, &oy);
        fStartX = ox + fGrabX;
        fStartY = oy + fGrabY;
        int32_t h = 0, v = 0;
        VSystem::GetMousePosition(&h, &v);
        fMouseOffsetX = h - fStartX;
        fMouseOffsetY = v - fStartY;
    } else {
        ReadMouse(&fStartX, &fStartY);
    }
    fCurrentX = fStartX;
    fCurrentY = fStartY;
    // The drop frame has to be known before Begin, since an override may ask GetDropFrame for it.
    LocateDropFrame();
    // The cursor is read again here, because it may have changed between construction and the
    // start of the drag.
    fSavedCursor = CurrentCursorId();
    if (gCursor != nullptr)
        gCursor->SetCursorId(fDragCursor);
    Begin();
    ShowFeedback(false);
    uint16_t modifiers = WatchedModifiers();
    // The loop polls and does not return to the caller until the button is up; without an input
    // source it ends at once.
    while (TbHasInputSource() && TbMouseStillDown()) {
        int32_t x = 0, y = 0;
        ReadMouse(&x, &y);
        const uint16_t now = WatchedModifiers();
        // A change of a watched key makes a step even when the mouse rests, so Move can then be
        // called with a delta of 0.
        if (x != fCurrentX || y != fCurrentY || now != modifiers) {
            modifiers = now;
            Step(x, y);
        }
    }
    // Where the button went up counts too.
    int32_t x = 0, y = 0;
    ReadMouse(&x, &y);
    if (x != fCurrentX || y != fCurrentY)
        Step(x, y);
    // The feedback is taken away before End, so it is no longer on screen while the drop changes
    // the frames.
    ShowFeedback(true);
    End(fDrop);
    // Over a frame the next mouse move shows that frame's cursor; over
    // nothing the cursor of the start comes back.
    if (fDrop == nullptr && gCursor != nullptr)
        gCursor->SetCursorId(fSavedCursor);
    fTracking = false;
}

// Gives the signed scroll distance for one axis, 0 while the point is within the target or the
// content is already at that end. With low 100 and size 200, points 68 to 99 and 300 to 331 scroll
// by a line, and points below 68 or from 332 on scroll by a page.
int32_t VDragger::AxisStep(int32_t point, int32_t low, int32_t size, bool horizontal) const
{
    VScrolledView& target = *fScrollTarget;
    const int32_t scroll = horizontal ? target.GetScrollH() : target.GetScrollV();
    const int32_t content = horizontal ? target.GetContentWidth() : target.GetContentHeight();
    if (point < low) {
        if (scroll == 0)
            return 0;
        const bool page = low - point > kLineScrollZone;
        const int32_t step = horizontal ? (page ? target.GetPageStepH(true) : target.GetLineStepH(true))
                                        : (page ? target.GetPageStepV(true) : target.GetLineStepV(true));
        return -step;
    }
    if (point >= low + size) {
        // The sum is made in 64 bits, so a large scroll position cannot overflow it.
        if (int64_t(scroll) + size >= content)
            return 0;
        // The far edge itself is already outside, so this test uses >= where the near side uses >;
        // both zones come out 32 pixels wide.
        const bool page = point - (low + size) >= kLineScrollZone;
        return horizontal ? (page ? target.GetPageStepH(false) : target.GetLineStepH(false))
                          : (page ? target.GetPageStepV(false) : target.GetLineStepV(false));
    }
    return 0;
}

void VDragger::Step(int32_t x, int32_t y)
{
    const int32_t previousX = fCurrentX, previousY = fCurrentY;
    fCurrentX = x;
    fCurrentY = y;
    // Scrolling comes before the search for the drop frame, because it can bring another frame
    // under the same point.
    if (fScrollTarget != nullptr) {
        int32_t ox = 0, oy = 0;
        fScrollTarget->GetGlobalOrigin(&ox, &oy);
        const int32_t sx = fNoHorizontalScroll ? 0 : AxisStep(x, ox, fScrollTarget->GetWidth(), true);
        const int32_t sy = fNoVerticalScroll ? 0 : AxisStep(y, oy, fScrollTarget->GetHeight(), false);
        if (sx != 0 || sy != 0)
            NotifyMoved(sx, sy);
    }
    VFrame* previous = fDrop;
    LocateDropFrame();
    // Move gets the frames from before and after the step, which may be equal or null, so an
    // override can tell entering from leaving.
    Move(previous, fDrop, fCurrentX - previousX, fCurrentY - previousY);
}

void VDragger::LocateDropFrame()
{
    fDrop = nullptr;
    // The drop frame and its point are reset first, so each early return leaves no frame and the
    // point (-1, -1).
    fDropX = fDropY = -1;
    VFrame* root = RootFrame();
    if (root == nullptr)
        return;
    int32_t rx = 0, ry = 0;
    root->GetGlobalOrigin(&rx, &ry);
    // The point is passed local to the root. This call is virtual, so a subclass decides which
    // frames count as targets.
    VFrame* found = FindDropFrame(VPoint(fCurrentX - rx, fCurrentY - ry));
    if (found == nullptr)
        return;
    fDrop = found;
    int32_t fx = 0, fy = 0;
    found->GetGlobalOrigin(&fx, &fy);
    fDropX = fCurrentX - fx;
    fDropY = fCurrentY - fy;
}

VFrame* VDragger::RootFrame() const
{
    // A drag without a dragged frame searches the tree of its scroll target; with neither there is
    // no root and so no drop frame.
    return RootOf(fDragged != nullptr ? fDragged : static_cast<VFrame*>(fScrollTarget));
}

VFrame* VDragger::FindDropFrame(const VPoint& point)
{
    if (fLocator == nullptr)
        return nullptr;
    return fLocator->Locate(RootFrame(), point);
}

void VDragger::NotifyMoved(int32_t dx, int32_t dy)
{
    if (fScrollTarget == nullptr)
        return;
    // The feedback is hidden around the scroll, so that its image is not moved along with the
    // content.
    if (fHideWhileScrolling)
        ShowFeedback(true);
    // The horizontal step goes into the high 16 bits and the vertical into the low 16, each
    // clamped so that it keeps its sign. A step of (-16, 0) packs to 0xFFF00000.
    const uint32_t packed = (uint32_t(uint16_t(std::clamp(dx, -32768, 32767))) << 16)
        | uint16_t(std::clamp(dy, -32768, 32767));
    fScrollTarget->SendMessage(fScrollTarget, kFrameMsgScrollPacked, intptr_t(packed));
    if (fHideWhileScrolling)
        ShowFeedback(false);
}
