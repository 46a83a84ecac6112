// The graph output: the arrays a run's cells make (categories, series
// names, numbers) as the chart module's entry point receives them through
// the graph window, for a list report and for a cross table; the cut
// labels, the limit of eight series, and the refusals with OK 0.
#include "report/CQR_Graph_Output.h"

#include "report/CGenValueArray.h"
#include "report/CQR_Data_Ref.h"
#include "report/CQR_Document.h"
#include "report/ReportText.h"
#include "report/tests/ReportTestStructure.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandProcess.h"
#include "language/runtime/ArrayValues.h"
#include "language/runtime/ValueCells.h"
#include "db/DatabaseHostDelegate.h"
#include "db/GraphWindows.h"
#include "framework/core/VReal.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbPort.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace graph_output_test {

// What the chart module was given by the graph window.
struct ChartCall {
    // The type and the arrays are those of the latest call: `RecordChart` replaces them each time.
    int32_t kind = 0;
    std::vector<std::string> first;
    std::vector<std::string> second;
    std::vector<double> third;
    // Adds up over a whole test, so it shows both that a chart was sent and that a refused report
    // sent none.
    int calls = 0;
};
// Global because `RecordChart` is a free function; `SetUp` empties it so that no test sees the
// chart of the one before.
ChartCall sChart;

// Copies the elements out while the chart call is still running, so the tests compare plain
// strings and hold no cell of the caller's. A missing array or one of another type gives a single
// marker text, which fails the comparison with a readable message.
std::vector<std::string> Texts(const ValueCell* array)
{
    std::vector<std::string> texts;
    if (array == nullptr || CellType(array) != kCellTextArray)
        return {"<not a text array>"};
    // Elements count from 1 and the last index is included.
    for (int32_t i = 1; i <= ArrayLastIndex(array); ++i) {
        ValueCell element;
        ResetCell(&element);
        GetArrayElementValue(array, i, -1, true, &element);
        // A Pascal string: `text[0]` holds the length, at most 255, so 256 bytes take the longest
        // one.
        unsigned char text[256];
        (void)ValueToPString(&element, text);
        texts.emplace_back(reinterpret_cast<const char*>(text + 1), text[0]);
        ClearValue(&element);
    }
    return texts;
}

// The counterpart of `Texts` for a real array. The marker -1e300 equals no number the tests send,
// so a wrong array type can't pass as data.
std::vector<double> Reals(const ValueCell* array)
{
    std::vector<double> numbers;
    if (array == nullptr || CellType(array) != kCellRealArray)
        return {-1e300};
    for (int32_t i = 1; i <= ArrayLastIndex(array); ++i) {
        ValueCell element;
        ResetCell(&element);
        GetArrayElementValue(array, i, -1, true, &element);
        numbers.push_back(CellReal(&element, kCellValueOffset));
        ClearValue(&element);
    }
    return numbers;
}

// Stands in for the chart module's entry point. It answers 1 to every command, but records only
// the one that carries the value arrays.
void RecordChart(int16_t command, void** parameters, int16_t count, int32_t* result)
{
    *result = 1;
    // Index 5 is the highest read below, so at least six parameters are needed.
    if (command != kChartGraphValues || count < 6)
        return;
    ++sChart.calls;
    sChart.kind = *static_cast<int32_t*>(parameters[1]);
    // Each parameter is the address of the argument, and for an array the argument is itself a
    // pointer to the cell, hence the double indirection.
    sChart.first = Texts(*static_cast<ValueCell**>(parameters[3]));
    sChart.second = Texts(*static_cast<ValueCell**>(parameters[4]));
    sChart.third = Reals(*static_cast<ValueCell**>(parameters[5]));
}

// Builds the contents of one report cell. An empty list gives an array with no values, which the
// cross table test uses for a cell without data.
CGenValueArray* Values(std::vector<VValueSingle*> values)
{
    auto* array = new CGenValueArray;
    for (VValueSingle* v : values)
        array->AppendValue(v);
    return array;
}

class CQR_Graph_OutputTest : public testing::Test {
protected:
    void SetUp() override
    {
        sChart = ChartCall{};
        SetDatabaseHostDelegate(fHost);
    }
    // The delegate is a member of the fixture, so it must be unregistered before the fixture is
    // destroyed.
    void TearDown() override { ResetDatabaseHostDelegate(); }

    // The chart module recorded; its graph windows open as window 7.
    class RecordingHost final : public NullDatabaseHostDelegate {
    public:
        void CallChart(int16_t command, void** parameters, int16_t count, int32_t* result) override
        {
            RecordChart(command, parameters, count, result);
        }
        int32_t OpenExternalWindow(const Rect&) override { return 7; }
    } fHost;

    // A list report of the table's columns by field (1 alpha, 2 real),
    // sorted on the first, the given columns summed on the subtotal line.
    void MakeList(const std::vector<int16_t>& fields, const std::vector<bool>& summed)
    {
        // `fields` and `summed` run in parallel, so `summed` needs an entry for each field.
        for (size_t c = 0; c < fields.size(); ++c) {
            CQR_Column* column = fDoc.AppendColumn();
            column->source.reset(new CQR_Data_Field_Ref(1, fields[c]));
            column->title = "Column " + std::to_string(c + 1);
        }
        // Must come before the operators are set: a new document has a single break level, the
        // grand total, and the sort entry puts the subtotal at level 0 in front of it.
        fDoc.SetSortOrder({1});
        for (size_t c = 0; c < fields.size(); ++c)
            if (summed[c])
                fDoc.SetBreakOperators(int16_t(c), 0, 1);
    }

    // The run's calls for the groups: for each, its detail lines (label,
    // then one number per other column) and its subtotal line (the sums).
    void RunList(CQR_Graph_Output& output, const std::vector<std::string>& labels,
        const std::vector<std::vector<double>>& sums)
    {
        // A failed assertion leaves only this helper; the calling test goes on and then fails on
        // what `sChart` holds.
        ASSERT_TRUE(output.Open());
        for (int16_t c = 0; c < fDoc.CountColumns(); ++c)
            output.PutTitleCell(NewTextValue(fDoc.ColumnAt(c)->title), fDoc.ColumnAt(c), -1, true, true);
        // The row number tells the lines apart: 1 for detail, 2 for the subtotal of level 0, 3 for
        // the grand total.
        for (size_t g = 0; g < labels.size(); ++g) {
            // The two detail lines differ in their label, "Acme-first" and then "Acme", so the
            // test can tell which of them became the category. Their numbers are all 1, which
            // would show up if details were charted.
            for (int line = 0; line < 2; ++line) {
                output.PutCell(Values({NewTextValue(labels[g] + (line == 0 ? "-first" : ""))}), fDoc.ColumnAt(0), 1,
                    false);
                for (int16_t c = 1; c < fDoc.CountColumns(); ++c)
                    output.PutCell(Values({new VReal(1)}), fDoc.ColumnAt(c), 1, false);
            }
            output.PutCell(Values({NewTextValue("Total")}), fDoc.ColumnAt(0), 2, false);
            // `sums` leaves out the label column, so column 1 takes `sums[g][0]`; each group needs
            // one number per remaining column.
            for (int16_t c = 1; c < fDoc.CountColumns(); ++c)
                output.PutCell(Values({new VReal(sums[g][size_t(c - 1)])}), fDoc.ColumnAt(c), 2, false);
        }
        // The grand total line adds nothing.
        output.PutCell(Values({NewTextValue("All")}), fDoc.ColumnAt(0), 3, false);
        // 999 occurs in no expected result, so a grand total that got through would be noticed.
        for (int16_t c = 1; c < fDoc.CountColumns(); ++c)
            output.PutCell(Values({new VReal(999)}), fDoc.ColumnAt(c), 3, false);
        output.Close();
    }

    ReportTestStructure fStructure;
    CQR_Document fDoc{nullptr, 1};
};

TEST_F(CQR_Graph_OutputTest, AListReportChartsEachGroupsSubtotals)
{
    MakeList({1, 2, 2}, {false, true, true});
    CQR_Graph_Output output(&fDoc);
    const std::string longName(100, 'x');
    RunList(output, {"Acme", longName}, {{10, 20}, {30.5, 40}});
    ASSERT_EQ(sChart.calls, 1);
    // Graph type 1, as the graph window maps it for the chart module.
    int16_t chartType = 0;
    int16_t variant = 0;
    MapGraphType(kGraphValuesDefault, &chartType, &variant);
    EXPECT_EQ(sChart.kind, chartType);
    // Categories: the label on each group's last detail line, cut to 80.
    EXPECT_EQ(sChart.first, (std::vector<std::string>{"Acme", longName.substr(0, 80)}));
    EXPECT_EQ(sChart.second, (std::vector<std::string>{"Column 2", "Column 3"}));
    // The numbers go group by group, with the series inside each group: 10 and 20 for the first
    // label, then 30.5 and 40 for the second.
    EXPECT_EQ(sChart.third, (std::vector<double>{10, 20, 30.5, 40}));
    // The arrays are forgotten: a second run starts empty.
    RunList(output, {"Baker"}, {{1, 2}});
    EXPECT_EQ(sChart.first, std::vector<std::string>{"Baker"});
    EXPECT_EQ(sChart.third, (std::vector<double>{1, 2}));
}

TEST_F(CQR_Graph_OutputTest, OnlyTheFirstEightSummedColumnsAreSeries)
{
    std::vector<int16_t> fields{1};
    std::vector<bool> summed{false};
    // With the label column this makes ten columns, titled up to "Column 10". The eight series are
    // columns 2 to 9, so the last title and its sum, 9, are dropped.
    for (int i = 0; i < 9; ++i) {
        fields.push_back(2);
        summed.push_back(true);
    }
    MakeList(fields, summed);
    CQR_Graph_Output output(&fDoc);
    RunList(output, {"Acme"}, {{1, 2, 3, 4, 5, 6, 7, 8, 9}});
    EXPECT_EQ(output.SeriesCount(), 8);
    ASSERT_EQ(sChart.second.size(), 8u);
    EXPECT_EQ(sChart.second.back(), "Column 9");
    EXPECT_EQ(sChart.third, (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(CQR_Graph_OutputTest, ReportsThatCannotBeChartedAreRefused)
{
    struct Case {
        std::vector<int16_t> fields;
        std::vector<bool> summed;
        bool sorted;
        int16_t expectedLabel;   // the label column, -1 none
    };
    const Case cases[] = {
        {{1, 2}, {false, false}, true, 0},    // no summary
        {{2, 2}, {false, true}, true, -1},    // no text column
        {{1, 2}, {false, true}, false, 0},    // no sort order: no break level
    };
    for (const Case& c : cases) {
        // A fresh document for each case, so that no sort order or operator carries over from the
        // case before.
        CQR_Document doc(nullptr, 1);
        for (int16_t field : c.fields)
            doc.AppendColumn()->source.reset(new CQR_Data_Field_Ref(1, field));
        // Without a sort order the columns are given one break line by hand, so that
        // `breakLines[0]` exists for the operator set below. That line is then no subtotal, which
        // is what the third case needs.
        if (c.sorted)
            doc.SetSortOrder({1});
        else
            for (int16_t k = 0; k < doc.CountColumns(); ++k)
                doc.ColumnAt(k)->breakLines.resize(1);
        for (size_t k = 0; k < c.summed.size(); ++k)
            if (c.summed[k])
                doc.ColumnAt(int16_t(k))->breakLines[0].operators = 1;
        CQR_Graph_Output output(&doc);
        // OK starts at 1, so the 0 found afterwards must come from `Open`.
        SetOKStatus(1);
        EXPECT_FALSE(output.Open());
        EXPECT_EQ(CurrentCommandProcess()->okStatus, 0);
        // The label column is looked for even if the report is refused for another reason: the
        // first and third cases still find column 0.
        EXPECT_EQ(output.LabelColumn(), c.expectedLabel);
        output.Close();
    }
    // Checked after `Close` has run for every case, so closing a refused output must not send a
    // chart either.
    EXPECT_EQ(sChart.calls, 0);
}

TEST_F(CQR_Graph_OutputTest, ACrossTableChartsItsCellsByRow)
{
    fDoc.SetReportKind(1);
    CQR_Graph_Output output(&fDoc);
    ASSERT_TRUE(output.Open());
    CQR_Column* rows = fDoc.ColumnAt(0);
    CQR_Column* cross = fDoc.ColumnAt(1);
    CQR_Column* totals = fDoc.ColumnAt(2);
    output.PutTitleCell(nullptr, rows, -1, false, false);
    // Both cities come through the same document column, one title cell for each cross value, so
    // the column pointer alone can't tell them apart.
    output.PutTitleCell(NewTextValue("Paris"), cross, 2, true, false);
    output.PutTitleCell(NewTextValue("Rome"), cross, 2, false, true);
    output.PutTitleCell(NewTextValue("All"), totals, 2, true, true);
    const std::string longName(90, 'y');
    // In a cross table the cells arrive as row 3 and the totals line as row 4, unlike the list
    // report's 1 to 3.
    output.PutCell(Values({NewTextValue("Acme")}), rows, 3, false);
    output.PutCell(Values({new VReal(5)}), cross, 3, false);
    // The empty cell must still take its place as 0; if it were skipped, the next row's 1.5 would
    // move up under "Rome".
    output.PutCell(Values({}), cross, 3, false);   // no order in that city: 0
    output.PutCell(Values({new VReal(5)}), totals, 3, false);
    output.PutCell(Values({NewTextValue(longName)}), rows, 3, false);
    output.PutCell(Values({new VReal(1.5)}), cross, 3, false);
    output.PutCell(Values({new VReal(2)}), cross, 3, false);
    output.PutCell(Values({new VReal(3.5)}), totals, 3, false);
    // The totals line reaches no chart.
    output.PutCell(Values({NewTextValue("All")}), rows, 4, false);
    output.PutCell(Values({new VReal(6.5)}), cross, 4, false);
    output.Close();
    ASSERT_EQ(sChart.calls, 1);
    EXPECT_EQ(sChart.kind, kGraphValuesQuickReport);
    // The roles are turned round from the list report: the cross column titles are the categories
    // and the row labels the series. The numbers go row by row, 5 and 0 for "Acme", then 1.5 and
    // 2, without the totals column's 5 and 3.5 or its title "All".
    EXPECT_EQ(sChart.first, (std::vector<std::string>{"Paris", "Rome"}));
    EXPECT_EQ(sChart.second, (std::vector<std::string>{"Acme", longName.substr(0, 80)}));
    EXPECT_EQ(sChart.third, (std::vector<double>{5, 0, 1.5, 2}));
}

} // namespace graph_output_test
