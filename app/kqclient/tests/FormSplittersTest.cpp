// The real kqclient, headless against the served sample, drags a form's
// splitter: the Cities menu's "Split salaries" (Ctrl+D) opens the salaries
// form, whose vertical splitter stands between a left pane that grows and
// a right pane that grows from its left edge, with a Mark button that
// neither moves nor grows on its right. A press on the splitter, moves
// and the release drag it; the splitter's method notes the objects'
// rectangles (Get object rectangle) after each move, and Escape ends the
// entry, after which the sample's method shows them and the splitter's
// variable, its offset. A drag further than the right pane's minimum
// width stops there. The window shrinks no further than its objects allow
// (the Mark button, which neither moves nor grows, stays whole). The frame
// after a drag matches the golden image
// tests/data/kqclient-form-splitter.png.
//
// A method that changes a splitter's variable moves the splitter at the
// next refresh, as a drag would, within the same limits.
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <fstream>
#include <string>

namespace formsplitters {

class FormSplittersTest : public ServedSampleTest {};

// Ctrl+D chooses Cities > Split salaries; Escape ends the entry; Ctrl+Q
// ends the program.
const char* const kSplitSalaries = "keydown 17\nkey 68 100\nkeyup 17\n";
const char* const kEscape = "key 27 27\n";
const char* const kQuit = "keydown 17\nkey 81 113\nkeyup 17\n";

// The Slides form is the salaries form's layout; its timer sets the
// splitter's variable once per tick and notes, on the next tick, the
// rectangles and the variable the refresh between them left; at the end
// the entry is accepted and the notes shown.
std::string SlidesStructure()
{
    const int first = ServedSampleTest::FirstAddedMethod();
    return R"(
table Slides
    field Word alpha length 40
    form Entry method )" + std::to_string(first) + R"(
end

form-layout Slides Entry
    font 3 "Liberation Sans"
    page
        active 10 10 110 150 vSlideLeft 1 font 3 size 12 resize 2
        active 10 150 110 156 vSlide 29
        active 10 156 60 300 vSlideRight 1 font 3 size 12 resize 2
        active 70 170 100 240 bSlideMark 2 title Mark
    end
end

method "Slides form"
    Case of
        When(Call frame flag=1)
            vSlideStep:=0
            vSlideLog:=""
            Set form timer(2)
        When(Call frame flag=27)
            vSlideStep:=vSlideStep+1
            If(vSlideStep>1)
                Get object rectangle(*;"vSlide";$left;$top;$right;$bottom)
                vSlideLog:=vSlideLog+"; splitter "+Value to text($left)+" "+Value to text($right)
                Get object rectangle(*;"vSlideLeft";$left;$top;$right;$bottom)
                vSlideLog:=vSlideLog+" L "+Value to text($right)
                Get object rectangle(*;"vSlideRight";$left;$top;$right;$bottom)
                vSlideLog:=vSlideLog+" R "+Value to text($left)
                Get object rectangle(*;"bSlideMark";$left;$top;$right;$bottom)
                vSlideLog:=vSlideLog+" M "+Value to text($left)+" "+Value to text($right)
                vSlideLog:=vSlideLog+" = "+Value to text(vSlide)
            End if
            Case of
                When(vSlideStep=1)
                    vSlide:=40
                When(vSlideStep=2)
                    vSlide:=20
                When(vSlideStep=3)
                    vSlide:=500
                When(vSlideStep=4)
                    vSlide:=-300
                When(vSlideStep=5)
                    vSlide:=vSlide+7
                    vSlide:=vSlide-7
                When(vSlideStep=6)
                    Accept entry
            End case
    End case
end method

method "Slides start"
    $sliding:=New process("Slides check";32000;"Slides check")
end method

method "Slides check"
    vSlideLeft:="Left pane"
    vSlideRight:="Right pane"
    vSlide:=0
    Set input form([Slides];"Entry")
    Add record([Slides])
    Show alert("Slides"+vSlideLog)
end method

user Kim password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Slides start"
)";
}

class SplitterVariableTest : public ServedSampleTest {
protected:
    SplitterVariableTest() { fStructureOptions = SlidesStructure(); }
};

} // namespace formsplitters

using formsplitters::FormSplittersTest;
using formsplitters::SplitterVariableTest;

// The splitter moves by what its variable changed: 40 right, 20 back, as
// far right as the Mark button allows (59: the variable then holds 59),
// as far left as the form allows (one pixel inside the left pane's left
// edge plus its width: -129), and not at all when the variable ends as it
// was.
TEST_F(SplitterVariableTest, ASplitterFollowsItsVariableAtTheNextRefresh)
{
    fQuickStart = true;
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {}, "Kim", "alice-pw"));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: alert: Slides", &output)) << output;
    SendInput(formsplitters::kQuit);
    FinishScripted(&client, &output);
    // Each step: the splitter's left and right, the left pane's right
    // edge, the right pane's left edge, the Mark button's left and right,
    // and the variable.
    const char* const expected = "kqclient: alert: Slides"
                                 "; splitter 190 196 L 190 R 196 M 210 280 = 40"
                                 "; splitter 170 176 L 170 R 176 M 190 260 = 20"
                                 "; splitter 209 215 L 209 R 215 M 229 299 = 59"
                                 "; splitter 21 27 L 21 R 27 M 41 111 = -129"
                                 "; splitter 21 27 L 21 R 27 M 41 111 = -129\n";
    EXPECT_NE(output.find(expected), std::string::npos) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
}

// The form lies at (20, 60) on the screen: the splitter (x 150 to 156, y 10
// to 110 in the form) from x 170, the Mark button (x 170 to 240) on its
// right. The right pane may shrink to 10 pixels, but the Mark button,
// carried along, stops one pixel inside the form's right edge (300): the
// splitter goes at most 59 pixels right.
TEST_F(FormSplittersTest, ADraggedSplitterMovesAndGrowsTheObjectsAroundIt)
{
    fQuickStart = true;
    struct Case {
        const char* name;
        const char* drag;
        const char* alert;
    };
    const Case cases[] = {
        {"40 pixels right in two moves", "press 173 110\nmove 193 110\nmove 213 110\nrelease 213 110\n",
            "Split: left 10 190, splitter 190 196, right 196 300, mark 210 280; offset 40"},
        {"30 left, then back 10", "press 173 110\nmove 143 112\nmove 153 112\nrelease 153 112\n",
            "Split: left 10 130, splitter 130 136, right 136 300, mark 150 220; offset -20"},
        {"past the limit", "press 173 110\nmove 273 110\nrelease 273 110\n",
            "Split: left 10 209, splitter 209 215, right 215 300, mark 229 299; offset 59"},
        {"a press without a move", "press 173 110\nrelease 173 110\n", "Split: not moved; offset 0"},
        // The grow box (the content's bottom right corner, 320 by 170)
        // dragged far up and left: the window keeps the Mark button whole,
        // so the form is 240 wide, the right pane shrunk to end there.
        {"after the window shrank as far as it may",
            "press 316 166\nmove 150 120\nrelease 150 120\npress 173 110\nmove 143 112\nmove 153 112\nrelease 153 112\n",
            "Split: left 10 130, splitter 130 136, right 136 240, mark 150 220; offset -20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The drag waits for the form: pressed before its window is there,
        // it would go to the environment behind.
        const std::string output = RunScriptedInForm(formsplitters::kSplitSalaries, "Salaries",
            std::string(c.drag) + formsplitters::kEscape + formsplitters::kQuit);
        EXPECT_NE(output.find(std::string("kqclient: alert: ") + c.alert + "\n"), std::string::npos) << output;
        EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    }
}

TEST_F(FormSplittersTest, TheFormAfterADragMatchesItsGoldenImage)
{
    fQuickStart = true;
    // Drawn the same on every run: no pixel may move a channel by more than 48.
    constexpr ImageTolerance kTolerance = kDrawingTolerance;
    const std::string shot = fFolder + "/split.png";
    const std::string output = RunScriptedInForm(formsplitters::kSplitSalaries, "Salaries",
        "press 173 110\nmove 213 110\nrelease 213 110\nscreenshot " + shot + "\n" + formsplitters::kEscape
            + formsplitters::kQuit);
    EXPECT_NE(output.find("offset 40"), std::string::npos) << output;
    const std::string mismatch = CompareScreenshot(shot, std::string(KQ_TEST_DATA_DIR) + "/kqclient-form-splitter.png",
        std::string(KQ_TEST_OUTPUT_DIR) + "/kqclient-form-splitter-actual.png", kTolerance);
    EXPECT_TRUE(mismatch.empty()) << mismatch << "\n" << output;
}
