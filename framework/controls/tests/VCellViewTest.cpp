// The cell view: sizes, positions and hit tests over sparse records (a
// table of cases), selection by ranges with the current cell following,
// insertion and deletion moving the selection and placed frames, a column
// resized by a drag through the toolbox's mouse, a grid of a million rows
// and fifty columns that opens, scrolls, selects and resizes, and the drawn
// view (headers, a selection, a current cell frame, a widened column and a
// frame placed in a cell) compared with the golden image
// tests/data/cell-view.png.
#include "framework/controls/VCellView.h"

#include "framework/controls/VCell.h"
#include "framework/controls/VCellScrolledView.h"
#include "framework/graphics/VPoint.h"
#include "framework/ui/tests/FrameTestSupport.h"

#include "framework/core/VSystem.h"
#include "platform/display/tests/PngTestSupport.h"
#include "platform/native/NativeDC.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

using frametest::Bounds;
using frametest::ProbeFrame;
using frametest::TestRoot;

constexpr ImageTolerance kCellTolerance = kDrawingTolerance;

class VCellViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterFrameLayerHooks();
        if (gSystem == nullptr) {
            fSystem = std::make_unique<VSystem>("C");
            gSystem = fSystem.get();
        }
    }
    void TearDown() override
    {
        // gSystem is cleared only if this fixture set it, and before fSystem is destroyed with the
        // fixture.
        if (fSystem != nullptr)
            gSystem = nullptr;
        // The hooks carry a pointer to a Script on a test's stack, so they must be taken out
        // before the next test waits for input. Resetting the input state and the queue keeps a
        // pressed button or a waiting event from reaching that test as well.
        TbSetInputWaitHooks(TbInputWaitHooks{});
        TbResetInputState();
        TbResetEventQueue();
    }

    // A view in a root of the size, owned by the root.
    VCellView* NewView(TestRoot& root, int32_t columns, int32_t rows, bool headers)
    {
        // One flag turns on both the column headers and the row headers; the last argument leaves
        // the footers off. With headers the cell area starts at (50, 20) of the view, which many
        // expected rectangles below add in.
        return new VCellView(&root, Bounds(VRect(0, 0, root.GetWidth(), root.GetHeight())), columns, rows, headers,
            headers, false);
    }

    std::unique_ptr<VSystem> fSystem;
};

} // namespace

TEST_F(VCellViewTest, PositionsAndHitTestsFollowTheRecords)
{
    TestRoot root(400, 300, nullptr);
    VCellView* view = NewView(root, 5, 10, false);
    // A record exists only for a column that differs from the default of 80 or holds something.
    // Every change in this test that returns a column to the default must bring the count back to
    // 0.
    EXPECT_EQ(view->CountColumnRecords(), 0) << "defaults store nothing";
    struct Hit {
        const char* name;
        int32_t x;
        int32_t column;
    };
    // Columns are 80 wide, so column 2 covers 80 to 159 and column 3 starts at 160. The five
    // columns end at 400, which is the first x past them and answers 0, as does an x below 0.
    const std::vector<Hit> fresh{{"x 159 in column 2", 159, 2}, {"x 160 starts column 3", 160, 3},
        {"past the last column", 400, 0}, {"before the grid", -1, 0}};
    for (const Hit& hit : fresh)
        EXPECT_EQ(view->ColumnAtPosition(hit.x, true), hit.column) << hit.name;
    EXPECT_EQ(view->GetColumnPosition(3, true), 160);

    view->SetColumnVisible(2, false, false);
    EXPECT_EQ(view->GetColumnPosition(3, true), 80) << "a hidden column takes no room";
    EXPECT_EQ(view->ColumnAtPosition(80, true), 3);
    view->SetColumnVisible(2, true, false);
    EXPECT_EQ(view->CountColumnRecords(), 0) << "a record back to default is dropped";

    view->SetColumnWidth(80, 4, false);
    EXPECT_EQ(view->CountColumnRecords(), 0) << "the default width stores nothing";
    view->SetColumnWidth(100, 4, false);
    EXPECT_EQ(view->CountColumnRecords(), 1);
    // Three default columns and the wide one come before column 5: 3 * 80 + 100 = 340, so 339 is
    // the last pixel of column 4.
    EXPECT_EQ(view->GetColumnPosition(5, true), 340);
    EXPECT_EQ(view->ColumnAtPosition(339, true), 4);
    EXPECT_EQ(view->ColumnAtPosition(340, true), 5);
    view->SetColumnWidth(-1, 4, false);
    EXPECT_EQ(view->CountColumnRecords(), 0) << "-1 returns the column to the default";

    // The odd width makes the truncation visible: 81 * 1.5 = 121.5 becomes 121. Column 1 takes
    // 120, so column 2 covers 120 to 240 and column 3 starts at 241. Truncating the summed width
    // instead would give the same 241 here, since (80 + 81) * 1.5 = 241.5.
    view->SetColumnWidth(81, 2, false);
    view->SetScale(1.5);
    EXPECT_EQ(view->GetColumnWidth(2, true), 121) << "scaled sizes are truncated";
    EXPECT_EQ(view->GetColumnPosition(3, true), 120 + 121) << "positions are sums of truncated sizes";
    EXPECT_EQ(view->ColumnAtPosition(240, true), 2);
    EXPECT_EQ(view->ColumnAtPosition(241, true), 3);
    view->SetScale(1.0);
    view->SetColumnWidth(-1, 2, false);

    view->SetColumnWidth(100, 1, false);
    view->SetColumnWidth(100, 2, false);
    view->SetColumnWidth(200, 3, false);
    // Only three columns are left before the proportional mode goes on, so columns 2 and 3 alone
    // make room. Column 1 grows by 30, and they share it by their widths 100 and 200, giving 10
    // and 20.
    view->SetColumnCount(3, true);
    view->SetProportionalColumns(true);
    view->SetColumnWidth(130, 1, false);
    EXPECT_EQ(view->GetColumnWidth(2, false), 90) << "proportional: column 2 gives 10";
    EXPECT_EQ(view->GetColumnWidth(3, false), 180) << "proportional: column 3 gives 20";

    // With no columns and no rows a position is 0 and a hit test answers 0, the number that stands
    // for no column or row.
    TestRoot empty(100, 100, nullptr);
    VCellView* none = NewView(empty, 0, 0, false);
    EXPECT_EQ(none->GetColumnPosition(1, true), 0);
    EXPECT_EQ(none->ColumnAtPosition(10, true), 0);
    EXPECT_EQ(none->RowAtPosition(10, true), 0);
}

TEST_F(VCellViewTest, SelectionKindsCoverageAndTheCurrentCell)
{
    TestRoot root(400, 300, nullptr);
    VCellView* view = NewView(root, 10, 20, false);
    // The arguments are the first row, the count and the mode. Mode 0 replaces the selection, 1
    // adds to it and 2 takes away. Rows 2 to 4 and then row 5 become one whole-row range with an
    // open right end.
    view->SelectRows(2, 3, 0, -1, -1, false);
    view->SelectRows(5, 1, 1, -1, -1, false);
    ASSERT_EQ(view->GetSelection().size(), 1u) << "row 5 merges with rows 2 to 4";
    EXPECT_TRUE(view->GetSelection().front().Equals(VCellRange(1, 2, kCellRangeEnd, 5)));
    EXPECT_EQ(view->GetSelectionKind(), 2);

    // Here the counts follow each first number: three columns from 1, three rows from 1. Taking
    // out (2, 2) cuts the block into several ranges, so a range query must be answered from all of
    // them together and not from one range that holds it.
    view->SelectCells(1, 3, 1, 3, 0, -1, -1, false);
    view->SelectCell(2, 2, 2, -1, -1, false);
    EXPECT_FALSE(view->IsCellSelected(2, 2));
    EXPECT_TRUE(view->IsCellSelected(1, 1));
    EXPECT_TRUE(view->IsRangeSelected(VCellRange(1, 1, 3, 1)) && view->IsRangeSelected(VCellRange(1, 3, 3, 3)));
    EXPECT_FALSE(view->IsRangeSelected(VCellRange(1, 1, 3, 3)));

    struct Kind {
        const char* name;
        VCellRange range;
        int16_t mode;
        int16_t kind;
    };
    view->SelectAll(-1, -1, false);
    EXPECT_EQ(view->GetSelectionKind(), 10);
    // The codes as the cases show them: 1, 2 and 3 are one row, adjoining rows and separate rows;
    // 4, 5 and 6 the same for columns; 7 is one cell, 8 a block, 9 a mixture and 10 everything.
    // Cases in mode 1 build on the case before, so their order matters.
    const std::vector<Kind> kinds{{"row 3", {1, 3, kCellRangeEnd, 3}, 0, 1},
        {"add row 5", {1, 5, kCellRangeEnd, 5}, 1, 3}, {"block", {2, 2, 3, 4}, 0, 8}, {"one cell", {4, 4, 4, 4}, 0, 7},
        {"column 2", {2, 1, 2, kCellRangeEnd}, 0, 4}, {"add column 3", {3, 1, 3, kCellRangeEnd}, 1, 5},
        {"add column 6", {6, 1, 6, kCellRangeEnd}, 1, 6}, {"add a cell", {9, 9, 9, 9}, 1, 9}};
    for (const Kind& k : kinds) {
        view->Select(k.range, k.mode, -1, -1, false);
        EXPECT_EQ(view->GetSelectionKind(), k.kind) << k.name;
    }

    // A current cell of (0, 0) means none. The calls that pass -1, -1 elsewhere in this test are
    // not about the current cell.
    view->DeselectAll(0, 0, false);
    view->SetCurrentCell(4, 6, false, 0);
    EXPECT_TRUE(view->IsSingleCellSelection()) << "a current cell outside the selection replaces it";
    // Columns 2 to 4 by rows 5 to 7 with (4, 6) current. The move to (3, 7) lands inside this
    // block, so the range is kept.
    view->SelectCells(2, 3, 5, 3, 0, 4, 6, false);
    view->SetCurrentCell(3, 7, false, 0);
    EXPECT_EQ(view->GetSelection().size(), 1u);
    EXPECT_TRUE(view->IsRangeSelected(VCellRange(2, 5, 4, 7))) << "inside the selection it stays";

    view->DeselectAll(0, 0, false);
    // With one cell selected, the step goes through the whole grid and wraps at its corners; the
    // block selected at the end of this test shows the other case, where the step stays inside the
    // selection.
    view->SelectCell(10, 20, 0, 10, 20, false);
    view->MoveToNextCell(true, false, false, 0);
    int32_t column = 0, row = 0;
    view->GetCurrentCell(&column, &row);
    EXPECT_EQ(column, 1) << "past the last cell wraps to the first visible column of row 1";
    EXPECT_EQ(row, 1);
    // Hiding column 2 makes the step along row 1 go from column 1 straight to 3, and the step back
    // from 3 to 1. From (1, 1) one more step back wraps to (10, 20).
    view->SetColumnVisible(2, false, false);
    view->MoveToNextCell(true, false, false, 0);
    view->GetCurrentCell(&column, &row);
    EXPECT_EQ(column, 3) << "the hidden column is passed over";
    view->MoveToPreviousCell(true, false, false, 0);
    view->GetCurrentCell(&column, &row);
    EXPECT_EQ(column, 1) << "back over the hidden column";
    view->MoveToPreviousCell(true, false, false, 0);
    view->GetCurrentCell(&column, &row);
    EXPECT_EQ(column, 10) << "before the first cell wraps to the last column of the last row";
    EXPECT_EQ(row, 20);
    view->SelectCells(2, 2, 2, 2, 0, 3, 3, false);
    // False steps along the column instead of the row: from (3, 3) the previous cell is (3, 2),
    // still within columns 2 to 3 and rows 2 to 3.
    view->MoveToPreviousCell(false, false, false, 0);
    view->GetCurrentCell(&column, &row);
    EXPECT_EQ(row, 2) << "inside the block by rows";
    EXPECT_EQ(view->GetSelection().size(), 1u) << "the selection stays";
}

TEST_F(VCellViewTest, InsertionAndDeletionMoveTheCurrentCellAndPlacedFrames)
{
    TestRoot root(400, 300, nullptr);
    VCellView* view = NewView(root, 10, 20, false);
    view->SetCurrentCell(3, 5, false, 0);
    // Two columns come in at position 1, so the current column 3 becomes 5 and the grid has 12
    // columns, the number the deletions further down count from.
    view->InsertColumns(1, 2, true);
    int32_t column = 0, row = 0;
    view->GetCurrentCell(&column, &row);
    EXPECT_EQ(column, 5);
    view->SetCurrentCell(1, 6, false, 0);
    // Rows 3 and 4 go, so a current row of 6 moves up to 4. The second deletion takes rows 3 and 4
    // again, this time with the current cell in row 4, and no current cell is left.
    view->DeleteRows(3, 2, false, true);
    view->GetCurrentCell(&column, &row);
    EXPECT_EQ(row, 4);
    view->SetCurrentCell(1, 4, false, 0);
    view->DeleteRows(3, 2, false, true);
    view->GetCurrentCell(&column, &row);
    EXPECT_EQ(column, 0) << "deleting the current row clears the current cell";
    // Column 13 does not exist, so nothing happens. The next call names 8 to 17, of which only 8
    // to 12 exist; five columns go and seven stay.
    view->DeleteColumns(view->GetColumnCount() + 1, 3, true, true);
    EXPECT_EQ(view->GetColumnCount(), 12) << "past the last column nothing is deleted";
    view->DeleteColumns(8, 10, true, true);
    EXPECT_EQ(view->GetColumnCount(), 7) << "a deletion running past the end is cut";

    // Made without a parent and with a size of 5 by 5 that does not last: placing the frame in a
    // cell gives it the cell's place and size.
    auto* frame = new ProbeFrame(nullptr, Bounds(VRect(0, 0, 5, 5)), "edit", nullptr);
    view->PlaceFrameInCell(2, 3, frame, true);
    // The same frame placed a second time moves. It leaves cell (2, 3), which held nothing else
    // and is dropped, and lands at x = 3 * 80 and y = 4 * 20.
    view->PlaceFrameInCell(4, 5, frame, true);
    EXPECT_EQ(view->GetCell(2, 3), nullptr) << "the old cell held only the frame";
    EXPECT_EQ(view->GetFrameInCell(4, 5), frame);
    EXPECT_EQ(frame->Frame().X(), 240);
    EXPECT_EQ(frame->Frame().Y(), 80);
    view->SetColumnWidth(120, 4, false);
    EXPECT_EQ(frame->GetWidth(), 120) << "the frame follows its column's width";
    // The new row takes number 5 and pushes the frame's row to 6, whose top is 5 * 20 = 100. The
    // cell, found through the frame, moves along with the frame's position.
    view->InsertRows(5, 1, true);
    int32_t fc = 0, fr = 0;
    view->FindCellOfFrame(frame, &fc, &fr);
    EXPECT_EQ(fr, 6);
    EXPECT_EQ(frame->Frame().Y(), 100) << "and its row down";

    auto* other = new ProbeFrame(nullptr, Bounds(VRect(0, 0, 5, 5)), "other", nullptr);
    // The dispose flag closes the frame that was in the cell, so the pointer in frame must not be
    // used from here on.
    view->PlaceFrameInCell(4, 6, other, /*dispose=*/true);
    EXPECT_EQ(view->GetFrameInCell(4, 6), other) << "the old frame was closed and deleted";
    delete other;   // the frame's destructor takes it out of its cell
    EXPECT_EQ(view->GetCell(4, 6), nullptr);
    // The width of 120 had also kept a record for column 4. With the cell gone and the width back
    // at the default, nothing is left to store.
    view->SetColumnWidth(-1, 4, false);
    EXPECT_EQ(view->GetColumnRecord(4), nullptr) << "a record kept only for that cell is gone";
}

TEST_F(VCellViewTest, DraggingAColumnEdgeThroughTheToolboxMouseResizesIt)
{
    TestRoot root(500, 300, nullptr);
    VCellView* view = NewView(root, 6, 10, true);
    VCellScrolledView* header = view->GetColumnHeaderView();
    ASSERT_NE(header, nullptr);
    struct Zone {
        // The x is counted in the header view, whose content starts at column 1 and not at the
        // view's left edge.
        int32_t x;
        int32_t cursor;
    };
    // Column 3 spans 160 .. 239; the zone is its last 3 pixels and column 4's first 4.
    for (const Zone& zone : std::vector<Zone>{{237, kCursorColumnResize}, {240, kCursorColumnResize},
             {243, kCursorColumnResize}, {244, 0}, {200, 0}})
        EXPECT_EQ(view->GetColumnHeaderCursor(*header, zone.x, 5), zone.cursor) << zone.x;

    // The press at x 238, two pixels left of the edge; the input source
    // moves the mouse 40 pixels right and lets the button go.
    struct Script {
        int32_t calls = 0;
    } script;
    // The tracking loop waits for input and so calls this hook. The first call changes nothing;
    // the second moves the mouse and releases the button, without which the loop would have no
    // end. A Point takes the vertical coordinate first.
    TbSetInputWaitHooks(TbInputWaitHooks{[](uint32_t, void* context) {
                                             auto* s = static_cast<Script*>(context);
                                             if (++s->calls == 2) {
                                                 TbSetMouseLocation(Point{5, 238 + 40});
                                                 TbSetButtonDown(kTbLeftButton, false);
                                             }
                                         },
        &script});
    // The toolbox state must match the press before tracking starts, because the loop reads the
    // mouse and the button from there and not from the click.
    TbSetMouseLocation(Point{5, 238});
    TbSetButtonDown(kTbLeftButton, true);
    VClic press(238, 5, 0);
    int32_t column = 0, width = 0;
    ASSERT_TRUE(view->TrackColumnResize(*header, press, &column, &width));
    EXPECT_EQ(column, 3);
    // The width grows by the distance the mouse travelled, 80 + 40 = 120. It is not measured from
    // the column's left edge to the mouse, which would give 278 - 160 = 118.
    EXPECT_EQ(width, 120);
    // The tracking hands back a column and a width, and the caller sets them. Column 4 then starts
    // at 160 + 120 = 280, which is why the double click below aims at 281.
    view->SetColumnWidth(int16_t(width), column, true);
    EXPECT_EQ(view->GetColumnPosition(4, true), 280);

    // A click count of 2 inside the edge's zone ends at once with -1 for the width, the value
    // SetColumnWidth takes as a return to the default.
    VClic twice(281, 5, 0, true, false, false, false, false, 2, 0);
    ASSERT_TRUE(view->TrackColumnResize(*header, twice, &column, &width));
    EXPECT_EQ(width, -1) << "a double click on an edge asks for a fit";
}

TEST_F(VCellViewTest, AMillionRowsOfFiftyColumnsOpenScrollSelectAndResize)
{
    TestRoot root(640, 480, nullptr);
    VCellView* view = NewView(root, 50, 1000000, true);
    // A million rows of default height need no records, so the position of the last row has to
    // come from arithmetic: 999999 * 20. Its last pixel, 19 further on, must still hit row
    // 1000000.
    EXPECT_EQ(view->CountRowRecords(), 0);
    EXPECT_EQ(view->GetRowPosition(1000000, true), 999999 * 20);
    EXPECT_EQ(view->RowAtPosition(999999 * 20 + 19, true), 1000000);
    VCellScrolledView* cells = view->GetCellArea();
    view->ScrollCellsTo(0, 999000 * 20, false);
    VCellRange visible;
    view->GetVisibleRange(*cells, &visible);
    EXPECT_EQ(visible.FirstRow(), 999001);
    // Under the header 460 pixels remain, room for 23 rows from 999001 on. The visible range also
    // counts the row that would start exactly at the bottom edge, 999024.
    EXPECT_EQ(visible.LastRow(), 999024) << "460 pixels of 20-pixel rows";
    int32_t sx = 0, sy = 0;
    view->GetRowHeaderView()->GetScrollPosition(&sx, &sy);
    EXPECT_EQ(sy, 999000 * 20) << "the row headers follow";
    // The last argument is the wheel's turn, -2 notches. The 96 pixels they stand for are 4.8 rows
    // and are rounded up to 5, so the pane still shows whole rows.
    VClic wheel(10, 10, 0, true, false, false, false, false, 0, -2);
    cells->OnMouseWheel(wheel);
    cells->GetScrollPosition(&sx, &sy);
    EXPECT_EQ(sy, 999005 * 20) << "two notches toward the user: 96 pixels, taken as five whole rows";
    // A target far beyond the end is cut to the content's height less the pane's, 20000000 - 460,
    // without overflowing on the way.
    view->ScrollCellsTo(0, INT32_MAX, false);
    cells->GetScrollPosition(&sx, &sy);
    EXPECT_EQ(sy, 1000000 * 20 - 460) << "the scroll stops at the last row";

    // The count of 250000 makes 749999 the last row. Adding columns 49 and 50 then selects (50,
    // 3), which lies outside those rows, but not (48, 3).
    view->SelectRows(500000, 250000, 0, -1, -1, false);
    view->SelectColumns(49, 2, 1, -1, -1, false);
    EXPECT_TRUE(view->IsRowSelected(749999));
    EXPECT_TRUE(view->IsCellSelected(50, 3));
    EXPECT_FALSE(view->IsCellSelected(48, 3));
    EXPECT_EQ(view->GetSelectionLastColumn(), 50);

    view->SetColumnWidth(200, 10, true);
    view->SetColumnWidth(40, 49, true);
    view->SetRowHeight(60, 999999, true);
    // Of the 49 columns before the last, 47 keep 80, and columns 10 and 49 have 200 and 40. The
    // one tall row counts in the same way below: 999998 * 20 + 60.
    EXPECT_EQ(view->GetColumnPosition(50, true), 47 * 80 + 200 + 40);
    EXPECT_EQ(view->GetRowPosition(1000000, true), 999998 * 20 + 60);
    EXPECT_EQ(cells->GetContentHeight(), 999999 * 20 + 60);

    // Drawn at the bottom: only the visible cells are visited.
    NativeBitmapRef bitmap = NativeBitmapCreate(640, 480);
    NativeDCRef dc = NativeDCCreateForBitmap(bitmap);
    {
        // The painter lives in its own block so that it is gone before the device context and the
        // bitmap are deleted.
        VPainter painter(dc, true);
        root.fPainter = &painter;
        view->ScrollCellsTo(0, cells->GetContentHeight(), false);
        // The serial counts the pane's drawings, not its cells: one Draw of the root raises it by
        // exactly one.
        const int32_t serial = cells->GetDrawSerial();
        root.Draw(painter);
        EXPECT_EQ(cells->GetDrawSerial(), serial + 1);
        // The root outlives this block and the painter does not, so the pointer is cleared while
        // the painter still exists.
        root.fPainter = nullptr;
    }
    NativeDCDelete(dc);
    NativeBitmapDelete(bitmap);
}

// The cell under a point of the view, the strips of a column and a row,
// and the columns and rows the pane shows, before and after a scroll.
TEST_F(VCellViewTest, PointsStripsAndVisibleEdgesFollowTheViewsAndTheScroll)
{
    TestRoot root(400, 300, nullptr);
    VCellView* view = NewView(root, 20, 100, true);
    view->SetColumnWidth(120, 2, false);
    // A strip is measured in the content of the cell area: it starts at row 1 with y 0, without
    // the header's 20, and is as long as all 100 rows whether they show or not.
    const VRect column = view->GetColumnStripRect(2);
    EXPECT_EQ(column.X(), 80);
    EXPECT_EQ(column.Width(), 120);
    EXPECT_EQ(column.Y(), 0);
    EXPECT_EQ(column.Height(), 100 * 20) << "from row 1 to the last row";
    const VRect row = view->GetRowStripRect(3);
    EXPECT_EQ(row.X(), 0);
    EXPECT_EQ(row.Y(), 40);
    EXPECT_EQ(row.Width(), 19 * 80 + 120) << "from column 1 to the last column";
    EXPECT_EQ(row.Height(), 20);

    // Points inside a view of the grid, made from where the view lies.
    const auto inside = [view](const VCellScrolledView* pane, int32_t x, int32_t y) {
        int32_t left = 0, top = 0;
        // The pane's own place is added so that the cases can use coordinates within a pane,
        // whatever size the headers have.
        view->GetPanePosition(*pane, &left, &top);
        return VPoint(left + x, top + y);
    };
    struct Case {
        const char* name;
        VPoint point;
        int32_t column;
        int32_t row;
    };
    // The points stay the same for both rounds and only the expected cells shift. At first (85,
    // 45) is in column 2 and row 3; after scrolling by 200 and 100 it is content (285, 145), which
    // is column 4 and row 8.
    const auto cases = [&](int32_t scrolledColumns, int32_t scrolledRows) {
        return std::vector<Case>{
            {"a cell", inside(view->GetCellArea(), 85, 45), 2 + scrolledColumns, 3 + scrolledRows},
            {"the column header: the column only", inside(view->GetColumnHeaderView(), 5, 2), 1 + scrolledColumns, 0},
            {"the row header: the row only", inside(view->GetRowHeaderView(), 2, 25), 0, 2 + scrolledRows},
            {"outside every view", VPoint(-5, -5), 0, 0}};
    };
    for (const Case& c : cases(0, 0)) {
        // Set to -1 so that a 0 in the answer is known to have been written by CellAtPoint.
        int32_t column = -1, row = -1;
        view->CellAtPoint(c.point, &column, &row);
        EXPECT_EQ(column, c.column) << c.name;
        EXPECT_EQ(row, c.row) << c.name;
    }
    EXPECT_EQ(view->FirstVisibleColumnOfPane(1), 1);
    EXPECT_EQ(view->FirstVisibleRowOfPane(1), 1);
    // Panes count from 1. Asking for pane 2 of one, or for pane 0 as at the end of this test,
    // answers 0.
    EXPECT_EQ(view->FirstVisibleColumnOfPane(2), 0) << "the view has one pane";

    // Scrolled by two columns (the wide one among them) and five rows.
    view->ScrollCellsTo(80 + 120, 5 * 20, false);
    for (const Case& c : cases(2, 5)) {
        int32_t column = -1, row = -1;
        view->CellAtPoint(c.point, &column, &row);
        EXPECT_EQ(column, c.column) << c.name << " after the scroll";
        EXPECT_EQ(row, c.row) << c.name << " after the scroll";
    }
    const VCellScrolledView* cells = view->GetCellArea();
    EXPECT_EQ(view->FirstVisibleColumnOfPane(1), 3);
    EXPECT_EQ(view->FirstVisibleRowOfPane(1), 6);
    // The area is 350 wide: four columns of 80 fit and a part of the fifth shows, so 3 + 4 = 7. In
    // height, 280 is exactly 14 rows, and the row that starts at the bottom edge is counted, 6 +
    // 14 = 20.
    EXPECT_EQ(view->LastVisibleColumnOfPane(1), 3 + cells->GetWidth() / 80);
    EXPECT_EQ(view->LastVisibleRowOfPane(1), 6 + cells->GetHeight() / 20);
    EXPECT_EQ(view->LastVisibleRowOfPane(0), 0);
}

// A column, a row and the current cell drawn again: their rectangles in
// the cell area, which starts at (50, 20) beside and under the headers,
// less its scroll (two rows), within the area.
TEST_F(VCellViewTest, AColumnARowAndTheCurrentCellAreDrawnAgainWhereTheyShow)
{
    // The recorder stands in for the native window and keeps the invalidated area. The root lives
    // in an inner block, so the view is destroyed while the recorder is still in place.
    frametest::WindowRecorder recorder;
    SetFrameNativeWindow(recorder);
    {
        TestRoot root(400, 300, nullptr);
        VCellView* view = NewView(root, 6, 30, true);
        view->ScrollCellsTo(0, 40, false);
        const VCellScrolledView* cells = view->GetCellArea();
        int32_t sx = 0, sy = 0;
        cells->GetScrollPosition(&sx, &sy);
        ASSERT_EQ(sy, 40);
        struct Case {
            const char* name;
            // A function, so that nothing is invalidated when the table is built; each one runs in
            // the loop, after the recorder has been cleared.
            std::function<void()> invalidate;
            VRect expected;
        };
        // Rows lose the scroll of 40: row 3 starts at content y 40 and so shows directly under the
        // header. The case without a current cell has to come before the one that selects (4, 5),
        // because the view is shared.
        const Case cases[] = {
            {"column 2", [view] { view->InvalidateColumn(2, kInvalidateLater); },
                VRect(50 + 80, 20, 80, cells->GetHeight())},
            {"row 3", [view] { view->InvalidateRow(3, kInvalidateLater); },
                VRect(50, 20 + 40 - 40, cells->GetWidth(), 20)},
            {"no current cell", [view] { view->InvalidateCurrentCell(kInvalidateLater); }, VRect()},
            {"the current cell", [view] {
                 view->SelectCell(4, 5, 0, 4, 5, false);
                 view->InvalidateCurrentCell(kInvalidateLater);
             }, VRect(50 + 240, 20 + 80 - 40, 80, 20)},
        };
        for (const Case& c : cases) {
            recorder.Clear();
            c.invalidate();
            EXPECT_EQ(VRect(recorder.invalidated), c.expected) << c.name;
        }
    }
    ResetFrameNativeWindow();
}

TEST_F(VCellViewTest, ADrawnCellViewMatchesTheGoldenImage)
{
    NativeBitmapRef bitmap = NativeBitmapCreate(320, 200);
    ASSERT_NE(bitmap, nullptr);
    // The bitmap is painted white first, so that pixels the view leaves alone have a known color
    // in the comparison.
    NativeBitmapFill(bitmap, NativeColorToPixel(0xFFFFFF));
    NativeDCRef dc = NativeDCCreateForBitmap(bitmap);
    {
        // The painter is declared before the root and so destroyed after it; the pointer is
        // cleared all the same once the drawing is done.
        VPainter painter(dc, true);
        TestRoot root(320, 200, nullptr);
        root.fPainter = &painter;
        VCellView* view = NewView(root, 6, 20, true);
        view->SetRowHeaderWidth(30);
        view->SetColumnWidth(110, 2, false);
        view->SetShowSelection(true);
        view->SetShowCurrentCellFrame(true);
        // Columns 2 to 3 by rows 3 to 5, with (2, 4) as the current cell, so the frame of the
        // current cell lies on the left edge of the selection. The placed frame in (1, 2) touches
        // neither.
        view->SelectCells(2, 2, 3, 3, 0, 2, 4, false);
        auto* frame = new ProbeFrame(nullptr, Bounds(VRect(0, 0, 5, 5)), "edit", nullptr, 0x00C0FF);
        view->PlaceFrameInCell(1, 2, frame, true);
        root.Draw(painter);
        root.fPainter = nullptr;
    }
    const std::string golden = std::string(KQ_TEST_DATA_DIR) + "/cell-view.png";
    PngImage expected;
    // Without a golden image the test fails but still writes the rendering, which can be looked at
    // and taken as the new image.
    if (!LoadPng(golden, &expected)) {
        const std::string written =
            WriteMismatch(bitmap, expected, kCellTolerance.channelDelta, KQ_TEST_OUTPUT_DIR, "cell-view");
        ADD_FAILURE() << "no golden image at " << golden << "; the rendering is in " << written;
    } else {
        // The comparison allows a difference per channel and then judges the count of differing
        // pixels by the same tolerance; only a result outside it writes the mismatch files.
        const ImageComparison comparison = CompareWithImage(bitmap, expected, kCellTolerance.channelDelta);
        if (!comparison.Within(kCellTolerance)) {
            const std::string written =
                WriteMismatch(bitmap, expected, kCellTolerance.channelDelta, KQ_TEST_OUTPUT_DIR, "cell-view");
            ADD_FAILURE() << comparison.differing << " of " << comparison.total << " pixels differ; see " << written;
        }
    }
    NativeDCDelete(dc);
    NativeBitmapDelete(bitmap);
}

TEST_F(VCellViewTest, ClicksAndDragsSelectByTheSelectionMode)
{
    TestRoot root(600, 400, nullptr);
    VCellView* view = NewView(root, 6, 10, true);
    VCellScrolledView* cells = view->GetCellArea();
    VCellScrolledView* rowHeader = view->GetRowHeaderView();
    // A click in the middle of a cell; the button is already up.
    auto click = [&](VCellScrolledView* in, int32_t column, int32_t row, bool shift, bool control) {
        // In the row header the x only has to lie within the header, hence the fixed 5; in the
        // cells it is 10 pixels into the column. The y is found in the same way for both, since
        // header and cells share their rows.
        const int32_t x = in == rowHeader ? 5 : view->GetColumnPosition(column, true) + 10;
        const VClic press(x, view->GetRowPosition(row, true) + 10, 0, true, false, control, false, shift, 1, 0);
        view->TrackSelection(*in, press);
    };
    struct Step {
        const char* name;
        int16_t mode;
        VCellScrolledView* in;
        int32_t column, row;
        bool shift, control;
        VCellRange selected;   // must be wholly selected
        VCellRange notSelected;
    };
    const VCellRange none(0, 0, 0, 0);
    // The steps share one view and build on each other: the control click in mode 10 removes the
    // (4, 4) that mode 9 added, and the last step removes the row 9 chosen in the row header. A
    // step moved elsewhere would start from another selection.
    const std::vector<Step> steps{
        {"mode 9: a cell", 9, cells, 2, 2, false, false, {2, 2, 2, 2}, {3, 2, 3, 2}},
        {"mode 9: control on a selected cell adds", 9, cells, 2, 2, false, true, {2, 2, 2, 2}, none},
        {"mode 9: control adds another", 9, cells, 4, 4, false, true, {4, 4, 4, 4}, {3, 3, 3, 3}},
        {"mode 10: control removes a selected cell", 10, cells, 4, 4, false, true, {2, 2, 2, 2}, {4, 4, 4, 4}},
        {"mode 2: a row", 2, cells, 3, 3, false, false, {1, 3, kCellRangeEnd, 3}, {1, 2, 1, 2}},
        {"mode 2: shift extends from the current row", 2, cells, 1, 7, true, false, {1, 3, kCellRangeEnd, 7},
            {1, 8, 1, 8}},
        {"mode 8 in a row header selects rows", 8, rowHeader, 1, 9, false, false, {1, 9, kCellRangeEnd, 9},
            {1, 4, 1, 4}},
        {"mode 1: control on a selected row removes it", 1, cells, 2, 9, false, true, none, {1, 9, 1, 9}},
    };
    for (const Step& step : steps) {
        view->SetSelectionMode(step.mode);
        click(step.in, step.column, step.row, step.shift, step.control);
        // An empty range marks a check the step does not make, so none is passed over instead of
        // being asked of the view.
        if (!step.selected.IsEmpty())
            EXPECT_TRUE(view->IsRangeSelected(step.selected)) << step.name;
        if (!step.notSelected.IsEmpty())
            EXPECT_FALSE(view->IsRangeSelected(step.notSelected)) << step.name;
    }
    int32_t column = 0, row = 0;
    view->SetSelectionMode(2);
    click(cells, 1, 3, false, false);
    click(cells, 1, 7, true, false);
    view->GetCurrentCell(&column, &row);
    // The current cell is the fixed end of the extension. If shift moved it to row 7, a further
    // shift click would extend from there and lose rows 3 to 6.
    EXPECT_EQ(row, 3) << "shift keeps the current cell";

    // Mode 8: a press on (2, 2), the mouse dragged to (4, 5) and let go.
    view->SetSelectionMode(8);
    struct Script {
        int32_t calls = 0;
        Point to{};
    } script;
    // Only the way travelled counts: from (20, 20) the mouse goes 100 right and 60 down. The press
    // was at content (90, 30), so the drag ends at (190, 90), in column 3 (160 to 239) and row 5
    // (80 to 99).
    script.to = Point{int16_t(20 + 60), int16_t(20 + 100)};   // v, h
    TbSetInputWaitHooks(TbInputWaitHooks{[](uint32_t, void* context) {
                                             auto* s = static_cast<Script*>(context);
                                             // The button goes up two calls after the mouse has
                                             // moved, so the loop sees the new place while the
                                             // button is still down.
                                             if (++s->calls == 2)
                                                 TbSetMouseLocation(s->to);
                                             if (s->calls == 4)
                                                 TbSetButtonDown(kTbLeftButton, false);
                                         },
        &script});
    TbSetMouseLocation(Point{20, 20});
    TbSetButtonDown(kTbLeftButton, true);
    const VClic press(view->GetColumnPosition(2, true) + 10, view->GetRowPosition(2, true) + 10, 0);
    view->TrackSelection(*cells, press);
    // The range follows the mouse by replacement: however many positions were tracked, one range
    // is left and not one for each position.
    ASSERT_EQ(view->GetSelection().size(), 1u);
    const VCellRange& dragged = view->GetSelection().front();
    EXPECT_TRUE(dragged.Equals(VCellRange(2, 2, 3, 5)))
        << dragged.FirstColumn() << "," << dragged.FirstRow() << "," << dragged.LastColumn() << "," << dragged.LastRow()
        << " after " << script.calls << " input calls; "
        << "100 pixels right and 60 down from (2, 2): columns 2 to 3, rows 2 to 5";
}

// A subclass that records what reaches its hooks: layers by kind, the
// cells visited in each layer, clicks offered and dispatched, the mouse
// held over a view, and the header and footer views it is told of.
// Rectangles compared and printed by their place and size.
static bool operator==(const VRect& a, const VRect& b)
{
    return a.Equals(b);
}

// GoogleTest finds this by the argument's type and uses it in failure messages, which then show a
// place and a size instead of raw bytes.
static void PrintTo(const VRect& rect, std::ostream* out)
{
    *out << rect.X() << "," << rect.Y() << " " << rect.Width() << "x" << rect.Height();
}

namespace hooktest {

class HookedView : public VCellView {
public:
    // Starts with no header or footer panes. A virtual call made from the base class's constructor
    // would not reach the overrides here, so the test turns the panes on afterwards and every call
    // is counted.
    HookedView(VView* parent, const VShape* bounds)
        : VCellView(parent, bounds, 4, 6, false, false, false)
    {
    }
    bool TracksColumnHeaderViews() const override { return true; }
    bool TracksRowHeaderViews() const override { return true; }
    void OnColumnHeaderView(VCellScrolledView&) override { ++columnHeaderViews; }
    void OnRowHeaderView(VCellScrolledView&) override { ++rowHeaderViews; }
    void OnFooterView(VCellScrolledView&) override { ++footerViews; }
    // The three layer hooks write the part, the stage and the layer number into the log. The tests
    // look for these texts word for word, so a changed wording must be changed there too.
    void BeginColumnHeaderLayer(VPainter&, const VRegion*, VCellScrolledView&, int32_t layer) override
    {
        log.push_back("column header begin " + std::to_string(layer));
    }
    void EndFooterLayer(VPainter&, const VRegion*, VCellScrolledView&, int32_t layer) override
    {
        log.push_back("footer end " + std::to_string(layer));
    }
    void BeginRowHeaderLayer(VPainter&, const VRegion*, VCellScrolledView&, int32_t layer) override
    {
        log.push_back("row header begin " + std::to_string(layer));
    }
    // A set, because a layer visits many cells and the test asks only which layers visited any.
    void DrawCell(VPainter&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t layer) override
    {
        cellLayers.insert(layer);
    }
    // Returning true claims the click, and the click on the column must then not follow. The test
    // switches the answer between two clicks.
    bool OnColumnHeaderAreaClick(VCellScrolledView&, VClic&) override { return takeHeaderClicks; }
    void ClickColumnHeader(VCellScrolledView&, int32_t column, int32_t, VClic&) override
    {
        log.push_back("click column header " + std::to_string(column));
    }
    void ClickFooter(VCellScrolledView&, int32_t column, int32_t, VClic&) override
    {
        log.push_back("click footer " + std::to_string(column));
    }
    void ClickAtInCells(VCellScrolledView&, const VPoint& point) override
    {
        log.push_back("held at " + std::to_string(point.X()) + "," + std::to_string(point.Y()));
    }
    // A value of its own, which the test finds again through the footer view's GetCursorId and so
    // knows that this override was asked.
    int32_t GetFooterCursor(const VCellScrolledView&, int32_t, int32_t) const override { return 77; }

    int32_t columnHeaderViews = 0;
    int32_t rowHeaderViews = 0;
    int32_t footerViews = 0;
    bool takeHeaderClicks = false;
    std::vector<std::string> log;
    std::set<int32_t> cellLayers;
};

// Looks for the entry anywhere in the log: the tests state that a hook was called, not in which
// order.
bool Contains(const std::vector<std::string>& log, const std::string& entry)
{
    return std::find(log.begin(), log.end(), entry) != log.end();
}

} // namespace hooktest

TEST_F(VCellViewTest, ASubclassHearsOfLayersClicksHeldMouseAndHeaderViews)
{
    using hooktest::Contains;
    TestRoot root(400, 300, nullptr);
    // The view begins with 4 columns and 6 rows; the three inserted columns make 7, and the 20
    // appended rows raise the row header count from 1 to 21.
    auto* view = new hooktest::HookedView(&root, Bounds(VRect(0, 0, 400, 300)));
    view->ShowHeaderPanes(true);
    view->ShowRowHeaderPanes(true);
    view->ShowFooterPanes(true);
    EXPECT_EQ(view->columnHeaderViews, 1) << "the header view made";
    EXPECT_EQ(view->footerViews, 1);
    view->InsertColumns(2, 3, true);
    EXPECT_EQ(view->columnHeaderViews, 1 + 3) << "told once per inserted column";
    EXPECT_EQ(view->footerViews, 1 + 3) << "the pane's footer view is told along with its header view";
    view->AppendRows(20, true);
    EXPECT_EQ(view->rowHeaderViews, 1 + 20);
    EXPECT_EQ(view->GetColumnCount(), 7);

    // Two layers, the cells visited only in the second.
    view->SetLayers(2, 2, 2);
    int16_t count = 0, first = 0, last = 0;
    view->GetLayers(&count, &first, &last);
    // Packs the three answers into one number, 2 * 100 + 2 * 10 + 2, so a wrong one shows by its
    // digit.
    EXPECT_EQ(count * 100 + first * 10 + last, 222);
    NativeBitmapRef bitmap = NativeBitmapCreate(400, 300);
    NativeDCRef dc = NativeDCCreateForBitmap(bitmap);
    {
        VPainter painter(dc, true);
        root.fPainter = &painter;
        root.Draw(painter);
        root.fPainter = nullptr;
    }
    NativeDCDelete(dc);
    NativeBitmapDelete(bitmap);
    // Of the two layers, only the second visits cells, while the column headers are still begun
    // for both. Drawing put in a header hook therefore runs once per layer.
    EXPECT_EQ(view->cellLayers, std::set<int32_t>{2});
    for (const char* entry : {"column header begin 1", "column header begin 2", "row header begin 2", "footer end 2"})
        EXPECT_TRUE(Contains(view->log, entry)) << entry;

    // Clicks: the header's area hook first, then the header click by column.
    VCellScrolledView* header = view->GetColumnHeaderView();
    // An x of 100 falls in column 2, which covers 80 to 159; the 170 used for the footer below
    // falls in column 3.
    VClic onColumn2(100, 5, 0, true);
    header->DispatchClick(onColumn2);
    EXPECT_TRUE(Contains(view->log, "click column header 2"));
    // The log still holds the entry of the first click, which would make the check that it is
    // absent fail.
    view->log.clear();
    view->takeHeaderClicks = true;
    header->DispatchClick(onColumn2);
    EXPECT_FALSE(Contains(view->log, "click column header 2")) << "the area hook took it";
    VClic onFooter(170, 5, 0, true);
    view->GetFooterView()->DispatchClick(onFooter);
    EXPECT_TRUE(Contains(view->log, "click footer 3"));
    EXPECT_EQ(view->GetFooterView()->GetCursorId(onFooter), 77);

    // The mouse held over the scrolled cell area: content coordinates.
    view->ScrollCellsTo(0, 40, false);
    view->GetCellArea()->DispatchClickAt(VPoint(10, 15));
    // The hook gets content coordinates: the y of 15 in the pane plus the scroll of 40 gives 55,
    // and the x is unchanged because nothing was scrolled sideways.
    EXPECT_TRUE(Contains(view->log, "held at 10,55"));
}

TEST_F(VCellViewTest, SelectionQueriesAnswerByTheRanges)
{
    TestRoot root(400, 300, nullptr);
    VCellView* view = NewView(root, 6, 10, true);
    struct Case {
        const char* name;
        std::vector<VCellRange> ranges;
        bool wholeColumns, wholeRows, openColumns, openRows;
    };
    // Open columns means that some range runs to the last column, as whole rows do, so the answers
    // for rows and columns look crossed. A selection counts as whole only if each of its ranges
    // is; a block beside a row is neither, and an empty selection answers false to all four.
    const std::vector<Case> cases{
        {"empty", {}, false, false, false, false},
        {"columns 2 and 5", {{2, 1, 2, kCellRangeEnd}, {5, 1, 5, kCellRangeEnd}}, true, false, false, true},
        {"rows 3 to 4", {{1, 3, kCellRangeEnd, 4}}, false, true, true, false},
        {"a block and a row", {{2, 2, 3, 3}, {1, 7, kCellRangeEnd, 7}}, false, false, true, false},
        {"everything", {{1, 1, kCellRangeEnd, kCellRangeEnd}}, true, true, true, true},
    };
    for (const Case& c : cases) {
        view->SelectList(c.ranges, 0, -1, -1, false);
        EXPECT_EQ(view->IsSelectionWholeColumns(), c.wholeColumns) << c.name;
        EXPECT_EQ(view->IsSelectionWholeRows(), c.wholeRows) << c.name;
        EXPECT_EQ(view->SelectionHasOpenColumns(), c.openColumns) << c.name;
        EXPECT_EQ(view->SelectionHasOpenRows(), c.openRows) << c.name;
        // The list starts with one range of its own, so a size one larger than the selection shows
        // that copying appends and does not clear.
        VCellRangeList copy{VCellRange(9, 9, 9, 9)};
        view->CopySelectionTo(copy);
        EXPECT_EQ(copy.size(), view->GetSelection().size() + 1) << c.name << ": appended";
    }

    view->SelectList({{2, 2, 3, 3}, {5, 8, 6, 9}}, 0, -1, -1, false);
    std::vector<int32_t> firstColumns, firstRows, lastColumns, lastRows;
    // The four arrays run in parallel, one entry per range, but in reverse order: the block at
    // column 5, given second, comes out first. A caller must use the same index in all four.
    view->GetSelectionArrays(firstColumns, firstRows, lastColumns, lastRows);
    EXPECT_EQ(firstColumns, (std::vector<int32_t>{5, 2})) << "the first range last";
    EXPECT_EQ(lastRows, (std::vector<int32_t>{9, 3}));

    // Whole lines whose selected state changes (for the headers' pressed look).
    view->SelectColumns(2, 2, 0, -1, -1, false);
    struct LineCase {
        const char* name;
        VCellRange range;
        int16_t mode;
        size_t columns, rows;
    };
    // Replacing columns 2 to 3 by column 5 gives two column ranges, the lost one and the gained
    // one; replacing them by row 4 gives one lost column range and one gained row. Adding a single
    // cell changes no whole line.
    const std::vector<LineCase> lines{{"replace by the same columns", {2, 1, 3, kCellRangeEnd}, 0, 0, 0},
        {"replace by column 5", {5, 1, 5, kCellRangeEnd}, 0, 2, 0},
        {"replace by a row", {1, 4, kCellRangeEnd, 4}, 0, 1, 1},
        {"add a row", {1, 4, kCellRangeEnd, 4}, 1, 0, 1}, {"add a cell", {4, 4, 4, 4}, 1, 0, 0}};
    for (const LineCase& line : lines) {
        VCellRangeList columns, rows;
        // Only asks what would change: the selection stays at columns 2 to 3, and each case is
        // counted against it.
        view->GetWholeLineChanges(line.range, line.mode, columns, rows);
        EXPECT_EQ(columns.size(), line.columns) << line.name;
        EXPECT_EQ(rows.size(), line.rows) << line.name;
    }

    // The current cell's rectangle only while the selection shows and the cell is in view.
    VCellScrolledView* cells = view->GetCellArea();
    EXPECT_TRUE(view->GetCurrentCellRect(*cells, 2, 3, true).IsEmpty()) << "selection not shown";
    view->SetShowSelection(true);
    // The rectangle is in the cell area's own coordinates, one column and two rows in: (80, 40).
    // The region fetched below is in the window's and so adds the headers' 50 and 20.
    EXPECT_EQ(view->GetCurrentCellRect(*cells, 2, 3, true), VRect(80, 40, 80, 20));
    EXPECT_TRUE(view->GetCurrentCellRect(*cells, 0, 3, true).IsEmpty());
    view->SelectCell(2, 3, 0, 2, 3, false);
    std::unique_ptr<VRegion> inWindow = view->GetSelectionRegionInWindow(*cells);
    ASSERT_NE(inWindow, nullptr);
    EXPECT_EQ(VRect(*inWindow), VRect(50 + 80, 20 + 40, 80, 20)) << "beside the row header, below the column header";
    view->DeselectAll(0, 0, false);
    // With nothing selected there is no region at all, so a caller must check for null before
    // using it.
    EXPECT_EQ(view->GetSelectionRegionInWindow(*cells), nullptr);
}

TEST_F(VCellViewTest, HighlightedHeadersOfChangedWholeColumnsAreDrawnAgain)
{
    frametest::WindowRecorder recorder;
    SetFrameNativeWindow(recorder);
    {
        TestRoot root(400, 300, nullptr);
        VCellView* view = NewView(root, 6, 10, true);
        view->SetHeaderHighlight(true);
        recorder.Clear();
        // Unlike the other selections here this one passes true at the end, which lets the change
        // reach the window. Only the header's strip is expected, as this test does not turn on the
        // display of the selection in the cells.
        view->SelectColumns(3, 1, 0, -1, -1, true);
        // Column 3 spans 160 .. 239 of the content; the header starts at x 50.
        EXPECT_EQ(VRect(recorder.invalidated), VRect(50 + 160, 0, 80, 20));
        recorder.Clear();
        view->SelectCell(2, 2, 0, 2, 2, true);
        EXPECT_EQ(VRect(recorder.invalidated), VRect(50 + 160, 0, 80, 20)) << "column 3 is no longer whole";
        view->SetHeaderHighlight(false);
        recorder.Clear();
        // The same kind of change with the highlight off: the header looks no different for a
        // whole column, so nothing is drawn again.
        view->SelectColumns(4, 1, 0, -1, -1, true);
        EXPECT_TRUE(recorder.invalidated.IsEmpty());
    }
    ResetFrameNativeWindow();
}

TEST_F(VCellViewTest, FramesInHeaderAndFooterCellsFollowTheirColumnsAndRows)
{
    TestRoot root(500, 300, nullptr);
    auto* view = new VCellView(&root, Bounds(VRect(0, 0, 500, 300)), 5, 10, true, true, true);
    auto* inHeader = new ProbeFrame(nullptr, Bounds(VRect(0, 0, 5, 5)), "header", nullptr, 0);
    auto* inFooter = new ProbeFrame(nullptr, Bounds(VRect(0, 0, 5, 5)), "footer", nullptr, 0);
    auto* inRowHeader = new ProbeFrame(nullptr, Bounds(VRect(0, 0, 5, 5)), "row", nullptr, 0);
    view->PlaceFrameInColumnHeaders(2, inHeader, true);
    view->PlaceFrameInFooters(4, inFooter, true);
    view->PlaceFrameInRowHeaders(3, inRowHeader, true);
    // A placed frame becomes a child of the header or footer view and not of the cell view, so its
    // rectangle is counted from that view's corner.
    EXPECT_EQ(inHeader->GetParent(), view->GetColumnHeaderView());
    EXPECT_EQ(inFooter->GetParent(), view->GetFooterView());
    EXPECT_EQ(inRowHeader->GetParent(), view->GetRowHeaderView());
    EXPECT_EQ(view->GetFrameInColumnHeader(2), inHeader);
    EXPECT_EQ(view->GetFrameInFooter(4), inFooter);
    EXPECT_EQ(view->GetFrameInRowHeader(3), inRowHeader);
    EXPECT_EQ(VRect(*inHeader), VRect(80, 0, 80, 20));
    EXPECT_EQ(VRect(*inRowHeader), VRect(0, 40, 50, 20));

    view->SetColumnWidth(120, 2, true);
    // Column 2 with its width of 120 becomes column 3 and starts at 80 + 80 = 160. The footer's
    // frame moves from column 4 to 5 and to x 360, past three default columns and the wide one.
    view->InsertColumns(1, 1, true);
    view->SetRowHeight(35, 3, true);
    EXPECT_EQ(view->GetFrameInColumnHeader(3), inHeader) << "moved with its column";
    EXPECT_EQ(VRect(*inHeader), VRect(160, 0, 120, 20));
    EXPECT_EQ(VRect(*inFooter), VRect(80 + 80 + 120 + 80, 0, 80, 20)) << "column 5 now";
    EXPECT_EQ(VRect(*inRowHeader), VRect(0, 40, 50, 35));

    // Moved to another header cell, then taken out and closed.
    view->PlaceFrameInColumnHeader(*view->GetColumnHeaderView(), 1, inHeader, true);
    EXPECT_EQ(view->GetColumnHeaderCell(3), nullptr) << "the emptied cell is gone";
    EXPECT_EQ(view->GetFrameInColumnHeader(1), inHeader);
    // Counted first because the other columns keep records of their own; emptying the header cell
    // of column 1 must take away just one. Placing null with the dispose flag also closes the
    // frame, so inHeader is not used again.
    const int32_t records = view->CountColumnRecords();
    view->PlaceFrameInColumnHeader(*view->GetColumnHeaderView(), 1, nullptr, true);
    EXPECT_EQ(view->GetColumnHeaderCell(1), nullptr);
    EXPECT_EQ(view->CountColumnRecords(), records - 1) << "a record kept only for that cell goes";
    view->DeleteColumn(5, true, true);
    EXPECT_EQ(view->GetFooterView()->CountChildren(), 0) << "deleting the column closed its footer's frame";
}

TEST_F(VCellViewTest, RecordsMoveInAndOutWithinTheCapacity)
{
    TestRoot root(400, 300, nullptr);
    VCellView* view = NewView(root, 8, 30, false);
    EXPECT_EQ(view->GetColumnCapacity(), INT32_MAX);
    // The record is handed over with its ownership, and detaching gives it back to the caller. In
    // between its width of 33 counts; afterwards the column reads 80 again and a second detach
    // answers null.
    EXPECT_TRUE(view->PutColumnRecord(std::make_unique<VCellColumn>(int16_t(33)), 3));
    EXPECT_EQ(view->GetColumnWidth(3, true), 33);
    std::unique_ptr<VCellColumn> taken = view->DetachColumnRecord(3);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(view->GetColumnWidth(3, true), 80) << "the default again";
    EXPECT_EQ(view->DetachColumnRecord(3), nullptr);
    EXPECT_TRUE(view->PutRowRecord(std::make_unique<VCellRow>(int16_t(44)), 25));
    EXPECT_EQ(view->GetRowHeight(25, true), 44);

    view->SetColumnWidth(50, 7, false);
    view->GetOrCreateCell(2, 28);
    // The capacity limits what can be stored and not how many columns there are: column 7 loses
    // its 50 and reads 80, and a record for column 6 is refused, yet the grid still has 8 columns.
    view->SetColumnCapacity(5);
    EXPECT_EQ(view->GetColumnWidth(7, true), 80) << "a record past the capacity is gone";
    EXPECT_FALSE(view->PutColumnRecord(std::make_unique<VCellColumn>(int16_t(10)), 6));
    // Rows past 20 lose both their records and their cells: the height of row 25 and the cell in
    // row 28. The count stays at 30, as the 29 after one deletion shows.
    view->SetRowsAndCellsCapacity(20);
    EXPECT_EQ(view->GetRowHeight(25, true), 20);
    EXPECT_EQ(view->GetCell(2, 28), nullptr);

    view->DeleteColumn(1, true, true);
    view->DeleteRow(30, false, true);
    EXPECT_EQ(view->GetColumnCount(), 7);
    EXPECT_EQ(view->GetRowCount(), 29);
}

TEST_F(VCellViewTest, EdgeDragsStopAtTheLimitsAndFollowTheScale)
{
    struct Case {
        const char* name;
        double scale;
        int16_t maximum;
        int32_t press;   // in the header, two pixels left of column 3's right edge
        int32_t moved;
        int32_t width;
    };
    // With scale 2 the edge of column 3 lies at 480 on the screen, and 40 screen pixels are 20 of
    // the stored width, so 80 + 20 = 100. Moving by -300 would give -220 and stops at 0. A maximum
    // of -1 sets no limit.
    const std::vector<Case> cases{{"40 pixels wider", 1.0, -1, 238, 40, 120},
        {"past the maximum stops there", 1.0, 100, 238, 200, 100},
        {"scale 2: 40 pixels are 20", 2.0, -1, 2 * 240 - 2, 40, 100},
        {"narrower than nothing stops at 0", 1.0, -1, 238, -300, 0}};
    for (const Case& c : cases) {
        TestRoot root(800, 300, nullptr);
        VCellView* view = NewView(root, 6, 10, false);
        view->ShowHeaderPanes(true);
        view->SetScale(c.scale);
        view->SetColumnMinMax(-1, c.maximum, 3);
        view->RelayoutColumns(false);
        struct Script {
            int32_t calls = 0;
            int32_t to = 0;
        } script;
        // The last case moves the mouse to 238 - 300 = -62, left of the header; the tracking has
        // to accept a negative position.
        script.to = c.press + c.moved;
        TbSetInputWaitHooks(TbInputWaitHooks{[](uint32_t, void* context) {
                                                 auto* s = static_cast<Script*>(context);
                                                 if (++s->calls == 2) {
                                                     TbSetMouseLocation(Point{5, int16_t(s->to)});
                                                     TbSetButtonDown(kTbLeftButton, false);
                                                 }
                                             },
            &script});
        TbSetMouseLocation(Point{5, int16_t(c.press)});
        TbSetButtonDown(kTbLeftButton, true);
        VClic press(c.press, 5, 0);
        int32_t column = 0, width = 0;
        ASSERT_TRUE(view->TrackColumnResize(*view->GetColumnHeaderView(), press, &column, &width)) << c.name;
        EXPECT_EQ(column, 3) << c.name;
        EXPECT_EQ(width, c.width) << c.name;
        // The script ends with this pass of the loop, so the hook that points to it is removed
        // here and not left to TearDown.
        TbSetInputWaitHooks(TbInputWaitHooks{});
        TbResetInputState();
    }
}

TEST_F(VCellViewTest, ARangeOutlineInvertsAFrameThatASecondDrawingErases)
{
    NativeBitmapRef bitmap = NativeBitmapCreate(300, 200);
    NativeBitmapFill(bitmap, NativeColorToPixel(0xFFFFFF));
    NativeDCRef dc = NativeDCCreateForBitmap(bitmap);
    {
        VPainter painter(dc, true);
        TestRoot root(300, 200, nullptr);
        root.fPainter = &painter;
        VCellView* view = NewView(root, 5, 10, false);
        // Read from the bitmap rather than written as a constant, so the comparisons do not depend
        // on how the bitmap stores white.
        const uint32_t white = NativeBitmapGetPixel(bitmap, 80, 20);
        // Cells (2, 2) to (3, 3): 80 .. 239 by 20 .. 59, widened by 1.
        const VCellRange range(2, 2, 3, 3);
        view->DrawRangeOutline(range, 2, true);
        // Widened by one pixel the outline starts at (79, 19). Its thickness of 2 covers x 79 and
        // 80, so the check at x 80 looks at the inner half of the left side.
        EXPECT_NE(NativeBitmapGetPixel(bitmap, 79, 19), white) << "the outer corner";
        EXPECT_NE(NativeBitmapGetPixel(bitmap, 80, 40), white) << "the left side";
        EXPECT_EQ(NativeBitmapGetPixel(bitmap, 120, 40), white) << "inside";
        // Inverting a pixel twice restores it, so the same call with the same range takes the
        // outline away and the view need not be drawn again. Another range or thickness would
        // leave traces.
        view->DrawRangeOutline(range, 2, true);
        EXPECT_EQ(NativeBitmapGetPixel(bitmap, 79, 19), white);
        EXPECT_EQ(NativeBitmapGetPixel(bitmap, 80, 40), white);
        root.fPainter = nullptr;
    }
    NativeDCDelete(dc);
    NativeBitmapDelete(bitmap);
}

TEST_F(VCellViewTest, ScrollLinesFollowAlignedRowsAndColumns)
{
    TestRoot root(400, 300, nullptr);
    VCellView* view = NewView(root, 20, 100, false);
    VCellScrolledView* cells = view->GetCellArea();
    view->SetRowHeight(50, 3, false);
    view->SetColumnWidth(130, 1, false);
    EXPECT_EQ(cells->GetVerticalLineStep(false), 20) << "not aligned: the default row height";
    EXPECT_EQ(cells->GetHorizontalLineStep(false), kUnalignedLineStep);
    view->SetAlignRowsOnScroll(true);
    view->SetAlignColumnsOnScroll(true);
    // Rows 1 and 2 fill the 40 pixels above, so row 3 is at the top. One line down must pass its
    // whole 50, and one line up needs only the 20 of row 2; a fixed step would leave a row cut at
    // the top.
    view->ScrollCellsTo(0, 40, false);
    EXPECT_EQ(cells->GetVerticalLineStep(false), 50) << "row 3 at the scroll position";
    EXPECT_EQ(cells->GetVerticalLineStep(true), 20) << "row 2 just above it";
    EXPECT_EQ(cells->GetHorizontalLineStep(false), 130);
    // With aligned rows, a wanted distance of 30 goes through the row distance computation, so
    // both calls must give the same answer.
    EXPECT_EQ(cells->AdjustVerticalScroll(30), view->GetRowScrollDistance(*cells, 30));
}

TEST_F(VCellViewTest, ScrollingWithDrawingShowsWhatAFreshDrawingShows)
{
    // The same view drawn after a one-row scroll with drawing, and drawn
    // whole at that scroll position: the cell area's pixels agree.
    auto drawn = [&](bool scrollAndDraw, int32_t* serialStep) {
        NativeBitmapRef bitmap = NativeBitmapCreate(300, 200);
        NativeBitmapFill(bitmap, NativeColorToPixel(0xFFFFFF));
        NativeDCRef dc = NativeDCCreateForBitmap(bitmap);
        {
            VPainter painter(dc, true);
            TestRoot root(300, 200, nullptr);
            root.fPainter = &painter;
            VCellView* view = NewView(root, 5, 50, false);
            view->SetShowSelection(true);
            // Rows 9 to 11 cover 160 to 219 in a view 200 high. Row 11 is below the edge at first
            // and comes in with the scroll, so the new strip has to be drawn with its selection
            // while the placed frame in row 10 moves up.
            view->SelectCells(2, 2, 9, 3, 0, 2, 9, false);
            auto* frame = new ProbeFrame(nullptr, Bounds(VRect(0, 0, 5, 5)), "edit", nullptr, 0x00C0FF);
            view->PlaceFrameInCell(3, 10, frame, true);
            VCellScrolledView* cells = view->GetCellArea();
            if (scrollAndDraw) {
                root.Draw(painter);
                const int32_t serial = cells->GetDrawSerial();
                // The painter's origin is moved up by the same 20 that the pane scrolls, so that
                // content is drawn where it lies after the scroll. It is put back as soon as the
                // call returns.
                painter.PushOrigin(0, -20);
                cells->ScrollAndDraw(painter, 0, 20);
                painter.PopOrigin();
                *serialStep = cells->GetDrawSerial() - serial;
                EXPECT_EQ(cells->GetScrollV(), 20);
            } else {
                view->ScrollCellsTo(0, 20, false);
                root.Draw(painter);
            }
            root.fPainter = nullptr;
        }
        // Only the context is deleted here; the bitmap goes to the caller, which deletes it after
        // comparing.
        NativeDCDelete(dc);
        return bitmap;
    };
    int32_t step = 0;
    NativeBitmapRef scrolled = drawn(true, &step);
    // Null is allowed here because the step is written only when scrolling with drawing.
    NativeBitmapRef fresh = drawn(false, nullptr);
    EXPECT_EQ(step, 1);
    int32_t differing = 0;
    for (int32_t y = 0; y < 200; ++y) {
        for (int32_t x = 0; x < 300; ++x)
            differing += NativeBitmapGetPixel(scrolled, x, y) != NativeBitmapGetPixel(fresh, x, y) ? 1 : 0;
    }
    EXPECT_EQ(differing, 0);
    NativeBitmapDelete(scrolled);
    NativeBitmapDelete(fresh);
}

TEST_F(VCellViewTest, ColumnsBeforeTheFirstScrollingColumnStayOutOfTheRange)
{
    TestRoot root(300, 200, nullptr);
    VCellView* view = NewView(root, 10, 5, false);
    VCellScrolledView* cells = view->GetCellArea();
    int32_t value = 0, maximum = 0, page = 0;
    cells->GetHorizontalScrollRange(&value, &maximum, &page);
    // Two answers in one number: a value other than 0 would shift it by ten thousands. The ten
    // columns take 800 and the view shows 300, so 500 is the largest scroll.
    EXPECT_EQ(value * 10000 + maximum, 0 * 10000 + 800 - 300) << "every column scrolls";
    // Columns 1 and 2 (160 pixels) stay; 800 - 160 - 2 pixels remain.
    cells->SetFirstScrollingColumn(3);
    cells->GetHorizontalScrollRange(&value, &maximum, &page);
    // The range's value counts from the first scrolling column: it is 0 while the scroll position
    // itself is 160. Code that sets a scroll bar must use the one, and code that places columns
    // the other.
    EXPECT_EQ(value, 0);
    EXPECT_EQ(maximum, 638 - 300);
    EXPECT_EQ(page, 300);
    EXPECT_EQ(cells->GetScrollH(), 160) << "the scroll starts past the kept columns";
}

// The cells of a column, stored sparsely by row: far rows, searches both
// ways, rows inserted and deleted, a refused row, and deletion at the end.
namespace cellcolumntest {

// Disposal and deletion are counted apart, because a cell taken out by its owner is deleted
// without being disposed.
struct Counts {
    int32_t deleted = 0;
    std::vector<int32_t> disposedRows;
};

class CountedCell : public VCell {
public:
    explicit CountedCell(Counts& counts) : fCounts(counts) {}
    ~CountedCell() override { ++fCounts.deleted; }
    void OnDispose(VCellView*, int32_t, int32_t row) override { fCounts.disposedRows.push_back(row); }

private:
    // A reference, so the counts must outlive every cell; the test declares them outside the block
    // that holds the column.
    Counts& fCounts;
};

// The rows that hold cells, in order.
std::vector<int32_t> RowsOf(const VCellColumn& column)
{
    std::vector<int32_t> rows;
    // The callback answers true to go on to the next cell, so all rows are collected.
    column.ForEachCell([&](int32_t row, VCell*) {
        rows.push_back(row);
        return true;
    });
    return rows;
}

} // namespace cellcolumntest

TEST(VCellColumnTest, CellsLiveSparselyByRowAndMoveWithInsertedAndDeletedRows)
{
    using cellcolumntest::CountedCell;
    using cellcolumntest::RowsOf;
    cellcolumntest::Counts counts;
    {
        VCellColumn column(40);
        // SetCell returns the cell that stood there before, which is null for each of these empty
        // rows. The rows lie far apart up to the largest number, which only a sparse store can
        // hold.
        for (int32_t row : {1, 300, 70000, INT32_MAX})
            EXPECT_EQ(column.SetCell(std::make_unique<CountedCell>(counts), row), nullptr) << row;
        EXPECT_EQ(column.CountCells(), 4);
        EXPECT_EQ(RowsOf(column), (std::vector<int32_t>{1, 300, 70000, INT32_MAX}));
        EXPECT_FALSE(column.IsDefault());

        struct Search {
            int32_t from;
            bool next;
            int32_t found;
        };
        // Both searches include the row they start from: next from 300 finds 300. Previous from 0
        // finds nothing and answers row 0 with a null cell, while next may start below 1 and finds
        // row 1.
        const Search searches[] = {
            {2, true, 300}, {300, true, 300}, {70001, true, INT32_MAX}, {INT32_MAX, true, INT32_MAX},
            {69999, false, 300}, {1, false, 1}, {INT32_MAX, false, INT32_MAX}, {0, false, 0}, {-5, true, 1},
        };
        for (const Search& s : searches) {
            int32_t found = -1;
            VCell* cell = s.next ? column.NextCell(s.from, &found) : column.PreviousCell(s.from, &found);
            EXPECT_EQ(found, s.found) << s.from << (s.next ? " next" : " previous");
            EXPECT_EQ(cell, s.found != 0 ? column.GetCell(s.found) : nullptr) << s.from;
        }

        // Nothing moves while a cell stands on the largest row.
        column.InsertRows(2, 10);
        // Moving the cell on INT32_MAX by 10 would overflow its row, so the whole insertion is
        // refused and not just the move of that cell.
        EXPECT_EQ(RowsOf(column), (std::vector<int32_t>{1, 300, 70000, INT32_MAX}));
        // Taking a cell passes its ownership to the caller, and the column neither disposes nor
        // deletes it. The reset below is the first deletion counted.
        std::unique_ptr<VCell> last = column.TakeCell(INT32_MAX);
        ASSERT_NE(last, nullptr);
        last.reset();
        column.InsertRows(2, 10);
        // The insertion at row 2 leaves row 1 alone and moves the two later cells by 10.
        EXPECT_EQ(RowsOf(column), (std::vector<int32_t>{1, 310, 70010}));

        // Rows 305 to 314 go: the cell of 310 is disposed and deleted, the
        // later one moves up.
        column.DeleteRows(nullptr, 1, 305, 10);
        EXPECT_EQ(RowsOf(column), (std::vector<int32_t>{1, 70000}));
        EXPECT_EQ(counts.disposedRows, std::vector<int32_t>{310});
        // One deletion was the cell taken out above and one the cell of row 310; only the latter
        // was also disposed, so disposedRows holds a single entry.
        EXPECT_EQ(counts.deleted, 2);

        // A row below 1 holds no cell: the cell given is deleted.
        EXPECT_EQ(column.SetCell(std::make_unique<CountedCell>(counts), 0), nullptr);
        // The column had taken over the pointer, so a refused cell is destroyed with it and does
        // not come back to the caller; null is returned as for an empty row.
        EXPECT_EQ(counts.deleted, 3);
        EXPECT_EQ(column.CountCells(), 2);
    }
    // The column deletes what it still holds.
    EXPECT_EQ(counts.deleted, 5);
}
