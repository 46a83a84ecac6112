// The printing layer on its own: the owner word through one job, text
// drawn into the print port written as text into the PDF (pdftotext reads
// it back), a job whose file cannot be made reports the driver's error and
// opens no port, and a paper the printer lacks is an error of OpenPrinter.
#include "user/PrintJobs.h"

#include "platform/native/NativeDC.h"
#include "platform/native/NativeDCText.h"
#include "platform/native/NativeFont.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs a shell command and returns what it printed. The redirect folds the error stream in, so a
// complaint from the shell or the tool lands in the text that a failing check prints. A pipe that
// cannot be opened gives an empty string, and the exit status is not looked at.
std::string RunCommand(const std::string& command)
{
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        out += buffer;
    pclose(pipe);
    return out;
}

std::string TempFile(const char* name)
{
    // This has to be a writable array, because mkdtemp overwrites the six X characters with the
    // name it made. A failure gives an empty path.
    char pattern[] = "/tmp/kq-print-jobs-XXXXXX";
    const char* folder = mkdtemp(pattern);
    return folder != nullptr ? std::string(folder) + "/" + name : std::string();
}

// The ASSERT in here leaves only this helper, not the test that called it; the calling test goes
// on with a failure recorded.
void DrawText(PrintPort* port, int32_t x, int32_t y, const char* text)
{
    NativeFontDescription description;
    description.height = -12;
    std::strcpy(description.faceName, "Liberation Sans");
    NativeFontRef font = NativeFontCreate(description);
    ASSERT_NE(font, nullptr);
    NativeFontRef previous = NativeDCSelectFont(port->DC(), font);
    std::u16string units;
    // Widens byte by byte to UTF-16 units without decoding, so the text passed in has to be plain
    // ASCII.
    for (const char* c = text; *c != 0; ++c)
        units.push_back(char16_t(*c));
    EXPECT_TRUE(NativeDCTextOut(port->DC(), x, y, reinterpret_cast<const uint16_t*>(units.data()), int32_t(units.size())));
    // The old font goes back in before the new one is deleted, so the context is not left with a
    // deleted font selected.
    NativeDCSelectFont(port->DC(), previous);
    NativeFontDelete(font);
}

TEST(PrintJobsTest, AJobTakesAndGivesBackThePrinterAndKeepsItsTextAsText)
{
    PrintSettings& settings = CurrentPrintSettings();
    // The reference leads to settings shared by the whole process, so this assignment clears
    // whatever an earlier test left there.
    settings = PrintSettings{};
    settings.fileName = TempFile("job.pdf");
    ASSERT_EQ(PrinterOwner(), 0);
    OpenPrinter();
    EXPECT_EQ(GetPrintError(), kPrintNoError);
    EXPECT_LT(PrinterOwner(), 0);
    // A second open in the same process changes nothing.
    const int16_t opened = PrinterOwner();
    OpenPrinter();
    EXPECT_EQ(PrinterOwner(), opened);
    const char* const pages[] = {"First page text", "Second page text"};
    // Both passes belong to one printer session: OpenPrinter ran once before the loop and
    // ClosePrinter comes after it. Each pass opens a port and finishes it, and the page count of 2
    // below shows that the second pass went on from the first.
    for (const char* text : pages) {
        PrintPort* port = nullptr;
        OpenPrintDocument(&port);
        ASSERT_NE(port, nullptr);
        // The owner word changes sign while a document is open: if OpenPrinter left -41, it reads
        // 41 here. The second pass expects the same value again.
        EXPECT_EQ(PrinterOwner(), -opened);
        EXPECT_TRUE(IsDrawingToPrinter());
        DrawText(port, 40, 60, text);
        PollPrintProgress();
        FinishPrintJob(&port);
        EXPECT_EQ(port, nullptr);
        EXPECT_FALSE(IsDrawingToPrinter());
        EXPECT_EQ(GetPrintError(), kPrintNoError);
    }
    EXPECT_EQ(PrintPageNumber(), 2);
    // No port is open any more, so the closing call gets a null one, and the error checked further
    // down must still be clear.
    PrintPort* port = nullptr;
    ClosePrintPort(&port);
    ClosePrintProgress();
    ClosePrinter();
    EXPECT_EQ(PrinterOwner(), 0);
    EXPECT_EQ(GetPrintError(), kPrintNoError) << GetPrintErrorText();
    const std::string info = RunCommand("pdfinfo " + settings.fileName);
    // No paper was chosen above, so this also pins the default: A4 upright, 210 x 297 mm, which
    // rounds to 595 x 842 points.
    EXPECT_NE(info.find("595 x 842 pts (A4)"), std::string::npos) << info;
    const std::string text = RunCommand("pdftotext " + settings.fileName + " -");
    const size_t first = text.find("First page text");
    // pdftotext puts a form feed after a page, so finding the feed between the two texts proves
    // that they are on separate pages and in order.
    const size_t feed = text.find('\f');
    const size_t second = text.find("Second page text");
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_LT(first, feed) << text;
    // Needed before the comparison below: npos is the largest size_t, so a missing second text
    // would pass as lying after the feed.
    EXPECT_NE(second, std::string::npos) << text;
    EXPECT_LT(feed, second) << text;
}

TEST(PrintJobsTest, AFileThatCannotBeMadeOpensNoPort)
{
    CurrentPrintSettings() = PrintSettings{};
    CurrentPrintSettings().fileName = "/nonexistent-folder/out.pdf";
    // The settings only name a file in a folder that does not exist. The test reads the error
    // after OpenPrintDocument, and then runs the usual closing calls, which must bring the owner
    // word back to 0 even though no port was opened.
    OpenPrinter();
    PrintPort* port = nullptr;
    OpenPrintDocument(&port);
    EXPECT_EQ(port, nullptr);
    EXPECT_EQ(GetPrintError(), kPrintErrFile);
    EXPECT_NE(GetPrintErrorText().find("the PDF file cannot be made"), std::string::npos) << GetPrintErrorText();
    ClosePrintPort(&port);
    ClosePrintProgress();
    ClosePrinter();
    EXPECT_EQ(PrinterOwner(), 0);
}

TEST(PrintJobsTest, PapersAndPrintFiles)
{
    struct Case {
        const char* paper;
        int32_t orientation;
        bool known;
        int32_t width;
        int32_t height;
    };
    // Orientation 2 swaps the sides, so A4 goes from 595 x 842 to 842 x 595. For the unknown paper
    // only the false answer is checked, not the sizes.
    const Case cases[] = {
        {"A4", 1, true, 595, 842},
        {"A4", 2, true, 842, 595},
        {"Letter", 1, true, 612, 792},
        {"Tabloid", 1, false, 0, 0},
    };
    for (const Case& c : cases) {
        PrintSettings settings;
        settings.paperName = c.paper;
        settings.orientation = c.orientation;
        int32_t width = 0;
        int32_t height = 0;
        EXPECT_EQ(PrintPaperSize(settings, &width, &height), c.known) << c.paper;
        if (c.known) {
            EXPECT_EQ(width, c.width) << c.paper;
            EXPECT_EQ(height, c.height) << c.paper;
        }
    }
    EXPECT_EQ(PrintFileKindOf("/tmp/a.ps"), PrintFileKind::kPostScript);
    EXPECT_EQ(PrintFileKindOf("/tmp/a.PS"), PrintFileKind::kPostScript);
    EXPECT_EQ(PrintFileKindOf("/tmp/a.pdf"), PrintFileKind::kPdf);
    // The name ends in the letters ps but has no dot before them, so it counts as PDF.
    EXPECT_EQ(PrintFileKindOf("/tmp/ps"), PrintFileKind::kPdf);
    CurrentPrintSettings() = PrintSettings{};
    CurrentPrintSettings().paperName = "Tabloid";
    OpenPrinter();
    EXPECT_EQ(GetPrintError(), kPrintErrPaper);
    ClosePrinter();
    // Puts the shared settings back, or the unknown paper would stay set for whatever runs next in
    // this process.
    CurrentPrintSettings() = PrintSettings{};
}

} // namespace

namespace {

// Whether every pixel of the port's page is white.
bool PageIsWhite(const PrintPort& port)
{
    int32_t top = 0;
    int32_t bottom = 0;
    NativeBitmap* bitmap = port.PageBitmap(&top, &bottom);
    const uint32_t* pixels = NativeBitmapPixels(bitmap);
    // Walks the whole page and not just the rows reported by PageBitmap, taking the rows as packed
    // one after another: 60 x 80 gives 4800 pixels. The mask leaves the top byte of a pixel out of
    // the comparison.
    for (int32_t i = 0; i < port.Width() * port.Height(); ++i)
        if ((pixels[i] & 0xFFFFFFu) != 0xFFFFFFu)
            return false;
    return true;
}

} // namespace

// A page made white again is white wherever it was drawn on: in the rows
// that placed pixels reached, and anywhere through its context; only those
// rows are then read into the file.
TEST(PrintJobsTest, APageComesBackWhiteWhereverItWasDrawnOn)
{
    PrintPort port(60, 80);
    ASSERT_TRUE(port.IsValid());
    int32_t top = -1;
    int32_t bottom = -1;
    (void)port.PageBitmap(&top, &bottom);
    EXPECT_GE(top, bottom) << "a new page is white: no rows to read";
    // A black rule three rows high placed at row 30.
    const std::vector<uint32_t> rule(size_t(20 * 3), 0u);
    port.PlacePixels(rule, 20, 0, 3, 5, 30);
    (void)port.PageBitmap(&top, &bottom);
    // The range is half open: three rows placed at 30 cover 30, 31 and 32, so bottom is 33.
    EXPECT_EQ(top, 30);
    EXPECT_EQ(bottom, 33);
    ASSERT_TRUE(port.Reset());
    EXPECT_TRUE(PageIsWhite(port));
    // A box filled through the context, anywhere on the page.
    NativeBrushRef brush = NativeBrushCreateSolid(0);
    ASSERT_TRUE(NativeDCFillRectangle(port.DC(), 10, 60, 40, 75, brush));
    NativeBrushDelete(brush);
    (void)port.PageBitmap(&top, &bottom);
    // Drawing through the context marks the full height, 0 to 80, although the box itself covers
    // only rows 60 to 75.
    EXPECT_EQ(top, 0);
    EXPECT_EQ(bottom, 80);
    // Shows that the box really reached the pixels; without this the whiteness check after the
    // next Reset would prove nothing.
    EXPECT_FALSE(PageIsWhite(port));
    ASSERT_TRUE(port.Reset());
    EXPECT_TRUE(PageIsWhite(port));
    (void)port.PageBitmap(&top, &bottom);
    EXPECT_GE(top, bottom);
}
