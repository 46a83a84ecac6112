// Menu records in relocatable blocks and the submenu list.
#include "platform/toolbox/TbMenus.h"

#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbWindows.h"
#include "platform/toolbox/TbWindowsInternal.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace {

// Menus reachable only by id and not shown in the bar. TbInsertMenu adds a menu only when neither
// its handle nor its id is in the list yet. The list does not own the records; TbDisposeMenu takes
// a menu out before freeing it.
std::vector<MenuHandle> sSubmenus;
// Definitions and fonts live beside the menu block, keyed by the handle itself. An entry left
// behind after a dispose would attach itself to a new menu that happened to get the same handle
// value.
std::map<MenuHandle, TbMenuDefinition> sDefinitions;
std::map<MenuHandle, TbMenuFont> sFonts;

// Declared early because TbDisposeMenu needs it before the bar list's own code appears further
// down.
void RemoveFromCurrentBar(MenuHandle menu);

// Fields are copied with memcpy, in the machine's own byte order, so the offset needs no
// alignment. There is no check for null or for the block's size; the caller makes sure the field
// exists.
int16_t Load16(MenuHandle menu, int32_t offset)
{
    int16_t value = 0;
    std::memcpy(&value, *menu + offset, 2);
    return value;
}

void Store16(MenuHandle menu, int32_t offset, int16_t value)
{
    std::memcpy(*menu + offset, &value, 2);
}

// The offset of the items' first byte: after the title, kept within the
// block.
int32_t FirstItemOffset(MenuHandle menu, int32_t size)
{
    // A block too short to hold a title length byte has no items: the answer equals the size, so
    // the walk ends at once. Otherwise a title of 4 letters puts the first item 5 bytes after
    // kTbMenuTitleOffset.
    if (size <= kTbMenuTitleOffset)
        return size;
    return std::min(size, kTbMenuTitleOffset + 1 + int32_t(uint8_t((*menu)[kTbMenuTitleOffset])));
}

// Calls visit(offset of the item's text) for each whole item in order until
// it answers false; answers the offset of the end byte (or the block's
// size when the end byte is missing).
template <typename Visit>
int32_t WalkItems(MenuHandle menu, Visit visit)
{
    // The size is read once, so a visitor must not resize the block. The block is dereferenced
    // afresh at each use rather than through a kept pointer.
    const int32_t size = TbGetHandleSize(menu);
    int32_t at = FirstItemOffset(menu, size);
    while (at < size && (*menu)[at] != 0) {
        // An item is a length byte, its text and the trailer: "Cut" takes 1 + 3 +
        // kTbMenuItemTrailer bytes. An item that would run past the block is not visited and ends
        // the walk.
        const int32_t next = at + 1 + int32_t(uint8_t((*menu)[at])) + kTbMenuItemTrailer;
        if (next > size)
            return size;
        // When the visitor stops the walk, the answer is the offset of the item it stopped at, not
        // of the end byte. A caller that wants the end must let every visit answer true.
        if (!visit(at))
            return at;
        at = next;
    }
    return at;
}

// The offset of the item's text, or -1.
int32_t ItemOffset(MenuHandle menu, int16_t item)
{
    // Items count from 1, so 0 (the whole menu in the enable calls) and negative numbers have no
    // offset. Callers rely on the -1 to cover a null menu as well.
    if (menu == nullptr || item < 1)
        return -1;
    int16_t n = 0;
    int32_t found = -1;
    WalkItems(menu, [&](int32_t at) {
        // The walk stops at the match, so n never counts past item and cannot overflow. Each
        // lookup starts again from the first item, as records vary in length.
        if (++n == item)
            found = at;
        return found < 0;
    });
    return found;
}

// Reads a byte of the item's trailer: 0 icon, 1 key, 2 mark, 3 style. A missing item reads as 0,
// which a caller cannot tell from a byte that really is 0.
uint8_t TrailerByte(MenuHandle menu, int16_t item, int32_t index)
{
    const int32_t at = ItemOffset(menu, item);
    return at < 0 ? 0 : uint8_t((*menu)[at + 1 + uint8_t((*menu)[at]) + index]);
}

} // namespace

// --- records ---

MenuHandle TbNewMenu(int16_t id, const unsigned char* title)
{
    const uint8_t length = title != nullptr ? title[0] : 0;
    // Room for the title's length byte, its text and the end byte of an empty item list. The
    // cleared block supplies that end byte, and leaves width and height at 0 until TbCalcMenuSize
    // runs.
    MenuHandle menu = TbNewHandleClear(kTbMenuTitleOffset + 1 + length + 1);
    if (menu == nullptr)
        return nullptr;
    Store16(menu, kTbMenuIdOffset, id);
    // Bit 0 enables the menu as a whole and bits 1 to 31 the items with those numbers, so items
    // added later find their bits already set.
    const uint32_t allEnabled = 0xFFFFFFFFu;
    std::memcpy(*menu + kTbMenuEnableOffset, &allEnabled, 4);
    (*menu)[kTbMenuTitleOffset] = char(length);
    if (length > 0)
        std::memcpy(*menu + kTbMenuTitleOffset + 1, title + 1, length);
    return menu;
}

void TbDisposeMenu(MenuHandle menu)
{
    if (menu == nullptr)
        return;
    sSubmenus.erase(std::remove(sSubmenus.begin(), sSubmenus.end(), menu), sSubmenus.end());
    sDefinitions.erase(menu);
    sFonts.erase(menu);
    // The bar entry must go while the block is still there, because the removal reads the menu's
    // id from the record.
    RemoveFromCurrentBar(menu);
    TbDisposeHandle(menu);
}

// The definition is copied into the side table; the record itself only gets a marker of 1, or 0
// when a null definition takes it away again.
void TbSetMenuDefinition(MenuHandle menu, const TbMenuDefinition* definition)
{
    if (menu == nullptr || *menu == nullptr || TbGetHandleSize(menu) < kTbMenuEnableOffset)
        return;
    const int32_t marker = definition != nullptr ? 1 : 0;
    std::memcpy(*menu + kTbMenuProcOffset, &marker, 4);
    if (definition != nullptr)
        sDefinitions[menu] = *definition;
    else
        sDefinitions.erase(menu);
}

// The pointer leads into the table: it stays good while other menus change, since map entries do
// not move, but ends when this menu's definition is removed or the menu is disposed.
const TbMenuDefinition* TbGetMenuDefinition(MenuHandle menu)
{
    if (menu == nullptr)
        return nullptr;
    const auto it = sDefinitions.find(menu);
    return it != sDefinitions.end() ? &it->second : nullptr;
}

// Writes the new item over the old end byte and puts a new end byte after it. An empty text is
// refused because its zero length byte would itself read as the end of the list. The enable flags
// are left alone; only the style byte is stored.
bool TbAppendMenuItemRecord(MenuHandle menu, const unsigned char* text, uint8_t icon, uint8_t key, uint8_t mark,
    uint8_t style)
{
    if (menu == nullptr || text == nullptr || text[0] == 0)
        return false;
    const uint8_t length = text[0];
    const int32_t end = WalkItems(menu, [](int32_t) { return true; });
    const int32_t size = end + 1 + length + kTbMenuItemTrailer + 1;
    // The block may move when it grows, so the write pointer is taken only after this call. On
    // failure nothing has been written yet.
    TbSetHandleSize(menu, size);
    if (TbMemError() != kTbNoErr)
        return false;
    char* p = *menu + end;
    p[0] = char(length);
    if (length > 0)
        std::memcpy(p + 1, text + 1, length);
    p += 1 + length;
    p[0] = char(icon);
    p[1] = char(key);
    p[2] = char(mark);
    p[3] = char(style);
    p[4] = 0;
    return true;
}

// Works out the record's width and height from the current items: the widest row, and one
// kTbMenuItemHeight per item. The calls here that change items do not run it; of the code here
// only TbMenuFromResourceBytes does.
void TbCalcMenuSize(MenuHandle menu)
{
    if (menu == nullptr)
        return;
    int32_t width = 0;
    int32_t height = 0;
    WalkItems(menu, [&](int32_t at) {
        const uint8_t length = uint8_t((*menu)[at]);
        const uint8_t key = uint8_t((*menu)[at + 1 + length + 1]);
        // The width is an estimate from the character count, not a font measure. "Save" with a key
        // takes kTbMenuMarkColumn + 4 * kTbMenuCharWidth + kTbMenuKeyColumn.
        const int32_t itemWidth = kTbMenuMarkColumn + length * kTbMenuCharWidth + (key != 0 ? kTbMenuKeyColumn : 0);
        width = std::max(width, itemWidth);
        height += kTbMenuItemHeight;
        return true;
    });
    // The sums are kept in 32 bits and capped at 32767, since a plain cast of a larger sum would
    // turn negative in the 16-bit field.
    Store16(menu, kTbMenuWidthOffset, int16_t(std::min<int32_t>(width, INT16_MAX)));
    Store16(menu, kTbMenuHeightOffset, int16_t(std::min<int32_t>(height, INT16_MAX)));
}

// --- reading ---

int16_t TbGetMenuID(MenuHandle menu)
{
    return menu != nullptr ? Load16(menu, kTbMenuIdOffset) : 0;
}

int16_t TbGetMenuWidth(MenuHandle menu)
{
    return menu != nullptr ? Load16(menu, kTbMenuWidthOffset) : 0;
}

int16_t TbGetMenuHeight(MenuHandle menu)
{
    return menu != nullptr ? Load16(menu, kTbMenuHeightOffset) : 0;
}

int16_t TbCountMenuItems(MenuHandle menu)
{
    if (menu == nullptr)
        return 0;
    int16_t n = 0;
    // Counting stops at 32767, the largest item number an int16_t can carry, instead of wrapping
    // to a negative count.
    WalkItems(menu, [&](int32_t) { return ++n < INT16_MAX; });
    return n;
}

// The buffer must take the length byte and up to 255 characters, 256 bytes in all. A missing item
// leaves an empty string.
void TbGetMenuItemText(MenuHandle menu, int16_t item, unsigned char* text)
{
    text[0] = 0;
    const int32_t at = ItemOffset(menu, item);
    if (at >= 0)
        std::memcpy(text, *menu + at, 1 + size_t(uint8_t((*menu)[at])));
}

uint8_t TbGetItemCmd(MenuHandle menu, int16_t item)
{
    return TrailerByte(menu, item, 1);
}

uint8_t TbGetItemMark(MenuHandle menu, int16_t item)
{
    return TrailerByte(menu, item, 2);
}

// --- the menu lists ---

namespace {

Handle sOwnList = nullptr;     // the toolbox's own list, current at start
// The list the bar calls work on: either sOwnList or one handed to TbSetMenuBarList. It is used in
// place, not copied. Null means that CurrentList has yet to choose.
Handle sCurrentList = nullptr;
int16_t sHilitedMenu = 0;

// Makes the toolbox's own list on first use, so no start-up call is needed. The answer is null
// when that allocation fails; the next call then tries again.
Handle CurrentList()
{
    if (sCurrentList == nullptr) {
        if (sOwnList == nullptr)
            sOwnList = TbNewHandleClear(kTbMenuListHeader);
        sCurrentList = sOwnList;
    }
    return sCurrentList;
}

// The header's first two bytes hold the length of the entries in bytes, not their number: three
// menus store 3 * kTbMenuListEntry.
int16_t ListCount(Handle list)
{
    if (list == nullptr || *list == nullptr || TbGetHandleSize(list) < kTbMenuListHeader)
        return 0;
    int16_t offset = 0;
    std::memcpy(&offset, *list, 2);
    const int32_t fit = (TbGetHandleSize(list) - kTbMenuListHeader) / kTbMenuListEntry;
    // The stored length is held to what the block can contain, so a negative or too large value in
    // a caller's list cannot lead past its end.
    return int16_t(std::clamp<int32_t>(offset / kTbMenuListEntry, 0, fit));
}

// The entry holds the menu's handle itself. The index is not checked here; callers keep it below
// ListCount.
MenuHandle ListMenu(Handle list, int16_t index)   // 0-based
{
    MenuHandle menu = nullptr;
    std::memcpy(&menu, *list + kTbMenuListHeader + index * kTbMenuListEntry, sizeof menu);
    return menu;
}

void SetListCount(Handle list, int16_t count)
{
    const int16_t offset = int16_t(count * kTbMenuListEntry);
    std::memcpy(*list, &offset, 2);
}

// Menus are matched by id, and the first match wins. -1 tells TbInsertMenu to append and
// TbDeleteMenu to leave the bar alone.
int16_t ListIndexOf(Handle list, int16_t id)
{
    const int16_t count = ListCount(list);
    for (int16_t i = 0; i < count; ++i)
        if (TbGetMenuID(ListMenu(list, i)) == id)
            return i;
    return -1;
}

void ScreenChanged()
{
    const TbScreenHooks& hooks = TbGetScreenHooks();
    if (hooks.screenChanged != nullptr)
        hooks.screenChanged(hooks.context);
}

// Goes by handle, not by id, to see whether the menu is in the bar. It returns right after the
// deletion, because the list has then shrunk and count no longer holds.
void RemoveFromCurrentBar(MenuHandle menu)
{
    Handle list = CurrentList();
    const int16_t count = ListCount(list);
    for (int16_t i = 0; i < count; ++i) {
        if (ListMenu(list, i) == menu) {
            TbDeleteMenu(TbGetMenuID(menu));
            return;
        }
    }
}

} // namespace

Handle TbGetMenuBarList()
{
    return CurrentList();
}

// Null goes back to the toolbox's own list, because CurrentList fills an empty sCurrentList from
// sOwnList.
void TbSetMenuBarList(Handle list)
{
    sCurrentList = list;
    (void)CurrentList();   // makes the list when there is none yet
    ScreenChanged();
}

// Copies the list block, not the menus: both lists then name the same records, and a change to an
// item shows through either. The answer is null when there is no memory.
Handle TbCopyMenuBarList()
{
    Handle list = CurrentList();
    const int32_t size = std::max<int32_t>(TbGetHandleSize(list), kTbMenuListHeader);
    Handle copy = TbNewHandleClear(size);
    if (copy != nullptr && list != nullptr && *list != nullptr)
        std::memcpy(*copy, *list, size_t(TbGetHandleSize(list)));
    return copy;
}

// Empties the bar without disposing its menus, and leaves the submenu list as it is. The highlight
// goes too, since its title is no longer there.
void TbClearMenuBar()
{
    Handle list = CurrentList();
    if (list == nullptr)
        return;
    TbSetHandleSize(list, kTbMenuListHeader);
    if (*list != nullptr)
        std::memset(*list, 0, kTbMenuListHeader);
    sHilitedMenu = 0;
    ScreenChanged();
}

int16_t TbCountMenuBarMenus()
{
    return ListCount(CurrentList());
}

MenuHandle TbGetMenuBarMenu(int16_t n)
{
    Handle list = CurrentList();
    if (n < 1 || n > ListCount(list))
        return nullptr;
    return ListMenu(list, int16_t(n - 1));
}

void TbDrawMenuBar()
{
    ScreenChanged();
}

void TbHiliteMenu(int16_t id)
{
    // An unchanged id returns early, so repeated calls during tracking cause no redraw.
    if (sHilitedMenu == id)
        return;
    sHilitedMenu = id;
    ScreenChanged();
}

int16_t TbHilitedMenu()
{
    return sHilitedMenu;
}

// --- the submenu list and the bar ---

OSErr TbInsertMenu(MenuHandle menu, int16_t beforeId)
{
    if (menu == nullptr)
        return kTbParamErr;
    // Submenus go to their own list and never touch the bar, so no redraw follows. A handle or id
    // already present is skipped, yet the answer is still kTbNoErr.
    if (beforeId == kTbInsertSubmenu) {
        if (std::find(sSubmenus.begin(), sSubmenus.end(), menu) == sSubmenus.end()) {
            const int16_t id = TbGetMenuID(menu);
            if (std::none_of(sSubmenus.begin(), sSubmenus.end(), [id](MenuHandle m) { return TbGetMenuID(m) == id; }))
                sSubmenus.push_back(menu);
        }
        return kTbNoErr;
    }
    Handle list = CurrentList();
    if (list == nullptr)
        return kTbMemFullErr;
    // An id already in the bar counts as success and keeps its place; the call does not move or
    // replace the menu.
    if (ListIndexOf(list, TbGetMenuID(menu)) >= 0)
        return kTbNoErr;
    const int16_t count = ListCount(list);
    int16_t at = beforeId == kTbInsertAtEnd ? int16_t(-1) : ListIndexOf(list, beforeId);
    // An unknown beforeId falls back to the end of the bar, the same as kTbInsertAtEnd.
    if (at < 0)
        at = count;
    TbSetHandleSize(list, kTbMenuListHeader + (count + 1) * kTbMenuListEntry);
    if (TbMemError() != kTbNoErr)
        return kTbMemFullErr;
    char* entries = *list + kTbMenuListHeader;
    // Opens a gap at the insertion index. With 3 menus and index 1, the entries at 1 and 2 move to
    // 2 and 3, which is why the block had to grow first.
    std::memmove(entries + (at + 1) * kTbMenuListEntry, entries + at * kTbMenuListEntry,
        size_t(count - at) * kTbMenuListEntry);
    // The slot still holds the bytes of the entry that moved up. Clearing it leaves zeros in any
    // part of the entry the handle does not cover.
    std::memset(entries + at * kTbMenuListEntry, 0, kTbMenuListEntry);
    std::memcpy(entries + at * kTbMenuListEntry, &menu, sizeof menu);
    SetListCount(list, int16_t(count + 1));
    ScreenChanged();
    return kTbNoErr;
}

// The bar is searched before the submenus, so a bar menu hides a submenu with the same id.
MenuHandle TbGetMenuHandle(int16_t id)
{
    Handle list = CurrentList();
    const int16_t at = ListIndexOf(list, id);
    if (at >= 0)
        return ListMenu(list, at);
    for (MenuHandle menu : sSubmenus)
        if (TbGetMenuID(menu) == id)
            return menu;
    return nullptr;
}

// Only unlinks: the id leaves the submenu list and the current bar, but the record stays and its
// owner must still dispose it. The screen is told only when the bar itself changed.
void TbDeleteMenu(int16_t id)
{
    sSubmenus.erase(std::remove_if(sSubmenus.begin(), sSubmenus.end(),
                        [id](MenuHandle menu) { return TbGetMenuID(menu) == id; }),
        sSubmenus.end());
    Handle list = CurrentList();
    const int16_t at = ListIndexOf(list, id);
    if (at < 0)
        return;
    const int16_t count = ListCount(list);
    char* entries = *list + kTbMenuListHeader;
    // Closes the gap: with 4 menus and index 1, two entries move down. The count is lowered before
    // the block shrinks, so the header does not claim more entries than fit.
    std::memmove(entries + at * kTbMenuListEntry, entries + (at + 1) * kTbMenuListEntry,
        size_t(count - at - 1) * kTbMenuListEntry);
    SetListCount(list, int16_t(count - 1));
    TbSetHandleSize(list, kTbMenuListHeader + (count - 1) * kTbMenuListEntry);
    ScreenChanged();
}

// --- the resource form ---

namespace {

constexpr uint32_t kMenuResourceType = 0x4D454E55;   // 'MENU'

int16_t BigEndian16(const uint8_t* p)
{
    return int16_t(uint16_t(p[0] << 8 | p[1]));
}

uint32_t BigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void StoreEnableFlags(MenuHandle menu, uint32_t flags)
{
    std::memcpy(*menu + kTbMenuEnableOffset, &flags, 4);
}

uint32_t EnableFlags(MenuHandle menu)
{
    uint32_t flags = 0;
    std::memcpy(&flags, *menu + kTbMenuEnableOffset, 4);
    return flags;
}

// The offset of the item's trailer byte (0 icon, 1 key, 2 mark, 3 style), or -1.
int32_t TrailerOffset(MenuHandle menu, int16_t item, int32_t index)
{
    const int32_t at = ItemOffset(menu, item);
    return at < 0 ? -1 : at + 1 + uint8_t((*menu)[at]) + index;
}

void SetTrailerByte(MenuHandle menu, int16_t item, int32_t index, uint8_t value)
{
    const int32_t at = TrailerOffset(menu, item, index);
    if (at >= 0)
        (*menu)[at] = char(value);
}

} // namespace

// Builds a fresh menu from the resource layout, whose numbers are big-endian, while the record
// holds them in the machine's order. Sizes are checked before each read: a cut-off title gives
// null, a cut-off item ends the list with the items read so far.
MenuHandle TbMenuFromResourceBytes(const uint8_t* bytes, int32_t size)
{
    if (bytes == nullptr || size < kTbMenuTitleOffset + 1)
        return nullptr;
    const uint8_t titleLength = bytes[kTbMenuTitleOffset];
    if (kTbMenuTitleOffset + 1 + titleLength > size)
        return nullptr;
    MenuHandle menu = TbNewMenu(BigEndian16(bytes + kTbMenuIdOffset), bytes + kTbMenuTitleOffset);
    if (menu == nullptr)
        return nullptr;
    const uint32_t flags = BigEndian32(bytes + kTbMenuEnableOffset);
    Store16(menu, kTbMenuProcOffset, 0);
    int32_t at = kTbMenuTitleOffset + 1 + titleLength;
    int16_t item = 0;
    while (at < size && bytes[at] != 0) {
        const int32_t length = bytes[at];
        if (at + 1 + length + kTbMenuItemTrailer > size)
            break;
        const uint8_t* trailer = bytes + at + 1 + length;
        uint8_t style = uint8_t(trailer[3] & ~kTbItemDisabledStyle);
        ++item;
        // The disabled mark comes from the enable flags, not from the resource's style byte. With
        // flags 0xFFFFFFFB bit 2 is clear, so item 2 is disabled. Items past 31 have no bit and
        // start enabled.
        if (item <= 31 && (flags & (1u << item)) == 0)
            style |= kTbItemDisabledStyle;
        if (!TbAppendMenuItemRecord(menu, bytes + at, trailer[0], trailer[1], trailer[2], style))
            break;
        at += 1 + length + kTbMenuItemTrailer;
    }
    StoreEnableFlags(menu, flags);
    TbCalcMenuSize(menu);
    return menu;
}

// Each call builds a new record apart from the resource, so two calls with the same id give two
// menus, each to be disposed by itself.
MenuHandle TbGetMenu(int16_t resourceId)
{
    Handle resource = TbGetResource(kMenuResourceType, resourceId);
    if (resource == nullptr || *resource == nullptr)
        return nullptr;
    return TbMenuFromResourceBytes(reinterpret_cast<const uint8_t*>(*resource), TbGetHandleSize(resource));
}

// --- changing items ---

void TbEnableMenuItem(MenuHandle menu, int16_t item)
{
    if (menu == nullptr)
        return;
    if (item == 0) {
        StoreEnableFlags(menu, EnableFlags(menu) | 1u);
        return;
    }
    const int32_t at = TrailerOffset(menu, item, 3);
    if (at < 0)
        return;
    (*menu)[at] = char(uint8_t((*menu)[at]) & ~kTbItemDisabledStyle);
    // The flag word has bits only up to item 31, and a shift by 32 or more is undefined in C++.
    // Later items keep their state in the style byte alone.
    if (item <= 31)
        StoreEnableFlags(menu, EnableFlags(menu) | (1u << item));
}

void TbDisableMenuItem(MenuHandle menu, int16_t item)
{
    if (menu == nullptr)
        return;
    if (item == 0) {
        StoreEnableFlags(menu, EnableFlags(menu) & ~1u);
        return;
    }
    const int32_t at = TrailerOffset(menu, item, 3);
    if (at < 0)
        return;
    (*menu)[at] = char(uint8_t((*menu)[at]) | kTbItemDisabledStyle);
    if (item <= 31)
        StoreEnableFlags(menu, EnableFlags(menu) & ~(1u << item));
}

// A disabled menu makes each of its items answer false, whatever their own marks say. Otherwise
// the style byte decides, which also works past item 31. A missing item is not enabled.
bool TbIsMenuItemEnabled(MenuHandle menu, int16_t item)
{
    if (menu == nullptr || (EnableFlags(menu) & 1u) == 0)
        return false;
    if (item == 0)
        return true;
    const int32_t at = TrailerOffset(menu, item, 3);
    return at >= 0 && (uint8_t((*menu)[at]) & kTbItemDisabledStyle) == 0;
}

// There is one mark byte, so checking replaces another mark set by TbSetItemMark, and unchecking
// clears whatever mark is there.
void TbCheckMenuItem(MenuHandle menu, int16_t item, bool checked)
{
    if (menu != nullptr)
        SetTrailerByte(menu, item, 2, checked ? kTbCheckMark : uint8_t(0));
}

void TbSetItemMark(MenuHandle menu, int16_t item, uint8_t mark)
{
    if (menu != nullptr)
        SetTrailerByte(menu, item, 2, mark);
}

void TbSetItemCmd(MenuHandle menu, int16_t item, uint8_t key)
{
    if (menu != nullptr)
        SetTrailerByte(menu, item, 1, key);
}

uint8_t TbGetItemStyle(MenuHandle menu, int16_t item)
{
    return TrailerByte(menu, item, 3);
}

// The disabled mark shares the style byte, so it is kept from the old value and masked out of the
// new one; a change of style cannot enable or disable an item.
void TbSetItemStyle(MenuHandle menu, int16_t item, uint8_t style)
{
    const int32_t at = menu != nullptr ? TrailerOffset(menu, item, 3) : -1;
    if (at >= 0)
        (*menu)[at] = char((uint8_t((*menu)[at]) & kTbItemDisabledStyle) | (style & ~kTbItemDisabledStyle));
}

bool TbInsertMenuItemRecord(MenuHandle menu, int16_t after, const unsigned char* text, uint8_t icon, uint8_t key,
    uint8_t mark, uint8_t style)
{
    if (menu == nullptr || text == nullptr || text[0] == 0)
        return false;
    const int16_t count = TbCountMenuItems(menu);
    // At or past the last item this is a plain append. Otherwise the new item takes number after +
    // 1, and any value below 1 puts it first.
    if (after >= count)
        return TbAppendMenuItemRecord(menu, text, icon, key, mark, style);
    const int32_t at = after < 1 ? ItemOffset(menu, 1) : ItemOffset(menu, int16_t(after + 1));
    if (at < 0)
        return false;
    const int32_t length = 1 + text[0] + kTbMenuItemTrailer;
    const int32_t size = TbGetHandleSize(menu);
    TbSetHandleSize(menu, size + length);
    if (TbMemError() != kTbNoErr)
        return false;
    // Moves everything from the insertion point on, end byte included, up by one record. The
    // offset found before the resize still holds, but pointers must be taken anew.
    std::memmove(*menu + at + length, *menu + at, size_t(size - at));
    char* p = *menu + at;
    std::memcpy(p, text, size_t(text[0]) + 1);
    p += 1 + text[0];
    p[0] = char(icon);
    p[1] = char(key);
    p[2] = char(mark);
    p[3] = char(style);
    // The flags of items 1 to 31 follow the items' own marks again.
    uint32_t flags = EnableFlags(menu) & 1u;
    for (int16_t n = 1; n <= 31; ++n) {
        // There are now count + 1 items. Rebuilding from the style bytes is needed because each
        // item behind the new one has a new number, and the old item 31 has left the flags' range.
        const int32_t mark31 = n <= count + 1 ? TrailerOffset(menu, n, 3) : -1;
        if (mark31 < 0 || (uint8_t((*menu)[mark31]) & kTbItemDisabledStyle) == 0)
            flags |= 1u << n;   // items still to come start enabled
    }
    StoreEnableFlags(menu, flags);
    return true;
}

bool TbSetMenuItemText(MenuHandle menu, int16_t item, const unsigned char* text)
{
    if (menu == nullptr || text == nullptr || text[0] == 0)
        return false;
    const int32_t at = ItemOffset(menu, item);
    if (at < 0)
        return false;
    const int32_t oldLength = uint8_t((*menu)[at]);
    const int32_t newLength = text[0];
    const int32_t size = TbGetHandleSize(menu);
    const int32_t tail = size - (at + 1 + oldLength);
    // A longer text needs the block to grow before the tail moves up; a shorter one moves the tail
    // down first and shrinks afterwards, or the shrink would cut off the last items. From "Cut" to
    // "Paste" the tail moves up 2 bytes.
    if (newLength > oldLength) {
        TbSetHandleSize(menu, size + newLength - oldLength);
        if (TbMemError() != kTbNoErr)
            return false;
    }
    std::memmove(*menu + at + 1 + newLength, *menu + at + 1 + oldLength, size_t(tail));
    std::memcpy(*menu + at, text, size_t(newLength) + 1);
    if (newLength < oldLength)
        TbSetHandleSize(menu, size + newLength - oldLength);
    return true;
}

void TbDeleteMenuItem(MenuHandle menu, int16_t item)
{
    const int32_t at = ItemOffset(menu, item);
    if (at < 0)
        return;
    // Counted before the removal, so the test for more than 31 below means at least 31 items
    // remain.
    const int16_t count = TbCountMenuItems(menu);
    const int32_t length = 1 + uint8_t((*menu)[at]) + kTbMenuItemTrailer;
    const int32_t size = TbGetHandleSize(menu);
    std::memmove(*menu + at, *menu + at + length, size_t(size - at - length));
    TbSetHandleSize(menu, size - length);
    // The flags of the items after it move down with them.
    uint32_t flags = EnableFlags(menu);
    if (item <= 31) {
        // Deleting item 2 keeps bits 0 and 1 and moves bits 3 to 31 down to 2 to 30, so a disabled
        // item 4 is then found at bit 3. Item 31 is handled apart because a shift by 32 is
        // undefined.
        const uint32_t below = flags & ((1u << item) - 1u);
        const uint32_t above = item < 31 ? (flags >> (item + 1)) << item : 0u;
        flags = below | above;
    }
    StoreEnableFlags(menu, flags);
    if (count > 31) {
        // Bit 31 now stands for the item that moved into place 31.
        const int32_t mark = TrailerOffset(menu, 31, 3);
        if (mark >= 0) {
            const bool enabled = (uint8_t((*menu)[mark]) & kTbItemDisabledStyle) == 0;
            StoreEnableFlags(menu, enabled ? (EnableFlags(menu) | (1u << 31)) : (EnableFlags(menu) & ~(1u << 31)));
        }
    }
}

// A separator is an item whose whole text is one hyphen; a longer text that starts with a hyphen
// is an ordinary item.
bool TbIsSeparatorItem(MenuHandle menu, int16_t item)
{
    const int32_t at = ItemOffset(menu, item);
    return at >= 0 && uint8_t((*menu)[at]) == 1 && (*menu)[at + 1] == '-';
}

void TbGetMenuTitle(MenuHandle menu, unsigned char* title)
{
    title[0] = 0;
    if (menu == nullptr)
        return;
    const int32_t size = TbGetHandleSize(menu);
    if (size <= kTbMenuTitleOffset)
        return;
    // The length is cut to what the block holds, so a record with a short title area gives a
    // shorter title. The caller's buffer needs up to 256 bytes.
    const int32_t length = std::min<int32_t>(uint8_t((*menu)[kTbMenuTitleOffset]), size - kTbMenuTitleOffset - 1);
    title[0] = uint8_t(length);
    std::memcpy(title + 1, *menu + kTbMenuTitleOffset + 1, size_t(length));
}

void TbSetMenuFont(MenuHandle menu, const TbMenuFont* font)
{
    if (menu == nullptr)
        return;
    if (font == nullptr) {
        sFonts.erase(menu);
        return;
    }
    TbMenuFont copy = *font;
    // The face name is ended by force in the copy, so a name that fills the array still reads as a
    // C string. The caller's font is not changed.
    copy.faceName[sizeof copy.faceName - 1] = 0;
    sFonts[menu] = copy;
}

// Null means that the menu has no font of its own. The pointer leads into the table and ends when
// the font is removed or the menu is disposed; a new font for the same menu overwrites it in
// place.
const TbMenuFont* TbGetMenuFont(MenuHandle menu)
{
    const auto it = sFonts.find(menu);
    return it != sFonts.end() ? &it->second : nullptr;
}
