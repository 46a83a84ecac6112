// The real kqclient, headless against kqserver serving the sample with a
// small table of the test's own: its "Ruled" form shows four enterable
// text variables, the first with an entry filter of two places ("##"),
// the third with a filter of digits ("&9"), the fourth several lines high
// and holding "abc". The methods of the first three note the focus
// events (15, 14) they hear; Return accepts the record and the method that
// opened the form reports what the variables hold and what was noted.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace control_entry_rules_test {

using kqtest::kReturnKey;
using kqtest::kQuitKeys;
using kqtest::kTabKey;
using kqtest::TypedKeys;

// Rex (Alice's password) starts a process that shows the form over a new
// record and reports after it.
std::string RuledStructure()
{
    const int first = ServedSampleTest::FirstAddedMethod();
    const auto code = [first](int n) { return std::to_string(first + n); };
    return R"(
table Ruled
    field Word alpha length 40
    form Ruled
end

form-layout Ruled Ruled
    font 3 "Liberation Sans"
    page
        active 10 10 30 300 vRuleCode 0 font 3 size 12 entry filter "##" code )" + code(0) + R"( events 14,15
        active 40 10 60 300 vRuleNext 0 font 3 size 12 entry code )" + code(1) + R"( events 14,15
        active 70 10 90 300 vRuleDigit 0 font 3 size 12 entry filter &9 code )" + code(2) + R"( events 14,15
        active 100 10 160 300 vRuleNote 0 font 3 size 12 entry
    end
end

method "Ruled code"
    $event:=Call frame flag
    If(($event=14) | ($event=15))
        vRuleEvents:=vRuleEvents+" c"+Value to text($event)
    End if
end method

method "Ruled next"
    $event:=Call frame flag
    If(($event=14) | ($event=15))
        vRuleEvents:=vRuleEvents+" n"+Value to text($event)
    End if
end method

method "Ruled digits"
    $event:=Call frame flag
    If(($event=14) | ($event=15))
        vRuleEvents:=vRuleEvents+" d"+Value to text($event)
    End if
end method

method "Ruled start"
    $ruled:=New process("Ruled check";32000;"Ruled check")
end method

method "Ruled check"
    vRuleEvents:=""
    vRuleCode:=""
    vRuleNext:=""
    vRuleDigit:=""
    vRuleNote:="abc"
    Set input form([Ruled];"Ruled")
    Add record([Ruled])
    Show alert("Ruled:"+vRuleEvents+", code "+vRuleCode+", next "+vRuleNext+", digits "+vRuleDigit+", note "+vRuleNote)
end method

user Rex password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Ruled start"
)";
}

// One case: the keys typed once the form waits for input, and the alert
// the method that opened it shows after.
struct Case {
    const char* name;
    std::string keys;
    const char* alert;
};

class ControlEntryRulesTest : public ServedSampleTest {
protected:
    ControlEntryRulesTest() { fStructureOptions = RuledStructure(); }

    // Each case opens the form anew over a new record.
    void RunCases(const std::vector<Case>& cases)
    {
        fQuickStart = true;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const std::string output = RunInReadyForm("Rex", "Ruled", c.keys + kQuitKeys);
            ExpectLinesAndNoError(output, {std::string("alert: ") + c.alert});
        }
    }
};

// A filter whose last place is filled ends the entry there: the value is
// taken and the focus goes on to the next object, which takes the rest of
// the typing. A filter without places (a class of characters) never ends
// the entry by itself.
TEST_F(ControlEntryRulesTest, AFilledFilterEndsTheEntryAndTheNextObjectTakesTheKeys)
{
    RunCases({
        {"both places typed", TypedKeys("12xy") + kReturnKey, "Ruled: c15 c14 n15 n14, code 12, next xy, digits , note abc"},
        {"a class of digits", kTabKey + kTabKey + TypedKeys("1234") + kReturnKey,
            "Ruled: c15 c14 n15 n14 d15 d14, code , next , digits 1234, note abc"},
    });
}

// Entered by Tab, a one-line text is selected whole, so that typing
// replaces it; a text of several lines keeps its caret (at its start the
// first time), so that typing goes in there.
TEST_F(ControlEntryRulesTest, TabSelectsAOneLineTextWholeAndKeepsTheCaretOfSeveralLines)
{
    RunCases({
        {"several lines", kTabKey + kTabKey + kTabKey + TypedKeys("x") + kTabKey + kReturnKey,
            "Ruled: c15 c14 n15 n14 d15 d14 c15 c14, code , next , digits , note xabc"},
        {"one line", kTabKey + TypedKeys("ab") + kTabKey + kTabKey + kTabKey + kTabKey + TypedKeys("c") + kReturnKey,
            "Ruled: c15 c14 n15 n14 d15 d14 c15 c14 n15 n14, code , next c, digits , note abc"},
    });
}

} // namespace control_entry_rules_test
