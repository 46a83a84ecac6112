// Subforms: a form object that shows, inside its rectangle, the subrecords
// of one subtable field of the enclosing form's record as a list, one row
// per subrecord of the field's subselection, drawn with a form of the
// subtable. The object (VFormObject_Subform) owns the list's context
// (sousrec), whose enclosing context is the form's: the subform's form is
// the subtable's, its list lines split it into a header drawn once and a
// row band repeated for each subrecord, and its field objects show the
// subrecord of the row being drawn. A click highlights a row and makes its
// subrecord the field's current one; a double click opens it in the
// subtable's entry form (the subtable's first form); the input form's
// subform actions add, modify and delete subrecords through the current
// subform. A subform inside a subform's form, a subform of a field that is
// no subtable field, and one whose form cannot be loaded show nothing.
// A subform of a related table shows, one row per record, the records of
// that table whose relation field holds the enclosing record's related
// value (the table's selection becomes them when the record is shown);
// its actions add a record that relates to the enclosing one, modify one
// and delete one on the server, each added or modified record entered in
// the related table's input form. A subform may carry scroll bars (outside
// its rectangle, to the right and below). One thread: the fiber of the
// process that shows the form.
#pragma once

#include "forms/runtime/FormScroller.h"
#include "forms/runtime/ListFormContext.h"
#include "forms/runtime/RowCellEditing.h"
#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormObject.h"

#include <cstdint>
#include <memory>
#include <string>

class VDBTableContext;
class VFrameTextEdit;
struct FieldContextEntry;
struct FieldValue;
struct RecordBuffer;

// What a subform description holds (its stored block).
struct SubformSettings {
    // 1 and above: a subtable field of the form's table; -n: the related
    // table n; 0: nothing.
    int16_t tableRef = 0;
    uint16_t options = 0;
    int16_t highlightMode = 0;
    int16_t border = 0;
    uint8_t doubleClickAction = 0;
    uint8_t emptyDoubleClickAction = 0;
    // The list form's name (Pascal; empty: the subtable's first form, or
    // the related table's list form).
    unsigned char formName[32] = {};
};
// Reads the settings of a subform description; false for another kind or
// a block too short to hold them (the settings stay empty).
bool ReadSubformSettings(const FormObject& description, SubformSettings* out);

class VFormObject_Subform;

// The list context of a subform.
// The rows of a subform of related records: fetched with one request
// (the prefetcher of the pass) and loaded row by row; each row hears the
// row display event.
class VDrawListFormIterator_Subform : public VDrawListFormIterator {
public:
    VDrawListFormIterator_Subform(VFormContext& subform, int32_t first, int32_t count, bool runEvents);

protected:
    void RunRowEvents() override;
    bool LoadRow(int32_t row) override { return LoadRowRecord(fContext.TableNumber(), row); }
    // The next row's load replaces the record; the last one goes when the
    // pass ends.
    void UnloadRow(int32_t) override {}

private:
    PrefetchPass fPass;
    const KeptCurrentRecord fKept;
};

// A list context: it keeps the list's own geometry, rows and drawing
// (below), answering the form context as a subform's list does; the list
// form's rows, highlight and typing in rows are not its (AsListContext
// answers none for it).
class sousrec final : public VFormListContext {
public:
    sousrec(VFormContext* enclosing, VFormObject_Subform* object, int16_t table, int16_t field,
        const SubformSettings& settings);
    // The list of a related table's records (linkField: the field of that
    // table that relates to the enclosing form's table).
    sousrec(VFormContext* enclosing, VFormObject_Subform* object, int16_t relatedTable, int16_t linkField,
        const SubformSettings& settings, bool related);
    ~sousrec() override;

    // Loads the subform's list form (by its name, else the subtable's
    // first form; for a related table its list form, else its first form
    // with a row band) with its list lines; false when there is none. A
    // footer is not shown: it ends where the rows do.
    bool LoadListForm();
    // Takes the list lines of the loaded form (footer, header, detail and
    // break, as its form list entry keeps them) in order; false when they
    // leave no row band.
    bool ApplyListLines(int16_t footer, int16_t header, int16_t detail, int16_t breakLine);
    const SubformSettings& Settings() const { return fSettings; }
    void SetOptions(uint16_t options) { fSettings.options = options; }
    VFormObject_Subform* SubformObject() const { return fObject; }

    // --- the rows ---
    // Whether the rows are a related table's records.
    bool IsRelated() const { return fRelated; }
    // The related table's field that holds the enclosing record's value.
    int16_t LinkField() const { return fLinkField; }
    // The enclosing record's value that the related records hold (false:
    // no enclosing record, or an empty value: nothing relates to it).
    bool RelatedValue(FieldValue* value) const;
    // The related table's selection becomes the records that relate to the
    // enclosing record (none when it has no value yet).
    void RelateToEnclosing();
    // The record number at a row of a related table's list (-1: none).
    int32_t RecordAtRow(int32_t row) const;
    // A related table's list: a new record becomes the table's current
    // one, holding the enclosing record's related value, for its entry
    // (false without an enclosing value to relate to). A subtable's list: a
    // new subrecord at the end of the field's chain becomes its current
    // one. False when none could be made.
    bool NewRecordForInput() override;
    // The row's record for its entry: a related table's record at that
    // position of its selection, loaded with its lock when it may be
    // modified (one another user holds is current read-only, after the
    // in-use alert); a subtable's subrecord becomes the field's current
    // one (its entry keeps a copy to give back on a cancel). False outside
    // the rows or when the record does not load.
    bool LoadRowForInput(int32_t row, bool modifiable) override;
    // The subrecords of the field's subselection in the enclosing record,
    // or the records of the related table's selection.
    int32_t RowCount() const;
    RecordBuffer* SubrecordAt(int32_t row) const;
    int32_t RowHeight() const;
    int16_t HeaderLine() const { return fHeader; }
    int16_t DetailLine() const { return fDetail; }
    // The break line: a subform's footer ends there, so its break band
    // (detail to break) is the last one it has.
    int16_t BreakLine() const { return fBreak; }
    // The rows area in window coordinates (the object's rectangle below
    // the header and above the break area).
    Rect GetRowsArea() const;
    // The break area in window coordinates: the band of height break -
    // detail at the bottom of the content (its bottom never above the
    // content top plus that height, its top never above the content top).
    Rect GetBreakArea() const;
    // The frame the content scrolls in: horizontally, the content
    // rectangle down to the break area's bottom; otherwise the rows area.
    Rect GetFrameRect(bool horizontal, bool vertical) const override;
    int32_t PageRows() const;
    int32_t TopRow() const { return fTopRow; }
    // The highlighted row (-1: none).
    int32_t HighlightedRow() const { return fHighlighted; }
    // Whether no row is highlighted (the subform actions on rows are then
    // disabled).
    bool IsHighlightEmpty() const { return fHighlighted < 0; }
    // Highlights the row and makes its subrecord the field's current one
    // (-1: none); the row is scrolled into view.
    void SelectRow(int32_t row);
    void ScrollToRow(int32_t row);
    // The row under a window point (-1: none, or past the last subrecord).
    // With object, *object gets the field of the row band under the point
    // that takes typing in that row (null: none); enterableOnly is what a
    // click asks, typing cells only.
    int32_t FindRowAt(Point point, bool enterableOnly = true, FormObject** object = nullptr);
    // Lists another record's subrecords (or related records, related
    // again): from the top, the field's current subrecord highlighted.
    void Reload();
    // Highlights the row of the related record (-1 or a record not listed:
    // none).
    void SelectRecord(int32_t record);
    // Takes the field's current subrecord and subselection as they are now
    // (after an entry or a method changed them); true when the rows moved.
    bool SyncWithField();
    // The field's entry in the running process (null when none).
    FieldContextEntry* FieldEntry() const;
    // The subtable's table context (null when it cannot be made).
    VDBTableContext* TableContext() const { return fTableContext; }

    // The field object of the row band taking typing under the window point
    // in the row (null: none).
    FormObject* CellAt(Point point, int32_t row);
    // The field objects of the row band taking typing, in entry order, after
    // (before, backwards) the one given (null: the first, or the last).
    FormObject* NextCell(FormObject* entry, bool backwards) const;
    // The text the cell shows in the row now.
    std::string CellText(FormObject* entry, int32_t row);
    // The row is entered for typing: the list's objects and its form hear
    // that its record changed, the row's subrecord or record current
    // meanwhile.
    void AnnounceRowEntered(int32_t row);
    // The row display event for the row loaded now: the row band's
    // objects, then the list form's method when its events take it. A
    // method that ends in an error stops the display events of later
    // passes (the rows would raise it again at every drawing).
    void RunRowDisplayEvent();

    // --- printing in the object's fixed frame ---
    // Draws the header at the content's top, then the rows from first on
    // while they start above the break area, each one that ends above the
    // content's bottom (the first that does not ends them), then fills the
    // rest of the rows area with copies of the row band's static objects
    // (no fields, variables, subforms or lists), the last copy cut at the
    // break area, and the break band at the content's bottom; no highlight,
    // no scroll; the copies only with emptyRows. With a limit of 0 or more,
    // a piece of a frame that grows: 0 draws the header and the break band
    // alone, more draws that many rows alone, from the rows area's top (cut
    // only by the frame). The first row not drawn (RowCount when all were).
    int32_t DrawPrintedRows(VPainter& painter, int32_t first, int32_t limit = -1, bool emptyRows = true);

    // --- form context ---
    Rect FormToLocal(const Rect& rect) const override;
    // The subform's cell being typed into shows its edit box, in its row.
    VFrameTextEdit* EditBoxOf(const VFormObject* object) const override;
    void DrawArea(const Rect* rect) override;
    // Draws the header, the rows in view and, once below them, the break
    // band inside the object's rectangle.
    void DrawSubform(VPainter& painter);
    // Places the context on the object's rectangle (window coordinates).
    void PlaceOn(const Rect& rect);
    // The subform's rectangle changed size: its objects move and grow by
    // the size change as their resize flags say (its area's right and
    // bottom edges moving), and it is placed on the new rectangle.
    void Resize(const Rect& oldRect, const Rect& newRect);
    // The drawing pass over a related table's rows from first, count of
    // them (see VDrawListFormIterator_Subform); its rows hear the display
    // event when runEvents says so.
    std::unique_ptr<VDrawListFormIterator> NewDrawIterator(int32_t first, int32_t count, bool runEvents) override;
    // What a list form adds to the form context is not the subform's: it
    // answers as a plain form context there (its objects' extent, its
    // drawing through DrawSubform, no areas for the event filters, no row
    // typing of a list form's own, no values kept per row).
    void ValidatePendingEdit() override {}
    int32_t CachedRow() const override { return -1; }
    bool ReadsCachedRows() const override { return false; }
    // The highlighted row drawn in highlight style 1 (the list form's), but
    // the row typed into; the highlight is the active one while the form
    // is in front and its entry acts on this subform.
    bool DrawsHighlightedRow(int16_t* header, int16_t* detail, bool* active) const override;
    void GetContentExtent(int32_t* width, int32_t* height) override
    {
        VFormContext::GetContentExtent(width, height);
    }
    void DrawAreaContent(VPainter& painter, const Rect& area) override
    {
        VFormContext::DrawAreaContent(painter, area);
    }
    // A vertical scroll step is a row.
    int32_t GetVerticalScrollStep() const override { return RowHeight(); }
    // Also while a row other than the one drawn is typed into.
    bool IsEditingElsewhere() const override;
    // Before the rows move by a bar (code 1: the vertical one), the row
    // typed into is left with its text checked; false when the text is
    // refused (the typing stays, the rows do not move).
    bool PrepareForAction(int32_t code) override;

protected:
    bool IsInFilterArea(const FormObject* entry, int32_t filter) const override
    {
        return VFormContext::IsInFilterArea(entry, filter);
    }

    // The highlighted row is the marked one.
    bool IsRowMarked(int32_t row) const override;
    bool InRowBand(const FormObject* entry) const override;

private:
    // A field object of the row band that takes typing in the row (mode
    // 1: a click, 2: the keyboard), by the rules of a list's rows.
    bool IsRowCell(const FormObject* entry, int32_t mode, int32_t row) const;
    // Draws the band's shown objects that meet the area, clipped to it:
    // the header (what starts above the detail line outside the row band),
    // a row, or the break band (what has its top or its bottom between the
    // detail and break lines), drawn once in the break area.
    enum class Band { kHeader, kRow, kBreak };
    void DrawBand(VPainter& painter, const Rect& area, Band band);
    void DrawRelatedRows(VPainter& painter, const Rect& rows);
    // The break band once at the content's bottom (with breakBand), then
    // the border.
    void DrawBreakAndBorder(VPainter& painter, const Rect& content, const Rect& rows, bool breakBand);
    // The row's objects, the row loaded; its highlight inverted over them,
    // or shown through their colours in highlight style 1.
    void DrawRow(VPainter& painter, const Rect& rowRect, int32_t row);
    void NoteSelection();

    VFormObject_Subform* fObject;
    SubformSettings fSettings;
    bool fRelated = false;
    int16_t fLinkField = 0;
    VDBTableContext* fTableContext = nullptr;
    int16_t fHeader = 0;
    int16_t fDetail = 0;
    int16_t fBreak = 0;
    int32_t fTopRow = 0;
    int32_t fHighlighted = -1;
    int32_t fDrawRow = -1;
    bool fStaticRowsOnly = false;   // printing the empty copies of the row band
    bool fDrawingHighlighted = false;
    int32_t fStamp = -1;
    int32_t fChanges = -1;
    bool fDisplayErrorLatch = false;
};

// The subform object.
class VFormObject_Subform final : public VFormObject, private RowCellHost {
public:
    VFormObject_Subform(VFormContext* context, FormObject* description, int32_t page);
    ~VFormObject_Subform() override;

    // The list context, made on first use (null: the subform shows
    // nothing).
    sousrec* List();
    VFormContext* SubformContext() const override { return fList.get(); }

    // The layout leaves it 30 pixels each way.
    int32_t GetMinWidth() const override { return 30; }
    int32_t GetMinHeight() const override { return 30; }
    // The room of the scroll bars, when the subform has them.
    int32_t GetVBarWidth() const override
    {
        return fScroller != nullptr && fScroller->HasVertical() ? kFormScrollBarWidth : 0;
    }
    int32_t GetHBarHeight() const override
    {
        return fScroller != nullptr && fScroller->HasHorizontal() ? kFormScrollBarWidth : 0;
    }
    // The rectangle widened by the scroll bars (the border is drawn on the
    // rectangle's edge, inside it: it needs no room of its own).
    Rect GetBounds() const override;
    bool HitTest(Point point) const override;
    // The scroll bars (null: the subform shows nothing).
    const VFormScroller* Scroller() const { return fScroller.get(); }
    // Gives the subform scroll bars or takes them away; it is drawn again.
    void SetScrollBars(bool horizontal, bool vertical);
    // Scrolls the rows so that the line (1-based; below 1: the highlighted
    // row, else the first) shows; unless forced a line already in view
    // does not move. False when there are no rows to scroll.
    bool ScrollToLine(int32_t line, bool force);
    // Highlights the row of the line (1-based; below 1 the highlighted
    // row) and scrolls it into view, so that the subform actions act on
    // it; when its rows are typed into where they are shown and typing is
    // allowed, its first enterable cell is typed into. False when the
    // subform may not be entered or has no such row.
    bool EditRowAt(int32_t line, bool typingAllowed);
    // Whether a shown scroll bar of the subform lies under the point.
    bool IsOnScrollBar(Point point) const;

    // --- rows entered in place ---
    // Whether the rows may be entered where they are shown (the subform
    // may be entered, and its rows are).
    bool RowsEnterable() const;
    // Lets the rows be typed into where they are shown, or not (a cell
    // typed into is first left, its text kept when its checks take it).
    void SetRowsEnterable(bool enterable);
    // A cell is typed into: the row's field object under an edit box.
    bool IsEditingCell() const { return fCells.IsEditing(); }
    int32_t CellRow() const { return fCells.Row(); }
    // Starts typing into the cell of the row (its text selected); a cell
    // typed into before is ended and kept first. False when the row or the
    // cell takes no entry.
    bool StartCellEdit(int32_t row, FormObject* cell);
    // Ends the typing: with keep a changed text passes the field's entry
    // checks (its type, entry controls and mandatory attribute, as in the
    // input form) and goes into the field of the row's record (a related
    // record is saved on the server at once, under its lock; a subrecord is
    // changed in the enclosing record), and the cell's object hears the data
    // change. False when the value was not taken (the row keeps what it
    // had): a text the checks refused keeps the typing in the cell
    // (IsEditingCell), as a refused field keeps the focus.
    bool EndListRowEditing(bool keep);
    // The keys while a cell is typed into: Tab and Shift+Tab go to the
    // next or the previous cell of the row, Return and Enter keep the
    // text, Escape drops it; the others edit the text. True when the key
    // was used.
    bool HandleCellKey(uint8_t character, uint16_t modifiers);
    // Tab (Shift+Tab: backwards) from the cell typed into: the next cell of
    // the row, else the first cell of the next (previous) row. True when
    // the typing stays in the rows (or the cell's value was refused and the
    // subform keeps the focus); false when the cell was the last (first) of
    // the last (first) row: the focus then leaves the subform.
    bool TabFromCell(bool backwards);
    // The edit box of the cell when it is drawn in the row (null: none).
    VFrameTextEdit* CellEditorFor(const VFormObject* object, int32_t row) const;
    // The edit box of the cell typed into (null: none).
    VFrameTextEdit* CellEditor() const { return fCells.Editor(); }
    // An edit command (the edit box's message) on the cell typed into;
    // false when none is.
    bool CellEditMessage(int32_t message);
    // The Edit menu's Clear: the highlighted row's record or subrecord is
    // deleted, when the rows may be deleted and no cell is typed into.
    bool CanClearRows() const;
    bool ClearRows();
    void OnMoved(const Rect& oldRect, const Rect& newRect) override;
    bool UpdateDisplay(bool marked) override;
    void DrawObject(VPainter& painter, int32_t mode) override;

    // A click at the window point: the row under it is highlighted and its
    // subrecord made current; a second click on the same row within the
    // double-click time opens it in the subtable's entry form when the
    // subform may be entered and the record changed. True when the subform
    // took the click.
    bool HandleClick(Point point, bool modificationAllowed);
    // Whether a related record of the rows was changed, added or deleted
    // (or opened for a change) since the subform was made: the record
    // around it counts as changed.
    bool RowsChanged() const { return fRowsChanged; }
    // A click went elsewhere: the next one on a row is a first click.
    void ForgetClick() { fLastClickRow = -1; }
    // The subform actions: a new subrecord entered in the entry form; the
    // highlighted one modified there; the highlighted one deleted (with
    // ask, once the user confirmed the question of STR# 27: item 11 for one
    // row, item 10 for several). False when there is nothing to act on (no
    // list, no highlighted row, a row whose typing cannot end, a question
    // not confirmed, or an entry that was not accepted).
    bool AddSubrecord();
    bool ModifyHighlighted();
    bool DeleteHighlighted(bool ask = false);
    // The addition in place: a new subrecord at the end of the subtable's
    // subselection, or a new record related to the enclosing one saved on
    // the server, becomes the list's last row, highlighted; when the rows
    // are entered where they are shown, its first enterable cell is typed
    // into. False when the cell typed into refused its text, or when no
    // row could be added (nothing to relate to, a refused save).
    bool AddRowInPlace();
    // Whether the subform may take the focus (a list and the enterable
    // option).
    bool CanEnter() const;
    using VFormObject::CanEnter;
    // Another record is entered: the list shows its subrecords from the top.
    void PrepareForRecord();
    // The wheel turned by notches (away from the user positive): the rows
    // scroll up by as many rows, or down for a negative count.
    bool HandleWheel(int32_t notches);
    // A key while the subform is the current one and no object has the
    // focus: the up and down arrows move the highlighted row, Page Up and
    // Page Down by a page, Home and End to the first and the last row;
    // Backspace and Forward Delete delete the highlighted row, asked first,
    // when the rows may be deleted and the record may change. False for
    // any other key.
    bool HandleKey(uint8_t character, bool modificationAllowed = true);
    // While a form prints: the object draws its rows in its frame from the
    // first given (see sousrec::DrawPrintedRows; -1: as on screen).
    void SetPrintedRows(int32_t first, int32_t limit = -1, bool emptyRows = true)
    {
        fPrintFirst = first;
        fPrintLimit = limit;
        fPrintEmptyRows = emptyRows;
    }

private:
    // The bars follow the rows: placed on the rectangle, valued from them.
    void UpdateScroller();
    // A press in a scroll bar at the point.
    void TrackScrollBar(Point point, bool vertical);
    bool AddRelatedRecord();
    bool ModifyRelatedRecord();
    bool DeleteRelatedRecord();
    // --- the rows typed into ---
    bool RowsTakeTyping() const override { return RowsEnterable(); }
    int32_t CellRowCount() const override;
    FormObject* NextRowCell(FormObject* cell, bool backwards, int32_t row) const override;
    std::string RowCellText(FormObject* cell, int32_t row) override;
    void ShowCellRow(int32_t row) override;
    void CellsChanged() override;
    void RowEntered(int32_t row) override;
    // The text typed into the cell of the row goes through the field's
    // entry checks into the row's record (a related record saved at once);
    // kRefused: an alert was shown and nothing changed.
    CellStore StoreRowCell(FormObject* cell, int32_t row, const std::string& text) override;
    // The cell's object and the forms around it hear that its value changed.
    void CellChanged(FormObject* cell);
    // Before a related record of the rows changes: the process's
    // transaction starts when the structure asks for transactions during
    // entry and the table may be changed (the input form around ends it).
    void StartRowsTransaction();
    // The load event of a row added in place, with its record current;
    // false when a method ended in an error.
    static bool RunAddedRowLoadEvent(sousrec& list);

    std::unique_ptr<sousrec> fList;
    std::unique_ptr<VFormScroller> fScroller;
    RowCellEditing fCells{*this};
    bool fTried = false;
    bool fRowsChanged = false;
    int32_t fLastClickRow = -1;
    int32_t fPrintFirst = -1;
    int32_t fPrintLimit = -1;
    bool fPrintEmptyRows = true;
    uint32_t fLastClickTicks = 0;
};

// The runtime object of a subform description.
std::unique_ptr<VFormObject> NewSubformObject(VFormContext* context, FormObject* description, int32_t page);

// Makes the list context of a subform description in the context; null
// when the subform shows nothing (no subtable field, a nested subform, no
// form).
std::unique_ptr<sousrec> CreateSubformContext(VFormContext* enclosing, VFormObject_Subform* object);
