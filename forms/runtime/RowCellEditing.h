// Typing into the rows of a list where they are shown: the subforms' rows
// and the list forms' rows share it. One cell (a field object of the row
// template, on one row) is typed into at a time, in an edit box drawn in
// the cell; its text goes through the field's entry filter while it is
// typed and through the field's entry checks when the cell is left, as in
// the input form. The list that owns the rows (RowCellHost) says what its
// rows are, shows them and stores a cell's text into its row's record.
// One thread: the fiber of the process that shows the form.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class VFormContext;
class VFormObject;
struct TableState;
class VFrameTextEdit;
class VInputFilter;
struct FormObject;

// The table's current record and position, put back when the scope ends
// (the record loaded again without its lock).
class KeptCurrentRecord {
public:
    explicit KeptCurrentRecord(int16_t table);
    ~KeptCurrentRecord();
    KeptCurrentRecord(const KeptCurrentRecord&) = delete;
    KeptCurrentRecord& operator=(const KeptCurrentRecord&) = delete;

private:
    int16_t fTable;
    TableState* fState;
    int32_t fRecord = -1;
    int32_t fPosition = -1;
    bool fHadRecord = false;
};

// What became of a cell's text.
enum class CellStore : uint8_t {
    kStored,    // the row's record holds the new value
    kRefused,   // the entry checks refused it: an alert was shown, nothing changed
    kFailed,    // nothing changed (no record, a record another user holds)
};

// The list whose rows are typed into.
class RowCellHost {
public:
    virtual ~RowCellHost() = default;
    // Whether the rows may be typed into now.
    virtual bool RowsTakeTyping() const = 0;
    virtual int32_t CellRowCount() const = 0;
    // The field objects of the row template enterable in the row, in entry
    // order, after (before, backwards) the one given (null: the first, or
    // the last).
    virtual FormObject* NextRowCell(FormObject* cell, bool backwards, int32_t row) const = 0;
    // The text the cell shows in the row now.
    virtual std::string RowCellText(FormObject* cell, int32_t row) = 0;
    // The row becomes the list's current one and shows.
    virtual void ShowCellRow(int32_t row) = 0;
    // The cells changed: the rows are drawn again.
    virtual void CellsChanged() = 0;
    // The text leaves the cell of the row: into the row's record.
    virtual CellStore StoreRowCell(FormObject* cell, int32_t row, const std::string& text) = 0;
    // The row is entered for typing, coming from no row or another one
    // (moving between the cells of one row enters nothing).
    virtual void RowEntered(int32_t /*row*/) {}
};

class RowCellEditing {
public:
    explicit RowCellEditing(RowCellHost& host);
    ~RowCellEditing();
    RowCellEditing(const RowCellEditing&) = delete;
    RowCellEditing& operator=(const RowCellEditing&) = delete;

    bool IsEditing() const { return fEditor != nullptr; }
    int32_t Row() const { return fRow; }
    FormObject* Cell() const { return fCell; }
    VFrameTextEdit* Editor() const { return fEditor.get(); }
    // The edit box when the object is the cell typed into and is drawn on
    // its row (null: none).
    VFrameTextEdit* EditorFor(const VFormObject* object, int32_t row) const;

    // Starts typing into the cell of the row (its text selected); a cell
    // typed into before is ended and kept first. False when the row or the
    // cell takes no entry, or the cell before refused its text.
    bool Start(int32_t row, FormObject* cell);
    // Ends the typing: with keep a changed text goes to the host's store.
    // False when the value was not taken: a text the checks refused keeps
    // the typing in the cell (IsEditing), as a refused field keeps the
    // focus.
    bool End(bool keep);
    // The keys while a cell is typed into: Tab and Shift+Tab (TabFrom),
    // Return and Enter keep the text, Escape drops it; the others edit the
    // text. True when the key was used.
    bool HandleKey(uint8_t character, uint16_t modifiers);
    // Tab (Shift+Tab: backwards): the next cell of the row, else the first
    // cell of the next (previous) row. True when the typing stays in the
    // rows (or the cell refused its text); false when the cell was the last
    // (first) of the last (first) row: the typing ended there.
    bool TabFrom(bool backwards);
    // An edit command (the edit box's message) on the cell; false when none
    // is typed into.
    bool EditMessage(int32_t message);

private:
    // The text of the edit box, as the entry filter gives it.
    std::string EditText() const;
    void Close();

    RowCellHost& fHost;
    std::unique_ptr<VFrameTextEdit> fEditor;
    std::unique_ptr<VInputFilter> fFilter;
    FormObject* fCell = nullptr;
    int32_t fRow = -1;
    std::string fTextAtStart;
};

// --- rows that are records of a table's selection ---

// The text of the cell for the record at the row of the table's selection,
// read without its lock; the table's current record and position come back
// afterwards.
std::string RecordRowCellText(VFormContext& list, FormObject* cell, int32_t row);
// The text typed into a cell goes into the record: the record is loaded
// under its lock, the text passes the field's entry checks into the field,
// changed() tells the forms, and the record is saved on the server (the
// list's objects and method hear the record-save event first). A record
// another user holds is left as it is (the in-use alert). The table's
// current record goes afterwards and its position comes back.
CellStore StoreRecordRowCell(VFormContext& list, FormObject* cell, int32_t record, const std::string& text,
    const std::function<void()>& changed);
// A new record of the list's table, given its first values by prepare (may
// be empty), hears the list's load event; a mandatory field it leaves
// empty is refused with the acceptance's message; it is saved on the
// server. The new record number, or -1 when nothing was saved (the table's
// current record goes either way).
int32_t AddRecordRow(VFormContext& list, const std::function<void()>& prepare);
// Before a record of the rows changes: the process's transaction starts
// when the structure asks for transactions during entry and the table may
// be changed (the form around ends it).
void StartRowsTransaction(int16_t table);
