// Runs a list form: the table's current selection shown in its list form
// in a window of its own, the process's events handed to it until the user
// closes it. The arrows, Page Up and Page Down, Home and End move the
// current row; the wheel and the list's own vertical bar, right of the
// rows, scroll the rows by whole rows; a double click on a row, or Return, opens the row's record
// in the table's input form (modifiable when the list is and no other user
// holds it) and the list shows the outcome. Escape or the close box ends
// the list. A click on a button (or another control) of the header or
// the footer runs as an input form's click: its method and its button's
// standard action, the OK and Cancel buttons ending the list accepted or
// cancelled. A list opened enterable in place (and modifiable) takes typing
// in its rows: a click on a cell of the current row (once it cannot become
// a double click), or Return, Enter or Tab, types into the row's cells;
// Tab goes from cell to cell and row to row, Return keeps the text, Escape
// drops it; each cell's text is checked and saved on the server when it is
// left. The Records menu's add-in-place item adds a record there. The menus stay in use while the list shows: a command chosen
// there runs with the current row as the table's position in its
// selection, and the list shows what it leaves (a query, a sort, a deleted
// record). The selection-display commands reach it through the
// composition root. One thread: the fiber of the process that runs the
// command.
#pragma once

#include <cstdint>

struct ListFormRequest {
    int16_t table = 0;
    // The records may be modified in their input form.
    bool modifiable = false;
    // A selection of one record is shown as a list too (else its record
    // opens in the input form at once).
    bool alwaysList = false;
    // The rows are typed into where they show (with modifiable).
    bool enterableInList = false;
    // What the list shows highlighted (VFormListContext's modes): 0 the
    // row typed into, 1 the current row, 2 the table's highlighted records.
    int32_t highlightMode = 2;
};

// Errors of RunListForm (besides those of RunRecordInput).
constexpr int16_t kErrListNoForm = -10535;   // the table has no form with list lines

// Runs the list to its end; *accepted false when it ended cancelled. 0 or
// an error.
int16_t RunListForm(const ListFormRequest& request, bool* accepted);

// Ends the list the running process shows last (accepted or cancelled)
// once the method that asks returns; false when the process shows none
// (the lists of other processes go on).
bool EndCurrentList(bool accepted);
// The list form the running process shows last (null when it shows none).
class VFormListContext;
VFormListContext* CurrentListForm();

// The position of the table's first form with list lines; 0 when none.
int16_t FindListForm(int16_t table);
