// The real kqclient, headless against kqserver serving the sample with a
// small table of the test's own: its "Framed" form shows two enterable
// text variables, each typed into through its own edit frame, and a push
// button whose method gives the first one a value of its own, pressed by
// its keyboard shortcut (Ctrl+D, the command key here) while the first is
// typed into. The method that opened the form reports what the variables
// hold once Escape ended the entry.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <string>

namespace control_edit_frames_test {

using kqtest::kEscapeKey;
using kqtest::kIdle;
using kqtest::kQuitKeys;
using kqtest::kTabKey;
using kqtest::TypedKeys;
using kqtest::WithControl;

// Kip (Alice's password) starts a process that shows the form over a new
// record and reports after it.
std::string FramedStructure()
{
    const int first = ServedSampleTest::FirstAddedMethod();
    const auto code = [first](int n) { return std::to_string(first + n); };
    return R"(
table Framed
    field Word alpha length 40
    form Framed
end

form-layout Framed Framed
    font 3 "Liberation Sans"
    page
        active 10 10 30 300 vFramedOne 0 font 3 size 12 entry code )" + code(0) + R"( events 20
        active 40 10 60 300 vFramedTwo 0 font 3 size 12 entry code )" + code(0) + R"( events 20
        active 70 10 94 100 bFramedSet 2 title Set font 3 size 12 code )" + code(1) + R"( shortcut d command
    end
end

method "Framed change"
    If(Call frame flag=20)
        vFramedEvents:=vFramedEvents+" changed"
    End if
end method

method "Framed set"
    If(Call frame flag=4)
        vFramedOne:="Zed"
    End if
end method

method "Framed start"
    $framed:=New process("Framed check";32000;"Framed check")
end method

method "Framed check"
    vFramedEvents:=""
    vFramedOne:=""
    vFramedTwo:="Hello"
    Set input form([Framed];"Framed")
    Add record([Framed])
    Show alert("Framed: one "+vFramedOne+", two "+vFramedTwo+","+vFramedEvents)
end method

user Kip password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Framed start"
)";
}

class ControlEditFramesTest : public ServedSampleTest {
protected:
    ControlEditFramesTest() { fStructureOptions = FramedStructure(); }
};

TEST_F(ControlEditFramesTest, EachObjectTypesIntoItsOwnFrame)
{
    fQuickStart = true;
    struct Case {
        const char* name;
        std::string keys;   // once the form waits for input
        const char* alert;
    };
    // Each case opens the form anew over a new record, which Escape leaves
    // unsaved; the variables keep what was stored into them.
    const Case cases[] = {
        // The first object is typed into; the button's method gives its
        // variable another value, which its frame then shows: leaving it
        // stores nothing more (no data-change event).
        {"a method's value", TypedKeys("ab") + WithControl(TypedKeys("d")) + kIdle + kTabKey + kEscapeKey,
            "Framed: one Zed, two Hello,"},
        // Typed text left by the Tab key is stored and heard as a change.
        {"typed and left", TypedKeys("ab") + kTabKey + kEscapeKey, "Framed: one ab, two Hello, changed"},
        // The Tab key selects the whole text: typing replaces it.
        {"entered by the Tab key", kTabKey + TypedKeys("X") + kTabKey + kEscapeKey,
            "Framed: one , two X, changed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = RunInReadyForm("Kip", "Framed", c.keys + kQuitKeys);
        ExpectLinesAndNoError(output, {std::string("alert: ") + c.alert});
    }
}

} // namespace control_edit_frames_test
