// A chart area's menu commands through kqclient against the built kqserver
// serving the sample: the sample's "Chart menus" method runs the View, Fill,
// Pen, Fill colour and Edit menus' commands on an area by their command
// codes and reads back the commands' check marks, enabling and texts, the
// parts shown and the attributes they set; the alert shows each answer.
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <string>

namespace chart_menus_sample_test {

class ChartMenusSampleTest : public ServedSampleTest {
protected:
    ChartMenusSampleTest()
    {
        fShippedSample = true;
        fServeSampleRecords = true;
        fStructureOptions = "user Carla password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$"
                            "c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup \"Chart menus\"";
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
