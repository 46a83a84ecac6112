// Lists that show their highlighted rows through their objects
// ("highlight objects" on their list form's line), in the built kqclient
// against the built kqserver serving the sample with small tables of the
// test's own: a list form of three records, and a record's subform listing
// its three subrecords. A click on the second row highlights it: its fields
// show on the look's highlight colour with the highlighted text's colour,
// nothing is inverted, and the other rows, the header and the rule under
// each row keep their own colours. The frames match
// tests/data/kqclient-list-highlight-objects.png and
// tests/data/kqclient-subform-highlight-objects.png.
// The same lists, laid out with row objects that show only on the
// highlighted rows ("rows highlighted" on their object line) or only on
// the others ("rows others"): where the other rows show their second
// field, the clicked row shows "Chosen" instead, through the highlight's
// colours (tests/data/kqclient-list-row-visibility.png and
// tests/data/kqclient-subform-row-visibility.png).
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <string>

namespace list_highlight_style_test {

using namespace kqtest;

// Kim (Alice's password) starts a process that lists the Hlo records; Kit
// (the same password) one that shows an Hls record with its subform.
const char* const kTablesAndMethods = R"(
table Hlo
    field Word alpha length 20
    field Note alpha length 20
    form Rows list-lines 24 46 highlight objects
end

table Hls
    field Name alpha length 20
    subtable Parts
        field Part alpha length 20
        form Rows list-lines 0 20 highlight objects
    end
    form Entry
end

form-layout Hls Entry
    font 3 "Liberation Sans"
    page
        text 6 10 24 300 "Parts of the record" font 3 size 12 style 1
        subform 30 10 100 300 Rows subtable Parts enterable border 1
    end
end

method "Hlo start"
    $hlo:=New process("Hlo check";32000;"Hlo check")
end method

method "Hlo check"
    For($i;1;3)
        Prepare new record([Hlo])
        [Hlo]Word:="Word "+Value to text($i)
        [Hlo]Note:="Note "+Value to text($i)
        Save record([Hlo])
    End for
    Select all records([Hlo])
    Set output form([Hlo];"Rows")
    Display selection([Hlo])
    Show alert("Highlight objects: "+Value to text(Records in selection([Hlo])))
end method

method "Hls start"
    $hls:=New process("Hls check";32000;"Hls check")
end method

method "Hls check"
    Prepare new record([Hls])
    [Hls]Name:="One"
    For($i;1;3)
        Add subrecord([Hls]Parts)
        [Hls]Parts'Part:="Part "+Value to text($i)
    End for
    Save record([Hls])
    Set input form([Hls];"Entry")
    Show alert("Parts: "+Value to text(Count subrecords([Hls]Parts)))
    Modify record([Hls])
end method

user Kim password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Hlo start"
user Kit password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Hls start"
)";

const char* const kHighlightObjectsLayouts = R"(
form-layout Hlo Rows
    font 3 "Liberation Sans"
    page
        text 2 10 20 300 "Highlighted through objects" font 3 size 12 style 1
        field 26 10 44 140 Word font 3 size 12
        field 26 150 44 290 Note font 3 size 12 colors 3 0
        line 45 10 45 290 line 1 1 pattern 0000000000000000 ffffffffffffffff
    end
end

form-layout Hls.Parts Rows
    font 3 "Liberation Sans"
    page
        field 2 4 18 140 Part font 3 size 12
        field 2 150 18 280 Part font 3 size 12 colors 3 0
    end
end
)";

// The same, with objects shown only on the highlighted rows or only on the
// others.
const char* const kRowVisibilityLayouts = R"(
form-layout Hlo Rows
    font 3 "Liberation Sans"
    page
        text 2 10 20 300 "Rows shown by their highlight" font 3 size 12 style 1
        field 26 10 44 140 Word font 3 size 12
        field 26 150 44 290 Note font 3 size 12 colors 3 0 rows others
        text 26 150 44 290 "Chosen" font 3 size 12 style 1 rows highlighted
        line 45 10 45 290 line 1 1 pattern 0000000000000000 ffffffffffffffff
    end
end

form-layout Hls.Parts Rows
    font 3 "Liberation Sans"
    page
        field 2 4 18 140 Part font 3 size 12
        field 2 150 18 280 Part font 3 size 12 colors 3 0 rows others
        text 2 150 18 280 "Chosen" font 3 size 12 style 1 rows highlighted
    end
end
)";

class ListHighlightStyleTest : public ServedSampleTest {
protected:
    explicit ListHighlightStyleTest(const char* layouts = kHighlightObjectsLayouts)
    {
        fStructureOptions = std::string(kTablesAndMethods) + layouts;
    }

    // Clicks the second row of the list and of the subform; the frames
    // match the goldens kqclient-list-NAME and kqclient-subform-NAME.
    void ClickSecondRows(const std::string& name);
};

class ListRowVisibilityTest : public ListHighlightStyleTest {
protected:
    ListRowVisibilityTest() : ListHighlightStyleTest(kRowVisibilityLayouts) {}
};

// The form windows' content starts at (20, 60). The list's rows lie 24
// below it, 22 pixels each; the subform at form (10, 30), its rows 20
// pixels each. Each case clicks its second row.
void ListHighlightStyleTest::ClickSecondRows(const std::string& name)
{
    struct Case {
        const char* user;
        const char* table;
        int clickH;
        int clickV;
        const char* alert;
        std::string golden;
    } const cases[] = {
        {"Kim", "Hlo", 20 + 200, 60 + 24 + 22 + 11, "Highlight objects: 3", "kqclient-list-" + name},
        {"Kit", "Hls", 20 + 10 + 60, 60 + 30 + 20 + 10, "Parts: 3", "kqclient-subform-" + name},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        const std::string shot = fFolder + "/" + c.golden + ".png";
        const std::string output = RunInReadyForm(c.user, c.table,
            PointerLine("click", c.clickH, c.clickV) + PointerLine("move", 900, 700) + kIdle + "screenshot " + shot
                + "\n" + kEscapeKey + kQuitKeys);
        ExpectLinesAndNoError(output, {std::string("alert: ") + c.alert});
        ExpectGolden(shot, c.golden);
    }
}

TEST_F(ListHighlightStyleTest, TheHighlightedRowShowsThroughItsObjectsColours)
{
    fQuickStart = true;
    ClickSecondRows("highlight-objects");
}

TEST_F(ListRowVisibilityTest, ObjectsShowOnlyOnTheHighlightedRowsOrOnlyOnTheOthers)
{
    fQuickStart = true;
    ClickSecondRows("row-visibility");
}

} // namespace list_highlight_style_test
