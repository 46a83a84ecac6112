// The 3D column chart: every value a column standing in its cell of the
// grid of categories (x) and series (z), from the height of value 0 (the
// floor when the axis starts above it) to the value's height; or, with
// tops only, a single tile at the value's height.
#include "chart/charts/Chart3D.h"
#include "chart/charts/Column3D.h"

#include "chart/charts/ChartData.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace plotwell {

namespace {

// The block is copied byte for byte to and from the chart record's options, and the numbers 0, 1,
// 2, 4 and 6 in kFields match the byte offsets of its first five members. Reordering or resizing a
// member therefore changes the meaning of stored options as well as the field table.
struct ColumnOptions {
    uint8_t categoryGap;
    uint8_t seriesGap;
    int16_t categoryPercent;
    int16_t seriesPercent;
    uint8_t topsOnly;
    uint8_t unused;
};
static_assert(sizeof(ColumnOptions) == 8);

ColumnOptions OptionsOf(const Chart3DRecord& chart)
{
    ColumnOptions options;
    std::memcpy(&options, chart.options, sizeof options);
    return options;
}

void Defaults(uint8_t* block)
{
    const ColumnOptions options = { 1, 1, 75, 75, 0, 0 };
    std::memcpy(block, &options, sizeof options);
}

int16_t GroupOfCode(int16_t code)
{
    switch (code) {
    case 0:
    case 1: return 0;
    case 2:
    case 3: return 2;
    case 4: return 1;
    default: return -1;
    }
}

// Returns true when a hit ends the walk.
bool Column(Face3DWalk& walk, const ColumnOptions& options, int32_t xL, int32_t xR, int32_t zF, int32_t zB,
    int32_t yBase, int16_t n, int16_t nS)
{
    const View3D& view = walk.chart->view;
    const int32_t yTop = view.floor + ValueHeight3D(walk, n, walk.category);
    // For a value under the base the two heights are exchanged, so hi stays the upper one and the
    // top face closes the column. With a base of 100 and a value height of 40, lo becomes 40 and
    // hi 100. With tops only there is no exchange, because the tile must lie at the value, here
    // 40.
    int32_t lo = yBase;
    int32_t hi = yTop;
    if (yTop < yBase && options.topsOnly == 0)
        std::swap(lo, hi);
    // Seven of the box's eight corners are enough: the left, lower, back one belongs to none of
    // the three faces built below.
    const Point3D corners[7] = { { xL, hi, zF }, { xL, lo, zF }, { xR, lo, zF }, { xR, hi, zF }, { xL, hi, zB },
        { xR, lo, zB }, { xR, hi, zB } };
    Point q[7];
    ProjectPoints(7, corners, q, view);
    const Point front[4] = { q[0], q[3], q[2], q[1] };
    const Point top[4] = { q[0], q[4], q[6], q[3] };
    const Point side[4] = { q[3], q[6], q[5], q[2] };
    // The faces are numbered in three runs of nS: fronts, tops, then sides. With 3 series, series
    // 2 has the faces 2, 5 and 8, and Draw gets the series back with (index - 1) % nS + 1.
    const int16_t frontIndex = n;
    const int16_t topIndex = int16_t(nS + n);
    const int16_t sideIndex = int16_t(2 * nS + n);
    if (options.topsOnly != 0 || hi == lo)
        return ProjectedFace3D(walk, 4, top, topIndex);
    // Mode 2 asks the faces in the reverse of their painting order, front first, so that the face
    // painted last answers for a point where several overlap.
    if (walk.mode == 2) {
        return ProjectedFace3D(walk, 4, front, frontIndex) || ProjectedFace3D(walk, 4, side, sideIndex)
            || ProjectedFace3D(walk, 4, top, topIndex);
    }
    ProjectedFace3D(walk, 4, top, topIndex);
    ProjectedFace3D(walk, 4, side, sideIndex);
    ProjectedFace3D(walk, 4, front, frontIndex);
    return false;
}

void Draw(Face3DWalk& walk)
{
    const Chart3DRecord& chart = *walk.chart;
    const ColumnOptions options = OptionsOf(chart);
    const View3D& view = chart.view;
    const int32_t nCat = CategoryCount3D(chart);
    const int16_t nS = SeriesCount3D(chart);
    const int32_t catWidth = (view.right - view.left) / nCat;
    const int32_t columnWidth = SolidSize3D(catWidth, options.categoryPercent, options.categoryGap != 0);
    const int32_t catMargin = (catWidth - columnWidth) >> 1;
    const int32_t serDepth = (view.back - view.front) / nS;
    const int32_t columnDepth = SolidSize3D(serDepth, options.seriesPercent, options.seriesGap != 0);
    const int32_t serMargin = (serDepth - columnDepth) >> 1;
    const ChartRecord& common = chart.common;
    const double base = common.scaleKind == kScaleDate ? common.axisMinimum : 0.0;
    int32_t yBase = view.floor;
    if (base > common.axisMinimum)
        yBase = view.floor + int32_t(std::trunc((base - common.axisMinimum) * walk.valueScale));
    auto row = [&](int16_t n) {
        walk.series = n;
        // The whole-number division can leave a remainder, so the two anchors may differ slightly.
        // With 3 series in a depth of 100 a cell is 33 deep: row 1 starts at front + 1 when
        // measured from the back and at front otherwise.
        const int32_t zRow = walk.mode == 0 ? view.back - (nS - n + 1) * serDepth : view.front + (n - 1) * serDepth;
        const int32_t zF = zRow + serMargin;
        const int32_t zB = zF + columnDepth;
        if (walk.mode == 2) {
            // Categories are walked backward here and series from 1 upward, the exact reverse of
            // mode 0, so the search can stop at the first hit.
            for (int32_t k = nCat; k >= 1; --k) {
                walk.category = k;
                const int32_t xL = view.right - (nCat - k + 1) * catWidth + catMargin;
                if (Column(walk, options, xL, xL + columnWidth, zF, zB, yBase, n, nS))
                    return true;
            }
            return false;
        }
        for (int32_t k = 1; k <= nCat; ++k) {
            walk.category = k;
            const int32_t xL = view.left + (k - 1) * catWidth + catMargin;
            Column(walk, options, xL, xL + columnWidth, zF, zB, yBase, n, nS);
        }
        return false;
    };
    if (walk.mode == 0) {
        for (int16_t n = nS; n >= 1; --n)
            row(n);
    } else if (walk.mode == 1) {
        // A selected face index leads to its series, whose whole row is then walked.
        row(int16_t((walk.selected - 1) % nS + 1));
    } else {
        for (int16_t n = 1; n <= nS; ++n) {
            if (row(n))
                return;
        }
    }
}

constexpr uint8_t kFaceCodes[3] = { 1, 4, 3 };
constexpr Option3DField kFields[5] = { { 0, kOptionFlag }, { 1, kOptionFlag }, { 2, kOptionPercent },
    { 4, kOptionPercent }, { 6, kOptionFlag } };

const Chart3DType kColumnType = { kChart3DColumn, 3, 1, 1, 0, 0, 8, kFaceCodes, &GroupOfCode, &Defaults,
    0b1100, &Draw, kFields, 5 };

} // namespace

int16_t Column3DChartProc(ChartArea* area, int16_t message, intptr_t parameter, int32_t* result, Handle chart)
{
    return Chart3DProc(kColumnType, area, message, parameter, result, chart);
}

const Chart3DType& Column3DType()
{
    return kColumnType;
}

void SetColumn3DOptions(Handle chart, uint8_t categoryGap, uint8_t seriesGap, int16_t categoryPercent,
    int16_t seriesPercent, bool topsOnly)
{
    const ColumnOptions options = { categoryGap, seriesGap, categoryPercent, seriesPercent, uint8_t(topsOnly ? 1 : 0),
        0 };
    std::memcpy(Chart3DOf(chart).options, &options, sizeof options);
}

} // namespace plotwell
