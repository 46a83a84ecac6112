// A chart document whose zoom fits the page and which shows the zoom box,
// opened into a form's chart area through kqclient against the built
// kqserver: the form's method opens the document (written here with the
// module's own writer) and makes a column chart on its page. A double
// click on the chart in the form opens its type dialog (cancelled). The
// form's area shows the whole page fitted into it
// (tests/data/kqclient-chart-zoom-form.png). The expand box opens the
// area's window, where the page is fitted to the window and the zoom box at
// the left end of the horizontal scroll bar shows the zoom in percent, the
// bar starting right of it (kqclient-chart-zoom-window.png); the window's
// zoom box makes the window the size of the screen, and the page is fitted
// to it again (kqclient-chart-zoom-window-zoomed.png); zoomed back, the
// window shows its first image again. The close box puts the area back into
// its form, fitted as before (the form's image again). The form's own tool
// bar (below the area's menu bar) chooses the rectangle tool, and a drag on
// the page draws a rectangle there (kqclient-chart-zoom-form-drawn.png). In the SDL window on
// an X server of the test's own (Xvfb, driven by xdotool), the expand box
// opens the area's window with its zoom box (white, the percentage in
// dark text, where the horizontal bar's left arrow would be otherwise),
// seen in captures of the window by ImageMagick's import.
#include "app/kqclient/tests/ChartPluginLine.h"
#include "app/kqclient/tests/ChartSaveQuestion.h"
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/SdlWindowTest.h"

#include "chart/module/ChartArea.h"
#include "chart/module/ChartAreaPage.h"
#include "chart/module/ChartMemory.h"
#include "chart/module/ChartZoom.h"
#include "chart/objects/ChartDocument.h"
#include "chart/objects/ChartGeometry.h"
#include "chart/objects/ChartObjects.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace chart_zoom_window_test {

using namespace plotwell;

// The chart window's close box and zoom box, at the right end of its
// title bar.
constexpr int32_t kCloseBoxH = 1004;
constexpr int32_t kZoomBoxH = 988;
constexpr int32_t kTitleBoxV = 40;
// Zoomed to the screen the window keeps 3 pixels from its sides (7 fewer
// than when it opens) and its content 4 pixels lower.
constexpr int32_t kZoomedDH = 7;
constexpr int32_t kZoomedDV = 4;
// The form's area (form coordinates) and its expand box, 9 pixels square,
// 2 below the area's top and 4 left of its right end.
constexpr int32_t kAreaTop = 10;
constexpr int32_t kAreaRight = 730;
constexpr int32_t kExpandBoxDH = kAreaRight - 13 + 4;
constexpr int32_t kExpandBoxDV = kAreaTop + 2 + 4;
// The area's tool bar in the form, below its menu bar: the rectangle
// tool's button, and where a rectangle is drawn on the page.
constexpr int32_t kRectangleToolDH = 133;
constexpr int32_t kToolsDV = 44;
constexpr int32_t kDrawDH = 300;
constexpr int32_t kDrawDV = 150;
// The third bar of the chart in the form (form coordinates).
constexpr int32_t kBarDH = 420;
constexpr int32_t kBarDV = 200;

std::string Structure(const std::string& document)
{
    const int first = ServedSampleTest::FirstAddedMethod();
    return kqtest::ChartPluginLine(27, { { 2, "ChartOpenDocument" }, { 13, "ChartLastError" },
               { 25, "ChartSetAreaModes" }, { 27, "ChartFromArrays" } })
        + R"(
table Zooming
    field Name alpha length 20
    form Zoomed method )"
        + std::to_string(first) + R"(
end

form-layout Zooming Zoomed
    font 3 "Liberation Sans"
    page
        active 10 10 370 730 vZoomArea 10 title "@Plotwell area"
        active 380 650 404 730 bOK 2 title OK
    end
end

method "Zoomed chart"
    If(In before phase)
        ChartOpenDocument(vZoomArea;")"
        + document + R"(";0)
        vZoomText:=""
        $opened:=ChartLastError(vZoomText)
        String array(20;aZoomNames;4)
        aZoomNames{1}:="North"
        aZoomNames{2}:="South"
        aZoomNames{3}:="East"
        aZoomNames{4}:="West"
        String array(20;aZoomSeries;1)
        aZoomSeries{1}:="Sales"
        Real array(aZoomValues;4)
        aZoomValues{1}:=40
        aZoomValues{2}:=25
        aZoomValues{3}:=70
        aZoomValues{4}:=55
        vZoomMade:=ChartFromArrays(vZoomArea;2;1;aZoomNames;aZoomSeries;aZoomValues)
        ChartSetAreaModes(vZoomArea;1;0)
        Show alert("Zoomed: opened "+Value to text($opened))
    End if
end method

method "Zoomed start"
    $zooming:=New process("Zoomed check";32000;"Zoomed check")
end method

method "Zoomed check"
    Set input form([Zooming];"Zoomed")
    Add record([Zooming])
end method

user Zoe password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Zoomed start"
)";
}

// A new area's empty page (three pages across, two down) whose document
// keeps that its zoom fits and that it shows the zoom box.
void WriteFittedDocument(const std::string& path)
{
    auto area = std::make_unique<ChartArea>();
    ResetViewport(*area);
    InitAreaPage(*area);
    InitAreaDisplay(*area);
    SetZoomBoxFlag(*area, true);
    SetAreaZoomFits(*area, true);
    ASSERT_EQ(NewObjectList(0, &area->objects), 0);
    EXPECT_EQ(SaveChartDocumentFile(*area, path), 0);
    ChartDisposeHandle(area->objects);
}

// Where the form's window shows its content on the screen, as the program
// last reported it.
bool FormOrigin(const std::string& output, int* left, int* top)
{
    const std::string line = "kqclient: form window: ";
    const size_t at = output.rfind(line);
    return at != std::string::npos && std::sscanf(output.c_str() + at + line.size(), "%d %d", left, top) == 2;
}

class ChartZoomWindowTest : public kqtest::ChartSaveQuestionTest {
protected:
    void SetUp() override
    {
        fShippedSample = false;
        fServeSampleRecords = false;
        fDocument = "/tmp/kq-chart-zoom-" + std::to_string(::getpid()) + ".ctdc";
        fStructureOptions = Structure(fDocument);
        kqtest::ChartSaveQuestionTest::SetUp();
        WriteFittedDocument(fDocument);
    }
    void TearDown() override
    {
        std::remove(fDocument.c_str());
        kqtest::ChartSaveQuestionTest::TearDown();
    }

    std::string fDocument;
};

TEST_F(ChartZoomWindowTest, APageWhoseZoomFitsIsFittedToTheFormAndToTheWindowAtEachSize)
{
    fQuickStart = true;
    const std::string form = fFolder + "/form.png";
    const std::string window = fFolder + "/window.png";
    const std::string zoomed = fFolder + "/zoomed.png";
    const std::string unzoomed = fFolder + "/unzoomed.png";
    const std::string back = fFolder + "/back.png";
    const std::string drawn = fFolder + "/drawn.png";
    NativeChildProcess client;
    std::string output;
    size_t from = 0;
    ASSERT_TRUE(StartScripted(&client, &output, { kqtest::kShowDialogPlaces }, "Zoe", "alice-pw")) << output;
    ASSERT_TRUE(NextLine(&client, "alert: Zoomed: opened 0", &output, &from)) << output;
    SendInput(kqtest::kIdle + kqtest::kReturnKey);
    ASSERT_TRUE(NextLine(&client, "form ready: Zooming", &output, &from)) << output;
    int left = 0;
    int top = 0;
    ASSERT_TRUE(FormOrigin(output, &left, &top)) << output;
    // A double click on the chart in the form opens its type dialog, as in
    // the area's window; Escape cancels it.
    SendInput(kqtest::kIdle + kqtest::PointerLine("click", left + kBarDH, top + kBarDV)
        + kqtest::PointerLine("click", left + kBarDH, top + kBarDV));
    int32_t h = 0;
    int32_t v = 0;
    ASSERT_TRUE(NextDialog(&client, "ct_ChartType", &output, &from, &h, &v)) << output;
    SendInput(kqtest::kEscapeKey + kqtest::kIdle + "move 900 700\n" + kqtest::kIdle + "screenshot " + form + "\n"
        + kqtest::PointerLine("click", left + kExpandBoxDH, top + kExpandBoxDV) + kqtest::kIdle + "move 900 5\n"
        + kqtest::kIdle + "screenshot " + window + "\n" + kqtest::PointerLine("click", kZoomBoxH, kTitleBoxV)
        + kqtest::kIdle + "move 900 5\n" + kqtest::kIdle + "screenshot " + zoomed + "\n");
    SendInput(kqtest::PointerLine("click", kZoomBoxH + kZoomedDH, kTitleBoxV + kZoomedDV) + kqtest::kIdle + "move 900 5\n" + kqtest::kIdle
        + "screenshot " + unzoomed + "\n" + kqtest::PointerLine("click", kCloseBoxH, kTitleBoxV) + kqtest::kIdle
        + "move 900 700\n" + kqtest::kIdle + "screenshot " + back + "\n"
        + kqtest::PointerLine("click", left + kRectangleToolDH, top + kToolsDV)
        + kqtest::PointerLine("press", left + kDrawDH, top + kDrawDV)
        + kqtest::PointerLine("move", left + kDrawDH + 50, top + kDrawDV + 40)
        + kqtest::PointerLine("move", left + kDrawDH + 100, top + kDrawDV + 80)
        + kqtest::PointerLine("release", left + kDrawDH + 100, top + kDrawDV + 80) + kqtest::kIdle
        + "move 900 700\n" + kqtest::kIdle + "screenshot " + drawn + "\n" + kqtest::kEscapeKey);
    // The chart made on the page is a change the area asks about.
    const bool asked = NextDialog(&client, "ct_SaveChanges", &output, &from, &h, &v);
    ExpectGolden(form, "kqclient-chart-zoom-form");
    ExpectGolden(window, "kqclient-chart-zoom-window");
    ExpectGolden(zoomed, "kqclient-chart-zoom-window-zoomed");
    ExpectGolden(unzoomed, "kqclient-chart-zoom-window");
    ExpectGolden(back, "kqclient-chart-zoom-form");
    ExpectGolden(drawn, "kqclient-chart-zoom-form-drawn");
    ASSERT_TRUE(asked) << output;
    SendInput(kqtest::PointerLine("click", h + kqtest::kDontSaveH, v + kqtest::kSaveChangesButtonsV)
        + kqtest::kQuitWhenIdle);
    // The order book's exit method says goodbye.
    ASSERT_TRUE(NextLine(&client, "alert: On Exit: Wiring was free", &output, &from)) << output;
    SendInput(kqtest::kIdle + kqtest::kReturnKey);
    FinishScripted(&client, &output);
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
}

// The zoom box of the area's window on the screen: its inside, where the
// horizontal bar's left arrow would lie without it, and the percentage's
// place.
constexpr int32_t kZoomBoxInsideH = 12;
constexpr int32_t kZoomTextLeft = 14;
constexpr int32_t kZoomTextRight = 34;
constexpr int32_t kZoomBoxTop = 744;
constexpr int32_t kZoomBoxBottom = 756;

class ChartZoomSdlTest : public sdlwindow::SdlWindowTest {
protected:
    void SetUp() override
    {
        fShippedSample = false;
        fUser = "Zoe";
        fDocument = "/tmp/kq-chart-zoom-sdl-" + std::to_string(::getpid()) + ".ctdc";
        fStructureOptions = Structure(fDocument);
        sdlwindow::SdlWindowTest::SetUp();
        WriteFittedDocument(fDocument);
    }
    void TearDown() override
    {
        std::remove(fDocument.c_str());
        sdlwindow::SdlWindowTest::TearDown();
    }

    // Whether a capture of the client's window shows the zoom box: its
    // inside white and dark text in it.
    bool CaptureShowsZoomBox()
    {
        const std::string file = fFolder + "/capture.png";
        PngImage image;
        if (!Run(fImport, { "-window", fWindow, file }) || !LoadPng(file, &image) || image.height <= kZoomBoxBottom)
            return false;
        const auto at = [&](int32_t h, int32_t v) { return image.pixels[size_t(v) * size_t(image.width) + size_t(h)]; };
        if ((at(kZoomBoxInsideH, kZoomBoxTop + 2) & 0xFFFFFF) != 0xFFFFFF)
            return false;
        for (int32_t v = kZoomBoxTop; v <= kZoomBoxBottom; ++v)
            for (int32_t h = kZoomTextLeft; h <= kZoomTextRight; ++h) {
                const uint32_t p = at(h, v);
                if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 96)
                    return true;
            }
        return false;
    }

    bool Click(int32_t h, int32_t v)
    {
        return Xdotool({ "mousemove", "--window", fWindow, std::to_string(h), std::to_string(v), "click", "1" });
    }

    std::string fDocument;
    std::string fImport;
};

TEST_F(ChartZoomSdlTest, TheAreasWindowShowsItsZoomBoxInTheWindow)
{
    fXdotool = sdlwindow::FindProgram("xdotool");
    fImport = sdlwindow::FindProgram("import");
    if (fXdotool.empty() || fImport.empty())
        GTEST_SKIP() << "xdotool or ImageMagick's import is not installed (scripts/install-deps.sh installs them): "
                        "the chart window is not captured";
    ASSERT_TRUE(fX.Start()) << "Xvfb did not start";
    NativeChildProcess client;
    ASSERT_TRUE(StartInWindow(&client));
    std::string output;
    // The form's method tells that the document opened (answered by Return).
    ASSERT_TRUE(AnswerDialogsUntil(&client, "form ready: Zooming", &output)) << output;
    ASSERT_TRUE(FocusWindow(&client));
    int left = 0;
    int top = 0;
    ASSERT_TRUE(FormOrigin(output, &left, &top)) << output;
    ASSERT_TRUE(Click(left + kExpandBoxDH, top + kExpandBoxDV));
    bool shown = false;
    for (int32_t look = 0; look < 100 && !shown; ++look)
        shown = CaptureShowsZoomBox();
    EXPECT_TRUE(shown) << "the zoom box of the area's window\n" << output;
    // The close box puts the area back into its form; Escape closes the
    // form (its question answered by Return, the chart saved in the test's
    // folder) and Ctrl+Q ends the program.
    const size_t from = output.size();
    ASSERT_TRUE(Click(kCloseBoxH, kTitleBoxV));
    ASSERT_TRUE(FocusWindow(&client) && Xdotool({ "key", "Escape" }) && Xdotool({ "key", "ctrl+q" }));
    ASSERT_TRUE(AnswerDialogsUntil(&client, "ended", &output, from)) << output;
    int32_t status = -1;
    output += ReadToEnd(&client, &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
}

} // namespace chart_zoom_window_test
