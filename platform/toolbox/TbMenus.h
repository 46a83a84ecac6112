// The toolbox layer's menu records, as far as menus built in code need them:
// a record in a relocatable block (id, measured width and height, definition
// routine, enable flags, title, items), the items' texts and their key and
// mark bytes, measuring, the list of submenus by id, and the menu bar's
// list (the current one, which the display layer draws across the top of
// the screen). Item texts are bytes of the system's character set, taken as
// they are (no metacharacters); a text of one '-' is a separator line.
// Widths are fixed per character unless the display layer measures text.
// One thread.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstdint>

struct NativeDeviceContext;
struct Rect;

// A menu is a relocatable block laid out as follows (host order):
//   0  s16 id             2  s16 width         4  s16 height
//   6  s32 definition routine (0: the standard one)
//   10 u32 enable flags: bit 0 the whole menu, bit n item n (1 to 31)
//   14 title (Pascal), then each item: its text (Pascal) and four bytes
//      (icon, key, mark, style); a zero byte ends the items.
// The enable flags have no bit for items above 31, so each item also keeps
// its own disabled mark in bit 7 of its style byte (no text style uses it);
// the enabled test reads that mark, and the flags follow it for items 1 to
// 31 for the readers of the record.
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
// TbInsertMenu's "before" id that appends the menu to the menu bar.
constexpr int16_t kTbInsertAtEnd = 0;
// The style bit of an item's own disabled mark.
constexpr uint8_t kTbItemDisabledStyle = 0x80;
// The mark of a checked item.
constexpr uint8_t kTbCheckMark = 0x12;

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
// Inserts an item after item after (0: first; past the count: at the
// end), the items behind it keeping their enable states; false as for
// TbAppendMenuItemRecord.
bool TbInsertMenuItemRecord(MenuHandle menu, int16_t after, const unsigned char* text, uint8_t icon, uint8_t key,
    uint8_t mark, uint8_t style);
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

// A copy of the 'MENU' resource of the id (the record's layout, stored
// big-endian), read field by field: a resource that ends early keeps only
// its whole items. Null when missing or memory is short.
MenuHandle TbGetMenu(int16_t resourceId);
// Builds a menu record from the bytes of a 'MENU' resource; null when the
// bytes are too short for the header and title.
MenuHandle TbMenuFromResourceBytes(const uint8_t* bytes, int32_t size);

// --- changing items (nothing for a null menu or an item outside 1 .. count) ---
// Item 0 stands for the whole menu.
void TbEnableMenuItem(MenuHandle menu, int16_t item);
void TbDisableMenuItem(MenuHandle menu, int16_t item);
// Item 0: the whole menu's bit. Other items: the menu and the item both enabled.
bool TbIsMenuItemEnabled(MenuHandle menu, int16_t item);
void TbCheckMenuItem(MenuHandle menu, int16_t item, bool checked);
void TbSetItemMark(MenuHandle menu, int16_t item, uint8_t mark);
void TbSetItemCmd(MenuHandle menu, int16_t item, uint8_t key);
uint8_t TbGetItemStyle(MenuHandle menu, int16_t item);
// Sets the item's text style (bits 0 to 6); its disabled mark stays.
void TbSetItemStyle(MenuHandle menu, int16_t item, uint8_t style);
// Replaces the text (an empty text is refused: it would end the items);
// false when refused or memory is short.
bool TbSetMenuItemText(MenuHandle menu, int16_t item, const unsigned char* text);
void TbDeleteMenuItem(MenuHandle menu, int16_t item);
bool TbIsSeparatorItem(MenuHandle menu, int16_t item);
// The menu's title (256 bytes).
void TbGetMenuTitle(MenuHandle menu, unsigned char* title);

// --- owner-drawn menus ---
// A menu whose body its owner measures, draws and hit-tests (a palette of
// cells): it has no items; the menu engine opens it as it opens any menu
// (from a submenu item or as a pop-up), hovers the cell under the mouse or
// the cell the arrow keys move to, and a release over a cell or Return
// with a cell hovered chooses it: the choice is the menu's id and the cell
// number. The record's definition field holds 1 while a definition is set.
// Cells are numbered from 1; 0 is none.
enum class TbMenuDirection : int8_t { kLeft, kRight, kUp, kDown };
struct TbMenuDefinition {
    // The body's size, the engine's border around it not counted.
    void (*measure)(void* owner, int16_t* width, int16_t* height) = nullptr;
    // Draws the body into the surface (the display's screen) at the global
    // rectangle, the hovered cell highlighted.
    void (*draw)(void* owner, NativeDeviceContext* surface, const Rect& body, int16_t hovered) = nullptr;
    // The cell at the point (from the body's top-left corner).
    int16_t (*cellAt)(void* owner, int16_t x, int16_t y) = nullptr;
    // The cell an arrow key moves the hover to (from 0: the first cell).
    int16_t (*move)(void* owner, int16_t hovered, TbMenuDirection direction) = nullptr;
    void* owner = nullptr;
};
// Sets the definition (copied) or, with null, makes the menu a standard one
// again; nothing for a null menu. TbDisposeMenu forgets it.
void TbSetMenuDefinition(MenuHandle menu, const TbMenuDefinition* definition);
// The menu's definition, or null for a standard menu.
const TbMenuDefinition* TbGetMenuDefinition(MenuHandle menu);

// --- a menu's own font ---
// A pop-up menu drawn in the font of what opened it (a control's interface
// font) instead of the system's menu font: the face, its size in pixels and
// its style. The display measures and draws the menu's items in it.
struct TbMenuFont {
    char faceName[32] = {};
    int16_t pixelSize = 0;
    bool bold = false;
    bool italic = false;
};
// Sets the font (copied) or, with null, the system's menu font again;
// nothing for a null menu. TbDisposeMenu forgets it.
void TbSetMenuFont(MenuHandle menu, const TbMenuFont* font);
// The menu's own font, or null for the system's menu font.
const TbMenuFont* TbGetMenuFont(MenuHandle menu);

// --- the menu lists ---
// A menu list is a relocatable block: a 6-byte header whose first 16-bit
// word is the entry size times the number of menus, then one entry per
// menu (the menu's handle and its 16-bit left edge in the bar). An empty
// list is the header with all bytes zero. The toolbox keeps one current
// list (its own empty one at start); the owner of another list keeps it
// alive while it is current.
constexpr int32_t kTbMenuListHeader = 6;
constexpr int32_t kTbMenuListEntry = int32_t(sizeof(MenuHandle)) + 2;
Handle TbGetMenuBarList();
// Makes the list current (null: the toolbox's own empty list) and asks for
// a redraw.
void TbSetMenuBarList(Handle list);
// A new copy of the current list; null when memory is short.
Handle TbCopyMenuBarList();
// Empties the current list.
void TbClearMenuBar();
int16_t TbCountMenuBarMenus();
// The n-th menu (1-based) of the current list, or null.
MenuHandle TbGetMenuBarMenu(int16_t n);
// Asks the display layer to draw the bar again.
void TbDrawMenuBar();
// Highlights the title of the menu of the id in the bar (0: none).
void TbHiliteMenu(int16_t id);
int16_t TbHilitedMenu();

// With kTbInsertSubmenu, adds the menu to the submenu list unless a menu of
// its id is there already (then nothing changes). With kTbInsertAtEnd, or
// an id not in the bar, appends it to the current bar; another id puts it
// before that menu; a menu of the same id already in the bar stays alone.
// A null menu is refused with kTbParamErr; so is a bar that cannot grow
// (kTbMemFullErr).
[[nodiscard]] OSErr TbInsertMenu(MenuHandle menu, int16_t beforeId);
// The menu of the id in the current bar, else in the submenu list, or null.
MenuHandle TbGetMenuHandle(int16_t id);
// Takes the menu of the id out of the bar and the submenu list (the menu
// itself stays).
void TbDeleteMenu(int16_t id);
