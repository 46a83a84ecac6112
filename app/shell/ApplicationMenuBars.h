// The application's own menu bars, read from the structure's menu-bar
// resources: the bar list ('LIBA' 0), a 'BAKQ' per bar (its 'MENK' ids at
// 12 + 6(i-1)) and a 'MENK' per menu (title, then 86-byte items with the
// text, the method's name, the flags, the key and the standard action). An
// item whose key is the submenu mark opens the program's submenu whose id
// its mark holds (the shell's palettes, PaletteMenus.h).
// The process's bar is the application menu and the User environment's
// File menu (whose Quit stays), then the bar's menus, each built into a
// toolbox menu with an id from 2500 up. An item's command is
// (menu id << 16) | item, as the menu tracking answers it.
// One thread; nothing here yields.
#pragma once

#include "app/shell/ApplicationEnvironment.h"

#include <cstdint>
#include <vector>

// Reads a structure resource; false when it is missing.
using MenuBarResourceReader = bool (*)(uint32_t type, int16_t id, std::vector<uint8_t>* data);

constexpr int16_t kFirstCustomMenuId = 2500;

// Builds bar number bar (1 up) from the resources and shows it in place of
// the current one; false (nothing changed) when the structure has no such
// bar or its resources are damaged.
bool InstallApplicationMenuBar(int16_t bar, MenuBarResourceReader reader);
// The custom item a command names; false when it names none.
bool ApplicationMenuItem(int32_t command, CustomMenuItem* item);
// Removes the bar's menus and disposes them.
void ReleaseApplicationMenuBar();
