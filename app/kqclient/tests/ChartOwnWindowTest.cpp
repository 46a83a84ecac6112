// The chart area of the sample's chart form shown in a window of its own,
// through the built kqclient against the built kqserver serving the
// sample: Alice closes the customer list and opens Order book > Chart of
// orders (Ctrl+U); a click on the expand box at the right end of the
// area's menu bar opens the chart window over the screen below the menu
// bar, titled with the area's name, showing the chart (matches
// tests/data/kqclient-chart-own-window.png); a click on the window's close
// box puts the area back into its form, which shows the chart as before
// (tests/data/kqclient-chart-column.png, the form's own image). Escape then
// closes the form without saving.
#include "app/kqclient/tests/ChartSaveQuestion.h"
#include "app/kqclient/tests/HeadlessInput.h"

#include <gtest/gtest.h>

#include <string>

namespace chart_own_window_test {

// The form's chart area lies at 32, 12 to 392, 732 of the form, whose
// window's content starts at 20, 60 of the screen: its expand box is 9
// pixels square, 2 below the area's top and 4 left of its right end.
constexpr int32_t kExpandBoxH = 20 + 732 - 13 + 4;
constexpr int32_t kExpandBoxV = 60 + 32 + 2 + 4;
// The chart window's close box, at the right end of its title bar.
constexpr int32_t kCloseBoxH = 1003;
constexpr int32_t kCloseBoxV = 39;

class ChartOwnWindowTest : public kqtest::ChartSaveQuestionTest {};

TEST_F(ChartOwnWindowTest, TheExpandBoxShowsTheAreaInItsWindowUntilTheCloseBox)
{
    const std::string window = fFolder + "/window.png";
    const std::string back = fFolder + "/back.png";
    NativeChildProcess client;
    std::string output;
    size_t from = 0;
    ASSERT_TRUE(StartScripted(&client, &output, { kqtest::kShowDialogPlaces })) << output;
    ASSERT_TRUE(OpenChartForm(&client, 'u', &output, &from)) << output;
    SendInput(kqtest::kIdle + kqtest::PointerLine("click", kExpandBoxH, kExpandBoxV) + kqtest::kIdle + "screenshot "
        + window + "\n" + kqtest::PointerLine("click", kCloseBoxH, kCloseBoxV) + kqtest::kIdle + "screenshot " + back
        + "\n" + kqtest::kEscapeKey);
    int32_t h = 0;
    int32_t v = 0;
    ASSERT_TRUE(NextDialog(&client, "ct_SaveChanges", &output, &from, &h, &v)) << output;
    SendInput(kqtest::PointerLine("click", h + kqtest::kDontSaveH, v + kqtest::kSaveChangesButtonsV)
        + kqtest::kQuitWhenIdle);
    FinishScripted(&client, &output);
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    ExpectGolden(window, "kqclient-chart-own-window");
    ExpectGolden(back, "kqclient-chart-column");
}

} // namespace chart_own_window_test
