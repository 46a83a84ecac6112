// The list builder over a report document: a report designed through the
// grid (two fields dropped, a break, Sum set on the subtotal and the grand
// total, a title typed in place, saved) reads back from its file to the
// same document in either byte order; the grid's rows, hit test, drop
// positions, resizing and the column, style and file commands.
#include "report/editor/CQR_BuilderListView.h"

#include "report/CQR_Data_Ref.h"
#include "report/editor/ReportDocumentFile.h"
#include "report/editor/ReportFormatDialogs.h"
#include "report/tests/ReportTestStructure.h"

#include "framework/graphics/VOffscreenPainter.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Answers the file dialogs with the paths it is given, in turn.
class ScriptedChooser final : public ReportFileChooser {
public:
    std::vector<std::string> answers;
    bool ChooseReportToOpen(std::string* path) override { return Next(path); }
    bool ChooseReportToSave(const std::string&, std::string* path) override { return Next(path); }

private:
    bool Next(std::string* path)
    {
        if (answers.empty())
            return false;
        *path = answers.front();
        answers.erase(answers.begin());
        return !path->empty();
    }
};

// Measures by the font's size: a character a third of it wide, a line 5
// more than it high; the interface font 5 a character and 13 a line.
class SizeMeasurer final : public CQR_TextMeasurer {
public:
    int32_t TextWidth(const std::string& text, const CQR_FontInfo& font) override
    {
        return int32_t(text.size()) * (font.size / 3);
    }
    int32_t LineHeight(const CQR_FontInfo& font) override { return font.size + 5; }
    int32_t InterfaceTextWidth(const std::string& text) override { return 5 * int32_t(text.size()); }
    int32_t InterfaceLineHeight() override { return 13; }
};

class BuilderListViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/kq-builder-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        fFolder = folder;
        SetReportFileChooser(&fChooser);
    }
    void TearDown() override
    {
        SetReportFileChooser(nullptr);
        std::string command = "rm -rf '" + fFolder + "'";
        (void)std::system(command.c_str());
    }

    static std::vector<uint8_t> Bytes(const CQR_Document& doc)
    {
        std::vector<uint8_t> bytes;
        EXPECT_EQ(doc.WriteToBytes(&bytes), 0);
        return bytes;
    }

    // The design done through the grid as a user does it.
    void Design(CQR_BuilderListView& view)
    {
        // Two fields dropped right of the last column.
        ASSERT_TRUE(view.DropSource(view.FindDropPosition(view.TotalWidth() + 5), new CQR_Data_Field_Ref(1, 1)));
        ASSERT_TRUE(view.DropSource(view.FindDropPosition(view.TotalWidth() + 5), new CQR_Data_Field_Ref(1, 2)));
        ASSERT_EQ(view.ColumnCount(), 3);
        // A break on the first column (the sort order editor's answer).
        view.Document()->SetSortOrder({1});
        ASSERT_EQ(view.RowCount(), 5);
        // Sum on the second column's subtotal and grand total.
        view.SetSelection({2, 2, 3, 4});
        ASSERT_TRUE(view.IsCommandEnabled(kCmdSum));
        ASSERT_TRUE(view.DoCommand(kCmdSum, 1));
        // The title typed in place.
        view.SelectCell(2, 1);
        ASSERT_TRUE(view.BeginCellEdit());
        view.SetEditText("Amount");
        view.EndCellEdit();
    }

    ReportTestStructure fStructure;
    ScriptedChooser fChooser;
    std::string fFolder;
    SizeMeasurer fMeasurer;
};

TEST_F(BuilderListViewTest, DesignedReportReadsBackInEitherByteOrder)
{
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "this machine's order");
        CQR_Document doc(nullptr, 1);
        ReportDocumentFile file(&doc);
        file.SetBigEndian(bigEndian);
        CQR_BuilderListView view(&doc, &file, &fMeasurer);
        Design(view);
        EXPECT_EQ(doc.GetBreakOperators(1, 0), kSummarySum);
        EXPECT_EQ(doc.GetBreakOperators(1, 1), kSummarySum);
        EXPECT_EQ(doc.GetBreakOperators(0, 0), 0);
        EXPECT_EQ(doc.ColumnAt(1)->title, "Amount");
        EXPECT_TRUE(doc.IsModified());
        const std::string path = fFolder + (bigEndian ? "/big.kqr" : "/here.kqr");
        fChooser.answers = {path};
        ASSERT_TRUE(view.DoCommand(kCmdSaveReport));
        ASSERT_EQ(view.LastFileError(), 0);
        EXPECT_EQ(file.Path(), path);
        EXPECT_FALSE(doc.IsModified());

        // The file holds the document in the order asked for, and the two
        // orders differ.
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<uint8_t> expected;
        std::vector<uint8_t> other;
        ASSERT_EQ(doc.WriteToBytes(&expected, bigEndian), 0);
        ASSERT_EQ(doc.WriteToBytes(&other, !bigEndian), 0);
        EXPECT_EQ(stored, expected);
        EXPECT_NE(stored, other);

        CQR_Document loaded(nullptr, 1);
        ReportDocumentFile loadedFile(&loaded);
        ASSERT_EQ(loadedFile.LoadFromFile(path), 0);
        EXPECT_EQ(Bytes(loaded), Bytes(doc));
        EXPECT_EQ(loaded.GetSortOrder(), std::vector<int16_t>{1});
        EXPECT_EQ(loaded.GetBreakOperators(1, 0), kSummarySum);
    }
}

TEST_F(BuilderListViewTest, SaveAsRevertAndCancelledChoices)
{
    CQR_Document doc(nullptr, 1);
    ReportDocumentFile file(&doc);
    CQR_BuilderListView view(&doc, &file, &fMeasurer);
    Design(view);
    const std::string first = fFolder + "/first.kqr";
    const std::string second = fFolder + "/second.kqr";
    // No choice: nothing written, the document stays modified.
    ASSERT_TRUE(view.DoCommand(kCmdSaveReport));
    EXPECT_EQ(view.LastFileError(), kReportFileNotChosen);
    EXPECT_TRUE(doc.IsModified());
    fChooser.answers = {first};
    ASSERT_TRUE(view.DoCommand(kCmdSaveReport));
    ASSERT_EQ(view.LastFileError(), 0);
    // Save As cancelled keeps the old file.
    ASSERT_TRUE(view.DoCommand(kCmdSaveReportAs));
    EXPECT_EQ(view.LastFileError(), kReportFileNotChosen);
    EXPECT_EQ(file.Path(), first);
    fChooser.answers = {second};
    ASSERT_TRUE(view.DoCommand(kCmdSaveReportAs));
    EXPECT_EQ(file.Path(), second);
    const std::vector<uint8_t> saved = Bytes(doc);
    // A change reverted.
    view.SetSelection({1, 1, 0, view.RowCount() - 1});
    ASSERT_TRUE(view.DoCommand(kCmdRemoveColumns));
    EXPECT_EQ(doc.CountColumns(), 1);
    EXPECT_TRUE(view.IsCommandEnabled(kCmdRevertReport));
    ASSERT_TRUE(view.DoCommand(kCmdRevertReport));
    ASSERT_EQ(view.LastFileError(), 0);
    EXPECT_EQ(Bytes(doc), saved);
    // Open chooses another file.
    ASSERT_TRUE(view.DoCommand(kCmdNewReport));
    EXPECT_EQ(doc.CountColumns(), 0);
    EXPECT_TRUE(file.Path().empty());
    fChooser.answers = {first};
    ASSERT_TRUE(view.DoCommand(kCmdOpenReport));
    ASSERT_EQ(view.LastFileError(), 0);
    EXPECT_EQ(doc.CountColumns(), 2);
}

TEST_F(BuilderListViewTest, DamagedFileLeavesTheDocumentWhole)
{
    CQR_Document doc(nullptr, 1);
    ReportDocumentFile file(&doc);
    CQR_BuilderListView view(&doc, &file, &fMeasurer);
    Design(view);
    const std::string good = fFolder + "/good.kqr";
    fChooser.answers = {good};
    ASSERT_TRUE(view.DoCommand(kCmdSaveReport));
    std::vector<uint8_t> bytes = Bytes(doc);
    const std::vector<uint8_t> before = bytes;
    const std::string damaged = fFolder + "/damaged.kqr";
    for (const size_t cut : {size_t(3), bytes.size() / 2, bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        {
            std::ofstream out(damaged, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(cut));
        }
        EXPECT_NE(file.LoadFromFile(damaged), 0);
        EXPECT_EQ(Bytes(doc), before);
        EXPECT_EQ(file.Path(), good);
    }
    EXPECT_EQ(file.LoadFromFile(fFolder + "/missing.kqr"), kReportFileNotRead);
}

TEST_F(BuilderListViewTest, GridRowsHitsAndDropPositions)
{
    CQR_Document doc(nullptr, 1);
    CQR_BuilderListView view(&doc, nullptr, &fMeasurer);
    // A new report: column 0 and rows 0 to 3.
    EXPECT_EQ(view.ColumnCount(), 1);
    EXPECT_EQ(view.RowCount(), 4);
    EXPECT_FALSE(view.IsCommandEnabled(kCmdRemoveColumns));
    EXPECT_EQ(view.FindDropPosition(5), 1);
    for (int16_t f = 1; f <= 3; ++f)
        ASSERT_TRUE(view.DropSource(view.ColumnCount(), new CQR_Data_Field_Ref(1, f)));
    doc.SetSortOrder({1, 2});
    EXPECT_EQ(view.RowCount(), 6);
    EXPECT_EQ(view.RowCode(3), 1);
    EXPECT_EQ(view.RowCode(5), -3);
    const int32_t left3 = view.ColumnLeft(3);
    const int32_t width3 = view.GetColumnWidth(3);
    struct Case {
        int32_t x;
        int32_t position;
    };
    for (const Case c : {Case{left3 + width3 / 2, -3}, Case{left3 + width3 - 4, 4}, Case{left3 + 2, 3},
             Case{view.TotalWidth() + 20, 4}, Case{3, 1}})
        EXPECT_EQ(view.FindDropPosition(c.x), c.position) << c.x;
    // A drop onto a column replaces its source.
    ASSERT_TRUE(view.DropSource(-3, new CQR_Data_Field_Ref(1, 4)));
    EXPECT_EQ(doc.CountColumns(), 3);
    struct HitCase {
        int32_t x;
        int32_t y;
        int32_t part;
        int32_t column;
        int32_t row;
    };
    const int32_t y1 = view.RowTop(1) + view.RowHeight(1) / 2;
    for (const HitCase h : {HitCase{left3 + 20, y1, kHitCell, 3, 1}, HitCase{left3 + 1, y1, kHitLeftEdge, 3, 1},
             HitCase{left3 + width3 - 1, y1, kHitRightEdge, 3, 1},
             HitCase{left3 + 20, view.RowTop(2), kHitTopEdge, 3, 2},
             HitCase{view.TotalWidth() + 1, 1, kHitNone, -1, -1}}) {
        const CQR_GridHit hit = view.HitTest(h.x, h.y);
        EXPECT_EQ(hit.part, h.part) << h.x << "," << h.y;
        EXPECT_EQ(hit.column, h.column);
        EXPECT_EQ(hit.row, h.row);
    }
    // Resizing: never below 10, stored as a fixed width.
    view.SetColumnWidth(2, 3);
    EXPECT_EQ(view.GetColumnWidth(2), 10);
    EXPECT_FALSE(doc.ColumnAt(1)->autoWidth);
    view.SetColumnWidth(2, 140);
    EXPECT_EQ(view.GetColumnWidth(2), 140);
    view.SelectCell(2, 0);
    ASSERT_TRUE(view.DoCommand(kCmdAutoWidth, 1));
    EXPECT_TRUE(doc.ColumnAt(1)->autoWidth);
    // Subtotal labels name the inner sort field first (no engine: empty).
    EXPECT_EQ(view.RowLabel(5), "Grand total");
    EXPECT_EQ(view.RowLabel(3).rfind("Total of", 0), 0u);
}

// The cells measure by their fonts: the source and label cells by the
// interface font's line + 3 (the labels' column as wide as its widest label
// + 4), a title by its lines in the title font + 3, the detail row by the
// data font's line + 3, a break row by its text's lines or its operators'
// bands; a column of automatic width as wide as the widest of its title,
// source name and format and its break lines' summary names beside the
// icon, + 4; a fixed width as set.
TEST_F(BuilderListViewTest, CellsMeasureByTheirFonts)
{
    CQR_Document doc(nullptr, 1);
    CQR_BuilderListView view(&doc, nullptr, &fMeasurer);
    ASSERT_TRUE(view.DropSource(view.ColumnCount(), new CQR_Data_Field_Ref(1, 1)));
    ASSERT_TRUE(view.DropSource(view.ColumnCount(), new CQR_Data_Field_Ref(1, 2)));
    doc.SetSortOrder({1});
    ASSERT_EQ(view.RowCount(), 5);
    // Nothing set: default fonts of 9 points (3 a character, 14 a line);
    // the widest summary name is "Average" (7 characters).
    const int32_t operators = 7 * 3 + 12 + 4;
    struct Case {
        const char* what;
        std::function<void()> change;
        int32_t row[5];
        int32_t column1;
    };
    const Case cases[] = {
        {"defaults", [] {}, {16, 17, 17, 17, 17}, operators},
        {"a long title in 12 points",
            [&doc] {
                doc.SetColumnTitle(0, "A much longer title");
                CQR_FontInfo font = doc.ColumnAt(0)->titleFont;
                font.size = 12;
                doc.ColumnAt(0)->titleFont = font;
                doc.Changed();
            },
            {16, 20, 17, 17, 17}, 19 * 4 + 4},
        {"a data font of 18 points",
            [&doc] {
                doc.ColumnAt(1)->dataFont.size = 18;
                doc.Changed();
            },
            {16, 20, 26, 17, 17}, 19 * 4 + 4},
        {"two operators on the subtotal, a two-line grand total text",
            [&doc] {
                doc.SetBreakOperators(0, 0, 1 | 2);
                doc.SetBreakText(1, 1, "Total\rof all");
                doc.Changed();
            },
            {16, 20, 26, 2 * 14 + 3, 2 * 14 + 3}, 19 * 4 + 4},
        {"a fixed width",
            [&doc] { doc.SetColumnWidth(0, 55); },
            {16, 20, 26, 2 * 14 + 3, 2 * 14 + 3}, 55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        for (int32_t r = 0; r < 5; ++r)
            EXPECT_EQ(view.RowHeight(r), c.row[r]) << "row " << r;
        EXPECT_EQ(view.GetColumnWidth(1), c.column1);
        EXPECT_EQ(view.GetColumnWidth(2), operators);
        // The labels' column: "Grand total" (11 characters) is the widest
        // without a source name.
        EXPECT_EQ(view.GetColumnWidth(0), 11 * 5 + 4);
    }
}

TEST_F(BuilderListViewTest, ColumnStyleAndOperatorCommands)
{
    CQR_Document doc(nullptr, 1);
    CQR_BuilderListView view(&doc, nullptr, &fMeasurer);
    for (int16_t f = 1; f <= 3; ++f)
        ASSERT_TRUE(view.DropSource(view.ColumnCount(), new CQR_Data_Field_Ref(1, f)));
    doc.SetColumnTitle(0, "a");
    doc.SetColumnTitle(1, "b");
    doc.SetColumnTitle(2, "c");
    const auto titles = [&doc] {
        return doc.ColumnAt(0)->title + doc.ColumnAt(1)->title + doc.ColumnAt(2)->title;
    };
    // Moving: only the first selected column, and the moved one selected.
    view.SetSelection({1, 2, 0, view.RowCount() - 1});
    EXPECT_FALSE(view.IsCommandEnabled(kCmdMoveColumnRight));
    ASSERT_TRUE(view.DoCommand(kCmdMoveColumnRight));
    EXPECT_EQ(titles(), "bac");
    EXPECT_EQ(view.Selection().firstColumn, 2);
    view.SetSelection({1, 1, 0, view.RowCount() - 1});
    EXPECT_FALSE(view.IsCommandEnabled(kCmdMoveColumnLeft));
    ASSERT_TRUE(view.DoCommand(kCmdMoveColumnLeft));
    EXPECT_EQ(titles(), "bac");
    view.SetSelection({3, 3, 0, view.RowCount() - 1});
    ASSERT_TRUE(view.DoCommand(kCmdMoveColumnRight));
    EXPECT_EQ(titles(), "bac");
    ASSERT_TRUE(view.DoCommand(kCmdMoveColumnLeft));
    EXPECT_EQ(titles(), "bca");
    EXPECT_EQ(view.Selection().firstRow, 0);
    // Bold and a size on the title row; plain clears.
    view.SetSelection({0, 0, 1, 1});
    ASSERT_TRUE(view.DoCommand(kCmdBold, 1));
    ASSERT_TRUE(view.DoCommand(kCmdFontSizeFirst + 12));
    for (int16_t c = 0; c < 3; ++c) {
        EXPECT_EQ(doc.ColumnAt(c)->titleFont.style, 1);
        EXPECT_EQ(doc.ColumnAt(c)->titleFont.size, 12);
        EXPECT_EQ(doc.ColumnAt(c)->dataFont.style, 0);
    }
    ASSERT_TRUE(view.DoCommand(kCmdPlain));
    EXPECT_EQ(doc.ColumnAt(0)->titleFont.style, 0);
    // Operators: set and cleared bit by bit, only on break cells.
    view.SetSelection({1, 1, 1, 3});
    ASSERT_TRUE(view.DoCommand(kCmdCount, 1));
    ASSERT_TRUE(view.DoCommand(kCmdMaximum, 1));
    ASSERT_TRUE(view.DoCommand(kCmdStandardDeviation, 1));
    EXPECT_EQ(doc.GetBreakOperators(0, 0), 16 | 8 | 32);
    ASSERT_TRUE(view.DoCommand(kCmdMaximum, 0));
    EXPECT_EQ(doc.GetBreakOperators(0, 0), 16 | 32);
    // Two operators: two bands of the break font's line (14, above the
    // icon's 12), + 3.
    EXPECT_EQ(view.RowHeight(3), 2 * 14 + 3);
    // With whole rows selected the hide command hides the rows.
    view.SetSelection({0, 0, 2, 2});
    ASSERT_TRUE(view.DoCommand(kCmdHideColumns, 1));
    EXPECT_TRUE(doc.GetRowHidden(-2));
    EXPECT_FALSE(doc.ColumnAt(0)->hidden);
    // Removing whole columns from the last to the first.
    view.SetSelection({1, 2, 0, view.RowCount() - 1});
    ASSERT_TRUE(view.DoCommand(kCmdRemoveColumns));
    EXPECT_EQ(doc.CountColumns(), 1);
    EXPECT_TRUE(view.Selection().Empty());
    // A bad rectangle is ignored.
    view.SetSelection({5, 9, 0, 0});
    EXPECT_TRUE(view.Selection().Empty());
}

} // namespace

namespace {

// The break spacing command takes whole subtotal rows only; the spacing is
// every column's and goes through the file; heights convert between units.
TEST_F(BuilderListViewTest, BreakSpacingRowsAndHeightUnits)
{
    CQR_Document doc(nullptr, 1);
    CQR_BuilderListView view(&doc, nullptr, &fMeasurer);
    Design(view);
    struct Case {
        CQR_Selection selection;
        bool enabled;
    };
    const Case cases[] = {
        {{0, 0, 3, 3}, true},    // the subtotal row by its label
        {{0, 2, 3, 3}, true},
        {{1, 1, 3, 3}, false},   // one cell of it
        {{0, 0, 1, 1}, false},   // the title row
        {{0, 0, 4, 4}, false},   // the grand total
        {{0, 0, 3, 4}, false},
        {{}, false},
    };
    for (const Case& c : cases) {
        view.SetSelection(c.selection);
        EXPECT_EQ(view.IsCommandEnabled(kCmdBreakSpacing), c.enabled) << c.selection.firstColumn << c.selection.lastRow;
    }
    const int32_t changes = doc.GetChangeCount();
    doc.SetBreakSpacing(0, -50);
    EXPECT_GT(doc.GetChangeCount(), changes);
    doc.SetBreakSpacing(5, 12);   // no such level: nothing
    CQR_Document again(nullptr, 1);
    ASSERT_EQ(again.ReadFromBytes(Bytes(doc)), 0);
    EXPECT_EQ(again.GetBreakSpacing(0), -50);
    EXPECT_EQ(again.ColumnAt(1)->breakLines.at(0).spacing, -50);
    EXPECT_EQ(again.GetBreakSpacing(7), 0);

    // 1 cm is 28.35 points, stored as 28.
    EXPECT_EQ(CQR_DialHeadersFooters::UnitsToPoints(1, 1.0), 28);
    EXPECT_EQ(CQR_DialHeadersFooters::UnitsToPoints(2, 0.5), 36);
    EXPECT_EQ(CQR_DialHeadersFooters::UnitsToPoints(0, 40.4), 40);
    EXPECT_EQ(CQR_DialHeadersFooters::UnitsToPoints(0, -3), 0);
    EXPECT_EQ(CQR_DialHeadersFooters::UnitsToPoints(2, 1e9), 32767);
    EXPECT_DOUBLE_EQ(CQR_DialHeadersFooters::PointsToUnits(2, 36), 0.5);
    EXPECT_DOUBLE_EQ(CQR_DialHeadersFooters::PointsToUnits(1, 72), 2.54);
    EXPECT_DOUBLE_EQ(CQR_DialHeadersFooters::PointsToUnits(0, 25), 25);
}

} // namespace

namespace {

// The selection's borders: where the cells differ the entry is mixed, and
// a mixed entry given back leaves each cell's own; inner rows apply to the
// detail and subtotal rows, inner columns never.
TEST_F(BuilderListViewTest, SelectionBordersMergeAndKeepMixedLines)
{
    CQR_Document doc(nullptr, 1);
    CQR_BuilderListView view(&doc, nullptr, &fMeasurer);
    Design(view);
    doc.ColumnAt(0)->dataBorders.entries[kEdgeBottom] = {4, 0x0000FF};
    doc.ColumnAt(1)->dataBorders.entries[kEdgeBottom] = {2, 0};
    view.SetSelection({1, 2, 2, 2});   // both detail cells
    CQR_BorderSet set;
    ASSERT_TRUE(view.GetSelectionBorders(&set));
    EXPECT_EQ(set.entries[kEdgeBottom].line, kLineMixed);
    EXPECT_EQ(set.entries[kEdgeTop], doc.ColumnAt(0)->dataBorders.entries[kEdgeTop]);
    set.entries[kEdgeTop] = {3, 0x00FF00};
    const int32_t changes = doc.GetChangeCount();
    view.SetSelectionBorders(set);
    EXPECT_GT(doc.GetChangeCount(), changes);
    for (int16_t c = 0; c < 2; ++c)
        EXPECT_EQ(doc.ColumnAt(c)->dataBorders.entries[kEdgeTop], (CQR_BorderEntry{3, 0x00FF00}));
    EXPECT_EQ(doc.ColumnAt(0)->dataBorders.entries[kEdgeBottom], (CQR_BorderEntry{4, 0x0000FF}));
    EXPECT_EQ(doc.ColumnAt(1)->dataBorders.entries[kEdgeBottom], (CQR_BorderEntry{2, 0}));
    EXPECT_EQ(doc.ColumnAt(0)->titleBorders.entries[kEdgeTop], (CQR_BorderEntry{}));

    struct Case {
        CQR_Selection selection;
        bool horizontal;
    };
    const Case cases[] = {
        {{1, 1, 2, 2}, true},   // detail
        {{1, 1, 3, 3}, true},   // subtotal
        {{1, 1, 1, 1}, false},  // title
        {{1, 2, 4, 4}, false},  // grand total
        {{0, 0, 1, 2}, true},
        {{1, 1, 0, 0}, true},   // a whole column
    };
    for (const Case& c : cases) {
        view.SetSelection(c.selection);
        bool vertical = true;
        bool horizontal = false;
        ASSERT_TRUE(view.GetSelectionFlags(&vertical, &horizontal));
        EXPECT_FALSE(vertical);
        EXPECT_EQ(horizontal, c.horizontal) << c.selection.firstRow << c.selection.lastRow;
    }
    CQR_BorderSet mixed;
    BorderSetInitMixed(&mixed);
    CQR_BorderSet hairlines;
    BorderSetInitDefault(&hairlines);
    CQR_BorderSet merged = hairlines;
    BorderSetMerge(&merged, hairlines);
    EXPECT_EQ(merged, hairlines);
    merged.entries[kEdgeLeft] = {0, 0};
    BorderSetMerge(&merged, hairlines);
    EXPECT_EQ(merged.entries[kEdgeLeft], mixed.entries[kEdgeLeft]);
    EXPECT_EQ(merged.entries[kEdgeRight], hairlines.entries[kEdgeRight]);
}

} // namespace

namespace {

// The grid's cells by their rows: which class each row's cell is, what it
// gives and takes as its text and style; drawn with a real offscreen
// painter, the cells of a hidden row and of a hidden column carry the
// grey hatch and no other cell does, and a title cell with an alternate
// colour is split between its two colours.
TEST_F(BuilderListViewTest, CellsOfEachRowAndTheirDrawing)
{
    CQR_Document doc(nullptr, 1);
    CQR_BuilderListView view(&doc, nullptr, &fMeasurer);
    for (int16_t f = 1; f <= 2; ++f)
        ASSERT_TRUE(view.DropSource(view.ColumnCount(), new CQR_Data_Field_Ref(1, f)));
    doc.SetSortOrder({1});
    ASSERT_EQ(view.RowCount(), 5);
    struct Case {
        int32_t row;
        bool takesText;
        bool styled;
    };
    for (const Case c : {Case{0, false, false}, Case{1, true, true}, Case{2, true, true}, Case{3, true, true},
             Case{4, true, true}}) {
        SCOPED_TRACE("row " + std::to_string(c.row));
        CQR_BLVCell* cell = view.CellAt(2, c.row);
        ASSERT_NE(cell, nullptr);
        const std::string text = "t" + std::to_string(c.row);
        EXPECT_EQ(cell->SetText(doc, 2, c.row, text), c.takesText);
        EXPECT_EQ(view.GetText(2, c.row), c.takesText ? text : std::string());
        CQR_FontInfo font;
        EXPECT_EQ(cell->GetStyle(doc, 2, c.row, &font), c.styled);
        // The row label cells take nothing either.
        EXPECT_FALSE(view.CellAt(0, c.row)->SetText(doc, 0, c.row, "x"));
    }
    EXPECT_EQ(doc.GetColumnTitle(1), "t1");
    EXPECT_EQ(doc.GetColumnFormat(1), "t2");
    EXPECT_EQ(doc.GetBreakText(1, 0), "t3");
    EXPECT_EQ(doc.GetBreakText(1, 1), "t4");
    EXPECT_EQ(view.RowLabel(4), "Grand total");
    // A style set on a break cell lands in that break line's font.
    CQR_FontInfo bold;
    ASSERT_TRUE(view.CellAt(1, 3)->GetStyle(doc, 1, 3, &bold));
    bold.style = 1;
    view.CellAt(1, 3)->SetStyle(doc, 1, 3, bold);
    EXPECT_EQ(doc.ColumnAt(0)->breakLines[0].font.style, 1);
    EXPECT_EQ(doc.ColumnAt(0)->dataFont.style, 0);

    // Hidden: the detail row and the second column; the first column's
    // title with a red background over a blue alternate.
    doc.SetRowHidden(-2, true);
    doc.SetColumnHidden(1, true);
    doc.ColumnAt(0)->titleFont.background = 0x0000FF;
    doc.ColumnAt(0)->titleFont.alternate = 0xFF0000;
    doc.Changed();
    view.ClearSelection();
    const int32_t width = view.TotalWidth();
    const int32_t height = view.TotalHeight();
    VOffscreenPainter painter(width + 2, height + 2, 32);
    ASSERT_TRUE(painter.HasBitmap());
    painter.SetFillColor(0xFFFFFF);
    painter.FillRectXYWH(0, 0, width + 2, height + 2);
    for (int32_t g = 0; g < view.ColumnCount(); ++g)
        for (int32_t r = 0; r < view.RowCount(); ++r)
            view.CellAt(g, r)->Draw(doc, painter, view.ColumnLeft(g), view.RowTop(r), g, r);
    const auto pixel = [&painter](int32_t x, int32_t y) {
        return NativePixelToColor(NativeBitmapGetPixel(painter.GetBitmap(), x, y)) & 0xFFFFFF;
    };
    for (int32_t g = 1; g < view.ColumnCount(); ++g)
        for (int32_t r = 1; r < view.RowCount(); ++r) {
            SCOPED_TRACE("cell " + std::to_string(g) + "," + std::to_string(r));
            int32_t hatched = 0;
            const int32_t x = view.ColumnLeft(g);
            const int32_t y = view.RowTop(r);
            // Right of the texts (drawn from the left) and inside the cell.
            for (int32_t dy = 1; dy < view.RowHeight(r) - 1; ++dy)
                for (int32_t dx = view.GetColumnWidth(g) - 20; dx < view.GetColumnWidth(g) - 1; ++dx)
                    hatched += pixel(x + dx, y + dy) == 0x808080 ? 1 : 0;
            const bool hidden = g == 2 || r == 2;
            if (hidden)
                EXPECT_GT(hatched, 10);
            else
                EXPECT_EQ(hatched, 0);
        }
    const int32_t titleX = view.ColumnLeft(1) + view.GetColumnWidth(1) - 5;
    EXPECT_EQ(pixel(titleX, view.RowTop(1) + 1), 0x0000FFu);
    EXPECT_EQ(pixel(titleX, view.RowTop(1) + view.RowHeight(1) - 2), 0xFF0000u);
}

} // namespace
