// A chart's own undo of its last part change (message 29) for every flat
// type: a series' fill, a part's pen and the legend's text style set
// through their messages are put back by the undo and set again by a
// second one; a text style and a legend place ask for the chart to be
// laid out again; a set that changes nothing leaves the kept change alone;
// a pie's wedge dragged out of the pie goes back in and out again. Every
// flat type keeps the tips' settings it is given.
#include "chart/charts/PieChart.h"
#include "chart/charts/tests/ChartTypeFixture.h"
#include "chart/objects/ChartPartMessages.h"

#include <cstring>
#include <string>
#include <vector>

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

// The tips' settings (messages 36 and 37) of every flat type: the flags,
// the two options, the value mode and both formats read back as set; the
// point labels of an XY chart (32 and 33) too.
TEST_F(ChartPartUndoTest, EachFlatTypeKeepsItsTipsSettings)
{
    for (const uint8_t type : kFlatTypes) {
        SCOPED_TRACE(int(type));
        fArea = NewArea();
        Handle chart = MakeOf(type);
        ASSERT_NE(chart, nullptr);
        ChartSettingsMessage set;
        set.values[0] = 5;
        set.values[1] = 1;
        set.values[2] = 2;
        set.values[3] = 0;
        set.text[0] = 4;
        std::memcpy(set.text + 1, "0.00", 4);
        set.second[0] = 3;
        std::memcpy(set.second + 1, "0.0", 3);
        set.hasText = true;
        set.hasSecond = true;
        ASSERT_EQ(SendChartMessage(fArea, kChartMsgSetLabelFormats, reinterpret_cast<intptr_t>(&set), nullptr, chart), 0);
        ChartSettingsMessage got;
        ASSERT_EQ(SendChartMessage(fArea, kChartMsgGetLabelFormats, reinterpret_cast<intptr_t>(&got), nullptr, chart), 0);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(got.values[i], set.values[i]) << i;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(got.text + 1), got.text[0]), "0.00");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(got.second + 1), got.second[0]), "0.0");
    }
    fArea = NewArea();
    Handle xy = MakeOf(kChartXY);
    ASSERT_NE(xy, nullptr);
    ChartSettingsMessage labels;
    labels.values[0] = 4;
    labels.values[1] = 3;   // the category, travelling as 3
    labels.text[0] = 1;
    labels.text[1] = '0';
    labels.hasText = true;
    ASSERT_EQ(SendChartMessage(fArea, kChartMsgSetValueLabels, reinterpret_cast<intptr_t>(&labels), nullptr, xy), 0);
    ChartSettingsMessage read;
    ASSERT_EQ(SendChartMessage(fArea, kChartMsgGetValueLabels, reinterpret_cast<intptr_t>(&read), nullptr, xy), 0);
    EXPECT_EQ(read.values[0], 4);
    EXPECT_EQ(read.values[1], 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(read.text + 1), read.text[0]), "0");
}

// The options lists of the pie (its start angle) and of the XY chart (its
// marker, connecting line and regression lines) read back as set; words
// out of range are not taken.
TEST_F(ChartPartUndoTest, ThePieAndTheXYChartExchangeTheirOptions)
{
    const auto words = [&](Handle chart) {
        Handle list = nullptr;
        EXPECT_EQ(SendChartMessage(fArea, kChartMsgGetOptions, reinterpret_cast<intptr_t>(&list), nullptr, chart), 0);
        std::vector<int16_t> out;
        if (list == nullptr)
            return out;
        out.resize(size_t(TbGetHandleSize(list)) / 2);
        std::memcpy(out.data(), *list, out.size() * 2);
        ChartDisposeHandle(list);
        return out;
    };
    const auto set = [&](Handle chart, std::vector<int16_t> list) {
        Handle block = ChartNewHandle(int32_t(list.size() * 2));
        std::memcpy(*block, list.data(), list.size() * 2);
        EXPECT_EQ(SendChartMessage(fArea, kChartMsgSetOptions, reinterpret_cast<intptr_t>(block), nullptr, chart), 0);
        ChartDisposeHandle(block);
    };
    fArea = NewArea();
    Handle pie = MakeOf(kChartPie);
    ASSERT_NE(pie, nullptr);
    set(pie, { 1, 90 });
    EXPECT_EQ(words(pie), (std::vector<int16_t>{ 1, 90 }));
    set(pie, { 1, 400 });
    EXPECT_EQ(words(pie), (std::vector<int16_t>{ 1, 90 }));
    Handle xy = MakeOf(kChartXY);
    ASSERT_NE(xy, nullptr);
    set(xy, { 3, 2, 1, 1 });
    EXPECT_EQ(words(xy), (std::vector<int16_t>{ 3, 2, 1, 1 }));
    // No marker and no line: an oval.
    set(xy, { 3, 0, 0, 0 });
    EXPECT_EQ(words(xy), (std::vector<int16_t>{ 3, 1, 0, 0 }));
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
