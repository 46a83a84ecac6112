/*
 * Divides a view into a grid of panes, rows and columns counted from 1, with movable bars between
 * them. The positions kept in the split bar are the source of the layout: LayoutPanes derives each
 * pane's rectangle from them. Panes and bars report scrolling and dragging as messages to the
 * splitter, which scrolls whole rows or columns and adds, moves or removes splits. Adding a split
 * clones the panes it cuts, and removing one closes the panes behind it. Split list, row and
 * column counts and pane cells must change together before LayoutPanes runs.
 */
#include "framework/controls/VPaneSplitter.h"

#include "framework/controls/VScrollBar.h"
#include "framework/controls/VScrolledView.h"
#include "framework/ui/FrameMessages.h"
#include "framework/ui/VLookHandler.h"

#include "framework/core/VClic.h"
#include "framework/graphics/VPainter.h"
#include "framework/graphics/VPoint.h"
#include "framework/graphics/VRect.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int16_t kBarLineColorIndex = 10;
constexpr int16_t kSolidPattern = 6;
// A bar thinner than this is a plain dark line.
constexpr int16_t kFaceBarSize = 3;

// The accessories a pane keeps above (or left of) a new split, and below
// (or right of) it.
constexpr SplitterPiece kTopPieces[] = {SplitterPiece::kTopPane, SplitterPiece::kTopLeftCorner,
    SplitterPiece::kTopRightCorner, SplitterPiece::kVerticalBarPiece};
// Used twice: AddSplit empties these places in the new upper pane, and RemoveSplit moves them from
// the closing lower pane to the one that stays.
constexpr SplitterPiece kBottomPieces[] = {SplitterPiece::kBottomPane, SplitterPiece::kBottomLeftCorner,
    SplitterPiece::kBottomRightCorner, SplitterPiece::kHorizontalBarPiece};
constexpr SplitterPiece kLeftPieces[] = {SplitterPiece::kLeftPane, SplitterPiece::kTopLeftCorner,
    SplitterPiece::kBottomLeftCorner, SplitterPiece::kHorizontalBarPiece};
constexpr SplitterPiece kRightPieces[] = {SplitterPiece::kRightPane, SplitterPiece::kTopRightCorner,
    SplitterPiece::kBottomRightCorner, SplitterPiece::kVerticalBarPiece};

// The halves are signed 16-bit numbers: 0xFF9C0014 gives -100 here and 20 from PackedLow.
int32_t PackedHigh(intptr_t data)
{
    return int16_t(uint32_t(data) >> 16);
}

int32_t PackedLow(intptr_t data)
{
    return int16_t(uint32_t(data) & 0xFFFF);
}

int32_t Top(const VFrame* frame)
{
    int32_t x = 0, y = 0;
    frame->GetPosition(&x, &y);
    return y;
}

int32_t Left(const VFrame* frame)
{
    int32_t x = 0, y = 0;
    frame->GetPosition(&x, &y);
    return x;
}

} // namespace

// --- the pane ---

VSplittedPane::VSplittedPane(VPaneSplitter* splitter)
    : VViewSplitter(splitter, false, false, false, false)
{
    // The pane enters the splitter's list as soon as it is made, before its cell is set.
    if (splitter != nullptr)
        splitter->AddPane(this);
}

VPaneSplitter* VSplittedPane::Splitter() const
{
    // Null when the parent is no pane splitter; the pane then behaves as a plain view splitter.
    return dynamic_cast<VPaneSplitter*>(GetParent());
}

// Scrolling concerns the whole row or column, so the pane passes it up with itself as the sender,
// from which the splitter reads the cell.
uint8_t VSplittedPane::SendMessage(VFrame* sender, int32_t code, intptr_t data)
{
    VPaneSplitter* splitter = Splitter();
    if (splitter == nullptr)
        return VViewSplitter::SendMessage(sender, code, data);
    switch (code) {
    case kFrameMsgScrollHorizontally:
    case kFrameMsgScrollVertically:
    case kFrameMsgScrollPacked:
    case kFrameMsgBeginScrollBatch:
    case kFrameMsgEndScrollBatch:
        return splitter->SendMessage(this, code, data);
    case kFrameMsgLayoutScrollBars:
        // A request from elsewhere goes up, since a change of bars may touch the whole grid. Only
        // the splitter as sender makes the pane lay out its own bars.
        if (sender != splitter)
            return splitter->SendMessage(this, code, data);
        if (GetScrolledView() != nullptr)
            LayoutScrollBars(int16_t(data));
        return 1;
    case kFrameMsgSplitAreaPressed:
        // The sender is passed on unchanged: the splitter needs the split area itself and finds
        // the pane as its parent.
        return splitter->SendMessage(sender, code, data);
    default:
        return VViewSplitter::SendMessage(sender, code, data);
    }
}

// Calls the scroller's version directly. Through this class's SendMessage the batch would go back
// up to the splitter, which sends it to its panes again, without end.
void VSplittedPane::HandleScrollBatch(int32_t code)
{
    (void)VViewScroller::SendMessage(this, code, 0);   // a message nobody takes changes nothing
}

// The constructor already lists the copy with the splitter, and CopyFrom gives it the source's
// cell. Until the caller sets another cell, two panes share one and FindPane answers whichever
// comes first.
VFrame* VSplittedPane::Clone(VView* newParent, bool flag) const
{
    auto* copy = new VSplittedPane(dynamic_cast<VPaneSplitter*>(newParent));
    copy->CopyFrom(newParent, *this, flag);
    return copy;
}

void VSplittedPane::CopyFrom(VView* newParent, const VFrame& source, bool flag)
{
    VViewSplitter::CopyFrom(newParent, source, flag);
    const auto* pane = dynamic_cast<const VSplittedPane*>(&source);
    if (pane == nullptr)
        return;
    // The bars and areas as the source has them.
    SetVerticalBar(pane->GetVerticalBar() != nullptr, false);
    // Nothing is laid out here; AddSplit gives the copy its size first and lays out the bars
    // afterwards.
    SetHorizontalBar(pane->GetHorizontalBar() != nullptr, false);
    SetVerticalSplitArea(pane->IsVerticalSplitAreaWanted(), false);
    SetHorizontalSplitArea(pane->IsHorizontalSplitAreaWanted(), false);
    fColumn = pane->fColumn;
    fRow = pane->fRow;
    fHorizontalFrozen = pane->fHorizontalFrozen;
    fVerticalFrozen = pane->fVerticalFrozen;
    fHorizontalAreaWish = pane->fHorizontalAreaWish;
    fVerticalAreaWish = pane->fVerticalAreaWish;
}

void VSplittedPane::SetHorizontalBar(bool wanted, bool relayout)
{
    VViewSplitter::SetHorizontalBar(wanted, relayout);
    // A bar made while scrolling is frozen has to start inactive, since the freeze could not reach
    // it.
    if (GetHorizontalBar() != nullptr && fHorizontalFrozen)
        GetHorizontalBar()->SetInactive(true);
}

void VSplittedPane::SetVerticalBar(bool wanted, bool relayout)
{
    VViewSplitter::SetVerticalBar(wanted, relayout);
    if (GetVerticalBar() != nullptr && fVerticalFrozen)
        GetVerticalBar()->SetInactive(true);
}

void VSplittedPane::FreezeHorizontalScrolling(bool frozen)
{
    // A second freeze must not get through: the split area is already off by then, and its wish
    // would be saved as false and lost.
    if (frozen == fHorizontalFrozen)
        return;
    fHorizontalFrozen = frozen;
    if (GetHorizontalBar() != nullptr)
        GetHorizontalBar()->SetInactive(frozen);
    if (frozen) {
        // Read before the area is switched off, so that unfreezing can bring back what was wanted.
        fHorizontalAreaWish = IsHorizontalSplitAreaWanted();
        SetHorizontalSplitArea(false, true);
    } else {
        SetHorizontalSplitArea(fHorizontalAreaWish, true);
    }
}

void VSplittedPane::FreezeVerticalScrolling(bool frozen)
{
    if (frozen == fVerticalFrozen)
        return;
    fVerticalFrozen = frozen;
    if (GetVerticalBar() != nullptr)
        GetVerticalBar()->SetInactive(frozen);
    if (frozen) {
        // Saved first, as for horizontal scrolling, because the next line switches the area off.
        fVerticalAreaWish = IsVerticalSplitAreaWanted();
        SetVerticalSplitArea(false, true);
    } else {
        SetVerticalSplitArea(fVerticalAreaWish, true);
    }
}

// --- the bar of splits ---

VMultiSplitBar::VMultiSplitBar(VPaneSplitter* splitter)
    : VFrame(splitter, nullptr)
    , fSplitter(splitter)
{
}

int16_t VMultiSplitBar::CountSplits(bool rows) const
{
    return int16_t(List(rows).size());
}

// Indexes start at 1, and split i lies between pane i and pane i + 1. An index out of range
// answers 0.
int32_t VMultiSplitBar::GetSplitPosition(bool rows, int16_t index) const
{
    const auto& list = List(rows);
    return index >= 1 && size_t(index) <= list.size() ? list[size_t(index) - 1].position : 0;
}

void VMultiSplitBar::SetSplitPosition(bool rows, int16_t index, int32_t position)
{
    auto& list = List(rows);
    if (index < 1 || size_t(index) > list.size())
        return;
    list[size_t(index) - 1].position = position;
    // Sorting can change the index of the split just moved: with splits at 100 and 200, setting
    // the first to 250 makes it the second.
    Sort(rows);
}

bool VMultiSplitBar::IsSplitFixed(bool rows, int16_t index) const
{
    const auto& list = List(rows);
    return index >= 1 && size_t(index) <= list.size() && list[size_t(index) - 1].fixed;
}

void VMultiSplitBar::SetSplitFixed(bool rows, int16_t index, bool fixed)
{
    auto& list = List(rows);
    if (index >= 1 && size_t(index) <= list.size())
        list[size_t(index) - 1].fixed = fixed;
}

// The list must be sorted. With splits at 100 and 200, a new one at 150 goes before 200 and
// answers 2; one at an equal position goes after it.
int16_t VMultiSplitBar::InsertSplit(bool rows, int32_t position, bool fixed)
{
    auto& list = List(rows);
    const auto at = std::find_if(list.begin(), list.end(), [position](const Split& s) { return s.position > position; });
    // Taken before the insertion, which makes the iterator invalid.
    const auto index = at - list.begin();
    list.insert(at, Split{position, fixed});
    return int16_t(index + 1);
}

void VMultiSplitBar::RemoveSplit(bool rows, int16_t index)
{
    auto& list = List(rows);
    if (index >= 1 && size_t(index) <= list.size())
        list.erase(list.begin() + (index - 1));
}

// While several splits are being moved, sorting after each one would shift the indexes the caller
// is counting through. Lifting the suspension sorts both lists once. It is a single flag, so calls
// do not nest.
void VMultiSplitBar::SuspendSorting(bool suspend)
{
    fSortingSuspended = suspend;
    if (!suspend) {
        Sort(true);
        Sort(false);
    }
}

void VMultiSplitBar::Sort(bool rows)
{
    if (fSortingSuspended)
        return;
    auto& list = List(rows);
    // Stable, so splits at the same position keep their order, and each fixed flag travels with
    // its split.
    std::stable_sort(list.begin(), list.end(), [](const Split& a, const Split& b) { return a.position < b.position; });
}

// Both ends count: with a bar of 4, a split at 100 is hit from 100 to 104. The answer is the index
// from 1, or 0 between the splits.
int16_t VMultiSplitBar::RowSplitAt(int32_t y) const
{
    const int32_t bar = fSplitter != nullptr ? fSplitter->GetBarSize() : kSplitBarSize;
    for (size_t i = 0; i < fRows.size(); ++i) {
        if (fRows[i].position <= y && y <= fRows[i].position + bar)
            return int16_t(i + 1);
    }
    return 0;
}

int16_t VMultiSplitBar::ColumnSplitAt(int32_t x) const
{
    const int32_t bar = fSplitter != nullptr ? fSplitter->GetBarSize() : kSplitBarSize;
    for (size_t i = 0; i < fColumns.size(); ++i) {
        if (fColumns[i].position <= x && x <= fColumns[i].position + bar)
            return int16_t(i + 1);
    }
    return 0;
}

// A split also stands still when the pane behind it is the last one and fixed. Index 0, the answer
// for no split, is not movable either, so callers can pass a hit test's result straight in.
bool VMultiSplitBar::Movable(bool rows, int16_t index) const
{
    if (index < 1)
        return false;
    if (IsSplitFixed(rows, index))
        return false;
    return !(index == CountSplits(rows) && IsLastFixed(rows));
}

// The frame covers the whole splitter, so only points on a split may count as its own; the panes
// below would get no clicks otherwise.
bool VMultiSplitBar::ContainsLocalPoint(const VPoint& point) const
{
    if (!VFrame::ContainsLocalPoint(point))
        return false;
    return RowSplitAt(point.Y()) != 0 || ColumnSplitAt(point.X()) != 0;
}

bool VMultiSplitBar::ContainsPoint(const VPoint& point) const
{
    if (!VFrame::ContainsPoint(point))
        return false;
    // This point is in the parent's coordinates, while the hit tests want it relative to the
    // frame.
    int32_t x = 0, y = 0;
    GetPosition(&x, &y);
    return RowSplitAt(point.Y() - y) != 0 || ColumnSplitAt(point.X() - x) != 0;
}

VFrame* VMultiSplitBar::FindFocusableAt(const VPoint& point, bool)
{
    return ContainsLocalPoint(point) ? this : nullptr;
}

int32_t VMultiSplitBar::GetCursorId(const VClic& click) const
{
    // A fixed split shows no split cursor, which matches OnMouseDown refusing to drag it.
    if (Movable(true, RowSplitAt(click.Y())))
        return kCursorSplitStacked;
    if (Movable(false, ColumnSplitAt(click.X())))
        return kCursorSplitSideBySide;
    return 0;
}

void VMultiSplitBar::DrawContent(VPainter& painter)
{
    const int32_t bar = fSplitter != nullptr ? fSplitter->GetBarSize() : kSplitBarSize;
    auto draw = [&](int32_t x, int32_t y, int32_t width, int32_t height, bool row) {
        // A bar thick enough gets a raised face with one line along its lower or right edge; a
        // thinner one is filled with the line color alone.
        if (bar > kFaceBarSize) {
            const VRect face(x, y, width, height);
            DrawLookElement(painter, kLookElementFace, kLookStateNormal, &face, nullptr);
            DrawLookElement(painter, kLookElementRaisedFrame, kLookStateNormal, &face, nullptr);
            painter.SetFillColorIndex(kBarLineColorIndex);
            painter.SetFillPattern(kSolidPattern);
            if (row)
                painter.FillRectXYWH(x, y + height - 1, width, 1);
            else
                painter.FillRectXYWH(x + width - 1, y, 1, height);
        } else {
            painter.SetFillColorIndex(kBarLineColorIndex);
            painter.SetFillPattern(kSolidPattern);
            painter.FillRectXYWH(x, y, width, height);
        }
    };
    for (const Split& split : fRows)
        draw(0, split.position, GetWidth() - 1, bar, true);
    for (const Split& split : fColumns)
        draw(split.position, 0, bar, GetHeight() - 1, false);
}

bool VMultiSplitBar::OnMouseDown(VClic& click)
{
    if (fSplitter == nullptr)
        return false;
    bool rows = true;
    // Rows are looked up first, so where a row split and a column split cross, the row split is
    // taken.
    int16_t index = RowSplitAt(click.Y());
    if (index == 0) {
        rows = false;
        index = ColumnSplitAt(click.X());
    }
    if (index == 0)
        return false;
    // A press on a fixed split is used up without effect instead of reaching the pane below.
    if (!Movable(rows, index))
        return true;
    const int32_t position = GetSplitPosition(rows, index);
    // The sign tells the direction: a row split at 120 is sent as -120, a column split at 120 as
    // 120.
    const int32_t packed = rows ? -position : position;
    if (click.IsDoubleClick()) {
        // A message nobody takes changes nothing.
        (void)fSplitter->SendMessage(this, kFrameMsgSplitBarDoubleClicked, packed);
        return true;
    }
    const int32_t bar = fSplitter->GetBarSize();
    // The drag stays between the neighboring bars: with a bar of 4, a split before at 100 and one
    // after at 300, it runs from 104 to 296.
    const int32_t lowest = index == 1 ? 0 : GetSplitPosition(rows, int16_t(index - 1)) + bar;
    int32_t highest = 0;
    if (index < CountSplits(rows)) {
        highest = GetSplitPosition(rows, int16_t(index + 1)) - bar;
    } else {
        highest = (rows ? fSplitter->GetHeight() : fSplitter->GetWidth()) - bar;
        // Less the bars of the panes beyond.
        for (VSplittedPane* pane : fSplitter->GetPanes()) {
            // The first pane found with such a bar is enough; its thickness is taken off once.
            VScrollBar* scrollBar = rows ? pane->GetHorizontalBar() : pane->GetVerticalBar();
            if (scrollBar != nullptr) {
                highest -= rows ? scrollBar->GetHeight() : scrollBar->GetWidth();
                break;
            }
        }
    }
    VSplitDragger drag(*fSplitter, this, click.X(), click.Y(), position, lowest, highest, rows);
    // Runs the whole drag before returning; the movement can be read only afterwards.
    drag.Run();
    int32_t dx = 0, dy = 0;
    drag.GetDelta(&dx, &dy);
    const int32_t movement = rows ? dy : dx;
    if (movement != 0) {
        // Position in the upper 16 bits, movement in the lower. The casts to 16 bits keep a
        // negative movement from spilling into the position: a row split at 120 dragged up by 15
        // gives 0xFF88FFF1.
        const uint32_t data = (uint32_t(uint16_t(int16_t(packed))) << 16) | uint16_t(int16_t(movement));
        // A message nobody takes changes nothing.
        (void)fSplitter->SendMessage(this, kFrameMsgMoveSplit, intptr_t(data));
    }
    return true;
}

// --- the pane splitter ---

VPaneSplitter::VPaneSplitter(VView* parent, const VShape* bounds)
    : VView(parent, bounds)
{
    // The bar frame takes the full size of the splitter, so split positions are splitter
    // coordinates.
    fSplitBar = new VMultiSplitBar(this);
    fSplitBar->MoveTo(0, 0, kInvalidateNone);
    fSplitBar->Resize(GetWidth(), GetHeight(), kInvalidateNone);
}

VPaneSplitter::~VPaneSplitter()
{
    fClosing = true;
}

void VPaneSplitter::Close()
{
    // Set first, so that RemoveChild leaves the list alone from here on.
    fClosing = true;
    // Batches still open are ended while the panes can be reached, before the list is emptied.
    for (VSplittedPane* pane : fPanes)
        pane->HandleScrollBatch(kFrameMsgEndScrollBatch);
    fPanes.clear();
    fSplitBar = nullptr;
    VView::Close();
}

void VPaneSplitter::AddPane(VSplittedPane* pane)
{
    // A pane can arrive twice, once from its own constructor and once through AddFirstPane, but is
    // listed once.
    if (pane != nullptr && std::find(fPanes.begin(), fPanes.end(), pane) == fPanes.end())
        fPanes.push_back(pane);
}

// Only takes the pane off the list; closing and deleting it is up to the caller.
void VPaneSplitter::ForgetPane(VSplittedPane* pane)
{
    fPanes.erase(std::remove(fPanes.begin(), fPanes.end(), pane), fPanes.end());
}

void VPaneSplitter::RemoveChild(VFrame* child)
{
    if (!fClosing) {
        if (auto* pane = dynamic_cast<VSplittedPane*>(child))
            ForgetPane(pane);
        if (child == fSplitBar)
            fSplitBar = nullptr;
    }
    VView::RemoveChild(child);
}

void VPaneSplitter::AddFirstPane(VSplittedPane* pane, bool layout)
{
    if (pane == nullptr)
        return;
    // Starts the grid afresh with one cell. The split list is not touched, so this is meant for a
    // splitter without splits.
    fColumns = fRows = 1;
    fCurrentColumn = fCurrentRow = 1;
    pane->SetCell(1, 1);
    AddPane(pane);
    if (pane->GetParent() != this)
        pane->SetParent(this);
    if (layout)
        LayoutAll(-1, -1);
}

// Null when no pane has the cell, so callers test the answer. The order of the list decides
// nothing as long as each cell has one pane.
VSplittedPane* VPaneSplitter::FindPane(int16_t column, int16_t row) const
{
    for (VSplittedPane* pane : fPanes) {
        if (pane->GetColumn() == column && pane->GetRow() == row)
            return pane;
    }
    return nullptr;
}

VSplittedPane* VPaneSplitter::GetCurrentPane() const
{
    // The current pane is remembered by its cell, so AddSplit and RemoveSplit have to adjust the
    // cell as well.
    return FindPane(fCurrentColumn, fCurrentRow);
}

void VPaneSplitter::SetCurrentPane(VSplittedPane* pane)
{
    if (pane == nullptr)
        return;
    fCurrentColumn = pane->GetColumn();
    fCurrentRow = pane->GetRow();
}

void VPaneSplitter::GetPaneMargins(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom)
{
    *left = *top = *right = *bottom = 0;
}

int32_t VPaneSplitter::GetColumnWidth(int16_t column) const
{
    // Read from the pane in the first row, since the panes of a column are laid out with one
    // width; 0 when it is not there.
    const VSplittedPane* pane = FindPane(column, 1);
    return pane != nullptr ? pane->GetWidth() : 0;
}

int32_t VPaneSplitter::GetRowHeight(int16_t row) const
{
    const VSplittedPane* pane = FindPane(1, row);
    return pane != nullptr ? pane->GetHeight() : 0;
}

void VPaneSplitter::FreezeColumnScrolling(int16_t column, bool frozen)
{
    for (VSplittedPane* pane : fPanes) {
        if (pane->GetColumn() == column)
            pane->FreezeHorizontalScrolling(frozen);
    }
}

void VPaneSplitter::FreezeRowScrolling(int16_t row, bool frozen)
{
    for (VSplittedPane* pane : fPanes) {
        if (pane->GetRow() == row)
            pane->FreezeVerticalScrolling(frozen);
    }
}

void VPaneSplitter::SetColumnWidth(int16_t column, int32_t width)
{
    // With a single column there is no split to move, and its width follows the splitter.
    if (fSplitBar == nullptr || column < 1 || column > fColumns || fColumns < 2)
        return;
    const int32_t difference = width - GetColumnWidth(column);
    // The split after the column, or before it for the last column.
    const int16_t split = column < fColumns ? column : int16_t(column - 1);
    // The last column grows when its split moves left: from 200 to 250 the difference is 50, so
    // the split moves by -50.
    const int32_t sign = column < fColumns ? 1 : -1;
    fSplitBar->SetSplitPosition(false, split, fSplitBar->GetSplitPosition(false, split) + sign * difference);
    LayoutPanes();
}

void VPaneSplitter::SetRowHeight(int16_t row, int32_t height)
{
    if (fSplitBar == nullptr || row < 1 || row > fRows || fRows < 2)
        return;
    const int32_t difference = height - GetRowHeight(row);
    const int16_t split = row < fRows ? row : int16_t(row - 1);
    // As for columns: the last row changes its height through the split above it, in the opposite
    // direction.
    const int32_t sign = row < fRows ? 1 : -1;
    fSplitBar->SetSplitPosition(true, split, fSplitBar->GetSplitPosition(true, split) + sign * difference);
    LayoutPanes();
}

void VPaneSplitter::SetBarSize(int16_t size)
{
    if (size == fBarSize || size < 0)
        return;
    fBarSize = size;
    LayoutPanes();
}

int32_t VPaneSplitter::SplitEdge(bool rows, int16_t index) const
{
    return fSplitBar != nullptr ? fSplitBar->GetSplitPosition(rows, index) : 0;
}

// Reads the splits and never changes them. With a width of 500, no margins, a bar of 4 and a split
// at 200, the first column runs from 0 to 200 and the second starts at 204 with a width of 296.
void VPaneSplitter::LayoutPanes()
{
    int32_t marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
    GetPaneMargins(&marginLeft, &marginTop, &marginRight, &marginBottom);
    const int32_t right = GetWidth() - marginRight;
    const int32_t bottom = GetHeight() - marginBottom;
    for (VSplittedPane* pane : fPanes) {
        const int16_t k = pane->GetColumn();
        const int16_t r = pane->GetRow();
        const int32_t left = k == 1 ? marginLeft : SplitEdge(false, int16_t(k - 1)) + fBarSize;
        const int32_t width = k == fColumns ? right - left : SplitEdge(false, k) - left;
        const int32_t top = r == 1 ? marginTop : SplitEdge(true, int16_t(r - 1)) + fBarSize;
        const int32_t height = r == fRows ? bottom - top : SplitEdge(true, r) - top;
        pane->MoveTo(left, top, kInvalidateNone);
        // Splits closer together than the bar is thick would give a negative size, which becomes
        // 0.
        pane->Resize(std::max(0, width), std::max(0, height), kInvalidateLater);
    }
    InvalidateAll(kInvalidateLater);
}

void VPaneSplitter::Resize(int32_t width, int32_t height, int16_t redraw)
{
    const int32_t oldWidth = GetWidth();
    const int32_t oldHeight = GetHeight();
    VView::Resize(width, height, redraw);
    // The sizes are compared after the base call, so only a real change spreads the panes anew.
    if (oldWidth != GetWidth() || oldHeight != GetHeight())
        LayoutAll(oldWidth, oldHeight);
}

// Shares a new size out among the panes and then places them. A negative old size means it is not
// known and has to be found from the panes.
void VPaneSplitter::LayoutAll(int32_t oldWidth, int32_t oldHeight)
{
    if (fSplitBar != nullptr) {
        fSplitBar->MoveTo(0, 0, kInvalidateNone);
        fSplitBar->Resize(GetWidth(), GetHeight(), kInvalidateNone);
    }
    if (fPanes.empty())
        return;
    int32_t marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
    GetPaneMargins(&marginLeft, &marginTop, &marginRight, &marginBottom);
    // A single pane has no splits to spread and simply fills the space within the margins.
    if (fPanes.size() == 1) {
        VSplittedPane* pane = fPanes.front();
        pane->MoveTo(marginLeft, marginTop, kInvalidateNone);
        pane->Resize(std::max(0, GetWidth() - marginLeft - marginRight),
            std::max(0, GetHeight() - marginTop - marginBottom), kInvalidateLater);
        return;
    }
    if (oldWidth < 0 || oldHeight < 0) {
        // The extent of the last pane.
        const VSplittedPane* last = FindPane(fColumns, fRows);
        // The margin is added back because the old size stands for the whole splitter. Without a
        // last pane the present size is used, and nothing is spread.
        oldWidth = last != nullptr ? Left(last) + last->GetWidth() + marginRight : GetWidth();
        oldHeight = last != nullptr ? Top(last) + last->GetHeight() + marginBottom : GetHeight();
    }
    // Fixed panes and bars keep their size and the free panes share the rest in proportion. From
    // 404 to 505 with a bar of 4, two free panes of 200 become 200 * 501 / 400 = 250 each.
    auto spread = [&](bool rows, int16_t count, int32_t oldSize, int32_t newSize, int32_t start) {
        if (count < 2 || oldSize == newSize)
            return;
        std::vector<int32_t> sizes(size_t(count), 0);
        std::vector<bool> fixed(size_t(count), false);
        int64_t fixedTotal = int64_t(fBarSize) * (count - 1);
        for (int16_t i = 1; i <= count; ++i) {
            sizes[size_t(i - 1)] = rows ? GetRowHeight(i) : GetColumnWidth(i);
            // The last pane has no split after it, so its fixed flag is kept separately.
            fixed[size_t(i - 1)] = i < count ? fSplitBar->IsSplitFixed(rows, i) : fSplitBar->IsLastFixed(rows);
            if (fixed[size_t(i - 1)])
                fixedTotal += sizes[size_t(i - 1)];
        }
        // Free panes of size 0 would make the divisor below 0. With a fixed pane of 300, a bar of
        // 4 and a free pane of 0 in 304, only the 4 is taken off, so the free pane still counts
        // and takes the whole difference.
        if (fixedTotal == oldSize)
            fixedTotal = int64_t(fBarSize) * (count - 1);
        int64_t sum = int64_t(fBarSize) * (count - 1);
        int32_t firstFree = -1;
        for (int16_t i = 0; i < count; ++i) {
            if (!fixed[size_t(i)] && oldSize - fixedTotal != 0) {
                // Multiplied in 64 bits, as the product of two sizes can exceed 32, and divided
                // last to lose as little as possible.
                sizes[size_t(i)] = int32_t(int64_t(sizes[size_t(i)]) * (newSize - fixedTotal) / (oldSize - fixedTotal));
                if (firstFree < 0)
                    firstFree = i;
            }
            sum += sizes[size_t(i)];
        }
        // The columns fill the size exactly: the first free one takes the
        // difference.
        if (firstFree >= 0)
            sizes[size_t(firstFree)] += int32_t(newSize - sum);
        // The splits are set one by one, and a moved one may briefly lie beyond the next; sorting
        // then would mix up the indexes.
        fSplitBar->SuspendSorting(true);
        int32_t edge = start;
        // Stops before the last pane, which has no split of its own; LayoutPanes gives it what is
        // left.
        for (int16_t i = 1; i < count; ++i) {
            edge += sizes[size_t(i - 1)];
            fSplitBar->SetSplitPosition(rows, i, edge);
            edge += fBarSize;
        }
        fSplitBar->SuspendSorting(false);
    };
    spread(false, fColumns, oldWidth - marginLeft - marginRight, GetWidth() - marginLeft - marginRight, marginLeft);
    spread(true, fRows, oldHeight - marginTop - marginBottom, GetHeight() - marginTop - marginBottom, marginTop);
    LayoutPanes();
}

void VPaneSplitter::SetHorizontalBars(bool wanted, bool relayout)
{
    // Horizontal bars belong to the panes of the bottom row, one for each column; the other rows
    // are left alone.
    for (VSplittedPane* pane : fPanes) {
        if (pane->GetRow() == fRows)
            pane->SetHorizontalBar(wanted, relayout);
    }
}

void VPaneSplitter::SetVerticalBars(bool wanted, bool relayout)
{
    // Likewise, vertical bars belong to the panes of the last column.
    for (VSplittedPane* pane : fPanes) {
        if (pane->GetColumn() == fColumns)
            pane->SetVerticalBar(wanted, relayout);
    }
}

bool VPaneSplitter::IsRowFixed(int16_t row) const
{
    if (fSplitBar == nullptr)
        return false;
    // The flag of a row sits on the split below it. The last row has none, so the split bar keeps
    // its flag apart.
    return row < fRows ? fSplitBar->IsSplitFixed(true, row) : fSplitBar->IsLastFixed(true);
}

bool VPaneSplitter::IsColumnFixed(int16_t column) const
{
    if (fSplitBar == nullptr)
        return false;
    return column < fColumns ? fSplitBar->IsSplitFixed(false, column) : fSplitBar->IsLastFixed(false);
}

void VPaneSplitter::SetRowFixed(int16_t row, bool fixed)
{
    if (fSplitBar == nullptr)
        return;
    if (row < fRows)
        fSplitBar->SetSplitFixed(true, row, fixed);
    else
        fSplitBar->SetLastFixed(true, fixed);
}

void VPaneSplitter::SetColumnFixed(int16_t column, bool fixed)
{
    if (fSplitBar == nullptr)
        return;
    if (column < fColumns)
        fSplitBar->SetSplitFixed(false, column, fixed);
    else
        fSplitBar->SetLastFixed(false, fixed);
}

void VPaneSplitter::SetRowSplitArea(int16_t row, bool wanted, bool relayout)
{
    // Only the first listed pane of the row gets the area; GetRowSplitArea reads the same one, so
    // the two agree.
    for (VSplittedPane* pane : fPanes) {
        if (pane->GetRow() == row) {
            pane->SetVerticalSplitArea(wanted, relayout);
            return;
        }
    }
}

void VPaneSplitter::SetColumnSplitArea(int16_t column, bool wanted, bool relayout)
{
    // As for rows, one pane stands for the whole column, and GetColumnSplitArea asks the same one.
    for (VSplittedPane* pane : fPanes) {
        if (pane->GetColumn() == column) {
            pane->SetHorizontalSplitArea(wanted, relayout);
            return;
        }
    }
}

bool VPaneSplitter::GetRowSplitArea(int16_t row) const
{
    for (VSplittedPane* pane : fPanes) {
        if (pane->GetRow() == row)
            return pane->IsVerticalSplitAreaWanted();
    }
    return false;
}

bool VPaneSplitter::GetColumnSplitArea(int16_t column) const
{
    for (VSplittedPane* pane : fPanes) {
        if (pane->GetColumn() == column)
            return pane->IsHorizontalSplitAreaWanted();
    }
    return false;
}

void VPaneSplitter::GetMinimumPaneSizes(int16_t column, int16_t row, int32_t* leftWidth, int32_t* upperHeight,
    int32_t* rightWidth, int32_t* lowerHeight)
{
    *leftWidth = *upperHeight = *rightWidth = *lowerHeight = fMinimumPaneSize;
    // In the last column the right pane must also hold the vertical bar: a minimum of 30 and a bar
    // of 16 make 46. Row 0 stands for the first row.
    if (const VSplittedPane* pane = FindPane(fColumns, row == 0 ? 1 : row);
        column >= fColumns && pane != nullptr && pane->GetVerticalBar() != nullptr)
        *rightWidth += pane->GetVerticalBar()->GetWidth();
    if (const VSplittedPane* pane = FindPane(column == 0 ? 1 : column, fRows);
        row >= fRows && pane != nullptr && pane->GetHorizontalBar() != nullptr)
        *lowerHeight += pane->GetHorizontalBar()->GetHeight();
}

int32_t VPaneSplitter::AdjustSplitPosition(bool, int16_t, int32_t position)
{
    // Takes the position as it is. MoveSplit asks before it tests the limits, so an adjusted
    // position is still checked there.
    return position;
}

void VPaneSplitter::SplitsChanged() {}

// --- scrolling ---

void VPaneSplitter::ScrollPanes(int32_t dx, int32_t dy, int16_t column, int16_t row, int16_t mode,
    bool clampVertically)
{
    // The pane that asked decides how far scrolling may go. The others follow by the same limited
    // amount, which keeps rows and columns lined up.
    VSplittedPane* pane = FindPane(column, row);
    VScrolledView* view = pane != nullptr ? pane->GetScrolledView() : nullptr;
    if (view == nullptr)
        return;
    dx = view->ClampScrollDeltaH(dx);
    if (clampVertically)
        dy = view->ClampScrollDeltaV(dy);
    if (dx == 0 && dy == 0)
        return;
    // The panes of the column move across, those of the row down; each
    // moves its own bars.
    for (VSplittedPane* other : fPanes) {
        // Scrolling from column 2, row 1 moves the other panes of column 2 across only and those
        // of row 1 down only; the pane in both moves both ways.
        const int32_t x = other->GetColumn() == column ? dx : 0;
        const int32_t y = other->GetRow() == row ? dy : 0;
        if (x != 0 || y != 0)
            other->ScrollBy(x, y, mode);
    }
}

// --- splits ---

bool VPaneSplitter::AddSplit(bool rows, int16_t index, int32_t position, bool adjust, bool fixed)
{
    // The position counts from the edge of the pane being cut, not from the splitter. All the
    // refusals come before the first change, so a false answer leaves the grid as it was.
    if (fSplitBar == nullptr)
        return false;
    if (adjust)
        position = AdjustSplitPosition(rows, index, position);
    if (position < 1)
        return false;
    VSplittedPane* first = rows ? FindPane(1, index) : FindPane(index, 1);
    if (first == nullptr)
        return false;
    const int32_t size = rows ? first->GetHeight() : first->GetWidth();
    if (size < position)
        return false;
    // Both halves must be able to reach the minimum: a pane of 100 with a bar of 4 leaves 48 each,
    // too little for a minimum of 50.
    if (fMinimumPaneSize > 0 && (size - fBarSize) / 2 < fMinimumPaneSize)
        return false;
    const int32_t offset = position;
    const int32_t start = rows ? Top(first) : Left(first);
    // The split list holds splitter coordinates, so the start of the pane is added.
    fSplitBar->InsertSplit(rows, start + offset, fixed);

    // Every pane from the index on moves one row (or column) on.
    std::vector<VSplittedPane*> moved;
    // The panes to cut are only collected here. Cloning adds to fPanes, which must not happen
    // while the loop walks it.
    for (VSplittedPane* pane : fPanes) {
        if (rows && pane->GetRow() >= index)
            pane->SetCell(pane->GetColumn(), int16_t(pane->GetRow() + 1));
        else if (!rows && pane->GetColumn() >= index)
            pane->SetCell(int16_t(pane->GetColumn() + 1), pane->GetRow());
        else
            continue;
        // The cells have moved on already, so a pane that was at the index is now at index + 1.
        if ((rows ? pane->GetRow() : pane->GetColumn()) == index + 1)
            moved.push_back(pane);
    }
    if (rows) {
        ++fRows;
        ++fCurrentRow;
    } else {
        ++fColumns;
        ++fCurrentColumn;
    }
    for (VSplittedPane* pane : moved) {
        // The clone becomes the upper or left part, and the old pane keeps the lower or right part
        // with its scroll bar at that edge.
        auto* clone = static_cast<VSplittedPane*>(pane->Clone(this, false));
        int32_t x = 0, y = 0;
        pane->GetPosition(&x, &y);
        // The lost part of the view: a top (or left) pane the clone takes.
        const VFrame* keptBefore = pane->GetPiece(rows ? SplitterPiece::kTopPane : SplitterPiece::kLeftPane);
        const int32_t before = keptBefore == nullptr || !keptBefore->IsEnabled()
            ? 0
            : (rows ? keptBefore->GetHeight() : keptBefore->GetWidth());
        // These accessories move over from the old pane, so each one has a single owner.
        for (SplitterPiece piece : rows ? kTopPieces : kLeftPieces)
            clone->SetPiece(piece, pane->DetachPane(piece, false), false);
        // Whatever the clone has in the places of the far edge is dropped, since the old pane
        // keeps its own there.
        for (SplitterPiece piece : rows ? kBottomPieces : kRightPieces)
            clone->SetPiece(piece, nullptr, false);
        if (rows) {
            clone->SetCell(pane->GetColumn(), index);
            clone->SetHorizontalBar(false, false);
            clone->MoveTo(x, y, kInvalidateNone);
            // A pane of 300 cut at 100 with a bar of 4 leaves the clone 100 and the old pane 196,
            // starting 104 further down.
            clone->Resize(pane->GetWidth(), offset, kInvalidateNone);
            pane->MoveTo(x, y + offset + fBarSize, kInvalidateNone);
            pane->Resize(pane->GetWidth(), std::max(0, pane->GetHeight() - offset - fBarSize), kInvalidateNone);
            // Scrolled by the same 104, the content stays where it was on the screen. If a top
            // pane of 20 went to the clone, the content has moved up by 20 already, so 84 is
            // enough.
            pane->ScrollBy(0, offset + fBarSize - (index == 1 ? before : 0), kInvalidateLater);
        } else {
            clone->SetCell(index, pane->GetRow());
            clone->SetVerticalBar(false, false);
            clone->MoveTo(x, y, kInvalidateNone);
            clone->Resize(offset, pane->GetHeight(), kInvalidateNone);
            pane->MoveTo(x + offset + fBarSize, y, kInvalidateNone);
            pane->Resize(std::max(0, pane->GetWidth() - offset - fBarSize), pane->GetHeight(), kInvalidateNone);
            // The same across: the content moves on by the clone's width and the bar, less a left
            // pane that was given away.
            pane->ScrollBy(offset + fBarSize - (index == 1 ? before : 0), 0, kInvalidateLater);
        }
        // The pieces were set without a layout, so both halves arrange their bars now that their
        // sizes are known.
        clone->LayoutScrollBars(kInvalidateNone);
        pane->LayoutScrollBars(kInvalidateNone);
    }
    LayoutPanes();
    return true;
}

void VPaneSplitter::RemoveSplit(bool rows, int16_t index)
{
    if (fSplitBar == nullptr || index < 1 || index > fSplitBar->CountSplits(rows))
        return;
    int16_t& current = rows ? fCurrentRow : fCurrentColumn;
    // A current pane behind the split moves one back; this also takes it from the removed pane to
    // the one kept.
    if (current > index)
        --current;
    const int16_t count = rows ? fRows : fColumns;
    const bool last = index == count - 1;
    // Collected first, because ForgetPane below takes entries out of fPanes.
    std::vector<VSplittedPane*> removed;
    for (VSplittedPane* pane : fPanes) {
        if ((rows ? pane->GetRow() : pane->GetColumn()) == index + 1)
            removed.push_back(pane);
    }
    for (VSplittedPane* gone : removed) {
        // The pane before the split stays and takes over the space of the one behind it in the
        // same column or row.
        VSplittedPane* kept = rows ? FindPane(gone->GetColumn(), index) : FindPane(index, gone->GetRow());
        if (kept == nullptr)
            continue;
        // The last row's split: the kept row shows what the removed one
        // showed.
        if (last && kept->GetScrolledView() != nullptr && gone->GetScrolledView() != nullptr) {
            VScrolledView* keptView = kept->GetScrolledView();
            VScrolledView* goneView = gone->GetScrolledView();
            if (rows)
                keptView->SetScrollPosition(keptView->GetScrollH(), goneView->GetScrollV(), false, kInvalidateNone);
            else
                keptView->SetScrollPosition(goneView->GetScrollH(), keptView->GetScrollV(), false, kInvalidateNone);
        }
        // The accessories have to leave the pane before it is closed, or they would go with it.
        for (SplitterPiece piece : rows ? kBottomPieces : kRightPieces) {
            if (VFrame* frame = gone->DetachPane(piece, false); frame != nullptr)
                kept->SetPiece(piece, frame, false);
        }
        // Only panes at the edge carry these bars, so the kept pane, now the last, needs one of
        // its own.
        if (rows && gone->GetHorizontalBar() != nullptr)
            kept->SetHorizontalBar(true, false);
        if (!rows && gone->GetVerticalBar() != nullptr)
            kept->SetVerticalBar(true, false);
        // Off the list before it is deleted, so that fPanes holds no pointer to a deleted pane.
        ForgetPane(gone);
        gone->Close();
        delete gone;
    }
    fSplitBar->RemoveSplit(rows, index);
    // Closes the gap in the numbering; the counts follow, and only then do the cells fit the
    // splits for LayoutPanes.
    for (VSplittedPane* pane : fPanes) {
        if (rows && pane->GetRow() > index)
            pane->SetCell(pane->GetColumn(), int16_t(pane->GetRow() - 1));
        else if (!rows && pane->GetColumn() > index)
            pane->SetCell(int16_t(pane->GetColumn() - 1), pane->GetRow());
    }
    if (rows)
        --fRows;
    else
        --fColumns;
    LayoutPanes();
}

// How far the last split may go, leaving room for itself and the scroll bar beyond: a height of
// 400 with a bar of 4, a scroll bar of 16 and no margins gives 380.
int32_t VPaneSplitter::LastSplitLimit(bool rows)
{
    int32_t marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
    GetPaneMargins(&marginLeft, &marginTop, &marginRight, &marginBottom);
    int32_t limit = rows ? GetHeight() - marginBottom - fBarSize : GetWidth() - marginRight - fBarSize;
    const VSplittedPane* pane = rows ? FindPane(1, fRows) : FindPane(fColumns, 1);
    if (pane != nullptr) {
        const VScrollBar* bar = rows ? pane->GetHorizontalBar() : pane->GetVerticalBar();
        if (bar != nullptr)
            limit -= rows ? bar->GetHeight() : bar->GetWidth();
    }
    return limit;
}

void VPaneSplitter::MoveSplit(int32_t position, int32_t movement)
{
    if (fSplitBar == nullptr)
        return;
    // Undoes the packing of the split bar: a negative position is a row split.
    const bool rows = position < 0;
    const int32_t place = std::abs(position);
    int16_t index = 0;
    for (int16_t i = 1; i <= fSplitBar->CountSplits(rows); ++i) {
        // The split is found by its exact position, so a message sent before the splits moved
        // finds none and does nothing.
        if (fSplitBar->GetSplitPosition(rows, i) == place) {
            index = i;
            break;
        }
    }
    if (index == 0)
        return;
    int32_t leftWidth = 0, upperHeight = 0, rightWidth = 0, lowerHeight = 0;
    GetMinimumPaneSizes(rows ? 1 : index, rows ? index : 1, &leftWidth, &upperHeight, &rightWidth, &lowerHeight);
    int32_t marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
    GetPaneMargins(&marginLeft, &marginTop, &marginRight, &marginBottom);
    const int32_t before = rows ? upperHeight : leftWidth;
    // With a bar of 4, a minimum of 30 and neighbors at 100 and 300, the split may stand from 134
    // to 266.
    const int32_t lowest = (index == 1 ? (rows ? marginTop : marginLeft)
                                       : fSplitBar->GetSplitPosition(rows, int16_t(index - 1)) + fBarSize)
        + before;
    // The pane after keeps its minimum; the last one's bars are taken off
    // the limit already.
    const int32_t highest = (index < fSplitBar->CountSplits(rows)
                                    ? fSplitBar->GetSplitPosition(rows, int16_t(index + 1)) - fBarSize
                                    : LastSplitLimit(rows))
        - fMinimumPaneSize;
    const int32_t wanted = AdjustSplitPosition(rows, index, place + movement);
    // A split dragged too close to its neighbor or to the edge is taken away, which is how a drag
    // closes a pane.
    if (wanted >= lowest && wanted <= highest) {
        fSplitBar->SetSplitPosition(rows, index, wanted);
        LayoutPanes();
    } else {
        RemoveSplit(rows, index);
    }
    // Told after the layout, whether the split was moved or removed.
    SplitsChanged();
}

void VPaneSplitter::RemoveSplitAt(int32_t position)
{
    if (fSplitBar == nullptr)
        return;
    // The same sign rule as in MoveSplit; this is where a double click on a split ends up.
    const bool rows = position < 0;
    const int32_t place = std::abs(position);
    for (int16_t i = 1; i <= fSplitBar->CountSplits(rows); ++i) {
        if (fSplitBar->GetSplitPosition(rows, i) == place) {
            RemoveSplit(rows, i);
            SplitsChanged();
            // Stops at once, as the removal has changed the list the loop counts through.
            return;
        }
    }
}

bool VPaneSplitter::BeginAddSplit(VSplittedPane& pane, VSplitArea& area, VClic& click)
{
    // The area's direction decides whether the new split makes rows or columns.
    const bool rows = area.IsVertical();
    int32_t leftWidth = 0, upperHeight = 0, rightWidth = 0, lowerHeight = 0;
    GetMinimumPaneSizes(pane.GetColumn(), pane.GetRow(), &leftWidth, &upperHeight, &rightWidth, &lowerHeight);
    const int32_t minimum = rows ? upperHeight : leftWidth;
    const int32_t beyond = rows ? lowerHeight : rightWidth;
    int32_t ax = 0, ay = 0;
    area.GetPosition(&ax, &ay);
    // The drag works in splitter coordinates, so the pane's start is added; the place below is
    // counted from the pane again, as AddSplit wants it.
    const int32_t start = rows ? Top(&pane) : Left(&pane);
    const int32_t size = rows ? pane.GetHeight() : pane.GetWidth();
    VSplitDragger drag(*this, &area, click.X(), click.Y(), start + (rows ? ay : ax), start,
        start + size - fBarSize, rows);
    drag.Run();
    int32_t dx = 0, dy = 0;
    drag.GetDelta(&dx, &dy);
    const int32_t movement = rows ? dy : dx;
    const int32_t place = (rows ? ay : ax) + movement;
    // In a pane of 300 with the area at 0, a bar of 4 and minimums of 30, a drag of 31 to 266
    // makes a split; outside that nothing happens.
    if (movement <= minimum || place <= 0 || place + fBarSize + beyond > size)
        return false;
    return AddSplit(rows, rows ? pane.GetRow() : pane.GetColumn(), place, false, false);
}

// --- messages ---

uint8_t VPaneSplitter::SendMessage(VFrame* sender, int32_t code, intptr_t data)
{
    // A message that does not come from a pane, such as one from outside, is taken to mean the
    // current cell.
    auto* pane = dynamic_cast<VSplittedPane*>(sender);
    const int16_t column = pane != nullptr ? pane->GetColumn() : fCurrentColumn;
    const int16_t row = pane != nullptr ? pane->GetRow() : fCurrentRow;
    switch (code) {
    case kFrameMsgScrollHorizontally:
        ScrollPanes(int32_t(data), 0, column, row, kInvalidateDrawNow, true);
        return 1;
    case kFrameMsgScrollVertically:
        ScrollPanes(0, int32_t(data), column, row, kInvalidateDrawNow, true);
        return 1;
    case kFrameMsgScrollPacked:
        ScrollPanes(PackedHigh(data), PackedLow(data), column, row, kInvalidateDrawNow, true);
        return 1;
    case kFrameMsgLayoutScrollBars:
        // The old size is passed as unknown, so it is worked out from where the last pane ends.
        LayoutAll(-1, -1);
        return 1;
    case kFrameMsgSplitAreaPressed: {
        // Here the sender is the split area, not the pane, and the data is a pointer to the click
        // that starts the drag.
        auto* area = dynamic_cast<VSplitArea*>(sender);
        auto* owner = area != nullptr ? dynamic_cast<VSplittedPane*>(area->GetParent()) : nullptr;
        if (owner == nullptr || data == 0)
            return 0;
        return BeginAddSplit(*owner, *area, *reinterpret_cast<VClic*>(data)) ? 1 : 0;
    }
    case kFrameMsgMoveSplit:
        MoveSplit(PackedHigh(data), PackedLow(data));
        return 1;
    case kFrameMsgSplitBarDoubleClicked:
        // The data is the signed position alone, with no movement packed in.
        RemoveSplitAt(int32_t(data));
        return 1;
    case kFrameMsgGetFocusedScrolledView: {
        // The data points to the caller's variable. It is cleared first, so that null afterwards
        // means no pane had an answer.
        auto* out = reinterpret_cast<VScrolledView**>(data);
        if (out == nullptr)
            return 0;
        *out = nullptr;
        for (VSplittedPane* each : fPanes) {
            (void)each->SendMessage(nullptr, code, data);   // a message nobody takes changes nothing
            // The first pane in the list that fills in a view wins, and the rest are not asked.
            if (*out != nullptr)
                break;
        }
        return 1;
    }
    case kFrameMsgBeginScrollBatch:
    case kFrameMsgEndScrollBatch:
        // Each pane gets the batch directly, whichever one reported it, because scrolling one pane
        // moves others too.
        for (VSplittedPane* each : fPanes)
            each->HandleScrollBatch(code);
        return 1;
    default:
        return VView::SendMessage(sender, code, data);
    }
}
