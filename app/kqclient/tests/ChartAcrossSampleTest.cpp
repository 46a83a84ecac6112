// The sample's chart form with its bars across, through the built kqclient
// against the built kqserver serving the sample and its records: Alice
// closes the customer list and chooses Order book > Chart across (Ctrl+H),
// whose method shows the Customers "Chart" form and sets the chart's
// horizontal option with ChartSetOptions. In the drawn pixels there is a
// bar per customer, the first customer's at the bottom, the groups at equal
// steps up the plot, every bar starting at the base line and as long as
// its customer's total within one pixel (one scale fits every bar); the
// legend's swatch, a square of the series' colour, stands right of the
// bars; the frame matches tests/data/kqclient-chart-across.png. A click
// selects the chart whole, a second click on the longest bar selects its
// series, whose bars show their handles (kqclient-chart-across-marked.png).
// Escape closes the form; saved through the save dialog, the chart
// document keeps the option and reads back into the same bytes.
#include "app/kqclient/tests/ChartBars.h"
#include "app/kqclient/tests/ChartSaveQuestion.h"
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/SampleOrderTotals.h"

#include "chart/charts/ColumnChart.h"
#include "chart/module/ChartArea.h"
#include "chart/module/ChartMemory.h"
#include "chart/objects/ChartDocument.h"
#include "chart/objects/ChartGeometry.h"
#include "chart/objects/ChartObjects.h"

#include "platform/display/tests/PngTestSupport.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace chart_across_sample_test {

using namespace plotwell;
using kqtest::Bar;

using kqtest::TotalsPerCustomer;

// The bars lying across: the runs of rows whose first run of the series'
// colour starts at the same place, from the bottom of the image upward;
// each bar's coloured columns with their frame. Runs lower or narrower
// than 5 pixels are no bar (the chart button's picture shows red bars 3
// pixels wide).
std::vector<Bar> BarsAcross(const PngImage& image)
{
    std::vector<Bar> runs;
    bool inside = false;
    for (int32_t y = image.height - 1; y >= 0; --y) {
        const uint32_t* row = &image.pixels[size_t(y) * size_t(image.width)];
        int32_t first = -1;
        int32_t last = -1;
        for (int32_t x = 0; x < image.width; ++x) {
            if (kqtest::IsSeriesColour(row[x])) {
                if (first < 0)
                    first = x;
                last = x;
            } else if (first >= 0) {
                break;
            }
        }
        if (first < 0) {
            inside = false;
            continue;
        }
        if (inside && runs.back().left == first) {
            runs.back().top = y;
            runs.back().right = std::max(runs.back().right, last);
            continue;
        }
        runs.push_back({ first, last, y, y });
        inside = true;
    }
    std::vector<Bar> bars;
    for (const Bar& run : runs)
        if (run.bottom - run.top + 1 >= kqtest::kNarrowestBar && run.right - run.left + 1 >= kqtest::kNarrowestBar)
            bars.push_back(run);
    return bars;
}

// A bar across as the scale sees it: its length standing for the height.
std::vector<Bar> Transposed(const std::vector<Bar>& bars)
{
    std::vector<Bar> turned;
    for (const Bar& b : bars)
        turned.push_back({ b.top, b.bottom, b.left, b.right });
    return turned;
}

std::vector<char> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ChartAcrossSampleTest : public kqtest::ChartSaveQuestionTest {};

TEST_F(ChartAcrossSampleTest, TheChartAcrossShowsEachCustomersTotalAsABarInProportion)
{
    const std::string shot = fFolder + "/across.png";
    const std::string marked = fFolder + "/marked.png";
    NativeChildProcess client;
    std::string output;
    size_t from = 0;
    ASSERT_TRUE(StartScripted(&client, &output, { kqtest::kShowDialogPlaces })) << output;
    ASSERT_TRUE(OpenChartForm(&client, 'h', &output, &from)) << output;
    // The bars as the golden shows them: the user clicks the longest one
    // twice (the chart, then its series), near its start and in its middle.
    PngImage golden;
    ASSERT_TRUE(LoadPng(std::string(KQ_TEST_DATA_DIR) + "/kqclient-chart-across.png", &golden));
    const std::vector<Bar> goldenBars = BarsAcross(golden);
    ASSERT_FALSE(goldenBars.empty());
    const Bar longest = *std::max_element(goldenBars.begin(), goldenBars.end(),
        [](const Bar& a, const Bar& b) { return a.right - a.left < b.right - b.left; });
    const int32_t pressH = (longest.left + longest.right) / 2;
    const int32_t pressV = (longest.top + longest.bottom) / 2;
    // The two clicks lie apart, so that they make no double click.
    const auto clickAt = [](int32_t x, int32_t y) {
        return kqtest::PointerLine("move", x, y) + kqtest::PointerLine("press", x, y) + kqtest::kIdle
            + kqtest::PointerLine("release", x, y) + kqtest::kIdle;
    };
    SendInput(kqtest::kIdle + "screenshot " + shot + "\n" + clickAt(longest.left + 10, pressV) + clickAt(pressH, pressV)
        + "screenshot " + marked + "\n" + kqtest::kEscapeKey);
    int32_t h = 0;
    int32_t v = 0;
    ASSERT_TRUE(NextDialog(&client, "ct_SaveChanges", &output, &from, &h, &v)) << output;
    SendInput(kqtest::PointerLine("click", h + kqtest::kSaveH, v + kqtest::kSaveChangesButtonsV));
    ASSERT_TRUE(NextDialog(&client, "SaveFile", &output, &from, &h, &v)) << output;
    const std::string saved = fFolder + "/across.kct";
    SendInput(kqtest::Repeated(kqtest::kBackspaceKey, 40) + kqtest::TypedKeys(saved) + kqtest::kReturnKey
        + kqtest::kQuitWhenIdle);
    FinishScripted(&client, &output);
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;

    PngImage image;
    ASSERT_TRUE(LoadPng(shot, &image)) << shot;
    const std::vector<Bar> found = BarsAcross(image);
    ASSERT_FALSE(found.empty()) << "no bar drawn\n" << output;
    // The bars start at the base line; the legend's swatch right of them
    // does not.
    const int32_t base = std::min_element(found.begin(), found.end(), [](const Bar& a, const Bar& b) {
        return a.left < b.left;
    })->left;
    std::vector<Bar> bars;
    for (const Bar& bar : found)
        if (bar.left == base)
            bars.push_back(bar);
    const std::vector<double> totals = TotalsPerCustomer();
    ASSERT_EQ(bars.size(), totals.size()) << "a bar per customer";
    EXPECT_TRUE(kqtest::OneScaleFits(Transposed(bars), totals)) << "no one scale fits every bar within a pixel";
    // From the bottom upward at equal steps.
    for (size_t i = 2; i < bars.size(); ++i)
        EXPECT_NEAR(bars[i - 1].top - bars[i].top, bars[0].top - bars[1].top, 1) << i;
    // Right of the bars the one run of columns in the series' colour is the
    // legend's swatch, a square.
    const int32_t reach = std::max_element(bars.begin(), bars.end(), [](const Bar& a, const Bar& b) {
        return a.right < b.right;
    })->right;
    std::vector<Bar> others;
    for (const Bar& run : kqtest::BarsOf(image, 0, image.height))
        if (run.left > reach)
            others.push_back(run);
    ASSERT_EQ(others.size(), 1u) << "the legend's swatch";
    const Bar& swatch = others[0];
    EXPECT_NEAR(swatch.right - swatch.left, swatch.bottom - swatch.top, 1);
    ExpectGolden(shot, "kqclient-chart-across", kDrawingTolerance);
    ExpectGolden(marked, "kqclient-chart-across-marked", kDrawingTolerance);

    // The document keeps the option and writes the same bytes read back,
    // but for the selection, which a document does not keep (the chart's
    // selected bit, 0x0002 of its flags word).
    const std::vector<char> bytes = FileBytes(saved);
    ASSERT_GT(bytes.size(), 100u) << saved;
    ChartArea area{};
    ResetViewport(area);
    ASSERT_EQ(OpenDocumentFile(area, saved), 0);
    ASSERT_EQ(HandleListCount(area.objects), 1);
    Handle object = HandleListAt(area.objects, 1);
    ASSERT_EQ(ObjectOf(object)->kind, kObjectChart);
    Handle chart = reinterpret_cast<ChartChartObject*>(*object)->chart;
    EXPECT_EQ(reinterpret_cast<const ColumnChartRecord*>(*chart)->horizontal, 1);
    Handle block = ChartNewHandle(0);
    ASSERT_EQ(WriteChartDocument(area, block, 0), 0);
    const std::vector<char> again(*block, *block + TbGetHandleSize(block));
    ChartDisposeHandle(block);
    ASSERT_EQ(again.size(), bytes.size());
    int32_t differences = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (again[i] == bytes[i])
            continue;
        ++differences;
        EXPECT_EQ(bytes[i] & ~0x22, again[i]) << "at " << i;
    }
    EXPECT_LE(differences, 2);
    DisposeObjectList(area, &area.objects);
    ChartDisposeHandle(area.printRecord);
}

} // namespace chart_across_sample_test
