// The area of a form being printed (a print area) through its print
// events: the start answers 0, the height still to print runs from the
// document's top to the bottom of its objects, each band draws the next
// part of the document into the area's rectangle (the chart's bars in the
// band that holds them), the remainder shrinks by a band at a time, and
// after the last band the height reads 0 once and is counted again at the
// next ask; an update prints one band alone.
#include "chart/charts/tests/ChartTypeFixture.h"
#include "chart/module/ChartAreaEvents.h"
#include "chart/module/ChartAreaPage.h"

#include <cstring>

namespace plotwell {
namespace {

class ChartPrintAreaTest : public ChartTypeFixture {
protected:
    int32_t Send(int16_t what)
    {
        uint8_t event[16] = {};
        std::memcpy(event, &what, sizeof what);
        const int32_t none = -7;
        std::memcpy(event + 2, &none, sizeof none);
        PrintAreaEvent(*fArea, event);
        int32_t answer = 0;
        std::memcpy(&answer, event + 2, sizeof answer);
        return answer;
    }

    // The band printed into a white bitmap of the band's size; the
    // non-white pixels.
    int32_t PrintedPixels(int16_t what)
    {
        MemoryBitmapDC band;
        EXPECT_TRUE(band.Create(400, kBand, /*white=*/true));
        {
            ChartCanvas canvas(fArea, fArea->formRect, band.DC());
            (void)Send(what);   // a band answers nothing
        }
        int32_t inked = 0;
        for (int32_t v = 0; v < kBand; ++v)
            for (int32_t h = 0; h < 400; ++h)
                inked += (NativeBitmapGetPixel(band.Bitmap(), h, v) & 0xFFFFFF) != 0xFFFFFF ? 1 : 0;
        return inked;
    }

    static constexpr int16_t kBand = 100;
};

TEST_F(ChartPrintAreaTest, ThePrintEventsPrintTheDocumentBandByBand)
{
    Handle chart = nullptr;
    ASSERT_EQ(Make(kChartColumn, { "Sales", "Costs" }, { fTable.sales, fTable.costs }, &chart), 0);
    DocRect extent = {};
    ASSERT_TRUE(ObjectsExtent(fArea->objects, &extent));
    fArea->kind = kAreaPrint;
    fArea->formRect = { 0, 0, kBand, 400 };
    fArea->printRemaining = -1;

    // The document's top lies 20 points above the chart.
    SetDocumentBounds(*fArea, { extent.top + 20 * kDocUnitsPerPoint, extent.left, extent.bottom - 50 * kDocUnitsPerPoint,
        extent.right });
    const int32_t objects = (extent.top - extent.bottom + kDocUnitsPerPoint / 2) / kDocUnitsPerPoint;

    EXPECT_EQ(Send(kAreaEventPrintStart), 0);
    const int32_t height = Send(kAreaEventPrintHeight);
    EXPECT_EQ(height, 20 + objects);
    ASSERT_GT(height, 2 * kBand) << "the chart takes three bands or more";
    // Asked again before a band, the height stays.
    EXPECT_EQ(Send(kAreaEventPrintHeight), height);

    int32_t bands = 0;
    int32_t inked = 0;
    for (int32_t left = height; left > 0; left -= kBand) {
        SCOPED_TRACE(bands);
        inked += PrintedPixels(kAreaEventPrintBand);
        ++bands;
        EXPECT_EQ(Send(kAreaEventPrintHeight), std::max(0, left - kBand));
    }
    EXPECT_EQ(bands, (height + kBand - 1) / kBand);
    EXPECT_GT(inked, 2000) << "the chart printed";
    // Done: the last band's ask answered 0 once; the next ask counts the
    // height again for the next print.
    EXPECT_EQ(Send(kAreaEventPrintHeight), height);
    // An update prints one band and leaves the count for the next ask.
    EXPECT_GT(PrintedPixels(kAreaEventUpdate), 0);
    EXPECT_EQ(fArea->printRemaining, -1);
    EXPECT_EQ(Send(kAreaEventPrintHeight), height);
}

TEST_F(ChartPrintAreaTest, AnEmptyDocumentHasNothingToPrint)
{
    fArea->kind = kAreaPrint;
    fArea->formRect = { 0, 0, kBand, 400 };
    fArea->printRemaining = -1;
    EXPECT_EQ(Send(kAreaEventPrintStart), 0);
    EXPECT_EQ(Send(kAreaEventPrintHeight), 0);
    EXPECT_EQ(PrintedPixels(kAreaEventPrintBand), 0);
}

} // namespace
} // namespace plotwell
