// A hierarchical list shown in a rectangle of a window: its layout (row
// height from the font, the glyph column, the page of rows and the scroll
// bar), its drawing through a painter, and the user's clicks and keys
// turned into selection, expansion, collapse, scrolling and type-ahead
// search. After a click or a key the list's event flags tell the host what
// happened (collapsedEvent, expandedEvent, selectionChangedEvent,
// actionTaken); a form object turns them into form events. The display
// state lives in the list record; coordinates are those of the host's
// window (the painter draws in them). One thread: the fiber of the process
// that shows the list.
#pragma once

#include "language/runtime/HierList.h"

#include "platform/toolbox/TbPort.h"

#include <cstdint>
#include <string>

class VPainter;

namespace hier {

// The glyph drawn for an item with children, and the room it takes.
constexpr int16_t kHListGlyphSize = 9;
constexpr int16_t kHListGlyphMargin = 4;
// The indent of one level with the Windows appearance, and without parents.
constexpr int16_t kHListWindowsIndent = 10;
// The scroll bar's width.
constexpr int16_t kHListScrollBarWidth = 16;
// Typed keys within this many ticks of each other search together, at
// most this many.
constexpr uint32_t kHListTypeAheadTicks = 45;
constexpr int32_t kHListTypeAheadMax = 10;
// The most rows a click can address.
constexpr int32_t kHListMaxRow = 32766;
// HListDetachFormObject: any owner.
inline const void* const kHListAnyOwner = reinterpret_cast<const void*>(intptr_t(-1));

// Keys the list reads (the characters of the toolbox key events).
constexpr uint8_t kHListKeyHome = 1;
constexpr uint8_t kHListKeyEnd = 4;
constexpr uint8_t kHListKeyPageUp = 11;
constexpr uint8_t kHListKeyPageDown = 12;
constexpr uint8_t kHListKeyLeft = 28;
constexpr uint8_t kHListKeyRight = 29;
constexpr uint8_t kHListKeyUp = 30;
constexpr uint8_t kHListKeyDown = 31;

// The font the rows are drawn in: the painter's font is set to it (an
// empty name: the standard font; size 0: 12 points).
void HListUseFont(VPainter& painter, const unsigned char* fontName, int16_t size);

// Prepares the list for display in its boundsRect (set by the host) with
// the painter's current font: row height and font metrics, glyph size,
// the rectangles, the page of rows, the scroll position and the scroll
// bar. With selectFirst an unselected list that is not empty selects its
// first row.
void HListLayout(HListRecord* list, VPainter& painter, bool selectFirst);
// The same from metrics the caller measured.
void HListLayoutWithMetrics(HListRecord* list, int16_t ascent, int16_t descent, int16_t leading, bool selectFirst);

// Draws the page of rows, the scroll bar and the frame.
void HListDraw(HListRecord* list, VPainter& painter);
// Draws one row (positions outside 1..visibleCount draw nothing).
void HListDrawRow(HListRecord* list, VPainter& painter, int32_t position, bool marked, bool skipDecor);

// A list whose owner draws its rows' content: the list draws a row's
// background and its selection, then the drawer draws in place of the
// item's text, with the pen's start (left, baseline) of the text and
// whether the row is highlighted; the painter has the list's font, the
// highlighted row's text colour and transparent text. One drawer a list,
// kept until it is cleared (null) or the list is disposed of.
struct HListRowFrame {
    int32_t left = 0;        // where the item's text would start
    int32_t baseline = 0;
    int32_t top = 0;
    int32_t right = 0;       // the row's drawing right edge
    int32_t height = 0;
    bool highlighted = false;
};
using HListRowDrawer = void (*)(HListRecord* list, HListItem* item, VPainter& painter, const HListRowFrame& frame,
    void* context);
void HListSetRowDrawer(HListRecord* list, HListRowDrawer drawer, void* context);

// The top of a row, and the row under a point (0: none).
int32_t HListRowTop(const HListRecord* list, int32_t position);
int32_t HListRowAt(const HListRecord* list, Point where);
// The row's text rectangle, from the text's start to the right of the rows,
// and whether the item's whole text (in the painter's font, the item's
// style) does not fit there: the room to the right edge is less than its
// width plus 5. False without such a row.
bool HListRowTextClipped(const HListRecord* list, VPainter& painter, int32_t position, Rect* textRect);

// Follows a press on a glyph (window coordinates) while the button stays
// down; whether it was released inside the glyph.
using HListGlyphTracker = bool (*)(const Rect& glyph, void* context);

// A press at the point (window coordinates) with the event's modifiers and
// time: true when the list took it. The event flags tell what happened.
// With the Windows appearance a press on an item's glyph is followed by
// the tracker (none: taken as released inside): released outside, nothing
// more happens.
bool HListClick(HListRecord* list, Point where, uint16_t modifiers, uint32_t when,
    HListGlyphTracker tracker = nullptr, void* trackerContext = nullptr);
// A key (its character and modifiers) at the time: true when consumed.
bool HListKey(HListRecord* list, uint8_t character, uint16_t modifiers, uint32_t when);

// Idle time: a pending edit whose delay (the double-click time since the
// click) is over opens the editor; true when it did.
bool HListIdle(HListRecord* list, uint32_t now);

// In-place editing of the selected row's text: opens an editor on it (the
// text all selected); false without a valid selected row or with an
// editor open. The end commits the text (at most 255 characters) and
// closes the editor; editedPosition then names the row. The cancel closes
// it without a change; taking the text commits without closing.
bool HListEditSelectedItem(HListRecord* list);
void HListEndItemEdit(HListRecord* list);
void HListCancelItemEdit(HListRecord* list);
void HListTakeEditedText(HListRecord* list);
// The text being typed (Mac text), empty without an editor.
std::string HListEditedText(const HListRecord* list);

// Expands a collapsed item with children or collapses an expanded one
// (position -1: the selected row); false when there is nothing to toggle.
bool HListToggleItem(HListRecord* list, int32_t position);

// Scrolls the selection into view; true when it already was.
bool HListScrollToSelection(HListRecord* list);
// Positive rows scroll towards the top, negative towards the bottom.
void HListScrollBy(HListRecord* list, int32_t rows);
void HListUpdateScrollBar(HListRecord* list);
// After the list shrank: up by one row when rows are left empty at the end.
void HListTrimScroll(HListRecord* list);

// Binds the list to the form object of the owner (null unbinds); refused
// while another owner's form object holds it.
bool HListSetFormObject(HListRecord* list, const void* owner);
// The bound owner; unbound when it matches (or kHListAnyOwner is given).
const void* HListDetachFormObject(HListRecord* list, const void* owner);

// Pop-up lists: every item counts as open, the list shows as a closed box
// with the selected item's text, and a press opens a pop-up menu of the
// top-level items, an item with children as a submenu of its own children.
void HListSetupPopup(HListRecord* list);
void HListDrawPopup(HListRecord* list, VPainter& painter);
// Shows the menu with its top left at the point (global coordinates) and
// selects the item chosen; true when one was (the selection flags are
// set when it changed).
bool HListPopupMenu(HListRecord* list, Point globalTopLeft);

// Type-ahead: the typed character joins the buffer (emptied after a pause)
// and the first item of the current level not below it is selected.
bool HListSelectByTypedPrefix(HListRecord* list, uint8_t character, uint32_t when);
// Selects the first item, in pre-order, whose text equals the text.
bool HListSelectByText(HListRecord* list, const unsigned char* text, bool expandItem);
// With multiSelecting set, marks every visible row.
void HListMarkAllSelected(HListRecord* list);

} // namespace hier
