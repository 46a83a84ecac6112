/*
 * Keeps a tree of scrollable panes that the user splits, resizes and joins again. A leaf holds a
 * view, bars, split areas and accessory frames; a split node holds two child nodes and the bar
 * between them. A press on a split area or split bar arrives at SendMessage, which runs a
 * VSplitDragger and then calls Split, MoveSplitBar or Unsplit. Split moves the leaf's parts into a
 * new first child and clones that for the second, while Unsplit brings the survivor's parts back
 * up, so the node itself stays in place. Layout runs down the tree, from LayoutInnerNode to
 * LayoutLeaf.
 */
#include "framework/controls/VViewSplitter.h"

#include "framework/controls/VScrollBar.h"
#include "framework/controls/VScrolledView.h"
#include "framework/ui/FrameMessages.h"
#include "framework/ui/VLookHandler.h"

#include "framework/core/VClic.h"
#include "framework/graphics/VPainter.h"
#include "framework/graphics/VRect.h"

#include <algorithm>

namespace {

// The drawing of the bars and the drag's band.
constexpr int16_t kBarLineColorIndex = 10;
constexpr int16_t kBandPattern = 3;
constexpr int16_t kSolidPattern = 6;
constexpr int16_t kInvertMode = 2;
constexpr int16_t kCopyMode = 0;
constexpr int32_t kSplitAreaElementVertical = 24;
constexpr int32_t kSplitAreaElement = 25;
// A pane is never smaller than this, whatever the minimum set.
constexpr int32_t kPaneFloor = 16;
// A drag of a split area shorter than this splits nothing.
constexpr int32_t kSplitDragThreshold = 5;

// The enumerators serve directly as indices into fPieces.
constexpr int32_t Piece(SplitterPiece piece)
{
    return int32_t(piece);
}

} // namespace

// --- the split area ---

VSplitArea::VSplitArea(VView* parent, bool vertical)
    : VFrame(parent, nullptr)
    , fVertical(vertical)
{
    // A new area stays out of sight with no size until LayoutLeaf gives it a place beside its
    // scroll bar.
    MoveTo(-1000, -1000, kInvalidateNone);
    Resize(0, 0, kInvalidateNone);
}

void VSplitArea::DrawContent(VPainter& painter)
{
    const VRect whole = Bounds();
    DrawLookElement(painter, fVertical ? kSplitAreaElementVertical : kSplitAreaElement, kLookStateNormal, &whole,
        nullptr);
}

bool VSplitArea::OnMouseDown(VClic& click)
{
    // The click is passed by address, so it is valid only during this call; the whole drag and any
    // split run inside it. A split moves this area into the first pane and does not delete it.
    if (GetParent() != nullptr)
        // A message nobody takes changes nothing.
        (void)GetParent()->SendMessage(this, kFrameMsgSplitAreaPressed, reinterpret_cast<intptr_t>(&click));
    return true;
}

int32_t VSplitArea::GetCursorId(const VClic&) const
{
    return fVertical ? kCursorSplitStacked : kCursorSplitSideBySide;
}

VFrame* VSplitArea::Clone(VView* newParent, bool flag) const
{
    auto* copy = new VSplitArea(newParent, fVertical);
    copy->CopyFrom(newParent, *this, flag);
    return copy;
}

// --- the split bar ---

VSplitBar::VSplitBar(VView* parent, bool stacked)
    : VFrame(parent, nullptr)
    , fStacked(stacked)
{
}

void VSplitBar::DrawContent(VPainter& painter)
{
    const int32_t width = GetWidth();
    const int32_t height = GetHeight();
    // The face less its last row (stacked) or column, then that row or
    // column as a dark line.
    const VRect face(0, 0, fStacked ? width : width - 1, fStacked ? height - 1 : height);
    DrawLookElement(painter, kLookElementFace, kLookStateNormal, &face, nullptr);
    DrawLookElement(painter, kLookElementRaisedFrame, kLookStateNormal, &face, nullptr);
    painter.SetFillColorIndex(kBarLineColorIndex);
    painter.SetFillPattern(kSolidPattern);
    if (fStacked)
        painter.FillRectXYWH(0, height - 1, width, 1);
    else
        painter.FillRectXYWH(width - 1, 0, 1, height);
}

bool VSplitBar::OnMouseDown(VClic& click)
{
    // The bar names itself as the sender, and a splitter acts only when that is its own fSplitBar.
    // In a nested tree this picks the node the bar belongs to.
    if (click.IsDoubleClick())
        (void)SendMessage(this, kFrameMsgSplitBarDoubleClicked, 0);   // a message nobody takes changes nothing
    else
        // A message nobody takes changes nothing.
        (void)SendMessage(this, kFrameMsgSplitBarPressed, reinterpret_cast<intptr_t>(&click));
    return true;
}

int32_t VSplitBar::GetCursorId(const VClic&) const
{
    return fStacked ? kCursorSplitStacked : kCursorSplitSideBySide;
}

VFrame* VSplitBar::Clone(VView* newParent, bool flag) const
{
    auto* copy = new VSplitBar(newParent, fStacked);
    copy->CopyFrom(newParent, *this, flag);
    return copy;
}

// --- the drag ---

VSplitDragger::VSplitDragger(VView& splitter, VFrame* pressed, int32_t x, int32_t y, int32_t position,
    int32_t lowest, int32_t highest, bool stacked)
    : VDragger(pressed, x, y)
    , fSplitter(splitter)
    , fStart(position)
    , fRaw(position)
    , fShown(std::clamp(position, lowest, std::max(lowest, highest)))
    , fLowest(lowest)
    , fHighest(std::max(lowest, highest))
    , fStacked(stacked)
{
    // The band lies across the whole splitter at right angles to the movement, so only one of its
    // coordinates changes during the drag.
    fBandX = stacked ? 0 : fShown;
    fBandY = stacked ? fShown : 0;
    fBandWidth = stacked ? splitter.GetWidth() : kSplitBarSize;
    fBandHeight = stacked ? kSplitBarSize : splitter.GetHeight();
}

void VSplitDragger::Move(VFrame*, VFrame*, int32_t dx, int32_t dy)
{
    // fRaw follows the pointer even beyond the limits, and only the shown position is cut. With a
    // highest position of 300 and fRaw at 340, moving back by 30 gives 310 and the band stays at
    // 300; another 15 gives 295 and it moves. Without this the band would drift away from the
    // pointer.
    fRaw += fStacked ? dy : dx;
    const int32_t shown = std::clamp(fRaw, fLowest, fHighest);
    if (shown == fShown)
        return;
    // Drawing inverts, so this first call erases the band at its old place. It must come before
    // fBandX or fBandY changes, or the old band would stay on the screen.
    DrawBand();
    fShown = shown;
    if (fStacked)
        fBandY = shown;
    else
        fBandX = shown;
    DrawBand();
}

void VSplitDragger::ShowFeedback(bool)
{
    // Inverted: drawn a second time it is gone, whatever the argument.
    DrawBand();
}

void VSplitDragger::DrawBand()
{
    // The painter is taken for this one drawing, in the splitter's coordinates. If there is none,
    // no band appears, but the drag goes on counting its position.
    VFramePainterGuard guard(fSplitter);
    VPainter* painter = guard.Get();
    if (painter == nullptr)
        return;
    painter->SetFillColorIndex(kBarLineColorIndex);
    painter->SetFillPattern(kBandPattern);
    const int16_t old = painter->SetTransferMode(kInvertMode);
    painter->FillRectXYWH(fBandX, fBandY, fBandWidth, fBandHeight);
    painter->SetFillPattern(kSolidPattern);
    // The painter must not be left inverting, or whatever is drawn with it next would be inverted
    // too.
    painter->SetTransferMode(old == kInvertMode ? kCopyMode : old);
}

// --- the splitter ---

VViewSplitter::VViewSplitter(VView* parent, bool verticalBar, bool horizontalBar, bool verticalSplitArea,
    bool horizontalSplitArea)
    : VViewScroller(parent, nullptr, verticalBar, horizontalBar, /*smallBars=*/false)
{
    // The base constructor has already made the bars, which must exist first: an area is created
    // only beside its bar. For a bar that is not there, only the wish is recorded.
    SetVerticalSplitArea(verticalSplitArea, false);
    SetHorizontalSplitArea(horizontalSplitArea, false);
}

VViewSplitter::~VViewSplitter() = default;

void VViewSplitter::Close()
{
    // The node's own pointers go first, so a call that comes back while the base class closes
    // finds no panes, areas or pieces to use.
    fFirst = fSecond = nullptr;
    fSplitBar = nullptr;
    fHorizontalArea = fVerticalArea = nullptr;
    for (VFrame*& piece : fPieces)
        piece = nullptr;
    VViewScroller::Close();
}

// Takes the caller's pointer by reference and clears it before closing the frame, so nothing
// reached during the close can use the frame through that member. A null pointer is accepted.
template <typename T> void VViewSplitter::DeleteFrame(T*& frame)
{
    T* old = frame;
    frame = nullptr;
    if (old == nullptr)
        return;
    old->Close();
    delete old;
}

void VViewSplitter::UpdateWindowOrigin(bool parentIsScroller)
{
    VViewScroller::UpdateWindowOrigin(parentIsScroller);
    // Moving within the window can bring the pane onto the grow box or off it, and the length of
    // the bars depends on that.
    LayoutScrollBars(kInvalidateLater);
}

// --- bars and split areas ---

void VViewSplitter::SetHorizontalBar(bool wanted, bool relayout)
{
    // A split node has no bars of its own, so the wish goes down both sides until it reaches each
    // leaf.
    if (IsSplit()) {
        fFirst->SetHorizontalBar(wanted, relayout);
        fSecond->SetHorizontalBar(wanted, relayout);
        return;
    }
    // The base class is told not to lay out yet, because the split area beside the bar still has
    // to be made or deleted.
    VViewScroller::SetHorizontalBar(wanted, false);
    // The area cannot exist without its bar, but the wish for it outlives the bar. Taking the bar
    // away deletes the area, and bringing the bar back restores it if it was wanted.
    if (wanted)
        SetHorizontalSplitArea(fHorizontalAreaWanted, false);
    else
        DeleteFrame(fHorizontalArea);
    if (relayout)
        LayoutScrollBars(kInvalidateLater);
}

void VViewSplitter::SetVerticalBar(bool wanted, bool relayout)
{
    if (IsSplit()) {
        fFirst->SetVerticalBar(wanted, relayout);
        fSecond->SetVerticalBar(wanted, relayout);
        return;
    }
    VViewScroller::SetVerticalBar(wanted, false);
    // As with the horizontal bar, the remembered wish decides whether the area comes back together
    // with the bar.
    if (wanted)
        SetVerticalSplitArea(fVerticalAreaWanted, false);
    else
        DeleteFrame(fVerticalArea);
    if (relayout)
        LayoutScrollBars(kInvalidateLater);
}

void VViewSplitter::SetHorizontalSplitArea(bool wanted, bool relayout)
{
    if (IsSplit()) {
        fFirst->SetHorizontalSplitArea(wanted, relayout);
        fSecond->SetHorizontalSplitArea(wanted, relayout);
        return;
    }
    // The wish is stored even when there is no bar, so that SetHorizontalBar can act on it later.
    // An area that already exists is kept as it is.
    fHorizontalAreaWanted = wanted;
    if (wanted && GetHorizontalBar() != nullptr) {
        if (fHorizontalArea == nullptr)
            fHorizontalArea = new VSplitArea(this, /*vertical=*/false);
    } else {
        DeleteFrame(fHorizontalArea);
    }
    if (relayout)
        LayoutScrollBars(kInvalidateLater);
}

void VViewSplitter::SetVerticalSplitArea(bool wanted, bool relayout)
{
    if (IsSplit()) {
        fFirst->SetVerticalSplitArea(wanted, relayout);
        fSecond->SetVerticalSplitArea(wanted, relayout);
        return;
    }
    fVerticalAreaWanted = wanted;
    if (wanted && GetVerticalBar() != nullptr) {
        if (fVerticalArea == nullptr)
            fVerticalArea = new VSplitArea(this, /*vertical=*/true);
    } else {
        DeleteFrame(fVerticalArea);
    }
    if (relayout)
        LayoutScrollBars(kInvalidateLater);
}

// --- accessory frames ---

void VViewSplitter::SetPiece(SplitterPiece piece, VFrame* frame, bool relayout)
{
    // Accessory frames belong to leaves only. On a split node nothing is taken over, and the frame
    // stays with the caller.
    if (IsSplit())
        return;
    VFrame*& slot = fPieces[Piece(piece)];
    // Without this test, setting the same frame again would delete it and then store the dead
    // pointer. Otherwise the slot owns its frame, and a new one replaces and deletes the old.
    if (slot == frame)
        return;
    DeleteFrame(slot);
    slot = frame;
    if (frame != nullptr)
        frame->SetParent(this);
    if (relayout)
        LayoutScrollBars(kInvalidateLater);
}

void VViewSplitter::ShowPiece(SplitterPiece piece, bool show, bool relayout)
{
    VFrame* frame = fPieces[Piece(piece)];
    if (frame == nullptr)
        return;
    // The layout goes by the enabled state, not the visible one: HeightOf and WidthOf count a
    // disabled frame as 0. Both are therefore changed together, so that a hidden piece also gives
    // up its space.
    frame->SetVisible(show);
    frame->SetEnabled(show);
    if (relayout)
        LayoutScrollBars(kInvalidateLater);
}

bool VViewSplitter::IsPieceEnabled(SplitterPiece piece) const
{
    const VFrame* frame = fPieces[Piece(piece)];
    return frame != nullptr && frame->IsEnabled();
}

VFrame* VViewSplitter::DetachPane(SplitterPiece piece, bool relayout)
{
    // The frame is neither closed nor deleted, so it passes to the caller. Its parent is not
    // changed here.
    VFrame* frame = fPieces[Piece(piece)];
    fPieces[Piece(piece)] = nullptr;
    if (relayout)
        LayoutScrollBars(kInvalidateLater);
    return frame;
}

void VViewSplitter::SetCornerMode(SplitterCorner corner, uint8_t mode)
{
    if (fCornerModes[int32_t(corner)] == mode)
        return;
    // The mode is read by LayoutCorners: 0 to 4 select their own rules, and any other value shows
    // the corner only when both neighbouring panes are there.
    fCornerModes[int32_t(corner)] = mode;
    LayoutScrollBars(kInvalidateLater);
}

// --- the tree ---

VScrolledView* VViewSplitter::GetScrolledView() const
{
    // A split node answers with the view of its first leaf, the topmost or leftmost one. Code that
    // means the node's own view has to call the VViewScroller version instead, which gives null on
    // a split node.
    if (IsSplit())
        return fFirst->GetScrolledView();
    return VViewScroller::GetScrolledView();
}

VScrolledView* VViewSplitter::GetFocusedScrolledView()
{
    VScrolledView* view = nullptr;
    // A message nobody takes changes nothing.
    (void)GetRoot()->SendMessage(nullptr, kFrameMsgGetFocusedScrolledView, reinterpret_cast<intptr_t>(&view));
    return view;
}

void VViewSplitter::CollectLeaves(std::vector<VViewSplitter*>& leaves)
{
    if (IsSplit()) {
        // The first side comes before the second, so the front of the list is the topmost or
        // leftmost leaf. Unsplit relies on this when it picks the view that inherits the focus.
        fFirst->CollectLeaves(leaves);
        fSecond->CollectLeaves(leaves);
        return;
    }
    leaves.push_back(this);
}

VViewSplitter* VViewSplitter::GetRoot()
{
    VViewSplitter* node = this;
    while (node->fParentNode != nullptr)
        node = node->fParentNode;
    return node;
}

bool VViewSplitter::TouchesRootTop()
{
    int32_t x = 0, y = 0, rx = 0, ry = 0;
    // Positions are relative to the parent and say nothing across several levels, so both frames
    // are compared by their window origins.
    GetWindowOrigin(&x, &y);
    GetRoot()->GetWindowOrigin(&rx, &ry);
    return y == ry;
}

bool VViewSplitter::TouchesRootBottom()
{
    int32_t x = 0, y = 0, rx = 0, ry = 0;
    VViewSplitter* root = GetRoot();
    GetWindowOrigin(&x, &y);
    root->GetWindowOrigin(&rx, &ry);
    // Compares the lower edges: a root at 20 with height 300 ends at 320, and so does a pane at
    // 170 with height 150.
    return y + GetHeight() == ry + root->GetHeight();
}

bool VViewSplitter::TouchesRootLeft()
{
    int32_t x = 0, y = 0, rx = 0, ry = 0;
    GetWindowOrigin(&x, &y);
    GetRoot()->GetWindowOrigin(&rx, &ry);
    return x == rx;
}

bool VViewSplitter::TouchesRootRight()
{
    int32_t x = 0, y = 0, rx = 0, ry = 0;
    VViewSplitter* root = GetRoot();
    GetWindowOrigin(&x, &y);
    root->GetWindowOrigin(&rx, &ry);
    return x + GetWidth() == rx + root->GetWidth();
}

bool VViewSplitter::HoldsFrame(const VFrame* frame) const
{
    // A pane counts as holding itself as well as any frame below it at any depth; null is held by
    // none.
    return frame != nullptr && (frame == this || IsAncestorOf(frame, /*directOnly=*/false));
}

// --- copies ---

VFrame* VViewSplitter::Clone(VView* newParent, bool flag) const
{
    // The new splitter gets bars and areas according to those that exist now. CopyFrom then adds
    // the pieces, the view and the settings, and takes over the source's wishes for the areas.
    auto* copy = new VViewSplitter(newParent, GetVerticalBar() != nullptr, GetHorizontalBar() != nullptr,
        fVerticalArea != nullptr, fHorizontalArea != nullptr);
    copy->CopyFrom(newParent, *this, flag);
    return copy;
}

void VViewSplitter::CopyFrom(VView* newParent, const VFrame& source, bool flag)
{
    VFrame::CopyFrom(newParent, source, flag);
    const auto* other = dynamic_cast<const VViewSplitter*>(&source);
    if (other == nullptr)
        return;
    for (int32_t i = 0; i < kSplitterPieceCount; ++i) {
        // Each old piece is deleted before its slot is refilled, and the source's pieces are
        // cloned, so the two splitters share no frames.
        DeleteFrame(fPieces[i]);
        if (other->fPieces[i] != nullptr)
            fPieces[i] = other->fPieces[i]->Clone(this, flag);
    }
    // The qualified call asks for the source's own view. A split source has none, and the view of
    // its first pane must not be taken for it.
    if (const VScrolledView* view = other->VViewScroller::GetScrolledView(); view != nullptr) {
        auto* copy = dynamic_cast<VScrolledView*>(view->Clone(this, flag));
        SetScrolledView(copy, false);
    }
    fMinimumWidth = other->fMinimumWidth;
    fMinimumHeight = other->fMinimumHeight;
    fStacked = other->fStacked;
    fHorizontalAreaWanted = other->fHorizontalAreaWanted;
    fVerticalAreaWanted = other->fVerticalAreaWanted;
    std::copy(std::begin(other->fCornerModes), std::end(other->fCornerModes), std::begin(fCornerModes));
}

void VViewSplitter::MoveLeafStateTo(VViewSplitter& other)
{
    // Everything a leaf owns changes hands here, and the receiver's pointers are overwritten
    // without being deleted, so the receiver must be empty. CreatePanes uses this to move the
    // parts down into a new child, Unsplit to bring them back up.
    HandPartsTo(other);
    // The source pointer is cleared before the parent changes, so a frame is never held by both
    // nodes at once.
    auto move = [&other](auto*& from, auto*& to) {
        to = from;
        from = nullptr;
        if (to != nullptr)
            to->SetParent(&other);
    };
    move(fHorizontalArea, other.fHorizontalArea);
    move(fVerticalArea, other.fVerticalArea);
    for (int32_t i = 0; i < kSplitterPieceCount; ++i)
        move(fPieces[i], other.fPieces[i]);
    other.fHorizontalAreaWanted = fHorizontalAreaWanted;
    other.fVerticalAreaWanted = fVerticalAreaWanted;
    other.fMinimumWidth = fMinimumWidth;
    other.fMinimumHeight = fMinimumHeight;
    std::copy(std::begin(fCornerModes), std::end(fCornerModes), std::begin(other.fCornerModes));
}

// --- splitting ---

void VViewSplitter::CreatePanes(bool)
{
    // The child is made without bars or areas, because it must be empty to receive this node's
    // parts.
    auto* first = new VViewSplitter(this, false, false, false, false);
    first->fParentNode = this;
    first->MoveTo(0, 0, kInvalidateNone);
    // The qualified call sets the size without starting the scroller's layout. The child takes the
    // full size of this node for now; Split gives it its real one.
    first->VView::Resize(GetWidth(), GetHeight(), kInvalidateNone);
    MoveLeafStateTo(*first);
    first->SetActive(IsActive());
    fFirst = first;
    // The clone is made only after the parts have moved, so it gets copies of the view, the bars
    // and the pieces. CopyFrom does not set the parent node, so that is done here.
    auto* second = static_cast<VViewSplitter*>(first->Clone(this, false));
    second->fParentNode = this;
    fSecond = second;
}

bool VViewSplitter::Split(bool stacked, int32_t position)
{
    // Only a leaf with a view can be split. A negative position is refused too, which covers a
    // drag of a split area up or to the left.
    if (IsSplit() || VViewScroller::GetScrolledView() == nullptr || position < 0)
        return false;
    const int32_t minimum = stacked ? fMinimumHeight : fMinimumWidth;
    const int32_t size = stacked ? GetHeight() : GetWidth();
    // Both panes must be able to reach the minimum. With a minimum of 100, the size less the bar
    // must be at least 200: 199 / 2 is 99 and is refused. A negative minimum turns the test off.
    if (minimum >= 0 && (size - kSplitBarSize) / 2 < minimum)
        return false;
    if (size < kSplitBarSize)
        return false;
    // The focus is noted before the view changes parents, as moving it may take the focus away.
    VFrame* focused = GetFocusedFrame();
    const bool focusInside = HoldsFrame(focused);

    CreatePanes(stacked);
    fStacked = stacked;
    fSplitBar = new VSplitBar(this, stacked);
    // The earlier test ensures that the upper limit is not below the minimum, so this range is
    // never empty.
    if (minimum >= 0)
        position = std::max(minimum, std::min(position, size - minimum - kSplitBarSize));
    // Nor beyond the far edge, where the second pane would have no room.
    position = std::min(position, size - kSplitBarSize);

    const int32_t width = GetWidth();
    const int32_t height = GetHeight();
    if (stacked) {
        fSplitBar->MoveTo(0, position, kInvalidateNone);
        fSplitBar->Resize(width, kSplitBarSize, kInvalidateNone);
        fFirst->MoveTo(0, 0, kInvalidateNone);
        fFirst->Resize(width, position, kInvalidateNone);
        fSecond->MoveTo(0, position + kSplitBarSize, kInvalidateNone);
        fSecond->Resize(width, height - position - kSplitBarSize, kInvalidateNone);
        // The second pane scrolls on by the split position, so it continues below the first
        // instead of repeating it. This follows the resize because the step is cut to what the
        // pane's content allows, and short content moves less. The mode draws nothing; the
        // InvalidateAll at the end covers it.
        fSecond->ScrollBy(0, position, kInvalidateLater);
    } else {
        fSplitBar->MoveTo(position, 0, kInvalidateNone);
        fSplitBar->Resize(kSplitBarSize, height, kInvalidateNone);
        fFirst->MoveTo(0, 0, kInvalidateNone);
        fFirst->Resize(position, height, kInvalidateNone);
        fSecond->MoveTo(position + kSplitBarSize, 0, kInvalidateNone);
        fSecond->Resize(width - position - kSplitBarSize, height, kInvalidateNone);
        fSecond->ScrollBy(position, 0, kInvalidateLater);
    }
    fFirst->ActivateTree(IsActive());
    fSecond->ActivateTree(IsActive());
    // The focused frame moved with the view into the first pane; it keeps
    // the focus.
    if (focusInside && GetFocusedFrame() != focused)
        (void)focused->TakeFocus();   // a frame that refuses the focus leaves it where it is
    InvalidateAll(kInvalidateLater);
    return true;
}

void VViewSplitter::Unsplit(bool removeFirst)
{
    if (!IsSplit())
        return;
    DeleteFrame(fSplitBar);
    VViewSplitter* removed = removeFirst ? fFirst : fSecond;
    VViewSplitter* kept = removeFirst ? fSecond : fFirst;
    // From here on the node no longer counts as split, so calls made while the panes are taken
    // apart are not passed on to them. The two local pointers are now the only hold on them.
    fFirst = fSecond = nullptr;

    // The focus has to be handed on while the removed side still exists, or the focused frame
    // would be deleted with it. The heir is the view of the first leaf on the kept side.
    VFrame* focused = GetFocusedFrame();
    const bool focusLost = removed->HoldsFrame(focused);
    std::vector<VViewSplitter*> keptLeaves;
    kept->CollectLeaves(keptLeaves);
    VScrolledView* heir = keptLeaves.empty() ? nullptr : keptLeaves.front()->VViewScroller::GetScrolledView();
    if (focusLost && heir != nullptr)
        (void)heir->TakeFocus();   // a frame that refuses the focus leaves it where it is

    removed->Close();
    delete removed;

    if (kept->IsSplit()) {
        // An inner node: its bar and children come up to this node.
        fStacked = kept->fStacked;
        fSplitBar = kept->fSplitBar;
        fFirst = kept->fFirst;
        fSecond = kept->fSecond;
        // The kept node is closed and deleted below. Clearing its pointers makes sure it no longer
        // refers to the frames that have moved up.
        kept->fSplitBar = nullptr;
        kept->fFirst = kept->fSecond = nullptr;
        for (VFrame* frame : {static_cast<VFrame*>(fFirst), static_cast<VFrame*>(fSplitBar),
                 static_cast<VFrame*>(fSecond)})
            frame->SetParent(this);
        // GetRoot and the messages that climb the tree follow fParentNode, which would otherwise
        // still point at the node about to be deleted.
        fFirst->fParentNode = this;
        fSecond->fParentNode = this;
        fHorizontalAreaWanted = kept->fHorizontalAreaWanted;
        fVerticalAreaWanted = kept->fVerticalAreaWanted;
        // The children keep their sizes; the layout below spreads this
        // node's size over them in proportion.
    } else {
        // This node gave all its parts away when it was split, so it is empty and can receive the
        // survivor's. Its corner modes and minimum sizes come back with them.
        kept->MoveLeafStateTo(*this);
        fStacked = false;
    }
    kept->Close();
    delete kept;
    // The layout runs without redrawing, so the joined pane is painted once, by the next call.
    LayoutScrollBars(kInvalidateNone);
    InvalidateAll(kInvalidateDrawNow);
}

void VViewSplitter::GetMinimumPaneSizes(int32_t* firstWidth, int32_t* firstHeight, int32_t* secondWidth,
    int32_t* secondHeight) const
{
    *firstWidth = *firstHeight = *secondWidth = *secondHeight = kPaneFloor;
    // The second pane shows the bars of the tree's far side.
    const VViewSplitter* leaf = fSecond != nullptr ? fSecond : this;
    // Follows the second child down to the last leaf, at the lower or right end. When the node is
    // not split, the search starts at the node itself.
    while (leaf->IsSplit())
        leaf = leaf->fSecond;
    // A vertical bar takes away width and a horizontal one height, so a second pane with both bars
    // needs 32 by 32, while the first needs only 16 by 16.
    if (leaf->GetVerticalBar() != nullptr)
        *secondWidth += kPaneFloor;
    if (leaf->GetHorizontalBar() != nullptr)
        *secondHeight += kPaneFloor;
}

void VViewSplitter::SetMinimumPaneSizes(int32_t width, int32_t height)
{
    // A negative minimum means none: Split and MoveSplitBar skip their tests and LayoutLeaf keeps
    // the split areas in place. The sizes apply from the next split, move or layout; nothing is
    // laid out here.
    fMinimumWidth = width;
    fMinimumHeight = height;
}

void VViewSplitter::MoveSplitBar(int32_t delta)
{
    if (!IsSplit() || delta == 0)
        return;
    const int32_t minimum = fStacked ? fMinimumHeight : fMinimumWidth;
    const int32_t first = fStacked ? fFirst->GetHeight() : fFirst->GetWidth();
    const int32_t second = fStacked ? fSecond->GetHeight() : fSecond->GetWidth();
    if (minimum >= 0) {
        // The movement is cut where the shrinking pane reaches the minimum. With a minimum of 100
        // and a first pane of 150, a delta of -80 becomes -50. If the pane is already at 80 the
        // delta becomes 0: it may not shrink further, but it is not made larger either.
        if (delta < 0)
            delta = std::max(delta, std::min(0, minimum - first));
        else
            delta = std::min(delta, std::max(0, second - minimum));
    }
    // Never beyond either edge.
    delta = std::clamp(delta, -first, second);
    if (delta == 0)
        return;
    const int32_t width = GetWidth();
    const int32_t height = GetHeight();
    if (fStacked) {
        // The first pane takes the new size, the bar follows its edge and the second pane gets the
        // rest. Resizing a pane lays out all that is in it, so no further layout is needed.
        const int32_t top = first + delta;
        fFirst->Resize(width, top, kInvalidateNone);
        fSplitBar->MoveTo(0, top, kInvalidateNone);
        fSecond->MoveTo(0, top + kSplitBarSize, kInvalidateNone);
        fSecond->Resize(width, std::max(0, height - top - kSplitBarSize), kInvalidateNone);
    } else {
        const int32_t left = first + delta;
        fFirst->Resize(left, height, kInvalidateNone);
        fSplitBar->MoveTo(left, 0, kInvalidateNone);
        fSecond->MoveTo(left + kSplitBarSize, 0, kInvalidateNone);
        fSecond->Resize(std::max(0, width - left - kSplitBarSize), height, kInvalidateNone);
    }
    InvalidateAll(kInvalidateDrawNow);
}

void VViewSplitter::TrySplitBarMove(int32_t delta)
{
    if (!IsSplit() || delta == 0)
        return;
    int32_t firstWidth = 0, firstHeight = 0, secondWidth = 0, secondHeight = 0;
    GetMinimumPaneSizes(&firstWidth, &firstHeight, &secondWidth, &secondHeight);
    int32_t x = 0, y = 0;
    fSplitBar->GetPosition(&x, &y);
    const int32_t start = fStacked ? y : x;
    const int32_t end = start + (fStacked ? fSplitBar->GetHeight() : fSplitBar->GetWidth());
    const int32_t size = fStacked ? GetHeight() : GetWidth();
    const int32_t firstMinimum = fStacked ? firstHeight : firstWidth;
    const int32_t secondMinimum = fStacked ? secondHeight : secondWidth;
    // A move that would squeeze a pane below its floor joins the panes instead. With the bar at 60
    // and a floor of 16, a delta of -40 leaves 20 and moves the bar, while -50 leaves 10 and
    // joins. Going up or left removes the first pane, going down or right the second. A move that
    // passes is still cut by MoveSplitBar to the minimum that was set.
    if (start + delta < firstMinimum || (size - end) - delta < secondMinimum)
        Unsplit(/*removeFirst=*/delta < 0);
    else
        MoveSplitBar(delta);
}

// --- drags ---

void VViewSplitter::BeginSplitDrag(VSplitArea& area, VClic& click)
{
    // Asks for this leaf's own view; a split node has none here and starts no drag.
    VScrolledView* view = VViewScroller::GetScrolledView();
    if (view == nullptr)
        return;
    const bool stacked = area.IsVertical();
    int32_t ax = 0, ay = 0, vx = 0, vy = 0;
    area.GetPosition(&ax, &ay);
    view->GetPosition(&vx, &vy);
    const int32_t position = stacked ? ay : ax;
    // The band may go as far as the view's far edge less the thickness of the bar, so the bar
    // still fits inside the view.
    const int32_t highest = stacked ? vy + view->GetHeight() - kSplitBarSize : vx + view->GetWidth() - kSplitBarSize;
    VSplitDragger drag(*this, &area, click.X(), click.Y(), position, 0, highest, stacked);
    drag.Run();
    int32_t dx = 0, dy = 0;
    drag.GetDelta(&dx, &dy);
    // The distance dragged is itself the split position, counted from the pane's top or left edge.
    // A travel of 120 puts the bar at 120, and one of 5 or less in either direction counts as a
    // slip of the hand.
    const int32_t movement = stacked ? dy : dx;
    if (movement > kSplitDragThreshold || movement < -kSplitDragThreshold)
        (void)Split(stacked, movement);   // a split that does not fit is refused
}

void VViewSplitter::BeginBarDrag(VClic& click)
{
    if (!IsSplit())
        return;
    int32_t x = 0, y = 0;
    fSplitBar->GetPosition(&x, &y);
    const int32_t position = fStacked ? y : x;
    // The band may travel over the whole node, past the minimum sizes, because dragging the bar
    // close to an edge is how a pane is closed.
    const int32_t highest = (fStacked ? GetHeight() : GetWidth()) - kSplitBarSize;
    VSplitDragger drag(*this, fSplitBar, click.X(), click.Y(), position, 0, highest, fStacked);
    drag.Run();
    int32_t dx = 0, dy = 0;
    drag.GetDelta(&dx, &dy);
    TrySplitBarMove(fStacked ? dy : dx);
}

// --- messages ---

uint8_t VViewSplitter::SendMessage(VFrame* sender, int32_t code, intptr_t data)
{
    switch (code) {
    case kFrameMsgLayoutScrollBars:
        // The message first climbs to the root and is then handed down, so the whole tree is laid
        // out wherever it began. The sender tells the direction: a message from the parent is on
        // its way down. Without that test parent and child would pass it back and forth for ever.
        if (fParentNode != nullptr && sender != fParentNode)
            return fParentNode->SendMessage(this, code, data);
        if (IsSplit()) {
            (void)fFirst->SendMessage(this, code, data);   // a message nobody takes changes nothing
            (void)fSecond->SendMessage(this, code, data);   // a message nobody takes changes nothing
        } else if (VViewScroller::GetScrolledView() != nullptr) {
            // Only a leaf with a view lays itself out here; the message data is the redraw mode.
            LayoutScrollBars(int16_t(data));
        }
        return 1;
    case kFrameMsgSplitAreaPressed:
        // The sender's type is checked because the drag needs to know which way the area splits,
        // and the data must be the address of the click.
        if (auto* area = dynamic_cast<VSplitArea*>(sender); area != nullptr && data != 0)
            BeginSplitDrag(*area, *reinterpret_cast<VClic*>(data));
        return 1;
    case kFrameMsgSplitBarPressed:
        // A press from a bar that is not this node's own falls through to the base class, which
        // handles the messages this switch does not finish.
        if (sender == fSplitBar && data != 0) {
            BeginBarDrag(*reinterpret_cast<VClic*>(data));
            return 1;
        }
        break;
    case kFrameMsgSplitBarDoubleClicked:
        if (sender == fSplitBar) {
            // A double-click closes the first pane, and the second one takes over the whole node.
            Unsplit(/*removeFirst=*/true);
            return 1;
        }
        break;
    case kFrameMsgGetFocusedScrolledView: {
        // Climbs and descends in the same way as the layout message, with the sender showing the
        // direction.
        if (fParentNode != nullptr && sender != fParentNode)
            return fParentNode->SendMessage(this, code, data);
        auto* out = reinterpret_cast<VScrolledView**>(data);
        if (out == nullptr)
            return 0;
        if (IsSplit()) {
            (void)fFirst->SendMessage(this, code, data);   // a message nobody takes changes nothing
            // A leaf writes its view, or null if that is not focused, so the second side is asked
            // only when the first found nothing. Otherwise it would overwrite the answer.
            if (*out == nullptr)
                (void)fSecond->SendMessage(this, code, data);   // a message nobody takes changes nothing
        } else {
            VScrolledView* view = VViewScroller::GetScrolledView();
            *out = view != nullptr && view->IsFocused() ? view : nullptr;
        }
        return 1;
    }
    default:
        break;
    }
    return VViewScroller::SendMessage(sender, code, data);
}

// --- scrolling ---

void VViewSplitter::ScrollViewWithPainter(VPainter& painter, int32_t dx, int32_t dy)
{
    VViewScroller::ScrollViewWithPainter(painter, dx, dy);
    // The panes along the edges move only in the direction they share with the view: those above
    // and below sideways, those at the sides up and down. Pieces that are not scrolled views stay
    // where they are. The painter serves the main view alone; the panes just shift their position
    // and are drawn with the rest.
    auto follow = [](VFrame* frame, int32_t x, int32_t y) {
        if (auto* view = dynamic_cast<VScrolledView*>(frame); view != nullptr && (x != 0 || y != 0))
            view->ShiftScrollPosition(x, y);
    };
    follow(fPieces[Piece(SplitterPiece::kTopPane)], dx, 0);
    follow(fPieces[Piece(SplitterPiece::kBottomPane)], dx, 0);
    follow(fPieces[Piece(SplitterPiece::kLeftPane)], 0, dy);
    follow(fPieces[Piece(SplitterPiece::kRightPane)], 0, dy);
}

void VViewSplitter::ScrollView(int32_t dx, int32_t dy)
{
    if (dx == 0 && dy == 0)
        return;
    VViewScroller::ScrollView(dx, dy);
    // The same rule without a painter: a step of (10, 4) moves the top and bottom panes by 10
    // sideways and the side panes by 4 vertically.
    auto follow = [](VFrame* frame, int32_t x, int32_t y) {
        if (auto* view = dynamic_cast<VScrolledView*>(frame); view != nullptr && (x != 0 || y != 0))
            view->ShiftScrollPosition(x, y);
    };
    follow(fPieces[Piece(SplitterPiece::kTopPane)], dx, 0);
    follow(fPieces[Piece(SplitterPiece::kBottomPane)], dx, 0);
    follow(fPieces[Piece(SplitterPiece::kLeftPane)], 0, dy);
    follow(fPieces[Piece(SplitterPiece::kRightPane)], 0, dy);
}

// --- layout ---

void VViewSplitter::LayoutScrollBars(int16_t redraw)
{
    if (IsSplit())
        LayoutInnerNode(redraw);
    else
        LayoutLeaf(redraw);
}

void VViewSplitter::LayoutInnerNode(int16_t redraw)
{
    const int32_t width = GetWidth();
    const int32_t height = GetHeight();
    // Resizing a child runs that child's own layout, so this method goes down through the whole
    // subtree by itself.
    fFirst->MoveTo(0, 0, kInvalidateNone);
    if (fStacked) {
        // These are still the sizes from the previous layout and give the proportion to keep. They
        // are 64 bits wide because the product below could exceed 32.
        const int64_t b = fFirst->GetHeight();
        const int64_t g = b + fSecond->GetHeight() + kSplitBarSize;
        // The first pane takes its share of the change. With an old total of 200, a first pane of
        // 100 and a new height of 300, it gets 100 + 100 * 100 / 200 = 150. What rounding drops
        // falls to the second pane. A total of 0 would divide by zero and gives 0 instead.
        int32_t first = int32_t(g > 0 ? b + (height - g) * b / g : 0);
        // The first pane leaves room for the bar. In a node smaller than the bar it gets 0, and
        // the second pane's size is cut to 0 as well.
        first = std::clamp(first, 0, std::max(0, height - kSplitBarSize));
        fFirst->Resize(width, first, redraw);
        fSplitBar->MoveTo(0, first, kInvalidateNone);
        fSplitBar->Resize(width, kSplitBarSize, kInvalidateNone);
        fSecond->MoveTo(0, first + kSplitBarSize, kInvalidateNone);
        fSecond->Resize(width, std::max(0, height - first - kSplitBarSize), redraw);
    } else {
        const int64_t b = fFirst->GetWidth();
        const int64_t g = b + fSecond->GetWidth() + kSplitBarSize;
        // The same proportion, worked out on the widths.
        int32_t first = int32_t(g > 0 ? b + (width - g) * b / g : 0);
        first = std::clamp(first, 0, std::max(0, width - kSplitBarSize));
        fFirst->Resize(first, height, redraw);
        fSplitBar->MoveTo(first, 0, kInvalidateNone);
        fSplitBar->Resize(kSplitBarSize, height, kInvalidateNone);
        fSecond->MoveTo(first + kSplitBarSize, 0, kInvalidateNone);
        fSecond->Resize(std::max(0, width - first - kSplitBarSize), height, redraw);
    }
    if (IsShown())
        InvalidateAll(redraw);
}

namespace {

void Hide(VFrame* frame)
{
    if (frame == nullptr)
        return;
    // The frame is moved out of sight and keeps its visible and enabled flags, so a later layout
    // can put it back just by placing it.
    frame->MoveTo(-1000, -1000, kInvalidateNone);
    frame->Resize(0, 0, kInvalidateNone);
}

void Place(VFrame* frame, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (frame == nullptr)
        return;
    frame->MoveTo(x, y, kInvalidateNone);
    // A pane too small for its parts leads to negative sizes in the callers' sums, and these are
    // cut to 0 here.
    frame->Resize(std::max(0, width), std::max(0, height), kInvalidateNone);
}

// The height (or width) of a frame that counts: present and enabled.
int32_t HeightOf(const VFrame* frame)
{
    return frame != nullptr && frame->IsEnabled() ? frame->GetHeight() : 0;
}

int32_t WidthOf(const VFrame* frame)
{
    return frame != nullptr && frame->IsEnabled() ? frame->GetWidth() : 0;
}

} // namespace

void VViewSplitter::LayoutCorners(int32_t* cornerWidth, int32_t* cornerHeight)
{
    // Each corner: the pane above or below it (the "row" pane) and the
    // pane beside it.
    struct Corner {
        SplitterPiece frame;
        SplitterPiece rowPane;
        SplitterPiece sidePane;
    };
    // The order is fixed: fCornerModes, the two result arrays and the tests for right and bottom
    // below all use the same index.
    static constexpr Corner kCorners[4] = {
        {SplitterPiece::kTopLeftCorner, SplitterPiece::kTopPane, SplitterPiece::kLeftPane},
        {SplitterPiece::kTopRightCorner, SplitterPiece::kTopPane, SplitterPiece::kRightPane},
        {SplitterPiece::kBottomLeftCorner, SplitterPiece::kBottomPane, SplitterPiece::kLeftPane},
        {SplitterPiece::kBottomRightCorner, SplitterPiece::kBottomPane, SplitterPiece::kRightPane},
    };
    for (int32_t i = 0; i < 4; ++i) {
        VFrame* frame = fPieces[Piece(kCorners[i].frame)];
        // A corner that is not shown reports 0, so the panes next to it reach right to the edge.
        cornerWidth[i] = cornerHeight[i] = 0;
        if (frame == nullptr || !frame->IsEnabled())
            continue;
        const VFrame* row = fPieces[Piece(kCorners[i].rowPane)];
        const VFrame* side = fPieces[Piece(kCorners[i].sidePane)];
        const bool hasRow = row != nullptr && row->IsEnabled();
        const bool hasSide = side != nullptr && side->IsEnabled();
        const int32_t rowHeight = HeightOf(row);
        const int32_t sideWidth = WidthOf(side);
        bool shown = false;
        int32_t w = 0, h = 0;
        switch (fCornerModes[i]) {
        // Goes with the pane above or below. A row pane 20 high and a side pane 30 wide give a
        // corner of 30 by 20; without the side pane it is a square of 20.
        case 0:
            shown = hasRow;
            w = hasSide ? sideWidth : rowHeight;
            h = rowHeight;
            break;
        // The mirror of mode 0: it goes with the side pane, and is a square of that pane's width
        // when there is no row pane.
        case 1:
            shown = hasSide;
            w = sideWidth;
            h = hasRow ? rowHeight : sideWidth;
            break;
        // Shown only when the row pane stands alone, as a square at its end; mode 3 does the same
        // for a side pane alone.
        case 2:
            shown = hasRow && !hasSide;
            w = h = rowHeight;
            break;
        case 3:
            shown = hasSide && !hasRow;
            w = h = sideWidth;
            break;
        // Shown with either pane. If one is missing, the other's thickness serves for both width
        // and height.
        case 4:
            shown = hasRow || hasSide;
            if (hasRow) {
                w = hasSide ? sideWidth : rowHeight;
                h = rowHeight;
            } else {
                w = h = sideWidth;
            }
            break;
        // Shown only where two panes really meet, filling exactly the space between them.
        default:
            shown = hasRow && hasSide;
            w = sideWidth;
            h = rowHeight;
            break;
        }
        if (!shown) {
            Hide(frame);
            continue;
        }
        // Each corner where it belongs (the top-left one at (0, 0)).
        const int32_t W = GetWidth();
        const int32_t H = GetHeight();
        const int32_t vw = GetVerticalBar() != nullptr ? GetVerticalBar()->GetWidth() : 0;
        const int32_t hb = GetHorizontalBar() != nullptr ? GetHorizontalBar()->GetHeight() : 0;
        // In the order of the table, 1 and 3 are the right corners, 2 and 3 the bottom ones. They
        // are measured from the far edges less the scroll bars, so a corner never covers a bar.
        const bool right = i == 1 || i == 3;
        const bool bottom = i >= 2;
        Place(frame, right ? W - vw - w : 0, bottom ? H - hb - h : 0, w, h);
        cornerWidth[i] = w;
        cornerHeight[i] = h;
    }
}

void VViewSplitter::LayoutLeaf(int16_t redraw)
{
    VScrolledView* view = VViewScroller::GetScrolledView();
    if (view == nullptr)
        return;
    const int32_t W = GetWidth();
    const int32_t H = GetHeight();
    VFrame* topPane = fPieces[Piece(SplitterPiece::kTopPane)];
    VFrame* leftPane = fPieces[Piece(SplitterPiece::kLeftPane)];
    VFrame* rightPane = fPieces[Piece(SplitterPiece::kRightPane)];
    VFrame* bottomPane = fPieces[Piece(SplitterPiece::kBottomPane)];
    // Panes that are missing or disabled count as 0, so the sums below need no special cases.
    const int32_t t = HeightOf(topPane);
    const int32_t l = WidthOf(leftPane);
    const int32_t r = WidthOf(rightPane);
    const int32_t b = HeightOf(bottomPane);
    VScrollBar* hbar = GetHorizontalBar();
    VScrollBar* vbar = GetVerticalBar();
    const int32_t hb = hbar != nullptr ? hbar->GetHeight() : 0;
    const int32_t vw = vbar != nullptr ? vbar->GetWidth() : 0;
    // With one bar at the window's grow box, that bar stops short of it.
    const bool growCorner = NoteGrowCorner();
    const int32_t d = growCorner && hb != vw ? std::max(hb, vw) : 0;

    // The view gets what the bars and panes leave: a width of 400 with a bar of 15 and a left pane
    // of 50 leaves 335, starting at 50.
    const int32_t viewWidth = std::max(0, W - vw - r - l);
    const int32_t viewHeight = std::max(0, H - hb - b - t);
    view->MoveTo(l, t, kInvalidateNone);
    // As in the base class, the view has to be resized before its scroll information is read for
    // the bars.
    view->Resize(viewWidth, viewHeight, redraw);

    VFrame* verticalPiece = fPieces[Piece(SplitterPiece::kVerticalBarPiece)];
    VFrame* horizontalPiece = fPieces[Piece(SplitterPiece::kHorizontalBarPiece)];
    VFrame* barCorner = fPieces[Piece(SplitterPiece::kBarCorner)];
    int32_t topPiece = 0;
    int32_t leftPiece = 0;
    if (verticalPiece != nullptr) {
        if (vbar != nullptr) {
            // This piece sits at the top of the vertical bar's strip and pushes the split area and
            // the bar down by its height, or by nothing when it is disabled.
            topPiece = HeightOf(verticalPiece);
            Place(verticalPiece, W - vw, 0, vw, verticalPiece->GetHeight());
        } else {
            Hide(verticalPiece);
        }
    }
    if (horizontalPiece != nullptr) {
        if (hbar != nullptr) {
            leftPiece = WidthOf(horizontalPiece);
            Place(horizontalPiece, 0, H - hb, horizontalPiece->GetWidth(), hb);
        } else {
            Hide(horizontalPiece);
        }
    }
    if (barCorner != nullptr) {
        // The square between the bars exists only when both of them do.
        if (hbar != nullptr && vbar != nullptr)
            Place(barCorner, W - vw, H - hb, vw, hb);
        else
            Hide(barCorner);
    }

    int32_t position = 0, maximum = 0, page = 0;
    if (vbar != nullptr) {
        view->GetScrollInfoV(&position, &maximum, &page);
        int32_t area = 0;
        if (fVerticalArea != nullptr) {
            // With a minimum of half the height or more, Split would refuse anyway, so the area is
            // hidden and the bar takes its place. At a height of 300, a minimum of 149 keeps the
            // area and 150 hides it.
            if (fMinimumHeight < 0 || fMinimumHeight < H / 2) {
                area = kSplitBarSize;
                Place(fVerticalArea, W - vw, topPiece, vw, area);
            } else {
                Hide(fVerticalArea);
            }
        }
        vbar->MoveTo(W - vw, topPiece + area, kInvalidateNone);
        // From the top, the strip holds the piece, the split area and the bar, which stops at the
        // horizontal bar or the grow box. The extra pixel lets the two bars overlap by their
        // border.
        vbar->Resize(vw, std::max(0, H - area - topPiece - hb - d + (hbar != nullptr ? 1 : 0)), kInvalidateNone);
        vbar->SetEnabled(maximum != 0, redraw);
        // With nothing to scroll the bar is disabled above and keeps its old numbers.
        if (maximum != 0) {
            vbar->SetPage(page, redraw);
            vbar->SetMaximum(maximum, redraw);
            vbar->SetValue(position, redraw);
        }
    }
    if (hbar != nullptr) {
        view->GetScrollInfoH(&position, &maximum, &page);
        int32_t area = 0;
        if (fHorizontalArea != nullptr) {
            // The same rule across: the area disappears when two panes of the minimum width could
            // not fit.
            if (fMinimumWidth < 0 || fMinimumWidth < W / 2) {
                area = kSplitBarSize;
                Place(fHorizontalArea, leftPiece, H - hb, area, hb);
            } else {
                Hide(fHorizontalArea);
            }
        }
        hbar->MoveTo(leftPiece + area, H - hb, kInvalidateNone);
        // From the left: the piece, the split area, then the bar, with the same overlap of one
        // pixel.
        hbar->Resize(std::max(0, W - area - leftPiece - vw - d + (vbar != nullptr ? 1 : 0)), hb, kInvalidateNone);
        hbar->SetEnabled(maximum != 0, redraw);
        if (maximum != 0) {
            hbar->SetPage(page, redraw);
            hbar->SetMaximum(maximum, redraw);
            hbar->SetValue(position, redraw);
        }
    }

    int32_t cornerWidth[4] = {};
    int32_t cornerHeight[4] = {};
    // The corners come before the panes, because a pane with no neighbour at its end starts or
    // stops at the corner there.
    LayoutCorners(cornerWidth, cornerHeight);

    auto followH = [view](VFrame* frame) {
        if (auto* pane = dynamic_cast<VScrolledView*>(frame)) {
            // A pane above or below takes the view's content width and horizontal position, so
            // that its columns line up with the view's, and keeps its own vertical position. The
            // width is set first, so that the position is applied to the new extent.
            pane->SetContentWidth(view->GetContentWidth(), false, kInvalidateNone);
            pane->SetScrollPosition(view->GetScrollH(), pane->GetScrollV(), false, kInvalidateNone);
        }
    };
    auto followV = [view](VFrame* frame) {
        if (auto* pane = dynamic_cast<VScrolledView*>(frame)) {
            // The counterpart for the side panes: height and vertical position come from the view,
            // and the horizontal position remains the pane's own.
            pane->SetContentHeight(view->GetContentHeight(), false, kInvalidateNone);
            pane->SetScrollPosition(pane->GetScrollH(), view->GetScrollV(), false, kInvalidateNone);
        }
    };
    if (topPane != nullptr && topPane->IsEnabled()) {
        // The top pane starts where the left pane ends, or after the corner if there is no left
        // pane. In corner mode 0 without a left pane, a top pane 20 high starts at 20; with
        // neither pane nor corner it starts at 0.
        const int32_t x = leftPane != nullptr && leftPane->IsEnabled() ? l : cornerWidth[0];
        const int32_t right = rightPane != nullptr && rightPane->IsEnabled() ? r : cornerWidth[1];
        Place(topPane, x, 0, W - x - vw - right, topPane->GetHeight());
        followH(topPane);
    }
    if (bottomPane != nullptr && bottomPane->IsEnabled()) {
        const int32_t x = leftPane != nullptr && leftPane->IsEnabled() ? l : cornerWidth[2];
        const int32_t right = rightPane != nullptr && rightPane->IsEnabled() ? r : cornerWidth[3];
        // Sits directly below the view, since the view starts at t; its ends follow the same rule
        // as the top pane's, with the two bottom corners.
        Place(bottomPane, x, t + viewHeight, W - x - vw - right, bottomPane->GetHeight());
        followH(bottomPane);
    }
    if (leftPane != nullptr && leftPane->IsEnabled()) {
        // A side pane gives way to the top and bottom panes, or to the corners where those are
        // missing, and always ends above the horizontal bar.
        const int32_t top = topPane != nullptr && topPane->IsEnabled() ? t : cornerHeight[0];
        const int32_t bottom = bottomPane != nullptr && bottomPane->IsEnabled() ? b : cornerHeight[2];
        Place(leftPane, 0, top, leftPane->GetWidth(), H - top - hb - bottom);
        followV(leftPane);
    }
    if (rightPane != nullptr && rightPane->IsEnabled()) {
        const int32_t top = topPane != nullptr && topPane->IsEnabled() ? t : cornerHeight[1];
        const int32_t bottom = bottomPane != nullptr && bottomPane->IsEnabled() ? b : cornerHeight[3];
        // Starts at the view's right edge, which leaves it between the view and the vertical bar.
        Place(rightPane, l + viewWidth, top, rightPane->GetWidth(), H - top - hb - bottom);
        followV(rightPane);
    }
    // The panes, corners and bars were moved without redrawing, so the whole leaf is repainted
    // here in the caller's mode, if it is on the screen.
    if (IsShown())
        InvalidateAll(redraw);
}
