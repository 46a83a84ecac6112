// The picture chart (type 3): a column chart whose bars show a picture of
// their series instead of a fill, placed in the bar by the chart's picture
// options (its own size, stretched to the bar, or repeated as tiles, with
// an alignment). Bars are laid out, hit-tested and labelled as the column
// chart's; there is no depth; the legend shows the pictures as swatches.
// Each series starts with a picture of the module's own (fifty, reused in
// turn); documents keep every picture whole. Layer: chart.
#pragma once

#include "chart/charts/ColumnChart.h"

#include "platform/toolbox/TbTypes.h"

#include <cstdint>

namespace plotwell {

struct ChartArea;

struct PictureChartRecord {
    ColumnChartRecord column;
    uint8_t hAlign;       // 0 left, 1 centred, 2 right
    uint8_t vAlign;       // 0 top, 1 centred, 2 bottom
    uint8_t widthMode;    // 0 the picture's width, 1 the bar's, 2 tiles
    uint8_t heightMode;   // 0 the picture's height, 1 the bar's, 2 tiles
    Handle pictures;      // a 64-bit count, then a picture handle per series (null: none)
};

constexpr int16_t kSeriesPictureCount = 50;

int16_t PictureChartProc(ChartArea* area, int16_t message, intptr_t parameter, int32_t* result, Handle chart);

// The module's picture number n (0..49): a square of a colour with a
// lighter figure in it.
Handle NewSeriesPicture(int16_t n);
// Series s's picture (the chart keeps it), and a new one for it (the chart
// takes it over and frees the old one).
Handle SeriesPicture(Handle chart, int16_t series);
[[nodiscard]] int16_t SetSeriesPicture(Handle chart, int16_t series, Handle picture);
// The picture options; values outside 0..2 are refused. Lays the chart out again.
[[nodiscard]] int16_t SetPictureOptions(Handle chart, int16_t hAlign, int16_t vAlign, int16_t widthMode,
    int16_t heightMode);
// The cells a picture of the size takes in the bar by the options.
int32_t PictureCells(const PictureChartRecord& options, const Rect& bar, int16_t width, int16_t height, Rect* cells,
    int32_t capacity);

} // namespace plotwell
