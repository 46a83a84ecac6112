// The sample's chart form through the built kqclient against the built
// kqserver serving the sample and its records: Alice closes the customer
// list and chooses Order book > Chart of orders (Ctrl+U), whose method shows
// the Customers "Chart" form; the form's method adds up the orders' totals
// per customer and makes a column chart of them in the form's chart area. The frame matches
// tests/data/kqclient-chart-column.png; in the drawn pixels every bar's
// height is proportional to its customer's total within one pixel (one
// scale fits every bar), there is a bar per customer in the customers'
// order, and the legend's swatch carries the series' colour beside its
// name. The user then drags the chart by its tallest bar (every bar moves
// by the drag), undoes the drag with Ctrl+Z (every bar is back), copies the
// chart and pastes it (a second chart, 10 points right and down:
// tests/data/kqclient-chart-pasted.png). Escape closes the form; its
// changed chart asks whether to save it, and Save writes a chart document
// through the save dialog that holds both charts and reads back into the
// same bytes.
#include "app/kqclient/tests/ChartBars.h"
#include "app/kqclient/tests/ChartSaveQuestion.h"
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/SampleOrderTotals.h"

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
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace chart_column_sample_test {

using namespace plotwell;
using kqtest::Bar;
using kqtest::BarsOf;

namespace fs = std::filesystem;

using kqtest::TotalsPerCustomer;

// The drag of the chart, in pixels.
constexpr int32_t kDragH = 30;
constexpr int32_t kDragV = 20;
// A paste moves its copy by 10 points right and down.
constexpr int32_t kPasteStep = 10 * 1024;

std::vector<char> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ChartColumnSampleTest : public kqtest::ChartSaveQuestionTest {
protected:
    // The drag moved every bar by the drag, the undo put them back, the
    // pasted copy is a second chart moved by the paste step, and the saved
    // document holds both and reads back into the same bytes.
    static void ExpectEditedChart(const std::string& shot, const std::string& moved, const std::string& undone,
        const std::string& pasted, const std::string& saved)
    {
        PngImage first;
        PngImage afterDrag;
        PngImage afterUndo;
        ASSERT_TRUE(LoadPng(shot, &first) && LoadPng(moved, &afterDrag) && LoadPng(undone, &afterUndo));
        // The press selects the series under it, whose bars show their
        // handles (7 pixels square) while it stays selected: a bar lower
        // than a handle may hide under its handles, so the bars counted
        // are the taller ones.
        const auto tall = [](std::vector<Bar> bars) {
            bars.erase(std::remove_if(bars.begin(), bars.end(), [](const Bar& b) { return b.bottom - b.top < 12; }), bars.end());
            return bars;
        };
        const std::vector<Bar> before = tall(BarsOf(first, 0, first.height));
        const std::vector<Bar> dragged = tall(BarsOf(afterDrag, 0, afterDrag.height));
        const std::vector<Bar> back = tall(BarsOf(afterUndo, 0, afterUndo.height));
        ASSERT_EQ(dragged.size(), before.size()) << "the dragged chart shows every bar";
        ASSERT_EQ(back.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_NEAR(dragged[i].left, before[i].left + kDragH, 1) << i;
            EXPECT_NEAR(dragged[i].bottom, before[i].bottom + kDragV, 1) << i;
            EXPECT_EQ(back[i].left, before[i].left) << i;
            EXPECT_EQ(back[i].top, before[i].top) << i;
            EXPECT_EQ(back[i].bottom, before[i].bottom) << i;
        }
        ExpectGolden(pasted, "kqclient-chart-pasted", kDrawingTolerance);

        const std::vector<char> bytes = FileBytes(saved);
        ASSERT_GT(bytes.size(), 100u) << saved;
        ChartArea area{};
        ResetViewport(area);
        ASSERT_EQ(OpenDocumentFile(area, saved), 0);
        ASSERT_EQ(HandleListCount(area.objects), 2) << "the chart and its pasted copy";
        const DocRect original = ObjectOf(HandleListAt(area.objects, 1))->bounds;
        const DocRect copy = ObjectOf(HandleListAt(area.objects, 2))->bounds;
        EXPECT_EQ(ObjectOf(HandleListAt(area.objects, 2))->kind, kObjectChart);
        EXPECT_EQ(copy.left - original.left, kPasteStep);
        EXPECT_EQ(original.top - copy.top, kPasteStep);
        // Read back, the document writes the same bytes, but for the
        // selection, which a document does not keep: the selected bit
        // (0x0002 of the flags word) and the selection kept for the undo
        // (0x2000): the pasted copy is selected and keeps it for the
        // paste's undo, and the chart's selected bit differs.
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
        EXPECT_LE(differences, 3);
        DisposeObjectList(area, &area.objects);
        ChartDisposeHandle(area.printRecord);
    }
};

TEST_F(ChartColumnSampleTest, TheChartFormShowsTheOrdersTotalsPerCustomerAsProportionalColumns)
{
    const std::string shot = fFolder + "/chart.png";
    NativeChildProcess client;
    std::string output;
    size_t from = 0;
    ASSERT_TRUE(StartScripted(&client, &output, { kqtest::kShowDialogPlaces })) << output;
    ASSERT_TRUE(OpenChartForm(&client, 'u', &output, &from)) << output;
    // The form says it is ready before its chart area has drawn. Then the
    // user presses on the tallest bar of the drawn chart (as the golden
    // shows it), drags the chart by (kDragH, kDragV), undoes that with
    // Ctrl+Z, and copies the chart and pastes it.
    PngImage golden;
    ASSERT_TRUE(LoadPng(std::string(KQ_TEST_DATA_DIR) + "/kqclient-chart-column.png", &golden));
    const std::vector<Bar> goldenBars = BarsOf(golden, 0, golden.height);
    ASSERT_FALSE(goldenBars.empty());
    // The bars stand on the base line; the legend's swatch, higher than
    // the tallest bar, does not.
    const int32_t goldenBase = std::max_element(goldenBars.begin(), goldenBars.end(), [](const Bar& a, const Bar& b) {
        return a.bottom < b.bottom;
    })->bottom;
    const Bar tallest = *std::min_element(goldenBars.begin(), goldenBars.end(), [&](const Bar& a, const Bar& b) {
        return (a.bottom == goldenBase ? a.top : INT32_MAX) < (b.bottom == goldenBase ? b.top : INT32_MAX);
    });
    const int32_t pressH = (tallest.left + tallest.right) / 2;
    const int32_t pressV = (tallest.top + tallest.bottom) / 2;
    const std::string moved = fFolder + "/moved.png";
    const std::string undone = fFolder + "/undone.png";
    const std::string pasted = fFolder + "/pasted.png";
    SendInput(kqtest::kIdle + "screenshot " + shot + "\n" + kqtest::PointerLine("press", pressH, pressV) + kqtest::kIdle
        + kqtest::PointerLine("move", pressH + kDragH, pressV + kDragV) + kqtest::kIdle
        + kqtest::PointerLine("release", pressH + kDragH, pressV + kDragV) + kqtest::kIdle + "screenshot " + moved
        + "\n" + kqtest::ControlLetter('z') + kqtest::kIdle + "screenshot " + undone + "\n" + kqtest::ControlLetter('c')
        + kqtest::kIdle + kqtest::ControlLetter('v') + kqtest::kIdle + "screenshot " + pasted + "\n"
        + kqtest::kEscapeKey);
    // Closing the form with its changed chart asks whether to save it:
    // saved as a chart document through the save dialog.
    int32_t h = 0;
    int32_t v = 0;
    ASSERT_TRUE(NextDialog(&client, "ct_SaveChanges", &output, &from, &h, &v)) << output;
    SendInput(kqtest::PointerLine("click", h + kqtest::kSaveH, v + kqtest::kSaveChangesButtonsV));
    ASSERT_TRUE(NextDialog(&client, "SaveFile", &output, &from, &h, &v)) << output;
    const std::string saved = fFolder + "/columns.kct";
    SendInput(kqtest::Repeated(kqtest::kBackspaceKey, 40) + kqtest::TypedKeys(saved) + kqtest::kReturnKey
        + kqtest::kQuitWhenIdle);
    FinishScripted(&client, &output);
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    ExpectEditedChart(shot, moved, undone, pasted, saved);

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

    // The frame the form draws around the focused area is drawn again as
    // the focus or the window's activation changes, so every run shows it
    // alike.
    ExpectGolden(shot, "kqclient-chart-column", kDrawingTolerance);
}

} // namespace chart_column_sample_test
