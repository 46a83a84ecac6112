// The sample's chart form through the built kqclient against the built
// kqserver serving the sample and its records: Alice closes the customer
// list and chooses Order book > Chart of orders (Ctrl+U), whose method shows
// the Customers "Chart" form; the form's method adds up the orders' totals
// per customer and makes a column chart of them in the form's chart area. The frame matches
// tests/data/kqclient-chart-column.png; in the drawn pixels every bar's
// height is proportional to its customer's total within one pixel (one
// scale fits every bar), there is a bar per customer in the customers'
// order, and the legend's swatch carries the series' colour beside its
// name. Escape closes the form; its changed chart asks whether to save
// it, and Don't save closes it unsaved.
#include "app/kqclient/tests/ChartBars.h"
#include "app/kqclient/tests/ChartSaveQuestion.h"
#include "app/kqclient/tests/HeadlessInput.h"

#include "platform/display/tests/PngTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace chart_column_sample_test {

using kqtest::Bar;
using kqtest::BarsOf;

namespace fs = std::filesystem;

// The orders' totals per customer, in the customers' order, from the
// sample's records.
std::vector<double> TotalsPerCustomer()
{
    std::ifstream in(std::string(KQ_TEST_DATA_DIR) + "/../../../../samples/sample.records");
    std::map<std::string, double> totals;
    bool orders = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("table ", 0) == 0) {
            orders = line.rfind("table Orders ", 0) == 0;
            continue;
        }
        if (!orders || line.empty() || line[0] != '"')
            continue;
        const size_t close = line.find('"', 1);
        std::istringstream rest(line.substr(close + 1));
        double total = 0;
        rest >> total;
        totals[line.substr(1, close - 1)] += total;
    }
    std::vector<double> values;
    for (const auto& [name, total] : totals)
        values.push_back(total);
    return values;
}

class ChartColumnSampleTest : public kqtest::ChartSaveQuestionTest {
protected:
    ChartColumnSampleTest()
    {
        fShippedSample = true;
        fServeSampleRecords = true;
    }

    // Reads past the next line "kqclient: TEXT" after *from; false when
    // none comes.
    static bool NextLine(NativeChildProcess* client, const std::string& text, std::string* output, size_t* from)
    {
        const std::string line = "kqclient: " + text + "\n";
        if (!ReadUntil(client, line, output, *from))
            return false;
        *from = output->find(line, *from) + line.size();
        return true;
    }
};

TEST_F(ChartColumnSampleTest, TheChartFormShowsTheOrdersTotalsPerCustomerAsProportionalColumns)
{
    const std::string shot = fFolder + "/chart.png";
    NativeChildProcess client;
    std::string output;
    size_t from = 0;
    ASSERT_TRUE(StartScripted(&client, &output, { kqtest::kShowDialogPlaces })) << output;
    ASSERT_TRUE(NextLine(&client, "form ready: Customers", &output, &from)) << output;
    SendInput(kqtest::ControlLetter('k'));
    ASSERT_TRUE(NextLine(&client, "method Close list ran (error 0)", &output, &from)) << output;
    SendInput(kqtest::kIdle + kqtest::ControlLetter('u'));
    ASSERT_TRUE(NextLine(&client, "form ready: Customers", &output, &from)) << output;
    // The form says it is ready before its chart area has drawn.
    SendInput(kqtest::kIdle + "screenshot " + shot + "\n" + kqtest::kEscapeKey);
    // Closing the form with its changed chart asks whether to save it: not
    // saved, and no save dialog follows.
    int32_t h = 0;
    int32_t v = 0;
    ASSERT_TRUE(NextDialog(&client, "ct_SaveChanges", &output, &from, &h, &v)) << output;
    SendInput(kqtest::PointerLine("click", h + kqtest::kDontSaveH, v + kqtest::kSaveChangesButtonsV)
        + kqtest::kQuitWhenIdle);
    FinishScripted(&client, &output);
    EXPECT_EQ(output.find("dialog shown: SaveFile"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;

    PngImage image;
    ASSERT_TRUE(LoadPng(shot, &image)) << shot;
    // The legend's swatch is the only coloured square right of the bars;
    // the bars are the coloured runs reaching down to the base line.
    std::vector<Bar> found = BarsOf(image, 0, image.height);
    ASSERT_FALSE(found.empty()) << "no bar drawn\n" << output;
    const int32_t base = std::max_element(found.begin(), found.end(), [](const Bar& a, const Bar& b) {
        return a.bottom < b.bottom;
    })->bottom;
    std::vector<Bar> bars;
    std::vector<Bar> others;
    for (const Bar& bar : found)
        (bar.bottom == base ? bars : others).push_back(bar);
    const std::vector<double> totals = TotalsPerCustomer();
    ASSERT_EQ(bars.size(), totals.size()) << "a bar per customer";
    EXPECT_TRUE(kqtest::OneScaleFits(bars, totals)) << "no one scale fits every bar within a pixel";
    // The bars stand at equal steps.
    for (size_t i = 2; i < bars.size(); ++i)
        EXPECT_NEAR(bars[i].left - bars[i - 1].left, bars[1].left - bars[0].left, 1) << i;
    // The legend's swatch: a square of the series' colour right of the bars.
    ASSERT_EQ(others.size(), 1u) << "the legend's swatch";
    EXPECT_GT(others[0].left, bars.back().right);
    EXPECT_NEAR(others[0].right - others[0].left, others[0].bottom - others[0].top, 1);

    ExpectGolden(shot, "kqclient-chart-column");
}

} // namespace chart_column_sample_test
