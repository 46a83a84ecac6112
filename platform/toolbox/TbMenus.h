// The toolbox layer's menu records, as far as menus built in code need them:
// a record in a relocatable block (id, measured width and height, definition
// routine, enable flags, title, items), the items' texts and their key and
// mark bytes, measuring, and the list of submenus by id. Item texts are
// bytes of the system's character set, taken as they are (no
// metacharacters). Widths are fixed per character until the drawing layer
// measures text. The menu bar's own list is not kept here yet. One thread.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstdint>

// A menu is a relocatable block laid out as follows (host order):
//   0  s16 id             2  s16 width         4  s16 height
//   6  s32 definition routine (0: the standard one)
//   10 u32 enable flags: bit 0 the whole menu, bit n item n (1 to 31)
//   14 title (Pascal), then each item: its text (Pascal) and four bytes
//      (icon, key, mark, style); a zero byte ends the items.
using MenuHandle = Handle;

constexpr int32_t kTbMenuIdOffset = 0;
constexpr int32_t kTbMenuWidthOffset = 2;
constexpr int32_t kTbMenuHeightOffset = 4;
constexpr int32_t kTbMenuProcOffset = 6;
constexpr int32_t kTbMenuEnableOffset = 10;
constexpr int32_t kTbMenuTitleOffset = 14;
// The bytes after an item's text.
constexpr int32_t kTbMenuItemTrailer = 4;

// The key byte of an item that opens a submenu; its mark byte is then the
// submenu's id.
constexpr uint8_t kTbSubmenuKey = 27;
// TbInsertMenu's "before" id that puts a menu into the submenu list.
constexpr int16_t kTbInsertSubmenu = -1;

// Fixed measures until the drawing layer measures text: an item's height,
// a character's width, the mark column on the left and the key or submenu
// column on the right.
constexpr int16_t kTbMenuItemHeight = 16;
constexpr int16_t kTbMenuCharWidth = 7;
constexpr int16_t kTbMenuMarkColumn = 14;
constexpr int16_t kTbMenuKeyColumn = 24;

// A new menu without items, every item enabled; null when memory is short
// (TbMemError tells). A null title is the empty one.
MenuHandle TbNewMenu(int16_t id, const unsigned char* title);
// Removes the menu from the submenu list and disposes it; null does nothing.
void TbDisposeMenu(MenuHandle menu);

// Appends an item (text as it is) with its four bytes; false, the menu
// unchanged, when memory is short or the text is empty or null (its zero
// length byte would end the items).
bool TbAppendMenuItemRecord(MenuHandle menu, const unsigned char* text, uint8_t icon, uint8_t key, uint8_t mark,
    uint8_t style);
// Measures the menu: the widest item (mark column, text, and the key column
// for an item with a key) and the items' total height, stored in the record.
void TbCalcMenuSize(MenuHandle menu);

// Reading a record (0, empty or false for a null menu or an item outside
// 1 .. count). A record whose bytes end early counts only its whole items.
int16_t TbGetMenuID(MenuHandle menu);
int16_t TbGetMenuWidth(MenuHandle menu);
int16_t TbGetMenuHeight(MenuHandle menu);
int16_t TbCountMenuItems(MenuHandle menu);
void TbGetMenuItemText(MenuHandle menu, int16_t item, unsigned char* text);   // 256 bytes
uint8_t TbGetItemCmd(MenuHandle menu, int16_t item);
uint8_t TbGetItemMark(MenuHandle menu, int16_t item);

// With kTbInsertSubmenu, adds the menu to the submenu list unless a menu of
// its id is there already (then nothing changes); 0. A null menu, or any
// other "before" id, is refused with kTbParamErr. TODO: the other ids name
// places in the menu bar, whose list comes with the menu bar layer.
[[nodiscard]] OSErr TbInsertMenu(MenuHandle menu, int16_t beforeId);
// The listed menu of the id, or null.
MenuHandle TbGetMenuHandle(int16_t id);
// Takes the menu of the id out of the list (the menu itself stays).
void TbDeleteMenu(int16_t id);
