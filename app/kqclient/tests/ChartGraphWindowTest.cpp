// A quick report sent to a graph window, through the built kqclient against
// the built kqserver serving the tests' order book: the start-up method runs
// a list report of the orders, sorted by customer with the total summed on
// each customer's subtotal line, to the graph destination; the window it
// opens draws the chart module's column chart of the subtotals. The frame
// matches tests/data/kqclient-chart-graph-window.png; in the drawn pixels
// the bars stand a customer each, their heights on one linear scale of what
// SQLite sums for each customer over the server's store within a pixel and
// a half, and the legend's swatch stands beside them. The language's Chart
// table draws the orders' selection in a graph window the same way. The
// quit that follows closes the graph window at once.
#include "app/kqclient/tests/ChartBars.h"
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace chart_graph_window_test {

const char* const kGraphStructure = R"(
method "Graph orders"
    Select all records([Orders])
    $list:=New report area
    Set report table($list;3)
    Insert report column($list;1;"[Orders]Customer")
    Insert report column($list;2;"[Orders]Total")
    Longint array(aRptSorts;1)
    aRptSorts{1}:=1
    Set report sorts($list;aRptSorts)
    Set report cell value($list;2;3;1)
    Set report destination($list;4;"")
    Run report($list)
    Show alert("Graphed: "+Value to text(OK))
    Delete report area($list)
end method

method "Catch chart error"
    vChartError:=ERROR
end method

method "Chart orders"
    Install error handler("Catch chart error")
    $r:=""
    vChartError:=0
    Chart table([Orders];1;[Orders]Customer;[Customers]City)
    $r:=$r+" "+Value to text(vChartError)
    vChartError:=0
    Chart table([Orders];1;[Orders]Paid;[Orders]Total)
    $r:=$r+" "+Value to text(vChartError)
    vChartError:=0
    Chart table([Orders];1;[Orders]Customer;[Orders]Customer)
    $r:=$r+" "+Value to text(vChartError)
    vChartError:=0
    Chart table([Orders];1;[Orders]Customer)
    $r:=$r+" "+Value to text(vChartError)
    vChartError:=0
    Chart table(1;[Orders]Customer;[Orders]Total)
    $r:=$r+" "+Value to text(vChartError)
    String array(20;aFillNames;2)
    aFillNames{1}:="Ada"
    aFillNames{2}:="Bo"
    vFillArea:=0
    vChartError:=0
    Fill chart area(vFillArea;1;aFillNames;aFillNames)
    $r:=$r+" "+Value to text(vChartError)
    vFillArea:=999
    vChartError:=0
    Fill chart area(vFillArea;1;aFillNames;aFillNames)
    $r:=$r+" "+Value to text(vChartError)
    vChartError:=0
    Fill chart area(vFillArea;1;aFillNames;vFillArea)
    $r:=$r+" "+Value to text(vChartError)
    vChartError:=0
    Fill chart area(vFillArea;1;vFillArea;aFillNames)
    $r:=$r+" "+Value to text(vChartError)
    vChartError:=0
    Fill chart area(vFillArea;1;aFillNames;[Orders]Total)
    $r:=$r+" "+Value to text(vChartError)
    vChartError:=0
    Fill chart area(vFillArea;1;[Orders]Total;aFillNames)
    $r:=$r+" "+Value to text(vChartError)
    Install error handler("")
    Show alert("Chart errors:"+$r)
    Select all records([Orders])
    Chart table([Orders];1;[Orders]Customer;[Orders]Total)
end method

user Hia password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Chart orders"
user Gia password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Graph orders"
)";

class ChartGraphWindowTest : public ServedSampleTest {
protected:
    ChartGraphWindowTest()
    {
        fStructureOptions = kGraphStructure;
        fServeSampleRecords = true;
        fQuickStart = true;
    }

    // The sum of the orders' totals per customer, in the order given, as
    // SQLite computes them over the server's store.
    std::vector<double> StoreSums(const std::string& order)
    {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2((fFolder + "/served/Records.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
        sqlite3_stmt* query = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, ("SELECT sum(Total) FROM Orders GROUP BY CAST(Customer AS TEXT) ORDER BY " + order).c_str(), -1,
                      &query, nullptr),
            SQLITE_OK);
        std::vector<double> values;
        while (query != nullptr && sqlite3_step(query) == SQLITE_ROW)
            values.push_back(sqlite3_column_double(query, 0));
        sqlite3_finalize(query);
        sqlite3_close(db);
        return values;
    }

    // The screenshot matches the golden; its bars stand a customer each in
    // the order given, their heights on one linear scale of the store's sums.
    void ExpectColumnsOfTheSums(
        const std::string& shot, const std::string& golden, const std::string& order, const std::string& output)
    {
        PngImage image;
        ASSERT_TRUE(LoadPng(shot, &image)) << shot;
        ExpectGolden(shot, golden);
        const std::vector<kqtest::Bar> found = kqtest::BarsOf(image, 0, image.height);
        ASSERT_FALSE(found.empty()) << "no bar drawn\n" << output;
        const int32_t base = std::max_element(found.begin(), found.end(), [](const kqtest::Bar& a, const kqtest::Bar& b) {
            return a.bottom < b.bottom;
        })->bottom;
        std::vector<kqtest::Bar> bars;
        std::vector<kqtest::Bar> others;
        for (const kqtest::Bar& bar : found)
            (bar.bottom == base ? bars : others).push_back(bar);
        // The bars stand at equal steps, one slot per customer; a customer
        // whose sum lies at the value axis's foot has none. Every bar's height
        // (its coloured rows and its frame's top row) is a * sum + b within a
        // pixel, a and b fitted by least squares; a slot without a bar lies at
        // the foot (a * sum + b below a pixel and a half).
        const std::vector<double> sums = StoreSums(order);
        ASSERT_GE(bars.size(), 2u);
        int32_t step = image.width;
        for (size_t i = 1; i < bars.size(); ++i)
            step = std::min(step, bars[i].left - bars[i - 1].left);
        ASSERT_GT(step, 0);
        std::vector<double> heights(sums.size(), -1);
        for (const kqtest::Bar& bar : bars) {
            const long slot = std::lround(double(bar.left - bars[0].left) / step);
            ASSERT_LT(size_t(slot), sums.size()) << "a bar past the last customer";
            heights[size_t(slot)] = bar.bottom - bar.top + 2;
        }
        double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (size_t i = 0; i < sums.size(); ++i) {
            if (heights[i] < 0)
                continue;
            n += 1;
            sx += sums[i];
            sy += heights[i];
            sxx += sums[i] * sums[i];
            sxy += sums[i] * heights[i];
        }
        EXPECT_GE(n, double(sums.size() - 1)) << "at most one customer at the axis's foot";
        const double a = (n * sxy - sx * sy) / (n * sxx - sx * sx);
        const double b = (sy - a * sx) / n;
        EXPECT_GT(a, 0);
        for (size_t i = 0; i < sums.size(); ++i) {
            if (heights[i] < 0)
                EXPECT_LT(a * sums[i] + b, 1.5) << "customer " << i << " has no bar";
            else
                EXPECT_NEAR(heights[i], a * sums[i] + b, 1.5) << "customer " << i;
        }
        ASSERT_EQ(others.size(), 1u) << "the legend's swatch";
        EXPECT_GT(others[0].left, bars.back().right);
    }

    // Runs the user's start-up method in a scripted client that takes a
    // screenshot once it has nothing left to do and quits; its output.
    std::string ShotOfStartup(const std::string& user, const std::string& shot)
    {
        NativeChildProcess client;
        std::string output;
        if (!StartScripted(&client, &output, {}, user))
            return output;
        SendInput(kqtest::kIdle + "screenshot " + shot + "\n" + kqtest::kQuitWhenIdle);
        FinishScripted(&client, &output);
        EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
        EXPECT_EQ(output.find("language error"), std::string::npos) << output;
        // The quit closed the graph window, which belongs to the session's
        // first process, instead of waiting for it until it gave up.
        EXPECT_EQ(output.find("external windows left open"), std::string::npos) << output;
        return output;
    }
};

// The list report's subtotals in the customers' sorted order; then Chart
// table over the orders' selection, its label field's records grouped in
// the order of their first orders, after a field of another table, a label
// or value field of a type that cannot be charted, no value field and a
// field with no table (the fields are checked before the table: of another
// table) were refused with their language errors, and Fill chart area's
// errors: no area, a text array of values, a variable that is no array
// after a label array, an array after a numeric variable, a field after a
// label array; a field as the label source gives no sources and no error.
TEST_F(ChartGraphWindowTest, AReportsSubtotalsAndChartTableDrawColumnsInGraphWindows)
{
    {
        SCOPED_TRACE("quick report");
        const std::string shot = fFolder + "/graph.png";
        const std::string output = ShotOfStartup("Gia", shot);
        EXPECT_NE(output.find("kqclient: alert: Graphed: 1\n"), std::string::npos) << output;
        ExpectColumnsOfTheSums(shot, "kqclient-chart-graph-window", "CAST(Customer AS TEXT)", output);
    }
    {
        SCOPED_TRACE("Chart table");
        const std::string shot = fFolder + "/table.png";
        const std::string output = ShotOfStartup("Hia", shot);
        EXPECT_NE(output.find("kqclient: alert: Chart errors: 22 47 28 45 22 59 4 30 4 30 0\n"), std::string::npos) << output;
        ExpectColumnsOfTheSums(shot, "kqclient-chart-table-window", "min(rowid)", output);
    }
}

} // namespace chart_graph_window_test
