// The command themes as menus: one submenu per theme with the names of its
// commands, and a theme menu whose items open them. The themes are the
// command library's grouping of the language's commands (the theme table,
// filled by whoever builds the command lists; names of themes in string
// list 4, of commands in the command-name list). The menus are toolbox menu
// records (platform/toolbox/TbMenus.h). One thread.
#pragma once

#include <cstdint>

#include "platform/toolbox/TbMenus.h"

// A theme holds at most this many commands.
constexpr int32_t kMaxThemeCommands = 50;
// The string list of the themes' names (item i names theme i).
constexpr int16_t kThemeNameList = 4;
// The command-name list unless the structure asks for the other one.
constexpr int16_t kDefaultCommandNameList = 8;
// Theme i's submenu has this id plus i.
constexpr int16_t kThemeSubmenuIdBase = 9;
// The most themes whose submenu ids fit an item's mark byte.
constexpr int16_t kMaxMenuThemes = 255 - kThemeSubmenuIdBase;

// One theme of the table: its command count and command numbers (102 bytes,
// host order).
struct CommandTheme {
    int16_t count;
    int16_t commands[kMaxThemeCommands];
};
static_assert(sizeof(CommandTheme) == 102);

// The theme table: count entries in a relocatable block, owned by whoever
// fills the table; the command-name list in use.
struct CommandThemeTable {
    Handle themes = nullptr;
    int16_t count = 0;
    int16_t commandNameList = kDefaultCommandNameList;
};
CommandThemeTable& CommandThemes();

// Builds the submenus (theme i: id i + 9, one item per command, named from
// the command-name list) into the toolbox's submenu list, replacing a listed
// menu of the same id, then the theme menu of the id: one item per theme,
// named from list 4, whose key byte 27 and mark byte i + 9 open its
// submenu. All are measured. Null when memory is short (nothing built then
// stays), and, before anything is built, for a table of more themes than
// a mark byte can name (kMaxMenuThemes). An empty name becomes a single space, since an empty item would
// end the menu's items. The caller owns the theme menu (TbDisposeMenu).
MenuHandle BuildCommandThemeMenus(int16_t themeMenuId);

// The command number of item n (low half of menuAndItem) of theme submenu m
// (high half, 10 to theme count + 9); 0 for any other menu or an item
// outside the theme. The enabled flag of the menu dispatch does not change
// the answer.
int16_t CommandOfMenuItem(bool enabled, int32_t menuAndItem);
