// The related record of a value typed into a field, in the real kqclient
// headless against the served sample. The customer's city number starts
// an automatic relation to the cities: leaving the city field loads the
// city of the number typed (the sample's "New customer" shows its name
// afterwards), and a number no city has is offered for creation with the
// "CreateLinkedRecord" dialog (KQ_DIALOG_INPUT lets the script answer it):
// refused, the field keeps the focus; accepted, the cities' input form
// opens on a new city holding the number, and once it is saved the
// customer's entry goes on. The customer list's Records menu carries the
// list's add action (Ctrl+R): the customer form opens on a new customer,
// OK saves it, and the list shows it as its last row (the frame matches
// tests/data/kqclient-customer-list-added.png). A prefix several
// customers' names start with opens "Select Record" on them.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/SteppedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace related_entry_test {

using namespace kqtest;

// Ctrl+E Cities > New customer, Ctrl+G Change customer, Ctrl+L Customer
// list, and in the list's Records menu Ctrl+R Add customer and Ctrl+O
// Order for customer (the keys after those that open a form wait until it
// waits for them); Ctrl+Q quits.
const std::string kNewCustomer = WithControl("key 69 101\n");
const std::string kChangeCustomer = WithControl("key 71 103\n") + kIdle;
const std::string kCustomerList = WithControl("key 76 108\n");
const std::string kAddCustomer = WithControl("key 82 114\n") + kIdle;
const std::string kOrderForCustomer = WithControl("key 79 111\n") + kIdle;
const std::string kSelectAll = WithControl("key 65 97\n");
// Ctrl+I Cities > Line in form.
const std::string kLineInForm = WithControl("key 73 105\n");

class RelatedEntryTest : public stepped_sample_test::SteppedSampleTest {
protected:
    // A table's record count on the server, as a listing of the database
    // shows it.
    std::string ServerTableLine(const std::string& table)
    {
        int32_t status = -1;
        const std::string output = RunClient("Alice", "alice-pw", &status);
        const std::string head = "kqclient: table " + table + ": ";
        const size_t at = output.find(head);
        if (at == std::string::npos)
            return "<no line>\n" + output;
        return output.substr(at + head.size(), output.find('\n', at) - at - head.size());
    }
};

TEST_F(RelatedEntryTest, TheCityNumberTypedFindsItsCityAndTheCustomerIsSavedWithIt)
{
    // Name, Tab, city 20, Tab: the city field is left and Rome, city 20 of
    // the sample, is loaded; Return saves. Change customer then shows the
    // server's record, which Escape leaves as it is.
    const std::string output = RunScriptedInForm(kNewCustomer, "Customers",
        TypedKeys("Grace") + kTabKey + TypedKeys("20") + kTabKey + kReturnKey + kChangeCustomer + kEscapeKey + kQuitWhenIdle);
    ExpectLinesAndNoError(output, {"alert: Entry OK: 1; customers: 1", "alert: Entry city: Rome",
                            "alert: Change OK: 0; name: Grace; city: 20"});
    EXPECT_EQ(output.find("CreateLinkedRecord"), std::string::npos) << output;
    EXPECT_EQ(ServerTableLine("Cities"), "4 records");
}

TEST_F(RelatedEntryTest, ACityNumberNoCityHasIsOfferedForCreation)
{
    struct Case {
        const char* name;
        std::vector<Step> steps;   // after the name, Tab, city 77, Tab
        std::vector<std::string> expected;
        const char* cities;   // on the server afterwards
    };
    const Case cases[] = {
        // Cancel: the city field keeps the focus; city 30 then passes.
        {"refused",
            {{"kqclient: dialog shown: CreateLinkedRecord ",
                kEscapeKey + kSelectAll + TypedKeys("30") + kTabKey + kReturnKey, /*answersDialog=*/true}},
            {"dialog shown: CreateLinkedRecord at 332 226", "alert: Entry OK: 1; customers: 1",
                "alert: Entry city: Lima", "alert: Change OK: 0; name: Grace; city: 30"},
            "4 records"},
        // OK: the cities' input form on the new city 77, accepted there;
        // the customer is then saved with it.
        {"created",
            {{"kqclient: dialog shown: CreateLinkedRecord ", kReturnKey, /*answersDialog=*/true},
                {"kqclient: form ready: Cities", kReturnKey + kReturnKey}},
            {"dialog shown: CreateLinkedRecord at 332 226", "form ready: Cities",
                "alert: Entry OK: 1; customers: 1", "alert: Change OK: 0; name: Grace; city: 77"},
            "5 records"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        std::vector<Step> steps = {{"kqclient: the application environment runs", kNewCustomer},
            {"kqclient: form ready: Customers", TypedKeys("Grace") + kTabKey + TypedKeys("77") + kTabKey}};
        steps.insert(steps.end(), c.steps.begin(), c.steps.end());
        steps.push_back({"kqclient: method New customer ran", kChangeCustomer + kEscapeKey});
        steps.push_back({"kqclient: method Change customer ran", kQuitWhenIdle});
        // The dialogs' first drawings are kept: the offer, naming the table
        // and the value typed, matches its golden image
        // tests/data/dialog-CreateLinkedRecord.png.
        const std::string captures = fFolder + "/captures";
        std::filesystem::create_directories(captures);
        bool allRan = false;
        const std::string output = RunSteps(steps, "Alice", "alice-pw", &allRan, {"KQ_DIALOG_CAPTURE=" + captures});
        EXPECT_TRUE(allRan) << output;
        ExpectLinesAndNoError(output, c.expected);
        EXPECT_EQ(ServerTableLine("Cities"), c.cities);
        ExpectGolden(captures + "/CreateLinkedRecord.png", "dialog-CreateLinkedRecord");
    }
}

TEST_F(RelatedEntryTest, TheListsAddActionSavesANewCustomerThatTheListShowsLast)
{
    const std::string shot = fFolder + "/added.png";
    const std::string output = RunScriptedInForm(kCustomerList, "Customers",
        kAddCustomer + TypedKeys("Zoe") + kTabKey + TypedKeys("40") + kTabKey + kReturnKey + "idle\nscreenshot " + shot + "\n"
            + kEscapeKey + kQuitWhenIdle);
    ExpectLinesAndNoError(output, {"alert: Customers listed: 36", "form ready: Customers",
                            "alert: List OK: 0; customers: 37; first: Customer 01; last: Zoe"});
    ExpectGolden(shot, "kqclient-customer-list-added");
}

TEST_F(RelatedEntryTest, TheFirstLettersOfANameFindTheOrdersCustomerAndTakeItsWholeName)
{
    // A customer added from the list, then an order for "Zoe": leaving the
    // order's customer field completes the letters with the wildcard, the
    // one customer whose name starts so is found, and the field takes the
    // whole name, which the saved order keeps.
    const std::string output = RunScriptedInForm(kCustomerList, "Customers",
        kAddCustomer + TypedKeys("Zoe Baker") + kTabKey + TypedKeys("40") + kTabKey + kReturnKey + kOrderForCustomer
            + TypedKeys("Zoe") + kTabKey + TypedKeys("12") + kReturnKey + kEscapeKey + kQuitWhenIdle);
    ExpectLinesAndNoError(output, {"form ready: Orders", "alert: Order OK: 1; customer: Zoe Baker",
                            "alert: List OK: 0; customers: 37; first: Customer 01; last: Zoe Baker"});
    EXPECT_EQ(ServerTableLine("Orders"), "1 records");
}

TEST_F(RelatedEntryTest, SeveralCustomersOfThePrefixAreOfferedInSelectRecordAndTheChosenOneIsTaken)
{
    fQuickStart = true;
    // "Customer 0" completed with the wildcard finds Customer 01 to 09:
    // "Select Record" lists them, each row the name and, beside it, the
    // customer's city number (the relation's display field). Down twice
    // highlights the second row, Return in the list takes it, and the
    // order is saved with that customer's whole name.
    const std::string captures = fFolder + "/captures";
    std::filesystem::create_directories(captures);
    const std::string chosen = fFolder + "/chosen.png";
    const std::vector<Step> steps = {{"kqclient: the application environment runs", kCustomerList},
        {"kqclient: form ready: Customers", kOrderForCustomer},
        {"kqclient: form ready: Orders", TypedKeys("Customer 0") + kTabKey},
        {"kqclient: dialog shown: Select Record ",
            kDownKey + kDownKey + "idle\nscreenshot " + chosen + "\n" + kReturnKey + TypedKeys("12") + kReturnKey,
            /*answersDialog=*/true},
        {"kqclient: method Order for customer ran", kEscapeKey}, {"kqclient: alert: List OK", kQuitWhenIdle}};
    bool allRan = false;
    const std::string output = RunSteps(steps, "Alice", "alice-pw", &allRan, {"KQ_DIALOG_CAPTURE=" + captures});
    EXPECT_TRUE(allRan) << output;
    ExpectLinesAndNoError(output, {"form ready: Orders", "dialog shown: Select Record at 292 169",
                            "alert: Order OK: 1; customer: Customer 02"});
    EXPECT_EQ(output.find("CreateLinkedRecord"), std::string::npos) << output;
    EXPECT_EQ(ServerTableLine("Orders"), "1 records");
    // The dialog as first drawn: the table's name, 9 records, the rows
    // with their cities (tests/data/dialog-Select-Record.png).
    ExpectGolden(captures + "/Select Record.png", "dialog-Select-Record");
    // The screen with the second row highlighted
    // (tests/data/kqclient-select-record-chosen.png).
    ExpectGolden(chosen, "kqclient-select-record-chosen");
}

TEST_F(RelatedEntryTest, AnOrderLinesCityNumberIsCheckedInTheLinesOwnForm)
{
    // "Line in form" enters a new order line in the subtable's own form.
    // The line's city number relates to the cities: 20 loads Rome and
    // passes; 77, which no city has, is offered for creation.
    struct Case {
        const char* name;
        std::vector<Step> steps;   // after the line's item, quantity and price, and the city 77 left
        std::vector<std::string> expected;
        const char* cities;   // on the server afterwards
    };
    const Case cases[] = {
        // Refused: the city keeps the focus; 20 then passes with no offer.
        {"refused",
            {{"kqclient: dialog shown: CreateLinkedRecord ",
                kEscapeKey + kSelectAll + TypedKeys("20") + kTabKey + kReturnKey + kEscapeKey, /*answersDialog=*/true}},
            {"dialog shown: CreateLinkedRecord at 332 226", "alert: Line in form: 10; lines: Kiwis:4x2,"},
            "4 records"},
        // Accepted: the cities' input form on the new city 77, saved there;
        // the line's form then goes on and accepts the line.
        {"created",
            {{"kqclient: dialog shown: CreateLinkedRecord ", kReturnKey, /*answersDialog=*/true},
                {"kqclient: form ready: Cities", kReturnKey + kReturnKey + kEscapeKey}},
            {"dialog shown: CreateLinkedRecord at 332 226", "form ready: Cities",
                "alert: Line in form: 10; lines: Kiwis:4x2,"},
            "5 records"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        std::vector<Step> steps = {{"kqclient: the application environment runs", kLineInForm},
            {"kqclient: form ready: ",
                TypedKeys("Kiwis") + kTabKey + TypedKeys("4") + kTabKey + TypedKeys("2") + kTabKey + TypedKeys("77") + kTabKey}};
        steps.insert(steps.end(), c.steps.begin(), c.steps.end());
        steps.push_back({"kqclient: alert: Line in form", kQuitWhenIdle});
        bool allRan = false;
        const std::string output = RunSteps(steps, "Alice", "alice-pw", &allRan);
        EXPECT_TRUE(allRan) << output;
        ExpectLinesAndNoError(output, c.expected);
        EXPECT_EQ(ServerTableLine("Cities"), c.cities);
    }
}

} // namespace related_entry_test
