// The real kqclient, headless against kqserver serving the sample with a
// small table of the test's own: its "Typed" form shows one enterable
// text field. The keys that move the caret and extend the selection act in
// the field as they say: typing, moving with the arrows, Home and End,
// deleting forward and selecting with Shift give the text the keys spell;
// Return accepts the record, whose text the process then reports.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <string>

namespace keys_in_text_test {

using namespace kqtest;

// Tia (Alice's password) shows the form over a new record in a new
// process and reports the text it holds once accepted; Tad asks for a
// text in the program's own dialog, its entry holding "one two" at first,
// and reports the answer.
std::string TypedStructure()
{
    return R"(
table Typed
    field Word alpha length 40
    form Typed
end

form-layout Typed Typed
    font 3 "Liberation Sans"
    page
        field 10 10 30 300 Word font 3 size 12 entry
    end
end

method "Typed start"
    $typed:=New process("Typed check";32000;"Typed check")
end method

method "Asked start"
    $asked:=New process("Asked check";32000;"Asked check")
end method

method "Asked check"
    $answer:=Request text("Name?";"one two")
    Show alert("Asked: ["+$answer+"], OK "+Value to text(OK))
end method

method "Typed check"
    Set input form([Typed];"Typed")
    Add record([Typed])
    Show alert("Typed: ["+[Typed]Word+"], OK "+Value to text(OK))
end method

user Tia password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Typed start"
user Tad password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Asked start"
)";
}

// The keys as the keyboard gives them: a virtual key that types no
// character (the frames send none for them).
const std::string kLeft = "key 37 0\n";
const std::string kRight = "key 39 0\n";
const std::string kUp = "key 38 0\n";
const std::string kDown = "key 40 0\n";
const std::string kHome = "key 36 0\n";
const std::string kEnd = "key 35 0\n";
const std::string kDelete = "key 46 0\n";
const std::string kPageUp = "key 33 0\n";
const std::string kPageDown = "key 34 0\n";

class KeysInTextTest : public ServedSampleTest {
protected:
    KeysInTextTest() { fStructureOptions = TypedStructure(); }
};

TEST_F(KeysInTextTest, CaretKeysAndSelectionActInAFormsField)
{
    fQuickStart = true;
    struct Case {
        const char* name;
        std::string keys;   // once the form waits for input
        const char* text;   // the field's text once accepted
    };
    const Case cases[] = {
        {"arrows and Home", TypedKeys("abc") + kLeft + kLeft + TypedKeys("X") + kHome + TypedKeys("H"), "HaXbc"},
        {"End and Right", TypedKeys("abc") + kHome + kRight + TypedKeys("1") + kEnd + TypedKeys("2"), "a1bc2"},
        {"forward delete", TypedKeys("abcd") + kHome + kDelete + kRight + kDelete, "bd"},
        {"Shift extends", TypedKeys("abcd") + WithShift(kLeft + kLeft) + TypedKeys("Z"), "abZ"},
        {"Shift with Home", TypedKeys("abcd") + kLeft + WithShift(kHome) + TypedKeys("Q"), "Qd"},
        {"word steps", TypedKeys("one two") + WithControl(kLeft) + TypedKeys("X"), "one Xtwo"},
        {"Shift with a word step", TypedKeys("one two") + WithControl(WithShift(kLeft)) + TypedKeys("X"), "one X"},
        {"page keys", TypedKeys("ab") + kPageUp + TypedKeys("1") + kPageDown + TypedKeys("2"), "1ab2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NativeChildProcess client;
        std::string output;
        ASSERT_TRUE(StartScripted(&client, &output, {}, "Tia", "alice-pw"));
        ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: Typed\n", &output)) << output;
        SendInput(kIdle + c.keys + kReturnKey + kIdle + kReturnKey + kQuitWhenIdle);
        FinishScripted(&client, &output);
        EXPECT_NE(output.find(std::string("kqclient: alert: Typed: [") + c.text + "], OK 1\n"), std::string::npos)
            << output;
        EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    }
}

// The same keys in an entry of the program's own dialogs, and Ctrl+A,
// which selects the whole entry there as in a form.
TEST_F(KeysInTextTest, CaretKeysSelectionAndSelectAllActInADialogsEntry)
{
    fQuickStart = true;
    struct Case {
        const char* name;
        std::string keys;     // once the dialog is shown
        const char* answer;   // the answer once accepted
    };
    const Case cases[] = {
        {"typed", TypedKeys("ab"), "one twoab"},
        {"arrows and Home", kLeft + kLeft + TypedKeys("X") + kHome + TypedKeys("H"), "Hone tXwo"},
        {"select all, then typing replaces", WithControl(TypedKeys("a")) + TypedKeys("Test"), "Test"},
        {"Shift extends", WithShift(kLeft + kLeft) + TypedKeys("Z"), "one tZ"},
        {"Shift back over the anchor", kLeft + WithShift(kLeft + kRight + kRight) + TypedKeys("Z"), "one twZ"},
        {"forward delete", kHome + kDelete + kEnd + kDelete, "ne two"},
        {"Right collapses a selection to its end", WithShift(kHome) + kRight + TypedKeys("!"), "one two!"},
        {"word steps", WithControl(kLeft) + TypedKeys("X") + WithControl(kLeft + kLeft) + TypedKeys("Y"),
            "Yone Xtwo"},
        {"Shift with a word step", WithControl(WithShift(kLeft)) + TypedKeys("X"), "one X"},
        {"Up and Down", kUp + TypedKeys("<") + kDown + TypedKeys(">"), "<one two>"},
        {"page keys", kPageUp + TypedKeys("<") + kPageDown + TypedKeys(">"), "<one two>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NativeChildProcess client;
        std::string output;
        // The program's dialogs take the script's input: the keys and
        // Return in the question, Return on the report and Ctrl+Q then,
        // Return on an alert the exit method may show.
        ASSERT_TRUE(StartScripted(&client, &output, {"KQ_DIALOG_INPUT=1"}, "Tad", "alice-pw"));
        ASSERT_TRUE(ReadUntil(&client, "kqclient: dialog shown: Ask2 at", &output)) << output;
        SendInput(kIdle + c.keys + kReturnKey);
        int32_t alerts = 0;
        AnswerShownDialogs(
            &client,
            [&](const std::string&, int32_t, int32_t) { return ++alerts == 1 ? kReturnKey + kQuitWhenIdle : kReturnKey; },
            &output);
        int32_t status = -1;
        output += ReadToEnd(&client, &status);
        EXPECT_EQ(status, 0) << output;
        EXPECT_NE(output.find(std::string("kqclient: alert: Asked: [") + c.answer + "], OK 1\n"), std::string::npos)
            << output;
        EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    }
}

} // namespace keys_in_text_test
