// The runtime object of a list box (a grid object of the form): the form
// object round the grid view the description stores. It answers the list
// box commands a method addresses to it through an object reference (the
// list box by its name or its variable, or one of its columns or headers
// by theirs), and keeps the operations that must wait for the next display
// update (a scroll to a row asked before the rows are laid out), which it
// runs there in the order they were asked.
//
// The rows of a list box are the elements of its arrays: inserting or
// deleting a row inserts or deletes that element in every array of the list
// box (its columns', its selection's and its row settings'). The arrays
// belong to the language, which the program's composition root reaches:
// GridRowArrayDelegate carries that change. One thread: the fiber of the
// process that shows the form.
//
// The grid view is not a frame attached to a host frame of the window when
// the form opens: the form object draws it into the form's port at its
// rectangle (VFormObject::DrawListBox) and sizes it to that rectangle
// before each press, wheel turn or key (ListBoxInput), so there are no
// native parts to create or dispose. Its mouse, keys, edit commands and
// the end of a cell's edit when the entry validates reach it through
// ListBoxInput rather than through operations of this object.
#pragma once

#include "forms/runtime/VFormFrame.h"

#include "forms/grid/GridVariables.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class VGridFont;
class VGridView;
class VFormGrid;

// What changes the rows of a list box's arrays.
class GridRowArrayDelegate {
public:
    virtual ~GridRowArrayDelegate() = default;
    // Inserts (or deletes) element row of the array variable; false when it
    // is no array or has no such element.
    virtual bool ChangeArrayRow(const GridVariableName& variable, int32_t row, bool insert) = 0;
};
// Without the language no array changes.
class NullGridRowArrayDelegate final : public GridRowArrayDelegate {
public:
    bool ChangeArrayRow(const GridVariableName&, int32_t, bool) override { return false; }
};
void SetGridRowArrayDelegate(GridRowArrayDelegate& delegate);
void ResetGridRowArrayDelegate();

// An operation on a list box's view that waits for the next display update:
// its parameters are pushed when it is asked, popped when it runs.
class VGridAsyncOperation {
public:
    virtual ~VGridAsyncOperation() = default;
    // Runs on the view (of the given height in pixels); true when the view
    // changed.
    virtual bool Run(VGridView& view, int32_t height) = 0;

protected:
    void Push(int32_t value) { fStack.push_back(value); }
    int32_t Pop();

private:
    std::vector<int32_t> fStack;
};

// Brings a row into view: forced, the row becomes the first one shown;
// otherwise only a row out of view scrolls, just enough. A row below 1 is
// the list box's current row (its last clicked, else its first selected).
class VGridAsyncOpScrollList final : public VGridAsyncOperation {
public:
    VGridAsyncOpScrollList(int32_t position, bool force);
    bool Run(VGridView& view, int32_t height) override;
};

// The items of a list box an object reference designates, as (kind, index)
// pairs: kind 0 the list box itself, 1 a column, 2 a header (from 1). Each
// of the three tests runs once over its items and clears itself at the end.
class VGridItemIterator {
public:
    enum Kind : int32_t { kSelf = 0, kColumn = 1, kHeader = 2 };
    VGridItemIterator(VFormGrid& grid, const class VFormObjectRef& reference, bool self, bool columns,
        bool headers);
    bool Next(int32_t* kind, int32_t* index);

private:
    VFormGrid& fGrid;
    const VFormObjectRef& fReference;
    bool fSelf;
    bool fColumns;
    bool fHeaders;
    int32_t fProgress = 0;
};

// What a list box's columns are: names, the variables behind them, shown.
struct GridColumnArrays {
    std::u16string columnName;
    std::u16string headerName;
    GridVariableName column;
    GridVariableName header;
    bool visible = true;
};

// A column of a list box with a method of its own: its number is the
// column's (from 1).
// While its method runs for a header's event (the sort, 30, and the click,
// 42), the variable it works on is the header's (none when the header has
// no variable); for every other event the column's.
class VGridColumnScriptRef final : public VSubObjectScriptRef {
public:
    VGridColumnScriptRef(const std::u16string& name, int16_t number, int16_t methodId, uint32_t eventsLow,
        uint32_t eventsHigh, const GridVariableName& variable, const GridVariableName& header)
        : VSubObjectScriptRef(name, number, methodId, eventsLow, eventsHigh, variable)
        , fHeader(header)
    {
    }
    // The event its method is about to run for.
    void SetEvent(uint8_t code) { fEvent = code; }
    const GridVariableName& HeaderVariable() const { return fHeader; }
    const GridVariableName& GetVariableRef() const override;

private:
    GridVariableName fHeader;
    uint8_t fEvent = 0;
};

class VFormGrid final : public VFormFrame {
public:
    VFormGrid(VFormContext* context, FormObject* description, int32_t page);
    ~VFormGrid() override;

    // The columns with methods become the frame's sub-objects, kept while
    // the columns stay the same (a method loaded once stays loaded).
    void SyncColumnScriptRefs();
    // A grid event about the column (0: the list box itself) fired through
    // the executor: the column's own method first, then the list box's and
    // the form's. The event's result.
    int32_t FireGridEvent(FormEventExecutor& executor, uint8_t code, int32_t column);

    // The grid view, sized to the object's rectangle as it is drawn; null
    // when the stored grid cannot be read.
    VGridView* View();
    // Whether the reference designates one of its columns or headers (the
    // list box itself is the object's own match).
    bool DesignatesAnyItem(const VFormObjectRef& reference);
    // A column (kind 1) or header (kind 2) matches the reference.
    bool ItemMatches(const VFormObjectRef& reference, int32_t kind, int32_t index);

    // --- the list box commands ---
    // The rows: the shortest of the columns' arrays.
    int32_t GetRowCount();
    int32_t GetColumnCount();
    // The row height (1 to 32000; other heights change nothing).
    bool SetRowHeight(int32_t height);
    int32_t GetRowHeight();
    // Selects row (mode 0 replace, 1 add, 2 remove; 0 every row) and shows
    // it; a row past the last selects nothing. True when it changed.
    bool SelectRows(int32_t row, int32_t mode);
    // The grid lines: horizontal, vertical shown.
    void SetFlags(bool horizontal, bool vertical);
    // The colour (0x00RRGGBB) of the horizontal and/or vertical lines.
    void SetColors(int32_t color, bool horizontal, bool vertical);
    // Sorts the rows by the columns, each in its direction (1 ascending, 2
    // descending), the selection carried along.
    void Sort(const std::vector<int32_t>& columns, const std::vector<int32_t>& directions);
    // Inserts a column at position (clamped to 1 .. count + 1) with its name,
    // header title and variables.
    void InsertColumn(int32_t position, const std::u16string& columnName, const std::u16string& headerTitle,
        const GridVariableName& column, const GridVariableName& header);
    void DeleteColumns(int32_t position, int32_t count);
    // Inserts or deletes a row in every array of the list box whose
    // variable is not in done yet (two list boxes may show one array; each
    // array changed is added to done). A row to delete must exist.
    void ChangeRows(int32_t row, bool insert, std::vector<GridVariableName>* done);
    // The first (top left) or last (bottom right) cell in view; 0 and 0
    // without columns or rows.
    void GetCellPosition(bool last, int32_t* column, int32_t* row);
    // The cell of the last click and the variable of its column.
    void GetCellAt(int32_t* column, int32_t* row, GridVariableName* variable);
    // 0 sortable, 1 the sort column, 2 horizontal bar shown, 3 its value, 4
    // vertical bar shown, 5 its value, 6 and 7 the width and height of all
    // the cells; others 0. These are the answers of the list box property
    // command a method reads (three flags, a position given only with the
    // first flag, the bars' values), not the header's shown flag and height
    // and the bars' thicknesses: a method's answer stays what it was.
    int32_t GetProperty(int32_t selector);
    // The columns' names and variables.
    void ExchangeArrays(std::vector<GridColumnArrays>* columns);
    // The width of the columns the reference designates (every column when
    // it designates the list box): clamped to each column's limits. The
    // number of columns changed.
    int32_t SetColumnWidth(const VFormObjectRef& reference, int32_t width);
    // The stored width of the first column the reference designates; false
    // when none.
    bool GetColumnWidth(const VFormObjectRef& reference, int32_t* width);

    // --- object properties of the columns and headers ---
    // The operations below act on the columns and headers the reference
    // designates by their own names or variables; the fonts, colours and
    // alignments of a reference to the list box itself go to every column
    // and header. Each answers the number of items changed.
    // Font parts (kGridFont* mask bits) from the font given.
    int32_t SetItemsFont(const VFormObjectRef& reference, const VGridFont& font, int32_t mask);
    // The text colour of the columns and headers, the background of the
    // columns (0x00RRGGBB).
    int32_t SetItemsColors(const VFormObjectRef& reference, int32_t fore, int32_t back);
    // A column is hidden or shown; a header hides or shows the header row.
    int32_t SetItemsHidden(const VFormObjectRef& reference, bool hidden);
    // The columns are enterable or not (all of them for the list box
    // itself).
    int32_t SetItemsEnterable(const VFormObjectRef& reference, bool enterable);
    // The choice list (-1 none) the designated columns' cells offer.
    int32_t SetItemsChoiceList(const VFormObjectRef& reference, int16_t list);
    // The list box's bars: 1 shown, 0 hidden.
    void SetScrollBars(int32_t horizontal, int32_t vertical);
    // The language's alignment codes (1 default, 2 left, 3 centre, 4
    // right); the getter reads the first item matched (false when none).
    int32_t SetItemsAlignment(const VFormObjectRef& reference, int32_t code);
    bool GetItemsAlignment(const VFormObjectRef& reference, int32_t* code);
    // The display format of the columns (Mac Roman), read by each column's
    // kind of values: a Boolean column's "true;false" texts or check box
    // title, a number format (one character of 1 to 5: shown as times), a
    // time's, date's or picture's display code (the first character), a
    // text format. The getter answers the first match's (empty for a
    // header); false when nothing matched.
    int32_t SetItemsDisplayFormat(const VFormObjectRef& reference, const std::string& macFormat);
    bool GetItemsDisplayFormat(const VFormObjectRef& reference, std::string* macFormat);
    // The headers' titles (Mac Roman).
    int32_t SetHeaderTitles(const VFormObjectRef& reference, const std::string& title);

    // Asks for the row to be brought into view at the next display update
    // (the language's scroll of an object to a line).
    void ApplyListSetting(int32_t position, bool force);
    int32_t PendingOperationCount() const { return int32_t(fPendingOps.size()); }
    // Runs the pending operations in the order they were asked, then
    // refreshes like any object.
    bool UpdateDisplay(bool marked) override;
    // Tab, Return and Enter; while a cell is edited, Tab goes to the next
    // cell and Return keeps the cell's text: only Enter ends the entry.
    void GetExitKeys(uint8_t set[32]) const override;

private:
    std::vector<std::unique_ptr<VGridAsyncOperation>> fPendingOps;
    std::vector<std::unique_ptr<VGridColumnScriptRef>> fColumnRefs;
};

// The list box object of the description, when the context made one.
VFormGrid* FormGridOf(VFormObject* object);
