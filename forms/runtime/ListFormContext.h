// The list form context: a table's form shown as a list of the records of
// the table's current selection, one row per record. The form's entry in
// the table's form list gives its list lines: the header area is form y 0
// to H, the row template H to D, repeated once per row; what lies below D
// is the footer, placed under the last visible row. Before the header is
// drawn its objects and the form method hear the header event, and before
// each row is drawn, with its record loaded, the row's objects and the
// form method hear the row display event. Each drawing pass
// fetches the records of the rows in view with one request (the
// prefetcher) and loads them without lock; the table's current record and
// position are put back afterwards. The list keeps one current row
// (highlighted, inverted) and scrolls by rows. A list whose rows are
// enterable in place takes typing in the cells of a row (the field objects
// of the row template) as a subform's rows do: each cell's text passes the
// field's entry checks and its record is saved on the server when the cell
// is left; a record added in place hears the list's load event, is saved
// and becomes the selection's last row, typed into. The context is the caller's;
// it lives on the fiber of the process that shows it. One thread.
#pragma once

#include "forms/runtime/InputContext.h"
#include "forms/runtime/RowCellEditing.h"
#include "forms/runtime/VFormContext.h"

#include "db/Prefetcher.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

class VFormObjectRef;

// Loads the record of a row of the table's selection as its current record
// without taking its lock (from the drawing pass's prefetched rows when
// they hold it); false when the row holds no record. The list forms and the
// related subforms draw their rows with it.
bool LoadRowRecord(int16_t table, int32_t row);
// The list's objects and its form hear that the list's record changed
// (form event 40); the methods' answers stop nothing. The second makes the
// record at the row of the list's table current meanwhile (nothing when it
// does not load, or while the table's record is in an input form).
void AnnounceListRecordChanged(VFormContext& list);
void AnnounceRecordRowEntered(VFormContext& list, int32_t row);

// Installs a prefetcher of the table's rows for one drawing pass, as the
// process's, and removes it after.
class PrefetchPass {
public:
    PrefetchPass(int16_t formId, int16_t table) : fPrefetcher(formId, table) { SetProcessPrefetcher(&fPrefetcher); }
    ~PrefetchPass() { SetProcessPrefetcher(nullptr); }
    PrefetchPass(const PrefetchPass&) = delete;
    PrefetchPass& operator=(const PrefetchPass&) = delete;
    // False when the rows could not be fetched: they are loaded one by one.
    bool Fetch(int32_t first, int32_t count) { return fPrefetcher.PrefetchListRows(first, count); }

private:
    VDBPrefetcher fPrefetcher;
};

class VFormListContext;

// One drawing pass over rows of a list of records: each row's record is
// made current before its objects are drawn (BeginRow) and given up after
// (EndRow). Each kind of pass keeps the table's current record and
// position (a KeptCurrentRecord declared after its prefetch, so that they
// come back before the prefetched rows go). Made by the list that draws
// (NewDrawIterator).
class VDrawListFormIterator {
public:
    VDrawListFormIterator(VFormContext& context, int32_t first, int32_t count, bool runEvents);
    virtual ~VDrawListFormIterator() = default;
    VDrawListFormIterator(const VDrawListFormIterator&) = delete;
    VDrawListFormIterator& operator=(const VDrawListFormIterator&) = delete;

    // Loads the row's record and runs its display events; false when the
    // row holds no record (nothing of it is drawn).
    bool BeginRow(int32_t row);
    void EndRow(int32_t row);

protected:
    virtual void RunRowEvents() = 0;
    virtual bool LoadRow(int32_t row) = 0;
    virtual void UnloadRow(int32_t row) = 0;

    VFormContext& fContext;
    int32_t fFirst;
    int32_t fCount;
    bool fRunEvents;
};

// The rows of a list form: their records come with one request (the
// prefetcher of the pass) and each row hears the row display event.
class VDrawListFormIterator_Table : public VDrawListFormIterator {
public:
    VDrawListFormIterator_Table(VFormListContext& list, int32_t first, int32_t count, bool runEvents);
    // Whether the rows were fetched with one request.
    bool Prefetched() const { return fPrefetched; }

protected:
    void RunRowEvents() override;
    bool LoadRow(int32_t row) override;
    void UnloadRow(int32_t row) override;

private:
    VFormListContext& fList;
    PrefetchPass fPass;
    bool fPrefetched;
    const KeptCurrentRecord fKept;
};

class VFormListContext : public virtual VFormContext, private RowCellHost {
public:
    explicit VFormListContext(int16_t table);
    ~VFormListContext() override;

    // The form at the 1-based position of the table's form list, with its
    // list lines; false when it cannot be loaded or has no row template.
    bool LoadListForm(int16_t position);

    // --- geometry ---
    // The list lines in form coordinates: the header ends at header, each
    // row repeats the band from header to detail (detail > header), the
    // break band runs from detail to breakLine and the footer from there
    // to footer. A break or footer line above the one before it comes down
    // to it (left out: no break band, no footer band).
    void SetListLines(int16_t header, int16_t detail, int16_t breakLine = INT16_MIN, int16_t footer = INT16_MIN)
    {
        fHeader = header;
        fDetail = detail;
        fBreak = std::max(detail, breakLine);
        fFooter = std::max(fBreak, footer);
    }
    int16_t HeaderLine() const { return fHeader; }
    int16_t DetailLine() const { return fDetail; }
    int16_t BreakLine() const { return fBreak; }
    int16_t FooterLine() const { return fFooter; }
    // The area tests of a rectangle in form coordinates against the lines
    // (header H <= detail D <= break B <= footer F): above H (its top with
    // useTop, else its bottom); in the row band H to D (wholly, or with
    // partly overlapping it); in the break band D to B (wholly, or with
    // partly its bottom or its top inside it: one that reaches over the
    // whole band does not count); below B (its bottom with useBottom, else
    // its top) and, unless openEnd, not past F.
    bool RectInHeaderArea(const Rect& r, bool useTop) const { return (useTop ? r.top : r.bottom) < fHeader; }
    bool RectInRowArea(const Rect& r, bool partly) const
    {
        return partly ? r.top < fDetail && r.bottom > fHeader : r.top >= fHeader && r.bottom <= fDetail;
    }
    bool RectInBreakArea(const Rect& r, bool partly) const
    {
        if (!partly)
            return r.top >= fDetail && r.bottom <= fBreak;
        return (r.bottom > fDetail && r.bottom <= fBreak) || (r.top >= fDetail && r.top < fBreak);
    }
    bool RectInFooterArea(const Rect& r, bool useBottom, bool openEnd) const
    {
        return (useBottom ? r.bottom : r.top) > fBreak && (openEnd || r.bottom <= fFooter);
    }
    // The break area in window coordinates: the band of height break -
    // detail whose bottom lies the footer band's height above the content
    // bottom (never above the content top plus its height, its top never
    // above the content top); empty when the break band is. The footer
    // band is footer - break high; a form that keeps its footer line on
    // the break line gives it the height its objects below that line need.
    Rect GetBreakArea() const;
    // The frame the content scrolls in: horizontally, the content
    // rectangle down to the break area's bottom (the footer does not
    // scroll sideways); otherwise the rows area.
    Rect GetFrameRect(bool horizontal, bool vertical) const override;
    // raw: the row template's height, a row's (at least 1); else the
    // height of the rows area in the window.
    int32_t GetListAreaHeight(bool raw) const;
    // A vertical scroll step is a row.
    int32_t GetVerticalScrollStep() const override { return GetListAreaHeight(true); }
    // The rows area in window coordinates.
    Rect RowsRect() const;
    // How many rows the rows area shows whole (at least 1).
    int32_t PageRows() const;
    // The rows the window is sized for, at most.
    static constexpr int32_t kDefaultPageRows = 12;

    // --- the selection ---
    // The records of the table's selection.
    int32_t RecordCount() const;
    // The first row in view and the current row (-1: none).
    int32_t TopRow() const { return fTopRow; }
    int32_t CurrentRow() const { return fCurrentRow; }
    // Makes the row current (kept within the selection) and scrolls it
    // into view; the table's highlighted records become the row's record
    // alone; the rows that changed are invalidated.
    void SelectRow(int32_t row);
    // A click on a row: plain, the row is selected (SelectRow); with
    // toggle (the command key) the row's record joins the highlighted
    // records or leaves them; with extend (the shift key) the records from
    // the first highlighted row to the row join them, and the row becomes
    // current.
    void ClickRow(int32_t row, bool toggle, bool extend);
    // The first and the last row shown highlighted (-1: none): in mode 2
    // the first and the last position whose record the highlight set holds
    // (with an empty set, the current row, which then shows highlighted);
    // else the row typed into (mode 0) or the current row.
    int32_t FirstHighlightedRow() const;
    int32_t LastHighlightedRow() const;
    // No row highlighted any more (a click below the last row): the
    // table's highlight set is emptied and no row is current; the rows
    // that showed highlighted are drawn again. False when none was.
    bool UnhighlightAll();
    // The Edit menu's Select all: in mode 2 every record of the selection
    // is highlighted (none for an empty selection), and the rows are drawn
    // again; the row typed into is left first. False when its text was
    // refused, or in another mode (nothing changes).
    bool SelectAll();
    // The Up and Down keys: the row before the first highlighted one (none
    // highlighted: the last row), or the row after the last (none: the
    // first) becomes the highlighted one, shown; with extend (Shift, mode
    // 2) the highlight reaches from the first highlighted row to it. Past
    // either end nothing moves. False when the typing in a row refused to
    // end.
    bool MoveHighlightByKey(bool down, bool extend);
    // Scrolls so that the row is the first in view (kept within range).
    // A scroll by fewer rows than the rows area shows moves the pixels of
    // the rows that stay in the window (with what is still to be drawn
    // there) and leaves only the rows that come into view to be drawn,
    // when CanScrollRowsByCopy allows it; else the rows area is drawn
    // again whole.
    void ScrollToRow(int32_t row);
    // The list's own bars and the wheel scroll it by whole rows: its
    // vertical position is the first row in view times the row height, at
    // most the row that shows the last record at the bottom of a page; a
    // page is the rows area (its vertical frame, GetFrameRect).
    int32_t GetMaxVScroll() override;
    void ScrollContent(int32_t dh, int32_t dv, bool updateNow) override;
    // Whether the rows' pixels may be moved as the rows scroll, and the
    // horizontal extent (form coordinates) of what moves: no object drawn
    // once over the rows area may reach into the row template (its pixels
    // would move with the rows), and, unless the highlighted rows show
    // inverted (highlight style 0: the whole width), what the objects of
    // the row template paint must lie within the template.
    bool CanScrollRowsByCopy(int32_t* left, int32_t* right) const;
    // How the form shows highlighted rows (from its entry in the table's
    // form list): 0 inverted, 1 with the objects marked for them.
    uint8_t HighlightStyle() const { return fHighlightStyle; }
    void SetHighlightStyle(uint8_t style) { fHighlightStyle = style; }
    // How many scrolls moved the rows' pixels instead of drawing them all.
    int32_t CopiedScrolls() const { return fCopiedScrolls; }
    // Brings the highlighted records into view: nothing when a row shown
    // whole is highlighted; else the first highlighted row in view, or
    // failing that the first of the selection, becomes the first in view.
    void ScrollToHighlight();
    // The row at a window point (-1: none, or below the last record).
    int32_t RowAt(Point point) const;
    // Takes a change of the selection made elsewhere (a saved, added or
    // deleted record), or of the table's highlighted records (its highlight
    // set, whose rows are drawn highlighted as the current row is): the rows
    // are drawn again, and a change of the highlighted records scrolls them
    // into view unless their set's reveal switch is off; true when it
    // changed.
    bool SyncWithSelection();
    // Draws the whole list at the next update.
    void InvalidateList();
    // How many drawing passes fetched their rows with one request.
    int32_t PrefetchedPasses() const { return fPrefetchedPasses; }
    // Whether a header or row display event ended in an error: the
    // drawing then runs no more display events.
    bool DisplayEventsStopped() const { return fEventErrorLatch; }

    // --- drawing classes ---
    // Which rows draw an object (its state flags): plain rows, once over
    // the whole rows area (an object not wholly in the row template),
    // highlighted rows, rows past the end of the selection.
    static constexpr uint32_t kDrawPlainRows = 1;
    static constexpr uint32_t kDrawOverRows = 2;
    static constexpr uint32_t kDrawHighlightedRows = 4;
    static constexpr uint32_t kDrawPastEndRows = 8;
    // Gives every object of the current page its drawing classes: an
    // object of the row template is drawn in plain, highlighted and
    // past-the-end rows, unless it is a button, which rows draw only when
    // they take typing; any other object is drawn over the rows area, and
    // in highlighted rows as well when it paints an area reaching into the
    // row template. The objects above such an object (later in the chain,
    // meeting its rectangle) are drawn in the rows it is drawn in.
    void ClassifyObjects();

    // Whether the reference designates a field of the list's own table
    // (the commands that scroll a list to a row, or type into one, then
    // act on the list itself).
    bool BelongsToListTable(const VFormObjectRef& reference) const;

    // --- rows typed into in place ---
    // Whether the rows may be typed into where they are shown (the list was
    // opened enterable in place and its records may be modified).
    bool EnterableInList() const { return fEnterableInList; }
    void SetEnterableInList(bool enterable) { fEnterableInList = enterable; }
    // The enterable field object of the row template under the window
    // point in the row (null: none).
    FormObject* CellAt(Point point, int32_t row);
    // The topmost field, variable or list box of the row template under
    // the window point in the row (null: none), and its rectangle there
    // (window coordinates). Neither reads the selection: another process
    // may ask.
    VFormObject* RowObjectAt(Point point, int32_t row);
    Rect RowObjectRect(const VFormObject& object, int32_t row);
    // A drop on the object in the row: the row becomes the current one and,
    // with its record loaded, the object's method and the form method hear
    // the drop event.
    void RunRowDrop(VFormObject& object, int32_t row);
    // Starts typing into the first enterable cell of the row (the row
    // becomes current and shows); false when the row or the list takes no
    // typing, or the cell typed into before refused its text.
    bool EditRow(int32_t row);
    // Starts typing into the cell of the row.
    bool EditCell(int32_t row, FormObject* cell) { return fCells.Start(row, cell); }
    // Types into the row of the 1-based line (0 or less: the current row,
    // which is the highlighted one; a list without one its first row);
    // false for a line past the last record, or as EditRow.
    bool EditRowAt(int32_t line);
    // Ends the typing in the row (see RowCellEditing::End): with validate
    // a changed text passes the field's checks and is saved; true when it
    // was, or nothing was typed into.
    bool EndListRowEditing(bool validate) { return fCells.End(validate); }
    bool IsEditingRow() const { return fCells.IsEditing(); }
    int32_t EditedRow() const { return fCells.Row(); }
    // The row being drawn or placed on (-1: none).
    int32_t DrawnRow() const { return fDrawRow; }
    // What the list shows highlighted: in mode 0 only the row typed into,
    // in mode 1 the current row, in mode 2 the rows of the table's
    // highlighted records (its highlight set; while it is empty, the
    // current row).
    static constexpr int32_t kHighlightEditedRow = 0;
    static constexpr int32_t kHighlightCurrentRow = 1;
    static constexpr int32_t kHighlightSet = 2;
    int32_t HighlightMode() const { return fHighlightMode; }
    void SetHighlightMode(int32_t mode) { fHighlightMode = mode; }
    // The list's mark of the row (-1: the row being drawn; with none, the
    // row counts as marked): the row is highlighted in the list's mode.
    // While the rows are drawn, mode 2 answers from the highlight state
    // of the rows in view, read once for the pass.
    virtual bool IsRowMarked(int32_t row) const;
    // How many times the highlight set was asked about a row.
    int32_t HighlightQueries() const { return fHighlightQueries; }
    // Whether the object lies wholly inside the row band.
    virtual bool InRowBand(const FormObject* entry) const;
    // Whether the object shows on the row (-1: the row being drawn): an
    // object of the row band whose row visibility is kRowVisibilityMarked
    // only on marked rows, kRowVisibilityUnmarked only on the others;
    // every other object on every row.
    bool ShowsOnRow(const FormObject& entry, int32_t row) const;
    // The keys while a cell is typed into (see RowCellEditing::HandleKey).
    bool HandleCellKey(uint8_t character, uint16_t modifiers) { return fCells.HandleKey(character, modifiers); }
    // A new record added to the list where it shows (see the class
    // comment); false when the typing before refused to end or no record
    // was added.
    bool AddRecordInList();

    // The drawing pass over the rows from first, count of them (see
    // VDrawListFormIterator).
    virtual std::unique_ptr<VDrawListFormIterator> NewDrawIterator(int32_t first, int32_t count, bool runEvents);
    // Before a row's record (or a new record) is entered in an input form
    // opened from the list: the record is made the table's current one for
    // the entry. A list that takes events as an input form does
    // (saisierec_list); the base list loads nothing and answers false.
    virtual bool LoadRowForInput(int32_t /*row*/, bool /*modifiable*/) { return false; }
    virtual bool NewRecordForInput() { return false; }

    // --- form context ---
    // Code 1 ends the typing in the row, keeping what the checks take.
    bool PrepareForAction(int32_t code) override;
    // The typing in the row ends, kept when the checks take it.
    void ValidatePendingEdit() override;
    VFrameTextEdit* EditBoxOf(const VFormObject* object) const override;
    // Also while a row other than the one drawn is typed into.
    bool IsEditingElsewhere() const override
    {
        return (fCells.IsEditing() && fCells.Row() != fDrawRow) || VFormContext::IsEditingElsewhere();
    }
    Rect FormToLocal(const Rect& rect) const override;
    // The row drawn, while the rows are drawn; while a row is typed into,
    // the rows drawn since a pass loaded their records show the values
    // kept then (no record is loaded, no display event runs).
    int32_t CachedRow() const override { return fDrawingRows && fDrawRow >= 0 ? fDrawRow : -1; }
    bool ReadsCachedRows() const override { return fRowsFromCache; }
    // A highlighted row drawn in highlight style 1, but the row typed into.
    bool DrawsHighlightedRow(int16_t* header, int16_t* detail, bool* active) const override;
    void GetContentExtent(int32_t* width, int32_t* height) override;
    void DrawArea(const Rect* rect) override;
    void DrawAreaContent(VPainter& painter, const Rect& area) override;

    // Where the object lies: in the header (above the row template), in
    // the row template, in the break band below it, or in the footer below
    // the break line.
    bool IsInHeaderArea(const FormObject* entry) const { return BandOf(entry) == Band::kHeader; }
    bool IsInRowArea(const FormObject* entry) const { return BandOf(entry) == Band::kRow; }
    bool IsInFooterArea(const FormObject* entry) const { return BandOf(entry) == Band::kFooter; }

protected:
    bool IsInFilterArea(const FormObject* entry, int32_t filter) const override;

private:
    friend class VDrawListFormIterator_Table;
    // Whether the field of the row template can be typed into in the row
    // (mode 2: reached by the keyboard).
    bool IsRowCellEnterable(FormObject* entry, int32_t mode, int32_t row) const;
    // Which part of the form an object belongs to: by its top, the break
    // band from the detail line, the footer from the break line; an object
    // that is not wholly in the row template and starts above the detail
    // line counts with the header.
    enum class Band { kHeader, kRow, kBreak, kFooter };
    Band BandOf(const FormObject* entry) const;
    // Draws the band's shown objects that meet the area (lines always),
    // clipped to it. The footer's pass is the one below the rows, over the
    // break and footer areas: every object that reaches below the detail
    // line (ReachesBelowRows) is drawn where it is placed, an object of the
    // break band there once, whatever the rows.
    void DrawBand(VPainter& painter, const Rect& area, Band band);
    // Whether the object reaches into the break band (its top or its
    // bottom in it) or below the break line (its bottom); a line counts as
    // at least a pixel thick.
    bool ReachesBelowRows(const FormObject* entry) const;
    // The footer band's height in the window (see GetBreakArea).
    int32_t FooterHeight() const;
    // The shown objects with any of the drawing classes that meet the area
    // (lines always), clipped to it; in a row past the end the objects
    // that show a record's value (fields, list boxes, subforms) have none
    // to show and are left out.
    void DrawClass(VPainter& painter, const Rect& area, uint32_t classes, bool pastEnd);
    // The display event (header or row) for the band's objects, then the
    // form method; an error stops the display events of later passes.
    void RunDisplayEvent(uint8_t event, Band band);
    void DrawRows(VPainter& painter, const Rect& area);
    // One row of the selection with the objects of its drawing class
    // (highlighted or plain).
    void DrawRow(VPainter& painter, const Rect& rowRect, int32_t row, bool highlighted);
    Rect RowRect(int32_t row) const;
    // Inverts the row's rectangle (limited to the rows area and the area
    // drawn), unless it is empty.
    void InvertListRow(VPainter& painter, int32_t row, const Rect& area);
    // Moves the rows area's pixels by rows rows (positive: the rows move
    // up) and leaves what comes into view to be drawn; false when the copy
    // is not allowed or not possible (nothing done).
    bool ScrollRowsByCopy(int32_t rows);
    // The row becomes the first in view (as ScrollToRow, the bars aside).
    void MoveTopRow(int32_t row);
    // The bars show the first row in view and the records there are.
    void FollowTopRowWithBars();
    // The table's highlighted records become the record at the row alone
    // (nothing for a row outside the selection).
    void HighlightOnly(int32_t row);
    // Whether the row's record is one of the table's highlighted records.
    bool SetHoldsRow(int32_t row) const;
    // Mode 2: the highlight state of the rows first to first + count - 1,
    // read once for the drawing pass.
    void RefreshHighlightCache(int32_t first, int32_t count);

    // --- the rows typed into ---
    bool RowsTakeTyping() const override { return fEnterableInList; }
    int32_t CellRowCount() const override { return RecordCount(); }
    FormObject* NextRowCell(FormObject* cell, bool backwards, int32_t row) const override;
    std::string RowCellText(FormObject* cell, int32_t row) override;
    void ShowCellRow(int32_t row) override;
    void CellsChanged() override;
    CellStore StoreRowCell(FormObject* cell, int32_t row, const std::string& text) override;
    // The list's objects and its form hear that the list's record changed
    // (form event 40), with the row's record current meanwhile.
    void RowEntered(int32_t row) override;
    // The cell's object and the form method hear that its value changed.
    void CellChanged(FormObject* cell);

    int16_t fHeader = 0;
    int16_t fDetail = 0;
    int16_t fBreak = 0;
    int16_t fFooter = 0;
    int32_t fTopRow = 0;
    int32_t fCurrentRow = -1;
    // The row being drawn (-1: none); row objects are placed on it.
    int32_t fDrawRow = -1;
    int32_t fSelectionStamp = 0;
    int32_t fSelectionSize = 0;
    int32_t fHighlightChanges = 0;
    int32_t fHighlightMode = kHighlightSet;
    // The drawing pass's highlight state: bit i for row fCacheFirst + i,
    // valid while fCacheValid (mode 2, the rows being drawn).
    std::vector<bool> fHighlightCache;
    int32_t fCacheFirst = 0;
    bool fCacheValid = false;
    bool fHighlightPass = false;
    mutable int32_t fHighlightQueries = 0;
    int32_t fPrefetchedPasses = 0;
    int32_t fCopiedScrolls = 0;
    uint8_t fHighlightStyle = 0;
    bool fEventErrorLatch = false;
    bool fEnterableInList = false;
    // The rows are being drawn; from the values their objects kept.
    bool fDrawingRows = false;
    bool fRowsFromCache = false;
    // The row drawn shows its highlight through its objects' colours.
    bool fDrawingHighlighted = false;
    // The rows whose values the objects kept from their records in the
    // last pass that loaded them (none once the selection or a row's
    // record changed).
    std::set<int32_t> fCachedRows;
    RowCellEditing fCells{*this};
};

// The list form's context as the list display runs it: a list that takes
// events as an input form does. It is a list (rows, highlight, scrolling,
// rows typed into in place) and an input context (the executor that runs
// its form events, the state of an entry) over one form context. The list
// answers for the geometry, drawing, scrolling and row editing; the input
// part for the form's events. A row's record, or a new record, opened in
// the input form is loaded here first, and the list's form method hears
// the open-detail event with it loaded.
class saisierec_list final : public VFormListContext, public saisierec {
public:
    // The list of the table's selection; modificationAllowed: its records
    // may be modified (and are then loaded with their lock for entry).
    saisierec_list(int16_t table, bool modificationAllowed);
    ~saisierec_list() override;

    // The record at the row of the table's selection becomes the table's
    // current record at that position, loaded with its lock unless the
    // list's records may not be modified; the form then hears the
    // open-detail event. False when the row holds no record or it does not
    // load. *busy (when given) tells whether another user holds it (it is
    // then current read-only).
    bool LoadRowForInput(int32_t row, bool modifiable) override;
    bool LoadRowForInput(int32_t row, bool modifiable, bool* busy);
    // A new record becomes the table's current record (a failed creation is
    // tried once more), and the form hears the open-detail event. False
    // when none could be made.
    bool NewRecordForInput() override;

    // Both parts keep their state of editing: the list's row typed into,
    // the input part's events and window stack.
    bool IsEditingElsewhere() const override
    {
        return VFormListContext::IsEditingElsewhere() || saisierec::IsEditingElsewhere();
    }
    // The edit box of the row's cell typed into, else the input part's.
    VFrameTextEdit* EditBoxOf(const VFormObject* object) const override;

    // The loop that shows the list handles its row keys and presses (the
    // current row, double clicks, typing in the rows, the menus, the close
    // box and the header's and footer's controls) while it runs.
    class ListEventHandler {
    public:
        virtual ~ListEventHandler() = default;
        virtual bool HandleListEvent(const TbEventRecord& event) = 0;
    };
    void SetListEventHandler(ListEventHandler* handler) { fListEvents = handler; }
    bool HandleListPartEvent(const TbEventRecord& event) override
    {
        return fListEvents != nullptr && fListEvents->HandleListEvent(event);
    }

private:
    ListEventHandler* fListEvents = nullptr;
};
