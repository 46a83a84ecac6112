// The real kqclient, headless against kqserver serving the sample with a
// small table of the test's own: its "Rows" form shows a list box of thirty
// names and a field. As the form loads its method inserts a column whose
// column and header carry names of their own and addresses the list box
// through them, sets the column's style, alignment and colours and the
// header's alignment and title by their names, hides a second inserted
// column by its name, then asks twice for a row to be brought into view.
// On the form's timer (after the form is shown) it reads the first row in
// view, selects a part of the field's text, reads the selection back and
// reports. The frame then matches tests/data/kqclient-listbox-references.png
// and Escape cancels the entry.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace list_box_references_test {

using kqtest::kQuitKeys;

// Kim (Alice's password) starts a process that shows the form over a new
// record and reports after it.
std::string RowsStructure()
{
    return R"(
table LbRefs
    field Word alpha length 40
    form Rows method )" + std::to_string(ServedSampleTest::FirstAddedMethod()) + R"(
end

form-layout LbRefs Rows
    font 3 "Liberation Sans"
    page
        list-box 8 8 128 308 aRefSel aRefNames 150 Name -
        field 140 10 160 300 Word font 3 size 12 entry
    end
end

method "Rows form"
    Case of
        When(Call frame flag=1)
            Insert list box column(*;"aRefSel";2;"colAge";aRefAges;"hdrAge";vRefAgeSort)
            vRefReport:="columns "+Value to text(Count list box columns(*;"colAge"))
            vRefReport:=vRefReport+", rows "+Value to text(Count list box rows(*;"hdrAge"))
            Set list box column width(*;"hdrAge";90)
            vRefReport:=vRefReport+", width "+Value to text(List box column width(*;"colAge"))
            vRefReport:=vRefReport+", name width "+Value to text(List box column width(*;"aRefSel"))
            Scroll object to line(*;"aRefSel";20;*)
            Scroll object to line(*;"aRefSel";3)
            Get list box first cell(*;"aRefSel";$column;$row)
            vRefReport:=vRefReport+", first row "+Value to text($row)
            [LbRefs]Word:="abcdefgh"
            Set form timer(2)
            Set object font style(*;"colAge";1)
            Set object alignment(*;"colAge";4)
            Set object alignment(*;"hdrAge";3)
            vRefReport:=vRefReport+", aligned "+Value to text(Object alignment(*;"colAge"))+Value to text(Object alignment(*;"hdrAge"))
            Set object text(*;"hdrAge";"Years")
            Set object RGB colors(*;"colAge";255;16776960)
            Insert list box column(*;"aRefSel";3;"colHidden";aRefAges;"hdrHidden";vRefHiddenSort)
            Set object visible(*;"colHidden";False)
            Get list box arrays(*;"aRefSel";aRefColNames;aRefHeadNames;aRefColVars;aRefHeadVars;aRefShown;aRefThird)
            vRefReport:=vRefReport+", shown "
            For($i;2;3)
                If(aRefShown{$i})
                    vRefReport:=vRefReport+"1"
                Else
                    vRefReport:=vRefReport+"0"
                End if
            End for
        When(Call frame flag=27)
            Set form timer(0)
            Get list box first cell(*;"aRefSel";$column;$row)
            vRefReport:=vRefReport+", then "+Value to text($row)
            Set text selection([LbRefs]Word;2;5)
            Get text selection([LbRefs]Word;$start;$end)
            vRefReport:=vRefReport+", selection "+Value to text($start)+"-"+Value to text($end)
            Show alert("Rows: "+vRefReport)
    End case
end method

method "Rows start"
    $rows:=New process("Rows check";32000;"Rows check")
end method

method "Rows check"
    Boolean array(aRefSel;30)
    Text array(aRefNames;30)
    Longint array(aRefAges;30)
    For($i;1;30)
        aRefNames{$i}:="Person "+Value to text($i)
        aRefAges{$i}:=20+$i
    End for
    vRefReport:=""
    Set input form([LbRefs];"Rows")
    Add record([LbRefs])
    Show alert("Rows done: OK "+Value to text(OK)+", records "+Value to text(Records in table([LbRefs])))
end method

user Kim password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Rows start"
)";
}

class ListBoxReferencesTest : public ServedSampleTest {
protected:
    ListBoxReferencesTest() { fStructureOptions = RowsStructure(); }
};

TEST_F(ListBoxReferencesTest, ColumnsAndHeadersNameTheirListBoxAndScrollsWaitForTheDisplay)
{
    fQuickStart = true;
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {}, "Kim", "alice-pw"));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: LbRefs\n", &output)) << output;
    ASSERT_TRUE(ReadUntil(&client, "kqclient: alert: Rows: ", &output)) << output;
    const std::string shot = fFolder + "/listbox-references.png";
    SendInput("screenshot " + shot + "\nkey 27 27\n" + kQuitKeys);
    FinishScripted(&client, &output);
    // The column's and the header's names reach the list box; the width set
    // through the header is the column's, and the list box's own name
    // reads its first column. Both rows asked for wait for the display:
    // row 20 first (forced to the top), then row 3 (out of view above, it
    // becomes the first). The field's selection reads back as it was set.
    // The column reads right aligned, the header centred; the hidden
    // column is listed as hidden.
    EXPECT_NE(output.find("kqclient: alert: Rows: columns 2, rows 30, width 90, name width 150, first row 1, "
                          "aligned 43, shown 10, then 3, selection 2-5\n"),
        std::string::npos)
        << output;
    EXPECT_NE(output.find("kqclient: alert: Rows done: OK 0, records 0\n"), std::string::npos) << output;
    constexpr ImageTolerance kTolerance = kDrawingTolerance;
    const std::string mismatch = CompareScreenshot(shot,
        std::string(KQ_TEST_DATA_DIR) + "/kqclient-listbox-references.png",
        std::string(KQ_TEST_OUTPUT_DIR) + "/kqclient-listbox-references-actual.png", kTolerance);
    EXPECT_TRUE(mismatch.empty()) << mismatch << "\n" << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
}

} // namespace list_box_references_test
