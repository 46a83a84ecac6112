// The chooser's grid of cells: its columns follow the view's width and its
// rows the elements; clicks and keys move the one selection (tables), tell
// the parents, and open on a double click or Return; a selection past the
// view scrolls it into sight; the cells a scrolled view shows are drawn at
// their places, the selected one marked, as tests/data/chooser.png shows.
#include "framework/controls/VChooser.h"

#include "framework/controls/VViewScroller.h"
#include "framework/ui/tests/FrameTestSupport.h"

#include "framework/core/VClic.h"
#include "framework/core/VSystem.h"
#include "framework/graphics/VPainter.h"
#include "framework/ui/VKeySwitch.h"
#include "platform/display/tests/PngTestSupport.h"
#include "platform/native/NativeDC.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace choosertest {

using frametest::Bounds;
using frametest::TestRoot;

// The two codes differ so that a test can tell a changed selection from an opened one in what the
// root received.
constexpr int32_t kSelected = 7101;
constexpr int32_t kOpened = 7102;

// Cells of 40 x 30: a swatch of the element's colour, black when selected.
class SwatchChooser : public VChooser {
public:
    using VChooser::VChooser;
    // Filled by DrawCell in drawing order; a test clears it just before the draw it wants to
    // measure.
    std::vector<std::pair<int32_t, int32_t>> drawn;   // the origins drawn at

protected:
    // The rectangle of 36 x 26 at (2, 2) leaves a margin of 2 around a 40 x 30 cell, so the
    // painter's origin must already be at the cell's corner. The element is never dereferenced:
    // its address is itself the number 1 to 10.
    void DrawCell(VPainter& painter, VObject* element, bool selected, int32_t) override
    {
        drawn.emplace_back(painter.GetOriginX(), painter.GetOriginY());
        const int32_t index = int32_t(reinterpret_cast<intptr_t>(element));
        // Each index adds 0x0A to the two upper bytes: element 1 gives 0x3A6AC0 and element 10
        // gives 0x94C4C0. No byte overflows in that range, so every cell keeps its own colour.
        painter.SetFillColor(selected ? 0x000000 : uint32_t(0x3060C0 + index * 0x0A0A00));
        painter.FillRectXYWH(2, 2, 36, 26);
    }
};

class VChooserTest : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterFrameLayerHooks();
        // A system that already exists is used as it is and fSystem stays empty, which TearDown
        // reads as a sign to leave gSystem alone.
        if (gSystem == nullptr) {
            fSystem = std::make_unique<VSystem>("C");
            gSystem = fSystem.get();
        }
        // The elements are plain numbers cast to pointers and must not be dereferenced. Counting
        // from 1 keeps them all non-null and makes each equal to its 1-based selection number.
        for (intptr_t i = 1; i <= 10; ++i)
            fElements.push_back(reinterpret_cast<VObject*>(i));
    }
    void TearDown() override
    {
        // Cleared only when this fixture set it, since fSystem is destroyed with the fixture and
        // gSystem would otherwise dangle.
        if (fSystem != nullptr)
            gSystem = nullptr;
    }
    // A view of 160 x 60 (four columns, two rows shown) beside a vertical
    // bar of 16.
    SwatchChooser* NewChooser(TestRoot& root, int32_t open = kOpened)
    {
        auto* scroller = new VViewScroller(&root, Bounds(VRect(0, 0, 176, 60)), true, false, false);
        return new SwatchChooser(scroller, 40, 30, &fElements, kSelected, open);
    }
    // Keeps the order of the two chooser codes and drops any others the root collected, so that
    // the tests can compare whole lists.
    static std::vector<int32_t> Sent(const TestRoot& root)
    {
        std::vector<int32_t> codes;
        for (int32_t code : root.Codes())
            if (code == kSelected || code == kOpened)
                codes.push_back(code);
        return codes;
    }

    std::unique_ptr<VSystem> fSystem;
    VChooser::ElementList fElements;
};

TEST_F(VChooserTest, TheGridFollowsTheWidthAndTheElements)
{
    TestRoot root(400, 300, nullptr);
    SwatchChooser* chooser = NewChooser(root);
    int32_t rows = 0, columns = 0;
    chooser->GetGrid(&rows, &columns);
    EXPECT_EQ(columns, 4);
    EXPECT_EQ(rows, 3) << "10 elements in rows of 4";
    EXPECT_EQ(chooser->GetContentHeight(), 90);
    EXPECT_EQ(chooser->GetLineStepV(false), 30);
    EXPECT_EQ(chooser->GetPageStepV(false), 60);
    // The parent is resized, not the chooser: 96 less the bar of 16 leaves 80, which holds two
    // columns, and 10 elements then take 5 rows of 30.
    chooser->GetParent()->Resize(96, 60, kInvalidateNone);
    chooser->GetGrid(&rows, &columns);
    EXPECT_EQ(columns, 2);
    EXPECT_EQ(rows, 5);
    EXPECT_EQ(chooser->GetContentHeight(), 150);
    // A cell of 100 is wider than the 80 left, so the division gives 0 columns and is raised to 1;
    // ten rows of 20 make 200.
    chooser->SetCellSize(100, 20);
    chooser->GetGrid(&rows, &columns);
    EXPECT_EQ(columns, 1) << "at least one column";
    EXPECT_EQ(chooser->GetContentHeight(), 200);
    // Without a list the grid still reports 1 by 1, while the content height drops to 0.
    chooser->SetList(nullptr);
    chooser->GetGrid(&rows, &columns);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(columns, 1);
    EXPECT_EQ(chooser->GetContentHeight(), 0);
    EXPECT_EQ(chooser->GetSelectedElement(), nullptr);
}

TEST_F(VChooserTest, ClicksSelectACellAndADoubleClickOpens)
{
    // Selections count from 1, and 0 means none. The point (50, 35) is in column 1, row 1, counted
    // from 0, so it hits 1 * 4 + 1 + 1 = 6. The point (130, 70) gives 2 * 4 + 3 + 1 = 12, past the
    // 10 elements. A double click at (10, 5) lies over cell 1, yet with 6 selected it opens and
    // leaves 6 selected.
    struct Case {
        const char* name;
        int32_t start;
        bool emptyClears;
        int32_t x, y;
        int16_t count;
        int32_t selection;
        std::vector<int32_t> sent;
    };
    // Cells of 40 x 30, four to a row; element 10 is the second of row 3.
    const Case cases[] = {
        {"a cell", 0, true, 50, 35, 1, 6, {kSelected}},
        {"the selected cell again", 6, true, 50, 35, 1, 6, {}},
        {"past the last element", 6, true, 130, 70, 1, 0, {kSelected}},
        {"past the last element, kept", 6, false, 130, 70, 1, 6, {}},
        {"a double click on a selection opens", 6, true, 10, 5, 2, 6, {kOpened}},
        {"a double click without a selection selects", 0, true, 10, 5, 2, 1, {kSelected}},
    };
    for (const Case& c : cases) {
        // A new root for each case starts with no codes from the case before.
        TestRoot root(400, 300, nullptr);
        SwatchChooser* chooser = NewChooser(root);
        chooser->SetEmptyClickClears(c.emptyClears);
        // Sets the starting point without sending either code, otherwise the cases that expect an
        // empty list would fail.
        chooser->Select(c.start, false);
        VClic click(c.x, c.y, 0, false, false, false, false, false, c.count, 0);
        EXPECT_TRUE(chooser->OnMouseDown(click)) << c.name;
        EXPECT_EQ(chooser->GetSelection(), c.selection) << c.name;
        EXPECT_EQ(Sent(root), c.sent) << c.name;
    }
}

TEST_F(VChooserTest, KeysMoveTheSelectionThroughTheGrid)
{
    // An answer of 0 means the key was taken, even when the selection can't move, as with Left at
    // 1. Two shown rows of four make a page of 8 cells: Page down takes 2 to 10, and Page up from
    // 7 would reach -1 and stops at 1. Down from 7 would reach 11, so it stays at 7 instead of
    // stopping at 10.
    struct Case {
        const char* name;
        int32_t start;
        int16_t key;
        bool shift;
        int16_t answer;
        int32_t selection;
        std::vector<int32_t> sent;
    };
    const Case cases[] = {
        {"Tab", 3, 9, false, 0, 4, {kSelected}},
        {"Shift-Tab", 3, 9, true, 0, 2, {kSelected}},
        {"Right at the end", 10, 143, false, 0, 10, {}},
        {"Left", 5, 142, false, 0, 4, {kSelected}},
        {"Left at the start", 1, 142, false, 0, 1, {}},
        {"Page up", 7, 140, false, 0, 1, {kSelected}},
        {"Page down", 2, 141, false, 0, 10, {kSelected}},
        {"Up a row", 6, 144, false, 0, 2, {kSelected}},
        {"Up from the first row", 3, 144, false, 0, 3, {}},
        {"Down a row", 6, 145, false, 0, 10, {kSelected}},
        {"Down past the elements", 7, 145, false, 0, 7, {}},
        {"Return opens", 6, 13, false, 0, 6, {kOpened}},
        {"Enter opens", 6, 152, false, 0, 6, {kOpened}},
        {"a letter goes on", 6, 65, false, kKeyNotHandled, 6, {}},
    };
    for (const Case& c : cases) {
        TestRoot root(400, 300, nullptr);
        SwatchChooser* chooser = NewChooser(root);
        chooser->Select(c.start, false);
        EXPECT_EQ(chooser->DoKey(VKeySwitch(0, c.key, false, false, c.shift)), c.answer) << c.name;
        EXPECT_EQ(chooser->GetSelection(), c.selection) << c.name;
        EXPECT_EQ(Sent(root), c.sent) << c.name;
    }
    TestRoot root(400, 300, nullptr);
    // With 0 as the open code, Return is handed back as not handled.
    SwatchChooser* chooser = NewChooser(root, 0);
    EXPECT_EQ(chooser->DoKey(VKeySwitch(13, 13, false, false, false)), kKeyNotHandled) << "no open message";
}

TEST_F(VChooserTest, TheSelectionScrollsIntoSightAndListsResetIt)
{
    TestRoot root(400, 300, nullptr);
    SwatchChooser* chooser = NewChooser(root);
    chooser->Select(10, /*scroll=*/true);
    EXPECT_EQ(chooser->GetScrollV(), 30) << "row 3 (60 to 90) shows at the bottom of the 60-high view";
    chooser->Select(1, /*scroll=*/true);
    EXPECT_EQ(chooser->GetScrollV(), 0);
    // The list counts from 0 and the selection from 1, so fElements[4] is selection 5.
    chooser->SelectElement(fElements[4], false);
    EXPECT_EQ(chooser->GetSelection(), 5);
    EXPECT_EQ(chooser->GetSelectedElement(), fElements[4]);
    chooser->SelectElement(reinterpret_cast<VObject*>(intptr_t(99)), false);
    EXPECT_EQ(chooser->GetSelection(), 0) << "an element not in the list";
    // The selection is already 0 here, so this shows that 11 is not cut down to 10.
    chooser->Select(11, false);
    EXPECT_EQ(chooser->GetSelection(), 0) << "past the count";
    chooser->Select(7, true);
    // Setting the same list again still drops the selection.
    chooser->SetList(&fElements);
    EXPECT_EQ(chooser->GetSelection(), 0);
    EXPECT_EQ(chooser->GetScrollV(), 0);
    chooser->SetListAndSelectFirst(&fElements);
    EXPECT_EQ(chooser->GetSelection(), 1);
    chooser->SetEmptyClickClears(false);
    chooser->SetListAndSelectFirst(&fElements);
    EXPECT_EQ(chooser->GetSelection(), 0) << "only while an empty click clears";
}

TEST_F(VChooserTest, TheVisibleCellsAreDrawnAtTheirPlaces)
{
    constexpr ImageTolerance kTolerance = {8, 0.0};
    NativeBitmapRef bitmap = NativeBitmapCreate(200, 80);
    ASSERT_NE(bitmap, nullptr);
    // A white ground gives the margins between the swatches a known colour in the compared image.
    NativeBitmapFill(bitmap, NativeColorToPixel(0xFFFFFF));
    NativeDCRef dc = NativeDCCreateForBitmap(bitmap);
    {
        // Declared before the root, so the painter outlives it; the block ends both before the
        // bitmap is compared and the DC deleted.
        VPainter painter(dc, true);
        TestRoot root(200, 80, nullptr);
        root.fPainter = &painter;
        SwatchChooser* chooser = NewChooser(root);
        chooser->Select(7, false);
        chooser->SetScrollPosition(0, 30, /*notify=*/true, kInvalidateNone);
        // Drops any cells recorded before this point, so that only the draw below counts.
        chooser->drawn.clear();
        root.Draw(painter);
        // Rows 2 and 3 show (content 30 to 90): elements 5 to 10.
        const std::vector<std::pair<int32_t, int32_t>> origins{{0, 30}, {40, 30}, {80, 30}, {120, 30}, {0, 60},
            {40, 60}};
        // Must stop the test when too few cells were drawn, because the loop below reads drawn[0].
        ASSERT_GE(chooser->drawn.size(), origins.size());
        std::vector<std::pair<int32_t, int32_t>> relative;
        // Measures from the first cell drawn and adds 30 for row 2, so the result doesn't depend
        // on where the painter's origin started.
        for (const auto& o : chooser->drawn)
            relative.emplace_back(o.first - chooser->drawn[0].first, o.second - chooser->drawn[0].second + 30);
        // Cuts off surplus cells so that this comparison judges the places alone; the count is
        // checked separately below.
        relative.resize(origins.size());
        EXPECT_EQ(relative, origins);
        EXPECT_EQ(chooser->drawn.size(), origins.size()) << "row 1 is out of sight";
        root.fPainter = nullptr;
    }
    const std::string mismatch = CompareWithGolden(bitmap, std::string(KQ_TEST_DATA_DIR) + "/chooser.png",
        KQ_TEST_OUTPUT_DIR, "chooser", kTolerance);
    EXPECT_EQ(mismatch, "");
    // The DC draws into the bitmap, so it goes first.
    NativeDCDelete(dc);
    NativeBitmapDelete(bitmap);
}

} // namespace choosertest
