// The menu bar a process shows is the same after a record's input form or
// a selection's list form as before it, whatever bar the form's method
// installed while the form showed. The real kqclient, headless against
// kqserver serving the sample with a small table of the test's own: its
// forms install the sample's bar 2 as they load and end at once; the
// process that opened them, on bar 1, notes the first menu's title before,
// during and after each form: an entry of a new record, of the current
// record, the selection's list, and the selection printed with a form
// whose method installs bar 2 as it prints.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <string>

namespace form_menu_bar_test {

using kqtest::kEscapeKey;
using kqtest::kQuitKeys;

// Mel (Alice's password) starts a process that opens the forms and reports.
std::string BarredStructure()
{
    const int first = ServedSampleTest::FirstAddedMethod();
    const auto code = [first](int n) { return std::to_string(first + n); };
    return R"(
table Barred
    field Word alpha length 20
    form Entry method )" + code(0) + R"(
    form Rows method )" + code(0) + R"( list-lines 18 36
    form Printed method )" + code(1) + R"(
end

form-layout Barred Entry
    font 3 "Liberation Sans"
    page
        field 10 10 30 200 Word font 3 size 12 entry
    end
end

form-layout Barred Printed
    font 3 "Liberation Sans"
    page
        field 10 10 30 200 Word font 3 size 12
    end
end

form-layout Barred Rows
    font 3 "Liberation Sans"
    page
        field 20 10 36 200 Word font 3 size 12
    end
end

method "Barred form"
    If(Call frame flag=1)
        Set menu bar(2)
        vBarredSeen:=vBarredSeen+" in "+Menu title(1)
        Set entry state
    End if
end method

method "Barred printed"
    Set menu bar(2)
    vBarredPrinted:=Menu title(1)
end method

method "Barred start"
    $barred:=New process("Barred check";32000;"Barred check")
end method

method "Barred check"
    vBarredSeen:=""
    Set menu bar(1)
    Set input form([Barred];"Entry")
    Set output form([Barred];"Rows")
    vBarredSeen:="before "+Menu title(1)
    Add record([Barred])
    vBarredSeen:=vBarredSeen+" add "+Menu title(1)
    Prepare new record([Barred])
    [Barred]Word:="one"
    Save record([Barred])
    Modify record([Barred])
    vBarredSeen:=vBarredSeen+" modify "+Menu title(1)
    Prepare new record([Barred])
    [Barred]Word:="two"
    Save record([Barred])
    Select all records([Barred])
    Display selection([Barred];*)
    vBarredSeen:=vBarredSeen+" list "+Menu title(1)
    vBarredPrinted:=""
    Print selection([Barred];"Printed";*)
    vBarredSeen:=vBarredSeen+" print "+vBarredPrinted+" "+Menu title(1)
    Show alert("Barred: "+vBarredSeen)
end method

user Mel password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Barred start"
)";
}

class FormMenuBarTest : public ServedSampleTest {
protected:
    FormMenuBarTest() { fStructureOptions = BarredStructure(); }
};

TEST_F(FormMenuBarTest, TheProcessShowsItsOwnBarAgainAfterEachFormItOpened)
{
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {"TMPDIR=" + fFolder}, "Mel", "alice-pw"));
    // The entries end themselves as they load; the list, the third form,
    // is closed by its cancel key.
    const std::string ready = "kqclient: form ready: Barred\n";
    size_t from = 0;
    for (int form = 1; form <= 3; ++form) {
        ASSERT_TRUE(ReadUntil(&client, ready, &output, from)) << form << "\n" << output;
        from = output.find(ready, from) + ready.size();
    }
    SendInput(kEscapeKey);
    ASSERT_TRUE(ReadUntil(&client, "kqclient: alert: Barred:", &output)) << output;
    SendInput(kQuitKeys);
    FinishScripted(&client, &output);
    EXPECT_NE(output.find("kqclient: alert: Barred: before Cities in Checks add Cities in Checks modify Cities in "
                          "Checks list Cities print Checks Cities\n"),
        std::string::npos)
        << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
}

} // namespace form_menu_bar_test
