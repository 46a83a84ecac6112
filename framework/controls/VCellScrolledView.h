// One scrolled area of a cell view: the cell area, or its column header,
// row header or footer strip. It keeps a scroll position over a content
// size, draws only the cells that meet the painter's clip (found with the
// view's position searches, so the cost follows the visible cells, not the
// counts), hands clicks on placed frames to those frames and other clicks
// to the cell view's click hooks by kind, and answers the resize cursors
// over the headers. Frames placed in cells are its children and move with
// the content. It never owns its cell view. One thread.
#pragma once

#include "framework/ui/VView.h"

#include <cstdint>
#include <vector>

class VCellRange;
class VCellView;
class VRegion;

enum class VCellViewKind : int8_t { kNone, kCells, kColumnHeader, kRowHeader, kFooter };

class VCellScrolledView : public VView {
public:
    VCellScrolledView(VCellView* cellView, VView* parent, const VShape* bounds);
    ~VCellScrolledView() override = default;

    // --- VFrame ---
    bool IsScroller() const override { return true; }
    void GetScrollPosition(int32_t* x, int32_t* y) const override;
    void Draw(VPainter& painter) override;
    void DrawContent(VPainter& painter) override;
    bool DispatchClick(VClic& click) override;
    bool WantsClicks() const override { return true; }
    // The scroll messages up the parent chain, whatever the view's height.
    bool OnMouseWheel(VClic& click) override;
    int32_t GetCursorId(const VClic& click) const override;
    void Resize(int32_t width, int32_t height, int16_t redraw) override;
    void RemoveChild(VFrame* child) override;

    // The kind, found by comparing with the cell view's views.
    VCellViewKind Kind() const;
    VCellView* GetCellView() const { return fCellView; }

    // Draws the visible cells of every layer; with a region only the cells
    // that meet it.
    void DrawCells(VPainter& painter, const VRegion* update);
    // Draws the cells of the ranges (intersected with the visible range).
    void RedrawRanges(VPainter& painter, const std::vector<VCellRange>& ranges);

    // The content size (scaled pixels) the scroll position moves over.
    void SetContentSize(int32_t width, int32_t height);
    int32_t GetContentWidth() const { return fContentWidth; }
    int32_t GetContentHeight() const { return fContentHeight; }
    // Moves the scroll position, kept within the content (never below 0);
    // the children's window origins follow and the view is invalidated with
    // the mode.
    void ScrollTo(int32_t x, int32_t y, int16_t redraw);
    int32_t GetDrawSerial() const { return fDrawSerial; }

private:
    void DrawCellsIn(VPainter& painter, const VRegion* update, int32_t firstColumn, int32_t lastColumn,
        int32_t firstRow, int32_t lastRow);

    VCellView* fCellView;
    int32_t fScrollX = 0;
    int32_t fScrollY = 0;
    int32_t fContentWidth = 0;
    int32_t fContentHeight = 0;
    int32_t fDrawSerial;
};
