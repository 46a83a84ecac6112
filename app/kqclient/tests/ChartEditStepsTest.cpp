// The chart area's edit steps through kqclient against the built kqserver:
// a method makes objects in an offscreen area and runs the area's menu
// commands on them (ChartDoCommand with the codes of the Arrange and Edit
// menus). Arrange > Align to Grid puts each selected object's top left
// corner on the nearest point of the grid (a point), the undo puts them
// back and the redo on the grid again; objects on the grid already make no
// step. In a text open for editing, Cut takes the selected characters onto
// the clipboard, the undo puts them back selected (the clipboard keeps
// them) and the redo cuts them again; Paste puts the clipboard's text in
// place of the selection, the undo takes it away and the redo pastes it
// again; Copy puts the selection on the clipboard and the undo gives the
// clipboard its text before, the redo the copied text again. Each text is
// read back by a copy of the whole text. The page rectangle counts from the
// rulers' zero point; an area that is not there gives the area error (1)
// and -32000 in every answer of the preferences, the document size and the
// page rectangle, and its preferences set give the area error too. A new
// area's preferences set by a method read back as set: a value above 0
// turns a switch on, 0 off, one below 0 leaves it; a chart type not of
// the module's is not taken.
#include "app/kqclient/tests/ChartPluginLine.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <string>

namespace chart_edit_steps_test {

const char* const kMethods = R"kq(
method "Whole text"
    ChartSetTextSelection(vEdArea;-3;0;32000)
    ChartDoCommand(vEdArea;2004)
    $0:=Text from clipboard
end method

method "Corner of"
    ChartGetObjectBounds(vEdArea;$1;$left;$top;$right;$bottom)
    $0:=Value to text(Round($left;2))+" "+Value to text(Round($top;2))+" "+Value to text(Round($right-$left;2))
end method

method "Chart edit steps check"
    vEdText:=""
    vEdArea:=ChartNewOffscreenArea
    $box:=ChartNewRectangle(vEdArea;20.3;30.6;120.3;90.6;0)
    $frame:=ChartNewRectangle(vEdArea;200.7;40.2;260.7;80.2;0)
    ChartSelectObjects(vEdArea;-1;1)
    ChartDoCommand(vEdArea;24007)
    $r:="Grid: "+Value to text(ChartLastError(vEdText))+" "+Corner of($box)+", "+Corner of($frame)
    ChartDoCommand(vEdArea;2001)
    $r:=$r+"; undone "+Corner of($box)+", "+Corner of($frame)
    ChartDoCommand(vEdArea;2001)
    $r:=$r+"; redone "+Corner of($box)
    ChartDoCommand(vEdArea;24007)
    ChartDoCommand(vEdArea;2001)
    $r:=$r+"; again "+Corner of($box)
    Show alert($r)
    $note:=ChartNewText(vEdArea;10;200;300;240;"Plotwell notes")
    ChartSetTextSelection(vEdArea;$note;0;9)
    Set text to clipboard("before")
    ChartDoCommand(vEdArea;2003)
    $r:="Cut: "+Value to text(ChartLastError(vEdText))+" ["+Text from clipboard+"]"
    ChartDoCommand(vEdArea;2001)
    ChartGetTextSelection(vEdArea;$start;$end)
    $r:=$r+"; undone "+Value to text($start)+" "+Value to text($end)+" ["+Text from clipboard+"]"
    ChartDoCommand(vEdArea;2001)
    ChartGetTextSelection(vEdArea;$start;$end)
    $r:=$r+"; redone "+Value to text($start)+" "+Value to text($end)+" ["+Whole text+"]"
    Show alert($r)
    Set text to clipboard("Big ")
    ChartSetTextSelection(vEdArea;-3;0;0)
    ChartDoCommand(vEdArea;2005)
    ChartGetTextSelection(vEdArea;$start;$end)
    $r:="Paste: "+Value to text(ChartLastError(vEdText))+" "+Value to text($start)+" "+Value to text($end)
    ChartDoCommand(vEdArea;2001)
    ChartGetTextSelection(vEdArea;$start;$end)
    $r:=$r+"; undone "+Value to text($start)+" "+Value to text($end)
    ChartDoCommand(vEdArea;2001)
    ChartGetTextSelection(vEdArea;$start;$end)
    $r:=$r+"; redone "+Value to text($start)+" "+Value to text($end)+" ["+Whole text+"]"
    Set text to clipboard("Big ")
    ChartSetTextSelection(vEdArea;-3;0;0)
    ChartDoCommand(vEdArea;2005)
    ChartDoCommand(vEdArea;2001)
    $r:=$r+"; taken back ["+Whole text+"]"
    Show alert($r)
    Set text to clipboard("kept")
    ChartSetTextSelection(vEdArea;-3;0;5)
    ChartDoCommand(vEdArea;2004)
    $r:="Copy: "+Value to text(ChartLastError(vEdText))+" ["+Text from clipboard+"]"
    ChartDoCommand(vEdArea;2001)
    $r:=$r+"; undone ["+Text from clipboard+"]"
    ChartDoCommand(vEdArea;2001)
    $r:=$r+"; redone ["+Text from clipboard+"]"
    ChartGetPageRect(vEdArea;0;$l;$t;$rt;$b)
    $r:=$r+"; page "+Value to text(ChartLastError(vEdText))+" "+Value to text($l)+" "+Value to text($t)+" "+Value to text($rt)+" "+Value to text($b)
    ChartDeleteOffscreenArea(vEdArea)
    Show alert($r)
    Chart unanswered check
    Quit
end method

method "Chart unanswered check"
    $r:="Unanswered:"
    ChartGetPreferences(999;$a;$b;$c;$d)
    $r:=$r+" preferences "+Value to text(ChartLastError(vEdText))+" "+Value to text($a)+" "+Value to text($b)+" "+Value to text($c)+" "+Value to text($d)
    ChartGetDocumentSize(999;$w;$h)
    $r:=$r+"; size "+Value to text(ChartLastError(vEdText))+" "+Value to text($w)+" "+Value to text($h)
    ChartGetPageRect(999;0;$l;$t;$rt;$bt)
    $r:=$r+"; page "+Value to text(ChartLastError(vEdText))+" "+Value to text($l)+" "+Value to text($t)+" "+Value to text($rt)+" "+Value to text($bt)
    ChartSetPreferences(999;1;1;4;1)
    $r:=$r+"; set "+Value to text(ChartLastError(vEdText))
    Show alert($r)
    $r:="Preferences:"
    vEdArea:=ChartNewOffscreenArea
    ChartGetPreferences(vEdArea;$a;$b;$c;$d)
    $r:=$r+" new "+Value to text($a)+" "+Value to text($b)+" "+Value to text($c)+" "+Value to text($d)
    ChartSetPreferences(vEdArea;1;5;4;1)
    $e:=ChartLastError(vEdText)
    ChartGetPreferences(vEdArea;$a;$b;$c;$d)
    $r:=$r+"; set "+Value to text($e)+" "+Value to text($a)+" "+Value to text($b)+" "+Value to text($c)+" "+Value to text($d)
    ChartSetPreferences(vEdArea;-1;0;9;-2)
    $e:=ChartLastError(vEdText)
    ChartGetPreferences(vEdArea;$a;$b;$c;$d)
    $r:=$r+"; kept "+Value to text($e)+" "+Value to text($a)+" "+Value to text($b)+" "+Value to text($c)+" "+Value to text($d)
    ChartSetPreferences(vEdArea;0;-1;103;0)
    ChartGetPreferences(vEdArea;$a;$b;$c;$d)
    $r:=$r+"; again "+Value to text($a)+" "+Value to text($b)+" "+Value to text($c)+" "+Value to text($d)
    ChartDeleteOffscreenArea(vEdArea)
    Show alert($r)
end method

user Dana password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Chart edit steps check"
)kq";

class ChartEditStepsTest : public ServedSampleTest {
protected:
    ChartEditStepsTest()
    {
        fStructureOptions = kqtest::ChartPluginLine(106, { { 10, "ChartNewOffscreenArea" }, { 12, "ChartGetPageRect" },
                                { 11, "ChartDeleteOffscreenArea" }, { 13, "ChartLastError" }, { 19, "ChartDoCommand" },
                                { 58, "ChartNewText" }, { 60, "ChartNewRectangle" }, { 68, "ChartGetObjectBounds" },
                                { 75, "ChartSelectObjects" }, { 100, "ChartGetTextSelection" },
                                { 101, "ChartSetTextSelection" }, { 104, "ChartGetPreferences" }, { 105, "ChartSetPreferences" },
                                { 106, "ChartGetDocumentSize" } })
            + kMethods;
        fQuickStart = true;
    }
};

TEST_F(ChartEditStepsTest, GridAndClipboardEditsAreStepsTheUndoTakesBackAndGivesAgain)
{
    int32_t status = -1;
    const std::string output = RunClient("Dana", "alice-pw", &status);
    EXPECT_EQ(status, 0) << output;
    ExpectLinesAndNoError(output, {
        // The corners on whole points (the widths kept); back where they
        // were; on the grid again. On the grid already: no step, so the
        // undo takes the first snap's redo back.
        "alert: Grid: 0 20 31 100, 201 40 60; undone 20.3 30.6 100, 200.7 40.2 60; redone 20 31 100; again 20.3 30.6 100",
        // "Plotwell " cut; put back selected (the clipboard keeping it);
        // cut again.
        "alert: Cut: 0 [Plotwell ]; undone 0 9 [Plotwell ]; redone 0 0 [notes]",
        // Pasted before "notes", the caret after it; taken away; pasted
        // again; a paste the undo takes back leaves the text as it was.
        "alert: Paste: 0 4 4; undone 0 0; redone 4 4 [Big notes]; taken back [Big notes]",
        // The copy's clipboard, the one before it, the copy's again.
        // The page from the rulers' zero point, its top-left corner: three
        // pages of 576 points across and two of 756 down.
        "alert: Copy: 0 [Big n]; undone [kept]; redone [Big n]; page 0 0 0 1728 1512",
        // An area that is not there answers nothing (-32000) and 1.
        "alert: Unanswered: preferences 1 -32000 -32000 -32000 -32000; size 1 -32000 -32000; page 1 -32000 -32000 "
        "-32000 -32000; set 1",
        // All off and no type; 5 turns the alert on; below 0 leaves the
        // print order and the save question, 0 turns the alert off, type 9
        // is none of the module's; the type 103 is.
        "alert: Preferences: new 0 0 0 0; set 0 1 1 4 1; kept 0 1 0 4 1; again 0 0 103 0"});
}

} // namespace chart_edit_steps_test
