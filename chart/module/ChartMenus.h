// The chart areas' own menus: loading the module's 25 menus at start-up,
// the View menu's switches of the parts shown around the page (menu bar,
// tool buttons, chart button, scroll bars, rulers) with their
// check marks, the attribute menus (fill, pen, their colours, arrows) that
// act on the selected objects or, with nothing selected, on the area's
// defaults for new objects, the Arrange menu's order of the selected
// objects, and the readers of the current attributes
// those menus and the commands start from. Layer: chart.
#pragma once

#include "platform/toolbox/TbPort.h"

#include <cstdint>

namespace plotwell {

struct ChartArea;

// The module's menu numbers used here.
constexpr int16_t kViewMenu = 18;
constexpr int16_t kFillMenu = 19;
constexpr int16_t kFillColorMenu = 20;
constexpr int16_t kPenMenu = 21;
constexpr int16_t kPenColorMenu = 22;
// The resource id of menu 1 less one.
constexpr int16_t kModuleMenuBase = 14500;

// Reads the menus 14501 to 14525 and their enable flags; menus 6, 10 and
// 18 mark several items at once. The real menus' item 1 of the Edit menu
// and the whole Arrange menu start disabled (the flags keep what the
// resources hold). A missing menu stays null.
void LoadModuleMenus();

// The number of colours of the main screen, at most 256 (a true-colour
// screen has 256; one that tells nothing, 2).
int16_t MainScreenColours();
// The colour menus (11, 20 and 22) follow a screen of that many colours
// (at most 256): from 16 colours on they are palettes of the module's
// colours laid out for them, below that the standard menus of their named
// colours. Nothing when the menus are adapted to that number already. At
// start-up (no area) the palettes only come in; for an area the menus are
// made again and the colours it chose are marked again.
void AdaptMenusToDepth(ChartArea* area, int32_t colours);
// Before an update of the area: the menus follow the main screen when its
// number of colours changed since the last update.
void CheckScreenDepth(ChartArea& area);

// The strip of an editable area's own menu bar, under the form rectangle's
// top edge, and whether the area shows it.
Rect MenuBarStrip(const ChartArea& area);
bool AreaShowsMenuBar(const ChartArea& area);
// The frame of an area in a form: its form rectangle inside its border
// line, below its menu bar when it shows one (a compact area's is its form
// rectangle; an area in its own window keeps the window's).
void FrameRectFromFormRect(ChartArea& area);
// The menu bar of an area in a form: the titles of the module's menus 2 to
// 7 (dimmed when the menu is disabled) and the expand box at its right
// end when the area may open its own window, on the canvas open.
void DrawAreaMenuBar(ChartArea& area);
// One title of that bar, in the highlight colours or as the bar shows it
// (menus 2 to 7), on the canvas open.
void DrawMenuTitle(ChartArea& area, bool highlighted, int16_t menu);
// The menu (2 to 7) whose title holds the point (port coordinates) as the
// bar was last drawn: the last title whose left end is at most the point,
// none (0) beyond the last title's right end or outside the bar.
int16_t MenuTitleAt(const ChartArea& area, Point point);
// The real menus take the area's enabling (its own and the language's
// mask) and check marks, so that a pop-up of them shows the area's state.
void ApplyAreaMenuState(ChartArea& area);

// The View menu's switches (items 1 to 5); each stores its flags, checks
// its item and marks what is to be drawn again.
void SetMenuBarShown(ChartArea& area, bool on);
void SetToolButtonsShown(ChartArea& area, bool on);
void SetChartButtonShown(ChartArea& area, bool on);
void SetScrollBarsShown(ChartArea& area, bool on);
void SetRulersShown(ChartArea& area, bool on);
// The zoom box at the left end of the horizontal scroll bar (the document
// keeps the switch; no menu item shows it).
void SetZoomBoxShown(ChartArea& area, bool on);
// Applies the stored switches again, then lays the area out.
void ApplyViewOptions(ChartArea& area);
// The area's parts placed again, the view fitted again when its zoom fits
// (else kept within the document bounds), and the area drawn.
void RelayoutArea(ChartArea& area);
// Item 1 to 5 of the View menu toggles its switch and marks the document
// changed (item 1 only in an editable area); others do nothing.
void ViewMenuCommand(ChartArea& area, int16_t item);

// Brings the area's check marks up to date: the View menu's items from
// the parts shown, the Fill and Pen menus' from the current fill and pen.
void MarkAreaMenus(ChartArea& area);

// The attribute menus: Fill (1 none, 2 white, 3 full colour, 4 and on the
// area's patterns), Pen (the same), Fill colour and Pen colour (the item's
// palette entry).
void DoFillMenu(ChartArea& area, int16_t item);
void DoPenMenu(ChartArea& area, int16_t item);
void DoFillColorMenu(ChartArea& area, int16_t item);
void DoPenColorMenu(ChartArea& area, int16_t item);

// The menus this file handles: the item run on the area (0, or the error
// of the operation); false for a menu that is not one of them.
bool DoAreaMenuCommand(ChartArea& area, int16_t menu, int16_t item, int16_t* err);

// Ctrl or Cmd with a letter: runs the module's menu item whose key it is
// (as the language's menu command does, when it is enabled); false when no
// item has that key.
bool AreaMenuKey(ChartArea& area, uint8_t letter);

// Records an item's enable bit (item 0 the whole menu) in the area's menu
// state and, while the area is active, in the real menu.
void SetAreaMenuItemEnabled(ChartArea& area, int16_t menu, int16_t item, bool on);
// What a chart's selected part (its kind; 0 for none) allows, as the
// chart's type answers it: the common masks of the flat and the
// three-dimensional types by part kind; a picture chart's series take its
// axis lines' mask and it clears bit 21, a markers chart bits 21 and 25,
// an area chart bits 22 and 25.
uint32_t ChartAllowedAttributes(uint8_t type, bool flat, uint8_t selectedKind);

// The menus enabled from the area's state: the Edit menu's undo from the
// step to undo, its cut, copy, clear and duplicate from the selection
// (duplicate not while a text is edited), select all and the File menu's
// print from the objects; the text menu while the selection holds a text
// or chart (or nothing is selected); the Arrange menu with a selection and
// no text in edit, its align and group items for two objects or more, its
// ungroup item for a selected group; the Chart menu's items on one chart
// for a single selected chart.
void RecomputeMenuState(ChartArea& area);

// The current attributes: those of the selected objects when they agree,
// else (nothing selected) the area's defaults. A fill or pen choice as the
// menus number it (-1 when the selection differs), a colour packed
// as the language gives it (-1 differs), a line width in 1/1024 point (-1
// differs).
int16_t CurrentFill(ChartArea& area);
int32_t CurrentFillColor(ChartArea& area);
int16_t CurrentPen(ChartArea& area);
int32_t CurrentPenColor(ChartArea& area);
int32_t CurrentLineWidth(ChartArea& area);
// The current text attributes: those of the text in edit, else the
// selected text objects' when they agree (font and size -1, face 0x8000,
// colour -3 when they differ), else the area's defaults; the arrows of the
// selected lines and the corner of the selected rectangles (-1 when they
// differ), else the defaults.
int16_t CurrentFont(ChartArea& area);
int16_t CurrentSize(ChartArea& area);
int16_t CurrentFace(ChartArea& area);
int64_t CurrentTextColor(ChartArea& area);
int16_t CurrentJustification(ChartArea& area);
int16_t CurrentArrows(ChartArea& area);
int32_t CurrentCorner(ChartArea& area);

} // namespace plotwell
