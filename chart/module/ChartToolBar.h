// The tool bar of an area shown in its own window: a strip 27 pixels high
// across the top with the chart button at its left and the seven drawing
// tools (the selection arrow, text, line, rectangle, rounded rectangle,
// oval, polygon), the chosen tool pressed and the button under the mouse
// lit; the mouse cursor of the chosen tool over the page. Port pixels.
// Layer: chart.
#pragma once

#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdint>

namespace plotwell {

struct ChartArea;

constexpr int16_t kToolBarHeight = 27;
constexpr int8_t kArrowTool = 0;
constexpr int8_t kTextTool = 1;
constexpr int8_t kLineTool = 2;
constexpr int8_t kRectangleTool = 3;
constexpr int8_t kRoundRectangleTool = 4;
constexpr int8_t kOvalTool = 5;
constexpr int8_t kPolygonTool = 6;
// The icons: tool i is 14500 + i, the chart button 14510; each + 100 when
// chosen, + 200 under the mouse.
constexpr int16_t kToolIconBase = 14500;
constexpr int16_t kChartButtonIcon = 14510;
// The module's cursors: the marquee's, the tools that make objects, the
// text tool's (before a text is edited).
constexpr int16_t kCursorMarquee = 14501;
constexpr int16_t kCursorMakeObject = 14502;
constexpr int16_t kCursorTextTool = 14503;

// What a tool makes: 0 nothing (the arrow and the text tool), 1 a shape
// of the rectangle it is dragged to (its object kind in *shape), 2 a line
// or a polygon.
int16_t ToolMakes(int8_t tool, uint8_t* shape);

// Whether the area shows a tool bar: an area in its own window or an
// editable one in a form, with its chart button or its tool buttons shown.
bool AreaShowsToolBar(const ChartArea& area);
Rect ToolBarStrip(const ChartArea& area);
Rect ChartButtonBox(const ChartArea& area);
Rect ToolButtonsRect(const ChartArea& area);
// Places the eight buttons (toolRects: the tools 0 to 6, the chart button 7).
void ComputeToolRects(ChartArea& area);
// The strip with its buttons, on the canvas open.
void DrawToolBar(ChartArea& area);
// The tool whose button holds the point (its rectangle in *rect); -1 for
// none or a tool that cannot be chosen.
int16_t ToolAtPoint(const ChartArea& area, Point point, Rect* rect);
// The buttons under the mouse (a port point) lit; the strip is drawn again
// at the next update when that changed. True when it changed.
bool UpdateToolHover(ChartArea& area, Point mouse);
// Whether the tool's button can be chosen (only tools 0 to 6); one that
// cannot shows dimmed, drawn again at once when the tool bar shows.
void SetToolDisabled(ChartArea& area, int16_t tool, bool disabled);
// Only tools 0 to 6; the chosen tool no longer sticks.
void SetCurrentTool(ChartArea& area, int16_t tool);
// A press on the tool buttons: the button under the mouse is pressed while
// it is held; the tool under the release is chosen (a double click on a
// tool that makes objects keeps it chosen; on the arrow, the selection is
// cleared).
void ToolBarClick(ChartArea& area, Point point, bool doubleClick);
// A press on the chart button: released on it with a single chart
// selected, the chart's type pop-up at the button; without one, the chart
// creation dialog makes a new chart. True when the press was the button's.
bool ChartButtonClick(ChartArea& area, Point point);
// The chart type menu of the chart object's chart (the flat types for a
// two-dimensional chart, else the depth types) popped up with its first
// item at the global point; the type chosen becomes the chart's (the
// selected chart's: the object is the one selected).
void ChartTypePopUp(ChartArea& area, Handle chartObject, Point global);
// The cursor of the chosen tool: the arrow for the selection arrow, the
// text tool's cursor (the I-beam while a text is edited), the tools'
// cursor for those that make objects.
void SetToolCursor(const ChartArea& area);

} // namespace plotwell
