/*
 * Shows a floating list of the open structure's tables, lets the user switch tables or choose a
 * table's forms, and keeps the window's place between openings. Events come in through
 * TableListEvent, which opens or closes the palette or passes clicks on to the row and scroll bar
 * handlers. The palette lives in one shared state, sPalette, whose window is null while it is
 * closed. Layout derives the row height, visible rows and scroll limit from the window and font,
 * and must run before drawing or hit testing uses them.
 */
#include "user/TableListPalette.h"

#include "user/EditorDialogSupport.h"
#include "user/ShownTables.h"

#include "app/shell/WindowServices.h"

#include "db/RecordRequests.h"
#include "db/TableState.h"

#include "structure/CodeDescriptors.h"
#include "structure/Modules.h"
#include "structure/OpenStructure.h"

#include "process/ProcessScheduler.h"
#include "process/WindowTable.h"

#include "protocol/StructureFormat.h"
#include "protocol/VFormList.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/core/VStr.h"
#include "framework/graphics/VPainter.h"
#include "framework/graphics/VShape.h"

#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbMenuTracking.h"
#include "platform/toolbox/TbMenus.h"
#include "platform/toolbox/TbTime.h"
#include "platform/toolbox/TbWindowTracking.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// The palette's title (its list and item) and the fallback text.
constexpr int16_t kTitleList = 132;
constexpr int16_t kTitleItem = 5;
// The icons' size: the input-form icon first, the output-form icon second.
constexpr int16_t kIconWidth = 14;
constexpr int16_t kIconHeight = 14;
// The scroll bar along the right edge and its arrows.
constexpr int16_t kScrollBarWidth = 15;
// The thumb has this height too, so its travel is the bar's height less three of these: two arrows
// and the thumb itself.
constexpr int16_t kArrowHeight = 15;
// Scroll bar part codes.
constexpr int16_t kPartUp = 20;
constexpr int16_t kPartDown = 21;
constexpr int16_t kPartPageUp = 22;
constexpr int16_t kPartPageDown = 23;
constexpr int16_t kPartThumb = 129;
// The wait on a held button before the form menu pops up.
constexpr uint32_t kHoldTicks = 45;
constexpr int16_t kFormMenuId = 991;
// What an unnamed form shows in the menu.
constexpr const char* kUnnamedForm = "(no name)";
constexpr uint32_t kFormObjectType = 0x464F4B51;   // 'FOKQ'
// Colours: the rows' background, the current row's text and background.
constexpr uint32_t kRowBack = 0xFFFFFF;
constexpr uint32_t kCurrentText = 0xFFFFFF;
constexpr uint32_t kCurrentBack = 0x800000;   // blue in the painter's 0x00BBGGRR
// Also the text colour of the rows that are not current.
constexpr uint32_t kIconInk = 0x000000;
constexpr uint32_t kBarBack = 0xDDDDDD;
constexpr uint32_t kBarInk = 0x404040;

struct PaletteState {
    // Null means closed; the other functions test this to learn whether there is a palette.
    WindowPtr window = nullptr;
    // Made just before the window and dropped with it, so an open palette has its rows. They are a
    // snapshot taken at opening.
    std::unique_ptr<VTableChooser> chooser;
    // In window coordinates.
    Rect list{};
    int16_t rowHeight = 20;
    int16_t visibleRows = 0;
    // The number of rows scrolled off the top, so the first row drawn is position + 1.
    int16_t position = 0;
    // The largest position that still fills the list; 0 when all rows fit.
    int16_t scrollMaximum = 0;
    // Follows the window's activation; it decides only whether the scroll bar shows its arrows and
    // thumb.
    bool active = true;
    // The place kept between openings when the user has no record of its
    // own (global; empty at first).
    Rect saved{};
};

PaletteState sPalette;

// The user's place, else the session's.
Rect SavedPlace()
{
    Rect place{};
    return ReadUserTableListPlace(&place) ? place : sPalette.saved;
}

// Keeps the place in the session as well as in the user's record, so that SavedPlace has something
// to return when no record can be read.
void SavePlace(const Rect& place)
{
    sPalette.saved = place;
    WriteUserTableListPlace(place);
}

int16_t PortWidth()
{
    const Rect content = TbGetWindowContentRect(sPalette.window);
    return int16_t(content.right - content.left);
}

int16_t PortHeight()
{
    const Rect content = TbGetWindowContentRect(sPalette.window);
    return int16_t(content.bottom - content.top);
}

void UsePaletteFont(VPainter& painter)
{
    painter.UseStandardFont(0);
    painter.SetFontStyle(0);
}

NativeDeviceContext* PaletteDC()
{
    return sPalette.window != nullptr ? TbGetPortDC(TbGetWindowPort(sPalette.window)) : nullptr;
}

// Recomputes everything that depends on the window's size, the font or the number of rows. The
// order matters: the row height gives the visible rows, these give the scroll limit and the
// clamped position, and the list rectangle comes last.
void Layout()
{
    // Stands in for the font's line height when there is no device context to measure with.
    int16_t lineHeight = 12;
    if (NativeDeviceContext* dc = PaletteDC()) {
        VPainter painter(dc, /*prepare=*/true);
        UsePaletteFont(painter);
        lineHeight = painter.GetLineHeight();
    }
    const int16_t count = sPalette.chooser != nullptr ? sPalette.chooser->Count() : int16_t(0);
    sPalette.rowHeight = TableListRowHeight(kIconHeight, lineHeight);
    // Whole rows only: a content height of 180 with rows of 22 gives 8 rows and a list 176 high,
    // and the last 4 pixels belong to no row.
    sPalette.visibleRows = int16_t(PortHeight() / sPalette.rowHeight);
    sPalette.scrollMaximum = int16_t(std::max(0, count - sPalette.visibleRows));
    sPalette.position = TableListClampedPosition(sPalette.position, sPalette.visibleRows, count);
    sPalette.list = Rect{0, 0, int16_t(sPalette.visibleRows * sPalette.rowHeight),
        int16_t(PortWidth() - kScrollBarWidth)};
}

// Rows count from 1 and the position from 0, hence the - 1: with position 3 and rows of 22, row 4
// starts at the list's top and row 6 at 44.
Rect RowRect(int16_t row)
{
    const int16_t top = int16_t(sPalette.list.top + sPalette.rowHeight * (row - sPalette.position - 1));
    return Rect{top, sPalette.list.left, int16_t(top + sPalette.rowHeight), sPalette.list.right};
}

// The input-form icon: a page with two fields; the output-form icon: a
// page of list rows.
void DrawIcon(VPainter& painter, int32_t left, int32_t top, bool list)
{
    painter.SetLineColor(kIconInk);
    painter.SetFillColor(kIconInk);
    painter.FrameRectXYWH(left, top, kIconWidth, kIconHeight);
    if (list) {
        // The lines lie 2, 5, 8 and 11 pixels below the page's top.
        for (int32_t row = 0; row < 4; ++row)
            painter.FillRectXYWH(left + 2, top + 2 + row * 3, kIconWidth - 4, 1);
    } else {
        painter.FillRectXYWH(left + 2, top + 3, 4, 1);
        painter.FrameRectXYWH(left + 7, top + 2, kIconWidth - 9, 3);
        painter.FillRectXYWH(left + 2, top + 8, 4, 1);
        painter.FrameRectXYWH(left + 7, top + 7, kIconWidth - 9, 3);
    }
}

void DrawRow(VPainter& painter, int16_t row, bool current)
{
    const Rect r = RowRect(row);
    const int32_t width = r.right - r.left;
    // The whole row is cleared first, which also removes an earlier highlight.
    painter.SetFillColor(kRowBack);
    painter.FillRectXYWH(r.left, r.top, width, sPalette.rowHeight);
    // Centres the icon in the row: for a height of 22 this is (22 - 14 - 6) / 2 + 3 = 4, leaving 4
    // pixels above and 4 below.
    const int32_t iconTop = r.top + (sPalette.rowHeight - kIconHeight - 6) / 2 + 3;
    DrawIcon(painter, r.left + 4, iconTop, false);
    DrawIcon(painter, r.left + kIconWidth + 8, iconTop, true);
    // The icons cover 4 to 18 and 22 to 36 from the row's left, so the text part starts at 38. The
    // highlight starts there too and leaves the icons on the plain background. RowClick's limits
    // go with these places.
    const int32_t textLeft = r.left + 2 * kIconWidth + 10;
    if (current) {
        painter.SetFillColor(kCurrentBack);
        painter.FillRectXYWH(textLeft, r.top, r.right - textLeft, sPalette.rowHeight);
    }
    UsePaletteFont(painter);
    painter.SetTextColor(current ? kCurrentText : kIconInk);
    VStr<255> name;
    name.FromAnsiCString(sPalette.chooser->NameOfRow(row).c_str());
    painter.DrawTextInBox(name, 0, 1, textLeft + 2, r.top + 2, r.right - textLeft - 4, sPalette.rowHeight - 4,
        /*truncate=*/true);
}

void DrawScrollBar(VPainter& painter)
{
    const int32_t left = PortWidth() - kScrollBarWidth;
    const int32_t height = PortHeight();
    painter.SetFillColor(kBarBack);
    painter.FillRectXYWH(left, 0, kScrollBarWidth, height);
    painter.SetLineColor(kBarInk);
    // The frame reaches one pixel past the window at the top, right and bottom, so only its left
    // line shows, as the border with the list.
    painter.FrameRectXYWH(left, -1, kScrollBarWidth + 1, height + 2);
    painter.FrameRectXYWH(left, 0, kScrollBarWidth, kArrowHeight);
    painter.FrameRectXYWH(left, height - kArrowHeight, kScrollBarWidth, kArrowHeight);
    // The arrows, filled only while the bar can scroll.
    painter.SetFillColor(kBarInk);
    const bool live = sPalette.active && sPalette.scrollMaximum > 0;
    for (int32_t step = 0; step < 4 && live; ++step) {
        painter.FillRectXYWH(left + 7 - step, 5 + step, 1 + 2 * step, 1);
        painter.FillRectXYWH(left + 7 - step, height - 6 - step, 1 + 2 * step, 1);
    }
    if (live) {
        const int32_t travel = height - 3 * kArrowHeight;
        // With a height of 180 the travel is 135: position 5 of 10 puts the thumb at 15 + 67 = 82,
        // and position 10 at 150, where it just meets the lower arrow at 165. ScrollBarClick must
        // use the same formula, or clicks would miss the thumb that is drawn.
        const int32_t thumb = kArrowHeight + travel * sPalette.position / std::max<int16_t>(1, sPalette.scrollMaximum);
        painter.FillRectXYWH(left + 2, thumb + 1, kScrollBarWidth - 4, kArrowHeight - 2);
    }
}

int16_t CurrentTable()
{
    return UserModeTable();
}

// Repaints the list and the scroll bar with the given table highlighted. The table is an argument
// so that RowClick can highlight a row before the switch has happened; 0 matches no row, as the
// chooser's tables start from 1.
void DrawRows(int16_t currentTable)
{
    NativeDeviceContext* dc = PaletteDC();
    if (dc == nullptr || sPalette.chooser == nullptr)
        return;
    VPainter painter(dc, /*prepare=*/true);
    painter.SetFillColor(kRowBack);
    painter.FillRectXYWH(0, 0, PortWidth() - kScrollBarWidth, PortHeight());
    // The last row shown, cut at the count when fewer rows remain than the list has room for.
    const int16_t last = int16_t(std::min<int32_t>(sPalette.chooser->Count(), sPalette.position + sPalette.visibleRows));
    for (int16_t row = int16_t(sPalette.position + 1); row <= last; ++row)
        DrawRow(painter, row, sPalette.chooser->TableOfRow(row) == currentTable);
    DrawScrollBar(painter);
    TbWindowDrawn(sPalette.window);
}

void Draw()
{
    DrawRows(CurrentTable());
}

void UpdatePalette(ShellWindow window, int32_t)
{
    // With the palette closed a null window would equal sPalette.window, so null is tested by
    // itself.
    if (window != sPalette.window || sPalette.window == nullptr)
        return;
    TbBeginUpdate(sPalette.window);
    // The layout is redone at each update, so a changed window size is taken in before the rows
    // are drawn.
    Layout();
    Draw();
    TbEndUpdate(sPalette.window);
}

// Does not clamp: callers pass a position already held between 0 and the limit. An unchanged
// position costs no repaint.
void SetPosition(int16_t position)
{
    if (position == sPalette.position)
        return;
    sPalette.position = position;
    Draw();
}

void Open()
{
    // Opening twice leaves the first window as it is, and without a structure there is nothing to
    // list.
    if (sPalette.window != nullptr || OpenStructure() == nullptr)
        return;
    sPalette.chooser = std::make_unique<VTableChooser>();
    Rect screen{};
    GetScreenBounds(&screen, /*wholeDesktop=*/true);
    const Rect saved = SavedPlace();
    const Rect place = TableListPlace(saved, screen, MainToolbarHeight());
    // The default place taken (or the saved one moved) is kept at once.
    if (std::memcmp(&place, &saved, sizeof place) != 0)
        SavePlace(place);
    const std::string title = StringListText(kTitleList, kTitleItem, "Tables");
    unsigned char pascal[256] = {};
    // A Pascal string: the first byte holds the length, so the title is cut at 255 characters.
    pascal[0] = uint8_t(std::min<size_t>(title.size(), 255));
    std::copy_n(title.begin(), pascal[0], pascal + 1);
    sPalette.window = TbNewColorWindow(nullptr, place, pascal, /*visible=*/true, kTbFloatingProc, TbInFront(),
        /*goAwayFlag=*/true, 0);
    if (sPalette.window == nullptr) {
        // Without a window the rows go too, keeping the closed state whole for the next attempt.
        sPalette.chooser.reset();
        return;
    }
    RegisterWindow(0, sPalette.window, CurrentProcessNumber(), /*layerDrawn=*/false);
    SetWindowUpdateHandler(sPalette.window, &UpdatePalette, 0, nullptr, nullptr);
    sPalette.position = 0;
    sPalette.active = true;
    // Drawn at once, without waiting for an update event; Layout needs the window and the chooser,
    // so it comes after both.
    Layout();
    Draw();
}

void Close()
{
    if (sPalette.window == nullptr)
        return;
    // The place is read while the window still exists, and the pointer is cleared only after the
    // last call that takes it.
    SavePlace(TbGetWindowContentRect(sPalette.window));
    ForgetWindow(sPalette.window);
    TbHideWindow(sPalette.window);
    TbDisposeWindow(sPalette.window);
    sPalette.window = nullptr;
    sPalette.chooser.reset();
}

// The form menu of the table: its forms with the current one checked;
// the chosen form's place in the table's list, 0 when none was chosen.
int16_t PopUpFormMenu(int16_t table, bool output, int16_t top, int16_t left)
{
    const VStructure* structure = OpenStructure();
    TableState* state = GetTableState(table);
    if (structure == nullptr || !structure->IsValidTable(table) || state == nullptr)
        return 0;
    const VFormList* forms = structure->TableDef(table)->Forms();
    const std::vector<int16_t> offered = TableListMenuForms(table, output);
    if (forms == nullptr || offered.empty())
        return 0;
    // The current form is a place in the table's whole form list, whereas menu items count only
    // the offered forms; checked below turns the one into the other.
    const int16_t current = output ? state->outputForm.IndexInList() : state->inputForm.IndexInList();
    MenuHandle menu = TbNewMenu(kFormMenuId, nullptr);
    if (menu == nullptr)
        return 0;
    int16_t checked = 0;
    for (size_t n = 0; n < offered.size(); ++n) {
        // Room for a length byte and 31 characters.
        unsigned char name[32] = {};
        forms->FormName(offered[n], name);
        std::string text = name[0] != 0 ? PascalText(name) : std::string(kUnnamedForm);
        text = text.substr(0, 80);
        unsigned char item[82] = {};
        item[0] = uint8_t(text.size());
        std::copy(text.begin(), text.end(), item + 1);
        const bool check = offered[n] == current;
        if (check)
            checked = int16_t(n + 1);
        (void)TbAppendMenuItemRecord(menu, item, 0, 0, check ? kTbCheckMark : 0, 0);   // short memory: fewer items
    }
    // The menu opens at the checked form, or at its first item when the current form is not among
    // those offered.
    const int32_t chosen = TbPopUpMenuSelect(menu, top, left, checked != 0 ? checked : int16_t(1));
    TbDisposeMenu(menu);
    // The item is in the low 16 bits of the result. Items count from 1: with forms 2, 5 and 7
    // offered, item 2 returns form 5.
    const auto itemChosen = int16_t(chosen & 0xFFFF);
    if (chosen == 0 || itemChosen < 1 || itemChosen > int16_t(offered.size()))
        return 0;
    return offered[size_t(itemChosen - 1)];
}

// Handles a press on a row from highlight to table switch: it finds the row, decides whether a
// form menu is wanted and for which form, applies the choice, then switches tables if the row's
// table is not the current one.
void RowClick(Point local, Point global)
{
    // Taken before anything changes, to tell later whether the click moved to another table.
    const int16_t oldTable = CurrentTable();
    const int16_t count = sPalette.chooser->Count();
    const int16_t row = TableListRowAt(local.v, sPalette.list.top, sPalette.rowHeight, sPalette.position, count);
    if (row == 0)
        return;
    // Clears the old highlight and marks the pressed row at once, so the user sees it while the
    // button is held or the menu is up.
    DrawRows(0);
    DrawRows(sPalette.chooser->TableOfRow(row));
    const int16_t table = sPalette.chooser->TableOfRow(row);
    const int16_t offset = int16_t(local.h - sPalette.list.left);
    bool popUp = false;
    bool output = false;
    int16_t menuLeft = sPalette.list.left;
    // An offset below 36 is on the icons and opens the menu at once; above 18 it means the output
    // form, otherwise the input form. An offset of 10 gives the input menu, 30 the output menu.
    if (offset < 2 * kIconWidth + 8) {
        popUp = true;
        output = offset > kIconWidth + 4;
        menuLeft = int16_t(sPalette.list.left + (output ? kIconWidth + 4 : 0));
    } else {
        // Held long enough, the button pops up the menu (the mouse is polled
        // without yielding). No record entry here: the output forms.
        const uint32_t start = TbTickCount();
        while (TbMouseStillDown() && TbTickCount() - start < kHoldTicks)
            TbPumpInput(1);
        // A release before the time is up is a plain click, which only picks the table.
        popUp = TbTickCount() - start >= kHoldTicks;
        output = true;
        menuLeft = int16_t(sPalette.list.left + 2 * kIconWidth + 8);
    }
    // A table without state has no forms to set, so no menu opens for it and before and after both
    // stay 0.
    TableState* state = GetTableState(table);
    const int16_t before = state == nullptr ? int16_t(0)
        : output                            ? state->outputForm.IndexInList()
                                            : state->inputForm.IndexInList();
    int16_t after = before;
    if (popUp && state != nullptr) {
        const Rect r = RowRect(row);
        // Event place less local place is the content's corner on the screen. With the press at
        // 150 globally and 50 locally, a row top of 44 puts the menu at 144.
        const int16_t top = int16_t(global.v - local.v + r.top);
        const int16_t left = int16_t(global.h - local.h + menuLeft);
        // The result is a place in the table's form list, not a menu item, so it goes straight to
        // FormName and SelectByIndex. On 0 the form stays as it was.
        if (const int16_t chosen = PopUpFormMenu(table, output, top, left); chosen != 0) {
            unsigned char name[32] = {};
            OpenStructure()->TableDef(table)->Forms()->FormName(chosen, name);
            (void)(output ? state->outputForm : state->inputForm).SelectByIndex(chosen, name);   // serial not kept
            after = chosen;
            ReportUserModeTool("table list: " + sPalette.chooser->NameOfRow(row) + (output ? " output" : " input")
                + " form " + PascalText(name));
        }
    }
    if (table != oldTable || after != before) {
        // A newly picked table with nothing selected and no record loaded gets all its records as
        // the selection; one already in use keeps the selection it has. This is done before the
        // switch.
        if (table != oldTable && state != nullptr && state->selectionSize == 0 && !state->loaded) {
            (void)SelectAllRecords(table);   // refused: an empty selection is shown
            UnloadCurrentRecord(table);
        }
        if (table != oldTable)
            (void)SwitchUserModeTable(table);   // a table of the list: always one of the structure's
    }
    // Asks for the current table anew, so the highlight ends on the table user mode really has,
    // whatever was marked during the press.
    Draw();
}

void ScrollPart(int16_t part)
{
    const int16_t count = sPalette.chooser->Count();
    SetPosition(TableListScrolled(part, sPalette.position, sPalette.visibleRows, count, sPalette.position));
}

void ScrollBarClick(Point local)
{
    const int16_t height = PortHeight();
    const int16_t travel = int16_t(height - 3 * kArrowHeight);
    const int16_t thumb = int16_t(
        kArrowHeight + travel * sPalette.position / std::max<int16_t>(1, sPalette.scrollMaximum));
    // The arrows are tested first, then the bar above and below the thumb. A press on the thumb
    // itself leaves 0 and scrolls nothing.
    int16_t part = 0;
    if (local.v < kArrowHeight)
        part = kPartUp;
    else if (local.v >= height - kArrowHeight)
        part = kPartDown;
    else if (local.v < thumb)
        part = kPartPageUp;
    else if (local.v >= thumb + kArrowHeight)
        part = kPartPageDown;
    if (part != 0)
        ScrollPart(part);
}

void MouseDown(const TbEventRecord& event, UserModeLoopState* state)
{
    WindowPtr window = nullptr;
    const int16_t part = TbFindWindow(event.where, &window);
    if (window != sPalette.window)
        return;
    switch (part) {
    case kTbInContent: {
        const Rect content = TbGetWindowContentRect(sPalette.window);
        // Rows and scroll bar are laid out from the content's corner, so the screen place is made
        // relative to it; the menu still needs the screen place, and RowClick gets both.
        const Point local{int16_t(event.where.v - content.top), int16_t(event.where.h - content.left)};
        if (local.h >= PortWidth() - kScrollBarWidth)
            ScrollBarClick(local);
        else if (local.v >= sPalette.list.top && local.v < sPalette.list.bottom)
            RowClick(local, event.where);
        break;
    }
    case kTbInDrag: {
        Rect screen{};
        GetScreenBounds(&screen, /*wholeDesktop=*/true);
        TbDragWindow(sPalette.window, event.where, screen);
        break;
    }
    case kTbInGoAway:
        // Closing goes through the event routine, so the close box saves the place and reports
        // just as the close event does. The window is gone afterwards and must not be used here.
        if (TbTrackGoAway(sPalette.window, event.where))
            (void)TableListEvent(TbEventRecord{kTableListCloseEvent, 0, 0, {}, 0}, state);   // always the palette's
        break;
    default:
        break;
    }
}

bool OverPalette(Point where)
{
    WindowPtr window = nullptr;
    (void)TbFindWindow(where, &window);   // only the window is wanted
    // The first test keeps a press over no window from matching a closed palette, where both
    // pointers are null.
    return sPalette.window != nullptr && window == sPalette.window;
}

} // namespace

VTableChooser::VTableChooser()
{
    const VStructure* structure = OpenStructure();
    for (int16_t t = 1; structure != nullptr && t <= structure->CountTables(); ++t) {
        // A table whose fields are all invisible is still listed; only the table's own flag counts
        // here.
        if (!TableIsShown(t, /*needsShownField=*/false))
            continue;
        unsigned char name[32] = {};
        structure->TableName(t, name);
        // The table number is stored because rows and tables drift apart once one is skipped: with
        // table 2 of 4 invisible, rows 1, 2 and 3 are tables 1, 3 and 4.
        fRows.push_back(Row{t, PascalText(name)});
    }
}

int16_t VTableChooser::TableOfRow(int16_t row) const
{
    return row >= 1 && row <= Count() ? fRows[size_t(row - 1)].table : int16_t(0);
}

std::string VTableChooser::NameOfRow(int16_t row) const
{
    return row >= 1 && row <= Count() ? fRows[size_t(row - 1)].name : std::string();
}

int16_t TableListRowHeight(int16_t iconHeight, int16_t lineHeight)
{
    // An icon of 14 with a line of 12 gives max(16, 12) + 6 = 22; a line of 20 gives 26.
    return int16_t(std::max<int32_t>(iconHeight + 2, lineHeight) + 6);
}

int16_t TableListClampedPosition(int16_t position, int16_t visible, int16_t count)
{
    const int32_t maximum = std::max(0, count - visible);
    // Position 8 with 5 visible of 10 would run to 13, so it becomes 5. With 3 rows and room for 5
    // the limit is 0.
    if (position + visible > count)
        return int16_t(maximum);
    return int16_t(std::clamp<int32_t>(position, 0, maximum));
}

int16_t TableListScrolled(int16_t part, int16_t position, int16_t visible, int16_t count, int16_t thumbValue)
{
    const int32_t maximum = std::max(0, count - visible);
    switch (part) {
    case kPartUp:
        return position > 0 ? int16_t(position - 1) : position;
    case kPartDown:
        return position + visible < count ? int16_t(position + 1) : position;
    case kPartPageUp:
        return int16_t(std::max(0, position - visible));
    case kPartPageDown:
        // Stops at the last full page: from 4 with 5 visible of 10, 9 is cut to 5.
        return int16_t(std::min<int32_t>(position + visible, maximum));
    case kPartThumb:
        return int16_t(std::clamp<int32_t>(thumbValue, 0, maximum));
    default:
        return position;
    }
}

int16_t TableListRowAt(int16_t v, int16_t listTop, int16_t rowHeight, int16_t position, int16_t count)
{
    if (rowHeight <= 0 || v < listTop)
        return 0;
    // With rows of 22 and position 3, a press 50 below the top gives 50 / 22 + 3 + 1 = row 6.
    const int32_t row = (v - listTop) / rowHeight + position + 1;
    return row <= count ? int16_t(row) : int16_t(0);
}

Rect TableListPlace(const Rect& saved, const Rect& screen, int16_t toolbarHeight)
{
    // For a toolbar of 40 and a screen ending at 1000 this is top 90, left 850, bottom 270, right
    // 990: 140 wide and 180 high.
    const Rect fallback{int16_t(toolbarHeight + 50), int16_t(screen.right - 150), int16_t(toolbarHeight + 230),
        int16_t(screen.right - 10)};
    if (saved.right <= saved.left || saved.bottom <= saved.top)
        return fallback;
    // The strip 18 pixels high along the top edge must meet the screen.
    const bool stripOnScreen = saved.left < screen.right && saved.right > screen.left
        && saved.top < screen.bottom && saved.top + 18 > screen.top;
    if (!stripOnScreen)
        return fallback;
    Rect place = saved;
    const int16_t line = int16_t(toolbarHeight + 50);
    if (place.top < line) {
        // The bottom moves by the same amount, and before the top is overwritten, so the height is
        // kept: 60 to 240 with the line at 90 becomes 90 to 270.
        place.bottom = int16_t(place.bottom + line - place.top);
        place.top = line;
    }
    return place;
}

std::vector<int16_t> TableListMenuForms(int16_t table, bool output)
{
    std::vector<int16_t> offered;
    const VStructure* structure = OpenStructure();
    if (structure == nullptr || !structure->IsValidTable(table))
        return offered;
    const VFormList* forms = structure->TableDef(table)->Forms();
    ModuleMgr* modules = CurrentCodeDescDelegate().ModuleManager();
    const TableState* state = GetTableState(table);
    // 0 without a state, which matches no form, as places start at 1.
    const int16_t current = state == nullptr ? int16_t(0)
        : output                             ? state->outputForm.IndexInList()
                                             : state->inputForm.IndexInList();
    for (int16_t n = 1; forms != nullptr && n <= forms->CountForms(); ++n) {
        if (forms->IsNotOffered(n))
            continue;
        // Without a module manager no form is held back on this ground. This test and the one
        // above apply to the current form as well, so it can be missing from the menu.
        if (modules != nullptr && !modules->IsObjectShown(kFormObjectType, forms->FormId(n)))
            continue;
        const int16_t usage = forms->FormUsage(n);
        const bool suits = usage == kFormUsageAny || (output ? IsOutputFormUsage(usage) : IsInputFormUsage(usage));
        if (!suits && n != current)
            continue;
        offered.push_back(n);
    }
    return offered;
}

bool IsTableListOpen()
{
    return sPalette.window != nullptr;
}

WindowPtr TableListWindow()
{
    return sPalette.window;
}

// Sends the matching synthetic event, so a toggle takes the same path as the loop's own open and
// close events.
void ToggleTableList(UserModeLoopState* state)
{
    (void)TableListEvent(TbEventRecord{IsTableListOpen() ? kTableListCloseEvent : kTableListOpenEvent, 0, 0, {}, 0},
        state);   // always the palette's
}

bool TableListEvent(const TbEventRecord& event, UserModeLoopState* state)
{
    // Tested ahead of the closed check, since this is the one event a closed palette accepts. When
    // it is already open, its place is simply reported again.
    if (event.what == kTableListOpenEvent && event.message == 0) {
        Open();
        if (!IsTableListOpen()) {
            ReportUserModeTool("table list not opened");
            return true;
        }
        // Where it is, for those who follow the session: the list's corner,
        // the rows' height and the close box's centre (global).
        const Rect content = TbGetWindowContentRect(sPalette.window);
        const Rect goAway = TbGetWindowGoAwayRect(sPalette.window);
        ReportUserModeTool("table list opened at " + std::to_string(content.left) + " " + std::to_string(content.top)
            + " rows " + std::to_string(sPalette.rowHeight) + " of " + std::to_string(sPalette.chooser->Count())
            + " close " + std::to_string((goAway.left + goAway.right) / 2) + " "
            + std::to_string((goAway.top + goAway.bottom) / 2));
        return true;
    }
    if (sPalette.window == nullptr)
        return false;
    switch (event.what) {
    case kTableListCloseEvent:
        if (event.message != 0)
            return false;
        Close();
        ReportUserModeTool("table list closed");
        return true;
    case kTbMouseDownEvent:
        if (!OverPalette(event.where))
            return false;
        MouseDown(event, state);
        return true;
    case kTbKeyDownEvent:
    case kTbAutoKeyEvent:
        // Command-space: back to the main window.
        if (TbFrontWindow() != sPalette.window || (event.modifiers & kTbCommandKeyModifier) == 0
            || (event.message & 0xFF) != ' ')
            return false;
        return true;
    case kTbUpdateEvent:
        // Update and activate events carry the window's number in the message; those for other
        // windows are returned unhandled.
        if (TbWindowFromNumber(event.message) != sPalette.window)
            return false;
        UpdatePalette(sPalette.window, 0);
        return true;
    case kTbActivateEvent:
        if (TbWindowFromNumber(event.message) != sPalette.window)
            return false;
        sPalette.active = (event.modifiers & kTbActiveFlag) != 0;
        Draw();
        return true;
    case kTbWheelEvent: {
        if (!OverPalette(event.where))
            return false;
        const auto delta = int16_t(event.message & 0xFFFF);
        // A positive delta scrolls towards the first row: position 3 with delta 1 gives 2. The
        // limit is the one from the last Layout.
        SetPosition(int16_t(std::clamp<int32_t>(sPalette.position - delta, 0, sPalette.scrollMaximum)));
        return true;
    }
    default:
        return false;
    }
}
