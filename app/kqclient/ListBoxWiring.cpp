// The list box commands' delegate, over the form runtime's list boxes and
// their grid views. The rows of a list box are the elements of its arrays:
// inserting or deleting a row inserts or deletes that element in every
// array of the list box (its columns', its selection's and its row
// settings'), through the language's array operations.
#include "app/kqclient/ListBoxWiring.h"

#include "app/dialogs/ChoiceListDialogs.h"

#include "forms/runtime/ChoiceListEntry.h"
#include "forms/runtime/GridVariableBinding.h"
#include "forms/runtime/InputContext.h"
#include "forms/runtime/InputFormRunner.h"
#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormObject.h"
#include "forms/runtime/VFormObjectRef.h"

#include "forms/grid/GridView.h"

#include "language/commands/ArrayCommands.h"
#include "language/commands/ListBoxCommands.h"
#include "language/runtime/VariableSets.h"

#include "structure/FormObjects.h"

#include "framework/controls/VCellScrolledView.h"
#include "framework/controls/VScrollBar.h"
#include "framework/controls/VViewScroller.h"
#include "framework/core/VStr.h"
#include "framework/util/TextCompare.h"
#include "framework/util/ValueCell.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

namespace {

// The widths a column takes from a method.
constexpr int32_t kLargestWidth = 32000;
// The largest row height.
constexpr int32_t kLargestRowHeight = 32000;

std::u16string FromMac(const unsigned char* text)
{
    VStr<255> value;
    value.FromMacPString(text);
    std::u16string out;
    for (int32_t i = 1; i <= value.GetLength(); ++i)
        out.push_back(char16_t(value.GetUniChar(i)));
    return out;
}

std::u16string FromMacText(const std::string& text)
{
    unsigned char p[256];
    p[0] = uint8_t(std::min<size_t>(text.size(), 255));
    std::memcpy(p + 1, text.data(), p[0]);
    return FromMac(p);
}

// A grid's text as Mac Roman bytes (at most 31 characters).
std::string ToMacText(const std::u16string& text)
{
    unsigned char p[256] = {};
    GridVariablePName(GridVariableName{kGridScopeProcess, text}, p);
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

ListBoxVariable ToListBoxVariable(const GridVariableName& variable)
{
    ListBoxVariable out;
    if (!variable.IsBound() || variable.scope > kGridScopeInterprocess)
        return out;
    GridVariablePName(variable, out.name);
    out.scope = variable.scope;
    return out;
}

VFormObjectRef* ReferenceOf(const FormObjectTarget& target)
{
    switch (target.kind) {
    case FormObjectTarget::Kind::kName:
        return VFormObjectRef::ByName(target.name);
    case FormObjectTarget::Kind::kField:
        return VFormObjectRef::ByPointer(VKQPointer::Field(target.table, target.field));
    case FormObjectTarget::Kind::kVariable:
        return VFormObjectRef::ByPointer(VKQPointer::Variable(target.name, target.scope));
    default:
        return VFormObjectRef::ByPointer(VKQPointer{});
    }
}

// The list box's grid, sized to the object's rectangle as it is drawn.
VGridView* SizedGrid(VFormObject& object)
{
    VGridView* grid = object.ListBoxGrid();
    if (grid == nullptr)
        return nullptr;
    const Rect bounds = object.GetLocalRect();
    const int32_t width = bounds.right - bounds.left;
    const int32_t height = bounds.bottom - bounds.top;
    if (grid->GetWidth() != width || grid->GetHeight() != height) {
        grid->Resize(width, height, kInvalidateNone);
        grid->ColumnsChanged(width);
    }
    return grid;
}

// Inserts or deletes element row of the array variable; false when it is
// no array or has no such element to delete.
bool ChangeArrayRow(const GridVariableName& variable, int32_t row, bool insert)
{
    if (!variable.IsBound() || variable.scope > kGridScopeInterprocess)
        return false;
    unsigned char name[256] = {};
    GridVariablePName(variable, name);
    ValueCell cell;
    if (!GetVariableByName(nullptr, variable.scope, name, &cell) || !IsArrayCellType(CellType(&cell)))
        return false;
    // A shallow copy: the operation works in the variable's own blocks,
    // and the variable takes the cell back with its new count.
    if (InsertDeleteArrayElements(&cell, 1, insert, row) != 0)
        return false;
    return SetVariableByName(nullptr, variable.scope, name, &cell);
}

// Every array of the list box, each once.
std::vector<GridVariableName> RowArrays(const VGridView& grid)
{
    std::vector<GridVariableName> arrays;
    auto add = [&](const VGridVarData* data) {
        if (data == nullptr || !data->Variable().IsBound())
            return;
        for (const GridVariableName& known : arrays)
            if (known.scope == data->Variable().scope && known.name == data->Variable().name)
                return;
        arrays.push_back(data->Variable());
    };
    for (int32_t n = 1; n <= grid.GetColumnCount(); ++n)
        add(grid.GetColumn(n)->VarData());
    add(grid.SelectionArray());
    for (int32_t kind = 0; kind < 3; ++kind)
        add(grid.RowArray(kind));
    return arrays;
}

// The rows of a list box: the size of the array of its selection, or the
// longest column when it has none.
int32_t RowCount(const VGridView& grid)
{
    const VGridVarData* selection = grid.SelectionArray();
    if (selection != nullptr && selection->IsDefined())
        return selection->GetElementCount();
    return grid.GetRowCount();
}

// Shows the row whole in the list box (of the given height).
void ScrollRowIntoView(VGridView& grid, int32_t row, int32_t height)
{
    const int32_t visible = std::max(1, grid.VisibleRowCount(height));
    if (row < grid.firstVisibleRow)
        grid.ScrollRows(row - grid.firstVisibleRow, height);
    else if (row >= grid.firstVisibleRow + visible)
        grid.ScrollRows(row - (grid.firstVisibleRow + visible - 1), height);
}

// The cells at the corners of what the list box shows: the first (top
// left) or the last (bottom right); 0 and 0 without columns or rows.
void CornerCell(VGridView& grid, bool last, int32_t* column, int32_t* row)
{
    *column = 0;
    *row = 0;
    const int32_t rows = grid.GetRowCount();
    grid.SyncCellGeometry();
    int32_t sx = 0;
    int32_t sy = 0;
    grid.GetCellArea()->GetScrollPosition(&sx, &sy);
    if (!last) {
        *column = std::max(0, grid.ColumnAtPosition(sx, /*scaled=*/true));
        *row = rows > 0 ? std::clamp(grid.firstVisibleRow, 1, rows) : 0;
        return;
    }
    const int32_t areaWidth = grid.GetCellArea()->GetWidth();
    *column = grid.ColumnAtPosition(sx + std::max(0, areaWidth - 1), /*scaled=*/true);
    if (*column <= 0)
        *column = std::max(0, grid.GetLastShownColumn());
    if (rows > 0) {
        const int32_t visible = std::max(1, grid.VisibleRowCount(grid.GetHeight()));
        *row = std::min(rows, std::clamp(grid.firstVisibleRow, 1, rows) + visible - 1);
    }
}

int32_t Property(VGridView& grid, int32_t selector)
{
    const VViewScroller* scroller = grid.GetCellScroller();
    const VScrollBar* horizontal = scroller != nullptr ? scroller->GetHorizontalBar() : nullptr;
    const VScrollBar* vertical = scroller != nullptr ? scroller->GetVerticalBar() : nullptr;
    switch (selector) {
    case 0:
        return grid.sortable ? 1 : 0;
    case 1:
        return grid.sortable ? grid.sortColumn : 0;
    case 2:
        return grid.horizontalScrollBar ? 1 : 0;
    case 3:
        return horizontal != nullptr ? horizontal->GetValue() : 0;
    case 4:
        return grid.verticalScrollBar ? 1 : 0;
    case 5:
        return vertical != nullptr ? vertical->GetValue() : 0;
    case 6:
        // The width and the height of all the cells.
        return grid.ColumnLeft(grid.GetColumnCount() + 1);
    case 7:
        return grid.GetRowCount() * grid.RowHeight();
    default:
        return 0;
    }
}

class ProgramListBoxes final : public ListBoxDelegate {
public:
    bool Apply(void* formContext, const FormObjectTarget& target, const ListBoxRequest& request,
        ListBoxReply* reply) override
    {
        VFormContext* context = static_cast<VFormContext*>(formContext);
        if (context == nullptr)
            context = CurrentInputContext();
        if (context == nullptr || !context->HasForm())
            return false;
        if (request.operation == ListBoxOperation::kSetColumnWidth
            || request.operation == ListBoxOperation::kColumnWidth)
            return ApplyToColumns(*context, target, request, reply);
        VFormObjectRefHolder reference(ReferenceOf(target));
        fRowsDone.clear();
        for (VFormObjectIterator it(context->FormRecord()); it.Current() != nullptr; it.Next()) {
            VFormObject* object = context->ObjectOf(it.Current());
            if (object == nullptr || object->Description()->kind != FormObjectKind::kListGrid
                || !object->MatchesReference(*reference.Get()))
                continue;
            VGridView* grid = SizedGrid(*object);
            if (grid == nullptr)
                continue;
            const bool first = reply->matched == 0;
            ++reply->matched;
            ApplyToListBox(*object, *grid, request, reply, first);
        }
        return true;
    }

    bool GetEditedListCell(void*, EditedListCell*) override
    {
        // No list here edits its cells in place: nothing is ever being
        // edited.
        return false;
    }

private:
    // Arrays whose rows this request changed already (two columns, or two
    // list boxes, may show one array).
    std::set<std::pair<uint8_t, std::u16string>> fRowsDone;

    bool FirstTimeFor(const GridVariableName& variable)
    {
        return fRowsDone.insert({variable.scope, variable.name}).second;
    }

    void ChangeRows(VGridView& grid, int32_t row, bool insert)
    {
        for (const GridVariableName& variable : RowArrays(grid))
            if (FirstTimeFor(variable))
                // A row out of range changes nothing.
                (void)ChangeArrayRow(variable, row, insert);
    }

    void ApplyToListBox(VFormObject& object, VGridView& grid, const ListBoxRequest& request, ListBoxReply* reply,
        bool first)
    {
        bool changed = true;
        switch (request.operation) {
        case ListBoxOperation::kInsertColumn: {
            const int32_t position = std::clamp(request.values[0], 1, grid.GetColumnCount() + 1);
            const int32_t before = grid.GetColumnCount();
            grid.InsertColumns(position, 1);
            if (grid.GetColumnCount() == before)
                break;
            VGridColumn* column = grid.GetColumn(position);
            column->SetName(FromMacText(request.texts[0]));
            column->VarData()->SetVariableName(FromMac(request.variables[0].name), request.variables[0].scope);
            VGridHeader& header = column->Header();
            header.SetName(FromMacText(request.texts[1]));
            header.SetTitle(FromMacText(request.texts[1]));
            header.SetVariableName(FromMac(request.variables[1].name), request.variables[1].scope);
            grid.ColumnsChanged(grid.GetWidth());
            break;
        }
        case ListBoxOperation::kDeleteColumns:
            grid.DeleteColumns(request.values[0], request.values[1]);
            grid.ColumnsChanged(grid.GetWidth());
            break;
        case ListBoxOperation::kSetRowHeight:
            if (request.values[0] < 1)
                break;
            grid.defaultRowHeight = int16_t(std::min(request.values[0], kLargestRowHeight));
            break;
        case ListBoxOperation::kSetGridLines:
            grid.horizontalLines = request.values[0] != 0;
            grid.verticalLines = request.values[1] != 0;
            break;
        case ListBoxOperation::kSetGridColor:
            if (request.values[1] != 0)
                grid.horizontalLineColor = request.values[0];
            if (request.values[2] != 0)
                grid.verticalLineColor = request.values[0];
            break;
        case ListBoxOperation::kSelectRow: {
            // A row past the last selects nothing (and keeps the selection).
            const int32_t row = request.values[0];
            if (row > RowCount(grid)) {
                changed = false;
                break;
            }
            const int32_t mode = std::clamp(request.values[1], 0, 2);
            // A row out of range selects nothing.
            (void)grid.SelectRows(row, 1, mode);
            if (row >= 1 && mode != 2)
                grid.anchorRow = row;
            if (row >= 1)
                ScrollRowIntoView(grid, row, grid.GetHeight());
            break;
        }
        case ListBoxOperation::kInsertRow:
            ChangeRows(grid, request.values[0], /*insert=*/true);
            break;
        case ListBoxOperation::kDeleteRow:
            if (request.values[0] < 1 || request.values[0] > RowCount(grid))
                break;
            ChangeRows(grid, request.values[0], /*insert=*/false);
            break;
        case ListBoxOperation::kSort: {
            grid.SortByColumns(request.columns, request.directions, /*withSelection=*/true);
            if (grid.IsColumnNumber(request.columns.front()))
                grid.sortColumn = request.columns.front();
            break;
        }
        default:
            changed = false;
            if (first)
                Read(grid, request, reply);
            break;
        }
        if (changed)
            object.Invalidate(/*force=*/true);
    }

    // The operations that read the first list box.
    static void Read(VGridView& grid, const ListBoxRequest& request, ListBoxReply* reply)
    {
        switch (request.operation) {
        case ListBoxOperation::kColumnCount:
            reply->values[0] = grid.GetColumnCount();
            break;
        case ListBoxOperation::kRowHeight:
            reply->values[0] = grid.RowHeight();
            break;
        case ListBoxOperation::kRowCount:
            reply->values[0] = RowCount(grid);
            break;
        case ListBoxOperation::kProperty:
            reply->values[0] = Property(grid, request.values[0]);
            break;
        case ListBoxOperation::kFirstCell:
        case ListBoxOperation::kLastCell:
            CornerCell(grid, request.operation == ListBoxOperation::kLastCell, &reply->values[0],
                &reply->values[1]);
            break;
        case ListBoxOperation::kCurrentCell: {
            reply->values[0] = grid.clickedColumn;
            reply->values[1] = grid.clickedRow;
            const VGridColumn* column = grid.GetColumn(grid.clickedColumn);
            if (column != nullptr && column->VarData() != nullptr)
                reply->variable = ToListBoxVariable(column->VarData()->Variable());
            break;
        }
        case ListBoxOperation::kGetArrays:
            for (int32_t n = 1; n <= grid.GetColumnCount(); ++n) {
                const VGridColumn& column = *grid.GetColumn(n);
                ListBoxColumnInfo info;
                info.columnName = ToMacText(column.name);
                info.headerName = ToMacText(column.Header().name);
                if (column.VarData() != nullptr)
                    info.column = ToListBoxVariable(column.VarData()->Variable());
                info.header = ToListBoxVariable(column.Header().Variable());
                info.visible = column.shown;
                reply->columns.push_back(info);
            }
            break;
        default:
            break;
        }
    }

    // Column widths: a target that names a list box addresses all its
    // columns; one that names a column (by its name, or the array it
    // shows) addresses that column.
    bool ApplyToColumns(VFormContext& context, const FormObjectTarget& target, const ListBoxRequest& request,
        ListBoxReply* reply)
    {
        VFormObjectRefHolder reference(ReferenceOf(target));
        for (VFormObjectIterator it(context.FormRecord()); it.Current() != nullptr; it.Next()) {
            VFormObject* object = context.ObjectOf(it.Current());
            if (object == nullptr || object->Description()->kind != FormObjectKind::kListGrid)
                continue;
            VGridView* grid = SizedGrid(*object);
            if (grid == nullptr)
                continue;
            const bool whole = object->MatchesReference(*reference.Get());
            bool changed = false;
            for (int32_t n = 1; n <= grid->GetColumnCount(); ++n) {
                if (!whole && !ColumnMatches(*grid->GetColumn(n), target))
                    continue;
                if (request.operation == ListBoxOperation::kColumnWidth) {
                    if (reply->matched == 0)
                        reply->values[0] = grid->StoredWidth(n);
                    ++reply->matched;
                    continue;
                }
                ++reply->matched;
                grid->RestoreStretchedColumn();
                VGridColumn& column = *grid->GetColumn(n);
                const int32_t least = std::max<int32_t>(column.minWidth, 0);
                const int32_t most = column.maxWidth > 0 ? column.maxWidth : kLargestWidth;
                column.width = int16_t(std::clamp(request.values[0], least, std::max(least, most)));
                changed = true;
            }
            if (changed) {
                grid->ColumnsChanged(grid->GetWidth());
                object->Invalidate(/*force=*/true);
            }
        }
        return true;
    }

    static bool ColumnMatches(const VGridColumn& column, const FormObjectTarget& target)
    {
        switch (target.kind) {
        case FormObjectTarget::Kind::kName: {
            unsigned char name[32] = {};
            GridVariablePName(GridVariableName{kGridScopeProcess, column.name}, name);
            return name[0] != 0 && CompareNameOrRef(name, target.name) == 0;
        }
        case FormObjectTarget::Kind::kVariable: {
            const VGridVarData* data = column.VarData();
            if (data == nullptr)
                return false;
            const ListBoxVariable shown = ToListBoxVariable(data->Variable());
            return shown.name[0] != 0 && CompareNameOrRef(shown.name, target.name) == 0;
        }
        default:
            return false;
        }
    }
};
ProgramListBoxes sListBoxes;

// The entry objects' choice lists, offered in the program's chooser.
class ProgramChoiceListChooser final : public ChoiceListChooserDelegate {
public:
    bool ChooseFromChoiceList(int16_t listId, std::string* text) override
    {
        return ::ChooseFromChoiceList(listId, text);
    }
};
ProgramChoiceListChooser sChooser;

} // namespace

void RegisterListBoxWiring()
{
    SetListBoxDelegate(sListBoxes);
    SetChoiceListChooserDelegate(sChooser);
}

void UnregisterListBoxWiring()
{
    ResetListBoxDelegate();
    ResetChoiceListChooserDelegate();
}
