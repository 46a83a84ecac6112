// The Windows menu (menu 1601): below its five fixed items, a separator and
// the open windows: the environment's window first, then, after a
// separator, every other visible window that has a title, front to back.
// Choosing an entry brings its window to the front. The list holds at most
// kWindowListLimit entries (separators included); windows beyond it are
// left out of the menu rather than written past the list. One thread.
#pragma once

#include <cstdint>

constexpr int16_t kWindowsMenuId = 1601;
constexpr int16_t kWindowsFixedItems = 5;
constexpr int16_t kWindowsFirstEntryItem = 7;
constexpr int16_t kWindowListLimit = 99;

// Rebuilds the menu's items from item 6 on; answers the number of entries
// (separators included). Nothing without the menu.
int16_t RebuildWindowsMenu();
// True when the item was an entry whose window came to the front; items 1
// to 6 and separators bring nothing to the front.
bool SelectWindowsMenuItem(int16_t item);
