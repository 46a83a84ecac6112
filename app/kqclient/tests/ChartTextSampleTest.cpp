// The chart text commands through kqclient against the built kqserver
// serving the sample: the sample's "Chart text commands" method makes text
// objects in an offscreen area, sets and reads their attributes, selects
// their text and inserts a field and a variable reference, resizes one,
// sets and reads the area's switches, and prints the document once per
// order of more than 450. Bad areas, objects, ranges, tables and fields
// give the module's codes, and the answers they cannot give read -32000.
// The merged print is a page per order, each showing that order's total
// in the reference's format and the variable's value; its first page is
// compared with a golden image. Then the area's Font menu: its first item
// gives the first family, its last item opens the font size dialog, which
// scripted input answers with a size typed and OK, and then with Cancel.
#include "app/kqclient/tests/AnsweredDialogTest.h"
#include "app/kqclient/tests/PrintedOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace chart_text_sample_test {

using kqtest::Click;
using kqtest::DialogWindow;

// The window's top left as the line that told of it gives it.
DialogWindow WindowOf(const std::string& line)
{
    DialogWindow w;
    const size_t at = line.rfind(" at ");
    if (at != std::string::npos)
        std::istringstream(line.substr(at + 4)) >> w.h >> w.v;
    return w;
}

// The font size dialog's content (the form ct_FontSize).
constexpr int32_t kFontSizeWidth = 300;
constexpr int32_t kFontSizeHeight = 110;

class ChartTextSampleTest : public kqtest::AnsweredDialogTest {
protected:
    ChartTextSampleTest()
    {
        fShippedSample = true;
        fServeSampleRecords = true;
        fStructureOptions = "user Carla password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$"
                            "c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup \"Chart text commands\"";
    }
};

TEST_F(ChartTextSampleTest, TextObjectsAndReferencesAnswerAndPrintPerRecord)
{
    fQuickStart = true;
    const std::string spool = fFolder + "/spool";
    std::filesystem::create_directories(spool);
    const auto at = [](const std::string& line, int32_t h, int32_t v) { return Click(WindowOf(line), h, v); };
    const std::string shown = "kqclient: dialog shown: ct_FontSize at ";
    DialogWindow sized;
    std::vector<Step> steps = {
        // The size typed over the one it opens on, then OK.
        { shown,
            [&](const DialogWindow&, const std::string& line) {
                sized = WindowOf(line);
                return kqtest::kIdle + at(line, 200, 48) + kqtest::Repeated(kqtest::kBackspaceKey, 4)
                    + kqtest::TypedKeys("24") + kqtest::kIdle + "screenshot " + fFolder + "/size.png\n"
                    + at(line, 248, 86);
            } },
        // Another size typed, then Cancel.
        { shown,
            [&](const DialogWindow&, const std::string& line) {
                return kqtest::kIdle + at(line, 200, 48) + kqtest::TypedKeys("9") + at(line, 155, 86);
            } },
    };
    fAnsweringPassword = "alice-pw";
    const std::string output
        = RunAnswering({"--show"}, "ct_FontSize", std::move(steps), "Carla", {"KQ_PRINT_SPOOL=" + spool});
    ExpectLinesAndNoError(output, {
        // The first text object (id 1) at (10, 20), 290 points wide, its
        // height following its one line; an empty text (38, -32000) and a
        // rectangle past the largest side (39). Size 18, bold, centred (1)
        // set and read back; nothing in range to change (45); no text being
        // edited (46). The area's defaults (14 points, the language's 255,
        // right: 2) set, read and taken by the next text. The two texts
        // share only their font: the other answers are -32000; no object
        // 999 (12), no area 999 (1). No edited text (46); the first text
        // opened at 7, a range that ends before its start (58). The total's
        // reference with the format of item 2 inserted at 7 (its name text
        // "<[Orders]Total;###,##0.00>" is 26 characters: the selection
        // after it at 33); a selection inside the reference takes it whole
        // (7 to 33); table 0 (6), field 0 (7), a BLOB field (54) and a
        // negative start (58). The variable's reference inserted into the
        // second text; an empty name (38). The second text resized to 100
        // points wide from its corner; no object 999 (12). The area's
        // second switch off, the module's on; switch 2 (62, -32000) and no
        // area 999 (1, -32000).
        "alert: text 1 0 10 20 300 1; empty -32000 38 39; set 0 0 18 1 0 1 45; edited 46 -32000; "
        "defaults 0 14 255 2 14 2; both 0 -32000 -32000 12 -32000 1 -32000; selection 46 -32000 0 7 7 58",
        "alert: field 0 33 7 33 6 7 54 58; variable 0 38",
        "alert: resized 0 10 100 110 12; flags 0 0 1 62 -32000 1 -32000",
        "alert: merged 2 0",
        // The first family (numbered from 1024); the size typed and
        // confirmed, kept when cancelled; an item past the menu's (3).
        "alert: font 0 1024; size 0 24 24 3"});
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(spool))
        files.push_back(entry.path().string());
    ASSERT_EQ(files.size(), 1u);
    const std::string check = kqtest::RunCommand("qpdf --check " + files[0]);
    EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
    // A page per order, each with its own total and the variable's value.
    const std::string pages = kqtest::RunCommand("pdfinfo " + files[0]);
    EXPECT_NE(pages.find("Pages:           2"), std::string::npos) << pages;
    const std::vector<std::pair<int, std::string>> totals = { { 1, "464.56" }, { 2, "465.25" } };
    for (const auto& [page, total] : totals) {
        const std::string text = kqtest::RunCommand("pdftotext -f " + std::to_string(page) + " -l "
            + std::to_string(page) + " " + files[0] + " -");
        EXPECT_NE(text.find("Total: " + total), std::string::npos) << page << ": " << text;
        EXPECT_NE(text.find("Name: Ada"), std::string::npos) << page << ": " << text;
        EXPECT_EQ(text.find("<"), std::string::npos) << page << ": " << text;
    }
    // The first page as the eye checked it once, at 36 dots an inch (at
    // most 1 % of the pixels differ by more than 48 levels: font hinting).
    const std::string image = fFolder + "/page";
    (void)kqtest::RunCommand("pdftoppm -r 36 -png -f 1 -l 1 -singlefile " + files[0] + " " + image);
    ExpectGolden(image + ".png", "kqclient-chart-text-merge", kDrawingTolerance);
    // The font size dialog's window alone: the customer list the sample's
    // start-up opens behind it lies where the menu bar let it open.
    ASSERT_GT(sized.h, 0) << output;
    ExpectGoldenWithin(fFolder + "/size.png", "dialog-ct_FontSize",
        DialogWindowArea(sized.h, sized.v, kFontSizeWidth, kFontSizeHeight), kDrawingTolerance);
}

} // namespace chart_text_sample_test
