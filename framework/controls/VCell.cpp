/*
 * Keeps the cells of a grid and the frames placed in them. A cell owns its frames, a column owns
 * its cells by row, counted from 1, with an optional header and footer cell, and a row owns just
 * an optional header cell. Taking a frame or cell out leaves it to the caller undeleted, while
 * Dispose runs OnDetach and OnDispose and then closes the frames. The destructor closes frames
 * without those two calls, so a cell going for good needs Dispose before its list deletes it.
 */
#include "framework/controls/VCell.h"

#include "framework/ui/VFrame.h"
#include "framework/ui/VView.h"

#include <algorithm>

// --- VCell ---

VCell::~VCell()
{
    CloseFrames();
}

void VCell::AddFrame(VFrame* frame)
{
    // A frame held twice would be deleted twice by CloseFrames, so a repeat is ignored, as is
    // null.
    if (frame != nullptr && !ContainsFrame(frame))
        fFrames.push_back(frame);
}

bool VCell::ContainsFrame(const VFrame* frame) const
{
    return std::find(fFrames.begin(), fFrames.end(), frame) != fFrames.end();
}

bool VCell::TakeFrame(VFrame* frame)
{
    const auto it = std::find(fFrames.begin(), fFrames.end(), frame);
    if (it == fFrames.end())
        return false;
    fFrames.erase(it);
    return true;
}

VFrame* VCell::FindFrameInView(const VView* view) const
{
    for (VFrame* frame : fFrames) {
        if (frame->GetParent() == view)
            return frame;
    }
    return nullptr;
}

void VCell::CloseFrames()
{
    while (!fFrames.empty()) {
        VFrame* frame = fFrames.front();
        // Off the list before Close, so that a TakeFrame made during Close finds nothing; the loop
        // rereads the list each round instead of holding an iterator.
        fFrames.erase(fFrames.begin());
        frame->Close();
        delete frame;
    }
}

void VCell::Dispose(VCellView* view, int32_t column, int32_t row)
{
    // Both calls come while the frames are still in the cell. CloseFrames then empties it, which
    // leaves the destructor nothing to close.
    OnDetach(view, column, row);
    OnDispose(view, column, row);
    CloseFrames();
}

// --- VCellRow ---

VCellRow::VCellRow(int16_t height) : fHeight(height) {}

void VCellRow::SetMinMaxHeight(int16_t minimum, int16_t maximum)
{
    fMinimum = minimum;
    fMaximum = maximum;
}

void VCellRow::GetMinMaxHeight(int16_t* minimum, int16_t* maximum) const
{
    *minimum = fMinimum;
    *maximum = fMaximum;
}

void VCellRow::DisposeHeaderCell(VCellView* view, int32_t row)
{
    if (fHeader == nullptr)
        return;
    // Column -1 stands for the row's header, as rows -1 and -2 stand for a column's header and
    // footer in DisposeCells.
    fHeader->Dispose(view, -1, row);
    fHeader.reset();
}

bool VCellRow::RemoveFrame(VFrame* frame)
{
    if (fHeader == nullptr || !fHeader->TakeFrame(frame))
        return false;
    if (fHeader->IsEmpty())
        fHeader.reset();
    return true;
}

void VCellRow::ClearHeaderFrames()
{
    if (fHeader != nullptr)
        fHeader->ClearFrames();
}

bool VCellRow::IsDefault() const
{
    return fVisible && fHeader == nullptr && fHeight == -1 && fMinimum == -1 && fMaximum == -1;
}

// --- VCellColumn ---

VCellColumn::VCellColumn(int16_t width) : fWidth(width) {}

VCellColumn::~VCellColumn()
{
    fCells.RemoveAll(/*keepObjects=*/false);
}

void VCellColumn::SetMinMaxWidth(int16_t minimum, int16_t maximum)
{
    fMinimum = minimum;
    fMaximum = maximum;
}

void VCellColumn::GetMinMaxWidth(int16_t* minimum, int16_t* maximum) const
{
    *minimum = fMinimum;
    *maximum = fMaximum;
}

bool VCellColumn::IsDefault() const
{
    return fCells.IsEmpty() && fFooter == nullptr && fHeader == nullptr && fWidth == -1 && fMinimum == -1
        && fMaximum == -1 && fVisible;
}

std::unique_ptr<VCell> VCellColumn::SetCell(std::unique_ptr<VCell> cell, int32_t row)
{
    // The old cell leaves first, so a null cell simply empties the row. If the list can't take the
    // new cell, the row stays empty as well: the old one is still returned and the new one is
    // deleted with the parameter.
    std::unique_ptr<VCell> old = TakeCell(row);
    if (cell == nullptr || row < 1)
        return old;
    if (row > fCells.GetCapacity() && !fCells.SetMaximum(row))
        return old;
    if (fCells.SetAt(cell.get(), row))
        (void)cell.release();   // the list owns it now
    return old;
}

std::unique_ptr<VCell> VCellColumn::TakeCell(int32_t row)
{
    VCell* cell = GetCell(row);
    if (cell != nullptr)
        fCells.Remove(row, /*keepObject=*/true);
    return std::unique_ptr<VCell>(cell);
}

VCell* VCellColumn::GetCell(int32_t row) const
{
    return static_cast<VCell*>(fCells.GetAt(row));
}

VCell* VCellColumn::NextCell(int32_t row, int32_t* found) const
{
    // One below row, so that the search takes in row itself: 5 goes in as 4.
    int32_t index = row > 1 ? row - 1 : 0;
    VCell* cell = static_cast<VCell*>(fCells.NextFrom(&index));
    *found = cell != nullptr ? index : 0;
    return cell;
}

VCell* VCellColumn::PreviousCell(int32_t row, int32_t* found) const
{
    *found = 0;
    if (row < 1)
        return nullptr;
    // Here row + 1 would overflow, so the last row is looked at by itself and the search below
    // starts from it.
    if (row == INT32_MAX) {
        if (VCell* last = GetCell(row)) {
            *found = row;
            return last;
        }
    }
    int32_t index = row == INT32_MAX ? row : row + 1;
    VCell* cell = static_cast<VCell*>(fCells.PreviousFrom(&index));
    *found = cell != nullptr ? index : 0;
    return cell;
}

void VCellColumn::InsertRows(int32_t row, int32_t count)
{
    // Refused (past the largest row, or short of memory): nothing moves.
    (void)fCells.InsertGap(row < 1 ? 1 : row, count);
}

void VCellColumn::DeleteRows(VCellView* view, int32_t column, int32_t first, int32_t count)
{
    if (first < 1 || count <= 0)
        return;
    // In 64 bits, as the sum may pass INT32_MAX. With first 5 and count 3 the end is 8, and rows 5
    // to 7 go.
    const int64_t end = int64_t(first) + count;
    int32_t row = 0;
    // The search restarts at the row just emptied and gets past it because Remove took the cell
    // out. Rows shift only in DeleteRange, so Dispose is given the old numbers.
    for (VCell* cell = NextCell(first, &row); cell != nullptr && row < end; cell = NextCell(row, &row)) {
        cell->Dispose(view, column, row);
        fCells.Remove(row, /*keepObject=*/false);
    }
    // Only moves now; short of memory the later cells stay where they are.
    (void)fCells.DeleteRange(first, count, /*keepObjects=*/false);
}

// Answers 0 when no cell holds the frame; header and footer are not searched.
int32_t VCellColumn::FindCellOfFrame(const VFrame* frame) const
{
    int32_t found = 0;
    ForEachCell([&](int32_t row, VCell* cell) {
        if (cell->ContainsFrame(frame))
            found = row;
        return found == 0;
    });
    return found;
}

void VCellColumn::CompactCell(int32_t row)
{
    const VCell* cell = GetCell(row);
    if (cell != nullptr && cell->Frames().empty())
        fCells.Remove(row, /*keepObject=*/false);
}

bool VCellColumn::RemoveFrame(VFrame* frame)
{
    if (fHeader != nullptr && fHeader->TakeFrame(frame)) {
        if (fHeader->IsEmpty())
            fHeader.reset();
        return true;
    }
    if (fFooter != nullptr && fFooter->TakeFrame(frame)) {
        if (fFooter->IsEmpty())
            fFooter.reset();
        return true;
    }
    bool taken = false;
    ForEachCell([&](int32_t row, VCell* cell) {
        taken = cell->TakeFrame(frame);
        // Removing during the walk is possible because the callback then returns false, which ends
        // it.
        if (taken && cell->IsEmpty())
            fCells.Remove(row, /*keepObject=*/false);
        return !taken;
    });
    return taken;
}

void VCellColumn::ClearFrames()
{
    if (fHeader != nullptr)
        fHeader->ClearFrames();
    if (fFooter != nullptr)
        fFooter->ClearFrames();
    ForEachCell([](int32_t, VCell* cell) {
        cell->ClearFrames();
        return true;
    });
}

void VCellColumn::DisposeCells(VCellView* view, int32_t column)
{
    ForEachCell([&](int32_t row, VCell* cell) {
        cell->Dispose(view, column, row);
        return true;
    });
    fCells.RemoveAll(/*keepObjects=*/false);
    if (fFooter != nullptr) {
        fFooter->Dispose(view, column, -2);
        fFooter.reset();
    }
    if (fHeader != nullptr) {
        fHeader->Dispose(view, column, -1);
        fHeader.reset();
    }
}
