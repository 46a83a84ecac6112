// The grid view: a row of columns, each with a header cell, whose cells
// show the elements of language arrays. It holds the column list, the
// view-wide settings (grid lines, default font and colours, sorting and
// row-moving switches, locked columns, selection mode), the three
// row-control arrays (row styles, font colours, background colours; an
// element -255 means "no setting") and the rule that keeps the last shown
// column stretched to the right edge.
//
// Storage (GridViewStorage.cpp): a stream form, which a form's runtime
// description carries, and a chunk form ('GRID' followed by the chunks of
// the default font and colours and of every column), which the stored form
// description carries. Neither holds rows or values.
//
// The view is a cell view: the grid's own column list is the model, and
// the cell view's columns, rows, header pane, widths and scroll position
// mirror it (SyncCellGeometry), so that the cell view's geometry, hit
// tests, header-edge sizing and cell drawing serve the grid; the grid
// draws each cell and header cell through the cell view's drawing hooks.
//
// Drawing and measuring: GridViewDrawing.cpp; sorting: GridSort.cpp.
#pragma once

#include "forms/grid/GridColumn.h"

#include "framework/controls/VCellView.h"

#include <array>
#include <memory>
#include <vector>

class VClic;
class VGridInputTextBox;
class VKeySwitch;
class VPainter;
class VRect;
class VStream;
class VLookHandler;

// A look colour (0x00BBGGRR) as 0x00RRGGBB, the fallback when the look has
// none; and a solid fill of such a colour. The grid views draw with them.
uint32_t GridLookRgb(const VLookHandler* look, int32_t index, uint32_t fallback);
void SetGridFill(VPainter& painter, uint32_t rgb);

constexpr int32_t kGridChunk = FourCC("GRID");

// Kinds of the row-control arrays.
constexpr int32_t kGridRowStyles = 0;
constexpr int32_t kGridRowFontColors = 1;
constexpr int32_t kGridRowBackColors = 2;
constexpr int32_t kGridNoRowSetting = -255;

// The form events a running list box reports (GridViewInput.cpp).
constexpr uint8_t kGridEventClick = 4;
constexpr uint8_t kGridEventDoubleClick = 13;
constexpr uint8_t kGridEventHeaderSorted = 30;
constexpr uint8_t kGridEventSelectionChange = 31;
constexpr uint8_t kGridEventColumnResized = 33;
constexpr uint8_t kGridEventHeaderClick = 42;
constexpr uint8_t kGridEventLosingFocus = 14;      // an edited cell is left
constexpr uint8_t kGridEventGettingFocus = 15;     // a cell is entered for editing
constexpr uint8_t kGridEventBeforeKeystroke = 17;
constexpr uint8_t kGridEventDataChange = 20;       // a cell's value changed
constexpr uint8_t kGridEventAfterKeystroke = 28;
constexpr uint8_t kGridEventColumnMoved = 32;
constexpr uint8_t kGridEventRowMoved = 34;
constexpr uint8_t kGridEventBeforeDataEntry = 41;  // a slow second click is about to edit
constexpr uint8_t kGridEventAfterEdit = 45;

// Keys a running list box takes (the toolbox's character codes).
constexpr uint8_t kGridKeyHome = 1;
constexpr uint8_t kGridKeyEnd = 4;
constexpr uint8_t kGridKeyPageUp = 11;
constexpr uint8_t kGridKeyPageDown = 12;
constexpr uint8_t kGridKeyUp = 30;
constexpr uint8_t kGridKeyDown = 31;
constexpr uint8_t kGridKeyEnter = 3;
constexpr uint8_t kGridKeyTab = 9;
constexpr uint8_t kGridKeyReturn = 13;
constexpr uint8_t kGridKeyEscape = 27;
constexpr uint8_t kGridKeySpace = 32;

// Bits of the deferred work of a running list box.
constexpr uint32_t kGridPendingSort = 0x01;
constexpr uint32_t kGridPendingEdit = 0x08;

// Where a header dropped in a column drag lands. The insertion index is
// the column before which the header was dropped (columns + 1: after the
// last; 0: outside the strip); the target is the position the column
// moves to, 0 for no move (dropped on its own place).
int32_t GridColumnTarget(int32_t insertionIndex, int32_t source);

// Where a running list box reports what the user did: the form runtime
// runs the form's methods for the event. The column is the one the event
// concerns (0: the list box as a whole). The answer is the method's (not
// 0: the method asked that the list box's own reaction stop).
class GridEventDelegate {
public:
    virtual ~GridEventDelegate() = default;
    virtual int32_t GridEvent(uint8_t code, int32_t column) = 0;
    // Draws the list box again at once: a drag follows the mouse in a loop
    // of its own, where no update of the window comes through, and shows
    // where a drop would land this way.
    virtual void RedrawNow() {}
};
// A list box nobody listens to: every event answers 0.
class NullGridEventDelegate final : public GridEventDelegate {
public:
    int32_t GridEvent(uint8_t, int32_t) override { return 0; }
};

// One class serves the running list box; the form editor's view
// (forms/gridobject) adds what only design needs: the anchor column, the
// column flags and the header-flag modes that add and remove, the copy of
// another view's settings. The running program opens no editor of a cell
// but through BeginEdit with a row, and ends a cell's edit rather than
// committing it with the edit open, so no operation here takes row 0 or a
// negative row for an editor, commits with an event, answers the edited
// variable or the visible rectangles of a header, column or row.
class VGridView : public VCellView {
public:
    // A grid outside any window (stored forms, tests) has no parent.
    explicit VGridView(VView* parent = nullptr, const VShape* bounds = nullptr);
    ~VGridView() override;
    VGridView(const VGridView&) = delete;
    VGridView& operator=(const VGridView&) = delete;

    // --- columns (numbered from 1) ---
    // The grid's own columns; the cell view's count follows it.
    int32_t GetColumnCount() const { return int32_t(fColumns.size()); }
    VGridColumn* GetColumn(int32_t n) const;
    VGridHeader* GetHeader(int32_t n) const;
    // Inserts count new columns before position (count + 1 appends).
    void InsertColumns(int32_t position, int32_t count, bool adjustSelection) override;
    void InsertColumns(int32_t position, int32_t count) { InsertColumns(position, count, true); }
    void DeleteColumns(int32_t first, int32_t count, bool closeFrames, bool adjustSelection) override;
    void DeleteColumns(int32_t first, int32_t count) { DeleteColumns(first, count, true, true); }
    void MoveColumn(int32_t from, int32_t to);
    // Width 120, minimum 10, maximum 32000, declared type 1, the default
    // format, the view's default font and colours.
    void ResetColumn(int32_t n);
    bool IsColumnNumber(int32_t n) const { return n >= 1 && n <= GetColumnCount(); }
    int32_t GetLastShownColumn() const;

    // --- row-control arrays and the selection ---
    void SetRowArray(int32_t kind, const std::u16string& name);
    VGridVarData* RowArray(int32_t kind) const;
    void SetSelectionVariable(const std::u16string& name, uint8_t scope);
    VGridVarData* SelectionArray() const { return fSelection.get(); }

    // --- the stretched last column ---
    // Widens the last shown column to the right edge of a pane width.
    void ColumnsChanged(int32_t paneWidth);
    void RestoreStretchedColumn();
    // The width a column is stored with: its own, not its stretched one.
    int16_t StoredWidth(int32_t n) const;
    int32_t StretchedColumn() const { return fStretchedColumn; }

    // --- storage ---
    [[nodiscard]] int16_t WriteToStream(VStream& stream, int32_t tag) const override;
    // Reads into a view without columns; answers the stream's error.
    [[nodiscard]] int16_t ReadFromStream(VStream& stream, int32_t tag) override;
    int32_t WriteChunks(GridChunkOutput& out) const;
    // Reads the chunk form: first the 'GRID' chunk, then what follows it.
    int32_t ReadChunks(GridChunkInput& in);

    // Everything the stored forms hold, compared (tests, round trips).
    bool IsStoredEqual(const VGridView& other) const;

    // --- settings ---
    bool sortable = true;
    bool rowsMovable = true;
    // The rows are dragged out of the list by its form (a press selects
    // the row and leaves the mouse to that drag).
    bool rowsDragged = false;
    bool horizontalLines = true;
    bool verticalLines = true;
    int32_t horizontalLineColor = -1;
    int32_t verticalLineColor = -1;
    VGridFont defaultFont;
    VGridColor defaultColors{0xFFFFFF, 0xFFFFFF};
    int32_t lockedColumns = 0;
    int16_t defaultRowHeight = 17;
    int16_t headerHeight = 17;
    bool headerPanesShown = true;
    bool horizontalScrollBar = true;
    bool verticalScrollBar = true;
    int16_t selectionMode = 3;    // 1 one row, 3 several rows

    // --- run-time state ---
    int32_t sortColumn = 0;
    int32_t anchorRow = 0;
    int32_t hotHeader = -1;
    std::vector<bool> headerFlags;

    // --- sorting (GridSort.cpp) ---
    // Sorts the rows by the listed columns (directions 1 ascending, 2
    // descending, -1 the opposite of what the header shows), carrying the
    // other columns' arrays, the selection (with selection set) and the
    // row-control arrays along.
    void SortByColumns(const std::vector<int32_t>& columns, const std::vector<int32_t>& directions,
        bool withSelection);
    void SortByColumn(int32_t column, int32_t direction, bool withSelection)
    {
        SortByColumns({column}, {direction}, withSelection);
    }
    // The header-click sort: sorts by a column whose array has elements,
    // else clears that header's sort direction.
    void SortFromHeader(int32_t column, int32_t direction);
    bool IsSortColumn(int32_t column) const { return column == sortColumn; }

    // --- rows and selection ---
    // The row count: the smallest count of the columns' arrays (the cell
    // view's row count follows it at each SyncCellGeometry).
    int32_t GetRowCount() const;
    // The row selection is the selection array's, not the cell view's
    // ranges: these hide the cell view's operations of the same names.
    bool IsRowSelected(int32_t row) const;
    // Mode 0 replace, 1 add, 2 remove; first <= 0 means every row. Answers
    // whether any row changed state.
    bool SelectRows(int32_t first, int32_t count, int32_t mode);
    int32_t CountSelectedRows() const;
    // At every update of the list box: the headers take their sort state
    // from their variables, the open editor the edited value again when a
    // method changed its array; the selection array is made a boolean array
    // of the row count (new rows unselected) and every row-control array
    // that many elements (new ones -255); the cell view's rows follow.
    // True when anything changed.
    bool SyncRowsWithArrays();

    // --- the cell view (GridViewDrawing.cpp) ---
    // Makes the cell view's columns (widths, shown flags), rows, default
    // row height, header pane and scroll bars match the grid's, and scrolls
    // its cell area to firstVisibleRow.
    void SyncCellGeometry();
    // The bars (the wheel, a bar's drag) moved the cell area: the first
    // row shown whole becomes firstVisibleRow.
    void CellAreaScrolled() override;
    // The grid keeps the painter's line pattern: its lines are solid.
    void BeginCellLayer(VPainter& painter, const VRegion* update, int32_t layer) override {}
    void DrawCell(VPainter& painter, int32_t column, int32_t row, int32_t x, int32_t y, int32_t width,
        int32_t height, int32_t layer) override;
    void DrawColumnHeaderCell(VPainter& painter, int32_t column, int32_t x, int32_t y, int32_t width,
        int32_t height, int32_t layer) override;

    // --- the user's input in a running list box (GridViewInput.cpp) ---
    // A press at the click's point (the view's coordinates, modifiers and
    // click count in the click): in the header a border drag resizes the
    // column (following the toolbox's mouse until the button goes up), a
    // plain click sorts by the column once the button goes up over it; in
    // the cells a click selects the row (Shift: from the anchor row;
    // Command or Control: adds or removes it), below the last row every row
    // is deselected. Answers whether the view must be drawn again.
    // A press on a scroll bar tracks the bar until the button goes up.
    bool ClickInGrid(const VClic& click, GridEventDelegate& events);
    // The mouse moved to a point of the view: the header under it shows
    // hot (none below the header row or right of the columns, nor while
    // the headers are hidden). True when the hot header changed.
    bool TrackHotHeader(int32_t x, int32_t y);
    // The help tip of the header under the point (view coordinates): its
    // tip number and two stored numbers, and the header's rectangle in the
    // view; false outside the shown headers or for a header without a tip.
    bool HeaderTipAt(int32_t x, int32_t y, std::array<int16_t, 3>* tip, Rect* header);
    // The mouse left the view: no header is hot. True when one was.
    bool ClearHotHeader();
    // A wheel turn over the view (the click's point, its notches)
    // scrolls the rows, or the columns with Shift; true when it landed on
    // the view.
    bool WheelInGrid(const VClic& click);
    // Up and Down move the selection (with Shift extending it from where
    // the extension started), Page Up and Page Down scroll by the visible
    // rows, Home and End show the first or the last row. False for a key
    // the list box does not take. *redraw tells whether the view changed.
    bool HandleKey(uint8_t character, bool shift, GridEventDelegate& events, bool* redraw);
    int32_t shiftAnchor = 0;
    int32_t clickedColumn = 0;
    int32_t clickedRow = 0;

    // --- editing a cell in place (GridViewEditing.cpp) ---
    // A key while a cell is edited or an in-cell list is open (the key as
    // the text editor takes it): Tab and Shift-Tab move to the next or the
    // previous enterable cell, Return commits, Escape cancels, Space
    // toggles an in-cell check box and Down opens an in-cell drop-down;
    // other keys go to the text editor between the keystroke events. False
    // when the key is not the editor's (no cell is edited).
    bool HandleEditKey(uint8_t character, bool shift, const VKeySwitch& key, GridEventDelegate& events,
        bool* redraw);
    // An edit command (the text editor's message: cut, copy, paste, clear,
    // select all, undo, redo) while a cell's text editor is open: the
    // editor does it, and a command that changed the text is reported
    // (event 45). Select all without an editor selects every row in the
    // several-rows mode. False when the list box does nothing with it.
    bool EditCommand(int32_t message, GridEventDelegate& events);
    // Marks the cell edited and opens the text editor there when the
    // column takes one; false when the cell cannot be entered.
    bool BeginEdit(int32_t column, int32_t row);
    // BeginEdit, then the entering event.
    bool EnterCell(int32_t column, int32_t row, GridEventDelegate& events);
    // Writes the editor's value into the array when it changed and the
    // column's stored lists take it; true then.
    bool CommitEdit();
    // Closes the editor (committing first when asked); answers CommitEdit's.
    // A value the column's lists refused keeps the editor open (IsEditing).
    bool CloseEdit(int32_t column, bool commit);
    // CloseEdit, the change event when a value was written, the leaving event.
    void EndEdit(int32_t column, bool commit, GridEventDelegate& events);
    // The next (or previous) shown enterable column from a cell, stepping
    // the row at the row's end and wrapping around the grid.
    bool FindNextEnterableCell(int32_t column, int32_t row, int32_t* nextColumn, int32_t* nextRow, bool backwards,
        bool rowsBackwards) const;
    bool IsEditing() const { return editColumn != 0 && editRow != 0; }
    bool IsEditCell(int32_t column, int32_t row) const { return IsEditing() && editColumn == column && editRow == row; }
    VGridInputTextBox* Editor() const { return fEditor.get(); }
    // The deferred work once the press is over: a slow second click on a
    // selected cell opens its editor when the double-click interval has
    // passed (buttonDown: the mouse is still pressed; ticks: now).
    bool RunPendingWork(GridEventDelegate& events, bool buttonDown, uint32_t ticks, uint32_t doubleClickTicks);
    int32_t editColumn = 0;
    int32_t editRow = 0;
    int32_t controlColumn = 0;
    int32_t controlRow = 0;
    // The press the deferred work waits on: its cell and its ticks. Only
    // the slow second click defers anything here, so the press's click,
    // keystroke and pane are not kept (no separate recorder object).
    uint32_t pendingFlags = 0;
    uint32_t pendingTicks = 0;
    int32_t pendingColumn = 0;
    int32_t pendingRow = 0;

    // --- in-cell controls ---
    // The value an in-cell control gave the cell (controlColumn,
    // controlRow): message 20001 takes the check box's value, 20000 the
    // drop-down's chosen text. Stored when it differs (element 0 gets the
    // old value), then the change event. True when a value was stored.
    bool ControlValueChanged(int32_t message, GridEventDelegate& events);
    // The in-cell drop-down whose list is open (null: none), and its cell.
    VGridControlView* OpenDropDown() const;
    // The rectangle of the open list relative to the view: below its cell
    // when the view has room for it there, else above the cell when it has
    // room there, else on the side with more room, cut to whole items.
    bool DropDownListRect(int32_t* x, int32_t* y, int32_t* width, int32_t* height) const;
    // The index (from 0) of the first choice the open list shows in a
    // height: the highlighted choice stays in sight.
    int32_t DropDownFirstShown(int32_t height) const;
    // Opens the drop-down of a cell (its value given); true when it opened.
    bool OpenCellDropDown(int32_t column, int32_t row);
    // Closes the open list; the highlighted choice is taken unless cancelled.
    void CloseDropDown(bool cancel, GridEventDelegate& events);

    // A running list box's columns: each shows as its visible property
    // says and builds the in-cell control its array and format call for.
    void PrepareRunningColumns();

    // --- moving rows and columns ---
    // Moves a row's elements in every column's array and the row-control
    // arrays; every array's current element becomes to. The selection is
    // the caller's.
    void MoveRowData(int32_t from, int32_t to);
    int32_t movedColumnFrom = 0;
    int32_t movedColumnTo = 0;
    int32_t movedRowFrom = 0;
    int32_t movedRowTo = 0;
    // What a drag in progress shows. A row: the row a drop lands on or
    // before (-1 none) and how (0 nothing, 1 onto the row: a frame around
    // it, 2 between rows: a bar at the top of the row). A header: its
    // column (0 none), how far it was dragged, and the column before which
    // it would land (0 none), where a mark is drawn.
    int32_t dropRow = -1;
    uint8_t dropFeedback = 0;
    int32_t draggedColumn = 0;
    int32_t draggedColumnOffset = 0;
    int32_t draggedColumnInsertion = 0;
    void ClearDropFeedback();
    // The column before which a header dropped at a point of the view
    // lands (see GridColumnTarget); 0 outside the header strip.
    int32_t ColumnInsertionIndex(int32_t x) const;
    // Where a column's header dropped at a point of the view moves the
    // column: 0 for no move, and always 0 for a locked column or a drop
    // among the locked columns.
    int32_t ColumnMoveTarget(int32_t source, int32_t x) const;

    // --- drawing and measuring (GridViewDrawing.cpp) ---
    using VCellView::Draw;
    // Sizes the cell view to the rectangle (left, top, width, height in
    // the painter's coordinates) and draws its header and the visible rows
    // from firstVisibleRow on into it.
    void Draw(VPainter& painter, int32_t left, int32_t top, int32_t width, int32_t height);
    int32_t firstVisibleRow = 1;
    // The width and height a column's contents need, measured with the
    // painter's text metrics: the widest and tallest text, 9 more for a
    // list's arrow, 4 more each when not 0. 0 by 0 without data.
    void GetBestColumnSize(VPainter& painter, int32_t column, int32_t* width, int32_t* height) const;
    // The width a header's title needs in the header's font (4 more when
    // not 0), and the header row's height.
    void GetHeaderLabelSize(VPainter& painter, int32_t column, int32_t* width, int32_t* height) const;
    // The size that shows every row and the whole of every shown column:
    // each column as wide as the larger of its contents and its title
    // (within its limits), the header row and the rows at the row height.
    void GetBestSize(VPainter& painter, int32_t* width, int32_t* height) const;
    // The text a cell shows (empty for check boxes and pictures).
    std::u16string CellText(int32_t column, int32_t row, int32_t* valueKind) const;
    int32_t RowHeight() const { return defaultRowHeight > 0 ? defaultRowHeight : 17; }
    // Rows that fit below the header in a height.
    int32_t VisibleRowCount(int32_t height) const;
    // Scrolls by a count of rows (negative: up), kept within the rows.
    void ScrollRows(int32_t delta, int32_t height);
    // The cell under a point relative to the view (the cell view's
    // geometry): column 0 when outside, row 0 in the header, row -1 below
    // the last row.
    void HitTest(int32_t x, int32_t y, int32_t* column, int32_t* row);
    // The drag feedback over the drawn panes (see dropRow and
    // draggedColumn), in RGB (0, 0, 128); the dragged header drawn half
    // through where the mouse took it.
    void DrawDragFeedback(VPainter& painter, int32_t left, int32_t top);
    // The left edge of a column relative to the view, and its drawn width.
    int32_t ColumnLeft(int32_t column) const;
    int32_t ColumnWidth(int32_t column) const;

private:
    std::vector<std::unique_ptr<VGridColumn>> fColumns;
    std::unique_ptr<VGridVarData> fRowArrays[3];
    std::unique_ptr<VGridVarData> fSelection;
    int32_t fStretchedColumn = -1;
    int16_t fStretchedWidth = -1;

    std::unique_ptr<VGridInputTextBox> fEditor;

    void ApplyStoredSettingsEnd();
    // A click while a cell is edited or a list is open: inside the editor
    // it goes to it (true); elsewhere the edit ends (committed) first.
    bool ClickWhileEditing(const VClic& click, int32_t column, int32_t row, GridEventDelegate& events);
    // The cell's rectangle relative to the view.
    bool CellRect(int32_t column, int32_t row, int32_t* x, int32_t* y, int32_t* width, int32_t* height);
    bool ClickOnControl(const VClic& click, int32_t column, int32_t row, GridEventDelegate& events);
    bool TrackRowMove(const VClic& click, int32_t row, GridEventDelegate& events);
    bool TrackColumnMove(const VClic& click, int32_t column, bool* moved, int32_t* releasedX, int32_t* releasedY);
    void SetCurrentRow(int32_t row);
    int32_t fDropDownColumn = 0;
    int32_t fDropDownRow = 0;
    // The open list is the edited cell's own (its box's drop-down).
    bool fEditorDropDownOpen = false;
    // The last commit was refused by the column's lists.
    bool fEditRefused = false;
    bool ClickInHeader(const VClic& click, int32_t column, GridEventDelegate& events);
    bool ClickInScrollBar(const VClic& click);
    void SetHeaderPressed(int32_t column);
    // Scrolls the least that shows the row whole.
    void ScrollRowIntoView(int32_t row);
    // Scrolls the least that shows the column whole (its left edge when it
    // is wider than the pane).
    void ScrollColumnIntoView(int32_t column);
    // The row's colours and style of the row-control arrays (-255: none).
    void RowSettings(int32_t row, int32_t* back, int32_t* fore, int32_t* style) const;
    int32_t ReadColumnChunks(GridChunkPeeker& in, int32_t count);
};
