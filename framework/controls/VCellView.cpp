/*
 * Lays out a grid of columns and rows, tracks its selection and current cell, and holds frames
 * placed in its cells. Two ordered maps keep records only for lines that differ from the defaults,
 * and two template searches over them turn an index into a position and back, which layout, hit
 * testing, scrolling and drawing all build on. A change of counts or sizes first updates the
 * records and limits and then goes through RelayoutColumns or RelayoutRows, which set the content
 * sizes and move the placed frames. The cell area holds the master scroll position, and the header
 * and footer strips are moved after it. A selection change edits the range list first, then
 * settles the current cell and invalidates the cells that changed.
 */
#include "framework/controls/VCellView.h"

#include "framework/controls/VCell.h"
#include "framework/controls/VCellScrolledView.h"
#include "framework/controls/VCellViewDraggers.h"
#include "framework/controls/VViewScroller.h"
#include "framework/ui/FrameMessages.h"
#include "framework/ui/LookHandlerTable.h"

#include "framework/graphics/VPainter.h"
#include "framework/graphics/VPainterGuards.h"
#include "framework/graphics/VPoint.h"
#include "framework/graphics/VRegion.h"

#include "framework/core/VClic.h"
#include "framework/core/VStr.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The smallest pane of a cell view.
constexpr int16_t kCellPaneMinimum = 16;

// The two overloads let the templates below read a width or a height by the same name. The value
// -1 comes back as it is and means that the line uses the default size.
int16_t RecordSize(const VCellColumn& record)
{
    return record.GetWidth();
}

int16_t RecordSize(const VCellRow& record)
{
    return record.GetHeight();
}

// Sums of sizes are built in 64 bits and brought back here, so a very long grid stops at the int32
// limits instead of wrapping round to a negative position.
int32_t Clamp32(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The leading edge of an index over sparse records: the records before it
// add their own sizes, the gaps between them the default.
template <class Map, class ScaleFn>
int64_t EdgeOf(const Map& records, int32_t index, int32_t limit, int32_t def, ScaleFn scale)
{
    if (index < 1 || index > limit)
        return 0;
    const int64_t d = scale(def);
    // Without records every line has the default size, and the product replaces the walk.
    if (records.empty())
        return d * (index - 1);
    int64_t sum = 0;
    int64_t counted = 0;
    for (auto it = records.begin(); it != records.end() && it->first < index; ++it) {
        if (!it->second->IsVisible()) {
            ++counted;
        } else if (RecordSize(*it->second) != -1) {
            sum += scale(RecordSize(*it->second));
            ++counted;
        }
    }
    return sum + d * (int64_t(index) - 1 - counted);
}

// The index whose extent holds the position, 0 when none.
template <class Map, class ScaleFn>
int32_t IndexAt(const Map& records, int32_t position, int32_t count, int32_t limit, int32_t def, ScaleFn scale)
{
    if (position < 0 || count == 0)
        return 0;
    const int64_t d = scale(def);
    int64_t e = 0;
    int64_t f = 0;
    bool ranOut = true;
    for (auto it = records.begin(); it != records.end(); ++it) {
        const int64_t g = it->first;
        if (g > f + 1) {
            const int64_t h = e + d * (g - f - 1);
            // The position lies among the lines without records before this one. The loop stops
            // with e and f still at the start of that gap, because the division at the end counts
            // from there. With a default size of 0 the gap has no extent and can hold no position.
            if (d != 0 && position < h) {
                ranOut = false;
                break;
            }
            e = h;
        }
        // A hidden line leaves e unchanged, and the position is already known to be at or past e,
        // so the test below cannot choose a hidden line.
        if (it->second->IsVisible())
            e += RecordSize(*it->second) < 0 ? d : scale(RecordSize(*it->second));
        if (position < e)
            return g > limit ? 0 : int32_t(g);
        f = g;
    }
    // With a default size of 0 the loop cannot break early, so this return also keeps the division
    // below from dividing by zero.
    if (d == 0 && ranOut)
        return 0;
    // Past the last record the lines are taken to go on at the default size without end. The limit
    // then turns a position behind the last real line into 0.
    const int64_t answer = f + (position - e) / d + 1;
    return answer > limit ? 0 : int32_t(answer);
}

} // namespace

// --- construction ---

VCellView::VCellView(VView* parent, const VShape* bounds, int32_t columns, int32_t rows, bool rowHeaders,
    bool columnHeaders, bool footers)
    : VPaneSplitter(parent, bounds)
{
    // The pane and the cell area are made before the lines are added and the strips shown, since
    // the layout methods return at once while fCells is null. The pane first fills the whole view;
    // LayoutPanes shrinks it when strips appear.
    const VRect whole(0, 0, GetWidth(), GetHeight());
    // The cell area's pane, without bars or split areas until asked.
    auto* pane = new VSplittedPane(this);
    pane->MoveTo(0, 0, kInvalidateNone);
    pane->Resize(whole.Width(), whole.Height(), kInvalidateNone);
    fScroller = pane;
    AddFirstPane(pane, /*layout=*/false);
    SetMinimumPaneSize(kCellPaneMinimum);
    fCells = new VCellScrolledView(this, fScroller, &whole);
    fScroller->SetScrolledView(fCells, /*relayout=*/true);
    AppendColumns(columns, true);
    AppendRows(rows, true);
    ShowHeaderPanes(columnHeaders);
    ShowRowHeaderPanes(rowHeaders);
    ShowFooterPanes(footers);
}

// Closes the view if nobody has done so yet. In a destructor the call reaches this class's Close
// at most, so cleanup that a subclass puts in its own Close has to be run before destruction gets
// here.
VCellView::~VCellView()
{
    if (!IsClosing())
        Close();
}

void VCellView::Close()
{
    // The cells are disposed of while their record is still in the map, because they are told the
    // view and their column number. The maps are emptied only afterwards.
    for (auto& entry : fColumns) {
        entry.second->ClearFrames();
        entry.second->DisposeCells(this, entry.first);
    }
    fColumns.clear();
    for (auto& entry : fRows) {
        entry.second->ClearHeaderFrames();
        entry.second->DisposeHeaderCell(this, entry.first);
    }
    fRows.clear();
    fSelection.clear();
    // The pointers are cleared before the base class closes. LayoutPanes, RelayoutColumns and
    // RelayoutRows return when fCells is null, so a layout call that arrives during the rest of
    // the closing touches no view.
    fCells = fColumnHeader = fRowHeader = fFooter = nullptr;
    fScroller = nullptr;
    VPaneSplitter::Close();
}

void VCellView::Resize(int32_t width, int32_t height, int16_t redraw)
{
    // Calls VView's Resize by name, past the splitter class in between, and then places the pane
    // and the strips itself. The new size must be stored first, since LayoutPanes reads GetWidth
    // and GetHeight.
    VView::Resize(width, height, redraw);
    LayoutPanes();
}

// Scrolling has one path for every sender. A request from a header strip or another child is
// passed to the cell area's scroller, and what the scroller itself sends goes to the splitter
// class. The tests on the sender keep the two apart; without them a message from the scroller
// would be handed back to the scroller and go round in a circle.
uint8_t VCellView::SendMessage(VFrame* sender, int32_t code, intptr_t data)
{
    // The pane's own: its layout, and its scrolling through the splitter.
    if (fScroller != nullptr && sender == fScroller) {
        // For this message the data carries the redraw mode, which the scroller needs when it lays
        // out its bars.
        if (code == kFrameMsgLayoutScrollBars) {
            fScroller->LayoutScrollBars(int16_t(data));
            return 1;
        }
        if (code == kFrameMsgScrollVertically || code == kFrameMsgScrollHorizontally || code == kFrameMsgScrollPacked
            || code == kFrameMsgBeginScrollBatch || code == kFrameMsgEndScrollBatch)
            return VPaneSplitter::SendMessage(sender, code, data);
    }
    // The headers' scrolling goes through the cell area's scroller, so that
    // the bars follow.
    if (fScroller != nullptr && sender != fScroller
        && (code == kFrameMsgScrollVertically || code == kFrameMsgScrollHorizontally
            || code == kFrameMsgScrollPacked || code == kFrameMsgBeginScrollBatch
            || code == kFrameMsgEndScrollBatch))
        return fScroller->SendMessage(sender, code, data);
    if (fCells != nullptr && (code == kFrameMsgScrollVertically || code == kFrameMsgScrollHorizontally)) {
        int32_t x = 0, y = 0;
        fCells->GetScrollPosition(&x, &y);
        const int32_t pixels = Clamp32(data);
        if (code == kFrameMsgScrollVertically)
            y = Clamp32(int64_t(y) + GetRowScrollDistance(*fCells, pixels));
        else
            x = Clamp32(int64_t(x) + GetColumnScrollDistance(*fCells, pixels));
        ScrollCellsTo(x, y, true);
        return 1;
    }
    return VPaneSplitter::SendMessage(sender, code, data);
}

void VCellView::GetPaneMargins(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom)
{
    *left = fRowHeadersShown ? GetRowHeaderWidth(true) : 0;
    *top = fColumnHeadersShown ? GetColumnHeaderHeight(true) : 0;
    *right = 0;
    *bottom = fFootersShown ? GetFooterHeight(false) : 0;
}

// Scales one size and cuts the fraction off: 15 at scale 1.5 gives 22. Positions are sums of sizes
// scaled one by one, so three such lines end at 66, not at 67 as scaling the sum of 45 would give.
// Code that needs a scaled position must therefore ask the position methods and not scale an
// unscaled position, or edges and cells drift apart.
int32_t VCellView::Scale(int32_t size, bool scaled) const
{
    if (!scaled || fScale == 1.0)
        return size;
    return Clamp32(int64_t(std::trunc(size * fScale)));
}

// Places everything from the outside in: the pane gets what the shown strips leave over, the
// strips then take their length from the cell area, and last the content is measured again. It
// must run after a change of the view's size, of a strip's size or visibility, or of the scroll
// bars. A hidden strip counts as size 0.
void VCellView::LayoutPanes()
{
    if (fCells == nullptr)
        return;
    const int32_t left = fRowHeadersShown ? GetRowHeaderWidth(true) : 0;
    const int32_t top = fColumnHeadersShown ? GetColumnHeaderHeight(true) : 0;
    const int32_t bottom = fFootersShown ? GetFooterHeight(false) : 0;
    // Strips larger than the view leave a pane of size 0 and not a negative one: a height of 50
    // with 30 above and 40 below gives 0.
    const int32_t outerWidth = std::max(0, GetWidth() - left);
    const int32_t outerHeight = std::max(0, GetHeight() - top - bottom);
    // The scroller is resized before the cell area's width and height are read below. Read
    // earlier, they would be the sizes from before this layout, and the strips would not match the
    // cells.
    fScroller->MoveTo(left, top, kInvalidateNone);
    fScroller->Resize(outerWidth, outerHeight, kInvalidateNone);
    if (GetSplitBar() != nullptr)
        GetSplitBar()->Resize(GetWidth(), GetHeight(), kInvalidateNone);
    // The headers line up with the cells, beside the bars.
    const int32_t width = fCells->GetWidth();
    // This is the height of the cell area, not of the pane, so the row header ends where the cells
    // end and not beside a horizontal bar.
    const int32_t height = fCells->GetHeight();
    if (fColumnHeader != nullptr) {
        fColumnHeader->MoveTo(left, 0, kInvalidateNone);
        fColumnHeader->Resize(width, top, kInvalidateNone);
    }
    if (fRowHeader != nullptr) {
        fRowHeader->MoveTo(0, top, kInvalidateNone);
        fRowHeader->Resize(left, height, kInvalidateNone);
    }
    if (fFooter != nullptr) {
        // The footer goes under the whole pane, a horizontal bar included, which is why it uses
        // outerHeight. A view 200 high with 20 above and 15 below has a pane of 165 and its footer
        // at 185.
        fFooter->MoveTo(left, top + outerHeight, kInvalidateNone);
        fFooter->Resize(width, bottom, kInvalidateNone);
    }
    // Done last, because with aligned scrolling the content size depends on the cell area's size
    // that was just set.
    RelayoutColumns(false);
    RelayoutRows(false);
}

void VCellView::SetScrollBars(bool vertical, bool horizontal)
{
    if (fScroller == nullptr)
        return;
    // Both bars change without a layout of their own, so the single LayoutPanes below settles the
    // pane and the strips together.
    fScroller->SetVerticalBar(vertical, /*relayout=*/false);
    fScroller->SetHorizontalBar(horizontal, /*relayout=*/false);
    LayoutPanes();
}

// Gives a strip's or the cell area's place in the cell view's coordinates. The strips are direct
// children, but the cell area lies inside the scroller, so the scroller's own position has to be
// added for it.
void VCellView::GetPanePosition(const VCellScrolledView& pane, int32_t* x, int32_t* y) const
{
    int32_t px = 0, py = 0;
    pane.GetPosition(&px, &py);
    if (pane.GetParent() == fScroller && fScroller != nullptr) {
        int32_t sx = 0, sy = 0;
        fScroller->GetPosition(&sx, &sy);
        px += sx;
        py += sy;
    }
    *x = px;
    *y = py;
}

// Brings the strips to the cell area's scroll position. That position is read back from the cell
// area, so the call has to come after the cell area has moved.
void VCellView::CellAreaScrolled()
{
    UpdateHeaderScroll(/*redraw=*/true);
}

// The strip is made the first time it is shown, and the hook is told of it once, at that moment.
// Hiding keeps the view, so frames placed in it are still there when it is shown again. The flag
// is set before LayoutPanes, which reads it to decide how much room the strip gets.
void VCellView::ShowHeaderPanes(bool show)
{
    if (show == fColumnHeadersShown)
        return;
    if (show && fColumnHeader == nullptr) {
        const VRect bounds(0, 0, GetWidth(), GetColumnHeaderHeight(true));
        fColumnHeader = new VCellScrolledView(this, this, &bounds);
        OnColumnHeaderView(*fColumnHeader);
    }
    if (fColumnHeader != nullptr)
        fColumnHeader->SetVisible(show);
    fColumnHeadersShown = show;
    LayoutPanes();
}

// Works as ShowHeaderPanes does, for the strip to the left of the cells.
void VCellView::ShowRowHeaderPanes(bool show)
{
    if (show == fRowHeadersShown)
        return;
    if (show && fRowHeader == nullptr) {
        const VRect bounds(0, 0, GetRowHeaderWidth(true), GetHeight());
        fRowHeader = new VCellScrolledView(this, this, &bounds);
        OnRowHeaderView(*fRowHeader);
    }
    if (fRowHeader != nullptr)
        fRowHeader->SetVisible(show);
    fRowHeadersShown = show;
    LayoutPanes();
}

// Works as ShowHeaderPanes does. The bounds given here are only a start, since LayoutPanes sets
// the final place and size before the method returns.
void VCellView::ShowFooterPanes(bool show)
{
    if (show == fFootersShown)
        return;
    if (show && fFooter == nullptr) {
        const VRect bounds(0, 0, GetWidth(), fFooterHeight);
        fFooter = new VCellScrolledView(this, this, &bounds);
        OnFooterView(*fFooter);
    }
    if (fFooter != nullptr)
        fFooter->SetVisible(show);
    fFootersShown = show;
    LayoutPanes();
}

void VCellView::SetColumnHeaderHeight(int16_t height)
{
    // The height is stored even while the strip is hidden. LayoutPanes then still counts 0 for it,
    // and the new height shows when the strip does.
    fColumnHeaderHeight = height;
    LayoutPanes();
}

void VCellView::SetRowHeaderWidth(int16_t width)
{
    fRowHeaderWidth = width;
    LayoutPanes();
}

void VCellView::SetFooterHeight(int16_t height)
{
    fFooterHeight = height;
    LayoutPanes();
}

void VCellView::SetSelectionStyle(int16_t style)
{
    // Other values are ignored and the old style stays. DrawSelection inverts the region for 1,
    // draws the cells of the ranges again for 2 and does nothing for 0. Nothing is invalidated
    // here, so a change shows with the next drawing.
    if (style >= 0 && style <= 2)
        fSelectionStyle = style;
}

void VCellView::GetCurrentCell(int32_t* column, int32_t* row) const
{
    *column = fCurrentColumn;
    *row = fCurrentRow;
}

// --- structure hooks ---

int32_t VCellView::GetColumnPreferredWidth(int32_t, bool, int32_t)
{
    // The answer for a view that does not measure its cells: the default width whatever the
    // column. TrackEdge asks for it when a double click inside a header is meant to fit the
    // column.
    return fDefaultColumnWidth;
}

int32_t VCellView::GetRowPreferredHeight(int32_t, bool, int32_t)
{
    // The counterpart for rows, asked for by TrackEdge in the same way.
    return fDefaultRowHeight;
}

std::unique_ptr<VCell> VCellView::NewCell()
{
    // GetOrCreateCell hands the result to the column's record, which owns it from then on. The
    // three methods below serve the header and footer cells in the same way.
    return std::make_unique<VCell>();
}

std::unique_ptr<VCell> VCellView::NewColumnHeaderCell()
{
    return std::make_unique<VCell>();
}

std::unique_ptr<VCell> VCellView::NewFooterCell()
{
    return std::make_unique<VCell>();
}

std::unique_ptr<VCell> VCellView::NewRowHeaderCell()
{
    return std::make_unique<VCell>();
}

void VCellView::SetCurrentCellFields(int32_t column, int32_t row)
{
    // Writes the pair and nothing more: it does not check the selection, scroll or invalidate.
    // Callers that need those effects go through SetCurrentCell.
    fCurrentColumn = column;
    fCurrentRow = row;
}

// Moves the keys at or after the position by count.
template <class Map>
static void ShiftKeys(Map& records, int32_t position, int64_t count)
{
    // The records wait in a second map until all of them have left the first. Moved directly, key
    // 3 shifted by 1 would replace key 4 before that one had moved. With a negative count the
    // caller must have erased the records in the target range, or they are overwritten: after
    // columns 3 and 4 are deleted, key 5 becomes 3.
    Map moved;
    for (auto it = records.lower_bound(position); it != records.end();) {
        moved[Clamp32(it->first + count)] = std::move(it->second);
        it = records.erase(it);
    }
    for (auto& entry : moved)
        records[entry.first] = std::move(entry.second);
}

void VCellView::InsertColumns(int32_t position, int32_t count, bool adjustSelection)
{
    if (count < 1 || position < 1)
        return;
    // Keeps the total at INT32_MAX - 1 or below, so that adding to an index or a count here cannot
    // overflow.
    count = std::min(count, INT32_MAX - 1 - fColumnCount);
    // A position past the end means appending: with 5 columns, position 99 becomes 6. In that case
    // no record has to move.
    position = std::min(position, fColumnCount + 1);
    if (position <= fColumnCount && !fColumns.empty())
        ShiftKeys(fColumns, position, count);
    // The ranges and the current cell stay with the contents they marked. A current column 4
    // becomes 6 when two columns are inserted at 3.
    if (adjustSelection) {
        for (VCellRange& range : fSelection)
            range.AdjustForInsertedColumns(position, count);
        if (fCurrentColumn >= position)
            fCurrentColumn += count;
    }
    if (TracksColumnHeaderViews() || TracksFooterViews()) {
        // One at a time, each view told of each new column.
        for (int32_t i = 0; i < count; ++i) {
            // The count is raised before the hooks run, so fColumnCount is the number of the
            // column they are being told about. fColumnLimit follows only after the loop, so
            // GetColumnWidth still gives 0 for a column being appended.
            ++fColumnCount;
            if (fColumnHeader != nullptr)
                OnColumnHeaderView(*fColumnHeader);
            if (fFooter != nullptr)
                OnFooterView(*fFooter);
        }
    } else {
        fColumnCount += count;
    }
    // Widths, positions and searches are bounded by fColumnLimit, so it has to be raised before
    // the relayout measures the content.
    fColumnLimit = fColumnCount;
    RelayoutColumns(true);
}

void VCellView::InsertRows(int32_t position, int32_t count, bool adjustSelection)
{
    if (count < 1 || position < 1)
        return;
    count = std::min(count, INT32_MAX - 1 - fRowCount);
    position = std::min(position, fRowCount + 1);
    if (position <= fRowCount) {
        // Rows are stored in two places. Their heights and header cells sit in fRows, while the
        // cells sit inside the column records, so both have to be shifted by the same amount or
        // headers and cells come apart.
        if (!fRows.empty())
            ShiftKeys(fRows, position, count);
        for (auto& entry : fColumns)
            entry.second->InsertRows(position, count);
    }
    if (adjustSelection) {
        for (VCellRange& range : fSelection)
            range.AdjustForInsertedRows(position, count);
        if (fCurrentRow >= position)
            fCurrentRow += count;
    }
    if (TracksRowHeaderViews()) {
        for (int32_t i = 0; i < count; ++i) {
            ++fRowCount;
            if (fRowHeader != nullptr)
                OnRowHeaderView(*fRowHeader);
        }
    } else {
        fRowCount += count;
    }
    // As with columns, the limit has to be right before the relayout measures the content.
    fRowLimit = fRowCount;
    RelayoutRows(true);
}

void VCellView::DeleteColumns(int32_t first, int32_t count, bool closeFrames, bool adjustSelection)
{
    if (first > fColumnCount || first < 1 || count < 1)
        return;
    // The current cell is settled while counts and records are still the old ones. Behind the
    // deleted columns it moves with its contents, so column 6 becomes 4 when 3 and 4 go; inside
    // them it is cleared to 0, 0. The sum is formed in 64 bits because count has not yet been cut
    // to the columns that exist.
    if (adjustSelection && fCurrentColumn >= first) {
        if (int64_t(fCurrentColumn) >= int64_t(first) + count)
            fCurrentColumn -= count;
        else
            SetCurrentCell(0, 0, false, 2);
    }
    // Cutting the count here also keeps the end index below from overflowing.
    count = std::min(count, fColumnCount - first + 1);
    const int32_t end = first + count;
    for (auto it = fColumns.lower_bound(first); it != fColumns.end() && it->first < end;) {
        if (!closeFrames)
            it->second->ClearFrames();
        it->second->DisposeCells(this, it->first);
        it = fColumns.erase(it);
    }
    // Must follow the erasing above, since the records behind the gap take over the keys that have
    // just become free.
    ShiftKeys(fColumns, end, -int64_t(count));
    fColumnCount -= count;
    if (adjustSelection) {
        // The list is rebuilt from a copy, because adding to it while walking it would upset the
        // loop. A range that is empty after the adjustment is dropped.
        VCellRangeList old;
        old.swap(fSelection);
        for (VCellRange& range : old) {
            range.AdjustForDeletedColumns(first, count);
            if (!range.IsEmpty())
                range.AddToList(fSelection);
        }
    }
    fColumnLimit = fColumnCount;
    RelayoutColumns(true);
}

void VCellView::DeleteRows(int32_t first, int32_t count, bool keepRowHeaderFrames, bool adjustSelection)
{
    if (first > fRowCount || first < 1 || count < 1)
        return;
    if (adjustSelection && fCurrentRow >= first) {
        if (int64_t(fCurrentRow) >= int64_t(first) + count)
            fCurrentRow -= count;
        else
            SetCurrentCell(0, 0, false, 2);
    }
    count = std::min(count, fRowCount - first + 1);
    const int32_t end = first + count;
    // The cells of the rows belong to the column records, so every column takes out its own part.
    // The heights and header cells in fRows are handled separately below.
    for (auto& entry : fColumns)
        entry.second->DeleteRows(this, entry.first, first, count);
    for (auto it = fRows.lower_bound(first); it != fRows.end() && it->first < end;) {
        if (!keepRowHeaderFrames)
            it->second->ClearHeaderFrames();
        it->second->DisposeHeaderCell(this, it->first);
        it = fRows.erase(it);
    }
    ShiftKeys(fRows, end, -int64_t(count));
    // A column that had a record only for cells in the deleted rows may now be back at the
    // defaults. Dropping it keeps the position searches short, as they walk the records.
    for (auto it = fColumns.begin(); it != fColumns.end();)
        it = it->second->IsDefault() ? fColumns.erase(it) : std::next(it);
    fRowCount -= count;
    if (adjustSelection) {
        VCellRangeList old;
        old.swap(fSelection);
        for (VCellRange& range : old) {
            range.AdjustForDeletedRows(first, count);
            if (!range.IsEmpty())
                range.AddToList(fSelection);
        }
    }
    fRowLimit = fRowCount;
    RelayoutRows(true);
}

void VCellView::SetColumnCount(int32_t count, bool closeFrames)
{
    // Lines are taken from or added at the end. Going from 5 columns to 3 deletes two starting at
    // column 4, and the selection is adjusted too. An equal count does nothing.
    if (count < fColumnCount)
        DeleteColumns(count + 1, fColumnCount - count, closeFrames, true);
    else if (count > fColumnCount)
        AppendColumns(count - fColumnCount, true);
}

void VCellView::SetRowCount(int32_t count, bool keepFrames)
{
    if (count < fRowCount)
        DeleteRows(count + 1, fRowCount - count, keepFrames, true);
    else if (count > fRowCount)
        AppendRows(count - fRowCount, true);
}

// --- records ---

VCellColumn* VCellView::GetColumnRecord(int32_t column) const
{
    // Null means that the column has the default settings and no cells of its own; it does not
    // mean that there is no such column.
    const auto it = fColumns.find(column);
    return it != fColumns.end() ? it->second.get() : nullptr;
}

VCellRow* VCellView::GetRowRecord(int32_t row) const
{
    const auto it = fRows.find(row);
    return it != fRows.end() ? it->second.get() : nullptr;
}

VCellColumn& VCellView::ColumnRecordFor(int32_t column)
{
    // Creates the record when it is missing, with width -1 for the default. The reference stays
    // good while other records come and go, but not past the erasing of this one. A caller that
    // may leave the record at its defaults should finish with CompactColumnRecord.
    std::unique_ptr<VCellColumn>& slot = fColumns[column];
    if (slot == nullptr)
        slot = std::make_unique<VCellColumn>(-1);
    return *slot;
}

VCellRow& VCellView::RowRecordFor(int32_t row)
{
    std::unique_ptr<VCellRow>& slot = fRows[row];
    if (slot == nullptr)
        slot = std::make_unique<VCellRow>(-1);
    return *slot;
}

void VCellView::CompactColumnRecord(int32_t column)
{
    // Erases a record that says no more than the defaults do. Record pointers and references
    // obtained before the call must not be used after it.
    const auto it = fColumns.find(column);
    if (it != fColumns.end() && it->second->IsDefault())
        fColumns.erase(it);
}

void VCellView::CompactRowRecord(int32_t row)
{
    const auto it = fRows.find(row);
    if (it != fRows.end() && it->second->IsDefault())
        fRows.erase(it);
}

// --- sizes ---

int32_t VCellView::GetColumnWidth(int32_t column, bool scaled) const
{
    // Index 0 stands for the default width. A column outside the grid and a hidden one both give
    // 0, and hiding is tested before the stored width, so a hidden column with a width of its own
    // still takes no room.
    if (column == 0)
        return Scale(fDefaultColumnWidth, scaled);
    if (column > fColumnLimit || column < 0)
        return 0;
    const VCellColumn* record = GetColumnRecord(column);
    int32_t width = fDefaultColumnWidth;
    if (record != nullptr)
        width = !record->IsVisible() ? 0 : record->GetWidth() == -1 ? fDefaultColumnWidth : record->GetWidth();
    return Scale(width, scaled);
}

int32_t VCellView::GetRowHeight(int32_t row, bool scaled) const
{
    if (row == 0)
        return Scale(fDefaultRowHeight, scaled);
    // With fKeepRowsPastLimit rows behind the last one keep a height, and GetRowPosition gives
    // them positions to match. Without the flag they count as 0 high.
    if (row < 0 || (row > fRowLimit && !fKeepRowsPastLimit))
        return 0;
    const VCellRow* record = GetRowRecord(row);
    int32_t height = fDefaultRowHeight;
    if (record != nullptr)
        height = !record->IsVisible() ? 0 : record->GetHeight() == -1 ? fDefaultRowHeight : record->GetHeight();
    return Scale(height, scaled);
}

void VCellView::SetColumnWidth(int16_t width, int32_t column, bool redraw)
{
    // Column 0 changes the default, which moves every column without a width of its own. That case
    // leaves out the redistribution and goes straight to the relayout.
    if (column != 0) {
        const int32_t oldWidth = GetColumnWidth(column, false);
        VCellColumn* record = GetColumnRecord(column);
        // The pointer must not be used after the compacting, which may erase the record when the
        // width is back at the default.
        if (record != nullptr) {
            record->SetWidth(width);
            CompactColumnRecord(column);
        } else {
            // The column has no record and would not change, so neither a record nor a relayout is
            // needed.
            if (width == -1 || width == fDefaultColumnWidth)
                return;
            ColumnRecordFor(column).SetWidth(width);
        }
        // The new width is read back and not taken from the argument, since -1 stands for the
        // default and a hidden column counts as 0. With a default of 80, setting a 100 wide column
        // to -1 gives 80, so 20 pixels go to the columns after it. The last column has none after
        // it and is left out.
        const int32_t newWidth = GetColumnWidth(column, false);
        if (IsProportionalColumns() && newWidth != oldWidth && column != fColumnCount)
            RedistributeColumnWidths(column, oldWidth, newWidth);
    } else {
        fDefaultColumnWidth = width;
    }
    // RedistributeColumnWidths calls this method again for the columns it changes and suspends the
    // relayout meanwhile. The one relayout then comes from the outer call, when all widths are
    // final.
    if (fRelayoutSuspended == 0)
        RelayoutColumns(redraw);
}

void VCellView::SetRowHeight(int16_t height, int32_t row, bool redraw)
{
    // Follows the same steps as SetColumnWidth: row 0 is the default, the record is dropped when
    // it no longer differs, and the change is shared out before the single relayout.
    if (row != 0) {
        const int32_t oldHeight = GetRowHeight(row, false);
        VCellRow* record = GetRowRecord(row);
        if (record != nullptr) {
            record->SetHeight(height);
            CompactRowRecord(row);
        } else {
            if (height == -1 || height == fDefaultRowHeight)
                return;
            RowRecordFor(row).SetHeight(height);
        }
        const int32_t newHeight = GetRowHeight(row, false);
        if (IsProportionalRows() && newHeight != oldHeight && row != fRowCount)
            RedistributeRowHeights(row, oldHeight, newHeight);
    } else {
        fDefaultRowHeight = height;
    }
    if (fRelayoutSuspended == 0)
        RelayoutRows(redraw);
}

void VCellView::GetColumnMinMax(int16_t* minimum, int16_t* maximum, int32_t column, bool scaled) const
{
    *minimum = fDefaultMinColumnWidth;
    *maximum = fDefaultMaxColumnWidth;
    // The default limits were filled in first, so column 0 and a column without a record keep
    // them. A limit of -1 means none.
    if (const VCellColumn* record = column != 0 ? GetColumnRecord(column) : nullptr)
        record->GetMinMaxWidth(minimum, maximum);
    if (scaled) {
        // The value -1 is a mark and not a size, so it must not be scaled. Scaled limits stop at
        // 32000 because the result has to fit into 16 bits.
        if (*minimum != -1)
            *minimum = int16_t(std::min(Scale(*minimum, true), 32000));
        if (*maximum != -1)
            *maximum = int16_t(std::min(Scale(*maximum, true), 32000));
    }
}

void VCellView::GetRowMinMax(int16_t* minimum, int16_t* maximum, int32_t row, bool scaled) const
{
    *minimum = fDefaultMinRowHeight;
    *maximum = fDefaultMaxRowHeight;
    if (const VCellRow* record = row != 0 ? GetRowRecord(row) : nullptr)
        record->GetMinMaxHeight(minimum, maximum);
    if (scaled) {
        if (*minimum != -1)
            *minimum = int16_t(std::min(Scale(*minimum, true), 32000));
        if (*maximum != -1)
            *maximum = int16_t(std::min(Scale(*maximum, true), 32000));
    }
}

void VCellView::SetColumnMinMax(int16_t minimum, int16_t maximum, int32_t column)
{
    if (column == 0) {
        fDefaultMinColumnWidth = minimum;
        fDefaultMaxColumnWidth = maximum;
        return;
    }
    // Setting no limits on a column without a record would only create a record and drop it again.
    // The width the column already has is not fitted to new limits here.
    if (GetColumnRecord(column) == nullptr && minimum == -1 && maximum == -1)
        return;
    ColumnRecordFor(column).SetMinMaxWidth(minimum, maximum);
    CompactColumnRecord(column);
}

void VCellView::SetRowMinMax(int16_t minimum, int16_t maximum, int32_t row)
{
    if (row == 0) {
        fDefaultMinRowHeight = minimum;
        fDefaultMaxRowHeight = maximum;
        return;
    }
    if (GetRowRecord(row) == nullptr && minimum == -1 && maximum == -1)
        return;
    RowRecordFor(row).SetMinMaxHeight(minimum, maximum);
    CompactRowRecord(row);
}

bool VCellView::IsColumnVisible(int32_t column) const
{
    // Only the upper end is tested, and an index without a record counts as visible. Callers pass
    // indexes from 1 upwards.
    if (column > fColumnLimit)
        return false;
    const VCellColumn* record = GetColumnRecord(column);
    return record == nullptr || record->IsVisible();
}

bool VCellView::IsRowVisible(int32_t row) const
{
    if (row > fRowLimit)
        return false;
    const VCellRow* record = GetRowRecord(row);
    return record == nullptr || record->IsVisible();
}

void VCellView::SetColumnVisible(int32_t column, bool visible, bool redraw)
{
    VCellColumn* record = GetColumnRecord(column);
    // A column without a record is visible already, so there is nothing to change.
    if (record == nullptr && visible)
        return;
    const int32_t oldWidth = GetColumnWidth(column, false);
    ColumnRecordFor(column).SetVisible(visible);
    CompactColumnRecord(column);
    const int32_t newWidth = GetColumnWidth(column, false);
    // A hidden column has width 0, so in proportional mode its room is shared among the columns
    // after it: hiding one of 50 pixels spreads 50, and showing it again takes 50 back from them.
    if (IsProportionalColumns() && newWidth != oldWidth && column != fColumnCount)
        RedistributeColumnWidths(column, oldWidth, newWidth);
    if (fRelayoutSuspended == 0)
        RelayoutColumns(redraw);
}

void VCellView::SetRowVisible(int32_t row, bool visible, bool redraw)
{
    VCellRow* record = GetRowRecord(row);
    // As for columns, no record means visible. The height is not spread over other rows; the
    // relayout closes or opens the gap.
    if (record == nullptr && visible)
        return;
    RowRecordFor(row).SetVisible(visible);
    CompactRowRecord(row);
    if (fRelayoutSuspended == 0)
        RelayoutRows(redraw);
}

int16_t VCellView::GetColumnsVisibility(int32_t first, int32_t last) const
{
    // The result is 1 when all are visible, 0 when none is and 2 for a mixture, where the loop
    // stops at once. A span with last before first is never entered and counts as 1.
    bool any = false, all = true;
    for (int32_t c = first; c <= last; ++c) {
        const bool v = IsColumnVisible(c);
        any = any || v;
        all = all && v;
        if (any && !all)
            return 2;
    }
    return all ? 1 : 0;
}

int16_t VCellView::GetRowsVisibility(int32_t first, int32_t last) const
{
    bool any = false, all = true;
    for (int32_t r = first; r <= last; ++r) {
        const bool v = IsRowVisible(r);
        any = any || v;
        all = all && v;
        if (any && !all)
            return 2;
    }
    return all ? 1 : 0;
}

// --- geometry ---

int32_t VCellView::GetColumnPosition(int32_t column, bool scaled) const
{
    // The left edge in content coordinates, without the scroll position. Each width is scaled
    // before it is added, which keeps this in step with GetColumnWidth and ColumnAtPosition for
    // the same scaled flag.
    return Clamp32(EdgeOf(fColumns, column, fColumnLimit, fDefaultColumnWidth,
        [this, scaled](int32_t size) { return int64_t(Scale(size, scaled)); }));
}

int32_t VCellView::GetRowPosition(int32_t row, bool scaled) const
{
    // With the flag on, rows behind the last one go on at the default height. RowAtPosition has no
    // such exception and still gives 0 there.
    const int32_t limit = fKeepRowsPastLimit ? INT32_MAX : fRowLimit;
    return Clamp32(EdgeOf(fRows, row, limit, fDefaultRowHeight,
        [this, scaled](int32_t size) { return int64_t(Scale(size, scaled)); }));
}

int32_t VCellView::GetColumnRight(int32_t column, bool scaled) const
{
    // The edge is exclusive: a column at 40 that is 30 wide has its right at 70, which is already
    // the first pixel of the next. A column past the limit gives 0.
    return Clamp32(int64_t(GetColumnPosition(column, scaled)) + GetColumnWidth(column, scaled));
}

int32_t VCellView::GetRowBottom(int32_t row, bool scaled) const
{
    return Clamp32(int64_t(GetRowPosition(row, scaled)) + GetRowHeight(row, scaled));
}

int32_t VCellView::ColumnAtPosition(int32_t x, bool scaled) const
{
    // Gives 0 for a negative position and for one behind the last column, so 0 has to be handled
    // before the result is used as an index.
    return IndexAt(fColumns, x, fColumnCount, fColumnLimit, fDefaultColumnWidth,
        [this, scaled](int32_t size) { return int64_t(Scale(size, scaled)); });
}

int32_t VCellView::RowAtPosition(int32_t y, bool scaled) const
{
    return IndexAt(fRows, y, fRowCount, fRowLimit, fDefaultRowHeight,
        [this, scaled](int32_t size) { return int64_t(Scale(size, scaled)); });
}

void VCellView::CellAtPosition(int32_t x, int32_t y, int32_t* column, int32_t* row, bool scaled) const
{
    *column = ColumnAtPosition(x, scaled);
    *row = RowAtPosition(y, scaled);
}

void VCellView::CellAtPositionClamped(int32_t x, int32_t y, int32_t* column, int32_t* row, bool scaled) const
{
    CellAtPosition(x, y, column, row, scaled);
    // The search gives 0 on both sides, so the sign of the position tells them apart. With three
    // columns of 50, x = 200 gives column 3 and x = -5 gives column 1.
    if (*column == 0)
        *column = x < 0 ? 1 : fColumnLimit;
    if (*row == 0)
        *row = y < 0 ? 1 : fRowLimit;
}

VRect VCellView::GetCellRect(int32_t column, int32_t row, bool scaled) const
{
    // In content coordinates. A hidden column or row makes the rectangle 0 wide or high, which
    // drawing code has to expect.
    return VRect(GetColumnPosition(column, scaled), GetRowPosition(row, scaled), GetColumnWidth(column, scaled),
        GetRowHeight(row, scaled));
}

VRect VCellView::GetColumnStripRect(int32_t column) const
{
    const int32_t bottom = fRowLimit < 1 ? 0 : GetRowBottom(fRowLimit, false);
    return VRect(GetColumnPosition(column, false), 0, GetColumnWidth(column, false), bottom);
}

VRect VCellView::GetRowStripRect(int32_t row) const
{
    const int32_t right = fColumnLimit < 1 ? 0 : GetColumnRight(fColumnLimit, false);
    return VRect(0, GetRowPosition(row, false), right, GetRowHeight(row, false));
}

void VCellView::CellAtPoint(const VPoint& point, int32_t* column, int32_t* row) const
{
    *column = 0;
    *row = 0;
    // The views laid over each other are tried from the last laid to the
    // first: the headers and the footer lie over the cell area's edges.
    const VCellScrolledView* const views[] = {fFooter, fRowHeader, fColumnHeader, fCells};
    for (const VCellScrolledView* view : views) {
        if (view == nullptr || !view->IsVisible())
            continue;
        // The point is in the cell view's coordinates. It is first made relative to the strip or
        // area, then tested against its size, and only then moved by the scroll position into the
        // content.
        int32_t left = 0, top = 0;
        GetPanePosition(*view, &left, &top);
        const int32_t h = point.X() - left;
        const int32_t v = point.Y() - top;
        if (h < 0 || v < 0 || h >= view->GetWidth() || v >= view->GetHeight())
            continue;
        int32_t sx = 0, sy = 0;
        view->GetScrollPosition(&sx, &sy);
        const int32_t x = Clamp32(int64_t(h) + sx);
        const int32_t y = Clamp32(int64_t(v) + sy);
        // In the row header the column stays 0, and in the column header the row stays 0, which is
        // how a caller recognises a hit in a header.
        if (view != fRowHeader)
            *column = ColumnAtPosition(x, true);
        if (view != fColumnHeader)
            *row = RowAtPosition(y, true);
        // The first view that holds the point decides, even if no cell lies there, so a click on a
        // strip does not fall through to cells beneath it.
        return;
    }
}

int32_t VCellView::FirstVisibleColumnOfPane(int32_t pane) const
{
    // There is a single pane, numbered 1, and other numbers give 0.
    if (pane != 1 || fCells == nullptr)
        return 0;
    int32_t sx = 0, sy = 0;
    fCells->GetScrollPosition(&sx, &sy);
    return ColumnAtPosition(sx, false);
}

int32_t VCellView::LastVisibleColumnOfPane(int32_t pane) const
{
    if (pane != 1 || fCells == nullptr)
        return 0;
    int32_t sx = 0, sy = 0;
    fCells->GetScrollPosition(&sx, &sy);
    // This is 0 when the content ends before the right edge. GetVisibleRange turns that case into
    // the last column, this method does not, so callers have to deal with the 0.
    return ColumnAtPosition(Clamp32(int64_t(sx) + fCells->GetWidth()), false);
}

int32_t VCellView::FirstVisibleRowOfPane(int32_t pane) const
{
    if (pane != 1 || fCells == nullptr)
        return 0;
    int32_t sx = 0, sy = 0;
    fCells->GetScrollPosition(&sx, &sy);
    return RowAtPosition(sy, false);
}

int32_t VCellView::LastVisibleRowOfPane(int32_t pane) const
{
    if (pane != 1 || fCells == nullptr)
        return 0;
    int32_t sx = 0, sy = 0;
    fCells->GetScrollPosition(&sx, &sy);
    return RowAtPosition(Clamp32(int64_t(sy) + fCells->GetHeight()), false);
}

void VCellView::GetVisibleRange(const VCellScrolledView& view, VCellRange* out) const
{
    int32_t sx = 0, sy = 0;
    view.GetScrollPosition(&sx, &sy);
    // The position tested is one past the last shown pixel, so a column that starts exactly at the
    // edge is included. With columns of 50 and a view 100 wide the result is 3, although 1 and 2
    // fill the view; the range may be one too large but not too small.
    int32_t lastColumn = ColumnAtPosition(Clamp32(int64_t(sx) + view.GetWidth()), true);
    int32_t lastRow = RowAtPosition(Clamp32(int64_t(sy) + view.GetHeight()), true);
    // A 0 for the last line means that the content ends inside the view, so the range runs to the
    // last line there is.
    out->Set(ColumnAtPosition(sx, true), RowAtPosition(sy, true), lastColumn == 0 ? fColumnLimit : lastColumn,
        lastRow == 0 ? fRowLimit : lastRow);
}

// Sets the width that the cell area, the column header and the footer scroll over, then moves the
// placed frames to their columns. Call it after a change of widths, visibility or count, with
// fColumnLimit already right. Heights are left alone; RelayoutRows does that half.
void VCellView::RelayoutColumns(bool redraw)
{
    if (fCells == nullptr)
        return;
    int64_t content = fColumnLimit < 1 ? 0 : GetColumnRight(fColumnLimit, true);
    // Widens the content so that the furthest scroll position falls on the start of a column. Five
    // columns of 30 make 150; in a view of 70 the furthest position is 80, inside column 3.
    // Columns 4 and 5 take 60, so 10 are added, the content becomes 160 and the furthest position
    // is 90, where column 4 starts. Content narrower than the view gives a negative position,
    // finds no column and stays as it is.
    if (fAlignColumns && fColumnLimit > 0) {
        const int32_t v = fCells->GetWidth();
        const int32_t e = ColumnAtPosition(Clamp32(content - v), true);
        if (e > 0 && GetColumnPosition(e, true) != content - v) {
            int64_t after = 0;
            for (int32_t c = e + 1; c <= fColumnLimit; ++c)
                after += GetColumnWidth(c, true);
            content += v - after;
        }
    }
    const int32_t width = Clamp32(content);
    // Only the width is new, so the present height is passed on. The strips get the same width,
    // because they follow the cell area across and must reach as far as it does.
    fCells->SetContentSize(width, fCells->GetContentHeight());
    if (fColumnHeader != nullptr)
        fColumnHeader->SetContentSize(width, fColumnHeader->GetHeight());
    if (fFooter != nullptr)
        fFooter->SetContentSize(width, fFooter->GetHeight());
    const int16_t mode = redraw ? kInvalidateLater : kInvalidateNone;
    auto follow = [](VCell* cell, int32_t x, int32_t w, int16_t how) {
        if (cell == nullptr)
            return;
        // Only the horizontal place and the width change here. The vertical ones are read back and
        // kept, since they belong to the rows.
        for (VFrame* frame : cell->Frames()) {
            int32_t fx = 0, fy = 0;
            frame->GetPosition(&fx, &fy);
            frame->MoveTo(x, fy, how);
            frame->Resize(w, frame->GetHeight(), how);
        }
    };
    // Only columns with records can hold frames, so the others need no visit. Each position walks
    // the records before it, so the work here grows with the square of their number.
    for (auto& entry : fColumns) {
        const int32_t x = GetColumnPosition(entry.first, true);
        const int32_t w = GetColumnWidth(entry.first, true);
        entry.second->ForEachCell([&](int32_t, VCell* cell) {
            follow(cell, x, w, mode);
            return true;
        });
        // The header and footer cells sit in their strips, unscaled.
        follow(entry.second->GetHeaderCell(), GetColumnPosition(entry.first, false),
            GetColumnWidth(entry.first, false), mode);
        follow(entry.second->GetFooterCell(), GetColumnPosition(entry.first, false),
            GetColumnWidth(entry.first, false), mode);
    }
    InvalidateAll(redraw ? kInvalidateLater : kInvalidateNone);
}

void VCellView::RelayoutRows(bool redraw)
{
    // The counterpart for heights: it sets the content height of the cell area and the row header,
    // and moves frames down or up without touching their horizontal place.
    if (fCells == nullptr)
        return;
    int64_t content = fRowLimit < 1 ? 0 : GetRowBottom(fRowLimit, true);
    // The same extension as for columns, so that the last scroll position shows a row from its top
    // edge.
    if (fAlignRows && fRowLimit > 0) {
        const int32_t v = fCells->GetHeight();
        const int32_t e = RowAtPosition(Clamp32(content - v), true);
        if (e > 0 && GetRowPosition(e, true) != content - v) {
            int64_t after = 0;
            for (int32_t r = e + 1; r <= fRowLimit; ++r)
                after += GetRowHeight(r, true);
            content += v - after;
        }
    }
    const int32_t height = Clamp32(content);
    fCells->SetContentSize(fCells->GetContentWidth(), height);
    if (fRowHeader != nullptr)
        fRowHeader->SetContentSize(fRowHeader->GetWidth(), height);
    // The cells are reached through the columns, as there is no list of cells by row. Each frame
    // keeps its x and width and takes y and height from its row.
    for (auto& entry : fColumns) {
        entry.second->ForEachCell([&](int32_t row, VCell* cell) {
            const int32_t y = GetRowPosition(row, true);
            const int32_t h = GetRowHeight(row, true);
            for (VFrame* frame : cell->Frames()) {
                int32_t fx = 0, fy = 0;
                frame->GetPosition(&fx, &fy);
                frame->MoveTo(fx, y, kInvalidateLater);
                frame->Resize(frame->GetWidth(), h, kInvalidateLater);
            }
            return true;
        });
    }
    // Row header frames hang on the row records and not on the columns, so they need a pass of
    // their own. Rows without a header cell are passed over.
    for (auto& entry : fRows) {
        const VCell* header = entry.second->GetHeaderCell();
        if (header == nullptr)
            continue;
        const int32_t y = GetRowPosition(entry.first, true);
        const int32_t h = GetRowHeight(entry.first, true);
        for (VFrame* frame : header->Frames()) {
            int32_t fx = 0, fy = 0;
            frame->GetPosition(&fx, &fy);
            frame->MoveTo(fx, y, kInvalidateLater);
            frame->Resize(frame->GetWidth(), h, kInvalidateLater);
        }
    }
    InvalidateAll(redraw ? kInvalidateLater : kInvalidateNone);
}

namespace {

// Spreads the change of one column's width (or one row's height) from old to
// new over the columns (rows) after it, in proportion to their sizes and
// within their limits; the last one takes what is left.
template <class GetSize, class SetSize, class GetLimits>
void Redistribute(int32_t index, int32_t count, int32_t oldSize, int32_t newSize, GetSize getSize,
    SetSize setSize, GetLimits getLimits)
{
    // The sum of the later sizes is the base for the shares. It is taken once, before any size
    // changes.
    int64_t total = 0;
    for (int32_t i = index + 1; i <= count; ++i)
        total += getSize(i);
    // Positive when the changed line shrank, so that later lines grow, and negative when it grew.
    // A line going from 100 to 70 leaves 30 to give away.
    int64_t remaining = int64_t(oldSize) - newSize;
    int64_t share = 0;
    // With 30 to spread over three lines of 50, 50 and 100, the first gets 50 * 30 / 200 = 7 and
    // becomes 57, leaving 23. The second gets 50 * 23 / 200 = 5 and becomes 55, leaving 18. The
    // last takes the 18 and becomes 118. Together they are 230, which is 30 more than before, so
    // the total over the grid is kept.
    for (int32_t j = index + 1; j <= count && remaining != 0; ++j) {
        const int32_t size = getSize(j);
        // The last line takes all that is left, rounding included, and its limits are not
        // consulted. The same happens earlier when the share from the previous round is already
        // larger than the rest. The size is still held between 0 and 32000.
        if (j == count || (remaining < 0 && share < remaining) || (remaining > 0 && share > remaining)) {
            setSize(int16_t(std::clamp<int64_t>(size + remaining, 0, 32000)), j);
            break;
        }
        // When the later lines are all 0 wide there is no proportion to go by, and the share keeps
        // the even split worked out at the end of the previous round.
        if (total != 0)
            share = int64_t(size) * remaining / total;
        int16_t minimum = 0, maximum = 0;
        getLimits(&minimum, &maximum, j);
        // At a limit only the part the line could really take is subtracted. With -40 to spread, a
        // line of 50 with a minimum of 45 gives up 5 and leaves -35 for the lines after it.
        if (minimum != -1 && size + share < minimum) {
            setSize(minimum, j);
            remaining += size - minimum;
        } else if (maximum != -1 && size + share > maximum) {
            setSize(maximum, j);
            remaining += size - maximum;
        } else {
            setSize(int16_t(std::clamp<int64_t>(size + share, 0, 32000)), j);
            remaining -= share;
        }
        // An even split of the rest over the remaining lines. In the next round it serves the test
        // at the top, and stands as the share when there is no total to divide by.
        if (count - j != 0)
            share = remaining / (count - j);
    }
}

} // namespace

void VCellView::RedistributeColumnWidths(int32_t column, int32_t oldWidth, int32_t newWidth)
{
    // The loop sets widths through SetColumnWidth, which would itself redistribute and lay out.
    // Lowering one counter and raising the other holds both back. Each has to be restored before
    // the method leaves, so a new early return in between would leave the view without layouts.
    --fProportionalColumns;
    ++fRelayoutSuspended;
    Redistribute(
        column, fColumnCount, oldWidth, newWidth, [this](int32_t c) { return GetColumnWidth(c, false); },
        [this](int16_t width, int32_t c) { SetColumnWidth(width, c, false); },
        [this](int16_t* minimum, int16_t* maximum, int32_t c) { GetColumnMinMax(minimum, maximum, c, false); });
    ++fProportionalColumns;
    --fRelayoutSuspended;
}

void VCellView::RedistributeRowHeights(int32_t row, int32_t oldHeight, int32_t newHeight)
{
    // The same pair of counters as for columns, around calls of SetRowHeight.
    --fProportionalRows;
    ++fRelayoutSuspended;
    Redistribute(
        row, fRowCount, oldHeight, newHeight, [this](int32_t r) { return GetRowHeight(r, false); },
        [this](int16_t height, int32_t r) { SetRowHeight(height, r, false); },
        [this](int16_t* minimum, int16_t* maximum, int32_t r) { GetRowMinMax(minimum, maximum, r, false); });
    ++fProportionalRows;
    --fRelayoutSuspended;
}

// Turns a pixel distance into a sum of whole row heights that covers it, so a position on a row
// edge stays on one. With rows of 20 at position 40, a delta of 30 gives 40, and -30 gives -40.
// The loops stop at the first and the last row, so the result may be shorter than asked.
int32_t VCellView::GetRowScrollDistance(const VCellScrolledView& view, int32_t delta)
{
    int32_t sx = 0, y = 0;
    view.GetScrollPosition(&sx, &y);
    int64_t result = 0;
    int64_t rest = delta;
    if (rest <= 0) {
        // Looking one pixel above the position starts with the row before when the position lies
        // on an edge, and with the cut row itself when it does not. Hidden rows add 0 and use up
        // nothing of the distance.
        for (int32_t row = RowAtPosition(y - 1, true); rest < 0 && row >= 1; --row) {
            const int32_t h = GetRowHeight(row, true);
            result -= h;
            rest += h;
        }
    } else {
        for (int32_t row = RowAtPosition(y, true); rest > 0 && row >= 1 && row <= fRowLimit; ++row) {
            const int32_t h = GetRowHeight(row, true);
            result += h;
            rest -= h;
        }
    }
    return Clamp32(result);
}

// The same rounding as GetRowScrollDistance, across. Starting inside a column it still moves by
// whole widths, so the offset into a column may remain, and a move back may lead below 0; ScrollTo
// keeps the position within the content.
int32_t VCellView::GetColumnScrollDistance(const VCellScrolledView& view, int32_t delta)
{
    int32_t x = 0, sy = 0;
    view.GetScrollPosition(&x, &sy);
    int64_t result = 0;
    int64_t rest = delta;
    if (rest <= 0) {
        for (int32_t column = ColumnAtPosition(x - 1, true); rest < 0 && column >= 1; --column) {
            const int32_t w = GetColumnWidth(column, true);
            result -= w;
            rest += w;
        }
    } else {
        for (int32_t column = ColumnAtPosition(x, true); rest > 0 && column >= 1 && column <= fColumnLimit;
             ++column) {
            const int32_t w = GetColumnWidth(column, true);
            result += w;
            rest -= w;
        }
    }
    return Clamp32(result);
}

void VCellView::ScrollToCurrentCell(int16_t mode, bool force, bool redraw)
{
    if (fCurrentColumn == 0 || fCells == nullptr)
        return;
    int32_t x = 0, y = 0;
    fCells->GetScrollPosition(&x, &y);
    const int64_t w = fCells->GetWidth(), h = fCells->GetHeight();
    const int64_t l = GetColumnPosition(fCurrentColumn, true), r = l + GetColumnWidth(fCurrentColumn, true);
    const int64_t t = GetRowPosition(fCurrentRow, true), b = t + GetRowHeight(fCurrentRow, true);
    // A cell that is already wholly in view causes no scrolling, whatever the mode, unless force
    // is set.
    if (l >= x && r <= x + w && t >= y && b <= y + h && !force)
        return;
    int64_t nx = x, ny = y;
    if (mode == 1) {
        nx = l;
        ny = t;
    } else if (mode == 2) {
        // Centres the cell by halving the room it leaves. A cell at 200, 40 wide, in a view of 100
        // gives 200 - 30 = 170, so it has 30 pixels on either side.
        nx = l - ((w - (r - l)) >> 1);
        ny = t - ((h - (b - t)) >> 1);
    } else {
        // The smallest move that shows the cell. Where it is cut off on the right its right edge
        // is brought to the view's edge, but no further than its left edge: a cell from 150 to 300
        // in a view of 100 gives the smaller of 200 and 150, so the start of a cell wider than the
        // view is what shows.
        if (l >= x && r > x + w)
            nx = std::min(r - w, l);
        else if (l < x)
            nx = l;
        if (t >= y && b > y + h)
            ny = std::min(b - h, t);
        else if (t < y)
            ny = t;
    }
    if (nx != x || ny != y)
        ScrollCellsTo(Clamp32(nx), Clamp32(ny), redraw);
}

// The common way to scroll from code in this class. The cell area goes first, because it keeps the
// position within the content and the strips then copy the position it arrived at, not the one
// asked for.
void VCellView::ScrollCellsTo(int32_t x, int32_t y, bool redraw)
{
    if (fCells == nullptr)
        return;
    const int16_t mode = redraw ? kInvalidateLater : kInvalidateNone;
    fCells->ScrollTo(x, y, mode);
    UpdateHeaderScroll(redraw);
}

void VCellView::UpdateHeaderScroll(bool redraw)
{
    const int16_t mode = redraw ? kInvalidateLater : kInvalidateNone;
    int32_t x = 0, y = 0;
    // Needs an existing cell area. Each strip takes one axis from it: the column header and the
    // footer follow across and stay at 0 down, the row header the other way round.
    fCells->GetScrollPosition(&x, &y);
    if (fColumnHeader != nullptr)
        fColumnHeader->ScrollTo(x, 0, mode);
    if (fFooter != nullptr)
        fFooter->ScrollTo(x, 0, mode);
    if (fRowHeader != nullptr)
        fRowHeader->ScrollTo(0, y, mode);
}

void VCellView::ScrollByRows(int32_t rows, bool redraw)
{
    if (fCells == nullptr || rows == 0)
        return;
    int32_t x = 0, y = 0;
    fCells->GetScrollPosition(&x, &y);
    const int32_t step = GetRowHeight(0, true);
    // The number is a measure of default rows and not an exact count. With a default of 20, 3 rows
    // ask for 60 pixels, which is two rows where the rows are 30 high. The lower bound of 1 keeps
    // the call moving when the default height is 0.
    const int32_t delta = GetRowScrollDistance(*fCells, Clamp32(int64_t(rows) * std::max(1, step)));
    ScrollCellsTo(x, Clamp32(int64_t(y) + delta), redraw);
}

void VCellView::InvalidateCell(int32_t column, int32_t row, int16_t mode)
{
    // A range of one cell, so the clipping to what is visible is done in one place, in
    // InvalidateRange.
    InvalidateRange(VCellRange(column, row, column, row), mode);
}

void VCellView::InvalidateCurrentCell(int16_t mode)
{
    // Without a current cell, where column and row are 0, there is nothing to invalidate.
    if (fCurrentColumn > 0 && fCurrentRow > 0)
        InvalidateCell(fCurrentColumn, fCurrentRow, mode);
}

void VCellView::InvalidateColumn(int32_t column, int16_t mode)
{
    if (fCells == nullptr || mode == kInvalidateNone)
        return;
    // The scrolled view takes content coordinates.
    const VRect strip = GetColumnStripRect(column);
    fCells->Invalidate(strip.X(), strip.Y(), strip.Width(), strip.Height(), mode);
}

void VCellView::InvalidateRow(int32_t row, int16_t mode)
{
    if (fCells == nullptr || mode == kInvalidateNone)
        return;
    // The scrolled view takes content coordinates.
    const VRect strip = GetRowStripRect(row);
    fCells->Invalidate(strip.X(), strip.Y(), strip.Width(), strip.Height(), mode);
}

void VCellView::InvalidateRange(const VCellRange& range, int16_t mode)
{
    if (fCells == nullptr || mode == kInvalidateNone)
        return;
    VRegion region;
    // The region holds only the visible part of the range, so a range scrolled out of view gives
    // an empty region and costs no drawing. The header strips are not touched; RedrawRangesInPanes
    // serves those.
    GetSelectionRegion(*fCells, VCellRangeList{range}, region);
    if (region.IsEmpty())
        return;
    // The scrolled view takes content coordinates.
    const VRect box(region);
    fCells->Invalidate(box.X(), box.Y(), box.Width(), box.Height(), mode);
}

// --- sizing by dragging ---

bool VCellView::FindColumnEdge(int32_t x, int32_t* column, int32_t* width) const
{
    // An edge can be grabbed within 3 pixels on either side. With columns of 50, x = 47 lies in
    // column 1 with 3 left to its end and gives column 1; x = 52 lies in column 2 but only 2
    // behind its start, and gives column 1 too; x = 54 gives nothing.
    const int32_t n = ColumnAtPosition(x, true);
    if (n == 0)
        return false;
    const int32_t l = GetColumnPosition(n, true);
    const int32_t w = GetColumnWidth(n, true);
    if (n > 1 && x - l <= 3) {
        // The edge belongs to the nearest visible column before it. Hidden columns have no extent
        // and cannot be grabbed this way, and if no column before is visible there is no edge
        // here.
        for (int32_t c = n - 1; c >= 1; --c) {
            if (IsColumnVisible(c)) {
                *column = c;
                *width = GetColumnWidth(c, true);
                return true;
            }
        }
        return false;
    }
    if (l + w - x <= 3) {
        *column = n;
        *width = w;
        return true;
    }
    return false;
}

bool VCellView::FindRowEdge(int32_t y, int32_t* row, int32_t* height) const
{
    // The same zones as FindColumnEdge, measured down: the first pixels of a row belong to the
    // visible row above it.
    const int32_t n = RowAtPosition(y, true);
    if (n == 0)
        return false;
    const int32_t t = GetRowPosition(n, true);
    const int32_t h = GetRowHeight(n, true);
    if (n > 1 && y - t <= 3) {
        for (int32_t r = n - 1; r >= 1; --r) {
            if (IsRowVisible(r)) {
                *row = r;
                *height = GetRowHeight(r, true);
                return true;
            }
        }
        return false;
    }
    if (t + h - y <= 3) {
        *row = n;
        *height = h;
        return true;
    }
    return false;
}

bool VCellView::TrackColumnResize(const VCellScrolledView& header, const VClic& click, int32_t* column,
    int32_t* width)
{
    // Both directions share TrackEdge, and the flag picks the methods and limits for columns or
    // rows.
    return TrackEdge(header, click, /*rows=*/false, column, width);
}

bool VCellView::TrackRowResize(const VCellScrolledView& header, const VClic& click, int32_t* row, int32_t* height)
{
    return TrackEdge(header, click, /*rows=*/true, row, height);
}

// Works out which line a press in a header resizes and to what size. It changes nothing itself: on
// true the caller has index and size to apply, where size is unscaled or -1 for the default. On
// false both are 0 and the press is free for other uses, such as selecting.
bool VCellView::TrackEdge(const VCellScrolledView& header, const VClic& click, bool rows, int32_t* index,
    int32_t* size)
{
    *index = 0;
    *size = 0;
    if (!(rows ? fRowsResizable : fColumnsResizable))
        return false;
    int32_t sx = 0, sy = 0;
    header.GetScrollPosition(&sx, &sy);
    // The click is relative to the strip, so the scroll position is added to find the place in the
    // content.
    const int32_t at = rows ? click.Y() + sy : click.X() + sx;
    const int32_t n = rows ? RowAtPosition(at, true) : ColumnAtPosition(at, true);
    if (n == 0)
        return false;
    int32_t edge = 0, current = 0;
    if (!(rows ? FindRowEdge(at, &edge, &current) : FindColumnEdge(at, &edge, &current))) {
        // Away from an edge only a double click counts, and only where fitting is switched on. The
        // line under the mouse then gets its preferred size from the hook.
        if ((rows ? fRowFitOnDoubleClick : fColumnFitOnDoubleClick) && click.IsDoubleClick()) {
            *index = n;
            *size = rows ? GetRowPreferredHeight(n, true, kCellRangeEnd)
                         : GetColumnPreferredWidth(n, true, kCellRangeEnd);
            return true;
        }
        return false;
    }
    *index = edge;
    // A double click on an edge asks for the default size, which -1 stands for in SetColumnWidth
    // and SetRowHeight.
    if (click.IsDoubleClick()) {
        *size = -1;
        return true;
    }
    int16_t minimum = 0, maximum = 0;
    if (rows)
        GetRowMinMax(&minimum, &maximum, n, true);
    else
        GetColumnMinMax(&minimum, &maximum, n, true);
    const int32_t low = minimum == -1 ? Scale(rows ? fDefaultMinRowHeight : fDefaultMinColumnWidth, true) : minimum;
    const int32_t high = std::min(32000,
        maximum == -1 ? Scale(rows ? fDefaultMaxRowHeight : fDefaultMaxColumnWidth, true) : int32_t(maximum));
    // The drag: the edge, an inverted line over the cell view, follows the
    // mouse between the limits until the button goes up.
    int32_t hx = 0, hy = 0;
    header.GetPosition(&hx, &hy);
    // The start point is moved from the strip's coordinates into the cell view's, since the line
    // is drawn over the whole view. The upper limit is raised to the lower one if they cross, so
    // the sizer always gets a range that is not reversed.
    VCellRowColSizer sizer(*this, *fCells, hx + click.X(), hy + click.Y(), current, low, std::max(low, high), rows);
    // The drag works in scaled pixels. The result is divided by the scale afterwards because the
    // records keep unscaled sizes: 75 at scale 1.5 is stored as 50.
    sizer.Run();
    *size = int32_t(std::trunc(double(sizer.GetFinalSize()) / fScale));
    return true;
}

int32_t VCellView::GetColumnHeaderCursor(const VCellScrolledView&, int32_t x, int32_t) const
{
    // Answers 0 for the ordinary cursor. The zones are the same as in FindColumnEdge, so the two
    // should be changed together, or the cursor would promise a resize that the press does not
    // start.
    if (!fColumnsResizable)
        return 0;
    const int32_t n = ColumnAtPosition(x, true);
    if (n == 0)
        return 0;
    const int32_t l = GetColumnPosition(n, true);
    if (n > 1 && x - l < 4)
        return kCursorColumnResize;
    // A stretched last column shows no resize cursor at its right edge. Its left edge was tested
    // above, since that one belongs to the column before it.
    if (fStretchLastColumn && n == fColumnLimit)
        return 0;
    const int32_t w = GetColumnWidth(n, true);
    // In proportional mode the last column has no later columns to trade room with, so its right
    // edge shows the ordinary cursor.
    if (l + w - x <= 3 && !(n >= fColumnCount && IsProportionalColumns()))
        return kCursorColumnResize;
    return 0;
}

int32_t VCellView::GetRowHeaderCursor(const VCellScrolledView&, int32_t, int32_t y) const
{
    // The same tests as for the column header, measured down. Rows have no stretched last line, so
    // that exception is absent.
    if (!fRowsResizable)
        return 0;
    const int32_t n = RowAtPosition(y, true);
    if (n == 0)
        return 0;
    const int32_t t = GetRowPosition(n, true);
    if (n > 1 && y - t < 4)
        return kCursorRowResize;
    const int32_t h = GetRowHeight(n, true);
    if (t + h - y <= 3 && !(n >= fRowCount && IsProportionalRows()))
        return kCursorRowResize;
    return 0;
}

// --- drawing ---

void VCellView::BeginCellLayer(VPainter& painter, const VRegion*, int32_t)
{
    // Sets up the painter once for a whole layer. DrawCell sets no colour or pattern of its own
    // and relies on what is set here.
    painter.SetBackColorIndex(0);
    painter.SetLinePattern(3);
    painter.SetLineColorIndex(10);
    painter.SetLineSize(1.0);
}

void VCellView::EndCellLayer(VPainter& painter, const VRegion*, VCellScrolledView& view, int32_t layer)
{
    // Changes the line pattern set by BeginCellLayer, also when the selection is not drawn and the
    // method returns early.
    painter.SetLinePattern(6);
    // The selection waits for the last layer, so that no later cells cover the inverted pixels.
    // Style 2 leaves here without drawing a selection or a frame.
    if (!fShowSelection || layer != fLayerCount || fSelectionStyle == 2)
        return;
    if (!fSelection.empty()) {
        VRegion region;
        GetSelectionRegion(view, fSelection, region);
        if (!region.IsEmpty())
            DrawSelection(view, fSelection, painter, region);
    }
    // Only the cell area shows the frame; the strips pass through here too but have no current
    // cell. A hidden row or column makes the rectangle empty and there is nothing to frame.
    if (fShowCurrentCellFrame && fCurrentColumn > 0 && fCurrentRow > 0 && &view == fCells) {
        const VRect rect = GetCellRect(fCurrentColumn, fCurrentRow, true);
        if (rect.Width() > 0 && rect.Height() > 0)
            DrawCurrentCellFrame(painter, fCurrentColumn, fCurrentRow, rect);
    }
}

void VCellView::DrawCell(VPainter& painter, int32_t, int32_t, int32_t x, int32_t y, int32_t width, int32_t height,
    int32_t)
{
    painter.EraseRectXYWH(x, y, width, height);
    // Draws the bottom and the right edge only, starting at the lower left corner. A cell of 50 by
    // 20 at 0, 0 has lines along y = 19 and x = 49. The left and upper lines come from the
    // neighbours, so no grid line is drawn twice.
    painter.DrawTwoSegments(x, y + height - 1, width - 1, 0, 0, -(height - 1));
}

// A header button: the look's element when a look draws it, else a grey
// face with a dark edge and the label centred.
static void DrawHeaderButton(VPainter& painter, const VString& label, bool pressed, int32_t x, int32_t y,
    int32_t width, int32_t height)
{
    if (DrawLookElementWith(painter.GetLookHandler(), painter, 44, pressed ? -100 : 0, x, y, width, height, &label,
            nullptr))
        return;
    painter.SetFillRGB(pressed ? 0xA0 : 0xD4, pressed ? 0xA0 : 0xD0, pressed ? 0xA0 : 0xC8);
    painter.FillRectXYWH(x, y, width, height);
    painter.SetLineRGB(0x80, 0x80, 0x80);
    painter.DrawTwoSegments(x, y + height - 1, width - 1, 0, 0, -(height - 1));
    painter.SetTextColorIndex(10);
    painter.DrawTextInBox(label, 1, 1, x, y, width, height, true);
}

void VCellView::DrawColumnHeaderCell(VPainter& painter, int32_t column, int32_t x, int32_t y, int32_t width,
    int32_t height, int32_t)
{
    VStr<63> label;
    label.FromCString(CellColumnToLetters(column).c_str(), kSourceAnsi);
    // The button looks pressed only when the column is selected from row 1 to kCellRangeEnd. A
    // block that merely reaches the present last row does not count as a whole column.
    DrawHeaderButton(painter, label, fHeaderHighlight && IsColumnSelected(column), x, y, width, height);
}

void VCellView::DrawRowHeaderCell(VPainter& painter, int32_t row, int32_t x, int32_t y, int32_t width,
    int32_t height, int32_t)
{
    VStr<63> label;
    // The label is the row number itself, and the pressed state follows the same rule as for
    // columns.
    label.FromCString(std::to_string(row).c_str(), kSourceAnsi);
    DrawHeaderButton(painter, label, fHeaderHighlight && IsRowSelected(row), x, y, width, height);
}

void VCellView::DrawFooterCell(VPainter& painter, int32_t, int32_t x, int32_t y, int32_t width, int32_t height,
    int32_t)
{
    if (DrawLookElementWith(painter.GetLookHandler(), painter, 4, 0, x, y, width, height, nullptr, nullptr))
        return;
    painter.SetFillRGB(0xD4, 0xD0, 0xC8);
    painter.FillRectXYWH(x, y, width, height);
}

void VCellView::DrawCurrentCellFrame(VPainter& painter, int32_t, int32_t, const VShape& rect)
{
    const int32_t inset = fSelectionStyle == 2 ? 1 : 2;
    // The ring is what remains of the cell after an inner rectangle is cut out. It is inverted and
    // not painted, so inverting the same ring a second time restores the pixels.
    VRegion frame(rect.X(), rect.Y(), rect.Width(), rect.Height());
    frame.SubtractRect(rect.X() + inset, rect.Y() + inset, rect.Width() - 2 * inset, rect.Height() - 2 * inset);
    painter.InvertRegion(frame);
}

// Turns ranges into the area they cover in one view, in content coordinates and cut to what the
// view shows. Both the drawing and the invalidating of selections rely on it, so they agree on the
// pixels. What the region held before is discarded.
void VCellView::GetSelectionRegion(const VCellScrolledView& view, const VCellRangeList& ranges, VRegion& out) const
{
    out.SetEmpty();
    VCellRange visible;
    GetVisibleRange(view, &visible);
    int32_t sx = 0, sy = 0;
    view.GetScrollPosition(&sx, &sy);
    const VCellViewKind kind = view.Kind();
    for (const VCellRange& range : ranges) {
        VCellRange r = range;
        // These strips show one line and have no rows of their own. Range and visible range are
        // both set to row 1, so that only the columns decide whether they meet.
        if (kind == VCellViewKind::kColumnHeader || kind == VCellViewKind::kFooter) {
            r.SetFirstRow(1);
            r.SetLastRow(1);
            visible.SetFirstRow(1);
            visible.SetLastRow(1);
        }
        if (!r.Intersects(visible))
            continue;
        // An open end has no edge to measure, so the last visible line stands in for it; other
        // ends are held to the last line of the grid.
        const int32_t lastColumn = r.LastColumn() == kCellRangeEnd ? visible.LastColumn()
                                                                   : std::min(r.LastColumn(), fColumnLimit);
        const int32_t lastRow = r.LastRow() == kCellRangeEnd ? visible.LastRow() : std::min(r.LastRow(), fRowLimit);
        // The edges are made relative to the view, cut to 0 and the view's size, and get the
        // scroll position back when the rectangle is added. With scroll 100 and a view of 200,
        // columns from 50 to 400 become 0 to 200 and then the rectangle from 100 to 300.
        int64_t left = std::max<int64_t>(int64_t(GetColumnPosition(r.FirstColumn(), true)) - sx, 0);
        int64_t top = std::max<int64_t>(int64_t(GetRowPosition(r.FirstRow(), true)) - sy, 0);
        int64_t right = int64_t(GetColumnRight(lastColumn, true)) - sx;
        int64_t bottom = int64_t(GetRowBottom(lastRow, true)) - sy;
        // Across its own direction a strip is covered completely, whatever the rows or columns of
        // the range measure there.
        if (kind == VCellViewKind::kColumnHeader || kind == VCellViewKind::kFooter) {
            top = 0;
            bottom = view.GetHeight();
        } else if (kind == VCellViewKind::kRowHeader) {
            left = 0;
            right = view.GetWidth();
        }
        right = std::min<int64_t>(right, view.GetWidth());
        bottom = std::min<int64_t>(bottom, view.GetHeight());
        if (right > left && bottom > top)
            out.UnionWithRect(int32_t(left + sx), int32_t(top + sy), int32_t(right - left), int32_t(bottom - top));
    }
}

// --- selection by the mouse ---

void VCellView::TrackSelection(const VCellScrolledView& view, const VClic& click)
{
    if (fColumnCount < 1 || fRowCount < 1)
        return;
    const VCellViewKind kind = view.Kind();
    // Tells the dragger where the press began: 0 for cells, 1 for the column header and 2 for the
    // row header. A press in the footer selects nothing.
    const int32_t origin = kind == VCellViewKind::kCells ? 0
        : kind == VCellViewKind::kRowHeader             ? 2
        : kind == VCellViewKind::kColumnHeader          ? 1
                                                        : -1;
    if (origin < 0)
        return;
    // The press selects at once; the drag follows while the button is down.
    VCellSelectionDragger dragger(*this, const_cast<VCellScrolledView&>(view), origin, click);
    dragger.SetShowFeedback(fDragFeedback);
    // A mode of 0 means that this press starts no drag. Otherwise Run keeps control until the drag
    // is over.
    if (dragger.GetEffectiveMode() != 0)
        dragger.Run();
}

// --- selection ---

void VCellView::Select(const VCellRange& range, int16_t mode, int32_t column, int32_t row, bool redraw)
{
    // With header highlight the headers of whole columns and rows whose
    // selected state changes are drawn again (pressed or not).
    if (redraw && fHeaderHighlight && (fColumnHeadersShown || fRowHeadersShown)) {
        VCellRangeList columns, rows;
        // Must come before the selection changes, because it compares the range with the old
        // selection. The headers are invalidated afterwards, when IsColumnSelected and
        // IsRowSelected already answer for the new one.
        GetWholeLineChanges(range, mode, columns, rows);
        SelectRange(range, mode, column, row, redraw);
        RedrawRangesInPanes(columns, false, true, false, false, 0);
        RedrawRangesInPanes(rows, false, false, true, false, 0);
        return;
    }
    SelectRange(range, mode, column, row, redraw);
}

// Mode 1 adds the range, mode 2 removes it and other values replace the selection. The range must
// not be a reference into fSelection, because the list is cleared before the range is stored.
void VCellView::SelectRange(const VCellRange& range, int16_t mode, int32_t column, int32_t row, bool redraw)
{
    if (mode == 1) {
        AddToSelection(range, column, row, redraw);
        return;
    }
    if (mode == 2) {
        RemoveFromSelection(range, column, row, redraw);
        return;
    }
    // The changed cells: the old ranges less the new one, and the new one
    // less every old range.
    VCellRangeList changed = fSelection;
    // Takes the new range out of the old ones. With columns 1 to 3 selected before and 2 to 4 now,
    // this leaves column 1 and the step after it adds column 4, so the cells that stay selected
    // are not drawn again.
    range.SubtractFromList(changed);
    VCellRangeList added{range};
    for (const VCellRange& old : fSelection)
        old.SubtractFromList(added);
    changed.insert(changed.end(), added.begin(), added.end());
    // Saved before UpdateCurrentCell changes them, since DrawSelectionChange needs the old place
    // to clear its frame.
    const int32_t oldColumn = fCurrentColumn, oldRow = fCurrentRow;
    fSelection.clear();
    // An empty range leaves the list empty, so replacing with one is a way to select nothing.
    if (!range.IsEmpty())
        fSelection.push_back(range);
    UpdateCurrentCell(column, row);
    ClipSelection();
    if (redraw)
        DrawSelectionChange(changed, oldColumn, oldRow);
}

void VCellView::AddToSelection(const VCellRange& range, int32_t column, int32_t row, bool redraw)
{
    // Cells that are selected already do not change their look, so they are taken out of what has
    // to be drawn again. This has to happen before the range joins the list.
    VCellRangeList changed{range};
    for (const VCellRange& old : fSelection)
        old.SubtractFromList(changed);
    const int32_t oldColumn = fCurrentColumn, oldRow = fCurrentRow;
    range.AddToList(fSelection);
    UpdateCurrentCell(column, row);
    ClipSelection();
    if (redraw)
        DrawSelectionChange(changed, oldColumn, oldRow);
}

void VCellView::RemoveFromSelection(const VCellRange& range, int32_t column, int32_t row, bool redraw)
{
    VCellRangeList changed;
    // Only the overlap with what was selected changes its look, so it is collected before the
    // range is taken away.
    for (const VCellRange& old : fSelection) {
        VCellRange overlap = old;
        overlap.Intersect(range);
        if (!overlap.IsEmpty())
            changed.push_back(overlap);
    }
    const int32_t oldColumn = fCurrentColumn, oldRow = fCurrentRow;
    range.SubtractFromList(fSelection);
    if (redraw && fShowSelection)
        UpdateCurrentCell(column, row);
    if (fSelection.size() > 1) {
        VCellRangeList old;
        old.swap(fSelection);
        for (const VCellRange& r : old)
            r.AddToList(fSelection);
    }
    ClipSelection();
    if (redraw)
        DrawSelectionChange(changed, oldColumn, oldRow);
}

void VCellView::SelectList(const VCellRangeList& ranges, int16_t mode, int32_t column, int32_t row, bool redraw)
{
    // A copy is needed, as the list is edited in place and compared afterwards. The ranges passed
    // in must not be fSelection itself, because mode 0 clears that before they are read.
    const VCellRangeList before = fSelection;
    const int32_t oldColumn = fCurrentColumn, oldRow = fCurrentRow;
    // Replacing is clearing followed by adding. A mode other than 0 and 1 subtracts the ranges.
    if (mode == 0) {
        fSelection.clear();
        mode = 1;
    }
    for (const VCellRange& range : ranges) {
        if (mode == 1)
            range.AddToList(fSelection);
        else
            range.SubtractFromList(fSelection);
    }
    ClipSelection();
    UpdateCurrentCell(column, row);
    if (!redraw)
        return;
    // What has to be drawn again is what was selected and no longer is, together with what is
    // newly selected. Computing it once at the end avoids drawing steps that cancel each other.
    VCellRangeList changed = before;
    for (const VCellRange& r : fSelection)
        r.SubtractFromList(changed);
    VCellRangeList added = fSelection;
    for (const VCellRange& r : before)
        r.SubtractFromList(added);
    changed.insert(changed.end(), added.begin(), added.end());
    DrawSelectionChange(changed, oldColumn, oldRow);
}

void VCellView::SelectAll(int32_t column, int32_t row, bool redraw)
{
    // The current cell is cleared first. With -1, -1 passed on, UpdateCurrentCell would otherwise
    // keep the old cell, which lies inside the new range; cleared, it goes to 1, 1. The open ends
    // let the selection cover lines that are appended later.
    SetCurrentCell(0, 0, false, redraw ? 2 : 0);
    Select(VCellRange(1, 1, kCellRangeEnd, kCellRangeEnd), 0, column, row, redraw);
}

void VCellView::DeselectAll(int32_t column, int32_t row, bool redraw)
{
    SetCurrentCell(0, 0, false, redraw ? 2 : 0);
    // Removes a range that covers everything, so the same code as for a partial removal handles
    // the list and the drawing.
    Select(VCellRange(1, 1, kCellRangeEnd, kCellRangeEnd), 2, column, row, redraw);
}

void VCellView::SelectCells(int32_t firstColumn, int32_t columns, int32_t firstRow, int32_t rows, int16_t mode,
    int32_t column, int32_t row, bool redraw)
{
    // Turns first and count into first and last: 2 columns from 3 become 3 to 4. The sum is formed
    // in 64 bits, so a very large count stops at INT32_MAX.
    Select(VCellRange(firstColumn, firstRow, Clamp32(int64_t(firstColumn) + columns - 1),
               Clamp32(int64_t(firstRow) + rows - 1)),
        mode, column, row, redraw);
}

void VCellView::SelectRows(int32_t first, int32_t count, int16_t mode, int32_t column, int32_t row, bool redraw)
{
    // The columns run from 1 to kCellRangeEnd, which is the form that IsRowSelected and
    // GetSelectionKind recognise as whole rows.
    Select(VCellRange(1, first, kCellRangeEnd, Clamp32(int64_t(first) + count - 1)), mode, column, row, redraw);
}

void VCellView::SelectColumns(int32_t first, int32_t count, int16_t mode, int32_t column, int32_t row, bool redraw)
{
    // Whole columns in the matching form, with the rows left open at the end.
    Select(VCellRange(first, 1, Clamp32(int64_t(first) + count - 1), kCellRangeEnd), mode, column, row, redraw);
}

void VCellView::SelectCell(int32_t cellColumn, int32_t cellRow, int16_t mode, int32_t column, int32_t row,
    bool redraw)
{
    Select(VCellRange(cellColumn, cellRow, cellColumn, cellRow), mode, column, row, redraw);
}

void VCellView::UpdateCurrentCell(int32_t column, int32_t row)
{
    int32_t c = column, r = row;
    // With -1, -1 the method chooses. It keeps the current cell if that is still selected, else
    // takes the first cell of the range whose first column and row have the smallest sum: starts
    // of 5, 1 and 2, 3 give 6 and 5, so the second wins. On a tie the earlier range stays. With
    // nothing selected the cell becomes 0, 0.
    if (column == -1 && row == -1) {
        if (fCurrentColumn != 0 && IsCellSelected(fCurrentColumn, fCurrentRow)) {
            c = fCurrentColumn;
            r = fCurrentRow;
        } else if (!fSelection.empty()) {
            const VCellRange* best = &fSelection.front();
            for (const VCellRange& range : fSelection) {
                if (int64_t(range.FirstColumn()) + range.FirstRow()
                    < int64_t(best->FirstColumn()) + best->FirstRow())
                    best = &range;
            }
            c = best->FirstColumn();
            r = best->FirstRow();
        } else {
            c = r = 0;
        }
    } else if (column == -1) {
        c = r = 0;
    }
    if (c != fCurrentColumn || r != fCurrentRow)
        SetCurrentCellFields(c, r);
}

void VCellView::SetCurrentCell(int32_t column, int32_t row, bool scroll, int16_t redrawMode)
{
    if (column != fCurrentColumn || row != fCurrentRow) {
        // The cell being left may have a record that no longer holds anything, so it is compacted
        // before the fields move on.
        if (fCurrentColumn > 0 && fCurrentRow > 0)
            CompactCell(fCurrentColumn, fCurrentRow);
        // Within the selection, or when clearing, only the current cell moves. A cell outside
        // replaces the selection with itself, so moving the current cell can discard a selection
        // the user made.
        if ((column == 0 && row == 0) || IsCellSelected(column, row)) {
            if (redrawMode != 0)
                SetCurrentCellAndFrame(column, row);
            else
                UpdateCurrentCell(column, row);
        } else {
            Select(VCellRange(column, row, column, row), 0, column, row, redrawMode != 0);
        }
    }
    // Runs even if the cell did not change, so that a caller can bring the present cell back into
    // view.
    if (scroll)
        ScrollToCurrentCell(0, false, redrawMode != 0);
}

void VCellView::SetShowSelection(bool show)
{
    if (show == fShowSelection)
        return;
    fShowSelection = show;
    // Showing or hiding changes the look of the cells but not their geometry, so invalidating is
    // enough and no relayout is needed.
    if (fCells != nullptr)
        fCells->InvalidateAll(kInvalidateLater);
}

void VCellView::SetShowCurrentCellFrame(bool show)
{
    if (show == fShowCurrentCellFrame)
        return;
    fShowCurrentCellFrame = show;
    InvalidateCurrentCell(kInvalidateLater);
}

// Marks the given ranges for drawing, and both the old and the new current cell if it moved. The
// caller has to save the old column and row before the change; if they equal the current ones, no
// cell is marked for its frame.
void VCellView::DrawSelectionChange(const VCellRangeList& changed, int32_t oldColumn, int32_t oldRow)
{
    if (!fShowSelection)
        return;
    for (const VCellRange& range : changed)
        InvalidateRange(range, kInvalidateLater);
    if (oldColumn != fCurrentColumn || oldRow != fCurrentRow) {
        if (oldColumn > 0 && oldRow > 0)
            InvalidateCell(oldColumn, oldRow, kInvalidateLater);
        InvalidateCurrentCell(kInvalidateLater);
    }
}

void VCellView::ClipSelection()
{
    for (auto it = fSelection.begin(); it != fSelection.end();) {
        // A range that starts behind the last line has nothing left and goes. One that only ends
        // there is shortened: with 5 columns, 4 to 9 becomes 4 to 5. An open end is kept, so that
        // whole rows and columns stay whole when lines are added.
        if (it->FirstColumn() > fColumnCount || it->FirstRow() > fRowCount) {
            it = fSelection.erase(it);
            continue;
        }
        if (it->LastColumn() != kCellRangeEnd && it->LastColumn() > fColumnCount)
            it->SetLastColumn(fColumnCount);
        if (it->LastRow() != kCellRangeEnd && it->LastRow() > fRowCount)
            it->SetLastRow(fRowCount);
        ++it;
    }
}

// Steps to the next cell along a row or down a column. With one selected cell it walks the whole
// grid and the selection moves along; with a larger selection it walks inside it and leaves it as
// it is. The helpers give 0 when no usable line is found, and hidden lines are skipped unless
// includeHidden is set.
void VCellView::MoveToNextCell(bool byColumns, bool scroll, bool includeHidden, int16_t redraw)
{
    auto visibleColumn = [&](int32_t c) { return includeHidden || IsColumnVisible(c); };
    auto visibleRow = [&](int32_t r) { return includeHidden || IsRowVisible(r); };
    auto firstColumn = [&](int32_t from) {
        for (int32_t c = from; c <= fColumnLimit; ++c) {
            if (visibleColumn(c))
                return c;
        }
        return 0;
    };
    auto firstRow = [&](int32_t from) {
        for (int32_t r = from; r <= fRowLimit; ++r) {
            if (visibleRow(r))
                return r;
        }
        return 0;
    };
    // Without a selection the step makes one: the first visible row for modes 1 to 3, the first
    // visible column for 4 to 6 and the first visible cell from 7 on.
    if (fSelection.empty()) {
        const int16_t m = fSelectionMode;
        if (m >= 1 && m <= 3) {
            if (const int32_t r = firstRow(1))
                SelectRows(r, 1, 0, -1, -1, redraw == 2);
        } else if (m >= 4 && m <= 6) {
            if (const int32_t c = firstColumn(1))
                SelectColumns(c, 1, 0, -1, -1, redraw == 2);
        } else if (m >= 7) {
            const int32_t c = firstColumn(1), r = firstRow(1);
            if (c != 0 && r != 0)
                SelectCell(c, r, 0, c, r, redraw == 2);
        }
    } else if (fCurrentColumn == 0) {
        // Cells are selected but none is current, so the step only picks one, in the way
        // UpdateCurrentCell does for -1, -1.
        UpdateCurrentCell(-1, -1);
    } else if (IsSingleCellSelection()) {
        int32_t c = fCurrentColumn, r = fCurrentRow;
        // At the end of a row the walk goes on in the next, and after the last row at the top.
        // With 3 columns and 2 rows, 3, 1 leads to 1, 2 and 3, 2 leads to 1, 1.
        if (byColumns) {
            c = firstColumn(c + 1);
            if (c == 0) {
                c = firstColumn(1);
                r = firstRow(r + 1);
                if (r == 0)
                    r = firstRow(1);
            }
        } else {
            r = firstRow(r + 1);
            if (r == 0) {
                r = firstRow(1);
                c = firstColumn(c + 1);
                if (c == 0)
                    c = firstColumn(1);
            }
        }
        if (c != 0 && r != 0)
            SetCurrentCell(c, r, false, redraw);
    } else {
        VCellRange range;
        if (!GetRangeOfCurrentCell(&range))
            range = fSelection.front();
        // An open end is cut to the last line, or the search for a visible line would run far
        // beyond the grid.
        const int32_t lastColumn = std::min(range.LastColumn(), fColumnLimit);
        const int32_t lastRow = std::min(range.LastRow(), fRowLimit);
        int32_t c = fCurrentColumn, r = fCurrentRow;
        auto next = [&](int32_t from, int32_t last, bool columns) {
            for (int32_t i = from; i <= last; ++i) {
                if (columns ? visibleColumn(i) : visibleRow(i))
                    return i;
            }
            return 0;
        };
        if (byColumns) {
            c = next(c + 1, lastColumn, true);
            if (c == 0) {
                c = next(range.FirstColumn(), lastColumn, true);
                r = next(r + 1, lastRow, false);
            }
        } else {
            r = next(r + 1, lastRow, false);
            if (r == 0) {
                r = next(range.FirstRow(), lastRow, false);
                c = next(c + 1, lastColumn, true);
            }
        }
        // The range is used up, so the walk goes on at the first cell of the next range in the
        // list, and after the last range at the first. With a single range the index stays 0 and
        // it starts again.
        if (c == 0 || r == 0) {
            size_t index = 0;
            for (size_t i = 0; i < fSelection.size(); ++i) {
                if (fSelection[i].Equals(range))
                    index = (i + 1) % fSelection.size();
            }
            c = fSelection[index].FirstColumn();
            r = fSelection[index].FirstRow();
        }
        UpdateCurrentCell(c, r);
        if (redraw != 0)
            DrawSelectionChange(VCellRangeList{}, fCurrentColumn, fCurrentRow);
    }
    if (scroll)
        ScrollToCurrentCell(0, false, redraw != 0);
}

void VCellView::MoveToPreviousCell(bool byColumns, bool scroll, bool includeHidden, int16_t redraw)
{
    auto visibleColumn = [&](int32_t c) { return includeHidden || IsColumnVisible(c); };
    auto visibleRow = [&](int32_t r) { return includeHidden || IsRowVisible(r); };
    // The last visible index from..down to low; 0 when none.
    auto lastColumn = [&](int32_t from, int32_t low) {
        // Searches downwards to a given lower bound. That bound is 1 for the grid and the first
        // line of the range when walking inside a selection.
        for (int32_t c = std::min(from, fColumnLimit); c >= low; --c) {
            if (visibleColumn(c))
                return c;
        }
        return 0;
    };
    auto lastRow = [&](int32_t from, int32_t low) {
        for (int32_t r = std::min(from, fRowLimit); r >= low; --r) {
            if (visibleRow(r))
                return r;
        }
        return 0;
    };
    // The mirror of MoveToNextCell, so an empty selection starts at the last visible row, column
    // or cell.
    if (fSelection.empty()) {
        const int16_t m = fSelectionMode;
        if (m >= 1 && m <= 3) {
            if (const int32_t r = lastRow(fRowCount, 1))
                SelectRows(r, 1, 0, -1, -1, redraw == 2);
        } else if (m >= 4 && m <= 6) {
            if (const int32_t c = lastColumn(fColumnCount, 1))
                SelectColumns(c, 1, 0, -1, -1, redraw == 2);
        } else if (m >= 7) {
            const int32_t c = lastColumn(fColumnCount, 1), r = lastRow(fRowCount, 1);
            if (c != 0 && r != 0)
                SelectCell(c, r, 0, c, r, redraw == 2);
        }
    } else if (fCurrentColumn == 0) {
        UpdateCurrentCell(-1, -1);
    } else if (IsSingleCellSelection()) {
        int32_t c = fCurrentColumn, r = fCurrentRow;
        // Walks backwards over the grid and wraps at its start. With 3 columns, 1, 2 leads to 3,
        // 1, and 1, 1 leads to the last column of the last row.
        if (byColumns) {
            c = lastColumn(c - 1, 1);
            if (c == 0) {
                c = lastColumn(fColumnLimit, 1);
                r = lastRow(r - 1, 1);
                if (r == 0)
                    r = lastRow(fRowLimit, 1);
            }
        } else {
            r = lastRow(r - 1, 1);
            if (r == 0) {
                r = lastRow(fRowLimit, 1);
                c = lastColumn(c - 1, 1);
                if (c == 0)
                    c = lastColumn(fColumnLimit, 1);
            }
        }
        if (c != 0 && r != 0)
            SetCurrentCell(c, r, false, redraw);
    } else {
        // Looks for the current cell from the end of the list, and falls back on the last range
        // when none holds it.
        VCellRange range = fSelection.back();
        for (auto it = fSelection.rbegin(); it != fSelection.rend(); ++it) {
            if (it->ContainsCell(fCurrentColumn, fCurrentRow)) {
                range = *it;
                break;
            }
        }
        const int32_t rangeLastColumn = std::min(range.LastColumn(), fColumnLimit);
        const int32_t rangeLastRow = std::min(range.LastRow(), fRowLimit);
        int32_t c = fCurrentColumn, r = fCurrentRow;
        if (byColumns) {
            c = lastColumn(c - 1, range.FirstColumn());
            if (c == 0) {
                c = lastColumn(rangeLastColumn, range.FirstColumn());
                r = lastRow(r - 1, range.FirstRow());
            }
        } else {
            r = lastRow(r - 1, range.FirstRow());
            if (r == 0) {
                r = lastRow(rangeLastRow, range.FirstRow());
                c = lastColumn(c - 1, range.FirstColumn());
            }
        }
        if (c == 0 || r == 0) {
            // The last cell of the range before (the last range before the first).
            size_t index = fSelection.size() - 1;
            for (size_t i = 0; i < fSelection.size(); ++i) {
                if (fSelection[i].Equals(range))
                    index = i == 0 ? fSelection.size() - 1 : i - 1;
            }
            // The end of a range may be open, so it is cut to the last column and row before it is
            // used as a cell.
            c = std::min(fSelection[index].LastColumn(), fColumnLimit);
            r = std::min(fSelection[index].LastRow(), fRowLimit);
        }
        UpdateCurrentCell(c, r);
        if (redraw != 0)
            DrawSelectionChange(VCellRangeList{}, fCurrentColumn, fCurrentRow);
    }
    if (scroll)
        ScrollToCurrentCell(0, false, redraw != 0);
}

bool VCellView::IsRangeSelected(const VCellRange& range) const
{
    // A range can be covered by several selected ranges together, so each takes its part away from
    // a rest. Rows 1 to 4 are selected if one range has 1 to 2 and another 3 to 4. The range
    // counts as selected when nothing remains.
    VCellRangeList rest{range};
    for (const VCellRange& selected : fSelection) {
        selected.SubtractFromList(rest);
        if (rest.empty())
            return true;
    }
    return rest.empty();
}

bool VCellView::IsCellSelected(int32_t column, int32_t row) const
{
    return IsRangeSelected(VCellRange(column, row, column, row));
}

bool VCellView::IsColumnSelected(int32_t column) const
{
    // Asks for the column up to kCellRangeEnd, so a selection that stops at the present last row
    // does not answer true.
    return IsRangeSelected(VCellRange(column, 1, column, kCellRangeEnd));
}

bool VCellView::IsRowSelected(int32_t row) const
{
    return IsRangeSelected(VCellRange(1, row, kCellRangeEnd, row));
}

bool VCellView::IsSingleCellSelection() const
{
    // The one range has to be exactly the current cell. One selected cell with the current cell
    // elsewhere or unset does not count.
    return fSelection.size() == 1
        && fSelection.front().Equals(VCellRange(fCurrentColumn, fCurrentRow, fCurrentColumn, fCurrentRow));
}

// Codes the shape of the selection: 0 for none, 1 for one whole row, 2 for several in one range, 3
// for several ranges of rows. 4, 5 and 6 say the same for columns, 7 is one cell, 8 one block, 9 a
// mixture and 10 the whole view. The whole view is tested first, as it would pass as whole columns
// too.
int16_t VCellView::GetSelectionKind() const
{
    if (fSelection.empty())
        return 0;
    auto wholeColumns = [](const VCellRange& r) { return r.FirstRow() == 1 && r.LastRow() == kCellRangeEnd; };
    auto wholeRows = [](const VCellRange& r) { return r.FirstColumn() == 1 && r.LastColumn() == kCellRangeEnd; };
    if (fSelection.size() == 1) {
        const VCellRange& r = fSelection.front();
        if (r.IsWholeView())
            return 10;
        if (wholeColumns(r))
            return r.FirstColumn() == r.LastColumn() ? 4 : 5;
        if (wholeRows(r))
            return r.FirstRow() == r.LastRow() ? 1 : 2;
        return r.FirstColumn() == r.LastColumn() && r.FirstRow() == r.LastRow() ? 7 : 8;
    }
    if (std::all_of(fSelection.begin(), fSelection.end(), wholeColumns))
        return 6;
    if (std::all_of(fSelection.begin(), fSelection.end(), wholeRows))
        return 3;
    return 9;
}

bool VCellView::GetSelectionRange(VCellRange* out, int32_t index) const
{
    // The index counts from 1. For an index outside the list the output is left unchanged.
    if (index < 1 || index > int32_t(fSelection.size()))
        return false;
    *out = fSelection[size_t(index - 1)];
    return true;
}

bool VCellView::GetRangeOfCurrentCell(VCellRange* out) const
{
    if (fCurrentColumn == 0)
        return false;
    // With nothing selected the current cell stands for a range of its own. If ranges overlap, the
    // first in the list that holds the cell is returned.
    if (fSelection.empty()) {
        out->Set(fCurrentColumn, fCurrentRow, fCurrentColumn, fCurrentRow);
        return true;
    }
    for (const VCellRange& range : fSelection) {
        if (range.ContainsCell(fCurrentColumn, fCurrentRow)) {
            *out = range;
            return true;
        }
    }
    return false;
}

int32_t VCellView::GetSelectionFirstColumn() const
{
    // Here 0 means that no range has been seen yet, so the first one sets the value, and it is
    // also the answer for an empty selection.
    int32_t first = 0;
    for (const VCellRange& r : fSelection)
        first = first == 0 ? r.FirstColumn() : std::min(first, r.FirstColumn());
    return first;
}

int32_t VCellView::GetSelectionFirstRow() const
{
    int32_t first = 0;
    for (const VCellRange& r : fSelection)
        first = first == 0 ? r.FirstRow() : std::min(first, r.FirstRow());
    return first;
}

int32_t VCellView::GetSelectionLastColumn() const
{
    int32_t last = 0;
    for (const VCellRange& r : fSelection)
        last = std::max(last, r.LastColumn());
    // An open end is reported as the present number of columns, so callers get an index they can
    // loop to.
    return last == kCellRangeEnd ? fColumnCount : last;
}

int32_t VCellView::GetSelectionLastRow() const
{
    int32_t last = 0;
    for (const VCellRange& r : fSelection)
        last = std::max(last, r.LastRow());
    return last == kCellRangeEnd ? fRowCount : last;
}

bool VCellView::IsValidRange(const VCellRange& r) const
{
    // An end is valid inside the grid or as kCellRangeEnd, and the last may not lie before the
    // first. In a grid without lines only open ends pass.
    auto axis = [](int32_t first, int32_t last, int32_t count) {
        return first >= 1 && (first <= count || first == kCellRangeEnd) && last >= first && last >= 1
            && (last <= count || last == kCellRangeEnd);
    };
    return axis(r.FirstColumn(), r.LastColumn(), fColumnCount) && axis(r.FirstRow(), r.LastRow(), fRowCount);
}

// --- frames in cells ---

VCell* VCellView::GetCell(int32_t column, int32_t row) const
{
    const VCellColumn* record = GetColumnRecord(column);
    return record != nullptr ? record->GetCell(row) : nullptr;
}

VCell* VCellView::GetOrCreateCell(int32_t column, int32_t row)
{
    // Creates the column record and the cell as needed. Both stay in the map, so a caller that
    // leaves the cell empty should call CompactCell. The record owns the cell that is returned.
    VCellColumn& record = ColumnRecordFor(column);
    if (VCell* cell = record.GetCell(row))
        return cell;
    record.SetCell(NewCell(), row);
    return record.GetCell(row);
}

VFrame* VCellView::GetFrameInCell(int32_t column, int32_t row, const VCellScrolledView* view) const
{
    const VCell* cell = GetCell(column, row);
    // A cell can hold frames for different views, so the view is part of the search. Null stands
    // for the cell area.
    return cell != nullptr ? cell->FindFrameInView(view != nullptr ? view : fCells) : nullptr;
}

void VCellView::FindCellOfFrame(const VFrame* frame, int32_t* column, int32_t* row) const
{
    *column = 0;
    *row = 0;
    // Goes through the column records until one knows the frame. A row of 0 from the record means
    // that it is not there, and both outputs stay 0 if no column has it.
    for (const auto& entry : fColumns) {
        if (const int32_t r = entry.second->FindCellOfFrame(frame)) {
            *column = entry.first;
            *row = r;
            return;
        }
    }
}

void VCellView::RemoveFrame(VFrame* frame)
{
    // The row records with their header cells are searched first, then the columns. The method
    // returns right after erasing a record, so the iterator that the erasing made invalid is not
    // used again.
    for (auto it = fRows.begin(); it != fRows.end(); ++it) {
        if (it->second->RemoveFrame(frame)) {
            if (it->second->IsDefault())
                fRows.erase(it);
            return;
        }
    }
    for (auto it = fColumns.begin(); it != fColumns.end(); ++it) {
        if (it->second->RemoveFrame(frame)) {
            if (it->second->IsDefault())
                fColumns.erase(it);
            return;
        }
    }
}

void VCellView::CompactCell(int32_t column, int32_t row)
{
    VCellColumn* record = GetColumnRecord(column);
    if (record == nullptr)
        return;
    // The cell goes before the record, since a column that still holds a cell is not at its
    // defaults.
    record->CompactCell(row);
    CompactColumnRecord(column);
}

void VCellView::PlaceFrameInCell(int32_t column, int32_t row, VFrame* frame, bool dispose)
{
    if (fCells != nullptr)
        PlaceFrameInPaneCell(*fCells, column, row, frame, dispose);
}

void VCellView::PlaceFrameInPaneCell(VCellScrolledView& view, int32_t column, int32_t row, VFrame* frame,
    bool dispose)
{
    // The frame is taken out of its old cell first, so it does not stand in two. This has to
    // happen before the cell is looked up, because RemoveFrame may erase a record, and a pointer
    // fetched earlier would then be dead.
    if (frame != nullptr)
        RemoveFrame(frame);
    // Without a frame the call is a removal, and a missing cell is not created just to be emptied.
    VCell* cell = frame != nullptr ? GetOrCreateCell(column, row) : GetCell(column, row);
    const VRect rect(GetColumnPosition(column, true), GetRowPosition(row, true), GetColumnWidth(column, true),
        GetRowHeight(row, true));
    // True means that the removal left the cell empty, so the cell and perhaps its column record
    // can go.
    if (PlaceFrameIn(cell, view, rect, frame, dispose))
        CompactCell(column, row);
}

// Puts a frame into a cell, or with null takes out the one shown in this view. The result is true
// only when a disposed frame left the cell empty, and then the caller must drop the cell. With
// dispose the old frame is deleted, so pointers to it are dead after the call.
bool VCellView::PlaceFrameIn(VCell* cell, VCellScrolledView& view, const VRect& rect, VFrame* frame, bool dispose)
{
    if (cell == nullptr)
        return false;
    VFrame* old = cell->FindFrameInView(&view);
    if (frame == nullptr) {
        if (old == nullptr)
            return false;
        if (dispose) {
            // The frame leaves the cell and then its parent before it is closed and deleted, so
            // neither keeps a pointer to it. Naming VView calls the plain removal, past the
            // override in VCellScrolledView.
            cell->TakeFrame(old);
            view.VView::RemoveChild(old);
            old->Close();
            delete old;
            return cell->IsEmpty();
        }
        // A frame that is not disposed of is only hidden and detached. It is not taken out of the
        // cell, so the cell is not empty and the answer is false.
        old->SetVisible(false);
        view.VView::RemoveChild(old);
        return false;
    }
    if (old == frame)
        return false;
    cell->AddFrame(frame);
    // The view becomes the parent before the frame is placed, because the rectangle is in that
    // view's content coordinates.
    frame->SetParent(&view);
    frame->MoveTo(rect.X(), rect.Y(), kInvalidateLater);
    frame->Resize(rect.Width(), rect.Height(), kInvalidateLater);
    if (old != nullptr) {
        if (dispose) {
            cell->TakeFrame(old);
            view.VView::RemoveChild(old);
            old->Close();
            delete old;
        } else if (old->GetParent() == &view) {
            old->SetVisible(false);
            view.VView::RemoveChild(old);
        }
    }
    return false;
}

std::unique_ptr<VCell> VCellView::ReplaceCell(int32_t column, int32_t row, std::unique_ptr<VCell> cell,
    bool dispose)
{
    VCellColumn& record = ColumnRecordFor(column);
    // The caller passed the cell that is stored already. The pointer is released, since otherwise
    // two owners would delete the same cell.
    if (record.GetCell(row) == cell.get() && cell != nullptr) {
        cell.release();
        return nullptr;
    }
    // Kept as a plain pointer because the owner is moved into the record on the next line, and
    // OnAttach has to be called after that.
    VCell* fresh = cell.get();
    std::unique_ptr<VCell> old = record.SetCell(std::move(cell), row);
    if (old != nullptr) {
        // With dispose the old cell is told, deleted, and null is returned. Without it the cell is
        // only detached and the caller becomes its owner.
        if (dispose) {
            old->Dispose(this, column, row);
            old.reset();
        } else {
            old->OnDetach(this, column, row);
        }
    }
    if (fresh != nullptr)
        fresh->OnAttach(this, column, row);
    // Storing null may have left the record at its defaults. The reference to the record must not
    // be used after this.
    CompactColumnRecord(column);
    return old;
}

// --- layers and header views ---

void VCellView::GetLayers(int16_t* count, int16_t* firstCellLayer, int16_t* lastCellLayer) const
{
    *count = fLayerCount;
    *firstCellLayer = fFirstCellLayer;
    *lastCellLayer = fLastCellLayer;
}

void VCellView::SetLayers(int16_t count, int16_t firstCellLayer, int16_t lastCellLayer)
{
    // An impossible order is refused and the old layers stay. Layers above the count are cut to
    // it: a count of 3 with cells on 2 to 9 gives 2 to 3.
    if (count < 1 || firstCellLayer < 1 || lastCellLayer < firstCellLayer)
        return;
    fLayerCount = count;
    fFirstCellLayer = std::min(firstCellLayer, count);
    fLastCellLayer = std::min(lastCellLayer, count);
}

bool VCellView::IsHeaderPaneVisible() const
{
    return fColumnHeader != nullptr && fColumnHeader->IsVisible();
}

bool VCellView::IsRowHeaderPaneVisible() const
{
    return fRowHeader != nullptr && fRowHeader->IsVisible();
}

bool VCellView::IsFooterPaneVisible() const
{
    return fFooter != nullptr && fFooter->IsVisible();
}

// --- records ---

bool VCellView::PutColumnRecord(std::unique_ptr<VCellColumn> record, int32_t column)
{
    // The bound is the capacity and not the number of columns. A refused record is destroyed with
    // the argument, as the caller has already given it away. No relayout follows a stored one, so
    // the caller has to ask for it when sizes change.
    if (column < 1 || column > fColumnCapacity || record == nullptr)
        return false;
    fColumns[column] = std::move(record);
    return true;
}

bool VCellView::PutRowRecord(std::unique_ptr<VCellRow> record, int32_t row)
{
    if (row < 1 || row > fRowCapacity || record == nullptr)
        return false;
    fRows[row] = std::move(record);
    return true;
}

std::unique_ptr<VCellColumn> VCellView::DetachColumnRecord(int32_t column)
{
    const auto it = fColumns.find(column);
    if (it == fColumns.end())
        return nullptr;
    // The record is moved out before its entry is erased, and the caller owns it from then on. The
    // columns behind it keep their numbers, unlike with DeleteColumns.
    std::unique_ptr<VCellColumn> record = std::move(it->second);
    fColumns.erase(it);
    return record;
}

std::unique_ptr<VCellRow> VCellView::DetachRowRecord(int32_t row)
{
    const auto it = fRows.find(row);
    if (it == fRows.end())
        return nullptr;
    std::unique_ptr<VCellRow> record = std::move(it->second);
    fRows.erase(it);
    return record;
}

void VCellView::SetColumnCapacity(int32_t largestColumn)
{
    // Drops the records behind the new bound together with their cells. The number of columns
    // stays as it is, so such columns fall back to the defaults.
    fColumnCapacity = std::max(largestColumn, 0);
    for (auto it = fColumns.upper_bound(fColumnCapacity); it != fColumns.end();) {
        it->second->DisposeCells(this, it->first);
        it = fColumns.erase(it);
    }
}

void VCellView::SetRowsAndCellsCapacity(int32_t largestRow)
{
    fRowCapacity = std::max(largestRow, 0);
    for (auto it = fRows.upper_bound(fRowCapacity); it != fRows.end();) {
        it->second->DisposeHeaderCell(this, it->first);
        it = fRows.erase(it);
    }
    // Skipped at INT32_MAX, where adding 1 would overflow and no row could lie behind the bound
    // anyway.
    if (fRowCapacity < INT32_MAX) {
        for (auto& entry : fColumns)
            entry.second->DeleteRows(this, entry.first, fRowCapacity + 1, INT32_MAX - fRowCapacity);
    }
    // Columns that held nothing but cells in the dropped rows are removed as well.
    for (auto it = fColumns.begin(); it != fColumns.end();)
        it = it->second->IsDefault() ? fColumns.erase(it) : std::next(it);
}

// --- selection queries ---

void VCellView::CopySelectionTo(VCellRangeList& out) const
{
    // Appends to the list; what it already holds stays.
    out.insert(out.end(), fSelection.begin(), fSelection.end());
}

bool VCellView::SelectionHasOpenColumns() const
{
    return std::any_of(fSelection.begin(), fSelection.end(),
        [](const VCellRange& range) { return range.LastColumn() == kCellRangeEnd; });
}

bool VCellView::SelectionHasOpenRows() const
{
    return std::any_of(fSelection.begin(), fSelection.end(),
        [](const VCellRange& range) { return range.LastRow() == kCellRangeEnd; });
}

bool VCellView::IsSelectionWholeColumns() const
{
    // The test for an empty list is needed because all_of is true for one, and no selection is not
    // a selection of whole columns.
    return !fSelection.empty() && std::all_of(fSelection.begin(), fSelection.end(), [](const VCellRange& range) {
        return range.FirstRow() == 1 && range.LastRow() == kCellRangeEnd;
    });
}

bool VCellView::IsSelectionWholeRows() const
{
    return !fSelection.empty() && std::all_of(fSelection.begin(), fSelection.end(), [](const VCellRange& range) {
        return range.FirstColumn() == 1 && range.LastColumn() == kCellRangeEnd;
    });
}

void VCellView::GetSelectionArrays(std::vector<int32_t>& firstColumns, std::vector<int32_t>& firstRows,
    std::vector<int32_t>& lastColumns, std::vector<int32_t>& lastRows) const
{
    const size_t n = fSelection.size();
    firstColumns.assign(n, 0);
    firstRows.assign(n, 0);
    lastColumns.assign(n, 0);
    lastRows.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const VCellRange& range = fSelection[i];
        // The arrays run in the opposite order to the list: with three ranges, the first one lands
        // at index 2. The four arrays share one index for each range.
        const size_t at = n - 1 - i;
        firstColumns[at] = range.FirstColumn();
        firstRows[at] = range.FirstRow();
        lastColumns[at] = range.LastColumn();
        lastRows[at] = range.LastRow();
    }
}

VRect VCellView::GetCurrentCellRect(const VCellScrolledView& view, int32_t column, int32_t row, bool scaled) const
{
    // An empty rectangle stands for no cell, a selection that is not shown, or a cell outside the
    // visible range, so callers can test that one result.
    if (!fShowSelection || column == 0 || row == 0)
        return VRect();
    VCellRange visible;
    GetVisibleRange(view, &visible);
    if (!visible.ContainsCell(column, row))
        return VRect();
    return GetCellRect(column, row, scaled);
}

std::unique_ptr<VRegion> VCellView::GetSelectionRegionInWindow(const VCellScrolledView& view) const
{
    auto region = std::make_unique<VRegion>();
    GetSelectionRegion(view, fSelection, *region);
    // Null means that none of the selection is visible in this view. Otherwise the caller owns the
    // region.
    if (region->IsEmpty())
        return nullptr;
    int32_t ox = 0, oy = 0, sx = 0, sy = 0;
    view.GetWindowOrigin(&ox, &oy);
    view.GetScrollPosition(&sx, &sy);
    // Moves the region from content to window coordinates. With the view's origin at 10 and a
    // scroll position of 100, a cell at 120 in the content lands at 30.
    region->CallMoveWithOffset(ox - sx, oy - sy);
    return region;
}

namespace {

bool IsWholeColumns(const VCellRange& range)
{
    return !range.IsEmpty() && range.FirstRow() == 1 && range.LastRow() == kCellRangeEnd;
}

bool IsWholeRows(const VCellRange& range)
{
    return !range.IsEmpty() && range.FirstColumn() == 1 && range.LastColumn() == kCellRangeEnd;
}

// The parts of two lists of ranges that are not in both.
VCellRangeList SymmetricDifference(const VCellRangeList& a, const VCellRangeList& b)
{
    // Each list is reduced by the other and the rests are joined. Columns 1 to 3 against 2 to 4
    // leave 1 and 4. Copies are used, so the inputs stay as they are.
    VCellRangeList onlyA = a;
    for (const VCellRange& r : b)
        r.SubtractFromList(onlyA);
    VCellRangeList onlyB = b;
    for (const VCellRange& r : a)
        r.SubtractFromList(onlyB);
    onlyA.insert(onlyA.end(), onlyB.begin(), onlyB.end());
    return onlyA;
}

} // namespace

void VCellView::GetWholeLineChanges(const VCellRange& range, int16_t mode, VCellRangeList& columns,
    VCellRangeList& rows) const
{
    // When adding or removing, only the range itself can change a header, so it is passed on as it
    // is. A range over the whole view goes into both lists.
    if (mode == 1 || mode == 2) {
        if (IsWholeColumns(range))
            columns.push_back(range);
        if (IsWholeRows(range))
            rows.push_back(range);
        return;
    }
    // When replacing, headers that were pressed and stay pressed are left out, so only the
    // difference between the old and new whole lines is appended. It reads fSelection and
    // therefore has to run before the change.
    VCellRangeList oldColumns, oldRows;
    for (const VCellRange& selected : fSelection) {
        if (IsWholeColumns(selected))
            oldColumns.push_back(selected);
        if (IsWholeRows(selected))
            oldRows.push_back(selected);
    }
    const VCellRangeList newColumns = IsWholeColumns(range) ? VCellRangeList{range} : VCellRangeList{};
    const VCellRangeList newRows = IsWholeRows(range) ? VCellRangeList{range} : VCellRangeList{};
    for (const VCellRange& r : SymmetricDifference(oldColumns, newColumns))
        columns.push_back(r);
    for (const VCellRange& r : SymmetricDifference(oldRows, newRows))
        rows.push_back(r);
}

void VCellView::InvalidateRangesIn(VCellScrolledView& view, const VCellRangeList& ranges)
{
    VRegion region;
    GetSelectionRegion(view, ranges, region);
    if (region.IsEmpty())
        return;
    // The scrolled view takes content coordinates.
    const VRect box(region);
    view.Invalidate(box.X(), box.Y(), box.Width(), box.Height(), kInvalidateLater);
}

void VCellView::RedrawRangesInPanes(const VCellRangeList& ranges, bool cells, bool columnHeaders, bool rowHeaders,
    bool footers, int16_t scope)
{
    // One pane: it is the current one, and there is no other.
    if (scope == 2 || ranges.empty())
        return;
    if (cells && fCells != nullptr)
        InvalidateRangesIn(*fCells, ranges);
    // A strip that is hidden has nothing to draw, and its ranges are invalidated no further.
    if (columnHeaders && fColumnHeader != nullptr && fColumnHeader->IsVisible())
        InvalidateRangesIn(*fColumnHeader, ranges);
    if (footers && fFooter != nullptr && fFooter->IsVisible())
        InvalidateRangesIn(*fFooter, ranges);
    if (rowHeaders && fRowHeader != nullptr && fRowHeader->IsVisible())
        InvalidateRangesIn(*fRowHeader, ranges);
}

void VCellView::DrawRangeOutline(const VCellRange& range, int32_t thickness, bool scaled)
{
    if (fCells == nullptr || range.IsEmpty() || thickness < 1)
        return;
    VCellRange visible;
    GetVisibleRange(*fCells, &visible);
    // An open end stops at the last visible line, as nothing beyond it can be seen. The lower
    // bound of 1 keeps the index usable when there is no visible line.
    const int32_t lastColumn = range.LastColumn() == kCellRangeEnd ? std::max(visible.LastColumn(), 1)
                                                                   : std::min(range.LastColumn(), fColumnLimit);
    const int32_t lastRow = range.LastRow() == kCellRangeEnd ? std::max(visible.LastRow(), 1)
                                                             : std::min(range.LastRow(), fRowLimit);
    if (lastColumn < range.FirstColumn() || lastRow < range.FirstRow())
        return;
    // The part of the line that lies outside the cells, rounded up. With thickness 3 it is 2, so
    // for cells starting at 100 the line covers 98, 99 and 100.
    const int32_t grow = thickness - thickness / 2;
    const int64_t left = int64_t(GetColumnPosition(range.FirstColumn(), scaled)) - grow;
    const int64_t top = int64_t(GetRowPosition(range.FirstRow(), scaled)) - grow;
    const int64_t right = int64_t(GetColumnRight(lastColumn, scaled)) + grow;
    const int64_t bottom = int64_t(GetRowBottom(lastRow, scaled)) + grow;
    VRegion frame(Clamp32(left), Clamp32(top), Clamp32(right - left), Clamp32(bottom - top));
    // The inside is cut out only if something would remain of it. A smaller range is inverted as a
    // solid block.
    if (right - left > 2 * thickness && bottom - top > 2 * thickness)
        frame.SubtractRect(Clamp32(left + thickness), Clamp32(top + thickness), Clamp32(right - left - 2 * thickness),
            Clamp32(bottom - top - 2 * thickness));
    // Only what the cell area shows (its content coordinates).
    int32_t sx = 0, sy = 0;
    fCells->GetScrollPosition(&sx, &sy);
    // Painting happens at once and not through an update, so the ring is cut to the visible part
    // of the content first.
    frame.IntersectWithRect(sx, sy, fCells->GetWidth(), fCells->GetHeight());
    if (frame.IsEmpty())
        return;
    VFramePainterGuard guard(*fCells);
    // The guard may have no painter to give, and then nothing is drawn. Since the ring is
    // inverted, a second call with the same range and scroll position removes it.
    if (VPainter* painter = guard.Get())
        painter->InvertRegion(frame);
}

void VCellView::DrawSelection(VCellScrolledView& view, const VCellRangeList& ranges, VPainter& painter,
    const VRegion& region)
{
    if (fSelectionStyle == 1)
        painter.InvertRegion(region);
    else if (fSelectionStyle == 2)
        view.RedrawRanges(painter, ranges);
}

void VCellView::SetCurrentCellAndFrame(int32_t column, int32_t row)
{
    // Saved before the update, so that the frame at the old cell is drawn away along with the new
    // one.
    const int32_t oldColumn = fCurrentColumn, oldRow = fCurrentRow;
    UpdateCurrentCell(column, row);
    if (fShowSelection && fShowCurrentCellFrame)
        DrawSelectionChange(VCellRangeList{}, oldColumn, oldRow);
}

// --- frames in header and footer cells ---

VCell* VCellView::GetRowHeaderCell(int32_t row) const
{
    const VCellRow* record = GetRowRecord(row);
    return record != nullptr ? record->GetHeaderCell() : nullptr;
}

VCell* VCellView::GetColumnHeaderCell(int32_t column) const
{
    const VCellColumn* record = GetColumnRecord(column);
    return record != nullptr ? record->GetHeaderCell() : nullptr;
}

VCell* VCellView::GetFooterCell(int32_t column) const
{
    const VCellColumn* record = GetColumnRecord(column);
    return record != nullptr ? record->GetFooterCell() : nullptr;
}

VCell* VCellView::GetOrCreateRowHeaderCell(int32_t row)
{
    VCellRow& record = RowRecordFor(row);
    // The record owns the cell, and a later call finds the same one. A caller that ends up with an
    // empty cell has to take it out again, as PlaceFrameInRowHeader does.
    if (record.GetHeaderCell() == nullptr)
        record.SetHeaderCell(NewRowHeaderCell());
    return record.GetHeaderCell();
}

VCell* VCellView::GetOrCreateColumnHeaderCell(int32_t column)
{
    VCellColumn& record = ColumnRecordFor(column);
    if (record.GetHeaderCell() == nullptr)
        record.SetHeaderCell(NewColumnHeaderCell());
    return record.GetHeaderCell();
}

VCell* VCellView::GetOrCreateFooterCell(int32_t column)
{
    VCellColumn& record = ColumnRecordFor(column);
    if (record.GetFooterCell() == nullptr)
        record.SetFooterCell(NewFooterCell());
    return record.GetFooterCell();
}

VFrame* VCellView::GetFrameInRowHeader(int32_t row, const VCellScrolledView* view) const
{
    const VCell* cell = GetRowHeaderCell(row);
    return cell != nullptr ? cell->FindFrameInView(view != nullptr ? view : fRowHeader) : nullptr;
}

VFrame* VCellView::GetFrameInColumnHeader(int32_t column, const VCellScrolledView* view) const
{
    const VCell* cell = GetColumnHeaderCell(column);
    return cell != nullptr ? cell->FindFrameInView(view != nullptr ? view : fColumnHeader) : nullptr;
}

VFrame* VCellView::GetFrameInFooter(int32_t column, const VCellScrolledView* view) const
{
    const VCell* cell = GetFooterCell(column);
    return cell != nullptr ? cell->FindFrameInView(view != nullptr ? view : fFooter) : nullptr;
}

void VCellView::PlaceFrameInRowHeader(VCellScrolledView& view, int32_t row, VFrame* frame, bool dispose)
{
    // There is nothing to remove, so no record has to be looked up or compacted.
    if (frame == nullptr && GetRowHeaderCell(row) == nullptr)
        return;
    // As in PlaceFrameInPaneCell, the frame leaves its old cell before the new cell is fetched,
    // because this may erase records.
    if (frame != nullptr)
        RemoveFrame(frame);
    VCell* cell = frame != nullptr ? GetOrCreateRowHeaderCell(row) : GetRowHeaderCell(row);
    if (PlaceFrameIn(cell, view,
            VRect(0, GetRowPosition(row, true), GetRowHeaderWidth(true), GetRowHeight(row, true)), frame, dispose)) {
        // The cell is empty now, and it has to be dropped first, since the record is not at its
        // defaults while it holds a header cell.
        RowRecordFor(row).SetHeaderCell(nullptr);
        CompactRowRecord(row);
    }
}

void VCellView::PlaceFrameInColumnHeader(VCellScrolledView& view, int32_t column, VFrame* frame, bool dispose)
{
    if (frame == nullptr && GetColumnHeaderCell(column) == nullptr)
        return;
    if (frame != nullptr)
        RemoveFrame(frame);
    VCell* cell = frame != nullptr ? GetOrCreateColumnHeaderCell(column) : GetColumnHeaderCell(column);
    // Place and width are unscaled, which matches what RelayoutColumns later gives to frames in
    // this strip.
    if (PlaceFrameIn(cell, view,
            VRect(GetColumnPosition(column, false), 0, GetColumnWidth(column, false), GetColumnHeaderHeight(false)),
            frame, dispose)) {
        ColumnRecordFor(column).SetHeaderCell(nullptr);
        CompactColumnRecord(column);
    }
}

void VCellView::PlaceFrameInFooter(VCellScrolledView& view, int32_t column, VFrame* frame, bool dispose)
{
    if (frame == nullptr && GetFooterCell(column) == nullptr)
        return;
    if (frame != nullptr)
        RemoveFrame(frame);
    VCell* cell = frame != nullptr ? GetOrCreateFooterCell(column) : GetFooterCell(column);
    // Unscaled as in the column header, and the same cleanup follows when the cell is left empty.
    if (PlaceFrameIn(cell, view,
            VRect(GetColumnPosition(column, false), 0, GetColumnWidth(column, false), GetFooterHeight(false)), frame,
            dispose)) {
        ColumnRecordFor(column).SetFooterCell(nullptr);
        CompactColumnRecord(column);
    }
}

void VCellView::PlaceFrameInRowHeaders(int32_t row, VFrame* frame, bool dispose)
{
    // One pane: its row header view, when it has one.
    if (fRowHeader != nullptr)
        PlaceFrameInRowHeader(*fRowHeader, row, frame, dispose);
}

void VCellView::PlaceFrameInColumnHeaders(int32_t column, VFrame* frame, bool dispose)
{
    // Without a strip the frame is not placed and remains with the caller.
    if (fColumnHeader != nullptr)
        PlaceFrameInColumnHeader(*fColumnHeader, column, frame, dispose);
}

void VCellView::PlaceFrameInFooters(int32_t column, VFrame* frame, bool dispose)
{
    if (fFooter != nullptr)
        PlaceFrameInFooter(*fFooter, column, frame, dispose);
}
