// A chart area's menu commands through kqclient against the built kqserver
// serving the sample: the sample's "Chart menus" method runs the View, Fill,
// Pen, Fill colour and Edit menus' commands on an area by their command
// codes and reads back the commands' check marks, enabling and texts, the
// parts shown and the attributes they set; the alert shows each answer.
// A user then opens the sample's chart form (Order book > Chart of orders),
// clicks in its chart area and presses the area's menu key Ctrl+R, which
// shows the rulers (View > Rulers): the frame matches
// tests/data/kqclient-chart-rulers.png, and the horizontal ruler's
// labelled lines stand an inch (72 pixels at 100 %) apart.
#include "app/kqclient/tests/ChartSaveQuestion.h"
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace chart_menus_sample_test {

// A dark pixel (the rulers' lines are black, their paper white).
bool Dark(const PngImage& image, int32_t x, int32_t y)
{
    const uint32_t p = image.pixels[size_t(y) * size_t(image.width) + size_t(x)];
    return ((p >> 16) & 0xFF) < 96 && ((p >> 8) & 0xFF) < 96 && (p & 0xFF) < 96;
}

// The labelled lines of the horizontal ruler (its left edge first): the
// first row with a dark run of at least 400 pixels from which two lines
// reach up through the ruler's height is the ruler's bottom edge.
std::vector<int32_t> RulerLines(const PngImage& image, int32_t rulerHeight)
{
    for (int32_t y = rulerHeight; y < image.height; ++y) {
        int32_t run = 0;
        int32_t start = 0;
        for (int32_t x = 0; x < image.width && run < 400; ++x) {
            run = Dark(image, x, y) ? run + 1 : 0;
            if (run == 1)
                start = x;
        }
        if (run < 400)
            continue;
        std::vector<int32_t> lines;
        // The run's last pixel is the area's right edge.
        for (int32_t x = start + 1; x + 1 < image.width && Dark(image, x + 1, y); ++x) {
            bool whole = true;
            for (int32_t dy = 1; dy < rulerHeight - 2 && whole; ++dy)
                whole = Dark(image, x, y - dy);
            if (whole)
                lines.push_back(x);
        }
        if (lines.size() >= 2)
            return lines;
    }
    return {};
}

class ChartMenusSampleTest : public kqtest::ChartSaveQuestionTest {
protected:
    ChartMenusSampleTest()
    {
        fShippedSample = true;
        fServeSampleRecords = true;
        fStructureOptions = "user Carla password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$"
                            "c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup \"Chart menus\"";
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

TEST_F(ChartMenusSampleTest, TheMenuCommandsRunAndShowTheirState)
{
    fQuickStart = true;
    int32_t status = -1;
    const std::string output = RunClient("Carla", "alice-pw", &status);
    EXPECT_EQ(status, 0) << output;
    ExpectLinesAndNoError(output, {
        // The rulers shown by the View menu's item 5 (code 17005), which is
        // then checked, enabled and named; the scroll bars hidden by item 4,
        // unchecked; the chart button shown and checked; item 9 of the View
        // menu, code 0 and menu 27 name no command (3), area 999 is none
        // (1). The Fill menu's item 1 takes the selected rectangle's fill
        // away and is checked, item 3 fills it with its colour and the mark
        // moves; the Pen menu's item 1; the Fill colour menu's red (the
        // language's 255); with nothing selected the Fill menu's item 2 is
        // the default that a new rectangle takes; Select all selects both;
        // the rulers' command disabled under the restriction.
        "alert: rulers 0 0 1 1 1 Rulers; scroll 0 0 Scroll Bars; button 1 Chart Button; codes 3 3 3 1; "
        "fill 0 1 1 3 0; pen 1; colour 0 255; defaults 2 2; all 0 2; restricted 0"});
}

} // namespace chart_menus_sample_test

namespace chart_menus_sample_test {

TEST_F(ChartMenusSampleTest, TheAreasMenuKeysSelectAndShowTheRulers)
{
    const std::string shot = fFolder + "/rulers.png";
    NativeChildProcess client;
    std::string output;
    size_t from = 0;
    ASSERT_TRUE(StartScripted(&client, &output, { kqtest::kShowDialogPlaces })) << output;
    ASSERT_TRUE(NextLine(&client, "form ready: Customers", &output, &from)) << output;
    SendInput(kqtest::ControlLetter('k'));
    ASSERT_TRUE(NextLine(&client, "method Close list ran (error 0)", &output, &from)) << output;
    SendInput(kqtest::kIdle + kqtest::ControlLetter('u'));
    ASSERT_TRUE(NextLine(&client, "form ready: Customers", &output, &from)) << output;
    // A click in the area gives it the keys.
    SendInput(kqtest::kIdle + kqtest::PointerLine("click", 700, 300) + kqtest::kIdle + kqtest::ControlLetter('r') + kqtest::kIdle
        + "screenshot " + shot + "\n" + kqtest::kEscapeKey);
    // The rulers changed the document: closed without saving it.
    int32_t h = 0;
    int32_t v = 0;
    ASSERT_TRUE(NextDialog(&client, "ct_SaveChanges", &output, &from, &h, &v)) << output;
    SendInput(kqtest::PointerLine("click", h + kqtest::kDontSaveH, v + kqtest::kSaveChangesButtonsV)
        + kqtest::kQuitWhenIdle);
    FinishScripted(&client, &output);
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
    PngImage image;
    ASSERT_TRUE(LoadPng(shot, &image)) << shot;
    const std::vector<int32_t> lines = RulerLines(image, 16);
    ASSERT_GE(lines.size(), 4u) << "the ruler's labelled lines";
    for (size_t i = 2; i < lines.size(); ++i)
        EXPECT_NEAR(lines[i] - lines[i - 1], 72, 1) << i << " at " << lines[i];
    ExpectGolden(shot, "kqclient-chart-rulers");
}

} // namespace chart_menus_sample_test
