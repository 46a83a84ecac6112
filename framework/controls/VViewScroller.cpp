/*
 * Keeps one scrolled view and its bars in step and paints each immediate scroll as a single flush
 * from an off-screen buffer. A scroll message enters at SendMessage and goes to ScrollBy, which
 * cuts the deltas and sets the bar values; DrawScrolledNow then shifts the view, draws the whole
 * scroller and flushes it. fTrackingPainter is the state they share: while it is set, a batch is
 * open and its clip and buffer stay ready from step to step. LayoutScrollBars goes the other way
 * and sets the bars from the view's own scroll information.
 */
#include "framework/controls/VViewScroller.h"

#include "framework/controls/VScrollBar.h"
#include "framework/controls/VScrolledView.h"
#include "framework/ui/FrameMessages.h"

#include "framework/graphics/VPainter.h"
#include "framework/graphics/VPainterGuards.h"
#include "framework/graphics/VRect.h"

#include <algorithm>

namespace {

// The corner between the bars: interface colour 18, solid.
constexpr int16_t kCornerColorIndex = 18;
constexpr int16_t kSolidPattern = 6;

} // namespace

VViewScroller::VViewScroller(VView* parent, const VShape* bounds, bool verticalBar, bool horizontalBar,
    bool smallBars)
    : VView(parent, bounds)
    , fSmallBars(smallBars)
{
    // Asking for a layout here does nothing yet, because LayoutScrollBars returns while there is
    // no view. During construction the calls reach this class's versions, not those of a derived
    // class.
    SetHorizontalBar(horizontalBar, true);
    SetVerticalBar(verticalBar, true);
}

VViewScroller::~VViewScroller()
{
    EndScrollBatch();
}

void VViewScroller::Close()
{
    // The batch must end first, since it gives its painter back through this frame. The pointers
    // are dropped after the base close, so a later layout or scroll finds no view and returns. The
    // destructor's own EndScrollBatch then has nothing left to do.
    EndScrollBatch();
    VView::Close();
    fView = nullptr;
    fHorizontalBar = fVerticalBar = nullptr;
}

// --- layout ---

void VViewScroller::Resize(int32_t width, int32_t height, int16_t redraw)
{
    // The base resize asks for no repaint; the caller's mode goes to the layout, which invalidates
    // once everything is in place.
    VView::Resize(width, height, kInvalidateNone);
    LayoutScrollBars(redraw);
}

void VViewScroller::SetScrolledView(VScrolledView* view, bool relayout)
{
    // The member is cleared before the old view is closed, so a call that comes back meanwhile
    // does not find a dying view. Setting the same view again deletes nothing, and null just
    // removes the old one.
    if (fView != nullptr && fView != view) {
        VScrolledView* old = fView;
        fView = nullptr;
        old->Close();
        delete old;
    }
    fView = view;
    if (view != nullptr)
        view->SetParent(this);
    if (relayout)
        LayoutScrollBars(kInvalidateLater);
}

void VViewScroller::SetHorizontalBar(bool wanted, bool relayout)
{
    if (wanted && fHorizontalBar == nullptr)
        fHorizontalBar = new VScrollBar(this, /*horizontal=*/true, fSmallBars);
    else if (!wanted && fHorizontalBar != nullptr) {
        VScrollBar* bar = fHorizontalBar;
        fHorizontalBar = nullptr;
        bar->Close();
        delete bar;
    }
    fHorizontalBarWanted = wanted;
    if (relayout)
        LayoutScrollBars(kInvalidateLater);
}

void VViewScroller::SetVerticalBar(bool wanted, bool relayout)
{
    if (wanted && fVerticalBar == nullptr)
        fVerticalBar = new VScrollBar(this, /*horizontal=*/false, fSmallBars);
    else if (!wanted && fVerticalBar != nullptr) {
        VScrollBar* bar = fVerticalBar;
        fVerticalBar = nullptr;
        bar->Close();
        delete bar;
    }
    fVerticalBarWanted = wanted;
    if (relayout)
        LayoutScrollBars(kInvalidateLater);
}

void VViewScroller::HandPartsTo(VViewScroller& other)
{
    // The other scroller's pointers are overwritten without being deleted, which is why it must
    // hold no parts. Both sides are updated before the first SetParent, so each part has one owner
    // while the parents change.
    other.fView = fView;
    other.fHorizontalBar = fHorizontalBar;
    other.fVerticalBar = fVerticalBar;
    other.fHorizontalBarWanted = fHorizontalBarWanted;
    other.fVerticalBarWanted = fVerticalBarWanted;
    fView = nullptr;
    fHorizontalBar = fVerticalBar = nullptr;
    fHorizontalBarWanted = fVerticalBarWanted = false;
    for (VFrame* part : {static_cast<VFrame*>(other.fView), static_cast<VFrame*>(other.fHorizontalBar),
             static_cast<VFrame*>(other.fVerticalBar)}) {
        if (part != nullptr)
            part->SetParent(&other);
    }
}

bool VViewScroller::NoteGrowCorner()
{
    fGrowCorner = TouchesGrowBox();
    return fGrowCorner;
}

void VViewScroller::EnableHorizontalBar(bool enabled, int16_t redraw)
{
    if (fHorizontalBar != nullptr)
        fHorizontalBar->SetEnabled(enabled, redraw);
}

void VViewScroller::EnableVerticalBar(bool enabled, int16_t redraw)
{
    if (fVerticalBar != nullptr)
        fVerticalBar->SetEnabled(enabled, redraw);
}

void VViewScroller::LayoutScrollBars(int16_t redraw)
{
    if (fView == nullptr)
        return;
    const int32_t hb = fHorizontalBar != nullptr ? fHorizontalBar->GetHeight() : 0;
    const int32_t vw = fVerticalBar != nullptr ? fVerticalBar->GetWidth() : 0;
    // With one bar at the window's grow box, that bar stops short of it.
    fGrowCorner = TouchesGrowBox();
    const int32_t inset = fGrowCorner && hb != vw ? std::max(hb, vw) : 0;
    const int32_t viewHeight = std::max(0, GetHeight() - hb);
    const int32_t viewWidth = std::max(0, GetWidth() - vw);
    // The view gets its new size before it is asked for its scroll information, so the bars are
    // set from an answer given at that size.
    fView->MoveTo(0, 0, kInvalidateNone);
    fView->Resize(viewWidth, viewHeight, redraw);
    int32_t position = 0, maximum = 0, page = 0;
    if (fVerticalBar != nullptr) {
        fView->GetScrollInfoV(&position, &maximum, &page);
        fVerticalBar->MoveTo(viewWidth, 0, kInvalidateNone);
        // With both bars, each runs one pixel into the other's strip so that their edges overlap.
        // At height 200 with a horizontal bar 15 high, the view is 185 high, the vertical bar 186,
        // and the horizontal bar starts at 185.
        fVerticalBar->Resize(vw, std::max(0, viewHeight - inset + (fHorizontalBar != nullptr ? 1 : 0)),
            kInvalidateNone);
        // A maximum of 0 means there is nothing to scroll: the bar is only disabled and keeps its
        // old numbers. Otherwise the value is set last, when page and maximum are already the new
        // ones.
        if (maximum != 0) {
            fVerticalBar->SetEnabled(true, redraw);
            fVerticalBar->SetPage(page, redraw);
            fVerticalBar->SetMaximum(maximum, redraw);
            fVerticalBar->SetValue(position, redraw);
        } else {
            fVerticalBar->SetEnabled(false, redraw);
        }
    }
    if (fHorizontalBar != nullptr) {
        fView->GetScrollInfoH(&position, &maximum, &page);
        fHorizontalBar->MoveTo(0, viewHeight, kInvalidateNone);
        fHorizontalBar->Resize(std::max(0, viewWidth - inset + (fVerticalBar != nullptr ? 1 : 0)), hb,
            kInvalidateNone);
        if (maximum != 0) {
            fHorizontalBar->SetEnabled(true, redraw);
            fHorizontalBar->SetPage(page, redraw);
            fHorizontalBar->SetMaximum(maximum, redraw);
            fHorizontalBar->SetValue(position, redraw);
        } else {
            fHorizontalBar->SetEnabled(false, redraw);
        }
    }
    if (IsShown())
        InvalidateAll(redraw);
}

// --- drawing ---

void VViewScroller::DrawContent(VPainter& painter)
{
    // The whole frame is filled, since the view and the bars cover all but the corner. The grow
    // box message is not in the switch of SendMessage, so it goes on to the base class.
    painter.SetFillColorIndex(kCornerColorIndex);
    painter.SetFillPattern(kSolidPattern);
    painter.FillRectXYWH(0, 0, GetWidth(), GetHeight());
    if ((fHorizontalBar != nullptr || fVerticalBar != nullptr) && fGrowCorner)
        SendMessage(this, kFrameMsgDrawGrowBox, reinterpret_cast<intptr_t>(&painter));
}

// --- scrolling ---

uint8_t VViewScroller::SendMessage(VFrame* sender, int32_t code, intptr_t data)
{
    switch (code) {
    case kFrameMsgScrollHorizontally: ScrollBy(int32_t(data), 0, kInvalidateDrawNow); return 1;
    case kFrameMsgScrollVertically: ScrollBy(0, int32_t(data), kInvalidateDrawNow); return 1;
    case kFrameMsgScrollPacked:
        // The high half is the horizontal delta and the low half the vertical one, both signed
        // 16-bit: 0x0005FFFD scrolls by 5 and -3.
        ScrollBy(int16_t(uint32_t(data) >> 16), int16_t(uint32_t(data) & 0xFFFF), kInvalidateDrawNow);
        return 1;
    case kFrameMsgLayoutScrollBars: LayoutScrollBars(int16_t(data)); return 1;
    case kFrameMsgBeginScrollBatch: BeginScrollBatch(); return 1;
    case kFrameMsgEndScrollBatch: EndScrollBatch(); return 1;
    default: return VView::SendMessage(sender, code, data);
    }
}

void VViewScroller::BeginScrollBatch()
{
    // Batches do not nest: a second begin is ignored and one end closes the batch. Without a
    // painter no batch opens, and each step gets a painter for itself.
    if (fTrackingPainter != nullptr)
        return;
    VPainter* painter = VView::GetPainter();
    if (painter == nullptr)
        return;
    fTrackingPainter = painter;
    painter->SaveClip(false);
    painter->ClipToFrame(*this, nullptr, true);
    painter->BeginOffscreen(this);
}

void VViewScroller::EndScrollBatch()
{
    VPainter* painter = fTrackingPainter;
    if (painter == nullptr)
        return;
    // The begin steps are undone in reverse order. The buffer can be dropped unflushed because
    // each step has already flushed what it drew.
    fTrackingPainter = nullptr;
    painter->AbortOffscreen();
    painter->RestoreClip();
    VView::ReleasePainter();
}

void VViewScroller::ScrollBy(int32_t dx, int32_t dy, int16_t mode)
{
    if (fView == nullptr)
        return;
    // The delta is cut before the bar moves, so bar and view travel the same distance. The bars
    // are set without drawing, because the immediate mode redraws them with the rest.
    dx = fView->ClampScrollDeltaH(dx);
    if (dx != 0 && fHorizontalBar != nullptr)
        fHorizontalBar->SetValue(fHorizontalBar->GetValue() + dx, kInvalidateNone);
    dy = fView->ClampScrollDeltaV(dy);
    if (dy != 0 && fVerticalBar != nullptr)
        fVerticalBar->SetValue(fVerticalBar->GetValue() + dy, kInvalidateNone);
    if (dx == 0 && dy == 0)
        return;
    if (mode != kInvalidateDrawNow) {
        ScrollView(dx, dy);
        return;
    }
    DrawScrolledNow(dx, dy);
}

void VViewScroller::DrawScrolledNow(int32_t dx, int32_t dy)
{
    VPainter* painter = fTrackingPainter;
    const bool own = painter == nullptr;
    if (own) {
        painter = VView::GetPainter();
        if (painter == nullptr) {
            // No painter: the scroll is shown by the next repaint.
            ScrollView(dx, dy);
            InvalidateAll(kInvalidateLater);
            return;
        }
        painter->SaveClip(false);
        painter->ClipToFrame(*this, nullptr, true);
        painter->BeginOffscreen(this);
    }
    if (fRedrawChildren)
        ScrollViewWithPainter(*painter, dx, dy);
    else
        ScrollView(dx, dy);
    Draw(*painter);
    const VRect whole(0, 0, GetWidth(), GetHeight());
    // Within a batch the buffer is kept for the next step. A painter taken for this step alone
    // gives the buffer up here, so only the clip and the painter remain to be released.
    painter->FlushOffscreenRect(&whole, /*keep=*/!own);
    if (own) {
        painter->RestoreClip();
        VView::ReleasePainter();
    }
}

void VViewScroller::ScrollViewWithPainter(VPainter& painter, int32_t dx, int32_t dy)
{
    if (fView == nullptr || (dx == 0 && dy == 0))
        return;
    int32_t x = 0, y = 0;
    fView->GetPosition(&x, &y);
    // The origin is set to where the content's start will lie after the scroll, so it must be
    // worked out before the position shifts. With the view at 0, scrolled to 40 and dx 10, the
    // origin is -50 and content column 50 falls on the view's left edge.
    painter.PushOrigin(x - fView->GetScrollH() - dx, y - fView->GetScrollV() - dy);
    fView->ShiftScrollPositionWithPainter(painter, dx, dy);
    painter.PopOrigin();
}

void VViewScroller::ScrollView(int32_t dx, int32_t dy)
{
    if (fView != nullptr)
        fView->ShiftScrollPosition(dx, dy);
}

void VViewScroller::RedrawChildNow(VFrame& child)
{
    VPainter* painter = fTrackingPainter;
    if (painter == nullptr) {
        child.InvalidateAll(kInvalidateDrawNow);
        return;
    }
    // The child's place in the scroller, which the batch's painter has its
    // origin at.
    int32_t ownX = 0, ownY = 0, childX = 0, childY = 0;
    GetWindowOrigin(&ownX, &ownY);
    child.GetWindowOrigin(&childX, &childY);
    const int32_t x = childX - ownX;
    const int32_t y = childY - ownY;
    {
        VPainterClipSaver clip(*painter);
        VPainterOriginGuard origin(*painter, x, y);
        child.Draw(*painter);
    }
    // The guards have ended by now, so the origin is the scroller's again, and the flushed
    // rectangle is given in its coordinates.
    const VRect place(x, y, child.GetWidth(), child.GetHeight());
    painter->FlushOffscreenRect(&place, /*keep=*/true);
}
