// The 3D line chart (a ribbon through the values at the cells' centres),
// the 3D area chart (a slab per series under its values) and the 3D
// surface chart (one surface over every series, with walls down to the
// floor at the right end and along the front unless tops only).
#include "chart/charts/Chart3D.h"
#include "chart/charts/Surface3D.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace plotwell {

namespace {

// The option bytes that the line and area charts share, laid out as in the record's option block.
// Byte 1 and bytes 2 to 3 are the offsets that kRibbonFields names, so the order of the members
// must not change.
struct RibbonOptions {
    uint8_t unused;
    uint8_t seriesGap;
    int16_t seriesPercent;
};
// Padding would move the percentage away from offset 2, where kRibbonFields expects it.
static_assert(sizeof(RibbonOptions) == 4);

// Answers a copy taken with memcpy, which needs no alignment of the block. Changing the copy does
// not change the chart.
RibbonOptions RibbonOptionsOf(const Chart3DRecord& chart)
{
    RibbonOptions options;
    std::memcpy(&options, chart.options, sizeof options);
    return options;
}

// A new line or area chart starts with the gap mode on and 75 percent.
void RibbonDefaults(uint8_t* block)
{
    const RibbonOptions options = { 0, 1, 75 };
    std::memcpy(block, &options, sizeof options);
}

// The quotient as a 16.16 fixed-point number: 1 by 2 gives 32768. A zero divisor answers 0, and a
// quotient too large for 32 bits is held at the limit.
int32_t FixDiv(int64_t a, int64_t b)
{
    return b != 0 ? int32_t(std::clamp<int64_t>((a << 16) / b, INT32_MIN, INT32_MAX)) : 0;
}

// Multiplies by a 16.16 fraction and drops the fraction bits: 100 times 32768 gives 50.
int32_t FixMul(int64_t a, int64_t b)
{
    return int32_t(std::clamp<int64_t>((a * b) >> 16, INT32_MIN, INT32_MAX));
}

// Adds the value's height to the floor, so the result can lie outside the box. The line chart cuts
// it back in ClipSegment.
int32_t PointY(Face3DWalk& walk, int16_t series, int32_t category)
{
    return walk.chart->view.floor + ValueHeight3D(walk, series, category);
}

// --- line ---

int16_t LineGroupOfCode(int16_t code)
{
    // A ribbon has one kind of face, so its only group is 0; -1 says that the code selects nothing
    // here.
    return code == 0 || code == 4 ? 0 : -1;
}

// The segment clipped to the box's height; false when nothing is left.
bool ClipSegment(const View3D& view, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1)
{
    // The tests are strict, so a segment that runs exactly along the top or the floor is kept.
    if ((*y0 > view.top && *y1 > view.top) || (*y0 < view.floor && *y1 < view.floor))
        return false;
    // Slides one end along the segment to the border it crosses. With the top at 100, the end (10,
    // 150) of a segment from (0, 50) has the fraction -50 / -100, one half, and moves to (5, 100).
    auto clipEnd = [&](int32_t* xa, int32_t* ya, int32_t xb, int32_t yb) {
        const int32_t border = *ya > view.top ? view.top : *ya < view.floor ? view.floor : *ya;
        // An end inside the box stays as it is, and a level segment has no slope to divide by.
        if (border == *ya || yb == *ya)
            return;
        *xa = *xa + FixMul(int64_t(xb) - *xa, FixDiv(int64_t(border) - *ya, int64_t(yb) - *ya));
        *ya = border;
    };
    // The second call works from the first end as already clipped. That end still lies on the same
    // line, so a segment crossing both borders is cut at each.
    clipEnd(x0, y0, *x1, *y1);
    clipEnd(x1, y1, *x0, *y0);
    return true;
}

// Mode 0 visits every ribbon from back to front, so that nearer ones cover farther ones. Mode 1
// visits the selected series only. Mode 2 goes from front to back and stops at the first face that
// answers true.
void LineDraw(Face3DWalk& walk)
{
    const Chart3DRecord& chart = *walk.chart;
    const View3D& view = chart.view;
    const RibbonOptions options = RibbonOptionsOf(chart);
    const int32_t nCat = CategoryCount3D(chart);
    const int16_t nS = SeriesCount3D(chart);
    const int32_t catWidth = (view.right - view.left) / nCat;
    const int32_t serDepth = (view.back - view.front) / nS;
    const int32_t d = SolidSize3D(serDepth, options.seriesPercent, options.seriesGap != 0);
    // One piece of ribbon from category ka to kb, spanning the depth from zF to zB. A piece
    // clipped away answers false, so the walk goes on to the next.
    auto segment = [&](int16_t n, int32_t zF, int32_t zB, int32_t xa, int32_t ka, int32_t xb, int32_t kb, int marks) {
        int32_t x0 = xa, y0 = PointY(walk, n, ka), x1 = xb, y1 = PointY(walk, n, kb);
        if (!ClipSegment(view, &x0, &y0, &x1, &y1))
            return false;
        // Set before Face3D gets the walk: a piece belongs to the category at its right end.
        walk.category = kb;
        const Point3D quad[4] = { { x0, y0, zF }, { x0, y0, zB }, { x1, y1, zB }, { x1, y1, zF } };
        return Face3D(walk, 4, quad, n, marks);
    };
    auto row = [&](int16_t n) {
        walk.series = n;
        // Mode 0 counts rows from the back, the other modes from the front. The two agree when the
        // depth divides evenly; with depth 100 and 3 series, row 1 starts at 1 counted from the
        // back and at 0 from the front.
        const int32_t zRow = walk.mode == 0 ? view.back - (nS - n + 1) * serDepth : view.front + (n - 1) * serDepth;
        // Centres the ribbon in its row: a row 40 deep with a ribbon of 30 leaves 5 in front.
        const int32_t zF = zRow + ((serDepth - d) >> 1);
        const int32_t zB = zF + d;
        if (walk.mode == 2) {
            // Right to left, the reverse of the drawing order, so the piece drawn last is tried
            // first.
            for (int32_t k = nCat - 1; k >= 1; --k) {
                const int32_t xb = view.right - (catWidth >> 1) - (nCat - k - 1) * catWidth;
                if (segment(n, zF, zB, xb - catWidth, k, xb, k + 1, -1))
                    return true;
            }
            return false;
        }
        for (int32_t k = 2; k <= nCat; ++k) {
            // The centre of cell k. With the left edge at 0 and cells 40 wide, k = 2 gives 60, and
            // one cell less gives 20, the centre of cell 1.
            const int32_t xb = view.left + (k - 1) * catWidth + (catWidth >> 1);
            // Unclipped neighbours share an edge, as the last two corners of one piece are the
            // first two of the next. The last piece passes 4 instead of 2 because no neighbour
            // follows it.
            segment(n, zF, zB, xb - catWidth, k - 1, xb, k, k == nCat ? 4 : 2);
        }
        return false;
    };
    if (walk.mode == 0) {
        for (int16_t n = nS; n >= 1; --n)
            row(n);
    } else if (walk.mode == 1) {
        row(int16_t((walk.selected - 1) % nS + 1));
    } else {
        // The nearest series comes first, and the first hit ends the search.
        for (int16_t n = 1; n <= nS; ++n) {
            if (row(n))
                return;
        }
    }
}

// --- area ---

int16_t AreaGroupOfCode(int16_t code)
{
    // Group 0 is the front, 1 the strips on top and 2 the right end. AreaDraw numbers its faces in
    // the same order, nS indexes to a group.
    switch (code) {
    case 0:
    case 1: return 0;
    case 4: return 1;
    case 3: return 2;
    default: return -1;
    }
}

// Each series is a slab with a front polygon, a strip per pair of neighbouring categories and a
// right end. The modes order the series as in LineDraw.
void AreaDraw(Face3DWalk& walk)
{
    const Chart3DRecord& chart = *walk.chart;
    const View3D& view = chart.view;
    const RibbonOptions options = RibbonOptionsOf(chart);
    const int32_t nCat = CategoryCount3D(chart);
    const int16_t nS = SeriesCount3D(chart);
    // One point spans no width, and the step below divides by nCat - 1.
    if (nCat < 2)
        return;
    const int32_t xStep = (view.right - view.left) / (nCat - 1);
    const int32_t serDepth = (view.back - view.front) / nS;
    const int32_t d = SolidSize3D(serDepth, options.seriesPercent, options.seriesGap != 0);
    // Entry 0 stays unused so that categories index from 1. The polygon needs two more points than
    // there are categories, for its corners on the floor.
    std::vector<int32_t> xs(size_t(nCat) + 1);
    std::vector<int32_t> ys(size_t(nCat) + 1);
    std::vector<Point3D> polygon(size_t(nCat) + 2);
    // Undoes the face numbering: with 3 series, index 5 is group 1, the strips, of series 2.
    const int16_t group = walk.mode == 1 ? int16_t((walk.selected - 1) / nS) : int16_t(-1);
    auto slab = [&](int16_t n) {
        walk.series = n;
        const int32_t zRow = walk.mode == 0 ? view.back - (nS - n + 1) * serDepth : view.front + (n - 1) * serDepth;
        const int32_t zF = zRow + ((serDepth - d) >> 1);
        const int32_t zB = zF + d;
        if (walk.mode == 2) {
            for (int32_t i = nCat; i >= 1; --i)
                xs[size_t(i)] = i == 1 ? view.left : view.right - (nCat - i) * xStep;
        } else {
            for (int32_t i = 1; i <= nCat; ++i)
                xs[size_t(i)] = i == nCat ? view.right : view.left + (i - 1) * xStep;
        }
        for (int32_t i = 1; i <= nCat; ++i)
            ys[size_t(i)] = PointY(walk, n, i);
        polygon[0] = { view.left, view.floor, zF };
        for (int32_t i = 1; i <= nCat; ++i)
            polygon[size_t(i)] = { xs[size_t(i)], ys[size_t(i)], zF };
        polygon[size_t(nCat) + 1] = { view.right, view.floor, zF };
        const Point3D end[4] = { { view.right, ys[size_t(nCat)], zF }, { view.right, ys[size_t(nCat)], zB },
            { view.right, view.floor, zB }, { view.right, view.floor, zF } };
        const int16_t frontIndex = n;
        const int16_t stripIndex = int16_t(nS + n);
        const int16_t endIndex = int16_t(2 * nS + n);
        auto strip = [&](int32_t i, int marks) {
            walk.category = i;
            const Point3D quad[4] = { { xs[size_t(i) - 1], ys[size_t(i) - 1], zF }, { xs[size_t(i) - 1], ys[size_t(i) - 1], zB },
                { xs[size_t(i)], ys[size_t(i)], zB }, { xs[size_t(i)], ys[size_t(i)], zF } };
            return Face3D(walk, 4, quad, stripIndex, marks);
        };
        // The outline has as many points as the data needs, so it is projected here and handed on
        // in pixels, while the other faces go to Face3D as quads. The whole front counts as
        // category 1.
        auto front = [&]() {
            std::vector<Point> pixels(polygon.size());
            ProjectPoints(int32_t(polygon.size()), polygon.data(), pixels.data(), view);
            walk.category = 1;
            return ProjectedFace3D(walk, int32_t(pixels.size()), pixels.data(), frontIndex);
        };
        if (walk.mode == 0) {
            // With no depth the slab is flat and only its front exists. Otherwise the front comes
            // last, over the strips and the end.
            if (d > 0) {
                for (int32_t i = 2; i <= nCat; ++i)
                    strip(i, -1);
                Face3D(walk, 4, end, endIndex);
            }
            front();
            return false;
        }
        if (walk.mode == 1) {
            if (group == 0)
                front();
            else if (group == 1)
                for (int32_t i = 2; i <= nCat; ++i)
                    strip(i, i == nCat ? 4 : 2);
            else
                Face3D(walk, 4, end, endIndex);
            return false;
        }
        // The reverse of the drawing order: the front, the end, then the strips from the right.
        if (front())
            return true;
        if (d > 0) {
            walk.category = nCat;
            if (Face3D(walk, 4, end, endIndex))
                return true;
            for (int32_t i = nCat; i >= 2; --i) {
                if (strip(i, -1))
                    return true;
            }
        }
        return false;
    };
    if (walk.mode == 0) {
        for (int16_t n = nS; n >= 1; --n)
            slab(n);
    } else if (walk.mode == 1) {
        slab(int16_t((walk.selected - 1) % nS + 1));
    } else {
        for (int16_t n = 1; n <= nS; ++n) {
            if (slab(n))
                return;
        }
    }
}

// --- surface ---

void SurfaceDefaults(uint8_t* block)
{
    // Byte 1 is the tops only flag, so a new surface starts without walls.
    block[0] = 0;
    block[1] = 1;
}

// Group 0 is the surface itself, 1 the walls at the right end and 2 the front wall, matching the
// face indexes r, nS + r and 2 * nS + 1 used in drawing.
int16_t SurfaceGroupOfCode(int16_t code)
{
    switch (code) {
    case 0:
    case 4: return 0;
    case 3: return 1;
    case 1: return 2;
    default: return -1;
    }
}

// Series are the rows of a grid and categories its columns, so nS series make nS - 1 rows of
// quads. The modes work as in LineDraw, with the walls added to the order.
void SurfaceDraw(Face3DWalk& walk)
{
    const Chart3DRecord& chart = *walk.chart;
    const View3D& view = chart.view;
    const bool topsOnly = chart.options[1] != 0;
    const int32_t nCat = CategoryCount3D(chart);
    const int16_t nS = SeriesCount3D(chart);
    // A single row or column spans no surface, and both steps below would divide by 0.
    if (nCat < 2 || nS < 2)
        return;
    const int32_t xStep = (view.right - view.left) / (nCat - 1);
    const int32_t zStep = (view.back - view.front) / (nS - 1);
    auto xOf = [&](int32_t i) { return i == nCat ? view.right : view.left + (i - 1) * xStep; };
    auto y = [&](int16_t s, int32_t i) { return PointY(walk, s, i); };
    // One grid cell between series r and r + 1 and categories i - 1 and i. It counts as series r,
    // the nearer one, and as category i.
    auto strip = [&](int16_t r, int32_t z, int32_t i, int marks) {
        walk.category = i;
        walk.series = r;
        const Point3D quad[4] = { { xOf(i - 1), y(r, i - 1), z }, { xOf(i - 1), y(int16_t(r + 1), i - 1), z + zStep },
            { xOf(i), y(int16_t(r + 1), i), z + zStep }, { xOf(i), y(r, i), z } };
        return Face3D(walk, 4, quad, r, marks);
    };
    // Fills the space between the floor and the right edge of row r. It needs series r + 1, so r
    // must stay below nS.
    auto endWall = [&](int16_t r, int32_t z) {
        walk.category = nCat;
        walk.series = r;
        const Point3D quad[4] = { { view.right, y(r, nCat), z }, { view.right, y(int16_t(r + 1), nCat), z + zStep },
            { view.right, view.floor, z + zStep }, { view.right, view.floor, z } };
        return Face3D(walk, 4, quad, int16_t(nS + r), -1);
    };
    // All pieces of the front wall share one index and count as series 1, whose values form their
    // upper edge.
    auto frontWall = [&](int32_t i, int marks) {
        walk.category = i;
        walk.series = 1;
        const int32_t xa = view.left + (i - 2) * xStep;
        const int32_t xb = xa + xStep;
        const Point3D quad[4] = { { xa, view.floor, view.front }, { xa, y(1, i - 1), view.front },
            { xb, y(1, i), view.front }, { xb, view.floor, view.front } };
        return Face3D(walk, 4, quad, int16_t(2 * nS + 1), marks);
    };
    if (walk.mode == 0) {
        for (int16_t r = int16_t(nS - 1); r >= 1; --r) {
            // Row 1 starts exactly at the front, where the front wall stands, whatever the integer
            // step leaves over.
            const int32_t z = r == 1 ? view.front : view.back - (nS - r) * zStep;
            for (int32_t i = 2; i <= nCat; ++i)
                strip(r, z, i, -1);
            if (!topsOnly)
                endWall(r, z);
        }
        // The front wall is nearest to the viewer and so is drawn after every row.
        if (!topsOnly) {
            for (int32_t i = 2; i <= nCat; ++i)
                frontWall(i, -1);
        }
        return;
    }
    if (walk.mode == 1) {
        // Tested before the index is split up, since the front wall has one index for the chart
        // and not one per series.
        if (walk.selected == 2 * nS + 1) {
            for (int32_t i = 2; i <= nCat; ++i)
                frontWall(i, i == nCat ? 4 : 2);
            return;
        }
        const int16_t group = int16_t((walk.selected - 1) / nS);
        const int16_t r = int16_t((walk.selected - 1) % nS + 1);
        // The last series only closes the row before it and has no row of its own.
        if (r >= nS)
            return;
        const int32_t z = view.front + (r - 1) * zStep;
        if (group == 0) {
            for (int32_t i = 2; i <= nCat; ++i)
                strip(r, z, i, i == nCat ? 4 : 2);
        } else if (group == 1) {
            endWall(r, z);
        }
        return;
    }
    // Nearest first: the front wall, then for each row its end wall and its cells from the right.
    if (!topsOnly) {
        for (int32_t i = 2; i <= nCat; ++i) {
            if (frontWall(i, -1))
                return;
        }
    }
    for (int16_t r = 1; r < nS; ++r) {
        const int32_t z = view.front + (r - 1) * zStep;
        if (!topsOnly && endWall(r, z))
            return;
        for (int32_t i = nCat; i >= 2; --i) {
            if (strip(r, z, i, -1))
                return;
        }
    }
}

// In each of the three lists, entry g is a code that the type's group function maps to group g.
constexpr uint8_t kLineCodes[1] = { 4 };
constexpr uint8_t kAreaCodes[3] = { 1, 4, 3 };
constexpr uint8_t kSurfaceCodes[3] = { 4, 3, 1 };
constexpr Option3DField kRibbonFields[2] = { { 1, kOptionFlag }, { 2, kOptionPercent } };
constexpr Option3DField kSurfaceFields[1] = { { 1, kOptionFlag } };

const Chart3DType kLineType = { kChart3DLine, 1, 2, 1, 0, 0, 4, kLineCodes, &LineGroupOfCode, &RibbonDefaults, 0b100,
    &LineDraw, kRibbonFields, 2 };
const Chart3DType kAreaType = { kChart3DArea, 3, 2, 1, 1, 0, 4, kAreaCodes, &AreaGroupOfCode, &RibbonDefaults, 0b100,
    &AreaDraw, kRibbonFields, 2 };
const Chart3DType kSurfaceType = { kChart3DSurface, 3, 2, 2, 1, 1, 2, kSurfaceCodes, &SurfaceGroupOfCode,
    &SurfaceDefaults, 0, &SurfaceDraw, kSurfaceFields, 1 };

} // namespace

int16_t Line3DChartProc(ChartArea* area, int16_t message, intptr_t parameter, int32_t* result, Handle chart)
{
    return Chart3DProc(kLineType, area, message, parameter, result, chart);
}

int16_t Area3DChartProc(ChartArea* area, int16_t message, intptr_t parameter, int32_t* result, Handle chart)
{
    return Chart3DProc(kAreaType, area, message, parameter, result, chart);
}

int16_t Surface3DChartProc(ChartArea* area, int16_t message, intptr_t parameter, int32_t* result, Handle chart)
{
    return Chart3DProc(kSurfaceType, area, message, parameter, result, chart);
}

// Replaces the four option bytes together, so byte 0 becomes 0 as well. The values are stored as
// given, and nothing is redrawn here.
void SetRibbon3DOptions(Handle chart, uint8_t seriesGap, int16_t seriesPercent)
{
    const RibbonOptions options = { 0, seriesGap, seriesPercent };
    std::memcpy(Chart3DOf(chart).options, &options, sizeof options);
}

// Changes byte 1 only, the one SurfaceDraw reads.
void SetSurface3DTopsOnly(Handle chart, bool topsOnly)
{
    Chart3DOf(chart).options[1] = topsOnly ? 1 : 0;
}

} // namespace plotwell
