// The real kqclient, headless against the served sample: Alice's menu bar
// holds the application environment's Edit menu (after File, before the
// sample's Cities menu). While the customer form runs, the Edit menu's
// items follow the field with the focus and its selection, and chosen
// from the menu by scripted clicks they cut, copy, paste, clear, select
// and undo in the field; the golden images
// tests/data/kqclient-edit-menu-focused.png and
// tests/data/kqclient-edit-menu-unfocused.png show the menu open with a
// selection in the name field, and open in the environment without a form
// (every edit item dimmed). The orders' note runs over several lines:
// Return types a new line there instead of accepting the record.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/SteppedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <fstream>
#include <string>
#include <vector>

namespace edit_menu_test {

using namespace kqtest;

class EditMenuTest : public stepped_sample_test::SteppedSampleTest {};

// Ctrl+E chooses Cities > New customer, Ctrl+G Cities > Change customer,
// and what follows waits until the form waits for input; Ctrl+Q ends the
// program.
const std::string kNewCustomer = WithControl("key 69 101\n") + kIdle;
const std::string kChangeCustomer = WithControl("key 71 103\n") + kIdle;

// Where the frame shows the Edit menu's title and its items (the golden
// images show them): the title at x 72 to 115, the items from y 22 on.
const std::string kOpenEdit = "click 93 10\n";
std::string ChooseEdit(int y)
{
    return kOpenEdit + "move 150 " + std::to_string(y) + "\nclick 150 " + std::to_string(y) + "\n";
}
const std::string kUndo = ChooseEdit(31);
const std::string kCut = ChooseEdit(75);
const std::string kCopy = ChooseEdit(93);
const std::string kPaste = ChooseEdit(111);
const std::string kClear = ChooseEdit(129);
const std::string kSelectAll = ChooseEdit(147);

TEST_F(EditMenuTest, TheEditItemsChosenFromTheMenuActOnTheFocusedField)
{
    struct Case {
        const char* name;
        std::string nameKeys;   // typed and chosen in the name field
        const char* saved;      // the name the server keeps
    };
    const std::string selectHopper = TypedKeys("Grace Hopper") + WithShift(WithControl(kLeftKey));
    const Case cases[] = {
        {"Cut the last word, Paste it at the start", selectHopper + kCut + kHomeKey + kPaste, "HopperGrace "},
        {"Copy the last word, Paste it at the end", selectHopper + kCopy + kEndKey + kPaste, "Grace HopperHopper"},
        {"Select All and Clear, then typing", TypedKeys("Grace") + kSelectAll + kClear + TypedKeys("Ada"), "Ada"},
        {"Undo takes back the typing that replaced the whole text",
            TypedKeys("Ada") + kSelectAll + TypedKeys("Bob") + kUndo, "Ada"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = RunScripted(kNewCustomer + c.nameKeys + kTabKey + TypedKeys("20") + kReturnKey
            + kChangeCustomer + kEscapeKey + kQuitKeys);
        ExpectLinesInOrder(output, {"alert: Entry OK: 1; customers: 1",
                                       std::string("alert: Change OK: 0; name: ") + c.saved + "; city: 20"});
        EXPECT_EQ(output.find("language error"), std::string::npos) << output;
        // Each case starts from an empty table again.
        TearDown();
        SetUp();
    }
}

// The Edit menu open: with "Hopper" selected in the name field, Undo, Cut,
// Copy, Clear and Select All are enabled and Redo and Paste (the clipboard
// is empty) dimmed; in the environment without a form every edit item is
// dimmed and only Show Clipboard stays. Escape closes the menu.
TEST_F(EditMenuTest, TheOpenEditMenuShowsTheStatesOfTheFocusedField)
{
    constexpr ImageTolerance kTolerance = kDrawingTolerance;
    const std::string focused = fFolder + "/focused.png";
    const std::string unfocused = fFolder + "/unfocused.png";
    const std::string output = RunScripted(kNewCustomer + TypedKeys("Grace Hopper") + WithShift(WithControl(kLeftKey))
        + kOpenEdit + "screenshot " + focused + "\n" + kEscapeKey + kEscapeKey + kOpenEdit + "screenshot " + unfocused
        + "\n" + kEscapeKey + kQuitKeys);
    ExpectLinesInOrder(output, {"alert: Entry OK: 0; customers: 0"});
    for (const auto& [shot, golden] : {std::pair<std::string, std::string>{focused, "kqclient-edit-menu-focused"},
             std::pair<std::string, std::string>{unfocused, "kqclient-edit-menu-unfocused"}}) {
        const std::string mismatch = CompareScreenshot(shot, std::string(KQ_TEST_DATA_DIR) + "/" + golden + ".png",
            std::string(KQ_TEST_OUTPUT_DIR) + "/" + golden + "-actual.png", kTolerance);
        EXPECT_TRUE(mismatch.empty()) << mismatch << "\n" << output;
    }
}

// Cities > Order loop (Ctrl+J) shows the orders' form after its alert; the
// order's note (two lines and a half high) runs over several lines: Tab
// goes to it from the total past the lines' subform, Return there types a
// new line, and Return in
// the one-line total accepts the order. The loop's method shows the note
// with its line breaks as slashes.
TEST_F(EditMenuTest, AMultiLineFieldTakesReturnAsANewLine)
{
    fQuickStart = true;
    bool allRan = false;
    const std::string output = RunSteps(
        {
            {"kqclient: the application environment runs\n", WithControl("key 74 106\n")},
            {"kqclient: alert: Orders walked: 4\nkqclient: dialog shown: ",
                // Tab stops at the lines' subform first, then at the note.
                kReturnKey + kTabKey + kTabKey + TypedKeys("first") + kReturnKey + TypedKeys("second") + kTabKey + kReturnKey,
                true},
            {"kqclient: alert: Loop OK: ", kQuitKeys},
        },
        "Alice", "alice-pw", &allRan);
    EXPECT_TRUE(allRan) << output;
    ExpectLinesInOrder(output, {"alert: Note: first/second", "alert: Loop OK: 1; totals: 10,20,30,40,"});
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
}

} // namespace edit_menu_test
