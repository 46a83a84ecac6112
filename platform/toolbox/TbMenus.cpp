// Menu records in relocatable blocks and the submenu list.
#include "platform/toolbox/TbMenus.h"

#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

std::vector<MenuHandle> sSubmenus;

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
    const int32_t size = TbGetHandleSize(menu);
    int32_t at = FirstItemOffset(menu, size);
    while (at < size && (*menu)[at] != 0) {
        const int32_t next = at + 1 + int32_t(uint8_t((*menu)[at])) + kTbMenuItemTrailer;
        if (next > size)
            return size;
        if (!visit(at))
            return at;
        at = next;
    }
    return at;
}

// The offset of the item's text, or -1.
int32_t ItemOffset(MenuHandle menu, int16_t item)
{
    if (menu == nullptr || item < 1)
        return -1;
    int16_t n = 0;
    int32_t found = -1;
    WalkItems(menu, [&](int32_t at) {
        if (++n == item)
            found = at;
        return found < 0;
    });
    return found;
}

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
    MenuHandle menu = TbNewHandleClear(kTbMenuTitleOffset + 1 + length + 1);
    if (menu == nullptr)
        return nullptr;
    Store16(menu, kTbMenuIdOffset, id);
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
    TbDisposeHandle(menu);
}

bool TbAppendMenuItemRecord(MenuHandle menu, const unsigned char* text, uint8_t icon, uint8_t key, uint8_t mark,
    uint8_t style)
{
    if (menu == nullptr || text == nullptr || text[0] == 0)
        return false;
    const uint8_t length = text[0];
    const int32_t end = WalkItems(menu, [](int32_t) { return true; });
    const int32_t size = end + 1 + length + kTbMenuItemTrailer + 1;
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

void TbCalcMenuSize(MenuHandle menu)
{
    if (menu == nullptr)
        return;
    int32_t width = 0;
    int32_t height = 0;
    WalkItems(menu, [&](int32_t at) {
        const uint8_t length = uint8_t((*menu)[at]);
        const uint8_t key = uint8_t((*menu)[at + 1 + length + 1]);
        const int32_t itemWidth = kTbMenuMarkColumn + length * kTbMenuCharWidth + (key != 0 ? kTbMenuKeyColumn : 0);
        width = std::max(width, itemWidth);
        height += kTbMenuItemHeight;
        return true;
    });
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
    WalkItems(menu, [&](int32_t) { return ++n < INT16_MAX; });
    return n;
}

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

// --- the submenu list ---

OSErr TbInsertMenu(MenuHandle menu, int16_t beforeId)
{
    if (menu == nullptr || beforeId != kTbInsertSubmenu)
        return kTbParamErr;
    if (TbGetMenuHandle(TbGetMenuID(menu)) == nullptr)
        sSubmenus.push_back(menu);
    return kTbNoErr;
}

MenuHandle TbGetMenuHandle(int16_t id)
{
    for (MenuHandle menu : sSubmenus)
        if (TbGetMenuID(menu) == id)
            return menu;
    return nullptr;
}

void TbDeleteMenu(int16_t id)
{
    sSubmenus.erase(std::remove_if(sSubmenus.begin(), sSubmenus.end(),
                        [id](MenuHandle menu) { return TbGetMenuID(menu) == id; }),
        sSubmenus.end());
}
