// The printing commands through the built kqclient, headless, against the
// built kqserver serving the sample: the start-up's PrintCheck reads and
// sets the printer, the paper, the options and the margins, prints the
// customer form (its form method reading and moving the area markers while
// it prints) until the page is full, a band of it that goes to a second
// page, a band on Letter paper as a second job, and the customers'
// selection as a third, the form's method reading the running subtotal. The printer spools each job as a PDF file into the
// session's runtime folder: qpdf accepts them, pdfinfo gives the pages and
// the paper the settings gave, and the rendered pages show the bands where
// the print position put them.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string RunPrintTool(const std::string& command)
{
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        out += buffer;
    if (pclose(pipe) != 0)
        out += "<failed>";
    return out;
}

// The value of "variable NAME = VALUE" in the output; "<none>" without.
std::string PrintedVariable(const std::string& output, const std::string& name)
{
    const std::string key = "kqclient: variable " + name + " = ";
    const size_t at = output.find(key);
    if (at == std::string::npos)
        return "<none>";
    const size_t end = output.find('\n', at);
    return output.substr(at + key.size(), end - at - key.size());
}

// Rows top to bottom (excluded) of the page from column left, width wide.
std::vector<uint32_t> PageRows(const PngImage& page, int32_t left, int32_t width, int32_t top, int32_t bottom)
{
    std::vector<uint32_t> rows;
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < left + width; ++x)
            rows.push_back(page.pixels[size_t(y) * size_t(page.width) + size_t(x)] & 0xFFFFFFu);
    return rows;
}

size_t CountInk(const std::vector<uint32_t>& pixels)
{
    return size_t(std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) { return p != 0xFFFFFFu; }));
}

class PrintCommandsTest : public ServedSampleTest {
protected:
    PrintCommandsTest() { fSkippedChecks.clear(); }

    // The PDF files the printer spooled, oldest first.
    std::vector<std::string> SpooledFiles() const
    {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(fFolder)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("kqclient-print-", 0) == 0 && entry.path().extension() == ".pdf")
                files.push_back(entry.path().string());
        }
        // kqclient-print-PID-N.pdf: by N.
        std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
            return a.size() != b.size() ? a.size() < b.size() : a < b;
        });
        return files;
    }

    PngImage RenderPage(const std::string& pdf, int32_t page, const std::string& name)
    {
        const std::string out = fFolder + "/" + name;
        const std::string render = RunPrintTool("pdftoppm -r 72 -png -singlefile -f " + std::to_string(page) + " -l "
            + std::to_string(page) + " " + pdf + " " + out);
        EXPECT_EQ(render.find("<failed>"), std::string::npos) << render;
        PngImage image;
        EXPECT_TRUE(LoadPng(out + ".png", &image)) << render;
        return image;
    }
};

TEST_F(PrintCommandsTest, AMethodSetsThePrinterAndPrintsTheCustomerFormInBands)
{
    int32_t status = -1;
    const std::string output = RunClient("Alice", "alice-pw", &status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;

    struct Case {
        const char* variable;
        const char* value;
    };
    const Case cases[] = {
        // The printer.
        {"vPrinter", "Korvana PDF"},
        {"vPrinters", "1 Korvana PDF Cairo PDF"},
        {"vPrinterOK", "1"},
        {"vNoPrinterOK", "0"},
        {"vPapers", "A4 595x842"},
        {"vSources", "Automatic 15"},
        // Options read back as set.
        {"vOrientation", "2"},
        {"vLandscapeW", "842"},
        {"vLandscapeH", "595"},
        {"vScale", "80"},
        {"vCopies", "3"},
        {"vSource", "4"},
        {"vDocumentName", "Print check"},
        {"vOption14", "7"},
        {"vDestination", "2"},
        {"vDestinationFile", "elsewhere.pdf"},
        {"vLetterW", "612"},
        {"vLetterH", "792"},
        {"vPaperName", "A4"},
        {"vBadOptionOK", "0"},
        // Margins: set, refused, and the printer's own (5 mm).
        {"vMarginsOK", "1"},
        {"vMarginL", "20"},
        {"vMarginT", "30"},
        {"vMarginR", "40"},
        {"vMarginB", "50"},
        {"vAreaW", "535"},
        {"vAreaH", "762"},
        {"vBadMarginsOK", "0"},
        {"vKeptL", "20"},
        {"vKeptT", "30"},
        {"vKeptR", "40"},
        {"vKeptB", "50"},
        {"vOwnL", "14"},
        {"vOwnT", "14"},
        {"vOwnR", "14"},
        {"vOwnB", "14"},
        // No one answers the dialogs: cancelled.
        {"vSettingsOK", "0"},
        {"vCopiesChosen", "1"},
        {"vPaperChosen", "A4"},
        // The markers while the form prints.
        {"vMarkerMoved", "40"},
        {"vMarkerBreak", "32000"},
        {"vMarkerHeader", "0"},
        {"vMarkerUnknown", "-1"},
        // Pages and positions.
        {"vPageBefore", "0"},
        {"vPage", "1"},
        {"vBand", "50"},
        {"vPage2", "2"},
        {"vPosition2", "50"},
        {"vBreakLevel", "2"},
        {"vPageAfter", "0"},
        {"vLetterBand", "30"},
        {"vSelOK", "1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrintedVariable(output, c.variable), c.value) << c.variable;
    // The whole form printed: its height is the detail marker's, and the
    // position below it.
    const int32_t height = std::atoi(PrintedVariable(output, "vArea").c_str());
    EXPECT_GT(height, 100) << output;
    EXPECT_EQ(PrintedVariable(output, "vMarkerDetail"), std::to_string(height));
    // As many forms as fit on the page before a 50 points band no longer
    // does: that band starts page 2.
    const int32_t forms = std::atoi(PrintedVariable(output, "vForms").c_str());
    EXPECT_GE(forms, 1);
    EXPECT_EQ(PrintedVariable(output, "vPosition"), std::to_string(forms * height));
    EXPECT_GT(forms * height + 50, 842 - 2 * 14);

    // The selection: the cities' form once for every city, the form's
    // method reading the running subtotal of the cities' numbers each time:
    // the last one is their sum. The job's pages are counted before it
    // ends.
    const int32_t records = std::atoi(PrintedVariable(output, "vSelRecords").c_str());
    ASSERT_GT(records, 1) << output;
    EXPECT_EQ(PrintedVariable(output, "vSubtotalCount"), std::to_string(records));
    EXPECT_NE(PrintedVariable(output, "vCitySum"), "0");
    EXPECT_EQ(PrintedVariable(output, "vCitySubtotal"), PrintedVariable(output, "vCitySum"));
    // The aggregates a printed form asks for are those of the records
    // printed so far: at the first record its own number, at the last the
    // whole selection's.
    EXPECT_EQ(PrintedVariable(output, "vCityFirstSum"), PrintedVariable(output, "vCityFirstSubtotal"));
    EXPECT_LT(std::atof(PrintedVariable(output, "vCityFirstSum").c_str()),
        std::atof(PrintedVariable(output, "vCitySum").c_str()));
    EXPECT_DOUBLE_EQ(std::atof(PrintedVariable(output, "vCityPrintAverage").c_str()) * records,
        std::atof(PrintedVariable(output, "vCitySum").c_str()));
    EXPECT_GT(std::atof(PrintedVariable(output, "vCityPrintMax").c_str()),
        std::atof(PrintedVariable(output, "vCityPrintMin").c_str()));
    const std::string selectionPages = PrintedVariable(output, "vSelPages");
    EXPECT_GE(std::atoi(selectionPages.c_str()), 1);
    EXPECT_GT(std::atoi(PrintedVariable(output, "vSelPosition").c_str()), 0);

    // Three jobs: A4 with two pages, Letter with one, the selection's.
    const std::vector<std::string> files = SpooledFiles();
    ASSERT_EQ(files.size(), 3u) << output;
    struct Job {
        const char* paper;
        std::string pages;
    };
    const Job jobs[] = {{"595 x 842 pts (A4)", "2"}, {"612 x 792 pts (letter)", "1"}, {"595 x 842 pts (A4)", selectionPages}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(files[i]);
        const std::string check = RunPrintTool("qpdf --check " + files[i]);
        EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
        EXPECT_EQ(check.find("<failed>"), std::string::npos) << check;
        const std::string info = RunPrintTool("pdfinfo " + files[i]);
        EXPECT_NE(info.find(jobs[i].paper), std::string::npos) << info;
        EXPECT_NE(info.find(std::string("Pages:           ") + jobs[i].pages + "\n"), std::string::npos) << info;
    }

    // The pages: the form at the margins on page 1, its rows 10 to 60 at
    // the top of page 2, its first 30 rows on the Letter page; white below.
    constexpr int32_t kPageMargin = 14;
    const PngImage first = RenderPage(files[0], 1, "first");
    const PngImage second = RenderPage(files[0], 2, "second");
    const PngImage letter = RenderPage(files[1], 1, "letter");
    ASSERT_EQ(first.width, 595);
    ASSERT_EQ(second.height, 842);
    ASSERT_EQ(letter.width, 612);
    const int32_t width = 595 - 2 * kPageMargin;
    const std::vector<uint32_t> form = PageRows(first, kPageMargin, width, kPageMargin, kPageMargin + std::min(height, 800));
    EXPECT_GT(CountInk(form), 500u);
    const std::vector<uint32_t> band = PageRows(second, kPageMargin, width, kPageMargin, kPageMargin + 50);
    EXPECT_GT(CountInk(band), 50u);
    EXPECT_EQ(band, PageRows(first, kPageMargin, width, kPageMargin + 10, kPageMargin + 60));
    EXPECT_EQ(CountInk(PageRows(second, 0, 595, kPageMargin + 52, 842)), 0u);
    EXPECT_EQ(PageRows(letter, kPageMargin, width, kPageMargin, kPageMargin + 30),
        PageRows(first, kPageMargin, width, kPageMargin, kPageMargin + 30));
    EXPECT_EQ(CountInk(PageRows(letter, 0, 612, kPageMargin + 32, 792)), 0u);
}

// The dialogs answered by scripted keys: the print job dialog's copies
// retyped as 2, the page setup dialog's paper as A5, both accepted with
// Return (every other dialog of the start-up too). The settings chosen are
// the ones the next job prints with.
TEST_F(PrintCommandsTest, ThePrintDialogsAnsweredByKeysSetTheJobsCopiesAndPaper)
{
    const std::string script = fFolder + "/input";
    NativeChildProcess client;
    ASSERT_EQ(StartClient("Alice", "alice-pw", &client, {"--show"}, {"KQ_HEADLESS_INPUT=" + script, "KQ_DIALOG_INPUT=1"}),
        0);
    const std::string kReturnKey = "key 13 13\n";
    const std::string kBackspaceKey = "key 8 8\n";
    const std::map<std::string, std::string> answers = {
        {"PrintJob", kBackspaceKey + kqtest::TypedKeys("2") + kReturnKey},
        {"PageSetup", kBackspaceKey + kBackspaceKey + kqtest::TypedKeys("A5") + kReturnKey},
    };
    std::string output;
    std::vector<std::string> shown;
    AnswerShownDialogs(
        &client,
        [&](const std::string& name, int32_t, int32_t) {
            shown.push_back(name);
            const auto answer = answers.find(name);
            return answer != answers.end() ? answer->second : kReturnKey;
        },
        &output);
    int32_t status = -1;
    output += ReadToEnd(&client, &status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(std::find(shown.begin(), shown.end(), "PrintJob"), shown.end()) << output;
    EXPECT_NE(std::find(shown.begin(), shown.end(), "PageSetup"), shown.end()) << output;
    EXPECT_EQ(PrintedVariable(output, "vSettingsOK"), "1") << output;
    EXPECT_EQ(PrintedVariable(output, "vCopiesChosen"), "2");
    EXPECT_EQ(PrintedVariable(output, "vPaperChosen"), "A5");
    // The form's job prints on A5.
    const std::vector<std::string> files = SpooledFiles();
    ASSERT_FALSE(files.empty()) << output;
    const std::string info = RunPrintTool("pdfinfo " + files[0]);
    EXPECT_NE(info.find("420 x 595 pts"), std::string::npos) << info;
}

} // namespace
