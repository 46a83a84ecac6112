// The picture chart from the months' sales and costs: its bars are the
// column chart's, each showing its series' picture (the module's own to
// begin with) stretched to the bar's height at its own width and centred,
// or tiled; the cells of each option against a bar; a picture set for a
// series replaces the old one; the pictures travel through the document
// whole; goldens of stretched and tiled pictures.
#include "chart/charts/PictureChart.h"
#include "chart/charts/tests/ChartTypeFixture.h"

namespace plotwell {
namespace {

class PictureChartTest : public ChartTypeFixture {
protected:
    Handle MakePictures()
    {
        Handle chart = nullptr;
        EXPECT_EQ(Make(kChartPicture, { "Sales", "Costs" }, { fTable.sales, fTable.costs }, &chart), 0);
        return chart;
    }
    static std::string Bytes(Handle h) { return std::string(*h, size_t(TbGetHandleSize(h))); }
};

TEST_F(PictureChartTest, TheCellsOfEachOptionAgainstABar)
{
    PictureChartRecord options = {};
    const Rect bar = { 10, 100, 110, 140 };   // 40 wide, 100 high
    Rect cells[64];
    struct Case {
        uint8_t hAlign, vAlign, widthMode, heightMode;
        int32_t count;
        Rect first;
    };
    const Case cases[] = {
        { 1, 2, 0, 1, 1, { 10, 104, 110, 136 } },    // stretched to the height, centred at its own width
        { 0, 0, 0, 0, 1, { 10, 100, 42, 132 } },     // its own size at the top left
        { 2, 2, 0, 0, 1, { 78, 108, 110, 140 } },    // its own size at the bottom right
        { 0, 0, 1, 1, 1, { 10, 100, 110, 140 } },    // stretched both ways
        { 0, 0, 2, 2, 8, { 10, 100, 42, 132 } },     // tiles: 2 across, 4 down
        { 1, 0, 2, 0, 3, { 10, 72, 42, 104 } },      // one tile centred, repeated to both sides
    };
    for (const Case& c : cases) {
        options.hAlign = c.hAlign;
        options.vAlign = c.vAlign;
        options.widthMode = c.widthMode;
        options.heightMode = c.heightMode;
        const int32_t n = PictureCells(options, bar, 32, 32, cells, 64);
        EXPECT_EQ(n, c.count) << int(c.hAlign) << int(c.vAlign) << int(c.widthMode) << int(c.heightMode);
        if (n > 0) {
            EXPECT_EQ(cells[0].top, c.first.top);
            EXPECT_EQ(cells[0].left, c.first.left);
            EXPECT_EQ(cells[0].bottom, c.first.bottom);
            EXPECT_EQ(cells[0].right, c.first.right);
        }
    }
}

TEST_F(PictureChartTest, EachBarShowsItsSeriesPicture)
{
    Handle chart = MakePictures();
    ASSERT_NE(SeriesPicture(chart, 1), nullptr);
    ASSERT_NE(SeriesPicture(chart, 2), nullptr);
    EXPECT_NE(Bytes(SeriesPicture(chart, 1)), Bytes(SeriesPicture(chart, 2))) << "a picture of its own per series";
    Draw();
    for (int32_t k = 1; k <= 6; ++k) {
        for (int16_t s = 1; s <= 2; ++s) {
            Rect bar;
            ASSERT_TRUE(LaidOutBarRect(chart, k, s, &bar));
            if (bar.bottom - bar.top < 32)
                continue;   // the figure fills a short bar
            // Near the bar's left edge the picture's colour, series 1 red, 2 blue.
            const uint32_t pixel = PixelAt((bar.left + bar.right) / 2, bar.top + 2);
            EXPECT_EQ(pixel, s == 1 ? 0xDD0000u : 0x0000D4u) << k << " " << s;
            EXPECT_EQ(HitTestChart(fArea, 0, 0, { int16_t((bar.top + bar.bottom) / 2), int16_t((bar.left + bar.right) / 2) }, chart),
                (int32_t(kPartSeries) << 16) | s);
        }
    }
    ExpectGolden("chart-picture");
    ASSERT_EQ(SetPictureOptions(chart, 1, 2, 2, 2), 0);
    EXPECT_NE(SetPictureOptions(chart, 3, 2, 2, 2), 0);
    ChartOf(chart)->legend.shown = 1;
    ASSERT_EQ(SendChartMessage(fArea, kChartMsgRecompute, 0, nullptr, chart), 0);
    Draw();
    ExpectGolden("chart-picture-tiled");
}

TEST_F(PictureChartTest, PicturesAreReplacedAndTravelThroughTheDocumentWhole)
{
    Handle chart = MakePictures();
    Handle mine = NewSeriesPicture(17);
    ASSERT_NE(mine, nullptr);
    const std::string bytes = Bytes(mine);
    ASSERT_EQ(SetSeriesPicture(chart, 2, mine), 0);
    EXPECT_EQ(SeriesPicture(chart, 2), mine);
    Handle junk = ChartNewHandle(4);
    EXPECT_NE(SetSeriesPicture(chart, 2, junk), 0) << "no picture";
    ChartDisposeHandle(junk);
    ASSERT_EQ(SetPictureOptions(chart, 0, 1, 2, 0), 0);
    Handle copy = ReadBack();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ChartOf(copy)->type, kChartPicture);
    ASSERT_NE(SeriesPicture(copy, 2), nullptr);
    EXPECT_EQ(Bytes(SeriesPicture(copy, 2)), bytes);
    EXPECT_EQ(Bytes(SeriesPicture(copy, 1)), Bytes(SeriesPicture(chart, 1)));
    const PictureChartRecord& restored = *reinterpret_cast<const PictureChartRecord*>(*copy);
    EXPECT_EQ(restored.hAlign, 0);
    EXPECT_EQ(restored.vAlign, 1);
    EXPECT_EQ(restored.widthMode, 2);
    EXPECT_EQ(restored.heightMode, 0);
}

} // namespace
} // namespace plotwell
