// Rectangles of cells in a cell view, and the list algebra that keeps a
// list of them disjoint (a selection is such a list): adding a range merges
// it with neighbours of the same height or width and adds only the cells
// not yet covered; subtracting cuts cells out and never adds any. Columns
// and rows are numbered from 1; 0 means none; kCellRangeEnd as a last bound
// means "up to the last", whatever the count becomes. Also the column
// letter names (A .. Z, AA ..) and cell references such as B12. Values
// only; one thread.
#pragma once

#include "framework/core/VObject.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kCellRangeEnd = 2147483647;

class VCellRange : public VObject {
public:
    VCellRange() = default;
    VCellRange(int32_t firstColumn, int32_t firstRow, int32_t lastColumn, int32_t lastRow);
    VCellRange(const VCellRange& other);
    VCellRange& operator=(const VCellRange& other);
    ~VCellRange() override = default;

    void Set(int32_t firstColumn, int32_t firstRow, int32_t lastColumn, int32_t lastRow);
    void CopyFrom(const VCellRange& other) { *this = other; }
    bool Equals(const VCellRange& other) const;
    bool Differs(const VCellRange& other) const { return !Equals(other); }
    // A last bound of 0 or before its first bound.
    bool IsEmpty() const;
    bool IsWholeView() const;
    bool ContainsCell(int32_t column, int32_t row) const;
    bool Contains(const VCellRange& other) const;
    bool Intersects(const VCellRange& other) const;
    // This becomes the intersection; all four bounds 0 when it has no cell.
    void Intersect(const VCellRange& other);
    // This becomes the bounding range of both.
    void Unite(const VCellRange& other);

    void AdjustForInsertedColumns(int32_t position, int32_t count);
    void AdjustForInsertedRows(int32_t position, int32_t count);
    void AdjustForDeletedColumns(int32_t first, int32_t count);
    void AdjustForDeletedRows(int32_t first, int32_t count);

    // Adds this range's cells to the disjoint list (merging neighbours).
    void AddToList(std::vector<VCellRange>& list) const;
    // Removes this range's cells from the disjoint list.
    void SubtractFromList(std::vector<VCellRange>& list) const;

    int32_t FirstColumn() const { return fFirstColumn; }
    int32_t FirstRow() const { return fFirstRow; }
    int32_t LastColumn() const { return fLastColumn; }
    int32_t LastRow() const { return fLastRow; }
    void SetFirstColumn(int32_t v) { fFirstColumn = v; }
    void SetFirstRow(int32_t v) { fFirstRow = v; }
    void SetLastColumn(int32_t v) { fLastColumn = v; }
    void SetLastRow(int32_t v) { fLastRow = v; }

private:
    int32_t fFirstColumn = 0;
    int32_t fFirstRow = 0;
    int32_t fLastColumn = 0;
    int32_t fLastRow = 0;
};

using VCellRangeList = std::vector<VCellRange>;

// Which edges of the range the cell lies on; all false outside the range.
void GetCellEdgesInRange(int32_t column, int32_t row, const VCellRange& range, bool* left, bool* right, bool* top,
    bool* bottom);

// Bijective base 26: 1 "A", 26 "Z", 27 "AA", 702 "ZZ"; 0 the empty string.
std::string CellColumnToLetters(int32_t column);
// The inverse, case folded; 0 for an empty name, a character outside A-Z,
// or a name past the largest column number.
int32_t CellLettersToColumn(const std::string& letters);
// Letters then digits ("B12"); false on any other shape or on a number too
// large for 32 bits. An empty text is true with both outputs 0.
bool ParseCellReference(const std::string& text, int32_t* column, int32_t* row);
