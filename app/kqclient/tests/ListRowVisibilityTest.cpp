// Objects of a list's row template that show only on the highlighted rows
// ("rows highlighted" on their object line) or only on the others ("rows
// others"), in the built kqclient against the built kqserver serving the
// sample with small tables of the test's own: a list form of three records
// and a record's subform listing its three subrecords, both with
// "highlight objects". Each row shows its word; where the others show
// their note, a click on the second row shows "Chosen" in that row alone,
// drawn through the highlight's colours. The frames match
// tests/data/kqclient-list-row-visibility.png and
// tests/data/kqclient-subform-row-visibility.png.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <string>

namespace list_row_visibility_test {

using namespace kqtest;

// Kim (Alice's password) starts a process that lists the Hrv records; Kit
// (the same password) one that shows an Hrs record with its subform.
const char* const kRowVisibilityStructure = R"(
table Hrv
    field Word alpha length 20
    field Note alpha length 20
    form Rows list-lines 24 46 highlight objects
end

table Hrs
    field Name alpha length 20
    subtable Parts
        field Part alpha length 20
        form Rows list-lines 0 20 highlight objects
    end
    form Entry
end

form-layout Hrv Rows
    font 3 "Liberation Sans"
    page
        text 2 10 20 300 "Rows shown by their highlight" font 3 size 12 style 1
        field 26 10 44 140 Word font 3 size 12
        field 26 150 44 290 Note font 3 size 12 colors 3 0 rows others
        text 26 150 44 290 "Chosen" font 3 size 12 style 1 rows highlighted
        line 45 10 45 290 line 1 1 pattern 0000000000000000 ffffffffffffffff
    end
end

method "Hrv start"
    $hrv:=New process("Hrv check";32000;"Hrv check")
end method

method "Hrv check"
    For($i;1;3)
        Prepare new record([Hrv])
        [Hrv]Word:="Word "+Value to text($i)
        [Hrv]Note:="Note "+Value to text($i)
        Save record([Hrv])
    End for
    Select all records([Hrv])
    Set output form([Hrv];"Rows")
    Display selection([Hrv])
    Show alert("Row visibility: "+Value to text(Records in selection([Hrv])))
end method

form-layout Hrs Entry
    font 3 "Liberation Sans"
    page
        text 6 10 24 300 "Parts of the record" font 3 size 12 style 1
        subform 30 10 100 300 Rows subtable Parts enterable border 1
    end
end

form-layout Hrs.Parts Rows
    font 3 "Liberation Sans"
    page
        field 2 4 18 140 Part font 3 size 12
        field 2 150 18 280 Part font 3 size 12 colors 3 0 rows others
        text 2 150 18 280 "Chosen" font 3 size 12 style 1 rows highlighted
    end
end

method "Hrs start"
    $hrs:=New process("Hrs check";32000;"Hrs check")
end method

method "Hrs check"
    Prepare new record([Hrs])
    [Hrs]Name:="One"
    For($i;1;3)
        Add subrecord([Hrs]Parts)
        [Hrs]Parts'Part:="Part "+Value to text($i)
    End for
    Save record([Hrs])
    Set input form([Hrs];"Entry")
    Show alert("Parts: "+Value to text(Count subrecords([Hrs]Parts)))
    Modify record([Hrs])
end method

user Kim password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Hrv start"
user Kit password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Hrs start"
)";

class ListRowVisibilityTest : public ServedSampleTest {
protected:
    ListRowVisibilityTest() { fStructureOptions = kRowVisibilityStructure; }
};

// The form windows' content starts at (20, 60). The list's rows lie 24
// below it, 22 pixels each; the subform at form (10, 30), its rows 20
// pixels each. Each case clicks its second row.
TEST_F(ListRowVisibilityTest, ObjectsShowOnlyOnTheHighlightedRowsOrOnlyOnTheOthers)
{
    struct Case {
        const char* user;
        const char* table;
        int clickH;
        int clickV;
        const char* alert;
        const char* golden;
    } const cases[] = {
        {"Kim", "Hrv", 20 + 200, 60 + 24 + 22 + 11, "Row visibility: 3", "kqclient-list-row-visibility"},
        {"Kit", "Hrs", 20 + 10 + 60, 60 + 30 + 20 + 10, "Parts: 3", "kqclient-subform-row-visibility"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        NativeChildProcess client;
        std::string output;
        ASSERT_TRUE(StartScripted(&client, &output, {}, c.user, "alice-pw"));
        ASSERT_TRUE(ReadUntil(&client, std::string("kqclient: form ready: ") + c.table + "\n", &output)) << output;
        const std::string shot = fFolder + "/" + c.golden + ".png";
        SendInput(PointerLine("click", c.clickH, c.clickV) + PointerLine("move", 900, 700) + kIdle + "screenshot "
            + shot + "\n" + kEscapeKey + kQuitKeys);
        FinishScripted(&client, &output);
        EXPECT_NE(output.find(std::string("kqclient: alert: ") + c.alert + "\n"), std::string::npos) << output;
        EXPECT_EQ(output.find("language error"), std::string::npos) << output;
        ExpectGolden(shot, c.golden);
    }
}

} // namespace list_row_visibility_test
