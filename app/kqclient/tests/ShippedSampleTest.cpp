// The sample as it ships (samples/), served with its records by the built
// kqserver and used through the built kqclient, headless, as a person uses
// it: the customer list opens by itself; a double click opens a customer
// in the customer form, whose changed name OK saves; the list's Records
// menu adds a customer typed into the same form; Ctrl+Q, or SIGTERM, ends
// the program at once. Nothing of the tests is in the client's temporary folder, the
// plain run prints no variables and leaves no document behind, and each
// item of the sample's menus does what it says in the process that shows
// it.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <signal.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace shipped_sample_test {

using namespace kqtest;

// The list's window opens at (20, 60), below the menu bar; its rows start
// 24 pixels down its content and are 20 pixels high. The customer form
// opens at the same place, its OK button's centre 265 across and 196 down.
constexpr int kListLeft = 20;
constexpr int kListTop = 60;
// A double click on the first row: both clicks in one take.
const std::string kFirstRowTwice = PointerLine("dclick", kListLeft + 60, kListTop + 34);
const std::string kCustomerFormOK = PointerLine("click", kListLeft + 265, kListTop + 196);

// The number of records of the served store that the query counts.
int64_t StoredCount(const std::string& store, const std::string& sql)
{
    sqlite3* db = nullptr;
    int64_t count = -1;
    if (sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            count = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return count;
}

class ShippedSampleTest : public ServedSampleTest {
protected:
    ShippedSampleTest()
    {
        fShippedSample = true;
        fServeSampleRecords = true;
    }

    // Reads the client's output until the next line "kqclient: TEXT"
    // after *from (with prefix, a line that starts so), and moves *from
    // past it; false when none comes.
    static bool NextLine(NativeChildProcess* client, const std::string& text, std::string* output, size_t* from,
        bool prefix = false)
    {
        const std::string line = "kqclient: " + text + (prefix ? "" : "\n");
        if (!ReadUntil(client, line, output, *from))
            return false;
        const size_t at = output->find(line, *from);
        if (!ReadUntil(client, "\n", output, at + line.size() - 1))
            return false;
        *from = output->find('\n', at + line.size() - 1) + 1;
        return true;
    }

    // The next form of the table that takes input (a list or an input form).
    static bool NextFormReady(NativeChildProcess* client, const std::string& table, std::string* output,
        size_t* from)
    {
        return NextLine(client, "form ready: " + table, output, from);
    }

    // A menu item's method chosen by its key, once it ended without error.
    bool ChooseItem(NativeChildProcess* client, char key, const std::string& method, std::string* output,
        size_t* from)
    {
        SendInput(ControlLetter(key));
        return NextLine(client, "method " + method + " ran (error 0)", output, from);
    }

    // A Delete item of a list's Records menu on the row clicked first: the
    // question it asks, answered with Return (its Delete button).
    bool DeleteRow(NativeChildProcess* client, int row, char key, const std::string& method, std::string* output,
        size_t* from)
    {
        SendInput(PointerLine("click", kListLeft + 60, kListTop + 34 + 20 * row) + ControlLetter(key));
        if (!NextLine(client, "dialog shown: doconfirm at ", output, from, /*prefix=*/true))
            return false;
        SendInput(kReturnKey);
        return NextLine(client, "method " + method + " ran (error 0)", output, from);
    }

    // Starts the client as the user, scripted (its dialogs too), with no
    // file of the tests in its temporary folder, and reads until its
    // customer list is ready.
    bool StartAtTheList(NativeChildProcess* client, std::string* output, size_t* from,
        const std::string& user = "Alice", const std::string& password = "alice-pw")
    {
        if (!StartScripted(client, output, {"KQ_DIALOG_INPUT=1"}, user, password))
            return false;
        return NextFormReady(client, "Customers", output, from);
    }

    // Reads the client to its end, which must be at once and clean: exit
    // code 0, no language or runtime error on either stream, no variable
    // printed, no document left in its folders and nothing in its
    // temporary folder (the test put nothing there).
    void ExpectCleanEnd(NativeChildProcess* client, std::string* output)
    {
        int32_t status = -1;
        std::string errors;
        *output += ReadToEnd(client, &status, &errors);
        EXPECT_EQ(status, 0) << *output << errors;
        for (const char* error : {"language error", "runtime error"}) {
            EXPECT_EQ(output->find(error), std::string::npos) << *output;
            EXPECT_EQ(errors.find(error), std::string::npos) << errors;
        }
        EXPECT_EQ(output->find("kqclient: variable "), std::string::npos) << *output;
        EXPECT_EQ(output->find("kqclient: alert: "), std::string::npos) << "no alert at the end\n" << *output;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(fFolder))
            EXPECT_NE(entry.path().extension(), ".pdf") << entry.path();
        EXPECT_TRUE(std::filesystem::is_empty(fFolder + "/tmp"));
    }

    std::string Store() const { return fFolder + "/served/Records.sqlite"; }
};

TEST_F(ShippedSampleTest, ACustomerChangedFromTheListAndOneAddedAreWhatTheServerHolds)
{
    NativeChildProcess client;
    std::string output;
    size_t from = 0;
    ASSERT_TRUE(StartAtTheList(&client, &output, &from)) << output;
    // The first row (sorted by name) in the customer form: the name, whole
    // selected as the form opens, typed anew; OK.
    SendInput(kFirstRowTwice);
    ASSERT_TRUE(NextFormReady(&client, "Customers", &output, &from)) << output;
    SendInput(TypedKeys("Acme Toolmakers") + kCustomerFormOK);
    // Records > Add customer (Ctrl+R) once the list shows again: a name and
    // a city, Return.
    SendInput(kIdle + ControlLetter('r'));
    ASSERT_TRUE(NextFormReady(&client, "Customers", &output, &from)) << output;
    SendInput(TypedKeys("Zephyr Yachts") + kTabKey + TypedKeys("10") + kReturnKey + kQuitWhenIdle);
    ExpectCleanEnd(&client, &output);
    EXPECT_FALSE(std::filesystem::exists(fFolder + "/input")) << "the program took the script";

    EXPECT_EQ(StoredCount(Store(), "SELECT COUNT(*) FROM \"Customers\" WHERE CAST(\"Name\" AS TEXT) = 'Acme Toolmakers'"), 1);
    EXPECT_EQ(StoredCount(Store(), "SELECT COUNT(*) FROM \"Customers\" WHERE CAST(\"Name\" AS TEXT) = 'Acme Tools'"), 0);
    EXPECT_EQ(StoredCount(Store(),
                  "SELECT COUNT(*) FROM \"Customers\" WHERE CAST(\"Name\" AS TEXT) = 'Zephyr Yachts' AND \"City\" = 10"),
        1);
    EXPECT_EQ(StoredCount(Store(), "SELECT COUNT(*) FROM \"Customers\""), 25);
    // A new customer is one since the day it was entered.
    EXPECT_EQ(StoredCount(Store(),
                  "SELECT COUNT(*) FROM \"Customers\" WHERE CAST(\"Name\" AS TEXT) = 'Zephyr Yachts' AND \"Since\" > 0"),
        1);
}

// SIGTERM while the list shows ends the program at once, cleanly, with no
// question or alert first.
TEST_F(ShippedSampleTest, SigtermEndsItAtOnceWithNoQuestion)
{
    NativeChildProcess client;
    std::string output;
    size_t from = 0;
    ASSERT_TRUE(StartAtTheList(&client, &output, &from)) << output;
    ASSERT_TRUE(client.Signal(SIGTERM));
    ExpectCleanEnd(&client, &output);
}

// Every item of the sample's menus, each chosen where its bar shows: the
// customer list's Records menu (in the list's process), then, the list
// closed, the Order book menu of the main process, whose lists and entries
// run in processes of their own with their own Records menus.
TEST_F(ShippedSampleTest, EveryMenuItemDoesWhatItSaysInTheProcessThatShowsIt)
{
    NativeChildProcess client;
    std::string output;
    size_t from = 0;
    ASSERT_TRUE(StartAtTheList(&client, &output, &from)) << output;
    // The customer list: the second customer deleted, the list sorted by
    // name, closed.
    ASSERT_TRUE(DeleteRow(&client, 1, 'd', "Delete customer", &output, &from)) << output;
    ASSERT_TRUE(ChooseItem(&client, 'm', "Sort customers", &output, &from)) << output;
    ASSERT_TRUE(ChooseItem(&client, 'k', "Close list", &output, &from)) << output;
    // Order book > Cities: Records > Add city, then the list closed.
    SendInput(ControlLetter('y'));
    ASSERT_TRUE(NextFormReady(&client, "Cities", &output, &from)) << output;
    SendInput(ControlLetter('r'));
    ASSERT_TRUE(NextFormReady(&client, "Cities", &output, &from)) << output;
    SendInput(TypedKeys("130") + kTabKey + TypedKeys("Tromso") + kReturnKey + kIdle);
    ASSERT_TRUE(ChooseItem(&client, 'k', "Close list", &output, &from)) << output;
    // Order book > Orders: the first order deleted, the list closed.
    SendInput(ControlLetter('j'));
    ASSERT_TRUE(NextFormReady(&client, "Orders", &output, &from)) << output;
    ASSERT_TRUE(DeleteRow(&client, 0, 'd', "Delete order", &output, &from)) << output;
    ASSERT_TRUE(ChooseItem(&client, 'k', "Close list", &output, &from)) << output;
    // Order book > Salaries (Alice is a manager), closed.
    SendInput(ControlLetter('d'));
    ASSERT_TRUE(NextFormReady(&client, "Salaries", &output, &from)) << output;
    ASSERT_TRUE(ChooseItem(&client, 'k', "Close list", &output, &from)) << output;
    // Order book > New customer, typed and saved; New order, cancelled.
    SendInput(ControlLetter('e'));
    ASSERT_TRUE(NextFormReady(&client, "Customers", &output, &from)) << output;
    SendInput(TypedKeys("Yarrow Mills") + kReturnKey);
    SendInput(kIdle + ControlLetter('g'));
    ASSERT_TRUE(NextFormReady(&client, "Orders", &output, &from)) << output;
    SendInput(kEscapeKey);
    // Order book > Customers opens the list again.
    SendInput(kIdle + ControlLetter('l'));
    ASSERT_TRUE(NextFormReady(&client, "Customers", &output, &from)) << output;
    SendInput(kQuitWhenIdle);
    ExpectCleanEnd(&client, &output);

    EXPECT_EQ(StoredCount(Store(), "SELECT COUNT(*) FROM \"Customers\" WHERE CAST(\"Name\" AS TEXT) = 'Baker & Sons'"), 0);
    EXPECT_EQ(StoredCount(Store(), "SELECT COUNT(*) FROM \"Customers\" WHERE CAST(\"Name\" AS TEXT) = 'Yarrow Mills'"), 1);
    EXPECT_EQ(StoredCount(Store(), "SELECT COUNT(*) FROM \"Customers\""), 24);
    EXPECT_EQ(StoredCount(Store(),
                  "SELECT COUNT(*) FROM \"Cities\" WHERE \"Number\" = 130 AND CAST(\"Name\" AS TEXT) = 'Tromso'"),
        1);
    EXPECT_EQ(StoredCount(Store(), "SELECT COUNT(*) FROM \"Orders\""), 35);
    EXPECT_EQ(StoredCount(Store(), "SELECT COUNT(*) FROM \"Salaries\""), 4);
}

// Bob is no manager: Order book > Salaries tells him so, in words, instead
// of a list the server would refuse.
TEST_F(ShippedSampleTest, AClerkIsToldThatOnlyTheManagersSeeTheSalaries)
{
    NativeChildProcess client;
    std::string output;
    size_t from = 0;
    ASSERT_TRUE(StartAtTheList(&client, &output, &from, "Bob", "bob-pw")) << output;
    ASSERT_TRUE(ChooseItem(&client, 'k', "Close list", &output, &from)) << output;
    SendInput(ControlLetter('d'));
    ASSERT_TRUE(NextLine(&client, "alert: Only the managers may see the salaries.", &output, &from)) << output;
    ASSERT_TRUE(NextLine(&client, "dialog shown: runAlert at ", &output, &from, /*prefix=*/true)) << output;
    SendInput(kReturnKey + kQuitWhenIdle);
    int32_t status = -1;
    std::string errors;
    output += ReadToEnd(&client, &status, &errors);
    EXPECT_EQ(status, 0) << output << errors;
    EXPECT_EQ(output.find("form ready: Salaries"), std::string::npos) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
}

} // namespace shipped_sample_test
