// Tab controls: the row's layout (fitting, hiding labels, scrolling), the
// clicks on arrows and disabled tabs, and labels cut to length.
#include "forms/appearance/VI_TabInfoBlock.h"

#include "LookTestSupport.h"
#include "forms/appearance/VI_Handler.h"

#include <cstring>
#include <string>

namespace {

// Lays out a row of tabs inside a control and sends clicks to it. Tabs() builds the block, hands
// it to the control and begins drawing; LayoutTabs then fills the rectangles, the visible range
// and the arrow state, and TabClick is aimed with those rectangles. A layout therefore has to come
// before a rectangle is read. Tests that call Tabs() finish with EndDrawing to close what it
// began.
class TabTest : public LookTest {
protected:
    void SetUp() override
    {
        LookTest::SetUp();
        fPainter = NewPainter(10, 10);
    }

    // The tab at index 0 is the marked one and the tab at index 1 is disabled, which the click
    // tests rely on. The returned pointer is for reading and changing the block; the control has
    // adopted it, so the tests do not delete it.
    VI_TabInfoBlock* Tabs(VIObj& ctl, int16_t count, int16_t width, bool icons = false)
    {
        // Rect takes top, left, bottom, right, so the control is 80 high and width wide.
        ctl.desc.bounds = Rect{0, 0, 80, width};
        ctl.UpdateGeometry();
        auto* tabs = new VI_TabInfoBlock(count);
        for (int16_t i = 0; i < count; ++i) {
            const std::string text = "Tab number " + std::to_string(i + 1);
            unsigned char label[64];
            // Labels carry their length in the first byte and no terminator: "Tab number 1" stores
            // 12 and then twelve characters.
            label[0] = uint8_t(text.size());
            std::memcpy(label + 1, text.data(), text.size());
            tabs->SetTab(i, label, i == 0, i != 1, icons ? 1000u + uint32_t(i) : 0u, 16, 16);
        }
        ctl.AdoptTabInfo(tabs);
        ctl.desc.flags = kFlagEnabled;
        ctl.BeginDrawing(*fPainter);
        return tabs;
    }

    std::unique_ptr<VOffscreenPainter> fPainter;
};

TEST_F(TabTest, TabsThatFitShowNoArrowsAndStartAtTheFirst)
{
    VIObj ctl;
    VI_TabInfoBlock* tabs = Tabs(ctl, 3, 600);
    // A start at index 2 is left over on purpose: once the whole row fits, the layout must bring
    // it back to 0.
    tabs->firstVisible = 2;
    Look2000()->LayoutTabs(ctl);
    EXPECT_EQ(tabs->firstVisible, 0);
    EXPECT_EQ(tabs->overflow, 0);
    EXPECT_EQ(tabs->lastVisible, 2);
    EXPECT_LT(tabs->GetTab(0)->rect.top, tabs->GetTab(1)->rect.top) << "the marked tab stands higher";
    ctl.EndDrawing(true);
}

TEST_F(TabTest, LabelsGoWhenEveryTabHasAnIconAndTheyDoNotFit)
{
    VIObj ctl;
    // Four labelled tabs are too wide for 140 pixels, but four 16-pixel icons need 64 plus their
    // margins.
    VI_TabInfoBlock* tabs = Tabs(ctl, 4, 140, /*icons=*/true);
    tabs->firstVisible = 1;
    Look2000()->LayoutTabs(ctl);
    EXPECT_EQ(tabs->labelsHidden, 1);
    EXPECT_EQ(tabs->firstVisible, 0) << "the icons fit: back to the first tab";
    ctl.EndDrawing(true);
}

TEST_F(TabTest, ArrowsScrollOnlyWhereThereIsMore)
{
    VIObj ctl;
    VI_TabInfoBlock* tabs = Tabs(ctl, 8, 200);
    VI_Handler* look = Look2000();
    look->LayoutTabs(ctl);
    ASSERT_EQ(tabs->overflow, 1);
    // The arrow rectangles are copied, so the click points stay put even if a click changes the
    // block.
    const Rect left = tabs->leftArrowRect;
    const Rect right = tabs->rightArrowRect;
    EXPECT_EQ(right.right - right.left, 16);
    // Point takes the vertical coordinate first. A click on an arrow chooses no tab and returns
    // -1, so its effect shows in firstVisible.
    EXPECT_EQ(look->TabClick(ctl, Point{int16_t(left.top + 4), int16_t(left.left + 4)}), -1);
    EXPECT_EQ(tabs->firstVisible, 0) << "the first tab is shown already";
    EXPECT_EQ(look->TabClick(ctl, Point{int16_t(right.top + 4), int16_t(right.left + 4)}), -1);
    EXPECT_EQ(tabs->firstVisible, 1);
    ctl.EndDrawing(true);
}

TEST_F(TabTest, TheRowMovesOnUntilTheChosenTabIsClearOfTheArrows)
{
    VIObj ctl;
    VI_TabInfoBlock* tabs = Tabs(ctl, 8, 200);
    VI_Handler* look = Look2000();
    // The sixth tab chosen: the row starts further on, and the tab ends
    // before the arrows' reach; the one before the first shown would not.
    tabs->GetTab(0)->marked = 0;
    // The mark and the selected index are two records of one choice, so a test that sets them by
    // hand must change both.
    tabs->GetTab(5)->marked = 1;
    tabs->selected = 5;
    look->LayoutTabs(ctl);
    ASSERT_EQ(tabs->overflow, 1);
    EXPECT_GT(tabs->firstVisible, 0);
    // The last 37 pixels of the row are kept clear for the arrows.
    EXPECT_LE(tabs->GetTab(5)->rect.right, tabs->rowRect.right - 37);
    const int16_t first = tabs->firstVisible;
    // Going back by one and laying out again shows that first is the smallest start that keeps the
    // chosen tab clear.
    tabs->firstVisible = int16_t(first - 1);
    look->LayoutTabs(ctl);
    EXPECT_EQ(tabs->firstVisible, first) << "scrolled back, the chosen tab would pass under the arrows";
    // A chosen tab before the first shown leaves the row where it is.
    tabs->GetTab(5)->marked = 0;
    tabs->GetTab(0)->marked = 1;
    tabs->selected = 0;
    // The layout moves an overflowing row forward for a chosen tab but does not pull it back, so
    // scrolling away from the choice is kept.
    tabs->firstVisible = 3;
    look->LayoutTabs(ctl);
    EXPECT_EQ(tabs->firstVisible, 3);
    ctl.EndDrawing(true);
}

TEST_F(TabTest, ADisabledTabIsNotChosen)
{
    VIObj ctl;
    VI_TabInfoBlock* tabs = Tabs(ctl, 3, 600);
    VI_Handler* look = Look2000();
    look->LayoutTabs(ctl);
    const Rect second = tabs->GetTab(1)->rect;
    // At 600 pixels the three tabs fit without arrows, so the click lands on the disabled tab
    // itself.
    EXPECT_EQ(look->TabClick(ctl, Point{int16_t(second.top + 4), int16_t(second.left + 4)}), -1);
    const Rect third = tabs->GetTab(2)->rect;
    // A successful click returns the tab's index and moves both the selected index and the mark.
    EXPECT_EQ(look->TabClick(ctl, Point{int16_t(third.top + 4), int16_t(third.left + 4)}), 2);
    EXPECT_EQ(tabs->selected, 2);
    EXPECT_EQ(tabs->GetTab(0)->marked, 0);
    ctl.EndDrawing(true);
}

TEST_F(TabTest, LabelsAreCutTo79Characters)
{
    VI_TabInfoBlock tabs(1);
    unsigned char label[256];
    // The length byte claims 200, so the cut must rewrite it to 79 as well as shorten the text.
    label[0] = 200;
    std::memset(label + 1, 'w', 200);
    tabs.SetTab(0, label, true, true);
    EXPECT_EQ(tabs.GetTab(0)->label[0], 79);
    EXPECT_EQ(tabs.GetTab(-1), tabs.GetTab(0)) << "-1 is the selected tab";
    EXPECT_EQ(tabs.GetTab(1), nullptr);
    tabs.SetTab(5, label, true, true);   // ignored
}

} // namespace
