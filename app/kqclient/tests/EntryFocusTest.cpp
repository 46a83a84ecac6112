// The real kqclient, headless against kqserver serving the sample with
// small tables of the test's own.
//
// The "Entry" form of Focus asks, on its load event, for the focus on its
// second field: the entry starts there, so that what is typed first goes
// into it. Its "Lock" button makes the field with the focus unenterable:
// after the click the focus goes on to the next enterable field.
//
// The "List" form of Rows is shown for entry with its rows typed into
// where they show, under the structure's automatic transactions. Its timer
// runs Cancel transaction once the test leaves a file in the temporary
// folder: the row being typed into is kept first (its record saved in the
// transaction), then the transaction is cancelled, so that the server
// keeps the record as it was.
//
// Two processes each show the list of Pairs at once: a list ended by a
// method of one process leaves the other's list running, and a row typed
// into where it shows skips the cells its structure makes read-only.
//
// While an input form shows a record of its table, the process's automatic
// relations load no record of that table.
//
// A method's focus and text selection are requests, given after the event
// that ran the method.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace entry_focus_test {

using kqtest::kEscapeKey;
using kqtest::kQuitKeys;
using kqtest::kReturnKey;
using kqtest::kTabKey;
using kqtest::PointerLine;
using kqtest::TypedKeys;

// Kim (Alice's password) starts a process that shows the form over a new
// record and reports the saved fields after it.
std::string FocusStructure()
{
    const int first = ServedSampleTest::FirstAddedMethod();
    return R"(
table Focus
    field First alpha length 40
    field Second alpha length 40
    field Third alpha length 40
    form Entry method )" + std::to_string(first) + R"(
end

form-layout Focus Entry
    font 3 "Liberation Sans"
    page
        field 10 10 30 300 First font 3 size 12 entry
        field 40 10 60 300 Second font 3 size 12 entry
        field 70 10 90 300 Third font 3 size 12 entry
        active 100 10 124 80 bLock 2 title Lock font 3 size 12 code )" + std::to_string(first + 1) + R"(
    end
end

method "Focus form"
    If(Call frame flag=1)
        Focus object([Focus]Second)
    End if
end method

method "Focus lock"
    Set object enterable([Focus]Second;False)
end method

method "Focus start"
    $focusing:=New process("Focus check";32000;"Focus check")
end method

method "Focus check"
    Set input form([Focus];"Entry")
    Add record([Focus])
    Show alert("Fields: ["+[Focus]First+"] ["+[Focus]Second+"] ["+[Focus]Third+"], OK "+Value to text(OK))
end method

user Kim password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Focus start"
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

class EntryFocusTest : public ServedSampleTest {
protected:
    EntryFocusTest() { fStructureOptions = FocusStructure(); }
};

TEST_F(EntryFocusTest, TheFocusAMethodAsksForAndTheUpkeepOfAnUnenterableOne)
{
    fQuickStart = true;
    struct Case {
        const char* name;
        bool lock;            // the Lock button is clicked after the first word
        const char* alert;
    };
    const Case cases[] = {
        // The load event's request: the first word goes into the second
        // field, Tab goes on to the third.
        {"the load event's focus", false, "Fields: [] [two] [three], OK 1"},
        // The second field made unenterable while it has the focus: the
        // focus goes on to the third field, the word typed is kept.
        {"the focused field locked", true, "Fields: [] [two] [three], OK 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = RunInReadyForm("Kim", "Focus", [&c](const std::string& shown) {
            int32_t left = 0;
            int32_t top = 0;
            EXPECT_TRUE(ReportedOrigin(shown, &left, &top)) << shown;
            const std::string lock = PointerLine("click", left + 40, top + 112);
            return TypedKeys("two") + (c.lock ? lock : kTabKey) + TypedKeys("three") + kReturnKey + kQuitKeys;
        });
        ExpectLinesAndNoError(output, {std::string("alert: ") + c.alert});
    }
}

// The rows' list: one record "One" made once; after the list the word the
// server keeps.
std::string RowsStructure()
{
    const int first = ServedSampleTest::FirstAddedMethod();
    return R"(
option automatic-transactions

table Rows
    field Word alpha length 40
    form List method )" + std::to_string(first) + R"( list-lines 24 44
end

form-layout Rows List
    font 3 "Liberation Sans"
    page
        text 4 8 20 200 "Word" font 3 size 12 style 1
        field 26 8 42 200 Word font 3 size 12 entry
    end
end

method "Rows list form"
    Case of
        When(Call frame flag=1)
            Set form timer(6)
        When(Call frame flag=27)
            If(Test path name(Temporary folder+"kq-cancel-rows")=1)
                Delete document(Temporary folder+"kq-cancel-rows")
                Cancel transaction
                Show alert("Transaction cancelled")
            End if
    End case
end method

method "Rows start"
    $rows:=New process("Rows check";32000;"Rows check")
end method

method "Rows check"
    If(Records in table([Rows])=0)
        Prepare new record([Rows])
        [Rows]Word:="One"
        Save record([Rows])
    End if
    Select all records([Rows])
    Show selection for entry([Rows];1;True;*)
    Select all records([Rows])
    First record([Rows])
    Show alert("Rows after: "+[Rows]Word+" of "+Value to text(Records in table([Rows])))
end method

user Kim password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Rows start"
)";
}

class RowCancelTest : public ServedSampleTest {
protected:
    RowCancelTest() { fStructureOptions = RowsStructure(); }

    // Waits until the file exists (a screenshot the script asked for).
    static bool WaitForFile(const std::string& path)
    {
        for (int i = 0; i < 600; ++i) {
            if (std::filesystem::exists(path))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
};

TEST_F(RowCancelTest, CancelTransactionKeepsTheRowTypedIntoInsideTheTransactionItCancels)
{
    fQuickStart = true;
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {}, "Kim", "alice-pw"));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: Rows\n", &output)) << output;
    // Return types into the row; once the word is there (the screenshot
    // taken after it), the method's timer cancels the transaction.
    const std::string shot = fFolder + "/typed.png";
    SendInput(kReturnKey + TypedKeys("Anna") + "screenshot " + shot + "\n");
    ASSERT_TRUE(WaitForFile(shot)) << output;
    std::ofstream(fFolder + "/tmp/kq-cancel-rows") << "now\n";
    ASSERT_TRUE(ReadUntil(&client, "kqclient: alert: Transaction cancelled\n", &output)) << output;
    // The row's typing ended there: Return types into it again, Escape
    // drops that, and the second Escape ends the list.
    SendInput(kReturnKey + kEscapeKey + kEscapeKey + kQuitKeys);
    FinishScripted(&client, &output);
    EXPECT_NE(output.find("kqclient: alert: Rows after: One of 1\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
}

// Two processes each show the list of Pairs, whose code is read-only in
// the structure. The list's timer ends the list of its process, without
// accepting it, once the test leaves a file named for that process; each
// process reports when its list ended and what the first record holds.
// The first process starts the second once its list shows, or, together,
// the start-up starts both at once, so that each draws its list while the
// other waits on the server for its rows.
std::string PairsStructure(bool together = false)
{
    const int first = ServedSampleTest::FirstAddedMethod();
    return R"(
table Pairs
    field Code alpha length 10 read-only
    field Word alpha length 40
    form List method )" + std::to_string(first) + R"( list-lines 24 44
end

form-layout Pairs List
    font 3 "Liberation Sans"
    page
        text 4 8 20 200 "Code" font 3 size 12 style 1
        field 26 8 42 100 Code font 3 size 12 entry
        field 26 110 42 300 Word font 3 size 12 entry
    end
end

method "Pairs list form"
    Case of
        When(Call frame flag=1)
            Set form timer(6)
            If(vWhich=")" + std::string(together ? "none" : "one") + R"(")
                $two:=New process("Pairs two";32000;"Pairs two")
            End if
        When(Call frame flag=27)
            If(Test path name(Temporary folder+"kq-end-"+vWhich)=1)
                Delete document(Temporary folder+"kq-end-"+vWhich)
                Set entry state
            End if
    End case
end method

method "Pairs start"
    If(Records in table([Pairs])=0)
        Prepare new record([Pairs])
        [Pairs]Code:="C1"
        [Pairs]Word:="One"
        Save record([Pairs])
        ` Its lock goes: the lists' processes change it.
        Unload record([Pairs])
    End if
    $one:=New process("Pairs one";32000;"Pairs one")
)" + std::string(together ? "    $two:=New process(\"Pairs two\";32000;\"Pairs two\")\n" : "") + R"(end method

method "Pairs one"
    vWhich:="one"
    PairsList
end method

method "Pairs two"
    vWhich:="two"
    PairsList
end method

method "PairsList"
    Select all records([Pairs])
    Show selection for entry([Pairs];1;True;*)
    ` Read without its lock: the other process's list may still change it.
    Make table read only([Pairs])
    Select all records([Pairs])
    First record([Pairs])
    Show alert("Pairs "+vWhich+" ended; code: "+[Pairs]Code+"; word: "+[Pairs]Word)
end method

user Kim password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Pairs start"
)";
}

// Each process's list ends by its own timer, and a row of the second one
// takes typing where the structure lets it.
class PairsListsTest : public ServedSampleTest {
protected:
    explicit PairsListsTest(bool together) { fStructureOptions = PairsStructure(together); }

    void EndTheFirstListThenTypeIntoTheSecond()
    {
        NativeChildProcess client;
        std::string output;
        ASSERT_TRUE(StartScripted(&client, &output, {}, "Kim", "alice-pw"));
        const std::string ready = "kqclient: form ready: Pairs\n";
        ASSERT_TRUE(ReadUntil(&client, ready, &output)) << output;
        ASSERT_TRUE(ReadUntil(&client, ready, &output, output.find(ready) + ready.size())) << output;
        // The first process's list ends; the second one's goes on.
        std::ofstream(fFolder + "/tmp/kq-end-one") << "now\n";
        ASSERT_TRUE(ReadUntil(&client, "kqclient: alert: Pairs one ended; code: C1; word: One\n", &output)) << output;
        EXPECT_EQ(output.find("Pairs two ended"), std::string::npos) << output;
        // Return types into the row's first cell that takes typing there: the
        // word, since the code is read-only; Return keeps it, and Escape ends
        // the second list.
        SendInput(kReturnKey + TypedKeys("Anna") + kReturnKey + kEscapeKey);
        ASSERT_TRUE(ReadUntil(&client, "kqclient: alert: Pairs two ended; code: C1; word: Anna\n", &output)) << output;
        SendInput(kQuitKeys);
        FinishScripted(&client, &output);
        EXPECT_EQ(output.find("language error"), std::string::npos) << output;
        EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
    }
};

class ListProcessesTest : public PairsListsTest {
protected:
    ListProcessesTest() : PairsListsTest(/*together=*/false) {}
};

// Both processes started at once by the start-up method: each draws its
// list while the other waits on the server for its rows.
class ListProcessesStartedTogetherTest : public PairsListsTest {
protected:
    ListProcessesStartedTogetherTest() : PairsListsTest(/*together=*/true) {}
};

TEST_F(ListProcessesTest, EachProcessEndsItsOwnListAndARowTypesIntoItsEnterableCells)
{
    fQuickStart = true;
    EndTheFirstListThenTypeIntoTheSecond();
}

TEST_F(ListProcessesStartedTogetherTest, EachDrawsItsListWhileTheOtherWaitsForItsRows)
{
    fQuickStart = true;
    EndTheFirstListThenTypeIntoTheSecond();
}

// Kin 1 "Ann" shows in its input form. Its timer shows the pets for change:
// the one pet, of Kin 2 "Ben", opens in its input form, loaded with the
// process's automatic relations, and its owner field relates to Kin. The
// kin entered in the form below stays that form's record: the relations
// load no record of a table under entry.
std::string KinStructure()
{
    const int first = ServedSampleTest::FirstAddedMethod();
    return R"(
table Kin
    field Number longint indexed unique marked mandatory
    field Name alpha length 40
    form Entry method )" + std::to_string(first) + R"(
end

table Pet
    field Owner longint indexed -> Kin.Number auto-many
    field Name alpha length 40
    form Entry method )" + std::to_string(first + 1) + R"(
end

form-layout Kin Entry
    font 3 "Liberation Sans"
    page
        field 10 10 30 300 Name font 3 size 12 entry
    end
end

form-layout Pet Entry
    font 3 "Liberation Sans"
    page
        field 10 10 30 300 Name font 3 size 12 entry
    end
end

method "Kin form"
    Case of
        When(Call frame flag=1)
            Set form timer(2)
        When(Call frame flag=27)
            Set form timer(0)
            Select all records([Pet])
            Set input form([Pet];"Entry")
            Modify selection([Pet])
            vAfter:=[Kin]Name
            Set entry state
    End case
end method

method "Pet form"
    If(Call frame flag=1)
        vSeen:=[Kin]Name
        Set entry state
    End if
end method

method "Kin start"
    If(Records in table([Kin])=0)
        Prepare new record([Kin])
        [Kin]Number:=1
        [Kin]Name:="Ann"
        Save record([Kin])
        Prepare new record([Kin])
        [Kin]Number:=2
        [Kin]Name:="Ben"
        Save record([Kin])
        Prepare new record([Pet])
        [Pet]Owner:=2
        [Pet]Name:="Rex"
        Save record([Pet])
    End if
    $kin:=New process("Kin check";32000;"Kin check")
end method

method "Kin check"
    Set automatic relations(True;False)
    Select all records([Kin])
    First record([Kin])
    Set input form([Kin];"Entry")
    Modify record([Kin])
    Select all records([Pet])
    First record([Pet])
    Load related one([Pet]Owner)
    Show alert("Kin under the pet: "+vSeen+"; in its form after: "+vAfter+"; the pet's owner: "+[Kin]Name)
end method

user Kim password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Kin start"
)";
}

class EnteredTablesTest : public ServedSampleTest {
protected:
    EnteredTablesTest() { fStructureOptions = KinStructure(); }
};

TEST_F(EnteredTablesTest, TheAutomaticRelationsLoadNoRecordOfTheTableUnderEntry)
{
    fQuickStart = true;
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {}, "Kim", "alice-pw"));
    const std::string alert = "kqclient: alert: Kin under the pet: ";
    ASSERT_TRUE(ReadUntil(&client, alert, &output)) << output;
    ASSERT_TRUE(ReadUntil(&client, "\n", &output, output.find(alert))) << output;
    SendInput(kQuitKeys);
    FinishScripted(&client, &output);
    EXPECT_NE(output.find(alert + "Ann; in its form after: Ann; the pet's owner: Ben\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
}

// The "Entry" form of Sel starts on its field B. Its Go button (Ctrl+G)
// asks for the focus on A, then on C, and for a selection of C's second
// and third characters: only the last request is given, after the
// button's method, so A never hears of the focus, and what is typed then
// replaces the selection in C.
std::string SelectionStructure()
{
    const int first = ServedSampleTest::FirstAddedMethod();
    return R"(
table Sel
    field A alpha length 40
    field B alpha length 40
    field C alpha length 40
    form Entry method )" + std::to_string(first) + R"(
end

form-layout Sel Entry
    font 3 "Liberation Sans"
    page
        field 10 10 30 300 B font 3 size 12 entry
        field 40 10 60 300 A font 3 size 12 entry code )" + std::to_string(first + 1) + R"( events 15
        field 70 10 90 300 C font 3 size 12 entry
        active 100 10 124 80 bGo 2 title Go font 3 size 12 code )" + std::to_string(first + 2) + R"( shortcut g command
    end
end

method "Sel form"
    If(Call frame flag=1)
        [Sel]C:="abcdef"
    End if
end method

method "Sel A"
    If(Call frame flag=15)
        vHeard:=vHeard+"A"
    End if
end method

method "Sel go"
    Focus object([Sel]A)
    Focus object([Sel]C)
    Set text selection(2;4)
end method

method "Sel start"
    $sel:=New process("Sel check";32000;"Sel check")
end method

method "Sel check"
    vHeard:=""
    Set input form([Sel];"Entry")
    Add record([Sel])
    Show alert("C: "+[Sel]C+"; A heard: ["+vHeard+"]")
end method

user Kim password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Sel start"
)";
}

class PendingSelectionTest : public ServedSampleTest {
protected:
    PendingSelectionTest() { fStructureOptions = SelectionStructure(); }
};

TEST_F(PendingSelectionTest, TheLastFocusAskedForIsGivenAfterTheMethodWithItsSelection)
{
    fQuickStart = true;
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {}, "Kim", "alice-pw"));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: Sel\n", &output)) << output;
    SendInput(kqtest::WithControl(TypedKeys("g")) + TypedKeys("X") + kReturnKey + kQuitKeys);
    FinishScripted(&client, &output);
    EXPECT_NE(output.find("kqclient: alert: C: aXdef; A heard: []\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
}

} // namespace entry_focus_test
