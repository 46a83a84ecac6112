/*
 * Shows one of the four parts of a cell view (cells, column headers, footer or row headers) and
 * passes painting, scrolling and clicks on to the VCellView it points to. Kind finds out which
 * part this is by asking the cell view, and the drawing and click code branches on the answer.
 * Painting runs from DrawContent or ScrollAndDraw through DrawCells, which works out the rows and
 * columns in sight, to DrawCellsIn, which calls the cell view back for each cell and layer. Cells
 * and children are placed in content coordinates, so the scroll position is added to points that
 * arrive in view coordinates.
 */
#include "framework/controls/VCellScrolledView.h"

#include "framework/controls/VCellRange.h"
#include "framework/controls/VCellView.h"
#include "framework/controls/VViewScroller.h"
#include "framework/ui/FrameMessages.h"

#include "framework/graphics/VPainter.h"
#include "framework/graphics/VPainterGuards.h"
#include "framework/graphics/VPoint.h"
#include "framework/graphics/VRect.h"
#include "framework/graphics/VRegion.h"

#include "framework/core/VClic.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

// Each view starts its draw serial from a different value.
int32_t sNextDrawSerial = 0;

} // namespace

// The shared counter runs down, so the first view starts at -1 and the second at -2, while each
// draw then counts fDrawSerial up.
VCellScrolledView::VCellScrolledView(VCellView* cellView, VView* parent, const VShape* bounds)
    : VScrolledView(parent, bounds)
    , fCellView(cellView)
    , fDrawSerial(--sNextDrawSerial)
{
}

// Compares this view with the ones the cell view holds at the moment, so no kind is stored here
// that could go stale. A view that is none of the four, or has no cell view, answers kNone and
// draws no cells.
VCellViewKind VCellScrolledView::Kind() const
{
    if (fCellView == nullptr)
        return VCellViewKind::kNone;
    if (fCellView->GetCellArea() == this)
        return VCellViewKind::kCells;
    if (fCellView->GetColumnHeaderView() == this)
        return VCellViewKind::kColumnHeader;
    if (fCellView->GetFooterView() == this)
        return VCellViewKind::kFooter;
    if (fCellView->GetRowHeaderView() == this)
        return VCellViewKind::kRowHeader;
    return VCellViewKind::kNone;
}

// Has a VViewScroller parent lay out its scroll bars again. With another parent or none the cast
// gives null and nothing happens.
void VCellScrolledView::BarsFollow(int16_t redraw)
{
    if (auto* scroller = dynamic_cast<VViewScroller*>(GetParent()); scroller != nullptr)
        scroller->LayoutScrollBars(redraw);
}

void VCellScrolledView::SetContentSize(int32_t width, int32_t height)
{
    const int32_t oldWidth = GetContentWidth(), oldHeight = GetContentHeight();
    // Negative sizes become 0. The base is told not to notify or redraw; position and bars are
    // brought into line below.
    VScrolledView::SetContentSize(std::max(0, width), std::max(0, height), /*notify=*/false, kInvalidateNone);
    const int32_t x = GetScrollH(), y = GetScrollV();
    // Scrolling to the present position clamps it to the new size: when the content shrinks to 300
    // in a view 200 high, a position of 500 falls back to 100.
    ScrollTo(x, y, kInvalidateNone);
    // ScrollTo has already laid out the bars if it moved the position, so this covers the case
    // where the size changed and the position did not.
    if ((oldWidth != GetContentWidth() || oldHeight != GetContentHeight()) && x == GetScrollH() && y == GetScrollV())
        BarsFollow(kInvalidateLater);
}

void VCellScrolledView::ScrollTo(int32_t x, int32_t y, int16_t redraw)
{
    // The inner max keeps the upper limit from going negative when the content is smaller than the
    // view; std::clamp needs a low bound that is not above the high one.
    x = std::clamp(x, 0, std::max(0, GetContentWidth() - GetWidth()));
    y = std::clamp(y, 0, std::max(0, GetContentHeight() - GetHeight()));
    if (x == GetScrollH() && y == GetScrollV())
        return;
    StoreScrollPosition(x, y);
    InvalidateAll(redraw);
    BarsFollow(redraw);
}

// --- steps ---

int32_t VCellScrolledView::GetLineStepV(bool backward)
{
    return GetVerticalLineStep(backward);
}

int32_t VCellScrolledView::GetLineStepH(bool backward)
{
    return GetHorizontalLineStep(backward);
}

// Without row alignment a step is the height answered for row 0, at least one pixel; with it, the
// height of the row at the scroll position, so that one step passes one row.
int32_t VCellScrolledView::GetVerticalLineStep(bool backward) const
{
    if (fCellView == nullptr)
        return kUnalignedLineStep;
    if (!fCellView->IsAlignRowsOnScroll())
        return std::max(1, fCellView->GetRowHeight(0, true));
    // The row at the scroll position (just above it going back).
    const int32_t row = fCellView->RowAtPosition(std::max(0, GetScrollV() - (backward ? 1 : 0)), true);
    return row == 0 ? fCellView->GetRowHeight(0, false) : fCellView->GetRowHeight(row, false);
}

int32_t VCellScrolledView::GetHorizontalLineStep(bool backward) const
{
    if (fCellView == nullptr || !fCellView->IsAlignColumnsOnScroll())
        return kUnalignedLineStep;
    // Going back looks one pixel before the scroll position: at a column's left edge that finds
    // the column about to come into view, not the one already there. The max keeps the lookup from
    // going below 0.
    const int32_t column = fCellView->ColumnAtPosition(std::max(0, GetScrollH() - (backward ? 1 : 0)), true);
    return column == 0 ? fCellView->GetColumnWidth(0, false) : fCellView->GetColumnWidth(column, false);
}

// The cell view may change the distance for the cells alone; the header and footer views take
// delta as it is.
int32_t VCellScrolledView::AdjustVerticalScroll(int32_t delta)
{
    if (fCellView == nullptr || Kind() != VCellViewKind::kCells)
        return delta;
    return fCellView->GetRowScrollDistance(*this, delta);
}

int32_t VCellScrolledView::AdjustHorizontalScroll(int32_t delta)
{
    if (fCellView == nullptr || Kind() != VCellViewKind::kCells)
        return delta;
    return fCellView->GetColumnScrollDistance(*this, delta);
}

int32_t VCellScrolledView::GetPageStepV(bool backward)
{
    // The whole rows that fit, at least one.
    const int32_t row = GetLineStepV(backward);
    // Integer division drops the partial row: a height of 105 with rows of 20 gives 100. A row of
    // 150 in the same view gives no whole row, so the max steps by 150.
    return std::max(row, GetHeight() / row * row);
}

int32_t VCellScrolledView::AdjustScrollDeltaV(int32_t dy)
{
    return AdjustVerticalScroll(dy);
}

int32_t VCellScrolledView::AdjustScrollDeltaH(int32_t dx)
{
    return AdjustHorizontalScroll(dx);
}

// The cell view hears of the move after the base has carried it out, and from the cells alone, not
// from the header or footer views.
void VCellScrolledView::ShiftScrollPosition(int32_t dx, int32_t dy)
{
    VScrolledView::ShiftScrollPosition(dx, dy);
    if (fCellView != nullptr && Kind() == VCellViewKind::kCells)
        fCellView->CellAreaScrolled();
}

void VCellScrolledView::ShiftScrollPositionWithPainter(VPainter& painter, int32_t dx, int32_t dy)
{
    if (dx == 0 && dy == 0)
        return;
    ScrollAndDraw(painter, dx, dy);
}

void VCellScrolledView::ScrollAndDraw(VPainter& painter, int32_t dx, int32_t dy)
{
    ++fDrawSerial;
    // The position has to shift before the uncovered region is moved and the cells are drawn,
    // because both steps read it.
    ShiftScrollPosition(dx, dy);
    // The pixels still shown move; what they uncover (the view's
    // coordinates) is drawn in the content's.
    VRegion uncovered;
    // Pixels move against the scroll: going down by 30 shifts them up by 30 and uncovers a strip
    // at the lower edge. In a view 200 high scrolled from 100 to 130, that strip starts at 170 and
    // becomes 300 once the scroll position is added.
    ScrollContent(-dx, -dy, uncovered);
    if (uncovered.IsEmpty())
        return;
    uncovered.CallMoveWithOffset(GetScrollH(), GetScrollV());
    {
        // The saver lives until the end of the block, so the cells and the children are drawn
        // under the same clip.
        VPainterClipSaver clip(painter);
        painter.ClipToScaledRegion(uncovered, /*intersect=*/true);
        DrawCells(painter, &uncovered);
        // Children are numbered from 1 and drawn after the cells, so they lie on top. One that
        // misses the uncovered region has already moved with the pixels.
        for (int32_t i = 1; i <= CountChildren(); ++i) {
            VFrame* child = ChildAt(i);
            if (child == nullptr || !child->IsShown())
                continue;
            const VRect place(*child);
            if (!uncovered.Intersects(place))
                continue;
            VPainterOriginGuard origin(painter, place.X(), place.Y());
            child->Draw(painter);
        }
    }
}

void VCellScrolledView::GetScrollInfoH(int32_t* position, int32_t* maximum, int32_t* page)
{
    GetHorizontalScrollRange(position, maximum, page);
}

void VCellScrolledView::GetScrollInfoV(int32_t* position, int32_t* maximum, int32_t* page)
{
    GetVerticalScrollRange(position, maximum, page);
}

static int32_t ToInt32(int64_t value)
{
    // A value outside 32 bits stops at the nearest limit instead of wrapping.
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

void VCellScrolledView::GetHorizontalScrollRange(int32_t* value, int32_t* maximum, int32_t* page)
{
    // With no columns held before the first scrolling one, the base's range applies unchanged.
    if (fFirstScrollingColumn <= 1 || fCellView == nullptr) {
        VScrolledView::GetScrollInfoH(value, maximum, page);
        return;
    }
    // The columns before the first scrolling one are not part of the range.
    const int64_t before = fCellView->GetColumnPosition(fFirstScrollingColumn, false);
    const int64_t end = int64_t(GetContentWidth()) - before - 2;
    int64_t x = GetScrollH();
    x = std::min<int64_t>(x, end - GetWidth());
    // This bound is applied last, so it wins when the two conflict, and the value reported, x -
    // before, is not negative.
    x = std::max<int64_t>(x, before);
    // Asking for the range can move the view: a position outside the limits is corrected and
    // stored, and no redraw is requested here.
    if (x != GetScrollH())
        StoreScrollPosition(ToInt32(x), GetScrollV());
    *value = ToInt32(x - before);
    *maximum = ToInt32(std::max<int64_t>(0, end - GetWidth()));
    *page = GetWidth();
}

void VCellScrolledView::GetVerticalScrollRange(int32_t* value, int32_t* maximum, int32_t* page)
{
    VScrolledView::GetScrollInfoV(value, maximum, page);
}

void VCellScrolledView::Resize(int32_t width, int32_t height, int16_t redraw)
{
    // Read before the base takes the new size, because the columns share out the difference.
    const int32_t oldWidth = GetWidth();
    VView::Resize(width, height, redraw);
    if (fCellView == nullptr)
        return;
    if (width != oldWidth && fCellView->IsProportionalColumns() && fCellView->GetColumnCount() > 0
        && Kind() == VCellViewKind::kCells) {
        // The change of width is spread over every column, the last one
        // taking the rest.
        const int32_t count = fCellView->GetColumnCount();
        int64_t total = 0;
        for (int32_t c = 1; c <= count; ++c)
            total += fCellView->GetColumnWidth(c, false);
        int64_t remaining = int64_t(width) - oldWidth;
        // Proportional mode is off and relayout suspended while the widths are set one by one; a
        // single RelayoutColumns then follows for all of them.
        fCellView->SetProportionalColumns(false);
        fCellView->SuspendRelayout();
        int64_t share = 0;
        // Three columns of 100 that gain 10 pixels get 3, 3 and 4: the division drops fractions,
        // and the last column takes what remains. The loop ends early once nothing is left to
        // share.
        for (int32_t j = 1; j <= count && remaining != 0; ++j) {
            const int32_t w = fCellView->GetColumnWidth(j, false);
            if (j == count) {
                fCellView->SetColumnWidth(int16_t(std::clamp<int64_t>(w + remaining, 0, 32000)), j, false);
                break;
            }
            // When all widths are 0 there is no proportion to keep; share stays 0 and the last
            // column takes the whole change.
            if (total != 0)
                share = int64_t(w) * (int64_t(width) - oldWidth) / total;
            // The upper limit of 32000 fits int16_t, so the cast loses nothing, and a shrinking
            // column stops at 0.
            fCellView->SetColumnWidth(int16_t(std::clamp<int64_t>(w + share, 0, 32000)), j, false);
            remaining -= share;
        }
        fCellView->ResumeRelayout();
        fCellView->SetProportionalColumns(true);
        fCellView->RelayoutColumns(true);
    }
}

// VCell keeps plain pointers to its frames, so the cell view has to drop a removed child as well,
// or a cell would go on listing it.
void VCellScrolledView::RemoveChild(VFrame* child)
{
    VView::RemoveChild(child);
    if (fCellView != nullptr)
        fCellView->RemoveFrame(child);
}

// --- drawing ---

void VCellScrolledView::DrawContent(VPainter& painter)
{
    ++fDrawSerial;
    DrawCells(painter, nullptr);
}

// Turns the scroll position and size into a range of rows and columns for DrawCellsIn. A null
// update leaves the choice of cells to the painter's clip. The column header and footer keep the
// single row 1, the row header the single column 1.
void VCellScrolledView::DrawCells(VPainter& painter, const VRegion* update)
{
    if (fCellView == nullptr)
        return;
    const VCellViewKind kind = Kind();
    if (kind == VCellViewKind::kNone)
        return;
    VCellView& view = *fCellView;
    int32_t firstRow = 1, lastRow = 1;
    if (kind == VCellViewKind::kCells || kind == VCellViewKind::kRowHeader) {
        firstRow = view.RowAtPosition(GetScrollV(), true);
        if (firstRow == 0)
            firstRow = 1;
        // Looks up the row at the lower edge. An answer of 0 is taken to mean that the rows end
        // above it, and the view's row count or limit is used instead.
        lastRow = view.RowAtPosition(GetScrollV() + GetHeight(), true);
        if (lastRow == 0)
            lastRow = view.IsKeepRowsPastLimit() ? view.GetRowCount() : view.GetRowLimit();
        if (lastRow == 0) {
            if (!view.IsKeepRowsPastLimit())
                return;
            lastRow = firstRow;
        }
        if (view.IsKeepRowsPastLimit()) {
            const int32_t d = view.GetRowHeight(0, false);
            if (d != 0) {
                // Rows are continued until the cell area is full. With an area 200 high, rows of
                // 20 and lastRow 4, q is (200 - 80) / 20 = 6 and lastRow becomes 11; with lastRow
                // 50 q is negative and nothing is added. The row header uses the cell area's
                // height too, so both reach the same row.
                const int64_t q = (int64_t(view.GetCellArea()->GetHeight()) - int64_t(lastRow) * d) / d;
                if (q + 1 > 0)
                    lastRow = int32_t(std::min<int64_t>(lastRow + q + 1, INT32_MAX));
            }
        }
    }
    int32_t firstColumn = 1, lastColumn = 1;
    if (kind != VCellViewKind::kRowHeader) {
        firstColumn = view.ColumnAtPosition(GetScrollH(), true);
        if (firstColumn == 0)
            firstColumn = 1;
        // Columns are looked up the same way but are not continued past the limit; with a limit of
        // 0 nothing is drawn.
        lastColumn = view.ColumnAtPosition(GetScrollH() + GetWidth(), true);
        if (lastColumn == 0)
            lastColumn = view.GetColumnLimit();
        if (lastColumn == 0)
            return;
    }
    DrawCellsIn(painter, update, firstColumn, lastColumn, firstRow, lastRow);
}

void VCellScrolledView::DrawCellsIn(VPainter& painter, const VRegion* update, int32_t firstColumn,
    int32_t lastColumn, int32_t firstRow, int32_t lastRow)
{
    VCellView& view = *fCellView;
    const VCellViewKind kind = Kind();
    // The columns' edges once, then the rows as they come.
    std::vector<int32_t> xs, widths;
    for (int32_t c = firstColumn; c <= lastColumn; ++c) {
        xs.push_back(kind == VCellViewKind::kRowHeader ? 0 : view.GetColumnPosition(c, true));
        int32_t w = kind == VCellViewKind::kRowHeader ? GetWidth() : view.GetColumnWidth(c, true);
        if (c == lastColumn && view.IsStretchLastColumn() && kind != VCellViewKind::kRowHeader)
            w = std::max(w, GetScrollH() + GetWidth() - xs.back());
        widths.push_back(w);
    }
    std::vector<int32_t> ys, heights;
    for (int32_t r = firstRow; r <= lastRow; ++r) {
        // The column header and footer have one row, which fills the view's own height from 0.
        if (kind == VCellViewKind::kColumnHeader || kind == VCellViewKind::kFooter) {
            ys.push_back(0);
            heights.push_back(GetHeight());
        } else {
            // The position is looked up for the first row alone; each later one is the sum of the
            // position and height before it.
            ys.push_back(r == firstRow ? view.GetRowPosition(r, true) : ys.back() + heights.back());
            heights.push_back(view.GetRowHeight(r, true));
        }
    }
    int16_t layers = 1, firstCellLayer = 1, lastCellLayer = 1;
    view.GetLayers(&layers, &firstCellLayer, &lastCellLayer);
    for (int32_t layer = 1; layer <= layers; ++layer) {
        switch (kind) {
        case VCellViewKind::kCells: view.BeginCellLayer(painter, update, layer); break;
        case VCellViewKind::kColumnHeader: view.BeginColumnHeaderLayer(painter, update, *this, layer); break;
        case VCellViewKind::kFooter: view.BeginFooterLayer(painter, update, *this, layer); break;
        case VCellViewKind::kRowHeader: view.BeginRowHeaderLayer(painter, update, *this, layer); break;
        case VCellViewKind::kNone: break;
        }
        // Layers outside firstCellLayer to lastCellLayer visit no cell but still get their begin
        // and end calls. With 3 layers and the cells in layer 2 alone, layers 1 and 3 can paint
        // under and over them.
        const bool visit = layer >= firstCellLayer && layer <= lastCellLayer;
        const size_t outer = !visit ? 0 : view.IsDrawByColumns() ? xs.size() : ys.size();
        const size_t inner = view.IsDrawByColumns() ? ys.size() : xs.size();
        for (size_t o = 0; o < outer; ++o) {
            for (size_t i = 0; i < inner; ++i) {
                // The outer loop runs over columns or over rows as the cell view asks, so the two
                // indices are sorted out again here.
                const size_t ci = view.IsDrawByColumns() ? o : i;
                const size_t ri = view.IsDrawByColumns() ? i : o;
                const int32_t x = xs[ci], y = ys[ri], w = widths[ci], h = heights[ri];
                if (w <= 0 || h <= 0)
                    continue;
                const VRect rect(x, y, w, h);
                // With an update region a cell is tested against that, otherwise against what the
                // painter can show.
                if (update != nullptr ? !update->Intersects(rect) : !painter.IsRectVisible(rect))
                    continue;
                const int32_t column = firstColumn + int32_t(ci);
                const int32_t row = firstRow + int32_t(ri);
                switch (kind) {
                case VCellViewKind::kCells: view.DrawCell(painter, column, row, x, y, w, h, layer); break;
                case VCellViewKind::kColumnHeader: view.DrawColumnHeaderCell(painter, column, x, y, w, h, layer); break;
                case VCellViewKind::kFooter: view.DrawFooterCell(painter, column, x, y, w, h, layer); break;
                case VCellViewKind::kRowHeader: view.DrawRowHeaderCell(painter, row, x, y, w, h, layer); break;
                case VCellViewKind::kNone: break;
                }
            }
        }
        switch (kind) {
        case VCellViewKind::kCells: view.EndCellLayer(painter, update, *this, layer); break;
        case VCellViewKind::kColumnHeader: view.EndColumnHeaderLayer(painter, update, *this, layer); break;
        case VCellViewKind::kFooter: view.EndFooterLayer(painter, update, *this, layer); break;
        case VCellViewKind::kRowHeader: view.EndRowHeaderLayer(painter, update, *this, layer); break;
        case VCellViewKind::kNone: break;
        }
    }
}

// Draws the ranges at once, each cut to what is visible. The cut also bounds the work: columns
// 1..kCellRangeEnd against visible columns 3..12 become 3..12, where DrawCellsIn would otherwise
// walk every column number.
void VCellScrolledView::RedrawRanges(VPainter& painter, const std::vector<VCellRange>& ranges)
{
    VCellRange visible;
    fCellView->GetVisibleRange(*this, &visible);
    for (const VCellRange& range : ranges) {
        VCellRange part = range;
        part.Intersect(visible);
        if (part.IsEmpty())
            continue;
        ++fDrawSerial;
        DrawCellsIn(painter, nullptr, part.FirstColumn(), part.LastColumn(), part.FirstRow(), part.LastRow());
    }
}

// --- clicks, the wheel and cursors ---

bool VCellScrolledView::OnMouseWheel(VClic& click)
{
    const int32_t pixels = int32_t(click.GetWheelDelta()) * kWheelPixelsPerNotch;
    // The begin and end messages enclose the scroll and have to stay paired. The shift key turns
    // the scroll sideways.
    SendMessage(this, kFrameMsgBeginScrollBatch, 0);
    SendMessage(this, click.IsShiftKey() ? kFrameMsgScrollHorizontally : kFrameMsgScrollVertically, pixels);
    SendMessage(this, kFrameMsgEndScrollBatch, 0);
    return true;
}

bool VCellScrolledView::DispatchClick(VClic& click)
{
    VClic moved(click);
    // Children and cells are placed in the content, so the scroll position is added first. A click
    // at 10, 20 in a view scrolled to 0, 300 becomes 10, 320, and a child at 5, 310 receives it as
    // 5, 10.
    moved.Offset(GetScrollH(), GetScrollV());
    // Runs against the drawing order, so that of overlapping children the topmost gets the click.
    for (int32_t i = CountChildren(); i >= 1; --i) {
        VFrame* child = ChildAt(i);
        if (!child->IsEnabled() || !child->IsShown())
            continue;
        const VPoint at(moved.X(), moved.Y());
        if (!child->ContainsPoint(at))
            continue;
        int32_t x = 0, y = 0;
        child->GetPosition(&x, &y);
        VClic local(moved);
        local.Offset(-x, -y);
        // The child's answer is final: even when it is false, neither the children below nor the
        // cell gets the click.
        return child->DispatchClick(local);
    }
    if (fCellView == nullptr)
        return false;
    int32_t column = 0, row = 0;
    fCellView->CellAtPosition(moved.X(), moved.Y(), &column, &row, true);
    // The cell view is first offered the click for the whole area, and passes it to the single
    // cell when that hook answers false. Either way the click counts as handled. Column headers
    // pass row 0, row headers column 0.
    switch (Kind()) {
    case VCellViewKind::kCells:
        if (!fCellView->OnCellAreaClick(*this, moved))
            fCellView->ClickCell(*this, column, row, moved);
        break;
    case VCellViewKind::kColumnHeader:
        if (!fCellView->OnColumnHeaderAreaClick(*this, moved))
            fCellView->ClickColumnHeader(*this, column, 0, moved);
        break;
    case VCellViewKind::kFooter:
        if (!fCellView->OnFooterAreaClick(*this, moved))
            fCellView->ClickFooter(*this, column, row, moved);
        break;
    case VCellViewKind::kRowHeader:
        if (!fCellView->OnRowHeaderAreaClick(*this, moved))
            fCellView->ClickRowHeader(*this, 0, row, moved);
        break;
    case VCellViewKind::kNone: return false;
    }
    return true;
}

// Works like DispatchClick for a bare point, but does not look at the children.
void VCellScrolledView::OnClickAt(const VPoint& point)
{
    if (fCellView == nullptr)
        return;
    const VPoint at(point.X() + GetScrollH(), point.Y() + GetScrollV());
    switch (Kind()) {
    case VCellViewKind::kCells: fCellView->ClickAtInCells(*this, at); break;
    case VCellViewKind::kColumnHeader: fCellView->ClickAtInColumnHeader(*this, at); break;
    case VCellViewKind::kFooter: fCellView->ClickAtInFooter(*this, at); break;
    case VCellViewKind::kRowHeader: fCellView->ClickAtInRowHeader(*this, at); break;
    case VCellViewKind::kNone: break;
    }
}

// Asks the cell view for the cursor in content coordinates; the answer is 0 without a cell view or
// for a view of kind kNone.
int32_t VCellScrolledView::GetCursorId(const VClic& click) const
{
    if (fCellView == nullptr)
        return 0;
    const int32_t x = click.X() + GetScrollH(), y = click.Y() + GetScrollV();
    switch (Kind()) {
    case VCellViewKind::kCells: return fCellView->GetCellAreaCursor(*this, x, y);
    case VCellViewKind::kColumnHeader: return fCellView->GetColumnHeaderCursor(*this, x, y);
    case VCellViewKind::kRowHeader: return fCellView->GetRowHeaderCursor(*this, x, y);
    case VCellViewKind::kFooter: return fCellView->GetFooterCursor(*this, x, y);
    default: return 0;
    }
}
