/*
 * Shows part of a content area through a frame: points and clicks are moved by the scroll position
 * into the content, and drawing and invalidation are moved back by it. Each side of the content
 * has a size of its own or follows the frame. The scroll commands do not move anything themselves
 * but send the parent a distance. ClampScrollDeltaH and ClampScrollDeltaV limit such a distance,
 * the shift methods apply it, and GetScrollInfoH and GetScrollInfoV supply position, maximum and
 * page while correcting a position the content no longer allows.
 */
#include "framework/controls/VScrolledView.h"

#include "framework/controls/VViewScroller.h"
#include "framework/ui/FrameMessages.h"

#include "framework/graphics/VPainter.h"
#include "framework/graphics/VPainterGuards.h"
#include "framework/graphics/VPoint.h"
#include "framework/graphics/VRect.h"

#include "framework/core/VClic.h"

#include <algorithm>

namespace {

// The page and arrow keys' command numbers.
constexpr int32_t kCommandScrollTop = 138;
constexpr int32_t kCommandScrollBottom = 139;
constexpr int32_t kCommandPageUp = 140;
constexpr int32_t kCommandPageDown = 141;
constexpr int32_t kCommandLineLeft = 142;
constexpr int32_t kCommandLineRight = 143;
constexpr int32_t kCommandLineUp = 144;
constexpr int32_t kCommandLineDown = 145;

// The steps the default answers take.
constexpr int32_t kLineStep = 20;
constexpr int32_t kPageMargin = 10;

int32_t Sum32(int64_t a, int64_t b)
{
    // Adding in 64 bits and pinning the result keeps a sum near the 32-bit limits from wrapping to
    // the opposite sign.
    return int32_t(std::clamp<int64_t>(a + b, INT32_MIN, INT32_MAX));
}

VViewScroller* ScrollerOf(VView* parent)
{
    return dynamic_cast<VViewScroller*>(parent);
}

} // namespace

VScrolledView::VScrolledView(VView* parent, const VShape* bounds)
    : VView(parent, bounds)
{
}

// --- the frame ---

void VScrolledView::Resize(int32_t width, int32_t height, int16_t redraw)
{
    // The base goes first because SetContentSize reads the new frame size for a side that follows
    // the frame.
    VView::Resize(width, height, redraw);
    // A side that follows is passed as -1, which SetContentSize replaces with the frame's size. A
    // fixed side passes its own size and so stays unchanged.
    const int32_t w = fWidthFollowsFrame ? -1 : fContentWidth;
    const int32_t h = fHeightFollowsFrame ? -1 : fContentHeight;
    // The follow flags stay as they are: the sizes are set again without
    // the notify that would rewrite them, then the parent hears of it.
    const int32_t oldWidth = fContentWidth, oldHeight = fContentHeight;
    SetContentSize(w, h, /*notify=*/false, redraw);
    if ((oldWidth != fContentWidth || oldHeight != fContentHeight) && GetParent() != nullptr)
        GetParent()->SendMessage(this, kFrameMsgLayoutScrollBars, redraw);
}

void VScrolledView::InvalidateAll(int16_t mode)
{
    if (mode == kInvalidateBatched) {
        RedrawFrameLater(this);
        return;
    }
    // Invalidate subtracts the scroll position again, so starting from it marks exactly the
    // visible frame.
    Invalidate(fScrollH, fScrollV, GetWidth(), GetHeight(), mode);
}

void VScrolledView::Invalidate(int32_t x, int32_t y, int32_t width, int32_t height, int16_t mode)
{
    if (mode == kInvalidateNone || GetParent() == nullptr)
        return;
    // Into the frame's coordinates, cut to the frame.
    const int64_t left = std::max<int64_t>(int64_t(x) - fScrollH, 0);
    const int64_t top = std::max<int64_t>(int64_t(y) - fScrollV, 0);
    // The right and bottom edges are measured from the uncut origin, or a partly hidden rectangle
    // would come out too large. Scrolled to 100, a rectangle at 80 of width 70 runs from -20 to 50
    // and is cut to 0 to 50.
    const int64_t right = std::min<int64_t>(int64_t(x) - fScrollH + std::max(0, width), GetWidth());
    const int64_t bottom = std::min<int64_t>(int64_t(y) - fScrollV + std::max(0, height), GetHeight());
    if (right <= left || bottom <= top)
        return;
    VView::Invalidate(int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top), mode);
}

void VScrolledView::ShiftedClick(VClic& click) const
{
    click.Offset(fScrollH, fScrollV);
}

VPoint VScrolledView::Shifted(const VPoint& point) const
{
    return VPoint(Sum32(point.X(), fScrollH), Sum32(point.Y(), fScrollV));
}

bool VScrolledView::DispatchClick(VClic& click)
{
    // The children are placed in content coordinates, so the click has to be shifted before the
    // base looks for the child under it.
    ShiftedClick(click);
    const bool handled = VView::DispatchClick(click);
    click.Offset(-fScrollH, -fScrollV);
    return handled;
}

bool VScrolledView::DispatchWheel(VClic& click)
{
    ShiftedClick(click);
    const bool handled = VView::DispatchWheel(click);
    click.Offset(-fScrollH, -fScrollV);
    return handled;
}

VFrame* VScrolledView::FindFrameAt(const VPoint& point)
{
    // The view itself answers for its frame; its children lie in the
    // content.
    if (!IsShown() || !ContainsLocalPoint(point))
        return nullptr;
    // The shifted point may lie beyond the frame's own width or height. A null from the base
    // therefore does not mean a miss: the point was already found inside the frame, and the view
    // answers itself.
    VFrame* found = VView::FindFrameAt(Shifted(point));
    return found != nullptr ? found : this;
}

VFrame* VScrolledView::FindFocusableAt(const VPoint& point, bool focusableOnly)
{
    return VView::FindFocusableAt(Shifted(point), focusableOnly);
}

VFrame* VScrolledView::FindDropTargetAt(VDragDropDragger* drag, const VPoint& point)
{
    return VView::FindDropTargetAt(drag, Shifted(point));
}

void VScrolledView::Draw(VPainter& painter)
{
    if (!IsShown() || !painter.IsFrameVisible(*this))
        return;
    VPainterClipSaver clip(painter);
    // The clip is set before the origin moves, so it stays on the frame while the content slides
    // under it.
    painter.ClipToFrame(*this, nullptr, true);
    const int16_t look = GetLookKind() == kLookKindInherit ? painter.GetLookKind() : GetLookKind();
    painter.SelectLook(look);
    // Scrolled to 100, a child at 120 is drawn at 20 in the frame.
    VPainterOriginGuard origin(painter, -fScrollH, -fScrollV);
    DrawContent(painter);
    // Children are counted from 1 and drawn in that order, so a later one covers an earlier one
    // where they overlap.
    for (int32_t i = 1; i <= CountChildren(); ++i) {
        VFrame* child = ChildAt(i);
        if (!child->IsShown())
            continue;
        int32_t x = 0, y = 0;
        child->GetPosition(&x, &y);
        VPainterOriginGuard at(painter, x, y);
        // A child may leave its own look selected, as this method does at its end, so the view's
        // look is selected again before each child.
        painter.SelectLook(look);
        child->Draw(painter);
    }
    painter.SelectLook(look);
}

VFrame* VScrolledView::Clone(VView* newParent, bool flag) const
{
    auto* copy = new VScrolledView(newParent);
    copy->CopyFrom(newParent, *this, flag);
    return copy;
}

void VScrolledView::CopyFrom(VView* newParent, const VFrame& source, bool flag)
{
    VView::CopyFrom(newParent, source, flag);
    // A source of another class hands over only what the base copies; the sizes and the position
    // here stay untouched.
    const auto* view = dynamic_cast<const VScrolledView*>(&source);
    if (view == nullptr)
        return;
    fWidthFollowsFrame = view->fWidthFollowsFrame;
    fHeightFollowsFrame = view->fHeightFollowsFrame;
    fContentWidth = view->fContentWidth;
    fContentHeight = view->fContentHeight;
    StoreScrollPosition(view->fScrollH, view->fScrollV);
}

VPainter* VScrolledView::GetPainter()
{
    VPainter* painter = VView::GetPainter();
    // The shift is pushed and not popped here: the painter comes back already set to content
    // coordinates.
    if (painter != nullptr)
        painter->PushOrigin(-fScrollH, -fScrollV);
    return painter;
}

void VScrolledView::GetMouseLocal(int32_t* x, int32_t* y) const
{
    int32_t h = 0, v = 0;
    // The base gets two locals, so a caller may pass null for the coordinate it does not need.
    VView::GetMouseLocal(&h, &v);
    if (x != nullptr)
        *x = Sum32(h, fScrollH);
    if (y != nullptr)
        *y = Sum32(v, fScrollV);
}

void VScrolledView::GetScrollPosition(int32_t* x, int32_t* y) const
{
    if (x != nullptr)
        *x = fScrollH;
    if (y != nullptr)
        *y = fScrollV;
}

// --- scrolling ---

bool VScrolledView::DoScrollCommand(int32_t command)
{
    VView* parent = GetParent();
    if (parent == nullptr)
        return false;
    // Top and bottom ask for the whole content height and rely on the receiver to cut it. With
    // content 1000, frame 200 and position 300, ClampScrollDeltaV limits -1000 to -300 and 1000 to
    // 500, before any adjustment by a subclass.
    switch (int16_t(command)) {
    case kCommandScrollTop: parent->SendMessage(this, kFrameMsgScrollVertically, -intptr_t(fContentHeight)); break;
    case kCommandScrollBottom: parent->SendMessage(this, kFrameMsgScrollVertically, fContentHeight); break;
    case kCommandPageUp: parent->SendMessage(this, kFrameMsgScrollVertically, -intptr_t(GetPageStepV(true))); break;
    case kCommandPageDown: parent->SendMessage(this, kFrameMsgScrollVertically, GetPageStepV(false)); break;
    case kCommandLineLeft: parent->SendMessage(this, kFrameMsgScrollHorizontally, -intptr_t(GetLineStepH(true))); break;
    case kCommandLineRight: parent->SendMessage(this, kFrameMsgScrollHorizontally, GetLineStepH(false)); break;
    case kCommandLineUp: parent->SendMessage(this, kFrameMsgScrollVertically, -intptr_t(GetLineStepV(true))); break;
    case kCommandLineDown: parent->SendMessage(this, kFrameMsgScrollVertically, GetLineStepV(false)); break;
    default: return false;
    }
    // True means the command was recognised and sent, not that the content moved.
    return true;
}

int32_t VScrolledView::GetLineStepV(bool)
{
    // The argument tells whether the step goes toward the start; a fixed step has no use for it.
    return kLineStep;
}

int32_t VScrolledView::GetLineStepH(bool)
{
    return kLineStep;
}

int32_t VScrolledView::GetPageStepH(bool)
{
    return GetWidth() - kPageMargin;
}

int32_t VScrolledView::GetPageStepV(bool)
{
    // A margin of 10 pixels from the old page stays in view for orientation: a frame 200 high
    // pages by 190.
    return GetHeight() - kPageMargin;
}

void VScrolledView::SetScrollH(int32_t h, bool notify, int16_t data)
{
    SetScrollPosition(h, fScrollV, notify, data);
}

void VScrolledView::SetScrollV(int32_t v, bool notify, int16_t data)
{
    SetScrollPosition(fScrollH, v, notify, data);
}

void VScrolledView::StoreScrollPosition(int32_t h, int32_t v)
{
    // The position is taken as given, with no limit and no word to the scroll bars; callers see to
    // both.
    fScrollH = h;
    fScrollV = v;
    UpdateWindowOrigin(GetParent() != nullptr && GetParent()->IsScroller());
}

void VScrolledView::SetScrollPosition(int32_t h, int32_t v, bool notify, int16_t data)
{
    // The limit here is the full content size, wider than the content less the frame that
    // ClampDelta uses. GetScrollInfoH and GetScrollInfoV apply the narrower one when they are next
    // asked.
    h = std::clamp(h, 0, std::max(0, fContentWidth));
    v = std::clamp(v, 0, std::max(0, fContentHeight));
    if (h == fScrollH && v == fScrollV)
        return;
    StoreScrollPosition(h, v);
    if (notify) {
        if (VViewScroller* scroller = ScrollerOf(GetParent()))
            scroller->LayoutScrollBars(data);
    }
}

void VScrolledView::SetWidthFollowsFrame(bool follows)
{
    if (follows == fWidthFollowsFrame)
        return;
    // The content width is not changed here; GetScrollInfoH takes over the frame's width when it
    // is next asked.
    fWidthFollowsFrame = follows;
    if (VViewScroller* scroller = ScrollerOf(GetParent()))
        scroller->LayoutScrollBars(kInvalidateLater);
}

void VScrolledView::SetHeightFollowsFrame(bool follows)
{
    if (follows == fHeightFollowsFrame)
        return;
    fHeightFollowsFrame = follows;
    if (VViewScroller* scroller = ScrollerOf(GetParent()))
        scroller->LayoutScrollBars(kInvalidateLater);
}

void VScrolledView::SetContentHeight(int32_t height, bool notify, int16_t data)
{
    if (height == fContentHeight)
        return;
    // The other side goes in as -1 if it follows the frame, because a plain number sent with
    // notify would end its following.
    SetContentSize(fWidthFollowsFrame ? -1 : fContentWidth, height, notify, data);
}

void VScrolledView::SetContentWidth(int32_t width, bool notify, int16_t data)
{
    if (width == fContentWidth)
        return;
    SetContentSize(width, fHeightFollowsFrame ? -1 : fContentHeight, notify, data);
}

void VScrolledView::SetContentSize(int32_t width, int32_t height, bool notify, int16_t data)
{
    if (width == fContentWidth && height == fContentHeight)
        return;
    // Only a call with notify decides which sides follow the frame. Resize calls without it, so
    // its numbers cannot change the flags.
    if (notify) {
        fWidthFollowsFrame = width == -1;
        fHeightFollowsFrame = height == -1;
    }
    // With a frame 300 wide, a following side becomes 300 whatever was passed; a negative width on
    // a side that does not follow becomes 0.
    if (fWidthFollowsFrame || width < 0)
        width = fWidthFollowsFrame ? GetWidth() : 0;
    if (fHeightFollowsFrame || height < 0)
        height = fHeightFollowsFrame ? GetHeight() : 0;
    // Checked a second time because -1 may have turned into the size already held, and then the
    // parent needs no message.
    if (width == fContentWidth && height == fContentHeight)
        return;
    fContentWidth = width;
    fContentHeight = height;
    if (notify && GetParent() != nullptr)
        GetParent()->SendMessage(this, kFrameMsgLayoutScrollBars, data);
}

void VScrolledView::ShiftScrollPositionWithPainter(VPainter&, int32_t dx, int32_t dy)
{
    if (dx == 0 && dy == 0)
        return;
    ShiftScrollPosition(dx, dy);
}

void VScrolledView::ShiftScrollPosition(int32_t dx, int32_t dy)
{
    StoreScrollPosition(Sum32(fScrollH, dx), Sum32(fScrollV, dy));
}

// More than a query: it brings a following content width up to date and stores a corrected
// position, so the bars and the view agree afterwards.
void VScrolledView::GetScrollInfoH(int32_t* position, int32_t* maximum, int32_t* page)
{
    int32_t at = fScrollH;
    if (fWidthFollowsFrame) {
        fContentWidth = GetWidth();
        at = 0;
    }
    // After the content shrinks or the frame grows, the position may show space past the end. With
    // content 1000 and frame 200, position 900 is pulled back to 800.
    if (int64_t(fContentWidth) < int64_t(at) + GetWidth())
        at = fContentWidth - GetWidth();
    at = std::max(0, at);
    if (at != fScrollH)
        StoreScrollPosition(at, fScrollV);
    *position = at;
    *maximum = std::max(0, fContentWidth - GetWidth());
    *page = GetWidth();
}

void VScrolledView::GetScrollInfoV(int32_t* position, int32_t* maximum, int32_t* page)
{
    int32_t at = fScrollV;
    if (fHeightFollowsFrame) {
        fContentHeight = GetHeight();
        at = 0;
    }
    if (int64_t(fContentHeight) < int64_t(at) + GetHeight())
        at = fContentHeight - GetHeight();
    // Content shorter than the frame gives a negative position above, such as 150 - 200 = -50; it
    // becomes 0, and the maximum is 0 too.
    at = std::max(0, at);
    if (at != fScrollV)
        StoreScrollPosition(fScrollH, at);
    *position = at;
    *maximum = std::max(0, fContentHeight - GetHeight());
    *page = GetHeight();
}

namespace {

// One axis of the clamping: scroll position, frame size, content size and
// the subclass's adjustment.
template <typename Adjust>
int32_t ClampDelta(int32_t delta, int32_t scroll, int32_t size, int32_t content, Adjust adjust)
{
    if (delta == 0)
        return 0;
    // The far end is checked first: with content 1000, frame 200 and position 750, a delta of 100
    // is cut to 50. If the position is already past the end, the delta turns negative and leads
    // back.
    if (int64_t(scroll) + size + delta > content)
        delta = int32_t(std::max<int64_t>(int64_t(content) - size - scroll, INT32_MIN));
    else if (int64_t(scroll) + delta < 0)
        delta = -scroll;
    // The adjustment sees a delta already limited, and its answer is limited again below, so it
    // cannot carry the view out of its range.
    int32_t e = adjust(delta);
    if (e < 0 && scroll == 0)
        e = 0;
    const int32_t limit = std::max(0, content - size);
    if (e == 0 || (e > 0 && scroll >= limit))
        return 0;
    // A position past the limit is brought back: from 900 with a limit of 800, the result is -100.
    const int64_t to = std::clamp<int64_t>(int64_t(scroll) + e, 0, limit);
    return int32_t(to - scroll);
}

} // namespace

int32_t VScrolledView::ClampScrollDeltaH(int32_t dx)
{
    // The lambda defers the subclass's adjustment until ClampDelta has made its first cut.
    return ClampDelta(dx, fScrollH, GetWidth(), fContentWidth, [this](int32_t d) { return AdjustScrollDeltaH(d); });
}

int32_t VScrolledView::ClampScrollDeltaV(int32_t dy)
{
    return ClampDelta(dy, fScrollV, GetHeight(), fContentHeight, [this](int32_t d) { return AdjustScrollDeltaV(d); });
}
