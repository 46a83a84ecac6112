// The module's palette menus: the fill and pen pattern menus (19 and 21),
// 36 cells of 30 by 15 pixels in 6 rows (item 1 its text, 2 white, 3
// black, 4 to 36 the area's patterns), and the colour menus (11, 20 and
// 22), a grid of the palette's colours laid out by the screen depth. The
// toolbox draws them through their menu definitions, which measure, draw
// and hit-test the cells; the area whose menus show gives the marked item.
// Layer: chart.
#pragma once

#include "platform/toolbox/TbPort.h"

#include <cstdint>

struct NativeDeviceContext;

namespace plotwell {

struct ChartArea;

// --- the pattern menus ---
constexpr int16_t kPatternMenuWidth = 212;
constexpr int16_t kPatternMenuHeight = 122;
constexpr int16_t kPatternCells = 36;
// Cell n (1..36) in a menu whose top-left corner is (0, 0).
Rect PatternCellRect(int16_t n);
// The item under a point relative to the menu's top-left corner: 0 outside
// the menu, else the cell of its row and column (at most 36).
int16_t PatternItemAt(int16_t h, int16_t v);

// --- the colour menus ---
struct ColorMenuLayout {
    int16_t columns = 0;
    int16_t rows = 0;
    int16_t columnGap = 0;
    int16_t rowGap = 0;
    int16_t leftMargin = 0;
    int16_t topMargin = 0;
    int16_t cellWidth = 0;
    int16_t cellHeight = 0;
};
// 16 colours: 2 by 8 cells; 256: 16 by 16; other depths: none.
ColorMenuLayout ColorLayout(int16_t colors);
void ColorMenuSize(const ColorMenuLayout& layout, int16_t* width, int16_t* height);
Rect ColorCellRect(const ColorMenuLayout& layout, int16_t item);
int16_t ColorItemAt(const ColorMenuLayout& layout, int16_t colors, int16_t h, int16_t v);

// --- the line menu (menu 23) ---
// Six rows of the menu font's line height (ascent, descent and leading);
// items 2 to 5 show line samples 1, 2, 4 and 6 pixels thick, 44 pixels
// wide, on the side away from the text.
constexpr int16_t kLineMenuItems = 6;
constexpr int16_t kLineSampleWidth = 44;
int16_t LineMenuRowHeight(int16_t fontSize);
// The row under a point relative to the menu's top-left corner (0 outside).
int16_t LineItemAt(int16_t rowHeight, int16_t width, int16_t h, int16_t v);
// The width: the widest item text (items 2 to 5 with their samples), the
// mark column and 14 pixels.
int16_t LineMenuWidth(const int16_t* textWidths, int16_t markColumn);

// Gives the module's pattern and line menus their definitions (after the
// menus are loaded).
void InstallPaletteMenus();
// The colour menus (11, 20 and 22) as palettes of the module's colours laid
// out for the screen's depth, or (false) as the standard menus of their
// named colours.
void SetColourMenuDefinitions(bool palette);
// Whether the menu shows as a palette the module draws.
bool ColourMenuIsPalette(int16_t menu);
// Draws the pattern or colour menu's palette into the surface at the body
// rectangle, as the menu shows it for the active area (the current one
// without an active area).
void DrawPaletteMenu(int16_t menu, NativeDeviceContext* surface, const Rect& body);

} // namespace plotwell
