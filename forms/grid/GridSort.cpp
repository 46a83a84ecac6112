// Sorting a grid's rows: the arrays of the key columns order the rows and
// every other array of the grid (the other columns', the selection and the
// row-control arrays) is carried along, so that each row keeps its values,
// its selection and its styles. The language's multi-array sort does the
// work, through the variable delegate.
#include "forms/grid/GridView.h"

#include <vector>

namespace {

// An array that can take part: its kind and count.
bool ArrayOf(const VGridVarData* data, int32_t* count)
{
    if (data == nullptr)
        return false;
    GridArrayInfo info;
    if (!GridVariables().GetArrayInfo(data->Variable(), &info) || !IsGridArrayKind(info.kind))
        return false;
    *count = info.count;
    return true;
}

} // namespace

void VGridView::SortByColumns(const std::vector<int32_t>& columns, const std::vector<int32_t>& directions,
    bool withSelection)
{
    bool any = false;
    for (int32_t n : columns)
        any = any || IsColumnNumber(n);
    if (!any)
        return;
    std::vector<GridSortArray> arrays;
    std::vector<bool> listed(size_t(GetColumnCount()) + 1, false);
    bool anyKey = false;
    for (size_t i = 0; i < columns.size(); ++i) {
        const int32_t n = columns[i];
        VGridColumn* column = GetColumn(n);
        if (column == nullptr)
            continue;
        listed[size_t(n)] = true;
        int32_t direction = i < directions.size() ? directions[i] : 1;
        if (direction == -1)
            direction = column->Header().SortDirection() == 1 ? 2 : 1;
        column->Header().SetSortDirection(direction);
        int32_t count = 0;
        if (!ArrayOf(column->VarData(), &count))
            continue;
        anyKey = true;
        arrays.push_back({column->VarData()->Variable(), int8_t(direction == 1 ? 1 : -1)});
    }
    auto carry = [&](const VGridVarData* data) {
        int32_t count = 0;
        if (ArrayOf(data, &count))
            arrays.push_back({data->Variable(), 0});
    };
    for (int32_t n = 1; n <= GetColumnCount(); ++n) {
        if (listed[size_t(n)])
            continue;
        VGridColumn* column = GetColumn(n);
        carry(column->VarData());
        column->Header().SetSortDirection(0);
    }
    if (withSelection)
        carry(SelectionArray());
    for (int32_t kind = 0; kind < 3; ++kind)
        carry(RowArray(kind));
    if (!anyKey || GridVariables().ErrorPending())
        return;
    // The rows shown are sorted: an array longer than the shortest column
    // keeps its elements past them where they are. An array shorter than
    // the rows (a selection or row array not yet fitted to them) is left
    // out rather than refusing the whole sort.
    const int32_t rows = GetRowCount();
    std::erase_if(arrays, [rows](const GridSortArray& array) {
        GridArrayInfo info;
        return !GridVariables().GetArrayInfo(array.variable, &info) || info.count < rows;
    });
    // Arrays the variables refuse to sort keep their order.
    (void)GridVariables().SortArrays(arrays, rows);
}

void VGridView::SortFromHeader(int32_t column, int32_t direction)
{
    VGridColumn* c = GetColumn(column);
    int32_t count = 0;
    if (c != nullptr && ArrayOf(c->VarData(), &count) && count >= 1) {
        SortByColumn(column, direction, /*withSelection=*/true);
        sortColumn = column;
        return;
    }
    if (c != nullptr)
        c->Header().SetSortDirection(0);
}
