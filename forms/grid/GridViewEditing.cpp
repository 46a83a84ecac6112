// Editing a running list box's cells: the cell being edited and its text
// editor, the keys that move between cells, commit and cancel, the in-cell
// check boxes and drop-downs and the values they give, the deferred start
// of editing after a slow second click, and the moves of rows and columns
// by dragging. Every change is reported to the form's methods in the order
// they see it: a changed value (20) before the leaving of the cell (14).
#include "forms/grid/GridEditors.h"
#include "forms/grid/GridView.h"

#include "framework/controls/VCellScrolledView.h"
#include "framework/ui/VKeySwitch.h"

#include <algorithm>

namespace {

// Two values of a cell the same: strings as texts, the rest by value.
bool SameValue(const GridCellValue& a, const GridCellValue& b)
{
    if (a.kind == 8 || b.kind == 8)
        return a.kind == b.kind && a.text == b.text;
    if (a.kind == 1 || b.kind == 1)
        return a.kind == b.kind && a.boolean == b.boolean;
    if (a.kind == 7 || b.kind == 7)
        return a.kind == b.kind && a.day == b.day && a.month == b.month && a.year == b.year;
    return a.number == b.number;
}

// The empty value of a kind (element 0 of an array that had no element).
GridCellValue EmptyValue(int32_t kind)
{
    GridCellValue value;
    value.kind = kind;
    return value;
}

} // namespace

int32_t GridColumnTarget(int32_t insertionIndex, int32_t source)
{
    if (insertionIndex == 0 || insertionIndex == source || insertionIndex == source + 1)
        return 0;
    return source < insertionIndex ? insertionIndex - 1 : insertionIndex;
}

int32_t VGridView::ColumnInsertionIndex(int32_t x) const
{
    const VCellScrolledView* cells = GetCellArea();
    int32_t sx = 0, sy = 0;
    if (cells != nullptr)
        cells->GetScrollPosition(&sx, &sy);
    int32_t content = 0;
    for (int32_t n = 1; n <= GetColumnCount(); ++n)
        content += ColumnWidth(n);
    const int32_t visible = cells != nullptr ? cells->GetWidth() : GetWidth();
    const int32_t limit = std::min(content, visible);
    if (x <= 0 || x >= limit)
        return 0;
    const int32_t at = x + sx;
    for (int32_t n = 1; n <= GetColumnCount(); ++n) {
        const int32_t width = ColumnWidth(n);
        if (width <= 0)
            continue;
        const int32_t left = ColumnLeft(n);
        if (at >= left && at < left + width)
            return at - left > width / 2 ? n + 1 : n;
    }
    return 0;
}

int32_t VGridView::ColumnMoveTarget(int32_t source, int32_t x) const
{
    const int32_t index = ColumnInsertionIndex(x);
    if (!IsColumnNumber(source) || source <= lockedColumns || index <= lockedColumns)
        return 0;
    return GridColumnTarget(index, source);
}

void VGridView::PrepareRunningColumns()
{
    for (int32_t n = 1; n <= GetColumnCount(); ++n) {
        VGridColumn& column = *GetColumn(n);
        column.shown = column.visible != 0;
        column.inCellControls = 1;
        if (VGridVarData* data = column.VarData())
            data->PrepareVariable();
        column.Header().PrepareVariable();
    }
    // The row-control arrays the list box names hold one long integer per
    // row: an undefined one is made such an array, and one of another
    // kind is replaced by an empty one; the next update gives it a "no
    // setting" element for every row.
    for (const auto& array : fRowArrays) {
        if (array == nullptr || !array->Variable().IsBound())
            continue;
        array->SetDeclaredType(5);
        array->PrepareVariable();
        const uint8_t kind = array->GetArrayKind();
        if (kind != kGridUndefined && kind != kGridArrayLong)
            // A variable that cannot be replaced stays as it was: the rows
            // then draw without settings.
            (void)GridVariables().ResizeArray(array->Variable(), kGridArrayLong, 0);
    }
    SyncCellGeometry();
}

void VGridView::SetCurrentRow(int32_t row)
{
    for (int32_t n = 1; n <= GetColumnCount(); ++n)
        if (VGridData* data = GetColumn(n)->Data())
            data->SetCurrentRow(row, false);
    if (fSelection != nullptr)
        fSelection->SetCurrentRow(row, false);
    for (const auto& array : fRowArrays)
        if (array != nullptr)
            array->SetCurrentRow(row, false);
}

bool VGridView::CellRect(int32_t column, int32_t row, int32_t* x, int32_t* y, int32_t* width, int32_t* height)
{
    if (!IsColumnNumber(column) || row < 1 || row > GetRowCount())
        return false;
    SyncCellGeometry();
    const VCellScrolledView& cells = *GetCellArea();
    int32_t px = 0, py = 0, sx = 0, sy = 0;
    GetPanePosition(cells, &px, &py);
    cells.GetScrollPosition(&sx, &sy);
    *x = px + ColumnLeft(column) - sx;
    *y = py + GetRowPosition(row, /*scaled=*/true) - sy;
    *width = ColumnWidth(column);
    *height = RowHeight();
    return *width > 0;
}

// --- editing ---

bool VGridView::BeginEdit(int32_t column, int32_t row)
{
    VGridColumn* c = GetColumn(column);
    if (c == nullptr || !c->IsEnterable() || IsEditing() || row < 1 || row > GetRowCount())
        return false;
    if (c->AcceptsTextEntry()) {
        VGridData* data = c->Data();
        std::unique_ptr<VGridInputTextBox> box;
        if (c->choiceList != -1) {
            // The choice list's texts; a list that does not load offers none.
            std::vector<std::u16string> texts;
            (void)GridVariables().LoadListTexts(c->choiceList, &texts); // see above
            box = std::make_unique<VGridInputTextBoxWithDropDown>(data->GetValueKind(), c->entryFilter,
                std::move(texts));
        } else {
            box = std::make_unique<VGridInputTextBox>(data->GetValueKind(), c->entryFilter);
        }
        box->bottomLine = horizontalLines;
        box->rightLine = verticalLines && column != GetLastShownColumn();
        VGridFormat format;
        c->GetEffectiveFormat(&format);
        box->SetDateFormat(format.dateFormat);
        box->Editor().requiredList = c->requiredList;
        box->Editor().excludedList = c->excludedList;
        box->Editor().choiceList = c->choiceList;
        GridCellValue value;
        if (data->GetCellValue(row, &value)) {
            box->SetStartValue(value);
            box->SetValue(value, /*selectAll=*/true);
        }
        // The text stands where the cell draws it: the column's alignment,
        // or by the kind of its values (numbers, times and dates right).
        VGridFont font;
        c->GetEffectiveFont(&font);
        const int32_t alignment
            = font.alignment == kGridAlignDefault ? DefaultAlignmentForKind(data->GetValueKind()) : font.alignment;
        const NativeRichAlign align = alignment == kGridAlignRight
            ? NativeRichAlign::kRight
            : (alignment == kGridAlignCenter ? NativeRichAlign::kCentre : NativeRichAlign::kLeft);
        (void)box->Editor().SetAlignment(align, kTextEditScopeAll);   // the whole text: a scope it always takes
        box->SelectAll();
        box->SetModified(false);
        fEditor = std::move(box);
    }
    editColumn = column;
    editRow = row;
    return true;
}

bool VGridView::EnterCell(int32_t column, int32_t row, GridEventDelegate& events)
{
    if (!BeginEdit(column, row))
        return false;
    (void)events.GridEvent(kGridEventGettingFocus, column);   // a notice: no reaction of the list box to stop
    return true;
}

bool VGridView::CommitEdit()
{
    fEditRefused = false;
    if (!IsEditing() || fEditor == nullptr || !fEditor->IsModified())
        return false;
    VGridColumn* c = GetColumn(editColumn);
    if (c == nullptr || c->Data() == nullptr || !c->AcceptsTextEntry())
        return false;
    // The text is read as a field's entry is, with the column's lists: a
    // text that gives no value, or one a list refuses, shows its alert and
    // stays in the editor to be corrected.
    GridCellValue read;
    const int32_t status = fEditor->ReadValue(&read);
    if (status == kGridEntryRefused) {
        fEditRefused = true;
        return false;
    }
    const std::optional<GridCellValue> value = status == kGridEntryTaken ? std::optional<GridCellValue>(read)
                                                                         : fEditor->GetValue();
    if (!value.has_value()) {
        fEditRefused = true;   // no value of the kind: the typing stays
        return false;
    }
    const std::optional<GridCellValue>& start = fEditor->StartValue();
    if (start.has_value() && SameValue(*start, *value))
        return false;
    if (status == kGridEntryNotRead && (c->requiredList != -1 || c->excludedList != -1)
        && !GridVariables().AcceptListEntry(c->requiredList, c->excludedList, *value)) {
        fEditRefused = true;
        return false;
    }
    VGridData& data = *c->Data();
    // The editor starts from what the cell could take.
    (void)data.SetCellValue(0, start.has_value() ? *start : EmptyValue(value->kind));
    if (!data.SetCellValue(editRow, *value))
        return false;
    data.SetCurrentRow(editRow, false);
    fEditor->SetStartValue(*value);
    fEditor->SetModified(false);
    return true;
}

bool VGridView::CloseEdit(int32_t column, bool commit)
{
    if (!IsEditing() || column != editColumn)
        return false;
    const bool written = commit && CommitEdit();
    if (commit && fEditRefused) {
        // The typing goes on in the cell.
        fEditRefused = false;
        return false;
    }
    if (fEditorDropDownOpen) {
        fEditorDropDownOpen = false;
        fDropDownColumn = 0;
        fDropDownRow = 0;
    }
    fEditor.reset();
    editColumn = 0;
    editRow = 0;
    return written;
}

void VGridView::EndEdit(int32_t column, bool commit, GridEventDelegate& events)
{
    if (!IsEditing() || column != editColumn)
        return;
    if (CloseEdit(column, commit))
        (void)events.GridEvent(kGridEventDataChange, column);   // a notice: no reaction of the list box to stop
    // A refused value keeps the cell entered.
    if (IsEditing())
        return;
    (void)events.GridEvent(kGridEventLosingFocus, column);   // a notice: no reaction of the list box to stop
}

bool VGridView::FindNextEnterableCell(int32_t column, int32_t row, int32_t* nextColumn, int32_t* nextRow,
    bool backwards, bool rowsBackwards) const
{
    *nextColumn = -1;
    *nextRow = -1;
    const int32_t columns = GetColumnCount();
    const int32_t rows = GetRowCount();
    if (!IsColumnNumber(column) || row < 1 || row > rows)
        return false;
    const int32_t rowStep = rowsBackwards ? -1 : 1;
    int32_t c = column;
    int32_t r = row;
    do {
        if (backwards) {
            if (--c < 1) {
                c = columns;
                r += rowStep;
            }
        } else if (++c > columns) {
            c = 1;
            r += rowStep;
        }
        if (GetColumn(c)->IsEnterable())
            break;
    } while (c != column);
    if (r < 1 || r > rows)
        r = rowsBackwards ? rows : 1;
    *nextColumn = c;
    *nextRow = r;
    return true;
}

bool VGridView::HandleEditKey(uint8_t character, bool shift, const VKeySwitch& key, GridEventDelegate& events,
    bool* redraw)
{
    *redraw = false;
    if (VGridControlView* open = OpenDropDown(); open != nullptr) {
        VGridDropDownList& list = static_cast<VGridDropDownView*>(open)->List();
        const int16_t answer = list.DoKey(character);
        *redraw = true;
        if (!list.IsOpen())
            CloseDropDown(list.IsCancelled(), events);
        if (answer == 0)
            return true;
    }
    if (!IsEditing())
        return false;
    VGridColumn* column = GetColumn(editColumn);
    if (fEditor != nullptr)
        // A notice: no reaction of the list box to stop.
        (void)events.GridEvent(kGridEventBeforeKeystroke, editColumn);
    *redraw = true;
    auto moveToNext = [&](bool back) {
        const int32_t fromColumn = editColumn;
        const int32_t fromRow = editRow;
        EndEdit(editColumn, /*commit=*/true, events);
        // A refused value keeps the cell entered.
        if (IsEditing())
            return;
        int32_t c = 0, r = 0;
        if (!FindNextEnterableCell(fromColumn, fromRow, &c, &r, back, back) || (c == fromColumn && r == fromRow))
            return;
        ScrollColumnIntoView(c);
        ScrollRowIntoView(r);
        if (r != fromRow)
            SetCurrentRow(r);
        clickedColumn = c;
        clickedRow = r;
        // A refused cell leaves the list as it was.
        (void)EnterCell(c, r, events);
    };
    switch (character) {
    case kGridKeyTab:
        moveToNext(shift);
        return true;
    case kGridKeyReturn:
    case kGridKeyEnter:
    case kGridKeyEscape: {
        const int32_t row = editRow;
        EndEdit(editColumn, /*commit=*/character != kGridKeyEscape, events);
        // A refused value keeps the cell entered.
        if (IsEditing())
            return true;
        if (SelectRows(row, 1, 0))
            (void)events.GridEvent(kGridEventSelectionChange, 0);   // a notice: no reaction of the list box to stop
        anchorRow = row;
        return true;
    }
    default:
        break;
    }
    if (fEditor == nullptr) {
        VGridControlView* control = column != nullptr ? column->ControlView() : nullptr;
        if (control != nullptr
            && ((character == kGridKeySpace && control->IsCheckBox())
                || (character == kGridKeyDown && control->DrawsInCell()))) {
            controlColumn = editColumn;
            controlRow = editRow;
            if (control->IsCheckBox()) {
                GridCellValue value;
                if (column->Data()->GetCellValue(editRow, &value)) {
                    control->SetValue(value);
                    if (control->Click())
                        // The method's answer stops nothing here: the box is already clicked.
                        (void)ControlValueChanged(kGridCheckBoxCommand, events);
                }
            } else {
                // A column without a list opens nothing.
                (void)OpenCellDropDown(editColumn, editRow);
            }
            return true;
        }
        *redraw = false;
        return false;   // the list box's own keys
    }
    // A key the editor does not take goes nowhere else.
    if (!fEditor->StepChoice(character))
        (void)fEditor->DoKey(key);
    (void)events.GridEvent(kGridEventAfterKeystroke, editColumn);   // a notice: no reaction of the list box to stop
    (void)events.GridEvent(kGridEventAfterEdit, editColumn);   // a notice: no reaction of the list box to stop
    return true;
}

bool VGridView::EditCommand(int32_t message, GridEventDelegate& events)
{
    if (IsEditing() && fEditor != nullptr) {
        // A command the editor does not take goes nowhere else.
        (void)fEditor->Editor().SendMessage(nullptr, message, 0);
        if (message == kEditMsgCut || message == kEditMsgPaste || message == kEditMsgClear
            || message == kEditMsgUndo || message == kEditMsgRedo)
            (void)events.GridEvent(kGridEventAfterEdit, editColumn);   // a notice: no reaction of the list box to stop
        return true;
    }
    if (message != kEditMsgSelectAll || IsEditing())
        return false;
    if (selectionMode == 3 && SelectRows(0, 0, 0))
        (void)events.GridEvent(kGridEventSelectionChange, 0);   // a notice: no reaction of the list box to stop
    return true;
}

bool VGridView::RunPendingWork(GridEventDelegate& events, bool buttonDown, uint32_t ticks, uint32_t doubleClickTicks)
{
    if ((pendingFlags & kGridPendingEdit) == 0)
        return false;
    if (buttonDown) {
        pendingTicks = ticks;
        return false;
    }
    if (ticks - pendingTicks <= doubleClickTicks)
        return false;
    pendingFlags = 0;
    const VGridColumn* column = GetColumn(pendingColumn);
    if (column == nullptr || !column->IsTextEnterable() || pendingRow < 1 || pendingRow > GetRowCount())
        return false;
    (void)events.GridEvent(kGridEventBeforeDataEntry, pendingColumn);   // a notice: no reaction of the list box to stop
    ScrollColumnIntoView(pendingColumn);
    ScrollRowIntoView(pendingRow);
    // A refused cell leaves the list as it was.
    (void)EnterCell(pendingColumn, pendingRow, events);
    return true;
}

// --- in-cell controls ---

VGridControlView* VGridView::OpenDropDown() const
{
    // The edited cell's own drop-down first.
    if (fEditor != nullptr && fEditorDropDownOpen) {
        VGridDropDownView* own = fEditor->DropDown();
        return own != nullptr && own->List().IsOpen() ? own : nullptr;
    }
    VGridColumn* column = GetColumn(fDropDownColumn);
    if (column == nullptr)
        return nullptr;
    VGridControlView* control = column->ControlView();
    if (control == nullptr || !control->DrawsInCell()
        || !static_cast<VGridDropDownView*>(control)->List().IsOpen())
        return nullptr;
    return control;
}

bool VGridView::OpenCellDropDown(int32_t column, int32_t row)
{
    VGridColumn* c = GetColumn(column);
    VGridControlView* control = c != nullptr ? c->ControlView() : nullptr;
    int32_t x = 0, y = 0, w = 0, h = 0;
    if (control == nullptr || !control->DrawsInCell() || !control->IsEnabled() || !CellRect(column, row, &x, &y, &w, &h))
        return false;
    GridCellValue value;
    if (!c->Data()->GetCellValue(row, &value))
        return false;
    // The drop-down shows the value as the text it is chosen by.
    GridCellValue shown;
    shown.kind = 8;
    shown.text = CellText(column, row, &shown.kind);
    shown.kind = 8;
    control->Place({x, y, w, h});
    control->SetValue(shown);
    control->Command().current = control->Command().ChoiceIndex(shown.text);
    if (!control->Click())
        return false;
    controlColumn = column;
    controlRow = row;
    fDropDownColumn = column;
    fDropDownRow = row;
    return true;
}

bool VGridView::DropDownListRect(int32_t* x, int32_t* y, int32_t* width, int32_t* height) const
{
    VGridControlView* open = OpenDropDown();
    if (open == nullptr)
        return false;
    const GridRect& cell = open->Bounds();
    const VGridDropDownList& list = static_cast<VGridDropDownView*>(open)->List();
    const int32_t wanted = list.GetPopupHeight();
    const int32_t item = VGridDropDownList::ItemHeight();
    const int32_t below = std::max(0, GetHeight() - (cell.y + cell.height));
    const int32_t above = std::max(0, cell.y);
    *x = cell.x;
    *width = std::max(0, cell.width - 5);
    if (wanted <= below || GetHeight() <= 0) {
        *y = cell.y + cell.height;
        *height = wanted;
    } else if (wanted <= above) {
        *y = cell.y - wanted;
        *height = wanted;
    } else if (below >= above) {
        *y = cell.y + cell.height;
        *height = below / item * item;
    } else {
        *height = above / item * item;
        *y = cell.y - *height;
    }
    return true;
}

int32_t VGridView::DropDownFirstShown(int32_t height) const
{
    VGridControlView* open = OpenDropDown();
    if (open == nullptr)
        return 0;
    const int32_t count = int32_t(open->Command().choices.size());
    const int32_t shown = std::min(count, height / VGridDropDownList::ItemHeight());
    const int32_t highlighted = static_cast<VGridDropDownView*>(open)->List().Highlighted();
    return std::clamp(highlighted - shown, 0, std::max(0, count - shown));
}

void VGridView::CloseDropDown(bool cancel, GridEventDelegate& events)
{
    if (fEditorDropDownOpen) {
        // The edited cell's drop-down: its choice goes to the editor.
        fEditorDropDownOpen = false;
        fDropDownColumn = 0;
        fDropDownRow = 0;
        VGridDropDownView* own = fEditor != nullptr ? fEditor->DropDown() : nullptr;
        if (own == nullptr)
            return;
        own->List().Close(cancel);
        if (own->List().ChoiceMade(own->List().Highlighted())) {
            fEditor->TakeDropDownChoice();
            (void)events.GridEvent(kGridEventAfterEdit, editColumn);   // a notice: no reaction of the list box to stop
        }
        return;
    }
    VGridColumn* column = GetColumn(fDropDownColumn);
    VGridControlView* control = column != nullptr ? column->ControlView() : nullptr;
    fDropDownColumn = 0;
    fDropDownRow = 0;
    if (control == nullptr || !control->DrawsInCell())
        return;
    VGridDropDownList& list = static_cast<VGridDropDownView*>(control)->List();
    list.Close(cancel);
    if (list.ChoiceMade(list.Highlighted()))
        // The method's answer stops nothing here: the choice is made.
        (void)ControlValueChanged(kGridDropDownCommand, events);
}

bool VGridView::ControlValueChanged(int32_t message, GridEventDelegate& events)
{
    VGridColumn* column = GetColumn(controlColumn);
    if (column == nullptr || column->Data() == nullptr || controlRow < 1 || controlRow > GetRowCount())
        return false;
    VGridControlView* control = column->ControlView();
    if (control == nullptr || !control->HasValue())
        return false;
    VGridData& data = *column->Data();
    GridCellValue old;
    if (!data.GetCellValue(controlRow, &old))
        return false;
    GridCellValue value;
    if (message == kGridCheckBoxCommand) {
        value = control->GetValue();
        if (old.kind != 1)
            value.kind = old.kind;
    } else if (old.kind == 1) {
        VGridFormat format;
        column->GetEffectiveFormat(&format);
        value.kind = 1;
        value.boolean = control->GetValue().text == GridVariables().ResolveText(format.trueText);
    } else if (column->HasLabelArray() && old.kind >= 2 && old.kind <= 5) {
        // A number shown through the labels stores the label's position.
        const int32_t position = control->Command().ChoiceIndex(control->GetValue().text);
        if (position == 0)
            return false;
        value.kind = old.kind;
        value.number = position;
    } else if (column->valuesThroughList != 0 && old.kind >= 2 && old.kind <= 5) {
        // A number shown through its list stores the chosen item's reference.
        int32_t reference = 0;
        if (!GridVariables().FindListItemReference(
                column->requiredList != -1 ? column->requiredList : column->choiceList, control->GetValue().text,
                &reference))
            return false;
        value.kind = old.kind;
        value.number = reference;
    } else if (!ParseEditedText(control->GetValue().text, old.kind, &value)) {
        return false;
    }
    if (SameValue(old, value))
        return false;
    // The old value went in before: it goes back in.
    (void)data.SetCellValue(0, old);
    if (!data.SetCellValue(controlRow, value))
        return false;
    data.SetCurrentRow(controlRow, false);
    (void)events.GridEvent(kGridEventDataChange, controlColumn);   // a notice: no reaction of the list box to stop
    return true;
}

// --- keeping the rows to the arrays ---

bool VGridView::SyncRowsWithArrays()
{
    bool changed = false;
    for (int32_t n = 1; n <= GetColumnCount(); ++n) {
        VGridColumn& column = *GetColumn(n);
        VGridHeader& header = column.Header();
        if (header.RefreshSortState()) {
            changed = true;
            if (header.SortDirection() == 1 || header.SortDirection() == 2)
                sortColumn = n;
        }
        VGridData* data = column.Data();
        // A variable that cannot be read tells no change of its own.
        if (data == nullptr || !data->Refresh() || (column.VarData() != nullptr && !column.VarData()->IsDefined()))
            continue;
        changed = true;
        // A method changed the array under the open editor: it shows the
        // edited row's value again.
        GridCellValue value;
        if (fEditor != nullptr && n == editColumn && data->GetCellValue(editRow, &value))
            fEditor->SetValue(value, /*selectAll=*/true);
    }
    const int32_t rows = GetRowCount();
    if (fSelection != nullptr && fSelection->Variable().IsBound()) {
        const uint8_t kind = fSelection->GetArrayKind();
        if (kind != kGridArrayBoolean) {
            // Whatever the variable held, the list box needs its booleans.
            if (GridVariables().ResizeArray(fSelection->Variable(), kGridArrayBoolean, rows))
                changed = true;
        } else if (const int32_t count = fSelection->GetElementCount(); count != rows && fSelection->Resize(rows)) {
            changed = true;   // the new rows' bits start clear
        }
    }
    for (const auto& array : fRowArrays) {
        if (array == nullptr || !array->IsDefined())
            continue;
        const int32_t count = array->GetElementCount();
        if (count == rows || !array->Resize(rows))
            continue;
        for (int32_t row = count + 1; row <= rows; ++row)
            (void)array->SetLongElement(row, kGridNoRowSetting);   // the array was just made this long
        changed = true;
    }
    if (rows != VCellView::GetRowCount()) {
        // The edited row is gone: its value is offered, and a refused one
        // goes with the row.
        if (IsEditing() && editRow > rows && !CloseEdit(editColumn, /*commit=*/true) && IsEditing())
            (void)CloseEdit(editColumn, /*commit=*/false);   // nothing is written without a commit
        SyncCellGeometry();
        changed = true;
    }
    return changed;
}

// --- moving rows ---

void VGridView::MoveRowData(int32_t from, int32_t to)
{
    if (from == to || from < 1 || to < 1)
        return;
    auto move = [&](VGridVarData* data) {
        if (data == nullptr || from > data->GetElementCount() || to > data->GetElementCount())
            return;
        GridCellValue value;
        if (!data->GetCellValue(from, &value))
            return;
        if (data->DeleteRows(from, 1) && data->InsertRows(to, 1))
            // The value came from that array: it fits.
            (void)data->SetCellValue(to, value);
        // Only the drawing follows from it.
        (void)data->Refresh();
        data->SetCurrentRow(to, false);
    };
    for (int32_t n = 1; n <= GetColumnCount(); ++n)
        move(GetColumn(n)->VarData());
    for (const auto& array : fRowArrays)
        move(array.get());
    if (fSelection != nullptr)
        fSelection->SetCurrentRow(to, false);
}
