// The real kqclient, headless against the served sample, enters salaries
// through the Salaries table's entry form (Cities > Split salaries, Ctrl+D,
// with the file "kq-salary-entry" in the temporary folder):
// the amount is typed, and Tab moves into the person field, which offers
// the structure's People choice list: the program's chooser opens on it
// with its first item selected. Down and Return, or Down and Tab, take an
// item, whose text becomes the field's; Escape takes none, and the user
// types the person instead; the list is none the user may modify, so the
// chooser offers no Modify. Return accepts the record: the sample's method
// then shows each salary the server keeps. The frame with the chooser open
// over the form matches the golden image tests/data/kqclient-choice-list.png.
// A click into the person field opens no chooser.
// A list the user may modify (the file "kq-people-editable" asks the
// sample to store it so) is edited from the chooser's Modify.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/SteppedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace choice_list_entry_test {

using namespace kqtest;

class ChoiceListEntryTest : public stepped_sample_test::SteppedSampleTest {};

const char* const kSalaryEntry = "keydown 17\nkey 68 100\nkeyup 17\n";
// The chooser's Modify and the editor's Append on the screen: each dialog
// is centred on it (the chooser's content at 377 186, the editor's at
// 362 176).
const char* const kClickModify = "click 431 412\n";
const char* const kClickAppend = "click 608 252\n";

TEST_F(ChoiceListEntryTest, ThePersonIsChosenFromTheChoiceListAndSavedOnTheServer)
{
    fQuickStart = true;
    constexpr ImageTolerance kTolerance = kDrawingTolerance;
    const std::string shot = fFolder + "/choice-list.png";
    struct Case {
        const char* name;
        std::string amount;
        std::string inChooser;   // the keys the chooser gets, then the form's
        std::string salaries;    // what the server keeps afterwards
    };
    const Case cases[] = {
        {"Down, Down and Return take Grace", "120", "screenshot " + shot + "\n" + kDownKey + kDownKey + kReturnKey + kReturnKey,
            " Grace=120"},
        {"Down and Tab take Barbara", "80", std::string(kDownKey) + kTabKey + kReturnKey, " Grace=120 Barbara=80"},
        {"Escape takes nothing: the person is typed", "95", std::string(kEscapeKey) + TypedKeys("Zoe") + kReturnKey,
            " Grace=120 Barbara=80 Zoe=95"},
    };
    std::filesystem::create_directories(fFolder + "/tmp");
    std::ofstream(fFolder + "/tmp/kq-salary-entry") << "salary\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool allRan = false;
        const std::string output = RunSteps(
            {
                {"kqclient: the application environment runs\n", kSalaryEntry},
                {"kqclient: form ready: Salaries\n", TypedKeys(c.amount) + kTabKey},
                {"kqclient: dialog shown: GetEnumList at", c.inChooser, /*answersDialog=*/true},
                {"kqclient: method Split salaries ran", kQuitKeys},
            },
            "Alice", "alice-pw", &allRan);
        EXPECT_TRUE(allRan) << output;
        EXPECT_NE(output.find("kqclient: alert: Salary OK: 1;" + c.salaries + "; people 4\n"), std::string::npos)
            << output;
        EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    }
    const std::string mismatch = CompareScreenshot(shot, std::string(KQ_TEST_DATA_DIR) + "/kqclient-choice-list.png",
        std::string(KQ_TEST_OUTPUT_DIR) + "/kqclient-choice-list-actual.png", kTolerance);
    EXPECT_TRUE(mismatch.empty()) << mismatch;
}

// A click into the person field puts the caret there and opens no chooser:
// the person is typed and saved as it is (the field's list allows it).
TEST_F(ChoiceListEntryTest, AClickIntoTheFieldOpensNoChooser)
{
    fQuickStart = true;
    std::filesystem::create_directories(fFolder + "/tmp");
    std::ofstream(fFolder + "/tmp/kq-salary-entry") << "salary\n";
    // The person field lies at (90, 36) in the form, whose window shows
    // its content from (20, 60) on the screen, below the menu bar.
    bool allRan = false;
    const std::string output = RunSteps(
        {
            {"kqclient: the application environment runs\n", kSalaryEntry},
            {"kqclient: form ready: Salaries\n", TypedKeys("70") + "click 140 104\n" + TypedKeys("Ida") + kReturnKey},
            {"kqclient: method Split salaries ran", kQuitKeys},
        },
        "Alice", "alice-pw", &allRan);
    EXPECT_TRUE(allRan) << output;
    EXPECT_EQ(output.find("dialog shown: GetEnumList"), std::string::npos) << output;
    EXPECT_NE(output.find("kqclient: alert: Salary OK: 1; Ida=70; people 4\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
}

// A list the user may modify offers Modify: its editor appends an item,
// typed and ended by Return, and OK stores the list on the server and
// gives the field the new item. The editor with the typed item matches
// tests/data/kqclient-choice-list-editor.png.
TEST_F(ChoiceListEntryTest, AModifiableListIsEditedStoredAndItsNewItemChosen)
{
    fQuickStart = true;
    constexpr ImageTolerance kTolerance = kDrawingTolerance;
    const std::string shot = fFolder + "/choice-list-editor.png";
    std::filesystem::create_directories(fFolder + "/tmp");
    std::ofstream(fFolder + "/tmp/kq-salary-entry") << "salary\n";
    std::ofstream(fFolder + "/tmp/kq-people-editable") << "editable\n";
    bool allRan = false;
    const std::string output = RunSteps(
        {
            {"kqclient: the application environment runs\n", kSalaryEntry},
            {"kqclient: form ready: Salaries\n", TypedKeys("60") + kTabKey},
            {"kqclient: dialog shown: GetEnumList at", kClickModify, /*answersDialog=*/true},
            {"kqclient: dialog shown: ModifyEnumList at", std::string(kClickAppend) + TypedKeys("Zoe") + kReturnKey
                    + "screenshot " + shot + "\n" + kReturnKey + kReturnKey,
                /*answersDialog=*/true},
            {"kqclient: method Split salaries ran", kQuitKeys},
        },
        "Alice", "alice-pw", &allRan);
    EXPECT_TRUE(allRan) << output;
    EXPECT_NE(output.find("kqclient: alert: Salary OK: 1; Zoe=60; people 5\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    const std::string mismatch = CompareScreenshot(shot,
        std::string(KQ_TEST_DATA_DIR) + "/kqclient-choice-list-editor.png",
        std::string(KQ_TEST_OUTPUT_DIR) + "/kqclient-choice-list-editor-actual.png", kTolerance);
    EXPECT_TRUE(mismatch.empty()) << mismatch;
}

// Bob may not read the salaries: the server refuses the salary's save, and
// one alert says why; the input stays open with the typing until Escape.
TEST_F(ChoiceListEntryTest, ATableTheServerRefusesShowsOneAlertWithTheReason)
{
    fQuickStart = true;
    std::filesystem::create_directories(fFolder + "/tmp");
    std::ofstream(fFolder + "/tmp/kq-salary-entry") << "salary\n";
    bool allRan = false;
    const std::string output = RunSteps(
        {
            {"kqclient: the application environment runs\n", kSalaryEntry},
            {"kqclient: form ready: Salaries\n", TypedKeys("60") + kReturnKey},
            // The refused save keeps the input open: once its alert is
            // answered, Escape leaves it.
            {"kqclient: dialog shown: attention at", kReturnKey + kIdle + kEscapeKey, /*answersDialog=*/true},
            {"kqclient: method Split salaries ran", kQuitKeys},
        },
        "Bob", "bob-pw", &allRan);
    EXPECT_TRUE(allRan) << output;
    const std::string alert = "kqclient: error: The record cannot be saved. Table: Salaries The server refused "
                              "access (error -9991).\n";
    const size_t at = output.find(alert);
    EXPECT_NE(at, std::string::npos) << output;
    EXPECT_EQ(output.find(alert, at + 1), std::string::npos) << "one alert\n" << output;
}

} // namespace choice_list_entry_test
