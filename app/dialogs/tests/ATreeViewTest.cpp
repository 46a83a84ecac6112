// The drawn tree view's items without a window: insertion places, the
// owner's notifications (an expansion announced before its children exist,
// a collapse after the flags are cleared, deletions reported children
// first), visibility and the scroll position kept within the last page,
// the walks, the keys and the type-ahead search.
#include "app/dialogs/ATreeView_Mac.h"

#include "app/dialogs/tests/ToolMouseScript.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tree_view_test {

struct Heard {
    std::vector<std::pair<TreeMessage, int32_t>> messages;
    // Children the owner adds when an item is about to expand.
    std::vector<std::string> childrenOnExpand;
    int32_t visibleWhenExpanding = -1;
};
Heard gHeard;

int32_t Add(ATreeView& tree, int32_t parent, int32_t after, const std::string& name, uint32_t flags = 0)
{
    TreeItemInfo info;
    info.text = const_cast<char*>(name.data());
    info.textLength = int16_t(name.size());
    info.flags = flags;
    return tree.InsertItem(parent, after, info);
}

bool Listen(ATreeView* tree, TreeMessage message, TreeNotification* record)
{
    gHeard.messages.emplace_back(message, record->item);
    if (message == TreeMessage::kExpanding) {
        gHeard.visibleWhenExpanding = static_cast<ATreeView_Mac*>(tree)->VisibleCount();
        int32_t after = kNoTreeItem;
        for (const std::string& name : gHeard.childrenOnExpand)
            after = Add(*tree, record->item, after, name);
    }
    return false;
}

class ATreeViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        gHeard = {};
        fTree.SetStyle(kTreeSelectable | kTreeReportDeletions);
        fTree.SetCallback(&Listen);
        ASSERT_TRUE(fTree.Init(nullptr));
        const auto height = int16_t(4 * fTree.RowHeight() + 4);
        fTree.SetBounds(Rect{0, 0, height, 200});
    }

    std::vector<std::string> VisibleNames()
    {
        std::vector<std::string> names;
        for (int32_t i = fTree.GetNextItem(kNoTreeItem, TreeRelation::kNextVisible); i != kNoTreeItem;
             i = fTree.GetNextItem(i, TreeRelation::kNextVisible))
            names.push_back(fTree.NameOf(i));
        return names;
    }
    std::string SelectedName()
    {
        return fTree.NameOf(fTree.GetNextItem(kNoTreeItem, TreeRelation::kNextSelected));
    }

    ATreeView_Mac fTree{/*windowsLook=*/true};
};

TEST_F(ATreeViewTest, AnItemInsertedAfterNoneOrAfterAStrangerBecomesTheFirstChild)
{
    const int32_t a = Add(fTree, kNoTreeItem, kNoTreeItem, "a");
    const int32_t b = Add(fTree, kNoTreeItem, a, "b");
    const int32_t c = Add(fTree, kNoTreeItem, kNoTreeItem, "c");
    const int32_t child = Add(fTree, b, kNoTreeItem, "b1", kTreeItemExpanded);
    // After an item of another parent: the first child all the same.
    const int32_t first = Add(fTree, b, a, "b0");
    EXPECT_EQ(fTree.GetNextItem(kNoTreeItem, TreeRelation::kFirstChild), c);
    EXPECT_EQ(fTree.GetNextItem(b, TreeRelation::kFirstChild), first);
    EXPECT_EQ(fTree.GetNextItem(first, TreeRelation::kNextSibling), child);
    EXPECT_EQ(fTree.GetNextItem(b, TreeRelation::kLastChild), child);
    EXPECT_EQ(VisibleNames(), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(fTree.CountItems(), 5);
    EXPECT_EQ(Add(fTree, 99, kNoTreeItem, "nowhere"), kNoTreeItem);
}

TEST_F(ATreeViewTest, ExpandingAsksTheOwnerFirstAndCollapsingTellsItAfterwards)
{
    const int32_t folder = Add(fTree, kNoTreeItem, kNoTreeItem, "folder", kTreeItemChildrenDeclared);
    gHeard.childrenOnExpand = {"one", "two"};
    fTree.Expand(folder, TreeExpansion::kToggle);
    EXPECT_EQ(gHeard.visibleWhenExpanding, 1);   // no child yet when asked
    EXPECT_EQ(VisibleNames(), (std::vector<std::string>{"folder", "one", "two"}));
    fTree.Expand(folder, TreeExpansion::kCollapse);
    EXPECT_EQ(fTree.VisibleCount(), 1);
    ASSERT_EQ(gHeard.messages.size(), 2u);
    EXPECT_EQ(gHeard.messages[0], std::make_pair(TreeMessage::kExpanding, folder));
    EXPECT_EQ(gHeard.messages[1], std::make_pair(TreeMessage::kCollapsed, folder));
}

TEST_F(ATreeViewTest, CollapsingKeepsTheScrollPositionWithinTheLastPage)
{
    // Ten visible items, four rows a page, scrolled down six rows.
    const int32_t top = Add(fTree, kNoTreeItem, kNoTreeItem, "top", kTreeItemExpanded);
    int32_t after = kNoTreeItem;
    for (int32_t i = 0; i < 5; ++i)
        after = Add(fTree, top, after, "child" + std::to_string(i));
    after = top;
    for (int32_t i = 0; i < 4; ++i)
        after = Add(fTree, kNoTreeItem, after, "other" + std::to_string(i));
    ASSERT_EQ(fTree.VisibleCount(), 10);
    fTree.MouseWheel(-6, 0);
    EXPECT_EQ(fTree.ScrollOffset(), 6 * fTree.RowHeight());
    fTree.Expand(top, TreeExpansion::kCollapse);
    EXPECT_EQ(fTree.VisibleCount(), 5);
    EXPECT_EQ(fTree.ScrollOffset(), fTree.RowHeight());
}

TEST_F(ATreeViewTest, DeletingAnItemReportsItsDescendantsBeforeIt)
{
    const int32_t a = Add(fTree, kNoTreeItem, kNoTreeItem, "a");
    const int32_t b = Add(fTree, a, kNoTreeItem, "b");
    const int32_t c = Add(fTree, a, b, "c");
    const int32_t d = Add(fTree, c, kNoTreeItem, "d");
    fTree.DeleteItem(a);
    const std::vector<std::pair<TreeMessage, int32_t>> expected = {{TreeMessage::kDeleting, b},
        {TreeMessage::kDeleting, d}, {TreeMessage::kDeleting, c}, {TreeMessage::kDeleting, a}};
    EXPECT_EQ(gHeard.messages, expected);
    EXPECT_EQ(fTree.CountItems(), 0);
    // The free record is taken again first.
    EXPECT_EQ(Add(fTree, kNoTreeItem, kNoTreeItem, "again"), a);
}

TEST_F(ATreeViewTest, ArrowsWalkTheVisibleItemsAndTypingFindsANameOrTheNextOne)
{
    for (const char* name : {"gamma", "beta", "alpha"})
        Add(fTree, kNoTreeItem, kNoTreeItem, name);
    struct Step {
        uint8_t key;
        uint16_t modifiers;
        uint32_t ticks;
        const char* selected;
    };
    const Step steps[] = {
        {31, 0, 0, "alpha"},     // Down with nothing selected: the first
        {31, 0, 0, "beta"},
        {30, 0, 0, "alpha"},
        {'g', 0, 100, "gamma"},  // typed: equal
        {'b', 0, 200, "beta"},
        {'z', 0, 210, "gamma"},  // "bz": none equal, the next name after it
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(1, char(step.key)));
        EXPECT_TRUE(fTree.KeyDown(step.key, step.modifiers, step.ticks));
        EXPECT_EQ(SelectedName(), step.selected);
    }
    EXPECT_FALSE(fTree.KeyDown(8, 0, 300));   // Backspace deletes nothing without the style
    EXPECT_EQ(fTree.CountItems(), 3);
}

// Type-ahead orders names as the Mac sorting order does: a letter with a
// diacritic sorts with its base letter, and a name the same as the typing
// in every byte (its case too) wins over one that differs in case only.
TEST_F(ATreeViewTest, TypingFindsNamesInTheMacSortingOrder)
{
    for (const char* name : {"zed", "eclair", "Delta", "delta"})
        Add(fTree, kNoTreeItem, kNoTreeItem, name);
    struct Step {
        uint8_t key;
        uint32_t ticks;
        const char* selected;
    };
    const Step steps[] = {
        {0x8E, 0, "eclair"},   // an e acute, Mac Roman: among the e's, not after the z's
        {'d', 100, "Delta"},   // none the same: the first after "d", upper case first
        {'D', 200, "Delta"},
        {'d', 300, "Delta"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.selected);
        EXPECT_TRUE(fTree.KeyDown(step.key, 0, step.ticks));
        EXPECT_EQ(SelectedName(), step.selected);
    }
}

TEST_F(ATreeViewTest, ReturnEditsTheSelectedLabelAndEscapeDropsTheEdit)
{
    fTree.SetStyle(kTreeSelectable | kTreeEditableLabels);
    const int32_t first = Add(fTree, kNoTreeItem, kNoTreeItem, "alpha");
    Add(fTree, kNoTreeItem, first, "beta");
    EXPECT_FALSE(fTree.KeyDown(13, 0, 0)) << "nothing selected, nothing to edit";
    ASSERT_TRUE(fTree.KeyDown(31, 0, 0));
    ASSERT_TRUE(fTree.KeyDown(13, 0, 0));
    ASSERT_EQ(fTree.EditedItem(), first);
    EXPECT_EQ(gHeard.messages.back(), std::make_pair(TreeMessage::kEditNameStarting, first));
    // The whole name is selected: typing replaces it; Tab is ignored.
    for (const uint8_t key : {uint8_t('o'), uint8_t(9), uint8_t('n'), uint8_t('e')})
        EXPECT_TRUE(fTree.KeyDown(key, 0, 10));
    EXPECT_TRUE(fTree.KeyDown(13, 0, 20));
    EXPECT_EQ(fTree.EditedItem(), -1);
    EXPECT_EQ(gHeard.messages.back(), std::make_pair(TreeMessage::kEditEnded, first));
    EXPECT_EQ(fTree.NameOf(first), "one");

    ASSERT_TRUE(fTree.BeginEditing(first));
    EXPECT_TRUE(fTree.KeyDown('x', 0, 30));
    EXPECT_TRUE(fTree.KeyDown(27, 0, 40));
    EXPECT_EQ(fTree.EditedItem(), -1);
    EXPECT_EQ(fTree.NameOf(first), "one") << "cancelled";
    EXPECT_FALSE(fTree.KeyDown(27, 0, 50)) << "Escape without an edit is the window's";

    // Copy and paste within the label go through the clipboard.
    ASSERT_TRUE(fTree.BeginEditing(first));
    EXPECT_TRUE(fTree.EditCommand(1));
    TbTextEditSetSelect(3, 3, fTree.Editor());
    EXPECT_TRUE(fTree.EditCommand(2));
    EXPECT_TRUE(fTree.KeyDown(13, 0, 45));
    EXPECT_EQ(fTree.NameOf(first), "oneone");
    EXPECT_FALSE(fTree.EditCommand(1)) << "no label being edited";

    // A change of the items commits an open edit first.
    ASSERT_TRUE(fTree.BeginEditing(first));
    EXPECT_TRUE(fTree.KeyDown('z', 0, 60));
    fTree.Expand(kNoTreeItem, TreeExpansion::kExpand);
    EXPECT_EQ(fTree.NameOf(first), "z");
    // Without the style no edit starts.
    fTree.SetStyle(kTreeSelectable);
    EXPECT_FALSE(fTree.BeginEditing(first));
}

// Inserting or changing an item commits an open label edit first (the
// owner hears the end of the edit before the change); showing an item with
// the editing flag opens its label.
TEST_F(ATreeViewTest, InsertingOrChangingAnItemCommitsTheEditAndShowingOneCanEditIt)
{
    fTree.SetStyle(kTreeSelectable | kTreeEditableLabels);
    const int32_t first = Add(fTree, kNoTreeItem, kNoTreeItem, "alpha");
    ASSERT_TRUE(fTree.BeginEditing(first));
    EXPECT_TRUE(fTree.KeyDown('q', 0, 10));
    const int32_t second = Add(fTree, kNoTreeItem, first, "beta");
    EXPECT_EQ(fTree.EditedItem(), -1);
    EXPECT_EQ(fTree.NameOf(first), "q");
    EXPECT_EQ(gHeard.messages.back(), std::make_pair(TreeMessage::kEditEnded, first));

    ASSERT_TRUE(fTree.BeginEditing(first));
    EXPECT_TRUE(fTree.KeyDown('r', 0, 20));
    TreeItemInfo info;
    const std::string name = "gamma";
    info.text = const_cast<char*>(name.data());
    info.textLength = int16_t(name.size());
    fTree.SetItem(second, info);
    EXPECT_EQ(fTree.EditedItem(), -1);
    EXPECT_EQ(fTree.NameOf(first), "r");
    EXPECT_EQ(fTree.NameOf(second), "gamma");

    fTree.ShowItem(second, /*beginEditing=*/false);
    EXPECT_EQ(fTree.EditedItem(), -1);
    fTree.ShowItem(second, /*beginEditing=*/true);
    EXPECT_EQ(fTree.EditedItem(), second);
}

// A press on a name that moves the mouse before the button comes up starts
// a drag of the item (and no edit); a slow second press on the selected
// name released where it was opens the label once the button is up.
TEST_F(ATreeViewTest, APressThatMovesDragsTheItemAndOneReleasedInPlaceEditsIt)
{
    fTree.SetStyle(kTreeSelectable | kTreeEditableLabels);
    const int32_t first = Add(fTree, kNoTreeItem, kNoTreeItem, "alpha");
    Add(fTree, kNoTreeItem, first, "beta");
    const int16_t v = int16_t(fTree.ContentRect().top + fTree.RowHeight() / 2);
    Point at{v, 0};
    TreePart part = TreePart::kElsewhere;
    for (int16_t h = 0; h < 200 && part != TreePart::kName; ++h) {
        at.h = h;
        (void)fTree.HitTest(at, &part);
    }
    ASSERT_EQ(part, TreePart::kName);
    struct Case {
        const char* what;
        std::vector<Point> places;
        uint32_t ticks;
        bool drag;
        int32_t edited;
    } const cases[] = {
        {"a first press that moves drags", {at, Point{v, int16_t(at.h + 1)}}, 0, true, -1},
        {"a slow second press that moves drags, no edit", {at, at, Point{int16_t(v + 2), at.h}}, 1000, true, -1},
        {"a slow second press released in place edits", {at, at}, 2000, false, first},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool dragStarted = false;
        PressWithScript(at, c.places, [&] { EXPECT_FALSE(fTree.Click(at, 0, c.ticks, &dragStarted)); });
        EXPECT_EQ(dragStarted, c.drag);
        if (c.drag)
            EXPECT_EQ(fTree.GetNextItem(kNoTreeItem, TreeRelation::kDragItem), first);
        EXPECT_EQ(fTree.EditedItem(), c.edited);
        EXPECT_EQ(SelectedName(), "alpha");
    }
}

// In the toolbox look a press on an expand button acts only when the
// button comes up inside it: released outside, the item stays as it was.
TEST(ATreeViewToolboxLookTest, AnExpandButtonActsOnlyWhenReleasedInsideIt)
{
    ATreeView_Mac tree{/*windowsLook=*/false};
    tree.SetStyle(kTreeSelectable);
    ASSERT_TRUE(tree.Init(nullptr));
    tree.SetBounds(Rect{0, 0, int16_t(4 * tree.RowHeight() + 4), 200});
    const int32_t parent = Add(tree, kNoTreeItem, kNoTreeItem, "parent", kTreeItemHasChildren);
    Add(tree, parent, kNoTreeItem, "child");
    const int16_t v = int16_t(tree.ContentRect().top + tree.RowHeight() / 2);
    Point at{v, 0};
    TreePart part = TreePart::kElsewhere;
    for (int16_t h = 0; h < 200 && part != TreePart::kButton; ++h) {
        at.h = h;
        (void)tree.HitTest(at, &part);
    }
    ASSERT_EQ(part, TreePart::kButton);
    const Point outside{v, int16_t(at.h + 60)};
    struct Case {
        const char* what;
        std::vector<Point> places;
        int32_t visible;
    } const cases[] = {
        {"released outside", {at, outside}, 1},
        {"moved out and back in", {outside, at}, 2},
        {"released inside", {at, at}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PressWithScript(at, c.places, [&] { EXPECT_FALSE(tree.Click(at, 0, 0, nullptr)); });
        EXPECT_EQ(tree.VisibleCount(), c.visible);
    }
}

TEST_F(ATreeViewTest, TheScrollBarShowsWhileTheRowsOverflowAndScrollsByRowsAndPages)
{
    int32_t after = kNoTreeItem;
    for (int32_t i = 0; i < 3; ++i)
        after = Add(fTree, kNoTreeItem, after, "item" + std::to_string(i));
    EXPECT_FALSE(fTree.HasScrollBar());
    for (int32_t i = 3; i < 10; ++i)
        after = Add(fTree, kNoTreeItem, after, "item" + std::to_string(i));
    ASSERT_TRUE(fTree.HasScrollBar());
    const Rect bar = fTree.ScrollBarRect();
    EXPECT_LE(fTree.ContentRect().right, bar.left);
    const auto at = [&](int32_t v) { return Point{int16_t(v), int16_t(bar.left + 8)}; };
    TreePart part = TreePart::kName;
    EXPECT_EQ(fTree.HitTest(at(bar.top + 4), &part), -1);
    EXPECT_EQ(part, TreePart::kElsewhere);
    // The down arrow scrolls a row, the track below the thumb a page, and
    // no click passes the last page.
    (void)fTree.Click(at(bar.bottom - 4), 0, 0, nullptr);
    EXPECT_EQ(fTree.ScrollOffset(), fTree.RowHeight());
    // The state it leaves is what the test checks.
    (void)fTree.Click(at(bar.bottom - 20), 0, 100, nullptr);
    EXPECT_EQ(fTree.ScrollOffset(), 5 * fTree.RowHeight());
    // The state it leaves is what the test checks.
    (void)fTree.Click(at(bar.bottom - 20), 0, 200, nullptr);
    EXPECT_EQ(fTree.ScrollOffset(), 6 * fTree.RowHeight());
    // The state it leaves is what the test checks.
    (void)fTree.Click(at(bar.top + 4), 0, 300, nullptr);
    EXPECT_EQ(fTree.ScrollOffset(), 5 * fTree.RowHeight());
}

} // namespace tree_view_test
