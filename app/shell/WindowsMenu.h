// The Windows menu (menu 1601): below its five fixed items, a separator and
// the open windows: the environment's window first, then, after a
// separator, every other visible window that has a title, front to back,
// and after another separator the windows plug-ins opened, in the order
// they were opened. Choosing an entry brings its window to the front. The list holds at most
// kWindowListLimit entries (separators included); windows beyond it are
// left out of the menu rather than written past the list. One thread.
#pragma once

#include "platform/toolbox/TbWindows.h"

#include <cstdint>

constexpr int16_t kWindowsMenuId = 1601;
constexpr int16_t kWindowsFixedItems = 5;
constexpr int16_t kWindowsFirstEntryItem = 7;
constexpr int16_t kWindowListLimit = 99;

// The windows plug-ins opened, numbered from 1 in the order they were
// opened. The program's plug-in layer gives them; without it they are
// listed with the other windows.
class ExternalWindowList {
public:
    virtual ~ExternalWindowList() = default;
    virtual int16_t CountExternalWindows() = 0;
    virtual WindowPtr ExternalWindowAt(int16_t index) = 0;
};
void SetExternalWindowList(ExternalWindowList* list);

// Rebuilds the menu's items from item 6 on; answers the number of entries
// (separators included). Nothing without the menu.
int16_t RebuildWindowsMenu();
// Rebuilds the menu and draws the bar again (when it is shown): the set of
// windows changed.
void RefreshWindowsMenu();
// A window's title changed: its entry takes the new title in place (cut to
// 63 characters); null refreshes every entry's title. A window that is not
// listed changes nothing.
void SetWindowsMenuTitle(WindowPtr window);
// True when the item was an entry whose window came to the front; items 1
// to 6 and separators bring nothing to the front.
bool SelectWindowsMenuItem(int16_t item);
