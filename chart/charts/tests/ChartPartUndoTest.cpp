// A chart's own undo of its last part change (message 29) for every flat
// type: a series' fill, a part's pen and the legend's text style set
// through their messages are put back by the undo and set again by a
// second one; a text style and a legend place ask for the chart to be
// laid out again; a set that changes nothing leaves the kept change alone;
// a pie's wedge dragged out of the pie goes back in and out again.
#include "chart/charts/PieChart.h"
#include "chart/charts/tests/ChartTypeFixture.h"
#include "chart/objects/ChartPartMessages.h"

namespace plotwell {
namespace {

class ChartPartUndoTest : public ChartTypeFixture {
protected:
    Handle MakeOf(uint8_t type)
    {
        Handle chart = nullptr;
        if (type == kChartPolar)
            EXPECT_EQ(Make(type, { "Sales", "Month" }, { fTable.sales, { 0, 60, 120, 180, 240, 300 } }, &chart), 0);
        else
            EXPECT_EQ(Make(type, { "Sales", "Costs" }, { fTable.sales, fTable.costs }, &chart), 0);
        return chart;
    }

    PartAttributeMessage Get(Handle chart, int16_t message, int16_t kind, int32_t index)
    {
        PartAttributeMessage m;
        m.kind = kind;
        m.index = index;
        EXPECT_EQ(SendChartMessage(fArea, message, reinterpret_cast<intptr_t>(&m), nullptr, chart), 0);
        return m;
    }

    // Message 29; its result (1: laid out again).
    int32_t Undo(Handle chart)
    {
        int32_t relaidOut = -1;
        EXPECT_EQ(SendChartMessage(fArea, kChartMsgUndoPart, 0, &relaidOut, chart), 0);
        return relaidOut;
    }
};

const uint8_t kFlatTypes[] = { kChartColumn, kChartLine, kChartMarkers, kChartArea, kChartPie, kChartPolar, kChartXY,
    kChartPicture };

TEST_F(ChartPartUndoTest, EachFlatTypeUndoesAndRedoesItsLastPartChange)
{
    for (const uint8_t type : kFlatTypes) {
        SCOPED_TRACE(int(type));
        fArea = NewArea();
        Handle chart = MakeOf(type);
        ASSERT_NE(chart, nullptr);

        // The first series' fill colour.
        PartAttributeMessage fill = Get(chart, kChartMsgGetPartFill, kPartSeries, 1);
        const uint32_t colour = fill.fill.color;
        fill.fill.color = 0x12345600;
        fill.changes = kChangeColor;
        int32_t changed = 0;
        ASSERT_EQ(SendChartMessage(fArea, kChartMsgSetPartFill, reinterpret_cast<intptr_t>(&fill), &changed, chart), 0);
        ASSERT_EQ(changed, 1);
        // The same colour again changes nothing and keeps the change above.
        ASSERT_EQ(SendChartMessage(fArea, kChartMsgSetPartFill, reinterpret_cast<intptr_t>(&fill), &changed, chart), 0);
        EXPECT_EQ(changed, 0);
        EXPECT_EQ(Undo(chart), 0) << "a fill needs no new layout";
        EXPECT_EQ(Get(chart, kChartMsgGetPartFill, kPartSeries, 1).fill.color, colour);
        EXPECT_EQ(Undo(chart), 0);
        EXPECT_EQ(Get(chart, kChartMsgGetPartFill, kPartSeries, 1).fill.color, 0x12345600u);

        // The plot's pen width.
        PartAttributeMessage pen = Get(chart, kChartMsgGetPartPen, kPartPlot, 0);
        const int16_t width = pen.pen.width;
        pen.pen.width = int16_t(width + 2048);
        pen.changes = kChangeWidth;
        ASSERT_EQ(SendChartMessage(fArea, kChartMsgSetPartPen, reinterpret_cast<intptr_t>(&pen), &changed, chart), 0);
        ASSERT_EQ(changed, 1);
        EXPECT_EQ(Undo(chart), 0);
        EXPECT_EQ(Get(chart, kChartMsgGetPartPen, kPartPlot, 0).pen.width, width);
        // The fill is no longer the kept change: it stays as it was set.
        EXPECT_EQ(Get(chart, kChartMsgGetPartFill, kPartSeries, 1).fill.color, 0x12345600u);

        // The legend's text size: undone, the chart is laid out again.
        PartAttributeMessage text = Get(chart, kChartMsgGetPartFont, kPartLegend, 0);
        const int16_t size = text.text.size;
        text.text.size = int16_t(size + 6);
        text.changes = kChangeColor;   // the size bit of a text style
        ASSERT_EQ(SendChartMessage(fArea, kChartMsgSetPartFont, reinterpret_cast<intptr_t>(&text), &changed, chart), 0);
        ASSERT_EQ(changed, 1);
        ChartOf(chart)->changed = 0;
        EXPECT_EQ(Undo(chart), 1);
        EXPECT_EQ(ChartOf(chart)->changed, 1);
        EXPECT_EQ(Get(chart, kChartMsgGetPartFont, kPartLegend, 0).text.size, size);
        EXPECT_EQ(Undo(chart), 1);
        EXPECT_EQ(Get(chart, kChartMsgGetPartFont, kPartLegend, 0).text.size, size + 6);
    }
}

TEST_F(ChartPartUndoTest, ALegendPlaceIsExchangedWithTheKeptOne)
{
    Handle chart = MakeOf(kChartColumn);
    ASSERT_NE(chart, nullptr);
    ChartRecord& record = *ChartOf(chart);
    const LegendSettings before = record.legend;
    // As a drag leaves it: the old codes and rectangle kept, a place of its own.
    record.undo.kind = kChartUndoLegendPlace;
    record.undo.previous[0] = before.horizontalCode;
    record.undo.previous[1] = before.verticalCode;
    std::memcpy(record.undo.previous + 2, &before.rect, sizeof before.rect);
    record.legend.horizontalCode = 0;
    record.legend.verticalCode = 0;
    record.legend.rect = { int16_t(before.rect.top + 11), int16_t(before.rect.left - 320),
        int16_t(before.rect.bottom + 11), int16_t(before.rect.right - 320) };
    const Rect moved = record.legend.rect;
    EXPECT_EQ(Undo(chart), 1);
    EXPECT_EQ(ChartOf(chart)->legend.horizontalCode, before.horizontalCode);
    EXPECT_EQ(ChartOf(chart)->legend.verticalCode, before.verticalCode);
    EXPECT_EQ(Undo(chart), 1);
    EXPECT_EQ(ChartOf(chart)->legend.horizontalCode, 0);
    EXPECT_EQ(ChartOf(chart)->legend.verticalCode, 0);
    EXPECT_EQ(ChartOf(chart)->legend.rect.left, moved.left);
    EXPECT_EQ(ChartOf(chart)->legend.rect.top, moved.top);
}

TEST_F(ChartPartUndoTest, AWedgeDraggedOutOfThePieGoesBackAndOutAgain)
{
    Handle chart = MakeOf(kChartPie);
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(ExplodeWedges(chart, 2, 25), 0);
    PieWedge wedge;
    ASSERT_TRUE(PieWedgeAt(chart, 2, &wedge));
    const int32_t out = wedge.explosion;
    ASSERT_GT(out, 0);
    // As the drag leaves it: the wedge's explosion before the drag kept.
    ChartUndoRecord& undo = ChartOf(chart)->undo;
    undo.kind = kChartUndoExplosion;
    undo.partKind = kPartSeries;
    undo.partIndex = 2;
    const int32_t in = 0;
    std::memcpy(undo.previous, &in, sizeof in);
    EXPECT_EQ(Undo(chart), 1);
    ASSERT_TRUE(PieWedgeAt(chart, 2, &wedge));
    EXPECT_EQ(wedge.explosion, 0);
    EXPECT_EQ(Undo(chart), 1);
    ASSERT_TRUE(PieWedgeAt(chart, 2, &wedge));
    EXPECT_EQ(wedge.explosion, out);
}

TEST_F(ChartPartUndoTest, NothingKeptNothingUndone)
{
    Handle chart = MakeOf(kChartLine);
    ASSERT_NE(chart, nullptr);
    ChartOf(chart)->changed = 0;
    EXPECT_EQ(Undo(chart), 0);
    EXPECT_EQ(ChartOf(chart)->changed, 0);
    // A part the chart does not have keeps nothing.
    PartAttributeMessage m;
    m.kind = kPartSeries;
    m.index = 9;
    m.changes = kChangeColor;
    int32_t changed = 0;
    EXPECT_EQ(SendChartMessage(fArea, kChartMsgSetPartFill, reinterpret_cast<intptr_t>(&m), &changed, chart),
        kChartErrUnsupported);
    EXPECT_EQ(ChartOf(chart)->undo.kind, 0);
}

} // namespace
} // namespace plotwell
