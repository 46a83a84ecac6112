/*
 * Lays out, draws, hit-tests and stores a chart whose series are closed polygons standing on the
 * category axis' line. AreaChartProc takes the chart's messages and passes them to the functions
 * above it, which work on the record inside the chart's handle. The polygons are not kept: Outline
 * derives them from the plot frame, axis lines and value scale at each request, so drawing, hit
 * testing and selection marks agree. After a change of data or stacking the value range must be
 * computed first, then the layout redone, since Outline relies on both.
 */
#include "chart/charts/AreaChart.h"

#include "chart/charts/ChartData.h"
#include "chart/charts/ChartPens.h"
#include "chart/charts/ChartScaling.h"
#include "chart/charts/ChartTypes.h"
#include "chart/charts/ColumnChart.h"
#include "chart/charts/ValueLabel.h"
#include "chart/module/ChartMemory.h"
#include "chart/objects/ChartPartMessages.h"

#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plotwell {

namespace {

constexpr int16_t kRecordVersion = 2;
constexpr int16_t kErrTooFewCategories = 27;
constexpr uint8_t kManyCategoriesLayout = 3;
constexpr int32_t kManyCategories = 10;
// Bytes in the stored options: horizontal first, then stacking.
constexpr int32_t kStoredOptions = 2;

// The reference points into the handle's block, so it has to be fetched again after anything that
// resizes the handle.
AreaChartRecord& AreaOf(Handle chart)
{
    return *reinterpret_cast<AreaChartRecord*>(*chart);
}

int32_t CategoryCount(const ChartRecord& chart)
{
    return ValueCount(chart.categories);
}

// Turns a 16.16 fixed-point number into the nearest integer. Negative input is negated first so
// that halves round away from zero on both sides: 0x18000 (1.5) gives 2 and -0x18000 gives -2.
int32_t RoundFixed(int64_t value)
{
    return value >= 0 ? int32_t((value + 0x8000) >> 16) : -int32_t((-value + 0x8000) >> 16);
}

// Series and category numbers start at 1. A missing series, a series shorter than the categories
// and a value that is not finite all count as 0, so an outline has a point for every category.
double ValueOf(const ChartRecord& chart, int16_t s, int32_t k)
{
    const SeriesEntry* entry = SeriesAt(chart.series, s);
    if (entry == nullptr || k > ValueCount(entry->values))
        return 0;
    const double v = GetValueAsReal(chart.scaleKind, k, entry->values);
    return std::isfinite(v) ? v : 0.0;
}

// The polygon of series s: start corner, points, end corner.
std::vector<Point> Outline(const AreaChartRecord& area, int16_t s)
{
    const ChartRecord& chart = area.common;
    std::vector<Point> outline;
    const int32_t categories = CategoryCount(chart);
    // With one category the step below would divide by zero. Callers take an empty outline as
    // nothing to draw or hit.
    if (categories < 2 || s < 1 || s > SeriesCount(chart.series))
        return outline;
    const Rect& plot = chart.plotFrame;
    // The step is kept in 16.16 so that rounding errors do not add up. A plot from 0 to 100 with
    // four categories has step 2184533, and the points fall at 0, 33, 67 and 100.
    int64_t step = (int64_t(plot.right - plot.left) << 16) / (categories - 1);
    int64_t start = int64_t(plot.left) << 16;
    int16_t endH = plot.right;
    if (chart.axisLines[0].reversed != 0) {
        start = int64_t(plot.right) << 16;
        step = -step;
        endH = plot.left;
    }
    const int16_t base = chart.axisLines[0].position;
    const auto startH = int16_t(RoundFixed(start));
    outline.push_back({ base, startH });
    for (int32_t k = 1; k <= categories; ++k) {
        const double own = ValueOf(chart, s, k);
        double value = own;
        if (area.stacking != 0) {
            value = 0;
            // Adds up series 1 to s, but only values on the same side of zero as this one, with
            // zero counted as positive. For 3, -2 and 4 the third series reaches 7 and the second
            // -2.
            for (int16_t t = 1; t <= s; ++t) {
                const double v = ValueOf(chart, t, k);
                if ((v >= 0) == (own >= 0))
                    value += v;
            }
            if (area.stacking == 2) {
                const double total = SumCategoryMagnitudes(chart, k);
                // Turns the sum into a percentage: 7 out of a total of 9 becomes 77.8. A total of
                // 0 leaves the value alone and avoids the division.
                if (total > 0)
                    value /= total * 0.01;
            }
        }
        const double offset = (value - chart.axisMinimum) * chart.pixelsPerUnit;
        // Values under the axis minimum are held at the plot's edge, and the cap keeps a huge
        // value from overflowing the integer conversion. With minimum 10 and 2 pixels per unit, 30
        // lies 40 pixels from the edge.
        const int32_t t = offset > 0 ? int32_t(std::min(offset, 32000.0)) : 0;
        const auto v = int16_t(chart.axisLines[1].reversed != 0 ? plot.top + t : plot.bottom - t);
        // The last point takes the frame's edge itself, so the truncated step cannot move it.
        const auto h = k == categories ? endH : int16_t(RoundFixed(start + (k - 1) * step));
        outline.push_back({ v, h });
    }
    outline.push_back({ base, endH });
    return outline;
}

void ComputeAreaBounds(AreaChartRecord& area)
{
    ChartRecord& chart = area.common;
    Rect bounds = AxisPartsBoundsOfPlot(chart);
    UniteLegendWithBounds(&bounds, chart);
    chart.layoutRect = bounds;
}

// The plot is placed at the origin in the given size, then the axes are laid out around it, and
// last the bounds are taken, since they enclose the axis parts and the legend.
void LayoutAreaChart(AreaChartRecord& area, int16_t width, int16_t height)
{
    area.common.plotFrame = { 0, 0, height, width };
    LayoutCategoryAxes(area.common);
    ComputeAreaBounds(area);
    area.common.changed = 1;
}

// Lays the chart out again at its present plot size. The sizes are passed by value, so it does no
// harm that LayoutAreaChart overwrites the frame they come from.
void RelayoutAreaChart(AreaChartRecord& area)
{
    const Rect& plot = area.common.plotFrame;
    LayoutAreaChart(area, int16_t(plot.right - plot.left), int16_t(plot.bottom - plot.top));
}

void RelayoutAreaChartInFrame(AreaChartRecord& area)
{
    LayOutInChartRect(area.common, area.horizontal != 0, [&](int16_t w, int16_t h) { LayoutAreaChart(area, w, h); });
}

void DrawAreaChart(AreaChartRecord& area)
{
    ChartRecord& chart = area.common;
    const ChartPenState pen = SavePenState();
    PenNormal();
    void* outer = SaveChartClip();
    Rect clip = chart.layoutRect;
    // A rectangle's bottom and right edges are exclusive, so one pixel is added to keep lines
    // drawn exactly on them inside the clip.
    clip.bottom = int16_t(clip.bottom + 1);
    clip.right = int16_t(clip.right + 1);
    ClipChartTo(clip);
    DrawCategoryAxes(chart);
    {
        void* plotClip = SaveChartClip();
        Rect plot = chart.plotFrame;
        plot.bottom = int16_t(plot.bottom + 1);
        plot.right = int16_t(plot.right + 1);
        ClipChartTo(plot);
        const int16_t series = SeriesCount(chart.series);
        for (int16_t visit = 1; visit <= series; ++visit) {
            // A stacked polygon reaches from the base to its running sum and covers those of lower
            // series. Drawing the last series first lets each lower one paint over it, so that
            // only its own band remains visible. Unstacked series are drawn in order, later ones
            // on top.
            const int16_t s = area.stacking != 0 ? int16_t(series - visit + 1) : visit;
            const std::vector<Point> outline = Outline(area, s);
            if (outline.empty())
                continue;
            ChartFill fill;
            if (GetFillEntry(chart.seriesFills, s, &fill) && SetFillFromSpec(fill))
                FillPolygonPoints(outline.data(), int32_t(outline.size()));
            ChartPen seriesPen;
            // A pen whose fill kind is 0 leaves the polygon without an outline.
            if (GetPenEntry(chart.seriesPens, s, &seriesPen) && seriesPen.fill.kind != 0) {
                (void)SetPenFromSpec(seriesPen);   // the lines need the pen, not its width
                FramePolygonPoints(outline.data(), int32_t(outline.size()), true);
            }
        }
        RestoreChartClip(plotClip);
    }
    if (chart.legend.shown != 0)
        LayoutOrDrawLegend(true, chart);
    RestoreChartClip(outer);
    RestorePenState(pen);
}

int32_t HitTestAreaChart(const AreaChartRecord& area, Point point)
{
    const ChartRecord& chart = area.common;
    Rect plot = chart.plotFrame;
    plot.bottom = int16_t(plot.bottom + 1);
    plot.right = int16_t(plot.right + 1);
    if (!TbPtInRect(point, plot))
        return HitTestPartsAroundPlot(chart, point);
    const int16_t series = SeriesCount(chart.series);
    for (int16_t visit = 1; visit <= series; ++visit) {
        // The reverse of the drawing order, so the polygon painted on top is found first.
        const int16_t s = area.stacking != 0 ? visit : int16_t(series - visit + 1);
        // The part kind goes in the upper 16 bits and the series number in the lower ones.
        if (PointInOutline(point, Outline(area, s)))
            return (int32_t(kPartSeries) << 16) | s;
    }
    // Grid lines count only where no series covers the point; the bare plot is the last resort.
    const int32_t grid = HitTestGridLines(chart, point);
    return grid != 0 ? grid : int32_t(kPartPlot) << 16;
}

// The selected series' outline with a handle at each of its points (the
// base's corners and the values), or the common marks; value labels the
// area chart has none.
void MarkAreaSelection(const AreaChartRecord& area)
{
    const ChartRecord& chart = area.common;
    if (chart.selectedKind == kPartSeries) {
        const std::vector<Point> outline = Outline(area, chart.selectedIndex);
        MarkPoints(outline.data(), int(outline.size()));
        return;
    }
    if (chart.selectedKind != kPartValueLabels)
        MarkPart(chart, &MarkGridLines);
}

// Sets the defaults for a new area chart. The steps that can fail come first, so an error returns
// before the options, version and value range are set.
int16_t InitAreaOptions(AreaChartRecord& area)
{
    ChartRecord& chart = area.common;
    if (CategoryCount(chart) < 2)
        return kErrTooFewCategories;
    const int16_t series = SeriesCount(chart.series);
    OSErr err = SizeSeriesTables(chart, series, false);
    if (err == 0)
        err = UpdateLegendEntryTexts(chart);
    if (err != 0)
        return err;
    CopyFillsToLegendEntries(chart);
    chart.version = kRecordVersion;
    area.horizontal = 0;
    area.stacking = 0;
    chart.categoriesOnTicks = 1;
    ComputeValueRange(kStackNone, chart);
    // Eleven categories get the other label layout; ten keep the style they have.
    if (CategoryCount(chart) > kManyCategories)
        chart.axisLabels[0].style = kManyCategoriesLayout;
    return 0;
}

// Without a place for the handle there is nothing to do, which counts as success. If memory runs
// out, *out is left untouched.
int16_t StoreAreaOptions(const AreaChartRecord& area, Handle* out)
{
    if (out == nullptr)
        return 0;
    Handle stored = ChartNewHandle(kStoredOptions);
    if (stored == nullptr)
        return kTbMemFullErr;
    auto* bytes = reinterpret_cast<uint8_t*>(*stored);
    bytes[0] = area.horizontal;
    bytes[1] = area.stacking;
    *out = stored;
    return 0;
}

void RestoreAreaOptions(AreaChartRecord& area, Handle stored)
{
    // A block too short for both options is ignored, which leaves the defaults from
    // InitAreaOptions in force. A longer one is accepted, and only its first two bytes are read.
    if (TbGetHandleSize(stored) < kStoredOptions)
        return;
    const auto* bytes = reinterpret_cast<const uint8_t*>(*stored);
    area.horizontal = bytes[0] != 0 ? 1 : 0;
    // An unknown stacking value is passed over and the current one kept.
    if (bytes[1] <= kStackPercent)
        area.stacking = bytes[1];
    area.common.version = kRecordVersion;
    ComputeValueRange(area.stacking, area.common);
}

} // namespace

std::vector<Point> AreaSeriesOutline(Handle chart, int16_t series)
{
    if (chart == nullptr || ChartOf(chart)->type != kChartArea)
        return {};
    return Outline(AreaOf(chart), series);
}

// Bad arguments are refused before the record is touched. The range is computed ahead of the
// layouts because stacked sums can reach further than the single values.
int16_t SetAreaStacking(Handle chart, int16_t stacking)
{
    if (chart == nullptr || ChartOf(chart)->type != kChartArea || stacking < 0 || stacking > kStackPercent)
        return kTbParamErr;
    AreaChartRecord& area = AreaOf(chart);
    area.stacking = uint8_t(stacking);
    ComputeValueRange(area.stacking, area.common);
    RelayoutAreaChart(area);
    RelayoutAreaChartInFrame(area);
    return 0;
}

// The meaning of parameter depends on the message: a handle of stored or listed options, the
// address where a new handle is to be put, or a packed point.
int16_t AreaChartProc(ChartArea* owner, int16_t message, intptr_t parameter, int32_t* result, Handle chart)
{
    if (message == kChartMsgCreate) {
        // The record must grow to the area chart's size before AreaOf may touch the fields beyond
        // the common part.
        const int16_t err = SetChartRecordSize2D(chart, int32_t(sizeof(AreaChartRecord)));
        if (err != 0)
            return err;
        const int16_t initErr = InitAreaOptions(AreaOf(chart));
        // Stored options are applied over the defaults, and only when those could be set up.
        if (initErr == 0 && parameter != 0)
            RestoreAreaOptions(AreaOf(chart), reinterpret_cast<Handle>(parameter));
        return initErr;
    }
    if (message == kChartMsgStoreData)
        return StoreAreaOptions(AreaOf(chart), reinterpret_cast<Handle*>(parameter));
    AreaChartRecord& area = AreaOf(chart);
    int16_t err = 0;
    switch (message) {
    case kChartMsgRelease: break;
    // Reads only the common part of the record, so the answer does not depend on the area options.
    case kChartMsgMayBecome: err = CategoryCount(area.common) < 2 ? kErrTooFewCategories : int16_t(0); break;
    case kChartMsgDraw: DrawAreaChart(area); break;
    case kChartMsgMark: MarkAreaSelection(area); break;
    case kChartMsgEdit:
        if (DragLegendOfPart(owner, parameter, area.common)) {
            RelayoutAreaChart(area);
            if (result != nullptr)
                *result = 1;
        }
        break;
    case kChartMsgMoved: break;   // the polygons follow the plot
    case kChartMsgRectChanged: RelayoutAreaChartInFrame(area); break;
    case kChartMsgRecompute:
        ComputeValueRange(area.stacking, area.common);
        RelayoutAreaChart(area);
        RelayoutAreaChartInFrame(area);
        break;
    // The options list: a count of 2, then horizontal and stacking (taken
    // whatever the value scale).
    case kChartMsgGetOptions:
        err = NewChartOptionsList({ int16_t(area.horizontal), int16_t(area.stacking) }, reinterpret_cast<Handle*>(parameter));
        break;
    case kChartMsgSetOptions:
        if (const auto list = reinterpret_cast<Handle>(parameter); list != nullptr) {
            // The fallback of -1 stands for a missing word, and the tests for >= 0 then leave the
            // current option as it is.
            if (const int16_t horizontal = ChartOptionsWord(list, 1, -1); horizontal >= 0)
                area.horizontal = horizontal != 0 ? 1 : 0;
            if (const int16_t stacking = ChartOptionsWord(list, 2, -1); stacking >= 0 && stacking <= 2)
                area.stacking = uint8_t(stacking);
        }
        ComputeValueRange(area.stacking, area.common);
        RelayoutAreaChart(area);
        RelayoutAreaChartInFrame(area);
        break;
    case kChartMsgBounds: ComputeAreaBounds(area); break;
    case kChartMsgIsHorizontal:
        if (result != nullptr)
            *result = 0;   // laid out in the normal form
        break;
    case kChartMsgHitTest:
        if (result != nullptr) {
            // The vertical coordinate is in the upper half and the horizontal in the lower:
            // 0x00140032 is v 20, h 50. The int16_t conversions bring back the sign of negative
            // coordinates.
            const Point point = { int16_t(uint32_t(parameter) >> 16), int16_t(parameter & 0xFFFF) };
            *result = HitTestAreaChart(area, point);
        }
        break;
    case kChartMsgUndoPart:
        if (AnswerUndoPartMessage(area.common, result))
            RelayoutAreaChart(area);
        break;
    default:
        // Messages not handled above go to the code shared by the charts if it knows them;
        // otherwise the caller is told they are unsupported.
        err = IsCommonPartMessage(message) ? CommonPartMessage(owner, message, parameter, result, chart) : kChartErrUnsupported;
        break;
    }
    return err;
}

} // namespace plotwell
