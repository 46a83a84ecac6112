// The dialogs that edit the selected chart of an area: its type, its
// legend, its value labels, its tips, its depth or viewing angles, its
// category and value axes, the grid lines and the title of an axis; and the area's menu commands that open them (the Chart,
// Axes, Grid lines and Titles menus), reached from the language through
// the command that runs a menu command. Each dialog shows the chart
// record's settings and writes them back only when the user confirms;
// a cancelled dialog changes nothing. Layer: chart.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstdint>
#include <vector>

namespace plotwell {

struct ChartArea;

// The chart type dialog: proposes the type; true and the chosen type when
// confirmed.
bool RunChartTypeDialog(ChartArea& area, bool twoDimensional, int16_t* type);
void RunLegendDialog(ChartArea& area, Handle object);
void RunValueLabelDialog(ChartArea& area, Handle object);
void RunAxisCategoryDialog(ChartArea& area, Handle object);
// The value axis of a chart (two- or three-dimensional); with second clear
// on an XY chart, its first axis (the x axis, whose scale is the type's).
void RunAxisValuesDialog(ChartArea& area, Handle object, bool second = true);
// The category (axis 0) or series (axis 2) axis of a three-dimensional chart.
void RunAxisCatSeriesDialog(ChartArea& area, int16_t axis, Handle object);
// The depth of a two-dimensional chart, the viewing angles of a
// three-dimensional one, and the tips of data points.
void RunDepthDialog(ChartArea& area, Handle object);
// The depth dialog's preview: two bars in a w x d picture (stored bytes)
// with the depth h across and v upward; empty when it cannot be made.
std::vector<uint8_t> DepthPreviewPicture(int32_t w, int32_t d, int32_t h, int32_t v);
// The view dialog's preview: a sample chart of the three-dimensional type
// seen at the angles (whole degrees), as stored bytes; empty on failure.
std::vector<uint8_t> ViewPreviewPicture(ChartArea& area, uint8_t type, int32_t across, int32_t above);
void RunViewDialog(ChartArea& area, Handle object);
void RunTipDialog(ChartArea& area, Handle object);
// The option dialog of the selected chart's type (the Chart menu's
// Options): a pie's start angle, an XY chart's markers, connecting lines
// and regression lines, the stacking and bars across of the column, picture,
// line and area charts, the gaps and shapes of the three-dimensional ones;
// the polar chart offers none. Whether the chart changed (a cancel changes
// nothing).
bool RunChartOptionsDialog(ChartArea& area, Handle object);
void RunGridLinesDialog(ChartArea& area, int16_t axis, Handle object);
void RunAxisTitleDialog(ChartArea& area, int16_t axis, Handle object);

// The drawing tools' dialogs: a line width in 1/1024 point (shown in
// whole points), and the alignment codes (0 none, 1 left or top, 2
// centres, 3 right or bottom); true when confirmed.
bool RunLineWidthDialog(ChartArea& area, int32_t* width);
bool RunAlignDialog(ChartArea& area, int16_t* horizontal, int16_t* vertical);
// The corner rounding of rounded rectangles in 1/1024 point (shown in
// whole points); true when confirmed.
bool RunRoundCornersDialog(ChartArea& area, int32_t* corner);
// Rounds the corners of the selected rectangles, or those of the area's new
// rectangles when none is selected; the number of rectangles changed.
int32_t SetCornerRounding(ChartArea& area, int32_t corner);
// The Shape menu: item 10 the corner rounding through its dialog.
void DoShapeMenu(ChartArea& area, int16_t item);
// The Line width menu (items 1 to 5 the widths, 6 the dialog) and the
// Arrange menu's alignment, on the selected objects (the line width on the
// area's defaults when none is selected).
void DoLineWidthMenu(ChartArea& area, int16_t item);
void AlignCommand(ChartArea& area);

// The menus' commands (the item of the module's menu). The Chart menu's
// first item without a selected chart makes one through the creation
// dialog, and answers its error (20: cancelled).
int16_t ChartMenuCommand(ChartArea& area, int32_t code);
void AxesMenuCommand(ChartArea& area, int16_t item);
void GridLinesMenuCommand(ChartArea& area, int16_t item);
void TitlesMenuCommand(ChartArea& area, int16_t item);

// The language's command that runs a menu command of an area (area,
// command code): 3 for a code that names no command the module runs, 4
// for a disabled one.
int16_t CmdDoMenuCommand(ChartArea* area, int32_t* result, void** args);
// The handler of the module's menu (1 to 25) run with the item; 0 or the
// handler's error (an item without a command does nothing).
int16_t RunAreaMenuCommand(ChartArea& area, int16_t menu, int16_t item);

} // namespace plotwell
