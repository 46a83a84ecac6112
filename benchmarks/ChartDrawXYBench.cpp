// Drawing an XY chart of 100,000 points (one curve joined by a line, no
// markers, its two value axes and its legend) laid out in 800 x 600, the
// chart module's drawing (on a memory device context with its bitmap)
// against Cairo drawing the same polyline, axes and texts on an image
// surface. Both sides' pixels of the curve's colour are compared column by
// column: the two rasterisers may place a pixel of a slanted line
// differently, so the top and the bottom of the curve in each column and
// its neighbours must agree within a pixel in 97 % of the columns, else no
// ratio.
#include "chart/charts/ChartData.h"
#include "chart/charts/ChartPens.h"
#include "chart/charts/ChartRecord.h"
#include "chart/charts/XYChart.h"
#include "chart/module/ChartArea.h"
#include "chart/objects/ChartCreation.h"
#include "chart/objects/ChartGeometry.h"
#include "chart/objects/ChartObjects.h"

#include "framework/graphics/MemoryBitmapDC.h"
#include "platform/native/NativeDC.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace plotwell;

// Used for the form rectangle, the memory context, Cairo's surface and the packed masks, so that
// the same row and column mean the same place on both sides.
constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
constexpr int32_t kPoints = 100000;
// Given to the chart's pen and to Cairo's line, and looked for by CurvePixels. The page, axes and
// texts are drawn in white or black, which keeps the curve distinct from them.
constexpr uint32_t kCurveRGB = 0xDD0000;

// The chart with its place on the page. The curve is held in the chart's own coordinates, so the
// offset must still be added when it is drawn.
struct Scene {
    std::unique_ptr<ChartArea> area;
    Handle object = nullptr;
    Handle chart = nullptr;
    int16_t dh = 0;
    int16_t dv = 0;
    std::vector<Point> curve;   // the points where the chart places them
};

// The names of the two series, each as a length byte followed by its characters: "Time" is stored
// as 4, 'T', 'i', 'm', 'e'. Null if the array cannot be made.
Handle Names()
{
    Handle list = nullptr;
    if (NewValueArray(31, kValueString, 2, &list) != 0)
        return nullptr;
    const char* names[] = { "Time", "Signal" };
    for (int32_t i = 0; i < 2; ++i) {
        unsigned char element[32] = {};
        element[0] = uint8_t(std::strlen(names[i]));
        std::memcpy(element + 1, names[i], element[0]);
        SetValueCell(list, i + 1, element);
    }
    return list;
}

// x runs from 0 to 1000, y follows a fixed curve between 10 and 90.
std::unique_ptr<Scene> MakeScene()
{
    auto scene = std::make_unique<Scene>();
    scene->area = std::make_unique<ChartArea>();
    ChartArea& area = *scene->area;
    // Comes first because it would erase what ResetViewport and the assignments after it set up.
    std::memset(&area, 0, sizeof area);
    ResetViewport(area);
    area.kind = kAreaEditable;
    area.formRect = { 0, 0, int16_t(kHeight), int16_t(kWidth) };
    Handle table = nullptr;
    if (NewSeriesTable(2, &table) != 0)
        return nullptr;
    // Two series make one curve: the first holds the horizontal values and the second the vertical
    // ones.
    for (int16_t s = 1; s <= 2; ++s) {
        Handle values = nullptr;
        if (NewValueArray(0, kValueReal, kPoints, &values) != 0)
            return nullptr;
        for (int32_t n = 1; n <= kPoints; ++n) {
            const double x = n * 0.01;
            // The slow wave makes about 8 turns over the range and the fast one about 143, which
            // gives many steep stretches. At n = 1000, x is 10 and the value is 50 + 14.38 + 4.12,
            // about 68.5.
            const double value = s == 1 ? x : 50 + 30 * std::sin(x * 0.05) + 10 * std::sin(x * 0.9);
            SetValueCell(values, n, &value);
        }
        SeriesAt(table, s)->values = values;
    }
    Handle categories = nullptr;
    if (NewValueArray(0, kValueReal, kPoints, &categories) != 0)
        return nullptr;
    Handle chart = nullptr;
    if (NewChartFromData(area, kChartXY, kPlacementVisible, false, false, ChartSource(), categories, Names(), table,
            &chart)
        != 0)
        return nullptr;
    ChartPen pen;
    // The pen's colour keeps red, green and blue in the upper three bytes, so 0xDD0000 becomes
    // 0xDD000000. The full shade goes with it, because CurvePixels accepts just the exact colour.
    pen.fill.color = kCurveRGB << 8;
    pen.fill.shade = kFullShade;
    SetPenEntry(ChartOf(chart)->seriesPens, 1, pen);
    // Lines without markers, since DrawPeer draws a bare polyline; markers in the curve's colour
    // would widen its outline on one side.
    if (SetXYOptions(chart, kXYMarkerNone, kXYLine, 0) != 0)
        return nullptr;
    if (MakeChartObject(area, chart, &scene->object) != 0 || InsertNewChart(area, scene->object, kPlacementVisible) != 0)
        return nullptr;
    scene->chart = chart;
    ChartObjectOffset(area, scene->object, &scene->dh, &scene->dv);
    // The positions depend on the layout, so they are read after the insertion. Collecting them
    // here keeps that work out of the peer's timed loop. One point without a position makes the
    // whole scene fail.
    for (int32_t n = 1; n <= kPoints; ++n) {
        Point p;
        if (!XYPointPosition(chart, 1, n, &p))
            return nullptr;
        scene->curve.push_back(p);
    }
    return scene;
}

// Makes one byte per pixel, 1 where the curve's colour stands. Rows are packed at kWidth whatever
// the source's stride, so the two masks can be compared by the same index.
std::vector<uint8_t> CurvePixels(const uint32_t* pixels, int32_t stride)
{
    std::vector<uint8_t> mask(size_t(kWidth) * kHeight);
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x)
            mask[size_t(y) * kWidth + size_t(x)] = (pixels[size_t(y) * size_t(stride) + size_t(x)] & 0xFFFFFF) == kCurveRGB;
    }
    return mask;
}

// Splits 0xRRGGBB into Cairo's range from 0 to 1: 0xDD0000 gives a red of 221 / 255, about 0.867.
void SetSource(cairo_t* cr, uint32_t rgb)
{
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

// The half pixel centres the stroke on a row or column; on whole coordinates it would lie across
// two of them.
void PixelLine(cairo_t* cr, double x1, double y1, double x2, double y2)
{
    cairo_move_to(cr, x1 + 0.5, y1 + 0.5);
    cairo_line_to(cr, x2 + 0.5, y2 + 0.5);
    cairo_stroke(cr);
}

// The same scene through Cairo: the page and its border, both axes with
// their labels, the plot frame, the curve's polyline and the legend.
void DrawPeer(cairo_t* cr, const Scene& scene)
{
    // The cast holds for a chart made as kChartXY, as MakeScene does; another kind of record must
    // not be passed here.
    const XYChartRecord& xy = *reinterpret_cast<const XYChartRecord*>(*scene.chart);
    const ChartRecord& chart = xy.common;
    const double dh = scene.dh;
    const double dv = scene.dv;
    // Keeps the line in one pure colour. Blended pixels would be missing from the mask and change
    // the curve's top and bottom in a column.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, 1);
    SetSource(cr, 0xFFFFFF);
    cairo_paint(cr);
    SetSource(cr, 0);
    cairo_rectangle(cr, 0.5, 0.5, kWidth - 1, kHeight - 1);
    cairo_stroke(cr);
    cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 9);
    const Rect& plot = chart.plotFrame;
    const double left = plot.left + dh;
    const double right = plot.right + dh;
    const double top = plot.top + dv;
    const double bottom = plot.bottom + dv;
    char text[64];
    // The allowance of 1e-9 keeps the label at the maximum when the repeated additions end a hair
    // above it.
    for (double v = chart.axisMinimum; v <= chart.axisMaximum + 1e-9; v += chart.majorStep) {
        const double y = bottom - std::trunc((v - chart.axisMinimum) * chart.pixelsPerUnit);
        // The tick reaches 4 pixels out of the plot to the left; those of the other axis below
        // reach 4 pixels down.
        PixelLine(cr, left - 4, y, left, y);
        std::snprintf(text, sizeof text, "%.10g", v);
        cairo_move_to(cr, chart.axisLabels[1].rect.left + dh, y + 3);
        cairo_show_text(cr, text);
    }
    for (double v = xy.x.axisMinimum; v <= xy.x.axisMaximum + 1e-9; v += xy.x.majorStep) {
        // Cuts the fraction as for the rows above, but adds to the left edge because columns grow
        // to the right.
        const double x = left + std::trunc((v - xy.x.axisMinimum) * xy.x.pixelsPerUnit);
        PixelLine(cr, x, bottom, x, bottom + 4);
        std::snprintf(text, sizeof text, "%.10g", v);
        cairo_move_to(cr, x - 6, chart.axisLabels[0].rect.top + dv + 9);
        cairo_show_text(cr, text);
    }
    cairo_rectangle(cr, left + 0.5, top + 0.5, right - left, bottom - top);
    cairo_stroke(cr);
    SetSource(cr, kCurveRGB);
    // All points go into one path that is stroked once after the loop, so the joined line is drawn
    // as a whole. At most 800 columns hold 100,000 points, 125 or more to a column on average.
    for (size_t n = 0; n < scene.curve.size(); ++n) {
        const Point& p = scene.curve[n];
        if (n == 0)
            cairo_move_to(cr, p.h + dh + 0.5, p.v + dv + 0.5);
        else
            cairo_line_to(cr, p.h + dh + 0.5, p.v + dv + 0.5);
    }
    cairo_stroke(cr);
    const Rect& legend = chart.legend.rect;
    const double legendLeft = legend.left + plot.left + dh;
    const double legendTop = legend.top + plot.top + dv;
    // Back to black before the legend: a frame in the curve's colour would enter the mask and be
    // taken for the curve.
    SetSource(cr, 0);
    cairo_rectangle(cr, legendLeft + 0.5, legendTop + 0.5, legend.right - legend.left, legend.bottom - legend.top);
    cairo_stroke(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_move_to(cr, legendLeft + 16 + chart.legend.swatchSize, legendTop + 8 + chart.legend.swatchSize);
    // The two names set in Names, joined by a hyphen; a change there must be repeated here.
    cairo_show_text(cr, "Time-Signal");
}

// Draws the peer once outside the timing. The mask is a copy, so it outlives the surface destroyed
// below.
std::vector<uint8_t> PeerCurve(const Scene& scene)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    DrawPeer(cr, scene);
    cairo_surface_flush(surface);
    // The flush above lets the pixels be read directly, and the division turns Cairo's stride in
    // bytes into pixels.
    std::vector<uint8_t> mask = CurvePixels(reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface)),
        cairo_image_surface_get_stride(surface) / 4);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return mask;
}

// Times the chart module's page drawing, then compares the last pass's bitmap with a single peer
// drawing. Building the scene and the comparison are not timed.
void BM_XYChart100000_Ours(benchmark::State& state)
{
    std::unique_ptr<Scene> scene = MakeScene();
    MemoryBitmapDC memory;
    if (scene == nullptr || !memory.Create(kWidth, kHeight, /*white=*/true)) {
        state.SkipWithError("the chart or the memory device context could not be made");
        return;
    }
    const Rect all = { 0, 0, int16_t(kHeight), int16_t(kWidth) };
    for (auto _ : state) {
        // Belongs to a single pass, so making and ending it are measured along with the drawing.
        ChartCanvas canvas(scene->area.get(), all, memory.DC());
        DrawAreaPage(*scene->area);
        benchmark::DoNotOptimize(NativeBitmapPixels(memory.Bitmap()));
    }
    const std::vector<uint8_t> ours = CurvePixels(NativeBitmapPixels(memory.Bitmap()), NativeBitmapWidth(memory.Bitmap()));
    const std::vector<uint8_t> peer = PeerCurve(*scene);
    // Column by column, the rows the curve covers in the column and its two
    // neighbours (a steep step may fall in either of two columns): its top
    // and bottom must agree within a pixel.
    std::vector<int32_t> spans[2];
    for (int side = 0; side < 2; ++side) {
        // Two numbers for each column: the topmost row at 2 * x and the lowest at 2 * x + 1. Both
        // stay -1 in a column without the curve.
        spans[side].assign(size_t(kWidth) * 2, -1);
        for (int32_t x = 0; x < kWidth; ++x) {
            for (int32_t y = 0; y < kHeight; ++y) {
                if ((side == 0 ? ours : peer)[size_t(y) * kWidth + size_t(x)] == 0)
                    continue;
                // Rows are visited downwards, so the first hit is the top, and each hit overwrites
                // the bottom. Hits in rows 40, 41 and 42 leave 40 and 42.
                if (spans[side][size_t(2 * x)] < 0)
                    spans[side][size_t(2 * x)] = y;
                spans[side][size_t(2 * x + 1)] = y;
            }
        }
    }
    int32_t columns = 0;
    int32_t differing = 0;
    // Leaves out the first and last columns, which lack a neighbour on one side; the window would
    // otherwise read outside the spans.
    for (int32_t x = 1; x + 1 < kWidth; ++x) {
        // The top starts below the image and the bottom above it, so that any row found replaces
        // them. A bottom still at -1 means that the side has no curve in the three columns.
        int32_t window[2][2] = { { kHeight, -1 }, { kHeight, -1 } };
        for (int side = 0; side < 2; ++side) {
            for (int32_t c = x - 1; c <= x + 1; ++c) {
                if (spans[side][size_t(2 * c)] < 0)
                    continue;
                window[side][0] = std::min(window[side][0], spans[side][size_t(2 * c)]);
                window[side][1] = std::max(window[side][1], spans[side][size_t(2 * c + 1)]);
            }
        }
        // A column that neither side touches is not counted, so empty margins cannot improve the
        // share that agrees.
        if (window[0][1] < 0 && window[1][1] < 0)
            continue;
        ++columns;
        // A curve on one side alone counts as a difference. Otherwise tops of 40 and 41 with
        // bottoms of 45 and 44 agree, while tops of 40 and 42 do not.
        if (window[0][1] < 0 || window[1][1] < 0 || std::abs(window[0][0] - window[1][0]) > 1
            || std::abs(window[0][1] - window[1][1]) > 1)
            ++differing;
    }
    // At most 3 % may differ: of 700 columns 21 pass, and 22 give 2,200 against 2,100 and fail.
    // Without the test for zero, two drawings with no curve would pass.
    if (columns == 0 || differing * 100 > columns * 3)
        state.SkipWithError(("the curves differ in " + std::to_string(differing) + " of " + std::to_string(columns)
            + " columns").c_str());
    // Reported beside the time, so that a run shows how near it came to the limit.
    state.counters["columns"] = double(columns);
    state.counters["differing"] = double(differing);
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints);
}

// Builds the chart as well, because DrawPeer needs its axes, legend and point positions; the loop
// times Cairo's drawing alone. The surface is reused, as each pass starts by painting it white.
void BM_XYChart100000_Peer(benchmark::State& state)
{
    std::unique_ptr<Scene> scene = MakeScene();
    if (scene == nullptr) {
        state.SkipWithError("the chart could not be made");
        return;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    for (auto _ : state) {
        DrawPeer(cr, *scene);
        // Makes Cairo complete the drawing within the measured pass.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints);
}

} // namespace

// The same unit for both, so that their times can be set against each other.
BENCHMARK(BM_XYChart100000_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XYChart100000_Peer)->Unit(benchmark::kMillisecond);
