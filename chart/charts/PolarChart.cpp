/*
 * Draws, lays out, hit-tests and marks a polar chart, whose series are taken in pairs: the odd one
 * gives radii, the even one angles in degrees. PolarTypeProc receives the messages and passes them
 * to the helpers, which share the chart record behind the handle. Creation checks the series and
 * builds the pair tables; recomputing finds the range of the radii, then layout fits the radial
 * scale and stores the label rectangles. Drawing, hit testing, tips and selection marks all place
 * points through PointCentre from that stored scale, so a layout must come before them.
 */
#include "chart/charts/PolarChart.h"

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
#include <cstdio>
#include <cstring>
#include <string>

namespace plotwell {

namespace {

constexpr int16_t kRecordVersion = 2;
constexpr int16_t kErrDateScale = 66;
// Returned by creation and by the may-become check when there are fewer than two series, too few
// for one radius and one angle.
constexpr int16_t kErrNoPair = 29;
constexpr int16_t kLeastSide = 10;
constexpr int16_t kValueSpacing = 16;
constexpr int16_t kDiscHalf = 5;
constexpr int32_t kDegreesPerRadian = 0x00394668;   // 57.2750 in 16.16
// Size in bytes of the stored options: the 16-bit option, high byte first. Creation ignores a
// stored block shorter than this.
constexpr int32_t kStoredOptions = 2;

PolarChartRecord& PolarOf(Handle chart)
{
    return *reinterpret_cast<PolarChartRecord*>(*chart);
}

// An odd series at the end has no partner and is left out: 5 series give 2 pairs.
int16_t PairCount(const ChartRecord& chart)
{
    return int16_t(SeriesCount(chart.series) >> 1);
}

// The first series sets the number of points for every pair. Longer series are cut to it, and
// SeriesValue fills shorter ones up with 0.
int32_t PointCount(const ChartRecord& chart)
{
    const SeriesEntry* first = SeriesAt(chart.series, 1);
    return first != nullptr ? ValueCount(first->values) : 0;
}

// A missing series, a position past the end and a value that is not finite all read as 0, so
// callers need not test for gaps. Such a 0 also counts in ComputePolarRange.
double SeriesValue(const ChartRecord& chart, int16_t series, int32_t n, uint8_t kind)
{
    const SeriesEntry* entry = SeriesAt(chart.series, series);
    if (entry == nullptr || n > ValueCount(entry->values))
        return 0;
    const double v = GetValueAsReal(kind, n, entry->values);
    return std::isfinite(v) ? v : 0.0;
}

// The point at a whole angle and a radius (16.16) from the centre.
Point PolarPoint(Point centre, int32_t angle, int64_t radius)
{
    // Turns a clockwise angle from the top into the counterclockwise one that sin and cos expect:
    // 0 becomes 90 (up), 90 becomes 0 (right). Adding 450 rather than 90 keeps the remainder from
    // going negative for angles up to 450, so PointCentre's range of -359 to 359 is covered.
    const int32_t t = (450 - angle) % 360;
    // The degrees are shifted by 32 rather than 16 because dividing by a 16.16 number takes 16
    // fraction bits away again; the quotient is radians in 16.16.
    const int64_t radians = (int64_t(t) << 32) / kDegreesPerRadian;
    const double a = double(radians) / 65536.0;
    const double r = double(radius) / 65536.0;
    return { int16_t(centre.v - std::lround(r * std::sin(a))), int16_t(centre.h + std::lround(r * std::cos(a))) };
}

// The spokes' and rings' centre, and the outer radius.
Point SpokeCentre(const Rect& plot)
{
    // The last pixel inside the frame is right - 1, so a frame from 0 to 200 has its centre at 99.
    // OuterRadius counts the same way and also gives 99.
    return { int16_t((plot.top + plot.bottom - 1) >> 1), int16_t((plot.left + plot.right - 1) >> 1) };
}

int16_t OuterRadius(const Rect& plot)
{
    return int16_t(((plot.right - 1) - plot.left) >> 1);
}

// Walks the steps of a set from the axis minimum: value and offset in pixels.
template <typename Visit>
void WalkSteps(const ChartRecord& chart, bool major, bool includeMaximum, Visit visit)
{
    const double step = major ? chart.majorStep : chart.minorStep;
    const int16_t unit = major ? chart.majorUnit : chart.minorUnit;
    // Written as a negation so that a step that is not a number ends the walk too, as zero and
    // negative steps do.
    if (!(step > 0))
        return;
    double v = chart.axisMinimum;
    int32_t day = FirstAxisDay(chart.axisMinimum);
    // The count is bounded so that a tiny step, or one too small to change v, cannot keep the loop
    // running.
    for (int guard = 0; guard < 10000; ++guard) {
        const double position = chart.scaleKind == kScaleDate ? double(day) : v;
        const double limit = chart.axisMaximum + (includeMaximum ? 1e-9 * std::max(1.0, std::fabs(chart.axisMaximum)) : 0.0);
        // The tolerance, a billionth of the maximum but at least 1e-9, absorbs rounding from
        // repeated addition. With the maximum included, a step landing just past it is still
        // visited; without it, a step landing just short is dropped. For a maximum of 100 the
        // margin is 0.0000001.
        if (includeMaximum ? position > limit : position >= chart.axisMaximum - 1e-9 * std::max(1.0, std::fabs(chart.axisMaximum)))
            break;
        // A scale read from damaged data may give no number at all.
        const double offset = (position - chart.axisMinimum) * chart.pixelsPerUnit;
        if (std::isnan(offset))
            break;
        // The offset is cut to whole pixels and held within 32000 either way, so the conversion is
        // defined and adding a modest centre still fits 16 bits. The visitor ends the walk by
        // answering false.
        if (!visit(position, int32_t(std::clamp(std::trunc(offset), -32000.0, 32000.0)), day))
            break;
        if (chart.scaleKind == kScaleDate) {
            // Dates advance by whole calendar units, so the step loses its fraction here. If the
            // day does not move forward the walk ends, instead of visiting the same day again and
            // again.
            const int32_t next = AddDateUnits(day, unit, int32_t(step));
            if (next <= day)
                break;
            day = next;
        } else {
            v = TidyValue(v + step);
        }
    }
}

// The right and bottom edges come from the left and top plus the full size, so odd sizes lose
// nothing: a width of 21 around 100 runs from 90 to 111.
Rect CentredBox(const std::string& text, Point centre, const ChartFontMetrics& metrics)
{
    const int16_t width = ChartTextWidth(reinterpret_cast<const unsigned char*>(text.data()), int32_t(text.size()));
    const auto height = int16_t(metrics.ascent + metrics.descent);
    const auto left = int16_t(centre.h - width / 2);
    const auto top = int16_t(centre.v - height / 2);
    return { top, left, int16_t(top + height), int16_t(left + width) };
}

// Text is placed by its baseline, which lies the ascent below the top of a box made by CentredBox.
void DrawText(const std::string& text, const Rect& box, const ChartFontMetrics& metrics)
{
    DrawChartText(box.left, int16_t(box.top + metrics.ascent), reinterpret_cast<const unsigned char*>(text.data()),
        int32_t(text.size()));
}

// The radial value labels to the right of the centre: drawn or measured;
// the overlap test of the scaling.
void PolarValueLabels(bool draw, bool* tooDense, Rect* bounds, ChartRecord& chart)
{
    // Both answers are cleared before the early return, so hidden labels give "not too dense" and
    // an empty rectangle rather than whatever the caller had there.
    if (tooDense != nullptr)
        *tooDense = false;
    if (bounds != nullptr)
        *bounds = {};
    const AxisLabelRecord& labels = chart.axisLabels[1];
    if (labels.position == 0)
        return;
    ApplyTextStyle(labels.text);
    const ChartFontMetrics metrics = CurrentFontMetrics();
    const Rect& plot = chart.plotFrame;
    const Point centre = { int16_t((plot.top + plot.bottom) >> 1), int16_t((plot.left + plot.right) >> 1) };
    Rect previous = {};
    bool first = true;
    WalkSteps(chart, true, true, [&](double v, int32_t offset, int32_t day) {
        const int32_t x = centre.h + offset;
        // Labels run outward along the horizontal through the centre; the first one centred beyond
        // the frame ends the walk.
        if (x > plot.right)
            return false;
        const std::string text = AxisStepText(chart.scaleKind, v, day);
        const Rect box = CentredBox(text, { centre.v, int16_t(x) }, metrics);
        if (draw)
            DrawText(text, box, metrics);
        if (bounds != nullptr)
            UniteChartRects(bounds, box);
        // Each label is compared only with the one before it, which is enough because they follow
        // one another along a single line.
        if (tooDense != nullptr && !first && !IsEmptyChartRect(previous) && box.left < previous.right
            && previous.left < box.right && box.top < previous.bottom && previous.top < box.bottom) {
            *tooDense = true;
            // With an automatic step, one overlap settles the question and the walk stops, leaving
            // bounds incomplete. With a fixed step the walk goes on, so that bounds takes in the
            // remaining labels.
            if (chart.autoMajor != 0)
                return false;
        }
        first = false;
        previous = box;
        return true;
    });
}

// Gives PolarValueLabels the signature of the overlap callback that LayOutPolarChart hands to
// ScaleValueAxis. It only measures, and the context pointer is not used.
void MeasurePolarLabels(void*, bool* tooDense, Rect* bounds, ChartRecord& chart)
{
    PolarValueLabels(false, tooDense, bounds, chart);
}

// What a pass over the labels or points does with each box, so that drawing, handles, hit testing
// and measuring share the same geometry.
enum class Mode { Draw, Mark, HitTest, Measure };

// The angle labels every 30 degrees outside the circle.
bool PolarAngleLabels(const ChartRecord& chart, Mode mode, Point point, Rect* bounds)
{
    // Answers true only when hit testing finds a label under the point; the other modes go through
    // all twelve labels and answer false. The bounds, when asked for, are the union of the boxes.
    if (bounds != nullptr)
        *bounds = {};
    const AxisLabelRecord& labels = chart.axisLabels[0];
    if (labels.position == 0)
        return false;
    ApplyTextStyle(labels.text);
    const ChartFontMetrics metrics = CurrentFontMetrics();
    const Point centre = SpokeCentre(chart.plotFrame);
    // The labels are centred one line height outside the rim: with a radius of 99, an ascent of 9
    // and a descent of 3, at 111 pixels from the centre.
    const int32_t distance = OuterRadius(chart.plotFrame) + metrics.ascent + metrics.descent;
    for (int32_t a = 0; a < 360; a += 30) {
        const std::string text = std::to_string(a);
        const Rect box = CentredBox(text, PolarPoint(centre, a, int64_t(distance) << 16), metrics);
        switch (mode) {
        case Mode::Draw: DrawText(text, box, metrics); break;
        case Mode::Mark: MarkRect(box); break;
        case Mode::HitTest:
            if (TbPtInRect(point, box))
                return true;
            break;
        case Mode::Measure: break;
        }
        if (bounds != nullptr)
            UniteChartRects(bounds, box);
    }
    return false;
}

// Pair 1 reads series 1 for the radius and 2 for the angle, pair 2 reads 3 and 4. The radius
// follows the chart's scale kind, while the angle is always read as linear.
Point PointCentre(const ChartRecord& chart, int16_t pair, int32_t n)
{
    const double radius = SeriesValue(chart, int16_t(2 * pair - 1), n, chart.scaleKind);
    const double angle = SeriesValue(chart, int16_t(2 * pair), n, kScaleLinear);
    const double offset = (radius - chart.axisMinimum) * chart.pixelsPerUnit;
    // A radius at or below the axis minimum, or one whose offset is not a number, lands on the
    // centre. The cap of 32000 keeps the 16.16 value and the later 16-bit coordinates in range.
    const int64_t rr = offset > 0 ? int64_t(std::min(offset, 32000.0) * 65536.0) : 0;
    // The angle loses its whole turns and then its fraction, keeping its sign: 725.9 becomes 5 and
    // -30 stays -30, which PolarPoint draws where 330 lies.
    const auto a = int32_t(std::trunc(std::fmod(angle, 360.0)));
    return PolarPoint(SpokeCentre(chart.plotFrame), a, rr);
}

// The one definition of a point's area: painting, handles, hit testing and tips all use this
// square, 10 pixels wide.
Rect DiscOf(Point p)
{
    return { int16_t(p.v - kDiscHalf), int16_t(p.h - kDiscHalf), int16_t(p.v + kDiscHalf), int16_t(p.h + kDiscHalf) };
}

// Draws the minor rings and then the major ones over them. It also reports the radii of the two
// outermost major rings inside the rim, which DrawPolarSpokes needs; they stay 0 when there are no
// such rings or the major set is hidden.
void DrawPolarRings(const ChartRecord& chart, int16_t* secondLast, int16_t* last)
{
    const Rect& plot = chart.plotFrame;
    const Point centre = SpokeCentre(plot);
    const auto R = int16_t((plot.right - 1) - centre.h);
    *secondLast = 0;
    *last = 0;
    for (int set = 0; set < 2; ++set) {
        const GridLineSet& lines = set == 0 ? chart.gridLines[1].minor : chart.gridLines[1].major;
        if (lines.shown == 0 || lines.pen.fill.kind == 0)
            continue;
        const ChartPenState saved = SavePenState();
        (void)SetPenFromSpec(lines.pen);   // the lines need the pen, not its width
        // The rim is drawn with each visible set, in that set's pen; the walk below leaves out the
        // centre and anything at or beyond the rim.
        FrameCurrentOval({ plot.top, plot.left, int16_t(plot.bottom - 2), int16_t(plot.right - 2) });
        WalkSteps(chart, set == 1, false, [&](double, int32_t rr, int32_t) {
            if (rr > 0 && rr < R) {
                FrameCurrentOval({ int16_t(centre.v - rr), int16_t(centre.h - rr), int16_t(centre.v + rr - 1),
                    int16_t(centre.h + rr - 1) });
                // Steps come in rising order, so shifting last into secondLast keeps the final
                // two: rings at 33 and 66 leave 33 and 66, a single ring at 50 leaves 0 and 50.
                if (set == 1) {
                    *secondLast = *last;
                    *last = int16_t(rr);
                }
            }
            return true;
        });
        RestorePenState(saved);
    }
}

// The spokes at every 30 degrees start at the second-last major ring, and the two between each
// pair of them, 10 and 20 degrees on, start at the last one. This thins the lines towards the
// centre: with rings at 33 and 66 they start at 33 and 66. Where a ring is missing its radius is 0
// and the spokes start at the centre.
void DrawPolarSpokes(const ChartRecord& chart, int16_t secondLast, int16_t last)
{
    const Rect& plot = chart.plotFrame;
    const Point centre = SpokeCentre(plot);
    const int64_t outer = int64_t(OuterRadius(plot)) << 16;
    PenNormal();
    for (int32_t a = 0; a < 360; a += 30) {
        const Point from = PolarPoint(centre, a, int64_t(secondLast) << 16);
        const Point to = PolarPoint(centre, a, outer);
        MoveToCentred(from.h, from.v);
        LineToCentred(to.h, to.v);
        for (int32_t b = a + 10; b <= a + 20; b += 10) {
            const Point f = PolarPoint(centre, b, int64_t(last) << 16);
            const Point t = PolarPoint(centre, b, outer);
            MoveToCentred(f.h, f.v);
            LineToCentred(t.h, t.v);
        }
    }
}

// Answers the pair hit, or 0; only hit testing gives anything but 0. The parameter selected
// matters only for marking, where the other pairs are skipped.
int16_t PolarPoints(const ChartRecord& chart, Mode mode, Point point, int16_t selected)
{
    for (int16_t j = 1; j <= PairCount(chart); ++j) {
        if (mode == Mode::Mark && j != selected)
            continue;
        // Fills and pens are kept per pair, not per series, so they are looked up by j. A missing
        // entry or one of kind 0 leaves out that part of the disc.
        ChartFill fill;
        ChartPen pen;
        const bool filled = GetFillEntry(chart.seriesFills, j, &fill) && fill.kind != 0;
        const bool framed = GetPenEntry(chart.seriesPens, j, &pen) && pen.fill.kind != 0;
        // Counting down paints point 1 last, so within a pair the earlier points lie on top.
        for (int32_t n = PointCount(chart); n >= 1; --n) {
            const Rect disc = DiscOf(PointCentre(chart, j, n));
            switch (mode) {
            case Mode::Draw:
                if (filled && SetFillFromSpec(fill))
                    FillCurrentOval(disc);
                if (framed) {
                    (void)SetPenFromSpec(pen);   // the lines need the pen, not its width
                    FrameCurrentOval(disc);
                }
                break;
            case Mode::Mark: MarkRect(disc); break;
            case Mode::HitTest:
                if (TbPtInRect(point, disc))
                    return j;
                break;
            case Mode::Measure: break;
            }
        }
    }
    return 0;
}

// The tip of the point under the mouse (pair j, point n): the category
// of the point, " * " and the pair's legend text, " : " and the radius and
// the angle ("r / a") as the tip flags choose them, with the pair's part
// and the point's disc; nothing when no point is under the mouse.
void PolarDataTip(const ChartRecord& chart, ChartTipMessage& m)
{
    // Cleared first, so a caller that gets no hit sees an empty text and part 0. Where discs
    // overlap, the lowest pair wins, as in the hit test, and within it the highest point number.
    m.text[0] = 0;
    m.part = 0;
    m.rect = {};
    for (int16_t j = 1; j <= PairCount(chart); ++j) {
        for (int32_t n = PointCount(chart); n >= 1; --n) {
            const Rect disc = DiscOf(PointCentre(chart, j, n));
            if (!TbPtInRect(m.point, disc))
                continue;
            std::string text;
            unsigned char piece[256] = {};
            const uint8_t flags = chart.dataLabels.flags;
            if ((flags & 1) != 0) {
                ValueElementText(chart.categories, n, piece);
                text.append(reinterpret_cast<const char*>(piece + 1), piece[0]);
            }
            if ((flags & 2) != 0) {
                // A separator is added only when an earlier piece was asked for. All three flags
                // give, for example, "May * Speed-Course : 5 / 90"; flag 4 alone gives "5 / 90".
                if ((flags & 1) != 0)
                    text += " * ";
                if (const LegendEntry* entry = LegendEntryAt(chart, j); entry != nullptr && entry->text != nullptr)
                    text.append(*entry->text, size_t(TbGetHandleSize(entry->text)));
            }
            if ((flags & 4) != 0) {
                if ((flags & 3) != 0)
                    text += " : ";
                // Both in the tip's value format.
                const auto value = [&](int16_t s) {
                    const SeriesEntry* entry = SeriesAt(chart.series, s);
                    return entry != nullptr
                        ? FormatChartValue(chart.dataLabels.valueFormat, GetValueAsReal(kScaleLinear, n, entry->values))
                        : std::string();
                };
                text += value(int16_t(2 * j - 1)) + " / " + value(int16_t(2 * j));
            }
            // The text is length-prefixed, with the length in byte 0, so it is cut at 255 bytes.
            m.text[0] = uint8_t(std::min<size_t>(text.size(), 255));
            std::memcpy(m.text + 1, text.data(), m.text[0]);
            m.part = (int32_t(kPartSeries) << 16) | j;
            m.rect = disc;
            return;
        }
    }
}

// Layout calls this after storing both label rectangles. DrawPolarChart clips to the result, so
// anything outside it is not painted.
void PolarBounds(ChartRecord& chart)
{
    Rect bounds = AxisPartsBoundsOfPlot(chart);
    UniteLegendWithBounds(&bounds, chart);
    chart.layoutRect = bounds;
}

// Only the radii count; the angles have no scale. The first value seeds both ends, so 0 is not
// forced into the range: radii 3 and 7 give 3 to 7. Without points both ends are 0.
void ComputePolarRange(ChartRecord& chart)
{
    double minimum = 0;
    double maximum = 0;
    bool any = false;
    for (int16_t j = 1; j <= PairCount(chart); ++j) {
        for (int32_t n = 1; n <= PointCount(chart); ++n) {
            const double v = SeriesValue(chart, int16_t(2 * j - 1), n, chart.scaleKind);
            minimum = any ? std::min(minimum, v) : v;
            maximum = any ? std::max(maximum, v) : v;
            any = true;
        }
    }
    chart.dataMinimum = minimum;
    chart.dataMaximum = maximum;
}

void LayOutPolarChart(ChartRecord& chart, int16_t width, int16_t height)
{
    // The plot is a square as wide as the shorter side, so the circle stays round: 300 by 200
    // gives 200 by 200. Very small frames are raised to kLeastSide.
    const int16_t side = std::max<int16_t>(kLeastSide, std::min(width, height));
    chart.plotFrame = { 0, 0, side, side };
    for (int axis = 0; axis < 2; ++axis) {
        chart.axisLines[axis].hit = {};
        chart.axisLabels[axis].rect = {};
        chart.axisTitles[axis].rect = {};
    }
    Rect bounds = {};
    AxisOverlapCallback callback;
    callback.measure = &MeasurePolarLabels;
    // The radial axis runs from the centre to the rim, hence half the side. The value labels are
    // measured again afterwards, because measuring during scaling may stop at the first overlap.
    ScaleValueAxis(&callback, &bounds, side >> 1, kValueSpacing, chart);
    PolarValueLabels(false, nullptr, &bounds, chart);
    chart.axisLabels[1].rect = bounds;
    Rect angles = {};
    (void)PolarAngleLabels(chart, Mode::Measure, {}, &angles);   // only the bounds are wanted
    chart.axisLabels[0].rect = angles;
    PolarBounds(chart);
    chart.changed = 1;
}

// Lays the chart out again at its present plot size. The plot is already square, so repeating this
// does not shrink it.
void RelayoutPolarChart(ChartRecord& chart)
{
    const Rect& plot = chart.plotFrame;
    LayOutPolarChart(chart, int16_t(plot.right - plot.left), int16_t(plot.bottom - plot.top));
}

void RelayoutPolarChartInFrame(ChartRecord& chart)
{
    LayOutInChartRect(chart, false, [&](int16_t w, int16_t h) { LayOutPolarChart(chart, w, h); });
}

void DrawPolarChart(ChartRecord& chart)
{
    const ChartPenState pen = SavePenState();
    PenNormal();
    void* outer = SaveChartClip();
    Rect clip = chart.layoutRect;
    clip.bottom = int16_t(clip.bottom + 1);
    clip.right = int16_t(clip.right + 1);
    ClipChartTo(clip);
    int16_t secondLast = 0;
    int16_t last = 0;
    // The rings come before the spokes because they supply the radii where the spokes start. The
    // points follow the grid and the value labels, so their discs lie over them.
    DrawPolarRings(chart, &secondLast, &last);
    DrawPolarSpokes(chart, secondLast, last);
    PolarValueLabels(true, nullptr, nullptr, chart);
    (void)PolarPoints(chart, Mode::Draw, {}, 0);   // drawing finds nothing
    (void)PolarAngleLabels(chart, Mode::Draw, {}, nullptr);   // drawing finds nothing
    if (chart.legend.shown != 0)
        LayoutOrDrawLegend(true, chart);
    RestoreChartClip(outer);
    RestorePenState(pen);
}

// Answers the kind of part in the upper 16 bits and its index in the lower, or 0 for nothing. The
// points are tested before the radial labels because the label rectangle is a union that includes
// the gaps between labels; tested first, it would hide the discs inside it. Index 1 means the
// radial labels and 0 the angle labels, and MarkPolarSelection relies on the same numbers.
int32_t HitTestPolarChart(const ChartRecord& chart, Point point)
{
    if (chart.legend.shown != 0 && TbPtInRect(point, LegendRectInChart(chart)))
        return int32_t(kPartLegend) << 16;
    const int16_t pair = PolarPoints(chart, Mode::HitTest, point, 0);
    if (pair != 0)
        return (int32_t(kPartSeries) << 16) | pair;
    if (TbPtInRect(point, chart.axisLabels[1].rect))
        return (int32_t(kPartTickLabels) << 16) | 1;
    if (PolarAngleLabels(chart, Mode::HitTest, point, nullptr))
        return int32_t(kPartTickLabels) << 16;
    return 0;
}

// The legend's handles; the radial labels' (around their union) or each
// angle label's; every point of the selected pair with its handles.
void MarkPolarSelection(const ChartRecord& chart)
{
    switch (chart.selectedKind) {
    case kPartLegend: MarkLegend(chart); break;
    case kPartTickLabels:
        if (chart.selectedIndex == 1)
            MarkRect(chart.axisLabels[1].rect);
        else if (chart.selectedIndex == 0)
            (void)PolarAngleLabels(chart, Mode::Mark, {}, nullptr);   // marking finds nothing
        break;
    case kPartSeries: (void)PolarPoints(chart, Mode::Mark, {}, chart.selectedIndex); break;   // marking finds nothing
    default: break;
    }
}

// Converts the length-prefixed text of one element into a string, leaving out the length byte.
std::string ElementText(Handle array, int32_t n)
{
    unsigned char text[256];
    ValueElementText(array, n, text);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// Makes the common record fit a polar chart, with one fill, pen and legend entry per pair. Both
// refusals come before anything is changed here; a later memory error can leave the tables resized
// and only some legend texts built.
int16_t InitPolarOptions(PolarChartRecord& polar)
{
    ChartRecord& chart = polar.common;
    if (chart.scaleKind == kScaleDate)
        return kErrDateScale;
    if (SeriesCount(chart.series) < 2)
        return kErrNoPair;
    const int16_t pairs = PairCount(chart);
    OSErr err = SizeSeriesTables(chart, pairs, false);
    if (err == 0)
        err = SetLegendEntryCount(chart, pairs);
    if (err != 0)
        return err;
    for (int16_t j = 1; j <= pairs; ++j) {
        LegendEntry* entry = LegendEntryAt(chart, j);
        // A text marked as typed is kept; only the others are built from the series names.
        if (entry->typed != 0)
            continue;
        const std::string a = ElementText(chart.seriesNames, 2 * j - 1);
        const std::string b = ElementText(chart.seriesNames, 2 * j);
        // Names "Speed" and "Course" give "Speed-Course"; if one name is empty, the other stands
        // alone without the hyphen.
        std::string text = a.empty() ? b : b.empty() ? a : a + "-" + b;
        if (text.size() > 255)
            text.resize(255);
        if (entry->text != nullptr)
            TbDisposeHandle(entry->text);
        // The old handle is disposed of first and the field is overwritten even on failure, so the
        // entry is left with null rather than a handle already released.
        entry->text = ChartNewHandle(int32_t(text.size()));
        if (entry->text == nullptr)
            return ChartMemoryError();
        std::memcpy(*entry->text, text.data(), text.size());
    }
    CopyFillsToLegendEntries(chart);
    // With a single pair, its legend text is taken out of the tips.
    if (pairs < 2)
        chart.dataLabels.flags = uint8_t(chart.dataLabels.flags & ~2);
    chart.gridLines[0].major.shown = 1;
    chart.gridLines[1].major.shown = 1;
    chart.version = kRecordVersion;
    polar.option = 0;
    ComputePolarRange(chart);
    return 0;
}

} // namespace

// Answers 0 for a null handle or another chart type, which lets the two functions below use it as
// their guard.
int16_t PolarPairCount(Handle chart)
{
    if (chart == nullptr || ChartOf(chart)->type != kChartPolar)
        return 0;
    return PairCount(*ChartOf(chart));
}

bool PolarPointPosition(Handle chart, int16_t pair, int32_t point, Point* out)
{
    // The order of the tests matters: for a null or foreign chart the pair count is 0, so the pair
    // test already fails and PointCount is not reached. On false, out is not written.
    if (pair < 1 || pair > PolarPairCount(chart) || point < 1 || point > PointCount(*ChartOf(chart)))
        return false;
    *out = PointCentre(*ChartOf(chart), pair, point);
    return true;
}

// Gives the same centre and radius that the spokes use, in the coordinates of the plot frame. On
// false neither output is written.
bool PolarCircle(Handle chart, Point* centre, int16_t* radius)
{
    if (PolarPairCount(chart) < 1)
        return false;
    *centre = SpokeCentre(ChartOf(chart)->plotFrame);
    *radius = OuterRadius(ChartOf(chart)->plotFrame);
    return true;
}

int16_t PolarTypeProc(ChartArea* area, int16_t message, intptr_t parameter, int32_t* result, Handle chart)
{
    if (message == kChartMsgCreate) {
        // The record must have its full size before PolarOf reaches the option, so this comes
        // before everything else.
        const int16_t err = SetChartRecordSize2D(chart, int32_t(sizeof(PolarChartRecord)));
        if (err != 0)
            return err;
        const int16_t initErr = InitPolarOptions(PolarOf(chart));
        if (initErr == 0 && parameter != 0) {
            Handle stored = reinterpret_cast<Handle>(parameter);
            if (TbGetHandleSize(stored) >= kStoredOptions) {
                const auto* bytes = reinterpret_cast<const uint8_t*>(*stored);
                // Replaces the default 0 set by InitPolarOptions. The high byte comes first,
                // whatever the machine's byte order: bytes 1 and 2 give 258. The stored handle is
                // only read here, not disposed of.
                PolarOf(chart).option = int16_t((bytes[0] << 8) | bytes[1]);
            }
        }
        return initErr;
    }
    if (message == kChartMsgStoreData) {
        auto* out = reinterpret_cast<Handle*>(parameter);
        if (out == nullptr)
            return 0;
        // The new handle goes to the caller through out. Its byte order must match what creation
        // reads above.
        Handle stored = ChartNewHandle(kStoredOptions);
        if (stored == nullptr)
            return kTbMemFullErr;
        auto* bytes = reinterpret_cast<uint8_t*>(*stored);
        bytes[0] = uint8_t(uint16_t(PolarOf(chart).option) >> 8);
        bytes[1] = uint8_t(PolarOf(chart).option);
        *out = stored;
        return 0;
    }
    ChartRecord& record = PolarOf(chart).common;
    int16_t err = 0;
    switch (message) {
    case kChartMsgRelease: break;
    case kChartMsgMayBecome:
        // The same two refusals as in InitPolarOptions, made on the common part alone and without
        // changing the chart.
        err = record.scaleKind == kScaleDate ? kErrDateScale : SeriesCount(record.series) < 2 ? kErrNoPair : int16_t(0);
        break;
    case kChartMsgDraw: DrawPolarChart(record); break;
    case kChartMsgMark: MarkPolarSelection(record); break;
    case kChartMsgEdit:
        // The result is set to 1 only when the legend was really dragged; otherwise it keeps the
        // value the caller gave it.
        if (DragLegendOfPart(area, parameter, record)) {
            RelayoutPolarChart(record);
            if (result != nullptr)
                *result = 1;
        }
        break;
    case kChartMsgRectChanged: RelayoutPolarChartInFrame(record); break;
    case kChartMsgRecompute:
        // The range must be renewed before the layouts, which fit the axis to the chart's data.
        ComputePolarRange(record);
        RelayoutPolarChart(record);
        RelayoutPolarChartInFrame(record);
        break;
    case kChartMsgBounds: PolarBounds(record); break;
    case kChartMsgIsHorizontal:
        if (result != nullptr)
            *result = 0;
        break;
    case kChartMsgHitTest:
        if (result != nullptr) {
            // The point arrives packed, vertical in the upper 16 bits and horizontal in the lower:
            // 0x00320064 is v 50, h 100. The casts to 16 bits restore negative coordinates.
            const Point point = { int16_t(uint32_t(parameter) >> 16), int16_t(parameter & 0xFFFF) };
            *result = HitTestPolarChart(record, point);
        }
        break;
    case kChartMsgTip:
        if (parameter != 0)
            PolarDataTip(record, *reinterpret_cast<ChartTipMessage*>(parameter));
        break;
    case kChartMsgUndoPart:
        if (AnswerUndoPartMessage(record, result))
            RelayoutPolarChart(record);
        break;
    // The tips' settings.
    case kChartMsgGetLabelFormats:
    case kChartMsgSetLabelFormats: err = CommonPartMessage(area, message, parameter, result, chart); break;
    default:
        // Part attribute messages get the shared handling; any other unknown message is answered
        // as unsupported.
        err = IsPartAttributeMessage(message) ? CommonPartMessage(area, message, parameter, result, chart) : kChartErrUnsupported;
        break;
    }
    return err;
}

} // namespace plotwell
