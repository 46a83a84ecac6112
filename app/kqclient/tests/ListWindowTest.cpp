// The list window's own scrolling and its OK button, in the built
// kqclient against the built kqserver serving the sample with a small
// table of the test's own. Thirty rolls, made by the first run, ("Roll 01" to "Roll 30") are
// listed in the table's "Rows" list form, twelve rows of 20 pixels to a
// page under a header of 24 that holds an OK button; the window shows the
// list's vertical scroll bar right of the rows. The wheel, the bar's
// arrows, its track and its thumb scroll the rows by whole rows, as far as
// the last roll at the bottom of the page; a click on the first row shown
// then highlights it, which the method reads once the list ends (the
// window with the bar scrolled matches tests/data/kqclient-list-window-
// scrolled.png). The table's Code is mandatory and no roll has one: the OK
// button ends the list accepted all the same (the record the table holds
// is none the list enters).
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <string>

namespace list_window_test {

using kqtest::kEscapeKey;
using kqtest::kIdle;
using kqtest::kQuitKeys;
using kqtest::PointerLine;

// Kim (Alice's password) starts a process that lists the rolls.
const char* const kRollsStructure = R"(
table Rolls
    field Word alpha length 20
    field Code alpha length 8 mandatory
    form Rows list-lines 24 44
end

form-layout Rolls Rows
    font 3 "Liberation Sans"
    page
        text 2 8 20 200 "Rolls" font 3 size 12 style 1
        active 1 220 22 280 bOK 2 title OK
        field 26 8 42 200 Word font 3 size 12
    end
end

method "Rolls start"
    $rolls:=New process("Rolls check";32000;"Rolls check")
end method

method "Rolls check"
    If(Records in table([Rolls])=0)
        For($i;1;30)
            Prepare new record([Rolls])
            If($i<10)
                [Rolls]Word:="Roll 0"+Value to text($i)
            Else
                [Rolls]Word:="Roll "+Value to text($i)
            End if
            Save record([Rolls])
        End for
    End if
    Select all records([Rolls])
    Sort by fields([Rolls]Word)
    First record([Rolls])
    Set output form([Rolls];"Rows")
    Modify selection([Rolls];*)
    $ok:=OK
    $first:="none"
    Highlight to set([Rolls];"$shown")
    If(Records in set("$shown")>0)
        Use set("$shown")
        First record([Rolls])
        $first:=[Rolls]Word
    End if
    Show alert("Rolls OK: "+Value to text($ok)+"; highlighted: "+$first)
end method

user Kim password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Rolls start"
)";

// Where things are on the screen (global coordinates): the window's
// content starts at (20, 60) below the menu bar; the rows start 24 pixels
// down it, 20 pixels each, twelve of them; the bar stands right of the
// form's 280 pixels, from the content's top to its bottom (264 down).
constexpr int kLeft = 20;
constexpr int kTop = 60;
constexpr int kRowsTop = kTop + 24;
constexpr int kRowHeight = 20;
constexpr int kBarLeft = kLeft + 280;
constexpr int kBarMiddle = kBarLeft + 8;

// A verb at a place of the window's content.
std::string At(const char* verb, int h, int v)
{
    return PointerLine(verb, kLeft + h, kTop + v);
}

// A click on the first row shown, then the list ends with Escape.
std::string ClickFirstRowAndEnd()
{
    return PointerLine("click", kLeft + 60, kRowsTop + kRowHeight / 2) + kIdle + kEscapeKey;
}

std::string Wheel(int delta)
{
    return "wheel " + std::to_string(kLeft + 150) + " " + std::to_string(kRowsTop + 60) + " " + std::to_string(delta)
        + "\n";
}

class ListWindowTest : public ServedSampleTest {
protected:
    ListWindowTest() { fStructureOptions = kRollsStructure; }

    // Lists the rolls, hands the script to the list once it shows, and
    // answers the program's output to its end.
    std::string RunList(const std::string& script)
    {
        NativeChildProcess client;
        std::string output;
        if (!StartScripted(&client, &output, {}, "Kim", "alice-pw"))
            return output;
        EXPECT_TRUE(ReadUntil(&client, "kqclient: form ready: Rolls\n", &output)) << output;
        SendInput(script + kIdle + kQuitKeys);
        FinishScripted(&client, &output);
        EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
        return output;
    }
};

TEST_F(ListWindowTest, TheWheelAndTheBarScrollTheRowsByWholeRows)
{
    fQuickStart = true;
    // The rows area's bar runs from the content's top (its up arrow) to
    // its bottom (the down arrow, 16 pixels); its track lies between, 232
    // pixels, where the thumb (92 pixels for a page of 240 of the 600 the
    // rows take) travels 140 pixels for the 360 there are to scroll.
    const int barBottom = 24 + 12 * kRowHeight;
    struct Case {
        const char* name;
        std::string scroll;
        const char* first;
    };
    const Case cases[] = {
        {"three notches down", Wheel(-120) + Wheel(-120) + Wheel(-120), "Roll 04"},
        {"a turn of less than a notch", Wheel(-40), "Roll 02"},
        {"down past the top again", Wheel(-240) + Wheel(600), "Roll 01"},
        {"the down arrow twice", At("click", kBarMiddle - kLeft, barBottom - 8) + At("click", kBarMiddle - kLeft, barBottom - 8),
            "Roll 03"},
        {"the down arrow, then the up arrow", At("click", kBarMiddle - kLeft, barBottom - 8) + At("click", kBarMiddle - kLeft, 8),
            "Roll 01"},
        {"the track below the thumb: a page", At("click", kBarMiddle - kLeft, barBottom - 30), "Roll 13"},
        {"the track twice: as far as the last roll", At("click", kBarMiddle - kLeft, barBottom - 30)
                + At("click", kBarMiddle - kLeft, barBottom - 30),
            "Roll 19"},
        {"the thumb dragged to the bottom", At("press", kBarMiddle - kLeft, 30) + At("move", kBarMiddle - kLeft, 150)
                + At("move", kBarMiddle - kLeft, 400) + At("release", kBarMiddle - kLeft, 400),
            "Roll 19"},
        {"the thumb dragged 75 pixels: 193 of 360", At("press", kBarMiddle - kLeft, 30)
                + At("move", kBarMiddle - kLeft, 60) + At("move", kBarMiddle - kLeft, 30 + 75)
                + At("release", kBarMiddle - kLeft, 30 + 75),
            "Roll 10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = RunList(c.scroll + ClickFirstRowAndEnd());
        EXPECT_NE(output.find(std::string("kqclient: alert: Rolls OK: 0; highlighted: ") + c.first + "\n"),
            std::string::npos)
            << output;
    }
}

TEST_F(ListWindowTest, TheListShowsItsBarScrolled)
{
    fQuickStart = true;
    const std::string shot = fFolder + "/list-window.png";
    const std::string output = RunList(Wheel(-600) + PointerLine("move", 900, 700) + kIdle + "screenshot " + shot
        + "\n" + kEscapeKey);
    EXPECT_NE(output.find("kqclient: alert: Rolls OK: 0; highlighted: none\n"), std::string::npos) << output;
    ExpectGolden(shot, "kqclient-list-window-scrolled");
}

TEST_F(ListWindowTest, TheOKButtonEndsTheListAcceptedWhateverTheTablesRecordLacks)
{
    fQuickStart = true;
    // A row clicked first: the list shows its record highlighted, and the
    // table's mandatory Code is empty in every record.
    const std::string output = RunList(PointerLine("click", kLeft + 60, kRowsTop + kRowHeight + kRowHeight / 2)
        + kIdle + PointerLine("click", kLeft + 250, kTop + 11));
    EXPECT_NE(output.find("kqclient: alert: Rolls OK: 1; highlighted: Roll 02\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("mandatory"), std::string::npos) << output;
}

} // namespace list_window_test
