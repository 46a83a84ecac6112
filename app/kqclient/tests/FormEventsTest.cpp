// The form events and the delete action as the built kqclient runs them,
// headless against kqserver serving the sample with the forms of
// tests/data/form-events.structure (Kim starts a process that shows them
// one after the other):
// - the Delete button asks its question first: Escape keeps the record
//   (the entry goes on until Escape ends it), Return deletes it;
// - a timer of -1 fires at every idle tick (the form ends itself on its
//   third);
// - a form whose events lack the timer is not run by it;
// - the menu's page moves show the next and the previous page, and none
//   past the last;
// - a list form hears a click on a row with the highlight's change (31,
//   then 4), a double click (13), its window deactivated (12) under the
//   record it opened and activated again (11), and the return from that
//   record (26);
// - a list whose rows are typed into: each row entered tells the list's
//   form that the list's record changed (40), with that record current,
//   and so does each row entered in a subform's rows typed into; the
//   form's menu adds a subrecord in the subtable's own form (action 28);
// - a formula query that names no table selects in the process's default
//   table, and a sort by formula that only checks shows its refusal;
// - the accept of a record whose subrecord leaves a mandatory field empty
//   is refused with the subtable's message.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace form_events_test {

using kqtest::ControlLetter;
using kqtest::kEscapeKey;
using kqtest::kIdle;
using kqtest::kQuitWhenIdle;
using kqtest::kReturnKey;
using kqtest::kTabKey;
using kqtest::PointerLine;
using kqtest::TypedKeys;

// The structure text with each "@N@" made the number of the Nth method it
// adds.
std::string FormEventsStructure()
{
    std::ifstream in(std::string(KQ_TEST_DATA_DIR) + "/form-events.structure");
    std::stringstream text;
    text << in.rdbuf();
    std::string structure = text.str();
    const int first = ServedSampleTest::FirstAddedMethod();
    for (int n = 1; n <= 9; ++n) {
        const std::string mark = "@" + std::to_string(n) + "@";
        for (size_t at = structure.find(mark); at != std::string::npos; at = structure.find(mark, at))
            structure.replace(at, mark.size(), std::to_string(first + n - 1));
    }
    return structure;
}

// Where the form's window shows its content on the screen, as the program
// reports it before the form waits for input.
bool ReportedOrigin(const std::string& output, size_t from, int32_t* left, int32_t* top)
{
    const std::string line = "kqclient: form window: ";
    const size_t at = output.find(line, from);
    return at != std::string::npos && std::sscanf(output.c_str() + at + line.size(), "%d %d", left, top) == 2;
}

class FormEventsTest : public ServedSampleTest {
protected:
    FormEventsTest() { fStructureOptions = FormEventsStructure(); }

    // Waits for the next form of the table and answers where its content
    // is. The forms are counted through the output: a form's line may come
    // in the same read as the line awaited before it.
    bool NextForm(NativeChildProcess* client, std::string* output, int32_t* left, int32_t* top)
    {
        const std::string ready = "kqclient: form ready: Ffx\n";
        if (!ReadUntil(client, ready, output, fFormsSeen))
            return false;
        const size_t at = output->find(ready, fFormsSeen);
        fFormsSeen = at + ready.size();
        const size_t window = output->rfind("kqclient: form window: ", at);
        return window != std::string::npos && ReportedOrigin(*output, window, left, top);
    }
    // Waits for the alert the process shows next (its dialog named) and
    // closes it.
    bool CloseAlert(NativeChildProcess* client, std::string* output, const std::string& dialog = "runAlert")
    {
        const std::string shown = "kqclient: dialog shown: " + dialog;
        if (!ReadUntil(client, shown, output, fAlertsSeen))
            return false;
        fAlertsSeen = output->find(shown, fAlertsSeen) + 1;
        SendInput(kReturnKey);
        return true;
    }
    size_t fAlertsSeen = 0;
    size_t fFormsSeen = 0;
};

TEST_F(FormEventsTest, TheDeleteQuestionTimersAndRowsReachTheFormsAsTheirEventsSay)
{
    fQuickStart = true;
    NativeChildProcess client;
    std::string output;
    // The scripted input answers the program's dialogs.
    ASSERT_TRUE(StartScripted(&client, &output, {"KQ_DIALOG_INPUT=1"}, "Kim", "alice-pw"));
    int32_t left = 0;
    int32_t top = 0;

    // The Delete button, refused, then confirmed.
    for (const std::string& answer : {kEscapeKey, kReturnKey}) {
        SCOPED_TRACE(answer == kEscapeKey ? "refused" : "confirmed");
        ASSERT_TRUE(NextForm(&client, &output, &left, &top)) << output;
        const size_t from = output.size();
        SendInput(PointerLine("click", left + 50, top + 52));
        ASSERT_TRUE(ReadUntil(&client, "kqclient: dialog shown: doconfirm", &output, from)) << output;
        // A refusal leaves the entry to the cancel key.
        SendInput(answer == kEscapeKey ? answer + kIdle + kEscapeKey : answer);
        ASSERT_TRUE(CloseAlert(&client, &output)) << output;
    }
    // The timer of every idle tick ends its form by itself.
    ASSERT_TRUE(NextForm(&client, &output, &left, &top)) << output;
    ASSERT_TRUE(CloseAlert(&client, &output)) << output;
    // The timer its form does not take: the form ends by the cancel key.
    ASSERT_TRUE(NextForm(&client, &output, &left, &top)) << output;
    SendInput(kIdle + kEscapeKey);
    ASSERT_TRUE(CloseAlert(&client, &output)) << output;
    // The pages: the menu's Next page goes to the second, again does
    // nothing there (the last page), Previous page comes back to the
    // first, Next page goes to the second again; Escape ends the entry.
    ASSERT_TRUE(NextForm(&client, &output, &left, &top)) << output;
    SendInput(ControlLetter('1') + kIdle + ControlLetter('1') + kIdle + ControlLetter('2') + kIdle
        + ControlLetter('1') + kIdle + kEscapeKey);
    ASSERT_TRUE(CloseAlert(&client, &output)) << output;
    // The list: a click on the second row, then a double click on the
    // first, which opens its record; Escape closes the record, then the
    // list.
    ASSERT_TRUE(NextForm(&client, &output, &left, &top)) << output;
    const int32_t rowLeft = left + 60;
    const int32_t firstRow = top + 30;
    const int32_t secondRow = top + 50;
    SendInput(PointerLine("click", rowLeft, secondRow) + kIdle + PointerLine("click", rowLeft, firstRow)
        + PointerLine("click", rowLeft, firstRow));
    ASSERT_TRUE(NextForm(&client, &output, &left, &top)) << output;
    SendInput(kEscapeKey + kIdle + kEscapeKey);
    ASSERT_TRUE(CloseAlert(&client, &output)) << output;
    // The list typed into: Return enters the first row, Tab the second;
    // Escape drops the typing, then ends the list.
    ASSERT_TRUE(NextForm(&client, &output, &left, &top)) << output;
    SendInput(kReturnKey + kTabKey + kIdle + kEscapeKey + kEscapeKey);
    ASSERT_TRUE(CloseAlert(&client, &output)) << output;
    // The refused sort's attention alert, then the default table's count.
    ASSERT_TRUE(ReadUntil(&client, "kqclient: alert: The selection was not sorted.\n", &output)) << output;
    ASSERT_TRUE(CloseAlert(&client, &output, "")) << output;
    ASSERT_TRUE(CloseAlert(&client, &output)) << output;
    // A new record whose subrecord leaves its mandatory field empty: the
    // accept key is refused with the subtable's message, and the cancel
    // key ends the entry.
    ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: Ffm\n", &output)) << output;
    SendInput(kReturnKey);
    ASSERT_TRUE(ReadUntil(&client,
        "kqclient: alert: The field \"Part\" is mandatory in the subtable Parts: enter a value.\n", &output))
        << output;
    ASSERT_TRUE(CloseAlert(&client, &output, "attention")) << output;
    SendInput(kIdle + kEscapeKey);
    ASSERT_TRUE(CloseAlert(&client, &output)) << output;
    // The subform's rows: a click on the first row's item types into it,
    // Tab goes on at the second row; Escape drops the typing. The menu's
    // Add item enters a third item in the subtable's entry form ("c" and
    // Return); Escape then cancels the record.
    const std::string ready = "kqclient: form ready: Ffs\n";
    ASSERT_TRUE(ReadUntil(&client, ready, &output)) << output;
    const size_t window = output.rfind("kqclient: form window: ");
    ASSERT_TRUE(ReportedOrigin(output, window, &left, &top)) << output;
    const size_t entered = output.size();
    SendInput(PointerLine("click", left + 60, top + 40 + 18 + 9) + kTabKey + kIdle + kEscapeKey + kIdle
        + ControlLetter('3'));
    ASSERT_TRUE(ReadUntil(&client, ready, &output, entered)) << output;
    SendInput(kIdle + TypedKeys("c") + kReturnKey + kIdle + kEscapeKey);
    ASSERT_TRUE(CloseAlert(&client, &output)) << output;
    // The sample's own alert as the program ends.
    SendInput(kQuitWhenIdle);
    ASSERT_TRUE(CloseAlert(&client, &output)) << output;
    FinishScripted(&client, &output);

    // The refused question kept the record; the form heard its load and
    // the click (the unload follows the alert).
    const size_t kept = output.find("kqclient: alert: Kept: 2 heard 1 ");
    ASSERT_NE(kept, std::string::npos) << output;
    const std::string heard = output.substr(kept, output.find('\n', kept) - kept);
    EXPECT_NE(heard.find(" 4 "), std::string::npos) << heard;
    EXPECT_NE(output.find("kqclient: alert: Deleted: 1\n"), std::string::npos) << output;
    EXPECT_NE(output.find("kqclient: alert: Timer ticks: 3\n"), std::string::npos) << output;
    EXPECT_NE(output.find("kqclient: alert: Untimed ticks: 0\n"), std::string::npos) << output;
    // The form opened on page 1; each move made was heard as the menu's
    // choice on the page it left (none for the refused one), and the form
    // was left on page 2.
    EXPECT_NE(output.find("kqclient: alert: Pages: 11212\n"), std::string::npos) << output;
    // The click: the highlight changed, then the click; the double click
    // (its first click a click again, on a row already highlighted), and
    // the return from the record.
    const size_t rows = output.find("kqclient: alert: Rows heard: ");
    ASSERT_NE(rows, std::string::npos) << output;
    const std::string rowEvents = output.substr(rows, output.find('\n', rows) - rows);
    EXPECT_NE(rowEvents.find(" 31 4 "), std::string::npos) << rowEvents;
    // The record's window over the list deactivated it, and the list is
    // active again once it is back.
    const size_t doubleClick = rowEvents.find(" 13 ");
    const size_t deactivated = rowEvents.find(" 12 ", doubleClick);
    const size_t back = rowEvents.find(" 26 ", deactivated);
    ASSERT_NE(doubleClick, std::string::npos) << rowEvents;
    EXPECT_NE(deactivated, std::string::npos) << rowEvents;
    EXPECT_NE(back, std::string::npos) << rowEvents;
    EXPECT_NE(rowEvents.find(" 11 ", deactivated), std::string::npos) << rowEvents;
    // Each row entered was heard once, its record current meanwhile.
    EXPECT_NE(output.find("kqclient: alert: Rows entered: 40 three 40 two \n"), std::string::npos) << output;
    EXPECT_NE(output.find("kqclient: alert: Subform rows entered: 40 a 40 b ; items: 3\n"), std::string::npos)
        << output;
    // A formula query naming no table selects in the default table the
    // process set.
    EXPECT_NE(output.find("kqclient: alert: Default table: 1\n"), std::string::npos) << output;
    EXPECT_NE(output.find("kqclient: alert: Subrecords kept: 0\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
}

} // namespace form_events_test
