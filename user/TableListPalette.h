// The table list palette of the user environment: a small floating window
// with one row per table (two icons and the table's name). A click on a
// row makes that table the user environment's current one; a click on one
// of the row's icons, or the button held on the row, pops up a menu of the
// table's forms, from which the user picks the table's input form (first
// icon) or output form (second icon). The user-mode loop hands the palette
// its events: kind 16 opens it, kind 17 closes it, and every event on its
// window (clicks, updates, activation, the wheel) goes to TableListEvent.
// Main process only; one thread.
#pragma once

#include "user/UserMode.h"

#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbTypes.h"
#include "platform/toolbox/TbWindows.h"

#include <cstdint>
#include <string>
#include <vector>

// The palette's synthetic events.
constexpr int16_t kTableListOpenEvent = 16;
constexpr int16_t kTableListCloseEvent = 17;

// The tables in display order, rows numbered from 1.
class VTableChooser {
public:
    // The open structure's tables, but those not shown to the user.
    VTableChooser();
    int16_t Count() const { return int16_t(fRows.size()); }
    // 0 (or empty) for a row outside 1..Count().
    int16_t TableOfRow(int16_t row) const;
    std::string NameOfRow(int16_t row) const;

private:
    struct Row {
        int16_t table;
        std::string name;
    };
    std::vector<Row> fRows;
};

// The palette's arithmetic, each rule on its own.
// A row: the taller of the icon (plus 2) and the font's line, plus 6.
int16_t TableListRowHeight(int16_t iconHeight, int16_t lineHeight);
// The scroll position after a scroll bar part (20 up, 21 down, 22 page up,
// 23 page down, 129 the thumb at thumbValue) with visible rows of count.
int16_t TableListScrolled(int16_t part, int16_t position, int16_t visible, int16_t count, int16_t thumbValue);
// The position pulled back so that the rows shown stay within the count.
int16_t TableListClampedPosition(int16_t position, int16_t visible, int16_t count);
// The row under a vertical place of the list; 0 beyond the last row.
int16_t TableListRowAt(int16_t v, int16_t listTop, int16_t rowHeight, int16_t position, int16_t count);
// Where the palette opens: the saved place, moved below the toolbar's line
// when above it, or the default place at the screen's right when the saved
// one is empty or its top strip lies off the screen.
Rect TableListPlace(const Rect& saved, const Rect& screen, int16_t toolbarHeight);
// The forms (1-based places in the table's list) the output (or input)
// form menu offers: every form of the table but those hidden or not
// offered, and those whose use is another list's (an output form, usage 2
// or 4, is not offered as an input form; an input form, 1 or 3, not as an
// output form) unless it is the table's current form of that list.
std::vector<int16_t> TableListMenuForms(int16_t table, bool output);

// The palette's place kept in the current user's record (global; a new
// user's is empty): false when the user has no record to read.
bool ReadUserTableListPlace(Rect* place);
// Stores it there; without a record (or refused), nothing is stored.
void WriteUserTableListPlace(const Rect& place);

// The palette's event routine; true when the event was the palette's.
// While it is closed every event but kind 16 is ignored.
bool TableListEvent(const TbEventRecord& event, UserModeLoopState* state);
// Opens the palette when closed, closes it when open.
void ToggleTableList(UserModeLoopState* state);
bool IsTableListOpen();
// The palette's window while it is open (null closed).
WindowPtr TableListWindow();
