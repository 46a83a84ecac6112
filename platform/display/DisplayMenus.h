// The menu engine on the screen: the current menu bar across the top of the
// frame (the toolbox's menu bar height; nothing while it is 0 or the bar is
// empty), and over the windows the menus the toolbox's tracking state holds
// open, each a raised pop-up with its highlighted item, check marks,
// separators, key texts and submenu arrows; disabled titles and items are
// grey. A menu taller than the screen shows the items of its window on
// them between its scroll zones, each with an arrow, the active one
// highlighted. An owner-drawn menu gets the raised box and its owner draws the
// body inside it. Texts are measured and drawn in the system font, or in a
// menu's own font when it has one (a pop-up opened by a control).
#pragma once

#include <cstdint>

struct NativeDeviceContext;
struct TbMenuFont;

void DrawMenuBarAndMenus(NativeDeviceContext* screen);
// The width of a menu text (Pascal, Mac Roman) in the menu font, or in the
// menu's own font when one is given.
int32_t MeasureMenuTextWidth(const unsigned char* text, const TbMenuFont* menuFont = nullptr);
