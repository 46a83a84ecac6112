/*
 * Turns mouse movement into a new row or column size, or into a cell selection. Constructors
 * record the press, Move then handles mouse steps and NotifyMoved handles scroll steps. The sizer
 * stays in view coordinates and shifts its limits against the scroll, while the selection adds the
 * scroll position to get content coordinates. Both toggle their feedback by drawing it twice, so
 * the second draw must come before the state it depends on changes.
 */
#include "framework/controls/VCellViewDraggers.h"

#include "framework/controls/VCellScrolledView.h"
#include "framework/controls/VCellView.h"
#include "framework/core/VClic.h"
#include "framework/graphics/VPainter.h"
#include "framework/ui/VFrame.h"

#include <algorithm>

namespace {

constexpr int16_t kInvertMode = 2;
constexpr int16_t kCopyMode = 0;
constexpr int16_t kLineColourIndex = 10;
constexpr int16_t kLinePattern = 3;
constexpr int16_t kSolidPattern = 6;
constexpr double kLineSize = 3.0;
constexpr int32_t kOutlineThickness = 2;

// Ranges are given as column, row, column, row. Ordering the two ends lets a drag run upwards:
// Rows(7, 3) covers rows 3 to 7 from column 1 to the end marker.
VCellRange Rows(int32_t first, int32_t last)
{
    return VCellRange(1, std::min(first, last), kCellRangeEnd, std::max(first, last));
}

VCellRange Columns(int32_t first, int32_t last)
{
    return VCellRange(std::min(first, last), 1, std::max(first, last), kCellRangeEnd);
}

VCellRange Block(int32_t c1, int32_t r1, int32_t c2, int32_t r2)
{
    return VCellRange(std::min(c1, c2), std::min(r1, r2), std::max(c1, c2), std::max(r1, r2));
}

} // namespace

// --- the edge of a row or column ---

VCellRowColSizer::VCellRowColSizer(VCellView& view, VCellScrolledView& cells, int32_t x, int32_t y, int32_t size,
    int32_t minimum, int32_t maximum, bool vertical)
    : VDragger(&view, x, y)
    , fView(view)
    , fCells(cells)
    , fLine(vertical ? y : x)
    , fLowest(fLine + minimum - size)
    , fHighest(fLine + std::max(minimum, maximum) - size)
    , fStart(fLine)
    , fRaw(fLine)
    , fSize(size)
    , fMinimum(minimum)
    , fMaximum(std::max(minimum, maximum))
    , fVertical(vertical)
{
    // A row edge follows only vertical scrolling and a column edge only horizontal, so the other
    // axis is switched off.
    SetNotifyTarget(&cells, /*noHorizontal=*/vertical, /*noVertical=*/!vertical);
}

void VCellRowColSizer::Move(VFrame*, VFrame*, int32_t dx, int32_t dy)
{
    const int32_t d = fVertical ? dy : dx;
    // The unclamped position keeps counting beyond the limits, so the line starts back only once
    // the mouse has returned to the limit.
    fRaw += d;
    // Scrolling can shift the limits past the line. A further outward step then leaves it in
    // place, and an inward step brings it back through the clamp.
    if ((fLine <= fLowest && d < 0) || (fLine >= fHighest && d > 0))
        return;
    // A press at 200 on a size of 50 with limits 20 to 300 gives a lowest line of 170 and a
    // highest of 450. The lower bound cannot exceed the upper, because the constructor raises the
    // maximum to at least the minimum.
    const int32_t line = std::clamp(fRaw, fLowest, fHighest);
    if (line == fLine)
        return;
    // The first draw removes the line at its old place, so it must run before fLine changes.
    DrawFeedback();
    fLine = line;
    DrawFeedback();
}

void VCellRowColSizer::DrawFeedback()
{
    VFramePainterGuard guard(fView);
    VPainter* painter = guard.Get();
    if (painter == nullptr)
        return;
    const int16_t old = painter->SetTransferMode(kInvertMode);
    painter->SetLineColorIndex(kLineColourIndex);
    painter->SetLinePattern(kLinePattern);
    painter->SetLineSize(kLineSize);
    if (fVertical)
        painter->DrawLine(0, fLine, fView.GetWidth(), fLine);
    else
        painter->DrawLine(fLine, 0, fLine, fView.GetHeight());
    // If the painter was already inverting, copy mode is set instead, so later drawing does not
    // inherit the inversion.
    painter->SetTransferMode(old == kInvertMode ? kCopyMode : old);
    painter->SetLinePattern(kSolidPattern);
    painter->SetLineSize(1.0);
}

void VCellRowColSizer::NotifyMoved(int32_t dx, int32_t dy)
{
    // The requested step is first turned into the amount the cell area accepts, and zero ends the
    // call with the limits unchanged.
    const int32_t amount = fVertical ? fCells.AdjustVerticalScroll(dy) : fCells.AdjustHorizontalScroll(dx);
    if (amount == 0)
        return;
    const int32_t before = fVertical ? fCells.GetScrollV() : fCells.GetScrollH();
    VDragger::NotifyMoved(fVertical ? 0 : amount, fVertical ? amount : 0);
    // The limits follow the measured change of the scroll position, not the requested amount.
    // Scrolling forward by 40 moves content back by 40 in the view, so both limits drop by 40 and
    // fScrolled grows by 40.
    const int32_t moved = (fVertical ? fCells.GetScrollV() : fCells.GetScrollH()) - before;
    fScrolled += moved;
    fLowest -= moved;
    fHighest -= moved;
}

int32_t VCellRowColSizer::GetFinalSize() const
{
    // Size 50, a mouse 30 past the press and 40 scrolled give 120 before clamping. The sum is
    // 64-bit so that it cannot overflow ahead of the clamp.
    const int64_t grown = int64_t(fSize) + (int64_t(fRaw) - fStart) + fScrolled;
    return int32_t(std::clamp<int64_t>(grown, fMinimum, fMaximum));
}

// --- selecting with the mouse ---

VCellSelectionDragger::VCellSelectionDragger(VCellView& view, VCellScrolledView& target, int32_t origin,
    const VClic& click)
    : VDragger(&target, click.X(), click.Y())
    , fView(view)
    , fTarget(target)
    , fOrigin(origin)
    , fClickX(click.X())
    , fClickY(click.Y())
{
    // A row header drag does not scroll across, a column header drag not down.
    SetNotifyTarget(&target, /*noHorizontal=*/origin == 2, /*noVertical=*/origin == 1);
    // The mode adapted to the view: a column header selects columns, a
    // row header rows.
    int32_t mode = view.GetSelectionMode();
    // In a column header modes 4 to 6 stay, 8 becomes 5, and 9 and 10 become 6. The row header
    // maps the same way onto 1 to 3, and other modes become 0.
    if (origin == 1)
        mode = (mode >= 4 && mode <= 6) ? mode : mode == 8 ? 5 : (mode == 9 || mode == 10) ? 6 : 0;
    else if (origin == 2)
        mode = (mode >= 1 && mode <= 3) ? mode : mode == 8 ? 2 : (mode == 9 || mode == 10) ? 3 : 0;
    fMode = mode;
    int32_t k = 0, r = 0;
    CellAt(click.X() + target.GetScrollH(), click.Y() + target.GetScrollV(), false, &k, &r);
    fMouseColumn = k;
    fMouseRow = r;
    int32_t currentColumn = 0, currentRow = 0;
    view.GetCurrentCell(&currentColumn, &currentRow);
    const bool shift = click.IsShiftKey(), control = click.IsCommandKey();
    // Starts an adding or removing drag. Whether the first range was already selected decides
    // between the two for the whole drag, whatever the mouse crosses later.
    auto toggle = [&](const VCellRange& range, bool mayRemove) {
        fAdding = true;
        fRemoving = mayRemove && view.IsRangeSelected(range);
        if (fRemoving)
            view.Select(range, 2, -1, -1, true);
        else
            view.Select(range, 1, k, r, true);
    };
    const VCellRange cell(k, r, k, r);
    switch (mode) {
    case 1:
        // Modes 1, 4 and 7 act on the click alone, since Move ignores them.
        if (control && view.IsRowSelected(r) && view.IsCtrlClickDeselects())
            view.Select(Rows(r, r), 2, -1, -1, true);
        else
            view.Select(Rows(r, r), 0, k, r, true);
        break;
    case 2:
    case 5: {
        const bool rows = mode == 2;
        const VCellRange line = rows ? Rows(r, r) : Columns(k, k);
        // Shift spans from the current cell to the clicked one: current row 3 and a click on row 7
        // give rows 3 to 7. With no current row (0) only the clicked row is taken.
        if (shift)
            view.Select(rows ? Rows(currentRow > 0 ? currentRow : r, r)
                             : Columns(currentColumn > 0 ? currentColumn : k, k),
                0, currentColumn, currentRow, true);
        else if (view.IsRangeSelected(line))
            view.SetCurrentCell(k, r, false, 2);
        else
            view.Select(line, 0, k, r, true);
        break;
    }
    case 3:
    case 6: {
        const bool rows = mode == 3;
        const VCellRange line = rows ? Rows(r, r) : Columns(k, k);
        // Shift and control together match neither branch and select just the clicked line.
        if (shift && !control)
            view.Select(rows ? Rows(currentRow > 0 ? currentRow : r, r)
                             : Columns(currentColumn > 0 ? currentColumn : k, k),
                0, currentColumn, currentRow, true);
        else if (control && !shift)
            toggle(line, true);
        else
            view.Select(line, 0, k, r, true);
        break;
    }
    case 4: view.Select(Columns(k, k), 0, k, r, true); break;
    case 7: view.Select(cell, 0, k, r, true); break;
    case 8:
    case 9:
    case 10:
        if (shift && (mode == 8 || !control)) {
            view.Select(Block(currentColumn > 0 ? currentColumn : k, currentRow > 0 ? currentRow : r, k, r), 0,
                currentColumn, currentRow, true);
        } else if (mode != 8 && control && !shift) {
            // Control in mode 9 can only add, while in mode 10 it also removes a cell that is
            // already selected.
            toggle(cell, mode == 10);
        } else if (mode == 8 && view.IsRangeSelected(cell)) {
            view.SetCurrentCell(k, r, false, 2);
        } else {
            view.Select(cell, 0, k, r, true);
        }
        break;
    default: break;
    }
    // The copy is taken after the click has changed the selection, and Move rebuilds from it each
    // time.
    if (fAdding) {
        fStartSelection = view.GetSelection();
        fAnchorColumn = k;
        fAnchorRow = r;
    }
}

void VCellSelectionDragger::CellAt(int32_t x, int32_t y, bool clamped, int32_t* column, int32_t* row) const
{
    if (clamped) {
        fView.CellAtPositionClamped(x, y, column, row, true);
    } else {
        // A position that hits no column or row yields 0, which is replaced by the last one.
        fView.CellAtPosition(x, y, column, row, true);
        if (*column == 0)
            *column = fView.GetColumnLimit();
        if (*row == 0)
            *row = fView.GetRowLimit();
    }
    if (fOrigin == 1)
        *row = std::max(*row, 1);
    if (fOrigin == 2)
        *column = std::max(*column, 1);
}

void VCellSelectionDragger::Move(VFrame*, VFrame*, int32_t, int32_t)
{
    // The mouse in the view's content: the press, the movement since, the
    // scrolling since.
    int32_t dx = 0, dy = 0;
    // The total movement since the press is used, not the step. A press at 30, moved by 50 with a
    // scroll position of 200, is at 280 in the content.
    GetDelta(&dx, &dy);
    const int64_t x = int64_t(fClickX) + dx + fTarget.GetScrollH();
    const int64_t y = int64_t(fClickY) + dy + fTarget.GetScrollV();
    const VCellViewKind kind = fTarget.Kind();
    const int64_t width = kind == VCellViewKind::kRowHeader ? fTarget.GetWidth() : fTarget.GetContentWidth();
    const int64_t height = kind == VCellViewKind::kColumnHeader ? fTarget.GetHeight() : fTarget.GetContentHeight();
    // Outside the content the last selection stays as it is.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    int32_t k = 0, r = 0;
    CellAt(int32_t(x), int32_t(y), true, &k, &r);
    const bool rows = fMode == 2 || fMode == 3, columns = fMode == 5 || fMode == 6, cells = fMode >= 8;
    // Nothing is reselected while the mouse stays in the same row, column or cell, as the mode
    // counts it. No outline redraw is needed either, because a row outline ignores the column and
    // a column outline ignores the row.
    if ((rows && r == fMouseRow) || (columns && k == fMouseColumn) || (cells && k == fMouseColumn && r == fMouseRow)
        || (!rows && !columns && !cells)) {
        fMouseColumn = k;
        fMouseRow = r;
        return;
    }
    int32_t currentColumn = 0, currentRow = 0;
    fView.GetCurrentCell(&currentColumn, &currentRow);
    const VCellRange range = rows ? Rows(fAdding ? fAnchorRow : currentRow, r)
        : columns                 ? Columns(fAdding ? fAnchorColumn : currentColumn, k)
                                  : Block(fAdding ? fAnchorColumn : currentColumn, fAdding ? fAnchorRow : currentRow, k, r);
    // Must run while fMouseColumn and fMouseRow still name the old cell, so that it covers the
    // outline already shown.
    DrawOutline();
    if (fAdding) {
        // Starting from the saved copy restores what the drag has left: adding from row 4 to 8 and
        // back to 6 returns rows 7 and 8 to their earlier state.
        VCellRangeList list = fStartSelection;
        if (fRemoving)
            range.SubtractFromList(list);
        else
            range.AddToList(list);
        fView.SelectList(list, 0, fRemoving ? -1 : fAnchorColumn, fRemoving ? -1 : fAnchorRow, true);
    } else {
        fView.Select(range, 0, -1, -1, true);
    }
    fMouseColumn = k;
    fMouseRow = r;
    DrawOutline();
}

void VCellSelectionDragger::NotifyMoved(int32_t dx, int32_t dy)
{
    // The outline is taken off before the content scrolls and drawn again at its new place.
    DrawOutline();
    VDragger::NotifyMoved(dx, dy);
    DrawOutline();
}

void VCellSelectionDragger::DrawOutline()
{
    // Only removing drags have an outline, so the other drags can make the same calls without
    // drawing.
    if (!fRemoving || !fShowFeedback)
        return;
    // What the drag would remove: the rows, the columns or the cells
    // between the first cell and the mouse's.
    const bool rows = fMode == 2 || fMode == 3, columns = fMode == 5 || fMode == 6;
    const VCellRange range = rows ? Rows(fAnchorRow, fMouseRow)
        : columns                 ? Columns(fAnchorColumn, fMouseColumn)
                                  : Block(fAnchorColumn, fAnchorRow, fMouseColumn, fMouseRow);
    fView.DrawRangeOutline(range, kOutlineThickness, true);
}
