/*
 * Builds the cross table one record at a time: AddValues finds or makes the column of the top
 * value and the row of the left one, then feeds the number from SummaryNumberOf to that cell and
 * to the column's total. Keys are clones the table owns, compared with CompareTo. Each column
 * holds one cell per row of fRows, so adding a row or a column must keep both in step.
 */
#include "report/CQR_CrossData.h"

#include "framework/core/VValue.h"

#include <algorithm>

namespace {

VValueSingle* Copy(const VValueSingle& value)
{
    return static_cast<VValueSingle*>(value.Clone());
}

} // namespace

double SummaryNumberOf(const VValueSingle* value)
{
    if (value == nullptr)
        return UndefinedReal();
    // Times are tested first and enter as their whole number from GetLong, whatever IsNumeric
    // would answer for them.
    if (value->GetValueKind() == kValueTime)
        return double(value->GetLong());
    if (value->IsNumeric())
        return value->GetReal();
    return UndefinedReal();
}

CQR_CrossRefDataColumn::CQR_CrossRefDataColumn(const VValueSingle& value) : key(Copy(value)) {}

CQR_CrossRefDataColumn::~CQR_CrossRefDataColumn() = default;

void CQR_CrossRefDataColumn::AddValue(int32_t row, double x)
{
    if (row >= 0 && size_t(row) < cells.size())
        cells[size_t(row)].Add(x);
    total.Add(x);
}

CQR_CrossData::CQR_CrossData() = default;

CQR_CrossData::~CQR_CrossData() = default;

int32_t CQR_CrossData::FindOrAddColumn(const VValueSingle& value)
{
    for (size_t i = fColumns.size(); i-- > 0;)
        if (fColumns[i]->key->CompareTo(value) == 0)
            return int32_t(i);
    auto column = std::make_unique<CQR_CrossRefDataColumn>(value);
    // The new column needs a cell for every row already there: with 3 rows it starts with 3 empty
    // cells.
    for (size_t r = 0; r < fRows.size(); ++r)
        column->AddRow();
    fColumns.push_back(std::move(column));
    return int32_t(fColumns.size() - 1);
}

int32_t CQR_CrossData::FindOrAddRow(const VValueSingle& value)
{
    for (size_t i = fRows.size(); i-- > 0;)
        if (fRows[i]->CompareTo(value) == 0)
            return int32_t(i);
    fRows.emplace_back(Copy(value));
    for (size_t c = fColumns.size(); c-- > 0;)
        fColumns[c]->AddRow();
    return int32_t(fRows.size() - 1);
}

void CQR_CrossData::AddValues(const VValueSingle* top, const VValueSingle* left, const VValueSingle* data)
{
    if (top == nullptr || left == nullptr)
        return;
    const int32_t column = FindOrAddColumn(*top);
    // The row must exist before AddValue, which would otherwise put the number into the total
    // alone.
    const int32_t row = FindOrAddRow(*left);
    if (data != nullptr && column >= 0)
        fColumns[size_t(column)]->AddValue(row, SummaryNumberOf(data));
}

SummaryAccumulator CQR_CrossData::GetCell(int32_t row, int32_t column) const
{
    SummaryAccumulator cell;
    if (column >= 0 && size_t(column) < fColumns.size() && row >= 0
        && size_t(row) < fColumns[size_t(column)]->cells.size())
        cell = fColumns[size_t(column)]->cells[size_t(row)];
    return cell;
}

SummaryAccumulator CQR_CrossData::GetColumnTotal(int32_t column) const
{
    SummaryAccumulator total;
    if (column >= 0 && size_t(column) < fColumns.size())
        total = fColumns[size_t(column)]->total;
    return total;
}

void CQR_CrossData::SortColumns()
{
    if (columnSortOrder == 0)
        return;
    const bool ascending = columnSortOrder > 0;
    // Only the column pointers move, so an index FindOrAddColumn gave before the sort may name
    // another column after it.
    std::stable_sort(fColumns.begin(), fColumns.end(), [ascending](const auto& a, const auto& b) {
        const int32_t order = a->key->CompareTo(*b->key);
        return ascending ? order < 0 : order > 0;
    });
}
