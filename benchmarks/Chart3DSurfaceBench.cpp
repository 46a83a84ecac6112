// Drawing a three-dimensional surface of 100 x 100 values (100 categories
// of 100 series) laid out in 800 x 600 with its walls, grid lines, labels
// and legend, the chart module's drawing on a memory device context against
// Cairo filling and framing the same strip polygons (projected through the
// chart's own view) on an image surface. Both sides count the pixels in the
// first series' colour: they must agree within 3 % (the two fill their
// slanted edges by different rules), else no ratio.
#include "chart/charts/Chart3D.h"
#include "chart/charts/ChartData.h"
#include "chart/charts/ChartPens.h"
#include "chart/charts/ChartRecord.h"
#include "chart/charts/ChartTypes.h"
#include "chart/module/ChartArea.h"
#include "chart/objects/ChartCreation.h"
#include "chart/objects/ChartGeometry.h"
#include "chart/objects/ChartObjects.h"

#include "framework/graphics/MemoryBitmapDC.h"
#include "platform/native/NativeDC.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace plotwell;

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
constexpr int32_t kSide = 100;

struct SurfaceScene {
    std::unique_ptr<ChartArea> area;
    Handle object = nullptr;
    Handle chart = nullptr;
    int16_t dh = 0;
    int16_t dv = 0;
};

Handle Names(const char* stem, int32_t count)
{
    Handle list = nullptr;
    if (NewValueArray(20, kValueString, count, &list) != 0)
        return nullptr;
    for (int32_t i = 1; i <= count; ++i) {
        const std::string text = stem + std::to_string(i);
        unsigned char element[21] = {};
        element[0] = uint8_t(text.size());
        std::memcpy(element + 1, text.data(), text.size());
        SetValueElement(list, i, element);
    }
    return list;
}

std::unique_ptr<SurfaceScene> MakeSurface()
{
    auto scene = std::make_unique<SurfaceScene>();
    scene->area = std::make_unique<ChartArea>();
    ChartArea& area = *scene->area;
    std::memset(&area, 0, sizeof area);
    ResetViewport(area);
    area.kind = kAreaEditable;
    area.formRect = { 0, 0, int16_t(kHeight), int16_t(kWidth) };
    Handle table = nullptr;
    if (NewSeriesTable(kSide, &table) != 0)
        return nullptr;
    for (int16_t s = 1; s <= kSide; ++s) {
        Handle values = nullptr;
        if (NewValueArray(0, kValueReal, kSide, &values) != 0)
            return nullptr;
        for (int32_t k = 1; k <= kSide; ++k) {
            const double value = 50 + 20 * std::sin(k * 0.11) + 20 * std::cos(s * 0.07);
            SetValueElement(values, k, &value);
        }
        SeriesAt(table, s)->values = values;
    }
    Handle chart = nullptr;
    if (NewChartFromData(area, kChart3DSurface, kPlacementVisible, false, false, ChartSource(), Names("C", kSide),
            Names("S", kSide), table, &chart) != 0)
        return nullptr;
    if (MakeChartObject(area, chart, &scene->object) != 0)
        return nullptr;
    if (InsertNewChart(area, scene->object, kPlacementVisible) != 0)
        return nullptr;
    scene->chart = chart;
    ChartObjectOffset(area, scene->object, &scene->dh, &scene->dv);
    return scene;
}

uint32_t FirstColour(const SurfaceScene& scene)
{
    ChartFill fill;
    if (!GetFillEntry(ChartOf(scene.chart)->seriesFills, 1, &fill))
        return 0;
    return SpecColor(fill) & 0xFFFFFF;
}

int64_t CountColour(const uint32_t* pixels, int32_t stride, uint32_t rgb)
{
    int64_t count = 0;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            count += (pixels[size_t(y) * size_t(stride) + size_t(x)] & 0xFFFFFF) == rgb ? 1 : 0;
    return count;
}

void SetSource(cairo_t* cr, uint32_t rgb)
{
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

// The strips of the surface from the back row to the front one, as the
// chart lays them out, filled in their rows' colours and framed.
void DrawPeer(cairo_t* cr, const SurfaceScene& scene)
{
    Chart3DRecord& chart = Chart3DOf(scene.chart);
    const View3D& view = chart.view;
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, 1);
    SetSource(cr, 0xFFFFFF);
    cairo_paint(cr);
    Face3DWalk walk;
    walk.chart = &chart;
    walk.valueScale = double(view.top - view.floor) / (chart.common.axisMaximum - chart.common.axisMinimum);
    const int32_t xStep = (view.right - view.left) / (kSide - 1);
    const int32_t zStep = (view.back - view.front) / (kSide - 1);
    std::vector<uint32_t> colours(kSide + 1);
    for (int16_t r = 1; r <= kSide; ++r) {
        ChartFill fill;
        colours[size_t(r)] = GetFillEntry(chart.common.seriesFills, r, &fill) ? SpecColor(fill) & 0xFFFFFF : 0;
    }
    auto x = [&](int32_t i) { return i == kSide ? view.right : view.left + (i - 1) * xStep; };
    const double dh = scene.dh;
    const double dv = scene.dv;
    for (int16_t r = kSide - 1; r >= 1; --r) {
        const int32_t z = r == 1 ? view.front : view.back - (kSide - r) * zStep;
        for (int32_t i = 2; i <= kSide; ++i) {
            const Point3D quad[4] = { { x(i - 1), view.floor + ValueHeight3D(walk, r, i - 1), z },
                { x(i - 1), view.floor + ValueHeight3D(walk, int16_t(r + 1), i - 1), z + zStep },
                { x(i), view.floor + ValueHeight3D(walk, int16_t(r + 1), i), z + zStep },
                { x(i), view.floor + ValueHeight3D(walk, r, i), z } };
            Point p[4];
            ProjectPoints(4, quad, p, view);
            cairo_move_to(cr, p[0].h + dh, p[0].v + dv);
            for (int c = 1; c < 4; ++c)
                cairo_line_to(cr, p[c].h + dh, p[c].v + dv);
            cairo_close_path(cr);
            SetSource(cr, colours[size_t(r)]);
            cairo_fill(cr);
            cairo_move_to(cr, p[0].h + dh + 0.5, p[0].v + dv + 0.5);
            for (int c = 1; c < 4; ++c)
                cairo_line_to(cr, p[c].h + dh + 0.5, p[c].v + dv + 0.5);
            cairo_close_path(cr);
            SetSource(cr, 0);
            cairo_stroke(cr);
        }
    }
}

int64_t CountPeer(const SurfaceScene& scene)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    DrawPeer(cr, scene);
    cairo_surface_flush(surface);
    const int64_t count = CountColour(reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface)),
        cairo_image_surface_get_stride(surface) / 4, FirstColour(scene));
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return count;
}

void BM_Surface3D100x100_Ours(benchmark::State& state)
{
    std::unique_ptr<SurfaceScene> scene = MakeSurface();
    MemoryBitmapDC memory;
    if (scene == nullptr || !memory.Create(kWidth, kHeight, /*white=*/true)) {
        state.SkipWithError("the surface or the memory device context could not be made");
        return;
    }
    const Rect all = { 0, 0, int16_t(kHeight), int16_t(kWidth) };
    for (auto _ : state) {
        ChartCanvas canvas(scene->area.get(), all, memory.DC());
        DrawAreaPage(*scene->area);
        benchmark::DoNotOptimize(NativeBitmapPixels(memory.Bitmap()));
    }
    const int64_t ours = CountColour(NativeBitmapPixels(memory.Bitmap()), NativeBitmapWidth(memory.Bitmap()),
        FirstColour(*scene));
    const int64_t peer = CountPeer(*scene);
    if (peer == 0 || std::llabs(ours - peer) * 100 > peer * 3)
        state.SkipWithError(("the strips differ: " + std::to_string(ours) + " pixels against Cairo's "
            + std::to_string(peer)).c_str());
    state.counters["pixels"] = double(ours);
    state.counters["peer_pixels"] = double(peer);
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}

void BM_Surface3D100x100_Peer(benchmark::State& state)
{
    std::unique_ptr<SurfaceScene> scene = MakeSurface();
    if (scene == nullptr) {
        state.SkipWithError("the surface could not be made");
        return;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    for (auto _ : state) {
        DrawPeer(cr, *scene);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}

} // namespace

BENCHMARK(BM_Surface3D100x100_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Surface3D100x100_Peer)->Unit(benchmark::kMillisecond);
