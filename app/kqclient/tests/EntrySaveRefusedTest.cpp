// A record the server refuses to save keeps its input form open with what
// was typed, in the built kqclient against the built kqserver serving the
// tests' order book with a table of the test's own: a card's code is unique
// and indexed, and the form's save event makes it from the typed name. The
// user adds a card named like the one already stored ("a"), with a note:
// the save is refused (its code is taken), the form stays with the name and
// the note, after the alert that tells why; the user changes the name and
// accepts again, and the card is saved with the note typed before the
// refusal. The card is then opened for a change and accepted as it is:
// nothing is saved (the save event does not run).
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <string>

namespace entry_save_refused_test {

using namespace kqtest;

std::string CardsStructure()
{
    const int first = ServedSampleTest::FirstAddedMethod();
    return R"(
table Cards
    field Code alpha length 20 indexed unique
    field Name alpha length 20
    field Note alpha length 20
    form In method )" + std::to_string(first) + R"(
end

form-layout Cards In
    form-events 3
    font 3 "Liberation Sans"
    page
        field 10 10 28 200 Name font 3 size 12 entry
        field 40 10 58 200 Note font 3 size 12 entry
        field 70 10 88 200 Code font 3 size 12
    end
end

method "Card form"
    If(Call frame flag=3)
        vCardSaves:=vCardSaves+1
        [Cards]Code:="K"+[Cards]Name
    End if
end method

method "Cards start"
    $cards:=New process("Cards check";32000;"Cards check")
end method

method "Cards check"
    If(Records in table([Cards])=0)
        Prepare new record([Cards])
        [Cards]Name:="a"
        [Cards]Code:="Ka"
        Save record([Cards])
    End if
    vCardSaves:=0
    Set input form([Cards];"In")
    Add record([Cards])
    $added:=OK
    Query criteria([Cards]Code;=;"Kb")
    Show alert("Added: "+Value to text($added)+"; saves: "+Value to text(vCardSaves)+"; found: "+Value to text(Records in selection([Cards]))+"; note: "+[Cards]Note+"; cards: "+Value to text(Records in table([Cards])))
    vCardSaves:=0
    Modify record([Cards])
    Show alert("Changed: "+Value to text(OK)+"; saves: "+Value to text(vCardSaves))
end method

user Kim password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Cards start"
)";
}

class EntrySaveRefusedTest : public ServedSampleTest {
protected:
    EntrySaveRefusedTest() { fStructureOptions = CardsStructure(); }
};

TEST_F(EntrySaveRefusedTest, ARefusedSaveKeepsTheTypingAndAnUnchangedRecordIsNotSavedAgain)
{
    fQuickStart = true;
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {}, "Kim", "alice-pw"));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: Cards\n", &output)) << output;
    // The name "a" makes the stored card's code: the server refuses the
    // save, which the user is told (the alert answers itself here). The
    // input goes on with the name and the note as typed, the name's text
    // selected: it becomes "b".
    SendInput(TypedKeys("a") + kTabKey + TypedKeys("kept") + kReturnKey);
    ASSERT_TRUE(ReadUntil(&client, "kqclient: dialog shown: attention", &output)) << output;
    SendInput(kIdle + WithControl(TypedKeys("a")) + TypedKeys("b") + kReturnKey);
    ASSERT_TRUE(ReadUntil(&client, "kqclient: alert: Added: ", &output)) << output;
    ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: Cards\n", &output)) << output;
    SendInput(kReturnKey + kQuitWhenIdle);
    FinishScripted(&client, &output);
    EXPECT_NE(output.find("kqclient: alert: Added: 1; saves: 2; found: 1; note: kept; cards: 2\n"), std::string::npos)
        << output;
    EXPECT_NE(output.find("kqclient: alert: Changed: 1; saves: 0\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
}

} // namespace entry_save_refused_test
