// The shell's palette menus: the colour palettes 101, 103 and 104, the
// pattern palette 108 and the font menu 110 of the layout editor's menu
// bar, built once with the fixed menus and kept in the toolbox's submenu
// list under those ids, so that any menu item whose key is the submenu mark
// opens one by its id (the application's own menu items do so). Each menu
// keeps the value chosen last in a command of its own; a choice reports
// the new value on the standard output ("kqclient: palette 101 value N").
// One thread.
#pragma once

#include <cstdint>

class VCustomMenu;
class VFrame;

constexpr int16_t kTextColourPalette = 101;
constexpr int16_t kFillColourPalette = 103;
constexpr int16_t kPenColourPalette = 104;
constexpr int16_t kPatternPalette = 108;
constexpr int16_t kFontListMenu = 110;

// The palette pop-up menu of a kind, the framework's own palette menu for
// the owner's command numbered by the id (not yet built into the toolbox):
// 0 the 16 x 16 colour grid, 2 the 6 x 6 pattern grid. The other kinds (1,
// a colour grid in two sections, 3, line widths) are the layout and
// structure editors' own: null, as for any unknown kind.
VCustomMenu* CreatePalettePopupMenu(VFrame* owner, int16_t menuId, int32_t kind);

// Builds the menus (once) from the framework's resource file; false when a
// menu could not take its id or its palette is missing.
bool BuildShellPaletteMenus();
void ReleaseShellPaletteMenus();
// Delivers a choice (menu id, cell or item) made in one of them; false
// when the command is not theirs.
bool TakeShellPaletteChoice(int32_t command);
// The value chosen last in the menu (a colour with red in the low byte, a
// pattern number, or 0 for the font menu); 0 when none was chosen.
int32_t ShellPaletteValue(int16_t menuId);
