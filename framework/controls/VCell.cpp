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
        fFrames.erase(fFrames.begin());
        frame->Close();
        delete frame;
    }
}

void VCell::Dispose(VCellView* view, int32_t column, int32_t row)
{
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
    return fCells.empty() && fFooter == nullptr && fHeader == nullptr && fWidth == -1 && fMinimum == -1
        && fMaximum == -1 && fVisible;
}

std::unique_ptr<VCell> VCellColumn::SetCell(std::unique_ptr<VCell> cell, int32_t row)
{
    std::unique_ptr<VCell> old = TakeCell(row);
    if (cell != nullptr)
        fCells[row] = std::move(cell);
    return old;
}

std::unique_ptr<VCell> VCellColumn::TakeCell(int32_t row)
{
    const auto it = fCells.find(row);
    if (it == fCells.end())
        return nullptr;
    std::unique_ptr<VCell> cell = std::move(it->second);
    fCells.erase(it);
    return cell;
}

VCell* VCellColumn::GetCell(int32_t row) const
{
    const auto it = fCells.find(row);
    return it != fCells.end() ? it->second.get() : nullptr;
}

VCell* VCellColumn::NextCell(int32_t row, int32_t* found) const
{
    const auto it = fCells.lower_bound(row);
    *found = it != fCells.end() ? it->first : 0;
    return it != fCells.end() ? it->second.get() : nullptr;
}

VCell* VCellColumn::PreviousCell(int32_t row, int32_t* found) const
{
    auto it = fCells.upper_bound(row);
    if (it == fCells.begin()) {
        *found = 0;
        return nullptr;
    }
    --it;
    *found = it->first;
    return it->second.get();
}

void VCellColumn::InsertRows(int32_t row, int32_t count)
{
    std::map<int32_t, std::unique_ptr<VCell>> moved;
    for (auto it = fCells.lower_bound(row); it != fCells.end();)
        moved[int32_t(std::min<int64_t>(int64_t(it->first) + count, INT32_MAX))] = std::move(it->second), it = fCells.erase(it);
    for (auto& entry : moved)
        fCells[entry.first] = std::move(entry.second);
}

void VCellColumn::DeleteRows(VCellView* view, int32_t column, int32_t first, int32_t count)
{
    const int64_t end = int64_t(first) + count;
    for (auto it = fCells.lower_bound(first); it != fCells.end() && it->first < end;) {
        it->second->Dispose(view, column, it->first);
        it = fCells.erase(it);
    }
    std::map<int32_t, std::unique_ptr<VCell>> moved;
    for (auto it = fCells.lower_bound(first); it != fCells.end();)
        moved[int32_t(it->first - count)] = std::move(it->second), it = fCells.erase(it);
    for (auto& entry : moved)
        fCells[entry.first] = std::move(entry.second);
}

int32_t VCellColumn::FindCellOfFrame(const VFrame* frame) const
{
    for (const auto& entry : fCells) {
        if (entry.second->ContainsFrame(frame))
            return entry.first;
    }
    return 0;
}

void VCellColumn::CompactCell(int32_t row)
{
    const auto it = fCells.find(row);
    if (it != fCells.end() && it->second->Frames().empty())
        fCells.erase(it);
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
    for (auto it = fCells.begin(); it != fCells.end(); ++it) {
        if (it->second->TakeFrame(frame)) {
            if (it->second->IsEmpty())
                fCells.erase(it);
            return true;
        }
    }
    return false;
}

void VCellColumn::ClearFrames()
{
    if (fHeader != nullptr)
        fHeader->ClearFrames();
    if (fFooter != nullptr)
        fFooter->ClearFrames();
    for (auto& entry : fCells)
        entry.second->ClearFrames();
}

void VCellColumn::DisposeCells(VCellView* view, int32_t column)
{
    for (auto& entry : fCells)
        entry.second->Dispose(view, column, entry.first);
    fCells.clear();
    if (fFooter != nullptr) {
        fFooter->Dispose(view, column, -2);
        fFooter.reset();
    }
    if (fHeader != nullptr) {
        fHeader->Dispose(view, column, -1);
        fHeader.reset();
    }
}
