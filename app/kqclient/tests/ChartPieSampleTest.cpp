// The sample's pie chart through the built kqclient against the built
// kqserver serving the sample and its records: Alice closes the customer
// list and chooses Order book > Pie of orders (Ctrl+O), whose method shows
// the Customers "Pie" form; the form's method adds up the orders' totals
// per customer and makes a pie of them in the form's chart area. In the
// drawn pixels the frame lines between the wedges, found around the circle,
// lie within a degree of the customers' cumulated shares of all orders
// (in whole degrees), one wedge per customer; the frame matches
// tests/data/kqclient-chart-pie.png. Escape closes the form; its changed
// chart asks whether to save it, and saved through the program's save
// dialog it is a chart document file.
#include "app/kqclient/tests/ChartSaveQuestion.h"
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/SampleOrderTotals.h"

#include "platform/display/tests/PngTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace chart_pie_sample_test {

using kqtest::TotalsPerCustomer;

bool Coloured(uint32_t pixel)
{
    const int r = int((pixel >> 16) & 0xFF);
    const int g = int((pixel >> 8) & 0xFF);
    const int b = int(pixel & 0xFF);
    return std::max({ r, g, b }) - std::min({ r, g, b }) > 80;
}

// A wedge's frame line, or the page between two wedges' polygons.
bool Line(uint32_t pixel)
{
    const uint32_t r = (pixel >> 16) & 0xFF;
    const uint32_t g = (pixel >> 8) & 0xFF;
    const uint32_t b = pixel & 0xFF;
    return (r < 90 && g < 90 && b < 90) || (r > 200 && g > 200 && b > 200);
}

class ChartPieSampleTest : public kqtest::ChartSaveQuestionTest {};

constexpr int32_t kPageTop = 60 + 32 + 48;

TEST_F(ChartPieSampleTest, ThePieFormShowsEachCustomersShareOfTheOrders)
{
    const std::string shot = fFolder + "/pie.png";
    NativeChildProcess client;
    std::string output;
    size_t from = 0;
    ASSERT_TRUE(StartScripted(&client, &output, { kqtest::kShowDialogPlaces })) << output;
    ASSERT_TRUE(OpenChartForm(&client, 'o', &output, &from)) << output;
    // The form says it is ready before its chart area has drawn.
    SendInput(kqtest::kIdle + "screenshot " + shot + "\n" + kqtest::kEscapeKey);
    // The form's chart changed: closing it asks whether to save; Save, and
    // the untitled document is named in the program's save dialog.
    int32_t h = 0;
    int32_t v = 0;
    ASSERT_TRUE(NextDialog(&client, "ct_SaveChanges", &output, &from, &h, &v)) << output;
    SendInput(kqtest::PointerLine("click", h + kqtest::kSaveH, v + kqtest::kSaveChangesButtonsV));
    ASSERT_TRUE(NextDialog(&client, "SaveFile", &output, &from, &h, &v)) << output;
    const std::string saved = fFolder + "/pie.kct";
    SendInput(kqtest::Repeated(kqtest::kBackspaceKey, 40) + kqtest::TypedKeys(saved) + kqtest::kReturnKey
        + kqtest::kQuitWhenIdle);
    FinishScripted(&client, &output);
    // The document's file: a chart document holding the pie.
    {
        std::ifstream file(saved, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_GE(bytes.size(), 4u) << output;
        const std::string magic = bytes.substr(0, 4);
        EXPECT_TRUE(magic == "CTDC" || magic == "CDTC") << magic;
        EXPECT_NE(bytes.find("Acme Tools"), std::string::npos) << "the customers' names travel with the chart";
    }
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;

    PngImage image;
    ASSERT_TRUE(LoadPng(shot, &image)) << shot;
    ExpectGolden(shot, "kqclient-chart-pie", kDrawingTolerance);
    const auto at = [&](int32_t x, int32_t y) { return image.pixels[size_t(y) * size_t(image.width) + size_t(x)]; };
    // Below the window's title bar (the first coloured rows down the
    // window's left side), the pie is the first run of columns holding
    // colour from the left (the legend's swatches stand right of it, past
    // a white gap).
    const int32_t side = image.width / 5;   // clear of the title's text
    int32_t first = 0;
    while (first < image.height && !Coloured(at(side, first)))
        ++first;
    while (first < image.height && Coloured(at(side, first)))
        ++first;
    // The area's menu bar and tool bar stand above its page (the chart
    // button's picture holds colour too): the form's content starts 60 down
    // the screen, the area 32 below it, its page 48 below the area's top.
    first = std::max(first, kPageTop);
    int32_t left = -1;
    int32_t right = -1;
    for (int32_t x = 0; x < image.width && right < 0; ++x) {
        bool any = false;
        for (int32_t y = first; y < image.height && !any; ++y)
            any = Coloured(at(x, y));
        if (any && left < 0)
            left = x;
        if (!any && left >= 0)
            right = x - 1;
    }
    ASSERT_GT(right - left, 100) << "a pie drawn\n" << output;
    // The rows of the pie alone: those of its columns.
    int32_t top = image.height;
    int32_t bottom = -1;
    for (int32_t x = left; x <= right; ++x) {
        for (int32_t y = first; y < image.height; ++y) {
            if (Coloured(at(x, y))) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    EXPECT_NEAR(bottom - top, right - left, 3) << "a circle";
    const double cx = (left + right) / 2.0;
    const double cy = (top + bottom) / 2.0;
    const double radius = (right - left) / 2.0;
    // The frame lines around the circle near its rim (where the thinnest
    // wedge is widest), a tenth of a degree apart: each run of dark samples
    // is a boundary (a wedge thinner than the lines joins its two).
    std::vector<double> found;
    constexpr double kStep = 0.1;
    bool inRun = false;
    double runStart = 0;
    for (double a = 0; a < 360 + kStep; a += kStep) {
        const double t = a * 3.14159265358979 / 180.0;
        const int32_t x = int32_t(std::lround(cx + radius * 0.9 * std::sin(t)));
        const int32_t y = int32_t(std::lround(cy - radius * 0.9 * std::cos(t)));
        // A thin slanted line touches its next pixel by a corner only: a
        // sample next to one of its pixels counts.
        const bool dark = Line(at(x, y)) || Line(at(x + 1, y)) || Line(at(x, y + 1));
        if (dark && !inRun)
            runStart = a;
        if (!dark && inRun)
            found.push_back(std::fmod((runStart + a - kStep) / 2, 360.0));
        inRun = dark;
    }
    const std::vector<double> totals = TotalsPerCustomer();
    ASSERT_GE(found.size() + 1, totals.size()) << "a wedge per customer";
    ASSERT_LE(found.size(), totals.size()) << "a wedge per customer";
    double sum = 0;
    for (double total : totals)
        sum += total;
    double cumulated = 0;
    std::vector<double> expected;
    for (double total : totals) {
        // Wedges end on whole degrees (the share's degrees truncated).
        const double boundary = std::fmod(std::trunc(cumulated / sum * 360.0), 360.0);
        cumulated += total;
        double nearest = 360;
        for (double f : found)
            nearest = std::min({ nearest, std::fabs(f - boundary), 360 - std::fabs(f - boundary) });
        EXPECT_LE(nearest, 1.0) << "the boundary at " << boundary << " degrees";
        expected.push_back(boundary);
    }
    for (double f : found) {
        double nearest = 360;
        for (double e : expected)
            nearest = std::min({ nearest, std::fabs(f - e), 360 - std::fabs(f - e) });
        EXPECT_LE(nearest, 1.0) << "a line at " << f << " degrees where no share ends";
    }
}

} // namespace chart_pie_sample_test
