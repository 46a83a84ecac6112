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
#include "app/kqclient/tests/AreaDragFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace form_area_drag_test {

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

class FormAreaDragTest : public kqtest::AreaDragTest {
protected:
    FormAreaDragTest() { fStructureOptions = kAreaDragsStructure; }
};

TEST_F(FormAreaDragTest, APlugInAreaIsAskedAboutADragAndHearsItsDrop)
{
    fQuickStart = true;
    NativeChildProcess client;
    std::string output;
    kqtest::ScreenRect form;
    ASSERT_NO_FATAL_FAILURE(StartUntilForm(&client, &output, "AreaDrags", &form));
    // The first row (below the list box's 17-pixel header) onto the area,
    // then the area's own drag onto the field.
    SendInput(TwoDrags(form.left + 60, form.top + 10 + 17 + 8, form.left + 100, form.top + 160, form.left + 100,
        form.top + 220));
    FinishScripted(&client, &output);
    EXPECT_NE(output.find("kqclient: alert: Area drags: OK 0\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;

    std::string log;
    std::vector<std::string> items = LogItems("kq-form-area-events", {"84", "80", "81", "83", "82", "1+"}, &log);
    ASSERT_NO_FATAL_FAILURE(ExpectOwnDragThenDrop(&items, log));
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
