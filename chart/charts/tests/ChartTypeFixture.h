// The one data table every chart type's tests draw from (six months of
// sales and costs), a chart area holding a chart of a type made from it,
// the chart drawn into a 400 x 300 bitmap, a golden image compared within
// a stated tolerance, and the area's document written and read back.
// Layer: chart (tests).
#pragma once

#include "chart/charts/ChartData.h"
#include "chart/charts/ChartPens.h"
#include "chart/charts/ChartRecord.h"
#include "chart/charts/ChartTypes.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartMemory.h"
#include "chart/objects/ChartCreation.h"
#include "chart/objects/ChartDocument.h"
#include "chart/objects/ChartGeometry.h"
#include "chart/objects/ChartObjects.h"
#include "chart/objects/tests/SampleChartPage.h"

#include "framework/graphics/MemoryBitmapDC.h"
#include "platform/display/tests/PngTestSupport.h"
#include "platform/native/NativeDC.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace plotwell {

struct ChartTable {
    std::vector<double> months = { 1, 2, 3, 4, 5, 6 };
    std::vector<double> sales = { 12, 30, 18, 25, 15, 20 };
    std::vector<double> costs = { 8, 14, 11, 16, 9, 13 };
};

inline Handle RealArray(const std::vector<double>& values)
{
    Handle array = nullptr;
    if (NewValueArray(0, kValueReal, int32_t(values.size()), &array) != 0)
        return nullptr;
    for (size_t k = 0; k < values.size(); ++k)
        SetValueCell(array, int32_t(k + 1), &values[k]);
    return array;
}

inline Handle SeriesTableOf(const std::vector<std::vector<double>>& series)
{
    Handle table = nullptr;
    if (NewSeriesTable(int16_t(series.size()), &table) != 0)
        return nullptr;
    for (size_t s = 0; s < series.size(); ++s)
        SeriesAt(table, int16_t(s + 1))->values = RealArray(series[s]);
    return table;
}

class ChartTypeFixture : public testing::Test {
protected:
    void SetUp() override { fArea = NewArea(); }
    void TearDown() override
    {
        for (auto& area : fAreas)
            DisposeObjectList(*area, &area->objects);
    }

    ChartArea* NewArea()
    {
        fAreas.push_back(std::make_unique<ChartArea>());
        PrepareSampleArea(*fAreas.back());
        return fAreas.back().get();
    }

    // A chart of the type over the categories (null: the table's months)
    // with the series; answers the error of its making.
    int16_t Make(uint8_t type, const std::vector<std::string>& names, const std::vector<std::vector<double>>& series,
        Handle* chart, Handle categories = nullptr)
    {
        if (categories == nullptr)
            categories = RealArray(fTable.months);
        const int16_t err = NewChartFromData(*fArea, type, kPlacementVisible, false, false, ChartSource(), categories,
            SampleNames(names), SeriesTableOf(series), chart);
        if (err != 0)
            return err;
        EXPECT_EQ(MakeChartObject(*fArea, *chart, &fObject), 0);
        EXPECT_EQ(InsertNewChart(*fArea, fObject, kPlacementVisible), 0);
        return 0;
    }

    // The area's page drawn into the bitmap; the chart's offset in it.
    void Draw()
    {
        ASSERT_TRUE(fBitmap.Create(400, 300, /*white=*/true));
        {
            ChartCanvas canvas(fArea, fArea->formRect, fBitmap.DC());
            DrawAreaPage(*fArea);
        }
        ChartObjectOffset(*fArea, fObject, &fDh, &fDv);
    }

    uint32_t PixelAt(int32_t h, int32_t v) const
    {
        return NativeBitmapGetPixel(fBitmap.Bitmap(), h + fDh, v + fDv) & 0xFFFFFF;
    }

    // Drawn the same on every run: no pixel may move a channel by more than 48.
    void ExpectGolden(const std::string& name)
    {
        constexpr ImageTolerance kTolerance = kDrawingTolerance;
        const std::string mismatch = CompareWithGolden(fBitmap.Bitmap(), std::string(KQ_CHART_GOLDEN_DIR) + "/" + name + ".png",
            KQ_TEST_OUTPUT_DIR, name, kTolerance);
        EXPECT_TRUE(mismatch.empty()) << mismatch;
    }

    std::vector<uint8_t> Write(ChartArea& area)
    {
        Handle block = ChartNewHandle(0);
        EXPECT_EQ(WriteChartDocument(area, block, 0, false), 0);
        std::vector<uint8_t> bytes(size_t(TbGetHandleSize(block)));
        std::memcpy(bytes.data(), *block, bytes.size());
        ChartDisposeHandle(block);
        return bytes;
    }

    // The area's document read into a new area; its first chart.
    Handle ReadBack()
    {
        for (int16_t n = 1; n <= HandleListCount(fArea->objects); ++n)
            ObjectOf(HandleListAt(fArea->objects, n))->flags &= kObjectStoredFlags;   // what a document keeps
        const std::vector<uint8_t> bytes = Write(*fArea);
        ChartArea* copy = NewArea();
        Handle block = ChartNewHandle(int32_t(bytes.size()));
        std::memcpy(*block, bytes.data(), bytes.size());
        const int16_t err = ReadChartDocument(*copy, block, 0);
        ChartDisposeHandle(block);
        EXPECT_EQ(err, 0);
        const std::vector<uint8_t> again = Write(*copy);
        size_t first = 0;
        while (first < again.size() && first < bytes.size() && again[first] == bytes[first])
            ++first;
        EXPECT_TRUE(again == bytes) << "the document reads back unchanged; it differs from byte " << first << " of "
                                    << bytes.size() << " (" << again.size() << " read back)";
        return FirstChartOf(*copy);
    }

    static Handle FirstChartOf(ChartArea& area)
    {
        Handle object = HandleListAt(area.objects, 1);
        if (object == nullptr || ObjectOf(object)->kind != kObjectChart)
            return nullptr;
        return reinterpret_cast<ChartChartObject*>(*object)->chart;
    }

    ChartTable fTable;
    std::vector<std::unique_ptr<ChartArea>> fAreas;
    ChartArea* fArea = nullptr;
    Handle fObject = nullptr;
    MemoryBitmapDC fBitmap;
    int16_t fDh = 0;
    int16_t fDv = 0;
};

} // namespace plotwell
