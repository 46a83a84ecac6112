// A plug-in area in the rows of a list form, in the built kqclient against
// the built kqserver serving the sample with a small table of the test's
// own, with the test plug-in installed. Three records are listed in the
// table's "Rows" list form, whose row template holds the test plug-in's
// area beside the record's word. Each row's area is initialised for its
// row with its record loaded (16 with modifiers 0 and where.h 1, as an
// area of a row is), draws itself there (6) and is released (17 with 130);
// an area in the header, outside the rows, is initialised once as the list
// shows and released as it ends.
// The frame, with the area's text on every row, matches
// tests/data/kqclient-list-form-areas.png.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/TestPluginSample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace list_form_areas_test {

using kqtest::kEscapeKey;
using kqtest::kQuitKeys;
using kqtest::PointerLine;

// Kim (Alice's password) starts a process that lists the records.
const char* const kAreaRowsStructure = R"(
table AreaRows
    field Word alpha length 20
    form Rows list-lines 24 54
end

form-layout AreaRows Rows
    font 3 "Liberation Sans"
    page
        text 2 4 20 200 "Rows with areas" font 3 size 12 style 1
        active 2 210 22 330 vHeadArea 11 title KqtArea
        active 27 10 51 200 vPlugArea 11 title KqtArea
        field 30 210 48 320 Word font 3 size 12
    end
end

method "Area rows start"
    $rows:=New process("Area rows check";32000;"Area rows check")
end method

method "Area rows check"
    For($i;1;3)
        Prepare new record([AreaRows])
        [AreaRows]Word:="Row "+Value to text($i)
        Save record([AreaRows])
    End for
    Select all records([AreaRows])
    Set output form([AreaRows];"Rows")
    Display selection([AreaRows])
    Show alert("Area rows: "+Value to text(Records in table([AreaRows])))
end method

user Kim password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Area rows start"
)";

class ListFormAreasTest : public kqtest::TestPluginSampleTest {
protected:
    ListFormAreasTest() { fStructureOptions = kAreaRowsStructure; }
};

TEST_F(ListFormAreasTest, EachRowsAreaIsInitialisedDrawnAndReleasedWithItsRecord)
{
    fQuickStart = true;
    OfferPluginArchives();
    int32_t status = -1;
    std::string output = RunClient("Alice", "alice-pw", &status);
    ASSERT_EQ(status, 0) << output;
    InstallTestPlugin();

    const std::string shot = fFolder + "/list-form-areas.png";
    NativeChildProcess client;
    output.clear();
    ASSERT_TRUE(StartScripted(&client, &output, {}, "Kim", "alice-pw"));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: AreaRows\n", &output)) << output;
    // The mouse rests away from the window, where no tip shows.
    SendInput(PointerLine("move", 900, 700) + kqtest::kIdle + "screenshot " + shot + "\n" + kEscapeKey + kQuitKeys);
    FinishScripted(&client, &output);
    EXPECT_NE(output.find("kqclient: alert: Area rows: 3\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;

    std::ifstream in(fFolder + "/tmp/kq-form-area-events");
    std::string log;
    std::getline(in, log);
    std::vector<std::string> items;
    std::stringstream list(log);
    for (std::string item; std::getline(list, item, ',');)
        items.push_back(item);
    // The first drawing: each of the three rows in turn.
    const std::vector<std::string> row = {"16/0/1", "6", "17/130"};
    ASSERT_GE(items.size(), 9U) << log;
    for (size_t n = 0; n < 9; ++n)
        EXPECT_EQ(items[n], row[n % 3]) << n << ": " << log;
    // Every initialisation is a row's, and each is released.
    size_t inits = 0;
    size_t releases = 0;
    for (const std::string& item : items) {
        EXPECT_NE(item, "16/1/1") << "a rows' area initialised as an input form's: " << log;
        inits += item == "16/0/1" ? 1 : 0;
        releases += item == "17/130" ? 1 : 0;
    }
    EXPECT_EQ(inits, releases) << log;
    EXPECT_EQ(inits % 3, 0U) << log;

    // The header's area: initialised once as the list shows (as on an
    // input form: 16, then 20), drawn, released as it ends.
    std::ifstream header(fFolder + "/tmp/kq-area-events");
    std::string headerLog;
    std::getline(header, headerLog);
    std::vector<std::string> headerItems;
    std::stringstream headerList(headerLog);
    for (std::string item; std::getline(headerList, item, ',');)
        headerItems.push_back(item);
    ASSERT_GE(headerItems.size(), 5U) << headerLog;
    // The extended initialisation the plug-in declares (602), then 16.
    EXPECT_EQ(std::vector<std::string>(headerItems.begin(), headerItems.begin() + 4),
        (std::vector<std::string>{"602", "16", "20", "6"}))
        << headerLog;
    EXPECT_EQ(std::count(headerItems.begin(), headerItems.end(), "16"), 1) << headerLog;
    EXPECT_EQ(headerItems.back(), "17/130") << headerLog;

    ExpectGolden(shot, "kqclient-list-form-areas");
}

} // namespace list_form_areas_test
