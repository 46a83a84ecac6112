/*
 * Keeps the grid's column list, its row-control and selection arrays, and the width lent to the
 * last shown column. Columns are numbered from 1 and stored from 0. Operations that change the
 * list first take back the stretched width, then edit the list, and finish with SyncCellGeometry
 * so that the underlying cell view matches. Rows are not stored: their count comes from the
 * columns' arrays, and their selection is read from and written to a separate array.
 */
#include "forms/grid/GridView.h"

#include "forms/grid/GridEditors.h"

#include "framework/ui/LookHandlerTable.h"
#include "framework/ui/VLookHandler.h"

#include <algorithm>

namespace {

// A bar's thickness when no look answers.
constexpr int32_t kDefaultBarThickness = 16;

} // namespace

VGridView::VGridView(VView* parent, const VShape* bounds)
    : VCellView(parent, bounds, /*columns=*/0, /*rows=*/0, /*rowHeaders=*/false, /*columnHeaders=*/true,
          /*footers=*/false)
{
    SyncCellGeometry();
}

// Defined here because the header only forward-declares the editor class its unique_ptr owns, and
// deleting it needs the full type.
VGridView::~VGridView() = default;

// The column stays owned by the grid. Each one is allocated separately, so inserting or moving
// others leaves this pointer valid; deleting the column ends it.
VGridColumn* VGridView::GetColumn(int32_t n) const
{
    return IsColumnNumber(n) ? fColumns[size_t(n - 1)].get() : nullptr;
}

VGridHeader* VGridView::GetHeader(int32_t n) const
{
    VGridColumn* column = GetColumn(n);
    return column != nullptr ? &column->Header() : nullptr;
}

// The sum is taken in 64 bits so that a huge count cannot wrap past the limit. With 3 columns,
// position 9 and count 2, the position becomes 4 and the new columns are 4 and 5.
void VGridView::InsertColumns(int32_t position, int32_t count, bool)
{
    if (count <= 0 || position < 1 || GetColumnCount() + int64_t(count) > kGridMaxColumns)
        return;
    // Past the end: appended.
    position = std::min(position, GetColumnCount() + 1);
    RestoreStretchedColumn();
    for (int32_t i = 0; i < count; ++i) {
        fColumns.insert(fColumns.begin() + (position - 1 + i), std::make_unique<VGridColumn>(120));
        ResetColumn(position + i);
        // The new header starts in the view's default font, aligned by
        // its value kind.
        VGridFont headerFont(defaultFont);
        headerFont.alignment = kGridAlignDefault;
        GetHeader(position + i)->SetFont(headerFont, kGridAllParts);
    }
    // The pressed headers keep their entries; the new ones are released.
    headerFlags.resize(fColumns.size(), false);
    SyncCellGeometry();
}

void VGridView::DeleteColumns(int32_t first, int32_t count, bool, bool)
{
    if (!IsColumnNumber(first) || count <= 0)
        return;
    // Cut to the columns that exist: with 5 columns, first 4 and count 10 leave 2 to delete. The
    // edit handling must come before the erase, while the edited column still exists under its old
    // number.
    count = std::min(count, GetColumnCount() - first + 1);
    // An edit in the range ends (committed); one after it moves along.
    if (IsEditing() && editColumn >= first && editColumn < first + count) {
        // An edit the method or the column's lists refuse is dropped with
        // the columns.
        if (!CloseEdit(editColumn, /*commit=*/true) && IsEditing())
            (void)CloseEdit(editColumn, /*commit=*/false);
    } else if (IsEditing() && editColumn >= first + count) {
        // Deleting columns 2 and 3 while column 5 is edited makes the edited column 3.
        editColumn -= count;
    }
    RestoreStretchedColumn();
    fColumns.erase(fColumns.begin() + (first - 1), fColumns.begin() + (first - 1 + count));
    headerFlags.resize(fColumns.size(), false);
    if (sortColumn >= first)
        sortColumn = 0;
    SyncCellGeometry();
}

void VGridView::MoveColumn(int32_t from, int32_t to)
{
    if (!IsColumnNumber(from) || !IsColumnNumber(to) || from == to)
        return;
    RestoreStretchedColumn();
    auto column = std::move(fColumns[size_t(from - 1)]);
    fColumns.erase(fColumns.begin() + (from - 1));
    // After the erase, index to - 1 is right in both directions: moving 2 to 4 turns A B C D into
    // A C D B. The sort column follows its column, so a sort on C goes from 3 to 2.
    fColumns.insert(fColumns.begin() + (to - 1), std::move(column));
    if (sortColumn == from)
        sortColumn = to;
    else if (from < to && sortColumn > from && sortColumn <= to)
        --sortColumn;
    else if (from > to && sortColumn >= to && sortColumn < from)
        ++sortColumn;
    SyncCellGeometry();
}

// The header is left alone; InsertColumns sets its font separately.
void VGridView::ResetColumn(int32_t n)
{
    VGridColumn* column = GetColumn(n);
    if (column == nullptr)
        return;
    column->width = 120;
    column->minWidth = 10;
    column->maxWidth = 32000;
    // An existing data object is kept and only its declared type is reset below, so a reset does
    // not replace the object.
    if (column->VarData() == nullptr)
        column->SetData(std::make_unique<VGridVarData>());
    column->VarData()->SetDeclaredType(1);
    column->SetFormat(VGridFormat(), kGridAllParts);
    column->SetFont(defaultFont, kGridAllParts);
    column->colors = defaultColors;
}

// 0 when every column is hidden or there are none; ColumnsChanged then stretches nothing.
int32_t VGridView::GetLastShownColumn() const
{
    for (int32_t n = GetColumnCount(); n >= 1; --n)
        if (fColumns[size_t(n - 1)]->shown)
            return n;
    return 0;
}

void VGridView::SetRowArray(int32_t kind, const std::u16string& name)
{
    if (kind < 0 || kind > 2)
        return;
    fRowArrays[kind].reset();
    if (!name.empty())
        fRowArrays[kind] = std::make_unique<VGridVarData>(name, kGridScopeUnbound);
}

VGridVarData* VGridView::RowArray(int32_t kind) const
{
    return kind >= 0 && kind <= 2 ? fRowArrays[kind].get() : nullptr;
}

void VGridView::SetSelectionVariable(const std::u16string& name, uint8_t scope)
{
    fSelection.reset();
    if (!name.empty()) {
        fSelection = std::make_unique<VGridVarData>(name, scope);
        fSelection->SetDeclaredType(7);
        fSelection->PrepareVariable();
    }
}

// Any earlier stretch is undone first, so repeated calls measure real widths and do not add up.
// With a pane of 416, a bar of 16 and two columns of 120, 160 is left over: the last column
// becomes 280 and 120 is remembered.
void VGridView::ColumnsChanged(int32_t paneWidth)
{
    RestoreStretchedColumn();
    int32_t last = GetLastShownColumn();
    // The vertical bar takes its width from the pane.
    if (verticalScrollBar) {
        const VLookHandler* look = GetCurrentLookHandler();
        paneWidth -= look != nullptr ? look->GetMetric(kLookMetricScrollBarThickness) : kDefaultBarThickness;
    }
    if (last == 0 || paneWidth <= 0)
        return;
    int32_t total = 0;
    for (int32_t n = 1; n <= GetColumnCount(); ++n)
        if (fColumns[size_t(n - 1)]->shown)
            total += std::max<int32_t>(fColumns[size_t(n - 1)]->width, 0);
    if (total >= paneWidth)
        return;
    VGridColumn* column = GetColumn(last);
    fStretchedColumn = last;
    fStretchedWidth = column->width;
    column->width = int16_t(std::min<int32_t>(column->width + (paneWidth - total), 32000));
}

// The stretch is remembered by column number, so this must run before columns are inserted,
// deleted or moved; otherwise the saved width would go to another column. With no stretch the
// number is -1, GetColumn gives null and no width changes.
void VGridView::RestoreStretchedColumn()
{
    if (VGridColumn* column = GetColumn(fStretchedColumn))
        column->width = fStretchedWidth;
    fStretchedColumn = -1;
    fStretchedWidth = -1;
}

int16_t VGridView::StoredWidth(int32_t n) const
{
    VGridColumn* column = GetColumn(n);
    if (column == nullptr)
        return -1;
    return n == fStretchedColumn ? fStretchedWidth : column->width;
}

// Arrays of 5, 3 and 8 elements give 3 rows. The starting -1 means no array seen yet and ends as
// 0, while a real count of 0 keeps the grid empty.
int32_t VGridView::GetRowCount() const
{
    // A row shows an element of every column: the shortest array decides.
    int32_t rows = -1;
    for (const auto& column : fColumns)
        if (const VGridVarData* data = column->VarData())
            rows = rows < 0 ? data->GetElementCount() : std::min(rows, data->GetElementCount());
    return std::max(rows, 0);
}

bool VGridView::IsRowSelected(int32_t row) const
{
    return fSelection != nullptr && row >= 1 && fSelection->GetBoolElement(row);
}

bool VGridView::SelectRows(int32_t first, int32_t count, int32_t mode)
{
    if (fSelection == nullptr)
        return false;
    int32_t rows = GetRowCount();
    // A short selection array is grown first so that every shown row has an element to set.
    // Growing alone does not count as a change in the answer.
    if (fSelection->GetElementCount() < rows)
        fSelection->Resize(rows);
    int32_t size = fSelection->GetElementCount();
    int32_t last = first + count - 1;
    if (first <= 0) {
        first = 1;
        // "Every row" cannot be added in one-row mode, so only row 1 is taken then.
        last = mode == 1 && selectionMode == 1 ? 1 : size;
    }
    bool changed = false;
    // The whole array is walked, not just the range, because replacing, or adding in one-row mode,
    // must also clear rows outside it. With rows 1 and 5 selected, first 2 and count 2, mode 0
    // leaves 2 and 3, while mode 1 in several-rows mode leaves 1, 2, 3 and 5.
    for (int32_t row = 1; row <= size; ++row) {
        bool inside = row >= first && row <= last;
        bool was = fSelection->GetBoolElement(row);
        bool now = was;
        if (mode == 0)
            now = inside;
        else if (mode == 1)
            now = inside || (selectionMode == 1 ? false : was);
        else if (mode == 2 && inside)
            now = false;
        if (now != was) {
            fSelection->SetBoolElement(row, now);
            changed = true;
        }
    }
    return changed;
}

// Counts over the selection array's own length, which may be longer than the rows shown.
int32_t VGridView::CountSelectedRows() const
{
    if (fSelection == nullptr)
        return 0;
    int32_t count = 0;
    for (int32_t row = 1, size = fSelection->GetElementCount(); row <= size; ++row)
        count += fSelection->GetBoolElement(row) ? 1 : 0;
    return count;
}
