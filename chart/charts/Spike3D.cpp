// The 3D spike chart (a stick from the floor to a marker at each value, in
// the middle of its series row) and the 3D triangle chart (a prism filling
// its category cell: a tent with its apex at the value, or flipped, a
// wedge hanging from the value to the floor).
#include "chart/charts/Chart3D.h"
#include "chart/charts/Spike3D.h"

#include "chart/charts/ChartPens.h"

#include <algorithm>
#include <cstring>

namespace plotwell {

namespace {

// --- spike ---

int16_t SpikeShape(const Chart3DRecord& chart)
{
    // The options are a plain byte block, so the value is copied out with memcpy; reading through
    // a cast pointer would rely on alignment and aliasing rules.
    int16_t shape;
    std::memcpy(&shape, chart.options, sizeof shape);
    return shape;
}

void SpikeDefaults(uint8_t* block)
{
    const int16_t shape = 0;
    std::memcpy(block, &shape, sizeof shape);
}

int16_t SpikeGroupOfCode(int16_t code)
{
    return code == 0 || code == 1 ? 0 : -1;
}

// Tests the ellipse inscribed in r, with both half-axes widened by one so that a point just past
// the edge still counts. With r running from 0 to 10 across, centre and half-axis are 5, so h = 11
// on the centre line gives 6 / 6 = 1 and is inside. An empty rectangle contains nothing.
bool OvalContains(const Rect& r, Point p)
{
    const double a = (r.right - r.left) / 2.0;
    const double b = (r.bottom - r.top) / 2.0;
    if (a <= 0 || b <= 0)
        return false;
    const double dx = (p.h - (r.left + a)) / (a + 1);
    const double dy = (p.v - (r.top + b)) / (b + 1);
    return dx * dx + dy * dy <= 1.0;
}

// Handles one value's stick and marker. The caller must set walk.category first, because the
// height is looked up from it. The result matters only to the hit walk (mode 2), where true ends
// the search.
bool Spike(Face3DWalk& walk, int16_t shape, int32_t xCell, int32_t catMargin, int32_t w, int32_t zM, int16_t n)
{
    const Chart3DRecord& chart = *walk.chart;
    const View3D& view = chart.view;
    const int32_t xL = xCell + catMargin;
    const int32_t xR = xL + w;
    const int32_t xMid = int32_t((int64_t(xL) + xR) >> 1);
    int32_t yTop = view.floor + ValueHeight3D(walk, n, walk.category);
    // The marker hangs down from the value by w, so it is skipped when the value is not above the
    // floor or when even its lower edge reaches the top. With floor 0, top 100 and w 20, a height
    // of 125 draws nothing, while 110 is cut to the band from 90 to 100.
    if (yTop <= view.floor || yTop - w >= view.top)
        return false;
    int32_t yLow = yTop - w;
    yTop = std::min(yTop, view.top);
    yLow = std::max(yLow, view.floor);
    // Points 0 to 3 go round the marker from its top left corner, 4 is its centre and 5 the foot
    // of the stick. All share one depth, so the marker is a flat figure.
    const Point3D points[6] = { { xL, yTop, zM }, { xL, yLow, zM }, { xR, yLow, zM }, { xR, yTop, zM },
        { xMid, int32_t((int64_t(yLow) + yTop) >> 1), zM }, { xMid, view.floor, zM } };
    Point q[6];
    ProjectPoints(6, points, q, view);
    const Point marker[4] = { q[0], q[1], q[2], q[3] };
    // Projection can tilt the marker, so each side of the upright oval is the average of two
    // projected corners. The added 1 makes the bottom and right edges take in the last pixel.
    const Rect oval = { int16_t((q[0].v + q[3].v) >> 1), int16_t((q[0].h + q[1].h) >> 1),
        int16_t(((q[1].v + q[2].v) >> 1) + 1), int16_t(((q[2].h + q[3].h) >> 1) + 1) };
    switch (walk.mode) {
    case 0: {
        ChartPen stick;
        stick.fill = FullShadeFill();
        stick.width = kDefaultPenWidth;
        // The stick is drawn before the marker, which then covers its upper end, and the pen is
        // put back so that the marker does not inherit the stick's settings.
        const ChartPenState saved = SavePenState();
        (void)SetPenFromSpec(stick);   // the stick needs the pen, not its width
        MoveToCentred(q[4].h, q[4].v);
        LineToCentred(q[5].h, q[5].v);
        RestorePenState(saved);
        if (shape == 1) {
            ProjectedFace3D(walk, 4, marker, n);
        } else {
            ChartFill fill = NoShadeFill();
            ChartPen pen;
            pen.fill = FullShadeFill();
            // a series without entries keeps the defaults above
            (void)GetFillEntry(chart.common.seriesFills, n, &fill);
            (void)GetPenEntry(chart.common.seriesPens, n, &pen);
            DrawLegendSwatch(oval, fill, pen);
        }
        return false;
    }
    // Here the marker goes through as a four-cornered face whatever the shape, and the stick takes
    // no part.
    case 1: return ProjectedFace3D(walk, 4, marker, n);
    default:
        if (shape == 1)
            return ProjectedFace3D(walk, 4, marker, n);
        if (!OvalContains(oval, walk.point))
            return false;
        // A spike has one selectable part per series, so the part index and the series number are
        // the same.
        walk.found = n;
        walk.foundCategory = walk.category;
        walk.foundSeries = n;
        return true;
    }
}

void SpikeDraw(Face3DWalk& walk)
{
    const Chart3DRecord& chart = *walk.chart;
    const View3D& view = chart.view;
    const int16_t shape = SpikeShape(chart);
    const int32_t nCat = CategoryCount3D(chart);
    const int16_t nS = SeriesCount3D(chart);
    // Both counts must be non-zero by this point, as they are divisors. A category 100 wide gives
    // a marker 25 wide with a margin of 37 on its left.
    const int32_t catWidth = (view.right - view.left) / nCat;
    const int32_t w = catWidth >> 2;
    const int32_t catMargin = (catWidth - w) >> 1;
    const int32_t serDepth = (view.back - view.front) / nS;
    auto row = [&](int16_t n) {
        walk.series = n;
        // Series 1 is the front row. With depth 0 to 90 and three series, n = 1 starts at 0 and n
        // = 3 at 60, whichever end the row is measured from.
        const int32_t zRow = walk.mode == 0 ? view.back - (nS - n + 1) * serDepth : view.front + (n - 1) * serDepth;
        const int32_t zM = zRow + (serDepth >> 1);
        if (walk.mode == 2) {
            // Hits are sought from right to left, the reverse of the painting order, so that where
            // markers overlap the one painted last is found.
            for (int32_t k = nCat; k >= 1; --k) {
                walk.category = k;
                if (Spike(walk, shape, view.right - (nCat - k + 1) * catWidth, catMargin, w, zM, n))
                    return true;
            }
            return false;
        }
        for (int32_t k = 1; k <= nCat; ++k) {
            walk.category = k;
            Spike(walk, shape, view.left + (k - 1) * catWidth, catMargin, w, zM, n);
        }
        return false;
    };
    if (walk.mode == 0) {
        // Rows are painted from back to front so that nearer ones cover farther ones; the hit walk
        // below takes them from front to back.
        for (int16_t n = nS; n >= 1; --n)
            row(n);
    } else if (walk.mode == 1) {
        row(int16_t((walk.selected - 1) % nS + 1));
    } else {
        for (int16_t n = 1; n <= nS; ++n) {
            if (row(n))
                return;
        }
    }
}

// --- triangle ---

struct TriangleOptions {
    uint8_t flip;
    uint8_t plotZero;
    uint8_t unused;
    uint8_t seriesGap;
    int16_t seriesPercent;
};
// The struct is copied to and from the option block byte for byte, so its size and field offsets
// are part of the stored layout. The offsets 0, 1, 3 and 4 are repeated in kTriangleFields and
// must change together with it.
static_assert(sizeof(TriangleOptions) == 6);

TriangleOptions TriangleOptionsOf(const Chart3DRecord& chart)
{
    TriangleOptions options;
    std::memcpy(&options, chart.options, sizeof options);
    return options;
}

void TriangleDefaults(uint8_t* block)
{
    const TriangleOptions options = { 0, 0, 0, 1, 75 };
    std::memcpy(block, &options, sizeof options);
}

// The groups are 0 for the front, 1 for the right side and 2 for the third face, as Triangle uses
// them; -1 means the code names none of these.
int16_t TriangleGroupOfCode(int16_t code)
{
    switch (code) {
    case 0:
    case 1: return 0;
    case 3: return 1;
    case 4:
    case 5: return 2;
    default: return -1;
    }
}

bool Triangle(Face3DWalk& walk, const TriangleOptions& options, int32_t xL, int32_t xR, int32_t zF, int32_t zB,
    int16_t n, int16_t nS, int16_t group)
{
    const View3D& view = walk.chart->view;
    const int32_t h = ValueHeight3D(walk, n, walk.category);
    // With plotZero set, a value of no height still goes on and yields a flattened prism.
    if (h <= 0 && options.plotZero == 0)
        return false;
    const int32_t yTop = view.floor + h;
    const int32_t xMid = int32_t((int64_t(xL) + xR) >> 1);
    // Flipping only swaps the two heights. With the floor at 0 and h = 40, the base lies at 0 and
    // the apex at 40, or flipped, the base at 40 and the apex at 0.
    const int32_t yLow = options.flip != 0 ? yTop : view.floor;
    const int32_t yApex = options.flip != 0 ? view.floor : yTop;
    const Point3D points[6] = { { xL, yLow, zF }, { xL, yLow, zB }, { xR, yLow, zF }, { xR, yLow, zB },
        { xMid, yApex, zF }, { xMid, yApex, zB } };
    Point q[6];
    ProjectPoints(6, points, q, view);
    const Point front[3] = { q[0], q[4], q[2] };
    // The corners are listed in order round each face, hence 5 before 4; swapping them would make
    // the outline cross itself.
    const Point right[4] = { q[2], q[3], q[5], q[4] };
    const Point left[4] = { q[0], q[1], q[5], q[4] };
    const Point flat[4] = { q[0], q[1], q[3], q[2] };
    // The third face is the left slope of a tent, but the level top of a flipped wedge.
    const Point* third = options.flip != 0 ? flat : left;
    const int16_t frontIndex = n;
    // Part indices run through all series for one face before the next. With three series, series
    // 2 has front 2, right 5 and third 8; TriangleDraw reverses this to find group and series.
    const int16_t rightIndex = int16_t(nS + n);
    const int16_t thirdIndex = int16_t(2 * nS + n);
    const bool deep = zB > zF;
    if (walk.mode == 1) {
        if (group == 0)
            return ProjectedFace3D(walk, 3, front, frontIndex);
        if (!deep)
            return false;
        return group == 1 ? ProjectedFace3D(walk, 4, right, rightIndex) : ProjectedFace3D(walk, 4, third, thirdIndex);
    }
    if (walk.mode == 2) {
        // The front is tried first because it is painted last. The || chain stops at the first
        // face hit, so a later face cannot replace what was found.
        return ProjectedFace3D(walk, 3, front, frontIndex) || (deep && ProjectedFace3D(walk, 4, right, rightIndex))
            || (deep && ProjectedFace3D(walk, 4, third, thirdIndex));
    }
    if (deep) {
        ProjectedFace3D(walk, 4, third, thirdIndex);
        ProjectedFace3D(walk, 4, right, rightIndex);
    }
    ProjectedFace3D(walk, 3, front, frontIndex);
    return false;
}

void TriangleDraw(Face3DWalk& walk)
{
    const Chart3DRecord& chart = *walk.chart;
    const View3D& view = chart.view;
    const TriangleOptions options = TriangleOptionsOf(chart);
    const int32_t nCat = CategoryCount3D(chart);
    const int16_t nS = SeriesCount3D(chart);
    const int32_t catWidth = (view.right - view.left) / nCat;
    const int32_t serDepth = (view.back - view.front) / nS;
    // The prism may be shallower than its row, and the margin centres it there. Across the
    // categories no margin is taken, so neighbouring prisms touch at the base.
    const int32_t triDepth = SolidSize3D(serDepth, options.seriesPercent, options.seriesGap != 0);
    const int32_t serMargin = (serDepth - triDepth) >> 1;
    // With three series, selected part 5 gives group (5 - 1) / 3 = 1, the right side, and series
    // (5 - 1) % 3 + 1 = 2. This counts on selected being at least 1.
    const int16_t group = walk.mode == 1 ? int16_t((walk.selected - 1) / nS) : int16_t(0);
    auto row = [&](int16_t n) {
        walk.series = n;
        const int32_t zRow = walk.mode == 0 ? view.back - (nS - n + 1) * serDepth : view.front + (n - 1) * serDepth;
        const int32_t zF = zRow + serMargin;
        const int32_t zB = zF + triDepth;
        if (walk.mode == 2) {
            for (int32_t k = nCat; k >= 1; --k) {
                walk.category = k;
                const int32_t xL = view.right - (nCat - k + 1) * catWidth;
                if (Triangle(walk, options, xL, xL + catWidth, zF, zB, n, nS, group))
                    return true;
            }
            return false;
        }
        for (int32_t k = 1; k <= nCat; ++k) {
            walk.category = k;
            const int32_t xL = view.left + (k - 1) * catWidth;
            Triangle(walk, options, xL, xL + catWidth, zF, zB, n, nS, group);
        }
        return false;
    };
    if (walk.mode == 0) {
        for (int16_t n = nS; n >= 1; --n)
            row(n);
    } else if (walk.mode == 1) {
        row(int16_t((walk.selected - 1) % nS + 1));
    } else {
        for (int16_t n = 1; n <= nS; ++n) {
            if (row(n))
                return;
        }
    }
}

constexpr uint8_t kSpikeCodes[1] = { 1 };
// Listed by group, and TriangleGroupOfCode turns each code back into its position here, so the two
// must agree.
constexpr uint8_t kTriangleCodes[3] = { 1, 3, 5 };
constexpr Option3DField kSpikeFields[1] = { { 0, kOptionShape } };
constexpr Option3DField kTriangleFields[4] = { { 0, kOptionFlag }, { 1, kOptionFlag }, { 3, kOptionFlag },
    { 4, kOptionPercent } };

const Chart3DType kSpikeType = { kChart3DSpike, 1, 1, 1, 0, 0, 2, kSpikeCodes, &SpikeGroupOfCode, &SpikeDefaults,
    0b1, &SpikeDraw, kSpikeFields, 1 };
// The 3 and the closing 4 match the lengths of kTriangleCodes and kTriangleFields and have to
// follow them.
const Chart3DType kTriangleType = { kChart3DTriangle, 3, 1, 1, 0, 0, 6, kTriangleCodes, &TriangleGroupOfCode,
    &TriangleDefaults, 0b10000, &TriangleDraw, kTriangleFields, 4 };

} // namespace

int16_t Spike3DChartProc(ChartArea* area, int16_t message, intptr_t parameter, int32_t* result, Handle chart)
{
    return Chart3DProc(kSpikeType, area, message, parameter, result, chart);
}

int16_t Triangle3DChartProc(ChartArea* area, int16_t message, intptr_t parameter, int32_t* result, Handle chart)
{
    return Chart3DProc(kTriangleType, area, message, parameter, result, chart);
}

// A shape of 1 gives a four-cornered marker and any other value an oval; the number is stored
// unchecked.
void SetSpike3DShape(Handle chart, int16_t shape)
{
    std::memcpy(Chart3DOf(chart).options, &shape, sizeof shape);
}

// Replaces the whole block, so options meant to stay as they are must be passed in again.
void SetTriangle3DOptions(Handle chart, bool flip, bool plotZero, uint8_t seriesGap, int16_t seriesPercent)
{
    const TriangleOptions options = { uint8_t(flip ? 1 : 0), uint8_t(plotZero ? 1 : 0), 0, seriesGap, seriesPercent };
    std::memcpy(Chart3DOf(chart).options, &options, sizeof options);
}

} // namespace plotwell
