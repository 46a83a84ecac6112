/*
 * Turns the data of a chart into pie wedges and lays out, draws, hit-tests, drags, stores and
 * restores them. The shared state is the wedge table, a packed handle with start, arc and
 * explosion per category, built from the data at creation. Angles become points through RimPoint
 * and ExplodedCentre, which drawing, bounds, labels, marks and hit tests have in common, so that
 * they agree. Angles are whole degrees clockwise from the top in the table and 16.16 in the
 * geometry; the explosion is a 16.16 fraction of the radius. A changed explosion or start angle
 * needs a new layout, because the bounds and the legend's place follow from them. PieTypeProc
 * answers the messages; its create branch must run before the others.
 */
#include "chart/charts/PieChart.h"

#include "chart/charts/ChartData.h"
#include "chart/charts/ChartPens.h"
#include "chart/charts/ChartScaling.h"
#include "chart/charts/ChartTypes.h"
#include "chart/charts/ColumnChart.h"
#include "chart/charts/ValueLabel.h"
#include "chart/module/ChartMemory.h"
#include "chart/objects/ChartSelectionMarks.h"
#include "chart/objects/ChartPartMessages.h"

#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace plotwell {

namespace {

constexpr int16_t kRecordVersion = 2;
constexpr int16_t kErrDateScale = 66;
constexpr int16_t kLeastSide = 10;
// A wedge in the table is four bytes of explosion, two of start and two of arc, after a two-byte
// count.
constexpr int32_t kWedgeEntry = 8;
constexpr int32_t kWedgeHeader = 2;
constexpr int32_t kDegreesPerRadian = 0x00394668;   // 57.2750 in 16.16
constexpr int32_t kFixedOne = 0x10000;
constexpr uint8_t kLabelsOutside = 1;
constexpr uint8_t kLabelsInside = 4;
// The stored options: radius, centre, start angle and the reserved bytes,
// then the wedge table's size and bytes, all most significant byte first.
constexpr int32_t kStoredOptions = 20;

PieChartRecord& PieOf(Handle chart)
{
    return *reinterpret_cast<PieChartRecord*>(*chart);
}

int32_t CategoryCount(const ChartRecord& chart)
{
    return ValueCount(chart.categories);
}

// The count is held to what the block can contain, so a k from 1 to this count stays inside the
// table. A null or too short table has no wedges.
int32_t WedgeCount(Handle table)
{
    if (table == nullptr || TbGetHandleSize(table) < kWedgeHeader)
        return 0;
    int16_t count;
    std::memcpy(&count, *table, sizeof count);
    return std::clamp<int32_t>(count, 0, (TbGetHandleSize(table) - kWedgeHeader) / kWedgeEntry);
}

// Wedge k, counted from 1, lies at 2 + (k - 1) * 8, so wedge 3 is at byte 18. The fields are
// copied byte by byte because these offsets need not suit a 32-bit read. The caller keeps k within
// WedgeCount.
PieWedge WedgeAt(Handle table, int32_t k)
{
    PieWedge wedge = {};
    const auto* at = reinterpret_cast<const uint8_t*>(*table) + kWedgeHeader + (k - 1) * kWedgeEntry;
    std::memcpy(&wedge.explosion, at, 4);
    std::memcpy(&wedge.start, at + 4, 2);
    std::memcpy(&wedge.arc, at + 6, 2);
    return wedge;
}

void SetWedgeAt(Handle table, int32_t k, const PieWedge& wedge)
{
    auto* at = reinterpret_cast<uint8_t*>(*table) + kWedgeHeader + (k - 1) * kWedgeEntry;
    std::memcpy(at, &wedge.explosion, 4);
    std::memcpy(at + 4, &wedge.start, 2);
    std::memcpy(at + 6, &wedge.arc, 2);
}

// A pie has no negative parts, so the absolute value counts. A missing series, a category past the
// series' values and a value that is not finite count as 0.
double ValueMagnitude(const ChartRecord& chart, int16_t series, int32_t k)
{
    const SeriesEntry* entry = SeriesAt(chart.series, series);
    if (entry == nullptr || k > ValueCount(entry->values))
        return 0;
    const double v = std::fabs(GetValueAsReal(chart.scaleKind, k, entry->values));
    return std::isfinite(v) ? v : 0.0;
}

// Adds up the category over all series, not just the first.
double CategoryMagnitude(const ChartRecord& chart, int32_t k)
{
    double sum = 0;
    for (int16_t s = 1; s <= SeriesCount(chart.series); ++s)
        sum += ValueMagnitude(chart, s, k);
    return sum;
}

double TotalMagnitude(const ChartRecord& chart)
{
    double total = 0;
    for (int32_t k = 1; k <= CategoryCount(chart); ++k)
        total += CategoryMagnitude(chart, k);
    return total;
}

// Makes the table anew from the data with no wedge exploded. The old table is freed only when the
// new one is complete, so pie.wedges must be null or a valid handle on entry.
int16_t BuildWedgeTable(PieChartRecord& pie)
{
    const ChartRecord& chart = pie.common;
    // Both the stored count and the angles' loops use 16-bit numbers elsewhere, so the categories
    // are capped below 32767.
    const int32_t count = std::min<int32_t>(CategoryCount(chart), 32700);
    Handle table = ChartNewHandle(kWedgeHeader + count * kWedgeEntry);
    if (table == nullptr)
        return ChartMemoryError();
    const auto stored = int16_t(count);
    std::memcpy(*table, &stored, sizeof stored);
    const double total = TotalMagnitude(chart);
    // With nothing to show the factor is 0: the wedges before the last get an arc of 0 and the
    // last one the whole circle.
    const double f = total > 0 ? 360.0 / total : 0.0;
    double cumulative = 0;
    int16_t previous = 0;
    for (int32_t k = 1; k <= count; ++k) {
        cumulative += CategoryMagnitude(chart, k);
        // Ends are cut from the running sum, not from each share, so rounding does not pile up,
        // and the last end is set to 360. Values 1, 2 and 4 give the ends 51, 154 and 360 and so
        // the arcs 51, 103 and 206.
        const int16_t end = k == count ? int16_t(360) : int16_t(std::clamp(std::trunc(cumulative * f), 0.0, 360.0));
        SetWedgeAt(table, k, { 0, previous, int16_t(end - previous) });
        previous = end;
    }
    if (pie.wedges != nullptr)
        TbDisposeHandle(pie.wedges);
    pie.wedges = table;
    return 0;
}

// The point at a screen angle (Fixed degrees, 0 at the top, clockwise) and
// a distance (Fixed) from a centre.
Point RimPoint(int16_t ch, int16_t cv, int32_t distance, int64_t angle)
{
    // Turns the clockwise angle from the top into a counterclockwise one from the right: 90 gives
    // 450 - 90 = 360, which is 0, the point to the right. Past 450 the remainder is negative,
    // which sine and cosine take as well.
    int64_t t = ((int64_t(450) << 16) - angle) % (int64_t(360) << 16);
    const int64_t radians = (t << 16) / kDegreesPerRadian;
    const double a = double(radians) / kFixedOne;
    const double r = double(distance) / kFixedOne;
    // Vertical coordinates grow downwards, so the sine is subtracted. The centre comes in as h, v
    // but Point holds v first.
    return { int16_t(cv - std::lround(r * std::sin(a))), int16_t(ch + std::lround(r * std::cos(a))) };
}

// The table's starts are relative to the chart's start angle; this adds it and moves the sum to
// 16.16.
int64_t ScreenStart(const PieChartRecord& pie, const PieWedge& wedge)
{
    return (int64_t(pie.startAngle) + wedge.start) << 16;
}

Point ExplodedCentre(const PieChartRecord& pie, const PieWedge& wedge)
{
    const Point centre = { pie.centreV, pie.centreH };
    if (wedge.explosion == 0)
        return centre;
    // Radius and explosion are both 16.16, so the product is shifted back by 16: a radius of 100
    // pixels and an explosion of 0x8000 give 50 pixels.
    const int32_t d = int32_t((int64_t(pie.radius) * wedge.explosion) >> 16);
    // Shifting the arc by 15 instead of 16 halves it, which gives the middle of the wedge. An arc
    // of 180 from the top has its middle at 90, so the wedge moves to the right.
    const int64_t bisector = ScreenStart(pie, wedge) + (int64_t(wedge.arc) << 15);
    const Point offset = RimPoint(0, 0, d, bisector);
    return { int16_t(centre.v + offset.v), int16_t(centre.h + offset.h) };
}

// The outline of a wedge: from the centre to the rim at its end, back
// along the rim to its start and to the centre (a whole circle has no
// centre point).
std::vector<Point> WedgePolygon(Point centre, int32_t radius, int64_t start, int16_t arc)
{
    std::vector<Point> points;
    const int32_t magnitude = std::abs(int32_t(arc));
    const bool whole = magnitude >= 360;
    if (!whole)
        points.push_back(centre);
    // One step per 7.5 degrees but at least 20, so narrow wedges stay round too: 90 degrees would
    // give 12 steps and gets 20.
    const int32_t steps = std::max<int32_t>(20, int32_t(magnitude * 48.0 * 0.0027777777777777779));
    const int64_t end = start + (int64_t(arc) << 16);
    for (int32_t i = 0; i <= steps; ++i) {
        // Counts back from the end to the start. Multiplying by i before dividing keeps the last
        // point exactly at the start.
        const int64_t angle = end - ((int64_t(arc) << 16) * i) / steps;
        points.push_back(RimPoint(centre.h, centre.v, radius, angle));
    }
    if (!whole)
        points.push_back(centre);
    return points;
}

// The pen's width in whole pixels at 1024 units each, at least 1: 2048 gives 2 and 500 still 1.
int16_t PenPixels(const ChartPen& pen)
{
    return int16_t(std::max<int32_t>(1, pen.width / 1024));
}

// The room a frame takes outside its line: 1 for an undrawn pen and for pens of 1 or 2 pixels, 2
// for 3 pixels, 3 for 5.
int16_t PenHalfWidth(const ChartPen& pen)
{
    if (pen.fill.kind == 0)
        return 1;
    const int16_t p = PenPixels(pen);
    return p > 2 ? int16_t((p - 1) / 2 + 1) : int16_t(1);
}

Rect WedgeBox(const PieChartRecord& pie, int32_t k, const PieWedge& wedge)
{
    const Point centre = ExplodedCentre(pie, wedge);
    // Starts as a point at the exploded centre and grows with points along the rim, so the wedge's
    // tip is inside the box too.
    Rect box = { centre.v, centre.h, centre.v, centre.h };
    const int32_t n = std::max<int32_t>(2, std::abs(int32_t(wedge.arc)) * 48 / 360);
    const int64_t start = ScreenStart(pie, wedge);
    for (int32_t i = 0; i <= n; ++i) {
        const Point p = RimPoint(centre.h, centre.v, pie.radius, start + ((int64_t(wedge.arc) << 16) * i) / n);
        box.top = std::min(box.top, p.v);
        box.bottom = std::max(box.bottom, p.v);
        box.left = std::min(box.left, p.h);
        box.right = std::max(box.right, p.h);
    }
    ChartPen pen;
    if (GetPenEntry(pie.common.seriesPens, int16_t(k), &pen) && pen.fill.kind != 0) {
        // The pen is centred on the outline; half its width and one more pixel are added on each
        // side.
        const int16_t grow = int16_t(PenPixels(pen) / 2 + 1);
        box = { int16_t(box.top - grow), int16_t(box.left - grow), int16_t(box.bottom + grow), int16_t(box.right + grow) };
    }
    return box;
}

// --- the labels ---

std::string WedgeLabelText(const ChartRecord& chart, int32_t k, double total)
{
    std::string text;
    const uint8_t content = chart.valueLabels.content;
    // Values and percentages are the category's sum over the series, the same sums the arcs are
    // cut from.
    if (content == kLabelValue || content == kLabelValuePercent) {
        text = FormatLabelReal(CategoryMagnitude(chart, k));
    } else if (content == kLabelCategory || content == kLabelCategoryPercent) {
        unsigned char label[256];
        ValueElementText(chart.categories, k, label);
        // The label is a length byte followed by the characters.
        text.assign(reinterpret_cast<const char*>(label + 1), label[0]);
    } else if (content != kLabelPercent) {
        return text;
    }
    if (content == kLabelPercent || content == kLabelValuePercent || content == kLabelCategoryPercent) {
        // The percentage goes on a line of its own only in layout 0 and only when something stands
        // before it.
        const bool lineBreak = chart.valueLabels.layout == 0 && content != kLabelPercent;
        AppendPercentText(lineBreak, content != kLabelPercent, CategoryMagnitude(chart, k), total, &text);
    }
    return text;
}

enum class LabelMode { Draw, Mark, HitTest, Measure };

// Draws, marks, hit-tests or measures the wedges' labels; answers the
// label hit (1-based, 0 none) and the union of the labels in bounds.
int32_t PieLabels(PieChartRecord& pie, LabelMode mode, Point point, int32_t selected, Rect* bounds)
{
    ChartRecord& chart = pie.common;
    if (bounds != nullptr)
        *bounds = {};
    const uint8_t position = chart.valueLabels.position;
    if (position == 0 || pie.wedges == nullptr)
        return 0;
    // The distance from the centre at which a label is centred: for a radius of 100 it is 120
    // outside, 75 inside and, for the other positions, 100, on the rim itself.
    int32_t distance = pie.radius;
    if (position == kLabelsOutside)
        distance = int32_t((int64_t(pie.radius) * 12) / 10);
    else if (position == kLabelsInside)
        distance = int32_t((int64_t(pie.radius) * 3) / 4);
    const double total = TotalMagnitude(chart);
    // PlaceValueLabel reads the position from the chart, so it is replaced for the loop and put
    // back after it. A return added between the two would leave the chart with the wrong position.
    chart.valueLabels.position = kLabelsInside;   // centred on the anchor's small box
    int32_t hit = 0;
    const int32_t count = WedgeCount(pie.wedges);
    // Ends at the first hit, so where labels overlap the lowest category wins.
    for (int32_t k = 1; k <= count && hit == 0; ++k) {
        if (mode == LabelMode::Mark && k != selected)
            continue;
        const PieWedge wedge = WedgeAt(pie.wedges, k);
        const std::string text = WedgeLabelText(chart, k, total);
        if (text.empty())
            continue;
        ChartTextStyle style;
        // The style is applied before the metrics are read, since they are those of the current
        // font.
        if (GetTextStyleEntry(chart.valueLabelStyles, int16_t(k), &style))
            ApplyTextStyle(style);
        const ChartFontMetrics metrics = CurrentFontMetrics();
        ChartFill fill;
        const bool filled = GetFillEntry(chart.valueLabelFills, int16_t(k), &fill);
        const Point centre = ExplodedCentre(pie, wedge);
        // Half the arc from the wedge's start. Together with the exploded centre this lets the
        // label move out with its wedge.
        const int64_t t = (int64_t(wedge.arc) << 15) + ScreenStart(pie, wedge);
        const Point anchor = RimPoint(centre.h, centre.v, distance, t);
        const Rect spot = { anchor.v, anchor.h, anchor.v, anchor.h };
        // Only the draw mode draws; the other modes want the box alone and pass no fill.
        const Rect box = PlaceValueLabel(false, false, mode == LabelMode::Draw, text, metrics,
            filled && mode == LabelMode::Draw ? &fill : nullptr, spot, chart);
        switch (mode) {
        case LabelMode::Mark:
            MarkRect(box);
            break;
        case LabelMode::HitTest:
            if (TbPtInRect(point, box))
                hit = k;
            break;
        default: break;
        }
        if (bounds != nullptr)
            UniteChartRects(bounds, box);
    }
    chart.valueLabels.position = position;
    return hit;
}

// --- layout, bounds and drawing ---

void PieBounds(PieChartRecord& pie)
{
    ChartRecord& chart = pie.common;
    Rect bounds = chart.plotFrame;
    // Wedges and labels go in before the legend, because the legend is placed against the bounds
    // so far and then widens them itself.
    for (int32_t k = 1; k <= WedgeCount(pie.wedges); ++k)
        UniteChartRects(&bounds, WedgeBox(pie, k, WedgeAt(pie.wedges, k)));
    if (chart.valueLabels.position != 0) {
        Rect labels = {};
        (void)PieLabels(pie, LabelMode::Measure, {}, 0, &labels);   // only the bounds are wanted
        UniteChartRects(&bounds, labels);
    }
    if (chart.legend.shown != 0) {
        LayoutOrDrawLegend(false, chart);
        PlaceLegend(bounds, chart);
        // The legend's frame reaches outside its rectangle, so its share is added on each side.
        const int16_t f = PenHalfWidth(chart.legend.framePen);
        Rect legend = LegendRectInChart(chart);
        legend = { int16_t(legend.top - f), int16_t(legend.left - f), int16_t(legend.bottom + f), int16_t(legend.right + f) };
        UniteChartRects(&bounds, legend);
    }
    chart.layoutRect = bounds;
}

void LayOutPieChart(PieChartRecord& pie, int16_t width, int16_t height)
{
    // The pie is a circle, so the smaller of the two sizes decides, and it does not go below
    // kLeastSide.
    const int16_t side = std::max<int16_t>(kLeastSide, std::min(width, height));
    // Half the side in 16.16: a side of 201 gives a radius of 100.5, while the centre below is cut
    // to 100.
    pie.radius = int32_t(side) << 15;
    pie.centreH = int16_t(side >> 1);
    pie.centreV = int16_t(side >> 1);
    pie.common.plotFrame = { 0, 0, side, side };
    // Needs the radius, centre and plot frame just set.
    PieBounds(pie);
    pie.common.changed = 1;
}

// Lays the pie out again at its present size, which leaves the radius alone and renews the bounds
// and the legend's place after a change to the wedges or the start angle.
void RelayoutPieChart(PieChartRecord& pie)
{
    const Rect& plot = pie.common.plotFrame;
    LayOutPieChart(pie, int16_t(plot.right - plot.left), int16_t(plot.bottom - plot.top));
}

// Message 11: when the chart rectangle's width or height differs from that
// of the last layout's rectangle, the pie's frame becomes the rectangle
// less half the plot frame's pen and, with the legend shown, less the room
// the legend takes beside or above the pie (each side at least 10). Labels
// outside the rim and exploded wedges are not counted: they widen the
// chart's bounds past the rectangle.
void FitPieToChartRect(PieChartRecord& pie)
{
    ChartRecord& chart = pie.common;
    const Rect& r = chart.chartRect;
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    const Rect& last = chart.layoutRect;
    const int32_t width = r.right - r.left;
    const int32_t height = r.bottom - r.top;
    if (width == last.right - last.left && height == last.bottom - last.top)
        return;
    // For a rectangle of 300 by 200, a half pen of 1 and a legend that takes 80 in width, the pie
    // is given 219 by 199 and gets a side of 199.
    const int16_t pen = PenHalfWidth(chart.plotPen);
    LegendRoom legend = { 0, 0 };
    if (chart.legend.shown != 0) {
        // The legend's size as a layout measures it (its texts, not the
        // pie, decide it); its place stays that of the last layout.
        const Rect kept = chart.legend.rect;
        // Measuring changes the legend's rectangle, which is why it is kept above and put back
        // below.
        LayoutOrDrawLegend(false, chart);
        legend = LegendMargins(chart.legend);
        chart.legend.rect = kept;
    }
    // Computed in 32 bits and clamped, since a large legend can make the difference negative.
    LayOutPieChart(pie, int16_t(std::clamp<int32_t>(width - pen - legend.width, kLeastSide, INT16_MAX)),
        int16_t(std::clamp<int32_t>(height - pen - legend.height, kLeastSide, INT16_MAX)));
}

void DrawWedges(const PieChartRecord& pie)
{
    const ChartRecord& chart = pie.common;
    for (int32_t k = 1; k <= WedgeCount(pie.wedges); ++k) {
        const PieWedge wedge = WedgeAt(pie.wedges, k);
        const Point centre = ExplodedCentre(pie, wedge);
        const int64_t start = ScreenStart(pie, wedge);
        const std::vector<Point> polygon = WedgePolygon(centre, pie.radius, start, wedge.arc);
        ChartFill fill;
        // A wedge without a usable fill is left open but can still get its outline.
        if (GetFillEntry(chart.seriesFills, int16_t(k), &fill) && SetFillFromSpec(fill))
            FillPolygonPoints(polygon.data(), int32_t(polygon.size()));
        ChartPen pen;
        if (GetPenEntry(chart.seriesPens, int16_t(k), &pen) && pen.fill.kind != 0) {
            (void)SetPenFromSpec(pen);   // the lines need the pen, not its width
            FramePolygonPoints(polygon.data(), int32_t(polygon.size()), true);
            const Point from = RimPoint(centre.h, centre.v, pie.radius, start);
            const Point to = RimPoint(centre.h, centre.v, pie.radius, start + (int64_t(wedge.arc) << 16));
            // The two straight sides are drawn from the centre outwards after the outline, at the
            // same rim points the outline uses.
            MoveToCentred(centre.h, centre.v);
            LineToCentred(from.h, from.v);
            MoveToCentred(centre.h, centre.v);
            LineToCentred(to.h, to.v);
        }
    }
}

// The layout must be up to date, since the clip is its rectangle; it is one pixel larger at the
// bottom and right so that lines on those edges are kept. Labels are drawn over the wedges and the
// legend last.
void DrawPieChart(PieChartRecord& pie)
{
    ChartRecord& chart = pie.common;
    const ChartPenState pen = SavePenState();
    PenNormal();
    void* outer = SaveChartClip();
    Rect clip = chart.layoutRect;
    clip.bottom = int16_t(clip.bottom + 1);
    clip.right = int16_t(clip.right + 1);
    ClipChartTo(clip);
    DrawWedges(pie);
    if (chart.valueLabels.position != 0)
        (void)PieLabels(pie, LabelMode::Draw, {}, 0, nullptr);   // drawing finds nothing
    if (chart.legend.shown != 0)
        LayoutOrDrawLegend(true, chart);
    RestoreChartClip(outer);
    RestorePenState(pen);
}

int32_t HitWedge(const PieChartRecord& pie, Point point)
{
    for (int32_t k = 1; k <= WedgeCount(pie.wedges); ++k) {
        const PieWedge wedge = WedgeAt(pie.wedges, k);
        // A wedge with no arc has no area to hit.
        if (std::abs(int32_t(wedge.arc)) == 0)
            continue;
        // Tests the very outline that is drawn, exploded centre included.
        const std::vector<Point> polygon = WedgePolygon(ExplodedCentre(pie, wedge), pie.radius, ScreenStart(pie, wedge), wedge.arc);
        if (PointInOutline(point, polygon))
            return k;
    }
    return 0;
}

// Looks at the parts from the top one down: legend, labels, wedges. The answer holds the part's
// kind in the high word and the category in the low one, with 0 for the legend; 0 altogether means
// nothing was hit.
int32_t HitTestPieChart(PieChartRecord& pie, Point point)
{
    const ChartRecord& chart = pie.common;
    if (chart.legend.shown != 0 && TbPtInRect(point, LegendRectInChart(chart)))
        return int32_t(kPartLegend) << 16;
    const int32_t label = PieLabels(pie, LabelMode::HitTest, point, 0, nullptr);
    if (label != 0)
        return (int32_t(kPartValueLabels) << 16) | label;
    const int32_t wedge = HitWedge(pie, point);
    if (wedge != 0)
        return (int32_t(kPartSeries) << 16) | wedge;
    return 0;
}

namespace {

// The selected wedge: handles at its exploded centre and at the rim where
// it starts and ends; its label's eight handles; the legend's.
void MarkPieSelection(PieChartRecord& pie)
{
    const ChartRecord& chart = pie.common;
    const int32_t k = chart.selectedIndex;
    switch (chart.selectedKind) {
    case kPartLegend: MarkLegend(chart); break;
    case kPartSeries: {
        // The selected index is checked against the table, as the selection is kept apart from it.
        if (pie.wedges == nullptr || k < 1 || k > WedgeCount(pie.wedges))
            break;
        const PieWedge wedge = WedgeAt(pie.wedges, k);
        const Point centre = ExplodedCentre(pie, wedge);
        const int64_t start = ScreenStart(pie, wedge);
        const Point points[3] = { centre, RimPoint(centre.h, centre.v, pie.radius, start),
            RimPoint(centre.h, centre.v, pie.radius, start + (int64_t(wedge.arc) << 16)) };
        MarkPoints(points, 3);
        break;
    }
    case kPartValueLabels: (void)PieLabels(pie, LabelMode::Mark, {}, k, nullptr); break;   // marking finds nothing
    default: break;
    }
}

// The wedge dragged out of the pie or back with the mouse: its outline
// follows in exclusive-or, the distance growing by the mouse's move along
// the bisector's larger component (a tie counts as vertical), never below
// 0; at the release the explosion becomes the distance over the radius.
bool DragWedgeWithMouse(ChartArea* area, PieChartRecord& pie, int32_t k, Point start)
{
    if (area == nullptr || pie.wedges == nullptr || k < 1 || k > WedgeCount(pie.wedges) || pie.radius <= 0)
        return false;
    PieWedge wedge = WedgeAt(pie.wedges, k);
    const int64_t bisector = ScreenStart(pie, wedge) + (int64_t(wedge.arc) << 15);
    // The bisector's direction, measured on a circle of 100 pixels; only the signs and the larger
    // component are used.
    const Point unit = RimPoint(0, 0, 100 << 16, bisector);
    const bool alongH = std::abs(unit.h) > std::abs(unit.v);
    const int32_t sign = (alongH ? unit.h : unit.v) < 0 ? -1 : 1;
    const int64_t distance0 = (int64_t(pie.radius) * wedge.explosion) >> 16;   // Fixed pixels
    const auto distanceAt = [&](Point offset) {
        // With the bisector pointing right, a mouse moved 20 pixels to the right adds 20 and one
        // moved to the left takes them away. Vertical moves do not count then.
        const int64_t d = distance0 + (int64_t(sign * (alongH ? offset.h : offset.v)) << 16);
        return std::max<int64_t>(0, d);
    };
    const Point centre = { pie.centreV, pie.centreH };
    const Point moved = TrackOutlineDrag(area, start, [&](Point offset) {
        // RimPoint takes a 32-bit distance, so the 64-bit one is capped first.
        const Point along = RimPoint(0, 0, int32_t(std::min<int64_t>(distanceAt(offset), INT32_MAX)), bisector);
        const Point at = { int16_t(centre.v + along.v), int16_t(centre.h + along.h) };
        const std::vector<Point> outline = WedgePolygon(at, pie.radius, ScreenStart(pie, wedge), wedge.arc);
        // The last pixel of each line is left out, so a corner shared by two lines is not inverted
        // twice and lost.
        for (size_t i = 1; i < outline.size(); ++i)
            InvertLine(outline[i - 1], outline[i], /*lastPixel=*/false);
    });
    // The inverse of the distance: 20 pixels on a radius of 100 give 0.2, stored as 13107.
    const auto explosion = int32_t(std::min<int64_t>(INT32_MAX, (distanceAt(moved) << 16) / pie.radius));
    // A drag that changes nothing leaves the previous undo record as it is.
    if (explosion == wedge.explosion)
        return false;
    // The chart's undo record keeps the wedge and its explosion before the
    // drag.
    ChartUndoRecord& undo = pie.common.undo;
    undo.kind = kChartUndoExplosion;
    undo.flags = 0;
    undo.partKind = kPartSeries;
    undo.partIndex = int16_t(k);
    std::memset(undo.previous, 0, sizeof undo.previous);
    std::memcpy(undo.previous, &wedge.explosion, sizeof wedge.explosion);
    wedge.explosion = explosion;
    SetWedgeAt(pie.wedges, k, wedge);
    return true;
}

// The undo of a wedge's drag: its explosion changes places with the one
// kept, so a second undo drags it again. Whether the pie must be laid out
// again (1 in the result then).
bool UndoWedgeExplosion(PieChartRecord& pie, int32_t* result)
{
    ChartUndoRecord& undo = pie.common.undo;
    // The table may have been rebuilt since the drag, so the kept index is checked again.
    const int32_t k = undo.partIndex;
    if (pie.wedges == nullptr || k < 1 || k > WedgeCount(pie.wedges))
        return false;
    PieWedge wedge = WedgeAt(pie.wedges, k);
    int32_t kept = 0;
    std::memcpy(&kept, undo.previous, sizeof kept);
    // The present explosion goes into the record before the kept one replaces it, which is what
    // makes the undo reversible.
    std::memcpy(undo.previous, &wedge.explosion, sizeof wedge.explosion);
    wedge.explosion = kept;
    SetWedgeAt(pie.wedges, k, wedge);
    pie.common.changed = 1;
    if (result != nullptr)
        *result = 1;
    return true;
}

// The tip of the wedge under the point: category k's data (the pie shows
// the first series) as the tip flags choose it; nothing off the wedges.
// The rectangle stays empty: the tip lives in a small square round the
// mouse.
void PieChartTip(PieChartRecord& pie, ChartTipMessage& m)
{
    m.text[0] = 0;
    m.rect = {};
    m.part = 0;
    // Uses the same hit test as the selection, so tip and click agree on the wedge.
    const int32_t wedge = HitWedge(pie, m.point);
    if (wedge == 0)
        return;
    m.part = (int32_t(kPartSeries) << 16) | wedge;
    ComposeDataTip(pie.common, 1, wedge, m.text);
}


} // namespace

// One legend entry per category, taken from the category's label. An entry whose text was typed in
// by hand is skipped, so a renewal does not overwrite it. On a memory error the entries already
// done keep their new texts.
int16_t SetLegendFromCategories(ChartRecord& chart)
{
    // The cap also lets the 16-bit counter below pass the count without overflowing.
    const int32_t count = std::min<int32_t>(CategoryCount(chart), 32700);
    OSErr err = SetLegendEntryCount(chart, int16_t(count));
    if (err != 0)
        return err;
    for (int16_t n = 1; n <= count; ++n) {
        LegendEntry* entry = LegendEntryAt(chart, n);
        if (entry->typed != 0)
            continue;
        unsigned char text[256];
        ValueElementText(chart.categories, n, text);
        if (entry->text != nullptr)
            TbDisposeHandle(entry->text);
        entry->text = ChartNewHandle(text[0]);
        if (entry->text == nullptr)
            return ChartMemoryError();
        std::memcpy(*entry->text, text + 1, text[0]);
    }
    return 0;
}

// Sets up a new pie from the common record. The steps depend on each other: the wedge table gives
// the count, the count sizes the tables for fills and pens, one entry per wedge, and only then are
// the fills copied to the legend.
int16_t InitPieOptions(PieChartRecord& pie)
{
    ChartRecord& chart = pie.common;
    if (chart.scaleKind == kScaleDate)
        return kErrDateScale;
    // The field must be null first, because BuildWedgeTable frees the table it finds there.
    pie.wedges = nullptr;
    int16_t err = BuildWedgeTable(pie);
    // When building failed this is 0, and the error check keeps it from being used.
    const auto count = int16_t(WedgeCount(pie.wedges));
    if (err == 0)
        err = SizeSeriesTables(chart, count, true);
    if (err == 0)
        err = SetLegendFromCategories(chart);
    if (err != 0)
        return err;
    CopyFillsToLegendEntries(chart);
    chart.version = kRecordVersion;
    chart.dataLabels.flags = uint8_t(chart.dataLabels.flags & ~2);
    chart.depthH = 0;
    chart.depthV = 0;
    pie.startAngle = 0;
    // Radius and centre stay 0 until the first layout.
    pie.radius = 0;
    pie.centreH = 0;
    pie.centreV = 0;
    std::memset(pie.reserved, 0, sizeof pie.reserved);
    return 0;
}

// Writes the lowest bytes of the value, the most significant first: 0x0102 in two bytes becomes
// 01, 02. GetBig reads them back.
void PutBig(uint8_t* at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = uint8_t(value >> (8 * (bytes - 1 - i)));
}

uint32_t GetBig(const uint8_t* at, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | at[i];
    return value;
}

int16_t StorePieOptions(const PieChartRecord& pie, Handle* out)
{
    if (out == nullptr)
        return 0;
    const int32_t count = WedgeCount(pie.wedges);
    // For 3 wedges the table is 2 + 3 * 8 = 26 bytes and the whole block 20 + 4 + 26 = 50.
    const int32_t tableSize = kWedgeHeader + count * kWedgeEntry;
    Handle stored = ChartNewHandle(kStoredOptions + 4 + tableSize);
    if (stored == nullptr)
        return kTbMemFullErr;
    auto* bytes = reinterpret_cast<uint8_t*>(*stored);
    // Clears the option bytes that are not filled in below, 0 to 3 and 14 to 19.
    std::memset(bytes, 0, size_t(kStoredOptions));
    PutBig(bytes + 4, uint32_t(pie.radius), 4);
    PutBig(bytes + 8, uint16_t(pie.centreH), 2);
    PutBig(bytes + 10, uint16_t(pie.centreV), 2);
    PutBig(bytes + 12, uint16_t(pie.startAngle), 2);
    PutBig(bytes + kStoredOptions, uint32_t(tableSize), 4);
    uint8_t* table = bytes + kStoredOptions + 4;
    PutBig(table, uint16_t(count), 2);
    // The wedges are written field by field, since the table in memory is in the machine's order.
    for (int32_t k = 1; k <= count; ++k) {
        const PieWedge wedge = WedgeAt(pie.wedges, k);
        uint8_t* at = table + kWedgeHeader + (k - 1) * kWedgeEntry;
        PutBig(at, uint32_t(wedge.explosion), 4);
        PutBig(at + 4, uint16_t(wedge.start), 2);
        PutBig(at + 6, uint16_t(wedge.arc), 2);
    }
    *out = stored;
    return 0;
}

// A stored table that does not match the data is rebuilt from the data;
// angles and explosions out of range keep the built ones.
void RestorePieOptions(PieChartRecord& pie, Handle stored)
{
    const int32_t size = TbGetHandleSize(stored);
    if (size < kStoredOptions + 4)
        return;
    // Radius and centre are stored but not read back; a layout sets them anew. The start angle is
    // taken even if the table is then refused.
    const auto* bytes = reinterpret_cast<const uint8_t*>(*stored);
    const auto start = int16_t(GetBig(bytes + 12, 2));
    if (start >= 0 && start < 360)
        pie.startAngle = start;
    const auto tableSize = int32_t(GetBig(bytes + kStoredOptions, 4));
    // The size test above keeps the room left at 0 or more, and the stated size must fit into it.
    if (tableSize < kWedgeHeader || tableSize > size - kStoredOptions - 4)
        return;
    const uint8_t* table = bytes + kStoredOptions + 4;
    const auto count = int32_t(GetBig(table, 2));
    // Counts that differ mean the data has changed since the block was written, so the table built
    // from the data stays.
    if (count != WedgeCount(pie.wedges) || kWedgeHeader + count * kWedgeEntry > tableSize)
        return;
    int32_t end = 0;
    std::vector<PieWedge> wedges;
    for (int32_t k = 1; k <= count; ++k) {
        const uint8_t* at = table + kWedgeHeader + (k - 1) * kWedgeEntry;
        const PieWedge wedge = { int32_t(GetBig(at, 4)), int16_t(GetBig(at + 4, 2)), int16_t(GetBig(at + 6, 2)) };
        // The wedges must follow one another without a gap, stay within 360 degrees and be
        // exploded by at most four radii, the limit ExplodeWedges also sets.
        if (wedge.start != end || wedge.arc < 0 || wedge.start + wedge.arc > 360 || wedge.explosion < 0
            || wedge.explosion > 4 * kFixedOne)
            return;
        end = wedge.start + wedge.arc;
        wedges.push_back(wedge);
    }
    // Copied only when all entries have passed, so a bad one cannot leave a table half old and
    // half new.
    for (int32_t k = 1; k <= count; ++k)
        SetWedgeAt(pie.wedges, k, wedges[size_t(k - 1)]);
}

} // namespace

// Copies the wedge out, so changing the copy does not change the chart. out is left untouched when
// the answer is false.
bool PieWedgeAt(Handle chart, int32_t category, PieWedge* out)
{
    if (chart == nullptr || ChartOf(chart)->type != kChartPie)
        return false;
    const PieChartRecord& pie = PieOf(chart);
    if (category < 1 || category > WedgeCount(pie.wedges))
        return false;
    *out = WedgeAt(pie.wedges, category);
    return true;
}

Point PieWedgeCentre(Handle chart, int32_t category)
{
    PieWedge wedge;
    if (!PieWedgeAt(chart, category, &wedge))
        return {};
    return ExplodedCentre(PieOf(chart), wedge);
}

// Sets the explosion, it does not add to it. Category 0 means all wedges, and the percentage is of
// the radius, 0 to 400.
int16_t ExplodeWedges(Handle chart, int32_t category, int16_t percent)
{
    if (chart == nullptr || ChartOf(chart)->type != kChartPie)
        return kTbParamErr;
    PieChartRecord& pie = PieOf(chart);
    const int32_t count = WedgeCount(pie.wedges);
    if (category < 0 || category > count || percent < 0 || percent > 400)
        return kTbParamErr;
    for (int32_t k = 1; k <= count; ++k) {
        if (category != 0 && k != category)
            continue;
        PieWedge wedge = WedgeAt(pie.wedges, k);
        // 25 percent becomes (25 << 16) / 100 = 16384, a quarter in 16.16.
        wedge.explosion = int32_t((int64_t(percent) << 16) / 100);
        SetWedgeAt(pie.wedges, k, wedge);
    }
    RelayoutPieChart(pie);
    return 0;
}

bool DragWedge(Handle chart, int32_t category, Point from, Point to)
{
    PieWedge wedge;
    if (!PieWedgeAt(chart, category, &wedge))
        return false;
    PieChartRecord& pie = PieOf(chart);
    // Before the first layout the radius is 0, and the division below needs it positive.
    if (pie.radius <= 0)
        return false;
    const double bisector = (double(pie.startAngle) + wedge.start + wedge.arc / 2.0) * 3.14159265358979 / 180.0;
    // Along the bisector: screen angle a points to (sin a, -cos a).
    const double along = (to.h - from.h) * std::sin(bisector) - (to.v - from.v) * std::cos(bisector);
    const double fraction = std::clamp(double(wedge.explosion) / kFixedOne + along / (double(pie.radius) / kFixedOne), 0.0, 4.0);
    const auto explosion = int32_t(std::lround(fraction * kFixedOne));
    if (explosion == wedge.explosion)
        return false;
    wedge.explosion = explosion;
    SetWedgeAt(pie.wedges, category, wedge);
    RelayoutPieChart(pie);
    return true;
}

int16_t SetPieStartAngle(Handle chart, int16_t degrees)
{
    if (chart == nullptr || ChartOf(chart)->type != kChartPie || degrees < 0 || degrees > 359)
        return kTbParamErr;
    PieChartRecord& pie = PieOf(chart);
    // The wedge table stays as it is, since its starts are relative to this angle.
    pie.startAngle = degrees;
    RelayoutPieChart(pie);
    return 0;
}

int16_t PieTypeProc(ChartArea* area, int16_t message, intptr_t parameter, int32_t* result, Handle chart)
{
    if (message == kChartMsgCreate) {
        const int16_t err = SetChartRecordSize2D(chart, int32_t(sizeof(PieChartRecord)));
        if (err != 0)
            return err;
        const int16_t initErr = InitPieOptions(PieOf(chart));
        // Restoring comes after a successful setup because it checks the stored wedges against the
        // table built from the data.
        if (initErr == 0 && parameter != 0)
            RestorePieOptions(PieOf(chart), reinterpret_cast<Handle>(parameter));
        return initErr;
    }
    if (message == kChartMsgStoreData)
        return StorePieOptions(PieOf(chart), reinterpret_cast<Handle*>(parameter));
    PieChartRecord& pie = PieOf(chart);
    int16_t err = 0;
    switch (message) {
    case kChartMsgRelease:
        if (pie.wedges != nullptr)
            TbDisposeHandle(pie.wedges);
        pie.wedges = nullptr;
        break;
    // The same condition InitPieOptions refuses, so a chart can be asked before it is turned into
    // a pie.
    case kChartMsgMayBecome: err = pie.common.scaleKind == kScaleDate ? kErrDateScale : int16_t(0); break;
    case kChartMsgDraw: DrawPieChart(pie); break;
    case kChartMsgMark: MarkPieSelection(pie); break;
    case kChartMsgEdit: {
        // The point comes packed with v in the high word and h in the low one: 0x0014001E is v 20,
        // h 30.
        const Point point = { int16_t(uint32_t(parameter) >> 16), int16_t(parameter & 0xFFFF) };
        const bool moved = pie.common.selectedKind == kPartSeries
            ? DragWedgeWithMouse(area, pie, pie.common.selectedIndex, point)
            : DragLegendOfPart(area, parameter, pie.common);
        // The drags change only the wedge's explosion or the legend; the new layout and the 1 in
        // the result follow here for both.
        if (moved) {
            RelayoutPieChart(pie);
            if (result != nullptr)
                *result = 1;
        }
        break;
    }
    case kChartMsgMoved:
        pie.centreH = int16_t(pie.centreH + int16_t(uint32_t(parameter) >> 16));
        pie.centreV = int16_t(pie.centreV + int16_t(parameter & 0xFFFF));
        break;
    case kChartMsgRectChanged: FitPieToChartRect(pie); break;
    case kChartMsgRecompute: RelayoutPieChart(pie); break;
    case kChartMsgBounds:
        PieBounds(pie);
        break;
    case kChartMsgIsHorizontal:
        if (result != nullptr)
            *result = 0;
        break;
    case kChartMsgHitTest:
        if (result != nullptr) {
            const Point point = { int16_t(uint32_t(parameter) >> 16), int16_t(parameter & 0xFFFF) };
            *result = HitTestPieChart(pie, point);
        }
        break;
    // The options: the start angle, taken in 0 to 359.
    case kChartMsgGetOptions: err = NewChartOptionsList({ pie.startAngle }, reinterpret_cast<Handle*>(parameter)); break;
    case kChartMsgSetOptions:
        // An angle that is missing or out of range is passed over without an error.
        if (const int16_t angle = ChartOptionsWord(reinterpret_cast<Handle>(parameter), 1, -1); angle >= 0 && angle <= 359)
            err = SetPieStartAngle(chart, angle);
        break;
    case kChartMsgTip:
        if (parameter != 0)
            PieChartTip(pie, *reinterpret_cast<ChartTipMessage*>(parameter));
        break;
    case kChartMsgUndoPart:
        // A wedge's drag has its own undo; other kinds go to the common one. Either way the pie is
        // laid out again only if something was undone.
        if (pie.common.undo.kind == kChartUndoExplosion ? UndoWedgeExplosion(pie, result)
                                                        : AnswerUndoPartMessage(pie.common, result))
            RelayoutPieChart(pie);
        break;
    // The tips' settings.
    case kChartMsgGetLabelFormats:
    case kChartMsgSetLabelFormats: err = CommonPartMessage(area, message, parameter, result, chart); break;
    default:
        err = IsPartAttributeMessage(message) ? CommonPartMessage(area, message, parameter, result, chart) : kChartErrUnsupported;
        break;
    }
    return err;
}

} // namespace plotwell
