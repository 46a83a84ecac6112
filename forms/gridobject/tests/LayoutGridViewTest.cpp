// The list box as the form editor shows it, driven as the designer drives
// it: clicks in the cells select columns and clicks in the header row
// select headers (Shift from the anchor, Control toggling, Alt opening the
// column's method, a right-button press the context menu); a header
// dragged through the toolbox's mouse moves its column, a press on a
// header border resizes even a column the run time keeps; the context
// menu of the program's resources inserts, duplicates and deletes columns
// and shows the hidden ones; and the design view with a selected column
// matches the golden image tests/data/layout-grid.png.
#include "forms/gridobject/LayoutGridView.h"

#include "forms/grid/GridData.h"

#include "framework/controls/MenuLayer.h"
#include "framework/controls/VCellScrolledView.h"
#include "framework/controls/VMenuItem.h"
#include "framework/controls/VTextMenu.h"
#include "framework/core/VClic.h"
#include "framework/core/VSystem.h"
#include "framework/files/StructureResourceConversion.h"
#include "framework/graphics/VOffscreenPainter.h"
#include "framework/ui/LookHandlerTable.h"
#include "framework/ui/VCommand.h"
#include "framework/ui/tests/FrameTestSupport.h"
#include "platform/display/HeadlessFrame.h"
#include "platform/display/tests/PngTestSupport.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbResources.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace layoutgridview {

using frametest::TestRoot;

// The form editor's list-box object as far as the test sees it: what the
// view asked of it, and the menu choice it makes when the menu pops up.
class RecordingLayout final : public VLayoutGrid {
public:
    void EditColumnMethod(VLayoutGridView&, int32_t column) override { fLog += "method " + std::to_string(column) + ";"; }
    void ColumnSizeChanged(int32_t column) override { fLog += "sized " + std::to_string(column) + ";"; }
    void MoveColumn(int32_t from, int32_t to) override
    {
        fLog += "moved " + std::to_string(from) + ">" + std::to_string(to) + ";";
    }
    void ListBoxChanged() override { fLog += "changed;"; }
    void NameUndoStep(int16_t message) override { fLog += "undo " + std::to_string(message) + ";"; }
    int16_t DuplicateColumnMethod(int16_t method) override { return int16_t(method + 1000); }
    void TrackContextMenu(VLayoutGridView& view, VTextMenu& menu, int32_t, int32_t) override
    {
        ++fMenus;
        fDuplicateOffered = view.Command(kLayoutGridDuplicateColumn)->IsEnabled();
        fDeleteOffered = view.Command(kLayoutGridDeleteColumn)->IsEnabled();
        fItems = menu.GetItemCount();
        // The designer's choice goes as the menu delivers it.
        if (fChoice > 0)
            menu.SelectItem(fChoice);
    }
    std::string fLog;
    int32_t fMenus = 0;
    bool fDuplicateOffered = false;
    bool fDeleteOffered = false;
    int16_t fItems = 0;
    int16_t fChoice = 0;
};

constexpr int16_t kDragY = 5;

class LayoutGridViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (gSystem == nullptr) {
            fSystem = std::make_unique<VSystem>("C");
            gSystem = fSystem.get();
        }
        TbResetInputState();
        TbResetEventQueue();
        fDisplay = HeadlessFrame::Open(300, 120);
        ASSERT_NE(fDisplay, nullptr);
        fDisplay->Install();
        LookTable::Create();
        RegisterMenuLayer();
        fResources = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
        ASSERT_NE(fResources, -1);
        // The resources pass through the program's byte-order conversion.
        TbSetResFileCallback(fResources, ConvertShellResourceFile);
        fRoot = std::make_unique<TestRoot>(300, 120, nullptr);
        fView = new VLayoutGridView(fRoot.get(), &fLayout);
        fView->Resize(300, 120, kInvalidateNone);
        const char16_t* titles[] = {u"Name", u"Age", u"Paid"};
        const char16_t* arrays[] = {u"aNames", u"aAges", u"aPaid"};
        const int16_t widths[] = {100, 80, 60};
        fView->InsertColumns(1, 3);
        for (int32_t n = 1; n <= 3; ++n) {
            VGridColumn* column = fView->GetColumn(n);
            column->Header().SetTitle(titles[n - 1]);
            column->SetData(std::make_unique<VGridVarData>(arrays[n - 1], kGridScopeUnbound));
            column->width = widths[n - 1];
        }
        fView->GetColumn(2)->method = 7;
        fView->SyncCellGeometry();
    }
    void TearDown() override
    {
        fRoot.reset();
        if (fResources != -1)
            TbCloseResFile(fResources);
        UnregisterMenuLayer();
        fDisplay.reset();
        TbResetInputState();
        TbResetEventQueue();
        if (fSystem != nullptr)
            gSystem = nullptr;
    }

    // A press that the toolbox's mouse releases where it was.
    static VClic Press(int32_t x, int32_t y, bool right = false, bool command = false, bool option = false,
        bool shift = false, int16_t count = 1)
    {
        TbSetMouseLocation(Point{int16_t(y), int16_t(x)});
        TbSetButtonDown(kTbLeftButton, false);
        return VClic(x, y, 0, false, right, command, option, shift, count, 0);
    }

    // A press at x in the header row, held while the headless frame's
    // mouse goes to toX, released there.
    void Drag(int32_t x, int32_t toX)
    {
        TbSetMouseLocation(Point{kDragY, int16_t(x)});
        TbSetButtonDown(kTbLeftButton, true);
        fDisplay->PostMouseMove(toX, kDragY);
        fDisplay->PostMouseButton(toX, kDragY, false);
        fView->Click(VClic(x, kDragY, 0));
    }

    std::vector<bool> Columns() const
    {
        std::vector<bool> flags;
        for (int32_t n = 1; n <= fView->GetColumnCount(); ++n)
            flags.push_back(fView->IsColumnSelected(n));
        return flags;
    }
    std::vector<bool> Headers() const
    {
        std::vector<bool> flags;
        for (int32_t n = 1; n <= fView->GetColumnCount(); ++n)
            flags.push_back(fView->IsHeaderSelected(n));
        return flags;
    }
    std::string Titles() const
    {
        std::string out;
        for (int32_t n = 1; n <= fView->GetColumnCount(); ++n) {
            const std::u16string& title = fView->GetColumn(n)->Header().title;
            out += (n == 1 ? "" : ",") + std::string(title.begin(), title.end());
        }
        return out;
    }

    std::unique_ptr<VSystem> fSystem;
    int16_t fResources = -1;
    RecordingLayout fLayout;
    std::unique_ptr<TestRoot> fRoot;
    VLayoutGridView* fView = nullptr;
    std::unique_ptr<HeadlessFrame> fDisplay;
};

// The middle of a column's cells and of its header.
constexpr int32_t kCellY = 30;
constexpr int32_t kHeaderY = 5;
constexpr int32_t kColumnX[] = {0, 50, 140, 210};
constexpr int32_t kPastLastX = 280;

TEST_F(LayoutGridViewTest, ClicksSelectColumnsAndHeadersByTheirModifiers)
{
    struct Step {
        int32_t column;   // 0: right of the last column
        bool header;
        bool shift;
        bool control;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<bool> columns;
        std::vector<bool> headers;
        int32_t anchor;
    };
    const Case cases[] = {
        {"a click selects its column alone", {{2, false, false, false}}, {false, true, false}, {false, false, false}, 2},
        {"Shift extends from the anchor", {{1, false, false, false}, {3, false, true, false}}, {true, true, true},
            {false, false, false}, 1},
        {"Control toggles and moves the anchor", {{1, false, false, false}, {3, false, false, true},
            {1, false, false, true}}, {false, false, true}, {false, false, false}, 1},
        {"a header click drops the columns and selects its header", {{2, false, false, false},
            {3, true, false, false}}, {false, false, false}, {false, false, true}, 3},
        {"Shift in the header row extends the headers", {{1, true, false, false}, {3, true, true, false}},
            {false, false, false}, {true, true, true}, 1},
        {"a cell click drops the headers", {{2, true, false, false}, {3, false, false, false}}, {false, false, true},
            {false, false, false}, 3},
        {"a click right of the last column changes nothing", {{2, false, false, false}, {0, false, false, false}},
            {false, true, false}, {false, false, false}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fView->SetColumnFlags(0, 0, kLayoutSelectRemove);
        fView->SetHeaderFlags(0, 0, kLayoutSelectRemove);
        fView->anchorColumn = 1;
        for (const Step& step : c.steps)
            fView->Click(Press(step.column == 0 ? kPastLastX : kColumnX[step.column], step.header ? kHeaderY : kCellY,
                false, step.control, false, step.shift));
        EXPECT_EQ(Columns(), c.columns);
        EXPECT_EQ(Headers(), c.headers);
        EXPECT_EQ(fView->anchorColumn, c.anchor);
    }
    fView->Click(Press(kColumnX[2], kCellY, false, false, /*option=*/true));
    EXPECT_EQ(fLayout.fLog, "method 2;") << "Alt opens the column's method";
}

TEST_F(LayoutGridViewTest, ARightClickOffersTheColumnCommandsOnlyOnAColumn)
{
    fView->Click(Press(kColumnX[3], kCellY, /*right=*/true));
    EXPECT_EQ(Columns(), (std::vector<bool>{false, false, true})) << "the column becomes the only one selected";
    EXPECT_EQ(fLayout.fMenus, 1);
    EXPECT_EQ(fLayout.fItems, 4) << "the menu of the program's resources";
    EXPECT_TRUE(fLayout.fDuplicateOffered);
    EXPECT_TRUE(fLayout.fDeleteOffered);

    fView->Click(Press(kPastLastX, kCellY, /*right=*/true));
    EXPECT_EQ(fLayout.fMenus, 2);
    EXPECT_FALSE(fLayout.fDuplicateOffered);
    EXPECT_FALSE(fLayout.fDeleteOffered);

    fView->Click(Press(kColumnX[1], kHeaderY, /*right=*/true));
    EXPECT_EQ(Headers(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(Columns(), (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(fLayout.fDuplicateOffered);
}

TEST_F(LayoutGridViewTest, TheMenuInsertsDuplicatesAndDeletesColumns)
{
    // Duplicate on column 2: the new column 2 is the old one's copy, with
    // a copy of its method.
    fLayout.fChoice = 2;
    fView->Click(Press(kColumnX[2], kCellY, /*right=*/true));
    EXPECT_EQ(fView->GetColumnCount(), 4);
    EXPECT_EQ(Titles(), "Name,Age,Age,Paid");
    EXPECT_EQ(fView->GetColumn(2)->width, 80);
    ASSERT_NE(fView->GetColumn(2)->VarData(), nullptr);
    EXPECT_EQ(fView->GetColumn(2)->VarData()->GetVariableName(), u"aAges");
    EXPECT_EQ(fView->GetColumn(2)->method, 1007);
    EXPECT_EQ(fView->GetColumn(3)->method, 7);
    EXPECT_EQ(fLayout.fLog, "undo 200;changed;");

    // Insert before the anchor, then delete it again.
    fLayout.fChoice = 1;
    fView->Click(Press(kColumnX[1], kCellY, /*right=*/true));
    EXPECT_EQ(Titles(), ",Name,Age,Age,Paid") << fLayout.fLog;
    fLayout.fChoice = 3;
    fView->Click(Press(kColumnX[1], kCellY, /*right=*/true));
    EXPECT_EQ(Titles(), "Name,Age,Age,Paid");
}

TEST_F(LayoutGridViewTest, HiddenColumnsShowUntilTheMenuHidesThem)
{
    fView->GetColumn(3)->visible = 0;
    fView->SetShowHiddenColumns(true);
    EXPECT_GE(fView->ColumnWidth(3), 60) << "shown, and stretched as the last column";
    // The menu's last item, checked while the hidden columns show.
    fLayout.fChoice = 4;
    fView->Click(Press(kColumnX[1], kCellY, /*right=*/true));
    EXPECT_FALSE(fView->showHiddenColumns);
    EXPECT_EQ(fView->ColumnWidth(3), 0) << "a hidden column has no width on screen";
    EXPECT_EQ(fView->StretchedColumn(), 2) << "the column left of it is the last shown and is stretched";
    EXPECT_EQ(fView->ColumnWidth(1) + fView->ColumnWidth(2), fView->GetCellArea()->GetWidth());
    fView->SetShowHiddenColumns();
    EXPECT_EQ(fView->ColumnWidth(3) > 0, true);
}

TEST_F(LayoutGridViewTest, DragsMoveAColumnAndABorderResizesAnyColumn)
{
    // Header 1 dropped on the right half of the last header lands at
    // position 3.
    Drag(kColumnX[1], 232);
    EXPECT_EQ(Titles(), "Age,Paid,Name");
    EXPECT_EQ(fLayout.fLog, "moved 1>3;changed;");
    EXPECT_EQ(Headers(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(fView->anchorColumn, 3);

    // The border between the first two columns (x 80), dragged 30 to the
    // right, though the column cannot be resized at run time.
    fLayout.fLog.clear();
    fView->GetColumn(1)->resizable = 0;
    Drag(79, 109);
    EXPECT_EQ(fView->GetColumn(1)->width, 110);
    EXPECT_EQ(fLayout.fLog, "sized 1;");
    EXPECT_EQ(Titles(), "Age,Paid,Name") << "a resize moves nothing";
}

TEST_F(LayoutGridViewTest, TheDesignViewShowsItsArraysAndTheSelectedColumn)
{
    constexpr ImageTolerance kTolerance = kDrawingTolerance;
    fView->SetColumnFlags(2, 1, kLayoutSelectReplace);
    VOffscreenPainter painter(300, 120, 32);
    ASSERT_TRUE(painter.HasBitmap());
    fView->DrawDesign(painter, 0, 0, 300, 120);
    const std::string name = "layout-grid";
    const std::string golden = std::string(KQ_TEST_DATA_DIR) + "/" + name + ".png";
    PngImage expected;
    if (!LoadPng(golden, &expected)) {
        const std::string written =
            WriteMismatch(painter.GetBitmap(), expected, kTolerance.channelDelta, KQ_TEST_OUTPUT_DIR, name);
        FAIL() << "no golden image at " << golden << "; the rendering is in " << written;
    }
    const ImageComparison comparison = CompareWithImage(painter.GetBitmap(), expected, kTolerance.channelDelta);
    if (!comparison.Within(kTolerance)) {
        const std::string written =
            WriteMismatch(painter.GetBitmap(), expected, kTolerance.channelDelta, KQ_TEST_OUTPUT_DIR, name);
        ADD_FAILURE() << comparison.differing << " of " << comparison.total << " pixels differ; see " << written;
    }
}

} // namespace layoutgridview
