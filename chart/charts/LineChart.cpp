/*
 * Lays out, draws, hit-tests and edits charts that show each series as a line through one point
 * per category, as markers, or as both. LineChartProc receives the messages and passes them to the
 * helpers here. A layout sets the plot frame, places the axes, builds a table of point rectangles
 * and then measures the bounds. Drawing, marking, hit testing, tips and value labels all read that
 * one table, so a change to the data, scale or options has to be followed by a new layout. The
 * value range must be recomputed before that layout when the data or stacking changes.
 */
#include "chart/charts/LineChart.h"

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
#include <string>
#include <vector>

namespace plotwell {

namespace {

constexpr int16_t kRecordVersion = 2;
// A marker reaches this far from its point each way: a point at y 80 gets a rectangle from 76 to
// 84.
constexpr int16_t kPointHalf = 4;
constexpr uint8_t kManyCategoriesLayout = 3;
constexpr int32_t kManyCategories = 10;
// The rectangles start 8 bytes into the block although the count fills only 4; allocation and
// PointAt must both use this offset.
constexpr int32_t kCountBytes = int32_t(sizeof(int64_t));
constexpr int32_t kStoredOptions = 8;
constexpr int32_t kLabelWidening = 10000;

// The reference points into the handle's block, so it must be taken again after anything that
// resizes the record.
LineChartRecord& LineOf(Handle chart)
{
    return *reinterpret_cast<LineChartRecord*>(*chart);
}

int32_t CategoryCount(const ChartRecord& chart)
{
    return ValueCount(chart.categories);
}

// A null handle counts as no points, which lets the hit test, the tip, the move and
// LinePointCentre loop or compare without a null check of their own.
int32_t PointCount(Handle points)
{
    if (points == nullptr)
        return 0;
    int32_t count;
    std::memcpy(&count, *points, sizeof count);
    return count;
}

// The index is 0-based and unchecked. Rectangles lie category by category, with the series side by
// side within each: with 3 series, category 2 of series 1 is index 3.
Rect* PointAt(Handle points, int32_t index)
{
    return reinterpret_cast<Rect*>(*points + kCountBytes) + index;
}

// Clearing the field keeps a second release, or a layout that stops early, from using the freed
// handle.
void DisposePoints(LineChartRecord& line)
{
    if (line.points != nullptr)
        TbDisposeHandle(line.points);
    line.points = nullptr;
}

int32_t RoundFixed(int64_t value)
{
    return value >= 0 ? int32_t((value + 0x8000) >> 16) : -int32_t((-value + 0x8000) >> 16);
}

int32_t SignedPixels(double offset, double pixelsPerUnit)
{
    const double p = offset * pixelsPerUnit;
    // Only NaN differs from itself. It must be caught here, because the clamp would let it through
    // and converting it to an integer is undefined.
    if (!(p == p))
        return 0;
    return int32_t(std::clamp(p, -32000.0, 32000.0));
}

// Rebuilds the point table from the data, the plot frame and the value scale. The old table goes
// first, so a chart without categories or series, or a failed allocation, ends with a null handle
// that the readers treat as no points.
void LayoutLinePoints(LineChartRecord& line)
{
    ChartRecord& chart = line.common;
    DisposePoints(line);
    const int32_t categories = CategoryCount(chart);
    const int16_t series = SeriesCount(chart.series);
    if (categories < 1 || series < 1)
        return;
    line.points = ChartNewHandle(kCountBytes + categories * series * int32_t(sizeof(Rect)));
    if (line.points == nullptr)
        return;   // no points: nothing is drawn or hit
    const int32_t count = categories * series;
    std::memcpy(*line.points, &count, sizeof count);
    const Rect& plot = chart.plotFrame;
    // The category width is kept in 16.16 fixed point so that the division's remainder does not
    // pile up across the plot. For a plot from 0 to 100 with 3 categories, the centres come out at
    // 17, 50 and 83.
    int64_t step = (int64_t(plot.right - plot.left) << 16) / categories;
    int64_t start = int64_t(plot.left) << 16;
    // A reversed category axis starts at the right edge and steps left, so category 1 is the
    // rightmost; the centre formula below serves both directions.
    if (chart.axisLines[0].reversed != 0) {
        start = int64_t(plot.right) << 16;
        step = -step;
    }
    for (int32_t k = 1; k <= categories; ++k) {
        const auto x = int16_t(RoundFixed(start + step / 2 + (k - 1) * step));
        // Stacking keeps one running sum for values of zero or more and one for negative values,
        // both restarted for each category. Values 3, -2 and 4 are plotted at 3, -2 and 7.
        double positive = 0;
        double negative = 0;
        for (int16_t s = 1; s <= series; ++s) {
            const SeriesEntry* entry = SeriesAt(chart.series, s);
            // Series may be shorter than the category list; a missing value is plotted as 0, as is
            // one that is not finite, so every table slot gets a rectangle.
            double v = k <= ValueCount(entry->values) ? GetValueAsReal(chart.scaleKind, k, entry->values) : 0.0;
            if (!std::isfinite(v))
                v = 0;
            if (line.stacking != 0)
                v = v >= 0 ? (positive += v) : (negative += v);
            // The distance is measured from the axis minimum, which lies at the plot's bottom, or
            // at its top when the value axis is reversed. With minimum 0, 2 pixels per unit and a
            // bottom of 100, the value 10 lands at y 80.
            const int32_t t = SignedPixels(v - chart.axisMinimum, chart.pixelsPerUnit);
            const auto y = int16_t(chart.axisLines[1].reversed != 0 ? plot.top + t : plot.bottom - t);
            *PointAt(line.points, (k - 1) * series + (s - 1))
                = { int16_t(y - kPointHalf), int16_t(x - kPointHalf), int16_t(y + kPointHalf), int16_t(x + kPointHalf) };
        }
    }
}

// Recovers the exact point a marker was built around, since the rectangle extends equally on both
// sides. The vertical coordinate comes first in Point.
Point CentreOf(const Rect& r)
{
    return { int16_t((r.top + r.bottom) >> 1), int16_t((r.left + r.right) >> 1) };
}

enum class Mode { Draw, Mark, HitTest, Measure };

// The value labels of the points (centred on each point's horizontal
// position): drawn, marked, hit-tested (the series hit) or measured.
int16_t ProcessPointValueLabels(const LineChartRecord& line, Mode mode, Point point, int16_t selected, Rect* bounds)
{
    const ChartRecord& chart = line.common;
    // Emptied before the early return, because ComputeLineBounds passes in an uninitialised
    // rectangle and unites it whatever happens here.
    if (bounds != nullptr)
        *bounds = {};
    if (chart.valueLabels.position == 0 || line.points == nullptr)
        return 0;
    const int16_t series = SeriesCount(chart.series);
    const int32_t categories = CategoryCount(chart);
    for (int32_t k = 1; k <= categories; ++k) {
        for (int16_t s = 1; s <= series; ++s) {
            // Marking concerns one series only; the other modes go through all of them and ignore
            // the selected argument.
            if (mode == Mode::Mark && s != selected)
                continue;
            const std::string text = BuildPointLabelText(chart, k, s);
            if (text.empty())
                continue;
            // The style is applied before the font metrics are read below, so each label is
            // measured in its own series' text style. Without an entry the current style stays in
            // force.
            ChartTextStyle style;
            if (GetTextStyleEntry(chart.valueLabelStyles, s, &style))
                ApplyTextStyle(style);
            ChartFill fill;
            const bool filled = GetFillEntry(chart.valueLabelFills, s, &fill);
            // The label follows the point moved up and right by the depth offsets; the stored
            // rectangle itself is left unmoved.
            Rect reference = *PointAt(line.points, (k - 1) * series + (s - 1));
            reference = { int16_t(reference.top + -chart.depthV), int16_t(reference.left + chart.depthH),
                int16_t(reference.bottom - chart.depthV), int16_t(reference.right + chart.depthH) };
            // Widening both sides equally keeps the centre: 46 to 54 becomes -9954 to 10054, still
            // centred on 50. The limits of 32000 keep the sums within 16 bits.
            if (line.horizontal == 0) {
                reference.left = int16_t(std::max<int32_t>(-32000, reference.left - kLabelWidening));
                reference.right = int16_t(std::min<int32_t>(32000, reference.right + kLabelWidening));
            }
            const SeriesEntry* entry = SeriesAt(chart.series, s);
            // The sign is that of the series' own value, not of the stacked total that placed the
            // point.
            const bool negative = GetValueAsReal(kScaleLinear, k, entry->values) < 0;
            const bool draw = mode == Mode::Draw;
            // Every mode gets its box from the same call with the same reference, so marks, hits
            // and bounds agree with what is drawn. The fill is passed only when drawing.
            const Rect box = PlaceValueLabel(negative, line.horizontal != 0, draw, text, CurrentFontMetrics(),
                filled && draw ? &fill : nullptr, reference, chart);
            if (mode == Mode::Mark)
                MarkRect(box);
            if (mode == Mode::HitTest && TbPtInRect(point, box))
                return s;
            if (bounds != nullptr)
                UniteChartRects(bounds, box);
        }
    }
    return 0;
}

// Unites the axis parts, the value labels and the legend into the layout rectangle, which
// DrawLineChart later uses as its clip. The labels are measured from the point table, so the
// points must be laid out first.
void ComputeLineBounds(LineChartRecord& line)
{
    ChartRecord& chart = line.common;
    Rect bounds = AxisPartsBoundsOfPlot(chart);
    if (chart.valueLabels.position != 0) {
        Rect labels;
        (void)ProcessPointValueLabels(line, Mode::Measure, {}, 0, &labels);   // only the bounds are wanted
        UniteChartRects(&bounds, labels);
    }
    UniteLegendWithBounds(&bounds, chart);
    chart.layoutRect = bounds;
}

// Lays the chart out with the plot's top left corner at 0,0. The order matters: the points need
// the frame and the axis scale, and the bounds need the axis parts and the points.
void LayoutLineChart(LineChartRecord& line, int16_t width, int16_t height)
{
    line.common.plotFrame = { 0, 0, height, width };
    LayoutCategoryAxes(line.common);
    LayoutLinePoints(line);
    ComputeLineBounds(line);
    line.common.changed = 1;
}

// Keeps the plot's present size. Width and height are worked out before the call, since
// LayoutLineChart overwrites the frame that the reference names.
void RelayoutLineChart(LineChartRecord& line)
{
    const Rect& plot = line.common.plotFrame;
    LayoutLineChart(line, int16_t(plot.right - plot.left), int16_t(plot.bottom - plot.top));
}

// The layout is handed over as a callback that takes a plot width and height, so LayOutInChartRect
// can run it with sizes of its own.
void RelayoutLineChartInFrame(LineChartRecord& line)
{
    LayOutInChartRect(line.common, line.horizontal != 0, [&](int16_t w, int16_t h) { LayoutLineChart(line, w, h); });
}

ChartPen StandardPen()
{
    ChartPen pen;
    pen.fill.kind = kFillColor;
    pen.fill.color = 0;
    pen.fill.shade = kFullShade;
    pen.width = kDefaultPenWidth;
    return pen;
}

// A series without a fill still shows its markers, because the outline is drawn whether or not
// there is one. The series number follows from the table order: index 4 with 3 series is series 2.
void DrawMarkers(const LineChartRecord& line)
{
    const ChartRecord& chart = line.common;
    const int16_t series = SeriesCount(chart.series);
    const int32_t count = PointCount(line.points);
    for (int32_t i = 0; i < count && series > 0; ++i) {
        const auto s = int16_t(i % series + 1);
        const Rect& r = *PointAt(line.points, i);
        ChartFill fill;
        if (GetFillEntry(chart.seriesFills, s, &fill) && fill.kind != 0)
            FillRectWithSpec(r, fill);
        FrameRectWithSpec(r, StandardPen());
    }
}

// Draws the series' lines, or finds the one under the point (the line
// drawn last first); answers the series found.
int16_t ProcessSeriesLines(const LineChartRecord& line, Mode mode, Point point)
{
    const ChartRecord& chart = line.common;
    const int16_t series = SeriesCount(chart.series);
    const int32_t categories = CategoryCount(chart);
    if (line.points == nullptr || series < 1)
        return 0;
    std::vector<Point> path;
    for (int16_t visit = 1; visit <= series; ++visit) {
        // Drawing goes from the first series to the last, hit testing the other way, so where
        // lines cross the topmost one is found. With 3 series the test visits 3, 2, 1.
        const int16_t s = mode == Mode::HitTest ? int16_t(series - visit + 1) : visit;
        path.clear();
        for (int32_t k = 1; k <= categories; ++k)
            path.push_back(CentreOf(*PointAt(line.points, (k - 1) * series + (s - 1))));
        if (mode == Mode::HitTest) {
            // Each pair of neighbouring points is one segment; with a single category there is
            // none, so no line can be hit.
            for (size_t i = 1; i < path.size(); ++i)
                if (HitSegment(point, path[i - 1], path[i]))
                    return s;
            continue;
        }
        // A series with no pen entry, or whose pen has no fill, gets no line, but the remaining
        // series are still drawn.
        ChartPen pen;
        if (!GetPenEntry(chart.seriesPens, s, &pen) || pen.fill.kind == 0)
            continue;
        (void)SetPenFromSpec(pen);   // the lines need the pen, not its width
        FramePolygonPoints(path.data(), int32_t(path.size()), false);
    }
    return 0;
}

// Pen and clip are saved here and restored at the end; a return added in between would leave both
// changed for the caller. Axes come first and the legend last, so later parts cover earlier ones.
void DrawLineChart(LineChartRecord& line)
{
    ChartRecord& chart = line.common;
    const ChartPenState pen = SavePenState();
    PenNormal();
    void* outer = SaveChartClip();
    Rect clip = chart.layoutRect;
    // A rectangle's bottom and right edges lie outside it, so the clip grows by one to keep the
    // last row and column of pixels.
    clip.bottom = int16_t(clip.bottom + 1);
    clip.right = int16_t(clip.right + 1);
    ClipChartTo(clip);
    DrawCategoryAxes(chart);
    if (line.points != nullptr) {
        if (chart.type == kChartMarkers) {
            DrawMarkers(line);
        } else {
            (void)ProcessSeriesLines(line, Mode::Draw, {});   // drawing finds nothing
            // In a line chart the markers are drawn over the lines, and only without depth.
            if (chart.depthH == 0 && chart.depthV == 0 && line.markers == 1)
                DrawMarkers(line);
        }
    }
    if (chart.valueLabels.position != 0)
        (void)ProcessPointValueLabels(line, Mode::Draw, {}, 0, nullptr);   // drawing finds nothing
    if (chart.legend.shown != 0)
        LayoutOrDrawLegend(true, chart);
    RestoreChartClip(outer);
    RestorePenState(pen);
}

// Answers the part in the high word and its index in the low word, or 0 for nothing. Inside the
// plot the order is value labels, markers, lines, grid lines, then the plot itself, so the small
// parts win over what lies behind them.
int32_t HitTestLineChart(const LineChartRecord& line, Point point)
{
    const ChartRecord& chart = line.common;
    const int32_t around = HitTestPartsAroundPlot(chart, point);
    if (around != 0)
        return around;
    Rect plot = chart.plotFrame;
    // The point test excludes the bottom and right edges, so the plot is widened by one to make
    // clicks on those edges count.
    plot.bottom = int16_t(plot.bottom + 1);
    plot.right = int16_t(plot.right + 1);
    if (!TbPtInRect(point, plot))
        return 0;
    const int16_t label = ProcessPointValueLabels(line, Mode::HitTest, point, 0, nullptr);
    if (label != 0)
        return (int32_t(kPartValueLabels) << 16) | label;
    const int16_t series = SeriesCount(chart.series);
    if (chart.depthH == 0 && chart.depthV == 0 && line.markers != 0) {
        const int32_t count = PointCount(line.points);
        for (int32_t i = 0; i < count && series > 0; ++i) {
            if (TbPtInRect(point, *PointAt(line.points, i)))
                return (int32_t(kPartSeries) << 16) | (i % series + 1);
        }
    }
    if (chart.type == kChartLine) {
        const int16_t found = ProcessSeriesLines(line, Mode::HitTest, point);
        if (found != 0)
            return (int32_t(kPartSeries) << 16) | found;
    }
    const int32_t grid = HitTestGridLines(chart, point);
    return grid != 0 ? grid : int32_t(kPartPlot) << 16;
}

// The selected series' point rectangles (not moved by the depth offsets)
// with eight handles each, its value labels', or the common marks.
void MarkLineSelection(const LineChartRecord& line)
{
    const ChartRecord& chart = line.common;
    if (chart.selectedKind == kPartSeries) {
        const int16_t series = SeriesCount(chart.series);
        const int32_t count = line.points != nullptr ? PointCount(line.points) : 0;
        for (int32_t i = 0; i < count && series > 0; ++i) {
            if (i % series + 1 == chart.selectedIndex)
                MarkRect(*PointAt(line.points, i));
        }
        return;
    }
    if (chart.selectedKind == kPartValueLabels) {
        (void)ProcessPointValueLabels(line, Mode::Mark, {}, chart.selectedIndex, nullptr);   // marking finds nothing
        return;
    }
    // Anything other than a series or its value labels is marked by the shared code, which is
    // given the grid line routine for the normal form.
    MarkPart(chart, &MarkGridLines);
}

// The tip of the point under the mouse: its data as the tip flags choose,
// the series' part and the point's rectangle. Only flat charts with
// markers have points to tip; a line between them has none.
void LineChartTip(const LineChartRecord& line, ChartTipMessage& m)
{
    const ChartRecord& chart = line.common;
    // The answer is cleared first, so a mouse position that meets no marker yields an empty text
    // and part 0.
    m.text[0] = 0;
    m.part = 0;
    m.rect = {};
    const int16_t series = SeriesCount(chart.series);
    if (chart.depthH != 0 || chart.depthV != 0 || line.markers == 0 || series <= 0)
        return;
    const int32_t count = PointCount(line.points);
    for (int32_t i = 0; i < count; ++i) {
        const Rect point = *PointAt(line.points, i);
        if (!TbPtInRect(m.point, point))
            continue;
        // Turns the table index back into series and category: with 3 series, index 4 is series 2
        // of category 2.
        ComposeDataTip(chart, int16_t(i % series + 1), i / series + 1, m.text);
        m.part = (int32_t(kPartSeries) << 16) | (i % series + 1);
        m.rect = point;
        return;
    }
}

// Sets the defaults of a new record. The series tables are sized first because the legend entries
// and pens below need their slots; an error there returns at once with the later defaults not set.
int16_t InitLineOptions(LineChartRecord& line)
{
    ChartRecord& chart = line.common;
    const int16_t series = SeriesCount(chart.series);
    OSErr err = SizeSeriesTables(chart, series, true);
    if (err == 0)
        err = UpdateLegendEntryTexts(chart);
    if (err != 0)
        return err;
    CopyFillsToLegendEntries(chart);
    // The lines take the colours of the legend's swatches.
    for (int16_t s = 1; s <= LegendEntryCount(chart) && s <= series; ++s) {
        ChartPen pen;
        if (GetPenEntry(chart.seriesPens, s, &pen)) {
            pen.fill.color = LegendEntryAt(chart, s)->fill.color;
            SetPenEntry(chart.seriesPens, s, pen);
        }
    }
    // With fewer than two series bit 2 of the data label flags is cleared and the others are kept:
    // 7 becomes 5.
    if (series < 2)
        chart.dataLabels.flags = uint8_t(chart.dataLabels.flags & ~2);
    if (chart.type == kChartMarkers) {
        chart.depthH = 0;
        chart.depthV = 0;
    }
    chart.version = kRecordVersion;
    line.points = nullptr;
    line.horizontal = 0;
    line.stacking = 0;
    line.markers = 1;
    line.spare = 0;
    chart.categoriesOnTicks = 0;
    // Comes after stacking is set to 0, so the range matches unstacked values.
    ComputeValueRange(kStackNone, chart);
    // Exactly 10 categories keep the label style they had; the change starts at 11.
    if (CategoryCount(chart) > kManyCategories)
        chart.axisLabels[0].style = kManyCategoriesLayout;
    return 0;
}

// The option bytes after the place of the point rectangles' handle.
int16_t StoreLineOptions(const LineChartRecord& line, Handle* out)
{
    if (out == nullptr)
        return 0;
    Handle stored = ChartNewHandle(kStoredOptions);
    if (stored == nullptr)
        return kTbMemFullErr;
    auto* bytes = reinterpret_cast<uint8_t*>(*stored);
    // Zeroing the block gives the bytes not set below, the first four and the last, a fixed value.
    std::memset(bytes, 0, size_t(kStoredOptions));
    bytes[4] = line.horizontal;
    bytes[5] = line.stacking;
    bytes[6] = line.markers;
    *out = stored;
    return 0;
}

// Runs after InitLineOptions, so a block that is too short simply leaves the defaults standing.
void RestoreLineOptions(LineChartRecord& line, Handle stored)
{
    if (TbGetHandleSize(stored) < kStoredOptions)
        return;
    const auto* bytes = reinterpret_cast<const uint8_t*>(*stored);
    line.horizontal = bytes[4] != 0 ? 1 : 0;
    // Only 0 and 1 are accepted, and 1 is refused on a date scale; otherwise the present stacking
    // stays.
    if (bytes[5] <= 1 && (bytes[5] == 0 || line.common.scaleKind != kScaleDate))
        line.stacking = bytes[5];
    line.markers = bytes[6];
    ComputeValueRange(line.stacking, line.common);
}

// Shifts the table along with a moved chart, which saves a new layout; the size and order of the
// rectangles do not change.
void OffsetPoints(LineChartRecord& line, int16_t dh, int16_t dv)
{
    const int32_t count = PointCount(line.points);
    for (int32_t i = 0; i < count; ++i) {
        Rect* r = PointAt(line.points, i);
        *r = { int16_t(r->top + dv), int16_t(r->left + dh), int16_t(r->bottom + dv), int16_t(r->right + dh) };
    }
}

} // namespace

bool LinePointCentre(Handle chart, int32_t category, int16_t series, Point* out)
{
    // The type is checked before LineOf, since a record of another chart type does not have this
    // layout.
    if (chart == nullptr || (ChartOf(chart)->type != kChartLine && ChartOf(chart)->type != kChartMarkers))
        return false;
    const LineChartRecord& line = LineOf(chart);
    const int16_t seriesCount = SeriesCount(line.common.series);
    // Category and series are 1-based. Before a layout the table counts 0 points, so the index
    // test below refuses every request.
    const int32_t index = (category - 1) * seriesCount + (series - 1);
    if (category < 1 || series < 1 || series > seriesCount || index >= PointCount(line.points))
        return false;
    *out = CentreOf(*PointAt(line.points, index));
    return true;
}

int16_t SetLineOptions(Handle chart, int16_t stacking, bool markers, bool markersOnly)
{
    if (chart == nullptr || (ChartOf(chart)->type != kChartLine && ChartOf(chart)->type != kChartMarkers))
        return kTbParamErr;
    LineChartRecord& line = LineOf(chart);
    // All arguments are checked before any field changes, so a refused call leaves the chart as it
    // was.
    if (stacking < 0 || stacking > 1 || (stacking == 1 && line.common.scaleKind == kScaleDate))
        return kTbParamErr;
    line.stacking = uint8_t(stacking);
    // Asking for markers only switches the markers on even when the markers argument is false.
    line.markers = markers || markersOnly ? 1 : 0;
    line.common.type = markersOnly ? kChartMarkers : kChartLine;
    ComputeValueRange(line.stacking, line.common);
    RelayoutLineChart(line);
    RelayoutLineChartInFrame(line);
    return 0;
}

int16_t LineChartProc(ChartArea* area, int16_t message, intptr_t parameter, int32_t* result, Handle chart)
{
    // Handled ahead of the other messages because the record must first be given the size of a
    // LineChartRecord. LineOf is called only after that, as resizing may move the block.
    if (message == kChartMsgCreate) {
        const int16_t err = SetChartRecordSize2D(chart, int32_t(sizeof(LineChartRecord)));
        if (err != 0)
            return err;
        // The defaults are set before any stored options are read, so a parameter of 0 means a
        // chart with plain defaults.
        const int16_t initErr = InitLineOptions(LineOf(chart));
        if (initErr == 0 && parameter != 0)
            RestoreLineOptions(LineOf(chart), reinterpret_cast<Handle>(parameter));
        return initErr;
    }
    if (message == kChartMsgStoreData)
        return StoreLineOptions(LineOf(chart), reinterpret_cast<Handle*>(parameter));
    LineChartRecord& line = LineOf(chart);
    int16_t err = 0;
    switch (message) {
    case kChartMsgRelease: DisposePoints(line); break;
    // Accepted without conditions: the error code stays 0.
    case kChartMsgMayBecome: break;
    case kChartMsgDraw: DrawLineChart(line); break;
    case kChartMsgMark: MarkLineSelection(line); break;
    case kChartMsgEdit:
        if (DragLegendOfPart(area, parameter, line.common)) {
            RelayoutLineChart(line);
            if (result != nullptr)
                *result = 1;
        }
        break;
    // The high word is the horizontal shift and the low word the vertical one: 0x0005FFFE moves
    // the points 5 right and 2 up. The hit test message packs its point the other way round,
    // vertical first.
    case kChartMsgMoved: OffsetPoints(line, int16_t(uint32_t(parameter) >> 16), int16_t(parameter & 0xFFFF)); break;
    case kChartMsgRectChanged: RelayoutLineChartInFrame(line); break;
    // The range comes first because the point positions depend on it; the chart is then laid out
    // at its present plot size before being fitted into its rectangle.
    case kChartMsgRecompute:
        ComputeValueRange(line.stacking, line.common);
        RelayoutLineChart(line);
        RelayoutLineChartInFrame(line);
        break;
    case kChartMsgBounds: ComputeLineBounds(line); break;
    case kChartMsgIsHorizontal:
        if (result != nullptr)
            *result = 0;   // laid out in the normal form
        break;
    case kChartMsgTip:
        if (parameter != 0)
            LineChartTip(line, *reinterpret_cast<ChartTipMessage*>(parameter));
        break;
    case kChartMsgHitTest:
        if (result != nullptr) {
            const Point point = { int16_t(uint32_t(parameter) >> 16), int16_t(parameter & 0xFFFF) };
            *result = HitTestLineChart(line, point);
        }
        break;
    case kChartMsgUndoPart:
        if (AnswerUndoPartMessage(line.common, result))
            RelayoutLineChart(line);
        break;
    // The options list: a count of 3, then horizontal, stacking, markers.
    case kChartMsgGetOptions:
        err = NewChartOptionsList({ int16_t(line.horizontal), int16_t(line.stacking), int16_t(line.markers) },
            reinterpret_cast<Handle*>(parameter));
        break;
    case kChartMsgSetOptions:
        if (const auto list = reinterpret_cast<Handle>(parameter); list != nullptr) {
            // The fallback of -1 stands for a word the list lacks, so a missing or negative word
            // keeps the present setting. Stacking likewise changes only for 0 or 1.
            if (const int16_t horizontal = ChartOptionsWord(list, 1, -1); horizontal >= 0)
                line.horizontal = horizontal != 0 ? 1 : 0;
            if (const int16_t stacking = ChartOptionsWord(list, 2, -1); stacking == 0 || stacking == 1)
                line.stacking = uint8_t(stacking);
            // The markers byte takes the word's low byte as it is (a word
            // the list holds reads the same whatever the fallback).
            const int16_t markers = ChartOptionsWord(list, 3, 0);
            if (markers == ChartOptionsWord(list, 3, 1))
                line.markers = uint8_t(markers & 0xFF);
        }
        ComputeValueRange(line.stacking, line.common);
        RelayoutLineChart(line);
        RelayoutLineChartInFrame(line);
        break;
    default:
        // Messages not handled above go to the code common to the chart types if it knows them;
        // the rest are answered as unsupported.
        err = IsCommonPartMessage(message) ? CommonPartMessage(area, message, parameter, result, chart) : kChartErrUnsupported;
        break;
    }
    return err;
}

} // namespace plotwell
