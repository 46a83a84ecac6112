// The report document's editing rules: a new document, the kinds, columns
// inserted, removed and moved against the sort order, and a new sort order
// that keeps the break lines of the entries that stay.
#include "report/CQR_Document.h"

#include "report/CQR_Data_Ref.h"
#include "report/CQR_Output.h"
#include "report/tests/ReportTestStructure.h"

#include <gtest/gtest.h>

namespace {

class CQR_DocumentTest : public testing::Test {
protected:
    // Columns P, Q, R (variables), each with a break line text per level.
    void ThreeSortedColumns()
    {
        for (const char* name : {"P", "Q", "R"})
            ASSERT_TRUE(fDoc.InsertColumn(fDoc.CountColumns(), new CQR_Data_Var_Ref(name)));
        fDoc.SetSortOrder({1, 2, 3});
        // Level 0 belongs to the last entry (R), level 2 to the first (P).
        const char* owners[] = {"R", "Q", "P", "grand"};
        for (int16_t c = 0; c < 3; ++c)
            for (int16_t level = 0; level < 4; ++level)
                fDoc.SetBreakText(c, level, owners[level]);
    }
    std::string ColumnName(int16_t c) const { return fDoc.ColumnAt(c)->source->GetText(1, false); }

    ReportTestStructure fStructure;
    CQR_Document fDoc{nullptr, 1};
};

TEST_F(CQR_DocumentTest, ANewDocumentIsAnEmptyListReport)
{
    EXPECT_EQ(fDoc.GetReportKind(), 0);
    EXPECT_EQ(fDoc.CountColumns(), 0);
    EXPECT_EQ(fDoc.GetSortCount(), 0);
    EXPECT_EQ(fDoc.GetBreakLevelCount(), 1);
    for (int16_t side = 0; side < 4; ++side)
        EXPECT_EQ(fDoc.Margin(side), 0);
    EXPECT_EQ(fDoc.HeaderFooter(true).height, 25);
    EXPECT_EQ(fDoc.HeaderFooter(false).height, 25);
    ASSERT_NE(fDoc.GetOutput(), nullptr);
    EXPECT_EQ(fDoc.GetOutput()->GetKind(), kOutputPrinter);
    EXPECT_TRUE(fDoc.GetShowPrintDialog());
    EXPECT_EQ(fDoc.HeaderFooter(true).pictureMode, 1);
    EXPECT_FALSE(fDoc.IsModified());
}

TEST_F(CQR_DocumentTest, TheCrossTableKindHasThreeColumnsOfThreeBreakLines)
{
    fDoc.SetReportKind(1);
    ASSERT_EQ(fDoc.CountColumns(), 3);
    for (int16_t c = 0; c < 3; ++c) {
        EXPECT_EQ(fDoc.ColumnAt(c)->breakLines.size(), 3u);
        EXPECT_TRUE(fDoc.ColumnAt(c)->autoWidth);
    }
    fDoc.SetReportKind(0);
    EXPECT_EQ(fDoc.CountColumns(), 0);
    EXPECT_EQ(fDoc.GetBreakLevelCount(), 1);
}

TEST_F(CQR_DocumentTest, InsertingBeforeASortedColumnRenumbersItsEntry)
{
    ASSERT_TRUE(fDoc.InsertColumn(0, new CQR_Data_Var_Ref("A")));
    ASSERT_TRUE(fDoc.InsertColumn(1, new CQR_Data_Var_Ref("B")));
    fDoc.SetSortOrder({-2});
    ASSERT_TRUE(fDoc.InsertColumn(0, new CQR_Data_Var_Ref("C")));
    EXPECT_EQ(fDoc.GetSortOrder(), std::vector<int16_t>{-3});
    EXPECT_FALSE(fDoc.InsertColumn(0, nullptr));
}

TEST_F(CQR_DocumentTest, RemovingASortedColumnTakesItsLevelFromEveryColumn)
{
    ThreeSortedColumns();
    fDoc.RemoveColumn(1);   // Q
    EXPECT_EQ(fDoc.GetSortOrder(), (std::vector<int16_t>{1, 2}));
    EXPECT_EQ(fDoc.GetBreakLevelCount(), 3);
    for (int16_t c = 0; c < 2; ++c) {
        EXPECT_EQ(fDoc.GetBreakText(c, 0), "R");
        EXPECT_EQ(fDoc.GetBreakText(c, 1), "P");
        EXPECT_EQ(fDoc.GetBreakText(c, 2), "grand");
    }
}

TEST_F(CQR_DocumentTest, MovingAColumnLeavesTheSortOrder)
{
    ASSERT_TRUE(fDoc.InsertColumn(0, new CQR_Data_Var_Ref("P")));
    ASSERT_TRUE(fDoc.InsertColumn(1, new CQR_Data_Var_Ref("Q")));
    fDoc.SetSortOrder({1});
    fDoc.MoveColumn(0, /*right=*/true);
    EXPECT_EQ(ColumnName(0), "Q");
    EXPECT_EQ(ColumnName(1), "P");
    EXPECT_EQ(fDoc.GetSortOrder(), std::vector<int16_t>{1});
}

TEST_F(CQR_DocumentTest, ANewSortOrderKeepsTheBreakLinesOfTheEntriesThatStay)
{
    ThreeSortedColumns();
    fDoc.SetSortOrder({2, 1});   // Q then P: level 0 is P's, level 1 Q's
    EXPECT_EQ(fDoc.GetBreakLevelCount(), 3);
    for (int16_t c = 0; c < 3; ++c) {
        ASSERT_EQ(fDoc.ColumnAt(c)->breakLines.size(), 3u);
        EXPECT_EQ(fDoc.GetBreakText(c, 0), "P");
        EXPECT_EQ(fDoc.GetBreakText(c, 1), "Q");
        EXPECT_EQ(fDoc.GetBreakText(c, 2), "grand");
    }
}

TEST_F(CQR_DocumentTest, WidthBelowOneIsAutomatic)
{
    ASSERT_TRUE(fDoc.InsertColumn(0, new CQR_Data_Var_Ref("P")));
    fDoc.SetColumnWidth(0, 120);
    EXPECT_FALSE(fDoc.ColumnAt(0)->autoWidth);
    EXPECT_EQ(fDoc.ColumnAt(0)->width, 120);
    fDoc.SetColumnWidth(0, -1);
    EXPECT_TRUE(fDoc.ColumnAt(0)->autoWidth);
}

TEST_F(CQR_DocumentTest, RowsHideByTheirNumbers)
{
    ThreeSortedColumns();
    fDoc.SetRowHidden(-2, true);
    fDoc.SetRowHidden(2, true);
    EXPECT_TRUE(fDoc.GetRowHidden(-2));
    EXPECT_TRUE(fDoc.ColumnAt(2)->hideDetailRows);
    EXPECT_TRUE(fDoc.ColumnAt(1)->breakLines[1].hidden);
    EXPECT_FALSE(fDoc.GetRowHidden(-3));
    fDoc.SetRowHidden(9, true);   // no such level: nothing
    EXPECT_FALSE(fDoc.GetRowHidden(-3));
}

// The rows by their numbers: each names its own set, and a row that names
// none leaves the given set as it was and changes nothing.
TEST_F(CQR_DocumentTest, CellBordersGoByRowNumber)
{
    ThreeSortedColumns();   // four break lines: three subtotal levels, then the grand total
    struct Case {
        int16_t row;
        CQR_BorderSet* cell;
    };
    CQR_Column& q = *fDoc.ColumnAt(1);
    const Case cases[] = {{-1, &q.titleBorders}, {-2, &q.dataBorders}, {-3, &q.breakLines[3].borders},
        {1, &q.breakLines[0].borders}, {3, &q.breakLines[2].borders}, {4, &q.breakLines[3].borders},
        {0, nullptr}, {-4, nullptr}, {5, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        CQR_BorderSet set;
        set.entries[2].line = 3;
        set.entries[2].colour = 0x0000FF;
        const int32_t changes = fDoc.GetChangeCount();
        fDoc.SetCellBorders(1, c.row, set);
        CQR_BorderSet read;
        read.entries[0].line = 7;
        EXPECT_EQ(fDoc.GetCellBorders(1, c.row, &read), c.cell != nullptr);
        if (c.cell == nullptr) {
            EXPECT_EQ(fDoc.GetChangeCount(), changes);
            EXPECT_EQ(read.entries[0].line, 7);
            continue;
        }
        EXPECT_GT(fDoc.GetChangeCount(), changes);
        EXPECT_EQ(*c.cell, set);
        EXPECT_EQ(read, set);
        *c.cell = CQR_BorderSet();   // the next row starts from the defaults
    }
    CQR_BorderSet untouched;
    EXPECT_FALSE(fDoc.GetCellBorders(3, -1, &untouched));   // no such column
    EXPECT_FALSE(fDoc.GetCellBorders(-1, -1, &untouched));
}

} // namespace
