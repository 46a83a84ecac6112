// The real kqclient, headless against kqserver, in the user environment
// (--show-dialog "User Environment;Customers"): each menu of its bar opened
// by keys (F10, then Right to its title), an item picked by the first
// letter of its text (or by Down where several share it), runs the command
// the text says; a dialog the command shows is cancelled by Escape. Graph's
// creation dialog makes the chart window (a golden), Apply Formula's formula
// changes the records in the server's store, Application runs the sample's
// own menus. A dimmed item picked so runs nothing, and the idle pass dims
// what the state does not allow. One session for the whole table.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cctype>
#include <cstdint>
#include <sstream>
#include <string>

namespace user_menus_test {

// With the sample's records: the items that need a selection are enabled.
class UserMenusTest : public ServedSampleTest {
protected:
    UserMenusTest() { fServeSampleRecords = true; }
};

// F10 opens the bar's first menu (the application menu); File is one to
// its right, then Edit, Mode, Run, Records and Tools.
enum Title { kFile = 1, kMode = 3, kRun = 4, kRecords = 5, kTools = 6 };

std::string OpenMenu(Title title)
{
    // Right on File's first item opens its Open submenu: one Right more
    // goes on past it.
    return kqtest::kIdle + "key 121\n" + kqtest::Repeated(kqtest::kRightKey, title > kFile ? title + 1 : title);
}

// The first letter of an item's text, as its key.
std::string FirstLetterOf(const std::string& text)
{
    return kqtest::TypedKeys(std::string(1, char(std::toupper(uint8_t(text[0])))));
}

// One number the server's store answers (SQLite reads it beside the
// server); -1 when it cannot.
int64_t StoreNumber(const std::string& path, const char* sql)
{
    int64_t number = -1;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
            number = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return number;
}

// The place of the dialog the output last said it showed, after from.
bool ShownAt(const std::string& output, const std::string& name, size_t from, int32_t* h, int32_t* v)
{
    const std::string marker = "kqclient: dialog shown: " + name + " at ";
    const size_t at = output.find(marker, from);
    if (at == std::string::npos)
        return false;
    std::istringstream(output.substr(at + marker.size())) >> *h >> *v;
    return true;
}

TEST_F(UserMenusTest, EachItemRunsTheCommandItsTextSays)
{
    fQuickStart = true;
    NativeChildProcess client;
    ASSERT_EQ(StartClient("Designer", "design-pw", &client, {"--show-dialog", "User Environment;Customers"},
                  {"KQ_HEADLESS_INPUT=" + fFolder + "/input", "KQ_DIALOG_INPUT=1"}),
        0);
    std::string output;
    ASSERT_TRUE(ReadUntil(&client, "kqclient: user environment runs\n", &output)) << output;
    struct Case {
        Title title;
        const char* text;      // the item's text; its first letter picks it unless keys are given
        const char* keys;      // else the keys that reach it from the menu's first item
        const char* command;   // what it runs
        const char* shows;     // the line of the dialog or form it shows, cancelled (null: none)
    };
    const char* dialog = "kqclient: dialog shown: ";
    const char* form = "kqclient: form ready: ";
    const Case cases[] = {
        {kRecords, "Show All", nullptr, "1800/5", nullptr},
        {kRecords, "Table List", nullptr, "1800/11", nullptr},
        {kRecords, "Table List", nullptr, "1800/11", nullptr},
        {kRecords, "Order By...", nullptr, "1800/9", dialog},
        // Query opens its submenu on its first item.
        {kRecords, "Query", "key 81 81\nkey 81 81\n", "181/1", dialog},
        {kRecords, "Query by Example...", "key 81 81\nkey 40 31\nkey 13 13\n", "181/2", form},
        {kRecords, "Query by Formula...", "key 81 81\nkey 40 31\nkey 40 31\nkey 40 31\nkey 13 13\n", "181/4", dialog},
        {kRun, "Execute Method...", nullptr, "1703/3", dialog},
        {kMode, "User", nullptr, "1702/2", nullptr},
        {kFile, "Print Job...", nullptr, "1700/8", dialog},
        // File > Import and Export > ODBC...: the ODBC dialogs.
        {kFile, "Import", "key 73 73\nkey 79 79\n", "173/2", dialog},
        {kFile, "Export", "key 69 69\nkey 79 79\n", "174/2", dialog},
    };
    for (const Case& c : cases) {
        const size_t from = output.size();
        SendInput(OpenMenu(c.title) + (c.keys != nullptr ? std::string(c.keys) : FirstLetterOf(c.text)));
        if (c.shows != nullptr) {
            ASSERT_TRUE(ReadUntil(&client, c.shows, &output, from)) << c.text << "\n" << output;
            SendInput(kqtest::kEscapeKey);
        }
        const std::string done = "kqclient: user environment command " + std::string(c.command) + " done\n";
        ASSERT_TRUE(ReadUntil(&client, done, &output, from)) << c.text << "\n" << output;
    }
    // Tools > Graph: the creation dialog on the customers, their name on
    // the X axis and their city as the series, makes the chart window.
    const size_t graph = output.size();
    SendInput(OpenMenu(kTools) + FirstLetterOf("Graph..."));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: dialog shown: ct_GraphCreation at ", &output, graph)) << output;
    ASSERT_TRUE(ReadUntil(&client, "\n", &output, output.find("ct_GraphCreation at ", graph))) << output;
    int32_t h = 0;
    int32_t v = 0;
    ASSERT_TRUE(ShownAt(output, "ct_GraphCreation", graph, &h, &v)) << output;
    const auto click = [&](int32_t x, int32_t y) { return kqtest::PointerLine("click", h + x, v + y); };
    const auto row = [](int32_t r) { return 325 + 1 + 18 * (r - 1) + 9; };
    const std::string shot = fFolder + "/graph.png";
    // Each row double-clicked in one take (taken apart, the clicks could be
    // further apart in time than a double click under load).
    SendInput(kqtest::kIdle + kqtest::PointerLine("dclick", h + 60, v + row(1)) + kqtest::kIdle
        + kqtest::PointerLine("dclick", h + 60, v + row(2)) + kqtest::kIdle + click(500, 496));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: user environment chart: 1 window opened\n", &output, graph)) << output;
    ASSERT_TRUE(ReadUntil(&client, "kqclient: user environment command 1801/3 done\n", &output, graph)) << output;
    SendInput(kqtest::kIdle + "screenshot " + shot + "\n");

    // Apply Formula: the formula typed in the editor changes every record
    // of the selection (all after Show All) in the server's store.
    const char* kCitySum = "SELECT SUM(\"City\") FROM \"Customers\"";
    const int64_t before = StoreNumber(fFolder + "/served/Records.sqlite", kCitySum);
    const int64_t records = StoreNumber(fFolder + "/served/Records.sqlite", "SELECT COUNT(*) FROM \"Customers\"");
    ASSERT_GT(records, 0);
    const size_t applying = output.size();
    SendInput(OpenMenu(kRecords) + FirstLetterOf("Apply Formula..."));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: dialog shown: Calc Editor at ", &output, applying)) << output;
    ASSERT_TRUE(ReadUntil(&client, "\n", &output, output.find("Calc Editor at ", applying))) << output;
    ASSERT_TRUE(ShownAt(output, "Calc Editor", applying, &h, &v)) << output;
    SendInput(kqtest::PointerLine("click", h + 490, v + 50) + kqtest::TypedKeys("[Customers]City:=[Customers]City+1")
        + kqtest::PointerLine("click", h + 464, v + 226));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: user environment apply formula: applied\n", &output, applying)) << output;
    ASSERT_TRUE(ReadUntil(&client, "kqclient: user environment command 1800/13 done\n", &output, applying)) << output;
    EXPECT_EQ(StoreNumber(fFolder + "/served/Records.sqlite", kCitySum), before + records) << output;

    // Dimmed: Mode's Design and File's Flush Cache; Escape closes the menu
    // each leaves open; Show Subset follows the state: no row is
    // highlighted. Show All after them says the keys were taken.
    const size_t dimmed = output.size();
    SendInput(OpenMenu(kMode) + FirstLetterOf("Design") + kqtest::kEscapeKey + OpenMenu(kFile)
        + FirstLetterOf("Flush Cache") + kqtest::kEscapeKey + OpenMenu(kRecords) + "key 83 83\nkey 83 83\nkey 13 13\n"
        + kqtest::kEscapeKey + OpenMenu(kRecords) + FirstLetterOf("Show All"));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: user environment command 1800/5 done\n", &output, dimmed)) << output;
    EXPECT_EQ(output.find("command 1702/1", dimmed), std::string::npos) << output;
    EXPECT_EQ(output.find("command 1700/6", dimmed), std::string::npos) << output;
    EXPECT_EQ(output.find("command 1800/6", dimmed), std::string::npos) << output;
    // Mode > Application: the sample's own menus run; the leave key
    // (Option-F) ends the session there for a user outside the settings'
    // access group, and the User environment ends with it; the sample's
    // exit method says so.
    const size_t application = output.size();
    SendInput(OpenMenu(kMode) + FirstLetterOf("Application"));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: user environment application environment runs\n", &output, application))
        << output;
    SendInput(kqtest::kIdle + "key 70 402\n");
    ASSERT_TRUE(ReadUntil(&client, "kqclient: user environment application environment ended\n", &output, application))
        << output;
    ASSERT_TRUE(ReadUntil(&client, "kqclient: user environment ended\n", &output, application)) << output;
    ASSERT_TRUE(ReadUntil(&client, "kqclient: dialog shown: runAlert", &output, application)) << output;
    SendInput(kqtest::kReturnKey);
    int32_t status = -1;
    output += ReadToEnd(&client, &status);
    EXPECT_EQ(status, 0) << output;
    ExpectGolden(shot, "user-menus-graph", kDrawingTolerance);
}

} // namespace user_menus_test
