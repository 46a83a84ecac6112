// The running list box's answer to the mouse and the keys: row selection
// kept in the selection array, header clicks that sort, column resizing by
// dragging a header border, scrolling by keys. Every change is reported to
// the form's methods through the event delegate, in the order a method
// sees them: the click first, then the change of selection.
#include "forms/grid/GridView.h"

#include "framework/controls/VCellScrolledView.h"
#include "framework/controls/VDragger.h"
#include "framework/controls/VScrollBar.h"
#include "framework/controls/VViewScroller.h"

#include "framework/core/VClic.h"

#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"

#include <algorithm>

namespace {

// Waits for the button to go up and answers the mouse's last point, moved
// by the offset between the press's toolbox point and the click's.
void WaitForRelease(const VClic& click, int32_t* x, int32_t* y)
{
    Point start{};
    TbGetMouse(&start);
    while (TbHasInputSource() && TbMouseStillDown()) {
    }
    Point end{};
    TbGetMouse(&end);
    *x = click.X() + (end.h - start.h);
    *y = click.Y() + (end.v - start.v);
}

// A drag from a pressed row: the rows from the anchor to the row under the
// mouse become the selection, and the rows scroll while the mouse is above
// or below them.
class RowDragger final : public VDragger {
public:
    RowDragger(VGridView& grid, const VClic& click, int32_t anchor)
        : VDragger(&grid, click.X(), click.Y())
        , fGrid(grid)
        , fAnchor(anchor)
        , fLast(anchor)
    {
    }
    void Move(VFrame*, VFrame*, int32_t, int32_t) override
    {
        int32_t dx = 0, dy = 0, sx = 0, sy = 0;
        GetDelta(&dx, &dy);
        const VCellScrolledView& cells = *fGrid.GetCellArea();
        int32_t px = 0, py = 0;
        fGrid.GetPanePosition(cells, &px, &py);
        int32_t grabX = 0, grabY = 0, originX = 0, originY = 0;
        GetStartPoint(&grabX, &grabY);
        fGrid.GetGlobalOrigin(&originX, &originY);
        // The row under the mouse, the mouse kept within the shown rows.
        const int32_t y = std::clamp(grabY - originY + dy, py, py + std::max(0, cells.GetHeight() - 1));
        cells.GetScrollPosition(&sx, &sy);
        int32_t row = fGrid.RowAtPosition(y - py + sy, /*scaled=*/true);
        if (row < 1)
            row = fGrid.GetRowCount();
        if (row < 1 || row == fLast)
            return;
        fLast = row;
        if (fGrid.SelectRows(std::min(fAnchor, row), std::abs(fAnchor - row) + 1, 0))
            fChanged = true;
    }
    bool Changed() const { return fChanged; }

private:
    VGridView& fGrid;
    int32_t fAnchor;
    int32_t fLast;
    bool fChanged = false;
};

} // namespace

bool VGridView::ClickInScrollBar(const VClic& click)
{
    VViewScroller* scroller = GetCellScroller();
    if (scroller == nullptr)
        return false;
    int32_t sx = 0, sy = 0;
    scroller->GetPosition(&sx, &sy);
    for (VScrollBar* bar : {scroller->GetVerticalBar(), scroller->GetHorizontalBar()}) {
        if (bar == nullptr)
            continue;
        const VRect place = bar->Frame();
        const int32_t x = click.X() - sx - place.X();
        const int32_t y = click.Y() - sy - place.Y();
        if (x < 0 || y < 0 || x >= place.Width() || y >= place.Height())
            continue;
        VClic local(click);
        local.Offset(x - click.X(), y - click.Y());
        (void)bar->OnMouseDown(local);
        return true;
    }
    return false;
}

bool VGridView::WheelInGrid(const VClic& click)
{
    SyncCellGeometry();
    if (click.X() < 0 || click.Y() < 0 || click.X() >= GetWidth() || click.Y() >= GetHeight())
        return false;
    VClic wheel(click);
    (void)DispatchWheel(wheel);
    return true;
}

bool VGridView::ClickInGrid(const VClic& click, GridEventDelegate& events)
{
    SyncCellGeometry();
    if (ClickInScrollBar(click))
        return true;
    int32_t column = 0, row = 0;
    HitTest(click.X(), click.Y(), &column, &row);
    if (row == 0)
        return column != 0 && ClickInHeader(click, column, events);

    clickedColumn = row > 0 ? column : 0;
    clickedRow = row > 0 ? row : 0;
    const bool modified = click.IsShiftKey() || click.IsCommandKey() || click.IsOptionKey();
    bool changed = false;
    if (row < 0) {
        // Below the last row: nothing stays selected.
        changed = SelectRows(0, 0, 2);
        anchorRow = 0;
        shiftAnchor = 0;
        (void)events.GridEvent(kGridEventClick, column);
    } else if (click.IsRightButton()) {
        if (!IsRowSelected(row))
            changed = SelectRows(row, 1, 0);
        (void)events.GridEvent(kGridEventClick, column);
    } else if (click.IsDoubleClick()) {
        // The double click's first click selected the row already.
        (void)SelectRows(row, 1, 1);
        (void)events.GridEvent(kGridEventDoubleClick, column);
        return true;
    } else if (modified) {
        (void)events.GridEvent(kGridEventClick, column);
        const bool control = click.IsCommandKey();
        if (selectionMode == 1) {
            changed = control && IsRowSelected(row) ? SelectRows(row, 1, 2) : SelectRows(row, 1, 0);
        } else if (click.IsShiftKey()) {
            // From the anchor row to this one; without an anchor, every row.
            changed = anchorRow > 0 ? SelectRows(std::min(anchorRow, row), std::abs(anchorRow - row) + 1, 0)
                                    : SelectRows(0, 0, 0);
        } else if (control) {
            if (IsRowSelected(row)) {
                changed = SelectRows(row, 1, 2);
            } else {
                changed = SelectRows(row, 1, 1);
                anchorRow = row;
            }
        } else {
            changed = SelectRows(row, 1, 0);
            anchorRow = row;
        }
        shiftAnchor = 0;
    } else {
        changed = SelectRows(row, 1, 0);
        anchorRow = row;
        shiftAnchor = 0;
        (void)events.GridEvent(kGridEventClick, column);
        if (selectionMode != 1) {
            RowDragger drag(*this, click, row);
            drag.SetNotifyTarget(GetCellArea(), /*noHorizontal=*/true, /*noVertical=*/false);
            drag.Run();
            changed = drag.Changed() || changed;
        }
    }
    if (changed)
        (void)events.GridEvent(kGridEventSelectionChange, 0);
    return true;
}

bool VGridView::ClickInHeader(const VClic& click, int32_t column, GridEventDelegate& events)
{
    if (click.IsRightButton()) {
        (void)events.GridEvent(kGridEventHeaderClick, column);
        return false;
    }
    VCellScrolledView* header = GetColumnHeaderView();
    int32_t sx = 0, sy = 0;
    header->GetScrollPosition(&sx, &sy);
    int32_t edge = 0, width = 0;
    if (FindColumnEdge(click.X() + sx, &edge, &width)) {
        // A border: only a resizable column is sized by it.
        VGridColumn* sized = GetColumn(edge);
        if (sized == nullptr || sized->resizable == 0)
            return false;
        int32_t newWidth = 0;
        if (!TrackColumnResize(*header, click, &edge, &newWidth))
            return false;
        if (newWidth >= 0) {
            RestoreStretchedColumn();
            const int16_t low = sized->minWidth >= 0 ? sized->minWidth : 0;
            const int16_t high = sized->maxWidth >= 0 ? sized->maxWidth : 32000;
            sized->width = int16_t(std::clamp<int32_t>(newWidth, low, std::max(low, high)));
            ColumnsChanged(GetWidth());
            SyncCellGeometry();
        }
        (void)events.GridEvent(kGridEventColumnResized, edge);
        return true;
    }
    if (click.IsShiftKey() || click.IsCommandKey() || click.IsOptionKey())
        return false;
    // The header shows pressed while the button is down; the sort follows
    // only when the button goes up over the same header.
    SetHeaderPressed(column);
    const bool stop = events.GridEvent(kGridEventHeaderClick, column) != 0;
    int32_t x = 0, y = 0;
    WaitForRelease(click, &x, &y);
    int32_t releasedColumn = 0, releasedRow = 0;
    HitTest(x, y, &releasedColumn, &releasedRow);
    std::fill(headerFlags.begin(), headerFlags.end(), false);
    if (!stop && sortable && releasedColumn == column && releasedRow == 0) {
        SortFromHeader(column, -1);
        (void)events.GridEvent(kGridEventHeaderSorted, column);
    }
    return true;
}

void VGridView::SetHeaderPressed(int32_t column)
{
    headerFlags.assign(size_t(GetColumnCount()), false);
    if (IsColumnNumber(column))
        headerFlags[size_t(column - 1)] = true;
}

bool VGridView::HandleKey(uint8_t character, bool shift, GridEventDelegate& events, bool* redraw)
{
    *redraw = false;
    SyncCellGeometry();
    const int32_t rows = GetRowCount();
    const int32_t visible = std::max(1, VisibleRowCount(GetHeight()));
    switch (character) {
    case kGridKeyHome:
    case kGridKeyEnd:
        ScrollRowIntoView(character == kGridKeyHome ? 1 : rows);
        *redraw = true;
        return true;
    case kGridKeyPageUp:
    case kGridKeyPageDown:
        ScrollRows(character == kGridKeyPageUp ? -visible : visible, GetHeight());
        *redraw = true;
        return true;
    case kGridKeyUp:
    case kGridKeyDown:
        break;
    default:
        return false;
    }
    if (rows == 0)
        return true;
    const bool up = character == kGridKeyUp;
    bool changed = false;
    int32_t next = 0;
    if (anchorRow == 0) {
        // No anchor: the last row (Up) or the first (Down) alone.
        next = up ? rows : 1;
        changed = SelectRows(next, 1, 0);
        shiftAnchor = shift ? next : 0;
    } else {
        if ((up && anchorRow <= 1) || (!up && anchorRow >= rows))
            return true;
        next = up ? anchorRow - 1 : anchorRow + 1;
        if (shift && shiftAnchor == 0)
            shiftAnchor = anchorRow;
        if (!shift)
            shiftAnchor = 0;
        if (shiftAnchor != 0) {
            // Towards the start of the extension the row left is dropped;
            // away from it the new row is added.
            const bool away = up ? next < shiftAnchor : next > shiftAnchor;
            changed = away ? SelectRows(next, 1, 1) : SelectRows(anchorRow, 1, 2);
        } else {
            changed = SelectRows(next, 1, 0);
        }
    }
    anchorRow = next;
    clickedColumn = 0;
    clickedRow = next;
    ScrollRowIntoView(next);
    if (changed)
        (void)events.GridEvent(kGridEventSelectionChange, 0);
    *redraw = true;
    return true;
}

void VGridView::ScrollRowIntoView(int32_t row)
{
    const int32_t rows = GetRowCount();
    if (row < 1 || row > rows)
        return;
    const int32_t visible = std::max(1, VisibleRowCount(GetHeight()));
    if (row < firstVisibleRow)
        firstVisibleRow = row;
    else if (row >= firstVisibleRow + visible)
        firstVisibleRow = row - visible + 1;
    SyncCellGeometry();
}
