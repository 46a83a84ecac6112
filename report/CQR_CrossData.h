// The table of a cross-table report, built by one run: the distinct values
// of the first column's source across the top (one cross column each), the
// distinct values of the second column's source down the left (one row
// each), both in the order they first appear unless the cross columns are
// sorted, and in every cell the totals of the third column's numbers over
// the records that carry that pair. Values compare as the values do (the
// language's comparison). Layer: the quick report.
#pragma once

#include "report/SummaryAccumulator.h"

#include <cstdint>
#include <memory>
#include <vector>

class VValueSingle;

// A cross column's cells, one per row.
using CQR_CrossRefDataCellArray = std::vector<SummaryAccumulator>;

struct CQR_CrossRefDataColumn {
    explicit CQR_CrossRefDataColumn(const VValueSingle& value);
    ~CQR_CrossRefDataColumn();
    void AddRow() { cells.emplace_back(); }
    // Into the row's cell (none outside the rows) and always the total.
    void AddValue(int32_t row, double x);

    std::unique_ptr<VValueSingle> key;
    int32_t width = 0;
    CQR_CrossRefDataCellArray cells;
    SummaryAccumulator total;
};

// The cross columns, owned, in their order.
using CQR_CrossRefDataColumnArray = std::vector<std::unique_ptr<CQR_CrossRefDataColumn>>;

class CQR_CrossData {
public:
    CQR_CrossData();
    ~CQR_CrossData();
    CQR_CrossData(const CQR_CrossData&) = delete;
    CQR_CrossData& operator=(const CQR_CrossData&) = delete;

    int32_t FindOrAddColumn(const VValueSingle& value);
    int32_t FindOrAddRow(const VValueSingle& value);
    // One record's (or sub-record's) contribution; nothing without a top
    // or a left value; a record without data still makes its row and
    // column.
    void AddValues(const VValueSingle* top, const VValueSingle* left, const VValueSingle* data);
    // Copies; reset totals outside the table.
    SummaryAccumulator GetCell(int32_t row, int32_t column) const;
    SummaryAccumulator GetColumnTotal(int32_t column) const;
    // By key, ascending for a positive order, descending for a negative.
    void SortColumns();

    int32_t RowCount() const { return int32_t(fRows.size()); }
    int32_t ColumnCount() const { return int32_t(fColumns.size()); }
    const VValueSingle& RowValue(int32_t row) const { return *fRows[size_t(row)]; }
    CQR_CrossRefDataColumn& Column(int32_t column) { return *fColumns[size_t(column)]; }

    int32_t fixedWidth = -1;
    int16_t columnSortOrder = 0;

private:
    std::vector<std::unique_ptr<VValueSingle>> fRows;
    CQR_CrossRefDataColumnArray fColumns;
};

// A value's number as the totals take it: a real, a time's seconds; a
// value that is no number is the undefined real (counted, not summed).
double SummaryNumberOf(const VValueSingle* value);
