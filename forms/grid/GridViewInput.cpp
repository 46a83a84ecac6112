// The running list box's answer to the mouse and the keys: row selection
// kept in the selection array, header clicks that sort, column resizing by
// dragging a header border, scrolling by keys. Every change is reported to
// the form's methods through the event delegate, in the order a method
// sees them: the click first, then the change of selection.
#include "forms/grid/GridEditors.h"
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

// A drag from a pressed row to another place among the rows: once the
// mouse moved more than 4 pixels the row follows it; the drop row is the
// row under the mouse, or the next one when the mouse lies in the lower
// half of it (below the last row: after the last).
class RowMoveDragger final : public VDragger {
public:
    RowMoveDragger(VGridView& grid, const VClic& click, GridEventDelegate& events)
        : VDragger(&grid, click.X(), click.Y())
        , fGrid(grid)
        , fEvents(events)
    {
    }
    void Move(VFrame*, VFrame*, int32_t, int32_t) override
    {
        int32_t dx = 0, dy = 0;
        GetDelta(&dx, &dy);
        if (!fMoving && std::abs(dy) <= kDragStart)
            return;
        fMoving = true;
        const VCellScrolledView& cells = *fGrid.GetCellArea();
        int32_t px = 0, py = 0, sx = 0, sy = 0, grabX = 0, grabY = 0, originX = 0, originY = 0;
        fGrid.GetPanePosition(cells, &px, &py);
        GetStartPoint(&grabX, &grabY);
        fGrid.GetGlobalOrigin(&originX, &originY);
        cells.GetScrollPosition(&sx, &sy);
        const int32_t y = std::clamp(grabY - originY + dy, py, py + std::max(0, cells.GetHeight() - 1));
        const int32_t content = y - py + sy;
        const int32_t rows = fGrid.GetRowCount();
        int32_t row = fGrid.RowAtPosition(content, /*scaled=*/true);
        if (row < 1 || row > rows) {
            fDropRow = rows + 1;
        } else {
            const int32_t top = fGrid.GetRowPosition(row, /*scaled=*/true);
            fDropRow = content - top >= fGrid.RowHeight() / 2 ? row + 1 : row;
        }
        // The bar between the rows where the row would land.
        if (fDropRow != fGrid.dropRow || fGrid.dropFeedback != 2) {
            fGrid.dropRow = fDropRow;
            fGrid.dropFeedback = 2;
            fEvents.RedrawNow();
        }
    }
    bool Moving() const { return fMoving; }
    int32_t DropRow() const { return fDropRow; }

private:
    static constexpr int32_t kDragStart = 4;
    VGridView& fGrid;
    GridEventDelegate& fEvents;
    bool fMoving = false;
    int32_t fDropRow = 0;
};

// A drag of a header along the header row: it starts moving once the
// mouse lies more than 4 pixels from the press. The feedback is drawn by
// the list box itself (DrawDragFeedback) in the form's update it asks for
// at each new place (RedrawNow), rather than composed from a captured
// header strip and copied to the screen: a form's objects reach the screen
// only through its update, and clipping to the header pane keeps the
// dragged header inside the list box.
class ColumnMoveDragger final : public VDragger {
public:
    ColumnMoveDragger(VGridView& grid, const VClic& click, int32_t column, GridEventDelegate& events)
        : VDragger(&grid, click.X(), click.Y())
        , fGrid(grid)
        , fEvents(events)
        , fColumn(column)
        , fX(click.X())
        , fY(click.Y())
        , fStartX(click.X())
    {
    }
    void Move(VFrame*, VFrame*, int32_t, int32_t) override
    {
        int32_t dx = 0, dy = 0;
        GetDelta(&dx, &dy);
        fX = fStartX + dx;
        fLastDy = dy;
        if (std::abs(fX - fStartX) > kDragStart)
            fMoving = true;
        if (!fMoving || fX - fStartX == fGrid.draggedColumnOffset)
            return;
        // The header follows the mouse, a mark where it would land.
        fGrid.draggedColumn = fColumn;
        fGrid.draggedColumnOffset = fX - fStartX;
        fGrid.draggedColumnInsertion = fGrid.ColumnInsertionIndex(fX);
        fEvents.RedrawNow();
    }
    bool Moving() const { return fMoving; }
    int32_t X() const { return fX; }
    int32_t Y() const { return fY + fLastDy; }

private:
    static constexpr int32_t kDragStart = 4;
    VGridView& fGrid;
    GridEventDelegate& fEvents;
    int32_t fColumn;
    int32_t fX;
    int32_t fY;
    int32_t fStartX;
    int32_t fLastDy = 0;
    bool fMoving = false;
};

// A drag of a header's right border: the column takes each new width at
// once, between its minimum (0 without one) and its maximum (32000
// without one), and the list box is drawn again. The pointer's limits are
// where the border would lie at those widths; past them the width stays
// at the limit. A list scrolled to its right end stays there.
class ColumnSizeDragger final : public VDragger {
public:
    ColumnSizeDragger(VGridView& grid, const VClic& click, int32_t column, int32_t width, GridEventDelegate& events)
        : VDragger(&grid, click.X(), click.Y())
        , fGrid(grid)
        , fEvents(events)
        , fColumn(column)
        , fPointer(click.X())
        , fWidth(int16_t(width))
    {
        const VGridColumn* c = grid.GetColumn(column);
        fMinimum = c->minWidth >= 0 ? c->minWidth : 0;
        fMaximum = std::max(fMinimum, c->maxWidth >= 0 ? c->maxWidth : int16_t(32000));
    }
    void Begin() override
    {
        const VCellScrolledView& cells = *fGrid.GetCellArea();
        int32_t sx = 0, sy = 0;
        cells.GetScrollPosition(&sx, &sy);
        const int32_t left = fGrid.ColumnLeft(fColumn) - sx;
        fSmallest = left + fMinimum;
        fLargest = left + fMaximum;
        fPinnedRight = sx != 0 && sx + cells.GetWidth() == cells.GetContentWidth();
    }
    void Move(VFrame*, VFrame*, int32_t dx, int32_t) override
    {
        fPointer += dx;
        int32_t width = fWidth + dx;
        if (fPointer < fSmallest)
            width = fMinimum;
        else if (fPointer > fLargest)
            width = fMaximum;
        if (width == fWidth)
            return;
        fWidth = int16_t(width);
        fGrid.RestoreStretchedColumn();
        fGrid.GetColumn(fColumn)->width = fWidth;
        fGrid.ColumnsChanged(fGrid.GetWidth());
        fGrid.SyncCellGeometry();
        if (fPinnedRight) {
            const VCellScrolledView& cells = *fGrid.GetCellArea();
            int32_t sx = 0, sy = 0;
            cells.GetScrollPosition(&sx, &sy);
            fGrid.ScrollCellsTo(std::max(0, cells.GetContentWidth() - cells.GetWidth()), sy, /*redraw=*/false);
        }
        fEvents.RedrawNow();
    }
    // A sizing scrolls nothing while the mouse is outside the cells: the
    // width follows the pointer alone.
    void NotifyMoved(int32_t dx, int32_t dy) override {}

private:
    VGridView& fGrid;
    GridEventDelegate& fEvents;
    int32_t fColumn;
    int32_t fPointer;
    int16_t fWidth;
    int16_t fMinimum = 0;
    int16_t fMaximum = 32000;
    int32_t fSmallest = 0;
    int32_t fLargest = 0;
    bool fPinnedRight = false;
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
        // A press the bar does not take falls through to nothing.
        (void)bar->OnMouseDown(local);
        return true;
    }
    return false;
}

bool VGridView::TrackHotHeader(int32_t x, int32_t y)
{
    if (!headerPanesShown || (pendingFlags & kGridPendingSort) != 0)
        return false;
    SyncCellGeometry();
    int32_t column = -1;
    if (x >= 0 && y >= 0 && y < headerHeight && x < GetCellArea()->GetWidth()) {
        int32_t row = 0;
        HitTest(x, y, &column, &row);
        if (!IsColumnNumber(column))
            column = -1;
    }
    if (column == hotHeader)
        return false;
    if (IsColumnNumber(hotHeader))
        GetHeader(hotHeader)->hotState = 0;
    if (column != -1)
        GetHeader(column)->hotState = 2;
    hotHeader = column;
    return true;
}

bool VGridView::HeaderTipAt(int32_t x, int32_t y, std::array<int16_t, 3>* tip, Rect* header)
{
    if (!headerPanesShown)
        return false;
    SyncCellGeometry();
    if (x < 0 || y < 0 || y >= headerHeight || x >= GetCellArea()->GetWidth())
        return false;
    int32_t column = -1;
    int32_t row = 0;
    HitTest(x, y, &column, &row);
    if (!IsColumnNumber(column) || GetHeader(column)->tip[0] == 0)
        return false;
    *tip = GetHeader(column)->tip;
    const int32_t left = ColumnLeft(column);
    *header = Rect{0, int16_t(left), int16_t(headerHeight), int16_t(left + ColumnWidth(column))};
    return true;
}

bool VGridView::ClearHotHeader()
{
    if (hotHeader == -1)
        return false;
    if (IsColumnNumber(hotHeader))
        GetHeader(hotHeader)->hotState = 0;
    hotHeader = -1;
    return true;
}

bool VGridView::WheelInGrid(const VClic& click)
{
    SyncCellGeometry();
    if (click.X() < 0 || click.Y() < 0 || click.X() >= GetWidth() || click.Y() >= GetHeight())
        return false;
    // The wheel scrolls along a shown bar only (the rows with the
    // vertical one, the columns, with Shift, with the horizontal one);
    // otherwise the turn is dropped.
    if (click.IsShiftKey() ? !horizontalScrollBar : !verticalScrollBar)
        return true;
    VClic wheel(click);
    // A wheel turn with nothing to scroll does nothing.
    (void)DispatchWheel(wheel);
    return true;
}

bool VGridView::ClickWhileEditing(const VClic& click, int32_t column, int32_t row, GridEventDelegate& events)
{
    if (OpenDropDown() != nullptr) {
        // A press on the open list takes the item under it; anywhere else
        // it closes the list unchanged.
        int32_t lx = 0, ly = 0, lw = 0, lh = 0;
        VGridDropDownList& list = static_cast<VGridDropDownView*>(OpenDropDown())->List();
        const bool onList = DropDownListRect(&lx, &ly, &lw, &lh) && click.X() >= lx && click.X() < lx + lw
            && click.Y() >= ly && click.Y() < ly + lh;
        if (onList)
            list.Highlight(DropDownFirstShown(lh) + (click.Y() - ly) / VGridDropDownList::ItemHeight() + 1);
        CloseDropDown(!onList, events);
        return true;
    }
    if (!IsEditing())
        return false;
    if (IsEditCell(column, row) && fEditor != nullptr) {
        int32_t x = 0, y = 0, w = 0, h = 0;
        if (CellRect(column, row, &x, &y, &w, &h)) {
            if (fEditor->PressDropDown({x, y, w, h}, click.X(), click.Y())) {
                // The arrow opened the box's list under the cell.
                fEditorDropDownOpen = true;
                fDropDownColumn = column;
                fDropDownRow = row;
                return true;
            }
            VClic local(click);
            local.Offset(-(x + 2), -y);
            fEditor->Click(local);
            return true;
        }
    }
    EndEdit(editColumn, /*commit=*/true, events);
    // A refused value keeps the cell entered: the click is spent.
    return IsEditing();
}

bool VGridView::ClickOnControl(const VClic& click, int32_t column, int32_t row, GridEventDelegate& events)
{
    VGridColumn* c = GetColumn(column);
    VGridControlView* control = c != nullptr ? c->ControlView() : nullptr;
    int32_t x = 0, y = 0, w = 0, h = 0;
    if (control == nullptr || c->Data() == nullptr || !control->IsEnabled() || !CellRect(column, row, &x, &y, &w, &h))
        return false;
    control->Place({x, y, w, h});
    if (!control->HitTest(click.X(), click.Y()))
        return false;
    controlColumn = column;
    controlRow = row;
    if (control->DrawsInCell())
        return OpenCellDropDown(column, row);
    GridCellValue value;
    if (!c->Data()->GetCellValue(row, &value))
        return false;
    control->SetValue(value);
    if (!control->TrackClick(click.X(), click.Y()))
        return false;
    // The method's answer stops nothing here: the box is already clicked.
    (void)ControlValueChanged(kGridCheckBoxCommand, events);
    return true;
}

bool VGridView::TrackRowMove(const VClic& click, int32_t row, GridEventDelegate& events)
{
    RowMoveDragger drag(*this, click, events);
    drag.SetNotifyTarget(GetCellArea(), /*noHorizontal=*/true, /*noVertical=*/false);
    drag.Run();
    ClearDropFeedback();
    int32_t target = drag.Moving() ? drag.DropRow() : 0;
    if (target == 0 || target == row || target == row + 1)
        return false;
    if (row < target)
        --target;
    MoveRowData(row, target);
    // The row moved is there: selecting it cannot fail.
    (void)SelectRows(target, 1, 0);
    anchorRow = target;
    clickedRow = target;
    clickedColumn = 0;
    movedRowFrom = row;
    movedRowTo = target;
    sortColumn = 0;   // the rows are no longer in the header's order
    ScrollRowIntoView(target);
    (void)events.GridEvent(kGridEventRowMoved, 0);   // a notice: no reaction of the list box to stop
    return true;
}

bool VGridView::ClickInGrid(const VClic& click, GridEventDelegate& events)
{
    SyncCellGeometry();
    int32_t column = 0, row = 0;
    HitTest(click.X(), click.Y(), &column, &row);
    // The open list or the edited cell take the press first.
    const bool wasEditing = IsEditing();
    const int32_t editedRow = editRow;
    if (ClickWhileEditing(click, column, row, events))
        return true;
    if (ClickInScrollBar(click))
        return true;
    if (row == 0)
        return column != 0 && ClickInHeader(click, column, events);

    clickedColumn = row > 0 ? column : 0;
    clickedRow = row > 0 ? row : 0;
    pendingFlags = 0;
    if (row > 0) {
        SetCurrentRow(row);
        if (!click.IsRightButton() && !click.IsDoubleClick() && ClickOnControl(click, column, row, events))
            return true;
    } else {
        SetCurrentRow(0);
    }
    const bool modified = click.IsShiftKey() || click.IsCommandKey() || click.IsOptionKey();
    bool changed = false;
    if (click.IsRightButton()) {
        // The right button selects an unselected row alone; below the last
        // row it changes nothing.
        if (row > 0 && !IsRowSelected(row))
            changed = SelectRows(row, 1, 0);
        (void)events.GridEvent(kGridEventClick, column);   // a notice: no reaction of the list box to stop
    } else if (click.IsDoubleClick()) {
        if (row > 0) {
            // The double click's first click selected the row already.
            (void)SelectRows(row, 1, 1);
            (void)events.GridEvent(kGridEventDoubleClick, column);   // a notice: no reaction of the list box to stop
            return true;
        }
        // Below the last row: nothing stays selected.
        changed = SelectRows(0, 0, 2);
        anchorRow = 0;
        shiftAnchor = 0;
        (void)events.GridEvent(kGridEventDoubleClick, column);   // a notice: no reaction of the list box to stop
    } else if (row < 0) {
        // Below the last row: nothing stays selected.
        changed = SelectRows(0, 0, 2);
        anchorRow = 0;
        shiftAnchor = 0;
        (void)events.GridEvent(kGridEventClick, column);   // a notice: no reaction of the list box to stop
    } else if (modified) {
        (void)events.GridEvent(kGridEventClick, column);   // a notice: no reaction of the list box to stop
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
        const bool wasSelected = IsRowSelected(row);
        changed = SelectRows(row, 1, 0);
        anchorRow = row;
        shiftAnchor = 0;
        if (rowsMovable && !rowsDragged) {
            // A drag moves the row to where it is dropped.
            if (TrackRowMove(click, row, events)) {
                if (changed)
                    // A notice: no reaction of the list box to stop.
                    (void)events.GridEvent(kGridEventSelectionChange, 0);
                return true;
            }
        } else if (selectionMode != 1 && !rowsDragged) {
            // A drag selects from the pressed row to the row under the mouse.
            RowDragger drag(*this, click, row);
            drag.SetNotifyTarget(GetCellArea(), /*noHorizontal=*/true, /*noVertical=*/false);
            drag.Run();
            changed = drag.Changed() || changed;
        }
        // A second, slow click on a selected cell that takes text opens
        // its editor once the double-click interval has passed.
        const VGridColumn* c = GetColumn(column);
        if (c != nullptr && c->IsTextEnterable() && wasSelected && (!wasEditing || editedRow == row)) {
            pendingFlags |= kGridPendingEdit;
            pendingTicks = click.GetTicks();
            pendingColumn = column;
            pendingRow = row;
        }
        (void)events.GridEvent(kGridEventClick, column);   // a notice: no reaction of the list box to stop
    }
    if (changed)
        (void)events.GridEvent(kGridEventSelectionChange, 0);   // a notice: no reaction of the list box to stop
    return true;
}

bool VGridView::ClickInHeader(const VClic& click, int32_t column, GridEventDelegate& events)
{
    if (click.IsRightButton()) {
        (void)events.GridEvent(kGridEventHeaderClick, column);   // a notice: no reaction of the list box to stop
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
        if (!IsColumnsResizable())
            return false;
        // A double click on a border sizes nothing; it is reported as a
        // sizing all the same.
        if (!click.IsDoubleClick()) {
            ColumnSizeDragger drag(*this, click, edge, width, events);
            drag.SetNotifyTarget(GetCellArea(), /*noHorizontal=*/false, /*noVertical=*/true);
            drag.Run();
        }
        (void)events.GridEvent(kGridEventColumnResized, edge);   // a notice: no reaction of the list box to stop
        return true;
    }
    if (click.IsShiftKey() || click.IsCommandKey() || click.IsOptionKey())
        return false;
    // The header shows pressed while the button is down. A drag of more
    // than 4 pixels moves the column (the locked columns neither move nor
    // take a column among them); otherwise the click is the header's, and
    // the sort follows when the button goes up over the same header.
    SetHeaderPressed(column);
    ColumnMoveDragger drag(*this, click, column, events);
    drag.SetNotifyTarget(GetCellArea(), /*noHorizontal=*/false, /*noVertical=*/true);
    drag.Run();
    ClearDropFeedback();
    std::fill(headerFlags.begin(), headerFlags.end(), false);
    if (drag.Moving()) {
        const int32_t target = ColumnMoveTarget(column, drag.X());
        if (target > 0) {
            MoveColumn(column, target);
            ColumnsChanged(GetWidth());
            SyncCellGeometry();
            movedColumnFrom = column;
            movedColumnTo = target;
            (void)events.GridEvent(kGridEventColumnMoved, target);   // a notice: no reaction of the list box to stop
        }
        return true;
    }
    const bool stop = events.GridEvent(kGridEventHeaderClick, column) != 0;
    int32_t releasedColumn = 0, releasedRow = 0;
    HitTest(drag.X(), drag.Y(), &releasedColumn, &releasedRow);
    if (!stop && sortable && releasedColumn == column && releasedRow == 0) {
        SortFromHeader(column, -1);
        (void)events.GridEvent(kGridEventHeaderSorted, column);   // a notice: no reaction of the list box to stop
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
        // Not consumed here: the keys the list box has no use for go on to
        // its form, whose own keys (Tab to the next object, the menus'
        // shortcuts) would otherwise be lost while a list box has the focus.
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
    // The arrays' current element follows the row the keys reached.
    SetCurrentRow(next);
    clickedColumn = 0;
    clickedRow = next;
    ScrollRowIntoView(next);
    if (changed)
        (void)events.GridEvent(kGridEventSelectionChange, 0);   // a notice: no reaction of the list box to stop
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

void VGridView::ScrollColumnIntoView(int32_t column)
{
    if (!IsColumnNumber(column))
        return;
    SyncCellGeometry();
    VCellScrolledView* cells = GetCellArea();
    if (cells == nullptr)
        return;
    int32_t sx = 0, sy = 0;
    cells->GetScrollPosition(&sx, &sy);
    const int32_t visible = cells->GetWidth();
    const int32_t left = ColumnLeft(column);
    const int32_t right = left + ColumnWidth(column);
    int32_t to = sx;
    if (right > sx + visible)
        // Its right edge at the right border, or its left edge at the
        // left border when the column is wider than the pane.
        to = right - left > visible ? left : right - visible;
    else if (left < sx)
        to = left;
    if (to != sx)
        ScrollCellsTo(std::max(0, to), sy, /*redraw=*/false);
}
