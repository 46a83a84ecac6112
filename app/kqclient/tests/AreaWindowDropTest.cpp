// A drag onto a plug-in area in a window of its own (an external window),
// in the built kqclient against the built kqserver serving the sample with
// a small table of the test's own, with the test plug-in installed. A
// process opens the test plug-in's area in a window, has the area take
// what form objects drag (its drag-and-drop properties, set through the
// host), and shows a form whose list box rows drag. A row pressed, moved
// over the window and released there: the plug-in is asked whether it
// takes the drag (80, "OK"); having answered, it is asked to draw the
// feedback first (83) and, leaving it, told to (81); the drop goes to the
// input context of the window's process, which tells the area (82). The
// area logs its events; the log is written when its window closes with
// the process. Then, Shift held, a press in the window that the plug-in
// turns into a drag of its own (180) is released over a field that takes
// drops: the plug-in gets the drag record its drop left.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/TestPluginSample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace area_window_drop_test {

using kqtest::PointerLine;

// The area's window on the screen, as the method opens it.
constexpr int32_t kWindowLeft = 560;
constexpr int32_t kWindowTop = 300;
constexpr int32_t kWindowRight = 760;
constexpr int32_t kWindowBottom = 420;

// Kim (Alice's password) starts a process that opens the window and shows
// the form over a new record. The plug-in's command list, with its 26th
// command, names the call.
const char* const kWindowDropsStructure = R"(
plugin 13000 KqtReport KqtRecords KqtStructure KqtLanguage KqtProcesses KqtDialogs KqtResources KqtTable KqtText KqtUtilities KqtEntry KqtAdd KqtSets KqtCode KqtModelessOpen KqtModelessPoll KqtDialogArrays KqtModalAsk KqtArea KqtAreaLog KqtAreaClose KqtAreaWatch KqtAreaBroadcast KqtAreaUnwatch KqtDialogDrag KqtAreaTakeDrops

table WindowDrops
    field Word alpha length 20
    form Drops
end

form-layout WindowDrops Drops
    font 3 "Liberation Sans"
    page
        list-box 10 10 110 200 aWinDropSel drag aWinDropNames 170 Name -
        field 130 10 150 200 Word font 3 size 12 drop
    end
end

method "Window drops start"
    $drops:=New process("Window drops check";32000;"Window drops check")
end method

method "Window drops check"
    Boolean array(aWinDropSel;3)
    Text array(aWinDropNames;3)
    aWinDropNames{1}:="Ann"
    aWinDropNames{2}:="Ben"
    aWinDropNames{3}:="Cy"
    $window:=Open area window(560;300;760;420;8;"Drops";"KqtArea")
    $taken:=KqtAreaTakeDrops
    Set input form([WindowDrops];"Drops")
    Add record([WindowDrops])
    Show alert("Window drops: "+Value to text($taken)+" "+Value to text(OK))
end method

user Kim password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Window drops start"
)";

class AreaWindowDropTest : public kqtest::TestPluginSampleTest {
protected:
    AreaWindowDropTest() { fStructureOptions = kWindowDropsStructure; }
};

TEST_F(AreaWindowDropTest, AnExternalWindowTakesAFormDragAndDragsOutOfItself)
{
    OfferPluginArchives();
    int32_t status = -1;
    std::string output = RunClient("Alice", "alice-pw", &status);
    ASSERT_EQ(status, 0) << output;
    InstallTestPlugin();

    NativeChildProcess client;
    output.clear();
    ASSERT_TRUE(StartScripted(&client, &output, {}, "Kim", "alice-pw"));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: WindowDrops\n", &output)) << output;
    const std::string line = "kqclient: form window: ";
    const size_t at = output.rfind(line);
    ASSERT_NE(at, std::string::npos) << output;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_EQ(std::sscanf(output.c_str() + at + line.size(), "%d %d %d %d", &left, &top, &right, &bottom), 4)
        << output;
    // The form's window leaves the area's window free.
    ASSERT_TRUE(right <= kWindowLeft || left >= kWindowRight || bottom <= kWindowTop || top >= kWindowBottom)
        << output;
    // The first row (below the list box's 17-pixel header) onto the
    // middle of the area's window.
    const int32_t rowH = left + 60;
    const int32_t rowV = top + 10 + 17 + 8;
    const int32_t windowH = (kWindowLeft + kWindowRight) / 2;
    const int32_t windowV = (kWindowTop + kWindowBottom) / 2;
    // Then, Shift held, a press in the window that the plug-in makes a
    // drag (180), released over the field.
    const int32_t fieldH = left + 60;
    const int32_t fieldV = top + 140;
    SendInput(PointerLine("press", rowH, rowV) + PointerLine("move", rowH, rowV + 10)
        + PointerLine("move", windowH, windowV) + PointerLine("move", windowH + 2, windowV)
        + PointerLine("release", windowH + 2, windowV) + kqtest::kIdle + "keydown 16\n"
        + PointerLine("press", windowH, windowV) + PointerLine("move", windowH, windowV + 10)
        + PointerLine("move", fieldH, fieldV) + PointerLine("move", fieldH + 2, fieldV)
        + PointerLine("release", fieldH + 2, fieldV) + "keyup 16\n" + kqtest::kIdle + kqtest::kEscapeKey
        + kqtest::kQuitKeys);
    FinishScripted(&client, &output);
    EXPECT_NE(output.find("kqclient: alert: Window drops: 0 0\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;

    std::ifstream in(fFolder + "/tmp/kq-area-events");
    std::string log;
    std::getline(in, log);
    std::vector<std::string> items;
    std::stringstream list(log);
    for (std::string item; std::getline(list, item, ',');)
        if (item == "80" || item == "81" || item == "83" || item == "82" || item == "1+"
            || item.rfind("180:", 0) == 0)
            items.push_back(item);
    // The second drag: the press the plug-in turned into a drag, and the
    // drop on the field that the drag record tells it of.
    const auto press = std::find(items.begin(), items.end(), "1+");
    ASSERT_NE(press, items.end()) << log;
    EXPECT_EQ(items.back(), "180:dropped") << log;
    items.erase(press, items.end());
    // Asked first; the feedback asked of it (83) and, left to it, drawn
    // by it (81) as the mouse moves there; the drop last, once.
    ASSERT_GE(items.size(), 4U) << log;
    EXPECT_EQ(items.front(), "80") << log;
    EXPECT_EQ(items.back(), "82") << log;
    EXPECT_EQ(std::count(items.begin(), items.end(), "82"), 1) << log;
    const auto feedbackFirst = std::find(items.begin(), items.end(), "83");
    ASSERT_NE(feedbackFirst, items.end()) << log;
    EXPECT_NE(std::find(feedbackFirst, items.end(), "81"), items.end()) << log;
}

} // namespace area_window_drop_test
