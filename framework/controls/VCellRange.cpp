/*
 * Keeps rectangles of cells as four inclusive bounds and does the arithmetic on them: containment,
 * intersection, shifting when rows or columns come and go, and cutting and merging lists of them.
 * AddToList and SubtractFromList work alike: they walk the list until an entry meets the range,
 * settle that pair by merging or splitting, and carry on with what is left as smaller ranges. Both
 * expect a disjoint list and leave it disjoint. Since kCellRangeEnd is the largest int32_t, sums
 * that could pass it are done in 64 bits or through After.
 */
#include "framework/controls/VCellRange.h"

#include <algorithm>

namespace {

// One past a bound, for bounds known to lie before kCellRangeEnd.
int32_t After(int32_t bound)
{
    // Adding 1 to kCellRangeEnd would overflow, so it comes back unchanged. A piece starting there
    // would still hold the last index instead of being empty, which is why callers first make sure
    // that the other range ends later.
    return bound < kCellRangeEnd ? bound + 1 : kCellRangeEnd;
}

// Adds the piece when it holds a cell.
void AddPiece(std::vector<VCellRange>& list, int32_t fc, int32_t fr, int32_t lc, int32_t lr)
{
    const VCellRange piece(fc, fr, lc, lr);
    // A side with nothing to cut gives a last bound of 0 or one before its first; dropping such a
    // piece here spares callers a test for every side.
    if (!piece.IsEmpty())
        piece.AddToList(list);
}

// Takes the piece's cells out of the whole list, starting again at its first entry, because what
// one entry left over may still overlap others.
void SubtractPiece(std::vector<VCellRange>& list, int32_t fc, int32_t fr, int32_t lc, int32_t lr)
{
    const VCellRange piece(fc, fr, lc, lr);
    if (!piece.IsEmpty())
        piece.SubtractFromList(list);
}

// Pushes the piece without looking for neighbours to merge. The list stays disjoint because the
// caller cuts the pieces from a rectangle it has just taken out of it.
void AppendPiece(std::vector<VCellRange>& list, int32_t fc, int32_t fr, int32_t lc, int32_t lr)
{
    const VCellRange piece(fc, fr, lc, lr);
    if (!piece.IsEmpty())
        list.push_back(piece);
}

// The insertion and deletion rules, on one pair of bounds.
void AdjustInsert(int32_t* first, int32_t* last, int32_t position, int32_t count)
{
    const int64_t end = int64_t(position) + count;
    // A range over the whole axis (whole rows, whole columns) stays whole.
    if (*first == 1 && *last == kCellRangeEnd)
        return;
    // The range starts at or after the insertion, so both bounds move: inserting 2 at 3 turns 4..6
    // into 6..8. The cap of kCellRangeEnd - 1 keeps a moved bound from turning into the open end,
    // while an open last bound stays open.
    if (*first >= position) {
        *first = int32_t(std::min<int64_t>(int64_t(*first) + count, kCellRangeEnd - 1));
        if (*last != kCellRangeEnd)
            *last = int32_t(std::min<int64_t>(int64_t(*last) + count, kCellRangeEnd - 1));
        return;
    }
    if (*last != kCellRangeEnd && *last >= end)
        *last = int32_t(std::min<int64_t>(int64_t(*last) + count, kCellRangeEnd - 1));
}

void AdjustDelete(int32_t* first, int32_t* last, int32_t position, int32_t count)
{
    const int64_t end = int64_t(position) + count;   // first column after the deleted block
    // The block lies wholly before the range, which slides back by the block's length.
    if (*first >= end) {
        *first -= count;
        if (*last != kCellRangeEnd)
            *last -= count;
    } else if (*first >= position) {
        // The start falls inside the block. When the end does too nothing survives, and zero
        // bounds on this one axis are enough for IsEmpty. Otherwise the survivors close up to
        // position: deleting 3 from 3 turns 4..9 into 3..6.
        if (*last < end) {
            *first = 0;
            *last = 0;
        } else {
            *first = position;
            if (*last != kCellRangeEnd)
                *last -= count;
        }
    } else if (*last != kCellRangeEnd) {
        // The start lies before the block and stays. Deleting 3 to 5 turns 2..9 into 2..6 and 2..4
        // into 2..2, and leaves 1..2 as it is.
        if (*last >= end)
            *last -= count;
        else if (*last >= position)
            *last = position - 1;
    }
}

} // namespace

VCellRange::VCellRange(int32_t firstColumn, int32_t firstRow, int32_t lastColumn, int32_t lastRow)
    : fFirstColumn(firstColumn)
    , fFirstRow(firstRow)
    , fLastColumn(lastColumn)
    , fLastRow(lastRow)
{
}

// The base is built with its default constructor, so a copy takes over the four bounds and nothing
// of VObject's own state.
VCellRange::VCellRange(const VCellRange& other)
    : VObject()
    , fFirstColumn(other.fFirstColumn)
    , fFirstRow(other.fFirstRow)
    , fLastColumn(other.fLastColumn)
    , fLastRow(other.fLastRow)
{
}

VCellRange& VCellRange::operator=(const VCellRange& other)
{
    fFirstColumn = other.fFirstColumn;
    fFirstRow = other.fFirstRow;
    fLastColumn = other.fLastColumn;
    fLastRow = other.fLastRow;
    return *this;
}

void VCellRange::Set(int32_t firstColumn, int32_t firstRow, int32_t lastColumn, int32_t lastRow)
{
    fFirstColumn = firstColumn;
    fFirstRow = firstRow;
    fLastColumn = lastColumn;
    fLastRow = lastRow;
}

bool VCellRange::Equals(const VCellRange& other) const
{
    return fFirstColumn == other.fFirstColumn && fFirstRow == other.fFirstRow && fLastColumn == other.fLastColumn
        && fLastRow == other.fLastRow;
}

bool VCellRange::IsEmpty() const
{
    // The tests for 0 are needed beside the order tests: in 0..0 the last bound is not before the
    // first.
    return fLastColumn == 0 || fLastRow == 0 || fLastColumn < fFirstColumn || fLastRow < fFirstRow;
}

bool VCellRange::IsWholeView() const
{
    return fFirstColumn == 1 && fFirstRow == 1 && fLastColumn == kCellRangeEnd && fLastRow == kCellRangeEnd;
}

bool VCellRange::ContainsCell(int32_t column, int32_t row) const
{
    return fFirstColumn <= column && column <= fLastColumn && fFirstRow <= row && row <= fLastRow;
}

bool VCellRange::Contains(const VCellRange& other) const
{
    return other.fFirstColumn >= fFirstColumn && other.fFirstRow >= fFirstRow && other.fLastColumn <= fLastColumn
        && other.fLastRow <= fLastRow;
}

bool VCellRange::Intersects(const VCellRange& other) const
{
    // Bounds are inclusive, so ranges that merely touch do not intersect: 1..3 and 4..6 fail on 3
    // < 4.
    return !(other.fLastColumn < fFirstColumn || other.fLastRow < fFirstRow || fLastColumn < other.fFirstColumn
        || fLastRow < other.fFirstRow);
}

void VCellRange::Intersect(const VCellRange& other)
{
    // The open end needs no special case, since any smaller bound wins the min: 5..kCellRangeEnd
    // with 1..10 gives 5..10.
    fFirstColumn = std::max(fFirstColumn, other.fFirstColumn);
    fFirstRow = std::max(fFirstRow, other.fFirstRow);
    fLastColumn = std::min(fLastColumn, other.fLastColumn);
    fLastRow = std::min(fLastRow, other.fLastRow);
    if (IsEmpty())
        Set(0, 0, 0, 0);
}

void VCellRange::Unite(const VCellRange& other)
{
    // Both ranges should hold a cell: the zero bounds of an empty one would pull the first bounds
    // down to 0.
    fFirstColumn = std::min(fFirstColumn, other.fFirstColumn);
    fFirstRow = std::min(fFirstRow, other.fFirstRow);
    fLastColumn = std::max(fLastColumn, other.fLastColumn);
    fLastRow = std::max(fLastRow, other.fLastRow);
}

void VCellRange::AdjustForInsertedColumns(int32_t position, int32_t count)
{
    AdjustInsert(&fFirstColumn, &fLastColumn, position, count);
}

void VCellRange::AdjustForInsertedRows(int32_t position, int32_t count)
{
    AdjustInsert(&fFirstRow, &fLastRow, position, count);
}

void VCellRange::AdjustForDeletedColumns(int32_t first, int32_t count)
{
    AdjustDelete(&fFirstColumn, &fLastColumn, first, count);
}

void VCellRange::AdjustForDeletedRows(int32_t first, int32_t count)
{
    AdjustDelete(&fFirstRow, &fLastRow, first, count);
}

// --- the list algebra ---

void VCellRange::AddToList(std::vector<VCellRange>& list) const
{
    if (IsEmpty())
        return;
    // Entries lying inside this range go first; their cells come back with the range or its
    // pieces.
    list.erase(std::remove_if(list.begin(), list.end(), [this](const VCellRange& r) { return Contains(r); }),
        list.end());
    for (size_t i = 0; i < list.size(); ++i) {
        // A copy, since the branches below erase the entry or grow the list, which would
        // invalidate a reference.
        const VCellRange r = list[i];
        if (r.Contains(*this))
            return;
        // Equal rows, and columns that overlap or adjoin, make one rectangle. With 1..3 in the
        // list, adding 4..6 passes because 3 + 1 >= 4, and 1..6 is added instead. That goes
        // through AddToList again, as the larger range may now swallow or join other entries.
        if (r.fFirstRow == fFirstRow && r.fLastRow == fLastRow && int64_t(r.fLastColumn) + 1 >= fFirstColumn
            && int64_t(fLastColumn) >= int64_t(r.fFirstColumn) - 1) {
            list.erase(list.begin() + ptrdiff_t(i));
            VCellRange merged = r;
            merged.fFirstColumn = std::min(r.fFirstColumn, fFirstColumn);
            merged.fLastColumn = std::max(r.fLastColumn, fLastColumn);
            merged.AddToList(list);
            return;
        }
        if (r.fFirstColumn == fFirstColumn && r.fLastColumn == fLastColumn && int64_t(r.fLastRow) + 1 >= fFirstRow
            && int64_t(fLastRow) >= int64_t(r.fFirstRow) - 1) {
            list.erase(list.begin() + ptrdiff_t(i));
            VCellRange merged = r;
            merged.fFirstRow = std::min(r.fFirstRow, fFirstRow);
            merged.fLastRow = std::max(r.fLastRow, fLastRow);
            merged.AddToList(list);
            return;
        }
        if (!r.Intersects(*this))
            continue;
        // The entry stays whole, and the part of this range outside it is added in pieces. Each
        // piece is checked against the whole list again, so the loop can stop at the first
        // overlap.
        const bool spansRows = r.fFirstRow <= fFirstRow && r.fLastRow >= fLastRow;
        const bool outLeft = fFirstColumn < r.fFirstColumn;
        const bool outRight = fLastColumn > r.fLastColumn;
        const bool outAbove = fFirstRow < r.fFirstRow;
        const bool outBelow = fLastRow > r.fLastRow;
        // The entry covers all of this range's rows and one side at most sticks out, which leaves
        // one piece: columns 2..6 against an entry of 1..4 leave 5..6.
        if (spansRows && (fFirstColumn >= r.fFirstColumn || r.fLastColumn >= fLastColumn)) {
            if (r.fLastColumn < fLastColumn)
                AddPiece(list, After(r.fLastColumn), fFirstRow, fLastColumn, fLastRow);
            else
                AddPiece(list, fFirstColumn, fFirstRow, r.fFirstColumn - 1, fLastRow);
        } else if (outLeft || outRight || (outAbove && outBelow)) {
            // Pieces may share a corner, such as the full-height left one and the full-width upper
            // one. The list stays disjoint all the same, because the later piece is cut against
            // the cells already added.
            const VCellRange self = *this;
            if (outLeft)
                AddPiece(list, self.fFirstColumn, self.fFirstRow, r.fFirstColumn - 1, self.fLastRow);
            if (outAbove)
                AddPiece(list, self.fFirstColumn, self.fFirstRow, self.fLastColumn, r.fFirstRow - 1);
            if (outRight)
                AddPiece(list, After(r.fLastColumn), self.fFirstRow, self.fLastColumn, self.fLastRow);
            if (outBelow)
                AddPiece(list, self.fFirstColumn, After(r.fLastRow), self.fLastColumn, self.fLastRow);
        } else if (outAbove) {
            AddPiece(list, fFirstColumn, fFirstRow, fLastColumn, r.fFirstRow - 1);
        } else {
            AddPiece(list, fFirstColumn, After(r.fLastRow), fLastColumn, fLastRow);
        }
        return;
    }
    list.push_back(*this);
}

void VCellRange::SubtractFromList(std::vector<VCellRange>& list) const
{
    // What is still to be removed; it shrinks as overlaps are trimmed in place.
    VCellRange w = *this;
    size_t i = 0;
    while (i < list.size()) {
        if (w.IsEmpty())
            return;
        VCellRange& r = list[i];
        // The entry vanishes whole. In a disjoint list its cells occur nowhere else, so the search
        // goes on with the up to four parts of w around it.
        if (w.Contains(r)) {
            const VCellRange gone = r;
            list.erase(list.begin() + ptrdiff_t(i));
            SubtractPiece(list, w.fFirstColumn, w.fFirstRow, gone.fFirstColumn - 1, w.fLastRow);
            if (gone.fFirstRow > w.fFirstRow)
                SubtractPiece(list, gone.fFirstColumn, w.fFirstRow, gone.fLastColumn, gone.fFirstRow - 1);
            if (gone.fLastRow < w.fLastRow)
                SubtractPiece(list, gone.fFirstColumn, After(gone.fLastRow), gone.fLastColumn, w.fLastRow);
            if (gone.fLastColumn < w.fLastColumn)
                SubtractPiece(list, After(gone.fLastColumn), w.fFirstRow, w.fLastColumn, w.fLastRow);
            return;
        }
        // w cuts a hole in this entry, and no other can hold its cells. Taking 2..3 by 2..3 out of
        // 1..5 by 1..5 leaves column 1 and columns 4..5 at full height, and in columns 2..3 row 1
        // and rows 4..5.
        if (r.Contains(w)) {
            const VCellRange old = r;
            list.erase(list.begin() + ptrdiff_t(i));
            AppendPiece(list, old.fFirstColumn, old.fFirstRow, w.fFirstColumn - 1, old.fLastRow);
            AppendPiece(list, w.fFirstColumn, old.fFirstRow, w.fLastColumn, w.fFirstRow - 1);
            if (w.fLastRow < old.fLastRow)
                AppendPiece(list, w.fFirstColumn, After(w.fLastRow), w.fLastColumn, old.fLastRow);
            if (w.fLastColumn < old.fLastColumn)
                AppendPiece(list, After(w.fLastColumn), old.fFirstRow, old.fLastColumn, old.fLastRow);
            return;
        }
        if (!r.Intersects(w)) {
            ++i;
            continue;
        }
        // Equal rows with a partial overlap: both sides are trimmed and the loop goes on. Removing
        // 1..5 from an entry of 3..8 leaves w at 1..2 and the entry at 6..8. oldLast + 1 cannot
        // overflow, since an entry ending no later than w would have been caught as contained.
        if (r.fFirstRow == w.fFirstRow && r.fLastRow == w.fLastRow) {
            if (w.fFirstColumn < r.fFirstColumn) {
                const int32_t oldLast = w.fLastColumn;
                w.fLastColumn = r.fFirstColumn - 1;
                r.fFirstColumn = oldLast + 1;
            } else {
                const int32_t oldFirst = w.fFirstColumn;
                w.fFirstColumn = After(r.fLastColumn);
                r.fLastColumn = oldFirst - 1;
            }
            if (r.IsEmpty())
                list.erase(list.begin() + ptrdiff_t(i));
            else
                ++i;
            continue;
        }
        if (r.fFirstColumn == w.fFirstColumn && r.fLastColumn == w.fLastColumn) {
            if (w.fFirstRow < r.fFirstRow) {
                const int32_t oldLast = w.fLastRow;
                w.fLastRow = r.fFirstRow - 1;
                r.fFirstRow = oldLast + 1;
            } else {
                const int32_t oldFirst = w.fFirstRow;
                w.fFirstRow = After(r.fLastRow);
                r.fLastRow = oldFirst - 1;
            }
            if (r.IsEmpty())
                list.erase(list.begin() + ptrdiff_t(i));
            else
                ++i;
            continue;
        }
        // The overlap is removed first; it lies inside r, so it takes the branch that cuts a hole.
        // After that call r may refer to a moved or erased entry and must not be used; the other
        // parts follow from w and overlap.
        VCellRange overlap = w;
        overlap.Intersect(r);
        overlap.SubtractFromList(list);
        SubtractPiece(list, w.fFirstColumn, w.fFirstRow, overlap.fFirstColumn - 1, w.fLastRow);
        SubtractPiece(list, overlap.fFirstColumn, w.fFirstRow, overlap.fLastColumn, overlap.fFirstRow - 1);
        if (overlap.fLastRow < w.fLastRow)
            SubtractPiece(list, overlap.fFirstColumn, After(overlap.fLastRow), overlap.fLastColumn, w.fLastRow);
        if (overlap.fLastColumn < w.fLastColumn)
            SubtractPiece(list, After(overlap.fLastColumn), w.fFirstRow, w.fLastColumn, w.fLastRow);
        return;
    }
}

// --- cells and names ---

void GetCellEdgesInRange(int32_t column, int32_t row, const VCellRange& range, bool* left, bool* right, bool* top,
    bool* bottom)
{
    const bool in = range.ContainsCell(column, row);
    *left = in && column == range.FirstColumn();
    *right = in && column == range.LastColumn();
    *top = in && row == range.FirstRow();
    *bottom = in && row == range.LastRow();
}

std::string CellColumnToLetters(int32_t column)
{
    std::string name;
    int64_t n = column;
    while (n > 0) {
        // The last letter comes out first, hence the insert at the front. Subtracting 1 maps 1..26
        // to A..Z, as there is no zero digit: 28 gives B from 27 % 26 = 1, then A from 27 / 26 =
        // 1, so AB.
        name.insert(name.begin(), char('A' + (n - 1) % 26));
        n = (n - 1) / 26;
    }
    return name;
}

int32_t CellLettersToColumn(const std::string& letters)
{
    int64_t n = 0;
    for (char c : letters) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        if (c < 'A' || c > 'Z')
            return 0;
        n = n * 26 + (c - 'A' + 1);
        // Testing after each letter keeps n * 26 within 64 bits however long the name is.
        if (n > kCellRangeEnd)
            return 0;
    }
    return int32_t(n);
}

bool ParseCellReference(const std::string& text, int32_t* column, int32_t* row)
{
    int64_t c = 0;
    int64_t r = 0;
    *column = 0;
    *row = 0;
    for (char ch : text) {
        if (ch >= 'a' && ch <= 'z')
            ch = char(ch - 'a' + 'A');
        if (ch >= 'A' && ch <= 'Z') {
            if (r != 0)
                return false;
            c = c * 26 + (ch - 'A' + 1);
        } else if (ch >= '0' && ch <= '9') {
            // A digit before any letter is refused, so 12 alone is no reference.
            if (c < 1)
                return false;
            r = r * 10 + (ch - '0');
        } else {
            return false;
        }
        // Tested at each character so that long input cannot overflow. The outputs were zeroed at
        // the start and are written after the loop, so a refusal leaves both 0; b12 gives column 2
        // and row 12.
        if (c > kCellRangeEnd || r > kCellRangeEnd)
            return false;
    }
    *column = int32_t(c);
    *row = int32_t(r);
    return true;
}
