// The menu engine's geometry and tracking: where the menu bar's titles and
// an open menu's items lie on the screen, and the modal loops that follow
// the mouse and the keyboard through the current menu bar, its pull-down
// menus and their submenus, or through one pop-up menu. The display layer
// draws what the tracking state says (the open menus, the highlighted
// title and items, an owner-drawn menu's body by its definition); the
// loops let input arrive through it, and the idle hooks let the other
// processes run at each step. A choice is answered as one 32-bit word: the
// menu's id in the high 16 bits and the item (or cell) number in the low
// 16 bits; 0 when nothing was chosen. One thread.
//
// A menu taller than the screen opens as tall as the screen allows and
// shows a window on its items: a scroll zone one row high with an arrow
// sits at the top while items lie above the first visible one, and at the
// bottom while items lie below the last visible one. The mouse resting on
// a zone makes it active and scrolls the items, three at a time near the
// zone's outer edge when more than four lie beyond it, else one; the keys
// that move past the last (or first) visible item scroll it into view.
#pragma once

#include "platform/toolbox/TbMenus.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdint>

// The rows of an open menu, and the bar's title padding.
constexpr int16_t kTbMenuRowHeight = 18;
constexpr int16_t kTbMenuSeparatorHeight = 8;
constexpr int16_t kTbMenuBorder = 3;
constexpr int16_t kTbMenuTitlePadding = 8;
constexpr int16_t kTbMenuBarFirstTitle = 4;
// The columns of an open menu: the check mark, the gap before the key text
// and the submenu arrow on the right.
constexpr int16_t kTbMenuCheckColumn = 20;
constexpr int16_t kTbMenuKeyGap = 24;
constexpr int16_t kTbMenuArrowColumn = 16;
// Ticks between two scroll steps while the mouse rests on a scroll zone.
constexpr uint32_t kTbMenuScrollTicks = 4;
// Scroll zones: none, the top one, the bottom one.
constexpr int8_t kTbMenuNoZone = 0;
constexpr int8_t kTbMenuTopZone = 1;
constexpr int8_t kTbMenuBottomZone = 2;
// Menus open inside one another at most this deep.
constexpr int16_t kTbMenuMaxDepth = 6;

struct TbMenuLevel {
    MenuHandle menu = nullptr;
    Rect bounds{};            // global, the border included
    int16_t hilited = 0;      // the highlighted item, 0 for none
    int16_t first = 1;        // the first visible item (a menu taller than the screen)
    int8_t zone = kTbMenuNoZone;   // the active scroll zone
    uint32_t scrolledAt = 0;  // the tick of the last scroll step
};

struct TbMenuTrackState {
    bool tracking = false;
    int16_t title = 0;        // the bar title (1-based) whose menu is open; 0 for a pop-up
    int16_t depth = 0;        // open menus in levels
    TbMenuLevel levels[kTbMenuMaxDepth];
};
const TbMenuTrackState& TbGetMenuTrackState();

// The width of a menu text (the display's measure, else fixed widths).
int32_t TbMeasureMenuText(const unsigned char* text);
// The width of one of the menu's texts: in the menu's own font when it has
// one (TbSetMenuFont), else as TbMeasureMenuText.
int32_t TbMeasureMenuTextIn(MenuHandle menu, const unsigned char* text);
// The title rectangle of the n-th menu of the current bar (global); empty
// outside 1 .. count or while the bar has no height.
Rect TbMenuTitleRect(int16_t n);
// The title under the point, 0 for none.
int16_t TbMenuTitleAt(Point where);
// The rectangle of the menu opened with its top-left corner at the point,
// kept on the screen.
Rect TbMenuBounds(MenuHandle menu, Point topLeft);
// The item's row; empty for an item outside the menu or scrolled out of view.
Rect TbMenuItemRect(const TbMenuLevel& level, int16_t item);
// The last item that shows from the level's first visible item on.
int16_t TbMenuLastVisible(const TbMenuLevel& level);
// The rectangle of the level's top or bottom scroll zone (global); empty
// while the zone is not shown.
Rect TbMenuScrollZoneRect(const TbMenuLevel& level, int8_t zone);
// The scroll zone under the point, kTbMenuNoZone for none.
int8_t TbMenuScrollZoneAt(const TbMenuLevel& level, Point where);
// Moves the first visible item so that the item shows (nothing for an item
// outside the menu).
void TbMenuScrollToItem(TbMenuLevel& level, int16_t item);
// The body of an open menu: its bounds less the border (where an
// owner-drawn menu draws).
Rect TbMenuBodyRect(const TbMenuLevel& level);
int16_t TbMenuItemAt(const TbMenuLevel& level, Point where);
// The item's key text ("Ctrl+X"), empty without a key.
void TbMenuKeyText(MenuHandle menu, int16_t item, unsigned char* text);
// The submenu an item opens, or null.
MenuHandle TbItemSubmenu(MenuHandle menu, int16_t item);

// The mouse went down at the point: opens the menu of the title there and
// follows the mouse and the keys until a choice or a cancel. A release on
// the title keeps the menu open; a press outside the menus cancels.
int32_t TbMenuSelect(Point start);
// Opens the n-th menu of the bar from the keyboard (F10, Alt): its first
// item is highlighted; the arrows, Return, Escape and the items' first
// letters work as in TbMenuSelect.
int32_t TbMenuKeyboardSelect(int16_t title);
// The title whose text starts with the character (any case), 0 for none.
int16_t TbMenuTitleForMnemonic(uint8_t character);
// The enabled item of the bar's menus (and their submenus) whose key is the
// character (any case); 0 for none.
int32_t TbMenuKey(uint8_t character);
// Called at each step of a tracking loop after the input that arrived was
// taken (null: nothing); lets a caller watch or drive an open menu.
void TbSetMenuTrackStepHook(void (*step)(void* context), void* context);
// Called at each step of a tracking loop, after the step hook, and around
// the loop (begin true at the start, false at the end): the scheduler lets
// the other processes run there while a menu is open (null: nothing).
struct TbMenuTrackIdleHooks {
    void (*bracket)(bool begin, void* context) = nullptr;
    void (*idle)(void* context) = nullptr;
    void* context = nullptr;
};
void TbSetMenuTrackIdleHooks(const TbMenuTrackIdleHooks& hooks);

// Shows the menu as a pop-up with its item at (top, left) and tracks it.
int32_t TbPopUpMenuSelect(MenuHandle menu, int16_t top, int16_t left, int16_t popUpItem);
