// The real kqclient, headless against kqserver serving the sample with a
// small table of the test's own: its "Ordered" form shows an enterable
// field and an enterable variable after it. The field's method notes the
// edit (45), losing focus (14) and data change (20) events it hears, and
// it refuses the text "bad" at 20 (Reject entry). The variable's method notes its getting focus (15).
// Escape then ends the entry and the method that opened the form reports
// what was noted and what the variable holds.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <string>

namespace entry_event_order_test {

using kqtest::kEscapeKey;
using kqtest::kQuitKeys;
using kqtest::kTabKey;
using kqtest::TypedKeys;
using kqtest::WithControl;

std::string OrderedStructure()
{
    const int first = ServedSampleTest::FirstAddedMethod();
    const auto code = [first](int n) { return std::to_string(first + n); };
    return R"(
table Ordered
    field Word alpha length 40
    form Ordered
end

form-layout Ordered Ordered
    font 3 "Liberation Sans"
    page
        field 10 10 30 300 Word font 3 size 12 entry code )" + code(0) + R"( events 14,20,45
        active 40 10 60 300 vOrdNext 0 font 3 size 12 entry code )" + code(1) + R"( events 15
    end
end

method "Ordered word"
    $event:=Call frame flag
    If(($event=14) | ($event=20) | ($event=45))
        vOrdEvents:=vOrdEvents+" w"+Value to text($event)
    End if
    If($event=20)
        If([Ordered]Word="bad")
            Reject entry([Ordered]Word)
        End if
    End if
end method

method "Ordered next"
    If(Call frame flag=15)
        vOrdEvents:=vOrdEvents+" n15"
    End if
end method

method "Ordered start"
    $ordered:=New process("Ordered check";32000;"Ordered check")
end method

method "Ordered check"
    vOrdEvents:=""
    vOrdNext:=""
    Set input form([Ordered];"Ordered")
    Add record([Ordered])
    Show alert("Ordered:"+vOrdEvents+", next "+vOrdNext)
end method

user Kip password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Ordered start"
)";
}

class EntryEventOrderTest : public ServedSampleTest {
protected:
    EntryEventOrderTest() { fStructureOptions = OrderedStructure(); }
};

TEST_F(EntryEventOrderTest, EditsLeavingAndRefusalsAreHeardInTheirOrder)
{
    fQuickStart = true;
    struct Case {
        const char* name;
        std::string keys;   // once the form waits for input
        const char* alert;
    };
    const Case cases[] = {
        // Leaving: 14 before the text is checked and 20 sent.
        {"leaving", TypedKeys("ab") + kTabKey + kEscapeKey, "Ordered: w45 w45 w14 w20 n15, next "},
        // Cut, Paste and Undo change the text as typing does: each is an
        // edit.
        {"edit commands",
            TypedKeys("abc") + WithControl(TypedKeys("a")) + WithControl(TypedKeys("x")) + WithControl(TypedKeys("v"))
                + WithControl(TypedKeys("z")) + kEscapeKey,
            "Ordered: w45 w45 w45 w45 w45 w45, next "},
        // A text the method refuses at 20 keeps the focus: the next keys go
        // on typing into it, and leaving again checks it again (the
        // variable typed into last is not validated: Escape cancels).
        {"refused", TypedKeys("bad") + kTabKey + TypedKeys("x") + kTabKey + TypedKeys("y") + kEscapeKey,
            "Ordered: w45 w45 w45 w14 w20 w45 w14 w20 n15, next "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = RunInReadyForm("Kip", "Ordered", c.keys + kQuitKeys);
        ExpectLinesAndNoError(output, {std::string("alert: ") + c.alert});
    }
}

} // namespace entry_event_order_test
