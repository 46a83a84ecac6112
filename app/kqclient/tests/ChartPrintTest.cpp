// A chart area printed through kqclient against the built kqserver serving
// the sample: a method makes a column chart in an offscreen area, prints it
// once (ChartPrintArea) on the new area's document of three pages across
// and two down, makes the document one page large (ChartSetDocumentSize,
// read back with ChartGetDocumentSize; a side below 72 points is refused)
// and prints it once per city (ChartPrintMerge, with its progress window);
// the virtual printer writes each job into a PDF in the print spool folder.
// Each file passes qpdf's check, the single print has the pages the chart
// touches, each holding a part of its drawing, and the merged one a page
// per record. A table number below 1 is refused with 6. A form printed by a
// method (Print form area) prints its chart area through the area's print
// events: the one page passes qpdf's check and shows the chart's red bars.
#include "app/kqclient/tests/ChartPluginLine.h"
#include "app/kqclient/tests/PrintedOutput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace chart_print_test {

std::string PluginLine()
{
    return kqtest::ChartPluginLine(107, { { 10, "ChartNewOffscreenArea" }, { 13, "ChartLastError" },
        { 27, "ChartFromArrays" }, { 56, "ChartPrintArea" }, { 57, "ChartPrintMerge" },
        { 106, "ChartGetDocumentSize" }, { 107, "ChartSetDocumentSize" } });
}

const char* const kMethod = R"kq(
method "Chart print check"
    For($i;1;3)
        Prepare new record([Cities])
        [Cities]Number:=9000+$i
        [Cities]Name:="Printed "+Value to text($i)
        Save record([Cities])
    End for
    Select all records([Cities])
    $n:=Records in selection([Cities])
    String array(20;aPrMonths;3)
    aPrMonths{1}:="Jan"
    aPrMonths{2}:="Feb"
    aPrMonths{3}:="Mar"
    String array(20;aPrSeries;1)
    aPrSeries{1}:="Sales"
    Real array(aPrValues;3)
    aPrValues{1}:=10
    aPrValues{2}:=30
    aPrValues{3}:=20
    vPrArea:=ChartNewOffscreenArea
    vPrChart:=ChartFromArrays(vPrArea;2;1;aPrMonths;aPrSeries;aPrValues)
    vPrText:=""
    ChartPrintMerge(vPrArea;-1;0;0)
    $refused:=ChartLastError(vPrText)
    ChartGetDocumentSize(vPrArea;vPrWidth;vPrHeight)
    $first:=Value to text(vPrWidth)+" x "+Value to text(vPrHeight)
    ChartPrintArea(vPrArea;0;0)
    $single:=ChartLastError(vPrText)
    ChartSetDocumentSize(vPrArea;500;700)
    ChartSetDocumentSize(vPrArea;71.9;300)
    ChartGetDocumentSize(vPrArea;vPrWidth;vPrHeight)
    $page:=Value to text(vPrWidth)+" x "+Value to text(vPrHeight)
    ChartPrintMerge(vPrArea;2;1;0)
    $merged:=ChartLastError(vPrText)
    Show alert("Printed: "+Value to text($n)+" records, refused "+Value to text($refused)+" merged "+Value to text($merged)+" single "+Value to text($single)+", document "+$first+" then "+$page)
end method

user Carla password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Chart print check"
)kq";

int32_t PagesOf(const std::string& pdf)
{
    const std::string info = kqtest::RunCommand("pdfinfo " + pdf);
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? 0 : std::stoi(info.substr(at + 6));
}

class ChartPrintTest : public ServedSampleTest {
protected:
    ChartPrintTest()
    {
        fStructureOptions = PluginLine() + kMethod;
    }
};

TEST_F(ChartPrintTest, AOnePageDocumentPrintsOnePagePerRecord)
{
    fQuickStart = true;
    const std::string spool = fFolder + "/spool";
    std::filesystem::create_directories(spool);
    int32_t status = -1;
    const std::string output = RunClient("Carla", "alice-pw", &status, {"KQ_PRINT_SPOOL=" + spool});
    EXPECT_EQ(status, 0) << output;
    const size_t at = output.find("alert: Printed: ");
    ASSERT_NE(at, std::string::npos) << output;
    const int32_t records = std::stoi(output.substr(at + 16));
    EXPECT_GE(records, 3);
    // A new area's document is three 576-point pages across and two
    // 756-point pages down; 71.9 points is below the least size.
    ExpectLinesAndNoError(output, {"alert: Printed: " + std::to_string(records)
        + " records, refused 6 merged 0 single 0, document 1728 x 1512 then 500 x 700"});
    // The merged print shows its progress window.
    EXPECT_NE(output.find("kqclient: dialog shown: ct_PrintProgress at "), std::string::npos) << output;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(spool))
        files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), 2u);
    for (const std::string& pdf : files) {
        const std::string check = kqtest::RunCommand("qpdf --check " + pdf);
        EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
        EXPECT_EQ(check.find("<exit>"), std::string::npos) << check;
    }
    // The files are numbered in the order of the jobs. The chart fills the
    // offscreen area (1000 pixels a side) at the document's top-left
    // corner: on A4 it touches two pages across and two down. Made one
    // page large, the document prints one page per record.
    const int32_t single = PagesOf(files[0]);
    EXPECT_EQ(single, 4);
    EXPECT_EQ(PagesOf(files[1]), records);
    // Every page shows a part of the chart: its pixels are not all white.
    for (int32_t page = 1; page <= single; ++page) {
        const std::string image = fFolder + "/page-" + std::to_string(page);
        (void)kqtest::RunCommand("pdftoppm -r 36 -gray -f " + std::to_string(page) + " -l " + std::to_string(page)
            + " -singlefile " + files[0] + " " + image);
        std::ifstream in(image + ".pgm", std::ios::binary);
        const std::string pixels((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(pixels.size(), 64u) << page;
        const size_t dark = size_t(std::count_if(pixels.begin() + 64, pixels.end(),
            [](char c) { return static_cast<unsigned char>(c) < 128; }));
        EXPECT_GT(dark, 20u) << "page " << page;
    }
}

// A form whose chart area the form method fills as the form prints (its
// printing event, 23): the area prints through its print events (the
// height still to print, then its bands) onto the page.
std::string FormPrintStructure()
{
    const int first = ServedSampleTest::FirstAddedMethod();
    return R"kq(
table Pcx
    field Word alpha length 20
    form Band method )kq" + std::to_string(first) + R"kq(
end

form-layout Pcx Band
    page
        active 2 10 302 410 vPcxArea 10 title "@Plotwell area"
    end
end

method "Pcx form"
    If(Call frame flag=23)
        If(vPcxMade=0)
            String array(20;aPcxMonths;3)
            aPcxMonths{1}:="Jan"
            aPcxMonths{2}:="Feb"
            aPcxMonths{3}:="Mar"
            String array(20;aPcxSeries;1)
            aPcxSeries{1}:="Sales"
            Real array(aPcxValues;3)
            aPcxValues{1}:=10
            aPcxValues{2}:=30
            aPcxValues{3}:=20
            vPcxMade:=ChartFromArrays(vPcxArea;2;1;aPcxMonths;aPcxSeries;aPcxValues)
        End if
    End if
end method

method "Pcx start"
    $pcx:=New process("Pcx print";64000;"Pcx print")
end method

method "Pcx print"
    vPcxMade:=0
    Set print option(9;2;Temporary folder+"chart-form.pdf")
    $band:=Print form area([Pcx];"Band";0;310)
    Page break()
    Show alert("Form printed, chart "+Value to text(vPcxMade))
end method

user Kim password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Pcx start"
)kq";
}

class ChartFormPrintTest : public ServedSampleTest {
protected:
    ChartFormPrintTest() { fStructureOptions = PluginLine() + FormPrintStructure(); }
};

TEST_F(ChartFormPrintTest, TheChartAreaOfAPrintedFormPrintsItsChart)
{
    fQuickStart = true;
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {}, "Kim", "alice-pw"));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: alert: Form printed, chart ", &output)) << output;
    SendInput(kqtest::kQuitWhenIdle);
    FinishScripted(&client, &output);
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_EQ(output.find("Form printed, chart 0\n"), std::string::npos) << "the form method made the chart";
    const std::string pdf = fFolder + "/tmp/chart-form.pdf";
    ASSERT_TRUE(std::filesystem::exists(pdf)) << output;
    const std::string check = kqtest::RunCommand("qpdf --check " + pdf);
    EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
    EXPECT_EQ(PagesOf(pdf), 1);
    const std::string image = fFolder + "/chart-form";
    (void)kqtest::RunCommand("pdftoppm -r 72 -singlefile -png " + pdf + " " + image);
    PngImage page;
    ASSERT_TRUE(LoadPng(image + ".png", &page)) << image;
    // The chart's bars: the series' red, in the area's place on the page.
    size_t red = 0;
    for (const uint32_t p : page.pixels)
        red += ((p >> 16) & 0xFF) > 160 && ((p >> 8) & 0xFF) < 64 && (p & 0xFF) < 64 ? 1 : 0;
    EXPECT_GT(red, 2000u) << output;
}

} // namespace chart_print_test
