// VPaneSplitter: an area divided into a grid of panes by horizontal and
// vertical splits that run across the whole area, as a spreadsheet freezes
// rows and columns. Every pane is a split view (VSplittedPane) at one
// column and one row; panes of a column scroll horizontally together and
// panes of a row vertically together, and only the last row's panes show
// horizontal bars and the last column's vertical ones. One VMultiSplitBar,
// a frame over the whole area, keeps the splits' places, draws them and
// lets the user drag them: a drag past a neighbour's minimum or a double
// click removes a split, a drag from a pane's split area adds one. Fixed
// rows and columns keep their size when the area is resized and their
// splits do not move. The cell views derive from it. One thread; drags
// run their own mouse loop.
#pragma once

#include "framework/controls/VViewSplitter.h"
#include "framework/ui/VView.h"

#include <cstdint>
#include <vector>

class VClic;
class VMultiSplitBar;
class VPainter;
class VPaneSplitter;

// The pane splitter's own messages.
constexpr int32_t kFrameMsgMoveSplit = -976;   // data: position (high 16 bits, negative for a row), movement

class VSplittedPane : public VViewSplitter {
public:
    // A pane of the splitter (its parent), without bars or split areas.
    explicit VSplittedPane(VPaneSplitter* splitter);

    uint8_t SendMessage(VFrame* sender, int32_t code, intptr_t data) override;
    VFrame* Clone(VView* newParent, bool flag) const override;
    void CopyFrom(VView* newParent, const VFrame& source, bool flag) override;
    void SetHorizontalBar(bool wanted, bool relayout) override;
    void SetVerticalBar(bool wanted, bool relayout) override;

    // A frozen direction does not scroll: its bar is inactive and its split
    // area away (the wish for it kept for afterwards).
    void FreezeHorizontalScrolling(bool frozen);
    void FreezeVerticalScrolling(bool frozen);
    // The scroll batch messages handled by the pane itself.
    void HandleScrollBatch(int32_t code);

    int16_t GetColumn() const { return fColumn; }
    int16_t GetRow() const { return fRow; }
    void SetCell(int16_t column, int16_t row)
    {
        fColumn = column;
        fRow = row;
    }
    bool IsHorizontalScrollingFrozen() const { return fHorizontalFrozen; }
    bool IsVerticalScrollingFrozen() const { return fVerticalFrozen; }

private:
    VPaneSplitter* Splitter() const;

    int16_t fColumn = 1;
    int16_t fRow = 1;
    bool fHorizontalFrozen = false;
    bool fVerticalFrozen = false;
    bool fHorizontalAreaWish = false;
    bool fVerticalAreaWish = false;
};

// The frame over the whole splitter that holds the splits: positions kept
// sorted with a fixed flag each (the row or column before the split keeps
// its size and the split does not move).
class VMultiSplitBar : public VFrame {
public:
    explicit VMultiSplitBar(VPaneSplitter* splitter);

    bool ContainsLocalPoint(const VPoint& point) const override;
    bool ContainsPoint(const VPoint& point) const override;
    void DrawContent(VPainter& painter) override;
    bool OnMouseDown(VClic& click) override;
    int32_t GetCursorId(const VClic& click) const override;
    VFrame* FindFocusableAt(const VPoint& point, bool focusableOnly) override;

    // The 1-based index of the split under the point (p <= coordinate <= p
    // + bar size), 0 for none.
    int16_t RowSplitAt(int32_t y) const;
    int16_t ColumnSplitAt(int32_t x) const;
    int16_t CountSplits(bool rows) const;
    int32_t GetSplitPosition(bool rows, int16_t index) const;
    void SetSplitPosition(bool rows, int16_t index, int32_t position);
    bool IsSplitFixed(bool rows, int16_t index) const;
    void SetSplitFixed(bool rows, int16_t index, bool fixed);
    // Inserted in order; answers its index.
    int16_t InsertSplit(bool rows, int32_t position, bool fixed);
    void RemoveSplit(bool rows, int16_t index);
    // While suspended the positions are not sorted again.
    void SuspendSorting(bool suspend);
    bool IsLastFixed(bool rows) const { return rows ? fLastRowFixed : fLastColumnFixed; }
    void SetLastFixed(bool rows, bool fixed) { (rows ? fLastRowFixed : fLastColumnFixed) = fixed; }

private:
    struct Split {
        int32_t position;
        bool fixed;
    };
    std::vector<Split>& List(bool rows) { return rows ? fRows : fColumns; }
    const std::vector<Split>& List(bool rows) const { return rows ? fRows : fColumns; }
    void Sort(bool rows);
    // The split under the point that may be dragged (0 for none).
    bool Movable(bool rows, int16_t index) const;

    VPaneSplitter* fSplitter;
    std::vector<Split> fRows;
    std::vector<Split> fColumns;
    bool fLastColumnFixed = false;
    bool fLastRowFixed = false;
    bool fSortingSuspended = false;
};

class VPaneSplitter : public VView {
public:
    explicit VPaneSplitter(VView* parent, const VShape* bounds = nullptr);
    ~VPaneSplitter() override;

    // --- VFrame ---
    void Resize(int32_t width, int32_t height, int16_t redraw) override;
    uint8_t SendMessage(VFrame* sender, int32_t code, intptr_t data) override;
    void Close() override;

    // --- its own ---
    // Scrolls the panes of the column (dx) and of the row (dy) of the pane
    // at (column, row); mode 2 draws at once.
    virtual void ScrollPanes(int32_t dx, int32_t dy, int16_t column, int16_t row, int16_t mode, bool clampVertically);
    // Adds a split position pixels into the pane at row (or column) index;
    // false and nothing changed when it does not fit.
    virtual bool AddSplit(bool rows, int16_t index, int32_t position, bool adjust, bool fixed);
    virtual int32_t AdjustSplitPosition(bool rows, int16_t index, int32_t position);
    virtual void SplitsChanged();
    virtual void RemoveSplit(bool rows, int16_t index);
    virtual void GetMinimumPaneSizes(int16_t column, int16_t row, int32_t* leftWidth, int32_t* upperHeight,
        int32_t* rightWidth, int32_t* lowerHeight);
    virtual void SetCurrentPane(VSplittedPane* pane);
    // The room the splitter leaves around the panes (none here).
    virtual void GetPaneMargins(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);

    void AddFirstPane(VSplittedPane* pane, bool layout);
    VSplittedPane* FindPane(int16_t column, int16_t row) const;
    VSplittedPane* GetCurrentPane() const;
    int32_t GetColumnWidth(int16_t column) const;
    int32_t GetRowHeight(int16_t row) const;
    void FreezeColumnScrolling(int16_t column, bool frozen);
    void FreezeRowScrolling(int16_t row, bool frozen);
    void SetColumnWidth(int16_t column, int32_t width);
    void SetRowHeight(int16_t row, int32_t height);
    void SetBarSize(int16_t size);
    void LayoutPanes();
    // -1 for the old size: the extent of the last pane.
    void LayoutAll(int32_t oldWidth, int32_t oldHeight);
    void SetHorizontalBars(bool wanted, bool relayout);
    void SetVerticalBars(bool wanted, bool relayout);
    bool IsRowFixed(int16_t row) const;
    bool IsColumnFixed(int16_t column) const;
    void SetRowFixed(int16_t row, bool fixed);
    void SetColumnFixed(int16_t column, bool fixed);
    void SetRowSplitArea(int16_t row, bool wanted, bool relayout);
    void SetColumnSplitArea(int16_t column, bool wanted, bool relayout);
    bool GetRowSplitArea(int16_t row) const;
    bool GetColumnSplitArea(int16_t column) const;
    // The drags: moving a split (position negative for a row split), and
    // adding one from a pane's split area.
    void MoveSplit(int32_t position, int32_t movement);
    void RemoveSplitAt(int32_t position);
    bool BeginAddSplit(VSplittedPane& pane, VSplitArea& area, VClic& click);
    // The splitter's list: a pane joins once; a pane leaving is forgotten.
    void AddPane(VSplittedPane* pane);
    void ForgetPane(VSplittedPane* pane);
    void RemoveChild(VFrame* child) override;

    int16_t GetColumnCount() const { return fColumns; }
    int16_t GetRowCount() const { return fRows; }
    int16_t GetCurrentColumn() const { return fCurrentColumn; }
    int16_t GetCurrentRow() const { return fCurrentRow; }
    int16_t GetBarSize() const { return fBarSize; }
    int16_t GetMinimumPaneSize() const { return fMinimumPaneSize; }
    void SetMinimumPaneSize(int16_t size) { fMinimumPaneSize = size; }
    VMultiSplitBar* GetSplitBar() const { return fSplitBar; }
    const std::vector<VSplittedPane*>& GetPanes() const { return fPanes; }
    void SetRedrawPanesOneByOne(bool on) { fRedrawPanesOneByOne = on; }

private:
    // The far edge of the last row (or column) less what its bars take.
    int32_t LastSplitLimit(bool rows);
    int32_t SplitEdge(bool rows, int16_t index) const;

    VMultiSplitBar* fSplitBar = nullptr;
    std::vector<VSplittedPane*> fPanes;
    int16_t fColumns = 0;
    int16_t fRows = 0;
    int16_t fCurrentColumn = 0;
    int16_t fCurrentRow = 0;
    int16_t fBarSize = kSplitBarSize;
    int16_t fMinimumPaneSize = 0;
    bool fRedrawPanesOneByOne = false;
    bool fClosing = false;
};
