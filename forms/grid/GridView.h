// The grid view: a row of columns, each with a header cell, whose cells
// show the elements of language arrays. It holds the column list, the
// view-wide settings (grid lines, default font and colours, sorting and
// row-moving switches, locked columns, selection mode), the three
// row-control arrays (row styles, font colours, background colours; an
// element -255 means "no setting") and the rule that keeps the last shown
// column stretched to the right edge.
//
// Storage (GridViewStorage.cpp): a stream form, which a form's runtime
// description carries, and a chunk form ('GRID' followed by the chunks of
// the default font and colours and of every column), which the stored form
// description carries. Neither holds rows or values.
//
// Drawing and measuring: GridViewDrawing.cpp; sorting: GridSort.cpp.
#pragma once

#include "forms/grid/GridColumn.h"

#include <memory>
#include <vector>

class VPainter;
class VRect;
class VStream;

constexpr int32_t kGridChunk = FourCC("GRID");

// Kinds of the row-control arrays.
constexpr int32_t kGridRowStyles = 0;
constexpr int32_t kGridRowFontColors = 1;
constexpr int32_t kGridRowBackColors = 2;
constexpr int32_t kGridNoRowSetting = -255;

class VGridView : public VObject {
public:
    VGridView();
    ~VGridView() override;
    VGridView(const VGridView&) = delete;
    VGridView& operator=(const VGridView&) = delete;

    // --- columns (numbered from 1) ---
    int32_t GetColumnCount() const { return int32_t(fColumns.size()); }
    VGridColumn* GetColumn(int32_t n) const;
    VGridHeader* GetHeader(int32_t n) const;
    // Inserts count new columns before position (count + 1 appends).
    void InsertColumns(int32_t position, int32_t count);
    void DeleteColumns(int32_t first, int32_t count);
    void MoveColumn(int32_t from, int32_t to);
    // Width 120, minimum 10, maximum 32000, declared type 1, the default
    // format, the view's default font and colours.
    void ResetColumn(int32_t n);
    bool IsColumnNumber(int32_t n) const { return n >= 1 && n <= GetColumnCount(); }
    int32_t GetLastShownColumn() const;

    // --- row-control arrays and the selection ---
    void SetRowArray(int32_t kind, const std::u16string& name);
    VGridVarData* RowArray(int32_t kind) const;
    void SetSelectionVariable(const std::u16string& name, uint8_t scope);
    VGridVarData* SelectionArray() const { return fSelection.get(); }

    // --- the stretched last column ---
    // Widens the last shown column to the right edge of a pane width.
    void ColumnsChanged(int32_t paneWidth);
    void RestoreStretchedColumn();
    // The width a column is stored with: its own, not its stretched one.
    int16_t StoredWidth(int32_t n) const;
    int32_t StretchedColumn() const { return fStretchedColumn; }

    // --- storage ---
    [[nodiscard]] int16_t WriteToStream(VStream& stream, int32_t tag) const override;
    // Reads into a view without columns; answers the stream's error.
    [[nodiscard]] int16_t ReadFromStream(VStream& stream, int32_t tag) override;
    int32_t WriteChunks(GridChunkOutput& out) const;
    // Reads the chunk form: first the 'GRID' chunk, then what follows it.
    int32_t ReadChunks(GridChunkInput& in);

    // Everything the stored forms hold, compared (tests, round trips).
    bool IsStoredEqual(const VGridView& other) const;

    // --- settings ---
    bool sortable = true;
    bool rowsMovable = true;
    bool horizontalLines = true;
    bool verticalLines = true;
    int32_t horizontalLineColor = -1;
    int32_t verticalLineColor = -1;
    VGridFont defaultFont;
    VGridColor defaultColors{0xFFFFFF, 0xFFFFFF};
    int32_t lockedColumns = 0;
    int16_t defaultRowHeight = 17;
    int16_t headerHeight = 17;
    bool headerPanesShown = true;
    bool horizontalScrollBar = true;
    bool verticalScrollBar = true;
    int16_t selectionMode = 3;    // 1 one row, 3 several rows

    // --- run-time state ---
    int32_t sortColumn = 0;
    int32_t anchorRow = 0;
    int32_t hotHeader = -1;
    std::vector<bool> headerFlags;

    // --- sorting (GridSort.cpp) ---
    // Sorts the rows by the listed columns (directions 1 ascending, 2
    // descending, -1 the opposite of what the header shows), carrying the
    // other columns' arrays, the selection (with selection set) and the
    // row-control arrays along.
    void SortByColumns(const std::vector<int32_t>& columns, const std::vector<int32_t>& directions,
        bool withSelection);
    void SortByColumn(int32_t column, int32_t direction, bool withSelection)
    {
        SortByColumns({column}, {direction}, withSelection);
    }
    // The header-click sort: sorts by a column whose array has elements,
    // else clears that header's sort direction.
    void SortFromHeader(int32_t column, int32_t direction);
    bool IsSortColumn(int32_t column) const { return column == sortColumn; }

    // --- rows and selection ---
    // The row count: the largest count of the columns' arrays.
    int32_t GetRowCount() const;
    bool IsRowSelected(int32_t row) const;
    // Mode 0 replace, 1 add, 2 remove; first <= 0 means every row. Answers
    // whether any row changed state.
    bool SelectRows(int32_t first, int32_t count, int32_t mode);
    int32_t CountSelectedRows() const;

    // --- drawing and measuring (GridViewDrawing.cpp) ---
    // Draws the header and the visible rows from firstRow on into the
    // rectangle (left, top, width, height in the painter's coordinates).
    void Draw(VPainter& painter, int32_t left, int32_t top, int32_t width, int32_t height) const;
    int32_t firstVisibleRow = 1;
    // The width and height a column's contents need, measured with the
    // painter's text metrics: the widest and tallest text, 9 more for a
    // list's arrow, 4 more each when not 0. 0 by 0 without data.
    void GetBestColumnSize(VPainter& painter, int32_t column, int32_t* width, int32_t* height) const;
    // The text a cell shows (empty for check boxes and pictures).
    std::u16string CellText(int32_t column, int32_t row, int32_t* valueKind) const;
    int32_t RowHeight() const { return defaultRowHeight > 0 ? defaultRowHeight : 17; }
    // Rows that fit below the header in a height.
    int32_t VisibleRowCount(int32_t height) const;
    // Scrolls by a count of rows (negative: up), kept within the rows.
    void ScrollRows(int32_t delta, int32_t height);
    // The cell under a point relative to the view: column 0 when outside,
    // row 0 in the header, row -1 below the last row.
    void HitTest(int32_t x, int32_t y, int32_t* column, int32_t* row) const;
    // The left edge of a column relative to the view, and its drawn width.
    int32_t ColumnLeft(int32_t column) const;
    int32_t ColumnWidth(int32_t column) const;

private:
    std::vector<std::unique_ptr<VGridColumn>> fColumns;
    std::unique_ptr<VGridVarData> fRowArrays[3];
    std::unique_ptr<VGridVarData> fSelection;
    int32_t fStretchedColumn = -1;
    int16_t fStretchedWidth = -1;

    void ApplyStoredSettingsEnd();
    int32_t ReadColumnChunks(GridChunkPeeker& in, int32_t count);
};
