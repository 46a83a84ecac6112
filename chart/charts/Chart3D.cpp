/*
 * Draws, measures, marks and hit-tests charts whose data stand as solids in a turned box, shown by
 * parallel projection. Layout runs in a fixed order: Layout3DBox turns and scales the box into the
 * plot frame, the value axis is scaled to the projected height of its edge, and Measure3DChart
 * then unites labels, titles and legend into layoutRect; Fit3DChart repeats this until the whole
 * fits the chart rectangle. Each chart type supplies a draw walk that sends its faces through
 * Face3D or ProjectedFace3D, and the walk's mode decides whether a face is painted, given handles
 * or tested against a point. Chart3DProc is the message entry that ties these together, and the
 * Chart3DRecord behind the chart handle holds the state they share.
 */
#include "chart/charts/Chart3D.h"

#include "chart/charts/ChartData.h"
#include "chart/charts/ChartPens.h"
#include "chart/charts/ChartScaling.h"
#include "chart/charts/ChartTypes.h"
#include "chart/charts/ColumnChart.h"
#include "chart/module/ChartMemory.h"
#include "chart/objects/ChartPartMessages.h"

#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace plotwell {

namespace {

// 1.0 in 16.16 fixed point, the unit of the model coordinates (one pixel) and of the view angles
// (one degree).
constexpr int32_t kOne = 65536;
// Degrees per radian as the charts have always turned them (not 180 / pi).
constexpr double kDegreesPerRadian = 3753576.0 / 65536.0;
// Pixels between the box and its labels.
constexpr int16_t kLabelGap = 5;
constexpr int16_t kTitleGap = 4;
// The plot frame never shrinks below this many pixels a side while Fit3DChart makes room for
// labels.
constexpr int16_t kLeastSide = 10;
constexpr int32_t kValueSpacing = 16;

// Multiplies in 64 bits and shifts the extra fraction bits away, saturating instead of wrapping.
// With shift 16, 3 pixels (196608) times 0.5 (32768) gives 98304, which is 1.5 pixels.
int32_t FixMul(int64_t a, int64_t b, int shift)
{
    return int32_t(std::clamp<int64_t>((a * b) >> shift, INT32_MIN, INT32_MAX));
}

// The product stays within 32 bits only for pixel counts between -32768 and 32767; Layout3DBox
// clamps the plot frame before it converts.
int32_t ToFixed(int32_t pixels)
{
    return pixels * kOne;
}

// Saturated, so that no arithmetic on damaged geometry overflows.
int32_t Sat32(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The box stays within these many pixels of the origin, which keeps every
// model coordinate (heights up to twice the box's above it) within 32 bits.
constexpr int32_t kFarthestPixel = 5000;

// A rectangle without width or height counts as empty, so the zeroed rectangle that an absent
// label or title yields is empty as well.
bool EmptyRect(const Rect& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

void UnionRect(Rect* into, const Rect& other)
{
    // An absent part reports a zeroed rectangle; without this test it would stretch the union to
    // the origin.
    if (EmptyRect(other))
        return;
    if (EmptyRect(*into)) {
        *into = other;
        return;
    }
    into->top = std::min(into->top, other.top);
    into->left = std::min(into->left, other.left);
    into->bottom = std::max(into->bottom, other.bottom);
    into->right = std::max(into->right, other.right);
}

Rect PixelBounds(const Point* points, int32_t count)
{
    // Needs at least one point. Right and bottom lie one past the last pixel, so a single point
    // yields a rectangle of one pixel rather than an empty one that UnionRect would drop.
    Rect r = { points[0].v, points[0].h, int16_t(points[0].v + 1), int16_t(points[0].h + 1) };
    for (int32_t i = 1; i < count; ++i) {
        r.top = std::min(r.top, points[i].v);
        r.left = std::min(r.left, points[i].h);
        r.bottom = std::max<int16_t>(r.bottom, int16_t(points[i].v + 1));
        r.right = std::max<int16_t>(r.right, int16_t(points[i].h + 1));
    }
    return r;
}

// The point lies inside the polygon, or within the pen's reach of its
// outline.
double SegmentDistance(Point p, Point a, Point b)
{
    const double dx = b.h - a.h;
    const double dy = b.v - a.v;
    const double length = dx * dx + dy * dy;
    // t is the foot of the perpendicular from p as a fraction of the segment, and length is the
    // squared length, which saves a root. A segment of no length uses t = 0 and so measures to a.
    // From (0, 0) to (10, 0), a point 13 across and 4 down has t = 1.3, is clamped to the end at
    // 10, and lies 5 away.
    double t = length > 0 ? ((p.h - a.h) * dx + (p.v - a.v) * dy) / length : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = a.h + t * dx - p.h;
    const double ey = a.v + t * dy - p.v;
    return std::sqrt(ex * ex + ey * ey);
}

bool PolygonContains(const Point* points, int32_t count, Point p, double reach)
{
    // Even-odd rule: a ray to the right of p flips the flag at each edge it crosses, and an odd
    // number of crossings means inside. Points near an edge have already been accepted by their
    // distance.
    bool inside = false;
    for (int32_t i = 0, j = count - 1; i < count; j = i++) {
        const Point& a = points[i];
        const Point& b = points[j];
        if (SegmentDistance(p, a, b) <= reach)
            return true;
        // Comparing both ends with the same strict test counts a corner shared by two edges
        // consistently, and skips level edges, so the division below never has a zero divisor.
        if ((a.v > p.v) != (b.v > p.v)) {
            const double x = a.h + double(p.v - a.v) * (b.h - a.h) / double(b.v - a.v);
            if (p.h < x)
                inside = !inside;
        }
    }
    return inside;
}

void TracePolygon(const Point* points, int32_t count)
{
    MoveToCentred(points[0].h, points[0].v);
    for (int32_t i = 1; i < count; ++i)
        LineToCentred(points[i].h, points[i].v);
    LineToCentred(points[0].h, points[0].v);
}

// A polygon filled (as a fan of at most eight points at a time) and framed.
void FillPolygon(const Point* points, int32_t count)
{
    if (count <= 8) {
        FillCurrentPolygon(points, count);
        return;
    }
    // Each fan holds points[0] and up to seven further points; stepping by six makes neighbouring
    // fans share an edge, so no gap opens between them. Ten points give one fan over 1 to 7 and
    // another over 7 to 9. The fans cover the shape properly when points[0] can see the whole
    // outline, as in a convex polygon.
    for (int32_t first = 1; first + 1 < count; first += 6) {
        Point fan[8];
        fan[0] = points[0];
        const int32_t n = std::min<int32_t>(7, count - first);
        for (int32_t i = 0; i < n; ++i)
            fan[i + 1] = points[first + i];
        FillCurrentPolygon(fan, n + 1);
    }
}

// Fills first and frames second, so the outline stays on top. Either part is left out when its
// pointer is null or its kind is 0, and the fill also when its specification cannot be set.
void DrawFace(const Point* points, int32_t count, const ChartFill* fill, const ChartPen* pen)
{
    if (fill != nullptr && fill->kind != 0 && SetFillFromSpec(*fill))
        FillPolygon(points, count);
    if (pen != nullptr && pen->fill.kind != 0) {
        (void)SetPenFromSpec(*pen);   // the frame needs the pen, not its width
        TracePolygon(points, count);
    }
}

// The legend's rectangle is stored relative to the plot frame's top left corner, so it travels
// with the plot; drawing extents and hit tests need it in chart coordinates.
Rect LegendAbsolute(const ChartRecord& chart)
{
    const Rect& r = chart.legend.rect;
    const Rect& plot = chart.plotFrame;
    return { int16_t(r.top + plot.top), int16_t(r.left + plot.left), int16_t(r.bottom + plot.top),
        int16_t(r.right + plot.left) };
}

// Writes a length byte followed by the characters. The buffer limits the text to 63 characters, so
// the length fits its byte.
void LabelText(const ChartRecord& chart, double value, unsigned char* text)
{
    char buffer[64];
    if (chart.scaleKind == kScaleDate) {
        // Clamped before the conversion, because turning a double outside the range of int32_t
        // into an integer is undefined.
        const ChartDate date = DayNumberToDate(int32_t(std::clamp(value, -1.0e8, 1.0e8)));
        std::snprintf(buffer, sizeof buffer, "%d/%d/%d", int(date.month), int(date.day), int(date.year));
    } else {
        // On a logarithmic scale the axis runs in powers of ten, so the axis value 2 is labelled
        // 100.
        const double shown = chart.scaleKind == kScaleLog ? std::pow(10.0, value) : value;
        std::snprintf(buffer, sizeof buffer, "%.10g", TidyValue(shown));
    }
    const size_t length = std::strlen(buffer);
    text[0] = uint8_t(length);
    std::memcpy(text + 1, buffer, length);
}

// Each step value of the value axis' major (or minor) set in turn.
template <typename Visit>
void WalkValueSteps3D(const ChartRecord& chart, bool major, Visit visit)
{
    const double step = major ? chart.majorStep : chart.minorStep;
    // Written as negated comparisons so that a NaN step or limit also ends here instead of
    // entering the loop.
    if (!(step > 0) || !(chart.axisMaximum > chart.axisMinimum))
        return;
    // The small allowance keeps the step at the maximum itself when adding up fractions has
    // carried v slightly past it.
    const double end = chart.axisMaximum + 1e-9 * std::max(1.0, std::fabs(chart.axisMaximum));
    if (chart.scaleKind == kScaleDate) {
        const int16_t unit = major ? chart.majorUnit : chart.minorUnit;
        // A date axis is walked in whole days from the first day not before the minimum. Months
        // and years differ in length, so AddDateUnits finds each next day instead of a fixed
        // addition.
        int32_t day = int32_t(std::clamp(std::ceil(chart.axisMinimum), -1.0e8, 1.0e8));
        for (int guard = 0; guard < 2000 && day <= end; ++guard) {
            visit(double(day));
            const int32_t next = AddDateUnits(day, unit, int32_t(std::clamp(step, 1.0, 1.0e6)));
            // A step that does not move forward would visit the same day until the guard ran out.
            if (next <= day)
                break;
            day = next;
        }
        return;
    }
    double v = chart.axisMinimum;
    // The guard ends the walk after 2000 steps, which also covers a step too small to change v.
    for (int guard = 0; guard < 2000 && v <= end; ++guard) {
        visit(v);
        v = TidyValue(v + step);
    }
}

// Model units per unit of the axis. A box 200 pixels high with an axis from 0 to 50 gives 4
// pixels, or 262144, per unit. An empty range gives 0, which ModelHeight turns into flat solids.
double ValueScaleOf(const Chart3DRecord& chart)
{
    const double range = chart.common.axisMaximum - chart.common.axisMinimum;
    return range > 0 ? double(chart.view.top - chart.view.floor) / range : 0;
}

int32_t ModelHeight(double valueScale, double offset, const View3D& view)
{
    // Values below the axis minimum and NaN offsets get no height, so nothing reaches below the
    // floor.
    if (!(offset > 0) || !(valueScale > 0))
        return 0;
    const double h = std::trunc(offset * valueScale);
    // The limit is twice the box's height plus a pixel: the result fits 32 bits, yet a value above
    // the maximum still comes out above view.top, which is how the grid lines and labels recognise
    // and skip it.
    const double limit = std::max(0.0, 2.0 * (double(view.top) - double(view.floor))) + kOne;
    return int32_t(std::min(h, limit));
}

// The point part/parts of the way between two corners of the unturned box, in model coordinates
// still to be projected. With parts at 0 or less it is the first corner. The product is formed in
// 64 bits, as a coordinate difference times part can exceed 32.
Point3D Along(const View3D& view, int from, int to, int32_t part, int32_t parts)
{
    auto corner = [&](int c) {
        // the unturned box corner
        const bool left = c == kTopLeftFront || c == kBottomLeftFront || c == kTopLeftBack || c == kBottomLeftBack;
        const bool top = c == kTopLeftFront || c == kTopRightFront || c == kTopLeftBack || c == kTopRightBack;
        // Relies on the corner constants listing the four front corners before kTopLeftBack;
        // Layout3DBox relies on the same order.
        const bool front = c < kTopLeftBack;
        return Point3D { left ? view.left : view.right, top ? view.top : view.floor, front ? view.front : view.back };
    };
    const Point3D a = corner(from);
    const Point3D b = corner(to);
    auto lerp = [&](int32_t p, int32_t q) {
        return parts > 0 ? int32_t(p + (int64_t(q) - p) * part / parts) : p;
    };
    return { lerp(a.x, b.x), lerp(a.y, b.y), lerp(a.z, b.z) };
}

// Takes one to four points, the size of the pixel buffer. Polyline3DHit projects the same way, so
// a line is hit where it was drawn.
void Line3D(const View3D& view, const Point3D* points, int32_t count)
{
    Point pixels[4];
    ProjectPoints(count, points, pixels, view);
    MoveToCentred(pixels[0].h, pixels[0].v);
    for (int32_t i = 1; i < count; ++i)
        LineToCentred(pixels[i].h, pixels[i].v);
}

bool Polyline3DHit(const View3D& view, const Point3D* points, int32_t count, Point p)
{
    Point pixels[4];
    ProjectPoints(count, points, pixels, view);
    for (int32_t i = 1; i < count; ++i) {
        if (SegmentDistance(p, pixels[i - 1], pixels[i]) <= 2.0)
            return true;
    }
    return false;
}

// The grid lines of the categories (axis 0) or the series (axis 2): mode 0
// draws them, 2 tests the point.
bool ProcessDivisionGridLines(Chart3DRecord& chart, int axis, bool major, int mode, Point point)
{
    const GridLineSet& set = major ? chart.grid[axis].major : chart.grid[axis].minor;
    // A hidden line set, or one whose pen paints nothing, cannot be hit either.
    if (set.shown == 0 || set.pen.fill.kind == 0)
        return false;
    const View3D& view = chart.view;
    const int32_t count = axis == 0 ? CategoryCount3D(chart) : SeriesCount3D(chart);
    const bool onPoints = (axis == 0 ? chart.categoriesOnPoints : chart.seriesOnPoints) != 0;
    // Items on points lie at the ends of the divisions, items otherwise fill them. Five categories
    // make four divisions and five lines on points, but five divisions and six lines otherwise.
    // The minimum of 1 avoids dividing by zero with a single item.
    const int32_t n = std::max<int32_t>(1, onPoints ? count - 1 : count);
    const ChartPenState saved = SavePenState();
    if (mode == 0)
        (void)SetPenFromSpec(set.pen);   // the lines need the pen, not its width
    bool hit = false;
    for (int32_t i = 0; i <= n && !hit; ++i) {
        // Three points make a line with one bend. Category lines cross the floor from front to
        // back and climb the back wall; series lines cross the floor from right to left and climb
        // the left wall.
        Point3D line[3];
        if (axis == 0) {
            line[0] = Along(view, kBottomLeftFront, kBottomRightFront, i, n);
            line[1] = Along(view, kBottomLeftBack, kBottomRightBack, i, n);
            line[2] = Along(view, kTopLeftBack, kTopRightBack, i, n);
        } else {
            line[0] = Along(view, kBottomRightFront, kBottomRightBack, i, n);
            line[1] = Along(view, kBottomLeftFront, kBottomLeftBack, i, n);
            line[2] = Along(view, kTopLeftFront, kTopLeftBack, i, n);
        }
        if (mode == 0)
            Line3D(view, line, 3);
        else
            hit = Polyline3DHit(view, line, 3, point);
    }
    RestorePenState(saved);
    return hit;
}

bool ProcessValueGridLines3D(Chart3DRecord& chart, bool major, int mode, Point point)
{
    const GridLineSet& set = major ? chart.grid[1].major : chart.grid[1].minor;
    if (set.shown == 0 || set.pen.fill.kind == 0)
        return false;
    const View3D& view = chart.view;
    const double scale = ValueScaleOf(chart);
    const ChartPenState saved = SavePenState();
    if (mode == 0)
        (void)SetPenFromSpec(set.pen);   // the lines need the pen, not its width
    bool hit = false;
    WalkValueSteps3D(chart.common, major, [&](double v) {
        // The walk cannot be stopped from inside the visitor, so after a hit the remaining steps
        // return at once and leave the result standing.
        if (hit)
            return;
        const int32_t y = view.floor + ModelHeight(scale, v - chart.common.axisMinimum, view);
        if (y > view.top)
            return;
        // A value line crosses the left wall from front to back and continues along the back wall
        // at the same height.
        const Point3D line[3] = { { view.left, y, view.front }, { view.left, y, view.back }, { view.right, y, view.back } };
        if (mode == 0)
            Line3D(view, line, 3);
        else
            hit = Polyline3DHit(view, line, 3, point);
    });
    RestorePenState(saved);
    return hit;
}

// The labels of the categories along the front edge of the floor, or of
// the series along its right edge: drawn, or their union measured.
Rect ProcessDivisionLabels(Chart3DRecord& chart, int axis, bool draw, bool every = false, int16_t* widest = nullptr)
{
    AxisLabelRecord& labels = chart.labels[axis];
    Rect bounds = {};
    if (labels.position == 0)
        return bounds;
    const View3D& view = chart.view;
    Handle names = axis == 0 ? chart.common.categories : chart.common.seriesNames;
    const int32_t count = axis == 0 ? CategoryCount3D(chart) : SeriesCount3D(chart);
    if (count <= 0 || names == nullptr)
        return bounds;
    const bool onPoints = (axis == 0 ? chart.categoriesOnPoints : chart.seriesOnPoints) != 0;
    const int32_t parts = onPoints ? std::max<int32_t>(1, count - 1) : count;
    const uint8_t stored = axis == 0 ? chart.common.categoryLabelFrequency : chart.common.seriesLabelFrequency;
    // A stored 0 means each label. The upper limit is valid because an empty axis has already
    // returned.
    const int32_t k = every ? 1 : std::clamp<int32_t>(stored == 0 ? 1 : stored, 1, count);
    ApplyTextStyle(labels.text);
    const ChartFontMetrics metrics = CurrentFontMetrics();
    const int from = axis == 0 ? kBottomLeftFront : kBottomRightFront;
    const int to = axis == 0 ? kBottomRightFront : kBottomRightBack;
    for (int32_t i = 1; i <= count; ++i) {
        // The first label, then one in k, and always the last. A label too close to the last is
        // dropped so the two don't collide: with 11 labels and k at 3, labels 1, 4, 7 and 11 show,
        // while 10 gives way to 11.
        const bool shown = k == 1 || i == count || ((i - 1) % k == 0 && count - i > k / 2);
        if (!shown)
            continue;
        // the middle of the item's division (on points: the point itself)
        const Point3D at = onPoints ? Along(view, from, to, i - 1, parts) : Along(view, from, to, 2 * i - 1, 2 * parts);
        const Point p = ProjectPoint(at, view);
        unsigned char text[256];
        ValueElementText(names, i, text);
        const int16_t width = ChartTextWidth(text + 1, text[0]);
        if (widest != nullptr)
            *widest = std::max(*widest, width);
        // Category labels are centred below their point; series labels start to its right, where
        // the side edge runs away from the reader.
        int16_t h = axis == 0 ? int16_t(p.h - width / 2) : int16_t(p.h + kLabelGap);
        const int16_t top = int16_t(p.v + (axis == 0 ? kLabelGap : 0));
        const int16_t baseline = int16_t(top + metrics.ascent);
        const Rect r = { top, h, int16_t(baseline + metrics.descent), int16_t(h + width) };
        if (draw)
            DrawChartText(h, baseline, text + 1, text[0]);
        UnionRect(&bounds, r);
    }
    return bounds;
}

// The value labels left of the front-left vertical edge.
Rect ProcessValueLabels3D(Chart3DRecord& chart, bool draw)
{
    Rect bounds = {};
    if (chart.labels[1].position == 0)
        return bounds;
    const View3D& view = chart.view;
    const double scale = ValueScaleOf(chart);
    ApplyTextStyle(chart.labels[1].text);
    const ChartFontMetrics metrics = CurrentFontMetrics();
    WalkValueSteps3D(chart.common, true, [&](double v) {
        const int32_t y = view.floor + ModelHeight(scale, v - chart.common.axisMinimum, view);
        // Such a step lies beyond the axis maximum and would be labelled above the box.
        if (y > view.top)
            return;
        const Point p = ProjectPoint({ view.left, y, view.front }, view);
        unsigned char text[256];
        LabelText(chart.common, v, text);
        const int16_t width = ChartTextWidth(text + 1, text[0]);
        const int16_t right = int16_t(p.h - kLabelGap);
        // Centres the text's full height on the tick. With ascent 12 and descent 4 the baseline
        // falls 4 below the point, and the text reaches 8 above and 8 below it.
        const int16_t baseline = int16_t(p.v + (metrics.ascent - metrics.descent) / 2);
        if (draw)
            DrawChartText(int16_t(right - width), baseline, text + 1, text[0]);
        UnionRect(&bounds, { int16_t(baseline - metrics.ascent), int16_t(right - width),
                               int16_t(baseline + metrics.descent), right });
    });
    return bounds;
}

// The characters of an axis's title (at most 255); 0 without one.
int32_t TitleLength(const AxisTitleRecord& title)
{
    return title.text != nullptr ? std::min<int32_t>(TbGetHandleSize(title.text), 255) : 0;
}

// The title of an axis (0 categories, 1 values, 2 series) placed beside its
// labels: centred under the box's front edge below the category labels,
// left of the value labels level with the middle of the front-left edge,
// centred under the side edge below the series labels; one without a text
// or a place has an empty rectangle.
void PlaceTitle3D(Chart3DRecord& chart, int axis)
{
    AxisTitleRecord& title = chart.titles[axis];
    // Cleared before any early return: DrawAxisTitle3D and the hit test take an empty rectangle to
    // mean there is no title.
    title.rect = {};
    const int32_t length = TitleLength(title);
    if (length <= 0 || title.position == 0)
        return;
    // The labels must be measured before the title's style is applied, because measuring them sets
    // the label style as the current text style.
    const Rect labels = axis == 1 ? ProcessValueLabels3D(chart, false) : ProcessDivisionLabels(chart, axis, false);
    ApplyTextStyle(title.style);
    const ChartFontMetrics metrics = CurrentFontMetrics();
    const int16_t width = ChartTextWidth(reinterpret_cast<const unsigned char*>(*title.text), length);
    const int16_t height = int16_t(metrics.ascent + metrics.descent);
    static constexpr int kEdges[3][2] = { { kBottomLeftFront, kBottomRightFront }, { kBottomLeftFront, kTopLeftFront },
        { kBottomRightFront, kBottomRightBack } };
    const Point a = CornerPixel(chart.view, kEdges[axis][0]);
    const Point b = CornerPixel(chart.view, kEdges[axis][1]);
    const int16_t middleH = int16_t((a.h + b.h) / 2);
    const int16_t middleV = int16_t((a.v + b.v) / 2);
    if (axis == 1) {
        int16_t right = std::min(a.h, b.h);
        if (!EmptyRect(labels))
            right = std::min(right, labels.left);
        right = int16_t(right - kTitleGap);
        const int16_t top = int16_t(middleV - height / 2);
        title.rect = { top, int16_t(right - width), int16_t(top + height), right };
        return;
    }
    // Larger v is lower on the screen. A turned box tilts its bottom edges, so the title starts
    // from the lower end and then clears the labels too.
    int16_t top = std::max(a.v, b.v);
    if (!EmptyRect(labels))
        top = std::max(top, labels.bottom);
    top = int16_t(top + kTitleGap);
    const int16_t left = int16_t(middleH - width / 2);
    title.rect = { top, left, int16_t(top + height), int16_t(left + width) };
}

void DrawAxisTitle3D(const Chart3DRecord& chart, int axis)
{
    const AxisTitleRecord& title = chart.titles[axis];
    const int32_t length = TitleLength(title);
    if (length <= 0 || EmptyRect(title.rect))
        return;
    ApplyTextStyle(title.style);
    DrawChartText(title.rect.left, int16_t(title.rect.top + CurrentFontMetrics().ascent),
        reinterpret_cast<const unsigned char*>(*title.text), length);
}

void DrawWalls(Chart3DRecord& chart)
{
    for (int wall = 0; wall < 3; ++wall) {
        Point corners[4];
        WallCorners(wall, chart.view, corners);
        DrawFace(corners, 4, &chart.walls[wall].fill, &chart.walls[wall].pen);
    }
}

// Encloses the projected box, which can differ from the plot frame because the turned shape is
// scaled by one factor in both directions.
Rect BoxBounds(const View3D& view)
{
    Point corners[8];
    for (int c = 0; c < 8; ++c)
        corners[c] = CornerPixel(view, c);
    return PixelBounds(corners, 8);
}

// Finds the rectangle the whole chart covers, starting from the plot frame and the box. Needs the
// projected corners and the scaled value axis, so it runs after Layout3DBox and, when the size or
// the data have changed, after Scale3DValueAxis.
void Measure3DChart(Chart3DRecord& chart)
{
    ChartRecord& common = chart.common;
    Rect extent = common.plotFrame;
    UnionRect(&extent, BoxBounds(chart.view));
    // Automatic frequencies: every label measured, then as many as fit.
    for (const int axis : { 0, 2 }) {
        const bool automatic = (axis == 0 ? common.autoCategoryFrequency : common.autoSeriesFrequency) != 0;
        if (!automatic)
            continue;
        int16_t widest = 0;
        const Rect all = ProcessDivisionLabels(chart, axis, false, true, &widest);
        const int32_t count = axis == 0 ? CategoryCount3D(chart) : SeriesCount3D(chart);
        const auto frequency = uint8_t(std::clamp<int16_t>(
            AutomaticLabelFrequency(count, EmptyRect(all) ? 0 : all.right - all.left, widest), 1, 255));
        (axis == 0 ? common.categoryLabelFrequency : common.seriesLabelFrequency) = frequency;
    }
    UnionRect(&extent, ProcessDivisionLabels(chart, 0, false));
    UnionRect(&extent, ProcessValueLabels3D(chart, false));
    UnionRect(&extent, ProcessDivisionLabels(chart, 2, false));
    for (int axis = 0; axis < 3; ++axis) {
        PlaceTitle3D(chart, axis);
        if (!EmptyRect(chart.titles[axis].rect))
            UnionRect(&extent, chart.titles[axis].rect);
    }
    if (common.legend.shown != 0) {
        // The legend comes last but is placed against the box, not against the extent collected so
        // far, and only its final rectangle widens the extent.
        LayoutOrDrawLegend(false, common);
        PlaceLegend(BoxBounds(chart.view), common);
        Rect legend = LegendAbsolute(common);
        legend.right = int16_t(legend.right + 1);
        legend.bottom = int16_t(legend.bottom + 1);
        UnionRect(&extent, legend);
    }
    common.layoutRect = extent;
}

void Scale3DValueAxis(Chart3DRecord& chart)
{
    const View3D& view = chart.view;
    // The corners hold the vertical coordinate at index 0. The difference is the height of the
    // front left edge after turning and scaling, so the axis steps suit the length actually seen;
    // a flat box still counts as one pixel.
    const double length = double(view.corners[kTopLeftFront][0] - view.corners[kBottomLeftFront][0]) / kOne;
    ScaleValueAxis(nullptr, nullptr, std::max(1.0, length), kValueSpacing, chart.common);
}

// Paints from back to front: walls, grid lines, labels and titles, then the solids over them, and
// the legend on top. The order matters because later parts cover earlier ones, and HitTest3DChart
// broadly follows it in reverse. Clip and pen are restored at the end.
void Draw3DFrame(const Chart3DType& type, Chart3DRecord& chart)
{
    ChartRecord& common = chart.common;
    const ChartPenState pen = SavePenState();
    PenNormal();
    void* outer = SaveChartClip();
    ClipChartTo(common.layoutRect);
    DrawWalls(chart);
    const Point none = {};
    ProcessDivisionGridLines(chart, 2, true, 0, none);
    ProcessDivisionGridLines(chart, 0, true, 0, none);
    ProcessValueGridLines3D(chart, false, 0, none);
    ProcessValueGridLines3D(chart, true, 0, none);
    // The labels' bounds are the layout's business.
    (void)ProcessDivisionLabels(chart, 0, true);
    (void)ProcessValueLabels3D(chart, true);
    (void)ProcessDivisionLabels(chart, 2, true);
    for (int axis = 0; axis < 3; ++axis)
        DrawAxisTitle3D(chart, axis);
    PenNormal();
    Face3DWalk walk;
    walk.chart = &chart;
    walk.mode = 0;
    walk.valueScale = ValueScaleOf(chart);
    // A type's draw walk runs only with at least one category and one series; the marking and
    // hit-test walks keep the same condition.
    if (CategoryCount3D(chart) > 0 && SeriesCount3D(chart) > 0)
        type.draw(walk);
    if (common.legend.shown != 0)
        LayoutOrDrawLegend(true, common);
    RestoreChartClip(outer);
    RestorePenState(pen);
}

void Mark3DPart(const Chart3DType& type, Chart3DRecord& chart)
{
    ChartRecord& common = chart.common;
    const ChartPenState pen = SavePenState();
    PenNormal();
    // Marking a series repeats the type's draw walk in mode 1, so the handles land on the corners
    // of the very faces that were drawn. The selected index is a group entry (g * nS + n), not
    // just a series number.
    if (common.selectedKind == kPartSeries) {
        Face3DWalk walk;
        walk.chart = &chart;
        walk.mode = 1;
        walk.selected = common.selectedIndex;
        walk.valueScale = ValueScaleOf(chart);
        if (CategoryCount3D(chart) > 0 && SeriesCount3D(chart) > 0 && walk.selected > 0)
            type.draw(walk);
    } else if (common.selectedKind == kPartWall && common.selectedIndex >= 1 && common.selectedIndex <= 3) {
        // Walls are numbered from 1 in the selection and from 0 in WallCorners; the hit test adds
        // the same 1.
        Point corners[4];
        WallCorners(common.selectedIndex - 1, chart.view, corners);
        for (const Point& p : corners)
            PaintHandle(p.h, p.v);
    } else {
        // The legend and the labels: the corners of their rectangles.
        Rect marked = {};
        if (common.selectedKind == kPartLegend && common.legend.shown != 0)
            marked = LegendAbsolute(common);
        else if (common.selectedKind == kPartAxisTitle && common.selectedIndex >= 0 && common.selectedIndex <= 2)
            marked = chart.titles[common.selectedIndex].rect;
        else if (common.selectedKind == kPartTickLabels && common.selectedIndex == 1)
            marked = ProcessValueLabels3D(chart, false);
        else if (common.selectedKind == kPartTickLabels && (common.selectedIndex == 0 || common.selectedIndex == 2))
            marked = ProcessDivisionLabels(chart, common.selectedIndex, false);
        // A part that has since been hidden or emptied leaves the rectangle empty and gets no
        // handles.
        if (!EmptyRect(marked)) {
            PaintHandle(marked.left, marked.top);
            PaintHandle(marked.right, marked.top);
            PaintHandle(marked.left, marked.bottom);
            PaintHandle(marked.right, marked.bottom);
        }
    }
    RestorePenState(pen);
}

OSErr MemoryError()
{
    const OSErr err = TbMemError();
    // After a failed allocation the toolbox may still report no error; returning that 0 would pass
    // for success.
    return err != 0 ? err : kTbMemFullErr;
}

// The default colours: series n's colour on every face of its groups, the
// top and side faces in lighter and darker tones.
void FillDefaults3D(Chart3DRecord& chart, int16_t groups, int16_t from)
{
    ChartRecord& common = chart.common;
    const int16_t nS = SeriesCount3D(chart);
    // The series colours of the two-dimensional charts, taken from a
    // table the common record fills.
    Handle colours = nullptr;
    if (NewAttributeTable(AttributeTable::Fills, nS, &colours) != 0)
        return;
    // FillSeriesDefaults writes into the record's own table, so the temporary one is swapped in
    // for the call and out again afterwards. The chart's real fills are untouched until the loop
    // below.
    std::swap(colours, common.seriesFills);
    FillSeriesDefaults(common, 1);
    std::swap(colours, common.seriesFills);
    // Groups beyond the third start again at the first shade.
    static constexpr int16_t kShades[3] = { kFullShade, 7000, 8500 };
    for (int16_t g = 0; g < groups; ++g) {
        // Only series from the given number on are coloured, so those the user may have restyled
        // keep their fills.
        for (int16_t n = from; n <= nS; ++n) {
            ChartFill fill;
            if (!GetFillEntry(colours, n, &fill))
                continue;
            fill.shade = kShades[g % 3];
            SetFillEntry(common.seriesFills, int16_t(g * nS + n), fill);
        }
    }
    DisposeAttributeTable(&colours);
}

// The fill and pen tables: groups entries per series, group g of series n
// at g * nS + n; entries copied over from an old grid of oldSeries rows.
OSErr Regrid3DAttributes(Chart3DRecord& chart, int16_t groups, int16_t oldSeries)
{
    ChartRecord& common = chart.common;
    const int16_t nS = SeriesCount3D(chart);
    const int32_t size = int32_t(groups) * nS;
    // Entries are numbered with int16_t, so a larger grid could not be indexed.
    if (size > 32700)
        return kChartErrFewSeries;
    Handle fills = nullptr;
    Handle pens = nullptr;
    OSErr err = NewAttributeTable(AttributeTable::Fills, int16_t(size), &fills);
    if (err == 0)
        err = NewAttributeTable(AttributeTable::Pens, int16_t(size), &pens);
    // Both new tables exist before the old ones are touched; a failure here leaves the chart's
    // attributes as they were.
    if (err != 0) {
        DisposeAttributeTable(&fills);
        DisposeAttributeTable(&pens);
        return err;
    }
    for (int16_t g = 0; g < groups; ++g) {
        for (int16_t n = 1; n <= nS; ++n) {
            const int16_t index = int16_t(g * nS + n);
            ChartFill fill;
            ChartPen pen;
            // The entry numbers shift with the number of series. Going from two to three series,
            // group 1 of series 2 moves from entry 4 to entry 5. Series beyond the new count are
            // dropped, and an oldSeries of 0 copies nothing.
            if (n <= oldSeries && GetFillEntry(common.seriesFills, int16_t(g * oldSeries + n), &fill))
                SetFillEntry(fills, index, fill);
            if (n <= oldSeries && GetPenEntry(common.seriesPens, int16_t(g * oldSeries + n), &pen))
                SetPenEntry(pens, index, pen);
        }
    }
    DisposeAttributeTable(&common.seriesFills);
    DisposeAttributeTable(&common.seriesPens);
    common.seriesFills = fills;
    common.seriesPens = pens;
    FillDefaults3D(chart, groups, int16_t(oldSeries + 1));
    return 0;
}

// Sets up the part of the record a type adds. A null stored handle means a new chart, with default
// options, attributes and a fresh value range; otherwise the options are read from the stored
// block and existing attributes are kept where they can be.
int16_t Create3D(const Chart3DType& type, Chart3DRecord& chart, Handle stored)
{
    ChartRecord& common = chart.common;
    std::memset(chart.options, 0, sizeof chart.options);
    const int16_t nCat = int16_t(std::min<int32_t>(CategoryCount3D(chart), INT16_MAX));
    if (nCat < type.minimumCategories)
        return kChartErrFewCategories;
    if (SeriesCount3D(chart) < type.minimumSeries)
        return kChartErrFewSeries;
    if (stored != nullptr) {
        // A block shorter than the type's options is accepted: the defaults are laid down first,
        // and whatever the block lacks keeps them. Extra bytes are ignored.
        const int32_t size = std::min<int32_t>(TbGetHandleSize(stored), type.optionBytes);
        type.defaults(chart.options);
        const auto* bytes = reinterpret_cast<const uint8_t*>(*stored);
        for (int32_t i = 0; i < size; ++i) {
            // Bit i of wordMask says that a 16-bit option starts at byte i. Words are stored high
            // byte first, so the bytes 0 and 100 read as 100 whatever the machine's byte order. A
            // word cut in half by the end of the block is dropped.
            if ((type.wordMask >> i) & 1) {
                if (i + 1 >= size)
                    break;
                const uint16_t word = uint16_t((bytes[i] << 8) | bytes[i + 1]);
                std::memcpy(chart.options + i, &word, 2);
                ++i;
            } else {
                chart.options[i] = bytes[i];
            }
        }
        const int16_t nS = SeriesCount3D(chart);
        // Must be tested before the version is overwritten below.
        if (common.version == 0 && type.code == kChart3DSurface) {
            // A surface stored before it had walls: they take the strips'
            // attributes (rows 1 to nS into the third group).
            const int16_t err = Regrid3DAttributes(chart, type.groups, int16_t(std::min<int32_t>(
                AttributeTableCount(common.seriesFills) / std::max<int16_t>(1, nS), 1) * nS));
            if (err != 0)
                return err;
            for (int16_t n = 1; n <= nS; ++n) {
                ChartFill fill;
                ChartPen pen;
                // With three series, entries 1 to 3 are copied to 7 to 9, the third group.
                if (GetFillEntry(common.seriesFills, n, &fill))
                    SetFillEntry(common.seriesFills, int16_t(2 * nS + n), fill);
                if (GetPenEntry(common.seriesPens, n, &pen))
                    SetPenEntry(common.seriesPens, int16_t(2 * nS + n), pen);
            }
        }
        common.version = 2;
        // Tables too small for the type's groups are enlarged. The number of series is the same
        // before and after, so existing entries keep their numbers.
        if (AttributeTableCount(common.seriesFills) < type.groups * nS
            || AttributeTableCount(common.seriesPens) < type.groups * nS) {
            const int16_t err = Regrid3DAttributes(chart, type.groups, nS);
            if (err != 0)
                return err;
        }
    } else {
        const int16_t err = Regrid3DAttributes(chart, type.groups, 0);
        if (err != 0)
            return err;
        common.version = 2;
        type.defaults(chart.options);
    }
    chart.categoriesOnPoints = type.categoriesOnPoints;
    chart.seriesOnPoints = type.seriesOnPoints;
    OSErr err = UpdateLegendEntryTexts(common);
    if (err != 0)
        return err;
    CopyFillsToLegendEntries(common);
    // A stored chart keeps the value range it came with.
    if (stored == nullptr)
        ComputeValueRange(kStackNone, common);
    return 0;
}

// Replaces the data by the parameter's (a chart record whose data handles
// are taken over when accepted).
int16_t Set3DChartData(const Chart3DType& type, Chart3DRecord& chart, ChartRecord& source)
{
    ChartRecord& common = chart.common;
    if (ValueCount(source.categories) < type.minimumCategories)
        return kChartErrFewCategories;
    if (SeriesCount(source.series) < type.minimumSeries)
        return kChartErrFewSeries;
    // Read before the handles are exchanged, because SeriesCount3D counts the record's current
    // series and the regrid needs both the old and the new number.
    const int16_t oldSeries = SeriesCount3D(chart);
    Handle oldData[3] = { common.series, common.categories, common.seriesNames };
    common.series = source.series;
    common.categories = source.categories;
    common.seriesNames = source.seriesNames;
    int16_t err = Regrid3DAttributes(chart, type.groups, oldSeries);
    if (err == 0)
        err = UpdateLegendEntryTexts(common);
    if (err != 0) {
        // On failure the old data goes back and the source still owns its handles.
        common.series = oldData[0];
        common.categories = oldData[1];
        common.seriesNames = oldData[2];
        return err;
    }
    // The chart owns the new data from here on. Clearing the source's handles keeps its owner from
    // disposing of them, and only now is the old data released.
    source.series = nullptr;
    source.categories = nullptr;
    source.seriesNames = nullptr;
    DisposeSeriesTable(&oldData[0]);
    DisposeValueArray(&oldData[1]);
    DisposeValueArray(&oldData[2]);
    CopyFillsToLegendEntries(common);
    ComputeValueRange(kStackNone, common);
    return 0;
}

// Lays the chart out again at its present size and position, for when options or data have changed
// but the frame hasn't.
void Relayout3DChart(const Chart3DType& type, Chart3DRecord& chart)
{
    const Rect& plot = chart.common.plotFrame;
    Layout3DChart(type, int16_t(plot.bottom - plot.top), int16_t(plot.right - plot.left), chart);
}

// The options as 16-bit words: their number, then each in the type's order.
int16_t ExportOptions(const Chart3DType& type, const Chart3DRecord& chart, Handle* out)
{
    *out = ChartNewHandle(int32_t(sizeof(int16_t)) * (1 + type.fieldCount));
    if (*out == nullptr)
        return MemoryError();
    auto* words = reinterpret_cast<int16_t*>(**out);
    words[0] = type.fieldCount;
    for (uint8_t i = 0; i < type.fieldCount; ++i) {
        const Option3DField& field = type.fields[i];
        int16_t value = 0;
        // Flags occupy one byte in the options and the other kinds two, so each is widened or
        // copied according to its kind.
        if (field.kind == kOptionFlag)
            value = chart.options[field.offset];
        else
            std::memcpy(&value, chart.options + field.offset, sizeof value);
        words[1 + i] = value;
    }
    return 0;
}

// A negative word leaves its option; a flag becomes (word != 0); a
// percentage is taken in 0..100 only, a shape in 0..1.
void ImportOptions(const Chart3DType& type, Chart3DRecord& chart, Handle words)
{
    const int32_t size = TbGetHandleSize(words);
    if (size < int32_t(sizeof(int16_t)))
        return;
    const auto* values = reinterpret_cast<const int16_t*>(*words);
    // The smallest of the number claimed, the number the type has and the number the handle really
    // holds. A handle of 8 bytes has four words and so at most three options, whatever its first
    // word says; a negative claim makes the loop do nothing.
    const int32_t given = std::min<int32_t>({ values[0], type.fieldCount, size / int32_t(sizeof(int16_t)) - 1 });
    for (int32_t i = 0; i < given; ++i) {
        const Option3DField& field = type.fields[i];
        const int16_t value = values[1 + i];
        if (value < 0)
            continue;
        if (field.kind == kOptionFlag) {
            chart.options[field.offset] = value != 0 ? 1 : 0;
        } else if ((field.kind == kOptionPercent && value <= 100) || (field.kind == kOptionShape && value <= 1)) {
            std::memcpy(chart.options + field.offset, &value, sizeof value);
        }
    }
}

} // namespace

// Estimates how many of the widest label fit side by side (q) and shows one label in count / q +
// 1. Twenty labels over 300 pixels, the widest 50, give q = 6 and a frequency of 4. When they all
// fit, or have no width, the answer is 1; when not even one fits it is 255, the largest a byte can
// hold.
int16_t AutomaticLabelFrequency(int32_t count, int32_t unionWidth, int32_t widest)
{
    if (count <= 0)
        return 1;
    const int32_t q = widest > 0 ? unionWidth / widest : count;
    if (q >= count)
        return 1;
    if (q <= 0)
        return 255;
    return int16_t(std::min<int32_t>(count / q + 1, 255));
}

bool IsThreeDimensionalType(uint8_t type)
{
    return type >= kChart3DFirst && type <= kChart3DLast;
}

// Makes a record with the common part of a column chart, enlarges it and sets the
// three-dimensional defaults. Options and attribute tables are left to the create message. On
// success the chart refers to the data handles passed in; on failure out is null.
OSErr NewChartRecord3D(uint8_t type, uint8_t placement, Handle series, Handle categories, Handle seriesNames,
    Handle* out)
{
    *out = nullptr;
    if (!IsThreeDimensionalType(type))
        return kTbParamErr;
    Handle chart = nullptr;
    // the common part as the two-dimensional types have it
    OSErr err = NewChartRecord(kChartColumn, placement, nullptr, nullptr, nullptr, &chart);
    if (err != 0)
        return err;
    err = SetChartRecordSize2D(chart, int32_t(sizeof(Chart3DRecord)));
    if (err != 0) {
        DisposeChartRecord(&chart);
        return err;
    }
    Chart3DRecord& record = Chart3DOf(chart);
    // Clears what follows the common part; the members whose defaults are not zero are then
    // constructed in place.
    std::memset(reinterpret_cast<uint8_t*>(&record) + sizeof(ChartRecord), 0,
        sizeof(Chart3DRecord) - sizeof(ChartRecord));
    ChartRecord& common = record.common;
    common.type = type;
    common.twoDimensional = 0;
    record.angleH = 25 * kOne;
    record.angleV = 10 * kOne;
    for (int axis = 0; axis < 3; ++axis) {
        new (&record.grid[axis]) AxisLineSets();
        record.grid[axis].minor.pen.fill = FullShadeFill();
        record.grid[axis].major.pen.fill = FullShadeFill();
        // Only the value axis starts with its major grid lines shown.
        record.grid[axis].major.shown = axis == 1 ? 1 : 0;
        new (&record.labels[axis]) AxisLabelRecord();
        new (&record.titles[axis]) AxisTitleRecord();
    }
    for (WallRecord& wall : record.walls) {
        new (&wall) WallRecord();
        wall.pen.fill = FullShadeFill();
        wall.fill = NoShadeFill();
    }
    common.series = series;
    common.categories = categories;
    common.seriesNames = seriesNames;
    common.scaleKind = DefaultValueScaleKind(series);
    *out = chart;
    return 0;
}

void SetViewAngles(View3D& view)
{
    const double h = double(view.angleH) / kOne / kDegreesPerRadian;
    const double v = double(view.angleV) / kOne / kDegreesPerRadian;
    constexpr double kUnit = 1073741824.0;   // 1.0 in 2.30
    // Sines and cosines are kept in 2.30 fixed point: 1.0 is 1073741824, which still fits a signed
    // 32-bit number. They must be computed again whenever the angles change, as RotatePoint reads
    // only these.
    view.sinH = int32_t(std::lround(std::sin(h) * kUnit));
    view.cosH = int32_t(std::lround(std::cos(h) * kUnit));
    view.sinV = int32_t(std::lround(std::sin(v) * kUnit));
    view.cosV = int32_t(std::lround(std::cos(v) * kUnit));
}

// Turns first about the vertical axis through rotX and rotZ, then about the horizontal one through
// rotY and rotZ, using the z the first turn produced; exchanging the two would give another view.
// The depth after the second turn is not computed, because the projection is parallel and
// ScalePoint needs just x and y. A zero angle skips its turn and leaves the coordinates exact.
Point3D RotatePoint(const Point3D& point, const View3D& view)
{
    Point3D out = point;
    if (view.angleH != 0) {
        const int64_t dx = int64_t(point.x) - view.rotX;
        const int64_t dz = int64_t(point.z) - view.rotZ;
        out.x = Sat32(view.rotX + ((dx * view.cosH - dz * view.sinH) >> 30));
        out.z = Sat32(view.rotZ + ((dx * view.sinH + dz * view.cosH) >> 30));
    }
    if (view.angleV != 0) {
        const int64_t dy = int64_t(point.y) - view.rotY;
        const int64_t dz = int64_t(out.z) - view.rotZ;
        out.y = Sat32(view.rotY + ((dy * view.cosV - dz * view.sinV) >> 30));
    }
    return out;
}

// Shrinks or enlarges about the centre, which itself stays in place: at a scale of 32768 (0.5) a
// point 10 pixels right of the centre ends 5 pixels right of it.
void ScalePoint(const Point3D& point, const View3D& view, int32_t* x, int32_t* y)
{
    *x = Sat32(int64_t(view.centreX) + FixMul(int64_t(point.x) - view.centreX, view.scale, 16));
    *y = Sat32(int64_t(view.centreY) + FixMul(int64_t(point.y) - view.centreY, view.scale, 16));
}

Point ToPixel(int32_t x, int32_t y, const View3D& view)
{
    // Adding half a pixel before the shift rounds to the nearest one.
    const int64_t h = (int64_t(x) + 0x8000) >> 16;
    // Model heights grow upward and screen rows downward, so y is mirrored about the centre: with
    // the centre at 100, a height of 130 lands on row 70.
    const int64_t v = (2 * int64_t(view.centreY) - y + 0x8000) >> 16;
    // The limit of 32000 leaves room in 16 bits for the small gaps and the extra pixel that
    // callers add.
    return { int16_t(std::clamp<int64_t>(v, -32000, 32000)), int16_t(std::clamp<int64_t>(h, -32000, 32000)) };
}

Point ProjectPoint(const Point3D& point, const View3D& view)
{
    int32_t x = 0;
    int32_t y = 0;
    ScalePoint(RotatePoint(point, view), view, &x, &y);
    return ToPixel(x, y, view);
}

void ProjectPoints(int32_t count, const Point3D* points, Point* out, const View3D& view)
{
    for (int32_t i = 0; i < count; ++i)
        out[i] = ProjectPoint(points[i], view);
}

Point CornerPixel(const View3D& view, int corner)
{
    // The stored corners are already turned and scaled, so they must not pass through ProjectPoint
    // again.
    return ToPixel(view.corners[corner][1], view.corners[corner][0], view);
}

// Rebuilds the whole view from the plot frame and the chart's two angles: the box, its turning
// centre, the scale and the eight projected corners. Everything that projects a point depends on
// it having run for the present frame.
void Layout3DBox(Chart3DRecord& chart)
{
    Rect plot = chart.common.plotFrame;
    for (int16_t* side : { &plot.top, &plot.left, &plot.bottom, &plot.right })
        *side = int16_t(std::clamp<int32_t>(*side, -kFarthestPixel, kFarthestPixel));
    // At least two pixels each way, so that after the inset of one pixel per side the width and
    // height are not negative.
    plot.right = std::max<int16_t>(plot.right, int16_t(plot.left + 2));
    plot.bottom = std::max<int16_t>(plot.bottom, int16_t(plot.top + 2));
    View3D& view = chart.view;
    view = View3D();
    const int32_t w = ToFixed((plot.right - 1) - (plot.left + 1));
    const int32_t h = ToFixed((plot.bottom - 1) - (plot.top + 1));
    // The box is as deep as the longer of its two front sides.
    const int32_t d = std::max(w, h);
    const int32_t cx = int32_t((int64_t(ToFixed(plot.left + 1)) + ToFixed(plot.right - 1)) / 2);
    const int32_t cy = int32_t((int64_t(ToFixed(plot.top + 1)) + ToFixed(plot.bottom - 1)) / 2);
    view.rotX = cx;
    view.rotY = cy;
    // Turning about the middle of the depth as well keeps the turned box centred on the plot.
    view.rotZ = d / 2;
    view.angleH = -chart.angleH;
    view.angleV = -chart.angleV;
    // Must follow the angles and precede the first RotatePoint below.
    SetViewAngles(view);
    view.left = cx - w / 2;
    view.right = view.left + w;
    view.floor = cy - h / 2;
    view.top = view.floor + h;
    view.front = 0;
    view.back = d;
    Point3D turned[8];
    for (int c = 0; c < 8; ++c) {
        const bool left = c == kTopLeftFront || c == kBottomLeftFront || c == kTopLeftBack || c == kBottomLeftBack;
        const bool top = c == kTopLeftFront || c == kTopRightFront || c == kTopLeftBack || c == kTopRightBack;
        const Point3D corner = { left ? view.left : view.right, top ? view.top : view.floor,
            c < kTopLeftBack ? view.front : view.back };
        turned[c] = RotatePoint(corner, view);
    }
    int32_t minX = turned[0].x, maxX = turned[0].x, minY = turned[0].y, maxY = turned[0].y;
    for (const Point3D& p : turned) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // The scale that brings the turned box back to the plot's size, the smaller of the two
    // directions so that it fits both. A plot 200 pixels wide whose turned box spans 250 gives
    // 52428, about 0.8. A box without extent counts as 1.0.
    const int64_t sx = maxX > minX ? (int64_t(w) << 16) / (int64_t(maxX) - minX) : kOne;
    const int64_t sy = maxY > minY ? (int64_t(h) << 16) / (int64_t(maxY) - minY) : kOne;
    view.scale = int32_t(std::clamp<int64_t>(std::min(sx, sy), 1, INT32_MAX));
    view.centreX = cx;
    view.centreY = cy;
    for (int c = 0; c < 8; ++c)
        ScalePoint(turned[c], view, &view.corners[c][1], &view.corners[c][0]);
}

// Wall 0 is the back, 1 the left side and 2 the floor. The corners go round the outline, as
// filling and hit testing need.
void WallCorners(int wall, const View3D& view, Point* out)
{
    static constexpr int kWalls[3][4] = {
        { kBottomLeftBack, kTopLeftBack, kTopRightBack, kBottomRightBack },
        { kTopLeftFront, kTopLeftBack, kBottomLeftBack, kBottomLeftFront },
        { kBottomLeftFront, kBottomLeftBack, kBottomRightBack, kBottomRightFront },
    };
    for (int i = 0; i < 4; ++i)
        out[i] = CornerPixel(view, kWalls[wall][i]);
}

int32_t CategoryCount3D(const Chart3DRecord& chart)
{
    return chart.common.categories != nullptr ? ValueCount(chart.common.categories) : 0;
}

int16_t SeriesCount3D(const Chart3DRecord& chart)
{
    return chart.common.series != nullptr ? SeriesCount(chart.common.series) : 0;
}

// The height above the floor in model units; categories count from 1. A missing series, a series
// without values and a category past its last value stand at 0, so series of unequal length can be
// walked together.
int32_t ValueHeight3D(const Face3DWalk& walk, int16_t series, int32_t category)
{
    const ChartRecord& common = walk.chart->common;
    const SeriesEntry* entry = SeriesAt(common.series, series);
    if (entry == nullptr || entry->values == nullptr || category > ValueCount(entry->values))
        return 0;
    const double v = GetValueAsReal(common.scaleKind, category, entry->values);
    return ModelHeight(walk.valueScale, v - common.axisMinimum, walk.chart->view);
}

int32_t SolidSize3D(int32_t cell, int16_t percent, bool gapMode)
{
    const int32_t p = std::clamp<int32_t>(percent, 0, 100);
    // In gap mode the percentage is the gap relative to the solid: a cell of 150 at 50 percent
    // splits into a solid of 100 and a gap of 50. Otherwise it is the solid's share of the cell,
    // here 75. So 0 percent fills the cell in the first mode and leaves nothing in the second.
    if (gapMode)
        return int32_t(std::trunc(double(cell) / (1.0 + p / 100.0)));
    return int32_t(std::trunc(double(cell) * p / 100.0));
}

// Handles one face of a type's walk according to the mode. The index selects the entry in the fill
// and pen tables and is also what selection and hit test report. True comes back only in the
// testing mode, when the face contains the point.
bool ProjectedFace3D(Face3DWalk& walk, int32_t count, const Point* points, int16_t index, int32_t marks)
{
    ChartRecord& common = walk.chart->common;
    switch (walk.mode) {
    case 0: {
        ChartFill fill;
        ChartPen pen;
        const bool hasFill = GetFillEntry(common.seriesFills, index, &fill);
        const bool hasPen = GetPenEntry(common.seriesPens, index, &pen);
        DrawFace(points, count, hasFill ? &fill : nullptr, hasPen ? &pen : nullptr);
        return false;
    }
    case 1:
        if (index == walk.selected) {
            // A negative marks puts a handle on each corner; otherwise only the first marks
            // corners get one.
            const int32_t n = marks < 0 ? count : std::min(marks, count);
            for (int32_t i = 0; i < n; ++i)
                PaintHandle(points[i].h, points[i].v);
        }
        return false;
    default: {
        ChartPen pen;
        double reach = 1.0;
        if (GetPenEntry(common.seriesPens, index, &pen))
            reach = std::max(1.0, pen.width / 512.0);
        // At least one pixel of tolerance, so that faces seen edge on can still be hit.
        if (!PolygonContains(points, count, walk.point, reach))
            return false;
        walk.found = index;
        walk.foundCategory = walk.category;
        walk.foundSeries = walk.series;
        return true;
    }
    }
}

bool Face3D(Face3DWalk& walk, int32_t count, const Point3D* points, int16_t index, int32_t marks)
{
    Point pixels[16];
    // A face with more points than the buffer holds is skipped in all modes.
    if (count > 16)
        return false;
    ProjectPoints(count, points, pixels, walk.chart->view);
    return ProjectedFace3D(walk, count, pixels, index, marks);
}

void Layout3DChart(const Chart3DType&, int16_t height, int16_t width, Chart3DRecord& chart)
{
    ChartRecord& common = chart.common;
    const int16_t top = common.plotFrame.top;
    const int16_t left = common.plotFrame.left;
    common.plotFrame = { top, left, int16_t(top + height), int16_t(left + width) };
    // The order is fixed: scaling the axis needs the projected length of its edge, and measuring
    // needs the steps that scaling chose. The frame keeps its top left corner and takes the new
    // size.
    Layout3DBox(chart);
    Scale3DValueAxis(chart);
    Measure3DChart(chart);
    common.changed = 1;
}

void Fit3DChart(const Chart3DType& type, Chart3DRecord& chart)
{
    ChartRecord& common = chart.common;
    if (EmptyRect(common.chartRect))
        return;
    // From the whole rectangle, so that the result depends on nothing else.
    common.plotFrame.top = common.chartRect.top;
    common.plotFrame.left = common.chartRect.left;
    Layout3DChart(type, int16_t(common.chartRect.bottom - common.chartRect.top),
        int16_t(common.chartRect.right - common.chartRect.left), chart);
    // Labels, titles and legend stick out of the plot by an amount that itself depends on the
    // plot's size, so the fit is repeated up to three times, and stops early once nothing moves.
    for (int pass = 0; pass < 3; ++pass) {
        const Rect plot = common.plotFrame;
        const Rect extent = common.layoutRect;
        // How far the extent reaches out on the left, and next how far above. With a rectangle
        // from 0 to 400, a plot filling it and an extent from -40 to 420, before is 40 and marginH
        // 60, so the plot moves to 40 and becomes 340 wide.
        const int32_t before = plot.left - extent.left;
        const int32_t above = plot.top - extent.top;
        const int32_t marginH = (extent.right - extent.left) - (plot.right - plot.left);
        const int32_t marginV = (extent.bottom - extent.top) - (plot.bottom - plot.top);
        const Rect& rect = common.chartRect;
        const int16_t width = int16_t(std::max<int32_t>(kLeastSide, rect.right - rect.left - marginH));
        const int16_t height = int16_t(std::max<int32_t>(kLeastSide, rect.bottom - rect.top - marginV));
        const int16_t newTop = int16_t(rect.top + above);
        const int16_t newLeft = int16_t(rect.left + before);
        // The first pass always lays out; comparing makes sense only once the plot has been moved
        // by measured margins.
        if (pass > 0 && width == plot.right - plot.left && height == plot.bottom - plot.top && newTop == plot.top
            && newLeft == plot.left)
            break;
        common.plotFrame.top = newTop;
        common.plotFrame.left = newLeft;
        Layout3DChart(type, height, width, chart);
    }
}

// Returns the part kind in the upper 16 bits and its index in the lower, or 0 for nothing. Parts
// painted later are tested earlier, so the topmost wins: legend, titles, labels, solids, grid
// lines, walls. Category and series are written only when a solid is hit.
int32_t HitTest3DChart(const Chart3DType& type, Chart3DRecord& chart, Point point, int32_t* category, int16_t* series)
{
    ChartRecord& common = chart.common;
    auto inside = [&](const Rect& r) {
        return point.h >= r.left && point.h < r.right && point.v >= r.top && point.v < r.bottom;
    };
    if (common.legend.shown != 0 && inside(LegendAbsolute(common)))
        return int32_t(kPartLegend) << 16;
    for (int axis = 0; axis < 3; ++axis) {
        if (!EmptyRect(chart.titles[axis].rect) && inside(chart.titles[axis].rect))
            return (int32_t(kPartAxisTitle) << 16) | axis;
    }
    if (inside(ProcessDivisionLabels(chart, 0, false)))
        return int32_t(kPartTickLabels) << 16;
    if (inside(ProcessValueLabels3D(chart, false)))
        return (int32_t(kPartTickLabels) << 16) | 1;
    if (inside(ProcessDivisionLabels(chart, 2, false)))
        return (int32_t(kPartTickLabels) << 16) | 2;
    if (CategoryCount3D(chart) > 0 && SeriesCount3D(chart) > 0) {
        Face3DWalk walk;
        walk.chart = &chart;
        walk.mode = 2;
        walk.point = point;
        walk.valueScale = ValueScaleOf(chart);
        type.draw(walk);
        if (walk.found != 0) {
            if (category != nullptr)
                *category = walk.foundCategory;
            if (series != nullptr)
                *series = walk.foundSeries;
            // The cast keeps the index within the lower half, so it cannot disturb the part kind.
            return (int32_t(kPartSeries) << 16) | uint16_t(walk.found);
        }
    }
    if (ProcessDivisionGridLines(chart, 0, true, 2, point))
        return int32_t(kPartMajorGrid) << 16;
    if (ProcessDivisionGridLines(chart, 2, true, 2, point))
        return (int32_t(kPartMajorGrid) << 16) | 2;
    if (ProcessValueGridLines3D(chart, true, 2, point))
        return (int32_t(kPartMajorGrid) << 16) | 1;
    if (ProcessValueGridLines3D(chart, false, 2, point))
        return (int32_t(kPartMinorGrid) << 16) | 1;
    // The reverse of the order in which DrawWalls paints them.
    for (int wall = 2; wall >= 0; --wall) {
        Point corners[4];
        WallCorners(wall, chart.view, corners);
        if (PolygonContains(corners, 4, point, 1.0))
            return (int32_t(kPartWall) << 16) | (wall + 1);
    }
    return 0;
}

namespace {

// The tip of the face under the point: its category's and series' data as
// the tip flags choose them; nothing off the solids.
void Tip3DChart(const Chart3DType& type, Chart3DRecord& record, ChartTipMessage& m)
{
    // Length 0 is an empty tip, which stands unless the point is on a solid with both its category
    // and series known.
    m.text[0] = 0;
    m.rect = {};
    int32_t category = 0;
    int16_t series = 0;
    m.part = HitTest3DChart(type, record, m.point, &category, &series);
    if ((m.part >> 16) == kPartSeries && category > 0 && series > 0)
        ComposeDataTip(record.common, series, category, m.text);
}

} // namespace


int16_t Chart3DProc(const Chart3DType& type, ChartArea*, int16_t message, intptr_t parameter, int32_t* result,
    Handle chart)
{
    // Handled before the record is looked at: it must first be enlarged to hold the
    // three-dimensional part.
    if (message == kChartMsgCreate) {
        const int16_t err = SetChartRecordSize2D(chart, int32_t(sizeof(Chart3DRecord)));
        if (err != 0)
            return err;
        return Create3D(type, Chart3DOf(chart), reinterpret_cast<Handle>(parameter));
    }
    Chart3DRecord& record = Chart3DOf(chart);
    ChartRecord& common = record.common;
    switch (message) {
    case kChartMsgRelease: return 0;
    case kChartMsgMayBecome:
        // The two counts read only the common part of the record, so this question needs none of
        // the three-dimensional fields.
        if (CategoryCount3D(record) < type.minimumCategories)
            return kChartErrFewCategories;
        if (SeriesCount3D(record) < type.minimumSeries)
            return kChartErrFewSeries;
        return 0;
    case kChartMsgCopied: {
        const Chart3DRecord& source = Chart3DOf(reinterpret_cast<Handle>(parameter));
        std::memcpy(record.options, source.options, size_t(type.optionBytes));
        return 0;
    }
    case kChartMsgDraw: Draw3DFrame(type, record); return 0;
    case kChartMsgExportOptions:
        if (parameter == 0)
            return kTbParamErr;
        return ExportOptions(type, record, reinterpret_cast<Handle*>(parameter));
    case kChartMsgImportOptions:
        if (parameter == 0)
            return kTbParamErr;
        ImportOptions(type, record, reinterpret_cast<Handle>(parameter));
        // Fit3DChart does nothing while the chart rectangle is empty, so the layout is brought up
        // to date here first.
        Relayout3DChart(type, record);
        Fit3DChart(type, record);
        return 0;
    case kChartMsgMoved:
        // the box follows the plot frame
        Layout3DBox(record);
        // The value axis is not scaled again, since a move leaves the box's size as it was.
        Measure3DChart(record);
        return 0;
    case kChartMsgMark: Mark3DPart(type, record); return 0;
    case kChartMsgRectChanged: Fit3DChart(type, record); return 0;
    case kChartMsgRecompute:
        // The range comes first, because the relayout scales the value axis.
        ComputeValueRange(kStackNone, common);
        Relayout3DChart(type, record);
        Fit3DChart(type, record);
        return 0;
    case kChartMsgSetData: {
        if (parameter == 0)
            return kTbParamErr;
        const int16_t err = Set3DChartData(type, record, *reinterpret_cast<ChartRecord*>(parameter));
        if (err != 0)
            return err;
        Relayout3DChart(type, record);
        Fit3DChart(type, record);
        return 0;
    }
    case kChartMsgBounds:
        Measure3DChart(record);
        common.changed = 1;
        return 0;
    case kChartMsgIsHorizontal:
        if (result != nullptr)
            *result = 0;
        return 0;
    case kChartMsgHitTest:
        if (result != nullptr) {
            // The point arrives packed, v in the upper half and h in the lower: 0x00640032 is row
            // 100, column 50.
            const Point point = { int16_t(uint32_t(parameter) >> 16), int16_t(parameter & 0xFFFF) };
            *result = HitTest3DChart(type, record, point);
        }
        return 0;
    case kChartMsgTip:
        // Columns, triangles and spikes tip their data; the line, area and
        // surface types have no tips.
        if (type.code != kChart3DColumn && type.code != kChart3DTriangle && type.code != kChart3DSpike)
            return kChartErrUnsupported;
        if (parameter != 0)
            Tip3DChart(type, record, *reinterpret_cast<ChartTipMessage*>(parameter));
        return 0;
    case kChartMsgStoreData: {
        auto* out = reinterpret_cast<Handle*>(parameter);
        *out = ChartNewHandle(type.optionBytes);
        if (*out == nullptr)
            return MemoryError();
        auto* bytes = reinterpret_cast<uint8_t*>(**out);
        for (int32_t i = 0; i < type.optionBytes; ++i) {
            // The mirror of the reading in Create3D: words go out high byte first and take two
            // places, the other options one byte each. The two loops must stay in step, or stored
            // charts would read back wrongly.
            if ((type.wordMask >> i) & 1) {
                uint16_t word;
                std::memcpy(&word, record.options + i, 2);
                bytes[i] = uint8_t(word >> 8);
                bytes[i + 1] = uint8_t(word);
                ++i;
            } else {
                bytes[i] = record.options[i];
            }
        }
        return 0;
    }
    default: return kChartErrUnsupported;
    }
}

} // namespace plotwell
