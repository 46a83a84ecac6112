// The theme menu and the themes' submenus.
#include "structure/CommandThemeMenus.h"

#include <cstring>
#include <vector>

#include "framework/core/StringLists.h"
#include "platform/toolbox/TbMemory.h"

namespace {

// The single table behind CommandThemes(). Building and item lookup both read it when called, so a
// change to its block or count after the menus are built also changes what CommandOfMenuItem
// answers.
CommandThemeTable sThemes;

// Theme i (from 1) of the table, false when the table's block does not
// hold it. The count is kept within 0 .. kMaxThemeCommands.
bool ThemeAt(int16_t i, CommandTheme* theme)
{
    // The count alone is not relied on: theme 3 needs a block of at least 3 * 102 = 306 bytes,
    // whatever count says.
    if (sThemes.themes == nullptr || i < 1 || i > sThemes.count
        || TbGetHandleSize(sThemes.themes) < int32_t(i) * int32_t(sizeof(CommandTheme)))
        return false;
    // Copied out because the block is relocatable: a pointer into it could go stale when later
    // menu calls allocate memory.
    std::memcpy(theme, *sThemes.themes + (i - 1) * int32_t(sizeof(CommandTheme)), sizeof(CommandTheme));
    if (theme->count < 0)
        theme->count = 0;
    if (theme->count > kMaxThemeCommands)
        theme->count = kMaxThemeCommands;
    return true;
}

// Item of the list; a single space for an empty item or a number below 1
// (which the list reader would take as item 1).
void ItemName(int16_t list, int16_t item, unsigned char* name)
{
    name[0] = 0;
    if (item >= 1)
        GetListString(name, list, item);
    if (name[0] == 0) {
        name[0] = 1;
        name[1] = ' ';
    }
}

MenuHandle BuildThemeSubmenu(int16_t i)
{
    CommandTheme theme;
    if (!ThemeAt(i, &theme))
        return nullptr;
    MenuHandle menu = TbNewMenu(int16_t(i + kThemeSubmenuIdBase), nullptr);
    if (menu == nullptr)
        return nullptr;
    for (int16_t c = 0; c < theme.count; ++c) {
        unsigned char name[256];
        ItemName(sThemes.commandNameList, theme.commands[c], name);
        if (!TbAppendMenuItemRecord(menu, name, 0, 0, 0, 0)) {
            // The caller never receives this partly filled menu, so it has to be released here.
            TbDisposeMenu(menu);
            return nullptr;
        }
    }
    TbCalcMenuSize(menu);
    return menu;
}

} // namespace

CommandThemeTable& CommandThemes()
{
    return sThemes;
}

MenuHandle BuildCommandThemeMenus(int16_t themeMenuId)
{
    std::vector<MenuHandle> built;
    const auto fail = [&built]() -> MenuHandle {
        for (MenuHandle menu : built)
            TbDisposeMenu(menu);
        return nullptr;
    };
    const int16_t count = sThemes.count > 0 ? sThemes.count : 0;
    // Theme 246 gets id 255, the last that fits the mark byte; 247 would wrap to 0.
    if (count > kMaxMenuThemes)
        return nullptr;
    for (int16_t i = 1; i <= count; ++i) {
        MenuHandle submenu = BuildThemeSubmenu(i);
        if (submenu == nullptr)
            return fail();
        // Recorded before the insertion, so that fail() also releases a submenu that could not be
        // inserted.
        built.push_back(submenu);
        // Looked up while the new submenu is still unlisted, so the id can only find the older
        // menu.
        TbDisposeMenu(TbGetMenuHandle(TbGetMenuID(submenu)));   // the one of an earlier build
        if (TbInsertMenu(submenu, kTbInsertSubmenu) != kTbNoErr)
            return fail();
    }
    MenuHandle themeMenu = TbNewMenu(themeMenuId, nullptr);
    if (themeMenu == nullptr)
        return fail();
    built.push_back(themeMenu);
    for (int16_t i = 1; i <= count; ++i) {
        unsigned char name[256];
        ItemName(kThemeNameList, i, name);
        if (!TbAppendMenuItemRecord(themeMenu, name, 0, kTbSubmenuKey, uint8_t(i + kThemeSubmenuIdBase), 0))
            return fail();
    }
    TbCalcMenuSize(themeMenu);
    return themeMenu;
}

int16_t CommandOfMenuItem(bool /*enabled*/, int32_t menuAndItem)
{
    // For example, 0x000C0002 is menu 12, item 2: theme 12 - 9 = 3, whose answer is commands[1].
    const int16_t menu = int16_t(menuAndItem >> 16);
    const int16_t item = int16_t(menuAndItem & 0xFFFF);
    CommandTheme theme;
    if (!ThemeAt(int16_t(menu - kThemeSubmenuIdBase), &theme) || item < 1 || item > theme.count)
        return 0;
    return theme.commands[item - 1];
}
