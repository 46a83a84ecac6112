/*
 * Lays out, draws, marks and hit-tests column charts in a vertical and a horizontal form, and
 * lends its axis, grid, title and legend routines to other callers. Messages enter through
 * ColumnChartProc. A layout puts the plot at the origin, places the axes, computes one rectangle
 * per bar and then the outer bounds; drawing, marking and hit testing read that stored geometry.
 * The axes have to come before the bars, which use the scale and the base line's position. After a
 * change of data or options the chart is laid out again and then fitted to its chart rectangle.
 */
#include "chart/charts/ColumnChart.h"

#include "chart/charts/ChartData.h"
#include "chart/charts/ChartPens.h"
#include "chart/charts/ChartScaling.h"
#include "chart/charts/ChartTypes.h"
#include "chart/charts/ValueLabel.h"
#include "chart/module/ChartMemory.h"
#include "chart/objects/ChartPartMessages.h"

#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace plotwell {

namespace {

constexpr int16_t kLabelGap = 5;
constexpr int16_t kTitleGap = 10;
constexpr int16_t kValueSpacing = 16;
constexpr int16_t kLeastPlotSide = 10;
constexpr int16_t kHitSlop = 3;
constexpr int16_t kSwatchGap = 8;
constexpr int16_t kStackedEntryGap = 6;
constexpr int16_t kSideEntryGap = 14;
constexpr int16_t kRecordVersion = 2;
constexpr int16_t kDefaultGap = 25;
constexpr uint8_t kManyCategoriesLayout = 3;
constexpr int32_t kManyCategories = 10;
// The count takes the first four bytes of this space and the bar rectangles begin after all eight.
// NewBarRectArray sizes the block with this offset and BarAt adds it, so the two must agree.
constexpr int32_t kBarCountBytes = int32_t(sizeof(int64_t));
constexpr uint8_t kStaggeredLabels = 4;

ColumnChartRecord& ColumnOf(Handle chart)
{
    return *reinterpret_cast<ColumnChartRecord*>(*chart);
}

int32_t CategoryCount(const ChartRecord& chart)
{
    return ValueCount(chart.categories);
}

int32_t FirstSeriesCount(const ChartRecord& chart)
{
    const SeriesEntry* first = SeriesAt(chart.series, 1);
    return first != nullptr ? ValueCount(first->values) : 0;
}

bool EmptyRect(const Rect& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

// Absent parts are stored as empty rectangles, and skipping them keeps them from pulling the
// bounds toward their corner. An empty start is replaced instead of merged: a zero rectangle
// united with top 10, left 20, bottom 30, right 40 gives exactly that rectangle, not one reaching
// back to 0, 0.
void UnionNonEmpty(Rect* rect, const Rect& other)
{
    if (EmptyRect(other))
        return;
    if (EmptyRect(*rect)) {
        *rect = other;
        return;
    }
    rect->top = std::min(rect->top, other.top);
    rect->left = std::min(rect->left, other.left);
    rect->bottom = std::max(rect->bottom, other.bottom);
    rect->right = std::max(rect->right, other.right);
}

// Pen widths count 1024 to a pixel, and thin pens still take one pixel: 3072 gives 3, 500 gives 1.
int16_t PenPixels(const ChartPen& pen)
{
    return int16_t(std::max<int32_t>(1, pen.width / 1024));
}

// How far a line reaches beyond the edge it is centred on, for growing bounds. Pens of 1 or 2
// pixels, and a pen without a fill, answer 1; 3 pixels give 2 and 5 pixels give 3.
int16_t PenHalfWidth(const ChartPen& pen)
{
    if (pen.fill.kind == 0)
        return 1;
    const int16_t p = PenPixels(pen);
    return p > 2 ? int16_t((p - 1) / 2 + 1) : int16_t(1);
}

Rect GrowByPen(const Rect& rect, const ChartPen& pen)
{
    if (EmptyRect(rect))
        return rect;
    const int16_t f = PenHalfWidth(pen);
    return { int16_t(rect.top - f), int16_t(rect.left - f), int16_t(rect.bottom + f), int16_t(rect.right + f) };
}

// Fixed 16.16 to the nearest integer, halves away from zero.
int32_t RoundFixed(int32_t value)
{
    // The 64-bit copy lets the half be added and the sign be turned at the ends of the 32-bit
    // range without overflow. 0x18000, which is 1.5, gives 2, and its negative gives -2.
    const int64_t wide = value;
    return int32_t(wide >= 0 ? (wide + 0x8000) >> 16 : -((-wide + 0x8000) >> 16));
}

// A 16.16 width computed in reals, within what the bar arithmetic holds: a
// gap and an overlap read from damaged data can make it endless or no
// number at all.
int32_t SaturatedFixed(double value)
{
    // This limit is just under 16384 pixels in 16.16, so that the sum of two such widths still
    // fits 32 bits.
    constexpr double kMost = 0x3FFFFFFF;
    if (std::isnan(value))
        return 0;
    return int32_t(std::clamp(value, -kMost, kMost));
}

int32_t FixRatio(int32_t numerator, int32_t denominator)
{
    if (denominator == 0)
        return numerator >= 0 ? 0x7FFFFFFF : int32_t(0x80000000u);
    return int32_t((int64_t(numerator) << 16) / denominator);
}

// The flags of ChartPartsBounds.
constexpr int16_t kBoundsPlot = 1;
// First stands for axis 0, the categories, and second for axis 1, the values, in both
// orientations. kBoundsAll is the sum of the seven bits.
constexpr int16_t kBoundsFirstLine = 2;
constexpr int16_t kBoundsSecondLine = 4;
constexpr int16_t kBoundsFirstLabels = 8;
constexpr int16_t kBoundsSecondLabels = 16;
constexpr int16_t kBoundsFirstTitle = 32;
constexpr int16_t kBoundsSecondTitle = 64;
constexpr int16_t kBoundsAll = 127;

// Joins the rectangles of the parts asked for. Layout calls it half way through, so the caller
// must ask for parts that are already placed: labels are set against the plot and their line,
// titles against the labels too. The plot covers both its own place and the one moved by the
// depth: 200 high and 300 wide with depths of 20 across and 10 up, it spans -10 to 200 and 0 to
// 320 before the pen is added.
Rect ChartPartsBounds(int16_t flags, const ChartRecord& chart)
{
    Rect bounds = {};
    if ((flags & kBoundsPlot) != 0) {
        Rect plot = chart.plotFrame;
        if (chart.depthH != 0 || chart.depthV != 0) {
            Rect moved = plot;
            moved.left = int16_t(moved.left + chart.depthH);
            moved.right = int16_t(moved.right + chart.depthH);
            moved.top = int16_t(moved.top - chart.depthV);
            moved.bottom = int16_t(moved.bottom - chart.depthV);
            UnionNonEmpty(&plot, moved);
        }
        UnionNonEmpty(&bounds, GrowByPen(plot, chart.plotPen));
    }
    for (int axis = 0; axis < 2; ++axis) {
        // A line without a pen fill takes no room, although its covered rectangle stays in place
        // for hit testing.
        if ((flags & (axis == 0 ? kBoundsFirstLine : kBoundsSecondLine)) != 0 && chart.axisLines[axis].pen.fill.kind != 0)
            UnionNonEmpty(&bounds, chart.axisLines[axis].hit);
        if ((flags & (axis == 0 ? kBoundsFirstLabels : kBoundsSecondLabels)) != 0)
            UnionNonEmpty(&bounds, chart.axisLabels[axis].rect);
        if ((flags & (axis == 0 ? kBoundsFirstTitle : kBoundsSecondTitle)) != 0)
            UnionNonEmpty(&bounds, chart.axisTitles[axis].rect);
    }
    return bounds;
}

// A block of the size beside the bounds: 1 left of them, 2 right of them.
void PlaceBesideHorizontally(int16_t gap, AxisLabelRecord& labels, const Rect& size, const Rect& bounds)
{
    // Only the horizontal place changes; the measured top and bottom are kept, so the labels stay
    // level with their steps. A block 30 wide at position 1, with bounds starting at -1 and a gap
    // of 5, goes from -36 to -6. Another position code leaves a width of zero, which UnionNonEmpty
    // and EmptyRect treat as no labels.
    const int16_t width = int16_t(size.right - size.left);
    labels.rect = size;
    if (labels.position == 1) {
        labels.rect.right = int16_t(bounds.left - gap);
        labels.rect.left = int16_t(labels.rect.right - width);
    } else if (labels.position == 2) {
        labels.rect.left = int16_t(bounds.right + gap);
        labels.rect.right = int16_t(labels.rect.left + width);
    } else {
        labels.rect.left = labels.rect.right = 0;
    }
}

// 1 below the bounds, 2 above them.
void PlaceBesideVertically(int16_t gap, AxisLabelRecord& labels, const Rect& size, const Rect& bounds)
{
    // The counterpart for labels along a horizontal axis: left and right are kept from the
    // measurement. A block 12 high under bounds that end at 201, with a gap of 5, goes from 206 to
    // 218.
    const int16_t height = int16_t(size.bottom - size.top);
    labels.rect = size;
    if (labels.position == 1) {
        labels.rect.top = int16_t(bounds.bottom + gap);
        labels.rect.bottom = int16_t(labels.rect.top + height);
    } else if (labels.position == 2) {
        labels.rect.bottom = int16_t(bounds.top - gap);
        labels.rect.top = int16_t(labels.rect.bottom - height);
    } else {
        labels.rect.top = labels.rect.bottom = 0;
    }
}

// The vertical position of a value on the axis (the axis's own scale).
// A distance in pixels within what a port's coordinates hold (0 for what
// is no number).
int32_t ClampPixels(double pixels)
{
    // No number differs from itself except a NaN, which must be caught here because neither the
    // clamp nor the conversion to an integer could deal with it.
    if (!(pixels == pixels))
        return 0;
    return int32_t(std::clamp(pixels, -32000.0, 32000.0));
}

// The day a date axis starts on (the day numbers a 32-bit count holds).
int32_t FirstDay(double minimum)
{
    // The comparison is written in the negative so that a NaN, which fails it, also takes the
    // lower limit instead of reaching the conversion.
    if (!(minimum > -2147483647.0))
        return -2147483647;
    return minimum < 2147483647.0 ? int32_t(std::trunc(minimum)) : 2147483647;
}

// Values at or below the axis minimum stand on the edge where the axis starts, while those above
// the maximum may fall beyond the other edge, so callers compare the result with the plot or cut
// it. With a minimum of 0, 2 pixels per unit and a plot from 0 to 200, the value 30 stands at 140,
// or at 60 when the axis is reversed. The grid lines, ticks, labels and bars of the vertical form
// share this one conversion, which keeps them aligned.
int16_t ValuePosition(const ChartRecord& chart, double value)
{
    const double offset = value - chart.axisMinimum;
    const int32_t t = offset > 0 ? std::max<int32_t>(0, ClampPixels(offset * chart.pixelsPerUnit)) : 0;
    const Rect& plot = chart.plotFrame;
    return int16_t(chart.axisLines[1].reversed != 0 ? plot.top + t : plot.bottom - t);
}

// The horizontal position of a value on the value axis of the horizontal
// form (values along the bottom, growing to the right unless reversed).
int16_t ValuePositionAcross(const ChartRecord& chart, double value)
{
    // Same rule as ValuePosition, but measured from the left edge: in a plot from 0 to 300 with 2
    // pixels per unit and a minimum of 0, the value 30 stands at 60, or at 240 when reversed.
    const double offset = value - chart.axisMinimum;
    const int32_t t = offset > 0 ? std::max<int32_t>(0, ClampPixels(offset * chart.pixelsPerUnit)) : 0;
    const Rect& plot = chart.plotFrame;
    return int16_t(chart.axisLines[1].reversed != 0 ? plot.right - t : plot.left + t);
}

// The text of a value-axis step.
void StepLabelText(const ChartRecord& chart, double step, int32_t day, unsigned char* text)
{
    char buffer[64];
    if (chart.scaleKind == kScaleDate) {
        const ChartDate date = DayNumberToDate(day);
        std::snprintf(buffer, sizeof buffer, "%d/%d/%d", date.month, date.day, date.year);
    } else {
        // Steps on a logarithmic scale are exponents, so step 3 is written as 1000. The test
        // against zero replaces a negative zero, which would otherwise print with a minus sign.
        const double value = chart.scaleKind == kScaleLog ? std::pow(10.0, step) : step;
        std::snprintf(buffer, sizeof buffer, "%.10g", value == 0 ? 0.0 : value);
    }
    // The text is returned with its length in the first byte. The buffer holds at most 63
    // characters, so the length fits that byte.
    const size_t length = std::strlen(buffer);
    text[0] = uint8_t(length);
    std::memcpy(text + 1, buffer, length);
}

// A label of the text placed in the reference rectangle: centred on the
// horizontal centre when one is given, else against the side its position
// code faces; on the vertical centre when one is given, else from the top.
// Orientations 2 and 3 turn the text a quarter turn (one line height wide,
// the text's width high).
constexpr uint8_t kTurnedOneWay = 2;
constexpr uint8_t kTurnedOtherWay = 3;

// Both passes over a set of labels go through here, so a label is measured exactly as it is drawn.
// While measuring, the layout has set labels.rect to the plot, and the results mainly tell the
// block's size; while drawing, labels.rect is the block as placed, and the same rules put each
// label inside it.
Rect PlaceLabel(const AxisLabelRecord& labels, const Rect& reference, const int16_t* hCentre, const int16_t* vCentre,
    const ChartFontMetrics& metrics, const unsigned char* text, bool draw)
{
    const int16_t textWidth = ChartTextWidth(text + 1, text[0]);
    const int16_t lineHeight = int16_t(metrics.ascent + metrics.descent);
    const bool turned = labels.style == kTurnedOneWay || labels.style == kTurnedOtherWay;
    const int16_t width = turned ? lineHeight : textWidth;
    const int16_t height = turned ? int16_t(textWidth + 2) : lineHeight;
    // An empty text answers an empty rectangle, which neither widens the bounds nor counts as the
    // widest or tallest label.
    if (text[0] == 0)
        return {};
    Rect rect;
    if (hCentre != nullptr) {
        // A text 31 wide centred on 100 starts at 85 and ends at 116: the half is cut to 15 and
        // the odd pixel goes to the far side.
        rect.left = int16_t(*hCentre - width / 2);
    } else if (turned) {
        rect.left = int16_t((reference.left + reference.right - width) / 2);
    } else if (labels.position == 2) {
        // A block on the far side is aligned at its left edge and others at their right edge, so
        // that the text ends nearest the axis line up in both cases.
        rect.left = reference.left;
    } else {
        rect.left = int16_t(reference.right - width);
    }
    rect.right = int16_t(rect.left + width);
    rect.top = vCentre != nullptr ? int16_t(*vCentre - height / 2) : reference.top;
    rect.bottom = int16_t(rect.top + height);
    if (!draw)
        return rect;
    if (turned) {
        DrawRotatedText(labels.style == kTurnedOtherWay ? 0 : 1, int16_t((rect.left + rect.right) / 2),
            int16_t((rect.top + rect.bottom) / 2), text + 1, text[0]);
    } else {
        DrawChartText(rect.left, int16_t(rect.top + metrics.ascent), text + 1, text[0]);
    }
    return rect;
}

bool RectsIntersect(const Rect& a, const Rect& b)
{
    // Edges that merely touch do not count as an overlap.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The value axis's major steps from its minimum, as its labels stand: the
// value, and the day on a date scale.
struct ValueAxisSteps {
    // Both counters start at the minimum, but Next advances just one: the day on a date scale, the
    // value on the others. The chart is held by reference, so the walker must not outlive it.
    explicit ValueAxisSteps(const ChartRecord& c) : chart(c), v(c.axisMinimum), day(FirstDay(c.axisMinimum)) {}
    // Where the step stands on the scale.
    double Position() const { return chart.scaleKind == kScaleDate ? double(day) : v; }
    // True once the step is past the axis's maximum.
    bool PastMaximum() const
    {
        // The tolerance keeps the last step when repeated additions have pushed it slightly over
        // the maximum. It grows with the maximum: for 1000000 it is 0.001, and for maxima up to 1
        // in size it is 1e-9.
        return Position() > chart.axisMaximum + 1e-9 * std::max(1.0, std::fabs(chart.axisMaximum));
    }
    // On to the next step; false when the scale has none.
    bool Next()
    {
        if (chart.scaleKind == kScaleDate) {
            // Date steps go by calendar units through AddDateUnits rather than by a fixed
            // distance. A result that is not later than the current day would repeat the same
            // step, so it ends the walk.
            const int32_t next = AddDateUnits(day, chart.majorUnit, int32_t(chart.majorStep));
            if (next <= day)
                return false;
            day = next;
        } else {
            if (chart.majorStep <= 0)
                return false;
            v = TidyValue(v + chart.majorStep);
        }
        return true;
    }
    const ChartRecord& chart;
    double v;
    int32_t day;
};

// The value-axis labels: laid out, drawn when asked, and the overlap
// callback of the scaling.
void DrawValueAxisLabels(bool draw, bool* tooDense, Rect* bounds, ChartRecord& chart)
{
    // The outputs are cleared before the first return, so hidden labels report empty bounds and no
    // overlap. Both pointers may be null: drawing passes neither, and the measurement of a scale
    // already chosen passes just the bounds.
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
    ValueAxisSteps step(chart);
    Rect previous = {};
    // The count bounds the work when a step is tiny compared with the axis; normally the maximum
    // or the plot's edge ends the loop first.
    for (int guard = 0; guard < 10000; ++guard) {
        const int16_t y = ValuePosition(chart, step.Position());
        if (step.PastMaximum() || y < plot.top || y > plot.bottom)
            break;
        unsigned char text[256];
        StepLabelText(chart, step.v, step.day, text);
        const Rect rect = PlaceLabel(labels, labels.rect, nullptr, &y, metrics, text, draw);
        if (!EmptyRect(rect) && bounds != nullptr)
            UnionNonEmpty(bounds, rect);
        // Each label is compared with the one before it, hence not on the first turn. With an
        // automatic major step one overlap ends the walk; with a fixed step it goes on, so that
        // the bounds cover all the labels that will be drawn.
        if (tooDense != nullptr && guard > 0 && RectsIntersect(previous, rect)) {
            *tooDense = true;
            if (chart.autoMajor != 0)
                break;
        }
        previous = rect;
        if (!step.Next())
            break;
    }
}

// Adapts the label walk to the callback ScaleValueAxis takes; the first argument is not needed,
// since the chart carries all the state.
void MeasureValueLabels(void*, bool* tooDense, Rect* bounds, ChartRecord& chart)
{
    DrawValueAxisLabels(false, tooDense, bounds, chart);
}

// The category labels, measured (and drawn when asked); answers the label
// frequency that fits.
int16_t ProcessCategoryLabels(bool draw, Rect* bounds, ChartRecord& chart)
{
    *bounds = {};
    const AxisLabelRecord& labels = chart.axisLabels[0];
    if (labels.position == 0)
        return 1;
    ApplyTextStyle(labels.text);
    const ChartFontMetrics metrics = CurrentFontMetrics();
    const int16_t lineHeight = int16_t(metrics.ascent + metrics.descent);
    const Rect& plot = chart.plotFrame;
    const int32_t count = CategoryCount(chart);
    if (count < 1)
        return 1;
    // With categories on the ticks, the first and last ones stand on the plot's edges, so 5
    // categories make 4 intervals; one category still needs an interval of 1. Otherwise each
    // category has a cell and its label stands at the middle: 4 cells in a width of 300 are 75
    // wide, and the first centre, 37.5, rounds to 38.
    const int32_t intervals = chart.categoriesOnTicks != 0 ? std::max<int32_t>(1, count - 1) : count;
    int32_t step = FixRatio(plot.right - plot.left, intervals);
    const int16_t shift = labels.position == 1 ? chart.depthH : int16_t(0);
    // Centres are added up in 16.16 and rounded per label, so the cut in the step does not grow
    // into a visible drift.
    int64_t centre = int64_t(plot.left + shift) << 16;
    if (chart.axisLines[0].reversed != 0) {
        centre = int64_t(plot.right + shift) << 16;
        step = -step;
    }
    if (chart.categoriesOnTicks == 0)
        centre += step >> 1;
    int32_t k = chart.categoryLabelFrequency == 0 ? 1 : chart.categoryLabelFrequency;
    if (k > count)
        k = count;
    const bool measuringAuto = !draw && chart.autoCategoryFrequency != 0;
    if (measuringAuto)
        k = 1;
    int16_t widest = 0;
    for (int32_t i = 1; i <= count; ++i) {
        Rect reference = labels.rect;
        // The lower line is used both while measuring and while drawing, so the measured block
        // already has room for two lines.
        if (labels.style == kStaggeredLabels && (i % 2) == 1)
            reference.top = int16_t(reference.top + lineHeight);
        // The last category is always shown, and a regular one too close before it gives way. With
        // 11 categories and a frequency of 3, labels 1, 4 and 7 are drawn, 10 is left out because
        // only one category follows it, and 11 is drawn.
        const bool shown = k == 1 || ((i - 1) % k == 0 && count - i > k / 2) || i == count;
        unsigned char text[256];
        ValueElementText(chart.categories, i, text);
        const int16_t h = int16_t(RoundFixed(int32_t(centre)));
        // Hidden labels are measured as well, so the bounds and the widest label do not depend on
        // the frequency in force.
        const Rect rect = PlaceLabel(labels, reference, &h, nullptr, metrics, text, draw && shown);
        if (!EmptyRect(rect)) {
            UnionNonEmpty(bounds, rect);
            widest = std::max<int16_t>(widest, int16_t(rect.right - rect.left));
        }
        centre += step;
    }
    if (measuringAuto && widest > 0) {
        // The number of widest labels that fit side by side decides the frequency. With 20
        // categories, a width of 300 and a widest label of 40, 7 fit, and 20 / 7 + 1 gives 3. When
        // not even one fits the answer is 255, which leaves hardly more than the first and last
        // labels. If all fit, the answer is 1.
        const int32_t q = (plot.right - plot.left) / widest;
        if (q < count)
            return q == 0 ? int16_t(255) : int16_t(uint8_t(count / q + 1));
    }
    return 1;
}

// Tick marks across a line at p with pen thickness w.
bool TickExtent(uint8_t style, int16_t p, int16_t w, int16_t* a, int16_t* b)
{
    // The range is worked out as if growing rightward or downward from the line: style 1 runs away
    // from it, style 2 comes before it and style 3 crosses it. Any other style means no ticks, and
    // the outputs are left alone.
    const int16_t o = PenOffset();
    switch (style) {
    case 1: *a = p; *b = int16_t(p + w + 3); return true;
    case 2: *a = int16_t(p - w - 3); *b = p; return true;
    case 3: *a = int16_t(p + o - 3); *b = int16_t(p + w + o + 2); return true;
    default: return false;
    }
}

// The ticks across a vertical axis line at x: left of it for the near
// side (style 1 runs outward), from *from to *to.
bool TicksAcrossVerticalLine(uint8_t style, int16_t x, int16_t w, int16_t* from, int16_t* to)
{
    int16_t a = 0;
    int16_t b = 0;
    // TickExtent's range is mirrored about the line. For a line at 100 that is 1 pixel thick,
    // style 1 gives 100 to 104, which becomes 96 to 100, on the line's left; style 2 becomes 100
    // to 104, on its right.
    if (!TickExtent(style, x, w, &a, &b))
        return false;
    *from = int16_t(2 * x - b);
    *to = int16_t(2 * x - a);
    return true;
}

// The ticks across a horizontal axis line at y: style 1 above it, 2 below
// it, 3 across it.
bool TicksAcrossHorizontalLine(uint8_t style, int16_t y, int16_t w, int16_t* from, int16_t* to)
{
    const int16_t o = PenOffset();
    switch (style) {
    case 1: *from = int16_t(y - w - 3); *to = y; return true;
    case 2: *from = y; *to = int16_t(y + w + 3); return true;
    case 3: *from = int16_t(y + o - 3); *to = int16_t(y + w + o + 2); return true;
    default: return false;
    }
}

void DrawHorizontalLine(int16_t left, int16_t right, int16_t y)
{
    MoveToCentred(left, y);
    LineToCentred(right, y);
}

void DrawVerticalLine(int16_t x, int16_t top, int16_t bottom)
{
    MoveToCentred(x, top);
    LineToCentred(x, bottom);
}

// The positions of a value-axis step set walked across the plot: upward in
// the normal form, to the right in the horizontal form (across set).
struct ValueAxisPlaces {
    bool across;
    int16_t At(const ChartRecord& chart, double value) const
    {
        return across ? ValuePositionAcross(chart, value) : ValuePosition(chart, value);
    }
    bool Outside(const ChartRecord& chart, int16_t p) const
    {
        const Rect& plot = chart.plotFrame;
        // A place exactly on an edge counts as inside, so the steps at the axis's minimum and
        // maximum are visited.
        return across ? (p < plot.left || p > plot.right) : (p < plot.top || p > plot.bottom);
    }
};

// The lines of a logarithmic scale: each decade from the axis minimum, and
// within it 1 (major) or 1 to 9 (minor) times the decade, while inside the plot.
template <typename Visit>
void ProcessLogGridLines(const ChartRecord& chart, bool major, ValueAxisPlaces places, Visit visit)
{
    // The axis runs in exponents: from 0 to 3 it covers 1 to 1000. Within a decade the minor lines
    // stand at the logarithms of 1 to 9, so the line for 20 is at 1 + 0.301. The first minor line
    // of each decade falls on the major one. Leaving the plot ends the current decade's lines, and
    // the maximum ends the outer loop.
    const int m = major ? 1 : 9;
    for (double f = chart.axisMinimum; f <= chart.axisMaximum + 1e-9; f += 1) {
        for (int i = 1; i <= m; ++i) {
            const int16_t p = places.At(chart, f + std::log10(double(i)));
            if (places.Outside(chart, p))
                break;
            visit(p);
        }
    }
}

// Walks the steps of a set (minor or major) of the value axis.
template <typename Visit>
void WalkValueSteps(const ChartRecord& chart, bool major, Visit visit, ValueAxisPlaces places = { false })
{
    // Grid lines are drawn, marked and hit-tested through this walk, and the ticks use it too, so
    // they agree on the places. It follows the same stepping rules as ValueAxisSteps but also
    // serves the minor set and both orientations. The visitor receives a pixel place, not a value.
    // A step of zero or less visits nothing, except on a logarithmic scale, where the step size
    // plays no part.
    const double stepSize = major ? chart.majorStep : chart.minorStep;
    const int16_t unit = major ? chart.majorUnit : chart.minorUnit;
    if (chart.scaleKind == kScaleLog) {
        ProcessLogGridLines(chart, major, places, visit);
        return;
    }
    if (stepSize <= 0)
        return;
    double v = chart.axisMinimum;
    int32_t day = FirstDay(chart.axisMinimum);
    for (int guard = 0; guard < 10000; ++guard) {
        const double position = chart.scaleKind == kScaleDate ? double(day) : v;
        const int16_t p = places.At(chart, position);
        if (position > chart.axisMaximum + 1e-9 * std::max(1.0, std::fabs(chart.axisMaximum)) || places.Outside(chart, p))
            break;
        visit(p);
        if (chart.scaleKind == kScaleDate) {
            const int32_t next = AddDateUnits(day, unit, int32_t(stepSize));
            if (next <= day)
                break;
            day = next;
        } else {
            v = TidyValue(v + stepSize);
        }
    }
}

// The grid lines' modes: drawn, marked with a handle at each end, or
// hit-tested (a point within 2 pixels of a line).
enum class GridMode : uint8_t { kDraw, kMark, kHit };
constexpr int16_t kGridHitSlop = 2;

// The answer has a meaning in hit mode alone; drawing and marking return false. A shown set whose
// pen has no fill is not drawn but can still be hit and marked. Only the distance across the lines
// is tested, so the caller must first make sure the point is in the plot, as HitTestColumnChart
// does.
bool ProcessValueGridLines(const ChartRecord& chart, bool major, GridMode mode = GridMode::kDraw, Point point = {})
{
    const GridLineSet& set = major ? chart.gridLines[1].major : chart.gridLines[1].minor;
    if (set.shown == 0 || (mode == GridMode::kDraw && set.pen.fill.kind == 0))
        return false;
    const Rect& plot = chart.plotFrame;
    if (mode != GridMode::kDraw) {
        bool hit = false;
        WalkValueSteps(chart, major, [&](int16_t y) {
            if (mode == GridMode::kMark) {
                PaintHandle(plot.left, y);
                PaintHandle(plot.right, y);
            } else if (std::abs(point.v - y) <= kGridHitSlop) {
                hit = true;
            }
        });
        return hit;
    }
    const ChartPenState saved = SavePenState();
    (void)SetPenFromSpec(set.pen);   // the lines need the pen, not its width
    WalkValueSteps(chart, major, [&](int16_t y) { DrawHorizontalLine(plot.left, plot.right, y); });
    RestorePenState(saved);
    return false;
}

// Lines stand at the cell edges, both ends included, so n cells give n + 1 lines. The minor set
// divides each cell by the number of series names: 4 categories and 3 names give 12 parts and 13
// lines. With categories on the ticks there is no cell to divide, so there are no minor lines.
bool ProcessCategoryGridLines(const ChartRecord& chart, bool major, GridMode mode = GridMode::kDraw, Point point = {})
{
    const GridLineSet& set = major ? chart.gridLines[0].major : chart.gridLines[0].minor;
    if (set.shown == 0 || (mode == GridMode::kDraw && set.pen.fill.kind == 0))
        return false;
    int32_t n = chart.categoriesOnTicks != 0 ? CategoryCount(chart) - 1 : CategoryCount(chart);
    if (!major) {
        if (chart.categoriesOnTicks != 0)
            return false;
        n = CategoryCount(chart) * ValueCount(chart.seriesNames);
    }
    if (n < 1)
        return false;
    const Rect& plot = chart.plotFrame;
    const int32_t step = FixRatio(plot.right - plot.left, n);
    // Each place is computed from the plot's edge and its own index, so rounding one line does not
    // shift the next.
    const auto lineAt = [&](int32_t i) { return int16_t(RoundFixed((plot.left << 16) + i * step)); };
    if (mode == GridMode::kMark) {
        for (int32_t i = 0; i <= n; ++i) {
            PaintHandle(lineAt(i), plot.top);
            PaintHandle(lineAt(i), plot.bottom);
        }
        return false;
    }
    if (mode == GridMode::kHit) {
        for (int32_t i = 0; i <= n; ++i) {
            if (std::abs(point.h - lineAt(i)) <= kGridHitSlop)
                return true;
        }
        return false;
    }
    const ChartPenState saved = SavePenState();
    (void)SetPenFromSpec(set.pen);   // the lines need the pen, not its width
    for (int32_t i = 0; i <= n; ++i)
        DrawVerticalLine(lineAt(i), plot.top, plot.bottom);
    RestorePenState(saved);
    return false;
}

void DrawValueAxisLine(const ChartRecord& chart)
{
    const AxisLineRecord& line = chart.axisLines[1];
    if (line.pen.fill.kind == 0)
        return;
    const ChartPenState saved = SavePenState();
    const int16_t w = SetPenFromSpec(line.pen);
    const Rect& plot = chart.plotFrame;
    DrawVerticalLine(line.position, plot.top, plot.bottom);
    // Minor ticks come first and major ones second, so a major tick lies on top where the two sets
    // meet. The thickness returned for the pen sets how far the ticks reach.
    for (int set = 0; set < 2; ++set) {
        int16_t from = 0;
        int16_t to = 0;
        if (TicksAcrossVerticalLine(set == 0 ? line.minorTick : line.majorTick, line.position, w, &from, &to))
            WalkValueSteps(chart, set == 1, [&](int16_t y) { DrawHorizontalLine(from, to, y); });
    }
    RestorePenState(saved);
}

void DrawCategoryAxisLine(const ChartRecord& chart)
{
    const AxisLineRecord& line = chart.axisLines[0];
    if (line.pen.fill.kind == 0)
        return;
    const ChartPenState saved = SavePenState();
    const int16_t w = SetPenFromSpec(line.pen);
    const Rect& plot = chart.plotFrame;
    DrawHorizontalLine(plot.left, plot.right, line.position);
    // With cells the ticks stand at the edges between categories; with categories on the ticks
    // they stand at the categories themselves. A single category on the ticks leaves no interval
    // and so no tick.
    const int32_t n = chart.categoriesOnTicks != 0 ? CategoryCount(chart) - 1 : CategoryCount(chart);
    int16_t a = 0;
    int16_t b = 0;
    if (TicksAcrossHorizontalLine(line.majorTick, line.position, w, &a, &b) && n >= 1) {
        const int32_t step = FixRatio(plot.right - plot.left, n);
        for (int32_t i = 0; i <= n; ++i) {
            const int16_t x = int16_t(RoundFixed((plot.left << 16) + i * step));
            DrawVerticalLine(x, a, b);
        }
    }
    RestorePenState(saved);
}

void DrawPlotBackground(const ChartRecord& chart)
{
    if (chart.plotFill.kind == 0)
        return;
    Rect plot = chart.plotFrame;
    // The last row and column of pixels belong to the plot, as they do in the clip of
    // DrawColumnChart and in its hit test.
    plot.bottom = int16_t(plot.bottom + 1);
    plot.right = int16_t(plot.right + 1);
    FillRectWithSpec(plot, chart.plotFill);
}

// The plot's frame, as long along the value axis as the scale reaches.
void DrawPlotFrame(const ChartRecord& chart, bool across = false)
{
    if (chart.plotPen.fill.kind == 0)
        return;
    // The frame is drawn as long as the scale reaches and is cut to the plot. With 2 pixels per
    // unit and an axis from 0 to 90, the length is 180; in a plot 200 high the frame starts 20
    // pixels below the top, or ends 20 above the bottom when the values are reversed.
    Rect frame = chart.plotFrame;
    const int16_t length = int16_t(std::max<int32_t>(0, ClampPixels((chart.axisMaximum - chart.axisMinimum) * chart.pixelsPerUnit)));
    if (across && chart.axisLines[1].reversed != 0)
        frame.left = int16_t(std::max<int32_t>(frame.left, frame.right - length));
    else if (across)
        frame.right = int16_t(std::min<int32_t>(frame.right, frame.left + length));
    else if (chart.axisLines[1].reversed != 0)
        frame.bottom = int16_t(std::min<int32_t>(frame.bottom, frame.top + length));
    else
        frame.top = int16_t(std::max<int32_t>(frame.top, frame.bottom - length));
    FrameRectWithSpec(frame, chart.plotPen);
}

// The title of an axis, measured; empty titles have an empty rectangle at
// the plot's top-left corner. The category axis runs along the bottom and
// the value axis up the side, or the other way round when swapped (the
// horizontal form).
void PlaceAxisTitle(int axis, ChartRecord& chart, bool swapped = false)
{
    // The title is set beyond its axis's line and labels, so it has to be placed after them. With
    // a plot 300 wide, a text 80 wide and labels ending at 218, a title below runs from 110 to 190
    // across and starts at 228. Text past 255 bytes is neither measured nor drawn.
    AxisTitleRecord& title = chart.axisTitles[axis];
    const int32_t length = title.text != nullptr ? TbGetHandleSize(title.text) : 0;
    if (length <= 0 || title.position == 0) {
        title.rect = { chart.plotFrame.top, chart.plotFrame.left, chart.plotFrame.top, chart.plotFrame.left };
        return;
    }
    ApplyTextStyle(title.style);
    const ChartFontMetrics metrics = CurrentFontMetrics();
    const int16_t width = ChartTextWidth(reinterpret_cast<const unsigned char*>(*title.text), std::min<int32_t>(length, 255));
    const int16_t height = int16_t(metrics.ascent + metrics.descent);
    const Rect bounds = ChartPartsBounds(axis == 0 ? int16_t(kBoundsPlot | kBoundsFirstLine | kBoundsFirstLabels)
                                                   : int16_t(kBoundsPlot | kBoundsSecondLine | kBoundsSecondLabels),
        chart);
    const Rect& plot = chart.plotFrame;
    // True for the axis that runs along the bottom or top: the categories in the vertical form,
    // the values in the horizontal one.
    if ((axis == 0) != swapped) {
        // Below (or above) the axis's labels, centred on the plot.
        const int16_t left = int16_t((plot.left + plot.right - width) / 2);
        const int16_t top = title.position == 2 ? int16_t(bounds.top - kTitleGap - height) : int16_t(bounds.bottom + kTitleGap);
        title.rect = { top, left, int16_t(top + height), int16_t(left + width) };
    } else {
        // Turned beside the axis's labels, centred on the plot.
        const int16_t top = int16_t((plot.top + plot.bottom - width) / 2);
        // The turned title's rectangle has its sides exchanged: one line height wide and the
        // text's width high.
        const int16_t left = title.position == 2 ? int16_t(bounds.right + kTitleGap) : int16_t(bounds.left - kTitleGap - height);
        title.rect = { top, left, int16_t(top + width), int16_t(left + height) };
    }
}

void DrawAxisTitle(int axis, const ChartRecord& chart, bool swapped = false)
{
    const AxisTitleRecord& title = chart.axisTitles[axis];
    const int32_t length = title.text != nullptr ? std::min<int32_t>(TbGetHandleSize(title.text), 255) : 0;
    if (length <= 0 || EmptyRect(title.rect))
        return;
    ApplyTextStyle(title.style);
    const auto* text = reinterpret_cast<const unsigned char*>(*title.text);
    // The swapped argument must match the one used for placing, because the stored rectangle does
    // not tell whether its text is turned.
    if ((axis == 0) != swapped) {
        DrawChartText(title.rect.left, int16_t(title.rect.top + CurrentFontMetrics().ascent), text, length);
        return;
    }
    DrawRotatedText(0, int16_t((title.rect.left + title.rect.right) / 2), int16_t((title.rect.top + title.rect.bottom) / 2),
        text, length);
}

// --- the horizontal form: the categories up the left side, the values
// along the bottom ---

// The value-axis labels of the horizontal form: centred under each major
// step (above the axis for the far side); while drawn with the staggered
// layout, every odd-numbered label one line lower.
void DrawValueAxisLabelsHorizontal(bool draw, bool* tooDense, Rect* bounds, ChartRecord& chart)
{
    if (tooDense != nullptr)
        *tooDense = false;
    if (bounds != nullptr)
        *bounds = {};
    const AxisLabelRecord& labels = chart.axisLabels[1];
    if (labels.position == 0)
        return;
    ApplyTextStyle(labels.text);
    const ChartFontMetrics metrics = CurrentFontMetrics();
    const int16_t lineHeight = int16_t(metrics.ascent + metrics.descent);
    const unsigned char blank = ' ';
    const int16_t space = ChartTextWidth(&blank, 1);
    const Rect& plot = chart.plotFrame;
    ValueAxisSteps step(chart);
    Rect previous = {};
    for (int guard = 0; guard < 10000; ++guard) {
        const int16_t x = ValuePositionAcross(chart, step.Position());
        if (step.PastMaximum() || x < plot.left || x > plot.right)
            break;
        unsigned char text[256];
        StepLabelText(chart, step.v, step.day, text);
        Rect reference = labels.rect;
        // Overlaps are judged as if all labels stood on one line, so the lower line is applied to
        // drawing alone. LayoutValueLabelsHorizontal makes up for it by adding one line height to
        // the measured block.
        if (draw && labels.style == kStaggeredLabels && (guard % 2) == 0)
            reference.top = int16_t(reference.top + lineHeight);
        const Rect rect = PlaceLabel(labels, reference, &x, nullptr, metrics, text, draw);
        if (!EmptyRect(rect) && bounds != nullptr)
            UnionNonEmpty(bounds, rect);
        // Side by side on one line, labels closer than a space run into one
        // another's digits: they count as too dense.
        Rect apart = previous;
        // With a space 4 wide and a label ending at 50, a next label starting at 53 is too dense
        // and one starting at 54 is not.
        apart.right = int16_t(apart.right + space);
        if (tooDense != nullptr && guard > 0 && RectsIntersect(apart, rect)) {
            *tooDense = true;
            if (chart.autoMajor != 0)
                break;
        }
        previous = rect;
        if (!step.Next())
            break;
    }
}

void MeasureValueLabelsHorizontal(void*, bool* tooDense, Rect* bounds, ChartRecord& chart)
{
    DrawValueAxisLabelsHorizontal(false, tooDense, bounds, chart);
}

// The category labels of the horizontal form, measured (and drawn when
// asked): centred on their cells from the plot's bottom upward (from its
// top downward when the categories are reversed), right of the reference
// for the near side, left of it for the far side, where the depth moves
// them by its height. Answers the label frequency that fits.
int16_t ProcessCategoryLabelsHorizontal(bool draw, Rect* bounds, ChartRecord& chart)
{
    *bounds = {};
    const AxisLabelRecord& labels = chart.axisLabels[0];
    if (labels.position == 0)
        return 1;
    ApplyTextStyle(labels.text);
    const ChartFontMetrics metrics = CurrentFontMetrics();
    const Rect& plot = chart.plotFrame;
    const int32_t count = CategoryCount(chart);
    if (count < 1)
        return 1;
    const int32_t intervals = chart.categoriesOnTicks != 0 ? std::max<int32_t>(1, count - 1) : count;
    int32_t step = FixRatio(plot.bottom - plot.top, intervals);
    const int16_t shift = labels.position == 2 ? int16_t(-chart.depthV) : int16_t(0);   // the depth rises upward
    int64_t centre = int64_t(plot.top + shift) << 16;
    // The normal order starts at the bottom and climbs, so the step turns negative. Four cells in
    // a plot 200 high are 50 each, and the first label is centred on 175. Reversed categories
    // start at the top with a positive step.
    if (chart.axisLines[0].reversed == 0) {
        centre = int64_t(plot.bottom + shift) << 16;
        step = -step;
    }
    if (chart.categoriesOnTicks == 0)
        centre += step >> 1;
    int32_t k = chart.categoryLabelFrequency == 0 ? 1 : chart.categoryLabelFrequency;
    if (k > count)
        k = count;
    const bool measuringAuto = !draw && chart.autoCategoryFrequency != 0;
    if (measuringAuto)
        k = 1;
    int16_t tallest = 0;
    for (int32_t i = 1; i <= count; ++i) {
        // Must stay the same rule as in ProcessCategoryLabels, so that both forms leave out the
        // same categories at the same frequency.
        const bool shown = k == 1 || ((i - 1) % k == 0 && count - i > k / 2) || i == count;
        unsigned char text[256];
        ValueElementText(chart.categories, i, text);
        const int16_t v = int16_t(RoundFixed(int32_t(centre)));
        const Rect rect = PlaceLabel(labels, labels.rect, nullptr, &v, metrics, text, draw && shown);
        if (!EmptyRect(rect)) {
            UnionNonEmpty(bounds, rect);
            tallest = std::max<int16_t>(tallest, int16_t(rect.bottom - rect.top));
        }
        centre += step;
    }
    if (measuringAuto && tallest > 0) {
        // Height decides here, not width: 13 labels 15 high fit in 200, so 30 categories get the
        // frequency 30 / 13 + 1, which is 3.
        const int32_t q = (plot.bottom - plot.top) / tallest;
        if (q < count)
            return q == 0 ? int16_t(255) : int16_t(uint8_t(count / q + 1));
    }
    return 1;
}

// The value axis line of the horizontal form: across the plot at the
// crossing category's cell edge, counted from the bottom (from the top
// when the categories are reversed).
void PlaceValueAxisLineHorizontal(ChartRecord& chart)
{
    const Rect& plot = chart.plotFrame;
    const int32_t count = std::max<int32_t>(1, CategoryCount(chart));
    int32_t a = 0;
    if (chart.crossingCategory > 1)
        a = RoundFixed(int32_t(int64_t(FixRatio(plot.bottom - plot.top, count)) * (chart.crossingCategory - 1)));
    int32_t y = chart.axisLines[0].reversed != 0 ? plot.top + a : plot.bottom - a;
    y = std::clamp<int32_t>(y, plot.top, plot.bottom);
    AxisLineRecord& valueLine = chart.axisLines[1];
    valueLine.position = int16_t(y);
    valueLine.hit = { int16_t(y - kHitSlop), plot.left, int16_t(y + kHitSlop), plot.right };
}

// The scale for the plot's width, and its labels below (or above) the plot.
void LayoutValueLabelsHorizontal(ChartRecord& chart)
{
    const Rect& plot = chart.plotFrame;
    AxisLabelRecord& valueLabels = chart.axisLabels[1];
    // The measuring callback uses this rectangle as its reference, so it must be set to the plot
    // before the scale is chosen. It is overwritten below with the block's real place.
    valueLabels.rect = plot;
    Rect bounds = {};
    AxisOverlapCallback callback;
    callback.measure = &MeasureValueLabelsHorizontal;
    ScaleValueAxis(&callback, &bounds, plot.right - plot.left, kValueSpacing, chart);
    // DrawValueAxisLabelsHorizontal clears the bounds before anything else, so for hidden labels
    // this call ensures they are empty.
    if (chart.scaleKind == kScaleLog || valueLabels.position == 0)
        DrawValueAxisLabelsHorizontal(false, nullptr, &bounds, chart);   // the bounds of the scale chosen
    if (!EmptyRect(bounds) && valueLabels.style == kStaggeredLabels) {
        // The staggered labels drawn a line lower stay inside the block.
        ApplyTextStyle(valueLabels.text);
        const ChartFontMetrics metrics = CurrentFontMetrics();
        bounds.bottom = int16_t(bounds.bottom + metrics.ascent + metrics.descent);
    }
    if (EmptyRect(bounds))
        valueLabels.rect = { plot.top, plot.left, plot.top, plot.left };
    else
        PlaceBesideVertically(kLabelGap, valueLabels, bounds, ChartPartsBounds(kBoundsPlot | kBoundsSecondLine, chart));
}

// The base line of the horizontal form (the category axis line, up the
// plot) at the crossing value.
void PlaceBaseLineHorizontal(ChartRecord& chart)
{
    const Rect& plot = chart.plotFrame;
    // Reads the axis minimum and the pixels per unit, so the scale must be chosen first. With a
    // minimum of -50, 2 pixels per unit and a crossing at 0, the line stands 100 pixels from the
    // left. A crossing outside the axis ends on the nearer edge of the plot.
    const double offset = chart.crossingValue - chart.axisMinimum;
    const int32_t t = ClampPixels(offset * chart.pixelsPerUnit);
    int32_t x = chart.axisLines[1].reversed != 0 ? plot.right - t : plot.left + t;
    x = std::clamp<int32_t>(x, plot.left, plot.right);
    AxisLineRecord& categoryLine = chart.axisLines[0];
    categoryLine.position = int16_t(x);
    categoryLine.hit = { plot.top, int16_t(x - kHitSlop), plot.bottom, int16_t(x + kHitSlop) };
}

// The category labels left (or right) of the plot, at the frequency that
// fits when it is chosen automatically.
void LayoutCategoryLabelsHorizontal(ChartRecord& chart)
{
    const Rect& plot = chart.plotFrame;
    AxisLabelRecord& categoryLabels = chart.axisLabels[0];
    // The labels are measured against the plot, the frequency is stored if it is automatic, and
    // then the measured block is moved beside the plot and the base line. An empty block is parked
    // at the plot's corner, where hit tests and bounds skip it.
    categoryLabels.rect = plot;
    Rect labelBounds = {};
    const int16_t frequency = ProcessCategoryLabelsHorizontal(false, &labelBounds, chart);
    if (chart.autoCategoryFrequency != 0)
        chart.categoryLabelFrequency = uint8_t(frequency);
    if (EmptyRect(labelBounds))
        categoryLabels.rect = { plot.top, plot.left, plot.top, plot.left };
    else
        PlaceBesideHorizontally(kLabelGap, categoryLabels, labelBounds, ChartPartsBounds(kBoundsPlot | kBoundsFirstLine, chart));
}

// The value grid lines of the horizontal form: up the plot at each step.
bool ProcessValueGridLinesHorizontal(const ChartRecord& chart, bool major, GridMode mode = GridMode::kDraw, Point point = {})
{
    const GridLineSet& set = major ? chart.gridLines[1].major : chart.gridLines[1].minor;
    if (set.shown == 0 || (mode == GridMode::kDraw && set.pen.fill.kind == 0))
        return false;
    const Rect& plot = chart.plotFrame;
    constexpr ValueAxisPlaces kAcross = { true };
    if (mode != GridMode::kDraw) {
        bool hit = false;
        WalkValueSteps(
            chart, major,
            [&](int16_t x) {
                if (mode == GridMode::kMark) {
                    PaintHandle(x, plot.top);
                    PaintHandle(x, plot.bottom);
                } else if (std::abs(point.h - x) <= kGridHitSlop) {
                    hit = true;
                }
            },
            kAcross);
        return hit;
    }
    const ChartPenState saved = SavePenState();
    (void)SetPenFromSpec(set.pen);   // the lines need the pen, not its width
    WalkValueSteps(chart, major, [&](int16_t x) { DrawVerticalLine(x, plot.top, plot.bottom); }, kAcross);
    RestorePenState(saved);
    return false;
}

// The category grid lines of the horizontal form: across the plot at the
// cells' edges, from the bottom upward.
bool ProcessCategoryGridLinesHorizontal(const ChartRecord& chart, bool major, GridMode mode = GridMode::kDraw, Point point = {})
{
    const GridLineSet& set = major ? chart.gridLines[0].major : chart.gridLines[0].minor;
    if (set.shown == 0 || (mode == GridMode::kDraw && set.pen.fill.kind == 0))
        return false;
    int32_t n = chart.categoriesOnTicks != 0 ? CategoryCount(chart) - 1 : CategoryCount(chart);
    if (!major) {
        if (chart.categoriesOnTicks != 0)
            return false;
        // The minor set divides each category's cell by the number of series names, as in the
        // vertical form.
        n = CategoryCount(chart) * ValueCount(chart.seriesNames);
    }
    if (n < 1)
        return false;
    const Rect& plot = chart.plotFrame;
    const int32_t step = FixRatio(plot.bottom - plot.top, n);
    const auto lineAt = [&](int32_t i) { return int16_t(RoundFixed((plot.bottom << 16) - i * step)); };
    if (mode == GridMode::kMark) {
        for (int32_t i = 0; i <= n; ++i) {
            PaintHandle(plot.left, lineAt(i));
            PaintHandle(plot.right, lineAt(i));
        }
        return false;
    }
    if (mode == GridMode::kHit) {
        for (int32_t i = 0; i <= n; ++i) {
            if (std::abs(point.v - lineAt(i)) <= kGridHitSlop)
                return true;
        }
        return false;
    }
    const ChartPenState saved = SavePenState();
    (void)SetPenFromSpec(set.pen);   // the lines need the pen, not its width
    for (int32_t i = 0; i <= n; ++i)
        DrawHorizontalLine(plot.left, plot.right, lineAt(i));
    RestorePenState(saved);
    return false;
}

// The ticks of the horizontal form's value axis line: up and down across it
// at every minor and major step.
void DrawValueTicksHorizontal(const ChartRecord& chart, int16_t w)
{
    const AxisLineRecord& line = chart.axisLines[1];
    for (int set = 0; set < 2; ++set) {
        int16_t from = 0;
        int16_t to = 0;
        if (TicksAcrossHorizontalLine(set == 0 ? line.minorTick : line.majorTick, line.position, w, &from, &to))
            WalkValueSteps(chart, set == 1, [&](int16_t x) { DrawVerticalLine(x, from, to); }, { true });
    }
}

void DrawValueAxisLineHorizontal(const ChartRecord& chart)
{
    const AxisLineRecord& line = chart.axisLines[1];
    if (line.pen.fill.kind == 0)
        return;
    const ChartPenState saved = SavePenState();
    const int16_t w = SetPenFromSpec(line.pen);
    const Rect& plot = chart.plotFrame;
    DrawHorizontalLine(plot.left, plot.right, line.position);
    DrawValueTicksHorizontal(chart, w);
    RestorePenState(saved);
}

// The category axis line of the horizontal form, up the plot at the base
// line, with a tick at every cell edge.
void DrawCategoryAxisLineHorizontal(const ChartRecord& chart)
{
    const AxisLineRecord& line = chart.axisLines[0];
    if (line.pen.fill.kind == 0)
        return;
    const ChartPenState saved = SavePenState();
    const int16_t w = SetPenFromSpec(line.pen);
    const Rect& plot = chart.plotFrame;
    DrawVerticalLine(line.position, plot.top, plot.bottom);
    const int32_t n = chart.categoriesOnTicks != 0 ? CategoryCount(chart) - 1 : CategoryCount(chart);
    int16_t from = 0;
    int16_t to = 0;
    if (TicksAcrossVerticalLine(line.majorTick, line.position, w, &from, &to) && n >= 1) {
        const int32_t step = FixRatio(plot.bottom - plot.top, n);
        for (int32_t i = 0; i <= n; ++i)
            DrawHorizontalLine(from, to, int16_t(RoundFixed((plot.bottom << 16) - i * step)));
    }
    RestorePenState(saved);
}

// --- the bars ---

int32_t BarCount(Handle bars)
{
    // No block means no bars, so loops over the count need no test of their own for a failed
    // allocation.
    if (bars == nullptr)
        return 0;
    int32_t count;
    std::memcpy(&count, *bars, sizeof count);
    return count;
}

Rect* BarAt(Handle bars, int32_t index)
{
    // The index counts from 0 and is not checked here. The pointer leads into the block and loses
    // its meaning once the block is disposed.
    return reinterpret_cast<Rect*>(reinterpret_cast<uint8_t*>(*bars) + kBarCountBytes) + index;
}

// A block of n bar rectangles after its count, or null.
Handle NewBarRectArray(int32_t n)
{
    // Just the count is filled in. The layouts then store each rectangle at (category - 1) *
    // series count + series - 1, an order the drawing, marking and hit testing all decode.
    Handle bars = ChartNewHandle(kBarCountBytes + n * int32_t(sizeof(Rect)));
    if (bars != nullptr)
        std::memcpy(*bars, &n, sizeof n);
    return bars;
}

void DisposeBarRectArray(Handle* bars)
{
    if (*bars != nullptr)
        ChartDisposeHandle(*bars);
    *bars = nullptr;
}

// The series of the first bar (categories in turn, the series within each)
// whose rectangle holds the point, or 0; the bar's category and rectangle
// are given back when found.
int16_t FindBarAtPoint(const ChartRecord& chart, Handle bars, Point point, int32_t* category, Rect* rect)
{
    // Expects a point already moved back by the chart's depth, because the stored bars lie at the
    // plot itself. With 3 series, index 7 is category 3, series 2. The outputs may be null and are
    // left alone when nothing is found.
    const int16_t seriesCount = SeriesCount(chart.series);
    const int32_t count = BarCount(bars);
    for (int32_t i = 0; i < count && seriesCount > 0; ++i) {
        const Rect bar = *BarAt(bars, i);
        if (!TbPtInRect(point, bar))
            continue;
        if (category != nullptr)
            *category = i / seriesCount + 1;
        if (rect != nullptr)
            *rect = bar;
        return int16_t(i % seriesCount + 1);
    }
    return 0;
}

void LayoutVerticalBars(ColumnChartRecord& column)
{
    ChartRecord& chart = column.common;
    const int32_t categories = CategoryCount(chart);
    const int16_t seriesCount = SeriesCount(chart.series);
    const int32_t n = categories * seriesCount;
    if (n <= 0)
        return;
    // LayoutColumnChart has released the old block and set the field to null, so this assignment
    // loses nothing and an early return leaves a chart without bars.
    column.bars = NewBarRectArray(n);
    if (column.bars == nullptr)
        return;   // no bars are drawn or hit
    // A record read from a document may hold any overlap and gap: the
    // layout takes them within 0 to 100 percent of a bar.
    const double g = std::clamp<int16_t>(column.gap, 0, 100) * 0.01;
    const double o = std::clamp<int16_t>(column.overlap, 0, 100) * 0.01;
    const Rect& plot = chart.plotFrame;
    int32_t groupWidth = FixRatio(plot.right - plot.left, categories);
    // A group consists of one full bar, the uncovered part of each further bar and the gap, all in
    // bar widths. With a group of 100, two series, a gap of 50 percent and no overlap, the divisor
    // is 1 + 0.5 + 1: bars are 40 wide, half the gap is 10, and they cover 10 to 50 and 50 to 90.
    // With an overlap of 100 percent the step is zero and the series' bars coincide.
    const double barWidthF = groupWidth / ((seriesCount - 1) * (1 - o) + g + 1);
    int32_t halfGap = SaturatedFixed(barWidthF * g * 0.5);
    const int32_t barWidth = SaturatedFixed(barWidthF);
    int32_t step = SaturatedFixed(barWidth - barWidthF * o);
    const bool reversed = chart.axisLines[0].reversed != 0;
    int64_t start = int64_t(plot.left) << 16;
    // Reversed categories run from the right edge with every distance negated. A place then names
    // a bar's right edge, so the width is subtracted below: in a plot 300 wide the first bar of
    // the example covers 250 to 290.
    if (reversed) {
        start = int64_t(plot.right) << 16;
        groupWidth = -groupWidth;
        step = -step;
        halfGap = -halfGap;
    }
    const int16_t base = chart.axisLines[0].position;
    for (int32_t k = 1; k <= categories; ++k) {
        double positive = 0;
        double negative = 0;
        const double total = column.stacking == 2 ? SumCategoryMagnitudes(chart, k) : 0;
        for (int16_t s = 1; s <= seriesCount; ++s) {
            const int64_t x = start + int64_t(k - 1) * groupWidth + halfGap + int64_t(s - 1) * step;
            Rect bar;
            if (reversed) {
                bar.left = int16_t(RoundFixed(int32_t(x - barWidth)));
                bar.right = int16_t(RoundFixed(int32_t(x)));
            } else {
                bar.left = int16_t(RoundFixed(int32_t(x)));
                bar.right = int16_t(RoundFixed(int32_t(x + barWidth)));
            }
            const double v = GetValueAsReal(chart.scaleKind, k, SeriesAt(chart.series, s)->values);
            // Both ends start at the base line. An unstacked bar moves one end to its value; a
            // stacked one replaces both.
            int16_t a = base;
            int16_t b = base;
            if (column.stacking == 0) {
                a = ValuePosition(chart, v);
            } else {
                // Positive and negative values pile up separately from zero, so the signs do not
                // eat into each other: 10, -4 and 5 give the spans 0 to 10, 0 to -4 and 10 to 15.
                double& sum = v >= 0 ? positive : negative;
                double before = sum;
                sum += v;
                double after = sum;
                // The sums become percentages of the category's total of magnitudes: 30 and 10
                // make 40, so the spans are 0 to 75 and 75 to 100. A total of zero is not divided
                // by, and its bars stay flat.
                if (column.stacking == 2 && total > 0) {
                    before /= total * 0.01;
                    after /= total * 0.01;
                }
                a = ValuePosition(chart, before);
                b = ValuePosition(chart, after);
            }
            bar.top = std::min(a, b);
            bar.bottom = std::max(a, b);
            // Values past the axis maximum would reach beyond the plot, so bars are cut at its
            // edges.
            bar.top = std::max(bar.top, plot.top);
            bar.bottom = std::min(bar.bottom, plot.bottom);
            *BarAt(column.bars, (k - 1) * seriesCount + (s - 1)) = bar;
        }
    }
}

// The bars of the horizontal form: the categories' groups from the plot's
// bottom upward (from its top downward when the categories are reversed),
// each bar reaching across from the base line (or its stack's sum before)
// to its value.
void LayoutHorizontalBars(ColumnChartRecord& column)
{
    ChartRecord& chart = column.common;
    const int32_t categories = CategoryCount(chart);
    const int16_t seriesCount = SeriesCount(chart.series);
    const int32_t n = categories * seriesCount;
    if (n <= 0)
        return;
    column.bars = NewBarRectArray(n);
    if (column.bars == nullptr)
        return;   // no bars are drawn or hit
    // A record read from a document may hold any overlap and gap: the
    // layout takes them within 0 to 100 percent of a bar.
    const double g = std::clamp<int16_t>(column.gap, 0, 100) * 0.01;
    const double o = std::clamp<int16_t>(column.overlap, 0, 100) * 0.01;
    const Rect& plot = chart.plotFrame;
    // Same arithmetic as LayoutVerticalBars, turned on its side: the group size comes from the
    // plot's height. A change to one layout's gap, overlap or stacking rules has to be made in the
    // other too.
    int32_t groupWidth = FixRatio(plot.bottom - plot.top, categories);
    const double barWidthF = groupWidth / ((seriesCount - 1) * (1 - o) + g + 1);
    int32_t halfGap = SaturatedFixed(barWidthF * g * 0.5);
    const int32_t barWidth = SaturatedFixed(barWidthF);
    int32_t step = SaturatedFixed(barWidth - barWidthF * o);
    const bool reversed = chart.axisLines[0].reversed != 0;
    int64_t start = int64_t(plot.top) << 16;
    // Here the normal order is the one with negated distances, since it climbs from the bottom.
    // With two categories in a height of 200, one series and a gap of 100 percent, a group is 100,
    // a bar 50 and half the gap 25, so the first bar covers 125 to 175.
    if (!reversed) {
        start = int64_t(plot.bottom) << 16;
        groupWidth = -groupWidth;
        step = -step;
        halfGap = -halfGap;
    }
    const int16_t base = chart.axisLines[0].position;
    for (int32_t k = 1; k <= categories; ++k) {
        double positive = 0;
        double negative = 0;
        const double total = column.stacking == 2 ? SumCategoryMagnitudes(chart, k) : 0;
        for (int16_t s = 1; s <= seriesCount; ++s) {
            const int64_t y = start + int64_t(k - 1) * groupWidth + halfGap + int64_t(s - 1) * step;
            Rect bar;
            if (reversed) {
                bar.top = int16_t(RoundFixed(int32_t(y)));
                bar.bottom = int16_t(RoundFixed(int32_t(y + barWidth)));
            } else {
                bar.top = int16_t(RoundFixed(int32_t(y - barWidth)));
                bar.bottom = int16_t(RoundFixed(int32_t(y)));
            }
            const double v = GetValueAsReal(chart.scaleKind, k, SeriesAt(chart.series, s)->values);
            int16_t a = base;
            int16_t b = base;
            // The bar runs across from the category axis line, whose position is a horizontal
            // place in this form.
            if (column.stacking == 0) {
                a = ValuePositionAcross(chart, v);
            } else {
                double& sum = v >= 0 ? positive : negative;
                double before = sum;
                sum += v;
                double after = sum;
                if (column.stacking == 2 && total > 0) {
                    before /= total * 0.01;
                    after /= total * 0.01;
                }
                a = ValuePositionAcross(chart, before);
                b = ValuePositionAcross(chart, after);
            }
            bar.left = std::max(std::min(a, b), plot.left);
            bar.right = std::min(std::max(a, b), plot.right);
            *BarAt(column.bars, (k - 1) * seriesCount + (s - 1)) = bar;
        }
    }
}

void DrawFlatBars(const ColumnChartRecord& column)
{
    const ChartRecord& chart = column.common;
    const int16_t seriesCount = SeriesCount(chart.series);
    const int32_t count = BarCount(column.bars);
    // Bars are painted in stored order, so with an overlap a later series covers part of the one
    // before it. Each frame follows its own fill, not all the fills.
    for (int32_t i = 0; i < count && seriesCount > 0; ++i) {
        const int16_t s = int16_t(i % seriesCount + 1);
        const Rect bar = *BarAt(column.bars, i);
        ChartFill fill;
        if (GetFillEntry(chart.seriesFills, s, &fill) && SetFillFromSpec(fill))
            FillCurrentRect(bar);
        ChartPen pen;
        if (GetPenEntry(chart.seriesPens, s, &pen) && pen.fill.kind != 0) {
            (void)SetPenFromSpec(pen);   // the frame needs the pen, not its width
            FrameRectCentred(bar);
        }
    }
}

void DrawDepthBars(const ColumnChartRecord& column)
{
    const ChartRecord& chart = column.common;
    const int16_t dh = chart.depthH;
    // Screen places grow downward, so a positive depth becomes a negative shift.
    const int16_t dv = int16_t(-chart.depthV);   // the depth rises upward on the page
    const int16_t seriesCount = SeriesCount(chart.series);
    const int32_t count = BarCount(column.bars);
    if (seriesCount <= 0)
        return;
    const bool reversed = chart.axisLines[0].reversed != 0;
    // Neighbouring bars can cover each other's faces, so the order of painting depends on which
    // way the depth goes and which way the categories run. In the vertical form, for instance, a
    // depth to the right with categories in normal order walks from the last bar to the first.
    const bool forward = column.horizontal != 0 ? (reversed ? chart.depthV <= 0 : chart.depthV > 0)
                                                : (reversed ? dh > 0 : dh <= 0);
    for (int32_t j = 0; j < count; ++j) {
        const int32_t i = forward ? j : count - 1 - j;
        const int16_t s = int16_t(i % seriesCount + 1);
        const Rect r = *BarAt(column.bars, i);
        const Rect f = { int16_t(r.top + dv), int16_t(r.left + dh), int16_t(r.bottom + dv), int16_t(r.right + dh) };
        // The two joining faces lie on the sides the shift goes toward: the top edges for an
        // upward shift, otherwise the bottom ones, and the right edges for a shift to the right,
        // otherwise the left ones.
        const int16_t yr = dv < 0 ? r.top : r.bottom;
        const int16_t yf = dv < 0 ? f.top : f.bottom;
        const int16_t xr = dh <= 0 ? r.left : r.right;
        const int16_t xf = dh <= 0 ? f.left : f.right;
        const Point across[4] = { { yr, r.left }, { yf, f.left }, { yf, f.right }, { yr, r.right } };
        const Point side[4] = { { r.top, xr }, { f.top, xf }, { f.bottom, xf }, { r.bottom, xr } };
        ChartFill fill;
        if (GetFillEntry(chart.seriesFills, s, &fill) && SetFillFromSpec(fill)) {
            // The joining faces are filled before the shifted rectangle, which therefore covers
            // them where they meet.
            FillCurrentPolygon(across, 4);
            FillCurrentPolygon(side, 4);
            FillCurrentRect(f);
        }
        ChartPen pen;
        if (GetPenEntry(chart.seriesPens, s, &pen) && pen.fill.kind != 0) {
            (void)SetPenFromSpec(pen);   // the outlines need the pen, not its width
            for (const Point* face : { across, side }) {
                MoveToCentred(face[0].h, face[0].v);
                // Taking the corner index modulo 4 brings the line back to the first corner and
                // closes the outline.
                for (int c = 1; c <= 4; ++c)
                    LineToCentred(face[c % 4].h, face[c % 4].v);
            }
            FrameRectCentred(f);
        }
    }
}

// The bars' value labels (mode 0 draw, 1 mark the series given, 2 the
// series of the label under the point, 3 the union of the labels).
int16_t ProcessBarValueLabels(const ColumnChartRecord& column, int mode, Point point, int16_t selected, Rect* bounds)
{
    const ChartRecord& chart = column.common;
    if (bounds != nullptr)
        *bounds = {};
    if (chart.valueLabels.position == 0 || column.bars == nullptr)
        return 0;
    const int16_t seriesCount = SeriesCount(chart.series);
    const int32_t count = BarCount(column.bars);
    // One walk serves all four modes, so a label is hit and marked exactly where it is drawn.
    // Modes 0, 1 and 3 go through all the bars and answer 0; mode 2 stops at the first label
    // holding the point.
    for (int32_t i = 0; i < count && seriesCount > 0; ++i) {
        const int32_t k = i / seriesCount + 1;
        const auto s = int16_t(i % seriesCount + 1);
        if (mode == 1 && s != selected)
            continue;
        const std::string text = BuildPointLabelText(chart, k, s);
        if (text.empty())
            continue;
        ChartTextStyle style;
        // The style has to be set before the label is placed, since the font metrics passed on
        // below are those of the current text style.
        if (GetTextStyleEntry(chart.valueLabelStyles, s, &style))
            ApplyTextStyle(style);
        ChartFill fill;
        const bool filled = mode == 0 && GetFillEntry(chart.valueLabelFills, s, &fill);
        Rect bar = *BarAt(column.bars, i);
        bar = { int16_t(bar.top - chart.depthV), int16_t(bar.left + chart.depthH), int16_t(bar.bottom - chart.depthV),
            int16_t(bar.right + chart.depthH) };
        const SeriesEntry* entry = SeriesAt(chart.series, s);
        // The sign is read with the linear scale kind, not the chart's own, so that the label's
        // side follows the value itself.
        const bool negative = GetValueAsReal(kScaleLinear, k, entry->values) < 0;
        const Rect box = PlaceValueLabel(negative, column.horizontal != 0, mode == 0, text, CurrentFontMetrics(),
            filled ? &fill : nullptr, bar, chart);
        if (mode == 1)
            MarkRect(box);
        if (mode == 2 && TbPtInRect(point, box))
            return s;
        if (bounds != nullptr)
            UnionNonEmpty(bounds, box);
    }
    return 0;
}

Rect LegendAbsolute(const ChartRecord& chart)
{
    const Rect& r = chart.legend.rect;
    const Rect& plot = chart.plotFrame;
    return { int16_t(r.top + plot.top), int16_t(r.left + plot.left), int16_t(r.bottom + plot.top),
        int16_t(r.right + plot.left) };
}

void ComputeColumnBounds(ColumnChartRecord& column)
{
    ChartRecord& chart = column.common;
    // The legend comes last because its place depends on the extent of everything else. It is
    // measured first, as PlaceLegend works from the size it finds, then placed and joined to the
    // bounds. The result serves as the clip when drawing and as the size FitPlotFrame compares
    // with the chart rectangle.
    Rect bounds = ChartPartsBounds(kBoundsAll, chart);
    if (chart.valueLabels.position != 0) {
        Rect labels = {};
        (void)ProcessBarValueLabels(column, 3, {}, 0, &labels);   // only the bounds are wanted
        UnionNonEmpty(&bounds, labels);
    }
    if (chart.legend.shown != 0) {
        LayoutOrDrawLegend(false, chart);
        PlaceLegend(bounds, chart);
        UnionNonEmpty(&bounds, GrowByPen(LegendAbsolute(chart), chart.legend.framePen));
    }
    chart.layoutRect = bounds;
}

void LayoutColumnChart(ColumnChartRecord& column, int16_t width, int16_t height)
{
    // The bar layouts simply overwrite the handle, so the old block must be released first.
    DisposeBarRectArray(&column.bars);
    // Every layout starts with the plot's corner at 0, 0; parts above or left of the plot get
    // negative places. An earlier move of the geometry is dropped by this.
    column.common.plotFrame = { 0, 0, height, width };
    if (column.horizontal != 0) {
        LayoutCategoryAxesHorizontal(column.common);
        LayoutHorizontalBars(column);
    } else {
        // The axes come first: they choose the scale and place the base line, and the bars read
        // both.
        LayoutCategoryAxes(column.common);
        LayoutVerticalBars(column);
    }
    ComputeColumnBounds(column);
    column.common.changed = 1;
}

void RelayoutColumnChart(ColumnChartRecord& column)
{
    const Rect& plot = column.common.plotFrame;
    LayoutColumnChart(column, int16_t(plot.right - plot.left), int16_t(plot.bottom - plot.top));
}

// Message 11 and the changes that move the parts around the plot: the plot
// fitted to the chart rectangle from the room the last layout took.
void RelayoutColumnChartInFrame(ColumnChartRecord& column)
{
    LayOutInChartRect(column.common, column.horizontal != 0,
        [&](int16_t w, int16_t h) { LayoutColumnChart(column, w, h); });
}

void DrawColumnChart(ColumnChartRecord& column)
{
    ChartRecord& chart = column.common;
    const ChartPenState pen = SavePenState();
    PenNormal();
    // Two clips are nested: the outer one holds the whole chart to its bounds, the inner one holds
    // the bars to the plot. They are restored in the opposite order, and the caller's pen is given
    // back at the end.
    void* outer = SaveChartClip();
    ClipChartTo(chart.layoutRect);
    const bool across = column.horizontal != 0;
    if (across)
        DrawCategoryAxesHorizontal(chart);
    else
        DrawCategoryAxes(chart);
    {
        void* plotClip = SaveChartClip();
        Rect plot = chart.plotFrame;
        plot.bottom = int16_t(plot.bottom + 1);
        plot.right = int16_t(plot.right + 1);
        ClipChartTo(plot);
        if (column.bars != nullptr) {
            if (chart.depthH == 0 && chart.depthV == 0)
                DrawFlatBars(column);
            else
                DrawDepthBars(column);
        }
        RestoreChartClip(plotClip);
    }
    // The axis line over the bars' feet.
    if (across)
        DrawCategoryAxisLineHorizontal(chart);
    else
        DrawCategoryAxisLine(chart);
    if (chart.valueLabels.position != 0)
        (void)ProcessBarValueLabels(column, 0, {}, 0, nullptr);   // drawing finds nothing
    if (chart.legend.shown != 0)
        LayoutOrDrawLegend(true, chart);
    RestoreChartClip(outer);
    RestorePenState(pen);
}

int32_t HitTestColumnChart(const ColumnChartRecord& column, Point point)
{
    const ChartRecord& chart = column.common;
    // The answer holds the part's kind in the upper 16 bits and an index in the lower ones: the
    // axis, 0 or 1, or the series counted from 1. Parts around the plot are asked before those
    // inside it, so an axis line wins over a bar that touches it.
    if (chart.legend.shown != 0 && TbPtInRect(point, LegendAbsolute(chart)))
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
    Rect plot = chart.plotFrame;
    plot.bottom = int16_t(plot.bottom + 1);
    plot.right = int16_t(plot.right + 1);
    if (!TbPtInRect(point, plot))
        return 0;
    const int16_t label = ProcessBarValueLabels(column, 2, point, 0, nullptr);
    if (label != 0)
        return (int32_t(kPartValueLabels) << 16) | label;
    // Bars are stored without the depth but shown moved by it, so the point is moved the opposite
    // way. With depths of 20 across and 10 up, a point 50 across and 90 down is looked up at 30
    // across and 100 down.
    const Point moved = { int16_t(point.v + chart.depthV), int16_t(point.h - chart.depthH) };
    const int16_t series = FindBarAtPoint(chart, column.bars, moved, nullptr, nullptr);
    if (series != 0)
        return (int32_t(kPartSeries) << 16) | series;
    // Grid lines are asked after the bars because the bars are painted over them. A point in the
    // plot that meets nothing else selects the plot itself.
    const int32_t grid = column.horizontal != 0 ? HitTestGridLinesHorizontal(chart, point) : HitTestGridLines(chart, point);
    return grid != 0 ? grid : int32_t(kPartPlot) << 16;
}

// The selected series' bars (moved by the depth offsets) with their eight
// handles, its value labels', or the parts every chart marks.
void MarkColumnSelection(const ColumnChartRecord& column)
{
    const ChartRecord& chart = column.common;
    if (chart.selectedKind == kPartSeries) {
        const int16_t seriesCount = SeriesCount(chart.series);
        const int32_t count = column.bars != nullptr ? BarCount(column.bars) : 0;
        for (int32_t i = 0; i < count && seriesCount > 0; ++i) {
            // The selected index counts series from 1, so this keeps that series' bar in each
            // category.
            if (i % seriesCount + 1 != chart.selectedIndex)
                continue;
            const Rect& bar = *BarAt(column.bars, i);
            MarkRect({ int16_t(bar.top - chart.depthV), int16_t(bar.left + chart.depthH),
                int16_t(bar.bottom - chart.depthV), int16_t(bar.right + chart.depthH) });
        }
        return;
    }
    if (chart.selectedKind == kPartValueLabels) {
        (void)ProcessBarValueLabels(column, 1, {}, chart.selectedIndex, nullptr);   // marking finds nothing
        return;
    }
    MarkPart(chart, column.horizontal != 0 ? &MarkGridLinesHorizontal : &MarkGridLines);
}

namespace {

// The tip of the bar under the point: its data as the tip flags choose,
// the bar's part and its rectangle; nothing over anything else.
void ColumnDataTip(const ColumnChartRecord& column, ChartTipMessage& m)
{
    const ChartRecord& chart = column.common;
    // Text and rectangle are emptied first, so that each early return leaves no tip.
    m.text[0] = 0;
    // The full hit test goes first, since a legend, label or axis line may lie over a bar.
    // FindBarAtPoint is then asked again because the part code names the series but not the
    // category.
    m.part = HitTestColumnChart(column, m.point);
    m.rect = {};
    if ((m.part >> 16) != kPartSeries)
        return;
    const Point moved = { int16_t(m.point.v + chart.depthV), int16_t(m.point.h - chart.depthH) };
    int32_t category = 0;
    Rect bar = {};
    const int16_t series = FindBarAtPoint(chart, column.bars, moved, &category, &bar);
    if (series == 0)
        return;
    ComposeDataTip(chart, series, category, m.text);
    m.rect = { int16_t(bar.top - chart.depthV), int16_t(bar.left + chart.depthH), int16_t(bar.bottom - chart.depthV),
        int16_t(bar.right + chart.depthH) };
}

} // namespace

// The series' fill, pen, value-label fill and value-label style tables
// sized for the series (fills added take the series' default colours).
OSErr SizeColumnTables(ChartRecord& chart)
{
    const int16_t seriesCount = SeriesCount(chart.series);
    // The old count is read before the table grows, so the default colours go just to the added
    // entries and chosen ones are kept. Growing from 2 to 5 series fills from entry 3 on.
    const int16_t oldFills = AttributeTableCount(chart.seriesFills);
    OSErr err = ResizeFillTable(seriesCount, chart.seriesFills);
    if (err == 0) {
        FillSeriesDefaults(chart, int16_t(oldFills + 1));
        err = ResizePenTable(seriesCount, chart.seriesPens);
    }
    // Each later step runs only if the ones before it succeeded, and the first error is the one
    // returned.
    if (err == 0)
        err = ResizeFillTable(seriesCount, chart.valueLabelFills);
    if (err == 0)
        err = ResizeTextStyleTable(seriesCount, chart.valueLabelStyles);
    return err;
}

int16_t InitColumnOptions(ColumnChartRecord& column)
{
    ChartRecord& chart = column.common;
    const int16_t seriesCount = SeriesCount(chart.series);
    OSErr err = SizeColumnTables(chart);
    if (err == 0)
        err = UpdateLegendEntryTexts(chart);
    if (err != 0)
        return err;
    CopyFillsToLegendEntries(chart);
    // With fewer than two series, this bit of the data label flags is cleared.
    if (seriesCount < 2)
        chart.dataLabels.flags = uint8_t(chart.dataLabels.flags & ~2);
    chart.version = kRecordVersion;
    column.stacking = 0;
    column.horizontal = 0;
    column.overlap = 0;
    column.gap = kDefaultGap;
    chart.categoriesOnTicks = 0;
    // Computed for unstacked bars, in agreement with the stacking just set to 0.
    ComputeValueRange(kStackNone, chart);
    // With more than 10 values in the first series, the category labels start in another layout
    // style.
    if (FirstSeriesCount(chart) > kManyCategories)
        chart.axisLabels[0].style = kManyCategoriesLayout;
    // The first layout releases whatever this field holds, so it must be null before any layout
    // runs.
    column.bars = nullptr;
    return 0;
}

void OffsetBars(ColumnChartRecord& column, int16_t dh, int16_t dv)
{
    // Moves the bar rectangles and nothing else. They live in a block of their own, beside the
    // record's other geometry.
    const int32_t count = BarCount(column.bars);
    for (int32_t i = 0; i < count; ++i) {
        Rect* bar = BarAt(column.bars, i);
        bar->left = int16_t(bar->left + dh);
        bar->right = int16_t(bar->right + dh);
        bar->top = int16_t(bar->top + dv);
        bar->bottom = int16_t(bar->bottom + dv);
    }
}

} // namespace

namespace {

// The value axis line at the crossing category.
void PlaceValueAxisLine(ChartRecord& chart)
{
    const Rect& plot = chart.plotFrame;
    const int32_t count = std::max<int32_t>(1, CategoryCount(chart));
    int32_t a = 0;
    // With 4 categories in a width of 300 and a crossing at 3, two cells of 75 put the line at
    // 150. A crossing of 1 or less leaves it on the first edge, and one past the last category is
    // held at the opposite edge.
    if (chart.crossingCategory > 1)
        a = RoundFixed(int32_t(int64_t(FixRatio(plot.right - plot.left, count)) * (chart.crossingCategory - 1)));
    int32_t x = chart.axisLines[0].reversed != 0 ? plot.right - a : plot.left + a;
    x = std::clamp<int32_t>(x, plot.left, plot.right);
    AxisLineRecord& valueLine = chart.axisLines[1];
    valueLine.position = int16_t(x);
    valueLine.hit = { plot.top, int16_t(x - kHitSlop), plot.bottom, int16_t(x + kHitSlop) };
}

// The scale, and its labels beside the plot.
void LayoutValueLabels(ChartRecord& chart)
{
    const Rect& plot = chart.plotFrame;
    AxisLabelRecord& valueLabels = chart.axisLabels[1];
    // While the scale is being chosen the labels are measured against the plot. Once the bounds
    // are known, this rectangle is replaced by the block beside the plot and the value axis line.
    valueLabels.rect = plot;
    Rect bounds = {};
    AxisOverlapCallback callback;
    callback.measure = &MeasureValueLabels;
    ScaleValueAxis(&callback, &bounds, plot.bottom - plot.top, kValueSpacing, chart);
    // On a logarithmic scale the labels are measured once more for the final scale. For hidden
    // labels the call empties the bounds, which sends them to the plot's corner.
    if (chart.scaleKind == kScaleLog || valueLabels.position == 0)
        DrawValueAxisLabels(false, nullptr, &bounds, chart);   // the bounds of the scale chosen
    if (EmptyRect(bounds))
        valueLabels.rect = { plot.top, plot.left, plot.top, plot.left };
    else
        PlaceBesideHorizontally(kLabelGap, valueLabels, bounds, ChartPartsBounds(kBoundsPlot | kBoundsSecondLine, chart));
}

// The base line (the category axis line) at the crossing value.
void PlaceBaseLine(ChartRecord& chart)
{
    const Rect& plot = chart.plotFrame;
    const double offset = chart.crossingValue - chart.axisMinimum;
    // An axis starting at -20 with 2 pixels per unit puts a crossing at 0 40 pixels up: at 160 in
    // a plot 200 high. The distance may be negative for a crossing below the minimum; the clamp
    // then puts the line on the plot's edge. Unstacked bars start from this position.
    const int32_t t = ClampPixels(offset * chart.pixelsPerUnit);
    int32_t y = chart.axisLines[1].reversed != 0 ? plot.top + t : plot.bottom - t;
    y = std::clamp<int32_t>(y, plot.top, plot.bottom);
    AxisLineRecord& categoryLine = chart.axisLines[0];
    categoryLine.position = int16_t(y);
    categoryLine.hit = { int16_t(y - kHitSlop), plot.left, int16_t(y + kHitSlop), plot.right };
}

// The category labels below the plot, at the frequency that fits when it
// is chosen automatically.
void LayoutCategoryLabels(ChartRecord& chart)
{
    const Rect& plot = chart.plotFrame;
    AxisLabelRecord& categoryLabels = chart.axisLabels[0];
    categoryLabels.rect = plot;
    Rect labelBounds = {};
    const int16_t frequency = ProcessCategoryLabels(false, &labelBounds, chart);
    if (chart.autoCategoryFrequency != 0)
        chart.categoryLabelFrequency = uint8_t(frequency);
    if (EmptyRect(labelBounds))
        categoryLabels.rect = { plot.top, plot.left, plot.top, plot.left };
    else
        PlaceBesideVertically(kLabelGap, categoryLabels, labelBounds, ChartPartsBounds(kBoundsPlot | kBoundsFirstLine, chart));
}

} // namespace

// The order carries the dependencies. The value axis line goes first, because its labels are set
// beside it; choosing their steps fixes the scale, which the base line needs; the category labels
// then clear the plot and the base line. The titles come last, as they stand outside the labels.
void LayoutCategoryAxes(ChartRecord& chart)
{
    PlaceValueAxisLine(chart);
    LayoutValueLabels(chart);
    PlaceBaseLine(chart);
    LayoutCategoryLabels(chart);
    PlaceAxisTitle(1, chart);
    PlaceAxisTitle(0, chart);
}

void DrawCategoryAxes(ChartRecord& chart)
{
    DrawValueAxisLabels(true, nullptr, nullptr, chart);
    DrawPlotBackground(chart);
    // Minor grid lines are drawn before major ones, which therefore stay on top where both fall on
    // the same place. All of them go over the background and under the axis lines.
    ProcessCategoryGridLines(chart, false);
    ProcessCategoryGridLines(chart, true);
    ProcessValueGridLines(chart, false);
    ProcessValueGridLines(chart, true);
    DrawPlotFrame(chart);
    DrawValueAxisLine(chart);
    Rect bounds = {};
    (void)ProcessCategoryLabels(true, &bounds, chart);   // the frequency is the layout's business
    DrawCategoryAxisLine(chart);
    DrawAxisTitle(0, chart);
    DrawAxisTitle(1, chart);
}

void LayoutCategoryAxesHorizontal(ChartRecord& chart)
{
    PlaceValueAxisLineHorizontal(chart);
    LayoutValueLabelsHorizontal(chart);
    PlaceBaseLineHorizontal(chart);
    LayoutCategoryLabelsHorizontal(chart);
    // The swapped flag turns the category title upright beside the plot and lays the value title
    // along it. Otherwise the steps depend on one another as in LayoutCategoryAxes.
    PlaceAxisTitle(1, chart, true);
    PlaceAxisTitle(0, chart, true);
}

void DrawCategoryAxesHorizontal(ChartRecord& chart)
{
    DrawValueAxisLabelsHorizontal(true, nullptr, nullptr, chart);
    DrawPlotBackground(chart);
    ProcessCategoryGridLinesHorizontal(chart, false);
    ProcessCategoryGridLinesHorizontal(chart, true);
    ProcessValueGridLinesHorizontal(chart, false);
    ProcessValueGridLinesHorizontal(chart, true);
    DrawPlotFrame(chart, true);
    DrawValueAxisLineHorizontal(chart);
    Rect bounds = {};
    (void)ProcessCategoryLabelsHorizontal(true, &bounds, chart);   // the frequency is the layout's business
    DrawCategoryAxisLineHorizontal(chart);
    DrawAxisTitle(0, chart, true);
    DrawAxisTitle(1, chart, true);
}

void MarkGridLinesHorizontal(const ChartRecord& chart, int axis, bool major)
{
    if (axis == 1)
        ProcessValueGridLinesHorizontal(chart, major, GridMode::kMark);
    else
        ProcessCategoryGridLinesHorizontal(chart, major, GridMode::kMark);
}

int32_t HitTestGridLinesHorizontal(const ChartRecord& chart, Point point)
{
    // Follows the order of HitTestGridLines, so both forms answer alike where lines of two sets
    // cross.
    for (const bool major : { true, false }) {
        const int32_t kind = major ? kPartMajorGrid : kPartMinorGrid;
        if (ProcessValueGridLinesHorizontal(chart, major, GridMode::kHit, point))
            return (kind << 16) | 1;
        if (ProcessCategoryGridLinesHorizontal(chart, major, GridMode::kHit, point))
            return kind << 16;
    }
    return 0;
}

void PlaceLegend(const Rect& r, ChartRecord& chart)
{
    LegendSettings& legend = chart.legend;
    // A code of 0 marks a legend with a place of its own, which stays where it is relative to the
    // plot.
    if (legend.horizontalCode == 0)
        return;
    Rect rect = LegendAbsolute(chart);
    // The legend's current size is used, so it must be measured beforehand with
    // LayoutOrDrawLegend. For bounds from 0 to 300 and a legend 80 wide, code 1 starts it at -85,
    // code 2 at 110 and code 3 at 305. Vertically, 1 and 5 stand outside the bounds, and 2, 3 and
    // 4 align with their top, middle and bottom. An unknown code keeps the old place in that
    // direction.
    const int16_t width = int16_t(rect.right - rect.left);
    const int16_t height = int16_t(rect.bottom - rect.top);
    switch (legend.horizontalCode) {
    case 1: rect.left = int16_t(r.left - kLabelGap - width); break;
    case 2: rect.left = int16_t(r.left + ((r.right - r.left - width) >> 1)); break;
    case 3: rect.left = int16_t(r.right + kLabelGap); break;
    default: break;
    }
    switch (legend.verticalCode) {
    case 1: rect.top = int16_t(r.top - kLabelGap - height); break;
    case 2: rect.top = r.top; break;
    case 3: rect.top = int16_t(r.top + ((r.bottom - r.top - height) >> 1)); break;
    case 4: rect.top = int16_t(r.bottom - height); break;
    case 5: rect.top = int16_t(r.bottom + kLabelGap); break;
    default: break;
    }
    rect.right = int16_t(rect.left + width);
    rect.bottom = int16_t(rect.top + height);
    const Rect& plot = chart.plotFrame;
    // Stored relative to the plot's corner again, the reverse of LegendAbsolute.
    legend.rect = { int16_t(rect.top - plot.top), int16_t(rect.left - plot.left), int16_t(rect.bottom - plot.top),
        int16_t(rect.right - plot.left) };
}

void LayoutOrDrawLegend(bool draw, ChartRecord& chart)
{
    LegendSettings& legend = chart.legend;
    const ChartPenState saved = SavePenState();
    Rect rect = LegendAbsolute(chart);
    if (draw) {
        FillRectWithSpec(rect, legend.background);
        FrameRectWithSpec(rect, legend.framePen);
    } else {
        // Measuring keeps the top-left corner and starts from no size; the entries below add up
        // the new one. Drawing relies on the rectangle of the last measurement.
        rect.bottom = rect.top;
        rect.right = rect.left;
    }
    ApplyTextStyle(legend.text);
    const ChartFontMetrics metrics = CurrentFontMetrics();
    // The swatch is as high as the text's ascent, so it follows the legend's font, and its lower
    // edge is the baseline of the entry's text.
    legend.swatchSize = metrics.ascent;
    ChartPen swatchPen;
    swatchPen.fill = FullShadeFill();
    const int16_t swatch = legend.swatchSize;
    int16_t x = int16_t(rect.left + legend.horizontalMargin);
    int16_t y = int16_t(rect.top + legend.verticalMargin);
    const int16_t count = LegendEntryCount(chart);
    int16_t width = 0;
    int16_t height = 0;
    for (int16_t visit = 1; visit <= count; ++visit) {
        // Turns the order of the entries round without changing their places: with 3 entries the
        // first visit takes entry 3.
        const int16_t n = legend.lastFirst != 0 ? int16_t(count - visit + 1) : visit;
        const LegendEntry* entry = LegendEntryAt(chart, n);
        const int32_t length = entry->text != nullptr ? std::min<int32_t>(TbGetHandleSize(entry->text), 255) : 0;
        const auto* text = length > 0 ? reinterpret_cast<const unsigned char*>(*entry->text) : nullptr;
        const int16_t w = text != nullptr ? ChartTextWidth(text, length) : int16_t(0);
        const int16_t entryWidth = int16_t(w + swatch + kSwatchGap);
        if (draw) {
            int16_t swatchLeft = x;
            int16_t textLeft = int16_t(x + swatch + kSwatchGap);
            if (legend.keyAfterText != 0) {
                // With the key after the text, stacked swatches line up at the legend's right
                // margin and each text ends 8 pixels before its swatch. Side by side, the swatch
                // directly follows its own text.
                swatchLeft = legend.stacked != 0 ? int16_t(rect.right - swatch - legend.horizontalMargin)
                                                 : int16_t(x + w + kSwatchGap);
                textLeft = int16_t(swatchLeft - kSwatchGap - w);
            }
            const Rect square = { y, swatchLeft, int16_t(y + swatch), int16_t(swatchLeft + swatch) };
            FillRectWithSpec(square, entry->fill);
            FrameRectWithSpec(square, swatchPen);
            if (text != nullptr) {
                ApplyTextStyle(legend.text);
                DrawChartText(textLeft, int16_t(y + swatch), text, length);
            }
        }
        // Gaps go between entries and not after the last. Three stacked entries with a swatch of
        // 10 are 10 + 6 + 10 + 6 + 10, or 42 high, and as wide as the widest. Two side by side,
        // each 40 wide, take 40 + 14 + 40, or 94.
        if (legend.stacked != 0) {
            y = int16_t(y + swatch + (visit < count ? kStackedEntryGap : 0));
            height = int16_t(height + swatch + (visit < count ? kStackedEntryGap : 0));
            width = std::max(width, entryWidth);
        } else {
            x = int16_t(x + entryWidth + (visit < count ? kSideEntryGap : 0));
            width = int16_t(width + entryWidth + (visit < count ? kSideEntryGap : 0));
            height = swatch;
        }
    }
    if (!draw) {
        rect.right = int16_t(rect.left + 2 * legend.horizontalMargin + width);
        rect.bottom = int16_t(rect.top + 2 * legend.verticalMargin + height);
        const Rect& plot = chart.plotFrame;
        legend.rect = { int16_t(rect.top - plot.top), int16_t(rect.left - plot.left), int16_t(rect.bottom - plot.top),
            int16_t(rect.right - plot.left) };
    }
    RestorePenState(saved);
}

int16_t PrepareRestoredColumn(Handle chart)
{
    ColumnChartRecord& column = ColumnOf(chart);
    // A chart from a document may have tables that do not match its series count, so they are
    // sized before any use. Orientation, stacking, overlap and gap are left to
    // RestoreColumnOptions.
    const OSErr err = SizeColumnTables(column.common);
    if (err != 0)
        return err;
    column.common.version = kRecordVersion;
    // No bars exist before the first layout. A null here keeps that layout from releasing a
    // leftover value as if it were a block.
    column.bars = nullptr;
    return 0;
}

bool ColumnBarRect(Handle chart, int32_t category, int16_t series, Rect* out)
{
    if (chart == nullptr || ChartOf(chart)->type != kChartColumn)
        return false;
    const ColumnChartRecord& column = ColumnOf(chart);
    const int16_t seriesCount = SeriesCount(column.common.series);
    // With 2 series and 3 categories, category 4 gives index 6, which the test against the count
    // of 6 refuses. The same test covers a chart without bars. The type is checked earlier,
    // because the record is read as a column chart's. The rectangle is returned without the
    // depth's shift.
    const int32_t index = (category - 1) * seriesCount + (series - 1);
    if (category < 1 || series < 1 || series > seriesCount || index >= BarCount(column.bars))
        return false;
    *out = *BarAt(column.bars, index);
    return true;
}

namespace {

// The options a document keeps: the orientation and stacking bytes, then
// the overlap and the gap as 16-bit words, most significant byte first.
constexpr int32_t kStoredOptionsSize = 6;

int16_t StoreColumnOptions(const ColumnChartRecord& column, Handle* out)
{
    // Nowhere to store the block counts as success. Otherwise the new block goes to the caller,
    // and on a failed allocation the variable keeps what it held.
    if (out == nullptr)
        return 0;
    Handle stored = ChartNewHandle(kStoredOptionsSize);
    if (stored == nullptr)
        return kTbMemFullErr;
    auto* bytes = reinterpret_cast<uint8_t*>(*stored);
    bytes[0] = column.horizontal;
    bytes[1] = column.stacking;
    // Writing the bytes one by one fixes their order whatever the machine: an overlap of 25 is
    // stored as 0, 25.
    bytes[2] = uint8_t(uint16_t(column.overlap) >> 8);
    bytes[3] = uint8_t(column.overlap);
    bytes[4] = uint8_t(uint16_t(column.gap) >> 8);
    bytes[5] = uint8_t(column.gap);
    *out = stored;
    return 0;
}

// Options out of range keep their defaults: the overlap and the gap are
// percentages of a bar from 0 to 100, as the options list and the dialog
// take them (larger ones, from a damaged document, made bars wider than
// the layout's numbers hold).
void RestoreColumnOptions(ColumnChartRecord& column, Handle stored)
{
    // A block that is too short changes nothing; a longer one is accepted and its rest ignored.
    if (TbGetHandleSize(stored) < kStoredOptionsSize)
        return;
    const auto* bytes = reinterpret_cast<const uint8_t*>(*stored);
    // The two bytes are joined and taken as signed, so 255, 255 reads as -1 and fails the range
    // test below.
    const auto overlap = int16_t((bytes[2] << 8) | bytes[3]);
    const auto gap = int16_t((bytes[4] << 8) | bytes[5]);
    column.horizontal = bytes[0] != 0 ? 1 : 0;
    if (bytes[1] <= kStackPercent)
        column.stacking = bytes[1];
    if (overlap >= 0 && overlap <= 100)
        column.overlap = overlap;
    if (gap >= 0 && gap <= 100)
        column.gap = gap;
    // Stacked bars reach the sums of their category rather than single values, so the range has to
    // follow the stacking just read.
    ComputeValueRange(column.stacking, column.common);
}

// The options list: a count of 4, then horizontal, stacking, overlap, gap.
constexpr int16_t kOptionsListCount = 4;

int16_t ColumnOptionsList(const ColumnChartRecord& column, Handle* out)
{
    return NewChartOptionsList(
        { int16_t(column.horizontal), int16_t(column.stacking), column.overlap, column.gap }, out);
}

// Values out of range keep their option; stacking on a date scale is
// refused; no list changes nothing.
void SetColumnOptionsList(ColumnChartRecord& column, Handle list)
{
    if (list == nullptr)
        return;
    // The fallback of -1 fails each of the tests here, so a word that is not supplied leaves its
    // option as it was.
    if (const int16_t horizontal = ChartOptionsWord(list, 1, -1); horizontal >= 0)
        column.horizontal = horizontal != 0 ? 1 : 0;
    const int16_t stacking = ChartOptionsWord(list, 2, -1);
    // Dates cannot be added up in a meaningful way, so a date scale accepts just 0, no stacking.
    if (stacking == 0 || ((stacking == 1 || stacking == kStackPercent) && column.common.scaleKind != kScaleDate))
        column.stacking = uint8_t(stacking);
    if (const int16_t overlap = ChartOptionsWord(list, 3, -1); overlap >= 0 && overlap <= 100)
        column.overlap = overlap;
    if (const int16_t gap = ChartOptionsWord(list, 4, -1); gap >= 0 && gap <= 100)
        column.gap = gap;
    ComputeValueRange(column.stacking, column.common);
}

} // namespace

int16_t ColumnChartProc(ChartArea* area, int16_t message, intptr_t parameter, int32_t* result, Handle chart)
{
    // Creating and storing are answered before the record reference below is taken. Creating
    // resizes the record, so a reference from before that call could point to its old place.
    if (message == kChartMsgCreate) {
        const int16_t err = SetChartRecordSize2D(chart, int32_t(sizeof(ColumnChartRecord)));
        if (err != 0)
            return err;
        // No stored block means a new chart, which gets defaults; otherwise the block's options
        // are laid over the record once its tables are ready.
        if (parameter == 0)
            return InitColumnOptions(ColumnOf(chart));
        // A chart read back keeps what its document holds (its legend's
        // texts, its labels' layout, its flags); only its options come from
        // the stored block.
        const int16_t prepareErr = PrepareRestoredColumn(chart);
        if (prepareErr == 0)
            RestoreColumnOptions(ColumnOf(chart), reinterpret_cast<Handle>(parameter));
        return prepareErr;
    }
    if (message == kChartMsgStoreData)
        return StoreColumnOptions(ColumnOf(chart), reinterpret_cast<Handle*>(parameter));
    ColumnChartRecord& column = ColumnOf(chart);
    int16_t err = 0;
    switch (message) {
    case kChartMsgRelease: DisposeBarRectArray(&column.bars); break;
    case kChartMsgMayBecome: break;
    case kChartMsgDraw: DrawColumnChart(column); break;
    case kChartMsgMark: MarkColumnSelection(column); break;
    case kChartMsgEdit:
        // The drag changes the legend's place, so the chart is laid out again at the same plot
        // size, and the result tells the caller that something changed.
        if (DragLegendOfPart(area, parameter, column.common)) {
            RelayoutColumnChart(column);
            if (result != nullptr)
                *result = 1;
        }
        break;
    // The parameter carries the horizontal shift in its upper 16 bits and the vertical one in its
    // lower. A shift of 5 and -3 arrives as 0x0005FFFD, and the conversion to 16 bits brings the
    // sign back.
    case kChartMsgMoved: OffsetBars(column, int16_t(uint32_t(parameter) >> 16), int16_t(parameter & 0xFFFF)); break;
    case kChartMsgRectChanged: RelayoutColumnChartInFrame(column); break;
    // New data can change the scale and the label sizes. The chart is first laid out at its old
    // plot size to learn the room the parts now need, and then fitted to the chart rectangle using
    // that room.
    case kChartMsgRecompute:
        ComputeValueRange(column.stacking, column.common);
        RelayoutColumnChart(column);
        RelayoutColumnChartInFrame(column);
        break;
    case kChartMsgBounds:
        // The bounds must be current before the fitting, which compares them with the chart
        // rectangle.
        ComputeColumnBounds(column);
        RelayoutColumnChartInFrame(column);
        break;
    case kChartMsgIsHorizontal:
        if (result != nullptr)
            *result = column.horizontal;
        break;
    case kChartMsgHitTest:
        if (result != nullptr) {
            // Here the upper half is the vertical coordinate, the other way round from the move
            // message.
            const Point point = { int16_t(uint32_t(parameter) >> 16), int16_t(parameter & 0xFFFF) };
            *result = HitTestColumnChart(column, point);
        }
        break;
    case kChartMsgTip:
        if (parameter != 0)
            ColumnDataTip(column, *reinterpret_cast<ChartTipMessage*>(parameter));
        break;
    case kChartMsgGetOptions: err = ColumnOptionsList(column, reinterpret_cast<Handle*>(parameter)); break;
    case kChartMsgSetOptions:
        // The options may change the orientation and the stacking, so both the layout at the old
        // size and the fitting have to follow.
        SetColumnOptionsList(column, reinterpret_cast<Handle>(parameter));
        RelayoutColumnChart(column);
        RelayoutColumnChartInFrame(column);
        break;
    case kChartMsgGetPartPen: case kChartMsgSetPartPen: case kChartMsgGetPartFill: case kChartMsgSetPartFill:
    case kChartMsgGetPartFont: case kChartMsgSetPartFont: case kChartMsgSelectedPart: case kChartMsgGetOffsets:
    case kChartMsgSetOffsets: case kChartMsgGetValueLabels: case kChartMsgSetValueLabels:
    case kChartMsgGetLabelFormats: case kChartMsgSetLabelFormats:
        err = CommonPartMessage(area, message, parameter, result, chart);
        break;
    case kChartMsgUndoPart:
        // The answer tells whether the undo calls for a new layout; without it the geometry is
        // left alone.
        if (AnswerUndoPartMessage(column.common, result))
            RelayoutColumnChart(column);
        break;
    default: err = kChartErrUnsupported; break;
    }
    return err;
}

void LayoutValueAxisOfPlot(ChartRecord& chart)
{
    const Rect& plot = chart.plotFrame;
    AxisLineRecord& valueLine = chart.axisLines[1];
    // The line stands on the plot's edge where the categories start, and the crossing category is
    // ignored. The rest follows LayoutValueLabels. The base line, the category labels and the
    // titles are not placed here, so a caller that shows them has to place them itself, after this
    // call has chosen the scale.
    const int16_t x = chart.axisLines[0].reversed != 0 ? plot.right : plot.left;
    valueLine.position = x;
    valueLine.hit = { plot.top, int16_t(x - kHitSlop), plot.bottom, int16_t(x + kHitSlop) };
    AxisLabelRecord& valueLabels = chart.axisLabels[1];
    valueLabels.rect = plot;
    Rect bounds = {};
    AxisOverlapCallback callback;
    callback.measure = &MeasureValueLabels;
    ScaleValueAxis(&callback, &bounds, plot.bottom - plot.top, kValueSpacing, chart);
    if (chart.scaleKind == kScaleLog || valueLabels.position == 0)
        DrawValueAxisLabels(false, nullptr, &bounds, chart);   // the bounds of the scale chosen
    if (EmptyRect(bounds))
        valueLabels.rect = { plot.top, plot.left, plot.top, plot.left };
    else
        PlaceBesideHorizontally(kLabelGap, valueLabels, bounds, ChartPartsBounds(kBoundsPlot | kBoundsSecondLine, chart));
}

void DrawValueAxisLabelsOfPlot(ChartRecord& chart)
{
    DrawValueAxisLabels(true, nullptr, nullptr, chart);
}

void DrawValueGridLinesOfPlot(const ChartRecord& chart, bool major)
{
    ProcessValueGridLines(chart, major);
}

void MarkGridLines(const ChartRecord& chart, int axis, bool major)
{
    if (axis == 1)
        ProcessValueGridLines(chart, major, GridMode::kMark);
    else
        ProcessCategoryGridLines(chart, major, GridMode::kMark);
}

void MarkValueGridLines(const ChartRecord& chart, bool major)
{
    ProcessValueGridLines(chart, major, GridMode::kMark);
}

bool HitValueGridLines(const ChartRecord& chart, bool major, Point point)
{
    return ProcessValueGridLines(chart, major, GridMode::kHit, point);
}

int32_t HitTestGridLines(const ChartRecord& chart, Point point)
{
    // Major lines are asked before minor ones, since a minor set can repeat the major places and
    // the point should then select the major set. Within a set the value axis goes before the
    // category axis. The answer is the kind in the upper 16 bits and the axis in the lower, or 0.
    for (const bool major : { true, false }) {
        const int32_t kind = major ? kPartMajorGrid : kPartMinorGrid;
        if (ProcessValueGridLines(chart, major, GridMode::kHit, point))
            return (kind << 16) | 1;
        if (ProcessCategoryGridLines(chart, major, GridMode::kHit, point))
            return kind << 16;
    }
    return 0;
}

void DrawValueAxisLineOfPlot(const ChartRecord& chart)
{
    DrawValueAxisLine(chart);
}

void DrawPlotBackgroundOfPlot(const ChartRecord& chart)
{
    DrawPlotBackground(chart);
}

void DrawPlotFrameOfPlot(const ChartRecord& chart)
{
    DrawPlotFrame(chart);
}

void PlaceAxisTitleOfPlot(int axis, ChartRecord& chart)
{
    PlaceAxisTitle(axis, chart);
}

void DrawAxisTitleOfPlot(int axis, const ChartRecord& chart)
{
    DrawAxisTitle(axis, chart);
}

Rect AxisPartsBoundsOfPlot(const ChartRecord& chart)
{
    // Joins the plot, lines, labels and titles. The legend and the value labels are not among
    // them.
    return ChartPartsBounds(kBoundsAll, chart);
}

bool LaidOutBarRect(Handle chart, int32_t category, int16_t series, Rect* out)
{
    if (chart == nullptr || (ChartOf(chart)->type != kChartColumn && ChartOf(chart)->type != kChartPicture))
        return false;
    // A picture chart passes the type test above and is read as a column record too, so its record
    // has to begin with the same members.
    const ColumnChartRecord& column = ColumnOf(chart);
    const int16_t seriesCount = SeriesCount(column.common.series);
    const int32_t index = (category - 1) * seriesCount + (series - 1);
    if (category < 1 || series < 1 || series > seriesCount || index >= BarCount(column.bars))
        return false;
    *out = *BarAt(column.bars, index);
    return true;
}

void DrawBarValueLabels(const ColumnChartRecord& column)
{
    if (column.common.valueLabels.position != 0)
        (void)ProcessBarValueLabels(column, 0, {}, 0, nullptr);   // drawing finds nothing
}

namespace {

// A side of the extent pushed out to a part beside the plot: code 1 the
// bottom of a part along a horizontal axis, the left of one along a
// vertical axis; code 2 the opposite side.
void ExtendBySide(Rect* extent, const Rect& part, uint8_t code, bool axisHorizontal)
{
    // Just the side facing the part moves. A title longer than the plot therefore does not widen
    // the extent along its axis, which would make the fitting shrink the plot for it.
    if (EmptyRect(part) || (code != 1 && code != 2))
        return;
    if (axisHorizontal) {
        if (code == 1)
            extent->bottom = std::max(extent->bottom, part.bottom);
        else
            extent->top = std::min(extent->top, part.top);
    } else if (code == 1) {
        extent->left = std::min(extent->left, part.left);
    } else {
        extent->right = std::max(extent->right, part.right);
    }
}

// A line's covered rectangle widens the extent across the line only.
void ExtendAcrossLine(Rect* extent, const AxisLineRecord& line, bool lineHorizontal)
{
    if (line.pen.fill.kind == 0 || EmptyRect(line.hit))
        return;
    // The covered rectangle reaches 3 pixels to each side of the line, so a line at the plot's
    // edge adds that much room.
    if (lineHorizontal) {
        extent->top = std::min(extent->top, line.hit.top);
        extent->bottom = std::max(extent->bottom, line.hit.bottom);
    } else {
        extent->left = std::min(extent->left, line.hit.left);
        extent->right = std::max(extent->right, line.hit.right);
    }
}

} // namespace

Rect PlotFrameExtent(ChartRecord& chart, bool horizontal)
{
    Rect extent = ChartPartsBounds(kBoundsPlot, chart);
    // The category axis (0) runs along the bottom, the value axis (1) up
    // the side; a horizontal chart exchanges them.
    const bool categoryHorizontal = !horizontal;
    // The value labels are joined whole, because the first and last ones can stick out past the
    // plot's ends by half their size. The other parts push out one side each.
    if (chart.axisLabels[1].position != 0)
        UnionNonEmpty(&extent, chart.axisLabels[1].rect);
    ExtendBySide(&extent, chart.axisLabels[0].rect, chart.axisLabels[0].position, categoryHorizontal);
    ExtendBySide(&extent, chart.axisTitles[0].rect, chart.axisTitles[0].position, categoryHorizontal);
    ExtendBySide(&extent, chart.axisTitles[1].rect, chart.axisTitles[1].position, !categoryHorizontal);
    ExtendAcrossLine(&extent, chart.axisLines[0], categoryHorizontal);
    ExtendAcrossLine(&extent, chart.axisLines[1], !categoryHorizontal);
    if (chart.legend.shown != 0) {
        // Measured and placed as a layout places it; the legend itself
        // keeps the place of the last layout.
        const Rect kept = chart.legend.rect;
        LayoutOrDrawLegend(false, chart);
        // The legend is placed against this extent, not against the bounds of the last layout, so
        // the room it needs is that of the parts measured here.
        PlaceLegend(extent, chart);
        UnionNonEmpty(&extent, GrowByPen(LegendAbsolute(chart), chart.legend.framePen));
        chart.legend.rect = kept;
    }
    return extent;
}

LegendRoom LegendMargins(const LegendSettings& legend)
{
    // The room a legend takes beside a plot: its size, the reach of its frame pen and the gap. A
    // legend 80 wide with a thin pen needs 1 + 80 + 5, or 86. Codes that put it elsewhere need no
    // room in that direction, and the sum is held to what 16 bits can store.
    const int32_t f = PenHalfWidth(legend.framePen);
    const Rect& r = legend.rect;
    LegendRoom room = { 0, 0 };
    if (legend.horizontalCode == 1 || legend.horizontalCode == 3)
        room.width = int16_t(std::clamp<int32_t>(f + r.right - r.left + kLabelGap, 0, INT16_MAX));
    if (legend.verticalCode == 1 || legend.verticalCode == 5)
        room.height = int16_t(std::clamp<int32_t>(f + r.bottom - r.top + kLabelGap, 0, INT16_MAX));
    return room;
}

PlotFrameFit FitPlotFrame(ChartRecord& chart, bool horizontal)
{
    const Rect& plot = chart.plotFrame;
    const int32_t plotHeight = plot.bottom - plot.top;
    const int32_t plotWidth = plot.right - plot.left;
    PlotFrameFit fit = { false, int16_t(plotHeight), int16_t(plotWidth) };
    const Rect& r = chart.chartRect;
    // Without a chart rectangle the chart has its own size, and the plot is left as it is.
    if (EmptyRect(r))
        return fit;
    const Rect& last = chart.layoutRect;
    const int32_t height = r.bottom - r.top;
    const int32_t width = r.right - r.left;
    const bool heightChanged = height != last.bottom - last.top;
    const bool widthChanged = width != last.right - last.left;
    if (!heightChanged && !widthChanged)
        return fit;
    const Rect extent = PlotFrameExtent(chart, horizontal);
    // What the parts take around the plot is assumed to stay the same at the new size. With an
    // extent 360 wide around a plot of 300, the room is 60, so a chart rectangle 400 wide gives a
    // plot of 340. A dimension that equals the last layout's is not touched, and a very small
    // rectangle still leaves a plot of 10 pixels.
    const int32_t marginV = (extent.bottom - extent.top) - plotHeight;
    const int32_t marginH = (extent.right - extent.left) - plotWidth;
    if (heightChanged)
        fit.height = int16_t(std::clamp<int32_t>(height - marginV, kLeastPlotSide, INT16_MAX));
    if (widthChanged)
        fit.width = int16_t(std::clamp<int32_t>(width - marginH, kLeastPlotSide, INT16_MAX));
    fit.changed = fit.height != plotHeight || fit.width != plotWidth;
    return fit;
}

PlotFrameFit BoundPlotFrame(const ChartRecord& chart)
{
    const Rect& plot = chart.plotFrame;
    const Rect& r = chart.chartRect;
    const Rect& extent = chart.layoutRect;
    const int32_t plotHeight = plot.bottom - plot.top;
    const int32_t plotWidth = plot.right - plot.left;
    PlotFrameFit bound = { false, int16_t(plotHeight), int16_t(plotWidth) };
    if (EmptyRect(r))
        return bound;
    // Corrects what FitPlotFrame could not foresee, by comparing the finished layout with the
    // rectangle. A layout 320 high in a rectangle of 300 takes 20 from the plot, so 200 becomes
    // 180. A layout with room to spare is not enlarged.
    const int32_t overV = (extent.bottom - extent.top) - (r.bottom - r.top);
    const int32_t overH = (extent.right - extent.left) - (r.right - r.left);
    if (overV > 0)
        bound.height = int16_t(std::max<int32_t>(kLeastPlotSide, plotHeight - overV));
    if (overH > 0)
        bound.width = int16_t(std::max<int32_t>(kLeastPlotSide, plotWidth - overH));
    // At the least size a plot that still overflows reports no change, which ends the passes of
    // LayOutInChartRect.
    bound.changed = bound.height != plotHeight || bound.width != plotWidth;
    return bound;
}

} // namespace plotwell
