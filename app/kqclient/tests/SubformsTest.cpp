// The real kqclient, headless against the served sample, enters an order's
// lines through the order form's subform and the line's own form. Alice's
// "Order lines" menu item opens the order of total 99 (made once with the
// lines Pears and Figs) in the order form, whose subform lists the lines
// under their titles (the frame matches the golden image
// tests/data/kqclient-subform.png): a double click on a row opens its line
// in the line's form, the Add button enters a new line there, a click on a
// row and the Delete button take it out (the wheel scrolls the rows, the
// arrows move the highlighted one), and Return saves the order with
// its lines; the method then reads them back from the server, and a second
// client shows what the server keeps. "Line in form" runs the subrecord
// entry commands on a new order: Add subrecord in form, then Modify
// subrecord in form, each accepted or cancelled by scripted keys.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <fstream>
#include <string>
#include <vector>

namespace subforms_test {

using namespace kqtest;

// Ctrl+O chooses Cities > Order lines.
const char* const kOrderLines = "keydown 17\nkey 79 111\nkeyup 17\n";

class SubformsTest : public ServedSampleTest {
protected:
    // A scripted session whose methods raise no error. A script that opens
    // the order form sends the rest of its input once the form waits for
    // it, so that no click arrives before the form's window is there.
    std::string RunScripted(const std::string& script)
    {
        const std::string opening = kOrderLines;
        const std::string output = script.rfind(opening, 0) != 0
            ? ServedSampleTest::RunScripted(script)
            : RunScriptedInForm(opening, "Orders", script.substr(opening.size()));
        EXPECT_EQ(output.find("language error"), std::string::npos) << output;
        EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
        return output;
    }
};

// Ctrl+I chooses Cities > Line in form, Ctrl+Q ends the program.
const char* const kLineInForm = "keydown 17\nkey 73 105\nkeyup 17\n";

// Where things are on the screen: the form windows' content starts at
// (20, 60); the subform lies at form (12, 130), its titles take 18 pixels
// and each row 18 more; the buttons under it are 24 pixels high from form
// v 236.
constexpr int kContentLeft = 20;
constexpr int kContentTop = 60;
std::string Click(int formH, int formV)
{
    return "click " + std::to_string(kContentLeft + formH) + " " + std::to_string(kContentTop + formV) + "\n";
}
std::string ClickRow(int row)
{
    return Click(100, 130 + 18 + 18 * row + 9);
}
// The row double-clicked: both clicks in one take (taken apart, they could
// be further apart in time than a double click on a loaded machine).
std::string DoubleClickRow(int row)
{
    return "d" + ClickRow(row);
}
const std::string kAddButton = Click(46, 248);
const std::string kDeleteButton = Click(125, 248);

// The line "Order lines OK: ..." of the output, from its start.
std::string OrderLinesAlert(const std::string& output)
{
    const size_t at = output.find("kqclient: alert: Order lines OK: ");
    return at == std::string::npos ? "<no line>" : output.substr(at, output.find('\n', at) - at);
}

TEST_F(SubformsTest, TheSubformListsChangesAddsAndDeletesLinesAndTheServerKeepsThem)
{
    fQuickStart = true;
    // Figs' row twice: its line in the line's form, Item selected, renamed
    // and quantity 4; Add: a new line; Pears' row and Delete; Return saves.
    const std::string script = std::string(kOrderLines) + DoubleClickRow(1) + TypedKeys("Dates") + kTabKey
        + TypedKeys("4") + kReturnKey + kAddButton + TypedKeys("Kiwis") + kTabKey + TypedKeys("5") + kTabKey + TypedKeys("1")
        + kReturnKey + ClickRow(0) + kDeleteButton + kReturnKey + kQuitKeys;
    const std::string output = RunScripted(script);
    EXPECT_EQ(OrderLinesAlert(output), "kqclient: alert: Order lines OK: 1; lines: Dates:4x2,Kiwis:5x1,") << output;

    // Another client reads the order from the server: Escape changes nothing.
    const std::string second = RunScripted(std::string(kOrderLines) + kEscapeKey + kQuitKeys);
    EXPECT_EQ(OrderLinesAlert(second), "kqclient: alert: Order lines OK: 0; lines: Dates:4x2,Kiwis:5x1,") << second;
}

// The add-subrecord key of the settings (Ctrl+Shift+/ by default) adds a
// line as the Add button does, once a row made the subform current.
TEST_F(SubformsTest, TheAddSubrecordKeyAddsALine)
{
    fQuickStart = true;
    const std::string addKey = WithControl(WithShift("key 191 47\n"));
    const std::string output = RunScripted(std::string(kOrderLines) + ClickRow(0) + addKey + TypedKeys("Kiwis")
        + kTabKey + TypedKeys("5") + kTabKey + TypedKeys("1") + kReturnKey + kReturnKey + kQuitKeys);
    EXPECT_EQ(OrderLinesAlert(output), "kqclient: alert: Order lines OK: 1; lines: Pears:2x1.5,Figs:3x2,Kiwis:5x1,")
        << output;
}

TEST_F(SubformsTest, TheWheelScrollsTheRowsAndTheArrowsMoveTheHighlightedOne)
{
    fQuickStart = true;
    // Five lines where four rows show: the wheel toward the user scrolls
    // down a row, so the first row shown is Figs's; then Pears's row and
    // Down highlight K1's.
    std::string script = kOrderLines;
    for (const char* item : {"K1", "K2", "K3"})
        script += kAddButton + TypedKeys(item) + kReturnKey;
    script += "wheel " + std::to_string(kContentLeft + 100) + " " + std::to_string(kContentTop + 170) + " -120\n";
    script += ClickRow(0) + kDeleteButton + ClickRow(0) + "key 40 31\n" + kDeleteButton + kReturnKey + kQuitKeys;
    const std::string output = RunScripted(script);
    EXPECT_EQ(OrderLinesAlert(output), "kqclient: alert: Order lines OK: 1; lines: Pears:2x1.5,K2:0x0,K3:0x0,")
        << output;
}

TEST_F(SubformsTest, ACancelledLineEntryLeavesTheOrderAsItWas)
{
    fQuickStart = true;
    struct Case {
        const char* name;
        std::string keys;   // after the order form opened
        const char* alert;
    };
    const Case cases[] = {
        // A changed line cancelled in its form, then the order saved.
        {"a line changed, then cancelled", DoubleClickRow(0) + TypedKeys("Plums") + kEscapeKey + kReturnKey,
            "kqclient: alert: Order lines OK: 1; lines: Pears:2x1.5,Figs:3x2,"},
        // A new line cancelled in its form.
        {"a new line cancelled", kAddButton + TypedKeys("Kiwis") + kEscapeKey + kReturnKey,
            "kqclient: alert: Order lines OK: 1; lines: Pears:2x1.5,Figs:3x2,"},
        // Lines changed in the subform, then the order cancelled.
        {"the order cancelled", ClickRow(0) + kDeleteButton + kEscapeKey,
            "kqclient: alert: Order lines OK: 0; lines: Pears:2x1.5,Figs:3x2,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = RunScripted(std::string(kOrderLines) + c.keys + kQuitKeys);
        EXPECT_EQ(OrderLinesAlert(output), c.alert) << output;
    }
}

TEST_F(SubformsTest, TheSubrecordEntryCommandsOpenTheLinesForm)
{
    fQuickStart = true;
    struct Case {
        const char* name;
        std::string keys;
        const char* alert;
    };
    const Case cases[] = {
        // Added and accepted; the modification cancelled.
        {"added, modification cancelled",
            TypedKeys("Kiwis") + kTabKey + TypedKeys("4") + kTabKey + TypedKeys("2") + kReturnKey + TypedKeys("Plums") + kEscapeKey,
            "kqclient: alert: Line in form: 10; lines: Kiwis:4x2,"},
        // Added and accepted, then changed and accepted.
        {"added, then modified",
            TypedKeys("Kiwis") + kTabKey + TypedKeys("4") + kReturnKey + TypedKeys("Plums") + kReturnKey,
            "kqclient: alert: Line in form: 11; lines: Plums:4x0,"},
        // The addition cancelled: no current line to modify.
        {"the addition cancelled", TypedKeys("Kiwis") + kEscapeKey,
            "kqclient: alert: Line in form: 00; lines: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = RunScripted(std::string(kLineInForm) + c.keys + kQuitKeys);
        EXPECT_NE(output.find(std::string(c.alert) + "\n"), std::string::npos) << c.alert << "\n" << output;
    }
}

TEST_F(SubformsTest, TheOrderFormShowsItsLinesInTheSubform)
{
    fQuickStart = true;
    // Drawn the same on every run: no pixel may move a channel by more than 48.
    constexpr ImageTolerance kTolerance = kDrawingTolerance;
    const std::string shot = fFolder + "/subform.png";
    // Figs's line renamed in its own form: the order form is drawn again
    // with the changed row highlighted once that form has gone.
    const std::string output = RunScripted(std::string(kOrderLines) + DoubleClickRow(1) + TypedKeys("Dates")
        + kReturnKey + "screenshot " + shot + "\n" + kEscapeKey + kQuitKeys);
    const std::string mismatch = CompareScreenshot(shot, std::string(KQ_TEST_DATA_DIR) + "/kqclient-subform.png",
        std::string(KQ_TEST_OUTPUT_DIR) + "/kqclient-subform-actual.png", kTolerance);
    EXPECT_TRUE(mismatch.empty()) << mismatch << "\n" << output;
}

// Backspace and Forward Delete delete the highlighted line once the
// question is answered OK (Return); Escape (Cancel) keeps it. The question
// over the form: tests/data/kqclient-subform-delete-question.png.
TEST_F(SubformsTest, TheDeleteKeysDeleteTheHighlightedLineOnceAsked)
{
    fQuickStart = true;
    const std::string forwardDelete = "key 46 127\n";
    const std::string question = "kqclient: dialog shown: doconfirm at ";
    // The question over the order form, Pears's row highlighted:
    // tests/data/kqclient-subform-delete-question.png.
    const std::string shot = fFolder + "/kqclient-subform-delete-question.png";
    struct Case {
        const char* name;
        std::string keys;   // after the order form opened; Return then saves the order
        const char* alert;
    };
    // The cases run one after the other on the same server.
    const Case cases[] = {
        {"Backspace, Cancel", ClickRow(0) + kBackspaceKey + kIdle + "screenshot " + shot + "\n" + kEscapeKey,
            "kqclient: alert: Order lines OK: 1; lines: Pears:2x1.5,Figs:3x2,"},
        {"Forward Delete, OK", ClickRow(1) + forwardDelete + kReturnKey,
            "kqclient: alert: Order lines OK: 1; lines: Pears:2x1.5,"},
        {"Backspace, OK", ClickRow(0) + kBackspaceKey + kReturnKey, "kqclient: alert: Order lines OK: 1; lines: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The scripted keys answer the question, the method's alert and
        // the one at the program's end.
        const std::string output = RunScriptedInForm(kOrderLines, "Orders",
            c.keys + kReturnKey + kReturnKey + kQuitKeys + kReturnKey, {"KQ_DIALOG_INPUT=1"});
        EXPECT_EQ(OrderLinesAlert(output), c.alert) << output;
        EXPECT_EQ(output.find("language error"), std::string::npos) << output;
        EXPECT_NE(output.find(question), std::string::npos) << output;
    }
    constexpr ImageTolerance kTolerance = {48, 0.0002};
    const std::string mismatch = CompareScreenshot(shot, std::string(KQ_TEST_DATA_DIR) + "/kqclient-subform-delete-question.png",
        std::string(KQ_TEST_OUTPUT_DIR) + "/actual-kqclient-subform-delete-question.png", kTolerance);
    EXPECT_TRUE(mismatch.empty()) << mismatch;
}

TEST_F(SubformsTest, TheSubformButtonsFollowTheHighlightedRow)
{
    fQuickStart = true;
    // As in the order form's golden image.
    constexpr ImageTolerance kTolerance = kDrawingTolerance;
    struct Case {
        const char* name;
        std::string keys;   // after the order form opened
        const char* golden;
    };
    // Without a highlighted row Delete and Modify are dimmed and a press
    // on Delete does nothing; a chosen row enables them; its deletion dims
    // them again.
    const Case cases[] = {
        {"no row chosen", kDeleteButton, "kqclient-subform-buttons-dimmed.png"},
        {"a row chosen", ClickRow(0), "kqclient-subform-buttons-enabled.png"},
        {"the row deleted", ClickRow(0) + kDeleteButton, "kqclient-subform-buttons-deleted.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shot = fFolder + "/" + c.golden;
        const std::string output = RunScripted(std::string(kOrderLines) + c.keys + "screenshot " + shot + "\n"
            + kEscapeKey + kQuitKeys);
        const std::string mismatch = CompareScreenshot(shot, std::string(KQ_TEST_DATA_DIR) + "/" + c.golden,
            std::string(KQ_TEST_OUTPUT_DIR) + "/actual-" + c.golden, kTolerance);
        EXPECT_TRUE(mismatch.empty()) << mismatch << "\n" << output;
        // Escape: the order is as it was.
        EXPECT_EQ(OrderLinesAlert(output), "kqclient: alert: Order lines OK: 0; lines: Pears:2x1.5,Figs:3x2,")
            << output;
    }
}

} // namespace subforms_test
