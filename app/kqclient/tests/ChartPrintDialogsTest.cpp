// The merge dialog of a chart area through kqclient against the built
// kqserver: a method makes a column chart in an offscreen area and asks
// for a merged print without a table (ChartPrintMerge with table 0); the
// dialog lists the tables, tells the records of the one chosen, and OK on
// the cities prints the document once per city into the spool folder;
// asked again and cancelled, nothing is printed and the answer is 20. The
// File menu's print (ChartDoCommand 1009) with its job dialog cancelled
// answers 20 and prints nothing (its window item, 1012, neither prints
// nor asks); its page setup (1008) turned to landscape
// makes the document one page of the new page.
#include "app/kqclient/tests/AnsweredDialogTest.h"
#include "app/kqclient/tests/ChartPluginLine.h"
#include "app/kqclient/tests/PrintedOutput.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace chart_print_dialogs_test {

using kqtest::Click;
using kqtest::DialogWindow;

std::string PluginLine()
{
    return kqtest::ChartPluginLine(106, { { 10, "ChartNewOffscreenArea" }, { 13, "ChartLastError" },
        { 19, "ChartDoCommand" }, { 27, "ChartFromArrays" }, { 57, "ChartPrintMerge" },
        { 106, "ChartGetDocumentSize" } });
}

const char* const kMethod = R"kq(
method "Chart merge dialog check"
    Select all records([Cities])
    $n:=Records in selection([Cities])
    String array(20;aMdMonths;2)
    aMdMonths{1}:="Jan"
    aMdMonths{2}:="Feb"
    String array(20;aMdSeries;1)
    aMdSeries{1}:="Sales"
    Real array(aMdValues;2)
    aMdValues{1}:=5
    aMdValues{2}:=9
    vMdArea:=ChartNewOffscreenArea
    vMdChart:=ChartFromArrays(vMdArea;2;1;aMdMonths;aMdSeries;aMdValues)
    vMdText:=""
    ChartPrintMerge(vMdArea;0;0;0)
    $merged:=ChartLastError(vMdText)
    ChartPrintMerge(vMdArea;0;0;0)
    $cancelled:=ChartLastError(vMdText)
    Show alert("Merge dialog: "+Value to text($n)+" records, merged "+Value to text($merged)+" cancelled "+Value to text($cancelled))
    ChartDoCommand(vMdArea;1012)
    $window:=ChartLastError(vMdText)
    ChartDoCommand(vMdArea;1009)
    $job:=ChartLastError(vMdText)
    ChartDoCommand(vMdArea;1008)
    $setup:=ChartLastError(vMdText)
    ChartGetDocumentSize(vMdArea;vMdWidth;vMdHeight)
    Show alert("Window item "+Value to text($window)+", print cancelled "+Value to text($job)+", page setup: "+Value to text($setup)+", document "+Value to text(vMdWidth)+" x "+Value to text(vMdHeight))
    Quit
end method

user Gus password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Chart merge dialog check"
)kq";

DialogWindow WindowOf(const std::string& line)
{
    DialogWindow w;
    const size_t at = line.rfind(" at ");
    if (at != std::string::npos)
        std::istringstream(line.substr(at + 4)) >> w.h >> w.v;
    return w;
}

const std::string kShown = "kqclient: dialog shown: ct_MergeSelection at ";

class ChartPrintDialogsTest : public kqtest::AnsweredDialogTest {
protected:
    ChartPrintDialogsTest()
    {
        fStructureOptions = PluginLine() + kMethod;
        fQuickStart = true;
        fServeSampleRecords = true;
    }
};

TEST_F(ChartPrintDialogsTest, TheMergeDialogChoosesTheTablePrintedPerRecord)
{
    const std::string spool = fFolder + "/spool";
    std::filesystem::create_directories(spool);
    const auto at = [](const std::string& line, int32_t h, int32_t v) { return Click(WindowOf(line), h, v); };
    // Row r of the table list.
    const auto row = [](int32_t r) { return 36 + 1 + 18 * (r - 1) + 9; };
    std::vector<Step> steps = {
        { kShown,
            [&](const DialogWindow&, const std::string& line) {
                return kqtest::kIdle + at(line, 100, row(2)) + kqtest::kIdle + "screenshot " + fFolder
                    + "/merge.png\n" + at(line, 266, 212);
            } },
        { kShown,
            [&](const DialogWindow&, const std::string& line) { return kqtest::kIdle + at(line, 173, 212); } },
        // The File menu's print (code 1009): its job dialog cancelled.
        { "kqclient: dialog shown: PrintJob at ",
            [&](const DialogWindow&, const std::string&) { return kqtest::kIdle + kqtest::kEscapeKey; } },
        // The File menu's page setup (code 1008): landscape in the
        // orientation entry (at 250, 80).
        { "kqclient: dialog shown: PageSetup at ",
            [&](const DialogWindow&, const std::string& line) {
                return kqtest::kIdle + at(line, 250, 80) + kqtest::Repeated(kqtest::kBackspaceKey, 4)
                    + kqtest::TypedKeys("2") + kqtest::kReturnKey;
            } },
    };
    const std::string output
        = RunAnswering({}, "ct_MergeSelection", std::move(steps), "Gus", { "KQ_PRINT_SPOOL=" + spool });
    const size_t found = output.find("kqclient: alert: Merge dialog: ");
    ASSERT_NE(found, std::string::npos) << output;
    const int32_t records = std::stoi(output.substr(found + 31));
    EXPECT_GT(records, 0);
    EXPECT_NE(output.find("kqclient: alert: Merge dialog: " + std::to_string(records) + " records, merged 0 cancelled 20\n"),
        std::string::npos)
        << output;
    // The new page is A4 across less the printer's margins, and the
    // document becomes one page of it.
    // The File menu's window item (code 1012) asks an offscreen area for
    // nothing and prints nothing: no job dialog before the print's.
    EXPECT_NE(output.find("kqclient: alert: Window item 0, print cancelled 20, page setup: 0, document 814 x 567\n"),
        std::string::npos)
        << output;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(spool))
        files.push_back(entry.path().string());
    ASSERT_EQ(files.size(), 1u);
    const std::string check = kqtest::RunCommand("qpdf --check " + files[0]);
    EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
    const std::string info = kqtest::RunCommand("pdfinfo " + files[0]);
    const size_t pages = info.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << info;
    EXPECT_EQ(std::stoi(info.substr(pages + 6)) % records, 0) << info;
    ExpectGolden(fFolder + "/merge.png", "dialog-ct_MergeSelection", kDrawingTolerance);
}

} // namespace chart_print_dialogs_test
