// The real kqclient, headless against kqserver serving the sample with a
// small table of the test's own: its "Clicked" form has a form method that
// counts the click events it hears and rejects the entry on the first one.
// Return (the accept key) and Escape (the cancel key) give the form that
// click: the first press is refused and the entry goes on, the second ends
// it. The method that opened the form then reports the count and OK.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace form_key_click_test {

using kqtest::kEscapeKey;
using kqtest::kQuitKeys;
using kqtest::kReturnKey;
using kqtest::PointerLine;
using kqtest::TypedKeys;

// Kim (Alice's password) starts a process that shows the form over a new
// record and reports after it.
std::string KeyClickStructure()
{
    return R"(
table KeyClick
    field Word alpha length 40
    form Clicked method )" + std::to_string(ServedSampleTest::FirstAddedMethod()) + R"(
end

form-layout KeyClick Clicked
    font 3 "Liberation Sans"
    page
        field 10 10 30 300 Word font 3 size 12 entry
    end
end

method "Key click form"
    If(Call frame flag=4)
        vKeyClicks:=vKeyClicks+1
        If(vKeyClicks=1)
            Reject entry([KeyClick]Word)
        End if
    End if
end method

method "Key click start"
    $clicking:=New process("Key click check";32000;"Key click check")
end method

method "Key click check"
    vKeyClicks:=0
    Set input form([KeyClick];"Clicked")
    Add record([KeyClick])
    Show alert("Key clicks: "+Value to text(vKeyClicks)+", OK "+Value to text(OK)+", records "+Value to text(Records in table([KeyClick])))
end method

user Kim password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Key click start"
)";
}

class FormKeyClickTest : public ServedSampleTest {
protected:
    FormKeyClickTest() { fStructureOptions = KeyClickStructure(); }
};

TEST_F(FormKeyClickTest, TheAcceptAndCancelKeysClickTheFormWhichMayKeepTheEntry)
{
    fQuickStart = true;
    struct Case {
        const char* name;
        std::string keys;   // once the form waits for input
        const char* alert;
    };
    // The cases run in turn against one server: the record the first saved
    // stays, and the cancels add none.
    const Case cases[] = {
        // The first accept is refused by the form method; the second saves.
        {"Return twice", TypedKeys("one") + kReturnKey + kReturnKey, "Key clicks: 2, OK 1, records 1"},
        // The refused accept leaves the entry to a cancel.
        {"Return, then Escape", TypedKeys("one") + kReturnKey + kEscapeKey, "Key clicks: 2, OK 0, records 1"},
        // The first cancel is refused too.
        {"Escape twice", TypedKeys("one") + kEscapeKey + kEscapeKey, "Key clicks: 2, OK 0, records 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = RunInReadyForm("Kim", "KeyClick", c.keys + kQuitKeys);
        ExpectLinesAndNoError(output, {std::string("alert: ") + c.alert});
    }
}

// The same with an OK button whose object method counts its clicks and
// rejects the entry on the first: the button's accept is taken back by the
// rejection, and the second click saves.
std::string ButtonClickStructure()
{
    const int first = ServedSampleTest::FirstAddedMethod();
    return R"(
table ButtonClick
    field Word alpha length 40
    form Clicked
end

form-layout ButtonClick Clicked
    font 3 "Liberation Sans"
    page
        field 10 10 30 300 Word font 3 size 12 entry
        active 40 10 64 80 bOK 2 title OK font 3 size 12 code )" + std::to_string(first) + R"(
    end
end

method "OK button"
    If(Call frame flag=4)
        vButtonClicks:=vButtonClicks+1
        If(vButtonClicks=1)
            Reject entry([ButtonClick]Word)
        End if
    End if
end method

method "Button click start"
    $clicking:=New process("Button click check";32000;"Button click check")
end method

method "Button click check"
    vButtonClicks:=0
    Set input form([ButtonClick];"Clicked")
    Add record([ButtonClick])
    Show alert("Button clicks: "+Value to text(vButtonClicks)+", OK "+Value to text(OK)+", records "+Value to text(Records in table([ButtonClick])))
end method

user Kim password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Button click start"
)";
}

// Where the form's window shows its content on the screen, as the program
// reports it before the form waits for input.
bool ReportedOrigin(const std::string& output, int32_t* left, int32_t* top)
{
    const std::string line = "kqclient: form window: ";
    const size_t at = output.rfind(line);
    return at != std::string::npos && std::sscanf(output.c_str() + at + line.size(), "%d %d", left, top) == 2;
}

class FormButtonClickTest : public ServedSampleTest {
protected:
    FormButtonClickTest() { fStructureOptions = ButtonClickStructure(); }
};

TEST_F(FormButtonClickTest, AnAcceptButtonsMethodThatRejectsKeepsTheEntry)
{
    fQuickStart = true;
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {}, "Kim", "alice-pw"));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: ButtonClick\n", &output)) << output;
    int32_t left = 0;
    int32_t top = 0;
    ASSERT_TRUE(ReportedOrigin(output, &left, &top)) << output;
    const std::string ok = PointerLine("click", left + 40, top + 52);
    SendInput(TypedKeys("one") + ok + ok + kQuitKeys);
    FinishScripted(&client, &output);
    // Before, the first click saved the record and ended the entry.
    EXPECT_NE(output.find("kqclient: alert: Button clicks: 2, OK 1, records 1\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
}

} // namespace form_key_click_test
