// The real kqclient, headless against the served sample, shows the
// customers in their list form and walks the orders in their input form.
// Alice's "Customer list" menu item makes three dozen customers once and
// runs Modify selection on them sorted by name: the list shows a page of
// rows (the frame matches the golden image
// tests/data/kqclient-customer-list.png), the arrows and Page Down move
// and scroll, a double click opens a row's customer in the customer form,
// where Escape leaves the server's record as it was and Return saves the
// change, which the list and the server then show. "Order loop" runs
// Modify record on the first order by total: the form's Next, Last,
// Previous and Delete buttons save, move through the selection and delete
// a record. Two clients: while Alice edits a customer, Bob opening it from
// his list is told that it is in use and gets it read-only; after Alice
// saved, Bob's list and server show her change. The Records menu's items,
// chosen while the list shows, query, sort and delete its customers, and
// the list shows what they leave (tests/data/kqclient-customer-list-queried
// and -deleted). Rows scrolled one at a time move their pixels and draw
// only the rows that come into view.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace ListFormsTest_local {

namespace list_forms_test {

using namespace kqtest;

// Ctrl+L chooses Cities > Customer list, Ctrl+J Cities > Order loop,
// Ctrl+Q ends the program.
const char* const kCustomerList = "keydown 17\nkey 76 108\nkeyup 17\n";
const char* const kOrderLoop = "keydown 17\nkey 74 106\nkeyup 17\n";
const char* const kListShown = "alert: Customers listed: 36";
const char* const kOrdersShown = "alert: Orders walked: 4";
const char* const kPageDown = "key 34 12\n";

// Where things are on the screen (global coordinates): the form windows
// open at (20, 40) below the menu bar; the list's rows start 24 pixels
// down its content and are 20 pixels high.
constexpr int kMenuBar = 20;
constexpr int kContentLeft = 20;
constexpr int kContentTop = 40 + kMenuBar;
constexpr int kRowsTop = kContentTop + 24;
constexpr int kRowHeight = 20;

std::string Click(int h, int v)
{
    return "click " + std::to_string(h) + " " + std::to_string(v) + "\n";
}

std::string DoubleClickRow(int row)
{
    const int v = kRowsTop + row * kRowHeight + kRowHeight / 2;
    return PointerLine("dclick", kContentLeft + 60, v);
}

// A button of the order form, by its centre in the form.
std::string ClickButton(int formH, int formV)
{
    return Click(kContentLeft + formH, kContentTop + formV);
}

class ListFormsTest : public ServedSampleTest {
protected:
    // Starts a client as the user with runtime and settings folders of
    // its own (two clients run at once), scripted from the file at
    // *scriptPath; false when it did not reach its application environment.
    bool StartScripted(const std::string& user, const std::string& password, const std::string& name,
        NativeChildProcess* client, std::string* output, std::string* scriptPath,
        const std::vector<std::string>& extra = {})
    {
        namespace fs = std::filesystem;
        const std::string home = fFolder + "/" + name;
        fs::create_directories(home + "/run");
        fs::permissions(home + "/run", fs::perms::owner_all, fs::perm_options::replace);
        *scriptPath = home + "/input";
        std::vector<std::string> environment = extra;
        environment.insert(environment.end(), {"XDG_RUNTIME_DIR=" + home + "/run", "XDG_CONFIG_HOME=" + home + "/config",
            "XDG_DATA_HOME=" + home + "/data", "KQ_HEADLESS_INPUT=" + *scriptPath});
        if (StartClient(user, password, client, {}, environment, {"KQ_HEADLESS_INPUT="}) != 0)
            return false;
        return ReadUntil(client, "kqclient: the application environment runs\n", output);
    }

    // Hands a running client the script once it took the one before (it
    // takes the file and removes it), watching for its removal.
    static void SendScript(const std::string& path, const std::string& script)
    {
        if (!WaitUntilTaken(path)) {
            ADD_FAILURE() << "the client did not take its input script in a minute: " << path;
            return;
        }
        {
            std::ofstream(path + ".part") << script;
        }
        std::filesystem::rename(path + ".part", path);
    }

    // Waits until the file exists (a screenshot the script asked for).
    static bool WaitForFile(const std::string& path) { return WaitUntilThere(path); }

    // Waits for the line the method shows just before its form opens, then
    // for the form to say that it takes input: input typed before it would
    // go to the program rather than to the form.
    static bool WaitForForm(NativeChildProcess* client, const std::string& line, std::string* output)
    {
        const std::string shown = "kqclient: " + line + "\n";
        if (!ReadUntil(client, shown, output))
            return false;
        // The form takes input once it says so, after the method's line.
        return ReadUntil(client, "kqclient: form ready: ", output, output->find(shown) + shown.size());
    }

    // Runs Alice's client: the menu keys, then, once the form is open,
    // the script; to its end.
    std::string RunScripted(const std::string& menu, const std::string& formLine, const std::string& script,
        const std::vector<std::string>& extra = {})
    {
        NativeChildProcess client;
        std::string output;
        std::string path;
        if (!StartScripted("Alice", "alice-pw", "alice", &client, &output, &path, extra)) {
            ADD_FAILURE() << "the application environment did not start\n" << output;
            return output;
        }
        SendScript(path, menu);
        EXPECT_TRUE(WaitForForm(&client, formLine, &output)) << output;
        SendScript(path, script);
        int32_t status = -1;
        output += ReadToEnd(&client, &status);
        EXPECT_EQ(status, 0) << output;
        EXPECT_FALSE(std::filesystem::exists(path)) << "the program took the script";
        return output;
    }
};

TEST_F(ListFormsTest, TheListShowsAPageOfCustomersAndScrolls)
{
    fQuickStart = true;
    // Down twice makes the third row current; Page Down scrolls a page on,
    // the third row still the highlighted one.
    const std::string firstShot = fFolder + "/list.png";
    const std::string scrolled = fFolder + "/scrolled.png";
    const std::string output = RunScripted(kCustomerList, kListShown, std::string(kDownKey) + kDownKey + "idle\nscreenshot " + firstShot
        + "\n" + kPageDown + "idle\nscreenshot " + scrolled + "\n" + kEscapeKey + kQuitWhenIdle);
    ExpectLinesAndNoError(output, {"alert: List OK: 0; customers: 36; first: Customer 01; last: Customer 36"});
    // The header heard its display event, and each row drawn its own with
    // its record loaded: the first page of 12 rows, the rows the moves
    // drew again and the page Page Down showed.
    const std::string events = "kqclient: alert: List events: headers ";
    const size_t at = output.find(events);
    ASSERT_NE(at, std::string::npos) << output;
    int headers = 0;
    int rows = 0;
    char first[32] = {};
    ASSERT_EQ(std::sscanf(output.c_str() + at + events.size(), "%d; rows %d; first row: %31[^\n]", &headers, &rows,
                  first),
        3)
        << output.substr(at, 120);
    EXPECT_GE(headers, 1);
    EXPECT_GE(rows, 24);
    EXPECT_STREQ(first, "Customer 01");
    ExpectGolden(firstShot, "kqclient-customer-list");
    ExpectGolden(scrolled, "kqclient-customer-list-scrolled");
}

TEST_F(ListFormsTest, RowsScrolledOneByOneMoveTheirPixelsAndShowWhatADrawingOfAllShows)
{
    fQuickStart = true;
    // Down 14 times from the first row: the last three moves scroll the
    // list by a row each, which moves the pixels of the rows that stay and
    // draws only the row that comes into view (and the row left, which is
    // no longer current). Page Down and Page Up then bring the same rows
    // back by two scrolls of a whole page, each drawing every row: both
    // pictures are the same, pixel for pixel.
    const std::string byRows = fFolder + "/by-rows.png";
    const std::string whole = fFolder + "/whole.png";
    std::string downs;
    for (int i = 0; i < 14; ++i)
        downs += kDownKey;
    const std::string output = RunScripted(kCustomerList, kListShown,
        downs + "move 600 500\nidle\nscreenshot " + byRows + "\n" + kPageDown + "key 33 11\nidle\nscreenshot "
            + whole + "\n" + kEscapeKey + kQuitWhenIdle);
    ExpectLinesAndNoError(output, {"alert: List OK: 0; customers: 36; first: Customer 01; last: Customer 36"});
    const std::string mismatch =
        CompareScreenshot(byRows, whole, std::string(KQ_TEST_OUTPUT_DIR) + "/by-rows-actual.png", {0, 0.0});
    EXPECT_TRUE(mismatch.empty()) << mismatch;
    // The rows drawn: the first page (12), at most three a move (those
    // from the row left to the row reached: 42), two whole pages (24).
    // Drawing the rows whole at each of the three scrolls draws 30 more.
    const std::string events = "kqclient: alert: List events: headers ";
    const size_t at = output.find(events);
    ASSERT_NE(at, std::string::npos) << output;
    int headers = 0;
    int rows = 0;
    ASSERT_EQ(std::sscanf(output.c_str() + at + events.size(), "%d; rows %d", &headers, &rows), 2);
    EXPECT_LE(rows, 12 + 14 * 3 + 24) << output.substr(at, 120);
    // The header is drawn as the list opens (twice at most), never by the
    // moves and scrolls of the rows, however slowly the server answers: an update of the window
    // that is drawn whole and left in the window while the drawing waits
    // for the server comes back as another update, on a loaded machine
    // dozens of times.
    EXPECT_LE(headers, 2) << output.substr(at, 120);
}

// A click on a row with a key held (17 Ctrl, the command key; 16 Shift).
std::string ClickRowWith(int key, int row)
{
    const std::string down = "keydown " + std::to_string(key) + "\n";
    const std::string up = "keyup " + std::to_string(key) + "\n";
    return down + Click(kContentLeft + 60, kRowsTop + row * kRowHeight + kRowHeight / 2) + up;
}

TEST_F(ListFormsTest, TheHighlightedCustomersShowInvertedAndClicksChangeThem)
{
    fQuickStart = true;
    // The method queries the customers of city 20 into a set, highlights
    // them and shows the selection with Show selection: rows 1, 5 and 9 of
    // the page (Customer 01, 05, 09) show inverted. A command-key click on
    // the first row takes Customer 01 away; a Shift click on the seventh
    // adds the rows from the first highlighted one (the fifth, not the
    // current first row) to it: rows 5, 6, 7 and 9 show inverted, and after
    // Escape closes the list the method counts 10 highlighted records (the
    // nine of city 20, one taken away, two added).
    const std::string temporary = fFolder + "/highlight-tmp";
    std::filesystem::create_directories(temporary);
    std::ofstream(temporary + "/kq-list-highlight") << "on";
    const std::string shot = fFolder + "/highlighted.png";
    const std::string output = RunScripted(kCustomerList, kListShown,
        ClickRowWith(17, 0) + ClickRowWith(16, 6) + "move 600 500\nidle\nscreenshot " + shot + "\n"
            + kEscapeKey + kQuitWhenIdle,
        {"TMPDIR=" + temporary});
    ExpectLinesAndNoError(output, {"alert: Customers highlighted: 10",
                            "alert: List OK: 0; customers: 36; first: Customer 01; last: Customer 36"});
    ExpectGolden(shot, "kqclient-customer-list-highlighted");
}

TEST_F(ListFormsTest, TheKeysMoveFromTheHighlightedCustomersScrollAndSelectAll)
{
    fQuickStart = true;
    // The nine customers of city 20 highlighted (rows 0, 4, ..., 32): Down
    // highlights the row after the last of them alone; Shift+Down extends
    // the highlight from the first of them to that row (34 records); Up
    // from the first row moves nothing; Page Down and End only scroll;
    // Select all highlights them all, a click below the rows none.
    struct Case {
        const char* name;
        std::string keys;
        const char* highlighted;
    };
    const Case cases[] = {
        {"down", kDownKey, "alert: Customers highlighted: 1"},
        {"shift down", WithShift(kDownKey), "alert: Customers highlighted: 34"},
        {"up", kUpKey, "alert: Customers highlighted: 9"},
        // Page Down and End scroll the rows and leave the highlight.
        {"page down", kPageDown, "alert: Customers highlighted: 9"},
        {"end", "key 35 4\n", "alert: Customers highlighted: 9"},
        // The Edit menu's Select all (Ctrl+A) highlights every customer.
        {"select all", WithControl("key 65 97\n"), "alert: Customers highlighted: 36"},
        // The Records menu's query leaves the nine customers (Ctrl+S): a
        // click below the last of them highlights none.
        {"click below the rows", "keydown 17\nkey 83 115\nkeyup 17\n" + Click(kContentLeft + 60, kRowsTop + 10 * kRowHeight + 10),
            "alert: Customers highlighted: 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string temporary = fFolder + "/keys-tmp";
        std::filesystem::create_directories(temporary);
        std::ofstream(temporary + "/kq-list-highlight") << "on";
        const std::string output =
            RunScripted(kCustomerList, kListShown, c.keys + kEscapeKey + kQuitWhenIdle, {"TMPDIR=" + temporary});
        ExpectLinesAndNoError(output,
            {c.highlighted, "alert: List OK: 0; customers: 36; first: Customer 01; last: Customer 36"});
    }
}

TEST_F(ListFormsTest, HighlightedCustomersBelowThePageComeIntoViewUnlessTheStarSaysNo)
{
    fQuickStart = true;
    // The method highlights the customers from "Customer 30" on, below the
    // first page: without the star the list opens scrolled to them (its
    // last page, Customer 25 to 36, with 30 to 36 inverted); with it the
    // list shows its first page, no row inverted.
    struct Case {
        const char* name;
        bool star;
        const char* golden;
    };
    const Case cases[] = {
        {"revealed", false, "kqclient-customer-list-revealed"},
        {"star", true, "kqclient-customer-list-unrevealed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string temporary = fFolder + "/" + c.name + "-tmp";
        std::filesystem::create_directories(temporary);
        std::ofstream(temporary + "/kq-list-reveal") << "on";
        if (c.star)
            std::ofstream(temporary + "/kq-list-reveal-star") << "on";
        const std::string shot = fFolder + "/" + c.name + ".png";
        const std::string output = RunScripted(kCustomerList, kListShown,
            "move 600 500\nidle\nscreenshot " + shot + "\n" + kEscapeKey + kQuitWhenIdle, {"TMPDIR=" + temporary});
        ExpectLinesAndNoError(output, {"alert: List OK: 0; customers: 36; first: Customer 01; last: Customer 36"});
        ExpectGolden(shot, c.golden);
    }
}

TEST_F(ListFormsTest, ADoubleClickedRowIsChangedOnTheServerAfterOKAndNotAfterCancel)
{
    // The name field has the focus with its text selected: typing replaces
    // it. The first entry is cancelled, the second saved; the list then
    // shows the new name in the first row, and Escape closes it.
    const std::string shot = fFolder + "/changed.png";
    const std::string output = RunScripted(kCustomerList, kListShown, DoubleClickRow(0) + TypedKeys("Abe")
        + kEscapeKey + DoubleClickRow(0) + TypedKeys("Zed") + kReturnKey + "idle\nscreenshot " + shot + "\n" + kEscapeKey
        + kQuitWhenIdle);
    ExpectLinesAndNoError(output, {"alert: List OK: 0; customers: 36; first: Customer 02; last: Zed"});
    EXPECT_EQ(output.find("Abe"), std::string::npos) << output;
    ExpectGolden(shot, "kqclient-customer-list-changed");
}

TEST_F(ListFormsTest, TheOrderFormsButtonsWalkTheSelectionAndAskBeforeDeleting)
{
    fQuickStart = true;
    // Buttons of the order form (form coordinates of their centres).
    const std::string next = ClickButton(164, 78);
    const std::string previous = ClickButton(100, 78);
    const std::string last = ClickButton(218, 78);
    const std::string remove = ClickButton(278, 78);
    const std::string ok = ClickButton(278, 110);
    struct Case {
        const char* name;
        std::string script;
        const char* expected;
    };
    const Case cases[] = {
        // 10 -> 11, Next: 20 -> 22, Next: 30, Last: 40, Previous: 30, Delete:
        // its question, which nobody answers here, keeps the record; OK.
        {"walk and a deletion not confirmed",
            TypedKeys("11") + next + TypedKeys("22") + next + last + previous + remove + ok,
            "alert: Loop OK: 1; totals: 11,22,30,40,"},
        // Next is dimmed on the last record: its click does nothing, the
        // typing goes on in the field, and OK saves it.
        {"next on the last record", last + TypedKeys("44") + next + TypedKeys("45") + ok,
            "alert: Loop OK: 1; totals: 10,20,30,4445,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const std::string output = RunScripted(kOrderLoop, kOrdersShown, c.script + kQuitWhenIdle);
        ExpectLinesAndNoError(output, {c.expected});
    }
}

TEST_F(ListFormsTest, TheMenusQuerySortAndDeleteWhatTheListShows)
{
    fQuickStart = true;
    // The Records menu's items, chosen with their keys while the list
    // shows: Ctrl+S the customers of city 20, Ctrl+M sorted by name from Z
    // to A, Ctrl+D the current row's customer deleted, Ctrl+K the list
    // closed by its method.
    const std::string query = "keydown 17\nkey 83 115\nkeyup 17\n";
    const std::string sortDown = "keydown 17\nkey 77 109\nkeyup 17\n";
    const std::string remove = "keydown 17\nkey 68 100\nkeyup 17\n";
    const std::string close = "keydown 17\nkey 75 107\nkeyup 17\n";
    struct Case {
        const char* name;
        std::string script;
        std::vector<std::string> expected;
        const char* golden;   // the list after the script, when not empty
    };
    const Case cases[] = {
        {"query, then sort", query + sortDown,
            {"alert: Customers shown: 9; first: Customer 01; last: Customer 33",
                "alert: Customers shown: 9; first: Customer 33; last: Customer 01",
                "alert: List OK: 0; customers: 36; first: Customer 01; last: Customer 36"},
            "kqclient-customer-list-queried"},
        {"delete the first row", remove,
            {"alert: Customers shown: 35; first: Customer 02; last: Customer 36",
                "alert: List OK: 0; customers: 35; first: Customer 02; last: Customer 36"},
            "kqclient-customer-list-deleted"},
        // A method's accept ends the list, accepted; Escape then meets no
        // list.
        {"closed by a method", close,
            {"alert: List OK: 1; customers: 36; first: Customer 01; last: Customer 36"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const std::string shot = fFolder + "/list.png";
        const std::string output =
            RunScripted(kCustomerList, kListShown, c.script + "idle\nscreenshot " + shot + "\n" + kEscapeKey + kQuitWhenIdle);
        ExpectLinesAndNoError(output, c.expected);
        if (c.golden[0] != '\0')
            ExpectGolden(shot, c.golden);
    }
}

TEST_F(ListFormsTest, ARecordInUseIsReadOnlyForTheOtherClientThatThenSeesTheChange)
{
    NativeChildProcess alice;
    NativeChildProcess bob;
    std::string aliceOutput;
    std::string bobOutput;
    std::string aliceScript;
    std::string bobScript;
    ASSERT_TRUE(StartScripted("Alice", "alice-pw", "alice", &alice, &aliceOutput, &aliceScript)) << aliceOutput;
    // Alice opens the first customer and keeps it open.
    const std::string aliceOpen = fFolder + "/alice-open.png";
    SendScript(aliceScript, kCustomerList);
    ASSERT_TRUE(WaitForForm(&alice, kListShown, &aliceOutput)) << aliceOutput;
    SendScript(aliceScript, DoubleClickRow(0) + "idle\nscreenshot " + aliceOpen + "\n");
    ASSERT_TRUE(WaitForFile(aliceOpen));
    ASSERT_TRUE(StartScripted("Bob", "bob-pw", "bob", &bob, &bobOutput, &bobScript)) << bobOutput;
    // Bob opens it too: read-only; his typing changes nothing.
    const std::string bobOpen = fFolder + "/bob-open.png";
    SendScript(bobScript, kCustomerList);
    ASSERT_TRUE(WaitForForm(&bob, kListShown, &bobOutput)) << bobOutput;
    SendScript(bobScript, DoubleClickRow(0) + TypedKeys("Bob") + kReturnKey
        + "idle\nscreenshot " + bobOpen + "\n");
    ASSERT_TRUE(WaitForFile(bobOpen));
    // Alice saves her change, closes her list and ends.
    SendScript(aliceScript, TypedKeys("Zed") + kReturnKey + kEscapeKey + kQuitWhenIdle);
    int32_t status = -1;
    aliceOutput += ReadToEnd(&alice, &status);
    EXPECT_EQ(status, 0) << aliceOutput;
    ExpectLinesAndNoError(aliceOutput, {"alert: List OK: 0; customers: 36; first: Customer 02; last: Zed"});
    // Bob opens the row again and closes it: his list shows Alice's name
    // as hers did, and ends.
    const std::string bobAgain = fFolder + "/bob-again.png";
    SendScript(bobScript, DoubleClickRow(0) + "idle\n" + kEscapeKey + "idle\nscreenshot " + bobAgain + "\n" + kEscapeKey + kQuitWhenIdle);
    bobOutput += ReadToEnd(&bob, &status);
    EXPECT_EQ(status, 0) << bobOutput;
    ExpectLinesAndNoError(bobOutput, {"alert: The record 0 of [Customers] is in use by another user: it is shown read-only.",
                               "dialog message: This record is being modified by:;Alice;;",
                               "alert: List OK: 0; customers: 36; first: Customer 02; last: Zed"});
    const std::string inUse = "alert: The record 0 of [Customers] is in use";
    EXPECT_EQ(bobOutput.find(inUse, bobOutput.find(inUse) + 1), std::string::npos)
        << "the second opening finds the record free\n" << bobOutput;
    ExpectGolden(bobAgain, "kqclient-customer-list-changed");
}

// Ctrl+M chooses Cities > Customer rows: the three customers shown for
// entry with their rows typed into in place; Ctrl+I the Records menu's add
// in place.
const char* const kCustomerRows = "keydown 17\nkey 77 109\nkeyup 17\n";
const char* const kAddHere = "keydown 17\nkey 73 105\nkeyup 17\n";

TEST_F(ListFormsTest, TheRowsAreTypedIntoWhereTheyShow)
{
    fQuickStart = true;
    // Return types into the current row's name: a name another customer
    // has is refused and the typing stays (Escape drops it); "Anna" is
    // saved on the server as Return leaves the cell. A click on the name
    // of the current second row types there once the mouse moves on (not
    // a double click), and Escape drops what was typed. The Records menu's
    // add in place makes a customer (the list's method names it on its
    // load event) as the last row, typed into: "Bea" is saved. The list's
    // method heard two data changes.
    const int nameH = kContentLeft + 60;
    const int row1 = kRowsTop + kRowHeight + kRowHeight / 2;
    const std::string typed = fFolder + "/rows-typed.png";
    const std::string output = RunScripted(kCustomerRows, "alert: Customer rows: 3",
        kReturnKey + TypedKeys("Customer 03") + kReturnKey + kEscapeKey + kReturnKey + TypedKeys("Anna")
            + kReturnKey + kDownKey + Click(nameH, row1) + "move 600 500\n" + TypedKeys("Zed") + "idle\nscreenshot "
            + typed + "\n" + kEscapeKey + kAddHere + TypedKeys("Bea") + kReturnKey + kEscapeKey + kQuitWhenIdle);
    ExpectLinesAndNoError(output, {"alert: Rows OK: 0; customers: 4; first: Anna; second: Bea; changes: 2"});
    EXPECT_EQ(output.find("form ready: Customers\n", output.find("form ready: ") + 1), std::string::npos)
        << "no input form opened\n" << output;
    ExpectGolden(typed, "kqclient-customer-rows-typed");
}

// Typing into a row's cell redraws the row at each key from what the rows
// showed: the keys cost no request. Three sessions type into the first
// customer's name and drop the text: after a first one (which makes the
// customers), one typing a letter and one typing 24 make as many requests
// within a few (before, each key's drawing fetched the rows anew).
TEST_F(ListFormsTest, KeysTypedIntoARowAreDrawnWithoutRequests)
{
    fQuickStart = true;
    const auto session = [&](int letters) {
        const std::string output = RunScripted(kCustomerRows, "alert: Customer rows: 3",
            kReturnKey + TypedKeys(std::string(size_t(letters), 'x')) + kIdle + kEscapeKey + kEscapeKey
                + kQuitWhenIdle);
        ExpectLinesAndNoError(
            output, {"alert: Rows OK: 0; customers: 3; first: Customer 01; second: Customer 02; changes: 0"});
    };
    session(1);
    session(1);
    session(24);
    // "client N from ADDRESS: M requests", one line per session.
    std::vector<int> requests;
    const std::string log = fServer->Log();
    for (size_t at = log.find(": "); at != std::string::npos; at = log.find(": ", at + 2)) {
        int count = 0;
        char word[16] = {};
        if (std::sscanf(log.c_str() + at + 2, "%d %15s", &count, word) == 2 && std::string(word) == "requests,")
            requests.push_back(count);
    }
    ASSERT_EQ(requests.size(), 3U) << log;
    EXPECT_LE(std::abs(requests[2] - requests[1]), 4) << log;
}

// The sample built with the structure's automatic transactions option:
// the rows typed into change their records inside a transaction of the
// process, which the list validates as it ends, so that another session
// finds the change.
class ListFormsInTransactionTest : public ListFormsTest {
protected:
    ListFormsInTransactionTest() { fStructureOptions = "option automatic-transactions"; }
};

TEST_F(ListFormsInTransactionTest, TheRowsTypedIntoAreKeptWhenTheListEnds)
{
    fQuickStart = true;
    const std::string typed = RunScripted(kCustomerRows, "alert: Customer rows: 3",
        kReturnKey + TypedKeys("Anna") + kReturnKey + kEscapeKey + kQuitWhenIdle);
    ExpectLinesAndNoError(typed, {"alert: Rows OK: 0; customers: 3; first: Anna; second: Customer 02; changes: 1"});
    const std::string again = RunScripted(kCustomerRows, "alert: Customer rows: 3", kEscapeKey + kQuitWhenIdle);
    ExpectLinesAndNoError(again, {"alert: Rows OK: 0; customers: 3; first: Anna; second: Customer 02; changes: 0"});
}


// A list of a table of the test's own whose form holds what a list draws
// differently by where it lies and what it is: a filled strip from the
// header down into the rows (drawn over the rows area too, under the rows),
// a button in the row template (a list whose rows take no typing shows no
// button there) and a rule under each row (drawn past the last record as
// well, where no word shows). Two records; the frame matches
// tests/data/kqclient-list-drawing-classes.png.
const char* const kDrawingClassesStructure = R"(
table Dcx
    field Word alpha length 20
    form Rows list-lines 24 44
end

form-layout Dcx Rows
    font 3 "Liberation Sans"
    page
        rectangle 2 4 80 40 filled pattern ffffffffffffffff ffffffffffffffff
        text 4 50 20 200 "Words" font 3 size 12 style 1
        field 26 50 42 200 Word font 3 size 12
        active 26 210 42 280 bDcx 2 title Go font 3 size 12
        line 43 50 43 300 line 1 1 pattern 0000000000000000 ffffffffffffffff
    end
end

method "Dcx start"
    $dcx:=New process("Dcx check";32000;"Dcx check")
end method

method "Dcx check"
    For($i;1;2)
        Prepare new record([Dcx])
        [Dcx]Word:="Word "+Value to text($i)
        Save record([Dcx])
    End for
    Select all records([Dcx])
    Set output form([Dcx];"Rows")
    Display selection([Dcx])
    Show alert("Drawing classes: "+Value to text(Records in selection([Dcx])))
end method

user Kim password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Dcx start"
)";

// A list, or a form with a subform, that Kim's startup method shows for a
// table of the test's own.
class ListFrameTest : public ServedSampleTest {
protected:
    explicit ListFrameTest(const char* structure) { fStructureOptions = structure; }

    // Once the table's form is ready, its frame is taken and the form left;
    // the method's alert follows, and the frame matches the golden image
    // tests/data/kqclient-<golden>.png.
    void ExpectListFrame(const std::string& table, const std::string& alert, const std::string& golden)
    {
        NativeChildProcess client;
        std::string output;
        ASSERT_TRUE(StartScripted(&client, &output, {}, "Kim", "alice-pw"));
        ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: " + table + "\n", &output)) << output;
        const std::string shot = fFolder + "/" + golden + ".png";
        SendInput(PointerLine("move", 900, 700) + kIdle + "screenshot " + shot + "\n" + kEscapeKey + kQuitKeys);
        FinishScripted(&client, &output);
        EXPECT_NE(output.find("kqclient: alert: " + alert + "\n"), std::string::npos) << output;
        EXPECT_EQ(output.find("language error"), std::string::npos) << output;
        ExpectGolden(shot, "kqclient-" + golden);
    }
};

class ListDrawingClassesTest : public ListFrameTest {
protected:
    ListDrawingClassesTest() : ListFrameTest(kDrawingClassesStructure) {}
};

TEST_F(ListDrawingClassesTest, EachPartOfTheFormIsDrawnWhereItsPlaceAndKindSay)
{
    fQuickStart = true;
    ExpectListFrame("Dcx", "Drawing classes: 2", "list-drawing-classes");
}

// A list form with a break band and a footer of its own (lines 24, 44, 68
// and 92): the header's title, three records on their rows with a rule
// under each, then, once below the rows (the rows past the last record
// stay empty), the break band's framed note and under it the footer's
// text at the window's bottom. The frame matches
// tests/data/kqclient-list-break-band.png.
const char* const kBreakBandStructure = R"(
table Lbb
    field Word alpha length 20
    form Rows list-lines 24 44 68 92
end

form-layout Lbb Rows
    font 3 "Liberation Sans"
    page
        text 4 50 20 200 "Words" font 3 size 12 style 1
        field 26 50 42 200 Word font 3 size 12
        line 43 50 43 300 line 1 1 pattern 0000000000000000 ffffffffffffffff
        rectangle 46 46 66 300 line 1 1 pattern 0000000000000000 ffffffffffffffff
        text 48 50 64 290 "Once below the rows" font 3 size 12 style 2
        text 72 50 88 290 "The footer" font 3 size 12
    end
end

method "Lbb start"
    $lbb:=New process("Lbb check";32000;"Lbb check")
end method

method "Lbb check"
    For($i;1;3)
        Prepare new record([Lbb])
        [Lbb]Word:="Word "+Value to text($i)
        Save record([Lbb])
    End for
    Select all records([Lbb])
    Set output form([Lbb];"Rows")
    Display selection([Lbb])
    Show alert("Break band: "+Value to text(Records in selection([Lbb])))
end method

user Kim password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Lbb start"
)";

class ListBreakBandTest : public ListFrameTest {
protected:
    ListBreakBandTest() : ListFrameTest(kBreakBandStructure) {}
};

TEST_F(ListBreakBandTest, TheBreakBandIsDrawnOnceBelowTheRowsAndTheFooterUnderIt)
{
    fQuickStart = true;
    ExpectListFrame("Lbb", "Break band: 3", "list-break-band");
}

// A subform whose list form has a break band (lines 18, 36 and 60): a
// bin's two parts on their rows under the header, and the band's framed
// note at the subform's bottom, where the rows end. The frame matches
// tests/data/kqclient-subform-break-band.png.
const char* const kSubformBreakBandStructure = R"(
table Bins
    field Name alpha length 40
    form Entry
end

table Parts
    field Bin alpha length 40 -> Bins.Name
    field Code alpha length 10
    form Rows list-lines 18 36 60
end

form-layout Bins Entry
    font 3 "Liberation Sans"
    page
        text 10 12 28 80 "Name" font 3 size 12
        field 10 90 28 300 Name font 3 size 12
        subform 36 12 150 280 Rows table Parts border 1
        text 156 12 172 200 "Under the subform" font 3 size 12
    end
end

form-layout Parts Rows
    font 3 "Liberation Sans"
    page
        text 2 4 16 100 "Code" font 3 size 12 style 1
        field 19 4 35 100 Code font 3 size 12
        rectangle 38 4 58 260 line 1 1 pattern 0000000000000000 ffffffffffffffff
        text 40 8 56 250 "Below the parts" font 3 size 12 style 2
    end
end

method "Bins start"
    $bins:=New process("Bins check";32000;"Bins check")
end method

method "Bins check"
    Prepare new record([Bins])
    [Bins]Name:="Top"
    Save record([Bins])
    For($i;1;2)
        Prepare new record([Parts])
        [Parts]Bin:="Top"
        [Parts]Code:="P"+Value to text($i)
        Save record([Parts])
    End for
    Query criteria([Bins]Name;=;"Top")
    First record([Bins])
    Set input form([Bins];"Entry")
    Modify record([Bins])
    Show alert("Bin parts: "+Value to text(Records in table([Parts])))
end method

user Kim password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Bins start"
)";

class SubformBreakBandTest : public ListFrameTest {
protected:
    SubformBreakBandTest() : ListFrameTest(kSubformBreakBandStructure) {}
};

TEST_F(SubformBreakBandTest, TheSubformsRowsEndAboveItsBreakBandAtItsBottom)
{
    fQuickStart = true;
    ExpectListFrame("Bins", "Bin parts: 2", "subform-break-band");
}

// A list of a table of the test's own whose form method writes down each
// record that opens from the list for entry (the open-detail event), as
// the list's form context hears it with the record loaded: a double click
// on the second row opens "Word 2" (cancelled), the Records menu's add
// item a new record (typed and accepted, the list then holds four). The
// header's OK button ends the list accepted, as it ends an input form.
std::string OpenedRecordsStructure()
{
    const int first = ServedSampleTest::FirstAddedMethod();
    return R"(
table Lfi
    field Word alpha length 20
    form Entry
    form Rows method )" + std::to_string(first) + R"( list-lines 24 44
end

form-layout Lfi Entry
    page
        field 10 10 28 200 Word entry
    end
end

form-layout Lfi Rows
    page
        text 2 4 20 200 "Words"
        active 2 220 22 300 bOK 2 title Done
        field 26 10 42 200 Word
    end
end

method "Lfi rows"
    If(Call frame flag=1)
        If(Current form window#0)
            vLfiWindowed:="yes"
        Else
            vLfiWindowed:="no"
        End if
    End if
    If(Call frame flag=25)
        If(Is new record([Lfi]))
            vLfiOpened:=vLfiOpened+" new"
        Else
            vLfiOpened:=vLfiOpened+" "+[Lfi]Word
        End if
    End if
end method

method "Lfi start"
    $lfi:=New process("Lfi check";32000;"Lfi check")
end method

method "Lfi check"
    vLfiOpened:=""
    For($i;1;3)
        Prepare new record([Lfi])
        [Lfi]Word:="Word "+Value to text($i)
        Save record([Lfi])
    End for
    Select all records([Lfi])
    Sort by fields([Lfi]Word)
    Set input form([Lfi];"Entry")
    Set output form([Lfi];"Rows")
    Set menu bar(4)
    Modify selection([Lfi];*)
    Show alert("Opened:"+vLfiOpened+"; records "+Value to text(Records in table([Lfi]))+"; OK "+Value to text(OK))
end method

method "Lfw start"
    $lfw:=New process("Lfw check";32000;"Lfw check")
end method

method "Lfw check"
    vLfiWindowed:="unset"
    For($i;1;2)
        Prepare new record([Lfi])
        [Lfi]Word:="Window "+Value to text($i)
        Save record([Lfi])
    End for
    Select all records([Lfi])
    Set output form([Lfi];"Rows")
    Modify selection([Lfi];*)
    Show alert("Listed in a form window: "+vLfiWindowed+"; after: "+Value to text(Current form window))
end method

user Kim password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Lfi start"
user Lee password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Lfw start"
)";
}

class ListOpenedRecordsTest : public ServedSampleTest {
protected:
    ListOpenedRecordsTest() { fStructureOptions = OpenedRecordsStructure(); }
};

TEST_F(ListOpenedRecordsTest, TheListsFormHearsEachRecordOpenedFromItWithTheRecordLoaded)
{
    fQuickStart = true;
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {}, "Kim", "alice-pw"));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: Lfi\n", &output)) << output;
    const size_t listed = output.size();
    // The second row's record, then cancelled.
    SendInput(kIdle + DoubleClickRow(1));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: Lfi\n", &output, listed)) << output;
    const size_t opened = output.size();
    SendInput(kIdle + kEscapeKey + kIdle + WithControl("key 82 114\n"));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: Lfi\n", &output, opened)) << output;
    SendInput(kIdle + TypedKeys("Word 4") + kReturnKey + kIdle + Click(kContentLeft + 260, kContentTop + 12)
        + kQuitWhenIdle);
    FinishScripted(&client, &output);
    EXPECT_NE(output.find("kqclient: alert: Opened: Word 2 new; records 4; OK 1\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
}

// While the list shows it is the process's current form: its form method
// finds its window as the current form window from its load event on; once
// the list ended there is none.
TEST_F(ListOpenedRecordsTest, TheListIsTheProcesssCurrentFormWhileItShows)
{
    fQuickStart = true;
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {}, "Lee", "alice-pw"));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: Lfi\n", &output)) << output;
    SendInput(kIdle + kEscapeKey + kQuitWhenIdle);
    FinishScripted(&client, &output);
    EXPECT_NE(output.find("kqclient: alert: Listed in a form window: yes; after: 0\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
}

} // namespace list_forms_test

} // namespace ListFormsTest_local
