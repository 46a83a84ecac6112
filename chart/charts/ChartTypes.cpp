/*
 * Passes messages to the procedure of a chart's type and holds the geometry, marking and
 * hit-testing helpers that the types can share. SendChartMessage picks the procedure from the type
 * byte of the record. Drawing, hit testing, marking and editing at an offset follow one pattern:
 * MoveChartGeometry shifts the stored geometry, the message is sent, and the opposite shift puts
 * it back, even after an error. A chart is set up by InitChartType and ended by DisposeChart,
 * which lets the type release its data before the record goes.
 */
#include "chart/charts/ChartTypes.h"

#include "chart/charts/Chart3D.h"
#include "chart/charts/ChartPens.h"
#include "chart/charts/ChartRecord.h"
#include "chart/charts/AreaChart.h"
#include "chart/charts/ColumnChart.h"
#include "chart/charts/LineChart.h"
#include "chart/charts/PictureChart.h"
#include "chart/charts/PieChart.h"
#include "chart/charts/PolarChart.h"
#include "chart/charts/ValueLabel.h"
#include "chart/charts/XYChart.h"

#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cmath>

namespace plotwell {

namespace {

// Line and marker charts share a procedure, as do the two XY types, so these have to read the
// record's type to tell them apart. Null marks a type that cannot be served.
ChartTypeProc ProcedureOf(uint8_t type)
{
    switch (type) {
    case kChartColumn: return &ColumnChartProc;
    case kChartPie: return &PieTypeProc;
    case kChartLine: return &LineChartProc;
    case kChartMarkers: return &LineChartProc;
    case kChartArea: return &AreaChartProc;
    case kChartPolar: return &PolarTypeProc;
    case kChartPicture: return &PictureChartProc;
    case kChartXY: return &XYTypeProc;
    case kChartXYShared: return &XYTypeProc;
    case kChart3DColumn: return &Column3DChartProc;
    case kChart3DLine: return &Line3DChartProc;
    case kChart3DArea: return &Area3DChartProc;
    case kChart3DSurface: return &Surface3DChartProc;
    case kChart3DTriangle: return &Triangle3DChartProc;
    case kChart3DSpike: return &Spike3DChartProc;
    default: return nullptr;   // the other types arrive with their own procedures
    }
}

void OffsetRect(Rect* rect, int16_t dh, int16_t dv)
{
    rect->left = int16_t(rect->left + dh);
    rect->right = int16_t(rect->right + dh);
    rect->top = int16_t(rect->top + dv);
    rect->bottom = int16_t(rect->bottom + dv);
}

} // namespace

// Worth asking beforehand, since a message to a type without a procedure returns 0 just as a
// successful one does.
bool HasChartTypeProcedure(uint8_t type)
{
    return ProcedureOf(type) != nullptr;
}

int16_t SendChartMessage(ChartArea* area, int16_t message, intptr_t parameter, int32_t* result, Handle chart)
{
    // Cleared before any early return, so a caller reads 0 when nobody answers the message.
    if (result != nullptr)
        *result = 0;
    if (chart == nullptr)
        return 0;
    ChartTypeProc procedure = ProcedureOf(ChartOf(chart)->type);
    if (procedure == nullptr)
        return 0;
    return procedure(area, message, parameter, result, chart);
}

// The recompute relies on what the create message set up, so it is skipped when that fails.
// Nothing is freed here on failure; the chart stays with the caller.
int16_t InitChartType(ChartArea* area, Handle chart)
{
    int16_t err = SendChartMessage(area, kChartMsgCreate, 0, nullptr, chart);
    if (err == 0)
        err = SendChartMessage(area, kChartMsgRecompute, 0, nullptr, chart);
    return err;
}

// The chart must not be null. The rectangle is stored first so that the procedure finds the new
// one, and it is not put back here when the message fails.
int16_t SetChartRect(ChartArea* area, const Rect& rect, Handle chart)
{
    ChartOf(chart)->chartRect = rect;
    return SendChartMessage(area, kChartMsgRectChanged, 0, nullptr, chart);
}

// Shifts the stored geometry by an offset; the negated offset undoes it. The legend needs no
// shift, as its rectangle is relative to the plot frame, and chartRect stays as it is.
void MoveChartGeometry(ChartArea* area, int16_t dh, int16_t dv, Handle chart)
{
    if (dh == 0 && dv == 0)
        return;
    int32_t horizontal = 0;
    (void)SendChartMessage(area, kChartMsgIsHorizontal, 0, &horizontal, chart);   // a type without the message is upright
    ChartRecord& record = *ChartOf(chart);
    OffsetRect(&record.layoutRect, dh, dv);
    OffsetRect(&record.plotFrame, dh, dv);
    for (int axis = 0; axis < 2; ++axis) {
        AxisLineRecord& line = record.axisLines[axis];
        // A line's position is one coordinate across its direction. In an upright chart the
        // category axis moves by dv and the value axis by dh; a horizontal chart swaps them. With
        // dh 10 and dv 4, an upright category line moves by 4.
        const bool byV = (axis == 0) != (horizontal != 0);
        line.position = int16_t(line.position + (byV ? dv : dh));
        OffsetRect(&line.hit, dh, dv);
        OffsetRect(&record.axisLabels[axis].rect, dh, dv);
        OffsetRect(&record.axisTitles[axis].rect, dh, dv);
    }
    // Packs dh into the high half and dv into the low half. The unsigned casts keep a negative dv
    // from spilling into dh: 10 and -1 give 0x000AFFFF.
    const intptr_t offset = intptr_t((uint32_t(uint16_t(dh)) << 16) | uint16_t(dv));
    (void)SendChartMessage(area, kChartMsgMoved, offset, nullptr, chart);   // moving cannot fail
}

// The error is held until the geometry is back in place, so a failed drawing does not leave the
// chart displaced.
int16_t DrawChartAt(ChartArea* area, int16_t dh, int16_t dv, uint8_t mode, Handle chart)
{
    MoveChartGeometry(area, dh, dv, chart);
    const int16_t err = SendChartMessage(area, kChartMsgDraw, mode, nullptr, chart);
    MoveChartGeometry(area, int16_t(-dh), int16_t(-dv), chart);
    return err;
}

// Returns a part number, (kind << 16) | index, or 0 for no part; an error counts as no part.
int32_t HitTestChart(ChartArea* area, int16_t dh, int16_t dv, Point point, Handle chart)
{
    MoveChartGeometry(area, dh, dv, chart);
    int32_t part = 0;
    // The vertical coordinate is in the high half here, unlike the move message with its
    // horizontal offset there: v 5 and h 7 give 0x00050007.
    const intptr_t parameter = intptr_t((uint32_t(uint16_t(point.v)) << 16) | uint16_t(point.h));
    if (SendChartMessage(area, kChartMsgHitTest, parameter, &part, chart) != 0)
        part = 0;
    MoveChartGeometry(area, int16_t(-dh), int16_t(-dv), chart);
    return part;
}

// Handles are painted with a normal pen, and the caller's pen state is restored afterwards, also
// on error.
int16_t MarkChartSelectionAt(ChartArea* area, int16_t dh, int16_t dv, Handle chart)
{
    MoveChartGeometry(area, dh, dv, chart);
    const ChartPenState pen = SavePenState();
    PenNormal();
    const int16_t err = SendChartMessage(area, kChartMsgMark, 0, nullptr, chart);
    RestorePenState(pen);
    MoveChartGeometry(area, int16_t(-dh), int16_t(-dv), chart);
    return err;
}

// Shifting back is relative, not a restored copy, so geometry the edit has changed keeps its
// change. An error is reported as no change.
bool EditChartAt(ChartArea* area, int16_t dh, int16_t dv, Point point, Handle chart)
{
    MoveChartGeometry(area, dh, dv, chart);
    int32_t changed = 0;
    const intptr_t parameter = intptr_t((uint32_t(uint16_t(point.v)) << 16) | uint16_t(point.h));
    if (SendChartMessage(area, kChartMsgEdit, parameter, &changed, chart) != 0)
        changed = 0;
    MoveChartGeometry(area, int16_t(-dh), int16_t(-dv), chart);
    return changed != 0;
}

void MarkPoints(const Point* points, int count)
{
    for (int i = 0; i < count; ++i)
        PaintHandle(points[i].h, points[i].v);
}

// Marks the four corners and the middles of the sides, clockwise from the top left. Points are
// written vertical first; odd sums round down, so 10 and 21 have their middle at 15.
void MarkRect(const Rect& r)
{
    const auto midH = int16_t((r.left + r.right) >> 1);
    const auto midV = int16_t((r.top + r.bottom) >> 1);
    const Point points[8] = { { r.top, r.left }, { r.top, midH }, { r.top, r.right }, { midV, r.right },
        { r.bottom, r.right }, { r.bottom, midH }, { r.bottom, r.left }, { midV, r.left } };
    MarkPoints(points, 8);
}

void MarkLegend(const ChartRecord& chart)
{
    if (chart.legend.shown != 0)
        MarkRect(LegendRectInChart(chart));
}

// Marks the selected part as far as it is one of those around the plot. Series, value labels and
// unknown kinds fall through without marks.
void MarkPart(const ChartRecord& chart, MarkGridLinesProc markGridLines)
{
    const int16_t index = chart.selectedIndex;
    // The axis tables have two entries, so another index must not reach them.
    const bool axis = index >= 0 && index <= 1;
    switch (chart.selectedKind) {
    case kPartPlot: MarkRect(chart.plotFrame); break;
    case kPartLegend: MarkLegend(chart); break;
    case kPartAxisLine:
        if (axis) {
            const Rect& r = chart.axisLines[index].hit;
            Point ends[2];
            // The longer side of the hit rectangle tells which way the line runs, a square
            // counting as horizontal. The handles sit at its two ends, halfway across its
            // thickness.
            if (r.right - r.left >= r.bottom - r.top) {
                const auto v = int16_t((r.top + r.bottom) >> 1);
                ends[0] = { v, r.left };
                ends[1] = { v, r.right };
            } else {
                const auto h = int16_t((r.left + r.right) >> 1);
                ends[0] = { r.top, h };
                ends[1] = { r.bottom, h };
            }
            MarkPoints(ends, 2);
        }
        break;
    case kPartTickLabels:
        if (axis)
            MarkRect(chart.axisLabels[index].rect);
        break;
    case kPartAxisTitle:
        if (axis)
            MarkRect(chart.axisTitles[index].rect);
        break;
    case kPartMajorGrid:
    case kPartMinorGrid:
        // Grid line positions are left to the caller's procedure; the last argument is true for
        // major lines. Without a procedure nothing is marked.
        if (axis && markGridLines != nullptr)
            markGridLines(chart, index, chart.selectedKind == kPartMajorGrid);
        break;
    default: break;
    }
}

// The release message must come first, because the type is looked up in the record that is freed
// next. A null handle is accepted, a null pointer to it is not.
void DisposeChart(ChartArea* area, Handle* chart)
{
    if (*chart == nullptr)
        return;
    (void)SendChartMessage(area, kChartMsgRelease, 0, nullptr, *chart);   // releasing cannot fail
    DisposeChartRecord(chart);
}

// Adds the plot frame's top-left corner: a legend top of 5 in a plot that starts at 20 lies at 25.
// Use this wherever the legend is compared with other chart coordinates.
Rect LegendRectInChart(const ChartRecord& chart)
{
    const Rect& r = chart.legend.rect;
    const Rect& plot = chart.plotFrame;
    return { int16_t(r.top + plot.top), int16_t(r.left + plot.left), int16_t(r.bottom + plot.top),
        int16_t(r.right + plot.left) };
}

// The order matters: the layout comes before the placing against the bounds, and the rectangle is
// read after both, since an earlier reading would give the old place. A hidden legend leaves the
// bounds alone.
void UniteLegendWithBounds(Rect* bounds, ChartRecord& chart)
{
    if (chart.legend.shown == 0)
        return;
    LayoutOrDrawLegend(false, chart);
    PlaceLegend(*bounds, chart);
    UniteChartRects(bounds, LegendRectInChart(chart));
}

// Hits within 3 pixels of the segment. The enclosing box, widened by that much, is tested first so
// that points beyond the ends are refused.
bool HitSegment(Point point, Point a, Point b)
{
    constexpr int32_t kSlop = 3;
    if (point.h < std::min(a.h, b.h) - kSlop || point.h > std::max(a.h, b.h) + kSlop
        || point.v < std::min(a.v, b.v) - kSlop || point.v > std::max(a.v, b.v) + kSlop)
        return false;
    // For these directions the box test is already exact, and leaving here avoids a division by
    // zero for level segments.
    if (a.h == b.h || a.v == b.v)
        return true;
    // The distance is measured horizontally, not at a right angle. From h 0, v 0 to h 20, v 10 the
    // segment is at h 10 when v is 5, so h 12 hits and h 14 misses.
    const double h = a.h + double(point.v - a.v) * double(b.h - a.h) / double(b.v - a.v);
    return std::abs(double(point.h) - h) <= kSlop;
}

// Where parts overlap the first match wins: legend, tick labels, titles, then axis lines, with the
// category axis before the value axis. The value axis title gives (5 << 16) | 1. Kinds start at 1,
// so 0 is free to mean no part.
int32_t HitTestPartsAroundPlot(const ChartRecord& chart, Point point)
{
    if (chart.legend.shown != 0 && TbPtInRect(point, LegendRectInChart(chart)))
        return int32_t(kPartLegend) << 16;
    for (int16_t axis = 0; axis < 2; ++axis) {
        if (TbPtInRect(point, chart.axisLabels[axis].rect))
            return (int32_t(kPartTickLabels) << 16) | axis;
    }
    for (int16_t axis = 0; axis < 2; ++axis) {
        if (TbPtInRect(point, chart.axisTitles[axis].rect))
            return (int32_t(kPartAxisTitle) << 16) | axis;
    }
    for (int16_t axis = 0; axis < 2; ++axis) {
        if (TbPtInRect(point, chart.axisLines[axis].hit))
            return (int32_t(kPartAxisLine) << 16) | axis;
    }
    return 0;
}

// Counts the edges crossed to the right of the point; an odd number means inside. In a square from
// 0 to 10, the point 5, 5 crosses the right edge alone. An empty outline contains nothing.
bool PointInOutline(Point point, const std::vector<Point>& outline)
{
    bool inside = false;
    const size_t n = outline.size();
    // Starting j at the last point adds the closing edge, so the outline need not repeat its first
    // point.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const Point& a = outline[i];
        const Point& b = outline[j];
        // The one-sided comparison counts a corner shared by two edges once where the outline
        // passes through it, and it skips level edges, which would divide by zero below.
        if ((a.v > point.v) != (b.v > point.v)) {
            const double x = a.h + double(point.v - a.v) * (b.h - a.h) / double(b.v - a.v);
            if (point.h < x)
                inside = !inside;
        }
    }
    return inside;
}

// Sizes the attribute tables to the series count. It stops at the first error without undoing
// earlier steps, so the tables may then differ in length. The value label tables are touched on
// request alone.
OSErr SizeSeriesTables(ChartRecord& chart, int16_t count, bool valueLabels)
{
    // Read before resizing, as it tells where new entries begin: growing from 3 to 5 gives default
    // colours from series 4 on, and the first three keep theirs.
    const int16_t oldFills = AttributeTableCount(chart.seriesFills);
    OSErr err = ResizeFillTable(count, chart.seriesFills);
    if (err == 0) {
        FillSeriesDefaults(chart, int16_t(oldFills + 1));
        err = ResizePenTable(count, chart.seriesPens);
    }
    if (err == 0 && valueLabels)
        err = ResizeFillTable(count, chart.valueLabelFills);
    if (err == 0 && valueLabels)
        err = ResizeTextStyleTable(count, chart.valueLabelStyles);
    return err;
}

// For use after a failed allocation: if the Toolbox reports no error, memory full is returned, so
// the failure cannot pass for success.
OSErr ChartMemoryError()
{
    const OSErr err = TbMemError();
    return err != 0 ? err : kTbMemFullErr;
}

} // namespace plotwell
