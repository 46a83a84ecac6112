// The real kqclient, headless against kqserver serving the sample with a
// small table of the test's own: its "Combos" form shows two enterable
// texts with a combo box between them, whose variable the test makes an
// array of texts or a plain text. Tab from the first text goes to the
// combo box only when its variable is an array it can show and the entry
// may modify the record; over a plain text, or in an entry of a table made
// read only, the focus passes it by (the texts, variables, are still
// entered, but take no typing). Each object notes when it takes the focus
// (15, upper case) and the keys it hears (17, lower case).
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace combo_entry_focus_test {

using namespace kqtest;

// Cora (Alice's password) starts a process that makes the combo box's
// variable what the file "kq-combo-plain" in its temporary folder asks (with
// "kq-combo-read-only" the table read only), shows the form over a new
// record and reports the keys heard.
std::string CombosStructure()
{
    const int first = ServedSampleTest::FirstAddedMethod();
    const auto code = [first](int n) { return std::to_string(first + n); };
    return R"(
table Combos
    field Word alpha length 40
    form Combos
end

form-layout Combos Combos
    font 3 "Liberation Sans"
    page
        active 10 10 30 300 vComboFirst 0 font 3 size 12 entry code )" + code(0) + R"( events 15,17
        active 40 10 60 300 aComboShown 25 font 3 size 12 entry code )" + code(1) + R"( events 15,17
        active 70 10 90 300 vComboLast 0 font 3 size 12 entry code )" + code(2) + R"( events 15,17
    end
end

method "Combo first"
    If(Call frame flag=15)
        vComboKeys:=vComboKeys+" F"
    End if
    If(Call frame flag=17)
        vComboKeys:=vComboKeys+" f"
    End if
end method

method "Combo shown"
    If(Call frame flag=15)
        vComboKeys:=vComboKeys+" C"
    End if
    If(Call frame flag=17)
        vComboKeys:=vComboKeys+" c"
    End if
end method

method "Combo last"
    If(Call frame flag=15)
        vComboKeys:=vComboKeys+" L"
    End if
    If(Call frame flag=17)
        vComboKeys:=vComboKeys+" l"
    End if
end method

method "Combo start"
    $combos:=New process("Combo check";32000;"Combo check")
end method

method "Combo check"
    vComboKeys:=""
    vComboFirst:=""
    vComboLast:=""
    If(Test path name(Temporary folder+"kq-combo-plain")=1)
        aComboShown:="plain"
    Else
        Text array(aComboShown;2)
        aComboShown{1}:="North"
        aComboShown{2}:="South"
        aComboShown:=1
    End if
    If(Test path name(Temporary folder+"kq-combo-read-only")=1)
        Make table read only([Combos])
    End if
    Set input form([Combos];"Combos")
    Add record([Combos])
    Show alert("Combos:"+vComboKeys)
end method

user Cora password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Combo start"
)";
}

class ComboEntryFocusTest : public ServedSampleTest {
protected:
    ComboEntryFocusTest() { fStructureOptions = CombosStructure(); }
};

TEST_F(ComboEntryFocusTest, TabEntersAComboBoxOnlyOverAnArray)
{
    fQuickStart = true;
    struct Case {
        const char* name;
        bool plain;          // the combo box's variable is a plain text
        bool readOnly;       // the entry may not modify the record
        const char* alert;   // the objects that took the focus and heard a key, in order
    };
    const Case cases[] = {
        {"over an array", false, false, "Combos: F f C c L l"},
        {"over a plain text", true, false, "Combos: F f L l F f"},
        {"over an array, in an entry that may not modify", false, true, "Combos: F L F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::create_directories(fFolder + "/tmp");
        const auto setFlag = [this](const char* name, bool on) {
            const std::string flag = fFolder + "/tmp/" + name;
            if (on)
                std::ofstream(flag) << "on";
            else
                std::filesystem::remove(flag);
        };
        setFlag("kq-combo-plain", c.plain);
        setFlag("kq-combo-read-only", c.readOnly);
        const std::string output = RunInReadyForm("Cora", "Combos",
            TypedKeys("a") + kTabKey + TypedKeys("b") + kTabKey + TypedKeys("c") + kEscapeKey + kQuitWhenIdle);
        ExpectLinesAndNoError(output, {std::string("alert: ") + c.alert});
    }
}

} // namespace combo_entry_focus_test
