// The real kqclient, headless against kqserver serving the sample with a
// small table of the test's own: its "Keyed" form shows an enterable text
// variable, a combo box over a text array and a push button whose
// keyboard shortcut is Ctrl+D (the command key here), each with a method
// that notes the keystroke (17, 28), edit (45) and click (4) events it
// hears, and the mouse's coming, moving and leaving (35, 37, 36). Typing
// into the text, an arrow that only moves the caret, a down
// arrow in the combo box and the button's shortcut are heard as the keys
// say; Escape then ends the entry and the method that opened the form
// reports what was noted and what the array and the button hold. A Delete
// and a Cancel button, pressed by their shortcuts, show that a button's
// standard action runs before its method. A button whose shortcut is also
// a key of the menus (Ctrl+E) is pressed before the menus see the key.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace control_entry_keys_test {

using kqtest::kDownKey;
using kqtest::kEscapeKey;
using kqtest::kIdle;
using kqtest::kLeftKey;
using kqtest::kQuitKeys;
using kqtest::kTabKey;
using kqtest::kUpKey;
using kqtest::TypedKeys;
using kqtest::WithControl;

// Kip (Alice's password) starts a process that shows the form over a new
// record and reports after it.
std::string KeyedStructure()
{
    const int first = ServedSampleTest::FirstAddedMethod();
    const auto code = [first](int n) { return std::to_string(first + n); };
    return R"(
table Keyed
    field Word alpha length 40
    form Keyed
end

form-layout Keyed Keyed
    font 3 "Liberation Sans"
    page
        active 10 10 30 300 vKeyedText 0 font 3 size 12 entry code )" + code(0) + R"( events 17,28,45,35,36,37
        active 40 10 60 300 aKeyedCombo 25 font 3 size 12 entry code )" + code(1) + R"( events 17,28,45,35,36,37
        active 70 10 94 100 bKeyedPress 2 title Press font 3 size 12 code )" + code(2) + R"( shortcut d command
        active 100 10 124 100 bDelete 2 title Delete font 3 size 12 code )" + code(3) + R"( shortcut 1 command
        active 100 110 124 200 bCancel 2 title Cancel font 3 size 12 code )" + code(4) + R"( shortcut 2 command
        active 130 10 154 100 bKeyedE 2 title Key font 3 size 12 code )" + code(2) + R"( shortcut e command
    end
end

method "Keyed text"
    $event:=Call frame flag
    If(($event=4) | ($event=17) | ($event=28) | ($event=45) | ($event=35) | ($event=36) | ($event=37))
        vKeyedEvents:=vKeyedEvents+" t"+Value to text($event)
    End if
end method

method "Keyed combo"
    $event:=Call frame flag
    If(($event=4) | ($event=17) | ($event=28) | ($event=45) | ($event=35) | ($event=36) | ($event=37))
        vKeyedEvents:=vKeyedEvents+" c"+Value to text($event)
    End if
end method

method "Keyed press"
    $event:=Call frame flag
    If(($event=4) | ($event=17) | ($event=28) | ($event=45) | ($event=35) | ($event=36) | ($event=37))
        vKeyedEvents:=vKeyedEvents+" p"+Value to text($event)
    End if
end method

method "Keyed delete"
    If(Call frame flag=4)
        vKeyedEvents:=vKeyedEvents+" x4"
    End if
end method

method "Keyed cancel"
    If(Call frame flag=4)
        vKeyedEvents:=vKeyedEvents+" k4"
    End if
end method

method "Keyed start"
    $keyed:=New process("Keyed check";32000;"Keyed check")
end method

method "Keyed check"
    vKeyedEvents:=""
    vKeyedText:=""
    Text array(aKeyedCombo;3)
    aKeyedCombo{1}:="North"
    aKeyedCombo{2}:="South"
    aKeyedCombo{3}:="East"
    aKeyedCombo:=1
    bKeyedPress:=0
    Set input form([Keyed];"Keyed")
    Add record([Keyed])
    Show alert("Keyed:"+vKeyedEvents+", text "+vKeyedText+", combo "+Value to text(aKeyedCombo)+" "+aKeyedCombo{aKeyedCombo}+", press "+Value to text(bKeyedPress)+", OK "+Value to text(OK))
end method

user Kip password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Keyed start"
)";
}

// The script with each "form-move H V" (a place in the form) turned into
// a move of the mouse to that place on the screen, from where the program
// reported its form window's content.
std::string PlaceMoves(const std::string& script, const std::string& output)
{
    const std::string line = "kqclient: form window: ";
    const size_t at = output.rfind(line);
    int left = 0;
    int top = 0;
    if (at == std::string::npos || std::sscanf(output.c_str() + at + line.size(), "%d %d", &left, &top) != 2)
        return script;
    std::istringstream lines(script);
    std::string placed;
    for (std::string step; std::getline(lines, step);) {
        int h = 0;
        int v = 0;
        if (std::sscanf(step.c_str(), "form-move %d %d", &h, &v) == 2)
            step = "move " + std::to_string(left + h) + " " + std::to_string(top + v);
        placed += step + "\n";
    }
    return placed;
}

class ControlEntryKeysTest : public ServedSampleTest {
protected:
    ControlEntryKeysTest() { fStructureOptions = KeyedStructure(); }
};

TEST_F(ControlEntryKeysTest, KeystrokesEditsArrowsAndShortcutsReachTheObjects)
{
    fQuickStart = true;
    struct Case {
        const char* name;
        std::string keys;   // once the form waits for input
        const char* alert;
    };
    // Each case opens the form anew over a new record, which Escape leaves
    // unsaved.
    const Case cases[] = {
        // Each typed key is heard before and after it goes in, and as an
        // edit; an arrow moves the caret only: no edit.
        {"typing", TypedKeys("ab") + kLeftKey + kEscapeKey,
            "Keyed: t17 t28 t45 t17 t28 t45 t17 t28, text , combo 1 North, press 0, OK 0"},
        // The combo box's arrows step its array (the last element stays
        // where it is, and nothing is heard).
        {"combo arrows", kTabKey + kDownKey + kDownKey + kDownKey + kUpKey + kEscapeKey,
            "Keyed: c17 c45 c17 c45 c17 c45, text , combo 2 South, press 0, OK 0"},
        // The shortcut presses the button wherever the focus is.
        {"shortcut", WithControl(TypedKeys("d")) + kEscapeKey,
            "Keyed: p4, text , combo 1 North, press 1, OK 0"},
        // Ctrl+E is also a key of the sample's menus ("New customer"): the
        // form's button comes first.
        {"a menu's key", WithControl(TypedKeys("e")) + kEscapeKey,
            "Keyed: p4, text , combo 1 North, press 0, OK 0"},
        // A button's standard action runs before its method, which runs
        // only when the action is taken: a new record is not deleted, so
        // the Delete button's method does not run; the Cancel button's
        // does, and the entry ends.
        // The mouse comes over the text (35), moves on it (37), goes on to
        // the combo box (36, 35) and leaves the window (36).
        {"hover", "form-move 20 20\n" + kIdle + "form-move 25 22\n" + kIdle + "form-move 20 50\n" + kIdle
                + "move 700 560\n" + kIdle + kEscapeKey,
            "Keyed: t35 t37 t36 c35 c36, text , combo 1 North, press 0, OK 0"},
        {"actions first", WithControl(TypedKeys("1")) + WithControl(TypedKeys("2")),
            "Keyed: k4, text , combo 1 North, press 0, OK 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = RunInReadyForm(
            "Kip", "Keyed", [&c](const std::string& shown) { return PlaceMoves(c.keys, shown) + kQuitKeys; });
        ExpectLinesAndNoError(output, {std::string("alert: ") + c.alert});
    }
}

} // namespace control_entry_keys_test
