// The real kqclient, headless against kqserver serving the sample with a
// small table of the test's own: its "Picks" form has a note and a word,
// and the word offers a choice list when Tab enters it. An item chosen
// in the program's chooser is validated at once: the word's method hears
// the data change (20) before the focus leaves, so that even an entry
// cancelled right after the choice has heard it.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/SteppedSampleTest.h"

#include <gtest/gtest.h>

#include <string>

namespace choice_validation_test {

using namespace kqtest;

// Pia (Alice's password) starts a process that shows the form over a new
// record and reports the events the word heard.
std::string PicksStructure()
{
    const int first = ServedSampleTest::FirstAddedMethod();
    const auto code = [first](int n) { return std::to_string(first + n); };
    return R"(
table Picks
    field Note alpha length 40
    field Word alpha length 40
    form Picks
end

choice-list Fruits Apple Cherry Plum

form-layout Picks Picks
    font 3 "Liberation Sans"
    page
        field 10 10 30 300 Note font 3 size 12 entry
        field 40 10 60 300 Word font 3 size 12 entry choices Fruits code )" + code(0) + R"( events 14,20
    end
end

method "Pick word"
    $event:=Call frame flag
    If(($event=14) | ($event=20))
        vPickEvents:=vPickEvents+" "+Value to text($event)+"="+[Picks]Word
    End if
end method

method "Pick start"
    $picks:=New process("Pick check";32000;"Pick check")
end method

method "Pick check"
    vPickEvents:=""
    Set input form([Picks];"Picks")
    Add record([Picks])
    Show alert("Picks:"+vPickEvents+", OK "+Value to text(OK))
end method

user Pia password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Pick start"
)";
}

class ChoiceValidationTest : public stepped_sample_test::SteppedSampleTest {
protected:
    ChoiceValidationTest() { fStructureOptions = PicksStructure(); }
};

TEST_F(ChoiceValidationTest, AChosenItemIsValidatedAtOnce)
{
    fQuickStart = true;
    struct Case {
        const char* name;
        std::string afterChoice;   // the form's keys once the chooser closed
        const char* alert;
    };
    const Case cases[] = {
        // The change is heard as the item is chosen; leaving then has
        // nothing new to validate.
        {"left by Tab", kTabKey + kEscapeKey, "Picks: 20=Cherry 14=Cherry, OK 0"},
        {"cancelled at once", kEscapeKey, "Picks: 20=Cherry, OK 0"},
        // The caret stands after the choice: typing goes on after it.
        {"typed after the choice", TypedKeys("s") + kTabKey + kEscapeKey, "Picks: 20=Cherry 14=Cherry 20=Cherrys, OK 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool allRan = false;
        const std::string output = RunSteps(
            {
                {"kqclient: form ready: Picks\n", kTabKey},
                {"kqclient: dialog shown: GetEnumList at", kDownKey + kReturnKey + c.afterChoice,
                    /*answersDialog=*/true},
                {"kqclient: alert: Picks", kQuitWhenIdle},
            },
            "Pia", "alice-pw", &allRan);
        EXPECT_TRUE(allRan) << output;
        ExpectLinesAndNoError(output, {std::string("alert: ") + c.alert});
        TearDown();
        SetUp();
    }
}

} // namespace choice_validation_test
