// The rows of a subform typed into where they are shown, in the real
// kqclient headless against the served sample: Alice's "Customer orders"
// opens the customer "Orders Ltd" (made once with the orders of totals
// 101, 102 and 103) in the customer's orders form, whose subform lists the
// customer's orders, their total and note typed into in place. Tab from a
// row's last cell goes on to the next row's first, Shift+Tab from a row's
// first cell to the previous row's first; past the last row the focus
// leaves the subform for the form's next object that takes entry. A
// double click below the rows adds an order in place: a new last row,
// saved on the server at once and related to the customer, whose total is
// then typed into.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace subform_rows_test {

using namespace kqtest;

class SubformRowsTest : public ServedSampleTest {};

// Ctrl+T chooses Cities > Customer orders.
const std::string kCustomerOrders = WithControl("key 84 116\n");
const std::string kShiftTab = WithShift(kTabKey);

// The form windows' content starts at (20, 60); the subform lies at form
// (12, 36) to (280, 110), its titles take 18 pixels and each row 18 more;
// a row's total is typed into at form h 16 to 112; the Delete button is
// at form (90, 120) to (160, 144).
std::string Click(int formH, int formV)
{
    return "click " + std::to_string(20 + formH) + " " + std::to_string(60 + formV) + "\n";
}
std::string ClickTotal(int row)
{
    return Click(60, 36 + 18 + 18 * row + 9);
}
std::string ClickRow(int row)
{
    return Click(271, 36 + 18 + 18 * row + 9);
}
const std::string kDeleteButton = Click(125, 132);

std::string OrdersAlert(const std::string& output)
{
    const size_t at = output.find("kqclient: alert: Customer orders OK: ");
    return at == std::string::npos ? "<no line>" : output.substr(at, output.find('\n', at) - at);
}

TEST_F(SubformRowsTest, TabGoesOnFromARowsLastCellToTheNextRowAndThenOutOfTheSubform)
{
    struct Case {
        const char* name;
        std::string keys;   // after the customer's orders form opened
        const char* alert;
    };
    // The cases run one after the other on the same server.
    const Case cases[] = {
        // 101's total 201, its note "a"; Tab: 102's total 202; Tab twice:
        // 103's total 203, its note "c"; Tab leaves the rows for the form's
        // next object (here none takes entry), so 999 lands in no row;
        // Return saves the customer.
        {"forwards",
            ClickTotal(0) + TypedKeys("201") + kTabKey + TypedKeys("a") + kTabKey + TypedKeys("202") + kTabKey + kTabKey
                + TypedKeys("203") + kTabKey + TypedKeys("c") + kTabKey + TypedKeys("999") + kReturnKey,
            "kqclient: alert: Customer orders OK: 1; totals: 201a,202,203c,"},
        // 202's total, Shift+Tab: the first row's (201's) total typed 301;
        // Shift+Tab from the first row leaves the rows, 999 lands in none;
        // Escape then cancels the customer, the order saved when its cell
        // was left stays.
        {"backwards", ClickTotal(1) + kShiftTab + TypedKeys("301") + kShiftTab + TypedKeys("999") + kEscapeKey,
            "kqclient: alert: Customer orders OK: 0; totals: 202,203c,301a,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = RunScriptedInForm(kCustomerOrders, "Customers", c.keys + kQuitKeys);
        EXPECT_EQ(OrdersAlert(output), c.alert) << output;
        EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    }
}

TEST_F(SubformRowsTest, ADoubleClickBelowTheRowsAddsAnOrderInPlaceWhoseTotalIsTypedAtOnce)
{
    // 103's row deleted: two rows, the third place empty. A double click
    // there adds an order of this customer as the last row, its total
    // typed into: 150, Tab, its note "new", Return keeps it; Return saves
    // the customer. Another client finds the order on the server.
    const std::string empty = ClickTotal(2);
    const std::string output = RunScriptedInForm(kCustomerOrders, "Customers",
        ClickRow(2) + kDeleteButton + empty + empty + TypedKeys("150") + kTabKey + TypedKeys("new") + kReturnKey
            + kReturnKey + kQuitKeys);
    EXPECT_EQ(OrdersAlert(output), "kqclient: alert: Customer orders OK: 1; totals: 101,102,150new,") << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    const std::string second = RunScriptedInForm(kCustomerOrders, "Customers", kEscapeKey + kQuitKeys);
    EXPECT_EQ(OrdersAlert(second), "kqclient: alert: Customer orders OK: 0; totals: 101,102,150new,") << second;
}

} // namespace subform_rows_test
