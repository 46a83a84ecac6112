// The records a cell view keeps only where a row or column differs from its
// defaults (VCellRow, VCellColumn; a column record also holds that column's
// cells, sparse, keyed by row), and the cell object (VCell) that holds the
// frames placed in a cell: at most one per scrolled view, owned by the cell
// while they are in it. A record whose every field is default is dropped by
// the view, so a grid of a million default rows stores nothing per row.
// Sizes are pixels at scale 1; -1 means the view's default. One thread.
#pragma once

#include "framework/core/VIndexedList.h"
#include "framework/core/VObject.h"

#include <cstdint>
#include <memory>
#include <vector>

class VCellView;
class VFrame;
class VView;

class VCell : public VObject {
public:
    VCell() = default;
    ~VCell() override;
    VCell(const VCell&) = delete;
    VCell& operator=(const VCell&) = delete;

    // --- hooks ---
    virtual bool IsEmpty() const { return fFrames.empty(); }
    virtual void OnAttach(VCellView* view, int32_t column, int32_t row) {}
    virtual void OnDetach(VCellView* view, int32_t column, int32_t row) {}
    virtual void OnDispose(VCellView* view, int32_t column, int32_t row) {}

    void AddFrame(VFrame* frame);
    bool ContainsFrame(const VFrame* frame) const;
    // Takes the frame out of the list without closing it; false when absent.
    bool TakeFrame(VFrame* frame);
    // The first frame whose parent is the view, null when none.
    VFrame* FindFrameInView(const VView* view) const;
    // Closes and deletes every frame.
    void CloseFrames();
    // Takes every frame out without closing it.
    void ClearFrames() { fFrames.clear(); }
    // OnDetach, OnDispose, then CloseFrames; the caller deletes the cell.
    void Dispose(VCellView* view, int32_t column, int32_t row);
    const std::vector<VFrame*>& Frames() const { return fFrames; }

private:
    std::vector<VFrame*> fFrames;
};

class VCellRow : public VObject {
public:
    explicit VCellRow(int16_t height);
    ~VCellRow() override = default;

    void SetVisible(bool visible) { fVisible = visible; }
    bool IsVisible() const { return fVisible; }
    void SetHeight(int16_t height) { fHeight = height; }
    int16_t GetHeight() const { return fHeight; }
    // The stored height, 0 when hidden.
    int16_t GetVisibleHeight() const { return fVisible ? fHeight : int16_t(0); }
    void SetMinMaxHeight(int16_t minimum, int16_t maximum);
    void GetMinMaxHeight(int16_t* minimum, int16_t* maximum) const;
    VCell* GetHeaderCell() const { return fHeader.get(); }
    void SetHeaderCell(std::unique_ptr<VCell> cell) { fHeader = std::move(cell); }
    void DisposeHeaderCell(VCellView* view, int32_t row);
    // Takes the frame out of the header cell (deleted when then empty).
    bool RemoveFrame(VFrame* frame);
    void ClearHeaderFrames();
    bool IsDefault() const;

private:
    bool fVisible = true;
    std::unique_ptr<VCell> fHeader;
    int16_t fHeight;
    int16_t fMinimum = -1;
    int16_t fMaximum = -1;
};

class VCellColumn : public VObject {
public:
    explicit VCellColumn(int16_t width);
    // Deletes the cells still stored.
    ~VCellColumn() override;
    VCellColumn(const VCellColumn&) = delete;
    VCellColumn& operator=(const VCellColumn&) = delete;

    void SetWidth(int16_t width) { fWidth = width; }
    int16_t GetWidth() const { return fWidth; }
    void SetMinMaxWidth(int16_t minimum, int16_t maximum);
    void GetMinMaxWidth(int16_t* minimum, int16_t* maximum) const;
    void SetVisible(bool visible) { fVisible = visible; }
    bool IsVisible() const { return fVisible; }
    VCell* GetHeaderCell() const { return fHeader.get(); }
    void SetHeaderCell(std::unique_ptr<VCell> cell) { fHeader = std::move(cell); }
    VCell* GetFooterCell() const { return fFooter.get(); }
    void SetFooterCell(std::unique_ptr<VCell> cell) { fFooter = std::move(cell); }
    bool IsDefault() const;

    // Stores the cell at the row (1 and up) and answers what was there (the
    // caller disposes of it). A cell that cannot be stored (a row below 1,
    // or no memory for the list's pages) is deleted.
    std::unique_ptr<VCell> SetCell(std::unique_ptr<VCell> cell, int32_t row);
    std::unique_ptr<VCell> TakeCell(int32_t row);
    VCell* GetCell(int32_t row) const;
    int32_t CountCells() const { return fCells.GetCount(); }
    // Calls visit(row, cell) for each stored cell in row order while it
    // answers true; visit may remove the cell it is given.
    template <typename Visit>
    void ForEachCell(Visit visit) const
    {
        int32_t row = 0;
        for (VCell* cell = NextCell(1, &row); cell != nullptr;
             cell = row < INT32_MAX ? NextCell(row + 1, &row) : nullptr) {
            if (!visit(row, cell))
                return;
        }
    }
    // The first stored cell at or after (at or before) the row; null and 0 when none.
    VCell* NextCell(int32_t row, int32_t* found) const;
    VCell* PreviousCell(int32_t row, int32_t* found) const;
    // The cells of rows >= row move down by count (none move when the last
    // one would pass the largest row).
    void InsertRows(int32_t row, int32_t count);
    // Disposes the cells of the rows first .. first + count - 1, closes the
    // gap; nothing for a first row below 1.
    void DeleteRows(VCellView* view, int32_t column, int32_t first, int32_t count);
    int32_t FindCellOfFrame(const VFrame* frame) const;
    // Deletes the row's cell when it holds no frame.
    void CompactCell(int32_t row);
    bool RemoveFrame(VFrame* frame);
    void ClearFrames();
    void DisposeCells(VCellView* view, int32_t column);

private:
    int16_t fWidth;
    int16_t fMinimum = -1;
    int16_t fMaximum = -1;
    bool fVisible = true;
    std::unique_ptr<VCell> fHeader;
    std::unique_ptr<VCell> fFooter;
    // The stored cells by row, owned: a sparse list whose depth grows with
    // the largest row stored.
    VIndexedList fCells{kFirstRowCapacity};
    static constexpr int32_t kFirstRowCapacity = 255;
};
