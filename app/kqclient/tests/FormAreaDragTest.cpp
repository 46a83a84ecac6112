// A drag onto a plug-in area of an input form, in the built kqclient against
// the built kqserver serving the sample with a small table of the test's
// own, with the test plug-in installed. The form shows a list box whose
// rows drag and the test plug-in's area, which takes drops. A row pressed,
// moved and released over the area: the plug-in is asked first (84) and,
// having left the decision to the program, whether it takes the drag (80,
// answered 0: it does); at the drop it hears of it (82) before the form
// goes on. Then, Shift held, a press in the area that the plug-in turns
// into a drag of its own (180) is released over a field that takes drops:
// the plug-in gets the drag record its drop left. The plug-in logs the
// events it hears; the log is written when the area is released.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/TestPluginSample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace form_area_drag_test {

using kqtest::PointerLine;

// Kim (Alice's password) starts a process that shows the form over a new
// record.
const char* const kAreaDragsStructure = R"(
table AreaDrags
    field Word alpha length 20
    form Drags
end

form-layout AreaDrags Drags
    font 3 "Liberation Sans"
    page
        list-box 10 10 110 200 aAreaDragSel drag aAreaDragNames 170 Name -
        active 120 10 200 250 vPlugArea 11 title KqtArea drop
        field 210 10 230 200 Word font 3 size 12 drop
    end
end

method "Area drags start"
    $drags:=New process("Area drags check";32000;"Area drags check")
end method

method "Area drags check"
    Boolean array(aAreaDragSel;3)
    Text array(aAreaDragNames;3)
    aAreaDragNames{1}:="Ann"
    aAreaDragNames{2}:="Ben"
    aAreaDragNames{3}:="Cy"
    Set input form([AreaDrags];"Drags")
    Add record([AreaDrags])
    Show alert("Area drags: OK "+Value to text(OK))
end method

user Kim password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Area drags start"
)";

class FormAreaDragTest : public kqtest::TestPluginSampleTest {
protected:
    FormAreaDragTest() { fStructureOptions = kAreaDragsStructure; }
};

TEST_F(FormAreaDragTest, APlugInAreaIsAskedAboutADragAndHearsItsDrop)
{
    OfferPluginArchives();
    int32_t status = -1;
    std::string output = RunClient("Alice", "alice-pw", &status);
    ASSERT_EQ(status, 0) << output;
    InstallTestPlugin();

    NativeChildProcess client;
    output.clear();
    ASSERT_TRUE(StartScripted(&client, &output, {}, "Kim", "alice-pw"));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: AreaDrags\n", &output)) << output;
    // The form's objects lie as far right of and below their places in the
    // form as the window's content.
    const std::string line = "kqclient: form window: ";
    const size_t at = output.rfind(line);
    ASSERT_NE(at, std::string::npos) << output;
    int32_t left = 0;
    int32_t top = 0;
    ASSERT_EQ(std::sscanf(output.c_str() + at + line.size(), "%d %d", &left, &top), 2) << output;
    // The first row (below the list box's 17-pixel header) onto the area.
    const int32_t rowH = left + 60;
    const int32_t rowV = top + 10 + 17 + 8;
    const int32_t areaH = left + 100;
    const int32_t areaV = top + 160;
    // Then, Shift held, a press in the area that the plug-in makes a drag
    // (180), released over the field.
    const int32_t fieldV = top + 220;
    SendInput(PointerLine("press", rowH, rowV) + PointerLine("move", rowH, rowV + 10)
        + PointerLine("move", areaH, areaV) + PointerLine("move", areaH + 2, areaV)
        + PointerLine("release", areaH + 2, areaV) + kqtest::kIdle + "keydown 16\n"
        + PointerLine("press", areaH, areaV) + PointerLine("move", areaH, areaV + 10)
        + PointerLine("move", areaH, fieldV) + PointerLine("move", areaH + 2, fieldV)
        + PointerLine("release", areaH + 2, fieldV) + "keyup 16\n" + kqtest::kIdle + kqtest::kEscapeKey
        + kqtest::kQuitKeys);
    FinishScripted(&client, &output);
    EXPECT_NE(output.find("kqclient: alert: Area drags: OK 0\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;

    std::ifstream in(fFolder + "/tmp/kq-form-area-events");
    std::string log;
    std::getline(in, log);
    std::vector<std::string> items;
    std::stringstream list(log);
    for (std::string item; std::getline(list, item, ',');)
        if (item == "84" || item == "80" || item == "81" || item == "83" || item == "82" || item == "1+"
            || item.rfind("180:", 0) == 0)
            items.push_back(item);
    // The second drag: the press the plug-in turned into a drag, and the
    // drop on the field that the drag record tells it of.
    const auto press = std::find(items.begin(), items.end(), "1+");
    ASSERT_NE(press, items.end()) << log;
    EXPECT_EQ(items.back(), "180:dropped") << log;
    items.erase(press, items.end());
    // Asked as the drag comes over it (again as it moves there), the drop
    // last; the plug-in answered nothing, so the program drew the feedback
    // and no 81 or 83 was sent.
    ASSERT_GE(items.size(), 3U) << log;
    EXPECT_EQ(items[0], "84") << log;
    EXPECT_EQ(items[1], "80") << log;
    EXPECT_EQ(items.back(), "82") << log;
    EXPECT_EQ(std::count(items.begin(), items.end(), "82"), 1) << log;
    EXPECT_EQ(std::count(items.begin(), items.end(), "81"), 0) << log;
    EXPECT_EQ(std::count(items.begin(), items.end(), "83"), 0) << log;
}

} // namespace form_area_drag_test
