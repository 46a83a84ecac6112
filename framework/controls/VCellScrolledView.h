// One scrolled area of a cell view: the cell area, or its column header,
// row header or footer strip. A scrolled view: it keeps a scroll position
// over a content size (the cell area inside the cell view's scroller, whose
// bars follow it, and which scrolls it by whole rows and columns), draws only the cells that meet the painter's clip (found with the
// view's position searches, so the cost follows the visible cells, not the
// counts), hands clicks on placed frames to those frames and other clicks
// to the cell view's click hooks by kind, and answers the resize cursors
// over the headers. Frames placed in cells are its children and move with
// the content. It never owns its cell view. One thread.
#pragma once

#include "framework/controls/VScrolledView.h"

#include <cstdint>
#include <vector>

class VCellRange;
class VCellView;
class VRegion;

constexpr int32_t kUnalignedLineStep = 20;

enum class VCellViewKind : int8_t { kNone, kCells, kColumnHeader, kRowHeader, kFooter };

class VCellScrolledView : public VScrolledView {
public:
    VCellScrolledView(VCellView* cellView, VView* parent, const VShape* bounds);
    ~VCellScrolledView() override = default;

    // --- VFrame ---
    void DrawContent(VPainter& painter) override;
    bool DispatchClick(VClic& click) override;
    // The mouse held down over the view: the cell view's hook by kind,
    // with the point in the content.
    void OnClickAt(const VPoint& point) override;
    bool WantsClicks() const override { return true; }
    // The scroll messages up the parent chain, whatever the view's height.
    bool OnMouseWheel(VClic& click) override;
    int32_t GetCursorId(const VClic& click) const override;
    void Resize(int32_t width, int32_t height, int16_t redraw) override;
    void RemoveChild(VFrame* child) override;

    // --- VScrolledView: steps of whole rows and columns; the headers follow
    // the cell area ---
    int32_t GetLineStepV(bool backward) override;
    int32_t GetLineStepH(bool backward) override;
    int32_t GetPageStepV(bool backward) override;
    int32_t AdjustScrollDeltaV(int32_t dy) override;
    int32_t AdjustScrollDeltaH(int32_t dx) override;
    void ShiftScrollPosition(int32_t dx, int32_t dy) override;
    void ShiftScrollPositionWithPainter(VPainter& painter, int32_t dx, int32_t dy) override;
    void GetScrollInfoH(int32_t* position, int32_t* maximum, int32_t* page) override;
    void GetScrollInfoV(int32_t* position, int32_t* maximum, int32_t* page) override;

    // Scrolls by (dx, dy) and draws at once what comes into view: the
    // pixels move, and only the cells and placed frames of the uncovered
    // strip are drawn (the painter in the content's coordinates after the
    // move).
    void ScrollAndDraw(VPainter& painter, int32_t dx, int32_t dy);
    // The columns before the first scrolling column stay out of the
    // horizontal scroll range (1: every column scrolls).
    void SetFirstScrollingColumn(int32_t column) { fFirstScrollingColumn = column; }
    int32_t GetFirstScrollingColumn() const { return fFirstScrollingColumn; }
    // The bars' value, maximum and page across and down.
    void GetHorizontalScrollRange(int32_t* value, int32_t* maximum, int32_t* page);
    void GetVerticalScrollRange(int32_t* value, int32_t* maximum, int32_t* page);

    // A line of the scroll arrows: with rows (columns) aligned on scroll the
    // size of the row (column) at the scroll position, just before it going
    // back; otherwise the default row height, and 20 pixels across.
    int32_t GetVerticalLineStep(bool backward) const;
    int32_t GetHorizontalLineStep(bool backward) const;
    // A scroll amount turned into whole rows (columns) in the cell area.
    int32_t AdjustVerticalScroll(int32_t delta);
    int32_t AdjustHorizontalScroll(int32_t delta);

    // The kind, found by comparing with the cell view's views.
    VCellViewKind Kind() const;
    VCellView* GetCellView() const { return fCellView; }

    // Draws the visible cells of every layer; with a region only the cells
    // that meet it.
    void DrawCells(VPainter& painter, const VRegion* update);
    // Draws the cells of the ranges (intersected with the visible range).
    void RedrawRanges(VPainter& painter, const std::vector<VCellRange>& ranges);

    // The content size (scaled pixels) the scroll position moves over; a
    // scroller holding the view lays its bars out again.
    using VScrolledView::SetContentSize;
    void SetContentSize(int32_t width, int32_t height);
    // Moves the scroll position, kept within the content (never below 0);
    // the children's window origins and the scroller's bars follow and the
    // view is invalidated with the mode.
    void ScrollTo(int32_t x, int32_t y, int16_t redraw);
    int32_t GetDrawSerial() const { return fDrawSerial; }

private:
    void DrawCellsIn(VPainter& painter, const VRegion* update, int32_t firstColumn, int32_t lastColumn,
        int32_t firstRow, int32_t lastRow);

    void BarsFollow(int16_t redraw);

    VCellView* fCellView;
    int32_t fFirstScrollingColumn = 1;
    int32_t fDrawSerial;
};
