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
// drops: the plug-in gets the drag record its drop left. The same again
// with the window and the list in two processes: the plug-in is asked in
// the window's process during the other's drag, and the drop runs there.
#include "app/kqclient/tests/AreaDragFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace area_window_drop_test {

// The area's window on the screen, as the method opens it.
constexpr int32_t kWindowLeft = 560;
constexpr int32_t kWindowTop = 300;
constexpr int32_t kWindowRight = 760;
constexpr int32_t kWindowBottom = 420;

// The plug-in's command list (its 26th command names the call) and the
// form with the list, shown over a new record. Kim has Alice's password.
const char* const kWindowDropsTables = R"(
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
)";

// Kim's start-up starts a process that opens the window and shows the
// form with the list.
const char* const kSameProcessStructure = R"(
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

// Kim's start-up starts a process that opens the window and shows a small
// form of its own, and starts the process of the list.
const char* const kOtherProcessStructure = R"(
table WindowHolder
    field Note alpha length 20
    form Holder
end

form-layout WindowHolder Holder
    font 3 "Liberation Sans"
    page
        field 10 10 30 120 Note font 3 size 12
    end
end

method "Window holder check"
    $window:=Open area window(560;300;760;420;8;"Drops";"KqtArea")
    $taken:=KqtAreaTakeDrops
    $list:=New process("Window drops list";32000;"Window drops list")
    Set input form([WindowHolder];"Holder")
    Add record([WindowHolder])
    Show alert("Window holder: "+Value to text($taken)+" "+Value to text(OK))
end method

method "Window drops list"
    Boolean array(aWinDropSel;3)
    Text array(aWinDropNames;3)
    aWinDropNames{1}:="Ann"
    aWinDropNames{2}:="Ben"
    aWinDropNames{3}:="Cy"
    Set input form([WindowDrops];"Drops")
    Add record([WindowDrops])
end method

method "Window holder start"
    $holder:=New process("Window holder check";32000;"Window holder check")
end method

user Kim password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Window holder start"
)";

class AreaWindowDropTest : public kqtest::AreaDragTest {
protected:
    explicit AreaWindowDropTest(const char* processes = kSameProcessStructure)
    {
        fStructureOptions = std::string(kWindowDropsTables) + processes;
    }

    // The drags of the script from the form's first row onto the middle of
    // the window, then from there onto the field; the log's items of the
    // first drag.
    std::vector<std::string> DragOntoTheWindow(const kqtest::ScreenRect& form, std::string* output, std::string* log)
    {
        // The form's window leaves the area's window free.
        EXPECT_TRUE(form.right <= kWindowLeft || form.left >= kWindowRight || form.bottom <= kWindowTop
            || form.top >= kWindowBottom)
            << *output;
        // The first row lies below the list box's 17-pixel header.
        SendInput(TwoDrags(form.left + 60, form.top + 10 + 17 + 8, (kWindowLeft + kWindowRight) / 2,
            (kWindowTop + kWindowBottom) / 2, form.left + 60, form.top + 140));
        FinishScripted(&fClient, output);
        EXPECT_EQ(output->find("runtime error"), std::string::npos) << *output;
        std::vector<std::string> items = LogItems("kq-area-events", {"80", "81", "83", "82", "1+"}, log);
        ExpectOwnDragThenDrop(&items, *log);
        return items;
    }

    // Asked first; the feedback asked of it (83) and, left to it, drawn by
    // it (81) as the mouse moves there; the drop last, once.
    static void ExpectAskedFedBackAndDropped(const std::vector<std::string>& items, const std::string& log)
    {
        ASSERT_GE(items.size(), 4U) << log;
        EXPECT_EQ(items.front(), "80") << log;
        EXPECT_EQ(items.back(), "82") << log;
        EXPECT_EQ(std::count(items.begin(), items.end(), "82"), 1) << log;
        const auto feedbackFirst = std::find(items.begin(), items.end(), "83");
        ASSERT_NE(feedbackFirst, items.end()) << log;
        EXPECT_NE(std::find(feedbackFirst, items.end(), "81"), items.end()) << log;
    }

    NativeChildProcess fClient;
};

TEST_F(AreaWindowDropTest, AnExternalWindowTakesAFormDragAndDragsOutOfItself)
{
    fQuickStart = true;
    std::string output;
    kqtest::ScreenRect form;
    ASSERT_NO_FATAL_FAILURE(StartUntilForm(&fClient, &output, "WindowDrops", &form));
    std::string log;
    const std::vector<std::string> items = DragOntoTheWindow(form, &output, &log);
    EXPECT_NE(output.find("kqclient: alert: Window drops: 0 0\n"), std::string::npos) << output;
    ExpectAskedFedBackAndDropped(items, log);
}

// The window is another process's: its process opens it and shows a form
// of its own (the receiver of the drop), and a process it starts shows
// the list. The plug-in is asked in the window's process while the other
// drags, and the drop runs in the window's process.
class AreaWindowOtherProcessTest : public AreaWindowDropTest {
protected:
    AreaWindowOtherProcessTest() : AreaWindowDropTest(kOtherProcessStructure) {}
};

TEST_F(AreaWindowOtherProcessTest, ADragOfAnotherProcessIsAskedAndDroppedInTheWindowsProcess)
{
    fQuickStart = true;
    std::string output;
    kqtest::ScreenRect form;
    ASSERT_NO_FATAL_FAILURE(StartUntilForm(&fClient, &output, "WindowDrops", &form));
    ASSERT_TRUE(ReadUntil(&fClient, "kqclient: form ready: WindowHolder\n", &output)) << output;
    std::string log;
    const std::vector<std::string> items = DragOntoTheWindow(form, &output, &log);
    EXPECT_NE(output.find("kqclient: alert: Window holder: 0 0\n"), std::string::npos) << output;
    ExpectAskedFedBackAndDropped(items, log);
}

} // namespace area_window_drop_test
