// The real kqclient, headless against kqserver serving the sample with a
// small table of the test's own: its "Typed" form shows a Text variable, a
// String variable of 20 characters and an alpha field, each enterable, and
// an OK button. The user types into one of them and leaves it by Tab, by a
// click on another object or by OK; the method that opened the form then
// reads what the variables and the field hold. A click places the caret
// where it lands; Tab selects the whole text. Leaving by Tab or a click
// and then cancelling with Escape shows that the text was stored as the
// object was left, not by the accept.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace entered_variables_test {

using kqtest::kEscapeKey;
using kqtest::kQuitKeys;
using kqtest::ControlLetter;
using kqtest::kTabKey;
using kqtest::PointerLine;
using kqtest::TypedKeys;

// Tess (Alice's password) starts a process that shows the form over a new
// record and reports after it.
const char* const kTypingStructure = R"(
table Typing
    field Word alpha length 40
    form Typed
    form Listed
    form Formatted
end

form-layout Typing Typed
    font 3 "Liberation Sans"
    page
        active 10 10 30 300 vTypedText 0 font 3 size 12 entry
        active 40 10 60 300 vTypedStr 0 font 3 size 12 entry
        field 70 10 90 300 Word font 3 size 12 entry
        active 100 10 124 100 bOK 2 title OK
    end
end

method "Typed start"
    $typing:=New process("Typed check";32000;"Typed check")
end method

method "Typed check"
    vTypedText:="text"
    String variables(20;vTypedStr)
    vTypedStr:="string"
    Set input form([Typing];"Typed")
    Add record([Typing])
    vTypedOut:=""
    vTypedOut:=vTypedStr
    vTypedWord:=""
    If(OK=1)
        vTypedWord:=[Typing]Word
    End if
    Show alert("Typed: text ("+Value to text(Text length(vTypedText))+") "+vTypedText+", string "+vTypedOut+", word "+vTypedWord+", OK "+Value to text(OK))
end method

form-layout Typing Listed
    font 3 "Liberation Sans"
    page
        active 10 10 70 200 aTypedPick 30 font 3 size 12
        active 80 10 104 100 bNext 2 title Next
        active 80 110 104 200 bOK 2 title OK
    end
end

method "Listed start"
    $listing:=New process("Listed check";32000;"Listed check")
end method

method "Listed check"
    Text array(aTypedPick;3)
    aTypedPick{1}:="one"
    aTypedPick{2}:="two"
    aTypedPick{3}:="three"
    If(Records in table([Typing])=0)
        For($i;1;2)
            Prepare new record([Typing])
            [Typing]Word:="w"+Value to text($i)
            Save record([Typing])
        End for
    End if
    Select all records([Typing])
    Sort by fields([Typing]Word)
    First record([Typing])
    Set input form([Typing];"Listed")
    Modify record([Typing])
    Show alert("Listed: pick "+Value to text(aTypedPick)+", word "+[Typing]Word+", OK "+Value to text(OK))
end method

form-layout Typing Formatted
    font 3 "Liberation Sans"
    page
        active 10 10 30 300 vFmtNumber 0 font 3 size 12 format "###,##0.00" entry
        active 40 10 60 300 vFmtText 0 font 3 size 12 entry
        active 70 10 90 300 vFmtDate 0 font 3 size 12 format \x03 entry
        active 100 10 124 100 bOK 2 title OK
    end
end

method "Formatted start"
    $formatting:=New process("Formatted check";32000;"Formatted check")
end method

method "Formatted check"
    vFmtNumber:=1234.5
    vFmtText:=""
    For($i;1;30)
        vFmtText:=vFmtText+"0123456789"
    End for
    vFmtDate:=Text to date("1/5/2026")
    Set input form([Typing];"Formatted")
    Add record([Typing])
    Show alert("Formatted: "+Value to text(vFmtNumber)+", text ("+Value to text(Text length(vFmtText))+") "+Substring(vFmtText;295)+", date "+Value to text(Year of(vFmtDate))+"-"+Value to text(Month of(vFmtDate))+"-"+Value to text(Day of(vFmtDate))+", OK "+Value to text(OK))
end method

user Lena password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Listed start"
user Fred password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Formatted start"
user Tess password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Typed start"
)";

class EnteredVariablesTest : public ServedSampleTest {
protected:
    EnteredVariablesTest() { fStructureOptions = kTypingStructure; }
};

// Where the form's window shows its content on the screen, as the program
// reports it before the form waits for input (its left and top: the form's
// objects lie that far right of and below their places in the form).
struct WindowOrigin {
    int32_t left = 0;
    int32_t top = 0;
};
bool ReportedOrigin(const std::string& output, WindowOrigin* origin)
{
    const std::string line = "kqclient: form window: ";
    const size_t at = output.rfind(line);
    return at != std::string::npos
        && std::sscanf(output.c_str() + at + line.size(), "%d %d", &origin->left, &origin->top) == 2;
}
// A click a little inside the object whose place in the form is given, as
// a line that PlaceClicks puts on the screen once the window is known.
std::string ClickAt(int32_t formTop, int32_t formLeft)
{
    return "form-click " + std::to_string(formLeft + 5) + " " + std::to_string(formTop + 8) + "\n";
}
std::string PlaceClicks(const std::string& script, const WindowOrigin& origin)
{
    std::istringstream lines(script);
    std::string placed;
    for (std::string line; std::getline(lines, line);) {
        int32_t h = 0;
        int32_t v = 0;
        if (std::sscanf(line.c_str(), "form-click %d %d", &h, &v) == 2)
            line = PointerLine("click", origin.left + h, origin.top + v);
        else
            line += "\n";
        placed += line;
    }
    return placed;
}
const std::string kClickText = ClickAt(10, 10);
const std::string kClickString = ClickAt(40, 10);
const std::string kClickWord = ClickAt(70, 10);
const std::string kClickOK = ClickAt(100, 10);
// A click puts the caret where it lands (a little right of the first
// character); the edit menu's Select all (Ctrl+A) then takes the whole text.
const std::string kSelectAll = ControlLetter('a');

// The OK button's click, placed by the window the output reports.
std::string ClickOKAt(const std::string& output)
{
    WindowOrigin origin;
    return ReportedOrigin(output, &origin) ? PlaceClicks(kClickOK, origin) : std::string();
}

TEST_F(EnteredVariablesTest, TextTypedIntoAVariableIsKeptWhenTheObjectIsLeft)
{
    fQuickStart = true;
    std::ofstream(fFolder + "/kq-sample-checks") << "checks\n";
    struct Case {
        const char* name;
        std::string keys;   // once the form waits for input; the text object has the focus
        std::string alert;
    };
    const std::string longText(300, 'l');
    const Case cases[] = {
        {"left at once", kEscapeKey, "Typed: text (4) text, string string, word , OK 0"},
        {"text variable, Tab", TypedKeys("typed") + kTabKey + kEscapeKey,
            "Typed: text (5) typed, string string, word , OK 0"},
        {"text variable, click", TypedKeys("typed") + kClickWord + kEscapeKey,
            "Typed: text (5) typed, string string, word , OK 0"},
        {"text variable, OK", TypedKeys("typed") + kClickOK, "Typed: text (5) typed, string string, word , OK 1"},
        // More than a line's 255 characters stay whole in a Text variable.
        {"long text, Tab", TypedKeys(longText) + kTabKey + kEscapeKey, "Typed: text (300) " + longText.substr(0, 200)},
        {"string variable, Tab", kTabKey + TypedKeys("strung") + kTabKey + kEscapeKey,
            "Typed: text (4) text, string strung, word , OK 0"},
        {"string variable, click", kClickString + kSelectAll + TypedKeys("strung") + kClickText + kEscapeKey,
            "Typed: text (4) text, string strung, word , OK 0"},
        {"string variable, OK", kClickString + kSelectAll + TypedKeys("strung") + kClickOK,
            "Typed: text (4) text, string strung, word , OK 1"},
        // The click's caret: what is typed goes in after the first
        // character; Tab selects the whole text instead.
        {"string variable, typed at the click", kClickString + TypedKeys("x") + kClickOK,
            "Typed: text (4) text, string sxtring, word , OK 1"},
        // A String variable keeps what its length holds.
        {"string variable, too long", kClickString + kSelectAll + TypedKeys("abcdefghijklmnopqrstuvwxyz") + kClickOK,
            "Typed: text (4) text, string abcdefghijklmnopqrst, word , OK 1"},
        {"alpha field, OK", kClickWord + TypedKeys("worded") + kClickOK,
            "Typed: text (4) text, string string, word worded, OK 1"},
        {"alpha field, Tab", kClickWord + TypedKeys("worded") + kTabKey + kClickOK,
            "Typed: text (4) text, string string, word worded, OK 1"},
        {"alpha field, click", kClickWord + TypedKeys("worded") + kClickText + kClickOK,
            "Typed: text (4) text, string string, word worded, OK 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NativeChildProcess client;
        std::string output;
        ASSERT_TRUE(StartScripted(&client, &output, {"TMPDIR=" + fFolder}, "Tess", "alice-pw"));
        ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: Typing\n", &output)) << output;
        WindowOrigin origin;
        ASSERT_TRUE(ReportedOrigin(output, &origin)) << output;
        SendInput(PlaceClicks(c.keys, origin) + kQuitKeys);
        FinishScripted(&client, &output);
        // An alert shows the first 255 characters of a long text: its
        // length tells that it is whole.
        EXPECT_NE(output.find("kqclient: alert: " + c.alert), std::string::npos) << output;
        EXPECT_EQ(output.find("language error"), std::string::npos) << output;
        EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
    }
}

// The text typed into is the value's own, not what its display format
// shows: a number formatted "###,##0.00" is typed into as 1234.5, a Text of
// 300 characters whole (not the first 255 a line shows), a date shown in
// the long format as the short date. Each is typed into at its end and
// left by Tab; what was not typed stays as it was.
TEST_F(EnteredVariablesTest, AnObjectIsTypedIntoWithoutItsDisplayFormat)
{
    fQuickStart = true;
    std::ofstream(fFolder + "/kq-sample-checks") << "checks\n";
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {"TMPDIR=" + fFolder}, "Fred", "alice-pw"));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: Typing\n", &output)) << output;
    // The number has the focus; each object's text is selected as Tab
    // brings it: End puts the caret after it.
    const std::string keys = std::string(kqtest::kEndKey) + TypedKeys("6") + kTabKey + kqtest::kEndKey
        + TypedKeys("x") + kTabKey + kqtest::kEndKey + kqtest::kBackspaceKey + TypedKeys("6") + kTabKey;
    SendInput(keys + ClickOKAt(output) + kQuitKeys);
    FinishScripted(&client, &output);
    EXPECT_NE(output.find("kqclient: alert: Formatted: 1234.56, text (301) 456789x, date 2026-1-5, OK 1\n"),
        std::string::npos)
        << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
}

} // namespace entered_variables_test

namespace entered_variables_test {

// The next record of the loop starts the array list at its top with no
// element chosen: the second row, chosen on the first record, is still
// chosen when OK ends the entry there, and gone on the second record.
TEST_F(EnteredVariablesTest, TheNextRecordStartsTheArrayListWithNothingChosen)
{
    fQuickStart = true;
    std::ofstream(fFolder + "/kq-sample-checks") << "checks\n";
    struct Case {
        const char* name;
        std::string keys;
        const char* alert;
    };
    // The second row lies 20 pixels down the list; Next shows the next
    // record in the same window.
    const Case cases[] = {
        {"chosen, OK", ClickAt(30, 10) + ClickAt(80, 110), "Listed: pick 2, word w1, OK 1"},
        {"chosen, Next, OK", ClickAt(30, 10) + ClickAt(80, 10) + ClickAt(80, 110),
            "Listed: pick 0, word w2, OK 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = RunInReadyForm(
            "Lena", "Typing",
            [&c](const std::string& shown) {
                WindowOrigin origin;
                EXPECT_TRUE(ReportedOrigin(shown, &origin)) << shown;
                return PlaceClicks(c.keys, origin) + kQuitKeys;
            },
            {"TMPDIR=" + fFolder});
        ExpectLinesAndNoError(output, {std::string("alert: ") + c.alert});
    }
}

} // namespace entered_variables_test
