/*
 * Draws, lays out and hit-tests a chart of curves that each pair an x array with a y array, and
 * answers the chart messages for it. The common record has room for one value scale, which is y;
 * the x scale sits beside it and is swapped in while the shared scaling code runs. Recomputing
 * goes from data ranges to regression lines to layout. Drawing, marking, hit testing and tips then
 * map every point afresh from the two scales and the plot frame, so the layout has to be current
 * before any of them.
 */
#include "chart/charts/XYChart.h"

#include "chart/charts/ChartData.h"
#include "chart/charts/ChartPens.h"
#include "chart/charts/ChartScaling.h"
#include "chart/charts/ChartTypes.h"
#include "chart/charts/ColumnChart.h"
#include "chart/charts/ValueLabel.h"
#include "chart/module/ChartMemory.h"
#include "chart/objects/ChartPartMessages.h"

#include "framework/core/ExtendedReal.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace plotwell {

namespace {

constexpr int16_t kRecordVersion = 2;
constexpr int16_t kErrNotNumbers = 66;
constexpr int16_t kErrNoCurve = 29;
constexpr int16_t kLabelGap = 5;
constexpr int16_t kValueSpacing = 16;
constexpr int16_t kHitSlop = 3;
constexpr int16_t kMarkerHalf = 3;
// Half the side of the square that a label is placed against. It is larger than kMarkerHalf, so a
// label beside the point clears the marker.
constexpr int16_t kLabelSpot = 9;
// The arrowhead's length along the line and its half width across it. Their squares add up to 100,
// so each slanted side is 10 pixels long.
constexpr double kArrowLength = 9.23879532;
constexpr double kArrowWing = 3.82683432;
constexpr int32_t kStoredOptions = 110;
// XYTypeProc reads this byte before the other options, because the shared x values decide how
// series are counted.
constexpr int32_t kStoredSharedX = 96;

// The chart's handle must already have the size of XYChartRecord, which the create message sees
// to. The reference points into the block and does not survive a move of it.
XYChartRecord& XYOf(Handle chart)
{
    return *reinterpret_cast<XYChartRecord*>(*chart);
}

// Without shared x values a curve takes two series, and an odd one at the end is left out: 5
// series give 2 curves.
int16_t CurveCount(const XYChartRecord& xy)
{
    const int16_t series = SeriesCount(xy.common.series);
    return xy.sharedX != 0 ? series : int16_t(series >> 1);
}

// The first series sets the number of points for every curve.
int32_t PointCount(const XYChartRecord& xy)
{
    const SeriesEntry* first = SeriesAt(xy.common.series, 1);
    return first != nullptr ? ValueCount(first->values) : 0;
}

// Series run x, y, x, y unless x is shared: curve 2 then has its x in series 3 and its y in series
// 4. With shared x values, curve 2 is series 2 and its x values are the categories.
Handle ArrayOf(const XYChartRecord& xy, int16_t curve, int axis)
{
    if (xy.sharedX != 0 && axis == 0)
        return xy.common.categories;
    const int16_t n = xy.sharedX != 0 ? curve : int16_t(2 * curve - 1 + axis);
    const SeriesEntry* entry = SeriesAt(xy.common.series, n);
    return entry != nullptr ? entry->values : nullptr;
}

// Value n of a curve's x (axis 0) or y (axis 1) under its axis's scale; a
// raw reading of a logarithmic axis is the plain value.
double GetXYValue(const XYChartRecord& xy, int16_t curve, int axis, int32_t n, bool raw)
{
    Handle array = ArrayOf(xy, curve, axis);
    // An array shorter than the first one reads as 0 past its end, so callers may run to
    // PointCount for every curve.
    if (array == nullptr || n > ValueCount(array))
        return 0;
    uint8_t kind = axis == 0 ? xy.x.kind : xy.common.scaleKind;
    if (raw && kind == kScaleLog)
        kind = kScaleLinear;
    // What is not finite counts as 0, which keeps ranges, sums and pixel positions finite.
    const double v = GetValueAsReal(kind, n, array);
    return std::isfinite(v) ? v : 0.0;
}

// The scale kind of an axis from its values' type; false for what is no
// number, date or time.
bool ScaleKindOf(Handle array, bool shared, uint8_t* kind)
{
    if (array == nullptr)
        return false;
    switch (ValueType(array)) {
    case kValueReal:
    case kValueInteger:
    case kValueLong: *kind = kScaleLinear; return true;
    // A time is refused as a shared x array but accepted as a curve's own x or y. The kind is set
    // either way, so callers must look at the answer first.
    case kValueTime: *kind = kScaleLinear; return !shared;
    case kValueDate: *kind = kScaleDate; return true;
    default: return false;
    }
}

// Every curve must hold usable types, but the first one alone decides the scale kinds. With no
// curve the two results are left unset.
int16_t TestXYData(const XYChartRecord& xy, uint8_t* xKind, uint8_t* yKind)
{
    if (CurveCount(xy) < 1)
        return kErrNoCurve;
    *xKind = kScaleLinear;
    *yKind = kScaleLinear;
    for (int16_t i = 1; i <= CurveCount(xy); ++i) {
        uint8_t kx = 0;
        uint8_t ky = 0;
        if (!ScaleKindOf(ArrayOf(xy, i, 0), xy.sharedX != 0, &kx) || !ScaleKindOf(ArrayOf(xy, i, 1), false, &ky))
            return kErrNotNumbers;
        if (i == 1) {
            *xKind = kx;
            *yKind = ky;
        }
    }
    return 0;
}

// Both axes' data ranges: from 0 (a date axis from the first value) to
// take in every point.
void ComputeXYRanges(XYChartRecord& xy)
{
    for (int axis = 0; axis < 2; ++axis) {
        const uint8_t kind = axis == 0 ? xy.x.kind : xy.common.scaleKind;
        double minimum = 0;
        double maximum = 0;
        // Day numbers lie far from 0, so a range starting there would squeeze the dates together
        // at one end.
        if (kind == kScaleDate && PointCount(xy) > 0)
            minimum = maximum = GetXYValue(xy, 1, axis, 1, false);
        for (int16_t i = 1; i <= CurveCount(xy); ++i) {
            for (int32_t n = 1; n <= PointCount(xy); ++n) {
                const double v = GetXYValue(xy, i, axis, n, false);
                // Starting from 0 keeps 0 in the range of other axes: values 3 and 8 give 0 to 8,
                // and -2 and 8 give -2 to 8.
                minimum = std::min(minimum, v);
                maximum = std::max(maximum, v);
            }
        }
        if (axis == 0) {
            xy.x.dataMinimum = minimum;
            xy.x.dataMaximum = maximum;
        } else {
            xy.common.dataMinimum = minimum;
            xy.common.dataMaximum = maximum;
        }
    }
}

// The field is cleared too, so a second call does nothing and no reader finds a freed table.
void DisposeRegression(XYChartRecord& xy)
{
    if (xy.regression != nullptr)
        TbDisposeHandle(xy.regression);
    xy.regression = nullptr;
}

// Fits a least-squares line to each curve. The old table goes first, so switching the lines off,
// or failing to get memory, leaves none.
void BuildRegressionTable(XYChartRecord& xy)
{
    DisposeRegression(xy);
    if (xy.regressionShown == 0)
        return;
    const int16_t curves = CurveCount(xy);
    const int32_t points = PointCount(xy);
    Handle table = ChartNewHandle(int32_t(curves) * int32_t(sizeof(XYRegression)));
    // The means divide by the number of points, so a chart without points gets no table.
    if (table == nullptr || points < 1) {
        if (table != nullptr)
            TbDisposeHandle(table);
        return;   // no table, no lines
    }
    for (int16_t i = 1; i <= curves; ++i) {
        double sx = 0;
        double sy = 0;
        for (int32_t n = 1; n <= points; ++n) {
            // The values are read under the axes' scales, so the fit is a straight line on the
            // axes as they are drawn, logarithmic ones included.
            sx += GetXYValue(xy, i, 0, n, false);
            sy += GetXYValue(xy, i, 1, n, false);
        }
        const double mx = sx / points;
        const double my = sy / points;
        double vx = 0;
        double sxy = 0;
        for (int32_t n = 1; n <= points; ++n) {
            const double x = GetXYValue(xy, i, 0, n, false);
            const double y = GetXYValue(xy, i, 1, n, false);
            vx += (x - mx) * (x - mx);
            sxy += x * y;
        }
        vx /= points;
        XYRegression record = {};
        record.meanX = mx;
        // With all x values equal the slope has no value. The record keeps meanX for an upright
        // line and its slope and intercept stay 0.
        if (vx == 0) {
            record.vertical = 1;
        } else {
            // Covariance over variance. Points (0, 1), (1, 3) and (2, 5) have means 1 and 3, a
            // product mean of 13/3 and a variance of 2/3, which gives slope 2 and intercept 1.
            record.slope = (sxy / points - mx * my) / vx;
            record.intercept = my - record.slope * mx;
        }
        // The table is addressed in bytes, and curves count from 1.
        std::memcpy(*table + (i - 1) * int32_t(sizeof(XYRegression)), &record, sizeof record);
    }
    xy.regression = table;
}

// --- the x scale, kept beside the common record's value scale ---

void SwapScale(XYChartRecord& xy)
{
    // Between the two calls, code that works on the common record's value scale works on x. A
    // scale field that the shared scaling reads or writes has to be in this list, or x would use
    // the one of y.
    ChartRecord& c = xy.common;
    XYScale& x = xy.x;
    std::swap(c.scaleKind, x.kind);
    std::swap(c.autoMinimum, x.autoMinimum);
    std::swap(c.autoMaximum, x.autoMaximum);
    std::swap(c.autoMinor, x.autoMinor);
    std::swap(c.autoMajor, x.autoMajor);
    std::swap(c.dataMinimum, x.dataMinimum);
    std::swap(c.dataMaximum, x.dataMaximum);
    std::swap(c.axisMinimum, x.axisMinimum);
    std::swap(c.axisMaximum, x.axisMaximum);
    std::swap(c.minorUnit, x.minorUnit);
    std::swap(c.minorStep, x.minorStep);
    std::swap(c.majorUnit, x.majorUnit);
    std::swap(c.majorStep, x.majorStep);
    std::swap(c.pixelsPerUnit, x.pixelsPerUnit);
}

// A copy of the scale fields that the x drawing needs, taken from either home of the x scale: its
// own record normally, the common record while the scales are swapped. It goes stale with the next
// layout, so it is made anew for each use.
struct ScaleView {
    uint8_t kind;
    uint8_t autoMajor;
    double axisMinimum;
    double axisMaximum;
    int16_t minorUnit;
    double minorStep;
    int16_t majorUnit;
    double majorStep;
    double pixelsPerUnit;
};

ScaleView ViewOf(const ChartRecord& c)
{
    return { c.scaleKind, c.autoMajor, c.axisMinimum, c.axisMaximum, c.minorUnit, c.minorStep, c.majorUnit, c.majorStep,
        c.pixelsPerUnit };
}

ScaleView ViewOf(const XYScale& x)
{
    return { x.kind, x.autoMajor, x.axisMinimum, x.axisMaximum, x.minorUnit, x.minorStep, x.majorUnit, x.majorStep,
        x.pixelsPerUnit };
}

// Values below the minimum, and NaN through the negated test, land on the edge at 0. The cap at
// 32000 keeps the distance within 16 bits; a value above the maximum still runs past the far edge.
int32_t Pixels(double offset, double pixelsPerUnit)
{
    const double p = offset * pixelsPerUnit;
    if (!(p > 0))
        return 0;
    return int32_t(std::min(p, 32000.0));
}

// Unclipped: a value below the minimum lies beyond the edge.
int32_t SignedPixels(double offset, double pixelsPerUnit)
{
    const double p = offset * pixelsPerUnit;
    // Only NaN differs from itself; it would pass through the clamp and has no integer value.
    if (!(p == p))
        return 0;
    return int32_t(std::clamp(p, -32000.0, 32000.0));
}

// Counts from the left, or from the right on a reversed axis. With the plot from 50 to 250, a
// minimum of 10 and 2 pixels per unit, the value 15 maps to 60, or to 240 when reversed.
int16_t MapH(const ChartRecord& c, const ScaleView& x, double value, bool clip = true)
{
    const int32_t dx = clip ? Pixels(value - x.axisMinimum, x.pixelsPerUnit) : SignedPixels(value - x.axisMinimum, x.pixelsPerUnit);
    return int16_t(c.axisLines[0].reversed != 0 ? c.plotFrame.right - dx : c.plotFrame.left + dx);
}

// Vertical coordinates grow downwards, so larger values are taken off the bottom edge unless the
// axis is reversed.
int16_t MapV(const ChartRecord& c, double value, bool clip = true)
{
    const int32_t dy = clip ? Pixels(value - c.axisMinimum, c.pixelsPerUnit) : SignedPixels(value - c.axisMinimum, c.pixelsPerUnit);
    return int16_t(c.axisLines[1].reversed != 0 ? c.plotFrame.top + dy : c.plotFrame.bottom - dy);
}

// Walks the x steps of a set (major or minor) while inside the plot.
template <typename Visit>
void WalkXSteps(const ChartRecord& c, const ScaleView& x, bool major, Visit visit)
{
    const Rect& plot = c.plotFrame;
    const auto inside = [&](int16_t h) { return h >= plot.left && h <= plot.right; };
    // Each whole number is a power of ten, and minor steps add the logarithms of 1 to 9: from 2, i
    // = 3 gives 2.477, which stands for 300. Leaving the plot ends only the current decade, and
    // the outer limit ends the walk.
    if (x.kind == kScaleLog) {
        const int m = major ? 1 : 9;
        for (double f = x.axisMinimum; f <= x.axisMaximum + 1e-9; f += 1) {
            for (int i = 1; i <= m; ++i) {
                const int16_t h = MapH(c, x, f + std::log10(double(i)));
                if (!inside(h))
                    break;
                visit(h, f + std::log10(double(i)), 0);
            }
        }
        return;
    }
    const double step = major ? x.majorStep : x.minorStep;
    const int16_t unit = major ? x.majorUnit : x.minorUnit;
    // A step of 0, below 0 or NaN would never reach the maximum.
    if (!(step > 0))
        return;
    double v = x.axisMinimum;
    int32_t day = FirstAxisDay(x.axisMinimum);
    // Bounds the walk when the step is tiny against the range.
    for (int guard = 0; guard < 10000; ++guard) {
        const double position = x.kind == kScaleDate ? double(day) : v;
        const int16_t h = MapH(c, x, position);
        // The tolerance grows with the maximum, so rounding in the repeated sums does not lose the
        // last step.
        if (position > x.axisMaximum + 1e-9 * std::max(1.0, std::fabs(x.axisMaximum)) || !inside(h))
            break;
        visit(h, v, day);
        if (x.kind == kScaleDate) {
            // The step is cut to whole units, so one below 1 becomes 0. A day that does not
            // advance ends the walk.
            const int32_t next = AddDateUnits(day, unit, int32_t(step));
            if (next <= day)
                break;
            day = next;
        } else {
            v = TidyValue(v + step);
        }
    }
}

// The x labels below (or above) the plot, each centred on its step: drawn
// or measured; the overlap test of the x scaling.
void XYXAxisLabels(bool draw, bool* tooDense, Rect* bounds, const ChartRecord& c, const ScaleView& x)
{
    // Both results are reset before the test for hidden labels, so a caller gets "not dense" and
    // an empty box then.
    if (tooDense != nullptr)
        *tooDense = false;
    if (bounds != nullptr)
        *bounds = {};
    const AxisLabelRecord& labels = c.axisLabels[0];
    if (labels.position == 0)
        return;
    // The style has to be in force before the metrics and widths are taken.
    ApplyTextStyle(labels.text);
    const ChartFontMetrics metrics = CurrentFontMetrics();
    const int16_t lineHeight = int16_t(metrics.ascent + metrics.descent);
    Rect previous = {};
    int index = 0;
    bool stop = false;
    WalkXSteps(c, x, true, [&](int16_t h, double v, int32_t day) {
        // The walk cannot be ended from inside, so after a stop the remaining steps are passed
        // over.
        if (stop)
            return;
        ++index;
        const std::string text = AxisStepText(x.kind, v, day);
        const int16_t width = ChartTextWidth(reinterpret_cast<const unsigned char*>(text.data()), int32_t(text.size()));
        // The top comes from the label record: the plot's own top while the layout measures, the
        // final place once the layout is done.
        int16_t top = labels.rect.top;
        // Style 4 staggers the labels, every odd one a line lower. That happens only in drawing;
        // the measured box gets the extra line once, after the walk.
        if (labels.style == 4 && draw && (index % 2) == 1)
            top = int16_t(top + lineHeight);
        const Rect rect = { top, int16_t(h - width / 2), int16_t(top + lineHeight), int16_t(h - width / 2 + width) };
        if (draw)
            DrawChartText(rect.left, int16_t(top + metrics.ascent), reinterpret_cast<const unsigned char*>(text.data()),
                int32_t(text.size()));
        if (bounds != nullptr)
            UniteChartRects(bounds, rect);
        // Each label is compared with the one before it. The test works in both directions, so it
        // holds on a reversed axis as well.
        if (tooDense != nullptr && index > 1 && !IsEmptyChartRect(previous) && rect.left < previous.right
            && previous.left < rect.right) {
            *tooDense = true;
            // An automatic step can still be changed, so the rest need not be measured. A fixed
            // step stays, and the box must then take in all the labels.
            if (x.autoMajor != 0)
                stop = true;
        }
        previous = rect;
    });
    if (!draw && labels.style == 4 && bounds != nullptr && !IsEmptyChartRect(*bounds))
        bounds->bottom = int16_t(bounds->bottom + lineHeight);
}

// The overlap callback of the x scaling: the record holds the x scale then.
void MeasureXLabels(void*, bool* tooDense, Rect* bounds, ChartRecord& chart)
{
    // Takes the x scale from the common record, so it is right only between the two SwapScale
    // calls of LayOutXYChart.
    XYXAxisLabels(false, tooDense, bounds, chart, ViewOf(chart));
}

// Draws one set of upright lines across the plot's full height. A hidden set or a pen without a
// fill leaves the pen state untouched.
void DrawXGridLines(const XYChartRecord& xy, bool major)
{
    const ChartRecord& c = xy.common;
    const GridLineSet& set = major ? c.gridLines[0].major : c.gridLines[0].minor;
    if (set.shown == 0 || set.pen.fill.kind == 0)
        return;
    const ChartPenState saved = SavePenState();
    (void)SetPenFromSpec(set.pen);   // the lines need the pen, not its width
    WalkXSteps(c, ViewOf(xy.x), major, [&](int16_t h, double, int32_t) {
        MoveToCentred(h, c.plotFrame.top);
        LineToCentred(h, c.plotFrame.bottom);
    });
    RestorePenState(saved);
}

// The x grid lines of a set marked (a handle at both ends of each) or
// hit (a point within 2 pixels of one).
bool ProcessXGridLines(const XYChartRecord& xy, bool major, bool mark, Point point)
{
    const ChartRecord& c = xy.common;
    const GridLineSet& set = major ? c.gridLines[0].major : c.gridLines[0].minor;
    if (set.shown == 0)
        return false;
    bool hit = false;
    WalkXSteps(c, ViewOf(xy.x), major, [&](int16_t h, double, int32_t) {
        if (mark) {
            PaintHandle(h, c.plotFrame.top);
            PaintHandle(h, c.plotFrame.bottom);
        } else if (std::abs(point.h - h) <= 2) {
            hit = true;
        }
    });
    return hit;
}

void DrawXAxisLine(const XYChartRecord& xy)
{
    const ChartRecord& c = xy.common;
    const AxisLineRecord& line = c.axisLines[0];
    if (line.pen.fill.kind == 0)
        return;
    const ChartPenState saved = SavePenState();
    const int16_t w = SetPenFromSpec(line.pen);
    MoveToCentred(c.plotFrame.left, line.position);
    LineToCentred(c.plotFrame.right, line.position);
    // Minor ticks come first, so major ones lie over them where both fall on a step.
    for (int set = 0; set < 2; ++set) {
        const uint8_t style = set == 0 ? line.minorTick : line.majorTick;
        int16_t a = 0;
        int16_t b = 0;
        const int16_t y = line.position;
        // Style 1 puts the ticks above the line, 2 below it and 3 across it. The pen's width w is
        // added to the outer reach so that a thick line does not swallow them, and other styles go
        // straight on to the next set.
        switch (style) {
        case 1: a = int16_t(y - w - 3); b = y; break;
        case 2: a = y; b = int16_t(y + w + 3); break;
        case 3: a = int16_t(y + PenOffset() - 3); b = int16_t(y + w + PenOffset() + 2); break;
        default: continue;
        }
        WalkXSteps(c, ViewOf(xy.x), set == 1, [&](int16_t h, double, int32_t) {
            MoveToCentred(h, a);
            LineToCentred(h, b);
        });
    }
    RestorePenState(saved);
}

// --- the legend ---

std::string ElementText(Handle array, int32_t n)
{
    // The text arrives as a Pascal string, with its length in the first byte.
    unsigned char text[256];
    ValueElementText(array, n, text);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

int16_t SetXYLegendTexts(XYChartRecord& xy)
{
    ChartRecord& chart = xy.common;
    const int16_t count = CurveCount(xy);
    OSErr err = SetLegendEntryCount(chart, count);
    if (err != 0)
        return err;
    for (int16_t i = 1; i <= count; ++i) {
        LegendEntry* entry = LegendEntryAt(chart, i);
        // A text the user typed stays; only derived names are written again.
        if (entry->typed != 0)
            continue;
        // With shared x values the name is the series' own. Otherwise both names are joined, so
        // curve 2 reads as name 3, a hyphen and name 4.
        std::string text = xy.sharedX != 0 ? ElementText(chart.seriesNames, i)
                                           : ElementText(chart.seriesNames, 2 * i - 1) + "-" + ElementText(chart.seriesNames, 2 * i);
        if (text.size() > 255)
            text.resize(255);
        if (entry->text != nullptr)
            TbDisposeHandle(entry->text);
        entry->text = ChartNewHandle(int32_t(text.size()));
        // The field already holds the null result here, so a failure leaves no pointer to the text
        // freed above.
        if (entry->text == nullptr)
            return ChartMemoryError();
        std::memcpy(*entry->text, text.data(), text.size());
    }
    return 0;
}

// --- the curves ---

enum class Mode { Draw, Mark, HitTest };

// The vertical coordinate comes first in a Point. Values below an axis's minimum are drawn at the
// edge, because the mapping clips them.
Point MapPoint(const XYChartRecord& xy, const ScaleView& x, int16_t curve, int32_t n)
{
    return { MapV(xy.common, GetXYValue(xy, curve, 1, n, false)), MapH(xy.common, x, GetXYValue(xy, curve, 0, n, false)) };
}

// The angle points from the tip back along the line, and the two wings sit across the line at the
// base of the head.
void DrawArrowhead(Point previous, Point tip, const ChartFill& colour)
{
    const double dh = previous.h - tip.h;
    // A vertical line has no quotient, so its angle is a quarter turn, down or up depending on
    // where the previous point lies.
    double angle = dh != 0 ? std::atan(double(previous.v - tip.v) / dh) : (previous.v > tip.v ? 1.5707963 : -1.5707963);
    // The arc tangent covers half a circle only. With the previous point at the left, half a turn
    // is added: from h 0 to a tip at h 100 the base lands at h 90.
    if (dh < 0)
        angle += 3.1415927;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double bh = std::trunc(tip.h + kArrowLength * c);
    const double bv = std::trunc(tip.v + kArrowLength * s);
    const Point wings[3] = { tip, { int16_t(std::trunc(bv + kArrowWing * c)), int16_t(std::trunc(bh - kArrowWing * s)) },
        { int16_t(std::trunc(bv - kArrowWing * c)), int16_t(std::trunc(bh + kArrowWing * s)) } };
    if (SetFillFromSpec(colour))
        FillPolygonPoints(wings, 3);
}

void DrawMarker(uint8_t marker, const Rect& r, const ChartFill& fill, const ChartPen& pen)
{
    switch (marker) {
    case kXYMarkerOval:
        if (fill.kind != 0 && SetFillFromSpec(fill))
            FillCurrentOval(r);
        if (pen.fill.kind != 0) {
            (void)SetPenFromSpec(pen);   // the lines need the pen, not its width
            FrameCurrentOval(r);
        }
        break;
    case kXYMarkerSquare:
        // The fill reaches one pixel further right and down, to the column and row on which the
        // frame's far edges run.
        if (fill.kind != 0)
            FillRectWithSpec({ r.top, r.left, int16_t(r.bottom + 1), int16_t(r.right + 1) }, fill);
        if (pen.fill.kind != 0) {
            (void)SetPenFromSpec(pen);   // the lines need the pen, not its width
            FrameRectCentred(r);
        }
        break;
    case kXYMarkerAsterisk:
        // The strokes take the fill's colour and the curve's pen is not used, so a curve without a
        // fill shows no asterisk.
        if (fill.kind != 0) {
            ChartPen star;
            star.fill = fill;
            (void)SetPenFromSpec(star);   // the lines need the pen, not its width
            // The diagonals start one pixel inside the corners, which makes them about as long as
            // the upright and level strokes: 5.7 pixels against 6.
            MoveToCentred(int16_t(r.left + 1), int16_t(r.top + 1));
            LineToCentred(int16_t(r.right - 1), int16_t(r.bottom - 1));
            MoveToCentred(int16_t(r.right - 1), int16_t(r.top + 1));
            LineToCentred(int16_t(r.left + 1), int16_t(r.bottom - 1));
            const int16_t h = int16_t((r.left + r.right) / 2);
            const int16_t v = int16_t((r.top + r.bottom) / 2);
            MoveToCentred(h, r.top);
            LineToCentred(h, r.bottom);
            MoveToCentred(r.left, v);
            LineToCentred(r.right, v);
        }
        break;
    default: break;
    }
}

bool RegressionEnds(const XYChartRecord& xy, int16_t curve, Point* a, Point* b)
{
    // False when the lines are off, no table was built or the table ends before this curve, so
    // callers need no check of their own.
    if (xy.regressionShown == 0 || xy.regression == nullptr
        || TbGetHandleSize(xy.regression) < curve * int32_t(sizeof(XYRegression)))
        return false;
    XYRegression record;
    std::memcpy(&record, *xy.regression + (curve - 1) * int32_t(sizeof(XYRegression)), sizeof record);
    const ChartRecord& c = xy.common;
    // The ends lie at the limits of the x axis. They are mapped without clipping, since pulling
    // one end to the plot's edge would tilt the line.
    double x1 = xy.x.axisMinimum;
    double x2 = xy.x.axisMaximum;
    double y1 = record.slope * x1 + record.intercept;
    double y2 = record.slope * x2 + record.intercept;
    // An upright line stands at the mean x value and runs over the whole y axis.
    if (record.vertical != 0) {
        x1 = x2 = record.meanX;
        y1 = c.axisMinimum;
        y2 = c.axisMaximum;
    }
    const ScaleView x = ViewOf(xy.x);
    *a = { MapV(c, y1, false), MapH(c, x, x1, false) };
    *b = { MapV(c, y2, false), MapH(c, x, x2, false) };
    return true;
}

// Consecutive points in one pixel column join by vertical lines that cover
// the column from their lowest to their highest point: a run of them is
// drawn as its first point, its two extremes and its last point.
void CompressColumnRuns(std::vector<Point>* line)
{
    std::vector<Point>& points = *line;
    // Works in place: a run never writes more points than it has read, so the output cannot
    // overtake the input.
    size_t out = 0;
    for (size_t i = 0; i < points.size();) {
        size_t end = i + 1;
        int16_t low = points[i].v;
        int16_t high = points[i].v;
        while (end < points.size() && points[end].h == points[i].h) {
            low = std::min(low, points[end].v);
            high = std::max(high, points[end].v);
            ++end;
        }
        const Point first = points[i];
        const Point last = points[end - 1];
        // Four points or fewer would not get shorter. Heights 5, 9, 2, 7, 6 in one column become
        // 5, 2, 9, 6, which covers the same pixels and leaves through the same point.
        if (end - i <= 4) {
            for (size_t k = i; k < end; ++k)
                points[out++] = points[k];
        } else {
            points[out++] = first;
            points[out++] = { low, first.h };
            points[out++] = { high, first.h };
            points[out++] = last;
        }
        i = end;
    }
    points.resize(out);
}

// Draws, marks or hit-tests the curves; answers the curve hit (0 none).
int16_t XYCurves(const XYChartRecord& xy, Mode mode, Point point, int16_t selected)
{
    const ChartRecord& c = xy.common;
    const ScaleView x = ViewOf(xy.x);
    const int32_t points = PointCount(xy);
    std::vector<Point> line;
    for (int16_t i = 1; i <= CurveCount(xy); ++i) {
        // Marking concerns the selected curve alone; the other modes visit every curve.
        if (mode == Mode::Mark && i != selected)
            continue;
        ChartFill fill;
        ChartPen pen;
        // A missing entry leaves an empty fill or pen, and the tests on its kind then skip that
        // part.
        if (!GetFillEntry(c.seriesFills, i, &fill))
            fill = {};
        if (!GetPenEntry(c.seriesPens, i, &pen))
            pen = {};
        line.clear();
        Point previous = {};
        for (int32_t n = 1; n <= points; ++n) {
            const Point p = MapPoint(xy, x, i, n);
            const Rect r = { int16_t(p.v - kMarkerHalf), int16_t(p.h - kMarkerHalf), int16_t(p.v + kMarkerHalf),
                int16_t(p.h + kMarkerHalf) };
            switch (mode) {
            case Mode::Draw:
                DrawMarker(xy.marker, r, fill, pen);
                // Points are collected here and joined after the loop, so the connecting line is
                // one polygon drawn over the curve's markers.
                if (xy.line != kXYLineNone && pen.fill.kind != 0) {
                    line.push_back(p);
                    if (xy.line == kXYLineArrow && n > 1)
                        DrawArrowhead(previous, p, pen.fill);
                }
                break;
            case Mode::Mark: MarkRect(r); break;
            case Mode::HitTest:
                // Both edges count as inside, and a chart without markers answers only to its
                // lines.
                if (xy.marker != kXYMarkerNone && point.h >= r.left && point.h <= r.right && point.v >= r.top
                    && point.v <= r.bottom)
                    return i;
                // The first point has no predecessor, so segments start at the second.
                if (n > 1 && xy.line != kXYLineNone && HitSegment(point, previous, p))
                    return i;
                break;
            }
            previous = p;
        }
        // A single point makes no line. The shortening happens only here, so marks and hit tests
        // still see every point.
        if (mode == Mode::Draw && line.size() > 1) {
            CompressColumnRuns(&line);
            (void)SetPenFromSpec(pen);   // the lines need the pen, not its width
            FramePolygonPoints(line.data(), int32_t(line.size()), false);
        }
        Point a;
        Point b;
        // Regression lines have no marks of their own. A hit on one answers its curve, and it is
        // drawn in the curve's fill colour.
        if (mode != Mode::Mark && RegressionEnds(xy, i, &a, &b)) {
            if (mode == Mode::HitTest && HitSegment(point, a, b))
                return i;
            if (mode == Mode::Draw) {
                ChartPen thin;
                thin.fill = fill;
                thin.width = 1024;
                (void)SetPenFromSpec(thin);   // the lines need the pen, not its width
                MoveToCentred(a.h, a.v);
                LineToCentred(b.h, b.v);
            }
        }
    }
    return 0;
}

// The point labels: drawn, marked, hit-tested (the curve hit) or measured.
int16_t XYPointLabels(const XYChartRecord& xy, Mode mode, bool measure, Point point, int16_t selected, Rect* bounds)
{
    const ChartRecord& c = xy.common;
    if (bounds != nullptr)
        *bounds = {};
    // Position 0 means no labels; the box has already been emptied for the caller.
    if (c.valueLabels.position == 0)
        return 0;
    const ScaleView x = ViewOf(xy.x);
    for (int16_t j = 1; j <= CurveCount(xy); ++j) {
        if (mode == Mode::Mark && j != selected)
            continue;
        ChartTextStyle style;
        // A curve without a style entry keeps the font in force, which is why the metrics are read
        // after this.
        if (GetTextStyleEntry(c.valueLabelStyles, j, &style))
            ApplyTextStyle(style);
        const ChartFontMetrics metrics = CurrentFontMetrics();
        ChartFill fill;
        const bool filled = GetFillEntry(c.valueLabelFills, j, &fill);
        for (int32_t n = 1; n <= PointCount(xy); ++n) {
            std::string text;
            // The pair is read raw, so logarithmic axes show plain numbers. Contents other than
            // the value and the category leave the text empty and give no label here.
            if (c.valueLabels.content == kLabelValue) {
                text = "(" + FormatLabelReal(GetXYValue(xy, j, 0, n, true)) + " ; "
                    + FormatLabelReal(GetXYValue(xy, j, 1, n, true)) + ")";
            } else if (c.valueLabels.content == kLabelCategory) {
                text = ElementText(c.categories, n);
            }
            if (text.empty())
                continue;
            const Point p = MapPoint(xy, x, j, n);
            // A square around the point stands in for the bar that PlaceValueLabel expects, so its
            // position codes work for points too.
            const Rect spot = { int16_t(p.v - kLabelSpot), int16_t(p.h - kLabelSpot), int16_t(p.v + kLabelSpot),
                int16_t(p.h + kLabelSpot) };
            // Measuring runs in Draw mode with drawing turned off, so that it takes in every
            // curve.
            const bool draw = mode == Mode::Draw && !measure;
            const Rect box = PlaceValueLabel(false, false, draw, text, metrics, filled && draw ? &fill : nullptr, spot, c);
            if (mode == Mode::Mark)
                MarkRect(box);
            if (mode == Mode::HitTest && TbPtInRect(point, box))
                return j;
            if (bounds != nullptr)
                UniteChartRects(bounds, box);
        }
    }
    return 0;
}

// --- layout and drawing ---

void XYBounds(XYChartRecord& xy)
{
    // Unites the axis parts, the point labels and the legend into the layout rectangle.
    // DrawXYChart clips to that rectangle, so a part left out of it would be cut off.
    ChartRecord& chart = xy.common;
    Rect bounds = AxisPartsBoundsOfPlot(chart);
    if (chart.valueLabels.position != 0) {
        Rect labels;
        (void)XYPointLabels(xy, Mode::Draw, true, {}, 0, &labels);   // only the bounds are wanted
        UniteChartRects(&bounds, labels);
    }
    UniteLegendWithBounds(&bounds, chart);
    chart.layoutRect = bounds;
}

void LayOutXYChart(XYChartRecord& xy, int16_t width, int16_t height)
{
    ChartRecord& chart = xy.common;
    // The plot is laid out from the point 0, 0, with top and left first in the rectangle, and the
    // other parts take their places from it.
    chart.plotFrame = { 0, 0, height, width };
    const Rect& plot = chart.plotFrame;
    // Clears the places of an earlier layout, so that a part not placed this time leaves nothing
    // behind in the bounds.
    for (int axis = 0; axis < 2; ++axis) {
        chart.axisLines[axis].hit = {};
        chart.axisLabels[axis].rect = {};
        chart.axisTitles[axis].rect = {};
    }
    // The x scale for the plot's width, its labels below the plot.
    AxisLabelRecord& xLabels = chart.axisLabels[0];
    // Gives the labels a provisional top to be measured at; only their height and horizontal
    // extent are used later.
    xLabels.rect = plot;
    Rect bounds = {};
    AxisOverlapCallback callback;
    callback.measure = &MeasureXLabels;
    // From here to the second swap the common record holds the x scale, which ScaleValueAxis fits
    // to the plot's width.
    SwapScale(xy);
    ScaleValueAxis(&callback, &bounds, width, kValueSpacing, chart);
    // These two cases take the box from a measurement of their own. Hidden labels get an empty one
    // from it, which is tested further down.
    if (chart.scaleKind == kScaleLog || xLabels.position == 0)
        MeasureXLabels(nullptr, nullptr, &bounds, chart);
    SwapScale(xy);
    // The y scale beside the plot, then the x axis line at the crossing value.
    LayoutValueAxisOfPlot(chart);
    AxisLineRecord& xLine = chart.axisLines[0];
    // A crossing value outside the axis puts the line on the plot's nearest edge.
    const int16_t y = std::clamp<int16_t>(MapV(chart, chart.crossingValue), plot.top, plot.bottom);
    xLine.position = y;
    xLine.hit = { int16_t(y - kHitSlop), plot.left, int16_t(y + kHitSlop), plot.right };
    // Hidden labels get a box without size, which unions ignore.
    if (IsEmptyChartRect(bounds)) {
        xLabels.rect = { plot.top, plot.left, plot.top, plot.left };
    } else {
        // The labels keep clear of the plot and of the axis line's hit band. With the plot's
        // bottom and the line both at 200, the band ends at 203 and the labels start at 208.
        Rect beside = plot;
        UniteChartRects(&beside, xLine.hit);
        const int16_t h = int16_t(bounds.bottom - bounds.top);
        // The sides stay as measured, since each label is centred on its step; only the height at
        // which the box stands changes.
        xLabels.rect = bounds;
        if (xLabels.position == 2) {
            xLabels.rect.bottom = int16_t(beside.top - kLabelGap);
            xLabels.rect.top = int16_t(xLabels.rect.bottom - h);
        } else {
            xLabels.rect.top = int16_t(beside.bottom + kLabelGap);
            xLabels.rect.bottom = int16_t(xLabels.rect.top + h);
        }
    }
    PlaceAxisTitleOfPlot(1, chart);
    PlaceAxisTitleOfPlot(0, chart);
    XYBounds(xy);
    // Set at the end of every layout.
    chart.changed = 1;
}

void RelayoutXYChart(XYChartRecord& xy)
{
    // The layout overwrites this frame, but the width and height are worked out and passed by
    // value before it does.
    const Rect& plot = xy.common.plotFrame;
    LayOutXYChart(xy, int16_t(plot.right - plot.left), int16_t(plot.bottom - plot.top));
}

void RelayoutXYChartInFrame(XYChartRecord& xy)
{
    // LayOutInChartRect chooses the plot's size for the chart's rectangle, and the callback makes
    // a full layout for the size it is given.
    LayOutInChartRect(xy.common, false, [&](int16_t w, int16_t h) { LayOutXYChart(xy, w, h); });
}

// For changed data. The ranges must come first, because the scales are fitted to them; a plain
// change of place or size needs only the relayout.
void RecomputeXYChart(XYChartRecord& xy)
{
    ComputeXYRanges(xy);
    BuildRegressionTable(xy);
    RelayoutXYChart(xy);
    RelayoutXYChartInFrame(xy);
}

void DrawXYChart(XYChartRecord& xy)
{
    ChartRecord& chart = xy.common;
    const ChartPenState pen = SavePenState();
    PenNormal();
    void* outer = SaveChartClip();
    Rect clip = chart.layoutRect;
    // The clip is one pixel larger at the right and bottom, so lines on the layout's far edges are
    // not lost.
    clip.bottom = int16_t(clip.bottom + 1);
    clip.right = int16_t(clip.right + 1);
    ClipChartTo(clip);
    // From back to front: background, grids, frame and axes, titles, curves, point labels and the
    // legend on top. HitTestXYChart asks for labels and curves before grid lines for the same
    // reason.
    DrawPlotBackgroundOfPlot(chart);
    DrawXGridLines(xy, false);
    DrawXGridLines(xy, true);
    DrawXAxisLine(xy);
    XYXAxisLabels(true, nullptr, nullptr, chart, ViewOf(xy.x));
    DrawValueGridLinesOfPlot(chart, false);
    DrawValueGridLinesOfPlot(chart, true);
    DrawPlotFrameOfPlot(chart);
    DrawValueAxisLineOfPlot(chart);
    DrawValueAxisLabelsOfPlot(chart);
    DrawAxisTitleOfPlot(0, chart);
    DrawAxisTitleOfPlot(1, chart);
    (void)XYCurves(xy, Mode::Draw, {}, 0);   // drawing finds nothing
    if (chart.valueLabels.position != 0)
        (void)XYPointLabels(xy, Mode::Draw, false, {}, 0, nullptr);   // drawing finds nothing
    if (chart.legend.shown != 0)
        LayoutOrDrawLegend(true, chart);
    RestoreChartClip(outer);
    RestorePenState(pen);
}

int32_t HitTestXYChart(const XYChartRecord& xy, Point point)
{
    const ChartRecord& chart = xy.common;
    // The parts around the plot are asked first, then labels, curves, grid lines and at last the
    // plot itself. The answer holds the part's kind in the upper 16 bits and its index in the
    // lower, and 0 means that nothing was hit.
    const int32_t around = HitTestPartsAroundPlot(chart, point);
    if (around != 0)
        return around;
    const int16_t label = XYPointLabels(xy, Mode::HitTest, false, point, 0, nullptr);
    if (label != 0)
        return (int32_t(kPartValueLabels) << 16) | label;
    const int16_t curve = XYCurves(xy, Mode::HitTest, point, 0);
    if (curve != 0)
        return (int32_t(kPartSeries) << 16) | curve;
    // The rectangle test leaves out the right and bottom edges, so the frame is widened by one to
    // take in its border.
    Rect plot = chart.plotFrame;
    plot.bottom = int16_t(plot.bottom + 1);
    plot.right = int16_t(plot.right + 1);
    if (!TbPtInRect(point, plot))
        return 0;
    // Major lines are asked first, since a minor step can fall on the same place. Index 1 stands
    // for the y lines and 0 for the x lines, as MarkXYSelection expects.
    for (const bool major : { true, false }) {
        const int32_t kind = major ? kPartMajorGrid : kPartMinorGrid;
        if (HitValueGridLines(chart, major, point))
            return (kind << 16) | 1;
        if (ProcessXGridLines(xy, major, false, point))
            return kind << 16;
    }
    return int32_t(kPartPlot) << 16;
}

// Grid lines with their handles (index 1 the y lines, 0 the x lines), the
// selected curve's markers and its labels, or the common marks.
void MarkXYSelection(const XYChartRecord& xy)
{
    const ChartRecord& chart = xy.common;
    const int16_t index = chart.selectedIndex;
    switch (chart.selectedKind) {
    case kPartMajorGrid:
    case kPartMinorGrid:
        if (index == 1)
            MarkValueGridLines(chart, chart.selectedKind == kPartMajorGrid);
        else if (index == 0)
            (void)ProcessXGridLines(xy, chart.selectedKind == kPartMajorGrid, true, {});   // marking finds nothing
        break;
    case kPartSeries: (void)XYCurves(xy, Mode::Mark, {}, index); break;   // marking finds nothing
    case kPartValueLabels: (void)XYPointLabels(xy, Mode::Mark, false, {}, index, nullptr); break;   // marking finds nothing
    default: MarkPart(chart, nullptr); break;
    }
}

// Sets up a chart that has just become this type. Stored options, when there are some, are laid
// over the result afterwards by RestoreXYOptions.
int16_t InitXYOptions(XYChartRecord& xy)
{
    ChartRecord& chart = xy.common;
    // Has to be read before the type is overwritten below: both kinds of chart end as kChartXY,
    // and only this flag still tells them apart.
    xy.sharedX = chart.type == kChartXYShared ? 1 : 0;
    // Cleared before anything can fail, so a later release message does not free whatever the
    // enlarged record held.
    xy.regression = nullptr;
    uint8_t xKind = 0;
    uint8_t yKind = 0;
    const int16_t test = TestXYData(xy, &xKind, &yKind);
    if (test != 0)
        return test;
    chart.type = kChartXY;
    // Resets the whole x scale, so the kind found by the test is put in afterwards.
    xy.x = {};
    xy.x.kind = xKind;
    chart.scaleKind = yKind;
    const int16_t curves = CurveCount(xy);
    // The tables are sized by curves and not by series, which are twice as many when x is not
    // shared.
    OSErr err = SizeSeriesTables(chart, curves, true);
    if (err == 0)
        err = SetXYLegendTexts(xy);
    if (err != 0)
        return err;
    CopyFillsToLegendEntries(chart);
    // Bit 2 puts the curve's name into tips, which tells nothing when there is only one curve.
    if (curves < 2)
        chart.dataLabels.flags = uint8_t(chart.dataLabels.flags & ~2);
    chart.depthH = 0;
    chart.depthV = 0;
    chart.gridLines[0].major.shown = 0;
    chart.gridLines[1].major.shown = 0;
    // All four x settings start automatic, so the first layout picks limits and steps from the
    // ranges computed next.
    xy.x.autoMinimum = xy.x.autoMaximum = xy.x.autoMinor = xy.x.autoMajor = 1;
    xy.x.minorUnit = xy.x.majorUnit = kUnitNumber;
    ComputeXYRanges(xy);
    xy.requestWord = 0;
    xy.marker = kXYMarkerOval;
    xy.line = kXYLineNone;
    xy.regressionShown = 0;
    chart.version = kRecordVersion;
    return 0;
}

// --- the stored options: 110 bytes, most significant byte first, the
// reals in the 10-byte extended form ---

void Put16(uint8_t* at, int16_t v)
{
    // Goes through the unsigned type, so negative numbers keep their bits: -2 is stored as FF FE,
    // and Get16 gives -2 back.
    at[0] = uint8_t(uint16_t(v) >> 8);
    at[1] = uint8_t(v);
}

int16_t Get16(const uint8_t* at)
{
    return int16_t((at[0] << 8) | at[1]);
}

// Puts the options into a new handle, which passes to the caller. Without a place for the handle
// it does nothing and reports success.
int16_t StoreXYOptions(const XYChartRecord& xy, Handle* out)
{
    if (out == nullptr)
        return 0;
    Handle stored = ChartNewHandle(kStoredOptions);
    if (stored == nullptr)
        return kTbMemFullErr;
    auto* b = reinterpret_cast<uint8_t*>(*stored);
    // The block is cleared first, so bytes no field uses are 0 and equal options give equal
    // blocks.
    std::memset(b, 0, size_t(kStoredOptions));
    const XYScale& x = xy.x;
    b[0] = x.kind;
    Put16(b + 2, xy.requestWord);
    b[4] = x.autoMinimum;
    b[5] = x.autoMaximum;
    b[6] = x.autoMinor;
    b[7] = x.autoMajor;
    // The data range and the pixels per unit are written, but RestoreXYOptions does not read them
    // back, as recomputing derives them from the data and the plot.
    DoubleToExtended80BigEndian(x.dataMinimum, b + 8);
    DoubleToExtended80BigEndian(x.dataMaximum, b + 18);
    DoubleToExtended80BigEndian(x.axisMinimum, b + 28);
    DoubleToExtended80BigEndian(x.axisMaximum, b + 38);
    Put16(b + 48, x.minorUnit);
    DoubleToExtended80BigEndian(x.minorStep, b + 50);
    Put16(b + 60, x.majorUnit);
    DoubleToExtended80BigEndian(x.majorStep, b + 62);
    DoubleToExtended80BigEndian(x.pixelsPerUnit, b + 72);
    DoubleToExtended80BigEndian(x.base, b + 82);
    b[kStoredSharedX] = xy.sharedX;
    b[106] = xy.marker;
    b[107] = xy.line;
    b[108] = xy.regressionShown;
    *out = stored;
    return 0;
}

// Leaves the output as it was when the stored number is infinite or NaN, so callers can set it to
// a fallback beforehand.
bool FiniteReal(const uint8_t* at, double* out)
{
    double v = 0;
    Extended80BigEndianToDouble(at, &v);
    if (!std::isfinite(v))
        return false;
    *out = v;
    return true;
}

// Options out of range keep what the data gave (the shared x values were
// taken before the tables were made).
void RestoreXYOptions(XYChartRecord& xy, Handle stored)
{
    // A block that is too short is ignored as a whole, which keeps every offset below inside it.
    if (TbGetHandleSize(stored) < kStoredOptions)
        return;
    const auto* b = reinterpret_cast<const uint8_t*>(*stored);
    XYScale& x = xy.x;
    // A linear and a logarithmic scale may replace each other, but a date scale only goes with
    // date values, so the stored kind must agree with the data on that.
    if (b[0] <= kScaleDate && (b[0] == kScaleDate) == (x.kind == kScaleDate))
        x.kind = b[0];
    xy.requestWord = Get16(b + 2);
    x.autoMinimum = b[4] != 0 ? 1 : 0;
    x.autoMaximum = b[5] != 0 ? 1 : 0;
    x.autoMinor = b[6] != 0 ? 1 : 0;
    x.autoMajor = b[7] != 0 ? 1 : 0;
    double minimum = x.axisMinimum;
    double maximum = x.axisMaximum;
    // The limits are taken as a pair, and only in rising order. One stored limit beside one from
    // elsewhere could turn the axis round.
    if (FiniteReal(b + 28, &minimum) && FiniteReal(b + 38, &maximum) && minimum < maximum) {
        x.axisMinimum = minimum;
        x.axisMaximum = maximum;
    }
    const int16_t minorUnit = Get16(b + 48);
    const int16_t majorUnit = Get16(b + 60);
    double minorStep = 0;
    double majorStep = 0;
    // The unit and the step belong together, so a bad one discards both.
    if (minorUnit >= kUnitNumber && minorUnit <= kUnitYear && FiniteReal(b + 50, &minorStep) && minorStep > 0) {
        x.minorUnit = minorUnit;
        x.minorStep = minorStep;
    }
    if (majorUnit >= kUnitNumber && majorUnit <= kUnitYear && FiniteReal(b + 62, &majorStep) && majorStep > 0) {
        x.majorUnit = majorUnit;
        x.majorStep = majorStep;
    }
    (void)FiniteReal(b + 82, &x.base);   // a base that is no number keeps its value
    xy.marker = b[106] <= kXYMarkerAsterisk ? b[106] : kXYMarkerOval;
    xy.line = b[107] <= kXYLineArrow ? b[107] : kXYLineNone;
    // Without markers and lines the points would be invisible, so the oval comes back.
    // SetXYOptions keeps the same rule.
    if (xy.marker == kXYMarkerNone && xy.line == kXYLineNone)
        xy.marker = kXYMarkerOval;
    // Only the flag is set; the table is built by the next recompute.
    xy.regressionShown = b[108] != 0 ? 1 : 0;
    xy.common.version = kRecordVersion;
}

void OffsetXY(XYChartRecord&, int16_t, int16_t)
{
    // Every position is computed from the plot frame when it is needed.
}

// A value of a point as its tip shows it: a date on a date axis, else
// the real in the format given.
std::string TipValueText(uint8_t kind, const ValueFormatRef& format, double value)
{
    if (kind != kScaleDate)
        return FormatChartValue(format, value);
    unsigned char text[256] = {};
    DateToText(DayNumberToDate(int32_t(std::trunc(value))), text);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The tip of the point under the mouse (curve i, point n): the category of
// the point, " / " and the curve's legend text, " : " and its x and y
// values ("x * y", read without logarithms) as the tip flags choose them;
// over a curve's line (no point) only the legend text. The part is the
// curve's, the rectangle the point's marker.
void XYDataTip(const XYChartRecord& xy, ChartTipMessage& m)
{
    const ChartRecord& c = xy.common;
    // Emptied first: a part of 0 with no text tells the caller that no curve lies under the mouse.
    m.text[0] = 0;
    m.part = 0;
    m.rect = {};
    const ScaleView x = ViewOf(xy.x);
    int16_t curve = 0;
    int32_t point = 0;
    // The search ends at the first marker hit. Charts without markers skip it and can only show a
    // curve's name.
    for (int16_t i = 1; i <= CurveCount(xy) && point == 0 && xy.marker != kXYMarkerNone; ++i) {
        for (int32_t n = 1; n <= PointCount(xy); ++n) {
            const Point p = MapPoint(xy, x, i, n);
            // One pixel is added at the right and bottom because TbPtInRect leaves those edges
            // out; the area is then the same as in XYCurves.
            const Rect r = { int16_t(p.v - kMarkerHalf), int16_t(p.h - kMarkerHalf), int16_t(p.v + kMarkerHalf + 1),
                int16_t(p.h + kMarkerHalf + 1) };
            if (TbPtInRect(m.point, r)) {
                curve = i;
                point = n;
                m.rect = r;
                break;
            }
        }
    }
    // No marker was hit, so the connecting and regression lines are tried. The point number stays
    // 0, which drops the category and the values from the text.
    if (curve == 0)
        curve = XYCurves(xy, Mode::HitTest, m.point, 0);
    if (curve == 0)
        return;
    std::string text;
    const uint8_t flags = c.dataLabels.flags;
    if ((flags & 1) != 0 && point != 0) {
        unsigned char piece[256] = {};
        ValueElementText(c.categories, point, piece);
        text.append(reinterpret_cast<const char*>(piece + 1), piece[0]);
    }
    if ((flags & 2) != 0) {
        // A separator is added only when the piece before it was asked for. With all three flags a
        // tip reads like "May / Sales : 3 * 7.5".
        if ((flags & 1) != 0 && point != 0)
            text += " / ";
        if (const LegendEntry* entry = LegendEntryAt(c, curve); entry != nullptr && entry->text != nullptr)
            text.append(*entry->text, size_t(TbGetHandleSize(entry->text)));
    }
    if ((flags & 4) != 0 && point != 0) {
        if ((flags & 3) != 0)
            text += " : ";
        text += TipValueText(xy.x.kind, c.dataLabels.xFormat, GetXYValue(xy, curve, 0, point, true)) + " * "
            + TipValueText(c.scaleKind, c.dataLabels.valueFormat, GetXYValue(xy, curve, 1, point, true));
    }
    // The message holds a Pascal string, so the text is cut at 255 characters.
    m.text[0] = uint8_t(std::min<size_t>(text.size(), 255));
    std::memcpy(m.text + 1, text.data(), m.text[0]);
    m.part = (int32_t(kPartSeries) << 16) | curve;
}


} // namespace

int16_t XYCurveCount(Handle chart)
{
    // Null and charts of another type count as 0, so the functions below can range-check against
    // this without tests of their own.
    if (chart == nullptr || ChartOf(chart)->type != kChartXY)
        return 0;
    return CurveCount(XYOf(chart));
}

int32_t XYPointCount(Handle chart)
{
    if (chart == nullptr || ChartOf(chart)->type != kChartXY)
        return 0;
    return PointCount(XYOf(chart));
}

bool XYPointPosition(Handle chart, int16_t curve, int32_t point, Point* out)
{
    // Curves and points count from 1. For a null chart both counts are 0, so every number is
    // refused before the record is touched.
    if (curve < 1 || curve > XYCurveCount(chart) || point < 1 || point > XYPointCount(chart))
        return false;
    const XYChartRecord& xy = XYOf(chart);
    *out = MapPoint(xy, ViewOf(xy.x), curve, point);
    return true;
}

bool XYRegressionOf(Handle chart, int16_t curve, XYRegression* out)
{
    if (curve < 1 || curve > XYCurveCount(chart))
        return false;
    const XYChartRecord& xy = XYOf(chart);
    // The table exists only while regression lines are shown, so a valid curve can still answer
    // false.
    if (xy.regression == nullptr || TbGetHandleSize(xy.regression) < curve * int32_t(sizeof(XYRegression)))
        return false;
    std::memcpy(out, *xy.regression + (curve - 1) * int32_t(sizeof(XYRegression)), sizeof *out);
    return true;
}

// Values out of range fall back to the oval marker or to no line and are not refused.
int16_t SetXYOptions(Handle chart, int16_t marker, int16_t line, int16_t regression)
{
    if (chart == nullptr || ChartOf(chart)->type != kChartXY)
        return kTbParamErr;
    XYChartRecord& xy = XYOf(chart);
    xy.marker = marker >= 0 && marker <= kXYMarkerAsterisk ? uint8_t(marker) : kXYMarkerOval;
    xy.line = line >= 0 && line <= kXYLineArrow ? uint8_t(line) : kXYLineNone;
    if (xy.marker == kXYMarkerNone && xy.line == kXYLineNone)
        xy.marker = kXYMarkerOval;
    // Only the low byte counts, so 256 means off.
    xy.regressionShown = uint8_t(regression & 0xFF) != 0 ? 1 : 0;
    // The table follows the flag before the new layout is made, first at the present plot size and
    // then fitted to the chart's rectangle.
    BuildRegressionTable(xy);
    RelayoutXYChart(xy);
    RelayoutXYChartInFrame(xy);
    return 0;
}

// Dispatches the messages for this chart type. Creating and storing are handled ahead of the
// switch and answer at once.
int16_t XYTypeProc(ChartArea* area, int16_t message, intptr_t parameter, int32_t* result, Handle chart)
{
    // Must come before any use of the record as XYChartRecord: the handle is enlarged first, and
    // only then is XYOf called.
    if (message == kChartMsgCreate) {
        const int16_t err = SetChartRecordSize2D(chart, int32_t(sizeof(XYChartRecord)));
        if (err != 0)
            return err;
        // A stored chart keeps its curves' shared x values.
        Handle stored = reinterpret_cast<Handle>(parameter);
        // The type is changed before InitXYOptions because that function takes the sharing of x
        // values from it. The size test comes before the byte is read.
        if (stored != nullptr && TbGetHandleSize(stored) >= kStoredOptions && (*stored)[kStoredSharedX] != 0)
            ChartOf(chart)->type = kChartXYShared;
        const int16_t initErr = InitXYOptions(XYOf(chart));
        // Stored options are applied only over a complete set of defaults, so what they leave out
        // or get wrong has a usable value.
        if (initErr == 0 && stored != nullptr)
            RestoreXYOptions(XYOf(chart), stored);
        return initErr;
    }
    if (message == kChartMsgStoreData)
        return StoreXYOptions(XYOf(chart), reinterpret_cast<Handle*>(parameter));
    XYChartRecord& xy = XYOf(chart);
    int16_t err = 0;
    switch (message) {
    case kChartMsgRelease: DisposeRegression(xy); break;
    case kChartMsgMayBecome: {
        uint8_t xKind = 0;
        uint8_t yKind = 0;
        err = TestXYData(xy, &xKind, &yKind);
        break;
    }
    case kChartMsgDraw: DrawXYChart(xy); break;
    case kChartMsgMark: MarkXYSelection(xy); break;
    case kChartMsgEdit:
        // A new layout is needed only when the legend was really moved; the result then tells the
        // caller of the change.
        if (DragLegendOfPart(area, parameter, xy.common)) {
            RelayoutXYChart(xy);
            if (result != nullptr)
                *result = 1;
        }
        break;
    // Two 16-bit numbers travel in one parameter and are cut apart as signed values.
    case kChartMsgMoved: OffsetXY(xy, int16_t(uint32_t(parameter) >> 16), int16_t(parameter & 0xFFFF)); break;
    case kChartMsgRectChanged: RelayoutXYChartInFrame(xy); break;
    case kChartMsgRecompute: RecomputeXYChart(xy); break;
    case kChartMsgBounds: XYBounds(xy); break;
    case kChartMsgIsHorizontal:
        if (result != nullptr)
            *result = 0;
        break;
    case kChartMsgHitTest:
        if (result != nullptr) {
            // The upper half is the vertical coordinate, as Point takes that one first.
            const Point point = { int16_t(uint32_t(parameter) >> 16), int16_t(parameter & 0xFFFF) };
            *result = HitTestXYChart(xy, point);
        }
        break;
    // The options: the marker, the connecting line and the regression lines.
    case kChartMsgGetOptions:
        // The order of this list is the one kChartMsgSetOptions reads back: marker, line,
        // regression.
        err = NewChartOptionsList({ xy.marker, xy.line, xy.regressionShown }, reinterpret_cast<Handle*>(parameter));
        break;
    case kChartMsgSetOptions: {
        const auto list = reinterpret_cast<Handle>(parameter);
        // The current settings are passed along as the third argument for each word.
        err = SetXYOptions(chart, ChartOptionsWord(list, 1, xy.marker), ChartOptionsWord(list, 2, xy.line),
            int16_t(ChartOptionsWord(list, 3, xy.regressionShown) & 0xFF));
        break;
    }
    case kChartMsgTip:
        if (parameter != 0)
            XYDataTip(xy, *reinterpret_cast<ChartTipMessage*>(parameter));
        break;
    case kChartMsgUndoPart:
        // An undone part can change sizes, so the chart is laid out again when the message was
        // taken.
        if (AnswerUndoPartMessage(xy.common, result))
            RelayoutXYChart(xy);
        break;
    // The point labels' position, content and format, and the tips' settings.
    case kChartMsgGetValueLabels:
    // Reading, and setting formats used for tips, moves nothing, so no layout follows.
    case kChartMsgGetLabelFormats:
    case kChartMsgSetLabelFormats: err = CommonPartMessage(area, message, parameter, result, chart); break;
    case kChartMsgSetValueLabels:
        err = CommonPartMessage(area, message, parameter, result, chart);
        // Labels count towards the layout rectangle, so a successful change of position or content
        // needs a new layout.
        if (err == 0)
            RelayoutXYChart(xy);
        break;
    default:
        // Messages about the attributes of a part are handled alike for all chart types; anything
        // else is reported as unsupported.
        err = IsPartAttributeMessage(message) ? CommonPartMessage(area, message, parameter, result, chart) : kChartErrUnsupported;
        break;
    }
    return err;
}

} // namespace plotwell
