// The cell view's two mouse drags, each run by the framework's dragger
// loop (the toolbox's mouse, followed until the button goes up, with the
// cell area scrolled while the mouse is outside it): a row or column edge
// dragged in a header, shown as an inverted line kept between the size
// limits, and a selection made by clicking and dragging over the cells or
// the headers, by the view's selection mode and the click's modifiers. A
// dragger lives for one drag. One thread.
#pragma once

#include "framework/controls/VCellRange.h"
#include "framework/controls/VDragger.h"

#include <cstdint>

class VCellScrolledView;
class VCellView;
class VClic;

class VCellRowColSizer : public VDragger {
public:
    // The press at (x, y) in the cell view, on the edge of a row (vertical)
    // or column of the size, which may become minimum .. maximum (all
    // scaled pixels); the cell area scrolls while the mouse is outside it.
    VCellRowColSizer(VCellView& view, VCellScrolledView& cells, int32_t x, int32_t y, int32_t size, int32_t minimum,
        int32_t maximum, bool vertical);
    ~VCellRowColSizer() override = default;

    void Move(VFrame* previous, VFrame* current, int32_t dx, int32_t dy) override;
    // The line is inverted: drawn a second time it is gone.
    void ShowFeedback(bool hide) override { DrawFeedback(); }
    void DrawFeedback();
    // The cell area scrolled by whole rows or columns along the axis; the
    // limits stay on the content.
    void NotifyMoved(int32_t dx, int32_t dy) override;

    // The size at the end: the start size, the mouse's movement and the
    // scrolling, within the limits.
    int32_t GetFinalSize() const;
    int32_t GetLinePosition() const { return fLine; }

private:
    VCellView& fView;
    VCellScrolledView& fCells;
    int32_t fLine;
    int32_t fLowest;
    int32_t fHighest;
    int32_t fStart;
    int32_t fRaw;
    int32_t fSize;
    int32_t fMinimum;
    int32_t fMaximum;
    int32_t fScrolled = 0;
    bool fVertical;
};

class VCellSelectionDragger : public VDragger {
public:
    // Origin 0: the cell area, 1: the column header, 2: the row header.
    // The click (the view's coordinates) selects at once by the mode and
    // the modifiers; dragging then extends, adds or removes.
    VCellSelectionDragger(VCellView& view, VCellScrolledView& target, int32_t origin, const VClic& click);
    ~VCellSelectionDragger() override = default;

    void Begin() override { DrawOutline(); }
    void Move(VFrame* previous, VFrame* current, int32_t dx, int32_t dy) override;
    void End(VFrame* drop) override { DrawOutline(); }
    void NotifyMoved(int32_t dx, int32_t dy) override;
    // Whether a removing drag outlines the cells it would remove.
    void SetShowFeedback(bool show) { fShowFeedback = show; }
    // The selection mode adapted to the origin (0: the click selects
    // nothing and the drag does nothing).
    int32_t GetEffectiveMode() const { return fMode; }

private:
    void DrawOutline();
    void CellAt(int32_t x, int32_t y, bool clamped, int32_t* column, int32_t* row) const;

    VCellView& fView;
    VCellScrolledView& fTarget;
    VCellRangeList fStartSelection;
    int32_t fAnchorColumn = 0;
    int32_t fAnchorRow = 0;
    int32_t fMouseColumn = 0;
    int32_t fMouseRow = 0;
    int32_t fOrigin;
    int32_t fMode = 0;
    bool fAdding = false;
    bool fRemoving = false;
    bool fShowFeedback = true;
    // The press in the view, and the scroll position then.
    int32_t fClickX;
    int32_t fClickY;
};
