// The built kqclient, headless, against the built kqserver serving the
// sample as it ships: a start-up method makes 50 customers and selects
// them all, then --print-form prints the selection on the labels of a
// label document written by the label document writer: 3 across and 8
// down on A4, each label the customer's name and, on its second line, the
// text "Label" after it. The PDF passes qpdf's check and has 3 pages;
// pdftotext -layout reads the names in label order, each once, 24 on a
// full sheet; the labels of a row are on one line of the text. A damaged
// label document is refused before anything is written.
#include "app/kqclient/tests/PrintedOutput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include "user/LabelDocument.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace label_print_test {

// 3 across, 8 down on A4 (595 x 842 points): labels of 191 x 100 points.
LabelDocument ThreeByEight()
{
    LabelDocument d;
    d.paper = LabelRect{0, 0, 842, 595};
    d.page = LabelRect{14, 14, 828, 581};
    d.labelsAcross = 3;
    d.labelsDown = 8;
    d.topMargin = d.bottomMargin = 21;
    d.leftMargin = d.rightMargin = 10;
    ComputeLabelSize(d, true);
    d.objects.assign(1, LabelTemplateObject());
    LabelObject name = LabelTemplateObject();
    name.kind = kLabelField;
    name.size = 11;
    name.justification = 0;
    name.fields = {{1, 1}};
    name.bounds = LabelRect{int16_t(kLabelOriginTop + 20), int16_t(kLabelOriginLeft + 12),
        int16_t(kLabelOriginTop + 36), int16_t(kLabelOriginLeft + 180)};
    d.objects.push_back(name);
    LabelObject text = name;
    text.kind = kLabelText;
    text.fields.clear();
    text.text = "Label";
    text.bounds = LabelRect{int16_t(kLabelOriginTop + 44), int16_t(kLabelOriginLeft + 12),
        int16_t(kLabelOriginTop + 60), int16_t(kLabelOriginLeft + 180)};
    d.objects.push_back(text);
    LabelObject frame = LabelTemplateObject();
    frame.kind = kLabelRectangle;
    frame.thickness = 1;
    frame.bounds = LabelRect{int16_t(kLabelOriginTop + 4), int16_t(kLabelOriginLeft + 4),
        int16_t(kLabelOriginTop + 96), int16_t(kLabelOriginLeft + 187)};
    d.objects.push_back(frame);
    return d;
}

class LabelPrintTest : public kqtest::PrintSessionTest {
protected:
    LabelPrintTest()
    {
        fShippedSample = true;
        fStructureOptions = kqtest::MakeCustomersAtStartup(50, "99+$i") + R"(
method "Shout label"
    [Customers]Name:=Uppercase([Customers]Name)
end method
)";
    }

    std::string Print(const std::string& document, const std::string& file, int32_t* status)
    {
        NativeChildProcess client;
        if (StartClient("Pia", "alice-pw", &client, {"--print-form", "Customers;" + document, "--pdf", file}) != 0)
            return "<not started>";
        return ReadToEnd(&client, status);
    }
};

TEST_F(LabelPrintTest, FiftyCustomersOnThreeByEightLabelsFillThreePagesInLabelOrder)
{
    const std::string document = fFolder + "/customers.kqet";
    std::string reason;
    ASSERT_TRUE(SaveLabelDocumentFile(ThreeByEight(), document, &reason)) << reason;
    const std::string pdf = fFolder + "/labels.pdf";
    int32_t status = -1;
    const std::string output = Print(document, pdf, &status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("kqclient: labels printed: Customers;" + document + " to " + pdf
                  + " (50 labels of 50 records on 3 pages of 595 x 842 pt)"),
        std::string::npos)
        << output;

    const std::string check = kqtest::RunCommand("qpdf --check " + pdf);
    EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
    const std::string info = kqtest::RunCommand("pdfinfo " + pdf);
    EXPECT_NE(info.find("Pages:           3\n"), std::string::npos) << info;
    EXPECT_NE(info.find("595 x 842 pts (A4)"), std::string::npos) << info;

    const std::string text = kqtest::RunCommand("pdftotext -layout " + pdf + " -");
    ASSERT_EQ(text.find("<exit>"), std::string::npos) << text;
    std::vector<std::string> pages;
    std::stringstream stream(text);
    for (std::string page; std::getline(stream, page, '\f');)
        pages.push_back(page);
    ASSERT_GE(pages.size(), 3u) << text;
    // Label order: across a row, then the next row, then the next sheet.
    size_t from = 0;
    int32_t label = 0;
    for (size_t p = 0; p < 3; ++p) {
        const int32_t onPage = p < 2 ? 24 : 2;
        int32_t found = 0;
        for (int32_t i = 0; i < onPage; ++i, ++label) {
            const std::string name = "Customer " + std::to_string(100 + label);
            const size_t at = text.find(name, from);
            ASSERT_NE(at, std::string::npos) << name << " not after " << from << "\n" << text;
            EXPECT_EQ(text.find(name, at + 1), std::string::npos) << name << " twice";
            EXPECT_NE(pages[p].find(name), std::string::npos) << name << " not on page " << p + 1;
            from = at + name.size();
            ++found;
        }
        EXPECT_EQ(found, onPage);
    }
    // A row's three labels share a line of the text.
    std::stringstream lines(pages[0]);
    bool rowOnOneLine = false;
    for (std::string line; std::getline(lines, line);)
        rowOnOneLine = rowOnOneLine
            || (line.find("Customer 103") != std::string::npos && line.find("Customer 104") != std::string::npos
                && line.find("Customer 105") != std::string::npos && line.find("Customer 103") < line.find("Customer 105"));
    EXPECT_TRUE(rowOnOneLine) << pages[0];
    size_t labels = 0;
    for (size_t at = pages[0].find("Label"); at != std::string::npos; at = pages[0].find("Label", at + 1))
        ++labels;
    EXPECT_EQ(labels, 24u);
}

// The document's method runs for each record before its labels print:
// the names it changed are the ones printed (the records are not saved).
TEST_F(LabelPrintTest, TheDocumentsMethodRunsForEveryRecordBeforeItsLabels)
{
    LabelDocument d = ThreeByEight();
    d.methodName = "Shout label";
    d.labelsPerRecord = 2;
    const std::string document = fFolder + "/shout.kqet";
    std::string reason;
    ASSERT_TRUE(SaveLabelDocumentFile(d, document, &reason)) << reason;
    const std::string pdf = fFolder + "/shout.pdf";
    int32_t status = -1;
    const std::string output = Print(document, pdf, &status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("(100 labels of 50 records on 5 pages of 595 x 842 pt)"), std::string::npos) << output;
    const std::string text = kqtest::RunCommand("pdftotext -layout " + pdf + " -");
    size_t from = 0;
    for (int32_t n = 100; n < 150; ++n) {
        const std::string name = "CUSTOMER " + std::to_string(n);
        // Each record's two labels, one after the other.
        for (int32_t copy = 0; copy < 2; ++copy) {
            const size_t at = text.find(name, from);
            ASSERT_NE(at, std::string::npos) << name << "\n" << text;
            from = at + name.size();
        }
    }
    EXPECT_EQ(text.find("Customer 1"), std::string::npos) << text;
}

// The label editor (the document name ":::"): the sheet typed in, the
// customer's name put on the label by a double click in the field list,
// Print, then the print job dialog: 3 across and 8 down, 50 records on 3
// pages in label order.
TEST_F(LabelPrintTest, LabelsDesignedInTheEditorPrintAcrossAndDown)
{
    const std::string pdf = fFolder + "/designed.pdf";
    const std::string clear = kqtest::Repeated(kqtest::kBackspaceKey, 8);
    auto entry = [&](int32_t h, int32_t v, int32_t top, const std::string& value) {
        return Click(h + 176, v + top + 8) + clear + kqtest::TypedKeys(value);
    };
    int32_t status = -1;
    const std::string output = RunAnswering({"--print-form", "Customers;:::", "--pdf", pdf},
        {{"Labels_Editor",
             [&](int32_t h, int32_t v) {
                 return entry(h, v, 40, "3") + entry(h, v, 64, "8") + entry(h, v, 88, "21") + entry(h, v, 112, "10")
                     + kqtest::PointerLine("dclick", h + 300, v + 68) + kqtest::kIdle + Click(h + 364, v + 306);
             }},
            {"PrintJob", [&](int32_t, int32_t) { return kqtest::kReturnKey; }}},
        &status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("kqclient: labels printed: Customers;::: to " + pdf
                  + " (50 labels of 50 records on 3 pages of 595 x 842 pt)"),
        std::string::npos)
        << output;
    const std::string text = kqtest::RunCommand("pdftotext -layout " + pdf + " -");
    size_t from = 0;
    for (int32_t n = 100; n < 150; ++n) {
        const std::string name = "Customer " + std::to_string(n);
        const size_t at = text.find(name, from);
        ASSERT_NE(at, std::string::npos) << name << "\n" << text;
        from = at + name.size();
    }
}

// A standard format chosen in the editor ("A4, 3 x 8 (70 x 37 mm)", the
// first after the sheet as it is) sets the sheet: 24 labels a page.
TEST_F(LabelPrintTest, AStandardFormatChosenInTheEditorSetsTheSheet)
{
    const std::string pdf = fFolder + "/standard.pdf";
    int32_t status = -1;
    const std::string output = RunAnswering({"--print-form", "Customers;:::", "--pdf", pdf},
        {{"Labels_Editor",
             [&](int32_t h, int32_t v) {
                 // A pop-up's menu opens once the click's button is up;
                 // Down n times and Return choose its n-th element.
                 return Click(h + 240, v + 273) + kqtest::kIdle + kqtest::Repeated("key 40 31\n", 2) + kqtest::kReturnKey
                     + kqtest::kIdle
                     + kqtest::PointerLine("dclick", h + 300, v + 68) + kqtest::kIdle + Click(h + 364, v + 306);
             }},
            {"PrintJob", [&](int32_t, int32_t) { return kqtest::kReturnKey; }}},
        &status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("kqclient: labels printed: Customers;::: to " + pdf
                  + " (50 labels of 50 records on 3 pages of 595 x 842 pt)"),
        std::string::npos)
        << output;
    const std::string text = kqtest::RunCommand("pdftotext -layout " + pdf + " -");
    std::stringstream lines(text.substr(0, text.find('\f')));
    bool rowOnOneLine = false;
    for (std::string line; std::getline(lines, line);)
        rowOnOneLine = rowOnOneLine
            || (line.find("Customer 100") != std::string::npos && line.find("Customer 102") != std::string::npos);
    EXPECT_TRUE(rowOnOneLine) << text;
}

// A job whose last label lands on the last place of a sheet ends as a
// whole job (not as a stopped one) on that one page.
TEST_F(LabelPrintTest, TheLastLabelOnTheLastPlaceOfASheetEndsTheJobWhole)
{
    LabelDocument d = ThreeByEight();
    d.labelsAcross = 5;
    d.labelsDown = 10;
    ComputeLabelSize(d, true);
    const std::string document = fFolder + "/fifty.kqet";
    std::string reason;
    ASSERT_TRUE(SaveLabelDocumentFile(d, document, &reason)) << reason;
    int32_t status = -1;
    const std::string pdf = fFolder + "/fifty.pdf";
    const std::string output = Print(document, pdf, &status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("(50 labels of 50 records on 1 pages of 595 x 842 pt)"), std::string::npos) << output;
    const std::string info = kqtest::RunCommand("pdfinfo " + pdf);
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
}

TEST_F(LabelPrintTest, ADamagedLabelDocumentIsRefusedAndNothingIsWritten)
{
    const std::string document = fFolder + "/damaged.kqet";
    std::vector<uint8_t> bytes = WriteLabelDocument(ThreeByEight());
    bytes.resize(bytes.size() / 2);
    std::ofstream(document, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const std::string pdf = fFolder + "/damaged.pdf";
    int32_t status = -1;
    const std::string output = Print(document, pdf, &status);
    EXPECT_NE(status, 0) << output;
    EXPECT_NE(output.find("kqclient: labels not printed: Customers;" + document + " (the label document " + document
                  + " is refused: "),
        std::string::npos)
        << output;
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

} // namespace label_print_test
