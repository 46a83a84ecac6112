// The list box as the form editor shows it.
#include "forms/gridobject/LayoutGridView.h"

#include "forms/grid/GridData.h"

#include "framework/controls/VCellScrolledView.h"
#include "framework/controls/VDragger.h"
#include "framework/controls/VTextMenu.h"
#include "framework/core/VClic.h"
#include "framework/core/VHandleStream.h"
#include "framework/core/VText.h"
#include "framework/files/VMacResFile.h"
#include "framework/graphics/VPainter.h"
#include "framework/graphics/VPainterGuards.h"
#include "framework/graphics/VShape.h"
#include "framework/ui/LookHandlerTable.h"
#include "framework/ui/VCommand.h"
#include "framework/ui/VLookHandler.h"

#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>

namespace {

// Turns presses, menu commands and paint requests into the design view of a list box. Click finds
// the column under the mouse and hands it to the header or the cell handler, which change the
// selection, widths or order of columns and call VLayoutGrid along the way; its default selection
// and column methods call straight back into the view. Selected columns and selected headers are
// two flag vectors, and selecting in one clears the other. Clicks set anchorColumn, Shift ranges
// start at it and the menu's column commands in SendMessage act on it. DrawDesign gives the grid
// rows for the time of the drawing only.
constexpr uint32_t kLineColor = 0xAAAAAA;

// The flags of a range of columns in a mode (count 0: to the last; first
// 0 with count 0: every column).
void SetFlags(std::vector<bool>& flags, int32_t columns, int32_t first, int32_t count, int32_t mode)
{
    // Resizing first keeps the flags already set and starts new ones at false, so add and remove
    // work on a vector that covers the present columns.
    flags.resize(size_t(std::max(columns, 0)), false);
    if (mode == kLayoutSelectReplace)
        std::fill(flags.begin(), flags.end(), false);
    // Columns count from 1 and the vector from 0. With 5 columns, first 2 and count 3 set the
    // flags of columns 2 to 4; first 4 and count 9 stop at column 5.
    const int32_t from = first <= 0 ? 1 : first;
    const int32_t to = count <= 0 ? columns : std::min(columns, first + count - 1);
    for (int32_t n = from; n <= to; ++n)
        flags[size_t(n - 1)] = mode != kLayoutSelectRemove;
}

// A number below 1 or past the vector's end reads as not selected, so the vector may lag behind
// the column count, as it does before the first selection.
bool FlagOf(const std::vector<bool>& flags, int32_t column)
{
    return column >= 1 && size_t(column) <= flags.size() && flags[size_t(column - 1)];
}

// The drag of a header along the header row: it moves once the mouse lies
// more than 4 pixels from the press; the view shows where it would land.
class HeaderDragger final : public VDragger {
public:
    HeaderDragger(VLayoutGridView& view, const VClic& click, int32_t column)
        : VDragger(&view, click.X(), click.Y())
        , fView(view)
        , fColumn(column)
        , fX(click.X())
        , fStartX(click.X())
    {
    }
    // Runs while the mouse is dragged and leaves the offset and the landing place in the view's
    // public fields, from which the feedback is drawn. The view itself moves no column until the
    // drag has ended.
    void Move(VFrame*, VFrame*, int32_t, int32_t) override
    {
        int32_t dx = 0, dy = 0;
        GetDelta(&dx, &dy);
        fX = fStartX + dx;
        // Once set, fMoving stays set: with a press at 100, x 104 is still a click and 105 starts
        // the drag, and going back to 101 then remains a drag.
        if (std::abs(fX - fStartX) > kDragStart)
            fMoving = true;
        // An offset equal to the one already shown needs no new drawing, so purely vertical
        // movement costs nothing.
        if (!fMoving || fX - fStartX == fView.draggedColumnOffset)
            return;
        fView.draggedColumn = fColumn;
        fView.draggedColumnOffset = fX - fStartX;
        fView.draggedColumnInsertion = fView.ColumnInsertionIndex(fX);
        fView.LayoutObject()->RedrawNow();
    }
    bool Moving() const { return fMoving; }
    int32_t X() const { return fX; }

private:
    static constexpr int32_t kDragStart = 4;
    VLayoutGridView& fView;
    int32_t fColumn;
    int32_t fX;
    int32_t fStartX;
    bool fMoving = false;
};

} // namespace

// --- the layout object's defaults ---

void VLayoutGrid::SelectHeaders(VLayoutGridView& view, int32_t first, int32_t count, int32_t mode)
{
    view.SetHeaderFlags(first, count, mode);
}

void VLayoutGrid::SelectColumns(VLayoutGridView& view, int32_t first, int32_t count, int32_t mode)
{
    view.SetColumnFlags(first, count, mode);
}

void VLayoutGrid::AddColumns(VLayoutGridView& view, int32_t position, int32_t count, bool initialise)
{
    view.InsertColumns(position, count);
    // The new columns take the numbers from position on: position 2 with count 3 resets columns 2,
    // 3 and 4. They must be inserted before they can be reset, and the layout is refreshed once
    // after all of them.
    if (initialise)
        for (int32_t n = position; n < position + count; ++n)
            view.ResetColumn(n);
    view.ColumnsChanged(view.GetWidth());
}

void VLayoutGrid::RemoveColumns(VLayoutGridView& view, int32_t position, int32_t count)
{
    view.DeleteColumns(position, count);
    view.ColumnsChanged(view.GetWidth());
}

void VLayoutGrid::TrackContextMenu(VLayoutGridView&, VTextMenu& menu, int32_t x, int32_t y)
{
    // The choice reaches the view through the menu's SelectItem.
    (void)menu.TrackPopup(x, y, /*align=*/false);
}

// --- life ---

VLayoutGridView::VLayoutGridView(VView* parent, VLayoutGrid* layout)
    : VGridView(parent)
    , fLayout(layout)
{
    // fLayout is never null after this, so the other methods call it unchecked. The view deletes
    // only a layout it made itself; one passed in stays its owner's and must outlive the view's
    // use of it.
    if (fLayout == nullptr) {
        fOwnLayout = std::make_unique<VLayoutGrid>();
        fLayout = fOwnLayout.get();
    }
}

VLayoutGridView::~VLayoutGridView()
{
    // The menu goes before the commands it shows.
    fMenu.reset();
    for (std::unique_ptr<VCommand>& command : fCommands)
        command.reset();
}

// --- selection ---

bool VLayoutGridView::IsHeaderSelected(int32_t column) const
{
    return FlagOf(headerFlags, column);
}

bool VLayoutGridView::IsColumnSelected(int32_t column) const
{
    return FlagOf(columnFlags, column);
}

void VLayoutGridView::SetHeaderFlags(int32_t first, int32_t count, int32_t mode)
{
    SetFlags(headerFlags, GetColumnCount(), first, count, mode);
}

void VLayoutGridView::SetColumnFlags(int32_t first, int32_t count, int32_t mode)
{
    SetFlags(columnFlags, GetColumnCount(), first, count, mode);
}

// Counts over the present columns and not over the vector, so flags left beyond the last column do
// not count.
int32_t VLayoutGridView::CountSelectedHeaders() const
{
    int32_t count = 0;
    for (int32_t n = 1; n <= GetColumnCount(); ++n)
        count += IsHeaderSelected(n) ? 1 : 0;
    return count;
}

int32_t VLayoutGridView::CountSelectedColumns() const
{
    int32_t count = 0;
    for (int32_t n = 1; n <= GetColumnCount(); ++n)
        count += IsColumnSelected(n) ? 1 : 0;
    return count;
}

// --- input ---

void VLayoutGridView::Click(const VClic& click)
{
    // The geometry must be current before widths and row height are used for the hit test.
    SyncCellGeometry();
    // The column under the press; right of the last one, none.
    int32_t column = 0;
    // Each column owns its left edge but not its right one. With widths 50 and 30, x 49 hits
    // column 1, x 50 hits column 2 and x 80 hits none; a column of width 0 cannot be hit.
    for (int32_t n = 1, left = 0; n <= GetColumnCount(); ++n) {
        const int32_t width = ColumnWidth(n);
        if (click.X() >= left && click.X() < left + width) {
            column = n;
            break;
        }
        left += width;
    }
    const int32_t header = headerPanesShown ? headerHeight : 0;
    if (click.Y() < header) {
        ClickInColumnHeader(column, click);
        return;
    }
    // Rows count from 1 below the header: with a header of 20 and rows of 15, y 36 gives 1 + 16 /
    // 15, row 2.
    const int32_t row = 1 + (click.Y() - header) / RowHeight();
    ClickInCells(column, row, click);
}

// The row plays no part, since a press in any cell selects its whole column. Only presses count;
// the release is dropped at once.
void VLayoutGridView::ClickInCells(int32_t column, int32_t, const VClic& click)
{
    if (click.IsReleased())
        return;
    if (!IsColumnNumber(column)) {
        if (click.IsRightButton())
            ShowContextMenu(click.X(), click.Y(), /*columnCommands=*/false);
        return;
    }
    // Headers and columns are not selected together. First 1 with count 0 reaches every header,
    // and the anchor returns to 1 so that a Shift range does not start from a header chosen
    // earlier.
    if (CountSelectedHeaders() > 0) {
        fLayout->SelectHeaders(*this, 1, 0, kLayoutSelectRemove);
        anchorColumn = 1;
    }
    // A redraw waiting for Idle is dropped, because each path below asks for drawing itself.
    pendingFlags = 0;
    if (click.IsRightButton()) {
        fLayout->SelectColumns(*this, column, 1, kLayoutSelectReplace);
        anchorColumn = column;
        // Drawn at once, so that the new selection is on screen before the menu opens and holds
        // the control.
        fLayout->RedrawNow();
        ShowContextMenu(click.X(), click.Y(), /*columnCommands=*/true);
        return;
    }
    // Opening the method leaves the column selection and the anchor as they were.
    if (click.IsOptionKey()) {
        fLayout->EditColumnMethod(*this, column);
    } else if (click.IsShiftKey()) {
        // The range runs either way from the anchor: anchor 5 and a press on 3 give first 3 and
        // count 3, columns 3 to 5. The anchor stays, so the next Shift press pivots around the
        // same column.
        const int32_t from = std::min(anchorColumn, column);
        fLayout->SelectColumns(*this, from, std::abs(anchorColumn - column) + 1, kLayoutSelectReplace);
    } else if (click.IsCommandKey()) {
        fLayout->SelectColumns(*this, column, 1, IsColumnSelected(column) ? kLayoutSelectRemove : kLayoutSelectAdd);
        anchorColumn = column;
    } else {
        fLayout->SelectColumns(*this, column, 1, kLayoutSelectReplace);
        anchorColumn = column;
        if (click.IsDoubleClick())
            fLayout->RefreshPropertyPalette();
    }
    Redraw();
}

// Returns true when the press belonged to a border, even if no width came of it; the caller then
// neither selects nor drags the header.
bool VLayoutGridView::ResizeAtBorder(const VClic& click)
{
    VCellScrolledView* header = GetColumnHeaderView();
    if (header == nullptr)
        return false;
    int32_t sx = 0, sy = 0;
    header->GetScrollPosition(&sx, &sy);
    int32_t edge = 0, width = 0;
    // The click is in view coordinates and the edges are looked up in scrolled ones: x 40 with the
    // header scrolled by 25 is looked up at 65.
    if (!FindColumnEdge(click.X() + sx, &edge, &width) || !IsColumnNumber(edge) || !GetColumn(edge)->shown)
        return false;
    int32_t newWidth = 0;
    if (!TrackColumnResize(*header, click, &edge, &newWidth))
        return true;
    if (newWidth >= 0 && IsColumnNumber(edge)) {
        // The designer sizes any column, also one the run time keeps.
        VGridColumn* sized = GetColumn(edge);
        // The stretched column is put back before the new width is stored, so that the restoring
        // cannot overwrite it.
        RestoreStretchedColumn();
        // A negative limit means none, which gives the range 0 to 32000, within int16_t. Should
        // the maximum lie below the minimum, the minimum wins: limits 50 and 20 give 50, and
        // std::clamp never gets a reversed range.
        const int16_t low = sized->minWidth >= 0 ? sized->minWidth : 0;
        const int16_t high = sized->maxWidth >= 0 ? sized->maxWidth : 32000;
        sized->width = int16_t(std::clamp<int32_t>(newWidth, low, std::max(low, high)));
        ColumnsChanged(GetWidth());
        SyncCellGeometry();
    }
    fLayout->RefreshPropertyPalette();
    fLayout->ColumnSizeChanged(edge);
    return true;
}

int32_t VLayoutGridView::TrackHeaderDrag(const VClic& click, int32_t column)
{
    HeaderDragger drag(*this, click, column);
    // Only horizontal movement matters for a header.
    drag.SetNotifyTarget(GetCellArea(), /*noHorizontal=*/false, /*noVertical=*/true);
    drag.Run();
    // The feedback is cleared for a plain click too, before the result is looked at.
    ClearDropFeedback();
    if (!drag.Moving())
        return 0;
    // The design view locks no column.
    const int32_t locked = lockedColumns;
    // The locked count is set to 0 only while the target is worked out, and must be put back
    // because it is part of the design.
    lockedColumns = 0;
    const int32_t target = ColumnMoveTarget(column, drag.X());
    lockedColumns = locked;
    return target;
}

void VLayoutGridView::ClickInColumnHeader(int32_t column, const VClic& click)
{
    if (!IsColumnNumber(column)) {
        if (click.IsRightButton())
            ShowContextMenu(click.X(), click.Y(), /*columnCommands=*/false);
        return;
    }
    // The border comes before selection, so a resize leaves the selected headers and the anchor
    // alone. A right press skips it and always reaches the menu.
    if (!click.IsRightButton() && ResizeAtBorder(click))
        return;
    if (CountSelectedColumns() > 0) {
        fLayout->SelectColumns(*this, 1, 0, kLayoutSelectRemove);
        anchorColumn = 1;
    }
    if (click.IsRightButton()) {
        fLayout->SelectHeaders(*this, column, 1, kLayoutSelectReplace);
        anchorColumn = column;
        fLayout->RedrawNow();
        ShowContextMenu(click.X(), click.Y(), /*columnCommands=*/true);
        return;
    }
    if (click.IsShiftKey()) {
        // The same range rule as in ClickInCells; the early return keeps the anchor for the next
        // Shift press.
        const int32_t from = std::min(anchorColumn, column);
        fLayout->SelectHeaders(*this, from, std::abs(anchorColumn - column) + 1, kLayoutSelectReplace);
        Redraw();
        return;
    }
    int32_t landed = column;
    if (click.IsCommandKey()) {
        fLayout->SelectHeaders(*this, column, 1, IsHeaderSelected(column) ? kLayoutSelectRemove : kLayoutSelectAdd);
    } else {
        fLayout->SelectHeaders(*this, column, 1, kLayoutSelectReplace);
        // The drag below runs its own loop until the release, so the selected header has to be
        // drawn before it starts.
        fLayout->RedrawNow();
        const int32_t target = TrackHeaderDrag(click, column);
        if (target > 0) {
            // The view's column moves first, so the layout object's MoveColumn already finds the
            // new order. The selection follows under the new number, and the anchor ends there as
            // well.
            MoveColumn(column, target);
            ColumnsChanged(GetWidth());
            fLayout->MoveColumn(column, target);
            fLayout->SelectHeaders(*this, target, 1, kLayoutSelectReplace);
            fLayout->ListBoxChanged();
            landed = target;
        } else if (click.IsDoubleClick()) {
            fLayout->RefreshPropertyPalette();
        }
    }
    anchorColumn = landed;
    Redraw();
}

// --- the context menu ---

void VLayoutGridView::MakeMenu()
{
    // Made once, on first use, and kept for the life of the view.
    if (fMenu != nullptr)
        return;
    // The index is the command number less kLayoutGridMenu; Command relies on this order, so
    // number 103 is found at index 3.
    for (int32_t i = 0; i < 5; ++i)
        fCommands[i] = std::make_unique<VCommand>(kLayoutGridMenu + i);
    VMacResFile file{TbCurResFile()};
    fMenu = std::make_unique<VTextMenu>(this, kLayoutGridMenu, &file, int16_t(kLayoutGridMenu));
}

// Null for a number outside 100 to 104, and for all numbers until MakeMenu has run.
VCommand* VLayoutGridView::Command(int32_t number) const
{
    return number >= kLayoutGridMenu && number <= kLayoutGridShowHidden ? fCommands[number - kLayoutGridMenu].get()
                                                                        : nullptr;
}

void VLayoutGridView::ShowContextMenu(int32_t x, int32_t y, bool columnCommands)
{
    MakeMenu();
    // Only duplicating and deleting need a column; inserting is left alone, since it also works in
    // an empty list box.
    Command(kLayoutGridDuplicateColumn)->SetEnabled(columnCommands, 0);
    Command(kLayoutGridDeleteColumn)->SetEnabled(columnCommands, 0);
    Command(kLayoutGridShowHidden)->SetLongValue(nullptr, showHiddenColumns ? 1 : 0, 0);
    // The popup is tracked in global coordinates, so the view's origin is added to the point.
    int32_t gx = 0, gy = 0;
    GetGlobalOrigin(&gx, &gy);
    fLayout->TrackContextMenu(*this, *fMenu, gx + x, gy + y);
}

VCommand* VLayoutGridView::FindCommand(int32_t number)
{
    if (VCommand* command = Command(number))
        return command;
    return nullptr;
}

// Writes the source column to a handle in memory and reads it back into the target, so the copy
// covers what the column's stored form holds. If either column does not exist, nothing happens.
void VLayoutGridView::CopyColumnAttributes(int32_t from, int32_t to)
{
    VGridColumn* source = GetColumn(from);
    VGridColumn* target = GetColumn(to);
    if (source == nullptr || target == nullptr)
        return;
    Handle bytes = nullptr;
    {
        // The block ends the writer before the reader opens the same handle.
        VHandleStream out(&bytes);
        if (out.OpenWriting() != 0)
            return;
        const int16_t written = source->WriteToStream(out, 0);
        (void)out.CloseWriting(true);   // a memory stream closes without error
        if (written != 0) {
            if (bytes != nullptr)
                TbDisposeHandle(bytes);
            return;
        }
    }
    {
        VHandleStream in(&bytes);
        if (in.OpenReading() == 0) {
            // A column read from what a column wrote reads whole.
            (void)target->ReadFromStream(in, 0);
            (void)in.CloseReading();
        }
    }
    // The handle outlives both streams and is freed here.
    if (bytes != nullptr)
        TbDisposeHandle(bytes);
}

uint8_t VLayoutGridView::SendMessage(VFrame* sender, int32_t code, intptr_t data)
{
    switch (code) {
    case kLayoutGridInsertColumn:
    case kLayoutGridDuplicateColumn:
    case kLayoutGridDeleteColumn: {
        // The anchor may point past the end after deletions: anchor 5 with 3 columns becomes 3.
        // With no columns it becomes 1, which is no column, so a delete does nothing and an insert
        // goes to position 1.
        const int32_t anchor = std::clamp(anchorColumn, 1, std::max(1, GetColumnCount()));
        // Named before the change, because the name applies to the next one.
        fLayout->NameUndoStep(kLayoutGridUndoMessage);
        if (code == kLayoutGridDeleteColumn) {
            if (IsColumnNumber(anchor))
                fLayout->RemoveColumns(*this, anchor, 1);
        } else {
            const int32_t position = IsColumnNumber(anchor) ? anchor : GetColumnCount() + 1;
            fLayout->AddColumns(*this, position, 1, /*initialise=*/true);
            // The new column takes the source's place and pushes it one to the right: duplicating
            // column 2 makes a new 2, and the source is now 3. In an empty list box there is no
            // source, and the command only inserts.
            if (code == kLayoutGridDuplicateColumn && IsColumnNumber(position + 1)) {
                CopyColumnAttributes(position + 1, position);
                // The copy does not share the source's method. A result of 0, which the default
                // gives, leaves it without one.
                if (const int16_t method = GetColumn(position + 1)->method; method != 0)
                    GetColumn(position)->method = fLayout->DuplicateColumnMethod(method);
            }
        }
        columnFlags.resize(size_t(GetColumnCount()), false);
        headerFlags.resize(size_t(GetColumnCount()), false);
        ApplyShownFlags();
        fLayout->ListBoxChanged();
        Redraw();
        return 0;
    }
    case kLayoutGridShowHidden:
        SetShowHiddenColumns();
        return 0;
    // The menu's own number carries no action; it is answered here and not passed to the grid.
    case kLayoutGridMenu:
        return 0;
    default:
        return VGridView::SendMessage(sender, code, data);
    }
}

void VLayoutGridView::SetShowHiddenColumns()
{
    SetShowHiddenColumns(!showHiddenColumns);
}

void VLayoutGridView::SetShowHiddenColumns(bool value)
{
    showHiddenColumns = value;
    ApplyShownFlags();
    Redraw();
}

void VLayoutGridView::ApplyShownFlags()
{
    RestoreStretchedColumn();
    for (int32_t n = 1; n <= GetColumnCount(); ++n)
        if (GetColumn(n)->visible == 0)
            GetColumn(n)->shown = showHiddenColumns;
    ColumnsChanged(GetWidth());
}

bool VLayoutGridView::IsColumnShownInDesign(int32_t column) const
{
    const VGridColumn* c = GetColumn(column);
    return c != nullptr && c->shown;
}

void VLayoutGridView::SetColumnVisibleProperty(int32_t column, bool visible)
{
    if (VGridColumn* c = GetColumn(column)) {
        c->visible = visible ? 1 : 0;
        ApplyShownFlags();
    }
}

// --- the frame's hooks ---

void VLayoutGridView::Idle()
{
    // Not passed on: the view's panes have nothing to do at idle time.
    if ((pendingFlags & kLayoutGridPendingRedraw) != 0) {
        // Drawing comes first and then all pending flags are cleared, so one request gives one
        // redraw.
        fLayout->RedrawNow();
        pendingFlags = 0;
    }
}

void VLayoutGridView::Invalidate(int32_t x, int32_t y, int32_t width, int32_t height, int16_t)
{
    // The form draws in its own coordinates: with the view at 30, 40, the point 5, 6 becomes 35,
    // 46.
    const VRect place = Frame();
    fLayout->InvalidateArea(x + place.X(), y + place.Y(), width, height);
}

void VLayoutGridView::Redraw()
{
    Invalidate(0, 0, GetWidth(), GetHeight(), 0);
}

void VLayoutGridView::DrawCell(VPainter& painter, int32_t n, int32_t row, int32_t x, int32_t y, int32_t w,
    int32_t rowHeight, int32_t)
{
    const VGridColumn* column = GetColumn(n);
    if (column == nullptr || w <= 0)
        return;
    VLookHandler* look = GetCurrentLookHandler();
    const bool selected = IsColumnSelected(n);
    // A negative colour means none set: the background falls back to white, and the text colour
    // below to black.
    const int32_t back = column->colors.ForRow(row);
    SetGridFill(painter, selected ? GridLookRgb(look, kLookColorSelection, 0x0A246A) : (back < 0 ? 0xFFFFFFu : uint32_t(back)));
    const bool lastShown = n == GetLastShownColumn();
    // The fill leaves one pixel at the right and bottom for the grid lines drawn last. The last
    // shown column has no vertical line and is filled to its full width.
    painter.FillRectXYWH(x, y, verticalLines && !lastShown ? w - 1 : w, horizontalLines ? rowHeight - 1 : rowHeight);
    // The first row names the column's array.
    if (row == 1) {
        if (const VGridVarData* data = column->VarData()) {
            const std::u16string name = data->GetVariableName();
            VGridFont font;
            column->GetEffectiveFont(&font);
            painter.UseStandardFont(0);
            painter.SetFontSize(font.size > 0 ? font.size : 9, false);
            painter.SetFontStyle(font.style);
            const uint32_t text = selected ? GridLookRgb(look, kLookColorSelectedText, 0xFFFFFF)
                                           : (font.color < 0 ? 0u : uint32_t(font.color) & 0xFFFFFF);
            painter.SetTextRGB(uint8_t(text >> 16), uint8_t(text >> 8), uint8_t(text));
            VText value;
            value.FromUniChars(reinterpret_cast<const UniChar*>(name.data()), 0, int32_t(name.size()));
            // The text keeps 2 pixels free on each side, so a width of 100 leaves 96; below 4 the
            // width stays at 0 and does not turn negative.
            painter.DrawTextInBox(value, 0, 1, x + 2, y, std::max(0, w - 4), rowHeight, /*truncate=*/true);
        }
    }
    painter.SetLineRGB(uint8_t(kLineColor >> 16), uint8_t(kLineColor >> 8), uint8_t(kLineColor));
    if (verticalLines && !lastShown)
        painter.DrawLine(x + w - 1, y, x + w - 1, y + rowHeight - 1);
    if (horizontalLines)
        painter.DrawLine(x, y + rowHeight - 1, x + w - 1, y + rowHeight - 1);
}

void VLayoutGridView::SyncDesignGeometry(int32_t height)
{
    SyncCellGeometry();
    // The design has no values: as many rows as the height shows.
    fDesignRows = std::max(1, VisibleRowCount(height) + 1);
    VCellView::InsertRows(1, fDesignRows, /*adjustSelection=*/false);
}

void VLayoutGridView::DrawDesign(VPainter& painter, int32_t left, int32_t top, int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return;
    // Resized only when the size differs, without invalidating, since the drawing follows right
    // away.
    if (GetWidth() != width || GetHeight() != height)
        Resize(width, height, kInvalidateNone);
    SyncDesignGeometry(height);
    // Everything is clipped to the list box's rectangle, and each pane's clip only narrows that,
    // so nothing spills onto the form.
    VPainterClipSaver clip(painter);
    painter.ClipToRect(VShape(left, top, width, height), /*intersect=*/true);
    painter.SetTextMode(kTextTransparent);
    SetGridFill(painter, 0xFFFFFF);
    painter.FillRectXYWH(left, top, width, height);
    for (VCellScrolledView* pane : {headerPanesShown ? GetColumnHeaderView() : nullptr, GetCellArea()}) {
        if (pane == nullptr)
            continue;
        int32_t px = 0, py = 0, sx = 0, sy = 0;
        GetPanePosition(*pane, &px, &py);
        pane->GetScrollPosition(&sx, &sy);
        VPainterClipSaver paneClip(painter);
        painter.ClipToRect(VShape(left + px, top + py, pane->GetWidth(), pane->GetHeight()), /*intersect=*/true);
        // Cells draw from their own zero point, so the origin is the pane's place less its scroll:
        // left 10, pane at 0 and scroll 25 give -15.
        VPainterOriginGuard origin(painter, left + px - sx, top + py - sy);
        pane->DrawCells(painter, nullptr);
    }
    // After the panes, so that the drag feedback lies on top of both.
    DrawDragFeedback(painter, left, top);
    // The geometry goes back to the grid's (no rows) for the hit tests.
    SyncCellGeometry();
}
