// The built kqclient, headless, against the built kqserver serving the
// sample as it ships: a start-up method makes 500 customers and selects
// them all, then --print-form prints the selection (the records in the
// order they were made) through the sample's "Report" form on the
// printing layer. The PDF passes qpdf's
// check, pdfinfo gives the pages the form's areas make and the paper
// asked for, pdftotext finds every customer's name once and in the
// records' order and the header and footer on every page. The same job
// written as PostScript names its pages and paper; a paper the printer
// does not have is refused before anything is written.
#include "app/kqclient/tests/PrintedOutput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace print_layer_test {

// The Report form's areas (samples/sample.structure) and the printer's
// margins: the records a page holds under the header, above the footer.
constexpr int32_t kMargin = 14;
constexpr int32_t kHeader = 40;
constexpr int32_t kDetail = 18;
constexpr int32_t kFooter = 26;
constexpr int32_t kRecords = 500;

int32_t PagesFor(int32_t paperHeight)
{
    const int32_t perPage = (paperHeight - 2 * kMargin - kFooter - kHeader) / kDetail;
    return (kRecords + perPage - 1) / perPage;
}

struct PaperCase {
    const char* paper;
    int32_t width;
    int32_t height;
    const char* pdfinfoSize;
};

class PrintLayerTest : public ServedSampleTest {
protected:
    PrintLayerTest()
    {
        fShippedSample = true;
        fStructureOptions = kqtest::MakeCustomersAtStartup(500, "1000-$i");
    }

    std::string Print(const std::string& formAndPaper, const std::string& file, int32_t* status)
    {
        NativeChildProcess client;
        if (StartClient("Pia", "alice-pw", &client, {"--print-form", formAndPaper, "--pdf", file}) != 0)
            return "<not started>";
        return ReadToEnd(&client, status);
    }
    void ExpectPrintedCustomers(const PaperCase& c);
};

// Each paper in a session of its own: the start-up makes the customers once.
void PrintLayerTest::ExpectPrintedCustomers(const PaperCase& c)
{
    std::vector<std::string> expected;
    for (int32_t n = 999; n >= 500; --n)
        expected.push_back("Customer " + std::to_string(n));
    {
        SCOPED_TRACE(c.paper);
        const std::string pdf = fFolder + "/customers-" + c.paper + ".pdf";
        int32_t status = -1;
        const std::string output = Print(std::string("Customers;Report;") + c.paper, pdf, &status);
        ASSERT_EQ(status, 0) << output;
        const int32_t pages = PagesFor(c.height);
        EXPECT_NE(output.find("kqclient: records printed: Customers;Report;" + std::string(c.paper) + " to " + pdf
                      + " (500 records on " + std::to_string(pages) + " pages of " + std::to_string(c.width) + " x "
                      + std::to_string(c.height) + " pt)"),
            std::string::npos)
            << output;

        const std::string check = kqtest::RunCommand("qpdf --check " + pdf);
        EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
        EXPECT_EQ(check.find("<exit>"), std::string::npos) << check;
        const std::string info = kqtest::RunCommand("pdfinfo " + pdf);
        EXPECT_NE(info.find(c.pdfinfoSize), std::string::npos) << info;
        EXPECT_NE(info.find("Pages:" + std::string(11, ' ') + std::to_string(pages) + "\n"), std::string::npos) << info;

        const std::string text = kqtest::RunCommand("pdftotext " + pdf + " -");
        ASSERT_EQ(text.find("<exit>"), std::string::npos) << text;
        // A failed check keeps the file beside the test's output.
        struct KeepOnFailure {
            std::string pdf;
            std::string name;
            ~KeepOnFailure()
            {
                if (!testing::Test::HasFailure())
                    return;
                std::error_code error;
                std::filesystem::create_directories(KQ_TEST_OUTPUT_DIR, error);
                std::filesystem::copy_file(pdf, std::string(KQ_TEST_OUTPUT_DIR) + "/" + name,
                    std::filesystem::copy_options::overwrite_existing, error);
            }
        } keep{pdf, std::string("printed-customers-") + c.paper + ".pdf"};
        // Every name once, in the selection's order (the records' order).
        size_t from = 0;
        for (const std::string& name : expected) {
            const size_t at = text.find(name + "\n", from);
            ASSERT_NE(at, std::string::npos) << name << " not after offset " << from << "\n" << text.substr(0, 800);
            EXPECT_EQ(text.find(name + "\n", at + 1), std::string::npos) << name << " twice";
            from = at + name.size();
        }
        // The header and the footer on every page (pages end with a form feed).
        std::vector<std::string> pageTexts;
        std::stringstream split(text);
        for (std::string page; std::getline(split, page, '\f');)
            if (!page.empty() && page != "\n")
                pageTexts.push_back(page);
        EXPECT_EQ(int32_t(pageTexts.size()), pages);
        for (size_t p = 0; p < pageTexts.size(); ++p) {
            EXPECT_NE(pageTexts[p].find("Order book customers"), std::string::npos) << "page " << p + 1;
            EXPECT_NE(pageTexts[p].find("Printed from the order book"), std::string::npos) << "page " << p + 1;
        }
    }
}

TEST_F(PrintLayerTest, FiveHundredCustomersPrintOnA4InOrderWithHeaderAndFooterOnEveryPage)
{
    ExpectPrintedCustomers({"A4", 595, 842, "595 x 842 pts (A4)"});
}

TEST_F(PrintLayerTest, FiveHundredCustomersPrintOnLetterInOrderWithHeaderAndFooterOnEveryPage)
{
    ExpectPrintedCustomers({"Letter", 612, 792, "612 x 792 pts (letter)"});
}

TEST_F(PrintLayerTest, TheJobWrittenAsPostScriptNamesItsPagesAndPaper)
{
    const std::string ps = fFolder + "/customers.ps";
    int32_t status = -1;
    const std::string output = Print("Customers;Report;Letter", ps, &status);
    ASSERT_EQ(status, 0) << output;
    std::ifstream in(ps);
    std::stringstream content;
    content << in.rdbuf();
    const std::string text = content.str();
    EXPECT_EQ(text.rfind("%!PS-Adobe-3.0", 0), 0u) << text.substr(0, 200);
    EXPECT_NE(text.find("%%Pages: " + std::to_string(PagesFor(792)) + "\n"), std::string::npos);
    EXPECT_NE(text.find("%%DocumentMedia: Letter 612 792 "), std::string::npos) << text.substr(0, 600);
}

TEST_F(PrintLayerTest, APaperThePrinterLacksIsRefusedAndNothingIsWritten)
{
    const std::string pdf = fFolder + "/never.pdf";
    int32_t status = -1;
    const std::string output = Print("Customers;Report;Tabloid", pdf, &status);
    EXPECT_NE(status, 0) << output;
    EXPECT_NE(output.find("kqclient: form not printed: Customers;Report;Tabloid (the printer has no paper Tabloid)"),
        std::string::npos)
        << output;
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

} // namespace print_layer_test
