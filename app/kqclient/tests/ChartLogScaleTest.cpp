// A column chart over five decades set to a logarithmic value scale by its
// user through kqclient against the built kqserver: the form's method
// makes the chart of 3 to 60,000 in the form's chart area; the user
// selects it (Edit > Select All of the area's menu bar), chooses Chart >
// Axes > Value axis, ticks the logarithmic scale in the value axis dialog,
// types 1 as its minimum and confirms it. The axis then runs from decade 0
// to decade 5 (the automatic maximum, the ceiling of 60,000's) by one
// decade: its six major grid lines (at 1, 10, 100 ... 100,000) lie where
// the scale puts them, equally spaced within a pixel, and every bar's top
// lies at its value's decade between them within a pixel
// (tests/data/kqclient-chart-log-scale.png).
#include "app/kqclient/tests/ChartBars.h"
#include "app/kqclient/tests/ChartPluginLine.h"
#include "app/kqclient/tests/ChartSaveQuestion.h"
#include "app/kqclient/tests/HeadlessInput.h"

#include "platform/display/tests/PngTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace chart_log_scale_test {

const std::vector<double> kValues = { 3, 45, 800, 2500, 14000, 60000 };

std::string Structure()
{
    const int first = ServedSampleTest::FirstAddedMethod();
    std::string values;
    for (size_t k = 0; k < kValues.size(); ++k)
        values += "        aLogValues{" + std::to_string(k + 1) + "}:=" + std::to_string(int(kValues[k])) + "\n";
    return kqtest::ChartPluginLine(27, { { 25, "ChartSetAreaModes" }, { 27, "ChartFromArrays" } }) + R"(
table Decades
    field Name alpha length 20
    form Scaled method )"
        + std::to_string(first) + R"(
end

form-layout Decades Scaled
    font 3 "Liberation Sans"
    page
        text 8 12 26 400 "Decades" font 3 size 14 style 1
        active 32 12 392 732 vLogArea 10 title "@Plotwell area"
        active 400 652 424 732 bOK 2 title OK
    end
end

method "Decades chart"
    If(In before phase)
        String array(20;aLogNames;6)
        aLogNames{1}:="A"
        aLogNames{2}:="B"
        aLogNames{3}:="C"
        aLogNames{4}:="D"
        aLogNames{5}:="E"
        aLogNames{6}:="F"
        String array(20;aLogSeries;1)
        aLogSeries{1}:="Counts"
        Real array(aLogValues;6)
)" + values + R"(        vLogMade:=ChartFromArrays(vLogArea;2;1;aLogNames;aLogSeries;aLogValues)
        ChartSetAreaModes(vLogArea;1;0)
    End if
end method

method "Decades start"
    $decades:=New process("Decades check";32000;"Decades check")
end method

method "Decades check"
    Set input form([Decades];"Scaled")
    Add record([Decades])
end method

user Lola password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Decades start"
)";
}

// Where the form's window shows its content on the screen.
bool FormOrigin(const std::string& output, int* left, int* top)
{
    const std::string line = "kqclient: form window: ";
    const size_t at = output.rfind(line);
    return at != std::string::npos && std::sscanf(output.c_str() + at + line.size(), "%d %d", left, top) == 2;
}

class ChartLogScaleTest : public kqtest::ChartSaveQuestionTest {
protected:
    void SetUp() override
    {
        fShippedSample = false;
        fServeSampleRecords = false;
        fStructureOptions = Structure();
        kqtest::ChartSaveQuestionTest::SetUp();
    }
};

// The area's menu bar in the form, from the form's origin on the screen:
// the titles on its strip, the Edit menu's Select All, the Chart menu's
// Axes item and, in the submenu beside it, Value Axis.
constexpr int32_t kBarDV = 43;
constexpr int32_t kEditTitleDH = 54;
constexpr int32_t kSelectAllDH = 100;
constexpr int32_t kSelectAllDV = 188;
constexpr int32_t kChartTitleDH = 113;
constexpr int32_t kAxesDH = 153;
constexpr int32_t kAxesDV = 82;
constexpr int32_t kValueAxisDH = 300;
constexpr int32_t kValueAxisDV = 101;
// The value axis dialog's logarithmic check box, its minimum's field (on
// the same line) and its OK button.
constexpr int32_t kLogBoxH = 330;
constexpr int32_t kMinimumH = 150;
constexpr int32_t kLogBoxV = 49;
constexpr int32_t kOkH = 408;
constexpr int32_t kOkV = 316;
constexpr int32_t kDecades = 5;

bool Dark(uint32_t p)
{
    return ((p >> 16) & 0xFF) < 96 && ((p >> 8) & 0xFF) < 96 && (p & 0xFF) < 96;
}

TEST_F(ChartLogScaleTest, TheValueAxisDialogsLogarithmicScaleDrawsTheDecadesGridLines)
{
    fQuickStart = true;
    const std::string shot = fFolder + "/log.png";
    NativeChildProcess client;
    std::string output;
    size_t from = 0;
    ASSERT_TRUE(StartScripted(&client, &output, { kqtest::kShowDialogPlaces }, "Lola", "alice-pw")) << output;
    ASSERT_TRUE(NextLine(&client, "form ready: Decades", &output, &from)) << output;
    int left = 0;
    int top = 0;
    ASSERT_TRUE(FormOrigin(output, &left, &top)) << output;
    const auto at = [&](const char* what, int32_t dh, int32_t dv) { return kqtest::PointerLine(what, left + dh, top + dv); };
    SendInput(kqtest::kIdle + at("click", kEditTitleDH, kBarDV) + at("move", kSelectAllDH, kSelectAllDV)
        + at("click", kSelectAllDH, kSelectAllDV) + kqtest::kIdle + at("click", kChartTitleDH, kBarDV)
        + at("move", kAxesDH, kAxesDV) + kqtest::kIdle + at("move", kValueAxisDH, kAxesDV)
        + at("move", kValueAxisDH, kValueAxisDV) + at("click", kValueAxisDH, kValueAxisDV));
    int32_t h = 0;
    int32_t v = 0;
    ASSERT_TRUE(NextDialog(&client, "ct_2DAxisValues", &output, &from, &h, &v)) << output;
    // The scale made logarithmic puts its minimum at 0.0001 (a
    // logarithmic bound is above 0); the user types 1 over it.
    SendInput(kqtest::kIdle + kqtest::PointerLine("click", h + kLogBoxH, v + kLogBoxV) + kqtest::kIdle
        + kqtest::PointerLine("click", h + kMinimumH, v + kLogBoxV) + kqtest::kEndKey
        + kqtest::Repeated(kqtest::kBackspaceKey, 8) + kqtest::TypedKeys("1") + kqtest::kIdle
        + kqtest::PointerLine("click", h + kOkH, v + kOkV) + kqtest::kIdle + "move 900 700\n" + kqtest::kIdle
        + "screenshot " + shot + "\n" + kqtest::kEscapeKey);
    ASSERT_TRUE(CloseWithoutSaving(&client, &output, &from)) << output;
    // The order book's exit method says goodbye.
    ASSERT_TRUE(NextLine(&client, "alert: On Exit: Wiring was free", &output, &from)) << output;
    SendInput(kqtest::kIdle + kqtest::kReturnKey);
    FinishScripted(&client, &output);
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
    ExpectGolden(shot, "kqclient-chart-log-scale", kDrawingTolerance);

    PngImage image;
    ASSERT_TRUE(LoadPng(shot, &image)) << shot;
    // The bars (not the legend's narrow swatch), left to right.
    std::vector<kqtest::Bar> bars;
    for (const kqtest::Bar& bar : kqtest::BarsOf(image, 0, image.height))
        if (bar.right - bar.left >= 30)
            bars.push_back(bar);
    ASSERT_EQ(bars.size(), kValues.size()) << "a bar per value";
    // The grid's rows: dark across every gap between the bars, from above
    // the tallest bar to the bars' foot.
    int32_t highest = image.height;
    int32_t foot = 0;
    for (const kqtest::Bar& bar : bars) {
        highest = std::min(highest, bar.top);
        foot = std::max(foot, bar.bottom);
    }
    std::vector<int32_t> rows;
    for (int32_t y = std::max(0, highest - 40); y <= std::min(image.height - 1, foot + 3); ++y) {
        int32_t gaps = 0;
        int32_t dark = 0;
        for (size_t i = 0; i + 1 < bars.size(); ++i)
            for (int32_t x = bars[i].right + 2; x < bars[i + 1].left - 1; ++x, ++gaps)
                dark += Dark(image.pixels[size_t(y) * size_t(image.width) + size_t(x)]) ? 1 : 0;
        if (gaps > 0 && dark * 10 >= gaps * 9)
            rows.push_back(y);
    }
    // Decade 0 at the plot's bottom (the category axis), decade 5 at its
    // top (the plot's frame), one line a decade between.
    ASSERT_EQ(rows.size(), size_t(kDecades + 1)) << "a grid line at each power of ten, 1 to 100,000";
    const int32_t bottom = rows.back();
    const int32_t height = bottom - rows.front();
    const double perDecade = double(height) / kDecades;
    for (int32_t d = 0; d <= kDecades; ++d)
        EXPECT_NEAR(rows[size_t(kDecades - d)], bottom - std::trunc(d * perDecade), 1) << "10 to the power " << d;
    // Each bar's top (the frame's row above its colour) at its value's
    // decade.
    for (size_t i = 0; i < bars.size(); ++i)
        EXPECT_NEAR(bars[i].top - 1, bottom - std::trunc(std::log10(kValues[i]) * perDecade), 1) << kValues[i];
}

} // namespace chart_log_scale_test
