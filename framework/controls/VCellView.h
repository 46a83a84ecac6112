// The framework's grid of cells: columns and rows, each with a width or
// height (stored only where it differs from the defaults, so a million
// default rows cost nothing), a cell area with optional column headers, row
// headers and footers, a selection made of disjoint cell ranges, a current
// cell and frames (editors, controls) placed in cells. Sizes are pixels at
// scale 1; every size and position query takes a scaled flag, and with it
// each size is multiplied by the scale factor and truncated one by one, so
// positions and hit tests agree exactly. Positions and hit tests walk only
// the stored records and fill the gaps arithmetically: their cost follows
// the records, not the counts. Subclasses (grid views, list boxes) override
// the drawing and click hooks. The cell area sits in a scroller with
// optional scroll bars (none unless asked for), which scrolls it by whole
// rows and columns; the headers and footers follow it. The cell view is a
// pane splitter whose one pane holds the cell area. One thread.
#pragma once

#include "framework/controls/VCellRange.h"
#include "framework/controls/VPaneSplitter.h"
#include "framework/graphics/VRect.h"
#include "framework/ui/VView.h"

#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class VCell;
class VCellColumn;
class VCellRow;
class VCellScrolledView;
class VPoint;
class VRegion;
class VViewScroller;

// Cursor resources over the header resize zones.
constexpr int32_t kCursorColumnResize = 9008;
constexpr int32_t kCursorRowResize = 9009;

class VCellView : public VPaneSplitter {
public:
    VCellView(VView* parent, const VShape* bounds, int32_t columns, int32_t rows, bool rowHeaders,
        bool columnHeaders, bool footers);
    ~VCellView() override;

    // --- VFrame ---
    void Close() override;
    void Resize(int32_t width, int32_t height, int16_t redraw) override;
    // The scroll messages of its views (the wheel) scroll the cell area by
    // whole rows or columns; others go on up the chain.
    uint8_t SendMessage(VFrame* sender, int32_t code, intptr_t data) override;
    // The headers' and footers' room around the pane.
    void GetPaneMargins(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) override;

    // The cell area scrolled through its scroller (bars, wheel): the
    // headers and footers follow.
    virtual void CellAreaScrolled();

    // --- hooks: structure ---
    virtual int32_t GetColumnPreferredWidth(int32_t column, bool flag, int32_t upToRow);
    virtual int32_t GetRowPreferredHeight(int32_t row, bool flag, int32_t upToColumn);
    virtual void InsertColumns(int32_t position, int32_t count, bool adjustSelection);
    virtual void DeleteColumns(int32_t first, int32_t count, bool closeFrames, bool adjustSelection);
    virtual void RelayoutColumns(bool redraw);
    virtual void InsertRows(int32_t position, int32_t count, bool adjustSelection);
    virtual void DeleteRows(int32_t first, int32_t count, bool keepRowHeaderFrames, bool adjustSelection);
    virtual void RelayoutRows(bool redraw);
    virtual std::unique_ptr<VCell> NewCell();
    virtual std::unique_ptr<VCell> NewColumnHeaderCell();
    virtual std::unique_ptr<VCell> NewFooterCell();
    virtual std::unique_ptr<VCell> NewRowHeaderCell();
    virtual void SetCurrentCellFields(int32_t column, int32_t row);
    virtual int32_t GetRowScrollDistance(const VCellScrolledView& view, int32_t delta);
    virtual int32_t GetColumnScrollDistance(const VCellScrolledView& view, int32_t delta);

    // --- hooks: drawing (x, y, width, height in the view's content) ---
    virtual void BeginCellLayer(VPainter& painter, const VRegion* update, int32_t layer);
    virtual void EndCellLayer(VPainter& painter, const VRegion* update, VCellScrolledView& view, int32_t layer);
    virtual void DrawCell(VPainter& painter, int32_t column, int32_t row, int32_t x, int32_t y, int32_t width,
        int32_t height, int32_t layer);
    virtual void DrawColumnHeaderCell(VPainter& painter, int32_t column, int32_t x, int32_t y, int32_t width,
        int32_t height, int32_t layer);
    virtual void DrawRowHeaderCell(VPainter& painter, int32_t row, int32_t x, int32_t y, int32_t width,
        int32_t height, int32_t layer);
    virtual void DrawFooterCell(VPainter& painter, int32_t column, int32_t x, int32_t y, int32_t width,
        int32_t height, int32_t layer);
    virtual void DrawCurrentCellFrame(VPainter& painter, int32_t column, int32_t row, const VShape& rect);
    // Around each layer of the header and footer strips; nothing here.
    virtual void BeginColumnHeaderLayer(VPainter& painter, const VRegion* update, VCellScrolledView& view,
        int32_t layer) {}
    virtual void EndColumnHeaderLayer(VPainter& painter, const VRegion* update, VCellScrolledView& view,
        int32_t layer) {}
    virtual void BeginRowHeaderLayer(VPainter& painter, const VRegion* update, VCellScrolledView& view,
        int32_t layer) {}
    virtual void EndRowHeaderLayer(VPainter& painter, const VRegion* update, VCellScrolledView& view,
        int32_t layer) {}
    virtual void BeginFooterLayer(VPainter& painter, const VRegion* update, VCellScrolledView& view,
        int32_t layer) {}
    virtual void EndFooterLayer(VPainter& painter, const VRegion* update, VCellScrolledView& view,
        int32_t layer) {}
    // Shows the selected cells of the ranges in the view (region: their
    // cells in its content, painter at the view): style 1 inverts the
    // region, style 2 draws the cells again, style 0 nothing.
    virtual void DrawSelection(VCellScrolledView& view, const VCellRangeList& ranges, VPainter& painter,
        const VRegion& region);

    // --- hooks: header and footer views ---
    // A subclass that keeps something per header (or footer) view answers
    // true; it is then told of each view made and, for each inserted
    // column (row), of each existing view.
    virtual bool TracksColumnHeaderViews() const { return false; }
    virtual bool TracksRowHeaderViews() const { return false; }
    virtual bool TracksFooterViews() const { return false; }
    virtual void OnColumnHeaderView(VCellScrolledView& view) {}
    virtual void OnRowHeaderView(VCellScrolledView& view) {}
    virtual void OnFooterView(VCellScrolledView& view) {}

    // --- hooks: clicks and cursors (points in the view's content) ---
    // Offered each press first (content coordinates); true takes it from
    // the view's own dispatch (placed frames, then the Click hooks).
    virtual bool OnCellAreaClick(VCellScrolledView& view, VClic& click) { return false; }
    virtual bool OnColumnHeaderAreaClick(VCellScrolledView& view, VClic& click) { return false; }
    virtual bool OnRowHeaderAreaClick(VCellScrolledView& view, VClic& click) { return false; }
    virtual bool OnFooterAreaClick(VCellScrolledView& view, VClic& click) { return false; }
    virtual void ClickCell(VCellScrolledView& view, int32_t column, int32_t row, VClic& click) {}
    virtual void ClickColumnHeader(VCellScrolledView& view, int32_t column, int32_t row, VClic& click) {}
    virtual void ClickRowHeader(VCellScrolledView& view, int32_t column, int32_t row, VClic& click) {}
    virtual void ClickFooter(VCellScrolledView& view, int32_t column, int32_t row, VClic& click) {}
    // The mouse held down and moved over the view (content coordinates).
    virtual void ClickAtInCells(VCellScrolledView& view, const VPoint& point) {}
    virtual void ClickAtInColumnHeader(VCellScrolledView& view, const VPoint& point) {}
    virtual void ClickAtInRowHeader(VCellScrolledView& view, const VPoint& point) {}
    virtual void ClickAtInFooter(VCellScrolledView& view, const VPoint& point) {}
    virtual int32_t GetCellAreaCursor(const VCellScrolledView& view, int32_t x, int32_t y) const { return 0; }
    virtual int32_t GetColumnHeaderCursor(const VCellScrolledView& view, int32_t x, int32_t y) const;
    virtual int32_t GetRowHeaderCursor(const VCellScrolledView& view, int32_t x, int32_t y) const;
    virtual int32_t GetFooterCursor(const VCellScrolledView& view, int32_t x, int32_t y) const { return 0; }

    // --- counts and switches ---
    int32_t GetColumnCount() const { return fColumnCount; }
    int32_t GetRowCount() const { return fRowCount; }
    int32_t GetColumnLimit() const { return fColumnLimit; }
    int32_t GetRowLimit() const { return fRowLimit; }
    void SetColumnLimit(int32_t limit) { fColumnLimit = limit; }
    void AppendColumns(int32_t count, bool adjust) { InsertColumns(fColumnCount + 1, count, adjust); }
    void AppendRows(int32_t count, bool adjust) { InsertRows(fRowCount + 1, count, adjust); }
    void SetColumnCount(int32_t count, bool closeFrames);
    void SetRowCount(int32_t count, bool keepFrames);
    void DeleteColumn(int32_t column, bool closeFrames, bool adjustSelection)
    {
        DeleteColumns(column, 1, closeFrames, adjustSelection);
    }
    void DeleteRow(int32_t row, bool keepRowHeaderFrames, bool adjustSelection)
    {
        DeleteRows(row, 1, keepRowHeaderFrames, adjustSelection);
    }
    void SuspendRelayout() { ++fRelayoutSuspended; }
    void ResumeRelayout() { --fRelayoutSuspended; }
    void SetProportionalColumns(bool on) { fProportionalColumns = on ? 1 : 0; }
    bool IsProportionalColumns() const { return fProportionalColumns > 0; }
    void SetProportionalRows(bool on) { fProportionalRows = on ? 1 : 0; }
    bool IsProportionalRows() const { return fProportionalRows > 0; }
    void SetAlignColumnsOnScroll(bool on) { fAlignColumns = on; }
    bool IsAlignColumnsOnScroll() const { return fAlignColumns; }
    void SetAlignRowsOnScroll(bool on) { fAlignRows = on; }
    bool IsAlignRowsOnScroll() const { return fAlignRows; }
    void SetColumnsResizable(bool on) { fColumnsResizable = on; }
    void SetRowsResizable(bool on) { fRowsResizable = on; }
    void SetSelectionMode(int16_t mode) { fSelectionMode = mode; }
    int16_t GetSelectionMode() const { return fSelectionMode; }
    // Values outside 0 .. 2 are ignored.
    void SetSelectionStyle(int16_t style);
    int16_t GetSelectionStyle() const { return fSelectionStyle; }
    void SetHeaderHighlight(bool on) { fHeaderHighlight = on; }
    void SetStretchLastColumn(bool on) { fStretchLastColumn = on; }
    bool IsStretchLastColumn() const { return fStretchLastColumn; }
    void SetKeepRowsPastLimit(bool on) { fKeepRowsPastLimit = on; }
    bool IsKeepRowsPastLimit() const { return fKeepRowsPastLimit; }
    void SetDrawByColumns(bool on) { fDrawByColumns = on; }
    bool IsDrawByColumns() const { return fDrawByColumns; }
    void SetScale(double scale) { fScale = scale > 0 ? scale : 1.0; }
    double GetScale() const { return fScale; }
    int16_t GetLayerCount() const { return fLayerCount; }
    // The layers drawn (count) and those in which the cells are visited.
    void GetLayers(int16_t* count, int16_t* firstCellLayer, int16_t* lastCellLayer) const;
    // Values below 1 are ignored; the cell layers are kept within the count.
    void SetLayers(int16_t count, int16_t firstCellLayer, int16_t lastCellLayer);
    void GetCurrentCell(int32_t* column, int32_t* row) const;

    // --- headers ---
    void ShowHeaderPanes(bool show);
    void ShowRowHeaderPanes(bool show);
    void ShowFooterPanes(bool show);
    bool AreHeaderPanesShown() const { return fColumnHeadersShown; }
    bool AreRowHeaderPanesShown() const { return fRowHeadersShown; }
    bool AreFooterPanesShown() const { return fFootersShown; }
    // The views' own visible flags (false without the view).
    bool IsHeaderPaneVisible() const;
    bool IsRowHeaderPaneVisible() const;
    bool IsFooterPaneVisible() const;
    void SetColumnHeaderHeight(int16_t height);
    void SetRowHeaderWidth(int16_t width);
    void SetFooterHeight(int16_t height);
    int32_t GetColumnHeaderHeight(bool scaled) const { return Scale(fColumnHeaderHeight, scaled); }
    int32_t GetRowHeaderWidth(bool scaled) const { return Scale(fRowHeaderWidth, scaled); }
    int32_t GetFooterHeight(bool scaled) const { return Scale(fFooterHeight, scaled); }
    VCellScrolledView* GetCellArea() const { return fCells; }
    VCellScrolledView* GetColumnHeaderView() const { return fColumnHeader; }
    VCellScrolledView* GetRowHeaderView() const { return fRowHeader; }
    VCellScrolledView* GetFooterView() const { return fFooter; }
    // The scroller that holds the cell area and its bars.
    VViewScroller* GetCellScroller() const { return fScroller; }
    // Shows or removes the cell area's bars (a bar whose content fits is
    // shown disabled).
    void SetScrollBars(bool vertical, bool horizontal);
    // A pane's top-left corner in the view's coordinates.
    void GetPanePosition(const VCellScrolledView& pane, int32_t* x, int32_t* y) const;

    // --- records ---
    VCellColumn* GetColumnRecord(int32_t column) const;
    VCellRow* GetRowRecord(int32_t row) const;
    int32_t CountColumnRecords() const { return int32_t(fColumns.size()); }
    int32_t CountRowRecords() const { return int32_t(fRows.size()); }
    void CompactColumnRecord(int32_t column);
    void CompactRowRecord(int32_t row);
    // Stores a record (one already there is deleted); an index below 1 or
    // past the capacity refuses it (false) and the record is deleted. No
    // redraw.
    bool PutColumnRecord(std::unique_ptr<VCellColumn> record, int32_t column);
    bool PutRowRecord(std::unique_ptr<VCellRow> record, int32_t row);
    // Takes the record out of the list without deleting it; null when none.
    std::unique_ptr<VCellColumn> DetachColumnRecord(int32_t column);
    std::unique_ptr<VCellRow> DetachRowRecord(int32_t row);
    // The largest index a record may have; lowering it deletes the records
    // (and, for rows, the cells) past it.
    int32_t GetColumnCapacity() const { return fColumnCapacity; }
    int32_t GetRowCapacity() const { return fRowCapacity; }
    void SetColumnCapacity(int32_t largestColumn);
    void SetRowsAndCellsCapacity(int32_t largestRow);

    // --- sizes (index 0: the default; -1 returns an index to the default) ---
    int32_t GetColumnWidth(int32_t column, bool scaled) const;
    int32_t GetRowHeight(int32_t row, bool scaled) const;
    void SetColumnWidth(int16_t width, int32_t column, bool redraw);
    void SetRowHeight(int16_t height, int32_t row, bool redraw);
    void GetColumnMinMax(int16_t* minimum, int16_t* maximum, int32_t column, bool scaled) const;
    void GetRowMinMax(int16_t* minimum, int16_t* maximum, int32_t row, bool scaled) const;
    void SetColumnMinMax(int16_t minimum, int16_t maximum, int32_t column);
    void SetRowMinMax(int16_t minimum, int16_t maximum, int32_t row);
    bool IsColumnVisible(int32_t column) const;
    bool IsRowVisible(int32_t row) const;
    void SetColumnVisible(int32_t column, bool visible, bool redraw);
    void SetRowVisible(int32_t row, bool visible, bool redraw);
    // 1 all visible, 0 all hidden, 2 mixed.
    int16_t GetColumnsVisibility(int32_t first, int32_t last) const;
    int16_t GetRowsVisibility(int32_t first, int32_t last) const;

    // --- geometry (the cell area's content: 0 at column 1's left edge) ---
    int32_t GetColumnPosition(int32_t column, bool scaled) const;
    int32_t GetRowPosition(int32_t row, bool scaled) const;
    int32_t GetColumnRight(int32_t column, bool scaled) const;
    int32_t GetRowBottom(int32_t row, bool scaled) const;
    int32_t ColumnAtPosition(int32_t x, bool scaled) const;
    int32_t RowAtPosition(int32_t y, bool scaled) const;
    void CellAtPosition(int32_t x, int32_t y, int32_t* column, int32_t* row, bool scaled) const;
    // Before the grid gives 1, after it the limit.
    void CellAtPositionClamped(int32_t x, int32_t y, int32_t* column, int32_t* row, bool scaled) const;
    VRect GetCellRect(int32_t column, int32_t row, bool scaled) const;
    // The whole column, from the top of row 1 to the bottom of the last
    // row, and the whole row, from column 1 to the right of the last
    // column (scale 1).
    VRect GetColumnStripRect(int32_t column) const;
    VRect GetRowStripRect(int32_t row) const;
    void GetVisibleRange(const VCellScrolledView& view, VCellRange* out) const;
    // The cell under a point of the view's own coordinates: in the cell
    // area both, in the column header the column only (row 0), in the
    // footer both, in the row header the row only (column 0); 0 and 0
    // elsewhere.
    void CellAtPoint(const VPoint& point, int32_t* column, int32_t* row) const;
    // The first and the last column (row) the pane's cell area shows, at
    // its scroll position and at that position plus its size (scale 1); 0
    // for a pane the view does not have (it has pane 1 only).
    int32_t FirstVisibleColumnOfPane(int32_t pane) const;
    int32_t LastVisibleColumnOfPane(int32_t pane) const;
    int32_t FirstVisibleRowOfPane(int32_t pane) const;
    int32_t LastVisibleRowOfPane(int32_t pane) const;
    void RedistributeColumnWidths(int32_t column, int32_t oldWidth, int32_t newWidth);
    void RedistributeRowHeights(int32_t row, int32_t oldHeight, int32_t newHeight);
    // Mode 1: to the cell's corner; 2: centred; else the least movement.
    void ScrollToCurrentCell(int16_t mode, bool force, bool redraw);
    // Scrolls the cell area (the headers follow).
    void ScrollCellsTo(int32_t x, int32_t y, bool redraw);
    // Pixel delta turned into whole rows (columns), as the scroll arrows do.
    void ScrollByRows(int32_t rows, bool redraw);
    void InvalidateCell(int32_t column, int32_t row, int16_t mode);
    void InvalidateRange(const VCellRange& range, int16_t mode);
    // The current cell (nothing without one), a whole column and a whole
    // row, in the cell area (the view's one pane is the current one).
    void InvalidateCurrentCell(int16_t mode);
    void InvalidateColumn(int32_t column, int16_t mode);
    void InvalidateRow(int32_t row, int16_t mode);

    // --- sizing by dragging a header edge ---
    // The edge under x in the column header (content coordinates): the
    // column whose right edge it is, with its width (scaled); false when x
    // is in no resize zone.
    bool FindColumnEdge(int32_t x, int32_t* column, int32_t* width) const;
    bool FindRowEdge(int32_t y, int32_t* row, int32_t* height) const;
    // Follows the toolbox's mouse from the click (header view coordinates)
    // until the button goes up (at once when no input source exists); answers the column and its new width (scale 1), -1
    // for a double click on an edge, the preferred width for a double click
    // elsewhere with fit on double click; false when nothing is resized.
    bool TrackColumnResize(const VCellScrolledView& header, const VClic& click, int32_t* column, int32_t* width);
    bool TrackRowResize(const VCellScrolledView& header, const VClic& click, int32_t* row, int32_t* height);

    // --- selection by the mouse ---
    // The click (view coordinates) selects by the selection mode, adapted
    // to the view it landed in (cell area, column header, row header), and
    // the modifiers; then, while the toolbox's button stays down, dragging
    // extends or (a control-drag) adds or removes rows, columns or cells.
    void TrackSelection(const VCellScrolledView& view, const VClic& click);
    void SetCtrlClickDeselects(bool on) { fCtrlClickDeselects = on; }
    // Whether a removing drag outlines the cells it removes.
    void SetDragFeedback(bool on) { fDragFeedback = on; }
    bool IsDragFeedback() const { return fDragFeedback; }
    bool IsCtrlClickDeselects() const { return fCtrlClickDeselects; }
    bool IsColumnsResizable() const { return fColumnsResizable; }
    bool IsRowsResizable() const { return fRowsResizable; }

    // --- selection and current cell ---
    // Mode 0 replaces the selection, 1 adds, 2 removes; the current cell
    // becomes (column, row), (-1, -1) choosing it from the selection.
    void Select(const VCellRange& range, int16_t mode, int32_t column, int32_t row, bool redraw);
    void SelectList(const VCellRangeList& ranges, int16_t mode, int32_t column, int32_t row, bool redraw);
    void SelectAll(int32_t column, int32_t row, bool redraw);
    void DeselectAll(int32_t column, int32_t row, bool redraw);
    void SelectCells(int32_t firstColumn, int32_t columns, int32_t firstRow, int32_t rows, int16_t mode,
        int32_t column, int32_t row, bool redraw);
    void SelectRows(int32_t first, int32_t count, int16_t mode, int32_t column, int32_t row, bool redraw);
    void SelectColumns(int32_t first, int32_t count, int16_t mode, int32_t column, int32_t row, bool redraw);
    void SelectCell(int32_t cellColumn, int32_t cellRow, int16_t mode, int32_t column, int32_t row, bool redraw);
    void SetCurrentCell(int32_t column, int32_t row, bool scroll, int16_t redrawMode);
    void UpdateCurrentCell(int32_t column, int32_t row);
    void SetShowSelection(bool show);
    bool IsShowSelection() const { return fShowSelection; }
    void SetShowCurrentCellFrame(bool show);
    void MoveToNextCell(bool byColumns, bool scroll, bool includeHidden, int16_t redraw);
    void MoveToPreviousCell(bool byColumns, bool scroll, bool includeHidden, int16_t redraw);
    bool IsRangeSelected(const VCellRange& range) const;
    bool IsCellSelected(int32_t column, int32_t row) const;
    bool IsColumnSelected(int32_t column) const;
    bool IsRowSelected(int32_t row) const;
    bool IsSingleCellSelection() const;
    // 0 empty, 10 whole view, 4/5 whole columns, 1/2 whole rows, 7 cell,
    // 8 block; several ranges: 6 columns, 3 rows, 9 otherwise.
    int16_t GetSelectionKind() const;
    bool GetSelectionRange(VCellRange* out, int32_t index) const;
    const VCellRangeList& GetSelection() const { return fSelection; }
    bool GetRangeOfCurrentCell(VCellRange* out) const;
    int32_t GetSelectionFirstColumn() const;
    int32_t GetSelectionFirstRow() const;
    int32_t GetSelectionLastColumn() const;
    int32_t GetSelectionLastRow() const;
    bool IsValidRange(const VCellRange& range) const;
    // Appends copies of the selection's ranges.
    void CopySelectionTo(VCellRangeList& out) const;
    // Some range's last column (row) is open.
    bool SelectionHasOpenColumns() const;
    bool SelectionHasOpenRows() const;
    // Not empty, and every range spans whole columns (rows).
    bool IsSelectionWholeColumns() const;
    bool IsSelectionWholeRows() const;
    // The ranges' first columns, first rows, last columns and last rows,
    // the selection's first range last.
    void GetSelectionArrays(std::vector<int32_t>& firstColumns, std::vector<int32_t>& firstRows,
        std::vector<int32_t>& lastColumns, std::vector<int32_t>& lastRows) const;
    // The cell's rectangle (content coordinates) when the selection is
    // shown, the cell is one and it lies in the view's visible range;
    // else empty.
    VRect GetCurrentCellRect(const VCellScrolledView& view, int32_t column, int32_t row, bool scaled) const;
    // The selection's region in the view moved into window coordinates;
    // null when it is empty.
    std::unique_ptr<VRegion> GetSelectionRegionInWindow(const VCellScrolledView& view) const;
    // The whole columns and whole rows whose selected state a selection
    // by mode (0 replace, 1 add, 2 remove) would change.
    void GetWholeLineChanges(const VCellRange& range, int16_t mode, VCellRangeList& columns,
        VCellRangeList& rows) const;
    // Draws the cells of the ranges again in the views asked for; scope 1:
    // the current pane, 2: every other pane, else every pane.
    void RedrawRangesInPanes(const VCellRangeList& ranges, bool cells, bool columnHeaders, bool rowHeaders,
        bool footers, int16_t scope);
    void RedrawRangeInPanes(const VCellRange& range, bool cells, bool columnHeaders, bool rowHeaders, bool footers,
        int16_t scope)
    {
        RedrawRangesInPanes(VCellRangeList{range}, cells, columnHeaders, rowHeaders, footers, scope);
    }
    // Inverts a frame of the thickness around the range in the cell area
    // (drag feedback): drawn twice it is gone.
    void DrawRangeOutline(const VCellRange& range, int32_t thickness, bool scaled);
    // Moves the current cell and its frame on screen.
    void SetCurrentCellAndFrame(int32_t column, int32_t row);
    // The selected cells of the ranges in the view, in its content coordinates.
    void GetSelectionRegion(const VCellScrolledView& view, const VCellRangeList& ranges, VRegion& out) const;

    // --- frames in cells ---
    // The frame goes into the cell (taken out of any other first), becomes
    // a child of the cell area at the cell's rectangle; an old frame there is
    // closed and deleted (dispose) or hidden and detached. Null removes.
    void PlaceFrameInCell(int32_t column, int32_t row, VFrame* frame, bool dispose);
    // The same in one view (the cell area): the cell view has one pane.
    void PlaceFrameInPaneCell(VCellScrolledView& view, int32_t column, int32_t row, VFrame* frame, bool dispose);
    // Frames in header and footer cells: children of the header (footer)
    // view at the cell's place, kept there as the columns (rows) change.
    // The plural forms place the frame in every pane's view of that kind.
    void PlaceFrameInRowHeader(VCellScrolledView& view, int32_t row, VFrame* frame, bool dispose);
    void PlaceFrameInColumnHeader(VCellScrolledView& view, int32_t column, VFrame* frame, bool dispose);
    void PlaceFrameInFooter(VCellScrolledView& view, int32_t column, VFrame* frame, bool dispose);
    void PlaceFrameInRowHeaders(int32_t row, VFrame* frame, bool dispose);
    void PlaceFrameInColumnHeaders(int32_t column, VFrame* frame, bool dispose);
    void PlaceFrameInFooters(int32_t column, VFrame* frame, bool dispose);
    VCell* GetCell(int32_t column, int32_t row) const;
    VCell* GetOrCreateCell(int32_t column, int32_t row);
    VCell* GetRowHeaderCell(int32_t row) const;
    VCell* GetColumnHeaderCell(int32_t column) const;
    VCell* GetFooterCell(int32_t column) const;
    VCell* GetOrCreateRowHeaderCell(int32_t row);
    VCell* GetOrCreateColumnHeaderCell(int32_t column);
    VCell* GetOrCreateFooterCell(int32_t column);
    // The cell's frame in the view (null: the cell area).
    VFrame* GetFrameInCell(int32_t column, int32_t row, const VCellScrolledView* view = nullptr) const;
    VFrame* GetFrameInRowHeader(int32_t row, const VCellScrolledView* view = nullptr) const;
    VFrame* GetFrameInColumnHeader(int32_t column, const VCellScrolledView* view = nullptr) const;
    VFrame* GetFrameInFooter(int32_t column, const VCellScrolledView* view = nullptr) const;
    void FindCellOfFrame(const VFrame* frame, int32_t* column, int32_t* row) const;
    void RemoveFrame(VFrame* frame);
    void CompactCell(int32_t column, int32_t row);
    // Stores the cell; the old one is disposed (null answered) or detached
    // and handed back.
    std::unique_ptr<VCell> ReplaceCell(int32_t column, int32_t row, std::unique_ptr<VCell> cell, bool dispose);

protected:
    int32_t Scale(int32_t size, bool scaled) const;

private:
    VCellColumn& ColumnRecordFor(int32_t column);
    VCellRow& RowRecordFor(int32_t row);
    void LayoutPanes();
    void SelectRange(const VCellRange& range, int16_t mode, int32_t column, int32_t row, bool redraw);
    void AddToSelection(const VCellRange& range, int32_t column, int32_t row, bool redraw);
    void RemoveFromSelection(const VCellRange& range, int32_t column, int32_t row, bool redraw);
    void ClipSelection();
    void DrawSelectionChange(const VCellRangeList& changed, int32_t oldColumn, int32_t oldRow);
    void UpdateHeaderScroll(bool redraw);
    bool TrackEdge(const VCellScrolledView& header, const VClic& click, bool rows, int32_t* index, int32_t* size);
    // The frame goes into the cell (of the cell area, a header or a
    // footer) at the rectangle in the view; null takes the cell's frame in
    // the view out. True when a disposed frame left the cell empty.
    bool PlaceFrameIn(VCell* cell, VCellScrolledView& view, const VRect& rect, VFrame* frame, bool dispose);
    void InvalidateRangesIn(VCellScrolledView& view, const VCellRangeList& ranges);

    double fScale = 1.0;
    int32_t fColumnCount = 0;
    int32_t fRowCount = 0;
    int32_t fCurrentColumn = 0;
    int32_t fCurrentRow = 0;
    std::map<int32_t, std::unique_ptr<VCellColumn>> fColumns;
    std::map<int32_t, std::unique_ptr<VCellRow>> fRows;
    VCellRangeList fSelection;
    bool fDrawByColumns = false;
    int16_t fLayerCount = 1;
    int16_t fDefaultMinColumnWidth = 0;
    int16_t fDefaultMaxColumnWidth = 32000;
    int16_t fDefaultColumnWidth = 80;
    bool fColumnsResizable = true;
    bool fColumnFitOnDoubleClick = true;
    bool fAlignColumns = false;
    bool fColumnHeadersShown = false;
    bool fFootersShown = false;
    int16_t fProportionalColumns = 0;
    int16_t fColumnHeaderHeight = 20;
    int16_t fFooterHeight = 20;
    int16_t fDefaultMinRowHeight = 0;
    int16_t fDefaultMaxRowHeight = 32000;
    int16_t fDefaultRowHeight = 20;
    bool fRowsResizable = true;
    bool fRowFitOnDoubleClick = true;
    bool fAlignRows = false;
    bool fRowHeadersShown = false;
    int16_t fProportionalRows = 0;
    int16_t fRowHeaderWidth = 50;
    int16_t fSelectionMode = 0;
    bool fCtrlClickDeselects = true;
    bool fShowSelection = false;
    bool fShowCurrentCellFrame = false;
    int16_t fRelayoutSuspended = 0;
    bool fKeepRowsPastLimit = false;
    bool fStretchLastColumn = false;
    int32_t fColumnLimit = 0;
    int32_t fRowLimit = 0;
    int16_t fSelectionStyle = 1;
    bool fHeaderHighlight = false;
    bool fDragFeedback = true;
    int16_t fFirstCellLayer = 1;
    int16_t fLastCellLayer = 1;
    int32_t fColumnCapacity = INT32_MAX;
    int32_t fRowCapacity = INT32_MAX;
    VViewScroller* fScroller = nullptr;
    VCellScrolledView* fCells = nullptr;
    VCellScrolledView* fColumnHeader = nullptr;
    VCellScrolledView* fRowHeader = nullptr;
    VCellScrolledView* fFooter = nullptr;
};
