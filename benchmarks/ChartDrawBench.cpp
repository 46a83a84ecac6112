// Drawing charts: a column chart of 10,000 values (500 categories of 20
// series, its turned category labels, its value axis and its legend) laid
// out in 800 x 600 and drawn, and the redraw of an 800 x 600 chart area
// holding a chart of 24 values, the chart module's drawing (on a memory
// device context with its bitmap) against Cairo drawing the same bars,
// lines and texts on an image surface. Both sides' bars are counted in the
// first series' colour: the counts must agree, else no ratio.
#include "chart/charts/ChartData.h"
#include "chart/charts/ChartPens.h"
#include "chart/charts/ChartRecord.h"
#include "chart/charts/ColumnChart.h"
#include "chart/module/ChartArea.h"
#include "chart/objects/ChartCreation.h"
#include "chart/objects/ChartGeometry.h"
#include "chart/objects/ChartObjects.h"

#include "framework/graphics/MemoryBitmapDC.h"
#include "platform/native/NativeDC.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace plotwell;

// The chart's form rectangle, the memory context and Cairo's surface all take this size, and
// CountColour relies on it for its bounds.
constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
// Must equal the first entry of DrawPeer's colour table and the colour the chart gives its first
// series, or the two counts would not measure the same bars.
constexpr uint32_t kFirstSeriesRGB = 0xDD0000;

// Holds a laid-out chart and what the peer needs to repeat it. The names are kept as strings
// because DrawPeer writes them again and takes the numbers of categories and series from the
// vectors' sizes.
struct Scene {
    std::unique_ptr<ChartArea> area;
    Handle object = nullptr;
    Handle chart = nullptr;
    int16_t dh = 0;
    int16_t dv = 0;
    std::vector<std::string> categories;
    std::vector<std::string> series;
};

// Turns the texts into a list of cells numbered from 1, or returns null if the array cannot be
// made. A cell is a length byte and up to 40 characters.
Handle StringList(const std::vector<std::string>& texts)
{
    Handle list = nullptr;
    if (NewValueArray(40, kValueString, int32_t(texts.size()), &list) != 0)
        return nullptr;
    for (size_t i = 0; i < texts.size(); ++i) {
        unsigned char element[41] = {};
        // Longer texts are cut at 40, which keeps the copy inside the 41-byte cell. "Item 500"
        // stores the length 8.
        element[0] = uint8_t(std::min<size_t>(texts[i].size(), 40));
        std::memcpy(element + 1, texts[i].data(), element[0]);
        SetValueCell(list, int32_t(i + 1), element);
    }
    return list;
}

// A chart of the categories and series in an 800 x 600 area; the values
// follow a fixed curve.
std::unique_ptr<Scene> MakeScene(int32_t categoryCount, int16_t seriesCount)
{
    auto scene = std::make_unique<Scene>();
    scene->area = std::make_unique<ChartArea>();
    ChartArea& area = *scene->area;
    // Has to run before ResetViewport and the assignments below, which it would otherwise undo.
    std::memset(&area, 0, sizeof area);
    ResetViewport(area);
    area.kind = kAreaEditable;
    area.formRect = { 0, 0, int16_t(kHeight), int16_t(kWidth) };
    for (int32_t k = 1; k <= categoryCount; ++k)
        scene->categories.push_back("Item " + std::to_string(k));
    for (int16_t s = 1; s <= seriesCount; ++s)
        scene->series.push_back("Series " + std::to_string(s));
    Handle table = nullptr;
    if (NewSeriesTable(seriesCount, &table) != 0)
        return nullptr;
    for (int16_t s = 1; s <= seriesCount; ++s) {
        Handle values = nullptr;
        if (NewValueArray(0, kValueReal, categoryCount, &values) != 0)
            return nullptr;
        for (int32_t k = 1; k <= categoryCount; ++k) {
            // The series number shifts the wave and raises it, so that the series differ. With 20
            // series the values stay between 11 (50 - 40 + 1) and 110 (50 + 40 + 20).
            const double value = 50 + 40 * std::sin(k * 0.37 + s) + s;
            SetValueCell(values, k, &value);
        }
        SeriesAt(table, s)->values = values;
    }
    Handle chart = nullptr;
    if (NewChartFromData(area, kChartColumn, kPlacementVisible, false, false, ChartSource(),
            StringList(scene->categories), StringList(scene->series), table, &chart) != 0)
        return nullptr;
    if (MakeChartObject(area, chart, &scene->object) != 0)
        return nullptr;
    if (InsertNewChart(area, scene->object, kPlacementVisible) != 0)
        return nullptr;
    scene->chart = chart;
    // Asked for after the insertion, when the object has its place in the area. DrawPeer adds this
    // offset to every position it takes from the chart.
    ChartObjectOffset(area, scene->object, &scene->dh, &scene->dv);
    return scene;
}

// Counts over the whole image, legend included. The stride is in pixels. With cairoOrder false the
// red and blue bytes change places first, so 0x0000DD is compared as 0xDD0000.
int64_t CountColour(const uint32_t* pixels, int32_t stride, uint32_t rgb, bool cairoOrder)
{
    int64_t count = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint32_t pixel = pixels[size_t(y) * size_t(stride) + size_t(x)] & 0xFFFFFF;
            const uint32_t asRgb = cairoOrder ? pixel : ((pixel & 0xFF) << 16) | (pixel & 0xFF00) | ((pixel >> 16) & 0xFF);
            if (asRgb == rgb)
                ++count;
        }
    }
    return count;
}

int64_t CountOurs(NativeBitmapRef bitmap)
{
    // The bitmap's pixels are 0xAARRGGBB, as Cairo's.
    return CountColour(NativeBitmapPixels(bitmap), NativeBitmapWidth(bitmap), kFirstSeriesRGB, true);
}

void SetSource(cairo_t* cr, uint32_t rgb)
{
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

// A one-pixel line along pixel rows or columns, as the toolbox's pen paints it.
void PixelLine(cairo_t* cr, double x1, double y1, double x2, double y2)
{
    // A stroke one wide is centred on its path, so the half pixel puts it on one row: a line at y
    // = 10 covers 10 to 11. Without it the stroke would straddle rows 9 and 10.
    cairo_move_to(cr, x1 + 0.5, y1 + 0.5);
    cairo_line_to(cr, x2 + 0.5, y2 + 0.5);
    cairo_stroke(cr);
}

// The same scene through Cairo: the page and its border, the value grid
// lines and labels, the plot frame, the bars with their frames, the
// category labels (turned when the chart turns them) and the legend.
void DrawPeer(cairo_t* cr, const Scene& scene)
{
    // The layout is read from the chart, not worked out again, so the peer draws at the chart's
    // own positions and its time holds no layout.
    const ChartRecord& chart = *ChartOf(scene.chart);
    const double dh = scene.dh;
    const double dv = scene.dv;
    // The counts compare exact colours, so the edges of bars and frames must not be blended.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, 1);
    SetSource(cr, 0xFFFFFF);
    cairo_paint(cr);
    SetSource(cr, 0);
    // The path runs from 0.5 to 799.5 and 599.5, so the border falls on the outermost pixels of
    // the page.
    cairo_rectangle(cr, 0.5, 0.5, kWidth - 1, kHeight - 1);
    cairo_stroke(cr);
    cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 9);
    const Rect& plot = chart.plotFrame;
    const double left = plot.left + dh;
    const double right = plot.right + dh;
    const double bottom = plot.bottom + dv;
    char text[64];
    // Repeated adding gathers rounding errors, and the small allowance keeps the last line. From 0
    // to 0.3 in steps of 0.1 the sum ends slightly above 0.3 and would otherwise be dropped.
    for (double v = chart.axisMinimum; v <= chart.axisMaximum + 1e-9; v += chart.majorStep) {
        // Rows grow downwards, so the height is taken off the bottom, with its fraction cut. At
        // 4.37 pixels a unit, a value 20 above the minimum lies 87 rows up, not 87.4.
        const double y = bottom - std::trunc((v - chart.axisMinimum) * chart.pixelsPerUnit);
        PixelLine(cr, left, y, right, y);
        std::snprintf(text, sizeof text, "%.10g", v);
        cairo_text_extents_t extents;
        cairo_text_extents(cr, text, &extents);
        // Right-aligns the number: the text starts its own width to the left of the label box's
        // right edge. The 3 lowers the baseline so that the digits sit beside the line.
        cairo_move_to(cr, chart.axisLabels[1].rect.right + dh - extents.x_advance, y + 3);
        cairo_show_text(cr, text);
    }
    // Drawn after the grid lines, so that it covers their ends. The offset is already in bottom
    // but not in plot.top, which is why dv is subtracted as well.
    cairo_rectangle(cr, left + 0.5, plot.top + dv + 0.5, right - left, bottom - plot.top - dv);
    cairo_stroke(cr);
    const int32_t categories = int32_t(scene.categories.size());
    const int16_t seriesCount = int16_t(scene.series.size());
    // The colours repeat after eight: series 9 gives (9 - 1) % 8 = 0. With 20 series, the bars of
    // series 1, 9 and 17 are therefore drawn in the colour that is counted.
    static const uint32_t kColours[] = { 0xDD0000, 0x0000D4, 0x008000, 0xFCF300, 0xF20884, 0x02ABEA, 0xFF6500,
        0x808080 };
    for (int32_t k = 1; k <= categories; ++k) {
        for (int16_t s = 1; s <= seriesCount; ++s) {
            Rect bar;
            // The chart itself tells where each bar lies; where it gives no rectangle, nothing is
            // drawn.
            if (!ColumnBarRect(scene.chart, k, s, &bar))
                continue;
            const double x = bar.left + dh;
            const double y = bar.top + dv;
            SetSource(cr, kColours[(s - 1) % 8]);
            cairo_rectangle(cr, x, y, bar.right - bar.left, bar.bottom - bar.top);
            cairo_fill(cr);
            SetSource(cr, 0);
            // The frame follows the fill and reaches one pixel further right and down. A bar from
            // 10 to 16 fills columns 10 to 15, its frame takes 10 and 16, and 11 to 15 keep the
            // colour. A bar one pixel wide keeps none.
            cairo_rectangle(cr, x + 0.5, y + 0.5, bar.right - bar.left, bar.bottom - bar.top);
            cairo_stroke(cr);
        }
    }
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    // Fractional on purpose, so that the labels do not drift from their categories. A plot 600
    // wide with 24 categories gives 25, and the first label's centre lies 12.5 from the left.
    const double step = (right - left) / categories;
    const bool turned = chart.axisLabels[0].style == 3;
    for (int32_t k = 1; k <= categories; ++k) {
        const double centre = left + (k - 0.5) * step;
        // Each label turns the coordinate system for itself; without the restore below, the turns
        // would add up from label to label.
        cairo_save(cr);
        // The starting point is set before the turn, while the axes are still upright. Turned text
        // runs upwards from there, so it begins 40 below the top of the label box, where level
        // text needs 9.
        cairo_move_to(cr, centre + 3, chart.axisLabels[0].rect.top + dv + (turned ? 40 : 9));
        if (turned)
            cairo_rotate(cr, -M_PI / 2);
        cairo_show_text(cr, scene.categories[size_t(k - 1)].c_str());
        cairo_restore(cr);
    }
    const Rect& legend = chart.legend.rect;
    const double legendLeft = legend.left + plot.left + dh;
    const double legendTop = legend.top + plot.top + dv;
    // The legend's frame and the first swatch need sharp edges again, because the swatches take
    // part in the colour count.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_rectangle(cr, legendLeft + 0.5, legendTop + 0.5, legend.right - legend.left, legend.bottom - legend.top);
    cairo_stroke(cr);
    for (int16_t s = 1; s <= seriesCount; ++s) {
        // Rows follow each other at the swatch's size plus 6. With a swatch of 8, the third series
        // starts 8 + 2 * 14 = 36 below the legend's top.
        const double y = legendTop + 8 + (s - 1) * (chart.legend.swatchSize + 6);
        SetSource(cr, kColours[(s - 1) % 8]);
        cairo_rectangle(cr, legendLeft + 8, y, chart.legend.swatchSize, chart.legend.swatchSize);
        cairo_fill(cr);
        SetSource(cr, 0);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_rectangle(cr, legendLeft + 8.5, y + 0.5, chart.legend.swatchSize, chart.legend.swatchSize);
        cairo_stroke(cr);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
        cairo_move_to(cr, legendLeft + 16 + chart.legend.swatchSize, y + chart.legend.swatchSize);
        cairo_show_text(cr, scene.series[size_t(s - 1)].c_str());
    }
}

// Runs the complete DrawPeer, so that frames hide the same parts of the bars as in the timed
// drawing. Swatches in the counted colour are included, as they are in CountOurs.
int64_t CountPeerBars(const Scene& scene)
{
    // The bars alone, as the count compares them.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    DrawPeer(cr, scene);
    cairo_surface_flush(surface);
    // Read after the flush and before the surface is destroyed. Cairo gives the stride in bytes,
    // and CountColour wants pixels.
    const int64_t count = CountColour(reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface)),
        cairo_image_surface_get_stride(surface) / 4, kFirstSeriesRGB, true);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return count;
}

// The common body of the two benchmarks of the chart module. The scene is built before the timed
// loop, and the comparison runs after it on the bitmap left by the last pass.
void DrawOurs(benchmark::State& state, int32_t categories, int16_t series)
{
    std::unique_ptr<Scene> scene = MakeScene(categories, series);
    MemoryBitmapDC memory;
    if (scene == nullptr || !memory.Create(kWidth, kHeight, /*white=*/true)) {
        state.SkipWithError("the chart or the memory device context could not be made");
        return;
    }
    const Rect all = { 0, 0, int16_t(kHeight), int16_t(kWidth) };
    for (auto _ : state) {
        // Lives for one pass, so setting up the canvas and ending it are timed together with the
        // page.
        ChartCanvas canvas(scene->area.get(), all, memory.DC());
        DrawAreaPage(*scene->area);   // the page: its background, its border and the chart
        benchmark::DoNotOptimize(NativeBitmapPixels(memory.Bitmap()));
    }
    const int64_t ours = CountOurs(memory.Bitmap());
    const int64_t peer = CountPeerBars(*scene);
    // No tolerance here: the bars are upright rectangles without blended edges, so even one
    // differing pixel marks the result as an error.
    if (ours != peer)
        state.SkipWithError(("the bars differ: " + std::to_string(ours) + " pixels against Cairo's "
            + std::to_string(peer)).c_str());
    state.SetItemsProcessed(int64_t(state.iterations()) * categories * series);
}

// Shares its name with the function that draws the scene; the first argument tells them apart, and
// the call in the loop below, given a cairo_t, reaches that one. The scene is built here too, as
// the peer draws from the chart's layout.
void DrawPeer(benchmark::State& state, int32_t categories, int16_t series)
{
    std::unique_ptr<Scene> scene = MakeScene(categories, series);
    if (scene == nullptr) {
        state.SkipWithError("the chart could not be made");
        return;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    for (auto _ : state) {
        DrawPeer(cr, *scene);
        // Inside the loop, so that any drawing Cairo has held back counts towards the pass.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    state.SetItemsProcessed(int64_t(state.iterations()) * categories * series);
}

// 500 categories of 20 series make the 10,000 values. The peer below must be given the same
// numbers for the times to be comparable.
void BM_ColumnChart10000_Ours(benchmark::State& state)
{
    DrawOurs(state, 500, 20);
}

void BM_ColumnChart10000_Peer(benchmark::State& state)
{
    DrawPeer(state, 500, 20);
}

// 24 categories of one series, the small chart whose page is drawn afresh in each pass.
void BM_ChartAreaRedraw_Ours(benchmark::State& state)
{
    DrawOurs(state, 24, 1);
}

void BM_ChartAreaRedraw_Peer(benchmark::State& state)
{
    DrawPeer(state, 24, 1);
}

} // namespace

BENCHMARK(BM_ColumnChart10000_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColumnChart10000_Peer)->Unit(benchmark::kMillisecond);
// The small chart is reported in microseconds, the large one in milliseconds; both sides of a pair
// share a unit.
BENCHMARK(BM_ChartAreaRedraw_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChartAreaRedraw_Peer)->Unit(benchmark::kMicrosecond);
