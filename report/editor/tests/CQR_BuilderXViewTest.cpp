// The cross-table builder over a cross-table document: a report designed
// through its grid (three fields dropped on the source cells, Sum on the
// data and row-total cells, a totals title typed in place, a fixed width)
// reads back from its bytes in either byte order; the selection rules, the
// grand-total cell, the widths, hit testing, drops, the size box, styles
// and the shared text measures.
#include "report/editor/CQR_BuilderXView.h"

#include "report/CQR_Data_Ref.h"
#include "report/editor/CQR_BuilderListView.h"
#include "report/editor/ReportFormatDialogs.h"
#include "report/tests/ReportTestStructure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Six points a character, twelve a line.
class FixedMeasurer final : public CQR_TextMeasurer {
public:
    int32_t TextWidth(const std::string& text, const CQR_FontInfo&) override { return 6 * int32_t(text.size()); }
    int32_t LineHeight(const CQR_FontInfo&) override { return 12; }
};

class BuilderXViewTest : public testing::Test {
protected:
    BuilderXViewTest() : fDoc(nullptr, 1), fView(&fDoc) { fDoc.SetReportKind(1); }

    // Drops a field of table 1 where the grid point is.
    bool DropAt(int32_t cell, int16_t field)
    {
        fView.Layout(fMeasurer);
        const CQR_XRect r = fView.GetCellRect(cell);
        if (!fView.AcceptsDrag(r.x + r.width / 2, r.y + r.height / 2))
            return false;
        return fView.DropSource(fView.GetDropColumn(), new CQR_Data_Field_Ref(1, field));
    }

    static std::vector<uint8_t> Bytes(const CQR_Document& doc, bool bigEndian = false)
    {
        std::vector<uint8_t> bytes;
        EXPECT_EQ(doc.WriteToBytes(&bytes, bigEndian), 0);
        return bytes;
    }

    ReportTestStructure fStructure;
    FixedMeasurer fMeasurer;
    CQR_Document fDoc;
    CQR_BuilderXView fView;
};

TEST_F(BuilderXViewTest, CrossTableDesignedInTheGridReadsBackInEitherByteOrder)
{
    ASSERT_TRUE(fView.HasCrossShape());
    ASSERT_TRUE(DropAt(1, 1));   // across the top
    ASSERT_TRUE(DropAt(3, 3));   // down the left
    ASSERT_TRUE(DropAt(4, 2));   // the data
    EXPECT_FALSE(DropAt(5, 4));  // the row totals take no field
    EXPECT_EQ(fDoc.ColumnAt(0)->source->GetValueType(), 0);
    EXPECT_EQ(fDoc.ColumnAt(1)->source->GetValueType(), 2);
    EXPECT_EQ(fDoc.ColumnAt(2)->source->GetValueType(), 1);

    (void)fView.SelectCell(4);
    ASSERT_TRUE(fView.DoCommand(kCmdSum, 1));
    (void)fView.SelectCell(5);
    ASSERT_TRUE(fView.DoCommand(kCmdSum, 1));
    ASSERT_TRUE(fView.DoCommand(kCmdCount, 1));
    (void)fView.SelectCell(7);
    ASSERT_TRUE(fView.DoCommand(kCmdAverage, 1));
    // The totals line's title typed in place.
    ASSERT_TRUE(fView.BeginCellEdit(6));
    fView.SetEditText("All cities");
    ASSERT_TRUE(fView.DoCommand(kCmdCommitEdit));
    fView.SetColumnWidth(1, 120);

    EXPECT_EQ(fDoc.GetBreakOperators(1, 1), kSummarySum);
    EXPECT_EQ(fDoc.GetBreakOperators(2, 1), kSummarySum | kSummaryCount);
    EXPECT_EQ(fDoc.GetBreakOperators(1, 2), kSummaryAverage);
    EXPECT_EQ(fDoc.GetBreakText(0, 2), "All cities");
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "this machine's order");
        CQR_Document back(nullptr, 1);
        ASSERT_EQ(back.ReadFromBytes(Bytes(fDoc, bigEndian)), 0);
        EXPECT_EQ(Bytes(back), Bytes(fDoc));
        CQR_BuilderXView view(&back);
        ASSERT_TRUE(view.HasCrossShape());
        EXPECT_EQ(view.SourceText(1), fView.SourceText(1));
        EXPECT_EQ(view.CellOperators(5), kSummarySum | kSummaryCount);
        EXPECT_EQ(view.GetText(6), "All cities");
        EXPECT_EQ(back.ColumnAt(1)->width, 120);
        EXPECT_FALSE(back.ColumnAt(1)->autoWidth);
    }
}

TEST_F(BuilderXViewTest, SelectionRules)
{
    struct Case {
        int32_t cell;
        std::vector<int32_t> selected;
        int32_t firstColumn, lastColumn, firstRow, lastRow;
    };
    const Case cases[] = {
        {0, {1, 2, 3, 4, 5, 6, 7, 8}, 0, 2, 0, 2},
        {7, {7, 8}, 1, 2, 2, 2},
        {8, {7, 8}, 1, 2, 2, 2},
        {4, {4}, 1, 1, 1, 1},
        {-1, {}, -1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        (void)fView.SelectCell(c.cell);
        std::vector<int32_t> selected;
        for (int32_t cell = 0; cell < CQR_BuilderXView::kCells; ++cell)
            if (fView.IsCellSelected(cell))
                selected.push_back(cell);
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(fView.FirstSelectedColumn(), c.firstColumn);
        EXPECT_EQ(fView.LastSelectedColumn(), c.lastColumn);
        EXPECT_EQ(fView.FirstSelectedRow(), c.firstRow);
        EXPECT_EQ(fView.LastSelectedRow(), c.lastRow);
        EXPECT_TRUE(fView.SelectCell(c.cell));   // nothing changes the second time
    }
}

TEST_F(BuilderXViewTest, GrandTotalWidthsAndHitTest)
{
    // No operator on the row totals: the grand total measures 0 by 0 and
    // shows nothing, whatever the column totals have.
    (void)fView.SelectCell(7);
    ASSERT_TRUE(fView.DoCommand(kCmdSum, 1));
    EXPECT_EQ(fView.CellOperators(8), 0);
    fView.Layout(fMeasurer);
    // Every column automatic and empty: 40 points each.
    for (int32_t g = 0; g < 3; ++g)
        EXPECT_EQ(fView.ColumnWidth(g), CQR_BuilderXView::kMinimumAutoWidth) << g;
    EXPECT_EQ(fView.GridWidth(), 3 * CQR_BuilderXView::kMinimumAutoWidth);
    (void)fView.SelectCell(5);
    ASSERT_TRUE(fView.DoCommand(kCmdSum, 1));
    EXPECT_EQ(fView.CellOperators(8), kSummarySum);
    // A long source widens its column; the rows grow with the operators.
    (void)fView.DropSource(-1, new CQR_Data_Field_Ref(1, 1));
    fView.Layout(fMeasurer);
    const int32_t sourceWidth = 6 * int32_t(fView.SourceText(1).size()) + 4;
    EXPECT_EQ(fView.ColumnWidth(1), std::max(sourceWidth, CQR_BuilderXView::kMinimumAutoWidth));
    EXPECT_EQ(fView.RowHeight(2), 12 + 3 + 3);   // one operator band, plus 3, plus 3
    // Nothing is measured again while the document stays the same.
    const int32_t width = fView.GridWidth();
    fDoc.ColumnAt(2)->breakLines[0].text = std::string(50, 'x');   // the row-total title, no change counted
    fView.Layout(fMeasurer);
    EXPECT_EQ(fView.GridWidth(), width);
    fView.Layout(fMeasurer, /*force=*/true);
    EXPECT_GT(fView.GridWidth(), width);

    // Hit testing: inside, at a right edge, at the grid's left edge, outside.
    const CQR_XRect data = fView.GetCellRect(4);
    struct Case {
        int32_t x, y, cell, part;
    };
    const Case cases[] = {
        {data.x + data.width / 2, data.y + data.height / 2, 4, 1},
        {data.x + data.width - 1, data.y + 2, 4, 4},
        {1, 1, 0, 2},
        {-1, 5, -1, 0},
        {fView.GridWidth() + 3, 5, -1, 0},
        {5, fView.GridHeight() + 1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        const CQR_XHit hit = fView.HitTest(c.x, c.y);
        EXPECT_EQ(hit.cell, c.cell);
        EXPECT_EQ(hit.part, c.part);
    }
    // Drops: the data cell answers -3; the row totals refuse.
    const CQR_XRect rowTotals = fView.GetCellRect(5);
    EXPECT_FALSE(fView.AcceptsDrag(rowTotals.x + 5, rowTotals.y + 5));
    EXPECT_EQ(fView.GetDropColumn(), 0);
    EXPECT_TRUE(fView.AcceptsDrag(data.x + 5, data.y + 5));
    EXPECT_EQ(fView.GetDropColumn(), -3);
    EXPECT_EQ(fView.GetDropColumn(), 0);   // the target is forgotten
    // Automatic width off keeps the width it had; on again measures.
    (void)fView.SelectCell(1);
    ASSERT_TRUE(fView.DoCommand(kCmdAutoWidth, 0));
    EXPECT_FALSE(fDoc.ColumnAt(1)->autoWidth);
    EXPECT_EQ(fDoc.ColumnAt(1)->width, fView.ColumnWidth(1));
    ASSERT_TRUE(fView.DoCommand(kCmdAutoWidth, 1));
    EXPECT_TRUE(fDoc.ColumnAt(1)->autoWidth);
}

TEST_F(BuilderXViewTest, SizeBoxStylesAndEditing)
{
    (void)fView.SelectCell(4);
    struct Case {
        int64_t typed;
        bool handled;
        int16_t size;
    };
    const Case cases[] = {{250, true, 99}, {14, true, 14}, {0, true, 14}, {-3, false, 14}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(fView.DoCommand(1001, c.typed), c.handled);
        CQR_FontInfo font;
        ASSERT_TRUE(fView.GetSelectionStyle(&font));
        EXPECT_EQ(font.size, c.size);
    }
    // Cell 7's style goes to the grand total's line too; a common style
    // shows what differs as unknown.
    (void)fView.SelectCell(7);
    ASSERT_TRUE(fView.DoCommand(kCmdBold, 1));
    EXPECT_EQ(fDoc.ColumnAt(1)->breakLines[2].font.style & 1, 1);
    EXPECT_EQ(fDoc.ColumnAt(2)->breakLines[2].font.style & 1, 1);
    (void)fView.SelectCell(0);
    CQR_FontInfo common;
    ASSERT_TRUE(fView.GetSelectionStyle(&common));
    EXPECT_EQ(common.size, -1);
    EXPECT_EQ(common.style & 1, 0);
    ASSERT_TRUE(fView.DoCommand(kCmdJustifyRight));
    for (int32_t cell = 1; cell < 9; ++cell) {
        CQR_FontInfo font;
        ASSERT_TRUE(fView.GetStyle(cell, &font));
        EXPECT_EQ(font.justification, 9) << cell;
    }
    // A source cell edits its display format only when it has a source.
    EXPECT_FALSE(fView.BeginCellEdit(1));
    (void)fView.DropSource(-1, new CQR_Data_Field_Ref(1, 2));
    ASSERT_TRUE(fView.BeginCellEdit(1));
    EXPECT_TRUE(fView.IsCellSelected(1));
    EXPECT_FALSE(fView.IsCellSelected(4));
    fView.SetEditText("###,##0.00");
    fView.CommitCellEdit();
    EXPECT_EQ(fDoc.ColumnAt(0)->format, "###,##0.00");
    EXPECT_FALSE(fView.BeginCellEdit(5));
    EXPECT_FALSE(fView.BeginCellEdit(0));
    // The border flags of the selection's rectangle.
    bool vertical = false;
    bool horizontal = false;
    (void)fView.SelectCell(4);
    EXPECT_TRUE(fView.GetSelectionFlags(&vertical, &horizontal));
    EXPECT_TRUE(vertical);
    EXPECT_TRUE(horizontal);
    (void)fView.SelectCell(2);
    EXPECT_FALSE(fView.GetSelectionFlags(&vertical, &horizontal));
    EXPECT_FALSE(vertical);
}

TEST_F(BuilderXViewTest, CommandsFollowTheSelection)
{
    struct Case {
        int32_t cell;
        bool operators;
        bool editSource;
        bool style;
    };
    const Case cases[] = {
        {-1, false, false, false},
        {1, false, true, true},
        {2, false, false, true},
        {4, true, true, true},
        {5, true, false, true},
        {8, true, false, true},   // with 7
        {6, false, false, true},
        {0, true, false, true},   // all the others; the last one is 8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        (void)fView.SelectCell(c.cell);
        EXPECT_EQ(fView.IsCommandEnabled(kCmdSum), c.operators);
        EXPECT_EQ(fView.IsCommandEnabled(kCmdEditSource), c.editSource);
        EXPECT_EQ(fView.IsCommandEnabled(kCmdBold), c.style);
        EXPECT_FALSE(fView.IsCommandEnabled(kCmdRemoveColumns));
        EXPECT_FALSE(fView.IsCommandEnabled(kCmdBreakSpacing));
    }
    // The list's column commands change nothing in a cross table.
    (void)fView.SelectCell(4);
    const int32_t changes = fDoc.GetChangeCount();
    for (const int32_t command : {kCmdRemoveColumns, kCmdMoveColumnLeft, kCmdInsertFormula, kCmdHideColumns})
        EXPECT_TRUE(fView.DoCommand(command)) << command;
    EXPECT_EQ(fDoc.GetChangeCount(), changes);
    EXPECT_EQ(fDoc.CountColumns(), 3);
    // Commands of the editor itself are not the view's.
    EXPECT_FALSE(fView.DoCommand(kCmdSaveReport));
}

TEST_F(BuilderXViewTest, SharedTextMeasures)
{
    CQR_FontInfo font;
    int32_t width = 0;
    int32_t height = 0;
    MeasureWrappedText(fMeasurer, font, "ab\rabcd", &width, &height);
    EXPECT_EQ(width, 24);
    EXPECT_EQ(height, 24);
    struct Case {
        std::string text;
        int32_t width;
        std::vector<std::pair<int32_t, int32_t>> lines;
    };
    const Case cases[] = {
        {"one two three", 48, {{0, 7}, {8, 13}}},
        {"abcdefgh", 24, {{0, 4}, {4, 8}}},
        {"a\r\rb", 60, {{0, 1}, {2, 2}, {3, 4}}},
        {"x", 1, {{0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(BreakTextLines(fMeasurer, font, c.text, c.width), c.lines);
    }
    width = 48;
    MeasureWrappedText(fMeasurer, font, "one two three", &width, &height);
    EXPECT_EQ(height, 24);
    const int16_t justifications[] = {-1, 0, 1, 9, 10, 11, 7};
    const int32_t alignments[] = {2, 0, 1, 2, 0, 1, 0};
    for (size_t i = 0; i < std::size(justifications); ++i)
        EXPECT_EQ(JustificationToAlignment(justifications[i]), alignments[i]) << justifications[i];
}

} // namespace
