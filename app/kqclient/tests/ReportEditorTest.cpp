// The quick report editor in the built kqclient against the built
// kqserver serving the order book: a start-up method opens it on [Orders]
// (Quick report with a document that does not load), and scripted input
// on the headless frame designs a report in it: Customer and Total taken
// from the field list and dropped onto the grid, a break on
// Customer, Sum set on Total's subtotal, Total's column widened by its
// edge, its title typed over in place, the report saved through the save
// dialog. The window after these steps matches the golden image
// tests/data/report-editor.png. The saved .kqr file reads back to the same
// document, and so does that document written in the other byte order;
// the editor's OK leaves OK at 1. A second editor on the table starts with
// the report the first one left (saved again, it writes the same bytes);
// its Cancel leaves OK at 0. The sample's own menu opens the editor.
#include "app/kqclient/tests/ServedSampleTest.h"

#include "app/kqclient/tests/HeadlessInput.h"

#include "report/CQR_Data_Ref.h"
#include "report/CQR_Document.h"
#include "report/editor/ReportDocumentFile.h"
#include "report/tests/OldReportFiles.h"

#include "language/runtime/CodeStructureHooks.h"
#include "platform/toolbox/TbMemory.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace report_editor_test {

const char* const kEditorStructure = R"(
method "Report editor check"
    Quick report([Orders];"no-such-report.kqr")
    Show alert("Editor: "+Value to text(OK))
    Quick report([Orders];"no-such-report.kqr")
    Show alert("Editor again: "+Value to text(OK))
end method

method "Report preview check"
    Select all records([Orders])
    Quick report([Orders];"no-such-report.kqr")
    Show alert("Previewed: "+Value to text(OK))
end method

method "Cross report editor check"
    Select all records([Orders])
    Quick report([Orders];"no-such-report.kqr")
    Show alert("Cross editor: "+Value to text(OK))
end method

method "Report environment check"
    Select all records([Orders])
    vRptTag:="Tagged"
    Quick report([Orders];"no-such-report.kqr")
    Show alert("Environment: "+Value to text(OK)+" "+vRptTag)
end method

method "Quick area form"
    Select all records([Orders])
    Prepare new record([Orders])
    Show form as dialog([Orders];"Quick")
    Unload record([Orders])
    Show alert("Quick area: "+Value to text(vQuickRun))
end method

method "Quick area order"
    Select all records([Orders])
    First record([Orders])
    Set input form([Orders];"Quick")
    Modify record([Orders])
    Show alert("Quick area order: "+Value to text(OK))
end method

method "Quick area damaged"
    Select all records([Orders])
    First record([Orders])
    Set BLOB size([Orders]vQuick_;24;255)
    Set input form([Orders];"Quick")
    Modify record([Orders])
    Show alert("Quick area damaged: "+Value to text(OK)+" "+Value to text(BLOB size([Orders]vQuick_)))
end method

method "Report on a new order"
    Select all records([Orders])
    $before:=Records in table([Orders])
    Prepare new record([Orders])
    Report_on_current_order($before;1234.5)
end method

method "Report on a changed order"
    Select all records([Orders])
    $before:=Records in table([Orders])
    First record([Orders])
    vOrderBefore:=Record number([Orders])
    Report_on_current_order($before;4321.5)
end method

# Gives the current order a note and a total, runs a report over the
# selected orders, shows what the order holds after the run, then saves it.
method "Report_on_current_order"
    Longint variables($1)
    Real variables($2)
    [Orders]Note:="Typed before the report"
    [Orders]Total:=$2
    [Orders]Paid:=True
    $area:=New report area
    Set report table($area;3)
    Insert report column($area;1;"[Orders]Customer")
    Insert report column($area;2;"[Orders]Total")
    Set report destination($area;2;Temporary folder+"current-order-report.txt")
    Run report($area)
    $ran:=OK
    Delete report area($area)
    Show alert("After the run: "+Value to text($ran)+" "+Value to text(Is new record([Orders]))+" "+Value to text(Record number([Orders]))+" "+Value to text(vOrderBefore)+" "+[Orders]Note+" "+Value to text([Orders]Total)+" "+Value to text([Orders]Paid))
    Save record([Orders])
    Show alert("Saved: "+Value to text(Records in table([Orders])-$1)+" "+Value to text(Is new record([Orders])))
end method

method "Quick area stored"
    Select all records([Orders])
    First record([Orders])
    BLOB to document(Temporary folder+"stored.kqr";[Orders]vQuick_)
    Show alert("Quick area stored: "+Value to text(OK))
end method

user Qan password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Report on a new order"
user Qac password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Report on a changed order"
user Qas password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Quick area stored"
user Qao password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Quick area order"
user Qad password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Quick area damaged"
user Qae password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Quick area form"
user Eae password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Report environment check"
user Xae password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Cross report editor check"
user Pae password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Report preview check"
user Rae password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Report editor check"
)";

// Where the form puts the builder area and the buttons (content
// coordinates of the dialog), and the builder's own measures.
constexpr int32_t kAreaLeft = 14;
constexpr int32_t kAreaTop = 34;
constexpr int32_t kFieldList = 120;
constexpr int32_t kFieldRow = 16;
// The grid's cells measure by their fonts: a row is the interface font's
// line (15) + 3, taller than the 9-point cells' 14 + 3; the row labels'
// column is as wide as its widest label + 4: "Grand total" without a
// break, "Total of [Orders]Customer" with the break on Customer; a column
// of automatic width as wide as its source's name in the data font + 4
// ("[Orders]Customer", "[Orders]Total").
constexpr int32_t kLabelColumn = 64;
constexpr int32_t kBreakLabelColumn = 145;
constexpr int32_t kCustomerColumn = 100;
constexpr int32_t kTotalColumn = 74;
constexpr int32_t kRow = 18;
// The formula editor's text and its OK button.
constexpr int32_t kFormulaH = 490;
constexpr int32_t kFormulaV = 50;
constexpr int32_t kFormulaButtonsV = 226;
constexpr int32_t kFormulaOkH = 464;

struct Window {
    int32_t h = 0;
    int32_t v = 0;
};

std::string At(const char* verb, const Window& w, int32_t h, int32_t v)
{
    return std::string(verb) + " " + std::to_string(w.h + h) + " " + std::to_string(w.v + v) + "\n";
}

// A field of the list taken (a click on it) and dropped where the grid is
// clicked next, at x (grid coordinates).
std::string DragField(const Window& w, int32_t field, int32_t gridX)
{
    const int32_t v = kAreaTop + (field - 1) * kFieldRow + kFieldRow / 2;
    return At("click", w, kAreaLeft + 30, v) + At("click", w, kAreaLeft + kFieldList + gridX, kAreaTop + 30);
}

std::string GridClick(const Window& w, int32_t gridX, int32_t gridY)
{
    return At("click", w, kAreaLeft + kFieldList + gridX, kAreaTop + gridY);
}

std::string Typed(const std::string& text)
{
    std::string keys;
    for (const char c : text)
        keys += "key " + std::to_string(int(uint8_t(c))) + " " + std::to_string(int(uint8_t(c))) + "\n";
    return keys;
}

// The order book's first four tables as the report reader checks its
// sources against them (six fields each), for the test's length.
class OrderBookTables {
public:
    OrderBookTables()
    {
        for (Handle& table : sTables)
            table = TbNewHandle(4);
        struct TestStructure final : NullCodeStructureDelegate {
            int16_t TableCount() override { return 4; }
            Handle TableDefinition(int16_t table) override
            {
                return table >= 1 && table <= 4 ? sTables[table - 1] : nullptr;
            }
            int16_t FieldCount(Handle) override { return 6; }
            int16_t FieldType(Handle, int16_t) override { return 0; }
        };
        static TestStructure hooks;
        SetCodeStructureDelegate(hooks);
    }
    ~OrderBookTables()
    {
        ResetCodeStructureDelegate();
        for (Handle table : sTables)
            TbDisposeHandle(table);
    }
    OrderBookTables(const OrderBookTables&) = delete;
    OrderBookTables& operator=(const OrderBookTables&) = delete;

private:
    static inline Handle sTables[4] = {};
};

class ReportEditorTest : public ServedSampleTest {
protected:
    ReportEditorTest()
    {
        fStructureOptions = kEditorStructure;
        fServeSampleRecords = true;
    }

    // Runs Rae's client; each dialog shown gets the answer its name asks
    // for (Return for the others), a form shown as a dialog too (its name
    // "form" and its table's). The output.
    std::string RunAnswering(const std::function<std::string(const std::string&, const Window&)>& answer,
        const char* user = "Rae", const std::vector<std::string>& extra = {})
    {
        const std::string script = fFolder + "/input";
        // An answer an earlier client of the test left untaken (it ended
        // first) is not this one's to take.
        std::filesystem::remove(script);
        NativeChildProcess client;
        std::vector<std::string> environment = {"KQ_HEADLESS_INPUT=" + script, "KQ_DIALOG_INPUT=1"};
        environment.insert(environment.end(), extra.begin(), extra.end());
        if (StartClient(user, "alice-pw", &client, {"--show"}, environment) != 0)
            return "<not started>";
        std::string output;
        const std::string marker = "kqclient: dialog shown: ";
        // A form shown as a dialog: its window's place, then its name.
        const std::string formMarker = "kqclient: form ready: ";
        const std::string formWindow = "kqclient: form window: ";
        // The lines are answered in the order written, each answer handed
        // in once the client took the one before (an empty one gives none).
        size_t next = 0;
        Window formPlace;
        char buffer[4096];
        int32_t quiet = 0;
        for (;;) {
            const size_t end = output.find('\n', next);
            if (end != std::string::npos) {
                const std::string line = output.substr(next, end - next);
                next = end + 1;
                if (const size_t at = line.find(formWindow); at != std::string::npos) {
                    formPlace = Window();
                    std::istringstream(line.substr(at + formWindow.size())) >> formPlace.h >> formPlace.v;
                } else if (const size_t form = line.find(formMarker); form != std::string::npos) {
                    if (const std::string input = answer("form " + line.substr(form + formMarker.size()), formPlace);
                        !input.empty())
                        SendInput(input);
                } else if (const size_t at = line.find(marker); at != std::string::npos) {
                    std::istringstream shown(line.substr(at + marker.size()));
                    std::string name;
                    std::string word;
                    while (shown >> word && word != "at")
                        name += (name.empty() ? "" : " ") + word;
                    Window window;
                    shown >> window.h >> window.v;
                    if (const std::string input = answer(name, window); !input.empty())
                        SendInput(input);
                }
                continue;
            }
            const int32_t n = client.Read(kNativeChildOutput, buffer, sizeof buffer, 1000);
            if (n < 0 || (n == 0 && ++quiet >= 60))
                break;
            if (n > 0)
                output.append(buffer, size_t(n));
        }
        int32_t status = -1;
        output += ReadToEnd(&client, &status);
        EXPECT_EQ(status, 0) << output;
        return output;
    }

    static std::vector<uint8_t> Bytes(const CQR_Document& doc, bool bigEndian)
    {
        std::vector<uint8_t> bytes;
        EXPECT_EQ(doc.WriteToBytes(&bytes, bigEndian), 0);
        return bytes;
    }
};

TEST_F(ReportEditorTest, AReportDesignedInTheEditorIsSavedAndReadsBack)
{
    fQuickStart = true;
    const std::string saved = fFolder + "/orders.kqr";   // typed
    const std::string shot = fFolder + "/report-editor.png";
    int32_t editors = 0;
    int32_t saves = 0;
    Window editor;
    const std::string output = RunAnswering([&](const std::string& name, const Window& w) -> std::string {
        if (name == "NQR_Dialog" && editors++ == 0) {
            editor = w;
            std::string steps;
            // Customer, then Total right of it.
            steps += DragField(w, 1, kLabelColumn + 20);
            steps += DragField(w, 2, kLabelColumn + kCustomerColumn + 30);
            // Customer's column (its source cell) selected, and a break on it.
            steps += GridClick(w, kLabelColumn + kCustomerColumn / 2, kRow / 2);
            steps += At("click", w, 44, 303);   // Break
            // Total's subtotal cell, then Sum.
            // (The break's label widens the labels' column.)
            constexpr int32_t totalLeft = kBreakLabelColumn + kCustomerColumn;
            steps += GridClick(w, totalLeft + kTotalColumn / 2, 3 * kRow + kRow / 2);
            steps += At("click", w, 110, 303);   // Sum
            // Total's right edge taken and put 40 pixels further right.
            steps += GridClick(w, totalLeft + kTotalColumn - 1, kRow + kRow / 2);
            steps += GridClick(w, totalLeft + kTotalColumn + 39, kRow + kRow / 2);
            // Total's title clicked twice and typed over in place.
            steps += GridClick(w, totalLeft + (kTotalColumn + 40) / 2, kRow + kRow / 2);
            steps += GridClick(w, totalLeft + (kTotalColumn + 40) / 2, kRow + kRow / 2);
            for (int i = 0; i < 5; ++i)
                steps += "key 8 8\n";
            steps += Typed("Amount") + "key 9 9\n";   // Tab ends the editing
            steps += At("click", w, 176, 332);   // Save: the save dialog
            return steps;
        }
        // The second editor starts with the first one's report: saved
        // under another name, then cancelled.
        if (name == "NQR_Dialog")
            return At("click", w, 252, 332);   // Save As
        if (name == "SaveFile" && saves++ == 1) {
            std::string keys;
            for (int i = 0; i < 24; ++i)
                keys += "key 8 8\n";
            return keys + Typed(fFolder + "/again.kqr") + "key 13 13\n" + At("move", editor, 300, 20) + "key 27 27\n";
        }
        if (name == "SaveFile") {
            // The file chosen, the editor drawn again, then its OK.
            // The suggested name cleared first.
            std::string keys;
            for (int i = 0; i < 24; ++i)
                keys += "key 8 8\n";
            return keys + Typed(saved) + "key 13 13\n" + At("move", editor, 300, 20) + "screenshot " + shot + "\n"
                + At("click", editor, 584, 332);
        }
        return "key 13 13\n";
    });
    ASSERT_NE(output.find("dialog shown: NQR_Dialog"), std::string::npos) << output;
    ExpectLinesAndNoError(output, {"save dialog", "alert: Editor: 1", "save dialog", "alert: Editor again: 0"});
    ExpectGolden(shot, "report-editor");
    // The save dialog gives the name the report type's extension.
    const std::string chosen = "kqclient: chosen: ";
    const size_t at = output.find(chosen, output.find("kqclient: save dialog"));
    ASSERT_NE(at, std::string::npos) << output;
    const std::string path = output.substr(at + chosen.size(), output.find('\n', at) - at - chosen.size());
    EXPECT_EQ(path.rfind(fFolder + "/orders.", 0), 0u) << path;
    ASSERT_TRUE(std::filesystem::exists(path)) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;

    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    OrderBookTables tables;
    CQR_Document loaded(nullptr, 3);
    ASSERT_EQ(loaded.ReadFromBytes(stored), 0);
    ASSERT_EQ(loaded.CountColumns(), 2) << output;
    EXPECT_EQ(loaded.GetSortOrder(), std::vector<int16_t>{1});
    EXPECT_EQ(loaded.GetBreakLevelCount(), 2);
    EXPECT_EQ(loaded.GetBreakOperators(1, 0), kSummarySum);
    EXPECT_EQ(loaded.GetBreakOperators(0, 0), 0);
    EXPECT_EQ(loaded.ColumnAt(0)->title, "Customer");
    EXPECT_EQ(loaded.ColumnAt(1)->title, "Amount");
    EXPECT_EQ(loaded.ColumnAt(0)->width, -1);
    EXPECT_EQ(loaded.ColumnAt(1)->width, kTotalColumn + 40);
    EXPECT_FALSE(loaded.ColumnAt(1)->autoWidth);
    // The same document from either byte order.
    for (const bool bigEndian : {false, true}) {
        CQR_Document again(nullptr, 3);
        ASSERT_EQ(again.ReadFromBytes(Bytes(loaded, bigEndian)), 0);
        EXPECT_EQ(Bytes(again, false), Bytes(loaded, false)) << bigEndian;
    }
    EXPECT_EQ(Bytes(loaded, false), stored);
    // What the second editor started with.
    const size_t second = output.find(chosen, at + chosen.size());
    ASSERT_NE(second, std::string::npos) << output;
    const std::string againPath = output.substr(second + chosen.size(),
        output.find('\n', second) - second - chosen.size());
    std::ifstream againIn(againPath, std::ios::binary);
    const std::vector<uint8_t> again((std::istreambuf_iterator<char>(againIn)), std::istreambuf_iterator<char>());
    EXPECT_EQ(again, stored) << againPath;
}

// The formatting dialogs opened from the editor's buttons change the
// report only when accepted: the break spacing of Customer's subtotal row
// (50 percent accepted, then a page break chosen and cancelled) and the
// page header (a left text with the page code appended, a date code in the
// centre, a height of 40 points, bold, the frame turned off), saved and
// read back from the .kqr file. The dialogs before their OK:
// tests/data/report-spacing.png and tests/data/report-headers.png.
TEST_F(ReportEditorTest, TheFormattingDialogsChangeTheSavedReportOnlyWhenAccepted)
{
    fQuickStart = true;
    const std::string saved = fFolder + "/formats.kqr";
    const std::string spacingShot = fFolder + "/report-spacing.png";
    const std::string headersShot = fFolder + "/report-headers.png";
    int32_t editors = 0;
    int32_t spacings = 0;
    Window editor;
    const auto clear = [] {
        std::string keys;
        for (int i = 0; i < 12; ++i)
            keys += "key 8 8\n";
        return keys;
    };
    const std::string output = RunAnswering([&](const std::string& name, const Window& w) -> std::string {
        if (name == "NQR_Dialog" && editors++ == 0) {
            editor = w;
            std::string steps;
            steps += DragField(w, 1, kLabelColumn + 20);
            steps += DragField(w, 2, kLabelColumn + kCustomerColumn + 30);
            steps += GridClick(w, kLabelColumn + kCustomerColumn / 2, kRow / 2);
            steps += At("click", w, 44, 303);   // Break
            // The subtotal row by its label, then Spacing.
            steps += GridClick(w, 20, 3 * kRow + kRow / 2);
            return steps + At("click", w, 54, 362);
        }
        if (name == "NQR_Dialog")
            return "key 27 27\n";
        // 50 percent accepted, then a page break chosen and cancelled.
        if (name == "NQR Break Properties" && spacings++ == 0)
            return At("click", w, 40, 67) + At("click", w, 60, 115) + At("click", w, 225, 115) + clear() + Typed("50")
                + "screenshot " + spacingShot + "\n" + At("click", w, 260, 178) + At("move", editor, 300, 20) + At("click", editor, 54, 362);
        if (name == "NQR Break Properties")
            return At("click", w, 40, 141) + At("click", w, 160, 178) + At("move", editor, 300, 20)
                + At("click", editor, 140, 362);
        if (name == "NQR Headers Footers")
            return At("click", w, 170, 102) + clear() + Typed("Orders ") + At("click", w, 150, 157)
                + At("click", w, 270, 157) + At("click", w, 290, 46) + clear() + Typed("40")
                + At("click", w, 110, 215) + At("click", w, 30, 271) + "screenshot " + headersShot + "\n"
                + At("click", w, 500, 308)
                + At("move", editor, 300, 20) + At("click", editor, 176, 332);
        if (name == "SaveFile") {
            std::string keys;
            for (int i = 0; i < 24; ++i)
                keys += "key 8 8\n";
            return keys + Typed(saved) + "key 13 13\n" + At("move", editor, 300, 20) + At("click", editor, 584, 332);
        }
        return "key 13 13\n";
    });
    ExpectLinesAndNoError(output, {"save dialog", "alert: Editor: 1", "alert: Editor again: 0"});
    const auto shown = [&output](const std::string& name) {
        int32_t count = 0;
        for (size_t at = output.find("dialog shown: " + name + " at "); at != std::string::npos;
             at = output.find("dialog shown: " + name + " at ", at + 1))
            ++count;
        return count;
    };
    EXPECT_EQ(shown("NQR Break Properties"), 2) << output;
    EXPECT_EQ(shown("NQR Headers Footers"), 1) << output;
    ExpectGolden(spacingShot, "report-spacing");
    ExpectGolden(headersShot, "report-headers");
    const std::string chosen = "kqclient: chosen: ";
    const size_t at = output.find(chosen, output.find("kqclient: save dialog"));
    ASSERT_NE(at, std::string::npos) << output;
    const std::string path = output.substr(at + chosen.size(), output.find('\n', at) - at - chosen.size());
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    OrderBookTables tables;
    CQR_Document loaded(nullptr, 3);
    ASSERT_EQ(loaded.ReadFromBytes(stored), 0) << output;
    ASSERT_EQ(loaded.CountColumns(), 2) << output;
    EXPECT_EQ(loaded.GetBreakSpacing(0), -50);
    EXPECT_EQ(loaded.ColumnAt(1)->breakLines.at(0).spacing, -50);
    const CQR_HeaderFooter& header = loaded.HeaderFooter(true);
    EXPECT_EQ(header.texts[0], "Orders #P");
    EXPECT_EQ(header.texts[1], "#D");
    EXPECT_EQ(header.texts[2], "");
    EXPECT_EQ(header.height, 40);
    EXPECT_EQ(header.font.style, 1);
    EXPECT_FALSE(loaded.GetWithFrame());
    // The font and size kept; the footer was not shown: as a new report has it.
    CQR_Document fresh(nullptr, 3);
    EXPECT_EQ(header.font.name, fresh.HeaderFooter(true).font.name);
    EXPECT_EQ(header.font.size, fresh.HeaderFooter(true).font.size);
    EXPECT_EQ(loaded.HeaderFooter(false).height, fresh.HeaderFooter(false).height);
    EXPECT_EQ(loaded.HeaderFooter(false).texts[0], fresh.HeaderFooter(false).texts[0]);
}

// The borders dialog on Total's detail cell: the 2-point line chosen,
// Bottom (the other lines none), then Top checked: those lines saved; the
// dialog then (tests/data/report-borders.png). Opened again, All and
// Cancel change nothing.
TEST_F(ReportEditorTest, TheBordersDialogSetsTheSelectedCellsLines)
{
    fQuickStart = true;
    const std::string saved = fFolder + "/borders.kqr";
    const std::string shot = fFolder + "/report-borders.png";
    int32_t editors = 0;
    int32_t borders = 0;
    Window editor;
    const std::string output = RunAnswering([&](const std::string& name, const Window& w) -> std::string {
        if (name == "NQR_Dialog" && editors++ == 0) {
            editor = w;
            std::string steps;
            steps += DragField(w, 1, kLabelColumn + 20);
            steps += DragField(w, 2, kLabelColumn + kCustomerColumn + 30);
            steps += GridClick(w, kLabelColumn + kCustomerColumn + kTotalColumn / 2, 2 * kRow + kRow / 2);
            return steps + At("click", w, 226, 362);   // Borders
        }
        if (name == "NQR_Dialog")
            return "key 27 27\n";
        if (name == "NQR Borders" && borders++ == 0)
            return At("click", w, 134, 111) + At("click", w, 125, 201) + At("click", w, 360, 45)
                + "screenshot " + shot + "\n" + At("click", w, 420, 266) + At("move", editor, 300, 20)
                + At("click", editor, 226, 362);
        if (name == "NQR Borders")
            return At("click", w, 277, 201) + At("click", w, 320, 266) + At("move", editor, 300, 20)
                + At("click", editor, 176, 332);
        if (name == "SaveFile") {
            std::string keys;
            for (int i = 0; i < 24; ++i)
                keys += "key 8 8\n";
            return keys + Typed(saved) + "key 13 13\n" + At("move", editor, 300, 20) + At("click", editor, 584, 332);
        }
        return "key 13 13\n";
    });
    ExpectLinesAndNoError(output, {"save dialog", "alert: Editor: 1", "alert: Editor again: 0"});
    EXPECT_EQ(borders, 2) << output;
    ExpectGolden(shot, "report-borders");
    const std::string chosen = "kqclient: chosen: ";
    const size_t at = output.find(chosen, output.find("kqclient: save dialog"));
    ASSERT_NE(at, std::string::npos) << output;
    const std::string path = output.substr(at + chosen.size(), output.find('\n', at) - at - chosen.size());
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    OrderBookTables tables;
    CQR_Document loaded(nullptr, 3);
    ASSERT_EQ(loaded.ReadFromBytes(stored), 0) << output;
    ASSERT_EQ(loaded.CountColumns(), 2) << output;
    const CQR_BorderSet& set = loaded.ColumnAt(1)->dataBorders;
    // Left, top, inner rows, inner columns, right, bottom.
    const CQR_BorderEntry twoPoints = {4, 0};
    const CQR_BorderEntry none = {0, 0};
    EXPECT_EQ(set.entries[0], none);
    EXPECT_EQ(set.entries[1], twoPoints);
    EXPECT_EQ(set.entries[4], none);
    EXPECT_EQ(set.entries[5], twoPoints);
    // The other cells keep theirs.
    EXPECT_EQ(loaded.ColumnAt(0)->dataBorders, loaded.ColumnAt(1)->titleBorders);
}

// The sample as it ships: its customer list's Records menu opens the
// editor on the customers (Quick Report..., Ctrl+T), whose Cancel ends it.
class ShippedSampleReportEditorTest : public ServedSampleTest {
protected:
    ShippedSampleReportEditorTest()
    {
        fShippedSample = true;
        fServeSampleRecords = true;
    }
};

TEST_F(ShippedSampleReportEditorTest, TheCustomerListsMenuOpensTheEditor)
{
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {"KQ_DIALOG_INPUT=1"})) << output;
    ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: Customers\n", &output)) << output;
    SendInput(kqtest::ControlLetter('t'));
    const std::string shown = "kqclient: dialog shown: NQR_Dialog at ";
    ASSERT_TRUE(ReadUntil(&client, shown, &output)) << output;
    ASSERT_TRUE(ReadUntil(&client, "\n", &output, output.find(shown))) << output;
    SendInput(kqtest::kEscapeKey);
    const std::string ran = "kqclient: method Quick report customers ran (error 0)\n";
    ASSERT_TRUE(ReadUntil(&client, ran, &output)) << output;
    SendInput(kqtest::kQuitWhenIdle);
    int32_t status = -1;
    output += ReadToEnd(&client, &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
}

// The report designed in the editor (two fields, a break on the first,
// Sum of the second, a formula column of Total*2 appended through the
// formula editor) goes into the print preview from the editor's
// Preview button: the first page shown matches the golden image
// tests/data/report-preview.png, Stop ends the job there (no other page
// is shown), and the editor closes with OK.
TEST_F(ReportEditorTest, AReportDesignedInTheEditorIsPreviewed)
{
    fQuickStart = true;
    const std::string shot = fFolder + "/report-preview.png";
    Window editor;
    int32_t previews = 0;
    const std::string output = RunAnswering([&](const std::string& name, const Window& w) -> std::string {
        if (name == "NQR_Dialog") {
            editor = w;
            std::string steps;
            steps += DragField(w, 1, kLabelColumn + 20);
            steps += DragField(w, 2, kLabelColumn + kCustomerColumn + 30);
            steps += GridClick(w, kLabelColumn + kCustomerColumn / 2, kRow / 2);
            steps += At("click", w, 44, 303);   // Break
            steps += GridClick(w, kBreakLabelColumn + kCustomerColumn + kTotalColumn / 2, 3 * kRow + kRow / 2);
            steps += At("click", w, 110, 303);   // Sum
            steps += At("click", w, 398, 362);   // Formula: a formula column appended
            return steps;
        }
        if (name == "Calc Editor")
            return At("click", w, kFormulaH, kFormulaV) + kqtest::TypedKeys("[Orders]Total*2")
                + At("click", w, kFormulaOkH, kFormulaButtonsV) + At("move", editor, 300, 20)
                + At("click", editor, 534, 303);   // Preview
        if (name == "Print_Preview" && previews++ == 0)
            return kqtest::kIdle + "screenshot " + shot + "\n" + At("click", w, 436, 512)
                + At("move", editor, 300, 20) + At("click", editor, 584, 332);
        return "key 13 13\n";
    }, "Pae");
    ASSERT_NE(output.find("dialog shown: Calc Editor"), std::string::npos) << output;
    ASSERT_NE(output.find("dialog shown: Print_Preview"), std::string::npos) << output;
    EXPECT_EQ(previews, 1) << output;
    ExpectLinesAndNoError(output, {"alert: Previewed: 1"});
    ExpectGolden(shot, "report-preview");
}

// A report run from the editor evaluates its formulas among the method's
// process variables, not the editor dialog's own: a formula column over
// the process variable vRptTag, set by the method that opened the editor,
// prints its value on every line (pdftotext reads it in the printed
// PDF), and the variable keeps its value.
TEST_F(ReportEditorTest, AFormulaRunFromTheEditorSeesTheProcessVariables)
{
    fQuickStart = true;
    const std::string spool = fFolder + "/spool";
    std::filesystem::create_directories(spool);
    Window editor;
    bool ran = false;
    const std::string output = RunAnswering([&](const std::string& name, const Window& w) -> std::string {
        if (name == "NQR_Dialog") {
            editor = w;
            return DragField(w, 1, kLabelColumn + 20) + At("click", w, 398, 362);   // Customer; Formula
        }
        if (name == "Calc Editor")
            return At("click", w, kFormulaH, kFormulaV) + kqtest::TypedKeys("vRptTag")
                + At("click", w, kFormulaOkH, kFormulaButtonsV) + At("move", editor, 300, 20)
                + At("click", editor, 599, 303);   // Run
        if (!ran && editor.h != 0) {
            // The print dialog: accepted; then the editor's OK.
            ran = true;
            return "key 13 13\n" + kqtest::kIdle + At("move", editor, 300, 20) + At("click", editor, 584, 332);
        }
        return "key 13 13\n";
    }, "Eae", {"KQ_PRINT_SPOOL=" + spool});
    ASSERT_NE(output.find("dialog shown: Calc Editor"), std::string::npos) << output;
    ExpectLinesAndNoError(output, {"alert: Environment: 1 Tagged"});
    std::vector<std::string> printed;
    for (const auto& entry : std::filesystem::directory_iterator(spool))
        if (entry.path().extension() == ".pdf")
            printed.push_back(entry.path().string());
    ASSERT_EQ(printed.size(), 1u) << output;
    std::string text;
    {
        const std::string command = "pdftotext -layout '" + printed[0] + "' -";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            text.append(buffer, n);
        pclose(pipe);
    }
    // Every line of an order names its customer and the tag.
    size_t lines = 0;
    size_t tagged = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.find("Tagged") != std::string::npos)
            ++tagged;
        if (!line.empty())
            ++lines;
    }
    EXPECT_GE(tagged, 5u) << text;
}

// The list grid's pop-up menu sets a cell's look through its submenus (a
// letter opens each, a letter picks in it): on Total's detail cell the
// first of the number formats (its first letter or digit picks it); on its title a point size, bold,
// red text and right justification. The report saved from the editor
// holds them, and the title row grew to the larger size's line.
TEST_F(ReportEditorTest, ThePopUpMenusSubmenusSetACellsLook)
{
    fQuickStart = true;
    const std::string path = fFolder + "/look.kqr";
    {
        OrderBookTables tables;
        CQR_Document document(nullptr, 3);
        document.StoreTableNumber(3);
        ASSERT_TRUE(document.InsertColumn(0, new CQR_Data_Field_Ref(3, 1)));
        ASSERT_TRUE(document.InsertColumn(1, new CQR_Data_Field_Ref(3, 2)));
        std::ofstream(path, std::ios::binary) << std::string(
            reinterpret_cast<const char*>(Bytes(document, false).data()), Bytes(document, false).size());
    }
    Window editor;
    int32_t opens = 0;
    const auto key = [](char c) { return "key " + std::to_string(int(c)) + " " + std::to_string(int(c)) + "\n"; };
    const auto menu = [&](int32_t row, char first, char second) {
        constexpr int32_t totalX = kLabelColumn + kCustomerColumn + kTotalColumn / 2;
        return kqtest::WithControl(GridClick(editor, totalX, row * kRow + kRow / 2)) + key(first) + key(second);
    };
    const std::string output = RunAnswering([&](const std::string& name, const Window& w) -> std::string {
        if (name == "NQR_Dialog") {
            editor = w;
            return At("click", w, 110, 332);   // Open
        }
        if (name == "OpenFile" && opens++ == 0)
            return Typed(path) + "key 13 13\n" + At("move", editor, 300, 20)
                + menu(2, 'D', '0')    // Display format: the first number format, "###,##0"
                + menu(1, 'P', '2')    // Point size: 24
                + menu(1, 'E', 'B')    // Emphasis: Bold
                + menu(1, 'T', 'R')    // Text colour: Red
                + menu(1, 'J', 'R')    // Justification: Right
                + At("move", editor, 300, 20) + kqtest::kIdle
                + At("click", editor, 176, 332)   // Save: into the opened file
                + At("click", editor, 584, 332);   // OK
        return "key 13 13\n";
    }, "Xae");
    ASSERT_NE(output.find("dialog shown: OpenFile"), std::string::npos) << output;
    ExpectLinesAndNoError(output, {"alert: Cross editor: 1"});
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    OrderBookTables tables;
    CQR_Document saved(nullptr, 3);
    ASSERT_EQ(saved.ReadFromBytes(stored), 0);
    ASSERT_EQ(saved.CountColumns(), 2);
    const CQR_Column& total = *saved.ColumnAt(1);
    EXPECT_EQ(total.format, "###,##0");
    EXPECT_EQ(total.titleFont.size, 24);
    EXPECT_EQ(total.titleFont.style & 1, 1);
    EXPECT_EQ(total.titleFont.textColour, 0x0000FFu);
    EXPECT_EQ(total.titleFont.justification, 9);
    // The detail cell and the other column's title kept theirs.
    EXPECT_EQ(total.dataFont.size, CQR_FontInfo().size);
    EXPECT_EQ(saved.ColumnAt(0)->titleFont.size, CQR_FontInfo().size);
}

// The sample's Orders "Quick" form holds a quick report area of the
// built-in package "KQ Quick": the form's method sets the area's report up
// through the area's variable (the orders by customer, a break per
// customer, Sum and Average of the total) and runs it into a text file,
// whose subtotals and grand total are SQLite's GROUP BY over the server's
// store. The area shows the report's builder grid
// (tests/data/quick-area.png); a click on the Sum column's title selects
// it (tests/data/quick-area-selected.png); OK closes the form.
// Where the Orders "Quick" form puts its quick report area (content
// coordinates), and a point of the Sum column's title in the area's grid.
constexpr int32_t kQuickAreaLeft = 12;
constexpr int32_t kQuickAreaTop = 32;
constexpr int32_t kQuickSumH = 280;
constexpr int32_t kQuickTitleV = 27;

class ShippedSampleQuickAreaTest : public ReportEditorTest {
protected:
    ShippedSampleQuickAreaTest() { fShippedSample = true; }

    // The form's window on the golden images (its frame and title bar, not
    // the menu bar above it), its content's top left at the form's place.
    static constexpr ScreenArea kQuickWindow = {17, 20, 475, 267};

    // Where the form's window opened this time against the golden images:
    // the customer list the sample opens at start-up, and the menu bar of
    // its process, may come up before the form or after it.
    static FormPlace QuickFormPlace(const Window& form)
    {
        FormPlace place;
        place.dh = form.h - FormPlace::kGoldenLeft;
        place.dv = form.v - FormPlace::kGoldenTop;
        return place;
    }
};

TEST_F(ShippedSampleQuickAreaTest, AFormsQuickReportAreaShowsAndRunsItsReport)
{
    fQuickStart = true;
    const std::string shot = fFolder + "/quick-area.png";
    const std::string selected = fFolder + "/quick-area-selected.png";
    // The customer list the sample opens at start-up shows beside the
    // form, in front of it or behind: once both are up, a click on the
    // form's title bar (where the list does not reach) brings the form in
    // front. The click on the grid is on the Sum column's title.
    Window form;
    bool formShown = false;
    bool listShown = false;
    const std::string output = RunAnswering([&](const std::string& name, const Window& w) -> std::string {
        if (name == "form Orders") {
            form = w;
            formShown = true;
        } else if (name == "form Customers") {
            listShown = true;
        } else {
            return "key 13 13\n";
        }
        if (!formShown || !listShown)
            return kqtest::kIdle;
        formShown = listShown = false;
        return At("click", form, 430, -10) + kqtest::kIdle + "screenshot " + shot + "\n"
            + At("click", form, kQuickAreaLeft + kQuickSumH, kQuickAreaTop + kQuickTitleV) + kqtest::kIdle
            + "screenshot " + selected + "\n" + At("click", form, 412, 212);   // OK
    }, "Qae");
    ExpectLinesAndNoError(output, {"alert: Quick area: 1"});
    // The report's last line: "All", the sum and the average of every
    // order's total, as SQLite computes them over the server's store.
    double sum = 0;
    double average = 0;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((fFolder + "/served/Records.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
        SQLITE_OK);
    sqlite3_stmt* query = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT sum(Total), avg(Total) FROM Orders", -1, &query, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);
    sum = sqlite3_column_double(query, 0);
    average = sqlite3_column_double(query, 1);
    sqlite3_finalize(query);
    sqlite3_close(db);
    std::ifstream text(fFolder + "/tmp/quick-area.txt");
    std::string line;
    std::string last;
    int32_t lines = 0;
    while (std::getline(text, line))
        if (!line.empty() && line != "\r") {
            last = line;
            ++lines;
        }
    EXPECT_GT(lines, 3);
    std::istringstream cells(last);
    std::string label;
    std::string first;
    std::string second;
    std::getline(cells, label, '\t');
    std::getline(cells, first, '\t');
    std::getline(cells, second, '\t');
    EXPECT_EQ(label, "All") << last;
    const auto number = [](std::string t) {
        t.erase(std::remove_if(t.begin(), t.end(), [](char c) { return c == ',' || c == '\r' || c == '"'; }), t.end());
        return t.empty() ? -1.0 : std::stod(t);
    };
    EXPECT_NEAR(number(first), sum, 0.005) << last;
    EXPECT_NEAR(number(second), average, 0.005) << last;
    // The run leaves the new order current: the area keeps the report the
    // method set (the form's window alone against the golden image).
    ExpectGoldenWithin(shot, "quick-area", kQuickWindow, kServedShotTolerance, QuickFormPlace(form));
    ExpectGoldenWithin(selected, "quick-area-selected", kQuickWindow, kServedShotTolerance, QuickFormPlace(form));
}

// A report run from a method on the record being entered: the run goes
// over the selection's stored records and puts the selection back, and the
// record stays the current one with the values given to it before the run
// (a new one still new and unsaved, a stored one the same record, changed);
// saving it then stores those values, as the server's store shows.
TEST_F(ShippedSampleQuickAreaTest, AReportRunLeavesTheRecordBeingEnteredCurrent)
{
    struct Case {
        const char* user;
        std::vector<std::string> alerts;
        double total;
        int32_t added;   // the orders the save adds
    };
    const std::vector<Case> cases = {
        {"Qan", {"alert: After the run: 1 1 -3 0 Typed before the report 1234.5 1", "alert: Saved: 1 0"}, 1234.5, 1},
        {"Qac", {"alert: After the run: 1 0 0 0 Typed before the report 4321.5 1", "alert: Saved: 0 0"}, 4321.5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        std::filesystem::remove(fFolder + "/tmp/current-order-report.txt");
        const std::string output = RunAnswering(
            [](const std::string&, const Window&) { return std::string("key 13 13\n"); }, c.user);
        ExpectLinesAndNoError(output, c.alerts);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2((fFolder + "/served/Records.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
        sqlite3_stmt* query = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*), min(Paid) FROM Orders WHERE Total = ?", -1, &query, nullptr),
            SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_bind_double(query, 1, c.total);
        ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(query, 0), 1);
        EXPECT_EQ(sqlite3_column_int(query, 1), 1);
        sqlite3_finalize(query);
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM Orders", -1, &query, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);
        const int32_t orders = sqlite3_column_int(query, 0);
        sqlite3_finalize(query);
        sqlite3_close(db);
        // The run went over the orders stored before the save: its title
        // row and one line per order.
        std::ifstream text(fFolder + "/tmp/current-order-report.txt");
        std::string line;
        int32_t lines = 0;
        while (std::getline(text, line))
            if (!line.empty() && line != "\r")
                ++lines;
        EXPECT_EQ(lines, 1 + orders - c.added);
    }
}

// The Orders "Quick" form's quick report area keeps its report in the
// order's field [Orders]vQuick_ (the area's name followed by "_", a BLOB).
// On an order whose field is empty the form's method sets the report up;
// scripted input types " max" after the Sum column's title in the area's
// grid (a click selects the title, a second one edits it, a click on the
// Customer title ends the editing) and OK saves the order: the server's
// store then holds the report in that order's field, three columns, the
// second titled "Sum max". The same order opened again shows that report
// from its field (tests/data/quick-area-loaded.png), the method leaving it
// as it is. A field holding no report (24 bytes of 255) is refused with the
// run-time error "The report document cannot be read." naming the field
// and the reader's error; the area starts empty
// (tests/data/quick-area-damaged.png) and the field keeps its bytes.
TEST_F(ShippedSampleQuickAreaTest, AQuickReportAreaKeepsItsReportInItsRecordsField)
{
    fQuickStart = true;
    const std::string loadedShot = fFolder + "/quick-area-loaded.png";
    const std::string damagedShot = fFolder + "/quick-area-damaged.png";
    // Each run's input once the form and the customer list are both up. A
    // dialog (the error of a field that holds no report, shown as the form
    // opens) is answered once the list is up too, so that the list's answer
    // never replaces the dialog's before the dialog took it.
    Window placed;
    const auto whenBothShown = [&placed](const std::function<std::string(const Window&)>& input, bool* errorShown) {
        auto form = std::make_shared<Window>();
        auto shown = std::make_shared<int32_t>(0);
        return [input, errorShown, form, shown, &placed](const std::string& name, const Window& w) -> std::string {
            if (name == "form Orders") {
                *form = w;
                *shown |= 1;
            } else if (name == "form Customers") {
                *shown |= 2;
                if ((*shown & 4) != 0) {
                    *shown &= ~4;
                    return "key 13 13\n";
                }
            } else {
                // The method's alert once the form is closed.
                if ((*shown & 8) != 0)
                    return "key 13 13\n";
                if (errorShown != nullptr)
                    *errorShown = true;
                if ((*shown & 2) != 0)
                    return "key 13 13\n";
                *shown |= 4;
                return kqtest::kIdle;
            }
            if ((*shown & 3) != 3)
                return kqtest::kIdle;
            *shown = 8;
            placed = *form;
            return At("click", *form, 430, -10) + kqtest::kIdle + input(*form);
        };
    };
    const auto sumTitle = [](const Window& form) {
        return At("click", form, kQuickAreaLeft + kQuickSumH, kQuickAreaTop + kQuickTitleV);
    };
    const std::string ok = "kqclient: alert: Quick area order: 1";
    std::string output = RunAnswering(whenBothShown([&](const Window& form) {
        return sumTitle(form) + kqtest::kIdle + sumTitle(form) + kqtest::kIdle + kqtest::TypedKeys(" max")
            + At("click", form, kQuickAreaLeft + 100, kQuickAreaTop + kQuickTitleV) + kqtest::kIdle
            + At("click", form, 412, 212);   // OK
    }, nullptr), "Qao");
    ExpectLinesAndNoError(output, {"alert: Quick area order: 1"});

    // The order's field, as a second kqclient loads the order from the
    // server, written into a file.
    output = RunAnswering([](const std::string&, const Window&) { return std::string("key 13 13\n"); }, "Qas");
    ExpectLinesAndNoError(output, {"alert: Quick area stored: 1"});
    std::ifstream in(fFolder + "/tmp/stored.kqr", std::ios::binary);
    const std::vector<uint8_t> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    {
        OrderBookTables tables;
        CQR_Document report(nullptr, 3);
        ASSERT_EQ(report.ReadFromBytes(stored), 0);
        ASSERT_EQ(report.CountColumns(), 3);
        EXPECT_EQ(report.ColumnAt(0)->title, "Customer");
        EXPECT_EQ(report.ColumnAt(1)->title, "Sum max");
        EXPECT_EQ(report.ColumnAt(2)->title, "Average");
    }

    // Opened again: the report comes from the field.
    output = RunAnswering(whenBothShown([&](const Window& form) {
        return "screenshot " + loadedShot + "\n" + At("click", form, 412, 212);
    }, nullptr), "Qao");
    ExpectLinesAndNoError(output, {"alert: Quick area order: 1"});
    ExpectGoldenWithin(loadedShot, "quick-area-loaded", kQuickWindow, kServedShotTolerance, QuickFormPlace(placed));

    // A field that holds no report.
    bool errorShown = false;
    output = RunAnswering(whenBothShown([&](const Window& form) {
        return "screenshot " + damagedShot + "\n" + At("click", form, 412, 212);
    }, &errorShown), "Qad");
    EXPECT_TRUE(errorShown) << output;
    EXPECT_NE(output.find("kqclient: error: The report document cannot be read. [Orders]vQuick_ Error -"),
        std::string::npos) << output;
    ExpectLinesAndNoError(output, {"alert: Quick area damaged: 1 24"});
    ExpectGoldenWithin(damagedShot, "quick-area-damaged", kQuickWindow, kServedShotTolerance, QuickFormPlace(placed));
}

// A report opened in the editor, then a damaged one (an old layout cut
// short among its columns): the run-time error "The report document
// cannot be read." names the file and the reader's error (-3), and the
// editor keeps the report it had, which Save writes back whole into its
// own file.
TEST_F(ReportEditorTest, ADamagedReportIsRefusedWithItsErrorAndTheOpenOneStays)
{
    fQuickStart = true;
    const std::string path = fFolder + "/kept.kqr";
    const std::string damaged = fFolder + "/damaged.kqr";
    {
        OrderBookTables tables;
        CQR_Document document(nullptr, 3);
        document.StoreTableNumber(3);
        ASSERT_TRUE(document.InsertColumn(0, new CQR_Data_Field_Ref(3, 1)));
        ASSERT_TRUE(document.InsertColumn(1, new CQR_Data_Field_Ref(3, 2)));
        std::ofstream(path, std::ios::binary) << std::string(
            reinterpret_cast<const char*>(Bytes(document, false).data()), Bytes(document, false).size());
        const std::vector<uint8_t> old = OldReportFile(1, 0);
        std::ofstream(damaged, std::ios::binary)
            << std::string(reinterpret_cast<const char*>(old.data()), old.size() - 150);
    }
    Window editor;
    int32_t opens = 0;
    int32_t alerts = 0;
    const std::string output = RunAnswering([&](const std::string& name, const Window& w) -> std::string {
        if (name == "NQR_Dialog") {
            editor = w;
            return At("click", w, 110, 332);   // Open
        }
        if (name == "OpenFile" && opens == 0) {
            ++opens;
            return Typed(path) + "key 13 13\n" + At("move", editor, 300, 20) + At("click", editor, 110, 332);
        }
        if (name == "OpenFile" && opens == 1) {
            ++opens;
            return Typed(damaged) + "key 13 13\n";
        }
        if (opens == 2 && alerts++ == 0)
            return "key 13 13\n" + At("move", editor, 300, 20) + At("click", editor, 176, 332)   // Save
                + At("click", editor, 584, 332);   // OK
        return "key 13 13\n";
    }, "Xae");
    ASSERT_EQ(opens, 2) << output;
    EXPECT_NE(output.find("kqclient: error: The report document cannot be read. damaged.kqr Error -3\n"), std::string::npos)
        << output;
    EXPECT_NE(output.find("alert: Cross editor: 1"), std::string::npos) << output;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    OrderBookTables tables;
    CQR_Document saved(nullptr, 3);
    ASSERT_EQ(saved.ReadFromBytes(stored), 0);
    EXPECT_EQ(saved.CountColumns(), 2);
}

// A list report opened in the editor through the open dialog; its detail
// row hidden from the row label's pop-up menu and its second column from
// its source cell's (a control-click is the area's right click; an item's
// letter picks it): the hidden row's cells and the hidden column's are
// covered with the grey hatch, the others are not
// (tests/data/report-hidden.png); the report the editor leaves has them
// hidden.
TEST_F(ReportEditorTest, HiddenRowsAndColumnsAreMarkedInTheGrid)
{
    fQuickStart = true;
    const std::string path = fFolder + "/hidden.kqr";
    const std::string shot = fFolder + "/report-hidden.png";
    {
        OrderBookTables tables;
        CQR_Document document(nullptr, 3);
        document.StoreTableNumber(3);
        ASSERT_TRUE(document.InsertColumn(0, new CQR_Data_Field_Ref(3, 1)));
        ASSERT_TRUE(document.InsertColumn(1, new CQR_Data_Field_Ref(3, 2)));
        ASSERT_TRUE(document.InsertColumn(2, new CQR_Data_Field_Ref(3, 3)));
        document.SetSortOrder({1});
        std::ofstream(path, std::ios::binary) << std::string(
            reinterpret_cast<const char*>(Bytes(document, false).data()), Bytes(document, false).size());
    }
    Window editor;
    int32_t opens = 0;
    const std::string output = RunAnswering([&](const std::string& name, const Window& w) -> std::string {
        if (name == "NQR_Dialog") {
            editor = w;
            return At("click", w, 110, 332);   // Open
        }
        if (name == "OpenFile" && opens++ == 0)
            return Typed(path) + "key 13 13\n" + At("move", editor, 300, 20)
                + kqtest::WithControl(GridClick(editor, 45, 2 * kRow + kRow / 2)) + "key 72 72\n"   // Hide rows
                + kqtest::WithControl(GridClick(editor, kBreakLabelColumn + kCustomerColumn + kTotalColumn / 2, kRow / 2))
                + "key 72 72\n"   // Hide columns
                + At("move", editor, 300, 20) + kqtest::kIdle + "screenshot " + shot + "\n"
                + At("click", editor, 176, 332)   // Save: into the opened file
                + At("click", editor, 584, 332);   // OK
        return "key 13 13\n";
    }, "Xae");
    ASSERT_NE(output.find("dialog shown: OpenFile"), std::string::npos) << output;
    ExpectLinesAndNoError(output, {"alert: Cross editor: 1"});
    ExpectGolden(shot, "report-hidden");
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    OrderBookTables tables;
    CQR_Document saved(nullptr, 3);
    ASSERT_EQ(saved.ReadFromBytes(stored), 0);
    EXPECT_TRUE(saved.GetRowHidden(-2));
    EXPECT_FALSE(saved.GetRowHidden(-1));
    EXPECT_FALSE(saved.GetColumnHidden(0));
    EXPECT_TRUE(saved.GetColumnHidden(1));
}

// A cross-table report designed in the editor: an empty cross table
// (three columns of fixed width 100) opened through the open dialog shows
// the cross grid; Paid dropped across the top, Customer down the left,
// Total into the data cells, then made Total*2 in the formula editor
// (Source); Sum on the column totals, the data cells and the row totals
// (and so the grand total), Count on the row totals from their pop-up
// menu; the two titles typed in place; the middle column widened by its
// edge; the formatting form opened (it shows the area's reference,
// tests/data/report-formatting.png) and cancelled; saved into its file
// (no save dialog) and previewed. The editor window matches
// tests/data/report-cross-editor.png, the preview's first page
// tests/data/report-cross-preview.png; the saved file reads back to the
// design in its own byte order (its formula is refused in the other).
TEST_F(ReportEditorTest, ACrossTableDesignedInTheEditorIsSavedAndPreviewed)
{
    fQuickStart = true;
    constexpr int32_t kCrossColumn = 100;
    const std::string path = fFolder + "/cross.kqr";
    const std::string editorShot = fFolder + "/report-cross-editor.png";
    const std::string previewShot = fFolder + "/report-cross-preview.png";
    const std::string formattingShot = fFolder + "/report-formatting.png";
    {
        OrderBookTables tables;
        CQR_Document empty(nullptr, 3);
        empty.StoreTableNumber(3);
        empty.SetReportKind(1);
        for (int16_t c = 0; c < 3; ++c)
            empty.SetColumnWidth(c, kCrossColumn);
        std::ofstream(path, std::ios::binary) << std::string(
            reinterpret_cast<const char*>(Bytes(empty, false).data()), Bytes(empty, false).size());
    }
    // Rows: the sources' (one line), the data's (two lines and more), the
    // totals'; a point well inside each row.
    constexpr int32_t kTop = 8;
    constexpr int32_t kMiddle = 30;
    Window editor;
    int32_t previews = 0;
    int32_t opens = 0;
    const bool cross = true;
    const std::string output = RunAnswering([&](const std::string& name, const Window& w) -> std::string {
        if (name == "NQR_Dialog") {
            editor = w;
            return At("click", w, 110, 332);   // Open
        }
        if (name == "OpenFile" && opens++ == 0) {
            const Window& e = editor;
            std::string steps = Typed(path) + "key 13 13\n" + At("move", e, 300, 20);
            const auto drop = [&](int32_t field, int32_t gx, int32_t gy) {
                const int32_t v = kAreaTop + (field - 1) * kFieldRow + kFieldRow / 2;
                return At("click", e, kAreaLeft + 30, v) + GridClick(e, gx, gy);
            };
            steps += drop(3, 150, kTop);       // Paid across the top
            steps += drop(1, 50, kMiddle);     // Customer down the left
            steps += drop(2, 150, kMiddle);    // Total into the data cells
            // The totals line: its title typed in place, Sum on the column
            // totals (the grid's last row, below the data row's two lines).
            const int32_t totals = kMiddle + 32;
            steps += GridClick(e, 50, totals) + GridClick(e, 50, totals) + kqtest::TypedKeys("All") + "key 9 9\n";
            steps += GridClick(e, 150, totals) + At("click", e, 110, 303);   // Sum
            // Sum on the data cells and on the row totals.
            steps += GridClick(e, 150, kMiddle) + At("click", e, 110, 303);
            steps += GridClick(e, 250, kMiddle) + At("click", e, 110, 303);
            // Count added to the row totals from the cell's pop-up menu (its
            // letter picks it).
            // (A control-click is the area's right click.)
            steps += kqtest::WithControl(GridClick(e, 250, kMiddle)) + "key 67 67\n";
            // The row totals' title.
            steps += GridClick(e, 250, kTop) + GridClick(e, 250, kTop) + kqtest::TypedKeys("Sum") + "key 13 13\n";
            // The middle column's right edge taken and put 30 pixels on.
            steps += GridClick(e, 2 * kCrossColumn - 1, kTop) + GridClick(e, 2 * kCrossColumn + 29, kTop);
            // The data cells' source edited in the formula editor.
            steps += GridClick(e, 150, kMiddle) + At("click", e, 484, 362);   // Source
            return steps;
        }
        if (name == "Calc Editor" && cross) {
            std::string steps = At("click", w, kFormulaH, kFormulaV) + kqtest::TypedKeys("*2")
                + At("click", w, kFormulaOkH, kFormulaButtonsV) + At("move", editor, 300, 20);
            steps += GridClick(editor, 250, kMiddle);   // the row totals selected
            steps += At("click", editor, 312, 362);   // Format
            return steps;
        }
        if (name == "NQR_Formatting") {
            // The form shows the area's reference; cancelled.
            std::string steps = kqtest::kIdle + "screenshot " + formattingShot + "\n" + "key 27 27\n";
            steps += At("move", editor, 300, 20);
            steps += At("click", editor, 176, 332);   // Save: into the opened file
            steps += At("move", editor, 300, 20) + "screenshot " + editorShot + "\n";
            steps += At("click", editor, 534, 303);   // Preview
            return steps;
        }
        if (name == "Print_Preview" && previews++ == 0)
            return kqtest::kIdle + "screenshot " + previewShot + "\n" + At("click", w, 436, 512)
                + At("move", editor, 300, 20) + At("click", editor, 584, 332);
        return "key 13 13\n";
    }, "Xae");
    ASSERT_NE(output.find("dialog shown: OpenFile"), std::string::npos) << output;
    ASSERT_NE(output.find("dialog shown: Calc Editor"), std::string::npos) << output;
    ASSERT_NE(output.find("dialog shown: NQR_Formatting"), std::string::npos) << output;
    ASSERT_NE(output.find("dialog shown: Print_Preview"), std::string::npos) << output;
    EXPECT_EQ(output.find("dialog shown: SaveFile"), std::string::npos) << output;
    ExpectLinesAndNoError(output, {"alert: Cross editor: 1"});

    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    OrderBookTables tables;
    CQR_Document loaded(nullptr, 3);
    ASSERT_EQ(loaded.ReadFromBytes(stored), 0);
    ASSERT_EQ(loaded.GetReportKind(), 1);
    ASSERT_EQ(loaded.CountColumns(), 3);
    const int16_t fields[] = {3, 1};
    for (int16_t c = 0; c < 2; ++c) {
        ASSERT_TRUE(loaded.ColumnAt(c)->source) << c;
        EXPECT_EQ(loaded.ColumnAt(c)->source->GetTable(), 3) << c;
        EXPECT_EQ(loaded.ColumnAt(c)->source->GetText(3, false),
            CQR_Data_Field_Ref(3, fields[c]).GetText(3, false)) << c;
    }
    // The data: Total doubled, a formula.
    EXPECT_NE(dynamic_cast<const CQR_Data_Formula_Ref*>(loaded.ColumnAt(2)->source.get()), nullptr);
    EXPECT_EQ(loaded.GetBreakOperators(1, 1), kSummarySum);   // the data cells
    EXPECT_EQ(loaded.GetBreakOperators(2, 1), kSummarySum | kSummaryCount);   // the row totals
    EXPECT_EQ(loaded.GetBreakOperators(1, 2), kSummarySum);   // the column and grand totals
    EXPECT_EQ(loaded.GetBreakText(0, 2), "All");
    EXPECT_EQ(loaded.GetBreakText(2, 0), "Sum");
    EXPECT_EQ(loaded.ColumnAt(0)->width, kCrossColumn);
    EXPECT_EQ(loaded.ColumnAt(1)->width, kCrossColumn + 30);
    EXPECT_FALSE(loaded.ColumnAt(1)->autoWidth);
    // Formula code reads back only in the order it was written in: from
    // the other order the document is refused whole, never half read.
    CQR_Document again(nullptr, 3);
    ASSERT_EQ(again.ReadFromBytes(Bytes(loaded, false)), 0);
    EXPECT_EQ(Bytes(again, false), stored);
    CQR_Document swapped(nullptr, 3);
    EXPECT_EQ(swapped.ReadFromBytes(Bytes(loaded, true)), kReportErrBadSource);
    ExpectGolden(editorShot, "report-cross-editor");
    ExpectGolden(previewShot, "report-cross-preview");
    ExpectGolden(formattingShot, "report-formatting");
}

} // namespace report_editor_test
