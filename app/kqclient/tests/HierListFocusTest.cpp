// A hierarchical list gets and loses the keys as a focus, in the built
// kqclient against the built kqserver serving the tests' order book with a
// table of the test's own: a press on the list's first item gives it the
// keys (its method hears 15, then the click 4), the edit menu's Select All
// (Ctrl+A) selects every item of the list, which allows several, and a
// press on the form's field takes the keys from it (14). An item whose
// text does not fit its row shows the whole text as a tip while the mouse
// rests over it.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <string>

namespace hier_list_focus_test {

using namespace kqtest;

std::string NotesStructure()
{
    const int first = ServedSampleTest::FirstAddedMethod();
    return R"(
table Notes
    field Text alpha length 20
    form In
end

form-layout Notes In
    font 3 "Liberation Sans"
    page
        hier-list 8 8 108 208 hNotes font 3 size 12 code )" + std::to_string(first) + R"( events 4,14,15
        field 116 8 134 208 Text font 3 size 12 entry
    end
end

method "Notes list"
    Case of
        When(Call frame flag=15)
            vNoteEvents:=vNoteEvents+" got"
        When(Call frame flag=14)
            vNoteEvents:=vNoteEvents+" lost"
        When(Call frame flag=4)
            vNoteEvents:=vNoteEvents+" click"
    End case
end method

method "Notes start"
    $notes:=New process("Notes check";32000;"Notes check")
end method

method "Notes check"
    hNotes:=New list
    Append to list(hNotes;"One";1)
    Append to list(hNotes;"Two";2)
    Append to list(hNotes;"Three";3)
    Append to list(hNotes;"Four, a note far too long for its row";4)
    Set list properties(hNotes;0;0;0;1=0;1=1;1=0)
    vNoteEvents:=""
    Set input form([Notes];"In")
    Add record([Notes])
    Longint array(aMarked;0)
    Selected list items(hNotes;aMarked)
    Show alert("Note events:"+vNoteEvents+"; selected "+Value to text(Array size(aMarked)))
    Clear list(hNotes)
end method

user Kim password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Notes start"
)";
}

class HierListFocusTest : public ServedSampleTest {
protected:
    HierListFocusTest() { fStructureOptions = NotesStructure(); }
};

TEST_F(HierListFocusTest, AListGetsAndLosesTheKeysAndSelectsAllItsItems)
{
    fQuickStart = true;
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {}, "Kim", "alice-pw"));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: Notes\n", &output)) << output;
    // The form's window lies at (20, 60): the list's first row, then the
    // field below the list.
    SendInput("click 60 78\n" + WithControl(TypedKeys("a")) + kIdle + "click 80 185\n" + PointerLine("move", 60, 132));
    // The fourth item's text does not fit its row: resting over it shows
    // the whole text.
    ASSERT_TRUE(ReadUntil(&client, "kqclient: tip shown: Four, a note far too long for its row\n", &output)) << output;
    SendInput(kEscapeKey + kQuitWhenIdle);
    FinishScripted(&client, &output);
    EXPECT_NE(output.find("kqclient: alert: Note events: got click lost; selected 4\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
}

} // namespace hier_list_focus_test
