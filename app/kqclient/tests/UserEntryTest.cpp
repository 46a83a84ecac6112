// The navigator strip of input forms shown without the application's own
// buttons, in the real kqclient headless against kqserver. The user
// environment's New Records (Records' second item) enters customers of
// the tests' order book in the customer form, whose form and object
// methods run without an alert: the strip's accept button saves one and
// opens the next, its cancel button ends them.
// A form of a test table with no button that accepts or cancels, shown by
// Show form as dialog, gets the dialog's strip (OK and Cancel,
// tests/data/user-entry-dialog-strip.png); shown for a record modified
// from a list, the page navigator (tests/data/user-entry-list-strip.png:
// the record's place 1 of 2, the move to the next record enabled), whose
// buttons end the dialog and save the record. File > Open > Database...
// runs the connection dialog from the session, and the server chosen
// there is the one the next session connects to.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <sstream>
#include <string>

namespace user_entry_test {

// The content's left and top of the form window the output last named
// before at.
bool WindowAt(const std::string& output, size_t at, int32_t* left, int32_t* top)
{
    const std::string marker = "kqclient: form window: ";
    const size_t line = output.rfind(marker, at);
    if (line == std::string::npos)
        return false;
    std::istringstream(output.substr(line + marker.size())) >> *left >> *top;
    return true;
}

class UserEntryTest : public ServedSampleTest {
protected:
    UserEntryTest() { fServeSampleRecords = true; }
};

TEST_F(UserEntryTest, NewRecordsEntersCustomersOneAfterAnotherWithoutAlerts)
{
    fQuickStart = true;
    NativeChildProcess client;
    ASSERT_EQ(StartClient("Designer", "design-pw", &client, {"--show-dialog", "User Environment;Customers"},
                  {"KQ_HEADLESS_INPUT=" + fFolder + "/input", "KQ_DIALOG_INPUT=1"}),
        0);
    std::string output;
    ASSERT_TRUE(ReadUntil(&client, "kqclient: user environment runs\n", &output)) << output;
    // F10 opens the bar's first menu; Records is the sixth (a Right more
    // opens File's Open submenu on the way), New Records its second item.
    const size_t from = output.size();
    SendInput(kqtest::kIdle + "key 121\n" + kqtest::Repeated(kqtest::kRightKey, 6) + kqtest::kDownKey
        + kqtest::kReturnKey);
    ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: Customers\n", &output, from)) << output;
    int32_t left = 0;
    int32_t top = 0;
    ASSERT_TRUE(WindowAt(output, output.size(), &left, &top)) << output;
    // The strip's accept button (24 x 24) at 24, 200 of the content; the
    // next new record opens, and its cancel button (at 24, 235) ends them.
    SendInput(kqtest::kIdle + kqtest::TypedKeys("Strip Saved") + kqtest::kIdle
        + kqtest::PointerLine("click", left + 24 + 12, top + 200 + 12));
    const std::string ready = "kqclient: form ready: Customers\n";
    const size_t first = output.find(ready, from) + ready.size();
    ASSERT_TRUE(ReadUntil(&client, ready, &output, first)) << output;
    ASSERT_TRUE(WindowAt(output, output.size(), &left, &top)) << output;
    SendInput(kqtest::kIdle + kqtest::TypedKeys("Strip Dropped") + kqtest::kIdle
        + kqtest::PointerLine("click", left + 24 + 12, top + 235 + 12));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: user environment command 1800/2 done\n", &output, from)) << output;
    // The order book's exit method says goodbye.
    SendInput(kqtest::kQuitWhenIdle);
    ASSERT_TRUE(ReadUntil(&client, "kqclient: dialog shown: runAlert", &output, from)) << output;
    SendInput(kqtest::kReturnKey);
    int32_t status = -1;
    output += ReadToEnd(&client, &status);
    EXPECT_EQ(status, 0) << output;
    const size_t accepted = output.find("kqclient: user environment record entry accepted\n", from);
    EXPECT_NE(accepted, std::string::npos) << output;
    EXPECT_NE(output.find("kqclient: user environment record entry cancelled\n", accepted), std::string::npos)
        << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_EQ(output.find("dialog shown: attention"), std::string::npos) << output;
}

// File > Open > Database... runs the connection dialog from the session:
// cancelled, the session goes on; the server typed in it, the session
// closes and the next one opens the database on that server.
TEST_F(UserEntryTest, OpenDatabaseReopensTheSessionOnTheServerChosen)
{
    fQuickStart = true;
    NativeChildProcess client;
    ASSERT_EQ(StartClient("Designer", "design-pw", &client, {"--show-dialog", "User Environment;Customers"},
                  {"KQ_HEADLESS_INPUT=" + fFolder + "/input", "KQ_DIALOG_INPUT=1"}),
        0);
    std::string output;
    ASSERT_TRUE(ReadUntil(&client, "kqclient: user environment runs\n", &output)) << output;
    // F10, then File (one to the right); O opens its Open submenu on its
    // first item, Database.
    const std::string openDatabase = kqtest::kIdle + "key 121\n" + kqtest::kRightKey + "key 79 79\n" + kqtest::kReturnKey;
    const std::string page = "kqclient: connection dialog page: ";
    size_t from = output.size();
    SendInput(openDatabase);
    ASSERT_TRUE(ReadUntil(&client, page, &output, from)) << output;
    SendInput(kqtest::kIdle + kqtest::kEscapeKey);
    ASSERT_TRUE(ReadUntil(&client, "kqclient: user environment command 172/1 done\n", &output, from)) << output;
    EXPECT_NE(output.find("kqclient: user environment database switch: nothing chosen\n", from), std::string::npos)
        << output;
    from = output.size();
    SendInput(openDatabase);
    ASSERT_TRUE(ReadUntil(&client, page, &output, from)) << output;
    SendInput(kqtest::kIdle + kqtest::TypedKeys("127.0.0.1:" + std::to_string(fServer->Port())) + kqtest::kTabKey
        + kqtest::TypedKeys("Again") + kqtest::kReturnKey);
    ASSERT_TRUE(ReadUntil(&client, "kqclient: user environment database switch: the session reopens\n", &output, from))
        << output;
    // The order book's exit method says goodbye as the session closes.
    ASSERT_TRUE(ReadUntil(&client, "kqclient: dialog shown: runAlert", &output, from)) << output;
    SendInput(kqtest::kReturnKey);
    // The next session connects to the server chosen. Its log-in finds
    // the password of the standard input taken by the first: the dialog
    // then asks for another server, and Escape ends the program.
    const std::string connected = "kqclient: connected to the server 127.0.0.1:" + std::to_string(fServer->Port());
    ASSERT_TRUE(ReadUntil(&client, "kqclient: the session closed\n", &output, from)) << output;
    const size_t closed = output.find("kqclient: the session closed\n", from);
    ASSERT_TRUE(ReadUntil(&client, connected, &output, closed)) << output;
    ASSERT_TRUE(ReadUntil(&client, page, &output, output.find(connected, closed))) << output;
    SendInput(kqtest::kIdle + kqtest::kEscapeKey);
    int32_t status = -1;
    output += ReadToEnd(&client, &status);
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
}

// A table whose entry form has no button of its own, and a list of it;
// Kim's start-up shows the form as a dialog, then the list of two notes
// to modify.
const char* const kNotesStructure = R"(
table Notes
    field Word alpha length 40
    form Plain
    form Rows list-lines 18 36
end

form-layout Notes Plain
    font 3 "Liberation Sans"
    page
        text 10 12 28 80 "Word" font 3 size 12
        field 10 90 28 260 Word font 3 size 12 entry
    end
end

form-layout Notes Rows
    font 3 "Liberation Sans"
    page
        text 2 8 16 200 "Word" font 3 size 12 style 1
        field 20 8 34 200 Word font 3 size 12
    end
end

method "Notes start"
    $notes:=New process("Notes check";32000;"Notes check")
end method

method "Notes check"
    Show form as dialog([Notes];"Plain")
    vNotesLog:=" dialog "+Value to text(OK)
    For($i;1;2)
        Prepare new record([Notes])
        [Notes]Word:="Note "+Value to text($i)
        Save record([Notes])
    End for
    Select all records([Notes])
    Set output form([Notes];"Rows")
    Set input form([Notes];"Plain")
    Modify selection([Notes])
    Show alert("Notes"+vNotesLog)
end method

user Kim password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Notes start"
)";

class UserEntryStripTest : public ServedSampleTest {
protected:
    UserEntryStripTest() { fStructureOptions = kNotesStructure; }
};

TEST_F(UserEntryStripTest, AFormWithoutItsOwnButtonsGetsTheStripAsADialogAndFromAList)
{
    fQuickStart = true;
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {}, "Kim", "alice-pw"));
    const std::string ready = "kqclient: form ready: Notes\n";
    ASSERT_TRUE(ReadUntil(&client, ready, &output)) << output;
    int32_t left = 0;
    int32_t top = 0;
    ASSERT_TRUE(WindowAt(output, output.size(), &left, &top)) << output;
    // The dialog's strip: OK at 10, 10 and Cancel at 10, 40, 20 high.
    const std::string dialogShot = fFolder + "/dialog-strip.png";
    SendInput(kqtest::PointerLine("move", 900, 700) + kqtest::kIdle + "screenshot " + dialogShot + "\n"
        + kqtest::PointerLine("click", left + 10 + 8, top + 10 + 10));
    // The list, then the first note modified from it.
    size_t from = output.find(ready) + ready.size();
    ASSERT_TRUE(ReadUntil(&client, ready, &output, from)) << output;
    ASSERT_TRUE(WindowAt(output, output.size(), &left, &top)) << output;
    SendInput(kqtest::kIdle + kqtest::PointerLine("dclick", left + 60, top + 27));
    from = output.find(ready, from) + ready.size();
    ASSERT_TRUE(ReadUntil(&client, ready, &output, from)) << output;
    ASSERT_TRUE(WindowAt(output, output.size(), &left, &top)) << output;
    const std::string listShot = fFolder + "/list-strip.png";
    // The strip's accept button saves the word typed; Escape ends the list.
    SendInput(kqtest::PointerLine("move", 900, 700) + kqtest::kIdle + "screenshot " + listShot + "\n"
        + kqtest::kEndKey + kqtest::TypedKeys(" changed") + kqtest::PointerLine("click", left + 24 + 12, top + 200 + 12)
        + kqtest::kIdle + kqtest::kEscapeKey);
    ASSERT_TRUE(ReadUntil(&client, "kqclient: alert: Notes", &output)) << output;
    SendInput(kqtest::kQuitWhenIdle);
    FinishScripted(&client, &output);
    EXPECT_NE(output.find("kqclient: alert: Notes dialog 1\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    // The server, stopped, has written its store.
    ASSERT_EQ(fServer->Stop(), 0);
    fServer.reset();
    sqlite3* db = nullptr;
    int64_t changed = -1;
    if (sqlite3_open_v2((fFolder + "/served/Records.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr)
        == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM \"Notes\" WHERE CAST(\"Word\" AS TEXT)='Note 1 changed'", -1,
                &statement, nullptr)
                == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            changed = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    EXPECT_EQ(changed, 1) << output;
    ExpectGolden(dialogShot, "user-entry-dialog-strip");
    ExpectGolden(listShot, "user-entry-list-strip");
}

} // namespace user_entry_test
