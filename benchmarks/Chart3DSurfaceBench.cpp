// Drawing a three-dimensional surface of 100 x 100 values (100 categories
// of 100 series) laid out in 800 x 600 with its walls, grid lines and
// labels, the chart module's drawing on a memory device context against
// Cairo filling the same strip polygons (projected through the chart's own
// view) on an image surface; the strips are filled, not framed. Both sides
// count the pixels in the strips' colours outside the legend: they must
// agree within 3 % (the two fill slanted edges by different rules), else
// no ratio.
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

// MakeSurface's form rectangle, the memory context and Cairo's surface share this size, so
// CountStrips can walk either side's pixels with the same bounds. Both numbers must fit int16_t,
// because they are cast to it for the rectangles.
constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
// The count of series and of categories alike. Neighbouring series bound a strip, so 100 series
// give 99 strips, each of 99 quads.
constexpr int32_t kSide = 100;

// The area is owned here, while the two handles refer to what was made for it. The offset in the
// last two fields is added to the chart's own coordinates to reach page pixels, both when drawing
// the peer and when placing the legend.
struct SurfaceScene {
    std::unique_ptr<ChartArea> area;
    Handle object = nullptr;
    Handle chart = nullptr;
    int16_t dh = 0;
    int16_t dv = 0;
};

// Builds the list of labels "C1" to "C100", or returns null if the array cannot be made. Each cell
// is a length byte followed by the characters, so "C100" is stored as 4, 'C', '1', '0', '0'. The
// stem and number together must stay within 20 characters.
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
        SetValueCell(list, i, element);
    }
    return list;
}

std::unique_ptr<SurfaceScene> MakeSurface()
{
    // The steps depend on each other: a cleared area, the filled table, the chart, its object, the
    // insertion, the recomputation and last the offset. A step that reports an error ends the
    // setup with null, which both benchmarks test before drawing.
    auto scene = std::make_unique<SurfaceScene>();
    scene->area = std::make_unique<ChartArea>();
    ChartArea& area = *scene->area;
    // Must come before ResetViewport and the fields below, since it would wipe whatever they had
    // set.
    std::memset(&area, 0, sizeof area);
    ResetViewport(area);
    area.kind = kAreaEditable;
    // The order is top, left, bottom, right, so the height stands before the width.
    area.formRect = { 0, 0, int16_t(kHeight), int16_t(kWidth) };
    Handle table = nullptr;
    if (NewSeriesTable(kSide, &table) != 0)
        return nullptr;
    for (int16_t s = 1; s <= kSide; ++s) {
        Handle values = nullptr;
        if (NewValueArray(0, kValueReal, kSide, &values) != 0)
            return nullptr;
        for (int32_t k = 1; k <= kSide; ++k) {
            // Stays between 10 and 90, as each wave adds at most 20 either way to 50. For s = 1
            // and k = 1 it is 50 + 2.2 + 19.95, about 72.15.
            const double value = 50 + 20 * std::sin(k * 0.11) + 20 * std::cos(s * 0.07);
            SetValueCell(values, k, &value);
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
    // The strips filled and not framed: at this size a frame would cover
    // most of a strip. No legend: a hundred entries would take the height.
    ChartRecord& record = *ChartOf(chart);
    record.legend.shown = 0;
    // Entries are numbered from 1, so the count itself is included. The pen is fetched into a
    // local, changed and written back; an entry that cannot be fetched keeps its pen.
    for (int16_t n = 1; n <= AttributeTableCount(record.seriesPens); ++n) {
        ChartPen pen;
        if (GetPenEntry(record.seriesPens, n, &pen)) {
            pen.fill.kind = 0;
            SetPenEntry(record.seriesPens, n, pen);
        }
    }
    // The legend flag and the pens were written straight into the record, so the chart is told to
    // recompute. This has to precede the offset below and DrawPeer's reading of the view.
    if (SendChartMessage(&area, kChartMsgRecompute, 0, nullptr, chart) != 0)
        return nullptr;
    ChartObjectOffset(area, scene->object, &scene->dh, &scene->dv);
    return scene;
}

// The strips' colours.
std::vector<uint32_t> StripColours(const SurfaceScene& scene)
{
    std::vector<uint32_t> colours;
    // Stops at 99: strip r runs from series r to r + 1 and takes the fill of series r, so the last
    // series' fill is not looked for. DrawPeer colours its rows the same way.
    for (int16_t r = 1; r < kSide; ++r) {
        ChartFill fill;
        if (GetFillEntry(ChartOf(scene.chart)->seriesFills, r, &fill))
            colours.push_back(SpecColor(fill) & 0xFFFFFF);
    }
    return colours;
}

// The pixels in a strip's colour, the legend (which holds swatches of the
// same colours and which the peer does not draw) left out.
int64_t CountStrips(const uint32_t* pixels, int32_t stride, const SurfaceScene& scene)
{
    const std::vector<uint32_t> colours = StripColours(scene);
    const ChartRecord& chart = *ChartOf(scene.chart);
    // The legend's rectangle is relative to the plot frame, and the scene's offset carries it on
    // to the page. The 1 added on the right and bottom takes in the edge itself: with rect.right
    // 100, plotFrame.left 40 and an offset of 5 the limit is 146, so column 145 is still skipped.
    const int32_t legendLeft = chart.legend.rect.left + chart.plotFrame.left + scene.dh;
    const int32_t legendTop = chart.legend.rect.top + chart.plotFrame.top + scene.dv;
    const int32_t legendRight = chart.legend.rect.right + chart.plotFrame.left + scene.dh + 1;
    const int32_t legendBottom = chart.legend.rect.bottom + chart.plotFrame.top + scene.dv + 1;
    int64_t count = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            if (x >= legendLeft && x < legendRight && y >= legendTop && y < legendBottom)
                continue;
            // The stride is in pixels, not bytes. The top byte is masked off because it carries no
            // colour and may differ between the two sides.
            const uint32_t pixel = pixels[size_t(y) * size_t(stride) + size_t(x)] & 0xFFFFFF;
            for (const uint32_t colour : colours) {
                if (pixel == colour) {
                    ++count;
                    // Leaving at the first match counts a pixel once even when several strips
                    // share a colour.
                    break;
                }
            }
        }
    }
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
    // Without this, Cairo would blend the slanted edges into shades that CountStrips cannot match
    // to a strip's colour.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, 1);
    SetSource(cr, 0xFFFFFF);
    cairo_paint(cr);
    Face3DWalk walk;
    walk.chart = &chart;
    // View units per unit of value, which ValueHeight3D gets through the walk. A view 200 high
    // over an axis from 0 to 100 gives 2.
    walk.valueScale = double(view.top - view.floor) / (chart.common.axisMaximum - chart.common.axisMinimum);
    // Both steps drop the remainder. A view 500 wide gives 500 / 99 = 5, which would end the last
    // category at 495; the lambda below puts it on view.right instead.
    const int32_t xStep = (view.right - view.left) / (kSide - 1);
    const int32_t zStep = (view.back - view.front) / (kSide - 1);
    // One element more than the series, so that the numbers from 1 can index it directly.
    std::vector<uint32_t> colours(kSide + 1);
    for (int16_t r = 1; r <= kSide; ++r) {
        ChartFill fill;
        colours[size_t(r)] = GetFillEntry(chart.common.seriesFills, r, &fill) ? SpecColor(fill) & 0xFFFFFF : 0;
    }
    auto x = [&](int32_t i) { return i == kSide ? view.right : view.left + (i - 1) * xStep; };
    const double dh = scene.dh;
    const double dv = scene.dv;
    // Back to front, so that a nearer strip paints over what it hides; the reverse order would
    // show the hidden parts.
    for (int16_t r = kSide - 1; r >= 1; --r) {
        // The near edge of the row. With front 0, back 300 and a step of 3, row 99 lies at 297 and
        // its far edge at 300; row 1 is put exactly on view.front.
        const int32_t z = r == 1 ? view.front : view.back - (kSide - r) * zStep;
        for (int32_t i = 2; i <= kSide; ++i) {
            // The corners go round the quad: near left, far left, far right, near right. Series r
            // gives the near heights and r + 1 the far ones. Swapping two neighbouring corners
            // would make the outline cross itself.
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
        }
    }
}

// Draws the peer once, apart from the timed loops, and counts it by the same rule as the chart's
// bitmap. The count is taken before the surface is destroyed, as the pixels belong to it.
int64_t CountPeer(const SurfaceScene& scene)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    DrawPeer(cr, scene);
    // Cairo must finish its pending drawing before the pixels are read directly. Its stride is in
    // bytes, hence the division by 4 below.
    cairo_surface_flush(surface);
    const int64_t count = CountStrips(reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface)),
        cairo_image_surface_get_stride(surface) / 4, scene);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return count;
}

// Building the scene and comparing the pixels stay outside the timed loop, so that the time is
// that of setting up the canvas and drawing the page.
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
        // Made anew in each pass and ended with it, so its construction and destruction are part
        // of the measured time.
        ChartCanvas canvas(scene->area.get(), all, memory.DC());
        DrawAreaPage(*scene->area);
        benchmark::DoNotOptimize(NativeBitmapPixels(memory.Bitmap()));
    }
    const int64_t ours = CountStrips(NativeBitmapPixels(memory.Bitmap()), NativeBitmapWidth(memory.Bitmap()), *scene);
    const int64_t peer = CountPeer(*scene);
    // Whole-number arithmetic for 3 %: against 200,000 peer pixels a difference of 6,000 passes
    // and 6,001 fails. The test for zero is needed because two empty drawings would otherwise
    // agree.
    if (peer == 0 || std::llabs(ours - peer) * 100 > peer * 3)
        state.SkipWithError(("the strips differ: " + std::to_string(ours) + " pixels against Cairo's "
            + std::to_string(peer)).c_str());
    state.counters["pixels"] = double(ours);
    state.counters["peer_pixels"] = double(peer);
    // Counts the 10,000 values of each pass, not the 9,801 quads they span.
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}

// Needs the same chart as the other benchmark, because DrawPeer takes its view, axis and fills
// from it. One surface serves all passes, since DrawPeer begins by painting it white.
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
        // Kept inside the loop so that drawing Cairo may have put off is timed too.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}

} // namespace

// Both report in milliseconds, so the two times can be compared directly.
BENCHMARK(BM_Surface3D100x100_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Surface3D100x100_Peer)->Unit(benchmark::kMillisecond);
