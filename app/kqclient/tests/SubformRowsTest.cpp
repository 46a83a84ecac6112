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
// record save before each order is saved, the data change of a cell and
// the display event of each row drawn.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <cstdio>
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
    fQuickStart = true;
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
    fQuickStart = true;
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

TEST_F(SubformRowsTest, EachRowShownHearsTheDisplayEventWithItsOrderCurrent)
{
    fQuickStart = true;
    // The three orders in view, each heard by the orders' form method as
    // its row is drawn, with its own order current.
    const std::string output = RunScriptedInForm(kCustomerOrders, "Customers", kEscapeKey + kQuitWhenIdle);
    EXPECT_EQ(OrdersAlert(output), "kqclient: alert: Customer orders OK: 0; totals: 101,102,103,") << output;
    EXPECT_NE(output.find("kqclient: alert: Order rows shown: 101 102 103\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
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
    fQuickStart = true;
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
        // A press on the subform's scroll bar (its up arrow, right of the
        // rows) leaves the cell first: 0 is refused there too, and the
        // typing stays until Escape.
        {"left by the scroll bar", ClickTotal(0) + TypedKeys("0") + Click(288, 42) + kEscapeKey + kReturnKey,
            "kqclient: alert: Customer orders OK: 1; totals: 15,102,103,", 1},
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
    fQuickStart = true;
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
        {"added without a name", PointerLine("dclick", 20 + 60, 60 + 36 + 18 + 18 * 2 + 9) + kReturnKey,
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
    fQuickStart = true;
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

// A shelf's books typed into in its subform's rows, in a structure of the
// test's own: a book's code is read-only in the structure, its title is
// not. The start-up opens the shelf "Tall" (made once with the books C1
// "T1" and C2 "T2") and reports the books the server keeps once the entry ended.
std::string ShelvesStructure()
{
    return R"(
table Shelves
    field Name alpha length 40
    form Books
end

table Books
    field Shelf alpha length 40 -> Shelves.Name
    field Code alpha length 10 read-only
    field Title alpha length 40
    form Rows list-lines 18 36
end

form-layout Shelves Books
    font 3 "Liberation Sans"
    page
        text 10 12 28 80 "Name" font 3 size 12
        field 10 90 28 300 Name font 3 size 12
        subform 36 12 110 280 Rows table Books enterable rows-enterable border 1 double-click 12 33
    end
end

form-layout Books Rows
    font 3 "Liberation Sans"
    page
        text 2 4 16 100 "Code" font 3 size 12 style 1
        text 2 110 16 250 "Title" font 3 size 12 style 1
        field 19 4 35 100 Code font 3 size 12 entry
        field 19 110 35 250 Title font 3 size 12 entry
    end
end

method "Shelves start"
    $shelves:=New process("Shelves check";32000;"Shelves check")
end method

method "Shelves check"
    If(Records in table([Shelves])=0)
        Prepare new record([Shelves])
        [Shelves]Name:="Tall"
        Save record([Shelves])
        For($i;1;2)
            Prepare new record([Books])
            [Books]Shelf:="Tall"
            [Books]Code:="C"+Value to text($i)
            [Books]Title:="T"+Value to text($i)
            Save record([Books])
        End for
    End if
    Query criteria([Shelves]Name;=;"Tall")
    First record([Shelves])
    Set input form([Shelves];"Books")
    Modify record([Shelves])
    Query criteria([Books]Shelf;=;"Tall")
    Sort by fields([Books]Code)
    $books:=""
    First record([Books])
    While(Not(At end of selection([Books])))
        $books:=$books+[Books]Code+"/"+[Books]Title+","
        Next record([Books])
    End while
    Show alert("Shelf books: "+$books)
end method

user Kip password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Shelves start"
)";
}

// Stand for the clicks on the first row's code and title, placed once the
// form's window is known.
const std::string kFirstCode = "<first code>";
const std::string kFirstTitle = "<first title>";

class ReadOnlyRowCellsTest : public ServedSampleTest {
protected:
    ReadOnlyRowCellsTest() { fStructureOptions = ShelvesStructure(); }
};

TEST_F(ReadOnlyRowCellsTest, AReadOnlyFieldOfARowTakesNoTyping)
{
    fQuickStart = true;
    struct Case {
        const char* name;
        std::string keys;   // once the shelf's form waits for input
        const char* alert;
    };
    // The cases run one after the other on the same server.
    const Case cases[] = {
        // The first row's title, selected whole by the click, typed "a";
        // Tab goes on at the second row's title, past its read-only code,
        // typed "b".
        {"tabbed", kFirstTitle + TypedKeys("a") + kTabKey + TypedKeys("b") + kReturnKey + kReturnKey,
            "kqclient: alert: Shelf books: C1/a,C2/b,"},
        // A click on a code starts no typing there.
        {"clicked", kFirstCode + TypedKeys("x") + kReturnKey + kReturnKey,
            "kqclient: alert: Shelf books: C1/a,C2/b,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NativeChildProcess client;
        std::string output;
        ASSERT_TRUE(StartScripted(&client, &output, {}, "Kip", "alice-pw"));
        ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: Shelves\n", &output)) << output;
        // The form window's content: its left and top, then the clicks.
        const size_t window = output.rfind("kqclient: form window: ");
        ASSERT_NE(window, std::string::npos) << output;
        int left = 0;
        int top = 0;
        ASSERT_EQ(std::sscanf(output.c_str() + window, "kqclient: form window: %d %d", &left, &top), 2) << output;
        std::string keys = c.keys;
        for (const auto& [mark, formH] : {std::pair<std::string, int>{kFirstCode, 60}, {kFirstTitle, 180}})
            for (size_t place = keys.find(mark); place != std::string::npos; place = keys.find(mark))
                keys.replace(place, mark.size(),
                    "click " + std::to_string(left + formH) + " " + std::to_string(top + 36 + 18 + 9) + "\n");
        SendInput(keys + kQuitWhenIdle);
        FinishScripted(&client, &output);
        const size_t at = output.find("kqclient: alert: Shelf books: ");
        EXPECT_EQ(at == std::string::npos ? "<no line>" : output.substr(at, output.find('\n', at) - at), c.alert)
            << output;
        EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    }
}

} // namespace subform_rows_test
