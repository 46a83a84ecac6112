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
// then typed into. When the subform is the form's only object that takes
// entry, Tab past the last row goes on at the first row again. A cell
// takes the entry checks of its field as the input form does (an order's
// total: digits only, 1 to 9999; a customer's name in a city's residents
// form: mandatory, unique, not a reserved name): a refused text shows the
// field's alert, keeps the typing in the cell and changes nothing, and a
// customer added in place without a name is not added. The
// orders' form method hears the load of an order added in place, the
// record save before each order is saved and the data change of a cell.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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
        // 103's total 203, its note "c"; Tab past the last row: no other
        // object of the form takes entry, so the rows are walked again from
        // the first, whose total (201) becomes 999; Return keeps it, and
        // Return again saves the customer.
        {"forwards",
            ClickTotal(0) + TypedKeys("201") + kTabKey + TypedKeys("a") + kTabKey + TypedKeys("202") + kTabKey + kTabKey
                + TypedKeys("203") + kTabKey + TypedKeys("c") + kTabKey + TypedKeys("999") + kReturnKey + kReturnKey,
            "kqclient: alert: Customer orders OK: 1; totals: 202,203c,999a,"},
        // 202's total, Shift+Tab: the first row's (999's) total typed 301;
        // Shift+Tab from the first row goes on at the last row (203's),
        // typed 998; Escape drops that typing, Escape again cancels the
        // customer, the order saved when its cell was left stays.
        {"backwards",
            ClickTotal(1) + kShiftTab + TypedKeys("301") + kShiftTab + TypedKeys("998") + kEscapeKey + kEscapeKey,
            "kqclient: alert: Customer orders OK: 0; totals: 202,203c,301a,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = RunScriptedInForm(kCustomerOrders, "Customers", c.keys + kQuitWhenIdle);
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
            + kReturnKey + kQuitWhenIdle);
    EXPECT_EQ(OrdersAlert(output), "kqclient: alert: Customer orders OK: 1; totals: 101,102,150new,") << output;
    // The added order's load, its save at once; each cell left changed,
    // then saved; last the customer's save, which its subforms hear too.
    EXPECT_NE(output.find("kqclient: alert: Order row events: load save change save change save save\n"),
        std::string::npos)
        << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    const std::string second = RunScriptedInForm(kCustomerOrders, "Customers", kEscapeKey + kQuitWhenIdle);
    EXPECT_EQ(OrdersAlert(second), "kqclient: alert: Customer orders OK: 0; totals: 101,102,150new,") << second;
}

// How many times the line is in the output.
size_t CountLines(const std::string& output, const std::string& line)
{
    size_t count = 0;
    for (size_t at = output.find(line + "\n"); at != std::string::npos; at = output.find(line + "\n", at + 1))
        ++count;
    return count;
}

TEST_F(SubformRowsTest, AnOrdersTotalTypedInItsRowTakesTheFieldsEntryFilterAndRange)
{
    const std::string belowMinimum = "kqclient: alert: The value must not be less than 1.";
    struct Case {
        const char* name;
        std::string keys;   // after the customer's orders form opened
        const char* alert;
        size_t refusals;   // alerts of the refused cell
    };
    // The cases run one after the other on the same server.
    const Case cases[] = {
        // 0 is below the total's minimum: refused, and refused again when
        // Tab and then a click on another row would leave the cell, which
        // keeps the typing; Escape drops it, Return saves the customer
        // with its orders as they were.
        {"below the minimum", ClickTotal(0) + TypedKeys("0") + kTabKey + ClickTotal(1) + kEscapeKey + kReturnKey,
            "kqclient: alert: Customer orders OK: 1; totals: 101,102,103,", 2},
        // The filter takes digits only: 1x5 is typed as 15.
        {"filtered", ClickTotal(0) + TypedKeys("1x5") + kReturnKey + kReturnKey,
            "kqclient: alert: Customer orders OK: 1; totals: 15,102,103,", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = RunScriptedInForm(kCustomerOrders, "Customers", c.keys + kQuitWhenIdle);
        EXPECT_EQ(OrdersAlert(output), c.alert) << output;
        EXPECT_EQ(CountLines(output, belowMinimum), c.refusals) << output;
        EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    }
}

TEST_F(SubformRowsTest, ACustomersNameTypedInItsRowIsRefusedAsTheCustomerFormRefusesIt)
{
    // The city's residents form instead of the customer's orders.
    std::filesystem::create_directories(fFolder + "/tmp");
    std::ofstream(fFolder + "/tmp/kq-city-residents") << "on\n";
    struct Case {
        const char* name;
        std::string keys;   // after the city's residents form opened
        const char* refusal;   // the refused cell's alert (null: none)
        const char* alert;
    };
    const std::string first = Click(60, 36 + 18 + 9);
    const std::string dropAndCancel = kEscapeKey + kEscapeKey;
    const char* const kept = "kqclient: alert: City residents OK: 0; names: Resident A,Resident B,";
    // The cases run one after the other on the same server; each refused
    // text is dropped and the city's entry cancelled.
    const Case cases[] = {
        {"emptied", first + kBackspaceKey + kTabKey + dropAndCancel,
            "kqclient: alert: The field \"Name\" is mandatory in the table [Customers]: enter a value.", kept},
        {"reserved", first + TypedKeys("Anonymous") + kReturnKey + dropAndCancel,
            "kqclient: alert: The value is not one of the values allowed here.", kept},
        // A customer added in place would have no name: it is not added.
        {"added without a name", Click(60, 36 + 18 + 18 * 2 + 9) + Click(60, 36 + 18 + 18 * 2 + 9) + kReturnKey,
            "kqclient: alert: The field \"Name\" is mandatory in the table [Customers]: enter a value.",
            "kqclient: alert: City residents OK: 1; names: Resident A,Resident B,"},
        {"taken", first + TypedKeys("Resident B") + kReturnKey + dropAndCancel,
            "kqclient: alert: The value of the field \"Name\" is already used by another record: it must be unique.",
            kept},
        {"accepted", first + TypedKeys("Resident C") + kReturnKey + kReturnKey, nullptr,
            "kqclient: alert: City residents OK: 1; names: Resident B,Resident C,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = RunScriptedInForm(kCustomerOrders, "Cities", c.keys + kQuitWhenIdle);
        const size_t at = output.find("kqclient: alert: City residents OK: ");
        EXPECT_EQ(at == std::string::npos ? "<no line>" : output.substr(at, output.find('\n', at) - at), c.alert)
            << output;
        // The one alert between the form's opening and its end is the
        // refusal, for a refused text only.
        const size_t ready = output.find("kqclient: form ready: Cities\n");
        const size_t alert = output.find("kqclient: alert: ", ready);
        EXPECT_EQ(alert == at ? std::string() : output.substr(alert, output.find('\n', alert) - alert),
            c.refusal != nullptr ? c.refusal : "") << output;
        if (c.refusal != nullptr)
            EXPECT_EQ(CountLines(output, c.refusal), 1U) << output;
        EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    }
}

// The sample built with the structure's option of transactions during
// entry: the customer's orders change inside a transaction that the
// customer's entry validates when it is accepted and cancels otherwise.
class SubformRowsInTransactionTest : public ServedSampleTest {
protected:
    SubformRowsInTransactionTest() { fStructureOptions = "option automatic-transactions"; }
};

TEST_F(SubformRowsInTransactionTest, TheRowsChangesAreKeptOnlyWhenTheCustomerIsAccepted)
{
    struct Case {
        const char* name;
        std::string keys;   // after the customer's orders form opened
        const char* alert;
    };
    // The cases run one after the other on the same server.
    const Case cases[] = {
        // 101's total typed 201 and kept in its row; Escape cancels the
        // customer, and the order is as it was.
        {"typed, cancelled", ClickTotal(0) + TypedKeys("201") + kReturnKey + kEscapeKey,
            "kqclient: alert: Customer orders OK: 0; totals: 101,102,103,"},
        // 103 deleted, an order added in place with the total 150; the
        // cancelled customer keeps its three orders.
        {"deleted and added, cancelled",
            ClickRow(2) + kDeleteButton + ClickTotal(2) + ClickTotal(2) + TypedKeys("150") + kReturnKey + kEscapeKey,
            "kqclient: alert: Customer orders OK: 0; totals: 101,102,103,"},
        // The same typing, then OK: the change is on the server.
        {"typed, accepted", ClickTotal(0) + TypedKeys("201") + kReturnKey + kReturnKey,
            "kqclient: alert: Customer orders OK: 1; totals: 102,103,201,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = RunScriptedInForm(kCustomerOrders, "Customers", c.keys + kQuitWhenIdle);
        EXPECT_EQ(OrdersAlert(output), c.alert) << output;
        EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    }
}

} // namespace subform_rows_test
