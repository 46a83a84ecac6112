// The built kqclient, headless, against the built kqserver serving the
// sample, printing the sample's input form with --print-form into a PDF
// file: qpdf accepts the file, pdfinfo gives one A4 page (595 x 842 pt),
// and the page rendered by pdftoppm at 72 dots per inch shows the form at
// the page margins as the printer look drew it on screen (the capture that
// KQ_FORM_CAPTURE asks for), within the tolerance below, on white paper
// around it. Wrong uses of the options are refused before anything runs.
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"
#include "platform/native/NativeDC.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The PDF's page is the screen drawing's own pixels, rendered back at the
// same resolution: a pixel differs when a channel moves by more than 16,
// and, both drawings being the same on every run, none may.
constexpr ImageTolerance kPrintTolerance = {16, 0.0};
// 5 mm margins in points.
constexpr int32_t kMargin = 14;

std::string RunCommand(const std::string& command)
{
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        out += buffer;
    const int status = pclose(pipe);
    if (status != 0)
        out += "<exit " + std::to_string(status) + ">";
    return out;
}

class PrintWiringTest : public ServedSampleTest {
protected:
    std::string Print(const std::vector<std::string>& arguments, const std::string& capture, int32_t* status)
    {
        NativeChildProcess client;
        std::vector<std::string> environment;
        if (!capture.empty())
            environment.push_back("KQ_FORM_CAPTURE=" + capture);
        if (StartClient("Alice", "alice-pw", &client, arguments, environment) != 0)
            return "<not started>";
        return ReadToEnd(&client, status);
    }
};

TEST_F(PrintWiringTest, TheSampleFormPrintsToAPdfThatMatchesThePrinterLook)
{
    fQuickStart = true;
    const std::string pdf = fFolder + "/customers.pdf";
    const std::string capture = fFolder + "/printer-look.png";
    int32_t status = -1;
    const std::string output = Print({"--print-form", "Customers;Input", "--pdf", pdf}, capture, &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("kqclient: form printed: Customers;Input to " + pdf + " (595 x 842 pt, the form at 14, 14)"),
        std::string::npos)
        << output;
    EXPECT_LT(output.find("start-up methods done"), output.find("form printed")) << output;

    const std::string check = RunCommand("qpdf --check " + pdf);
    EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
    EXPECT_EQ(check.find("<exit"), std::string::npos) << check;
    const std::string info = RunCommand("pdfinfo " + pdf);
    EXPECT_NE(info.find("595 x 842 pts (A4)"), std::string::npos) << info;
    EXPECT_NE(info.find(std::string("Pages:") + std::string(11, ' ') + "1\n"), std::string::npos) << info;
    const std::string rendered = fFolder + "/page";
    const std::string render = RunCommand("pdftoppm -r 72 -png -singlefile " + pdf + " " + rendered);
    ASSERT_EQ(render.find("<exit"), std::string::npos) << render;

    PngImage page;
    ASSERT_TRUE(LoadPng(rendered + ".png", &page)) << render;
    EXPECT_EQ(page.width, 595);
    EXPECT_EQ(page.height, 842);
    PngImage screen;
    ASSERT_TRUE(LoadPng(capture, &screen)) << output;
    ASSERT_GT(screen.width, 0);
    ASSERT_LE(screen.width + kMargin, page.width);
    ASSERT_LE(screen.height + kMargin, page.height);
    // The page's piece under the form, as a bitmap, against the screen's.
    NativeBitmapRef piece = NativeBitmapCreate(screen.width, screen.height);
    ASSERT_NE(piece, nullptr);
    for (int32_t y = 0; y < screen.height; ++y)
        for (int32_t x = 0; x < screen.width; ++x)
            NativeBitmapPixels(piece)[size_t(y) * size_t(screen.width) + size_t(x)] =
                page.pixels[size_t(y + kMargin) * size_t(page.width) + size_t(x + kMargin)] | 0xFF000000u;
    const ImageComparison comparison = CompareWithImage(piece, screen, kPrintTolerance.channelDelta);
    if (!comparison.Within(kPrintTolerance)) {
        const std::string written =
            WriteMismatch(piece, screen, kPrintTolerance.channelDelta, KQ_TEST_OUTPUT_DIR, "printed-form");
        // The file and its rendering stay beside the mismatch.
        std::filesystem::copy_file(pdf, std::string(KQ_TEST_OUTPUT_DIR) + "/printed-form.pdf",
            std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(rendered + ".png", std::string(KQ_TEST_OUTPUT_DIR) + "/printed-page.png",
            std::filesystem::copy_options::overwrite_existing);
        ADD_FAILURE() << comparison.differing << " of " << comparison.total << " pixels differ; see " << written;
    }
    NativeBitmapDelete(piece);
    // The paper around the form is white.
    for (const auto& [x, y] : {std::pair{5, 5}, std::pair{590, 837}, std::pair{kMargin + screen.width + 3, 400}})
        EXPECT_EQ(page.pixels[size_t(y) * size_t(page.width) + size_t(x)] & 0xFFFFFFu, 0xFFFFFFu) << x << "," << y;
    // The printer look is not the screen's: the same form shown has other
    // pixels somewhere (the Windows 2000 look's grey faces).
    const std::string shown = fFolder + "/shown.png";
    NativeChildProcess client;
    ASSERT_EQ(StartClient("Alice", "alice-pw", &client, {"--show-form", "Customers;Input"},
                  {"KQ_FORM_CAPTURE=" + shown}),
        0);
    int32_t shownStatus = -1;
    ReadToEnd(&client, &shownStatus);
    PngImage screenLook;
    ASSERT_TRUE(LoadPng(shown, &screenLook));
    EXPECT_NE(screenLook.pixels, screen.pixels) << "the form printed in the screen's look";
}

// The print the command line asked for failed: the program says so and
// ends with the code of a failed action.
TEST_F(PrintWiringTest, AMissingFormOrFileIsReportedAndEndsWithAFailure)
{
    fQuickStart = true;
    struct Case {
        std::vector<std::string> arguments;
        const char* report;
    };
    const Case cases[] = {
        {{"--print-form", "Customers;Missing", "--pdf", "/tmp/never-written.pdf"},
            "kqclient: form not printed: Customers;Missing (error -10521)"},
        {{"--print-form", "Customers;Input", "--pdf", "/nonexistent-folder/out.pdf"},
            "kqclient: form not printed: Customers;Input (the PDF file cannot be made"},
    };
    for (const Case& c : cases) {
        int32_t status = -1;
        const std::string output = Print(c.arguments, std::string(), &status);
        EXPECT_EQ(status, 5) << output;   // an asked action failed
        EXPECT_NE(output.find(c.report), std::string::npos) << output;
    }
    EXPECT_FALSE(std::filesystem::exists("/tmp/never-written.pdf"));
}

} // namespace
