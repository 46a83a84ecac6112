// The chart-type procedures: every chart is reached through the procedure
// of its type code, which answers the numbered messages of the protocol
// (create, release, draw, move, lay out, recompute, bounds, hit test...).
// The wrappers move the chart's geometry to where it is drawn and back.
// Layer: chart.
#pragma once

#include "chart/charts/ChartRecord.h"

#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbTypes.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace plotwell {

struct ChartArea;

constexpr int16_t kChartMsgCreate = 1;
constexpr int16_t kChartMsgRelease = 2;
constexpr int16_t kChartMsgMayBecome = 3;
constexpr int16_t kChartMsgCopied = 4;
constexpr int16_t kChartMsgDraw = 5;
constexpr int16_t kChartMsgMoved = 6;
constexpr int16_t kChartMsgMark = 7;
constexpr int16_t kChartMsgRectChanged = 11;
constexpr int16_t kChartMsgRecompute = 12;
constexpr int16_t kChartMsgBounds = 14;
constexpr int16_t kChartMsgIsHorizontal = 15;
constexpr int16_t kChartMsgHitTest = 16;
constexpr int16_t kChartMsgEdit = 25;
// The type's own data as a new block for a document (parameter: the Handle
// variable that receives it, left null when the type keeps none); message 1
// gets such a block back as its parameter when a chart is read.
constexpr int16_t kChartMsgStoreData = 27;
constexpr int16_t kChartErrUnsupported = 55;
// The chart's undo record after a legend drag: the old placement codes and
// rectangle.
constexpr int16_t kChartUndoLegendPlace = 5;

using ChartTypeProc = int16_t (*)(ChartArea* area, int16_t message, intptr_t parameter, int32_t* result,
    Handle chart);

// Whether a procedure draws charts of the type yet.
bool HasChartTypeProcedure(uint8_t type);
[[nodiscard]] int16_t SendChartMessage(ChartArea* area, int16_t message, intptr_t parameter, int32_t* result,
    Handle chart);

// Message 1 with no stored options, then 12 after a success.
[[nodiscard]] int16_t InitChartType(ChartArea* area, Handle chart);
// Stores the chart rectangle (+8) and lays the chart out in it.
[[nodiscard]] int16_t SetChartRect(ChartArea* area, const Rect& rect, Handle chart);
// Draws the chart moved by (dh, dv); its stored geometry is unchanged.
[[nodiscard]] int16_t DrawChartAt(ChartArea* area, int16_t dh, int16_t dv, uint8_t mode, Handle chart);
// The part under the point (in the chart's own geometry moved by (dh, dv)).
int32_t HitTestChart(ChartArea* area, int16_t dh, int16_t dv, Point point, Handle chart);
void MoveChartGeometry(ChartArea* area, int16_t dh, int16_t dv, Handle chart);
// Marks the chart's selected part (moved by (dh, dv)) with its handles.
[[nodiscard]] int16_t MarkChartSelectionAt(ChartArea* area, int16_t dh, int16_t dv, Handle chart);
// Lets the user edit the selected part with the mouse from the point (in
// the chart's geometry moved by (dh, dv)); whether the chart changed.
bool EditChartAt(ChartArea* area, int16_t dh, int16_t dv, Point point, Handle chart);
// Releases the type's data and the record.
void DisposeChart(ChartArea* area, Handle* chart);

// --- shared by the type procedures ---

// The legend's rectangle in the chart's coordinates (it is kept relative
// to the plot's top-left corner).
Rect LegendRectInChart(const ChartRecord& chart);
// The legend measured, placed against the bounds and united with them.
void UniteLegendWithBounds(Rect* bounds, ChartRecord& chart);
// The part of the parts around the plot under the point: the legend, an
// axis's labels, its title or its line; 0 when none.
int32_t HitTestPartsAroundPlot(const ChartRecord& chart, Point point);
// Whether the point lies within 3 pixels of the segment from a to b: a
// point outside the segment's bounding box grown by 3 pixels misses; in a
// horizontal or vertical segment's box it hits; else the segment's
// horizontal place at the point's height must lie within 3 pixels of the
// point (the 7 by 7 square around that place holds the point).
bool HitSegment(Point point, Point a, Point b);
// Selection handles: 7 by 7 squares painted with the pen, from 3 pixels
// above and left of each point to 4 below and right.
void MarkPoints(const Point* points, int count);
// The eight handles of a rectangle: its corners and the middles of its sides.
void MarkRect(const Rect& rect);
// The legend's eight handles, when it is shown.
void MarkLegend(const ChartRecord& chart);
// The grid lines of a set marked by the type's axes: axis 0 the category
// (or x) axis, 1 the value (or y) axis; major or minor.
using MarkGridLinesProc = void (*)(const ChartRecord& chart, int axis, bool major);
// The marks every chart's parts share, by the selected part's kind: the
// plot frame's eight handles (1), the legend's (2), an axis line's two
// handles at the ends of its covered rectangle along its longer side (3),
// the eight handles of an axis's labels (4) or title (5), and the grid
// lines of the selected set (6 major, 7 minor) through the type's axes.
void MarkPart(const ChartRecord& chart, MarkGridLinesProc markGridLines);
// The legend dragged with the mouse from the start point (message 25 on a
// selected legend): its frame follows the mouse in exclusive-or until the
// release. A move puts the legend at a place of its own (both placement
// codes 0), lets the chart keep its own size (placement 1, no chart
// rectangle) and keeps the old place in the chart's undo record (kind 5).
// Whether it moved.
bool DragLegend(ChartArea* area, Point start, ChartRecord& chart);
// An outline dragged with the mouse from the start point until the
// release: invert draws it (in exclusive-or) moved by the offset given, and
// is called again with the same offset to take it away. The offset at the
// release.
Point TrackOutlineDrag(ChartArea* area, Point start, const std::function<void(Point offset)>& invert);
// Message 25 as the two-dimensional types take it: a drag of the legend
// when it is the selected part (the parameter holds the point).
bool DragLegendOfPart(ChartArea* area, intptr_t parameter, ChartRecord& chart);
// Even-odd rule over the closed outline.
bool PointInOutline(Point point, const std::vector<Point>& outline);
// The series' fill and pen tables (and, when asked, the value labels'
// fill and text style tables) sized for count entries; fills added take the
// series' default colours.
[[nodiscard]] OSErr SizeSeriesTables(ChartRecord& chart, int16_t count, bool valueLabels);
// The toolbox layer's memory error, or "out of memory" when it has none.
OSErr ChartMemoryError();
// The plot size that fits a two-dimensional chart into its chart rectangle
// (+8): when the rectangle's height or width differs from that of the last
// layout (+16), that dimension of the plot becomes the rectangle's less the
// room the parts took around the plot in the last layout (at least 10);
// changed when the plot's size would change. Horizontal: the category axis
// runs up the side.
struct PlotFrameFit {
    bool changed;
    int16_t height;
    int16_t width;
};
PlotFrameFit FitPlotFrame(ChartRecord& chart, bool horizontal);
// The extent of the parts around the plot that the fitting measures: the
// plot with its depth and pen, the value labels, the category labels and
// both titles on their sides, the axis lines across them, the legend.
Rect PlotFrameExtent(ChartRecord& chart, bool horizontal);
// The plot size that brings a layout larger than its chart rectangle back
// inside it (the room around a plot can grow with the plot: more value
// steps, wider labels); changed when the layout overflows.
PlotFrameFit BoundPlotFrame(const ChartRecord& chart);
// Message 11 of the two-dimensional types: lays the chart out at the fitted
// plot size only when the fitting reports a change; then, when the layout
// (that one or the last) is larger than the chart rectangle, shrinks the
// plot by what overflows (twice at most: the parts settle at once).
template <typename Layout>
void LayOutInChartRect(ChartRecord& chart, bool horizontal, Layout layout)
{
    const PlotFrameFit fit = FitPlotFrame(chart, horizontal);
    if (fit.changed)
        layout(fit.width, fit.height);
    for (int pass = 0; pass < 2; ++pass) {
        const PlotFrameFit bound = BoundPlotFrame(chart);
        if (!bound.changed)
            break;
        layout(bound.width, bound.height);
    }
}

} // namespace plotwell
