// The real kqclient, headless against the served sample, enters customers
// through the customer input form: Alice's "New customer" menu item runs
// Add record, scripted keys type into the name field, Tab to the city
// field and type there, and Return accepts (the record is on the server),
// Escape cancels (nothing is), and an accept without the mandatory name is
// refused with its message and saves nothing. "Change customer" runs Modify
// record on the first customer: Escape leaves the server's record as it
// was, Return saves the change. The form's and the name
// field's methods note the phases of their events, which the sample's
// method shows. Typing goes through the field's edit box: word moves,
// selections with Shift, the edit menu's keys (select all, undo, redo), and
// the city field's entry filter, which takes digits only; the form's Spell
// button checks the name's spelling with the spelling dialog, answered by
// scripted keys. The frame with the form, its typed text and caret matches
// the golden image tests/data/kqclient-entry-form.png.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace entry_forms_test {

using namespace kqtest;

class EntryFormsTest : public ServedSampleTest {
protected:
    // Runs Alice's client, hands it the script once its application
    // environment runs, and reads its output to its end.
    std::string RunScripted(const std::string& script, bool dialogInput = false)
    {
        const std::string path = fFolder + "/input";
        NativeChildProcess client;
        std::vector<std::string> environment = {"KQ_HEADLESS_INPUT=" + path};
        if (dialogInput)
            environment.push_back("KQ_DIALOG_INPUT=1");
        if (StartClient("Alice", "alice-pw", &client, {}, environment) != 0)
            return "<not started>";
        std::string output;
        if (!ReadUntil(&client, "kqclient: the application environment runs\n", &output)) {
            ADD_FAILURE() << "the application environment did not start\n" << output;
            return output;
        }
        SendInput(script);
        int32_t status = -1;
        output += ReadToEnd(&client, &status);
        EXPECT_EQ(status, 0) << output;
        EXPECT_FALSE(std::filesystem::exists(path)) << "the program took the script";
        return output;
    }

    // The customers the server keeps, as a listing of the database shows.
    std::string ServerCustomersLine()
    {
        int32_t status = -1;
        const std::string output = RunClient("Alice", "alice-pw", &status);
        const size_t at = output.find("kqclient: table Customers: ");
        if (at == std::string::npos)
            return "<no line>\n" + output;
        return output.substr(at, output.find('\n', at) - at);
    }
};

// Ctrl+E chooses Cities > New customer, and what follows waits until the
// program has nothing to do (the form's process has its window and waits
// for input: sent sooner, keys would reach the environment behind); Ctrl+Q
// ends the program.
const char* const kNewCustomer = "keydown 17\nkey 69 101\nkeyup 17\nidle\n";
TEST_F(EntryFormsTest, AcceptSavesCancelAndAMissingMandatoryNameSaveNothing)
{
    struct Case {
        const char* name;
        std::string script;
        std::vector<std::string> expected;   // output lines, in order
        const char* serverCustomers;         // the server's count afterwards
    };
    const std::string mandatory =
        "alert: The field \"Name\" is mandatory in the table [Customers]: enter a value.";
    const Case cases[] = {
        {"typed, then Escape", std::string(kNewCustomer) + TypedKeys("Nobody") + kTabKey + TypedKeys("10") + kEscapeKey,
            {"alert: Entry OK: 0; customers: 0"}, "0 records"},
        {"no name, Return, then Escape", std::string(kNewCustomer) + kTabKey + TypedKeys("30") + kReturnKey + kEscapeKey,
            {mandatory, "alert: Entry OK: 0; customers: 0"}, "0 records"},
        {"a name and a city, Return",
            std::string(kNewCustomer) + TypedKeys("Gracx") + kBackspaceKey + TypedKeys("e Hopper") + kTabKey
                + TypedKeys("20") + kReturnKey,
            // Return clicks the form (the third form:change) before the
            // record is validated.
            {"alert: Entry OK: 1; customers: 1",
                "alert: Entry events: name:load form:load name:change form:change form:change form:change "
                "name:validate form:validate"},
            "1 records"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = RunScripted(c.script + kQuitKeys);
        size_t from = 0;
        for (const std::string& line : c.expected) {
            const size_t at = output.find("kqclient: " + line + "\n", from);
            EXPECT_NE(at, std::string::npos) << line << "\n" << output;
            if (at != std::string::npos)
                from = at;
        }
        if (c.expected.size() == 1)
            EXPECT_EQ(output.find(mandatory), std::string::npos) << output;
        EXPECT_EQ(output.find("language error"), std::string::npos) << output;
        EXPECT_EQ(ServerCustomersLine(), std::string("kqclient: table Customers: ") + c.serverCustomers);
    }
}

// A field left with a text its checks refuse shows the check's alert and
// keeps the focus: a name another customer has (the name is unique and
// indexed), a name of the form's list of reserved names, a city number that
// does not fit a long integer, or lies above the form's maximum or below its
// minimum (a new record's city shows 0: "00" is a change). Select all and a
// new text then pass (the last city one of the sample's cities, which the
// related-record check finds), and only the accepted entries are on the
// server.
TEST_F(EntryFormsTest, AFieldKeepsTheFocusUntilItsTextPassesItsChecks)
{
    const std::string selectAll = WithControl(TypedKeys("a"));
    const std::string output = RunScripted(std::string(kNewCustomer) + TypedKeys("Grace") + kTabKey + TypedKeys("20")
        + kReturnKey + kNewCustomer + TypedKeys("Grace") + kTabKey + selectAll + TypedKeys("Anonymous") + kTabKey + selectAll
        + TypedKeys("Ada") + kTabKey + TypedKeys("99999999999") + kReturnKey + selectAll + TypedKeys("10000") + kReturnKey
        + selectAll + TypedKeys("00") + kReturnKey + selectAll + TypedKeys("40") + kReturnKey + kQuitKeys);
    size_t from = 0;
    for (const char* line : {"alert: Entry OK: 1; customers: 1",
             "alert: The value of the field \"Name\" is already used by another record: it must be unique.",
             "alert: The value is not one of the values allowed here.",
             "alert: The number must be a long integer between -2147483648 and 2147483647.",
             "alert: The value must not be greater than 9999.", "alert: The value must not be less than 1.",
             "alert: Entry OK: 1; customers: 2"}) {
        const size_t at = output.find(std::string("kqclient: ") + line + "\n", from);
        EXPECT_NE(at, std::string::npos) << line << "\n" << output;
        if (at != std::string::npos)
            from = at;
    }
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_EQ(ServerCustomersLine(), "kqclient: table Customers: 2 records");
}

// Ctrl+G chooses Cities > Change customer: the first customer in the form.
// What follows waits until the form waits for input.
const char* const kChangeCustomer = "keydown 17\nkey 71 103\nkeyup 17\nidle\n";

TEST_F(EntryFormsTest, AChangeIsOnTheServerAfterOKAndNotAfterCancel)
{
    // The name field has the focus with its text selected: typing replaces it.
    const std::string output = RunScripted(std::string(kNewCustomer) + TypedKeys("Grace") + kTabKey + TypedKeys("20")
        + kReturnKey + kChangeCustomer + TypedKeys("Ada") + kEscapeKey + kChangeCustomer + TypedKeys("Ada") + kReturnKey
        + kQuitKeys);
    size_t from = 0;
    for (const char* line : {"alert: Entry OK: 1; customers: 1", "alert: Change OK: 0; name: Grace; city: 20",
             "alert: Change OK: 1; name: Ada; city: 20"}) {
        const size_t at = output.find(std::string("kqclient: ") + line + "\n", from);
        EXPECT_NE(at, std::string::npos) << line << "\n" << output;
        if (at != std::string::npos)
            from = at;
    }
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_EQ(ServerCustomersLine(), "kqclient: table Customers: 1 records");
}

TEST_F(EntryFormsTest, TheEditBoxMovesByWordsSelectsUndoesAndFiltersItsKeys)
{
    struct Case {
        const char* name;
        std::string nameKeys;   // typed into the name field
        std::string cityKeys;   // typed into the city field
        const char* saved;       // the Change customer line afterwards
    };
    const Case cases[] = {
        // Ctrl+Left goes to the start of "Hopper", Shift+Ctrl+Right selects
        // it, and typing replaces the selection.
        {"a word selected and replaced",
            TypedKeys("Grace Hopper") + WithControl(kLeftKey) + WithShift(WithControl(kRightKey)) + TypedKeys("Brewster"),
            TypedKeys("20"), "name: Grace Brewster; city: 20"},
        // Shift+Left twice selects "er" and Backspace takes it; Left steps
        // back before the last "p", Right past it to the end.
        {"a selection by Shift and the arrows", TypedKeys("Hopper") + WithShift(std::string(kLeftKey) + kLeftKey)
                + kBackspaceKey + kLeftKey + TypedKeys("a") + kRightKey + TypedKeys("s"),
            TypedKeys("20"), "name: Hopaps; city: 20"},
        // Select all and typing replace the text; undo puts it back, redo
        // does the typing again and undo takes it back once more.
        {"undo and redo through the edit menu's keys",
            TypedKeys("Ada") + WithControl(TypedKeys("a")) + TypedKeys("Bob") + WithControl(TypedKeys("z"))
                + WithControl(TypedKeys("y")) + WithControl(TypedKeys("z")),
            TypedKeys("20"), "name: Ada; city: 20"},
        // The city takes digits only: the letters are refused.
        {"the city's filter refusing letters", TypedKeys("Ada"), TypedKeys("2x0y"), "name: Ada; city: 20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = RunScripted(std::string(kNewCustomer) + c.nameKeys + kTabKey + c.cityKeys
            + kReturnKey + kChangeCustomer + kEscapeKey + kQuitKeys);
        size_t from = 0;
        for (const std::string& line : {std::string("alert: Entry OK: 1; customers: 1"),
                 std::string("alert: Change OK: 0; ") + c.saved}) {
            const size_t at = output.find("kqclient: " + line + "\n", from);
            EXPECT_NE(at, std::string::npos) << line << "\n" << output;
            if (at != std::string::npos)
                from = at;
        }
        EXPECT_EQ(output.find("language error"), std::string::npos) << output;
        // Each case starts from an empty table again.
        TearDown();
        SetUp();
    }
}

// The Spell button (form point 46, 102 in the window at 20, 60) checks the
// name: the dialog shows each questioned word with the engine's
// suggestions in its list, the first as the replacement. For "Hoper" the
// engine (Hunspell's en_US dictionary; `echo Hoper | hunspell -a -d en_US`)
// suggests "Hope, Hooper, Hopper, ..." in that order. Return changes the
// word to the replacement; a press on a suggestion makes it the
// replacement; a double click changes the word to it at once.
const char* const kClickSpell = "click 66 162\n";

// The suggestions list's rows in the "Spelling" form: the list at (123, 90),
// rows of the font's height (Liberation Sans 12: about 18 pixels); a point
// half a row into row n.
struct RowPoint {
    int32_t h;
    int32_t v;
};
RowPoint SuggestionRow(int32_t left, int32_t top, int32_t row, int32_t rowHeight)
{
    return RowPoint{left + 160, top + 90 + (row - 1) * rowHeight + rowHeight / 2};
}

TEST_F(EntryFormsTest, TheSpellButtonCorrectsTheNameThroughTheSpellingDialog)
{
    // The rows' height as the form draws them (ascent, descent and leading
    // of the list's font).
    constexpr int32_t kRowHeight = 18;
    struct Case {
        const char* what;
        std::function<std::string(int32_t left, int32_t top)> answer;
        const char* name;
    };
    const auto click = [](RowPoint p) { return PointerLine("click", p.h, p.v); };
    const Case cases[] = {
        {"Return takes the first suggestion", [](int32_t, int32_t) { return std::string(kReturnKey); }, "Grace Hope"},
        {"the third suggestion pressed, then Return",
            [&](int32_t l, int32_t t) { return click(SuggestionRow(l, t, 3, kRowHeight)) + kReturnKey; },
            "Grace Hopper"},
        {"the second suggestion double-clicked",
            [&](int32_t l, int32_t t) {
                // Both clicks in one take: taken apart, they could be
                // further apart in time than a double click under load.
                const RowPoint row = SuggestionRow(l, t, 2, kRowHeight);
                return PointerLine("dclick", row.h, row.v);
            },
            "Grace Hooper"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With the dialogs answering scripted input, every alert waits for
        // its key: the other dialogs get Return; the entry's scripts follow
        // what the program reports.
        const std::vector<std::pair<std::string, std::string>> steps = {
            {"kqclient: the application environment runs\n", kNewCustomer},
            // The typing and the click wait for the form's window.
            {"kqclient: form ready: Customers\n", TypedKeys("Grace Hoper") + kClickSpell},
            {"kqclient: dialog shown: Spelling ", ""},
            {"kqclient: method New customer ran", std::string(kChangeCustomer) + kEscapeKey},
            {"kqclient: method Change customer ran", kQuitKeys},
        };
        const std::string path = fFolder + "/input";
        // The first run keeps the dialog's first drawing: the word with its
        // suggestions listed.
        const std::string captures = fFolder + "/captures";
        std::filesystem::create_directories(captures);
        std::vector<std::string> environment = {"KQ_HEADLESS_INPUT=" + path, "KQ_DIALOG_INPUT=1"};
        if (&c == &cases[0])
            environment.push_back("KQ_DIALOG_CAPTURE=" + captures);
        NativeChildProcess client;
        ASSERT_EQ(StartClient("Alice", "alice-pw", &client, {}, environment), 0);
        std::string output;
        // The lines are answered in the order written, each answer handed
        // in once the client took the one before.
        size_t step = 0;
        size_t next = 0;
        int32_t quiet = 0;
        char buffer[4096];
        const std::string shown = "kqclient: dialog shown: ";
        for (;;) {
            const size_t end = output.find('\n', next);
            if (end != std::string::npos) {
                const std::string line = output.substr(next, end + 1 - next);
                next = end + 1;
                const size_t dialog = line.find(shown);
                if (dialog != std::string::npos && line.compare(dialog + shown.size(), 9, "Spelling ") != 0) {
                    SendInput(kReturnKey);
                } else if (step < steps.size()) {
                    if (const size_t at = line.find(steps[step].first); at != std::string::npos) {
                        if (step == 2) {
                            // "... Spelling at LEFT TOP": the user's answer,
                            // then the city typed and the entry accepted.
                            int32_t left = 0;
                            int32_t top = 0;
                            std::sscanf(line.c_str() + at + steps[step].first.size(), "at %d %d", &left, &top);
                            SendInput(c.answer(left, top) + kTabKey + TypedKeys("20") + kReturnKey);
                        } else {
                            SendInput(steps[step].second);
                        }
                        ++step;
                    }
                }
                continue;
            }
            const int32_t n = client.Read(kNativeChildOutput, buffer, sizeof buffer, 1000);
            if (n < 0 || (n == 0 && ++quiet >= 60))
                break;
            if (n > 0) {
                quiet = 0;
                output.append(buffer, size_t(n));
            }
        }
        int32_t status = -1;
        output += ReadToEnd(&client, &status);
        EXPECT_EQ(step, steps.size()) << output;
        size_t from = 0;
        for (const std::string& line : {std::string("dialog shown: Spelling"), std::string("alert: Entry OK: 1; customers: 1"),
                 "alert: Change OK: 0; name: " + std::string(c.name) + "; city: 20\n"}) {
            const size_t at = output.find("kqclient: " + line, from);
            EXPECT_NE(at, std::string::npos) << line << "\n" << output;
            if (at != std::string::npos)
                from = at;
        }
        EXPECT_EQ(output.find("language error"), std::string::npos) << output;
        if (&c == &cases[0])
            ExpectGolden(captures + "/Spelling.png", "kqclient-spelling-suggestions");
        // Each case starts from an empty table again.
        TearDown();
        SetUp();
    }
}

TEST_F(EntryFormsTest, TheFormShowsTheTypedTextAndTheCaret)
{
    fQuickStart = true;
    constexpr ImageTolerance kTolerance = kDrawingTolerance;
    const std::string shot = fFolder + "/entry.png";
    const std::string output = RunScripted(std::string(kNewCustomer) + TypedKeys("Ada") + kTabKey + TypedKeys("4")
        + "screenshot " + shot + "\n" + kEscapeKey + kQuitKeys);
    const std::string mismatch = CompareScreenshot(shot, std::string(KQ_TEST_DATA_DIR) + "/kqclient-entry-form.png",
        std::string(KQ_TEST_OUTPUT_DIR) + "/kqclient-entry-form-actual.png", kTolerance);
    EXPECT_TRUE(mismatch.empty()) << mismatch << "\n" << output;
}

// A method may choose the look every form draws in: the same form in the
// Windows 3.1 look.
TEST_F(EntryFormsTest, AMethodChangesTheLookFormsDrawIn)
{
    fQuickStart = true;
    constexpr ImageTolerance kTolerance = kDrawingTolerance;
    std::filesystem::create_directories(fFolder + "/tmp");
    std::ofstream(fFolder + "/tmp/kq-look-check") << "look\n";
    const std::string shot = fFolder + "/entry-look.png";
    const std::string output = RunScripted(std::string(kNewCustomer) + TypedKeys("Ada") + kTabKey + TypedKeys("4")
        + "screenshot " + shot + "\n" + kEscapeKey + kQuitKeys);
    EXPECT_NE(output.find("kqclient: forms draw in look 2 (Windows 3.1)\n"), std::string::npos) << output;
    const std::string mismatch = CompareScreenshot(shot,
        std::string(KQ_TEST_DATA_DIR) + "/kqclient-entry-form-windows31.png",
        std::string(KQ_TEST_OUTPUT_DIR) + "/kqclient-entry-form-windows31-actual.png", kTolerance);
    EXPECT_TRUE(mismatch.empty()) << mismatch << "\n" << output;
}

} // namespace entry_forms_test
