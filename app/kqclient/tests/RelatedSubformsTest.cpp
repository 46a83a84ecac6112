// The real kqclient, headless against the served sample, lists a
// customer's orders in a subform of the Orders table and adds, changes and
// deletes them there. Alice's "Customer orders" menu item opens the
// customer "Orders Ltd" (made once with the orders of totals 101, 102 and
// 103) in the customer's orders form: the subform lists the orders whose
// customer is this one, three rows in view beside a scroll bar (the frame
// matches the golden image tests/data/kqclient-related-subform.png). The
// Add button enters a new order, related to the customer, in the order
// form; a double click on a row modifies its order there; the Delete
// button deletes the highlighted order from the server; the scroll bar's
// arrows scroll the rows; a click on a row's total or note types into it
// where it is shown (tests/data/kqclient-related-subform-cell.png), and
// the order is saved when the cell is left. After the entry the method
// reads the customer's orders (total and note) back from the server, and a
// second client shows what it keeps.
// The customer's orders form's method scrolls the subform, focuses a row
// or stops its rows being typed into, and the customer list's method
// scrolls the list, when a file in the temporary folder asks for it.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace related_subforms_test {

using namespace kqtest;

class RelatedSubformsTest : public ServedSampleTest {
protected:
    // A scripted session of Alice's: the menu keys, then, once the form of
    // the table says it is ready, the rest; its methods raise no error.
    std::string RunInForm(const std::string& menuKeys, const std::string& table, const std::string& keys)
    {
        const std::string output = RunScriptedInForm(menuKeys, table, keys);
        EXPECT_EQ(output.find("language error"), std::string::npos) << output;
        EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
        return output;
    }
    // The customer's orders form, then the keys.
    std::string RunOrders(const std::string& keys);
};

// Ctrl+T chooses Cities > Customer orders; Ctrl+Q ends the program.
const char* const kCustomerOrders = "keydown 17\nkey 84 116\nkeyup 17\n";
const char* const kCopy = "keydown 17\nkey 67 99\nkeyup 17\n";
const char* const kPaste = "keydown 17\nkey 86 118\nkeyup 17\n";
// The Edit menu's Clear: the menu's title at x 72 to 115 of the frame's
// menu bar, its item at y 129.
const char* const kClear = "click 93 10\nmove 150 129\nclick 150 129\n";

// The form windows' content starts at (20, 60); the subform lies at form
// (12, 36) to (280, 110), its titles take 18 pixels and each row 18 more
// (three rows show), its scroll bar 16 pixels wide to its right; the
// buttons under it are 24 pixels high from form v 120.
constexpr int kContentLeft = 20;
constexpr int kContentTop = 60;
std::string Click(int formH, int formV)
{
    return "click " + std::to_string(kContentLeft + formH) + " " + std::to_string(kContentTop + formV) + "\n";
}
// A row is clicked right of its cells; its total's and note's cells
// (form h 16 to 112 and 122 to 262) are typed into where they are.
std::string ClickRow(int row)
{
    return Click(271, 36 + 18 + 18 * row + 9);
}
// The row double-clicked: both clicks in one take (taken apart, they could
// be further apart in time than a double click on a loaded machine).
std::string DoubleClickRow(int row)
{
    return "d" + ClickRow(row);
}
std::string ClickTotal(int row)
{
    return Click(60, 36 + 18 + 18 * row + 9);
}
const std::string kAddButton = Click(46, 132);
const std::string kDeleteButton = Click(125, 132);
const std::string kBarUpArrow = Click(288, 44);

std::string RelatedSubformsTest::RunOrders(const std::string& keys)
{
    return RunInForm(kCustomerOrders, "Customers", keys);
}

std::string OrdersAlert(const std::string& output)
{
    const size_t at = output.find("kqclient: alert: Customer orders OK: ");
    return at == std::string::npos ? "<no line>" : output.substr(at, output.find('\n', at) - at);
}

TEST_F(RelatedSubformsTest, TheSubformAddsChangesAndDeletesTheCustomersOrdersOnTheServer)
{
    fQuickStart = true;
    // Add: an order of total 104 entered in the order form, and the rows
    // scroll to show it highlighted (102, 103 and 104 in view); 102's row
    // twice: its order in the order form, the total retyped 111 (the rows
    // from the top again, 111 highlighted); 103's row and Delete; Return
    // saves the customer.
    const std::string script = kAddButton + TypedKeys("104") + kReturnKey + DoubleClickRow(0) + TypedKeys("111")
        + kReturnKey + ClickRow(2) + kDeleteButton + kReturnKey + kQuitWhenIdle;
    const std::string output = RunOrders(script);
    EXPECT_EQ(OrdersAlert(output), "kqclient: alert: Customer orders OK: 1; totals: 101,104,111,") << output;

    // Another client finds the same orders on the server.
    const std::string second = RunOrders(std::string(kEscapeKey) + kQuitWhenIdle);
    EXPECT_EQ(OrdersAlert(second), "kqclient: alert: Customer orders OK: 0; totals: 101,104,111,") << second;
}

TEST_F(RelatedSubformsTest, TheScrollBarScrollsTheRowsAndACancelledOrderIsNotSaved)
{
    fQuickStart = true;
    struct Case {
        const char* name;
        std::string keys;   // after the customer's orders form opened
        const char* alert;
    };
    // The cases run one after the other on the same server.
    const Case cases[] = {
        // Four orders where three rows show, scrolled down to the new one:
        // the bar's up arrow scrolls a row back, so the first row shown is
        // 101's again, which Delete takes out.
        {"scrolled by the bar", kAddButton + TypedKeys("104") + kReturnKey + kBarUpArrow + ClickRow(0) + kDeleteButton
                + kReturnKey,
            "kqclient: alert: Customer orders OK: 1; totals: 102,103,104,"},
        // A new order cancelled in the order form, a changed one too.
        {"cancelled in the order form", kAddButton + TypedKeys("105") + kEscapeKey + DoubleClickRow(0)
                + TypedKeys("7") + kEscapeKey + kReturnKey,
            "kqclient: alert: Customer orders OK: 1; totals: 102,103,104,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = RunOrders(c.keys + kQuitWhenIdle);
        EXPECT_EQ(OrdersAlert(output), c.alert) << output;
    }
}

TEST_F(RelatedSubformsTest, TheRowsAreTypedIntoWhereTheyAreShownAndSavedAtOnce)
{
    fQuickStart = true;
    // 101's total retyped 121, Tab to its note, "rush" typed, Return keeps
    // it; 102's total retyped and Escape drops it; then the customer form
    // is cancelled: the order saved when its cell was left stays.
    const std::string script = ClickTotal(0) + TypedKeys("121") + kTabKey
        + TypedKeys("rush") + kReturnKey + ClickTotal(1) + TypedKeys("9") + kEscapeKey + kEscapeKey + kQuitWhenIdle;
    const std::string output = RunOrders(script);
    EXPECT_EQ(OrdersAlert(output), "kqclient: alert: Customer orders OK: 0; totals: 102,103,121rush,") << output;

    // Another client: the rows in the server's order (121 first); a cell
    // left by a click on another row's cell keeps its text; Return keeps
    // the last one, and a second Return accepts the customer.
    const std::string second = RunOrders(ClickTotal(0) + kTabKey + TypedKeys("late")
        + ClickTotal(1) + TypedKeys("7") + kReturnKey + kReturnKey + kQuitWhenIdle);
    EXPECT_EQ(OrdersAlert(second), "kqclient: alert: Customer orders OK: 1; totals: 7,103,121late,") << second;
}

TEST_F(RelatedSubformsTest, TheEditMenuActsOnTheCellTypedIntoElseClearsTheHighlightedRow)
{
    fQuickStart = true;
    // 101's total copied, pasted into its note; Clear while 103's total is
    // typed into clears the text, not the row, and Escape drops it; then
    // 102's row highlighted and Clear deletes its order.
    const std::string script = ClickTotal(0) + kCopy + kTabKey + kPaste + kReturnKey
        + ClickTotal(2) + kClear + kEscapeKey + ClickRow(1) + kClear + kReturnKey + kQuitWhenIdle;
    const std::string output = RunOrders(script);
    EXPECT_EQ(OrdersAlert(output), "kqclient: alert: Customer orders OK: 1; totals: 101101,103,") << output;
}

TEST_F(RelatedSubformsTest, TheFormMethodScrollsTheSubformAndHighlightsALine)
{
    fQuickStart = true;
    // Four orders first.
    const std::string added = RunOrders(kAddButton + TypedKeys("104") + kReturnKey
        + kReturnKey + kQuitWhenIdle);
    ASSERT_EQ(OrdersAlert(added), "kqclient: alert: Customer orders OK: 1; totals: 101,102,103,104,") << added;
    struct Case {
        const char* name;
        const char* file;   // in the temporary folder, asks the form method
        std::string keys;   // after the customer's orders form opened
        const char* alert;
    };
    // The cases run one after the other on the same server.
    const Case cases[] = {
        // Scrolled to the fourth line: 102 is the first row in view.
        {"scrolled to a line", "kq-subform-scroll", ClickRow(0) + kDeleteButton + kReturnKey,
            "kqclient: alert: Customer orders OK: 1; totals: 101,103,104,"},
        // The third line's total typed into: 104 becomes 55.
        {"a line typed into", "kq-subform-focus", TypedKeys("55") + kReturnKey + kReturnKey,
            "kqclient: alert: Customer orders OK: 1; totals: 55,101,103,"},
        // The third line highlighted: Delete keeps its total as it was
        // and takes it out.
        {"a line highlighted", "kq-subform-focus", kDeleteButton + kReturnKey,
            "kqclient: alert: Customer orders OK: 1; totals: 101,103,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(fFolder + "/tmp/kq-subform-scroll");
        std::filesystem::remove(fFolder + "/tmp/kq-subform-focus");
        std::ofstream(fFolder + "/tmp/" + c.file) << "yes\n";
        const std::string output = RunOrders(c.keys + kQuitWhenIdle);
        EXPECT_EQ(OrdersAlert(output), c.alert) << output;
    }
}

TEST_F(RelatedSubformsTest, AMethodStopsTheRowsBeingTypedIntoWhereTheyAreShown)
{
    fQuickStart = true;
    // The form method makes the subform's rows not enterable: a click on
    // 101's total highlights its row, the digit typed goes to no cell,
    // and 103's row clicked and Return accepts the customer unchanged.
    // Without the file the same keys retype 101's total.
    struct Case {
        const char* name;
        bool locked;
        const char* alert;
    };
    const Case cases[] = {
        {"locked", true, "kqclient: alert: Customer orders OK: 1; totals: 101,102,103,"},
        {"enterable", false, "kqclient: alert: Customer orders OK: 1; totals: 9,102,103,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(fFolder + "/tmp/kq-subform-locked");
        if (c.locked) {
            std::filesystem::create_directories(fFolder + "/tmp");
            std::ofstream(fFolder + "/tmp/kq-subform-locked") << "yes\n";
        }
        const std::string output =
            RunOrders(ClickTotal(0) + TypedKeys("9") + ClickRow(2) + kReturnKey + kReturnKey + kQuitWhenIdle);
        EXPECT_EQ(OrdersAlert(output), c.alert) << output;
    }
}

// The customer list's method scrolls the list to its twentieth line when
// the temporary folder asks (Scroll object to line with a field of the
// list's table): a double click on the first row shown opens Customer 20.
// Ctrl+L chooses Cities > Customer list; the clicks go once the list says
// it is ready. The list's rows start 24 pixels down its content and are 20
// pixels high.
TEST_F(RelatedSubformsTest, TheListFormScrollsToTheLineTheMethodAsksFor)
{
    std::filesystem::create_directories(fFolder + "/tmp");
    std::ofstream(fFolder + "/tmp/kq-list-scroll") << "yes\n";
    const std::string firstRow = Click(60, 24 + 10);
    const std::string output = RunInForm("keydown 17\nkey 76 108\nkeyup 17\n", "Customers",
        firstRow + firstRow + TypedKeys("Twenty") + kReturnKey + kEscapeKey + kQuitWhenIdle);
    EXPECT_NE(output.find("kqclient: alert: List OK: 0; customers: 36; first: Customer 01; last: Twenty\n"),
        std::string::npos)
        << output;
}

TEST_F(RelatedSubformsTest, TheCustomersOrdersFormShowsTheOrdersInTheSubform)
{
    fQuickStart = true;
    // Font rendering may move anti-aliased edges: a channel may move by 48,
    // and 0.02 % of the pixels (157) may differ, fewer than a row's total.
    constexpr ImageTolerance kTolerance = {48, 0.0002};
    const std::string shot = fFolder + "/related-subform.png";
    // An order added: four orders, scrolled to the new one (102 to 104 in
    // view, the bar's thumb at the bottom), then 103's row highlighted.
    // Then 104's note typed into where it is shown: its row shows the
    // edit box with the typed text and the caret, not highlighted.
    const std::string cell = fFolder + "/related-subform-cell.png";
    const std::string output = RunOrders(kAddButton + TypedKeys("104") + kReturnKey
        + ClickRow(1) + "idle\nscreenshot " + shot + "\n" + Click(190, 36 + 18 + 18 * 2 + 9) + TypedKeys("Soon")
        + "idle\nscreenshot " + cell + "\n" + kEscapeKey + kEscapeKey + kQuitWhenIdle);
    const std::string mismatch = CompareScreenshot(shot, std::string(KQ_TEST_DATA_DIR) + "/kqclient-related-subform.png",
        std::string(KQ_TEST_OUTPUT_DIR) + "/kqclient-related-subform-actual.png", kTolerance);
    EXPECT_TRUE(mismatch.empty()) << mismatch << "\n" << output;
    const std::string cellMismatch = CompareScreenshot(cell,
        std::string(KQ_TEST_DATA_DIR) + "/kqclient-related-subform-cell.png",
        std::string(KQ_TEST_OUTPUT_DIR) + "/kqclient-related-subform-cell-actual.png", kTolerance);
    EXPECT_TRUE(cellMismatch.empty()) << cellMismatch << "\n" << output;
}

} // namespace related_subforms_test
