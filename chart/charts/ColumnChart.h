// The column chart (type 2): one group of bars per category, one bar per
// series within the group, each reaching from the base line to its value;
// side by side, stacked, or stacked to 100 percent, with or without depth.
// Its axes are the category-chart axes laid out around the plot: the value
// axis with its scale, ticks, grid lines and labels, the category axis with
// a label per category; the legend names the series. Layer: chart.
#pragma once

#include "chart/charts/ChartRecord.h"

#include "platform/toolbox/TbTypes.h"

#include <cstdint>

namespace plotwell {

struct ChartArea;

struct ColumnChartRecord {
    ChartRecord common;
    Handle bars;   // the bar rectangles of the last layout: a 32-bit count, then the rectangles
    uint8_t horizontal;
    uint8_t stacking;
    int16_t overlap;   // percent of a bar's width
    int16_t gap;
};

int16_t ColumnChartProc(ChartArea* area, int16_t message, intptr_t parameter, int32_t* result, Handle chart);
// A column record read back from a document (its size set): its tables
// sized for its series and no bars yet; the rest is the document's.
int16_t PrepareRestoredColumn(Handle chart);

// The bar of category k and series s (1-based) after the last layout;
// false when there is none.
bool ColumnBarRect(Handle chart, int32_t category, int16_t series, Rect* out);

// The category-chart axes (normal form: categories along the horizontal
// axis): laid out for the current plot and scale, and drawn.
void LayoutCategoryAxes(ChartRecord& chart);
void DrawCategoryAxes(ChartRecord& chart);
// The horizontal form (a chart's horizontal option): the categories up the
// left side from the bottom, the values along the bottom; the same parts in
// the same order, with the roles of the two directions exchanged.
void LayoutCategoryAxesHorizontal(ChartRecord& chart);
void DrawCategoryAxesHorizontal(ChartRecord& chart);
void MarkGridLinesHorizontal(const ChartRecord& chart, int axis, bool major);
int32_t HitTestGridLinesHorizontal(const ChartRecord& chart, Point point);
// The legend measured (its rectangle's size) or drawn.
void LayoutOrDrawLegend(bool draw, ChartRecord& chart);
// Moves the legend (plot-relative) against the rectangle by its codes.
void PlaceLegend(const Rect& rect, ChartRecord& chart);
// The room the legend's rectangle (as last measured) takes outside the plot
// with its frame pen and the gap of 5: across for a legend left or right
// of the plot (horizontal codes 1 and 3), down for one above or below it
// (vertical codes 1 and 5); 0 in a direction where it overlaps the plot.
struct LegendRoom {
    int16_t width;
    int16_t height;
};
LegendRoom LegendMargins(const LegendSettings& legend);

// The value axis and the plot's parts for the types that plot values
// against a value axis of their own across (the XY chart): the axis line
// at the plot's left edge (right when the across axis is reversed), the
// scale for the plot's height with its labels beside the plot; the base
// line at the crossing value; drawn piece by piece.
void LayoutValueAxisOfPlot(ChartRecord& chart);
void DrawValueAxisLabelsOfPlot(ChartRecord& chart);
void DrawValueGridLinesOfPlot(const ChartRecord& chart, bool major);
void DrawValueAxisLineOfPlot(const ChartRecord& chart);
void DrawPlotBackgroundOfPlot(const ChartRecord& chart);
void DrawPlotFrameOfPlot(const ChartRecord& chart);
void PlaceAxisTitleOfPlot(int axis, ChartRecord& chart);
void DrawAxisTitleOfPlot(int axis, const ChartRecord& chart);
// The plot, the axis lines, their labels and titles united.
Rect AxisPartsBoundsOfPlot(const ChartRecord& chart);

// The bars of a chart laid out as columns (the column and picture charts):
// the bar of category k and series s after the last layout, and the bars'
// value labels drawn.
// The grid lines of the category axes: a set's handles (axis 0 the
// category axis, 1 the value axis), and the set under a point (major sets
// first, the value axis's lines before the category axis's; 0 when none).
void MarkGridLines(const ChartRecord& chart, int axis, bool major);
void MarkValueGridLines(const ChartRecord& chart, bool major);
bool HitValueGridLines(const ChartRecord& chart, bool major, Point point);
int32_t HitTestGridLines(const ChartRecord& chart, Point point);

bool LaidOutBarRect(Handle chart, int32_t category, int16_t series, Rect* out);
void DrawBarValueLabels(const ColumnChartRecord& column);

} // namespace plotwell
