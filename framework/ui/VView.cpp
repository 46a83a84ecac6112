// The view: its child list, and what it passes on to the children:
// drawing back to front, hit tests and clicks front to back, wheel turns,
// origins, activation, suspension, enabling and hiding, closing and
// copying.
#include "framework/ui/VView.h"

#include "framework/graphics/GeometryArithmetic.h"
#include "framework/graphics/VPainter.h"
#include "framework/graphics/VPainterGuards.h"
#include "framework/graphics/VPoint.h"
#include "framework/graphics/VRegion.h"

#include "framework/core/VClic.h"

#include <vector>

namespace {

using ChildIterator = VChainIteratorOf<VFrame*>;

// The point moved into the child's coordinates.
VPoint InChild(const VFrame& child, const VPoint& point)
{
    int32_t x = 0, y = 0;
    child.GetPosition(&x, &y);
    // Subtracts in 64 bits so that extreme coordinates wrap instead of overflowing. With the child
    // at (30, 40), the point (35, 50) becomes (5, 10).
    return VPoint(Wrap32(int64_t(point.X()) - x), Wrap32(int64_t(point.Y()) - y));
}

VPoint PointOf(const VClic& click)
{
    return VPoint(click.X(), click.Y());
}

} // namespace

// --- construction and destruction ---

VView::VView(VView* parent, const VShape* bounds)
    : VFrame(parent, bounds)
{
    // The loops below visit the list entry by entry, so a child listed twice would be drawn and
    // notified twice.
    fChildren.SetUnique(true);
}

VView::~VView()
{
    // The view owns its children. Each is taken off the list before it is deleted, and the first
    // entry is read afresh each time, so no iterator or stale pointer is held while a child's
    // destructor runs. Positions count from 1.
    while (fChildren.GetCount() > 0) {
        VFrame* child = fChildren.GetFirst();
        fChildren.RemoveAt(1, /*keep=*/true);
        delete child;
    }
}

void VView::Close()
{
    while (fChildren.GetCount() > 0) {
        VFrame* child = fChildren.GetFirst();
        // Closed while still in the list, then removed by pointer rather than position, because
        // the child's Close may have changed the list. The view's own closing comes after all
        // children are gone.
        child->Close();
        fChildren.Remove(child, /*keep=*/true);
        delete child;
    }
    VFrame::Close();
}

// --- the child list ---

void VView::AddChild(VFrame* child)
{
    // The tail is the front: the newest child is drawn last and asked first for clicks. Null is
    // ignored.
    if (child != nullptr)
        fChildren.AddTail(child);
}

void VView::RemoveChild(VFrame* child)
{
    // Only unlinks the child; deleting it is then up to the caller.
    fChildren.Remove(child, /*keep=*/true);
}

int32_t VView::IndexOfChild(const VFrame* child) const
{
    VFrame* key = const_cast<VFrame*>(child);
    return fChildren.IndexOf(key);
}

bool VView::IsView() const
{
    return true;
}

// --- geometry ---

void VView::Resize(int32_t width, int32_t height, int16_t redraw)
{
    VFrame::Resize(width, height, redraw);
}

void VView::UpdateWindowOrigin(bool parentIsScroller)
{
    // The view goes first, since the children's origins build on its own. They are told whether
    // this view is a scroller, not what its parent is.
    VFrame::UpdateWindowOrigin(parentIsScroller);
    const bool scroller = IsScroller();
    ChildIterator it(&fChildren);
    for (VFrame* child = it.First(); child != nullptr; child = it.Next())
        child->UpdateWindowOrigin(scroller);
}

void VView::ExcludeChildrenAbove(const VFrame& child, VRegion& region) const
{
    ChildIterator it(const_cast<VChainListOf<VFrame*>*>(&fChildren));
    // Siblings after the child in the list lie above it. With A, B, C and the child B, only C's
    // rectangle is subtracted. A child that is not in the list leaves the region unchanged.
    bool above = false;
    for (VFrame* sibling = it.First(); sibling != nullptr; sibling = it.Next()) {
        if (!above) {
            above = sibling == &child;
            continue;
        }
        if (!sibling->IsShown())
            continue;
        int32_t x = 0, y = 0;
        sibling->GetWindowOrigin(&x, &y);
        region.SubtractRect(x, y, sibling->GetWidth(), sibling->GetHeight());
        // Nothing is left to subtract from, so the remaining siblings can be skipped.
        if (region.IsEmpty())
            return;
    }
}

// --- drawing ---

void VView::Draw(VPainter& painter)
{
    if (!IsShown() || !painter.IsFrameVisible(*this))
        return;
    VPainterClipSaver clip(painter);
    painter.ClipToFrame(*this, nullptr, true);
    // Resolved before SelectLook changes the painter: a view that inherits takes the look its
    // parent left selected there.
    const int16_t look = GetLookKind() == kLookKindInherit ? painter.GetLookKind() : GetLookKind();
    painter.SelectLook(look);
    DrawContent(painter);
    ChildIterator it(&fChildren);
    for (VFrame* child = it.First(); child != nullptr; child = it.Next()) {
        if (!child->IsShown())
            continue;
        int32_t x = 0, y = 0;
        child->GetPosition(&x, &y);
        // Moves the origin to the child for one pass of the loop; its destructor moves it back
        // before the next sibling.
        VPainterOriginGuard origin(painter, x, y);
        // The sibling before may have left another look selected, and a child that inherits would
        // pick it up.
        painter.SelectLook(look);
        child->Draw(painter);
    }
    painter.SelectLook(look);
}

// --- the tree's states ---

void VView::ActivateTree(bool active)
{
    // Hidden children are notified too, unlike in SuspendTree, where a hidden view stops the call
    // for its whole subtree.
    OnActivate(active);
    ChildIterator it(&fChildren);
    for (VFrame* child = it.First(); child != nullptr; child = it.Next())
        child->ActivateTree(active);
}

void VView::SuspendTree(bool suspend)
{
    if (!IsShown())
        return;
    OnSuspendResume(suspend);
    ChildIterator it(&fChildren);
    for (VFrame* child = it.First(); child != nullptr; child = it.Next())
        child->SuspendTree(suspend);
}

void VView::SetHidden(bool hidden)
{
    // Children are set to the same state without regard to their own, so showing a view also shows
    // a child that had been hidden by itself. SetEnabled works the same way.
    VFrame::SetHidden(hidden);
    ChildIterator it(&fChildren);
    for (VFrame* child = it.First(); child != nullptr; child = it.Next())
        child->SetHidden(hidden);
}

void VView::SetEnabled(bool enabled)
{
    VFrame::SetEnabled(enabled);
    InvalidateAll(kInvalidateLater);
    ChildIterator it(&fChildren);
    for (VFrame* child = it.First(); child != nullptr; child = it.Next())
        child->SetEnabled(enabled);
}

// --- input and hit tests: the last child first ---

bool VView::DispatchClick(VClic& click)
{
    ChildIterator it(&fChildren);
    for (VFrame* child = it.Last(); child != nullptr; child = it.Previous()) {
        // ContainsPoint is given the point in this view's coordinates, so the test comes before
        // the click is moved into the child's.
        if (!child->IsFocusable() || !child->IsShown() || !child->ContainsPoint(PointOf(click)))
            continue;
        int32_t x = 0, y = 0;
        child->GetPosition(&x, &y);
        click.Offset(-x, -y);
        if (child->DispatchClick(click))
            return true;
        // A refused click is moved back for the next sibling. A handled one returns above, still
        // in the child's coordinates.
        click.Offset(x, y);
    }
    return HandleClick(click);
}

bool VView::DispatchWheel(VClic& click)
{
    ChildIterator it(&fChildren);
    for (VFrame* child = it.Last(); child != nullptr; child = it.Previous()) {
        // Focus does not matter for the wheel. The topmost shown child under the point decides
        // alone: if it declines, neither the siblings below it nor this view's OnMouseWheel is
        // tried.
        if (!child->IsShown() || !child->ContainsPoint(PointOf(click)))
            continue;
        int32_t x = 0, y = 0;
        child->GetPosition(&x, &y);
        click.Offset(-x, -y);
        const bool handled = child->DispatchWheel(click);
        click.Offset(x, y);
        return handled;
    }
    return OnMouseWheel(click);
}

VFrame* VView::FindFrameAt(const VPoint& point)
{
    if (!IsShown())
        return nullptr;
    ChildIterator it(&fChildren);
    for (VFrame* child = it.Last(); child != nullptr; child = it.Previous()) {
        if (!child->IsShown())
            continue;
        // Children are asked before this view tests its own bounds, so one that reaches outside
        // the view can still be found.
        if (VFrame* found = child->FindFrameAt(InChild(*child, point)))
            return found;
    }
    return ContainsLocalPoint(point) ? this : nullptr;
}

VFrame* VView::FindDropTargetAt(VDragDropDragger* drag, const VPoint& point)
{
    if (!IsShown())
        return nullptr;
    ChildIterator it(&fChildren);
    for (VFrame* child = it.Last(); child != nullptr; child = it.Previous()) {
        if (!child->IsShown())
            continue;
        if (VFrame* found = child->FindDropTargetAt(drag, InChild(*child, point)))
            return found;
    }
    // No child accepted, so the base class decides for the view itself, with the point still in
    // this view's coordinates.
    return VFrame::FindDropTargetAt(drag, point);
}

VFrame* VView::FindFocusableAt(const VPoint& point, bool focusableOnly)
{
    ChildIterator it(&fChildren);
    for (VFrame* child = it.Last(); child != nullptr; child = it.Previous()) {
        if (!child->IsShown() || !child->ContainsPoint(point))
            continue;
        if (VFrame* found = child->FindFocusableAt(InChild(*child, point), focusableOnly))
            return found;
    }
    // The condition groups as (!focusableOnly || IsFocusable()). The view's own visibility and
    // bounds are not tested here; for children the loop above has done so.
    return !focusableOnly || IsFocusable() ? this : nullptr;
}

// --- copying ---

VFrame* VView::Clone(VView* newParent, bool flag) const
{
    // Makes a plain VView, so a derived class must override Clone to keep its type.
    auto* copy = new VView(newParent);
    copy->CopyFrom(newParent, *this, flag);
    return copy;
}

void VView::CopyFrom(VView* newParent, const VFrame& source, bool flag)
{
    VFrame::CopyFrom(newParent, source, flag);
    // When the source is not a view, only the frame part is copied.
    const auto* view = dynamic_cast<const VView*>(&source);
    if (view == nullptr)
        return;
    // Taken before cloning, so that a view cloned into itself copies only
    // the children it had (not this copy, already in its list).
    std::vector<VFrame*> children;
    ChildIterator it(const_cast<VChainListOf<VFrame*>*>(&view->fChildren));
    for (VFrame* child = it.First(); child != nullptr; child = it.Next()) {
        if (child != this)
            children.push_back(child);
    }
    // The returned copies are not kept here; passing this view as the parent is what ties them to
    // it.
    for (VFrame* child : children)
        child->Clone(this, flag);
}
