// The list box commands in the built kqclient against the built kqserver
// serving the sample. With a file "kq-listbox-commands" in its temporary
// folder, the People form's method runs "ListBoxCommandsCheck" as the form
// loads: it inserts and deletes columns and rows of the list box, counts
// them, sets and reads widths and the row height, selects rows, sorts,
// reads the arrays behind the columns, the cell positions and the
// properties. The frame after the commands matches the golden image
// tests/data/kqclient-listbox-commands.png; a scripted click on a cell then
// asks the form's method for the current cell. After the entry the sample
// shows what the commands answered.
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace listbox_commands_test {

class ListBoxCommandsTest : public ServedSampleTest {
protected:
    // Runs Alice's client with the checks asked for: the menu keys once the
    // application environment runs, the script once the form opens; its
    // whole output.
    std::string RunChecked(const std::string& script)
    {
        std::ofstream(fFolder + "/kq-listbox-commands") << "listbox\n";
        // Ctrl+U: People list.
        return RunScriptedInForm("keydown 17\nkey 85 117\nkeyup 17\n", "Cities", script, {"TMPDIR=" + fFolder});
    }
};

TEST_F(ListBoxCommandsTest, MethodsChangeAndReadTheListBoxAndTheFormShowsIt)
{
    constexpr ImageTolerance kTolerance = kDrawingTolerance;
    const std::string shot = fFolder + "/listbox-commands.png";
    // The frame, then a click on the second row in view of the inserted column (after the
    // name column, 110 wide from x 26; the header 17 high from y 68, rows
    // 20 high).
    const std::string output =
        RunChecked("screenshot " + shot + "\nclick 170 115\nkey 27 27\nkeydown 17\nkey 81 113\nkeyup 17\n");
    struct Case {
        const char* name;
        const char* value;
    };
    const Case cases[] = {
        {"outside", "0"},       // no form yet: nothing, 0
        {"columns", "5"},
        {"rows", "5"},
        {"byvariable", "5"},    // the list box named by its variable
        {"nobox", "0"},         // no list box of that name
        {"inserted", "6"},      // Zip at 2
        {"deleted", "5"},       // City, then at 4
        {"deletedfar", "5"},    // past the last column: nothing
        {"zipwidth", "70"},     // the column named by its own name
        {"firstwidth", "110"},  // the list box named: its first column
        {"rowheight", "20"},        // a height of 0 after it changes nothing
        {"rowsinserted", "7/7"},    // row 0 before the first, row 99 appended; every array grows
        {"rowsdeleted", "6/6"},     // row 3 (Bob) deleted; row 42 changes nothing
        // By age descending, then by name.
        {"sorted", "Adam601006 Eve521005 Carol411003 Alice291001 Dave291004 Zoe191000 "},
        {"namesort", "1,0"},        // the headers' variables: the name a key, the zip not
        // Row 2, then row 5 added (and shown: the rows scroll by one); rows -1
        // and 99 change nothing.
        {"selected", "Eve Dave "},
        {"first", "1,2"},
        {"last", "5,5"},
        {"property0", "1"},
        {"property1", "3"},
        {"property2", "1"},
        {"property3", "0"},
        {"property4", "1"},
        {"property5", "20"},        // the vertical bar: one row of 20 scrolled
        {"property6", "384"},
        {"property7", "120"},
        {"property8", "0"},
        {"arraysok", "1"},
        // Column name, header name, column and header variable, shown; the
        // stored columns have titles but no names.
        {"arrays", "//aLbNames/vLbNameSort/shown colZip/Zip/aLbZips/vLbZipSort/shown //aLbAges//shown //aLbMember//shown "
                   "//aLbPaid//shown "},
        {"third", "5,nil"},
        {"editedrow", "-1,-1"},
        {"editedcell", "0,0"},
        {"current", "2,3,aLbZips"},   // the click: the third row, the second in view
    };
    for (const Case& c : cases)
        EXPECT_NE(output.find(std::string("kqclient: alert: List box commands: ") + c.name + "=" + c.value + "\n"),
            std::string::npos)
            << c.name << "\n" << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;

    const std::string mismatch = CompareScreenshot(shot, std::string(KQ_TEST_DATA_DIR) + "/kqclient-listbox-commands.png",
        std::string(KQ_TEST_OUTPUT_DIR) + "/kqclient-listbox-commands-actual.png", kTolerance);
    EXPECT_TRUE(mismatch.empty()) << mismatch << "\n" << output;
}

} // namespace listbox_commands_test
