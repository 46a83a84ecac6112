// The print preview through the built kqclient, headless, against the
// built kqserver serving the sample as it ships: a start-up method makes
// 50 customers and selects them, then --print-form "Customers;Report;A4;
// preview" prints them through the sample's "Report" form in preview mode:
// the "Print_Preview" dialog shows the first page (golden image of the
// dialog's window), Next
// goes on to the second page, whose "Print page" writes that page alone
// into the print file, and Next past the last page ends the job. Stop
// ends the job at the page shown.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/PrintedOutput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

namespace print_preview_test {

// The dialog's buttons (resources/dialogs.forms, form Print_Preview).
constexpr int32_t kButtonsH = 436;
constexpr int32_t kNextV = 82;
constexpr int32_t kPrintPageV = 478;
constexpr int32_t kStopV = 512;
// The dialog's content (its form).
constexpr int32_t kDialogWidth = 500;
constexpr int32_t kDialogHeight = 540;

class PrintPreviewTest : public kqtest::PrintSessionTest {
protected:
    PrintPreviewTest()
    {
        fShippedSample = true;
        fStructureOptions = kqtest::MakeCustomersAtStartup(50, "99+$i");
    }

    // Runs the preview; when the dialog is shown, answer(h, v) is its input.
    std::string Preview(const std::string& pdf, const Answer& answer, int32_t* status)
    {
        return RunAnswering({"--print-form", "Customers;Report;A4;preview", "--pdf", pdf}, {{"Print_Preview", answer}},
            status);
    }
};

TEST_F(PrintPreviewTest, ThePagesAreShownOneByOneAndAPageShownIsPrinted)
{
    const std::string shot = fFolder + "/preview.png";
    const std::string pdf = fFolder + "/page.pdf";
    int32_t status = -1;
    int32_t dialogH = 0;
    int32_t dialogV = 0;
    const std::string output = Preview(pdf, [&](int32_t h, int32_t v) {
        dialogH = h;
        dialogV = v;
        return kqtest::kIdle + "screenshot " + shot + "\n" + Click(h + kButtonsH, v + kNextV) + kqtest::kIdle
            + Click(h + kButtonsH, v + kPrintPageV) + kqtest::kIdle + Click(h + kButtonsH, v + kNextV);
    }, &status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("kqclient: records previewed: Customers;Report;A4;preview (50 records on 2 pages)"),
        std::string::npos)
        << output;
    // The dialog's window as the golden image shows it. The windows behind
    // it are left out: the sample's start-up list runs in a process of its
    // own, and how many of the customers made at start-up it shows depends
    // on how far the making had come when it selected them.
    ASSERT_GT(dialogH, 0) << output;
    ExpectGoldenWithin(shot, "print-preview", DialogWindowArea(dialogH, dialogV, kDialogWidth, kDialogHeight),
        kDrawingTolerance);
    // The page printed from the preview is the second, alone.
    const std::string info = kqtest::RunCommand("pdfinfo " + pdf);
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    const std::string text = kqtest::RunCommand("pdftotext " + pdf + " -");
    EXPECT_NE(text.find("Customer 149"), std::string::npos) << text;
    EXPECT_EQ(text.find("Customer 100\n"), std::string::npos) << text;
}

TEST_F(PrintPreviewTest, StopEndsTheJobAtThePageShown)
{
    const std::string pdf = fFolder + "/none.pdf";
    int32_t status = -1;
    const std::string output = Preview(pdf, [&](int32_t h, int32_t v) {
        return kqtest::kIdle + Click(h + kButtonsH, v + kStopV);
    }, &status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("kqclient: records previewed: Customers;Report;A4;preview ("), std::string::npos) << output;
    EXPECT_NE(output.find("pages, stopped)"), std::string::npos) << output;
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

} // namespace print_preview_test
